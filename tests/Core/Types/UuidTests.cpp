#include "Core/Types/Uuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using Core::Types::Uuid;

namespace
{
Uuid Parse(const std::u16string& text)
{
    return Uuid::FromText(text.data(), text.size());
}

// The identifier's hexadecimal text in canonical byte order, lower case, for comparing with published texts.
std::string Hex(const Uuid& id)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : id.ToBytes())
    {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

const Uuid DnsNamespace(0x6BA7B810, 0x9DAD, 0x11D1, 0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8);
const Uuid ImageNamespace(0x07C94369, 0x22B2, 0x449F, 0xAA, 0x4F, 0x97, 0xAD, 0x56, 0xAE, 0xD7, 0x1B);
} // namespace

TEST(UuidTests, HasTheWindowsLayoutAndCanonicalBytes)
{
    const Uuid id(0x00112233, 0x4455, 0x6677, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF);
    const std::uint8_t* memory = reinterpret_cast<const std::uint8_t*>(&id);
    // In memory Data1 to Data3 are little-endian on this machine; the canonical form is big-endian.
    EXPECT_EQ(memory[0], 0x33);
    EXPECT_EQ(memory[4], 0x55);
    EXPECT_EQ(memory[6], 0x77);
    EXPECT_EQ(memory[8], 0x88);
    EXPECT_EQ(Hex(id), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(Uuid::FromBytes(id.ToBytes().data()), id);
}

TEST(UuidTests, ParsesTheDashedText)
{
    const Uuid id = Parse(u"6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(id.Data1, 0x6F9619FFu);
    EXPECT_EQ(id.Data2, 0x8B86u);
    EXPECT_EQ(id.Data3, 0xD011u);
    const std::uint8_t data4[8] = {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
    EXPECT_EQ(std::memcmp(id.Data4, data4, 8), 0);
    EXPECT_EQ(Parse(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"), id);

    for (const char16_t* bad : {u"", u"xyz", u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
                                u"6F9619FF8B86D011B42D00C04FC964FF", u"6F9619FF-8B86-D011-B42D-00C04FC964F",
                                u"6F9619FF-8B86-D011-B42D-00C04FC964FFF", u"6F9619FF-8B86-D011-B42D_00C04FC964FF",
                                u"6F9619FG-8B86-D011-B42D-00C04FC964FF", u"6F9619F--8B86-D011-B42D-00C04FC964FF"})
    {
        EXPECT_TRUE(Parse(bad).IsNil()) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
    EXPECT_TRUE(Uuid::FromText(nullptr, 36).IsNil());
}

TEST(UuidTests, NameBasedIdentifiersFollowVersion5)
{
    // The published example: namespace DNS, name "www.example.com".
    const char name[] = "www.example.com";
    EXPECT_EQ(Hex(Uuid::FromName(DnsNamespace, name, sizeof(name) - 1)), "2ed6657de927568b95e12665a8aea6a2");

    // A number is named by its 4 bytes, least significant first (Python: hashlib.sha1 over the namespace bytes
    // and struct.pack('<I', n), then the version and variant bits).
    struct Row
    {
        const Uuid* space;
        std::uint32_t number;
        const char* expected;
    };
    const Row rows[] = {
        {&ImageNamespace, 0, "195eec63fcc85d609c386c2b15a50b38"},
        {&ImageNamespace, 1, "e1f81e2576155515bd1cc861b668fccc"},
        {&ImageNamespace, 256, "bcec2e7eae75562b91af7c5fa7ded6d6"},
        {&DnsNamespace, 0xDEADBEEF, "ed0af73ac849530bbc240b785efeb9f2"},
    };
    for (const Row& row : rows)
    {
        const Uuid id = Uuid::FromName(*row.space, row.number);
        EXPECT_EQ(Hex(id), row.expected) << row.number;
        EXPECT_EQ(id.Data3 >> 12, 5) << row.number;
        EXPECT_EQ(id.Data4[0] >> 6, 2) << row.number;
        EXPECT_EQ(Uuid::FromName(*row.space, row.number), id) << row.number;
    }
}

TEST(UuidTests, NewIdentifiersAreRandomVersion4)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const Uuid id = Uuid::Create();
        EXPECT_FALSE(id.IsNil());
        EXPECT_EQ(id.Data3 >> 12, 4);
        EXPECT_EQ(id.Data4[0] >> 6, 2);
        seen.insert(Hex(id));
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(UuidTests, ComparesAllSixteenBytes)
{
    EXPECT_TRUE(Uuid().IsNil());
    EXPECT_TRUE(Uuid::Nil().IsNil());
    Uuid last;
    last.Data4[7] = 1;
    EXPECT_FALSE(last.IsNil());
    EXPECT_FALSE(last == Uuid());
    Uuid first;
    first.Data1 = 0x01000000;
    // Canonical order: Data1's most significant byte comes first.
    EXPECT_EQ(Uuid::Compare(last, first), -1);
    EXPECT_EQ(Uuid::Compare(first, last), 1);
    EXPECT_EQ(Uuid::Compare(first, first), 0);
}

TEST(UuidTests, StringsGoBothWays)
{
    const Uuid id = Uuid::FromString(Core::Types::String(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(id.Data1, 0x6F9619FFu);
    EXPECT_EQ(id.ToString().ToUtf8String(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(Uuid::FromString(id.ToString()), id);
    EXPECT_EQ(Uuid().ToString().ToUtf8String(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid::FromString(Core::Types::String()).IsNil());
    EXPECT_TRUE(Uuid::FromString(Core::Types::String(u"xyz")).IsNil());
}
