/*
 * Checks what a body answers about its model: the box for a matrix and the cache behind it, the
 * edges sent to a sink, single triangles, clones and parallel reads. A small fixture pairs a
 * project with a body and gives the body a model that belongs to no store; the models are boxes or
 * are read from tree or stream records. Edge tests hand a recording sink to EmitEdges and compare
 * what it gathered. The cache tests depend on call order, since GetExtent fills the cache that
 * HasCachedExtent then inspects.
 */
#include "Model/Base/Geometry/Body.h"

#include "Model/Base/BodyModelTesting.h"
#include "Model/Base/BodyTesting.h"
#include "Model/Base/Geometry/EdgeSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace BodyTesting;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Polygon3f;

Ref<BodyModel> ModelOf(const TestFiles::BodyModelContent& content)
{
    // Starts out true, so the expectation below passes only if ReadTree really clears it.
    bool failed = true;
    Ref<BodyModel> model = BodyModelTesting::ReadTree(TestFiles::BodyModelTree(content), failed);
    EXPECT_FALSE(failed);
    return model;
}

// With a null store there is no table in which keys could meet, so different models can go in
// under the same key 1, as the undo test does with two boxes.
Ref<StoredBodyModel> Loose(Ref<BodyModel> model)
{
    return StoredBodyModel::Insert(1, std::move(model), nullptr);
}

// A body of its own document holding the model.
struct BodyFixture
{
    // The project's member initialiser has run by the time this body executes, so project.get() is
    // valid here.
    explicit BodyFixture(Ref<BodyModel> model)
    {
        body = std::make_unique<Body>(project.get());
        body->BodyModel.Set(Loose(std::move(model)), false);
    }
    // Declared before the body, so it is created first and destroyed last; the body keeps a
    // pointer to its project and must not outlive it.
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::unique_ptr<Body> body;
};

// AddTriangle appends to three vectors at once, so triangles[i], bits[i] and order[i] describe the
// same call. Lines leave no mark in order; the test that needs them there derives its own sink.
struct RecordingSink : EdgeSink
{
    void AddLine(const Vector3f& start, const Vector3f& end) override { lines.push_back({start, end}); }
    void AddTriangle(const Polygon3f& triangle, std::uint8_t edgeBits) override
    {
        triangles.push_back(triangle);
        bits.push_back(edgeBits);
        order.push_back('t');
    }
    std::vector<std::pair<Vector3f, Vector3f>> lines;
    std::vector<Polygon3f> triangles;
    std::vector<std::uint8_t> bits;
    std::vector<char> order;
};

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

Matrix4f Shifted(int i)
{
    return Matrix4f::Translation(static_cast<float>(i), 0.0f, 0.0f);
}

TEST(BodyExtentTest, TheEleventhMatrixReplacesTheLeastRecentlyUsed)
{
    BodyFixture f(BoxModel(2));
    for (int i = 0; i < 10; ++i)
        f.body->GetExtent(Shifted(i));
    // Asks in the order of filling, so matrix 0 would stay the oldest even if these checks counted
    // as uses.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(f.body->HasCachedExtent(Shifted(i))) << i;
    // Ten entries are held, 0 to 9. Matrix 10 pushes out 0, and asking for 0 again then pushes out
    // 1, which has become the oldest.
    f.body->GetExtent(Shifted(10));
    EXPECT_FALSE(f.body->HasCachedExtent(Shifted(0)));
    EXPECT_TRUE(f.body->HasCachedExtent(Shifted(10)));
    // The first again: computed anew, in the place of the second.
    const Extent first = f.body->GetExtent(Shifted(0));
    EXPECT_TRUE(f.body->HasCachedExtent(Shifted(0)));
    EXPECT_FALSE(f.body->HasCachedExtent(Shifted(1)));
    // Shifted(0) moves nothing, so the recomputed box is the model's own: 2 wide in x and 1 in the
    // other two directions, centred on zero.
    ExpectNear(first.Min, Vector3f(-1, -0.5f, -0.5f));
    ExpectNear(first.Max, Vector3f(1, 0.5f, 0.5f));
}

TEST(BodyExtentTest, AHitCountsAsAUse)
{
    BodyFixture f(BoxModel(2));
    for (int i = 0; i < 10; ++i)
        f.body->GetExtent(Shifted(i));
    // Before this call matrix 0 is the next to go. The hit moves it to the newest place, so the
    // eleventh matrix takes the place of 1 instead.
    const Extent again = f.body->GetExtent(Shifted(0));
    f.body->GetExtent(Shifted(10));
    EXPECT_TRUE(f.body->HasCachedExtent(Shifted(0)));
    EXPECT_FALSE(f.body->HasCachedExtent(Shifted(1)));
    ExpectNear(again.Min, Vector3f(-1, -0.5f, -0.5f));
}

TEST(BodyExtentTest, TheScaleIsPartOfTheKey)
{
    BodyFixture f(BoxModel(2, 2, 2));
    const Matrix4f m = Matrix4f::Translation(10, 0, 0);
    const Extent one = f.body->GetExtent(m);
    f.body->Scale.Set(2.0f, false);
    // The matrix is the same as before, so a cache that compared matrices alone would return 9 to
    // 11 again. Half the width is 1, times 2 is 2, plus 10 gives 8 to 12; scaling after the move
    // would give 18 to 22.
    const Extent two = f.body->GetExtent(m);
    ExpectNear(one.Min, Vector3f(9, -1, -1));
    ExpectNear(one.Max, Vector3f(11, 1, 1));
    // Doubled about the model's origin, then moved.
    ExpectNear(two.Min, Vector3f(8, -2, -2));
    ExpectNear(two.Max, Vector3f(12, 2, 2));
}

TEST(BodyExtentTest, ANewModelClearsTheCacheAlsoOnUndo)
{
    auto project = Project::Create(nullptr);
    auto* body = new Body(project.get());
    auto host = std::make_unique<ShapedObject>(project.get());
    host->Shape.Set(body, false);
    // The host goes into the project with its body attached; the raw body pointer stays usable
    // below because the project is alive until the end of the test.
    project->Objects.AddWithoutUndo(host.release());
    body->BodyModel.Set(Loose(BoxModel(1)), false);
    const Matrix4f m = Matrix4f::Identity;
    body->GetExtent(m);
    ASSERT_TRUE(body->HasCachedExtent(m));
    // The second argument is true here, unlike the first Set, so this change is recorded and makes
    // up the single undo group counted below.
    body->BodyModel.Set(Loose(BoxModel(4)), true);
    EXPECT_FALSE(body->HasCachedExtent(m));
    // Besides checking the 4 wide box (half is 2), this call caches it again. Without that refill
    // the check after Undo would find an empty cache whether or not undoing clears it.
    EXPECT_NEAR(body->GetExtent(m).Max.x, 2.0f, 1e-5f);
    ASSERT_EQ(project->GetUndo().GetUndoGroupCount(), 1u);
    project->GetUndo().Undo();
    EXPECT_FALSE(body->HasCachedExtent(m));
    EXPECT_NEAR(body->GetExtent(m).Max.x, 0.5f, 1e-5f);
}

TEST(BodyExtentTest, NoModelOrAnEmptyOneHasNoBoxAndNothingIsCached)
{
    auto project = Project::Create(nullptr);
    // This body has no stored model at all, while the next one holds a model without content. Both
    // must answer with Valid false, and the first must also let EmitEdges run without sending
    // anything.
    Body none(project.get());
    EXPECT_FALSE(none.GetExtent(Matrix4f::Identity).Valid);
    BodyFixture empty(Ref<BodyModel>(new BodyModel()));
    EXPECT_FALSE(empty.body->GetExtent(Matrix4f::Identity).Valid);
    EXPECT_FALSE(empty.body->HasCachedExtent(Matrix4f::Identity));
    RecordingSink sink;
    none.EmitEdges(Matrix4f::Identity, sink);
    EXPECT_TRUE(sink.lines.empty() && sink.triangles.empty());
}

TEST(BodyEdgesTest, LinesOnlyGiveLineEndsAndLines)
{
    const auto line = TestFiles::LineRecord({1, 2, 3}, {-1, 0, 5}, 0, 0, 0, 255);
    BodyFixture f(ModelOf({{}, {line}}));
    const Matrix4f m = Matrix4f::Translation(0, 10, 0);
    // With no triangles the box comes from the line's two ends alone. Moved by 10 in y they are
    // (1, 12, 3) and (-1, 10, 5), so the minimum mixes both: x and y from the second end, z from
    // the first.
    const Extent box = f.body->GetExtent(m);
    ASSERT_TRUE(box.Valid);
    ExpectNear(box.Min, Vector3f(-1, 10, 3));
    ExpectNear(box.Max, Vector3f(1, 12, 5));
    RecordingSink sink;
    f.body->EmitEdges(m, sink);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_TRUE(sink.triangles.empty());
    ExpectNear(sink.lines[0].first, Vector3f(1, 12, 3));
    ExpectNear(sink.lines[0].second, Vector3f(-1, 10, 5));
}

TEST(BodyEdgesTest, TrianglesCarryTheirEdgeBitsAndTheTransformedFlatNormal)
{
    // The value 0 matters too: a triangle with no visible edge must still reach the sink, with its
    // bits unchanged.
    for (const std::uint8_t bits : {std::uint8_t(0b101), std::uint8_t(0), std::uint8_t(0b111), std::uint8_t(0b010)})
    {
        SCOPED_TRACE(int(bits));
        TestFiles::TriangleRecord t = BodyModelTesting::Tri0;
        t.EdgeBits = bits;
        BodyFixture f(ModelOf({{t}, {}}));
        RecordingSink sink;
        // A quarter turn about x takes the triangle's +z normal to -y.
        f.body->EmitEdges(Matrix4f::RotationX(1.5707964f), sink);
        ASSERT_EQ(sink.triangles.size(), 1u);
        EXPECT_EQ(sink.bits[0], bits);
        for (int k = 0; k < 3; ++k)
            ExpectNear(sink.triangles[0].Normals[k], Vector3f(0, -1, 0));
        // The same turn takes +y to +z, so corners and normals are shown to go through the same
        // rotation.
        ExpectNear(sink.triangles[0].Vertices[2], Vector3f(0, 0, 1));
    }
}

TEST(BodyEdgesTest, FlagsOneZeroOneGiveBitsFive)
{
    // Written through the stream form, whose flags are stored one per corner.
    TestFiles::TriangleRecord t = BodyModelTesting::Tri1;
    t.EdgeBits = 0b101;
    const TestFiles::Bytes bytes = TestFiles::BodyModelStream(TestFiles::BodyModelStreamOf({{t}, {}}));
    bool failed = true;
    BodyFixture f(BodyModelTesting::ReadStream(bytes, Project::NewestStreamVersion, failed));
    ASSERT_FALSE(failed);
    // One flag per corner of the single triangle, read before they are packed. Corners 0 and 2 are
    // set, so the packed value is 1 + 4 = 5.
    ASSERT_EQ(f.body->BodyModel.Get()->GetModel()->GetEdgeFlags().Count(), 3u);
    RecordingSink sink;
    f.body->EmitEdges(Matrix4f::Identity, sink);
    ASSERT_EQ(sink.bits.size(), 1u);
    EXPECT_EQ(sink.bits[0], 5u);
}

TEST(BodyEdgesTest, LinesComeBeforeTriangles)
{
    const auto line = TestFiles::LineRecord({0, 0, 0}, {1, 1, 1}, 0, 0, 0, 255);
    BodyFixture f(ModelOf({{BodyModelTesting::Tri0, BodyModelTesting::Tri1}, {line, line}}));
    // Adds the mark for lines that the base sink leaves out. With two of each kind, alternating
    // calls would give "ltlt" and not pass.
    struct OrderSink : RecordingSink
    {
        void AddLine(const Vector3f& start, const Vector3f& end) override
        {
            RecordingSink::AddLine(start, end);
            order.push_back('l');
        }
    } sink;
    f.body->EmitEdges(Matrix4f::Identity, sink);
    EXPECT_EQ(std::string(sink.order.begin(), sink.order.end()), "lltt");
}

TEST(BodyTriangleTest, TrianglesAreUntransformedCorners)
{
    BodyFixture f(ModelOf({{BodyModelTesting::Tri0, BodyModelTesting::Tri1}, {}}));
    // The scale must have no effect on GetTriangle, which returns corners in model coordinates;
    // only then do they match the record below.
    f.body->Scale.Set(3.0f, false);
    const Polygon3f second = f.body->GetTriangle(1);
    for (int k = 0; k < 3; ++k)
    {
        const auto& p = BodyModelTesting::Tri1.Positions[k];
        ExpectNear(second.Vertices[k], Vector3f(p[0], p[1], p[2]));
    }
#ifdef NDEBUG
    // Index 2 is one past the two triangles. With NDEBUG set the call gives a zeroed triangle,
    // otherwise it must stop the process with the expected message.
    const Polygon3f past = f.body->GetTriangle(2);
    for (int k = 0; k < 3; ++k)
    {
        ExpectNear(past.Vertices[k], Vector3f(0, 0, 0));
        ExpectNear(past.Normals[k], Vector3f(0, 0, 0));
    }
#else
    EXPECT_DEATH(f.body->GetTriangle(2), "past the model");
#endif
}

TEST(BodyCloneTest, ClonesShareWhereTheTargetHoldsTheKey)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    const Ref<BodyModel> model = BoxModel(2);
    Body body(source.get());
    body.BodyModel.Set(StoredBodyModel::Obtain(KeyOf(model), model, &source->GetBodyModelStore()), false);
    body.Scale.Set(1.5f, false);

    std::unique_ptr<Body> same(body.Clone(source.get()));
    EXPECT_EQ(same->BodyModel.Get().Get(), body.BodyModel.Get().Get());
    EXPECT_EQ(same->Scale.Get(), 1.5f);

    // An equal box but a separate object, so both have the same key and the pointer comparison
    // below can tell which one the clone took. Holding own keeps the target's entry in use while
    // the clone looks it up.
    const Ref<BodyModel> held = BoxModel(2);
    const Ref<StoredBodyModel> own = StoredBodyModel::Obtain(KeyOf(held), held, &target->GetBodyModelStore());
    std::unique_ptr<Body> other(body.Clone(target.get()));
    ASSERT_TRUE(other->BodyModel.Get());
    EXPECT_EQ(other->BodyModel.Get()->GetModel().Get(), held.Get());
    EXPECT_EQ(other->GetDocument(), target.get());

    Body empty(source.get());
    std::unique_ptr<Body> none(empty.Clone(target.get()));
    EXPECT_FALSE(none->BodyModel.Get());
}

// Several readers asking one body at once (the document's read lock admits them together): every answer is the
// one a lone reader gets, and the cache is never torn (run under the thread sanitizer as well).
TEST(BodyConcurrencyTest, ParallelQueriesOfOneBody)
{
    BodyFixture f(BoxModel(2, 4, 6));
    // More matrices than the ten the cache keeps, so the threads keep replacing entries while
    // others read them.
    constexpr int Matrices = 14;
    std::vector<Extent> expected;
    {
        // A second body, asked by one thread before the others start, supplies the reference
        // answers without filling the cache under test.
        BodyFixture lone(BoxModel(2, 4, 6));
        for (int i = 0; i < Matrices; ++i)
            expected.push_back(lone.body->GetExtent(Shifted(i) * Matrix4f::RotationY(0.1f * i)));
    }
    // One counter per thread, so no two threads write the same element; they are read after the
    // joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop variable changes while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
            {
                // Strides differ by thread: thread 0 goes 0, 1, 2 and so on, thread 3 goes 0, 4,
                // 8, 12, 2. Hits and replacements therefore overlap in different orders.
                const int i = (round * (t + 1)) % Matrices;
                const Extent box = f.body->GetExtent(Shifted(i) * Matrix4f::RotationY(0.1f * i));
                // Compares bytes with no tolerance: the same inputs must give the same bits, and a
                // box mixed from two entries would differ.
                if (std::memcmp(&box.Min, &expected[i].Min, sizeof box.Min) != 0 ||
                    std::memcmp(&box.Max, &expected[i].Max, sizeof box.Max) != 0 || !box.Valid)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
}

} // namespace
