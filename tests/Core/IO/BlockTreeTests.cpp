/*
 * Exercises a tree of named nodes, each with data bytes and children, and the byte form it is
 * stored in. Trees are built with the typed adders or a separate test writer, serialised, parsed
 * back and read with the typed getters. A StreamingContext gathers failure: a child with wrong
 * data marks it, a missing child does not. Other tests feed cut, oversized or too deeply nested
 * input, which must give null. Roots are held by a unique pointer, while children are reached by
 * raw pointers and left to their parent.
 */
#include "Core/IO/BlockTree.h"
#include "Core/IO/Buffer.h"
#include "Core/IO/DeflateStreamWriter.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"

#include "Core/IO/ChunkedReader.h"

#include "testfiles/BlockTreeWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using Core::IO::BlockTree;
using Core::IO::Buffer;
using Core::IO::MemoryStreamReader;
using Core::IO::MemoryStreamWriter;
using Core::IO::StreamingContext;
using Core::Types::String;

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Tree = std::unique_ptr<BlockTree>;

// Returns a copy, since the buffer dies with this call. A failed write is reported but does not
// stop the caller, which then compares whatever the buffer holds.
Bytes Serialise(const BlockTree& tree)
{
    Buffer buffer;
    MemoryStreamWriter writer(&buffer);
    EXPECT_TRUE(tree.Write(writer));
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Reads a single root without a context, so failure shows only as null. The reader is local and
// callers may pass temporary bytes, so the tree must own its names and data by the time Read
// returns.
Tree Parse(const Bytes& bytes)
{
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return Tree(BlockTree::Read(nullptr, 1, reader));
}

// A missing node and a node without data both give an empty vector; where the difference matters,
// FindChild has to be checked as well.
Bytes DataOf(const BlockTree* node)
{
    return node == nullptr ? Bytes() : Bytes(node->GetData(), node->GetData() + node->GetSize());
}

// The known bytes of a project root with its software version.
Bytes ProjectExample()
{
    // Each node is its name with a zero byte, a 32-bit data size, the data, then a 32-bit child
    // count followed by the children. Numbers are stored low byte first.
    Bytes bytes;
    auto text = [&](std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); };
    auto raw = [&](std::initializer_list<std::uint8_t> b) { bytes.insert(bytes.end(), b); };
    text("Project");
    // The zero ending the name, a data size of 0 and a child count of 1.
    raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    text("SoftwareVersion");
    // The zero ending the name, size 4, the value and no children. 4F 60 84 0C read low byte first
    // is 0x0C84604F, which is 210001999.
    raw({0x00, 0x04, 0x00, 0x00, 0x00, 0x4F, 0x60, 0x84, 0x0C, 0x00, 0x00, 0x00, 0x00});
    return bytes;
}

// A streamable object with a fixed answer, recording what it was handed.
class Probe : public BlockTree::Streamable
{
public:
    explicit Probe(bool succeed) : succeed(succeed) {}
    bool Save(StreamingContext&, BlockTree* node) override
    {
        saved = node;
        // When succeed is false the && stops before SetData, so the node gets no data.
        return succeed && node->SetData("obj", 3);
    }
    bool Load(StreamingContext&, BlockTree* node) override
    {
        loaded = node;
        return succeed;
    }
    bool succeed;
    // Borrowed nodes, kept only so that a test can compare addresses; the tree may have dropped
    // the node since.
    BlockTree* saved = nullptr;
    BlockTree* loaded = nullptr;
};

} // namespace

TEST(BlockTree, ProjectExampleWritesAndReadsByteForByte)
{
    StreamingContext context;
    Tree root(BlockTree::Create(String(u"Project"), nullptr));
    std::uint32_t version = 210001999;
    ASSERT_TRUE(root->AddDword(context, String(u"SoftwareVersion"), version));
    EXPECT_EQ(Serialise(*root), ProjectExample());

    // Parses the fixed bytes rather than the ones just written, so that matching mistakes in
    // writer and reader cannot cancel out.
    Tree back = Parse(ProjectExample());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName().ToUtf8String(), "Project");
    // The size counts the node's own data, not what its children hold.
    EXPECT_EQ(back->GetSize(), 0u);
    ASSERT_EQ(back->GetChildCount(), 1u);
    std::uint32_t read = 0;
    EXPECT_TRUE(back->GetDword(context, String(u"SoftwareVersion"), read));
    EXPECT_EQ(read, 210001999u);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(Serialise(*back), ProjectExample());
}

TEST(BlockTree, ReadsWhatTheTestFileWriterWrites)
{
    TestFiles::TreeNode root("Venue");
    TestFiles::TreeNode& rig = root.Child("Rig");
    rig.String("Name", "Front truss \xC3\xA9").Int("Count", -3).Float("Height", 6.5f);
    rig.Child("Fixture").Guid("Id", "00112233-4455-6677-8899-AABBCCDDEEFF").Color("Color", 0x10, 0x20, 0x30, 0xFF);
    // 513 is 0x0201, two different bytes, so a swapped order would show up as 258.
    root.Bool("Visible", true).UInt16("Universe", 513);
    TestFiles::Bytes bytes = root.Serialise();
    // Over a memory reader and over a buffered one fed in small pieces.
    MemoryStreamReader memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Pieces of 5 bytes do not line up with the 4-byte fields: the size of "Rig" lies at bytes 18
    // to 21 and so crosses a piece boundary at 20.
    CoreIOTests::ChunkedReader buffered(bytes, 5);
    for (Core::IO::StreamReader* reader : std::vector<Core::IO::StreamReader*>{&memory, &buffered})
    {
        Tree tree(BlockTree::Read(nullptr, 1, *reader));
        ASSERT_NE(tree, nullptr);
        StreamingContext context;
        BlockTree* rigNode = tree->FindChild(String(u"Rig"));
        ASSERT_NE(rigNode, nullptr);
        String name;
        std::int32_t count = 0;
        float height = 0;
        EXPECT_TRUE(rigNode->GetString(context, String(u"Name"), name));
        EXPECT_EQ(name.ToUtf8String(), "Front truss \xC3\xA9");
        // GetDword fills any 4-byte type with the stored bits, here a signed integer, next a float
        // and in a later test an enum.
        EXPECT_TRUE(rigNode->GetDword(context, String(u"Count"), count));
        EXPECT_EQ(count, -3);
        EXPECT_TRUE(rigNode->GetDword(context, String(u"Height"), height));
        EXPECT_EQ(height, 6.5f);
        BlockTree* fixture = rigNode->FindChild(String(u"Fixture"));
        ASSERT_NE(fixture, nullptr);
        Core::Types::Uuid id;
        Core::Types::Color colour;
        EXPECT_TRUE(fixture->GetGuid(context, String(u"Id"), id));
        // The text form is lower case, although the writer was given upper-case digits.
        EXPECT_EQ(id.ToString().ToUtf8String(), "00112233-4455-6677-8899-aabbccddeeff");
        EXPECT_TRUE(fixture->GetColor(context, String(u"Color"), colour));
        EXPECT_EQ(colour, Core::Types::Color(0x10, 0x20, 0x30, 0xFF));
        bool visible = false;
        std::uint16_t universe = 0;
        EXPECT_TRUE(tree->GetBool(context, String(u"Visible"), visible));
        EXPECT_TRUE(visible);
        EXPECT_TRUE(tree->GetUInt16(context, String(u"Universe"), universe));
        EXPECT_EQ(universe, 513);
        EXPECT_FALSE(context.HasFailed());
        // Writing the tree again gives the writer's bytes back.
        EXPECT_EQ(Serialise(*tree), bytes);
    }
}

TEST(BlockTree, EveryTypedValueRoundTrips)
{
    using namespace Core::Types;
    using namespace Core::Types::Composite;
    StreamingContext context;
    Tree root(BlockTree::Create(String(u"Root"), nullptr));
    Matrix4f matrix = Matrix4f::Identity;
    for (int i = 0; i < 16; ++i)
    {
        // Gives 16 different values from -3 to 4.5 in steps of one half. All are exact in binary,
        // and a swapped pair of elements would break the comparison below.
        matrix.m[i] = static_cast<float>(i) * 0.5f - 3.0f;
    }
    const Uuid id = Uuid::FromString(String(u"6f1c2a3b-4d5e-4f60-8172-8394a5b6c7d8"));
    const std::uint8_t blob[5] = {9, 8, 7, 6, 5};
    // The fixed 32-bit underlying type gives the enum the 4 bytes that a dword child holds.
    enum class Mode : std::uint32_t
    {
        Third = 3
    };
    const float xy[2] = {1.5f, -2.5f};
    ASSERT_TRUE(root->AddInt(context, String(u"Int"), -123456));
    ASSERT_TRUE(root->AddDword(context, String(u"Mode"), Mode::Third));
    ASSERT_TRUE(root->AddUInt16(context, String(u"Short"), 0xFEDC));
    ASSERT_TRUE(root->AddBool(context, String(u"Flag"), true));
    ASSERT_TRUE(root->AddFloat(context, String(u"Float"), 3.25f));
    // The vector adders take a plain float array as well as the vector type, and both forms are
    // stored here.
    ASSERT_TRUE(root->AddVector2f(context, String(u"V2"), xy));
    ASSERT_TRUE(root->AddVector2f(context, String(u"V2b"), Vector2f(4, 5)));
    ASSERT_TRUE(root->AddVector3f(context, String(u"V3"), Vector3f(1, 2, 3)));
    ASSERT_TRUE(root->AddMatrix4f(context, String(u"M"), matrix));
    ASSERT_TRUE(root->AddColor(context, String(u"C"), Color(1, 2, 3, 4)));
    ASSERT_TRUE(root->AddGuid(context, String(u"G"), id));
    ASSERT_TRUE(root->AddString(context, String(u"S"), String(u"Truss \u00E9\u4E2D")));
    ASSERT_TRUE(root->AddData(context, String(u"D"), blob, 5));
    // A value of 2 rather than 1 shows that any bit set counts as true; a getter comparing with 1
    // would fail.
    ASSERT_TRUE(root->AddInt(context, String(u"Dword bool"), 2));
    // Stored as a vector of three floats and read back below as an xyY colour, so both must share
    // one 12-byte layout.
    const float xyY[3] = {0.3127f, 0.329f, 1.0f};
    ASSERT_TRUE(root->AddVector3f(context, String(u"Xyy"), xyY));
    EXPECT_FALSE(context.HasFailed());

    // Through the serialised form and back.
    Tree tree = Parse(Serialise(*root));
    ASSERT_NE(tree, nullptr);
    // The plain numbers and flags start out different from the stored values, so a getter that
    // returns true without writing is caught.
    std::int32_t i = 0;
    Mode mode{};
    std::uint16_t s = 0;
    bool flag = false, dwordBool = false;
    float f = 0, xyBack[2] = {};
    Vector2f v2;
    Vector3f v3;
    Matrix4f m;
    Color c;
    Uuid g;
    String text;
    std::uint8_t blobBack[5] = {};
    XyyColor xyy;
    EXPECT_TRUE(tree->GetDword(context, String(u"Int"), i));
    EXPECT_TRUE(tree->GetDword(context, String(u"Mode"), mode));
    EXPECT_TRUE(tree->GetUInt16(context, String(u"Short"), s));
    EXPECT_TRUE(tree->GetBool(context, String(u"Flag"), flag));
    EXPECT_TRUE(tree->GetDword(context, String(u"Float"), f));
    EXPECT_TRUE(tree->GetVector2f(context, String(u"V2"), xyBack));
    EXPECT_TRUE(tree->GetVector2f(context, String(u"V2b"), v2));
    EXPECT_TRUE(tree->GetVector3f(context, String(u"V3"), v3));
    EXPECT_TRUE(tree->GetMatrix4f(context, String(u"M"), m));
    EXPECT_TRUE(tree->GetColor(context, String(u"C"), c));
    EXPECT_TRUE(tree->GetGuid(context, String(u"G"), g));
    EXPECT_TRUE(tree->GetString(context, String(u"S"), text));
    EXPECT_TRUE(tree->GetData(context, String(u"D"), blobBack, 5));
    EXPECT_TRUE(tree->GetBoolFromDword(context, String(u"Dword bool"), dwordBool));
    EXPECT_TRUE(tree->GetColor3f(context, String(u"Xyy"), xyy));
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(mode, Mode::Third);
    EXPECT_EQ(s, 0xFEDC);
    EXPECT_TRUE(flag);
    EXPECT_EQ(f, 3.25f);
    EXPECT_EQ(xyBack[0], 1.5f);
    EXPECT_EQ(xyBack[1], -2.5f);
    EXPECT_EQ(v2, Vector2f(4, 5));
    EXPECT_EQ(v3, Vector3f(1, 2, 3));
    EXPECT_EQ(m, matrix);
    EXPECT_EQ(c, Color(1, 2, 3, 4));
    EXPECT_EQ(g, id);
    EXPECT_TRUE(text == String(u"Truss \u00E9\u4E2D"));
    EXPECT_EQ(Bytes(blobBack, blobBack + 5), Bytes(blob, blob + 5));
    EXPECT_TRUE(dwordBool);
    // 0.3127 has no exact binary form, but the stored bits come back unchanged, so comparing with
    // the same literal is exact.
    EXPECT_EQ(xyy.x, 0.3127f);
    EXPECT_EQ(xyy.Y, 1.0f);
}

TEST(BlockTree, StoredLayoutOfColoursIdentifiersAndTexts)
{
    StreamingContext context;
    Tree root(BlockTree::Create(String(u"R"), nullptr));
    root->AddColor(context, String(u"C"), Core::Types::Color(0x10, 0x20, 0x30, 0xFF));
    root->AddGuid(context, String(u"G"),
                  Core::Types::Uuid::FromString(String(u"00112233-4455-6677-8899-AABBCCDDEEFF")));
    root->AddString(context, String(u"Empty"), String(u""));
    root->AddString(context, String(u"Text"), String(u"A\u0100"));
    // A null text is refused without marking the context, and no child is added. This keeps null
    // apart from the empty text above, which is stored.
    EXPECT_FALSE(root->AddString(context, String(u"Null"), String()));
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(root->FindChild(String(u"Null")), nullptr);
    EXPECT_EQ(DataOf(root->FindChild(String(u"C"))), (Bytes{0x10, 0x20, 0x30, 0xFF}));
    // The bytes follow the order of the written digits. The first three groups are not
    // byte-swapped, as they would be in a little-endian GUID structure.
    EXPECT_EQ(DataOf(root->FindChild(String(u"G"))),
              (Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    // An empty text is just its ending 0 unit of two bytes, so a text child never has a size of 0.
    EXPECT_EQ(DataOf(root->FindChild(String(u"Empty"))), (Bytes{0, 0}));
    // Texts are stored as 16-bit units, low byte first: 'A' is 41 00, U+0100 is 00 01, and the 0
    // unit ends them.
    EXPECT_EQ(DataOf(root->FindChild(String(u"Text"))), (Bytes{'A', 0, 0x00, 0x01, 0, 0}));
    String empty;
    EXPECT_TRUE(root->GetString(context, String(u"Empty"), empty));
    EXPECT_TRUE(empty.IsNotNull());
    EXPECT_EQ(empty.Length(), 0);
}

TEST(BlockTree, GettersFailOnWrongDataAndIgnoreMissingChildren)
{
    struct Case
    {
        const char* what;
        Bytes data;
        // Runs one getter; the lambdas capture the out values by reference, so one set of
        // variables serves all cases.
        std::function<bool(BlockTree&, StreamingContext&)> get;
    };
    // This value and the text "keep" below are marks that a failed read must leave alone; they are
    // checked after the loop.
    std::uint32_t dword = 77;
    bool flag = false;
    std::uint16_t shortValue = 0;
    Core::Types::Uuid id;
    Core::Types::Color colour;
    String text(u"keep");
    float floats[16] = {};
    std::uint8_t raw[4] = {};
    const String key(u"K");
    // The sizes are near misses: the 60-byte matrix is one float short of 64, the 8-byte vector
    // one float short of 12. GetData refuses an empty child even when asked for 0 bytes. The last
    // text has whole units, but its final one is 'b' instead of 0.
    const Case cases[] = {
        {"dword of 2 bytes", {1, 2}, [&](BlockTree& t, StreamingContext& c) { return t.GetDword(c, key, dword); }},
        {"dword of 5 bytes",
         {1, 2, 3, 4, 5},
         [&](BlockTree& t, StreamingContext& c) { return t.GetDword(c, key, dword); }},
        {"bool of 4 bytes", {1, 0, 0, 0}, [&](BlockTree& t, StreamingContext& c) { return t.GetBool(c, key, flag); }},
        {"dword bool of 1 byte",
         {1},
         [&](BlockTree& t, StreamingContext& c) { return t.GetBoolFromDword(c, key, flag); }},
        {"uint16 of 1 byte", {1}, [&](BlockTree& t, StreamingContext& c) { return t.GetUInt16(c, key, shortValue); }},
        {"guid of 15 bytes", Bytes(15, 1), [&](BlockTree& t, StreamingContext& c) { return t.GetGuid(c, key, id); }},
        {"colour of 3 bytes", {1, 2, 3}, [&](BlockTree& t, StreamingContext& c) { return t.GetColor(c, key, colour); }},
        {"matrix of 60 bytes", Bytes(60, 0),
         [&](BlockTree& t, StreamingContext& c) { return t.GetMatrix4f(c, key, floats); }},
        {"vector3 of 8 bytes", Bytes(8, 0),
         [&](BlockTree& t, StreamingContext& c) { return t.GetVector3f(c, key, floats); }},
        {"data of no bytes", {}, [&](BlockTree& t, StreamingContext& c) { return t.GetData(c, key, raw, 0); }},
        {"empty data for 4", {}, [&](BlockTree& t, StreamingContext& c) { return t.GetData(c, key, raw, 4); }},
        {"text of 1 byte", {0}, [&](BlockTree& t, StreamingContext& c) { return t.GetString(c, key, text); }},
        {"text without its 0 unit",
         {'a', 0, 'b', 0},
         [&](BlockTree& t, StreamingContext& c) { return t.GetString(c, key, text); }},
    };
    for (const Case& c : cases)
    {
        // A new context for each case, since a failure left by an earlier case would satisfy the
        // check below even if this getter reported nothing.
        StreamingContext context;
        Tree root(BlockTree::Create(String(u"R"), nullptr));
        // The data() of an empty vector need not be null, so null is passed explicitly with size
        // 0. The child still exists, which sets this case apart from the missing child tested
        // below.
        ASSERT_TRUE(root->AddData(context, key, c.data.empty() ? nullptr : c.data.data(),
                                  static_cast<std::uint32_t>(c.data.size())));
        EXPECT_FALSE(c.get(*root, context)) << c.what;
        EXPECT_TRUE(context.HasFailed()) << c.what;
        // The same getter on a node without that child: false, and the context stays sound.
        StreamingContext clean;
        Tree bare(BlockTree::Create(String(u"R"), nullptr));
        EXPECT_FALSE(c.get(*bare, clean)) << c.what;
        EXPECT_FALSE(clean.HasFailed()) << c.what;
    }
    // Failed and missing reads leave the out values as they were.
    EXPECT_EQ(dword, 77u);
    EXPECT_EQ(text.ToUtf8String(), "keep");
}

TEST(BlockTree, FirstChildOfANameWins)
{
    StreamingContext context;
    Tree root(BlockTree::Create(String(u"R"), nullptr));
    root->AddInt(context, String(u"Value"), 1);
    // Differs from the first name only in case and must count as another name.
    root->AddInt(context, String(u"value"), 2);
    // Has the first child's name but only 2 bytes, so a lookup that took the last match would make
    // GetDword fail on the size.
    root->AddData(context, String(u"Value"), "xy", 2);
    std::int32_t value = 0;
    EXPECT_TRUE(root->GetDword(context, String(u"Value"), value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(DataOf(root->FindChild(String(u"Value"))), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(DataOf(root->FindChild(String(u"value"))), (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(root->FindChild(String()), nullptr);
    EXPECT_EQ(root->FindChild(String(u"VALUE")), nullptr);
    EXPECT_FALSE(context.HasFailed());
}

TEST(BlockTree, ObjectsSaveAndLoadThroughChildren)
{
    StreamingContext context;
    Tree root(BlockTree::Create(String(u"R"), nullptr));
    Probe good(true);
    EXPECT_TRUE(root->AddObject(context, String(u"Obj"), good));
    EXPECT_EQ(DataOf(root->FindChild(String(u"Obj"))), (Bytes{'o', 'b', 'j'}));
    // Save must be handed the very node that ends up in the tree, not a temporary one.
    EXPECT_EQ(good.saved, root->FindChild(String(u"Obj")));
    Probe bad(false);
    // A refused save marks the context and leaves no child behind, so the tree cannot be written
    // with a half-filled node.
    EXPECT_FALSE(root->AddObject(context, String(u"Bad"), bad));
    EXPECT_TRUE(context.HasFailed());
    EXPECT_EQ(root->FindChild(String(u"Bad")), nullptr);
    EXPECT_EQ(root->GetChildCount(), 1u);

    // The failed save has marked the first context, so loading needs a fresh one.
    StreamingContext loading;
    EXPECT_TRUE(root->GetObject(loading, String(u"Obj"), good));
    EXPECT_EQ(good.loaded, root->FindChild(String(u"Obj")));
    EXPECT_FALSE(root->GetObject(loading, String(u"Missing"), good));
    EXPECT_FALSE(loading.HasFailed());
    // Comes last because it marks the context, and the missing child above has to be seen leaving
    // it unmarked.
    EXPECT_FALSE(root->GetObject(loading, String(u"Obj"), bad));
    EXPECT_TRUE(loading.HasFailed());
}

TEST(BlockTree, BufferSavesAndLoadsAsNodeData)
{
    StreamingContext context;
    Tree root(BlockTree::Create(String(u"R"), nullptr));
    Buffer buffer;
    buffer.Append("payload", 7);
    ASSERT_TRUE(root->AddObject(context, String(u"Blob"), buffer));
    Buffer back;
    // Old content shows that loading replaces the buffer: appending would give "oldpayload".
    back.Append("old", 3);
    ASSERT_TRUE(root->GetObject(context, String(u"Blob"), back));
    EXPECT_EQ(Bytes(back.GetData(), back.GetData() + back.GetSize()), Bytes({'p', 'a', 'y', 'l', 'o', 'a', 'd'}));
    // A node without data leaves the buffer empty.
    BlockTree::Create(String(u"Nothing"), root.get());
    ASSERT_TRUE(root->GetObject(context, String(u"Nothing"), back));
    EXPECT_EQ(back.GetSize(), 0u);
    EXPECT_FALSE(context.HasFailed());
}

TEST(BlockTree, DeletingANodeUnlinksItAndItsSubtree)
{
    Tree root(BlockTree::Create(String(u"R"), nullptr));
    BlockTree* a = BlockTree::Create(String(u"A"), root.get());
    // No pointer to A1 is kept; it has to go when A is deleted.
    BlockTree::Create(String(u"A1"), a);
    BlockTree* b = BlockTree::CreateWithData(String(u"B"), root.get(), "bb", 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetParent(), root.get());
    EXPECT_EQ(root->GetChildCount(), 2u);
    // The destructor must take the node out of its parent's list, otherwise the root would keep a
    // dangling child and delete it a second time at the end of the test.
    delete a;
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(root->FindChild(String(u"A")), nullptr);
    EXPECT_EQ(root->FindChild(String(u"B")), b);
}

TEST(BlockTree, CutAtEveryByteGivesNullWithoutCrashing)
{
    TestFiles::TreeNode root("Project");
    root.Child("Layer").Child("Object").Int("Id", 7).String("Name", "Spot");
    root.Dword("SoftwareVersion", 210001999);
    TestFiles::Bytes bytes = root.Serialise();
    // The whole input has to parse, otherwise the null results below would prove nothing about the
    // cuts.
    ASSERT_NE(Parse(bytes), nullptr);
    // Runs from no input at all to one byte short of the whole, so each field and name gets cut at
    // each of its bytes.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    {
        Bytes shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        MemoryStreamReader memory(shorter.data(), static_cast<std::uint32_t>(shorter.size()));
        // Wrapped in a Tree so that a tree returned against expectation is freed.
        EXPECT_EQ(Tree(BlockTree::Read(nullptr, 1, memory)), nullptr) << "cut at " << cut;
        CoreIOTests::ChunkedReader unknown(shorter, 3, false);
        EXPECT_EQ(Tree(BlockTree::Read(nullptr, 1, unknown)), nullptr) << "cut at " << cut;
    }
}

TEST(BlockTree, OversizedSizesAndCountsAtEveryFieldAreRefused)
{
    // Each u32 field of the tree in turn is made huge; none may be trusted for an allocation or a loop.
    TestFiles::TreeNode root("R");
    root.Child("A").Int("B", 1);
    TestFiles::Bytes bytes = root.Serialise();
    // Offsets of the u32 fields: R\0 size count | A\0 size count | B\0 size data count.
    const std::size_t fields[] = {2, 6, 12, 16, 22, 30};
    for (std::size_t at : fields)
    {
        // The first is -1 when taken as signed and the second is the largest signed value. The
        // third, 1048576, is a believable size in itself; only comparison with the 34 bytes of
        // input shows that it cannot be true.
        for (std::uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x00100000u})
        {
            Bytes broken = bytes;
            for (int k = 0; k < 4; ++k)
            {
                // Stores the value low byte first: 0x00100000 becomes 00 00 10 00.
                broken[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
            MemoryStreamReader memory(broken.data(), static_cast<std::uint32_t>(broken.size()));
            EXPECT_EQ(Tree(BlockTree::Read(nullptr, 1, memory)), nullptr) << "field at " << at;
            CoreIOTests::ChunkedReader unknown(broken, 0xFFFFFFFF, false);
            EXPECT_EQ(Tree(BlockTree::Read(nullptr, 1, unknown)), nullptr) << "field at " << at;
        }
    }
}

TEST(BlockTree, CutInsideAGrandchildsDataFailsTheRoot)
{
    TestFiles::TreeNode root("R");
    // The cut below keeps 50 of these 100 bytes, so all three names and sizes are whole and the
    // reader only runs out inside the data.
    root.Child("Child").Child("Grandchild", TestFiles::Bytes(100, 0xAB));
    TestFiles::Bytes bytes = root.Serialise();
    // R\0 + 8, Child\0 + 8, Grandchild\0 + size: the data starts at 2 + 8 + 6 + 8 + 11 + 4.
    Bytes cut(bytes.begin(), bytes.begin() + 39 + 50);
    StreamingContext context;
    MemoryStreamReader reader(cut.data(), static_cast<std::uint32_t>(cut.size()));
    // This overload takes a context. The failure happens two levels down and has to reach both the
    // root's result and the context.
    EXPECT_EQ(Tree(BlockTree::Read(reader, context, nullptr, 1)), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

TEST(BlockTree, NestingIsBoundedButDeepTreesWithinTheBoundRead)
{
    // Builds a chain of nodes by hand, 10 bytes a level: the name with its zero, a data size of 0
    // and a child count. The loop makes even 100000 levels without recursion.
    auto nested = [](std::uint32_t levels) {
        Bytes bytes;
        for (std::uint32_t i = 0; i < levels; ++i)
        {
            bytes.insert(bytes.end(), {'n', 0, 0, 0, 0, 0});
            // Only the innermost node has no child. A count of 1 there would announce a node that
            // does not follow, and the read would fail for that reason instead of the depth.
            std::uint32_t children = i + 1 < levels ? 1 : 0;
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(children), 0, 0, 0});
        }
        return bytes;
    };
    // The bound is inclusive and counts the root as the first level.
    Tree deep = Parse(nested(BlockTree::MaxDepth));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(Parse(nested(BlockTree::MaxDepth + 1)), nullptr);
    // A million bytes of otherwise well-formed input. Without a bound, a reader that calls itself
    // for each level could run out of stack here.
    EXPECT_EQ(Parse(nested(100000)), nullptr);
}

TEST(BlockTree, SeveralRootsKeepOnlyTheLast)
{
    TestFiles::Bytes first = TestFiles::TreeNode("First").Serialise();
    TestFiles::Bytes second = TestFiles::TreeNode("Second").Serialise();
    // Trees have no header or end mark, so two roots are simply laid end to end and the caller
    // tells Read how many to expect.
    first.insert(first.end(), second.begin(), second.end());
    MemoryStreamReader reader(first.data(), static_cast<std::uint32_t>(first.size()));
    // Only one pointer comes back, so without a parent nothing could hold the first root.
    Tree last(BlockTree::Read(nullptr, 2, reader));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetName().ToUtf8String(), "Second");
    // Read under a parent, both stay as its children.
    MemoryStreamReader again(first.data(), static_cast<std::uint32_t>(first.size()));
    Tree parent(BlockTree::Create(String(u"P"), nullptr));
    // Not wrapped in a Tree: the node belongs to the parent, and deleting it here would lower the
    // child count checked next.
    EXPECT_NE(BlockTree::Read(parent.get(), 2, again), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 2u);
}

TEST(BlockTree, ReadsThroughAnInflatingReader)
{
    TestFiles::TreeNode root("Project");
    // An item takes 73 bytes: 13 for itself, 18 for Index and 42 for Label, whose text is 14 units
    // of 2 bytes with the ending 0. About 146000 bytes are therefore inflated while the tree is
    // read.
    for (int i = 0; i < 2000; ++i)
    {
        root.Child("Item").Int("Index", i).String("Label", "Fixture label");
    }
    TestFiles::Bytes packed = TestFiles::ZlibCompress(root.Serialise(), 6);
    MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
    Core::IO::InflateStreamReader reader(&source);
    Tree tree(BlockTree::Read(nullptr, 1, reader));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetChildCount(), 2000u);
    // Nothing may be left over: the tree has to use up exactly the unpacked bytes.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    StreamingContext context;
    std::int32_t last = -1;
    // The list's tail is the child read last, so the index 1999 shows that the children kept their
    // stored order.
    EXPECT_TRUE(tree->GetChildren().Tail()->Item()->GetDword(context, String(u"Index"), last));
    EXPECT_EQ(last, 1999);
}

TEST(BlockTree, AFailedGetterSaysWhichChildOfWhichNodeIsWrong)
{
    // The reason names the node read and its child as the file has them, and what was wrong.
    struct Case
    {
        Bytes data;
        std::function<bool(BlockTree&, StreamingContext&, const String&)> get;
        const char* reason;
    };
    std::uint32_t dword = 0;
    String text;
    // A reason starts with the node's name and quotes the child's. The first case gives both the
    // found and the wanted size. In the third, the 4 bytes are the units 'a' and 'b', and neither
    // is 0.
    const Case cases[] = {
        {{1, 2},
         [&](BlockTree& t, StreamingContext& c, const String& k) { return t.GetDword(c, k, dword); },
         "Universe: its \"PatchBase\" holds 2 bytes instead of 4"},
        {{},
         [&](BlockTree& t, StreamingContext& c, const String& k) { return t.GetData(c, k, nullptr, 0); },
         "Universe: its \"PatchBase\" holds no data"},
        {{'a', 0, 'b', 0},
         [&](BlockTree& t, StreamingContext& c, const String& k) { return t.GetString(c, k, text); },
         "Universe: its \"PatchBase\" is no text: 4 bytes without the 0 unit that ends one"},
    };
    const String key(u"PatchBase");
    for (const Case& c : cases)
    {
        // Each case needs its own context, so that the reason read below comes from this getter
        // and not from an earlier one.
        StreamingContext context;
        Tree root(BlockTree::Create(String(u"Universe"), nullptr));
        ASSERT_TRUE(root->AddData(context, key, c.data.empty() ? nullptr : c.data.data(),
                                  static_cast<std::uint32_t>(c.data.size())));
        EXPECT_FALSE(c.get(*root, context, key));
        const std::u16string_view reason = context.GetFailureReason();
        // A string view need not end in a zero, so the length is passed along with the pointer.
        EXPECT_EQ(String(reason.data(), static_cast<int>(reason.size())).ToUtf8String(), c.reason);
    }
}
