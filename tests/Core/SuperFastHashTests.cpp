#include "Core/SuperFastHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

using Core::SuperFastHash;

namespace
{
std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    {
        bytes.push_back(std::uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

struct Vector
{
    std::uint32_t seed;
    const char* bytes;
    std::uint32_t expected;
};

// From SuperFastHashVectors.py beside this file: the published algorithm in Python, started from the seed.
// Lengths 1, 2 and 3 take their own tail paths (bytes of 0x80 and above exercise the signed tails), 4 takes
// none, 5 to 7 take a tail after a whole group.
const Vector Vectors[] = {
    {0x00000000u, "61", 0x93642E87u},
    {0x5E81C8EDu, "80", 0x678C7C58u},
    {0x5E81C8EDu, "ff", 0xAEF69040u},
    {0x00000000u, "6162", 0x5B8C0EC3u},
    {0x5E81C8EDu, "fffe", 0x7A3CCBD0u},
    {0x00000000u, "616263", 0xE5186B3Au},
    {0x5E81C8EDu, "61629c", 0x08B88C56u},
    {0x12345678u, "0000ff", 0xD505A12Fu},
    {0x00000000u, "61626364", 0x3AB452D8u},
    {0x5E81C8EDu, "deadbeef", 0x83ABAA79u},
    {0x5E81C8EDu, "6162636465", 0x4EC42616u},
    {0x5E81C8EDu, "616263646566", 0x46A1CF61u},
    {0x5E81C8EDu, "61626364656667", 0xAA04B85Au},
    {0xFFFFFFFFu, "54686520717569636b2062726f776e20666f78206a756d7073206f76657220746865206c617a7920646f67",
     0xC26EDEA3u},
};
} // namespace

TEST(SuperFastHashTests, MatchesTheIndependentVectors)
{
    for (const Vector& v : Vectors)
    {
        const std::vector<std::uint8_t> bytes = Hex(v.bytes);
        std::uint32_t state = v.seed;
        SuperFastHash(state, bytes.data(), std::ptrdiff_t(bytes.size()));
        EXPECT_EQ(state, v.expected) << v.bytes;
        EXPECT_EQ(SuperFastHash(bytes.data(), std::ptrdiff_t(bytes.size()), v.seed), v.expected) << v.bytes;
    }
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
    {
        all[std::size_t(i)] = std::uint8_t(i);
    }
    EXPECT_EQ(SuperFastHash(all.data(), 256, 0), 0xA724B44Fu);
}

// The word fold takes a word as its four little-endian bytes: the independent vectors of four bytes, and chains
// of words whose halves have their top bits set (where a signed or swapped half would show).
TEST(SuperFastHashTests, TheWordFoldHashesAWordAsItsFourBytes)
{
    struct Case
    {
        std::uint32_t seed;
        std::uint32_t word;
        std::uint32_t expected;
    };
    const Case cases[] = {{0x00000000u, 0x64636261u, 0x3AB452D8u}, {0x5E81C8EDu, 0xEFBEADDEu, 0x83ABAA79u}};
    for (const Case& c : cases)
    {
        std::uint32_t state = c.seed;
        Core::SuperFastHashWord(state, c.word);
        EXPECT_EQ(state, c.expected) << std::hex << c.word;
    }
    const std::uint32_t words[] = {0x00000000u, 0xFFFFFFFFu, 0x80008000u, 0x7FFF7FFFu, 0x3F800000u, 0x00000190u};
    std::uint32_t folded = 0x5E81C8EDu;
    std::uint32_t hashed = 0x5E81C8EDu;
    for (const std::uint32_t word : words)
    {
        const std::uint8_t bytes[4] = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
                                       std::uint8_t(word >> 24)};
        Core::SuperFastHashWord(folded, word);
        SuperFastHash(hashed, bytes, 4);
        EXPECT_EQ(folded, hashed) << std::hex << word;
    }
}

TEST(SuperFastHashTests, NoBytesLeaveTheStateWithoutMixing)
{
    const std::uint8_t byte = 0x61;
    for (std::ptrdiff_t length : {std::ptrdiff_t(0), std::ptrdiff_t(-1), std::ptrdiff_t(-100)})
    {
        std::uint32_t state = 0x5E81C8ED;
        SuperFastHash(state, &byte, length);
        EXPECT_EQ(state, 0x5E81C8EDu) << length;
        EXPECT_EQ(SuperFastHash(&byte, length, 0x12345678u), 0x12345678u) << length;
    }
    std::uint32_t state = 0x5E81C8ED;
    SuperFastHash(state, nullptr, 16);
    EXPECT_EQ(state, 0x5E81C8EDu);
}

TEST(SuperFastHashTests, ChainingPartsDiffersFromHashingTheWhole)
{
    // Python: "ab" then "cd" from 0 gives 0x41E320AC; "abcd" at once gives 0x3AB452D8.
    std::uint32_t state = 0;
    SuperFastHash(state, "ab", 2);
    SuperFastHash(state, "cd", 2);
    EXPECT_EQ(state, 0x41E320ACu);
    EXPECT_EQ(SuperFastHash("abcd", 4, 0), 0x3AB452D8u);
}

TEST(SuperFastHashTests, IdentifiersHashTheirCanonicalBytes)
{
    const Core::Types::Uuid id(0x6F9619FF, 0x8B86, 0xD011, 0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF);
    std::uint32_t state = 0x5E81C8ED;
    SuperFastHash(state, id);
    // Python: the bytes 6F 96 19 FF 8B 86 D0 11 B4 2D 00 C0 4F C9 64 FF from 0x5E81C8ED.
    EXPECT_EQ(state, 0x479732CDu);
}

TEST(SuperFastHashTests, StringsHashTheirUtf8FormWithTheTerminator)
{
    // Python: 61 62 63 00 from 0x5E81C8ED gives 0x02C92C70.
    std::uint32_t state = 0x5E81C8ED;
    SuperFastHash(state, Core::Types::String(u"abc"));
    EXPECT_EQ(state, 0x02C92C70u);

    // Non-ASCII text goes in as UTF-8: "é" is C3 A9, then the NUL.
    std::uint32_t accented = 0x5E81C8ED;
    SuperFastHash(accented, Core::Types::String(u"\u00e9"));
    const std::uint8_t utf8[] = {0xC3, 0xA9, 0x00};
    EXPECT_EQ(accented, SuperFastHash(utf8, 3, 0x5E81C8ED));

    std::uint32_t empty = 0x5E81C8ED;
    SuperFastHash(empty, Core::Types::String(u""));
    const std::uint8_t nul = 0;
    EXPECT_EQ(empty, SuperFastHash(&nul, 1, 0x5E81C8ED));

    std::uint32_t unchanged = 0x5E81C8ED;
    SuperFastHash(unchanged, Core::Types::String());
    EXPECT_EQ(unchanged, 0x5E81C8EDu);
}

TEST(SuperFastHashTests, VectorsChainOneCallPerComponent)
{
    // Python: 00 00 80 3F, then 00 00 00 C0, then 00 00 40 40 (1, -2 and 3 as stored floats), each from the
    // previous result, starting at 0x5E81C8ED.
    std::uint32_t state = 0x5E81C8ED;
    SuperFastHash(state, Core::Types::Composite::Vector3f(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(state, 0x578B6594u);
}
