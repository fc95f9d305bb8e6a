/*
 * Checks how RegistryKey builds its path and how it reads and writes strings, integers and raw
 * bytes in the settings store. Each test works in its own temporary folder, which SetUp puts in
 * the environment before the test touches a key. Malformed values are planted as raw bytes, then
 * read back through RegistryKey to see which are accepted and whether a refused read leaves the
 * caller's variable alone.
 */
#include "Core/RegistryKey.h"

#include "Platform/Settings/SettingsStore.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using Core::RegistryKey;
using Core::Types::String;

class Registry : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // The last argument replaces a value that is already set, so the tests do not work on the
        // settings of the user who runs them.
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (folder / "machine").c_str(), 1);
    }

    // Stores raw bytes under a value name, as another program (or damage) might have left them.
    void Plant(const RegistryKey& key, const char* name, const std::string& bytes,
               Platform::Settings::ValueKind kind = Platform::Settings::ValueKind::String)
    {
        // Writes through the platform layer directly, because WriteString would add the terminator
        // that some cases need to be absent. The hive follows key.perUser, so the bytes land where
        // the same key reads.
        ASSERT_TRUE(Platform::Settings::WriteValue(key.perUser ? Platform::Settings::Hive::CurrentUser
                                                               : Platform::Settings::Hive::LocalMachine,
                                                   key.path.ToUtf8String(), name, kind, bytes.data(), bytes.size()));
    }

    TestSupport::TemporaryFolder folder;
    // The third argument picks the store: 1 for the current user, 0 for the machine.
    RegistryKey key{String(u"Maker"), String(u"Showdeck 2026"), 1, String(u"Configuration")};
};

// The parts are joined by backslashes under "Software". An empty or null last part adds no
// trailing backslash, and the choice of store does not show in the path.
TEST_F(Registry, PathFromItsParts)
{
    EXPECT_EQ(key.path.ToUtf8String(), "Software\\Maker\\Showdeck 2026\\Configuration");
    EXPECT_EQ(RegistryKey(String(u"Maker"), String(u"Product"), 1, String(u"")).path.ToUtf8String(),
              "Software\\Maker\\Product");
    EXPECT_EQ(RegistryKey(String(u"Maker"), String(u"Product"), 0, String()).path.ToUtf8String(),
              "Software\\Maker\\Product");
    EXPECT_EQ(RegistryKey(String(u"M"), String(u"P"), 1, String(u"Provider Art-Net")).path.ToUtf8String(),
              "Software\\M\\P\\Provider Art-Net");
}

TEST_F(Registry, StringsRoundTripAndWritingCreatesTheKey)
{
    EXPECT_FALSE(Platform::Settings::KeyExists(Platform::Settings::Hive::CurrentUser, key.path.ToUtf8String()));
    // The emoji lies outside the 16-bit range and takes a surrogate pair, so the round trip covers
    // that as well as accents, backslashes and the empty text.
    const char16_t* texts[] = {u"Verdana", u"", u"\u00e9t\u00e9 \u20ac \U0001F600", u"C:\\Shows\\venue.k4p"};
    for (const char16_t* text : texts)
    {
        ASSERT_TRUE(key.WriteString(String(u"Text"), String(text)));
        // Filled beforehand so that a read which reports success without storing anything is
        // noticed, above all for the empty text.
        String back(u"unchanged");
        ASSERT_TRUE(key.ReadString(String(u"Text"), back));
        EXPECT_TRUE(back == String(text)) << back.ToUtf8String();
    }
    // The stored form is UTF-16LE with its 0 unit.
    Core::Types::Collections::ValBuffer<std::uint8_t> raw;
    ASSERT_TRUE(key.WriteString(String(u"Short"), String(u"Ab")));
    ASSERT_TRUE(key.ReadValue(String(u"Short"), raw));
    // Two letters and the terminator are 3 units of 2 bytes: 41 00 62 00 00 00.
    ASSERT_EQ(raw.Count(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.Data()), 6), std::string("A\0b\0\0\0", 6));
    // A null text is written as the empty one.
    ASSERT_TRUE(key.WriteString(String(u"Null"), String()));
    // Starts out null, so IsNotNull below shows that the read stored an empty text and did not
    // just leave the variable as it was.
    String back;
    ASSERT_TRUE(key.ReadString(String(u"Null"), back));
    EXPECT_TRUE(back.IsNotNull());
    EXPECT_TRUE(back.IsEmpty());
}

// A string is accepted when its size is even and not zero and its last 16-bit unit is 0; the text
// then ends at the first 0 unit. The bytes 48 00 00 69 fail because their last unit is 0x6900,
// although one of its bytes is 0.
TEST_F(Registry, StringReadRules)
{
    const struct
    {
        const char* what;
        // Built with explicit lengths, since the literals contain zero bytes that would otherwise
        // end them early.
        std::string bytes;
        bool accepted;
        const char16_t* text;
    } cases[] = {
        {"terminated", std::string("H\0i\0\0\0", 6), true, u"Hi"},
        {"just the 0 unit", std::string("\0\0", 2), true, u""},
        {"text ends at the first 0 unit", std::string("A\0\0\0B\0\0\0", 8), true, u"A"},
        {"no terminating 0", std::string("H\0i\0", 4), false, nullptr},
        {"odd size", std::string("H\0i\0\0", 5), false, nullptr},
        {"one byte", std::string("\0", 1), false, nullptr},
        {"empty", std::string(), false, nullptr},
        {"last unit not 0 though a byte is", std::string("H\0\0i", 4), false, nullptr},
    };
    for (const auto& c : cases)
    {
        Plant(key, "Planted", c.bytes, Platform::Settings::ValueKind::Binary); // the kind is not examined
        String text(u"unchanged");
        EXPECT_EQ(key.ReadString(String(u"Planted"), text), c.accepted) << c.what;
        // A refused read must leave the output as it was.
        EXPECT_TRUE(text == String(c.accepted ? c.text : u"unchanged")) << c.what;
    }
}

TEST_F(Registry, IntegerReadNeedsExactlyFourBytes)
{
    // The bytes are little-endian: 78 56 34 12 reads as 0x12345678. Neither 3 nor 8 bytes are
    // accepted, so a longer value is not cut down to its first four.
    const struct
    {
        std::string bytes;
        bool accepted;
        std::uint32_t value;
    } cases[] = {
        {std::string("\x78\x56\x34\x12", 4), true, 0x12345678u},
        {std::string("\xFF\xFF\xFF\xFF", 4), true, 0xFFFFFFFFu},
        {std::string("\x01\x02\x03", 3), false, 0},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), false, 0},
        {std::string(), false, 0},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(key.WriteBinary(String(u"Number"), c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
        // A marker that no case expects as its result, so an output touched by a refused read
        // shows up.
        std::uint32_t value = 0xABABABABu;
        EXPECT_EQ(key.ReadInteger(String(u"Number"), value), c.accepted) << c.bytes.size();
        EXPECT_EQ(value, c.accepted ? c.value : 0xABABABABu);
    }
    // A string of 4 bytes reads as an integer too: the kind is not examined.
    ASSERT_TRUE(key.WriteString(String(u"Str"), String(u"A")));
    std::uint32_t value = 0;
    EXPECT_TRUE(key.ReadInteger(String(u"Str"), value));
    // "A" is stored as 41 00 00 00, the letter and its terminator, which makes 0x41 as an integer.
    EXPECT_EQ(value, 0x41u);
}

TEST_F(Registry, MissingKeysAndValuesReadAsFalseAndCreateNothing)
{
    RegistryKey absent(String(u"Nobody"), String(u"Nothing"), 1, String(u"None"));
    String text(u"kept");
    std::uint32_t number = 7;
    Core::Types::Collections::ValBuffer<std::uint8_t> raw;
    EXPECT_FALSE(absent.ReadString(String(u"X"), text));
    EXPECT_FALSE(absent.ReadInteger(String(u"X"), number));
    EXPECT_FALSE(absent.ReadValue(String(u"X"), raw));
    EXPECT_TRUE(text == String(u"kept"));
    EXPECT_EQ(number, 7u);
    // Reading must not create the key as a side effect, unlike writing.
    EXPECT_FALSE(Platform::Settings::KeyExists(Platform::Settings::Hive::CurrentUser, absent.path.ToUtf8String()));

    ASSERT_TRUE(key.WriteString(String(u"Present"), String(u"x")));
    // Here the key exists and only the value is missing, a different case from the absent key
    // above.
    EXPECT_FALSE(key.ReadString(String(u"Absent"), text));
}

TEST_F(Registry, UserAndMachineStoresAreSeparate)
{
    // Has the same path as the fixture's key and differs only in the store, so a mix-up would make
    // one text overwrite the other.
    RegistryKey machine(String(u"Maker"), String(u"Showdeck 2026"), 0, String(u"Configuration"));
    ASSERT_TRUE(machine.WriteString(String(u"Where"), String(u"machine")));
    ASSERT_TRUE(key.WriteString(String(u"Where"), String(u"user")));
    String text;
    ASSERT_TRUE(machine.ReadString(String(u"Where"), text));
    EXPECT_EQ(text.ToUtf8String(), "machine");
    ASSERT_TRUE(key.ReadString(String(u"Where"), text));
    EXPECT_EQ(text.ToUtf8String(), "user");
}

TEST_F(Registry, KeyFilledInDirectly)
{
    // Sets the fields by hand instead of using the constructor that joins the parts, so the path
    // is used exactly as given.
    RegistryKey direct;
    direct.perUser = 0;
    direct.extraAccess = 0x200;
    direct.path = String(u"SOFTWARE\\Vendor\\Console");
    // 10 27 00 00 is 0x2710, or 10000. The length of 4 leaves out the literal's own terminator.
    ASSERT_TRUE(direct.WriteBinary(String(u"Port"), "\x10\x27\x00\x00", 4));
    std::uint32_t port = 0;
    ASSERT_TRUE(direct.ReadInteger(String(u"Port"), port));
    EXPECT_EQ(port, 10000u);
}

} // namespace
