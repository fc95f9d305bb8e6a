/*
 * Checks how a PlotSymbol is read and written in its two forms, a packed byte stream and a tree of
 * named keys, and what is derived from its shapes: bounds, label anchor and hash. Records from the
 * TestFiles writers go through ReadStreamBytes or ReadTreeRecord into a symbol; StreamOf turns a
 * symbol back into bytes, and Describe flattens it to text so that both forms can be compared.
 * SymbolOf skips the readers and builds a symbol in memory for the geometry and hash tests. The
 * bad input tests demand a null symbol together with a failed context, while a node of another
 * name gives null and leaves the context unfailed.
 */
#include "Model/Plots/PlotSymbol.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/PlotRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Plots::PlotSymbol;
using Model::Plots::PlotSymbolLabels;
using TestFiles::Bytes;
using TestFiles::PlotShapeRecord;
using TestFiles::PlotSymbolRecord;

using ProjectTesting::ParseTree;
using Tree = ProjectTesting::Tree;

// Upper case here, lower case in FullDescription: the identifier is printed anew from its value,
// so the case of the source text is lost.
const char* const SymbolId = "0123ABCD-4567-4EF0-8123-456789ABCDEF";

// What is left of one stream read once its context and reader are gone; both live only inside
// ReadStreamBytes.
struct StreamRead
{
    Ref<PlotSymbol> symbol;
    bool contextFailed = false;
    std::uint32_t remaining = 0;
};

// The version goes into the context and decides how old records are understood, as the rigging
// point test shows. The failure flag and the count of unread bytes are taken after the read, so a
// test can tell a full read from one that stopped early.
StreamRead ReadStreamBytes(const Bytes& bytes, std::uint32_t version = 2020000021)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    StreamingContext context(version);
    StreamRead read;
    read.symbol = PlotSymbol::ReadStream(context, reader);
    read.contextFailed = context.HasFailed();
    read.remaining = reader.GetRemaining();
    return read;
}

// The parsed tree and the context are local, so the symbol is used by the tests after the tree it
// came from is gone. Pass `failed` to learn whether the context failed; a null symbol alone does
// not say so.
Ref<PlotSymbol> ReadTreeRecord(const PlotSymbolRecord& record, bool* failed = nullptr)
{
    Tree tree = ParseTree(TestFiles::PlotSymbolTree(record));
    // EXPECT and not ASSERT, because the fatal gtest macros return without a value and so work
    // only in functions returning void.
    EXPECT_TRUE(tree);
    StreamingContext context;
    Ref<PlotSymbol> symbol = PlotSymbol::ReadTree(context, tree.get());
    if (failed)
        *failed = context.HasFailed();
    return symbol;
}

// Writes under the same version that ReadStreamBytes takes by default, so the bytes can be fed
// straight back to it.
Bytes StreamOf(const PlotSymbol& symbol)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> buffer;
    Core::IO::MemoryStreamWriter writer(&buffer);
    StreamingContext context(2020000021);
    EXPECT_TRUE(symbol.WriteStream(context, writer));
    return Bytes(buffer.begin(), buffer.end());
}

// Everything a symbol holds, as text, so that two symbols compare in one assertion.
std::string Describe(const PlotSymbol& symbol)
{
    // Stream output keeps six significant digits, so -0.1f prints as -0.1. A finer difference
    // between two floats does not show in these lines.
    std::ostringstream out;
    // A null name is spelled out, otherwise it would look the same as an empty one.
    out << "type " << symbol.Type << " name '" << (symbol.Name.IsNotNull() ? symbol.Name.ToUtf8String() : "<null>")
        << "' id " << symbol.LibraryIdentifier.ToString().ToUtf8String() << "\n";
    for (const PlotSymbol::Shape* shape : symbol.GetShapes())
    {
        out << "shape " << shape->Type << ":";
        for (const Vector2f& point : shape->Vectors)
            out << " (" << point.x << ", " << point.y << ")";
        out << "\n";
    }
    out << "aperture " << symbol.FixtureApertureWidth << " optics " << symbol.FixtureShowOptics << " unit "
        << symbol.FixtureShowInstrumentNumber << " at " << symbol.FixtureInstrumentNumberY << " wattage "
        << symbol.FixtureShowWattage << " at " << symbol.FixtureWattageY << " tail " << symbol.FixtureTailPosition;
    // Bounds and hash come last, behind the text that FullDescription covers, so that a test can
    // compare the start of the output with fixed text and the derived values on their own.
    const PlotSymbol::Rectangle& bounds = symbol.GetShapeBounds();
    out << "\nbounds " << bounds.Valid << " " << bounds.MinX << " " << bounds.MinY << " " << bounds.MaxX << " "
        << bounds.MaxY << " hash " << symbol.GetHash() << "\n";
    return out.str();
}

// A symbol of every field away from its default, with a polygon, a polyline and a shape of a type that draws
// nothing.
PlotSymbolRecord FullRecord()
{
    PlotSymbolRecord record;
    record.type = 4500;
    record.name = "Par 64 MFL";
    record.libraryIdentifier = SymbolId;
    record.shapes = {{0, {{-0.1f, -0.2f}, {0.1f, -0.2f}, {0.1f, 0.3f}, {-0.1f, 0.3f}}, {}},
                     {1, {{0.0f, 0.3f}, {0.0f, 0.5f}}, {}},
                     {7, {{2.0f, -4.0f}}, {}}};
    record.apertureWidth = 0.2f;
    record.showOptics = true;
    record.showInstrumentNumber = true;
    record.instrumentNumberY = 0.05f;
    record.showWattage = true;
    record.wattageY = -0.15f;
    record.tailPosition = 2;
    return record;
}

// The start of Describe's output for FullRecord, up to the end of the line with the tail position.
// Whoever changes the format in Describe or a value in FullRecord has to change this text too.
const char* const FullDescription = "type 4500 name 'Par 64 MFL' id 0123abcd-4567-4ef0-8123-456789abcdef\n"
                                    "shape 0: (-0.1, -0.2) (0.1, -0.2) (0.1, 0.3) (-0.1, 0.3)\n"
                                    "shape 1: (0, 0.3) (0, 0.5)\n"
                                    "shape 7: (2, -4)\n"
                                    "aperture 0.2 optics 1 unit 1 at 0.05 wattage 1 at -0.15 tail 2\n";

// The stream form is held against the fixed text, then the tree form against the stream form in
// full, which takes in bounds and hash as well.
TEST(PlotSymbolForms, WriterRecordsOfBothFormsReadEveryField)
{
    const StreamRead stream = ReadStreamBytes(TestFiles::PlotSymbolStream(FullRecord()));
    ASSERT_TRUE(stream.symbol);
    EXPECT_EQ(stream.remaining, 0u);
    // Starts as true so that the check below passes only if ReadTreeRecord really stored the
    // context's state.
    bool failed = true;
    const Ref<PlotSymbol> tree = ReadTreeRecord(FullRecord(), &failed);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(failed);
    const std::string described = Describe(*stream.symbol);
    EXPECT_EQ(described.substr(0, std::string(FullDescription).size()), FullDescription);
    EXPECT_EQ(Describe(*tree), described);
    // The bounds take y upwards: the shapes' y from -0.5 to 4, x from -0.1 to 2.
    const PlotSymbol::Rectangle& bounds = tree->GetShapeBounds();
    // The point (2, -4) of the shape of type 7 gives both MaxX 2 and MaxY 4, so a shape that draws
    // nothing still widens the bounds. MinY is the polyline's y of 0.5 with its sign turned.
    EXPECT_TRUE(bounds.Valid);
    EXPECT_FLOAT_EQ(bounds.MinX, -0.1f);
    EXPECT_FLOAT_EQ(bounds.MinY, -0.5f);
    EXPECT_FLOAT_EQ(bounds.MaxX, 2.0f);
    EXPECT_FLOAT_EQ(bounds.MaxY, 4.0f);
}

// Equal bytes alone could hide a fault shared by reader and writer, so the stream is compared with
// the output of the separate TestFiles writer before it is read back.
TEST(PlotSymbolForms, RoundTripsThroughBothFormsWithTheWritersKeyOrder)
{
    const Ref<PlotSymbol> original = ReadTreeRecord(FullRecord());
    ASSERT_TRUE(original);

    // The stream writer gives the independent writer's bytes.
    EXPECT_EQ(StreamOf(*original), TestFiles::PlotSymbolStream(FullRecord()));
    const StreamRead back = ReadStreamBytes(StreamOf(*original));
    ASSERT_TRUE(back.symbol);
    EXPECT_EQ(Describe(*back.symbol), Describe(*original));

    // The tree under a caller's name, in the written order.
    StreamingContext writing;
    Tree parent(BlockTree::Create(u"Fixture", nullptr));
    BlockTree* node = original->WriteTreeNamed(writing, parent.get(), u"PlotSymbol_v4");
    ASSERT_TRUE(node);
    EXPECT_FALSE(writing.HasFailed());
    std::vector<std::string> keys;
    for (const BlockTree* child : node->GetChildren())
        keys.push_back(child->GetName().ToUtf8String());
    // The order is part of the check. The shapes stand as repeated "Shape" children between the
    // identifier and the fixture keys, and of the two switches that have an old and a new key only
    // the _v2 key is written.
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Name", "LibraryIdentifier", "Shape", "Shape", "Shape",
                                              "FixtureApertureWidth", "FixtureShowOptics",
                                              "FixtureShowInstrumentNumber_v2", "FixtureInstrumentNumberY",
                                              "FixtureShowWattage_v2", "FixtureWattageY", "FixtureTailPosition"}));
    // Switches take four bytes in the tree; a one-byte value under this key is refused in the test
    // of wrong sizes.
    EXPECT_EQ(node->FindChild(u"FixtureShowOptics")->GetSize(), 4u);
    const BlockTree* shape = node->FindChild(u"Shape");
    ASSERT_EQ(shape->GetChildCount(), 2u);
    // The first shape is the polygon: 4 points of two 4-byte floats make 32 bytes.
    EXPECT_EQ(shape->FindChild(u"Vectors")->GetSize(), 32u);

    StreamingContext reading;
    EXPECT_FALSE(PlotSymbol::ReadTree(reading, node)); // not the default name
    // A node of another name is no error: the result is null, but the context stays usable and
    // reads the same node under its right name next.
    EXPECT_FALSE(reading.HasFailed());
    const Ref<PlotSymbol> named = PlotSymbol::ReadTree(reading, node, u"PlotSymbol_v4");
    ASSERT_TRUE(named);
    EXPECT_EQ(Describe(*named), Describe(*original));

    // An empty name is the default one, for both directions.
    BlockTree* plain = original->WriteTreeNamed(writing, parent.get(), String(u""));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetName().ToUtf8String(), "PlotSymbol");
    EXPECT_TRUE(PlotSymbol::ReadTree(reading, plain, String()));
}

// The stream form tells a null name from an empty one and has to give back the same bytes; the
// tree form cannot make that difference.
TEST(PlotSymbolForms, ANullNameStaysNullInTheStream)
{
    PlotSymbolRecord record;
    // The record's name is optional, and an unset one is written as null.
    record.name.reset();
    const StreamRead read = ReadStreamBytes(TestFiles::PlotSymbolStream(record));
    ASSERT_TRUE(read.symbol);
    EXPECT_FALSE(read.symbol->Name.IsNotNull());
    EXPECT_EQ(StreamOf(*read.symbol), TestFiles::PlotSymbolStream(record));
    // The tree form has no null text: the key is left out and reads back empty.
    StreamingContext context;
    Tree parent(BlockTree::Create(u"Parent", nullptr));
    BlockTree* node = read.symbol->WriteTreeNamed(context, parent.get());
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->FindChild(u"Name"));
    const Ref<PlotSymbol> tree = PlotSymbol::ReadTree(context, node);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Name.ToUtf8String(), "");
}

// A missing key is not damage: the field keeps the value a new symbol has, and the context does
// not fail. A key that is present with the wrong size is another matter, see
// TreeKeysOfTheWrongSizeFailTheContext.
TEST(PlotSymbolForms, MissingTreeKeysKeepTheInitialValues)
{
    TestFiles::TreeNode bare("PlotSymbol");
    Tree tree = ParseTree(bare);
    StreamingContext context;
    const Ref<PlotSymbol> symbol = PlotSymbol::ReadTree(context, tree.get());
    ASSERT_TRUE(symbol);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(symbol->Type, 0);
    EXPECT_EQ(symbol->Name.ToUtf8String(), "");
    EXPECT_FALSE(symbol->LibraryIdentifier.IsNil()); // a new identity
    EXPECT_EQ(symbol->GetShapes().Count(), 0u);
    EXPECT_EQ(symbol->FixtureTailPosition, 0); // anchors above
    EXPECT_FALSE(symbol->FixtureShowOptics || symbol->FixtureShowInstrumentNumber || symbol->FixtureShowWattage);

    // Shapes are the "Shape" children only; a shape without keys is an empty polygon.
    TestFiles::TreeNode mixed("PlotSymbol");
    // Three children, two of them shapes: one without keys, one with a type and an empty block of
    // points. "Outline" has a valid type key but is passed over for its name.
    mixed.Child("Shape");
    mixed.Child("Outline").Int("Type", 1);
    mixed.Child("Shape").Int("Type", 1).Data("Vectors", {});
    tree = ParseTree(mixed);
    const Ref<PlotSymbol> shapes = PlotSymbol::ReadTree(context, tree.get());
    ASSERT_TRUE(shapes);
    ASSERT_EQ(shapes->GetShapes().Count(), 2u);
    EXPECT_EQ(shapes->GetShapes()[0]->Type, PlotSymbol::Shape::Polygon);
    EXPECT_EQ(shapes->GetShapes()[1]->Type, PlotSymbol::Shape::Polyline);
    EXPECT_EQ(shapes->GetShapes()[1]->Vectors.Count(), 0u);
    EXPECT_FALSE(context.HasFailed());
    // The shape reader checks the node's name itself and, like the symbol's reader, answers
    // another name with null and no failure.
    EXPECT_FALSE(PlotSymbol::Shape::ReadTree(context, tree->FindChild(u"Outline")));
    EXPECT_FALSE(context.HasFailed());
}

// A symbol becomes type 22004 when its type is 0 and its name begins with exactly "Rigging Point",
// case included. This holds for the tree form and for streams of a version below 240000005; a type
// other than 0 is kept.
TEST(PlotSymbolForms, RiggingPointsAreTypedByName)
{
    struct Case
    {
        const char* label;
        bool tree;
        // Only stream rows use it; tree rows hold 0 and are read with a default context.
        std::uint32_t version; // of the stream
        std::int32_t type;
        const char* name;
        std::int32_t expected;
    };
    // 240000004 and 240000005 stand on either side of the limit: the same name gives 22004 under
    // the first and stays 0 under the second.
    const Case cases[] = {
        {"tree, the prefix", true, 0, 0, "Rigging Point 2", 22004},
        {"tree, the prefix alone", true, 0, 0, "Rigging Point", 22004},
        {"tree, lower case", true, 0, 0, "rigging point 2", 0},
        {"tree, inside the name", true, 0, 0, "Old Rigging Point", 0},
        {"tree, shorter than the prefix", true, 0, 0, "Rigging Poin", 0},
        {"tree, a library type", true, 0, 4500, "Rigging Point 2", 4500},
        {"stream before the rename", false, 240000004, 0, "Rigging Point 2", 22004},
        {"stream of the rename", false, 240000005, 0, "Rigging Point 2", 0},
        {"stream after the rename", false, 2020000021, 0, "Rigging Point 2", 0},
        {"stream before, lower case", false, 240000004, 0, "rigging point 2", 0},
    };
    for (const Case& c : cases)
    {
        PlotSymbolRecord record;
        record.type = c.type;
        record.name = c.name;
        const Ref<PlotSymbol> symbol =
            c.tree ? ReadTreeRecord(record) : ReadStreamBytes(TestFiles::PlotSymbolStream(record), c.version).symbol;
        ASSERT_TRUE(symbol) << c.label;
        EXPECT_EQ(symbol->Type, c.expected) << c.label;
    }
}

// A switch takes the value of its _v2 key if that is there, else the value of the old key, else
// false. Both switches are given the same input in each row, so one expected value serves for the
// two.
TEST(PlotSymbolForms, NewSwitchKeysOverrideTheOldOnes)
{
    struct Case
    {
        // Unset leaves the old key out of the tree, which differs from writing it as false.
        std::optional<bool> oldKey;
        bool newKeys;
        // Reaches the tree only when newKeys is set. In the last row it is true but not written,
        // and with no old key either the switch stays false.
        bool newValue;
        bool expected;
    };
    const Case cases[] = {
        {true, true, false, false},       {true, false, false, true},         {false, true, true, true},
        {std::nullopt, true, true, true}, {std::nullopt, false, true, false},
    };
    for (const Case& c : cases)
    {
        PlotSymbolRecord record;
        record.oldShowWattage = c.oldKey;
        record.oldShowInstrumentNumber = c.oldKey;
        record.newSwitchKeys = c.newKeys;
        record.showWattage = c.newValue;
        record.showInstrumentNumber = c.newValue;
        const Ref<PlotSymbol> symbol = ReadTreeRecord(record);
        ASSERT_TRUE(symbol);
        const std::string label = std::to_string(c.oldKey.value_or(-1)) + " " + std::to_string(c.newKeys);
        EXPECT_EQ(symbol->FixtureShowWattage, c.expected) << label;
        EXPECT_EQ(symbol->FixtureShowInstrumentNumber, c.expected) << label;
    }
    // A 4-byte switch is true for any value that is not 0.
    TestFiles::TreeNode node("PlotSymbol");
    // The lowest byte of 256 is zero, so a reader that looked at that byte alone would take this
    // switch for false. -1 covers a value with the sign bit set.
    node.Int("FixtureShowOptics", 256).Int("FixtureShowWattage_v2", -1);
    Tree tree = ParseTree(node);
    StreamingContext context;
    const Ref<PlotSymbol> symbol = PlotSymbol::ReadTree(context, tree.get());
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->FixtureShowOptics);
    EXPECT_TRUE(symbol->FixtureShowWattage);
}

// Builds a symbol from (type, points) pairs without going through either form. Update runs after
// the last AddShape, so that bounds and hash are those of the complete list.
Ref<PlotSymbol> SymbolOf(const std::vector<std::pair<std::int32_t, std::vector<Vector2f>>>& shapes)
{
    Ref<PlotSymbol> symbol(new PlotSymbol(0, String(u"S")));
    for (const auto& [type, points] : shapes)
    {
        auto* shape = new PlotSymbol::Shape();
        shape->Type = type;
        for (const Vector2f& point : points)
            shape->Vectors.Add(point);
        EXPECT_TRUE(symbol->AddShape(shape));
    }
    symbol->Update();
    return symbol;
}

// Text made with %g hides the rounding of floats, so 1.2f compares equal to "1.2". It also prints
// a negative zero as "-0", which would not match an expected "0".
std::string Point(const Vector3f& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", p.x, p.y, p.z);
    return text;
}

// The segment from (0, 0) to (1, 2) has y bounds of -2 to 0, since bounds take y upwards while the
// points run downwards. The anchors and boxes below start from this rectangle.
TEST(PlotSymbolGeometry, BoundsAnchorsAndBoxes)
{
    const Ref<PlotSymbol> symbol = SymbolOf({{1, {{0, 0}, {1, 2}}}});
    const PlotSymbol::Rectangle& bounds = symbol->GetShapeBounds();
    EXPECT_TRUE(bounds.Valid);
    EXPECT_EQ(bounds.MinX, 0.0f);
    EXPECT_EQ(bounds.MinY, -2.0f);
    EXPECT_EQ(bounds.MaxX, 1.0f);
    EXPECT_EQ(bounds.MaxY, 0.0f);

    // Tail 0 anchors 0.09 above MaxY at x 0, not at the middle of the box; tail 1 lies 0.2 beyond
    // MaxX, tail 2 lies 0.2 before MinX. Other values, negative ones included, give the origin.
    const struct
    {
        std::int32_t tail;
        const char* anchor;
    } anchors[] = {{0, "(0, 0.09, 0)"}, {1, "(1.2, 0, 0)"}, {2, "(-0.2, 0, 0)"}, {7, "(0, 0, 0)"}, {-1, "(0, 0, 0)"}};
    for (const auto& a : anchors)
    {
        // No Update follows, so the anchor has to be worked out from the current tail position at
        // each call.
        symbol->FixtureTailPosition = a.tail;
        EXPECT_EQ(Point(symbol->GetLabelAnchor()), a.anchor) << a.tail;
    }

    // With an offset other than 0 the box moves down until its top lies that far below MinY:
    // offset 1 gives a top of -2 - 1 = -3, offset -0.5 gives -1.5. Offset 0 is a case of its own
    // and leaves the box in place. The matrix comes after the offset: in the last row y from -5 to
    // -3 turns into x from 3 to 5.
    const struct
    {
        float offset;
        Matrix4f matrix;
        Vector3f min;
        Vector3f max;
    } boxes[] = {
        {0, Matrix4f(), {0, -2, 0}, {1, 0, 0}},
        {1, Matrix4f(), {0, -5, 0}, {1, -3, 0}},
        {-0.5f, Matrix4f(), {0, -3.5f, 0}, {1, -1.5f, 0}},
        {0, Matrix4f::Translation(10, 20, 30), {10, 18, 30}, {11, 20, 30}},
        {0, Matrix4f::Scaling(2, 3, 4), {0, -6, 0}, {2, 0, 0}},
        // A quarter turn takes (x, y) to (-y, x).
        {1, Matrix4f::RotationZ(3.14159265f / 2), {3, 0, 0}, {5, 1, 0}},
    };
    for (const auto& b : boxes)
    {
        const Extent box = symbol->GetBounds(b.offset, b.matrix);
        ASSERT_TRUE(box.Valid);
        for (int axis = 0; axis < 3; ++axis)
        {
            // The tolerance takes up the small remainder of the quarter turn, whose angle is pi
            // rounded to a float.
            EXPECT_NEAR((&box.Min.x)[axis], (&b.min.x)[axis], 1e-5f) << b.offset << " axis " << axis;
            EXPECT_NEAR((&box.Max.x)[axis], (&b.max.x)[axis], 1e-5f) << b.offset << " axis " << axis;
        }
    }
}

// Covers both an empty shape list and shapes that have no points. Neither an offset nor a matrix
// may turn the missing bounds into a valid box.
TEST(PlotSymbolGeometry, ASymbolWithoutPointsHasNoBounds)
{
    for (const Ref<PlotSymbol>& symbol : {SymbolOf({}), SymbolOf({{0, {}}, {1, {}}})})
    {
        EXPECT_FALSE(symbol->GetShapeBounds().Valid);
        EXPECT_FALSE(symbol->GetBounds(0, Matrix4f()).Valid);
        EXPECT_FALSE(symbol->GetBounds(1, Matrix4f::Translation(1, 2, 3)).Valid);
    }
    // The same number as 0x5E81C8ED in the row "no shapes" of the hash test: a symbol without
    // bounds still has a defined hash.
    EXPECT_EQ(SymbolOf({})->GetHash(), 1585563885u);
}

// Fixed values, so any change to how the hash is worked out shows here. The two rows with a
// triangle and a segment hold the same shapes in another order and differ, and a polygon without
// points hashes differently from no shapes at all.
TEST(PlotSymbolHash, VectorsWorkedOutFromTheDescription)
{
    // Rows printed by PlotSymbolHashes.py beside this file.
    const struct
    {
        const char* label;
        std::vector<std::pair<std::int32_t, std::vector<Vector2f>>> shapes;
        std::uint32_t hash;
    } cases[] = {
        {"no shapes", {}, 0x5E81C8ED},
        {"polyline (0, 0) (1, 0)", {{1, {{0, 0}, {1, 0}}}}, 0x01FE47E1},
        {"polygon without points", {{0, {}}}, 0x1ED6205F},
        {"triangle then segment", {{0, {{0, 0}, {1, 0}, {0.5f, 1}}}, {1, {{-1, -2}, {3, 4}}}}, 0x5EE4E96E},
        {"segment then triangle", {{1, {{-1, -2}, {3, 4}}}, {0, {{0, 0}, {1, 0}, {0.5f, 1}}}}, 0xD3C76CAC},
        {"type -1 with one point", {{-1, {{0.25f, -0.5f}}}}, 0x58B1B3E0},
        {"type 0x12345 twice without points", {{0x12345, {}}, {0x12345, {}}}, 0xF8210024},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SymbolOf(c.shapes)->GetHash(), c.hash) << c.label;
}

// First changes everything but the shapes and expects the same hash, then changes one detail of
// the shapes at a time and expects another.
TEST(PlotSymbolHash, CountsShapesOnlyAndEveryPartOfThem)
{
    const auto shapes = std::vector<std::pair<std::int32_t, std::vector<Vector2f>>>{{0, {{0, 0}, {1, 0}, {1, 1}}},
                                                                                    {1, {{2, 2}, {3, 3}}}};
    Ref<PlotSymbol> a = SymbolOf(shapes);
    Ref<PlotSymbol> b = SymbolOf(shapes);
    b->Name = String(u"Another name");
    b->LibraryIdentifier = Core::Types::Uuid::Create();
    b->FixtureApertureWidth = 3;
    b->FixtureTailPosition = 1;
    // Without this call the hash might merely be the one from before the changes, and the equality
    // below would prove nothing.
    b->Update();
    EXPECT_EQ(a->GetHash(), b->GetHash());

    // Each variant is a fresh copy of the list with a single change: a coordinate moved by 0.0001,
    // a polygon made a polyline, and the last point repeated, which leaves the outline as it was.
    auto movedPoint = shapes;
    movedPoint[1].second[1].y = 3.0001f;
    auto otherType = shapes;
    otherType[0].first = 1;
    auto extraPoint = shapes;
    extraPoint[1].second.push_back({3, 3});
    for (const auto& changed : {movedPoint, otherType, extraPoint})
        EXPECT_NE(SymbolOf(changed)->GetHash(), a->GetHash());
    // The hash and bounds are what was read, whichever form.
    const Ref<PlotSymbol> read = ReadStreamBytes(StreamOf(*a)).symbol;
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetHash(), a->GetHash());
}

// A points block is measured in bytes, and a rest too short for a point of 8 bytes is dropped
// without failing the read.
TEST(PlotSymbolForms, PointsBlocksThatAreNoWholeNumberOfPoints)
{
    PlotSymbolRecord record = FullRecord();
    // The third member of a shape holds bytes written after its points. The first block has 2 * 8
    // + 4 = 20 bytes and gives 2 points, the second has 3 bytes and gives none. The last shape
    // comes out right only if those extra bytes were skipped exactly.
    record.shapes = {{1, {{1, 2}, {3, 4}}, {9, 9, 9, 9}}, {0, {}, {1, 2, 3}}, {1, {{5, 6}}, {}}};
    const std::string expected = "shape 1: (1, 2) (3, 4)\nshape 0:\nshape 1: (5, 6)\n"
                                 "aperture 0.2 optics 1 unit 1 at 0.05 wattage 1 at -0.15 tail 2\n";
    const StreamRead stream = ReadStreamBytes(TestFiles::PlotSymbolStream(record));
    ASSERT_TRUE(stream.symbol);
    EXPECT_EQ(stream.remaining, 0u); // the partial points are consumed, and only they
    const Ref<PlotSymbol> tree = ReadTreeRecord(record);
    ASSERT_TRUE(tree);
    for (const Ref<PlotSymbol>& symbol : {stream.symbol, tree})
    {
        const std::string described = Describe(*symbol);
        EXPECT_NE(described.find(expected), std::string::npos) << described;
    }
}

// Tries every length from 0 up to one byte short of the whole record. No field at the end is
// optional in this version, and a partly read symbol is not handed out.
TEST(PlotSymbolBadInput, EveryCutStreamRecordFailsTheContext)
{
    const Bytes whole = TestFiles::PlotSymbolStream(FullRecord());
    for (std::size_t length = 0; length < whole.size(); ++length)
    {
        const StreamRead read = ReadStreamBytes(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        EXPECT_FALSE(read.symbol) << length;
        EXPECT_TRUE(read.contextFailed) << length;
    }
}

TEST(PlotSymbolBadInput, ForgedCountsFailBeforeAllocating)
{
    struct Case
    {
        const char* label;
        PlotSymbolRecord record;
        // Written over the finished bytes, for counts that the record itself has no field to
        // falsify.
        std::vector<std::pair<std::size_t, std::uint32_t>> patches; // (offset, u32 written there)
    };
    PlotSymbolRecord plain = FullRecord();
    // A name of one byte fixes the offsets below: the name sits at 8, the 16 bytes of the
    // identifier run from 9 to 24, and the shape count follows at 25. Another name length would
    // move the patches onto the wrong fields.
    plain.name = "N";
    // Offsets: type 0, name count 4, name 8, identifier 9, shape count 25, first shape type 29, its byte count 33.
    PlotSymbolRecord many = plain;
    many.statedShapeCount = 0xFFFFFFFFu;
    PlotSymbolRecord oneMore = plain;
    // FullRecord has three shapes, so a reader that believes the count runs on into the fixture
    // fields as if they were a fourth shape.
    oneMore.statedShapeCount = 4;
    // 0x7FFFFFF8 is a multiple of 8, a believable count of 268435455 whole points, while
    // 0xFFFFFFFF is not a whole number of them. Both have to fail.
    const Case cases[] = {
        {"shape count of 4 billion", many, {}},
        {"one shape more than written", oneMore, {}},
        {"points byte count of 2 GB", plain, {{33, 0x7FFFFFF8u}}},
        {"points byte count of 4 GB", plain, {{33, 0xFFFFFFFFu}}},
        {"name count of 4 GB", plain, {{4, 0xFFFFFFFFu}}},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = TestFiles::PlotSymbolStream(c.record);
        for (const auto& [offset, value] : c.patches)
            std::memcpy(bytes.data() + offset, &value, 4);
        const StreamRead read = ReadStreamBytes(bytes);
        EXPECT_FALSE(read.symbol) << c.label;
        EXPECT_TRUE(read.contextFailed) << c.label;

        // The same from a compressed stream, which cannot tell how much is left.
        const Bytes packed = TestFiles::ZlibCompress(bytes);
        // The inflating reader works through a pointer to the source, so the source is declared
        // first and outlives it.
        Core::IO::MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
        Core::IO::InflateStreamReader inflate(&source);
        StreamingContext context(2020000021);
        EXPECT_FALSE(PlotSymbol::ReadStream(context, inflate)) << c.label;
        EXPECT_TRUE(context.HasFailed()) << c.label;
    }
}

// Keys of fixed size must match it exactly: too few bytes, too many and none at all fail the whole
// symbol. The old switch keys refuse the four bytes that the _v2 keys require, so the two are not
// interchangeable.
TEST(PlotSymbolBadInput, TreeKeysOfTheWrongSizeFailTheContext)
{
    struct Case
    {
        const char* key;
        Bytes data;
        // Puts the key into a "Shape" child instead of the symbol's own node; damage inside a
        // single shape fails the symbol as well.
        bool inShape = false;
    };
    const Case cases[] = {
        {"Type", {1, 0}},
        {"Name", {'N', 0}},
        {"LibraryIdentifier", Bytes(15, 1)},
        {"FixtureShowInstrumentNumber", {1, 0, 0, 0}},
        {"FixtureShowWattage", {1, 0}},
        {"FixtureApertureWidth", {0, 0, 0}},
        {"FixtureShowOptics", {1}},
        {"FixtureShowInstrumentNumber_v2", {1}},
        {"FixtureInstrumentNumberY", Bytes(8, 0)},
        {"FixtureShowWattage_v2", {1, 0}},
        {"FixtureWattageY", {}},
        {"FixtureTailPosition", {2, 0, 0, 0, 0}},
        {"Type", {1}, true},
    };
    for (const Case& c : cases)
    {
        TestFiles::TreeNode damaged("PlotSymbol");
        if (c.inShape)
            damaged.Child("Shape").Data(c.key, c.data);
        else
            damaged.Data(c.key, c.data);
        Tree tree = ParseTree(damaged);
        StreamingContext context;
        EXPECT_FALSE(PlotSymbol::ReadTree(context, tree.get())) << c.key;
        EXPECT_TRUE(context.HasFailed()) << c.key;
    }
}

// The symbol must hold its own copies, so the source shape is changed and its list emptied after
// the call, and the symbol is then checked for the old values.
TEST(PlotSymbolBuild, CreateFromShapesCopiesTheShapes)
{
    PlotSymbol::ShapeList shapes;
    auto* line = new PlotSymbol::Shape();
    line->Type = PlotSymbol::Shape::Polyline;
    line->Vectors.Add(Vector2f(0, 0));
    line->Vectors.Add(Vector2f(1, 2));
    // The list owns the shape from here on; `line` stays good for changes only until the list is
    // cleared.
    shapes.AddOwned(line);
    const Ref<PlotSymbol> symbol = PlotSymbol::CreateFromShapes(String(u"Bolt"), shapes);
    ASSERT_TRUE(symbol);
    const std::uint32_t hash = symbol->GetHash();
    EXPECT_EQ(hash, SymbolOf({{1, {{0, 0}, {1, 2}}}})->GetHash()); // updated
    EXPECT_EQ(symbol->Type, 0);
    EXPECT_EQ(symbol->Name.ToUtf8String(), "Bolt");
    EXPECT_TRUE(symbol->GetShapeBounds().Valid);

    // Has to come before Clear, which ends the life of the shape that `line` points to.
    line->Vectors[1] = Vector2f(5, 5);
    line->Type = 0;
    shapes.Clear();
    ASSERT_EQ(symbol->GetShapes().Count(), 1u);
    EXPECT_EQ(symbol->GetShapes()[0]->Type, PlotSymbol::Shape::Polyline);
    EXPECT_EQ(symbol->GetShapes()[0]->Vectors[1], Vector2f(1, 2));
    // The list is empty by now, which is accepted too. Each call gives its symbol an identifier of
    // its own, even under the same name.
    EXPECT_FALSE(PlotSymbol::CreateFromShapes(String(u"Bolt"), shapes)->LibraryIdentifier == symbol->LibraryIdentifier);
}

// The texts of a new record are null and not just empty, and the numbers are zero.
TEST(PlotSymbolLabelsRecord, IsMadeEmpty)
{
    const PlotSymbolLabels labels;
    EXPECT_EQ(labels.Offset, 0.0f);
    EXPECT_EQ(labels.ApertureWidth, 0.0f);
    EXPECT_EQ(labels.AccessoryHeight, 0.0f);
    EXPECT_FALSE(labels.AccessorySymbol);
    for (const String* text : {&labels.FocusText, &labels.FrameListText, &labels.OpticsText, &labels.UnitText,
                               &labels.WattageText, &labels.CircuitText, &labels.PatchText, &labels.ChannelText})
        EXPECT_FALSE(text->IsNotNull());
}

} // namespace
