/*
 * Reads body models from a block tree or from a binary stream and compares the result with values
 * worked out by hand or by a second implementation. Tests build their input from shared sample
 * triangles and a sample line, encode it through the TestFiles writers, and pass it to ReadTree or
 * ReadStream, which return a model or null and report failure through a flag. Further tests write
 * a model back, copy it, transform it or extract a block from it. StreamOf and Block make the
 * stream input, while AddTriangles and AddLines fill the same content into a tree node. Each test
 * builds its own models, so the tests can run in any order.
 */
#include "Model/Base/BodyModelTesting.h"

#include "Core/Types/Composite/Matrix4f.h"
#include "Support/EveryCut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace BodyModelTesting;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using TestFiles::Bytes;
using TestFiles::TreeNode;

namespace
{

// Also the colour the tests expect where a model has triangles but no stored block colour, as with
// the legacy records, and on the result of ExtractBlock.
const Color Grey{200, 200, 200, 255};
const Color Red{255, 0, 0, 255};

// Writes the count from the same vector as the records, so the two agree. Tests that need a
// mismatch write the children themselves. An empty vector still produces both children, with a
// count of 0 and no data.
void AddTriangles(TreeNode& node, const std::vector<TestFiles::TriangleRecord>& triangles)
{
    std::vector<Bytes> records;
    for (const auto& t : triangles)
        records.push_back(TestFiles::TexturedPolygonRecord(t));
    node.Dword("VNTEPolygonCount", std::uint32_t(triangles.size()))
        .Data("VNTEPolygons", TestFiles::Concatenate(records));
}

void AddLines(TreeNode& node, const std::vector<Bytes>& lines)
{
    node.Dword("LineCount", std::uint32_t(lines.size())).Data("Lines", TestFiles::Concatenate(lines));
}

// The stream form of the same content: blocks and triangles in the given order.
TestFiles::StreamModel StreamOf(const std::vector<TestFiles::StreamBlock>& blocks,
                                const std::vector<TestFiles::TriangleRecord>& triangles,
                                const std::vector<Bytes>& lines)
{
    // The corner arrays run in parallel: entry 3 * t + k of each belongs to corner k of triangle
    // t. The tests rely on this indexing when they look up a triangle after a merge.
    TestFiles::StreamModel m;
    m.Blocks = blocks;
    for (const auto& t : triangles)
    {
        for (int k = 0; k < 3; ++k)
        {
            m.Positions.push_back(t.Positions[k]);
            m.Normals.push_back(t.Normals[k]);
            m.Coordinates.push_back(t.Coordinates[k]);
            // Bit k goes with corner k and marks the edge from that corner to the next one,
            // wrapping after the third. Bits 101 give the flags 1, 0, 1: the edges 0-1 and 2-0 are
            // visible, and 1-2 is hidden.
            m.EdgeFlags.push_back((t.EdgeBits >> k) & 1);
        }
    }
    m.Lines = lines;
    return m;
}

// The default shading of 0.2 and 0 equals what a model read from a tree ends up with. A test that
// wants to see whether shading was kept or dropped must therefore pass other values.
TestFiles::StreamBlock Block(Color c, std::uint32_t count, float smoothness = 0.2f, float metallic = 0.0f)
{
    TestFiles::StreamBlock b;
    b.Red = c.red;
    b.Green = c.green;
    b.Blue = c.blue;
    b.Alpha = c.alpha;
    b.Count = count;
    b.Smoothness = smoothness;
    b.Metallic = metallic;
    return b;
}

// One model content with its two expected hashes, built in both forms by the hash test. The block
// counts must add up to the number of triangles, since a model whose blocks claim more or fewer is
// refused.
struct HashCase
{
    std::string name;
    std::vector<std::pair<Color, std::uint32_t>> blocks;
    std::vector<TestFiles::TriangleRecord> triangles;
    std::vector<Bytes> lines;
    // Hash of the content in the order it was stored, before equal blocks are merged.
    std::uint32_t contentHash;
    // Hash of the content as the model holds it after merging. It differs from contentHash where
    // the merge moves triangles: in "red grey red" the grey triangle moves to the front, while the
    // other cases have no equal blocks to join.
    std::uint32_t currentHash;
};

// Expected values from BodyModelHashes.py beside this file.
const HashCase HashCases[] = {
    {"empty", {}, {}, {}, 0xDDE5BD23u, 0xDDE5BD23u},
    {"one triangle", {{Color(10, 20, 30, 40), 1}}, {Tri0}, {}, 0x875D5ADAu, 0x875D5ADAu},
    {"two blocks and a line", {{Grey, 1}, {Red, 1}}, {Tri0, Tri1}, {Line0}, 0x7D519206u, 0x7D519206u},
    {"only a line", {}, {}, {Line0}, 0x8944EE78u, 0x8944EE78u},
    {"red grey red", {{Red, 1}, {Grey, 1}, {Red, 1}}, {Tri0, Tri1, Tri2}, {}, 0x93337C54u, 0x2F536E83u},
};

} // namespace

TEST(BodyModelTests, ContentHashesMatchTheIndependentValuesInBothForms)
{
    for (const HashCase& c : HashCases)
    {
        SCOPED_TRACE(c.name);
        // Both forms are built from the same case, so a difference between the tree reader and the
        // stream reader shows up as a mismatch against the same constant.
        TreeNode node("BodyModel");
        std::vector<TestFiles::StreamBlock> blocks;
        for (const auto& [colour, count] : c.blocks)
        {
            TestFiles::PolygonBlockNode(node, colour.red, colour.green, colour.blue, colour.alpha, count);
            // Smoothness and metallic do not enter the hash.
            blocks.push_back(Block(colour, count, 0.9f, 0.5f));
        }
        AddTriangles(node, c.triangles);
        // A model without lines gets no line children at all, so the tree reader must also accept
        // their absence.
        if (!c.lines.empty())
            AddLines(node, c.lines);

        // Starts as true so that the EXPECT_FALSE below also proves that the read wrote the flag.
        // Tests that expect a failure start from false for the same reason.
        bool failed = true;
        Ref<BodyModel> fromTree = ReadTree(node, failed);
        ASSERT_TRUE(fromTree);
        EXPECT_FALSE(failed);
        EXPECT_EQ(fromTree->GetContentHash(), c.contentHash);
        EXPECT_EQ(fromTree->GetCurrentContentHash(), c.currentHash);
        // A fresh computation sees only the merged data, so it gives the current hash. The
        // stored-order hash can no longer be derived from the model and has to be kept from the
        // read.
        EXPECT_EQ(fromTree->ComputeContentHash(), c.currentHash);

        Ref<BodyModel> fromStream =
            ReadStream(TestFiles::BodyModelStream(StreamOf(blocks, c.triangles, c.lines)), 2021000000u, failed);
        ASSERT_TRUE(fromStream);
        EXPECT_FALSE(failed);
        EXPECT_EQ(fromStream->GetContentHash(), c.contentHash);
        EXPECT_EQ(fromStream->GetCurrentContentHash(), c.currentHash);
    }
}

// Red, grey, red becomes grey with one triangle and red with two. Joined blocks do not stay where
// the first of them stood: red was read first but ends last. Within a block the read order holds,
// so Tri0 stays ahead of Tri2.
TEST(BodyModelTests, MergeJoinsEqualBlocksWhereverTheyLieAndKeepsTheirTriangleOrder)
{
    bool failed = true;
    Ref<BodyModel> model = ReadStream(
        TestFiles::BodyModelStream(StreamOf({Block(Red, 1), Block(Grey, 1), Block(Red, 1)}, {Tri0, Tri1, Tri2}, {})),
        2021000000u, failed);
    ASSERT_TRUE(model);
    const auto& blocks = model->GetPolygonBlocks();
    ASSERT_EQ(blocks.Count(), 2u);
    EXPECT_EQ(blocks[0].Color, Grey);
    EXPECT_EQ(blocks[0].PolygonCount, 1u);
    EXPECT_EQ(blocks[1].Color, Red);
    EXPECT_EQ(blocks[1].PolygonCount, 2u);
    // Grey's triangle first, then the red ones in the order read; all per-corner data moves with them.
    const TestFiles::TriangleRecord* order[] = {&Tri1, &Tri0, &Tri2};
    for (std::uint32_t t = 0; t < 3; ++t)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(model->GetPositions()[3 * t + k], V(order[t]->Positions[k]));
            EXPECT_EQ(model->GetTextureCoordinates()[3 * t + k],
                      Vector2f(order[t]->Coordinates[k][0], order[t]->Coordinates[k][1]));
            EXPECT_EQ(model->GetEdgeFlags()[3 * t + k], ((order[t]->EdgeBits >> k) & 1) != 0);
        }
    }
}

// Blocks join only if colour, smoothness and metallic all agree, and without a pair to join
// nothing is reordered. Each case lists the higher value first, so an unconditional ascending sort
// would be noticed.
TEST(BodyModelTests, BlocksWithDifferentKeysKeepTheirOrder)
{
    struct Case
    {
        const char* name;
        std::vector<TestFiles::StreamBlock> blocks;
    };
    const Case cases[] = {
        // Red's colour word is above grey's, so a sort would swap them.
        {"colours", {Block(Red, 1), Block(Grey, 2)}},
        {"smoothness", {Block(Grey, 1, 0.5f), Block(Grey, 2, 0.2f)}},
        {"metallic", {Block(Grey, 1, 0.2f, 1.0f), Block(Grey, 2, 0.2f, 0.0f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool failed = true;
        Ref<BodyModel> model =
            ReadStream(TestFiles::BodyModelStream(StreamOf(c.blocks, {Tri0, Tri1, Tri2}, {})), 2021000000u, failed);
        ASSERT_TRUE(model);
        ASSERT_EQ(model->GetPolygonBlocks().Count(), 2u);
        EXPECT_EQ(model->GetPolygonBlocks()[0].PolygonCount, 1u);
        EXPECT_EQ(model->GetPolygonBlocks()[0].Smoothness, c.blocks[0].Smoothness);
        EXPECT_EQ(model->GetPolygonBlocks()[0].Metallic, c.blocks[0].Metallic);
        EXPECT_EQ(model->GetPositions()[0], V(Tri0.Positions[0]));
        // Nothing moved, so the hash of the stored order and the hash of the held order are the
        // same.
        EXPECT_EQ(model->GetCurrentContentHash(), model->GetContentHash());
    }
}

// A block with a count of 0 is valid input and still takes part in the merge: grey 0 and grey 1
// join to a count of 1. The empty block consumes no triangle, so Tri0 belongs to red and Tri1 to
// grey, and grey's Tri1 comes first afterwards.
TEST(BodyModelTests, EmptyBlockMergesWithoutTriangles)
{
    bool failed = true;
    Ref<BodyModel> model = ReadStream(
        TestFiles::BodyModelStream(StreamOf({Block(Grey, 0), Block(Red, 1), Block(Grey, 1)}, {Tri0, Tri1}, {})),
        2021000000u, failed);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetPolygonBlocks().Count(), 2u);
    EXPECT_EQ(model->GetPolygonBlocks()[0].Color, Grey);
    EXPECT_EQ(model->GetPolygonBlocks()[0].PolygonCount, 1u);
    EXPECT_EQ(model->GetPositions()[0], V(Tri1.Positions[0]));
    EXPECT_EQ(model->GetPositions()[3], V(Tri0.Positions[0]));
}

TEST(BodyModelTests, EmptyModelWritesCountsAndAnEmptyTriangleChild)
{
    Ref<BodyModel> empty(new BodyModel());
    // The same value as the "empty" hash case, here for a model that was constructed and not read.
    EXPECT_EQ(empty->ComputeContentHash(), 0xDDE5BD23u);
    Core::IO::StreamingContext context;
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"Root", nullptr));
    ASSERT_TRUE(empty->WriteTree(context, root.get(), u"BodyModel"));
    const Core::IO::BlockTree* node = root->FindChild(u"BodyModel");
    ASSERT_NE(node, nullptr);
    std::vector<std::string> names;
    for (const Core::IO::BlockTree* child : node->GetChildren())
        names.push_back(child->GetName().ToUtf8String());
    // The comparison fixes the order of the children as well as their names. With no blocks there
    // is no PB child, and with no lines the count is written without a Lines child.
    EXPECT_EQ(names, (std::vector<std::string>{"VNTEPolygonCount", "VNTEPolygons", "LineCount"}));
    EXPECT_EQ(node->FindChild(u"VNTEPolygons")->GetSize(), 0u);

    Ref<BodyModel> back = BodyModel::ReadTree(context, node, nullptr);
    ASSERT_TRUE(back);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(back->TriangleCount(), 0u);
    EXPECT_EQ(back->GetPolygonBlocks().Count(), 0u);
    // With no points to enclose, the sphere is a zero centre and a zero radius, not the result of
    // an unfilled bounding box.
    EXPECT_EQ(back->GetCenter(), Vector3f());
    EXPECT_EQ(back->GetRadius(), 0.0f);
    EXPECT_EQ(back->GetEdgeIndices().Count(), 0u);
    EXPECT_EQ(back->GetContentHash(), 0xDDE5BD23u);
}

// The tree form has no place for smoothness and metallic. Only the first block carries shading
// other than the defaults (0.7 and 0.3), so it is the one that shows the loss. The content hash
// still matches because shading does not enter it.
TEST(BodyModelTests, TreeRoundTripKeepsEverythingButShading)
{
    bool failed = true;
    Ref<BodyModel> model = ReadStream(
        TestFiles::BodyModelStream(StreamOf({Block(Grey, 1, 0.7f, 0.3f), Block(Red, 2)}, {Tri0, Tri1, Tri2}, {Line0})),
        2021000000u, failed);
    ASSERT_TRUE(model);
    Core::IO::StreamingContext context;
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"Root", nullptr));
    ASSERT_TRUE(model->WriteTree(context, root.get(), u"Key"));
    const Core::IO::BlockTree* node = root->FindChild(u"Key");
    ASSERT_NE(node, nullptr);
    // Block colours are stored red, green, blue, alpha.
    const Core::IO::BlockTree* firstBlock = node->FindChild(u"PB");
    ASSERT_NE(firstBlock, nullptr);
    const Core::IO::BlockTree* colour = firstBlock->FindChild(u"C");
    ASSERT_EQ(colour->GetSize(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(colour->GetData(), colour->GetData() + 4),
              (std::vector<std::uint8_t>{200, 200, 200, 255}));
    // The triangle records are the 100-byte form the test-file writer makes.
    const Core::IO::BlockTree* records = node->FindChild(u"VNTEPolygons");
    EXPECT_EQ(Bytes(records->GetData(), records->GetData() + records->GetSize()),
              TestFiles::Concatenate({TestFiles::TexturedPolygonRecord(Tri0), TestFiles::TexturedPolygonRecord(Tri1),
                                      TestFiles::TexturedPolygonRecord(Tri2)}));

    Ref<BodyModel> back = BodyModel::ReadTree(context, node, nullptr);
    ASSERT_TRUE(back);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(back->GetPositions(), model->GetPositions());
    EXPECT_EQ(back->GetNormals(), model->GetNormals());
    EXPECT_EQ(back->GetTextureCoordinates(), model->GetTextureCoordinates());
    EXPECT_EQ(back->GetEdgeFlags(), model->GetEdgeFlags());
    EXPECT_EQ(back->GetLines(), model->GetLines());
    EXPECT_EQ(back->GetEdgeIndices(), model->GetEdgeIndices());
    EXPECT_EQ(back->GetContentHash(), model->GetContentHash());
    ASSERT_EQ(back->GetPolygonBlocks().Count(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(back->GetPolygonBlocks()[i].Color, model->GetPolygonBlocks()[i].Color);
        EXPECT_EQ(back->GetPolygonBlocks()[i].PolygonCount, model->GetPolygonBlocks()[i].PolygonCount);
        // The reader fills in 0.2 and 0 whatever the source model held.
        EXPECT_EQ(back->GetPolygonBlocks()[i].Smoothness, 0.2f);
        EXPECT_EQ(back->GetPolygonBlocks()[i].Metallic, 0.0f);
    }
}

// Byte equality is possible because the two blocks have different keys: no merge happens, so the
// order read is the order stored. Input with equal blocks would come back with its triangles
// rearranged.
TEST(BodyModelTests, StreamWriterWritesTheStoredLayout)
{
    const TestFiles::StreamModel source =
        StreamOf({Block(Grey, 1, 0.7f, 0.3f), Block(Red, 2)}, {Tri0, Tri1, Tri2}, {Line0});
    const Bytes stored = TestFiles::BodyModelStream(source);
    bool failed = true;
    Ref<BodyModel> model = ReadStream(stored, 2021000000u, failed);
    ASSERT_TRUE(model);
    // Written back byte for byte, shading values included.
    EXPECT_EQ(WriteStream(*model), stored);
}

TEST(BodyModelTests, LegacyPositionRecordsGetFlatNormalsAndTheirEdgeBits)
{
    TestFiles::TriangleRecord t = Tri0;
    // In the x-z plane: (p1 - p0) x (p2 - p0) = (2, 0, 0) x (0, 0, 2) points along -y.
    t.Positions = {{{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}};
    t.EdgeBits = 0b011;
    TestFiles::TriangleRecord degenerate = Tri0;
    // The first two corners coincide, so one side has length zero and the cross product vanishes.
    // The expected normal is the zero vector, so the reader must not divide by that length.
    degenerate.Positions = {{{1, 1, 1}, {1, 1, 1}, {2, 2, 2}}};
    degenerate.EdgeBits = 0b100;
    TreeNode node("BodyModel");
    node.Dword("PolygonCount", 2)
        .Data("Polygons", TestFiles::Concatenate(
                              {TestFiles::PositionPolygonRecord(t), TestFiles::PositionPolygonRecord(degenerate)}));
    bool failed = true;
    Ref<BodyModel> model = ReadTree(node, failed);
    ASSERT_TRUE(model);
    EXPECT_FALSE(failed);
    ASSERT_EQ(model->TriangleCount(), 2u);
    // Position records come without block children, so both triangles are put into a single grey
    // block.
    ASSERT_EQ(model->GetPolygonBlocks().Count(), 1u);
    EXPECT_EQ(model->GetPolygonBlocks()[0].Color, Grey);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(model->GetNormals()[k], Vector3f(0, -1, 0));
        EXPECT_EQ(model->GetNormals()[3 + k], Vector3f());
        EXPECT_EQ(model->GetTextureCoordinates()[k], Vector2f());
    }
    // Bits are read from the lowest up: 011 gives true, true, false and 100 gives false, false,
    // true.
    const bool expectedFlags[] = {true, true, false, false, false, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(model->GetEdgeFlags()[i], expectedFlags[i]) << i;
}

TEST(BodyModelTests, LegacyNormalRecordsTakeEdgesFromTheRefinement)
{
    // Two coplanar triangles sharing the edge (1,0,0)-(0,1,0): their stored normals are kept, and the refinement
    // hides the shared edge.
    TestFiles::TriangleRecord a = Tri0;
    TestFiles::TriangleRecord b = Tri1;
    // Tilted away from the true face normal, which lies along z, so a reader that recomputed
    // normals from the positions would be caught.
    a.Normals = {{{0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}}};
    TreeNode node("BodyModel");
    node.Dword("VNCPolygonCount", 2)
        .Data("VNCPolygons",
              TestFiles::Concatenate({TestFiles::NormalPolygonRecord(a), TestFiles::NormalPolygonRecord(b)}));
    bool failed = true;
    Ref<BodyModel> model = ReadTree(node, failed);
    ASSERT_TRUE(model);
    EXPECT_FALSE(failed);
    ASSERT_EQ(model->GetPolygonBlocks().Count(), 1u);
    EXPECT_EQ(model->GetPolygonBlocks()[0].Color, Grey);
    EXPECT_FALSE(model->GetPolygonBlocks()[0].Image);
    EXPECT_EQ(model->GetNormals()[0], Vector3f(0, 0.6f, 0.8f));
    // Triangle a: edges (0,0,0)-(1,0,0), (1,0,0)-(0,1,0) shared, (0,1,0)-(0,0,0). Triangle b: (1,0,0)-(1,1,0),
    // (1,1,0)-(0,1,0), (0,1,0)-(1,0,0) shared.
    const bool expectedFlags[] = {true, false, true, true, true, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(model->GetEdgeFlags()[i], expectedFlags[i]) << i;
    // Four visible edges remain, with two corner indices each.
    EXPECT_EQ(model->GetEdgeIndices().Count(), 8u);
}

// The two records differ in their image text, yet they end in one block of two triangles: as no
// image is attached, nothing is left to keep them apart.
TEST(BodyModelTests, LegacyImageRecordsWithoutAStoreHaveNoImage)
{
    TreeNode node("BodyModel");
    node.Dword("VNTMCPolygonCount", 2)
        .Data("VNTMCPolygons",
              TestFiles::Concatenate({TestFiles::ImagePolygonRecord(Tri0, "00112233-4455-6677-8899-AABBCCDDEEFF"),
                                      TestFiles::ImagePolygonRecord(Tri2, "")}));
    bool failed = true;
    Ref<BodyModel> model = ReadTree(node, failed);
    ASSERT_TRUE(model);
    EXPECT_FALSE(failed);
    ASSERT_EQ(model->GetPolygonBlocks().Count(), 1u);
    EXPECT_EQ(model->GetPolygonBlocks()[0].PolygonCount, 2u);
    // Corner 3 is the first corner of the second record, so this checks that coordinates are taken
    // from the right record.
    EXPECT_EQ(model->GetTextureCoordinates()[3], Vector2f(0.5f, 0.25f));
    // Tri0 has edge bits 101. Image records keep their stored bits, unlike the normal records,
    // whose edges are worked out anew.
    EXPECT_EQ(model->GetEdgeFlags()[1], false);
    EXPECT_EQ(model->GetEdgeFlags()[2], true);
}

// A failed read must do two things: return no model and set the flag. Legacy triangle data and
// lines must match their count exactly, and the block counts must add up to the number of
// triangles read.
TEST(BodyModelTests, BrokenTreesFailWithoutAModel)
{
    const auto records = [](int n) {
        std::vector<Bytes> r;
        for (int i = 0; i < n; ++i)
            r.push_back(TestFiles::TexturedPolygonRecord(Tri0));
        return TestFiles::Concatenate(r);
    };
    struct Case
    {
        const char* name;
        std::function<void(TreeNode&)> fill;
    };
    const Case cases[] = {
        {"position records shorter than their count",
         [](TreeNode& n) { n.Dword("PolygonCount", 2).Data("Polygons", TestFiles::PositionPolygonRecord(Tri0)); }},
        {"normal records longer than their count",
         [](TreeNode& n) {
             // One record is claimed and two are present. Surplus data is refused just like
             // missing data, not ignored.
             n.Dword("VNCPolygonCount", 1)
                 .Data("VNCPolygons", TestFiles::Concatenate({TestFiles::NormalPolygonRecord(Tri0),
                                                              TestFiles::NormalPolygonRecord(Tri1)}));
         }},
        {"image records not whole",
         [](TreeNode& n) {
             Bytes data = TestFiles::ImagePolygonRecord(Tri0, "");
             // Dropping one byte leaves a record that is not whole, although the count of 1 is
             // plausible.
             data.pop_back();
             n.Dword("VNTMCPolygonCount", 1).Data("VNTMCPolygons", data);
         }},
        {"count far beyond the data",
         [](TreeNode& n) { n.Dword("VNCPolygonCount", 0xFFFFFFFFu).Data("VNCPolygons", Bytes(76, 0)); }},
        {"lines shorter than their count", [](TreeNode& n) { n.Dword("LineCount", 2).Data("Lines", Line0); }},
        {"count child of two bytes", [](TreeNode& n) { n.UInt16("VNTEPolygonCount", 1); }},
        {"block colour of three bytes",
         [&](TreeNode& n) {
             // A colour takes four bytes, so three are an error and the block is not skipped.
             n.Child("PB").Data("C", Bytes{1, 2, 3}).Dword("P", 1);
             n.Dword("VNTEPolygonCount", 1).Data("VNTEPolygons", records(1));
         }},
        {"triangle records one short: skipped, so the blocks claim too much",
         [&](TreeNode& n) {
             // The short triangle data is not an error in itself: it is passed over, leaving no
             // triangles. The failure comes from the block, which claims 2.
             TestFiles::PolygonBlockNode(n, 1, 2, 3, 4, 2);
             n.Dword("VNTEPolygonCount", 2).Data("VNTEPolygons", records(1));
         }},
        {"block without a count is skipped",
         [&](TreeNode& n) {
             // Passing over this block leaves one triangle that belongs to no block. Grey is not
             // filled in here as it is for the legacy records.
             n.Child("PB").Color("C", 1, 2, 3, 4);
             n.Dword("VNTEPolygonCount", 1).Data("VNTEPolygons", records(1));
         }},
        {"blocks claim fewer triangles",
         [&](TreeNode& n) {
             // The block covers 1 of 2 triangles, so one would have no colour.
             TestFiles::PolygonBlockNode(n, 1, 2, 3, 4, 1);
             n.Dword("VNTEPolygonCount", 2).Data("VNTEPolygons", records(2));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TreeNode node("BodyModel");
        c.fill(node);
        bool failed = false;
        EXPECT_FALSE(ReadTree(node, failed));
        EXPECT_TRUE(failed);
    }
}

// A count without its data child is harmless, whatever it claims. A count of 0 also means the data
// is not looked at: the 7 stray bytes do not cause a failure.
TEST(BodyModelTests, MissingDataChildrenAreSkipped)
{
    TreeNode node("BodyModel");
    node.Dword("PolygonCount", 3).Dword("VNCPolygonCount", 0).Data("VNCPolygons", Bytes(7, 0)).Dword("LineCount", 4);
    bool failed = true;
    Ref<BodyModel> model = ReadTree(node, failed);
    ASSERT_TRUE(model);
    EXPECT_FALSE(failed);
    EXPECT_EQ(model->TriangleCount(), 0u);
    EXPECT_EQ(model->GetLines().Count(), 0u);
}

// Cases made with the helper change one aspect of a good stream. The others write raw bytes, since
// the stream writer derives lengths from its arrays. The raw layout starts with the block count,
// followed by the byte length of the positions when there are no blocks.
TEST(BodyModelTests, BrokenStreamsFailWithoutAModel)
{
    const TestFiles::StreamModel good = StreamOf({Block(Grey, 2)}, {Tri0, Tri1}, {Line0});
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
    };
    // Works on a copy, so each case starts from the unchanged model of two triangles, six corners
    // and one line.
    const auto with = [&](const std::function<void(TestFiles::StreamModel&)>& change) {
        TestFiles::StreamModel m = good;
        change(m);
        return TestFiles::BodyModelStream(m);
    };
    const Case cases[] = {
        {"normals fewer than positions", [&] { return with([](auto& m) { m.Normals.pop_back(); }); }},
        {"edge flags fewer than positions", [&] { return with([](auto& m) { m.EdgeFlags.pop_back(); }); }},
        {"positions not whole triangles",
         [&] {
             return with([](auto& m) {
                 // All four arrays shrink from 6 to 5 entries, so they still agree with each other
                 // and only the rule of three corners per triangle is broken.
                 m.Positions.pop_back();
                 m.Normals.pop_back();
                 m.Coordinates.pop_back();
                 m.EdgeFlags.pop_back();
             });
         }},
        {"blocks claim more triangles", [&] { return with([](auto& m) { m.Blocks[0].Count = 3; }); }},
        {"position length not whole vectors",
         [&] {
             TestFiles::ByteWriter out;
             // A position is three floats, 12 bytes, so 13 bytes hold one vector and a stray byte.
             out.U32(0).U32(13).Raw(Bytes(13, 0));
             return out.Data();
         }},
        {"position length beyond the data",
         [&] {
             TestFiles::ByteWriter out;
             // The length is a multiple of 12 and claims 1000 vectors, but only 36 bytes follow.
             out.U32(0).U32(12000).Raw(Bytes(36, 0));
             return out.Data();
         }},
        {"largest position length",
         [&] {
             TestFiles::ByteWriter out;
             // This is 12 times 357913940, so it counts as whole vectors. It lies so close to the
             // 32-bit limit that adding even a small size to it can wrap around.
             out.U32(0).U32(0xFFFFFFF0u).Raw(Bytes(36, 0));
             return out.Data();
         }},
        {"block count beyond the data",
         [&] {
             TestFiles::ByteWriter out;
             // The count claims 2147483647 blocks while 17 bytes follow. The read has to fail on
             // the data that is there.
             out.U32(0x7FFFFFFF).U32(0xFF0000FFu).U8(0).F32(0.2f).F32(0).U32(0);
             return out.Data();
         }},
        {"block image flag neither 0 nor 1",
         [&] {
             Bytes b = TestFiles::BodyModelStream(good);
             // Offset 8 is the image flag of the first block: 4 bytes of block count and 4 bytes
             // of colour come before it.
             b[8] = 2;
             return b;
         }},
        {"line length not whole lines",
         [&] {
             TestFiles::ByteWriter out;
             // The five zeros are the block count and the lengths of four empty corner arrays,
             // which leaves 29 as the length of the line data.
             out.U32(0).U32(0).U32(0).U32(0).U32(0).U32(29).Raw(Bytes(29, 0));
             return out.Data();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool failed = false;
        EXPECT_FALSE(ReadStream(c.make(), 2021000000u, failed));
        EXPECT_TRUE(failed);
    }
}

TEST(BodyModelTests, EveryCutOfAStreamFailsCleanly)
{
    const Bytes whole = TestFiles::BodyModelStream(StreamOf({Block(Grey, 1), Block(Red, 1)}, {Tri0, Tri1}, {Line0}));
    bool failed = true;
    // The uncut stream must read first. Otherwise the cuts could fail for a reason that has
    // nothing to do with their length.
    ASSERT_TRUE(ReadStream(whole, 2021000000u, failed));
    // The reader here reports its failure in a flag, which stands for the context.
    TestSupport::ExpectEveryCutFails(whole, 0, [&](const Bytes& cut, Core::IO::StreamingContext& context) {
        // Cleared for each cut, because the flag is shared with the calls before and would
        // otherwise carry over an earlier failure.
        failed = false;
        const bool read = static_cast<bool>(ReadStream(cut, 2021000000u, failed));
        if (failed)
            context.SetFailed();
        return read;
    });
}

// The same bytes are read under two neighbouring versions. From 2020000013 on, absent coordinates
// become zeros and absent edge flags are worked out; one version below, both arrays stay empty.
TEST(BodyModelTests, StreamsWithoutCornerDataAreCompletedFromVersion2020000013)
{
    TestFiles::StreamModel m = StreamOf({Block(Grey, 2)}, {Tri0, Tri1}, {});
    // Both arrays are emptied completely. That is accepted, whereas an edge flag array merely one
    // entry short makes the read fail.
    m.Coordinates.clear();
    m.EdgeFlags.clear();
    const Bytes stored = TestFiles::BodyModelStream(m);

    bool failed = true;
    Ref<BodyModel> newer = ReadStream(stored, 2020000013u, failed);
    ASSERT_TRUE(newer);
    EXPECT_FALSE(failed);
    ASSERT_EQ(newer->GetTextureCoordinates().Count(), 6u);
    for (const Vector2f& c : newer->GetTextureCoordinates())
        EXPECT_EQ(c, Vector2f());
    // The 20-degree refinement: the two coplanar triangles show their outline, not the shared edge.
    const bool expectedFlags[] = {true, false, true, true, true, false};
    ASSERT_EQ(newer->GetEdgeFlags().Count(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(newer->GetEdgeFlags()[i], expectedFlags[i]) << i;

    Ref<BodyModel> older = ReadStream(stored, 2020000012u, failed);
    ASSERT_TRUE(older);
    EXPECT_FALSE(failed);
    EXPECT_EQ(older->GetTextureCoordinates().Count(), 0u);
    EXPECT_EQ(older->GetEdgeFlags().Count(), 0u);
    // Edge indices are derived from the edge flags, so without flags there are none.
    EXPECT_EQ(older->GetEdgeIndices().Count(), 0u);
}

// Edge k of triangle t joins corner 3 * t + k to the next corner of the same triangle, and the
// third edge returns to the first corner. For Tri1, edge 2 therefore gives the pair 5, 3 and not
// 5, 6.
TEST(BodyModelTests, EdgeIndicesPairTheCornersOfEachVisibleEdge)
{
    bool failed = true;
    Ref<BodyModel> model =
        ReadStream(TestFiles::BodyModelStream(StreamOf({Block(Grey, 2)}, {Tri0, Tri1}, {})), 2021000000u, failed);
    ASSERT_TRUE(model);
    // Tri0 bits 101: edges 0 and 2; Tri1 bits 110: edges 1 and 2.
    const std::uint32_t expected[] = {0, 1, 2, 0, 4, 5, 5, 3};
    ASSERT_EQ(model->GetEdgeIndices().Count(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(model->GetEdgeIndices()[i], expected[i]) << i;
}

// The sphere is taken from the axis-aligned box around all points: its centre is the middle of the
// box and its radius half the diagonal. In the mixed case the diagonal is the root of 36, so the
// radius is 3.
TEST(BodyModelTests, BoundingSphereCoversTrianglesAndLineEnds)
{
    bool failed = true;
    Ref<BodyModel> linesOnly = ReadStream(TestFiles::BodyModelStream(StreamOf({}, {}, {Line0})), 2021000000u, failed);
    ASSERT_TRUE(linesOnly);
    // Line from (-1, 0.5, 0) to (3, 0.5, 4): box diagonal (4, 0, 4).
    EXPECT_EQ(linesOnly->GetCenter(), Vector3f(1, 0.5f, 2));
    EXPECT_FLOAT_EQ(linesOnly->GetRadius(), std::sqrt(32.0f) / 2);

    Ref<BodyModel> mixed =
        ReadStream(TestFiles::BodyModelStream(StreamOf({Block(Grey, 1)}, {Tri2}, {Line0})), 2021000000u, failed);
    ASSERT_TRUE(mixed);
    // Triangle corners reach (2, 2, 2) and (0, 0, 2); with the line the box runs from (-1, 0, 0) to (3, 2, 4).
    EXPECT_EQ(mixed->GetCenter(), Vector3f(1, 1, 2));
    EXPECT_FLOAT_EQ(mixed->GetRadius(), std::sqrt(16.0f + 4.0f + 16.0f) / 2);
}

TEST(BodyModelTests, CopiesKeepOrRecomputeWhatTheyShould)
{
    bool failed = true;
    Ref<BodyModel> model = ReadStream(
        TestFiles::BodyModelStream(StreamOf({Block(Grey, 1, 0.7f, 0.4f), Block(Red, 2)}, {Tri0, Tri1, Tri2}, {Line0})),
        2021000000u, failed);
    ASSERT_TRUE(model);

    Ref<BodyModel> clone = model->Clone(nullptr);
    EXPECT_NE(clone.Get(), model.Get());
    EXPECT_EQ(clone->GetContentHash(), model->GetContentHash());
    EXPECT_EQ(clone->GetPositions(), model->GetPositions());
    EXPECT_EQ(clone->GetLines(), model->GetLines());
    EXPECT_EQ(clone->GetEdgeIndices(), model->GetEdgeIndices());
    EXPECT_EQ(clone->GetRadius(), model->GetRadius());
    // The source block has 0.7 and 0.4: a clone keeps geometry, lines and hash but falls back to
    // the default shading.
    EXPECT_EQ(clone->GetPolygonBlocks()[0].Smoothness, 0.2f);
    EXPECT_EQ(clone->GetPolygonBlocks()[0].Metallic, 0.0f);

    // Mirror in x, scale by 2 and move: normals are scaled but not renormalised, the winding stays.
    const Matrix4f m = Matrix4f::Translation(10, 0, 0) * Matrix4f::Scaling(-2, 2, 2);
    Ref<BodyModel> moved = model->CloneTransformed(nullptr, m);
    ASSERT_EQ(moved->GetPositions().Count(), 9u);
    EXPECT_EQ(moved->GetPositions()[1], Vector3f(8, 0, 0));
    EXPECT_EQ(moved->GetPositions()[2], Vector3f(10, 2, 0));
    EXPECT_EQ(moved->GetNormals()[0], Vector3f(0, 0, 2));
    EXPECT_EQ(moved->GetEdgeFlags(), model->GetEdgeFlags());
    // Transforming drops the lines, unlike Clone.
    EXPECT_EQ(moved->GetLines().Count(), 0u);
    // The positions changed, so the hash is computed anew and not taken over from the source.
    EXPECT_EQ(moved->GetContentHash(), moved->ComputeContentHash());
    EXPECT_NE(moved->GetContentHash(), model->GetContentHash());
    // Corners now run from (6, 0, 0) to (10, 4, 4).
    EXPECT_EQ(moved->GetCenter(), Vector3f(8, 2, 2));

    // Index 1 is the red block with Tri1 and Tri2. The part takes over its triangles but not its
    // colour: the result is grey.
    Ref<BodyModel> part = model->ExtractBlock(1);
    ASSERT_TRUE(part);
    ASSERT_EQ(part->GetPolygonBlocks().Count(), 1u);
    EXPECT_EQ(part->GetPolygonBlocks()[0].Color, Grey);
    EXPECT_EQ(part->GetPolygonBlocks()[0].PolygonCount, 2u);
    EXPECT_EQ(part->GetPositions()[0], V(Tri1.Positions[0]));
    EXPECT_EQ(part->GetLines().Count(), 0u);
    // Tri1 bits 110, Tri2 bits 111: indices restart at the part's own corners.
    const std::uint32_t expected[] = {1, 2, 2, 0, 3, 4, 4, 5, 5, 3};
    ASSERT_EQ(part->GetEdgeIndices().Count(), 10u);
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(part->GetEdgeIndices()[i], expected[i]) << i;
    EXPECT_EQ(part->GetContentHash(), part->ComputeContentHash());
    // The model has two blocks, so index 2 is just past the end and yields null, not a failure of
    // another kind.
    EXPECT_FALSE(model->ExtractBlock(2));
}

// The context is already marked as failed before the write starts. The writer must then return
// false and leave the parent as it was, with no half-filled child.
TEST(BodyModelTests, WriterLeavesNoNodeBehindWhenTheContextHasFailed)
{
    bool failed = true;
    Ref<BodyModel> model =
        ReadStream(TestFiles::BodyModelStream(StreamOf({Block(Grey, 1)}, {Tri0}, {Line0})), 2021000000u, failed);
    ASSERT_TRUE(model);
    Core::IO::StreamingContext context;
    context.SetFailed();
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(u"Root", nullptr));
    EXPECT_FALSE(model->WriteTree(context, root.get(), u"BodyModel"));
    EXPECT_EQ(root->GetChildCount(), 0u);
}
