/*
 * Saves page settings to a block tree and loads them back. The printer data is a device-mode block
 * and a device-names block stored together in one child node, and they are kept or dropped as a
 * pair. Bytes belonging to the other platform are carried along untouched.
 */
#include "Core/Windows/Printer/PageSettings.h"

#include "Core/IO/StreamingContext.h"

#include <gtest/gtest.h>

#include <memory>

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Windows::Printer::PageSettings;

namespace
{
// A missing node gives an empty vector, so a comparison fails cleanly instead of reading through
// null.
std::vector<std::uint8_t> Bytes(const BlockTree* node)
{
    return node ? std::vector<std::uint8_t>(node->GetData(), node->GetData() + node->GetSize())
                : std::vector<std::uint8_t>{};
}

std::unique_ptr<BlockTree> Node()
{
    return std::unique_ptr<BlockTree>(BlockTree::Create(String(u"PrinterPageSettings"), nullptr));
}
} // namespace

TEST(PageSettingsTests, BlocksTravelThroughUnchanged)
{
    PageSettings settings;
    PageSettings::Block mode{1, 2, 3, 4, 5}, names{9, 8};
    settings.SetDeviceMode(&mode);
    settings.SetDeviceNames(&names);
    StreamingContext context;
    auto node = Node();
    ASSERT_TRUE(settings.Save(context, node.get()));
    // Each block is a four-byte size, low byte first, followed by its bytes: 5 and the five mode
    // bytes, then 2 and the two name bytes, 15 in all.
    EXPECT_EQ(Bytes(node->FindChild(String(u"Win32Data"))),
              (std::vector<std::uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5, 2, 0, 0, 0, 9, 8}));
    EXPECT_EQ(node->FindChild(String(u"MacOSXData")), nullptr);

    PageSettings loaded;
    ASSERT_TRUE(loaded.Load(context, node.get()));
    ASSERT_NE(loaded.GetDeviceMode(), nullptr);
    EXPECT_EQ(*loaded.GetDeviceMode(), mode);
    EXPECT_EQ(*loaded.GetDeviceNames(), names);
    EXPECT_FALSE(context.HasFailed());
}

TEST(PageSettingsTests, MissingOrTruncatedPrinterDataMakesNoBlocks)
{
    StreamingContext context;
    // Only the other platform's bytes: they come back unchanged and no printer data is written.
    auto node = Node();
    // The zero in the middle shows that the data is kept by length and not cut like a string.
    const std::uint8_t other[] = {7, 7, 0, 7};
    node->AddData(context, String(u"MacOSXData"), other, sizeof other);
    PageSettings settings;
    settings.Load(context, node.get());
    EXPECT_EQ(settings.GetDeviceMode(), nullptr);
    auto saved = Node();
    settings.Save(context, saved.get());
    EXPECT_EQ(saved->FindChild(String(u"Win32Data")), nullptr);
    EXPECT_EQ(Bytes(saved->FindChild(String(u"MacOSXData"))), (std::vector<std::uint8_t>{7, 7, 0, 7}));

    // The second size claims more bytes than are left.
    const std::uint8_t truncated[] = {2, 0, 0, 0, 1, 2, 9, 0, 0, 0, 1};
    // The first block is complete (size 2, bytes 1 and 2), but the second claims 9 bytes with one
    // left. The good block must be dropped as well.
    auto broken = Node();
    broken->AddData(context, String(u"Win32Data"), truncated, sizeof truncated);
    PageSettings fromBroken;
    fromBroken.Load(context, broken.get());
    EXPECT_EQ(fromBroken.GetDeviceMode(), nullptr);
    EXPECT_EQ(fromBroken.GetDeviceNames(), nullptr);
    // A size beyond every byte there is, and a block cut inside its size field.
    for (auto bytes : {std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, std::vector<std::uint8_t>{1, 0}})
    {
        // The first input claims 4294967295 bytes with none following; the second has two of the
        // four size bytes.
        auto node2 = Node();
        node2->AddData(context, String(u"Win32Data"), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        PageSettings other2;
        other2.Load(context, node2.get());
        EXPECT_EQ(other2.GetDeviceMode(), nullptr);
    }

    // Saving with only the device-mode block writes no printer data.
    PageSettings half;
    PageSettings::Block mode{1};
    half.SetDeviceMode(&mode);
    auto halfNode = Node();
    half.Save(context, halfNode.get());
    EXPECT_EQ(halfNode->FindChild(String(u"Win32Data")), nullptr);
    EXPECT_FALSE(context.HasFailed());
}
