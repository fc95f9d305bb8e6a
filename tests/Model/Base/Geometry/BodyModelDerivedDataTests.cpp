// What a finished model derives from its corners (bounds, edge index pairs, content hashes), checked against the
// plain forms it must equal: Extent::Include point by point, the pairs of each visible edge in corner order, and
// the hash of the content whichever thread asks first.
#include "Model/Base/Geometry/BodyModelBuilder.h"

#include "Core/Types/Composite/Extent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{

using Core::Types::Ref;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModel;
using Model::Base::BodyModelBuilder;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A model of the corners given, three a triangle, with the edge bits of each triangle in turn.
Ref<BodyModel> ModelOf(const std::vector<Vector3f>& corners, const std::vector<std::uint8_t>& bits = {})
{
    BodyModelBuilder builder(nullptr);
    for (std::size_t t = 0; t + 3 <= corners.size(); t += 3)
    {
        BodyModel::TexturedPolygon polygon;
        for (int k = 0; k < 3; ++k)
        {
            polygon.Positions[k] = corners[t + std::size_t(k)];
            polygon.Normals[k] = Vector3f(0, 0, 1);
        }
        polygon.EdgeBits = bits.empty() ? 7 : bits[(t / 3) % bits.size()];
        builder.AddTriangle(polygon);
    }
    return builder.Build();
}

bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

TEST(BodyModelDerivedDataTests, BoundsAreThoseOfEveryCornerInTurn)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    const auto points = [&](std::size_t count) {
        std::vector<Vector3f> list;
        for (std::size_t i = 0; i < count; ++i)
            list.emplace_back(coordinate(random), coordinate(random), coordinate(random));
        return list;
    };
    struct Case
    {
        const char* name;
        std::vector<Vector3f> corners;
    };
    std::vector<Case> cases = {
        {"one triangle", points(3)},
        {"four points a round and a rest", points(27)},
        {"many", points(3 * 401)},
        {"all below zero", {{-3, -2, -1}, {-4, -9, -2}, {-1, -1, -8}}},
    };
    // A coordinate that is not a number changes nothing after the first corner, and stays in the first.
    Case later{"NaN later", points(30)};
    later.corners[13].y = NaN;
    later.corners[29].x = NaN;
    cases.push_back(later);
    Case first{"NaN first", points(15)};
    first.corners[0].z = NaN;
    cases.push_back(first);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ref<BodyModel> model = ModelOf(c.corners);
        Core::Types::Composite::Extent box;
        for (const Vector3f& p : model->GetPositions())
            box.Include(p);
        const Vector3f center = (box.Min + box.Max) * 0.5f;
        const float radius = (box.Max - box.Min).Length() * 0.5f;
        EXPECT_TRUE(SameFloat(model->GetCenter().x, center.x)) << model->GetCenter().x << " " << center.x;
        EXPECT_TRUE(SameFloat(model->GetCenter().y, center.y)) << model->GetCenter().y << " " << center.y;
        EXPECT_TRUE(SameFloat(model->GetCenter().z, center.z)) << model->GetCenter().z << " " << center.z;
        EXPECT_TRUE(SameFloat(model->GetRadius(), radius)) << model->GetRadius() << " " << radius;
    }
    const Ref<BodyModel> empty = ModelOf({});
    EXPECT_EQ(empty->GetCenter(), Vector3f());
    EXPECT_EQ(empty->GetRadius(), 0.0f);
}

TEST(BodyModelDerivedDataTests, EdgeIndicesPairTheVisibleEdgesInCornerOrder)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> bit(0, 7);
    for (const std::size_t triangles : {std::size_t(1), std::size_t(8), std::size_t(9), std::size_t(500)})
    {
        SCOPED_TRACE(triangles);
        std::vector<std::uint8_t> bits;
        // Every pattern of three bits at least once, then at random.
        for (std::size_t t = 0; t < triangles; ++t)
            bits.push_back(std::uint8_t(t < 8 ? t : std::size_t(bit(random))));
        std::vector<Vector3f> corners;
        for (std::size_t i = 0; i < 3 * triangles; ++i)
            corners.emplace_back(float(i), float(i % 5), 1.0f);
        const Ref<BodyModel> model = ModelOf(corners, bits);
        std::vector<std::uint32_t> expected;
        const auto& flags = model->GetEdgeFlags();
        for (std::uint32_t t = 0; t + 3 <= flags.Count(); t += 3)
            for (std::uint32_t k = 0; k < 3; ++k)
                if (flags[t + k])
                {
                    expected.push_back(t + k);
                    expected.push_back(t + (k + 1) % 3);
                }
        const auto& indices = model->GetEdgeIndices();
        ASSERT_EQ(indices.Count(), expected.size());
        for (std::uint32_t i = 0; i < indices.Count(); ++i)
            EXPECT_EQ(indices[i], expected[i]) << i;
    }
    // Without a visible edge there are no pairs.
    EXPECT_EQ(ModelOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0})->GetEdgeIndices().Count(), 0u);
}

// In the suite the ThreadSanitizer step runs (tools/ci.d/tsan-body).
TEST(BodyConcurrencyTest, ContentHashesAreThoseOfTheContentWhoeverAsksFirst)
{
    std::vector<Vector3f> corners;
    for (int i = 0; i < 300; ++i)
        corners.emplace_back(float(i) * 0.25f, float(i % 7), -float(i % 3));
    const Ref<BodyModel> reference = ModelOf(corners);
    const std::uint32_t expected = reference->ComputeContentHash();
    EXPECT_EQ(reference->GetContentHash(), expected);
    EXPECT_EQ(reference->GetCurrentContentHash(), expected);

    // A copy made before anybody asked has the same hashes; threads asking at once all see the same value.
    const Ref<BodyModel> shared = ModelOf(corners);
    const Ref<BodyModel> copy = shared->Clone(nullptr);
    std::vector<std::uint32_t> seen(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&, i] { seen[i] = i % 2 == 0 ? shared->GetContentHash() : shared->GetCurrentContentHash(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::uint32_t value : seen)
        EXPECT_EQ(value, expected);
    EXPECT_EQ(copy->GetContentHash(), expected);
    EXPECT_EQ(copy->GetCurrentContentHash(), expected);

    // Before a model is finished both hashes are 0, as they always were.
    BodyModelBuilder unfinished(nullptr);
    EXPECT_EQ(unfinished.GetModel()->GetContentHash(), 0u);
    EXPECT_EQ(unfinished.GetModel()->GetCurrentContentHash(), 0u);
}
