/*
 * Checks an integer value through four paths: direct setting, text and comparison, the settings
 * store, and block tree nodes. Values are written through one property and read back through
 * another with different bounds, so clamping on reading shows. The fixture's log tells which of
 * these paths send a notice.
 */
#include "Core/Types/IntProperty.h"

#include "PropertyTestSupport.h"

#include <memory>

namespace
{
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::IntProperty;
using Core::Types::String;

class IntProperties : public PropertyTesting::SettingsFixture
{
};

TEST_F(IntProperties, ClampsOnlyWhenTheBoundsDiffer)
{
    // Equal bounds switch clamping off, whatever their value: 5..5 leaves 99 alone just as 0..0
    // leaves 123456, while 1..10 turns 15 into 10 and -3 into 1.
    const struct
    {
        std::int32_t minimum, maximum, set, stored;
    } cases[] = {{0, 0, 123456, 123456}, {0, 0, -7, -7},      {1, 10, 15, 10}, {1, 10, -3, 1},
                 {1, 10, 5, 5},          {-100, -50, 0, -50}, {5, 5, 99, 99}};
    for (const auto& c : cases)
    {
        log.clear();
        IntProperty property(String(u"Count"), 3, c.minimum, c.maximum, &recorder);
        property.SetValue(c.set, false);
        EXPECT_EQ(property.GetValue(), c.stored) << c.minimum << ".." << c.maximum << " set " << c.set;
        // One notice per call, also when the value was clamped on its way in.
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(IntProperties, TextAndOrder)
{
    IntProperty a(String(u"A"), -5, 0, 0, nullptr), b(String(u"B"), 3, 0, 0, nullptr);
    EXPECT_EQ(a.GetText().ToUtf8String(), "-5");
    EXPECT_EQ(b.GetText().ToUtf8String(), "3");
    EXPECT_EQ(a.CompareValue(b), -1); // signed: -5 < 3
    EXPECT_EQ(b.CompareValue(a), 1);
    EXPECT_EQ(a.CompareValue(a), 0);
}

TEST_F(IntProperties, SettingRoundTripClampsSilently)
{
    IntProperty wide(String(u"Port"), -2, 0, 0, nullptr);
    ASSERT_TRUE(wide.WriteSetting(key, String(u"Port")));
    // -2 is 0xFFFFFFFE in two's complement, stored low byte first.
    EXPECT_EQ(Raw("Port"), std::string("\xFE\xFF\xFF\xFF", 4));

    IntProperty narrow(String(u"Port"), 5, 1, 10, &recorder);
    ASSERT_TRUE(narrow.ReadSetting(key, String(u"Port")));
    EXPECT_EQ(narrow.GetValue(), 1); // -2 clamped
    EXPECT_TRUE(log.empty());

    // Eight bytes are too many for an integer setting; the read fails and the earlier 1 survives,
    // as it does for an absent name.
    Plant("Long", std::string(8, '\x01'));
    EXPECT_FALSE(narrow.ReadSetting(key, String(u"Long")));
    EXPECT_FALSE(narrow.ReadSetting(key, String(u"Missing")));
    EXPECT_EQ(narrow.GetValue(), 1);
}

TEST_F(IntProperties, BlockTreeFormIsTheFourByteValue)
{
    StreamingContext context;
    IntProperty saved(String(u"Level"), 0x01020304, 0, 0, nullptr);
    std::unique_ptr<BlockTree> node(BlockTree::Create(String(u"Level"), nullptr));
    ASSERT_TRUE(saved.Save(context, node.get()));
    ASSERT_EQ(node->GetSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(node->GetData()), 4), "\x04\x03\x02\x01");

    IntProperty loaded(String(u"Level"), 0, 0, 0x7FFFFFFF, &recorder);
    ASSERT_TRUE(loaded.Load(context, node.get()));
    EXPECT_EQ(loaded.GetValue(), 0x01020304);
    EXPECT_TRUE(log.empty());

    for (std::uint32_t size : {0u, 3u, 5u})
    {
        // The literal holds five bytes, enough for the largest size tried. A refused node must
        // leave the value as it was and must not mark the context as failed.
        std::unique_ptr<BlockTree> wrong(
            BlockTree::CreateWithData(String(u"Level"), nullptr, "\x09\x09\x09\x09\x09", size));
        EXPECT_FALSE(loaded.Load(context, wrong.get())) << size;
        EXPECT_EQ(loaded.GetValue(), 0x01020304) << size;
    }
    EXPECT_FALSE(context.HasFailed());
}

} // namespace
