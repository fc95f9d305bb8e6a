/*
 * Checks a photometric table of vertical angles, horizontal angles and samples: its hash,
 * interpolation, maximum, field angle, and its stream and tree forms. The samples lie plane by
 * plane, one run over the vertical angles for each horizontal angle, and the expected values rest
 * on that order. Table() turns plain records into tables, while expected bytes and trees come from
 * separate test writers, so a mistake shared by the class's own reader and writer still shows.
 * Failed reads are checked twice, by the null result and by the flag in the context.
 */
#include "Model/Base/Library/IesData.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/PhotometricTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PhotometricRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace PhotometricTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Model::Base::IesData;
using ProjectTesting::ParseTree;
using ProjectTesting::Tree;
using TestFiles::Bytes;
using TestFiles::IesTableRecord;

// Gives null when the record cannot be read. The caller supplies the context because it checks the
// failure flag after the read.
Ref<IesData> ReadStream(const Bytes& bytes, StreamingContext& context)
{
    auto reader = Reader(bytes);
    return IesData::ReadStream(context, reader);
}

// Two planes (0 and 90 degrees) of three vertical angles.
const IesTableRecord Grid{1, {0, 10, 20}, {0, 90}, {8, 4, 0, 6, 2, 1}};

// Expected hashes from PhotometricKeys.py beside this file.
TEST(IesDataTest, TheHashChainsTheTypeAndTheArraysAsTheKeyScriptDoes)
{
    struct Case
    {
        const char* name;
        IesTableRecord table;
        std::uint32_t hash;
    };
    // The first two cases differ in the type alone, so the type must enter the hash. The last
    // three leave arrays out, which shows that empty arrays still give a defined hash.
    const Case cases[] = {
        {"Small", {1, {0, 10, 20}, {0, 90}, {1, 0.5f, 0, 1, 0.4f, 0}}, 0xD3E2476Bu},
        {"SmallType2", {2, {0, 10, 20}, {0, 90}, {1, 0.5f, 0, 1, 0.4f, 0}}, 0x4ED579A2u},
        {"Empty", {0, {}, {}, {}}, 0x1ED6205Fu},
        {"VerticalOnly", {3, {0, 5}, {}, {}}, 0xE751A61Cu},
        {"SamplesOnly", {1, {}, {}, {2.5f}}, 0x2D7A0A33u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Table(c.table)->GetHash(), c.hash);
    }
}

TEST(IesDataTest, HorizontalAndVerticalAnglesEnterTheHashInTheirOwnPlaces)
{
    // Swapping the two angle arrays keeps the bytes but not their order in the chain.
    const Ref<IesData> a = Table({1, {0, 10}, {0, 90}, {1, 1, 1, 1}});
    // Both tables are 2 × 2 with type 1 and samples of 1, so the place of the angle arrays is the
    // one difference the hash can see.
    const Ref<IesData> b = Table({1, {0, 90}, {0, 10}, {1, 1, 1, 1}});
    EXPECT_NE(a->GetHash(), b->GetHash());
}

TEST(IesDataTest, SampleBlendsTheFourNeighboursAndIsZeroOutsideTheGrid)
{
    const Ref<IesData> table = Table(Grid);
    struct Case
    {
        double h, v;
        float expected;
    };
    // The sample of plane p at vertical index v is samples[p * 3 + v]. At h 45, v 15 the first
    // plane gives (4 + 0) / 2 = 2 and the second (2 + 1) / 2 = 1.5, which blend to 1.75. An angle
    // outside the grid gives 0 instead of the nearest edge value, and so does NaN, which compares
    // false with every angle.
    const Case cases[] = {
        {0, 0, 8},            // on grid angles: their own sample, the neighbour's weight is 0
        {90, 20, 1},          // the last grid point
        {90, 10, 2},          // on the last horizontal angle
        {0, 5, 6},            // halfway between 8 and 4
        {45, 0, 7},           // halfway between planes
        {45, 15, 1.75f},      // (4 + 2 + 0 + 1) / 4
        {22.5, 10, 3.5f},     // 4 × 0.75 + 2 × 0.25
        {90, 25, 0},          // beyond the last vertical angle
        {91, 0, 0},           // beyond the last horizontal angle
        {-1, 0, 0},           // before the first horizontal angle
        {0, -0.5, 0},         // before the first vertical angle
        {90.000000001, 0, 0}, // outside in double precision, though it rounds to 90 in single precision
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        // The trace names the angles of a failing case, since all cases share one assertion.
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
        EXPECT_FLOAT_EQ(table->Sample(c.h, c.v), c.expected);
    }
}

TEST(IesDataTest, SampleWalksAnglesOutOfOrderFromTheFirst)
{
    // Descending planes: only exact angles bracket (no angle lies below the next one).
    const Ref<IesData> table = Table({1, {0, 10}, {90, 0}, {5, 5, 3, 3}});
    // An exact match needs no ascending order: 90 is found at index 0 and 0 at index 1, so the
    // results are 5 and 3.
    EXPECT_FLOAT_EQ(table->Sample(90, 0), 5);
    EXPECT_FLOAT_EQ(table->Sample(0, 10), 3);
    EXPECT_FLOAT_EQ(table->Sample(45, 0), 0);
    // Repeated angles: the first equal one wins, and a value between takes the pair around it.
    const Ref<IesData> repeated = Table({1, {0, 10, 10, 20}, {0}, {1, 2, 3, 4}});
    // At 10 the walk stops at index 1 with sample 2. At 15 it has passed both tens and blends 3 at
    // index 2 with 4 at index 3 into 3.5. One horizontal angle is enough as long as it is hit
    // exactly.
    EXPECT_FLOAT_EQ(repeated->Sample(0, 10), 2);
    EXPECT_FLOAT_EQ(repeated->Sample(0, 15), 3.5f);
}

TEST(IesDataTest, SamplesTheArrayDoesNotHoldCountAsZero)
{
    // Four samples for a 2 × 3 grid: the second plane has its first sample only.
    const Ref<IesData> table = Table({1, {0, 10, 20}, {0, 90}, {8, 4, 0, 6}});
    // The second plane begins at sample 3, which holds 6, and samples 4 and 5 are missing. At 5
    // degrees the held 6 blends with a missing 0 into 3, so a short array lowers the result but is
    // no error.
    EXPECT_FLOAT_EQ(table->Sample(90, 0), 6);
    EXPECT_FLOAT_EQ(table->Sample(90, 10), 0);
    EXPECT_FLOAT_EQ(table->Sample(90, 5), 3);
    // Both index pairs point past the four held samples and have to answer 0 without reading
    // beyond the array.
    EXPECT_FLOAT_EQ(table->GetSample(1, 2), 0);
    EXPECT_FLOAT_EQ(table->GetSample(7, 0), 0);
    // The second plane peaks at 6 and drops below 3 at index 1: 0 + 10.
    EXPECT_FLOAT_EQ(table->GetFieldAngle(0.5f), (10.0f + 20.0f + 0.0f + 10.0f) / 2);
    // An empty table samples as 0 everywhere.
    EXPECT_FLOAT_EQ(Table({0, {}, {}, {}})->Sample(0, 0), 0);
}

TEST(IesDataTest, TheMaximumSampleStartsFromZero)
{
    EXPECT_FLOAT_EQ(Table(Grid)->GetMaxSample(), 8);
    // A table with nothing above 0 reports 0, not its largest negative sample.
    EXPECT_FLOAT_EQ(Table({1, {0}, {0}, {-3}})->GetMaxSample(), 0);
    EXPECT_FLOAT_EQ(Table({1, {}, {}, {}})->GetMaxSample(), 0);
}

TEST(IesDataTest, TheFieldAngleAveragesThePlanesThatDrop)
{
    struct Case
    {
        const char* what;
        IesTableRecord table;
        float fraction;
        float expected;
    };
    const std::vector<float> v{0, 10, 20, 30};
    // A plane drops at the first sample below fraction × its own maximum, and it counts the angle
    // there plus the angle before, which is twice their midpoint. With samples 1, 0.8, 0.4, 0.1
    // and fraction 0.5 the drop is at index 2: 10 + 20 = 30. At index 0 the angle is paired with
    // itself, so 5 gives 10. When no plane drops, the result is the last vertical angle, not
    // doubled, or 0 without angles. A dark plane has the limit 0, and 0 is not below 0.
    const Case cases[] = {
        {"one plane, drop at index 2", {1, v, {0}, {1, 0.8f, 0.4f, 0.1f}}, 0.5f, 30},
        {"the fraction of each plane's own maximum", {1, v, {0}, {10, 8, 4, 1}}, 0.5f, 30},
        {"two planes averaged", {1, v, {0, 90}, {1, 0.8f, 0.4f, 0.1f, 1, 0.8f, 0.6f, 0.1f}}, 0.5f, 40},
        {"a plane that never drops stays out", {1, v, {0, 90}, {1, 0.8f, 0.4f, 0.1f, 1, 1, 1, 1}}, 0.5f, 30},
        {"exactly the fraction is no drop", {1, v, {0}, {1, 0.5f, 0.5f, 0.4f}}, 0.5f, 50},
        {"no plane drops: the last angle", {1, v, {0, 90}, {1, 1, 1, 1, 1, 1, 1, 1}}, 0.5f, 30},
        {"a table measured to 90 degrees", {1, {0, 45, 90}, {0}, {1, 1, 1}}, 0.1f, 90},
        {"a drop at index 0 from 0", {1, v, {0}, {0.1f, 1, 1, 1}}, 0.5f, 0},
        {"a drop at index 0 from 5", {1, {5, 10, 20}, {0}, {0.1f, 1, 1}}, 0.5f, 10},
        {"no horizontal angles", {1, v, {}, {}}, 0.5f, 30},
        {"no vertical angles", {1, {}, {0}, {}}, 0.5f, 0},
        {"a dark plane never drops", {1, v, {0}, {0, 0, 0, 0}}, 0.5f, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(Table(c.table)->GetFieldAngle(c.fraction), c.expected);
    }
}

TEST(IesDataTest, AGaussianBeamGivesItsFieldAnglesWithinHalfAStep)
{
    // I(θ) = exp(-θ² / (2σ²)) sampled at 1° steps in four planes: the half-angle at fraction f is σ √(-2 ln f).
    const double halfAtHalf = 12.3; // degrees
    const double sigma = halfAtHalf / std::sqrt(2 * std::log(2.0));
    IesTableRecord record{1, {}, {0, 90, 180, 270}, {}};
    for (int v = 0; v <= 90; ++v)
        record.vertical.push_back(static_cast<float>(v));
    // Planes form the outer loop because the table expects all samples of one plane together. The
    // four planes are equal, so averaging them does not move the result.
    for (std::size_t plane = 0; plane < record.horizontal.size(); ++plane)
    {
        for (float v : record.vertical)
            record.samples.push_back(static_cast<float>(1000 * std::exp(-v * v / (2 * sigma * sigma))));
    }
    const Ref<IesData> table = Table(record);
    for (double fraction : {0.5, 0.1})
    {
        const double expectedHalf = sigma * std::sqrt(-2 * std::log(fraction));
        SCOPED_TRACE(testing::Message() << "fraction " << fraction << " half angle " << expectedHalf);
        // The drop is known only to within a 1° step. At fraction 0.5 it falls between 12 and 13,
        // giving (12 + 13) / 2 = 12.5 against the exact 12.3.
        EXPECT_NEAR(table->GetFieldAngle(static_cast<float>(fraction)) / 2, expectedHalf, 0.5);
    }
}

TEST(IesDataTest, BothFormsWriteWhatTheFormatSaysAndReadItBack)
{
    // Unequal counts (three by four) and twelve different samples make a swapped array or a
    // transposed grid visible.
    const IesTableRecord record{7, {0, 2.5f, 5}, {0, 45, 90, 135}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    const Ref<IesData> table = Table(record);

    StreamingContext context;
    ByteSink sink;
    ASSERT_TRUE(table->WriteStream(context, sink.Writer()));
    const Bytes expected = TestFiles::IesTableStream(record);
    EXPECT_EQ(sink.Bytes(), expected);
    // The bytes read here come from the test writer, not from the sink, so reading is checked
    // apart from writing.
    Ref<IesData> fromStream = ReadStream(expected, context);
    ASSERT_TRUE(fromStream);
    EXPECT_FALSE(context.HasFailed());
    ExpectSameTable(*fromStream, record);
    EXPECT_EQ(fromStream->GetHash(), table->GetHash());

    Tree root(BlockTree::Create(u"Optics", nullptr));
    // The new element hangs under root and is returned as a plain pointer, so root has to outlive
    // the checks below.
    BlockTree* element = table->WriteTree(context, root.get(), u"MinFieldIesData");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetParent(), root.get());
    const Tree independent = ParseTree(TestFiles::IesTableTree("MinFieldIesData", record));
    ASSERT_TRUE(independent);
    EXPECT_EQ(Serialised(*element), Serialised(*independent));
    Ref<IesData> fromTree = IesData::ReadTree(context, independent.get());
    ASSERT_TRUE(fromTree);
    EXPECT_FALSE(context.HasFailed());
    ExpectSameTable(*fromTree, record);
}

TEST(IesDataTest, AnEmptyTableWritesZeroCountsAndReadsBackEmpty)
{
    const Ref<IesData> table = Table({-2, {}, {}, {}});
    StreamingContext context;
    ByteSink sink;
    ASSERT_TRUE(table->WriteStream(context, sink.Writer()));
    // Four bytes of type and three byte counts of four bytes each, all with no data behind them: 4
    // + 3 × 4 = 16.
    EXPECT_EQ(sink.Bytes().size(), 16u);
    Ref<IesData> read = ReadStream(sink.Bytes(), context);
    ASSERT_TRUE(read);
    ExpectSameTable(*read, {-2, {}, {}, {}});
    Tree root(BlockTree::Create(u"Optics", nullptr));
    BlockTree* element = table->WriteTree(context, root.get(), u"MaxFieldIesData");
    ASSERT_NE(element, nullptr);
    read = IesData::ReadTree(context, element);
    ASSERT_TRUE(read);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(read->GetHash(), table->GetHash());
}

TEST(IesDataTest, ATreeWithoutTheTypeOrAnArrayFails)
{
    struct Case
    {
        const char* what;
        TestFiles::TreeNode node;
    };
    // Builds a node with the type and the three arrays, leaving out the key named by skipped. With
    // shortType the type is stored in 2 bytes instead of 4, to show that the width is checked and
    // not just the presence.
    auto without = [](const std::string& skipped, bool shortType) {
        TestFiles::TreeNode node("MinFieldIesData");
        if (skipped != "PhotometricType")
        {
            if (shortType)
                node.UInt16("PhotometricType", 1);
            else
                node.Int("PhotometricType", 1);
        }
        for (const char* key : {"VerticalAngles", "HorizontalAngles", "Samples"})
        {
            if (skipped != key)
                node.Floats(key, {0, 10});
        }
        return node;
    };
    const Case cases[] = {
        {"no type", without("PhotometricType", false)},
        {"a type of 2 bytes", without("", true)},
        {"no vertical angles", without("VerticalAngles", false)},
        {"no horizontal angles", without("HorizontalAngles", false)},
        {"no samples", without("Samples", false)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Tree tree = ParseTree(c.node);
        ASSERT_TRUE(tree);
        StreamingContext context;
        EXPECT_FALSE(IesData::ReadTree(context, tree.get()));
        EXPECT_TRUE(context.HasFailed());
    }
    StreamingContext context;
    // A null node counts as a failure here, unlike in the optics reader, which passes over a null
    // node quietly.
    EXPECT_FALSE(IesData::ReadTree(context, nullptr));
    EXPECT_TRUE(context.HasFailed());
    // The same tree in full reads.
    const Tree complete = ParseTree(without("", false));
    // The context above has already failed, so this read needs its own. Each array holds two
    // values, which is too few samples for a 2 × 2 grid, and the read still succeeds.
    StreamingContext fresh;
    EXPECT_TRUE(IesData::ReadTree(fresh, complete.get()));
    EXPECT_FALSE(fresh.HasFailed());
}

TEST(IesDataTest, ByteCountsThatAreNotWholeFloatsDropTheRemainder)
{
    // Stream: 13 bytes of vertical angles (three floats and a stray byte), then the other arrays in step.
    TestFiles::ByteWriter out;
    // The reader has to step over all 13 bytes, stray one included. If it consumed just the 12
    // bytes of whole floats, the next count would start one byte early and the rest would be
    // misread.
    out.I32(1).U32(13).F32(0).F32(10).F32(20).U8(0xEE);
    out.U32(4).F32(0);
    out.U32(14).F32(3).F32(2).F32(1).U16(0xBEEF);
    StreamingContext context;
    Ref<IesData> table = ReadStream(out.Data(), context);
    ASSERT_TRUE(table);
    EXPECT_FALSE(context.HasFailed());
    ExpectSameTable(*table, {1, {0, 10, 20}, {0}, {3, 2, 1}});

    // Tree: a 6-byte array holds one float.
    TestFiles::TreeNode node("MinFieldIesData");
    TestFiles::ByteWriter six;
    // Four bytes make the float 5, and the two left over are dropped.
    six.F32(5).U16(0xFFFF);
    node.Int("PhotometricType", 1)
        .Data("VerticalAngles", six.Data())
        .Floats("HorizontalAngles", {0})
        .Floats("Samples", {1});
    const Tree tree = ParseTree(node);
    table = IesData::ReadTree(context, tree.get());
    ASSERT_TRUE(table);
    EXPECT_EQ(Values(table->GetVerticalAngles()), std::vector<float>{5});
}

TEST(IesDataTest, ABrokenStreamGivesNoTableAndFailsTheContext)
{
    const Bytes whole = TestFiles::IesTableStream({1, {0, 10}, {0, 90}, {1, 2, 3, 4}});
    // Every cut short record.
    TestSupport::ExpectEveryCutFails(
        whole, 0, [](const Bytes& cut, StreamingContext& context) { return ReadStream(cut, context); });
    // A byte count far beyond the data fails before anything that large is allocated.
    TestFiles::ByteWriter out;
    // The count claims 4294967280 bytes while four follow, so it has to be compared with what is
    // left before memory is reserved.
    out.I32(1).U32(0xFFFFFFF0u).F32(1);
    StreamingContext context;
    EXPECT_FALSE(ReadStream(out.Data(), context));
    EXPECT_TRUE(context.HasFailed());
    // A context that has already failed reads no table.
    StreamingContext failed;
    // The bytes are the valid record from above, so the earlier failure is the one reason for the
    // null result.
    failed.SetFailed();
    EXPECT_FALSE(ReadStream(whole, failed));
}

} // namespace
