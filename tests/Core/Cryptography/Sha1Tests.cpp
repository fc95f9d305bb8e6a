/*
 * Checks SHA-1 digests as lowercase hex text, first for whole messages hashed in one call, then
 * for one message fed in pieces to a single hasher. Both tests use the same hex helper, so a
 * mismatch prints as readable text. The piecewise test also reuses each hasher after finishing it.
 */
#include "Core/Cryptography/Sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using Core::Cryptography::Sha1;

namespace
{
std::string ToHex(const Sha1::Digest& digest)
{
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes.
    char pair[3];
    for (std::uint8_t b : digest)
    {
        std::snprintf(pair, sizeof(pair), "%02x", b);
        text += pair;
    }
    return text;
}

struct Vector
{
    std::string message;
    const char* digest;
};

// FIPS 180 examples ("abc", the 448-bit message, a million "a") and messages around the padding boundaries
// (digests from Python's hashlib).
const Vector Vectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};
} // namespace

TEST(Sha1Tests, DigestsThePublishedVectors)
{
    for (const Vector& v : Vectors)
    {
        EXPECT_EQ(ToHex(Sha1::Of(v.message.data(), v.message.size())), v.digest) << "length " << v.message.size();
    }
}

TEST(Sha1Tests, PiecewiseUpdatesEqualOneUpdate)
{
    const std::string message(1000, 'a');
    // The sizes straddle SHA-1's 64-byte block: 63 stops one byte short, 65 spills one byte over,
    // and 999 leaves a last piece of 1 byte.
    for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 999u})
    {
        Sha1 sha;
        for (std::size_t at = 0; at < message.size(); at += piece)
        {
            sha.Update(message.data() + at, std::min(piece, message.size() - at));
        }
        EXPECT_EQ(ToHex(sha.Finish()), "291e9a6c66994949b57ba5e650361e98fc36b1ba") << "pieces of " << piece;
        // Finishing starts over.
        sha.Update("abc", 3);
        EXPECT_EQ(ToHex(sha.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    }
}
