/*
 * Checks that a Layer survives being written and read, as a block tree and as a byte stream, and
 * being cloned into another project. MakeLayer supplies a layer with no property at its default
 * and ExpectSameLayer compares two layers, leaving out the two properties that not every format
 * carries. The stream tests go through the WriteStream helper, which returns the bytes for a
 * chosen version, and read them back with a context of that version. Malformed input has to give a
 * null layer and a context marked as failed. The remaining tests pin the defaults and the two sort
 * orders of the name comparer.
 */
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/List.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/SelectableTesting.h"
#include "Support/EveryCut.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace SelectableTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Color;
using Core::Types::String;

// Lets a unique_ptr hold the root that BlockTree::Create returns, so a test that stops early at an
// ASSERT still deletes it.
struct TreeDeleter
{
    void operator()(BlockTree* node) const { delete node; }
};
using Tree = std::unique_ptr<BlockTree, TreeDeleter>;

// A layer with every property away from its default.
Layer* MakeLayer(Document* document)
{
    // The caller owns the result, and the tests wrap it in a unique_ptr at once. A property added
    // to Layer should be set here and compared in ExpectSameLayer, otherwise the round trips would
    // not notice its loss.
    auto* layer = new Layer(document);
    layer->Name.Set(String(u"Truss 2"), false);
    // No byte occurs twice among the colours, so a swapped channel or two exchanged colours cannot
    // pass unnoticed.
    layer->ScreenColor.Set(Color(1, 2, 3, 4), false);
    layer->PaperWeight.Set(1.5f, false);
    layer->PaperColor.Set(Color(10, 20, 30, 40), false);
    layer->PaperSolidColor.Set(Color(50, 60, 70, 80), false);
    layer->PaperTextColor.Set(Color(90, 100, 110, 120), false);
    layer->PaperPriority.Set(Layer::High, false);
    // Each flag is the opposite of its default: the first two are normally false, the last three
    // normally true. A flag that is not read would fall back to the default and differ.
    layer->Locked.Set(true, false);
    layer->Unselectable.Set(true, false);
    layer->IncludeInReports.Set(false, false);
    layer->FixtureInformation.Set(false, false);
    layer->FixtureSimulation.Set(false, false);
    return layer;
}

// Compares every stored property; the text colour and the unselectable flag only when asked.
void ExpectSameLayer(const Layer& a, const Layer& b, bool textColour, bool unselectable)
{
    // The identifier is part of the comparison, so a clone that was given a new one cannot be
    // checked with this function.
    EXPECT_TRUE(a.GetIdentifier() == b.GetIdentifier());
    EXPECT_TRUE(a.Name.Get() == b.Name.Get());
    EXPECT_EQ(a.ScreenColor.Get(), b.ScreenColor.Get());
    // Exact comparison works because the 1.5 that MakeLayer sets has an exact binary form and is
    // not computed on the way.
    EXPECT_EQ(a.PaperWeight.Get(), b.PaperWeight.Get());
    EXPECT_EQ(a.PaperColor.Get(), b.PaperColor.Get());
    EXPECT_EQ(a.PaperSolidColor.Get(), b.PaperSolidColor.Get());
    // Passed as false where the format does not store the text colour. The caller then checks the
    // substitute value itself.
    if (textColour)
    {
        EXPECT_EQ(a.PaperTextColor.Get(), b.PaperTextColor.Get());
    }
    EXPECT_EQ(a.PaperPriority.Get(), b.PaperPriority.Get());
    EXPECT_EQ(a.Locked.Get(), b.Locked.Get());
    if (unselectable)
    {
        EXPECT_EQ(a.Unselectable.Get(), b.Unselectable.Get());
    }
    EXPECT_EQ(a.IncludeInReports.Get(), b.IncludeInReports.Get());
    EXPECT_EQ(a.FixtureInformation.Get(), b.FixtureInformation.Get());
    EXPECT_EQ(a.FixtureSimulation.Get(), b.FixtureSimulation.Get());
}

TEST(LayerTest, ANewLayerHasTheDefaults)
{
    TestProject project;
    Layer layer(&project);
    Layer other(&project);
    EXPECT_EQ(layer.GetTypeId(), 0x130000);
    // Two layers of the same project get different identifiers from the start.
    EXPECT_FALSE(layer.GetIdentifier() == other.GetIdentifier());
    EXPECT_TRUE(layer.Name.Get().IsEmpty());
    EXPECT_EQ(layer.ScreenColor.Get(), Color(255, 255, 255, 0));
    EXPECT_EQ(layer.PaperWeight.Get(), 0.75f);
    EXPECT_EQ(layer.PaperColor.Get(), Color(0, 0, 0, 0));
    EXPECT_EQ(layer.PaperSolidColor.Get(), Color(255, 255, 255, 0));
    EXPECT_EQ(layer.PaperTextColor.Get(), Color(0, 0, 0, 0));
    EXPECT_EQ(layer.PaperPriority.Get(), Layer::Normal);
    // Pins the numbers behind the names, so renumbering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(Layer::Low), 10);
    EXPECT_EQ(static_cast<int>(Layer::High), 1000);
    EXPECT_FALSE(layer.Locked.Get());
    EXPECT_FALSE(layer.Unselectable.Get());
    EXPECT_TRUE(layer.IncludeInReports.Get());
    EXPECT_TRUE(layer.FixtureInformation.Get());
    EXPECT_TRUE(layer.FixtureSimulation.Get());
    // The layer was not put into a list, and its index is 0.
    EXPECT_EQ(layer.GetListIndex(), 0u);
}

TEST(LayerTreeTest, ATreeRoundTripTakesTheTextColourFromTheLineColourAndNoUnselectableFlag)
{
    TestProject project;
    // Declared after the project and therefore destroyed before it, so the layer does not outlive
    // the document it was created with.
    std::unique_ptr<Layer> layer(MakeLayer(&project));
    StreamingContext context;
    Tree root(BlockTree::Create(u"Project", nullptr));
    BlockTree* element = layer->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    // ExpectSameLayer knows 13 stored properties. The tree leaves out the text colour and the
    // unselectable flag, which makes 11.
    EXPECT_EQ(element->GetChildCount(), 11u);
    EXPECT_EQ(element->FindChild(u"PaperTextColor"), nullptr);
    EXPECT_EQ(element->FindChild(u"Unselectable"), nullptr);
    // The colour red 1, green 2, blue 3, alpha 4 is stored as the bytes 01 02 03 04.
    const BlockTree* screen = element->FindChild(u"ScreenColor");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetSize(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(screen->GetData(), screen->GetData() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));

    std::unique_ptr<Layer> read(Layer::ReadTree(context, element, &project));
    ASSERT_NE(read, nullptr);
    ASSERT_FALSE(context.HasFailed());
    ExpectSameLayer(*read, *layer, false, false);
    // The line colour (10, 20, 30, 40) stands in for the text colour, not the (90, 100, 110, 120)
    // that was set before writing.
    EXPECT_EQ(read->PaperTextColor.Get(), layer->PaperColor.Get());
    // The source had the flag set, but as the tree does not carry it, the read layer has the
    // default.
    EXPECT_FALSE(read->Unselectable.Get());
}

TEST(LayerTreeTest, MissingChildrenKeepTheDefaults)
{
    TestProject project;
    Tree element(BlockTree::Create(u"Layer", nullptr));
    StreamingContext context;
    // The name is the sole child. Even the identifier is absent, and reading must still succeed.
    element->AddString(context, u"Name", String(u"Only a name"));
    std::unique_ptr<Layer> read(Layer::ReadTree(context, element.get(), &project));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Name.Get() == String(u"Only a name"));
    EXPECT_EQ(read->PaperWeight.Get(), 0.75f);
    EXPECT_EQ(read->PaperPriority.Get(), Layer::Normal);
    EXPECT_TRUE(read->FixtureSimulation.Get());
}

TEST(LayerTreeTest, AnotherElementIsLeftAloneAndABadBlockFails)
{
    TestProject project;
    StreamingContext context;
    Tree other(BlockTree::Create(u"LayerSet", nullptr));
    // Null without a failure means that the element is not a layer. A caller therefore has to look
    // at HasFailed to tell this from a damaged one.
    EXPECT_EQ(Layer::ReadTree(context, other.get(), &project), nullptr);
    EXPECT_FALSE(context.HasFailed());

    for (const char16_t* key : {u"Identifier", u"ScreenColor", u"PaperWeight", u"PaperPriority", u"Locked"})
    {
        Tree element(BlockTree::Create(u"Layer", nullptr));
        // Writing and reading have separate contexts, created anew for each key. A failure seen
        // below thus comes from reading this very block and not from writing or from an earlier
        // key.
        StreamingContext writing;
        // Three bytes fit none of the fields tried here; a colour, for example, takes four.
        const std::uint8_t three[3] = {1, 2, 3};
        element->AddData(writing, key, three, 3);
        StreamingContext reading;
        EXPECT_EQ(Layer::ReadTree(reading, element.get(), &project), nullptr) << String(key).ToUtf8String();
        EXPECT_TRUE(reading.HasFailed());
    }
}

std::vector<std::uint8_t> WriteStream(const Layer& layer, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    StreamingContext context(version);
    // A failed write is reported but does not stop the helper, so the calling test goes on with
    // whatever bytes were produced.
    EXPECT_TRUE(layer.WriteStream(context, writer));
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Count());
}

TEST(LayerStreamTest, VersionGatesOfTheTextColourAndTheUnselectableFlag)
{
    // A stream version and which of the two later fields it carries. The cases stand directly on
    // both sides of each limit: the text colour begins with 2019000013, the flag with 2020000011.
    struct Case
    {
        std::uint32_t version;
        bool textColour;
        bool unselectable;
    };
    const Case cases[] = {
        {230000022, false, false}, {2019000012, false, false}, {2019000013, true, false},
        {2020000010, true, false}, {2020000011, true, true},   {2020000021, true, true},
    };
    TestProject project;
    std::unique_ptr<Layer> layer(MakeLayer(&project));
    // The size without either field, used as the base for the other versions.
    const std::size_t shortest = WriteStream(*layer, 2019000012).size();
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = WriteStream(*layer, c.version);
        // The colour adds four bytes and the flag one, so version 2020000011 has to be five bytes
        // longer than the base.
        EXPECT_EQ(bytes.size(), shortest + (c.textColour ? 4 : 0) + (c.unselectable ? 1 : 0)) << c.version;
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The version is not taken from the bytes but from the context. It has to match the one
        // used for writing, or the fields after a gate would be read from the wrong place.
        StreamingContext context(c.version);
        std::unique_ptr<Layer> read(Layer::ReadStream(context, reader, &project));
        ASSERT_NE(read, nullptr) << c.version;
        // Nothing may be left over. A field that was written but not read would show up here even
        // if the values compared equal.
        EXPECT_EQ(reader.GetRemaining(), 0u) << c.version;
        ExpectSameLayer(*read, *layer, c.textColour, c.unselectable);
        EXPECT_EQ(read->PaperTextColor.Get(), c.textColour ? layer->PaperTextColor.Get() : layer->PaperColor.Get());
        // The source flag is true, so the read flag is true exactly when the version stores it.
        EXPECT_EQ(read->Unselectable.Get(), c.unselectable);
    }
}

TEST(LayerStreamTest, TheFieldsStandInTheirPlaces)
{
    TestProject project;
    std::unique_ptr<Layer> layer(MakeLayer(&project));
    const std::vector<std::uint8_t> bytes = WriteStream(*layer, 2020000011);
    // Identifier (16), name ("Truss 2": u32 8 and 7 bytes), then the screen colour as red, green, blue, alpha.
    const std::size_t colour = 16 + 4 + 7;
    // Checked first because the iterators below reach from byte 27 to 31, which would be out of
    // range in a shorter stream.
    ASSERT_GT(bytes.size(), colour + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + colour, bytes.begin() + colour + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The six flag bytes at the end: locked, unselectable, reports, information, simulation.
    const std::vector<std::uint8_t> tail(bytes.end() - 5, bytes.end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 1, 0, 0, 0}));
}

TEST(LayerStreamTest, EveryCutFails)
{
    TestProject project;
    std::unique_ptr<Layer> layer(MakeLayer(&project));
    const std::vector<std::uint8_t> bytes = WriteStream(*layer, 2020000021);
    // The version has to be the one the bytes were written with. It lies above both limits, so the
    // cuts also fall into the text colour and the unselectable flag.
    TestSupport::ExpectEveryCutFails<StreamingContext>(
        bytes, 2020000021, [&](StreamingContext& context, Core::IO::MemoryStreamReader& reader) {
            return Layer::ReadStream(context, reader, &project);
        });
}

TEST(LayerStreamTest, AForgedNameLengthFails)
{
    TestProject project;
    Bytes bytes;
    const std::uint8_t identifier[16] = {};
    // The length claims 2147483647 while just four bytes follow it. The reader has to notice this
    // and fail instead of trusting the number.
    bytes.Raw(identifier, 16).U32(0x7FFFFFFF).U32(0);
    auto reader = bytes.Reader();
    StreamingContext context(2020000021);
    EXPECT_EQ(Layer::ReadStream(context, reader, &project), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

TEST(LayerTest, CloneKeepsTheIdentifierOnlyWhenAsked)
{
    TestProject source;
    TestProject target;
    std::unique_ptr<Layer> layer(MakeLayer(&source));
    std::unique_ptr<Layer> kept(layer->Clone(&target, true));
    std::unique_ptr<Layer> fresh(layer->Clone(&target, false));
    // The clone belongs to the project it was made for, not to that of its source.
    EXPECT_EQ(kept->GetDocument(), &target);
    ExpectSameLayer(*kept, *layer, true, true);
    // The new identifier is why this clone is checked property by property and not with
    // ExpectSameLayer.
    EXPECT_FALSE(fresh->GetIdentifier() == layer->GetIdentifier());
    EXPECT_TRUE(fresh->Name.Get() == layer->Name.Get());
    EXPECT_EQ(fresh->PaperTextColor.Get(), layer->PaperTextColor.Get());
    // Cloning into a project records nothing in its undo history.
    EXPECT_EQ(target.GetUndo().GetUndoGroupCount(), 0u);
}

TEST(LayerTest, TheNameComparerSortsNaturallyForReportsAndOrdinallyForPlotKeys)
{
    TestProject project;
    std::vector<std::unique_ptr<Layer>> layers;
    // Chosen to separate the two orders: mixed case, numbers of different length and an empty
    // name.
    for (const char16_t* name : {u"B", u"a", u"Layer 10", u"Layer 2", u""})
    {
        layers.emplace_back(new Layer(&project));
        layers.back()->Name.Set(String(name), false);
    }
    // Takes any pair of iterators over layer pointers and returns the names in that order.
    const auto names = [](auto begin, auto end) {
        std::vector<std::string> result;
        for (auto it = begin; it != end; ++it)
            result.push_back((*it)->Name.Get().ToUtf8String());
        return result;
    };
    // One comparer serves both containers. Which order it gives depends on the container that
    // sorts with it.
    Layer::NameComparer comparer;

    Core::Types::Collections::PtrList<Layer> natural;
    for (const auto& layer : layers)
        natural.Append(layer.get());
    natural.Sort(comparer);
    // Case is ignored, so a comes before B, and digits are compared as a number, so 2 comes before
    // 10.
    EXPECT_EQ(names(natural.begin(), natural.end()), (std::vector<std::string>{"", "a", "B", "Layer 2", "Layer 10"}));

    Core::Types::Collections::List ordinal;
    for (const auto& layer : layers)
        ordinal.Append(layer.get(), true);
    ordinal.Sort(comparer);
    std::vector<std::string> sorted;
    for (auto* node = ordinal.Head(); node; node = node->Next())
        sorted.push_back(static_cast<Layer*>(node->Object())->Name.Get().ToUtf8String());
    // Compared by character code: B (0x42) before L (0x4C) before a (0x61), and "Layer 10" before
    // "Layer 2" because the character 1 is less than 2.
    EXPECT_EQ(sorted, (std::vector<std::string>{"", "B", "Layer 10", "Layer 2", "a"}));
}

} // namespace
