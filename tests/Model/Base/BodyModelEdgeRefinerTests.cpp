/*
 * Checks which triangle edges RefineEdges leaves visible, for small hand-made cases and for built
 * boxes, pipes and grids. Flags come one per corner: flag 3 * t + k belongs to the edge from
 * corner k of triangle t to the next corner, wrapping after the third. Where a builder is used,
 * all triangles are added first, then its model is refined, and Build comes last, so the finished
 * model's edge indices follow the refined flags. An edge shared by two triangles is shown on the
 * first of them at most.
 */
#include "BodyModelTesting.h"
#include "Model/Base/BodyModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

using Core::Types::Ref;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModel;
using Model::Base::BodyModelBuilder;

namespace
{

using Triangle = std::array<Vector3f, 3>;

// A builder holding the triangles with the given edge bits (flat normals, which the refinement does not read).
Ref<BodyModel> Refined(const std::vector<Triangle>& triangles, std::uint8_t bits, float crease, bool refineOnly)
{
    BodyModelBuilder builder(nullptr);
    for (const Triangle& t : triangles)
    {
        BodyModel::TexturedPolygon p;
        for (int k = 0; k < 3; ++k)
        {
            p.Positions[k] = t[k];
            p.Normals[k] = Vector3f(0, 0, 1);
        }
        // The same bits go to every triangle: 0 starts with no edge shown and 7 with all three.
        // They matter mainly when refineOnly is set, since a full refinement works the flags out
        // anew.
        p.EdgeBits = bits;
        builder.AddTriangle(p);
    }
    // Neighbours are searched across the whole model, so this has to wait until the last triangle
    // is in.
    BodyModelBuilder::RefineEdges(builder.GetModel(), crease, refineOnly);
    return builder.Build();
}

std::vector<bool> Flags(const BodyModel& model)
{
    return std::vector<bool>(model.GetEdgeFlags().begin(), model.GetEdgeFlags().end());
}

// Lower and Upper are the halves of a unit square. Their common diagonal is the second edge of
// Lower and the third edge of Upper, which are flags 1 and 5 in the expected lists.
const Triangle Lower{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
const Triangle Upper{Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};

} // namespace

TEST(BodyModelEdgeRefinerTests, SmallCasesGetTheirOutlines)
{
    struct Case
    {
        const char* name;
        std::vector<Triangle> triangles;
        std::uint8_t bits;
        float crease;
        bool refineOnly;
        std::vector<bool> flags;
    };
    // The crease is in degrees. In the folded pair the normals are (0, 0, 1) and (1, 1, 1) /
    // sqrt(3), about 54.7 degrees apart, so the edge is hard and appears as flag 1 but not again
    // as flag 3. The back-to-back and degenerate cases start from 7 to show that a full refinement
    // also clears flags, whereas refineOnly can clear them but never set one.
    const Case cases[] = {
        {"single triangle: three boundary edges", {Lower}, 0, 20, false, {true, true, true}},
        {"coplanar pair: the shared edge is smooth",
         {Lower, Upper},
         0,
         20,
         false,
         {true, false, true, true, true, false}},
        {"back to back: every edge is shared at pi",
         {Lower, {Lower[0], Lower[2], Lower[1]}},
         7,
         20,
         false,
         {false, false, false, false, false, false}},
        {"folded pair: 55 degrees is above the crease, set on the first side only",
         {Lower, {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}},
         0,
         20,
         false,
         {true, true, true, false, true, true}},
        {"degenerate triangle: no flags, and its neighbour keeps the edge as a boundary",
         {Lower, {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)}},
         7,
         20,
         false,
         {true, true, true, false, false, false}},
        {"refine-only on zero flags adds nothing",
         {Lower, Upper},
         0,
         20,
         true,
         {false, false, false, false, false, false}},
        {"refine-only clears the shared edge and keeps the outline",
         {Lower, Upper},
         7,
         20,
         true,
         {true, false, true, true, true, false}},
        {"corners within 0.001 meet the stored edge",
         {Lower, {Vector3f(1.0004f, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1.0004f, 0)}},
         0,
         20,
         false,
         {true, false, true, true, true, false}},
        {"corners 0.002 apart make edges of their own",
         {Lower, {Vector3f(1.002f, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1.002f, 0)}},
         0,
         20,
         false,
         {true, true, true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<BodyModel> model = Refined(c.triangles, c.bits, c.crease, c.refineOnly);
        EXPECT_EQ(Flags(*model), c.flags);
    }
}

TEST(BodyModelEdgeRefinerTests, FoldBelowTheCreaseShowsWhereTheNormalChangesOctant)
{
    // Two faces meeting at 10 degrees: below a 20-degree crease the edge is hard only when the normals lie in
    // different octants, and above a 5-degree crease it is hard anyway.
    const float fold = 10.0f * std::numbers::pi_v<float> / 180.0f;
    // The face normals are (0, -cos, -sin) of the tilt plus or minus 5 degrees. With a tilt of 0.5
    // radians their z values are about -0.55 and -0.40, in the same octant; with no tilt they are
    // about -0.09 and 0.09, so the octant changes although the fold is the same.
    const struct
    {
        const char* name;
        float tilt; // rotation of the whole pair about the shared x axis
        float crease;
        bool hard;
    } cases[] = {
        {"both normals below z = 0", 0.5f, 20, false},
        {"normals on either side of z = 0", 0.0f, 20, true},
        {"above the crease", 0.5f, 5, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Face A in the x-z plane tilted by `tilt`; face B turned a further `fold` about the x axis. The shared edge
        // runs from (0, 0, 0) to (1, 0, 0).
        const auto at = [](float angle, float distance) {
            // A point at the given distance from the x axis, turned by the angle; its x of 0.3
            // only has to lie somewhere along the shared edge.
            return Vector3f(0.3f, -std::sin(angle) * distance, std::cos(angle) * distance);
        };
        const Triangle a{Vector3f(0, 0, 0), Vector3f(1, 0, 0), at(c.tilt + fold / 2, 1)};
        // The added pi puts the third corner on the far side of the shared edge, so the pair lies
        // almost flat instead of folded onto itself. The edge runs backwards here, as it does
        // between neighbours wound the same way.
        const Triangle b{Vector3f(1, 0, 0), Vector3f(0, 0, 0), at(c.tilt - fold / 2 + std::numbers::pi_v<float>, 1)};
        Ref<BodyModel> model = Refined({a, b}, 0, c.crease, false);
        EXPECT_EQ(model->GetEdgeFlags()[0], c.hard);
        // Flag 3 is the same edge seen from the second face, which stays unset even when the edge
        // is hard.
        EXPECT_FALSE(model->GetEdgeFlags()[3]);
    }
}

TEST(BodyModelEdgeRefinerTests, BoxShowsEveryCubeEdgeOnceOnItsFirstTriangle)
{
    BodyModelBuilder builder(nullptr);
    builder.AddBox(Vector3f(1, 2, 3));
    BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false);
    Ref<BodyModel> box = builder.Build();
    const auto& p = box->GetPositions();
    using Key = std::tuple<float, float, float, float, float, float>;
    std::map<Key, int> seen;
    std::uint32_t shown = 0;
    for (std::uint32_t t = 0; t < box->TriangleCount(); ++t)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            Vector3f a = p[3 * t + k];
            Vector3f b = p[3 * t + (k + 1) % 3];
            // The ends are put in a fixed order so that both triangles of an edge, which may run
            // along it in opposite directions, give the same key.
            if (std::make_tuple(b.x, b.y, b.z) < std::make_tuple(a.x, a.y, a.z))
                std::swap(a, b);
            const int differing = int(a.x != b.x) + int(a.y != b.y) + int(a.z != b.z);
            // The count is raised for every edge, diagonals included, and is zero only the first
            // time an edge is met.
            const bool first = seen[Key(a.x, a.y, a.z, b.x, b.y, b.z)]++ == 0;
            // A cube edge changes one coordinate, a face diagonal two.
            const bool expected = differing == 1 && first;
            EXPECT_EQ(box->GetEdgeFlags()[3 * t + k], expected) << t << " " << k;
            shown += box->GetEdgeFlags()[3 * t + k] ? 1 : 0;
        }
    }
    EXPECT_EQ(shown, 12u);
    // Two indices for each of the 12 shown edges.
    EXPECT_EQ(box->GetEdgeIndices().Count(), 24u);
}

TEST(BodyModelEdgeRefinerTests, CylinderSideShowsRimsAndFourAxisLines)
{
    BodyModelBuilder builder(nullptr);
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 2), 2, 2, 0, 0, true, true, false, false, 32, 0, 0, 0, false);
    // With 32 segments neighbouring normals differ by 360 / 32 = 11.25 degrees, below the crease
    // of 20. The lines along the side therefore come only from normals changing octant, which
    // happens four times around the circle.
    BodyModelBuilder::RefineEdges(builder.GetModel(), 20, false);
    Ref<BodyModel> side = builder.Build();
    // Two triangles for each of the 32 segments, so there are no end caps and both rims are open
    // boundaries.
    ASSERT_EQ(side->TriangleCount(), 64u);
    std::uint32_t rim = 0;
    std::vector<float> axisAngles;
    for (std::uint32_t i = 0; i < side->GetEdgeIndices().Count(); i += 2)
    {
        const Vector3f a = side->GetPositions()[side->GetEdgeIndices()[i]];
        const Vector3f b = side->GetPositions()[side->GetEdgeIndices()[i + 1]];
        // Both ends at one height means a rim edge; anything else has to run along the axis.
        if (a.z == b.z)
            ++rim;
        else
        {
            // Along the axis, never a diagonal of a segment.
            EXPECT_NEAR(a.x, b.x, 1e-6f);
            EXPECT_NEAR(a.y, b.y, 1e-6f);
            // atan2 gives -90 for the line at 270, hence the added 360. The limit of -0.5 keeps a
            // tiny negative angle from rounding error at 0 instead of turning it into 360.
            float degrees = std::atan2(a.y, a.x) * 180.0f / std::numbers::pi_v<float>;
            axisAngles.push_back(std::round(degrees < -0.5f ? degrees + 360.0f : degrees));
        }
    }
    EXPECT_EQ(rim, 64u);
    std::sort(axisAngles.begin(), axisAngles.end());
    EXPECT_EQ(axisAngles, (std::vector<float>{0, 90, 180, 270}));
}

TEST(BodyModelEdgeRefinerTests, ModelWithoutOneFlagPerCornerIsLeftAsItIs)
{
    // An old stream without edge flags: the refinement must not touch flags that are not there.
    TestFiles::StreamModel stored;
    stored.Blocks.push_back(TestFiles::StreamBlock{200, 200, 200, 255, 0.2f, 0.0f, 1});
    stored.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    stored.Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    bool failed = true;
    Ref<BodyModel> model = BodyModelTesting::ReadStream(TestFiles::BodyModelStream(stored), 2020000012u, failed);
    ASSERT_TRUE(model);
    BodyModelBuilder::RefineEdges(model, 20, false);
    // There are three corners but no flags, so a refinement that wrote by corner index would run
    // past the end of the flags.
    EXPECT_EQ(model->GetEdgeFlags().Count(), 0u);
    EXPECT_EQ(model->GetPositions().Count(), 3u);
}

TEST(BodyModelEdgeRefinerTests, LargeFlatGridShowsOnlyItsBorder)
{
    // 3,200 triangles and some 4,800 edges: enough for the sorted edges to span many runs.
    constexpr std::uint32_t Cells = 40;
    BodyModelBuilder builder(nullptr);
    builder.AddGrid(Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 0), Cells, Cells);
    BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false);
    Ref<BodyModel> grid = builder.Build();
    const auto& p = grid->GetPositions();
    // Exact comparison, so the grid's outer corners must land on 0 and 4 without rounding error.
    const auto onBorder = [](float v) { return v == 0.0f || v == 4.0f; };
    std::uint32_t shown = 0;
    for (std::uint32_t t = 0; t < grid->TriangleCount(); ++t)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const Vector3f a = p[3 * t + k];
            const Vector3f b = p[3 * t + (k + 1) % 3];
            // Both ends must lie on the same side of the square. Testing each end alone would also
            // accept a diagonal that cuts off a corner cell.
            const bool border = (a.x == b.x && onBorder(a.x)) || (a.z == b.z && onBorder(a.z));
            EXPECT_EQ(grid->GetEdgeFlags()[3 * t + k], border) << t << " " << k;
            shown += border ? 1 : 0;
        }
    }
    // 4 sides of 40 cells give 160 edges, which also checks the border test above, since the count
    // is taken from it.
    EXPECT_EQ(shown, 4 * Cells);
}
