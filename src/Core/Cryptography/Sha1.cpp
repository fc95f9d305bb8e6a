/*
 * Computes SHA-1 digests of data that may arrive in pieces. Update collects bytes in a 64-byte
 * buffer and hands each full block to Transform, which folds it into the five state words. The bit
 * count is the only record of how full the buffer is. Finish sends the padding and length through
 * Update, reads out the state and resets the object for the next message.
 */
#include "Core/Cryptography/Sha1.h"

#include <cstring>

namespace Core::Cryptography
{

namespace
{
constexpr std::uint32_t RotateLeft(std::uint32_t v, int n)
{
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined.
    return (v << n) | (v >> (32 - n));
}
} // namespace

Sha1::Sha1()
{
    Reset();
}

void Sha1::Reset()
{
    h[0] = 0x67452301;
    h[1] = 0xEFCDAB89;
    h[2] = 0x98BADCFE;
    h[3] = 0x10325476;
    h[4] = 0xC3D2E1F0;
    std::memset(buffer, 0, sizeof(buffer));
    bitLength = 0;
}

void Sha1::Transform(const std::uint8_t* block)
{
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
    {
        // Words are read most significant byte first, whatever the machine's byte order.
        w[t] = std::uint32_t(block[4 * t]) << 24 | std::uint32_t(block[4 * t + 1]) << 16 |
               std::uint32_t(block[4 * t + 2]) << 8 | std::uint32_t(block[4 * t + 3]);
    }
    for (int t = 16; t < 80; ++t)
    {
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t)
    {
        std::uint32_t f;
        std::uint32_t k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // The block's result is added to the old state, so each block builds on all those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

void Sha1::Update(const void* data, std::size_t length)
{
    if (data == nullptr)
    {
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Must be taken before the count grows: after 70 bytes, 6 are waiting in the buffer.
    std::size_t used = std::size_t((bitLength / 8) % 64);
    bitLength += std::uint64_t(length) * 8;
    while (length > 0)
    {
        const std::size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(buffer + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used == 64)
        {
            Transform(buffer);
            used = 0;
        }
    }
}

Sha1::Digest Sha1::Finish()
{
    // Saved first because the Update calls below also count the padding.
    const std::uint64_t messageBits = bitLength;
    std::uint8_t padding[72] = {0x80};
    const std::size_t used = std::size_t((bitLength / 8) % 64);
    // Fills up to byte 56 of a block, leaving 8 for the length. With 55 bytes used one padding
    // byte is enough; with 56 it takes 64 and runs into another block.
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    Update(padding, padLength);
    std::uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
    {
        lengthBytes[i] = std::uint8_t(messageBits >> (56 - 8 * i));
    }
    // These 8 bytes complete the block, so Update runs the last Transform before the state is
    // read.
    Update(lengthBytes, 8);
    Digest digest;
    for (int i = 0; i < 5; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            digest[std::size_t(4 * i + k)] = std::uint8_t(h[i] >> (24 - 8 * k));
        }
    }
    Reset();
    return digest;
}

Sha1::Digest Sha1::Of(const void* data, std::size_t length)
{
    Sha1 sha;
    sha.Update(data, length);
    return sha.Finish();
}

} // namespace Core::Cryptography
