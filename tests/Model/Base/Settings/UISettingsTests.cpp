/*
 * Checks the store of user interface settings, which maps text keys to byte values, and the window
 * placements kept in it as records. Placements go through the same store under a key composed of a
 * window name and an identifier, so tests can plant or inspect their raw bytes with the two
 * helpers. The stream and block tree forms are read, written and read again, and damaged input
 * must be refused.
 */
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Thread.h"
#include "Model/Base/Settings/UISettings.h"
#include "Support/EveryCut.h"
#include "testfiles/ProjectRecords.h"

#include <gtest/gtest.h>

using namespace Model::Base;
using namespace ProjectTesting;
using Core::Types::String;
using TestFiles::Bytes;

namespace
{

// Turns a lookup into a plain value for comparison. An absent key gives a marker of two bytes,
// which keeps it apart from a key stored with an empty value.
Bytes ValueOf(const UISettings& settings, const char16_t* key)
{
    UISettings::ByteBuffer out;
    if (!settings.GetValue(String(key), out))
        return {0xEE, 0xEE}; // stands for "absent"; no test stores it
    return Bytes(out.begin(), out.end());
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is still marked
// as failed.
void Set(UISettings& settings, const char16_t* key, const Bytes& value)
{
    ASSERT_TRUE(settings.SetValue(String(key), value.data(), static_cast<std::uint32_t>(value.size())));
}

// Three writes leave two entries: the third replaces the first, while the lower-case key is an
// entry of its own.
TEST(UISettingsValues, KeysAreExactAndStandOnce)
{
    UISettings settings;
    Set(settings, u"TableState", {1});
    Set(settings, u"tablestate", {2});
    Set(settings, u"TableState", {3, 4});
    EXPECT_EQ(settings.GetCount(), 2u);
    EXPECT_EQ(ValueOf(settings, u"TableState"), (Bytes{3, 4}));
    EXPECT_EQ(ValueOf(settings, u"tablestate"), (Bytes{2}));
    EXPECT_EQ(ValueOf(settings, u"Other"), (Bytes{0xEE, 0xEE}));

    // An absent key leaves the buffer as it was; null and empty keys match nothing.
    UISettings::ByteBuffer out;
    // Gives the buffer a content of its own, so that a failed lookup that clears or fills it is
    // noticed.
    out.Add(9);
    EXPECT_FALSE(settings.GetValue(String(u"Other"), out));
    ASSERT_EQ(out.Count(), 1u);
    EXPECT_EQ(out[0], 9);
    EXPECT_FALSE(settings.GetValue(String(), out));
    // The value itself is valid, so the refusal is due to the empty key.
    EXPECT_FALSE(settings.SetValue(String(u""), "x", 1));
}

TEST(UISettingsPlacement, RoundTripsOnThisMachineOnlyAndPerIdentifier)
{
    UISettings settings;
    // Two identifiers under one window name show that the placement belongs to the pair, not to
    // the name alone.
    const Core::Types::Uuid first = Core::Types::Uuid::Create();
    const Core::Types::Uuid second = Core::Types::Uuid::Create();
    UISettings::WindowPlacement placement;
    placement.hasBounds = true;
    // A negative bound shows that the sign survives storing.
    placement.bounds[0] = -10;
    placement.bounds[1] = 20;
    placement.bounds[2] = 630;
    placement.bounds[3] = 480;
    placement.state = 3;
    ASSERT_TRUE(settings.WriteWindowPlacement(String(u"UniverseWindow"), first, placement));

    UISettings::WindowPlacement read;
    ASSERT_TRUE(settings.ReadWindowPlacement(String(u"UniverseWindow"), first, read));
    EXPECT_EQ(read, placement);
    EXPECT_FALSE(settings.ReadWindowPlacement(String(u"UniverseWindow"), second, read));

    // The stored bytes are the record the writer of the format makes.
    TestFiles::WindowPlacementRecord record;
    record.volumeSerial = Core::GetSystemVolumeSerialNumber();
    record.hasBounds = true;
    std::copy(std::begin(placement.bounds), std::end(placement.bounds), record.bounds);
    record.state = 3;
    // Finds the raw record under the composed key. The key is a temporary that lives until the end
    // of this statement, long enough for its text to be used.
    EXPECT_EQ(ValueOf(settings, UISettings::ComposeKey(String(u"UniverseWindow"), first).Text()),
              TestFiles::WindowPlacementBytes(record));
}

// Plants records directly in the store, bypassing the placement writer, to reach versions, formats
// and serials that it would not produce here.
TEST(UISettingsPlacement, RecordsThatAreRefused)
{
    const unsigned serial = Core::GetSystemVolumeSerialNumber();
    struct Case
    {
        TestFiles::WindowPlacementRecord record;
        std::size_t cut; // 0: whole
        bool accepted;
    };
    TestFiles::WindowPlacementRecord good;
    good.volumeSerial = serial;
    good.hasBounds = true;
    good.bounds[2] = 100;
    good.state = 1;
    // Takes its own copy of the good record and changes that, so each row differs from the
    // accepted one in a single field.
    auto with = [&](auto change) {
        TestFiles::WindowPlacementRecord r = good;
        change(r);
        return r;
    };
    // Version 1 and format 1 are still accepted and the value 3 is refused for either. The last
    // row keeps only the first 20 bytes of a good record.
    const Case cases[] = {
        {good, 0, true},
        {with([](auto& r) { r.recordVersion = 1; }), 0, true},
        {with([](auto& r) { r.format = 1; }), 0, true},
        {with([](auto& r) { r.format = 3; }), 0, false},
        {with([&](auto& r) { r.volumeSerial = serial + 1; }), 0, false},
        {with([](auto& r) { r.recordVersion = 3; }), 0, false},
        {good, 20, false},
    };
    for (const Case& c : cases)
    {
        UISettings settings;
        const Core::Types::Uuid id = Core::Types::Uuid::Create();
        Bytes bytes = TestFiles::WindowPlacementBytes(c.record);
        if (c.cut)
            bytes.resize(c.cut);
        Set(settings, UISettings::ComposeKey(String(u"W"), id).Text(), bytes);
        UISettings::WindowPlacement read;
        // A mark that no record holds. After a refusal it must still be there, so the reader may
        // not fill the result before it has accepted the whole record.
        read.state = 77;
        EXPECT_EQ(settings.ReadWindowPlacement(String(u"W"), id, read), c.accepted);
        EXPECT_EQ(read.state, c.accepted ? 1 : 77);
        EXPECT_EQ(read.bounds[2], c.accepted ? 100 : 0);
    }
}

TEST(UISettingsStoredForms, StreamAndTreeRoundTrip)
{
    // The values cover zero bytes inside the data, no data at all and a longer block, so neither a
    // zero byte nor a zero length may end or drop an entry.
    const std::vector<TestFiles::UiSettingRecord> pairs = {
        {"SaveImageDialogLastResolution", {0x80, 0x07, 0, 0, 0x38, 0x04, 0, 0}},
        {"Empty", {}},
        {"PlotTableState", Bytes(1000, 0x42)},
    };
    const Bytes stream = TestFiles::UISettingsStream(pairs);
    UISettings settings;
    Core::IO::StreamingContext context;
    Core::IO::MemoryStreamReader reader(stream.data(), static_cast<std::uint32_t>(stream.size()));
    ASSERT_TRUE(settings.ReadStream(context, reader));
    ASSERT_EQ(settings.GetCount(), 3u);
    for (const auto& pair : pairs)
        EXPECT_EQ(ValueOf(settings, String::FromUtf8(pair.key).Text()), pair.value) << pair.key;
    Core::Types::Collections::ValBuffer<std::uint8_t> written;
    Core::IO::MemoryStreamWriter writer(&written);
    ASSERT_TRUE(settings.WriteStream(writer));
    // Equal bytes also mean that the pairs keep their order.
    EXPECT_EQ(Bytes(written.begin(), written.end()), stream);

    // Block tree: a later child of the same name replaces the earlier one.
    std::vector<TestFiles::UiSettingRecord> treePairs = pairs;
    // Makes four children with three different names, hence the count of 3 below.
    treePairs.push_back({"PlotTableState", {5}});
    Tree tree = ParseTree(TestFiles::UISettingsTree(treePairs));
    UISettings fromTree;
    ASSERT_TRUE(fromTree.Load(context, tree.get()));
    EXPECT_EQ(fromTree.GetCount(), 3u);
    EXPECT_EQ(ValueOf(fromTree, u"PlotTableState"), (Bytes{5}));
    EXPECT_EQ(ValueOf(fromTree, u"SaveImageDialogLastResolution"), pairs[0].value);

    // Saving fills an existing node, so the test creates the root first.
    Tree saved(Core::IO::BlockTree::Create(u"UISettings", nullptr));
    ASSERT_TRUE(fromTree.Save(context, saved.get()));
    UISettings again;
    ASSERT_TRUE(again.Load(context, saved.get()));
    EXPECT_EQ(ValueOf(again, u"PlotTableState"), (Bytes{5}));
    // An entry lost on the way would give the two marker bytes here instead of nothing.
    EXPECT_EQ(ValueOf(again, u"Empty"), Bytes{});
    // The same context served the stream read, both loads and the save.
    EXPECT_FALSE(context.HasFailed());
}

TEST(UISettingsStoredForms, ACountOrSizeBeyondTheDataFails)
{
    Bytes stream = TestFiles::UISettingsStream({{"Key", {1, 2, 3}}});
    TestSupport::ExpectEveryCutFails(
        stream, 0,
        [&](Core::IO::StreamingContext& context, Core::IO::MemoryStreamReader& reader) {
            // New settings for each cut, so nothing read from a longer or shorter piece remains.
            UISettings settings;
            return settings.ReadStream(context, reader);
        },
        TestSupport::Cuts{1, 3});
    TestFiles::ByteWriter forged;
    // One entry whose size claims 2147483647 bytes while a single byte follows. The size has to be
    // checked against what is left in the reader.
    forged.U32(1).CountedString(std::string("Key")).U32(0x7FFFFFFF).U8(1);
    UISettings settings;
    Core::IO::StreamingContext context;
    Core::IO::MemoryStreamReader reader(forged.Data().data(), static_cast<std::uint32_t>(forged.Size()));
    EXPECT_FALSE(settings.ReadStream(context, reader));
    // The entry that failed must not remain in the store with part of its data.
    EXPECT_EQ(settings.GetCount(), 0u);
}

} // namespace
