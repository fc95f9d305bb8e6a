/*
 * Expands a key into cipher tables and deciphers 8-byte blocks with them. The constructor loads
 * the initial tables, mixes in the key and then lets EncryptBlock replace the very tables it
 * reads. From then on the tables stay fixed, and DecryptBuffer feeds each block to DecryptBlock,
 * which undoes EncryptBlock by taking the P-array backwards.
 */
#include "Core/Cryptography/Blowfish.h"

#include <cstring>
#include <new>

namespace Core::Cryptography
{

namespace
{
#include "Core/Cryptography/BlowfishTables.inc"
} // namespace

Blowfish* Blowfish::Create(const std::uint8_t* key, std::size_t keyLength)
{
    // Gives null rather than throwing when memory runs out, so the caller has to check the result.
    return new (std::nothrow) Blowfish(key, keyLength);
}

Blowfish::Blowfish(const std::uint8_t* key, std::size_t keyLength)
{
    std::memcpy(p, InitialP, sizeof(p));
    std::memcpy(s, InitialS, sizeof(s));
    if (key != nullptr && keyLength > 0)
    {
        std::size_t at = 0;
        for (std::uint32_t& word : p)
        {
            std::uint32_t data = 0;
            for (int k = 0; k < 4; ++k)
            {
                data = (data << 8) | key[at];
                // A 5-byte key gives bytes 0 1 2 3, then 4 0 1 2. The 18 words take 72 bytes, so
                // key bytes beyond those have no effect.
                at = (at + 1) % keyLength;
            }
            word ^= data;
        }
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (int i = 0; i < 18; i += 2)
    {
        // Each call enciphers the previous result with the words replaced so far, so the order of
        // these loops is part of the key schedule.
        EncryptBlock(left, right);
        p[i] = left;
        p[i + 1] = right;
    }
    for (auto& box : s)
    {
        for (int i = 0; i < 256; i += 2)
        {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

std::uint32_t Blowfish::Round(std::uint32_t half) const
{
    return ((s[0][half >> 24] + s[1][(half >> 16) & 0xFF]) ^ s[2][(half >> 8) & 0xFF]) + s[3][half & 0xFF];
}

void Blowfish::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left;
    std::uint32_t r = right;
    // Two rounds a pass with the halves' roles exchanged save the swap after each round; the
    // crosswise store below accounts for it.
    for (int i = 0; i < 16; i += 2)
    {
        l ^= p[i];
        r ^= Round(l);
        r ^= p[i + 1];
        l ^= Round(r);
    }
    left = r ^ p[17];
    right = l ^ p[16];
}

void Blowfish::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (int i = 17; i > 1; i -= 2)
    {
        l ^= p[i];
        r ^= Round(l);
        r ^= p[i - 1];
        l ^= Round(r);
    }
    left = r ^ p[0];
    right = l ^ p[1];
}

void Blowfish::DecryptBuffer(std::uint8_t* data, std::size_t length) const
{
    if (data == nullptr)
    {
        return;
    }
    // Of 20 bytes, the blocks at 0 and 8 are deciphered and the last 4 bytes stay.
    for (std::size_t at = 0; at + 8 <= length; at += 8)
    {
        std::uint8_t* block = data + at;
        std::uint32_t left = std::uint32_t(block[0]) | std::uint32_t(block[1]) << 8 | std::uint32_t(block[2]) << 16 |
                             std::uint32_t(block[3]) << 24;
        std::uint32_t right = std::uint32_t(block[4]) | std::uint32_t(block[5]) << 8 | std::uint32_t(block[6]) << 16 |
                              std::uint32_t(block[7]) << 24;
        DecryptBlock(left, right);
        for (int k = 0; k < 4; ++k)
        {
            block[k] = std::uint8_t(left >> (8 * k));
            block[4 + k] = std::uint8_t(right >> (8 * k));
        }
    }
}

} // namespace Core::Cryptography
