/*
 * Checks how text and IPv4 address properties change, notify, compare and persist. The fixture
 * supplies the recorder, the log of notices and the settings key. Plant stores raw bytes and Raw
 * fetches them, so the stored layout is checked apart from the property code, and malformed values
 * can be tried.
 */
#include "Core/Types/StringProperty.h"

#include "PropertyTestSupport.h"

namespace
{
using Core::Types::IPAddressProperty;
using Core::Types::String;
using Core::Types::StringProperty;

class StringProperties : public PropertyTesting::SettingsFixture
{
};

TEST_F(StringProperties, SetValueNotifiesUnlessSilent)
{
    StringProperty property(String(u"Name"), String(u"first"), &recorder);
    EXPECT_EQ(property.GetValue().ToUtf8String(), "first");
    // True suppresses the notice, so the single log entry expected below comes from the later call
    // with false.
    property.SetValue(String(u"second"), true);
    EXPECT_TRUE(log.empty());
    property.SetValue(String(u"third"), false);
    EXPECT_EQ(log, (std::vector<std::string>{"r changed Name"}));
    EXPECT_EQ(property.GetValue().ToUtf8String(), "third");
    // Committing typed text notifies as the non-silent SetValue does, taking the log from one
    // entry to two.
    EXPECT_TRUE(property.CommitText(String(u"typed")));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(property.GetValue().ToUtf8String(), "typed");
}

TEST_F(StringProperties, CompareIsCaseSensitive)
{
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        // Exactly -1, 0 or 1, not just a sign. "B" against "a" must give -1 because 0x42 is below
        // 0x61; folding case would reverse it.
        int order;
    } cases[] = {{u"abc", u"abc", 0}, {u"abc", u"abd", -1}, {u"b", u"a", 1}, {u"B", u"a", -1}, {u"", u"a", -1}};
    for (const auto& c : cases)
    {
        StringProperty a(String(u"A"), String(c.a), nullptr), b(String(u"B"), String(c.b), nullptr);
        EXPECT_EQ(a.CompareValue(b), c.order) << String(c.a).ToUtf8String() << " " << String(c.b).ToUtf8String();
        EXPECT_EQ(b.CompareValue(a), -c.order);
    }
}

TEST_F(StringProperties, SettingRoundTripIsSilentAndRefusesMalformedValues)
{
    StringProperty written(String(u"Font"), String(u"Verdana \u00e9"), nullptr);
    ASSERT_TRUE(written.WriteSetting(key, String(u"Font")));
    // Nine UTF-16 units plus the terminating NUL, low byte first, make 20 bytes. The explicit size
    // keeps std::string from stopping at the first zero.
    EXPECT_EQ(Raw("Font"), std::string("V\0e\0r\0d\0a\0n\0a\0 \0\xE9\0\0\0", 20));

    StringProperty read(String(u"Font"), String(u"Arial"), &recorder);
    ASSERT_TRUE(read.ReadSetting(key, String(u"Font")));
    EXPECT_TRUE(read.GetValue() == String(u"Verdana \u00e9"));
    EXPECT_TRUE(log.empty());

    // Three bytes are not a whole number of 16-bit units; the four planted next are whole units
    // but lack the final NUL.
    Plant("Odd", std::string("A\0\0", 3));
    Plant("Unterminated", std::string("A\0B\0", 4));
    for (const char16_t* name : {u"Odd", u"Unterminated", u"Missing"})
    {
        EXPECT_FALSE(read.ReadSetting(key, String(name)));
        // A refused read leaves the value from the last good one in place.
        EXPECT_TRUE(read.GetValue() == String(u"Verdana \u00e9"));
    }
}

TEST_F(StringProperties, AddressShowsDottedAndStoresFourBytes)
{
    IPAddressProperty property(String(u"Interface"), 0xC0A80105u, &recorder);
    EXPECT_EQ(property.GetValue().ToUtf8String(), "192.168.1.5");
    ASSERT_TRUE(property.WriteSetting(key, String(u"Interface")));
    // The number is stored low byte first, the reverse of its dotted order.
    EXPECT_EQ(Raw("Interface"), std::string("\x05\x01\xA8\xC0", 4));

    IPAddressProperty read(String(u"Interface"), 0, &recorder);
    ASSERT_TRUE(read.ReadSetting(key, String(u"Interface")));
    EXPECT_EQ(read.GetAddress(), 0xC0A80105u);
    EXPECT_TRUE(log.empty());
    Plant("Short", std::string("\x01\x02\x03", 3));
    EXPECT_FALSE(read.ReadSetting(key, String(u"Short")));
    EXPECT_EQ(read.GetAddress(), 0xC0A80105u);
}

TEST_F(StringProperties, AddressCommitAcceptsOnlyValidAddresses)
{
    IPAddressProperty property(String(u"Target"), 0x0A000001u, &recorder);
    const struct
    {
        const char16_t* text;
        bool accepted;
        std::uint32_t address;
    } cases[] = {
        {u"2.0.0.1", true, 0x02000001u}, {u"255.255.255.255", true, 0xFFFFFFFFu}, {u"256.1.1.1", false, 0xFFFFFFFFu},
        {u"1.2.3", false, 0xFFFFFFFFu},  {u"name", false, 0xFFFFFFFFu},           {u"", false, 0xFFFFFFFFu},
    };
    // One property runs through all rows, so a rejected row expects the address and the notice
    // count the last accepted row left behind.
    std::size_t notices = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(property.CommitText(String(c.text)), c.accepted) << String(c.text).ToUtf8String();
        EXPECT_EQ(property.GetAddress(), c.address) << String(c.text).ToUtf8String();
        notices += c.accepted;
        EXPECT_EQ(log.size(), notices);
    }
}

TEST_F(StringProperties, AddressesCompareAsUnsignedNumbers)
{
    const struct
    {
        std::uint32_t a, b;
        // The first row fails if the addresses are compared as signed, where 0x80000000 would be
        // negative.
        int order;
    } cases[] = {{0x80000000u, 0x7FFFFFFFu, 1},
                 {0x0A000001u, 0x0A000002u, -1},
                 {0xC0A80001u, 0xC0A80001u, 0},
                 // textually "9.0.0.0" > "10.0.0.0", numerically less
                 {0x09000000u, 0x0A000000u, -1}};
    for (const auto& c : cases)
    {
        IPAddressProperty a(String(u"A"), c.a, nullptr), b(String(u"B"), c.b, nullptr);
        EXPECT_EQ(a.CompareValue(b), c.order) << std::hex << c.a << " " << c.b;
    }
}

} // namespace
