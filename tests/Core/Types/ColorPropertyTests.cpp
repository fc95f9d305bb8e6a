/*
 * Checks that a colour property is stored as exactly four bytes in the order red, green, blue,
 * alpha, both as a setting and as block tree data. Values are planted or read back as raw bytes,
 * so a matching mistake in reading and writing cannot hide. Input of the wrong size is refused and
 * leaves the property's value alone.
 */
#include "Core/Types/ColorProperty.h"

#include "PropertyTestSupport.h"

#include <memory>

namespace
{
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Color;
using Core::Types::ColorProperty;
using Core::Types::String;

class ColorProperties : public PropertyTesting::SettingsFixture
{
};

TEST_F(ColorProperties, SettingBytesAreRedGreenBlueAlpha)
{
    Plant("Background", std::string("\x0A\x14\x1E\xFF", 4)); // 10, 20, 30, 255
    ColorProperty read(String(u"Background"), Color(0, 0, 0, 0));
    read.AddHandler(&recorder);
    ASSERT_TRUE(read.ReadSetting(key, String(u"Background")));
    const Color colour = read.GetValue();
    EXPECT_EQ(colour.red, 10);
    EXPECT_EQ(colour.green, 20);
    EXPECT_EQ(colour.blue, 30);
    EXPECT_EQ(colour.alpha, 255);
    // The handler attached above has recorded nothing, so reading a setting changes the value
    // silently.
    EXPECT_TRUE(log.empty());

    ColorProperty written(String(u"Beam"), Color(1, 2, 3, 4));
    ASSERT_TRUE(written.WriteSetting(key, String(u"Beam")));
    EXPECT_EQ(Raw("Beam"), std::string("\x01\x02\x03\x04", 4));
    ASSERT_TRUE(read.ReadSetting(key, String(u"Beam")));
    EXPECT_TRUE(read.GetValue() == Color(1, 2, 3, 4));

    Plant("Short", std::string("\x01\x02\x03", 3));
    // Three bytes and an absent setting both fail, and the value read from Beam survives.
    EXPECT_FALSE(read.ReadSetting(key, String(u"Short")));
    EXPECT_FALSE(read.ReadSetting(key, String(u"Missing")));
    EXPECT_TRUE(read.GetValue() == Color(1, 2, 3, 4));
}

TEST_F(ColorProperties, BlockTreeBytesAreRedGreenBlueAlpha)
{
    StreamingContext context;
    ColorProperty saved(String(u"Tint"), Color(0x11, 0x22, 0x33, 0x44));
    std::unique_ptr<BlockTree> node(BlockTree::Create(String(u"Tint"), nullptr));
    ASSERT_TRUE(saved.Save(context, node.get()));
    ASSERT_EQ(node->GetSize(), 4u);
    // Four distinct bytes make any swapped pair of channels show.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(node->GetData()), 4), "\x11\x22\x33\x44");

    ColorProperty loaded(String(u"Tint"), Color::White);
    ASSERT_TRUE(loaded.Load(context, node.get()));
    EXPECT_TRUE(loaded.GetValue() == Color(0x11, 0x22, 0x33, 0x44));
    // One byte too many is refused as well; the extra byte is not ignored.
    std::unique_ptr<BlockTree> wide(BlockTree::CreateWithData(String(u"Tint"), nullptr, "\x01\x02\x03\x04\x05", 5));
    EXPECT_FALSE(loaded.Load(context, wide.get()));
    EXPECT_TRUE(loaded.GetValue() == Color(0x11, 0x22, 0x33, 0x44));
}

} // namespace
