#include "Model/Base/BodyModelTesting.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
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
Ref<BodyModel> Refined(const std::vector<Triangle>& triangles, std::uint8_t bits, float crease, bool refineOnly,
                       BodyModelBuilder::EdgeRefinement* refinement = nullptr)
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
        p.EdgeBits = bits;
        builder.AddTriangle(p);
    }
    BodyModelBuilder::RefineEdges(builder.GetModel(), crease, refineOnly, refinement);
    return builder.Build();
}

std::vector<bool> Flags(const BodyModel& model)
{
    return std::vector<bool>(model.GetEdgeFlags().begin(), model.GetEdgeFlags().end());
}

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
            return Vector3f(0.3f, -std::sin(angle) * distance, std::cos(angle) * distance);
        };
        const Triangle a{Vector3f(0, 0, 0), Vector3f(1, 0, 0), at(c.tilt + fold / 2, 1)};
        const Triangle b{Vector3f(1, 0, 0), Vector3f(0, 0, 0), at(c.tilt - fold / 2 + std::numbers::pi_v<float>, 1)};
        Ref<BodyModel> model = Refined({a, b}, 0, c.crease, false);
        EXPECT_EQ(model->GetEdgeFlags()[0], c.hard);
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
            if (std::make_tuple(b.x, b.y, b.z) < std::make_tuple(a.x, a.y, a.z))
                std::swap(a, b);
            const int differing = int(a.x != b.x) + int(a.y != b.y) + int(a.z != b.z);
            const bool first = seen[Key(a.x, a.y, a.z, b.x, b.y, b.z)]++ == 0;
            // A cube edge changes one coordinate, a face diagonal two.
            const bool expected = differing == 1 && first;
            EXPECT_EQ(box->GetEdgeFlags()[3 * t + k], expected) << t << " " << k;
            shown += box->GetEdgeFlags()[3 * t + k] ? 1 : 0;
        }
    }
    EXPECT_EQ(shown, 12u);
    EXPECT_EQ(box->GetEdgeIndices().Count(), 24u);
}

TEST(BodyModelEdgeRefinerTests, CylinderSideShowsRimsAndFourAxisLines)
{
    BodyModelBuilder builder(nullptr);
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 2), 2, 2, 0, 0, true, true, false, false, 32, 0, 0, 0, false);
    BodyModelBuilder::RefineEdges(builder.GetModel(), 20, false);
    Ref<BodyModel> side = builder.Build();
    ASSERT_EQ(side->TriangleCount(), 64u);
    std::uint32_t rim = 0;
    std::vector<float> axisAngles;
    for (std::uint32_t i = 0; i < side->GetEdgeIndices().Count(); i += 2)
    {
        const Vector3f a = side->GetPositions()[side->GetEdgeIndices()[i]];
        const Vector3f b = side->GetPositions()[side->GetEdgeIndices()[i + 1]];
        if (a.z == b.z)
            ++rim;
        else
        {
            // Along the axis, never a diagonal of a segment.
            EXPECT_NEAR(a.x, b.x, 1e-6f);
            EXPECT_NEAR(a.y, b.y, 1e-6f);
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
    const auto onBorder = [](float v) { return v == 0.0f || v == 4.0f; };
    std::uint32_t shown = 0;
    for (std::uint32_t t = 0; t < grid->TriangleCount(); ++t)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const Vector3f a = p[3 * t + k];
            const Vector3f b = p[3 * t + (k + 1) % 3];
            const bool border = (a.x == b.x && onBorder(a.x)) || (a.z == b.z && onBorder(a.z));
            EXPECT_EQ(grid->GetEdgeFlags()[3 * t + k], border) << t << " " << k;
            shown += border ? 1 : 0;
        }
    }
    EXPECT_EQ(shown, 4 * Cells);
}

TEST(BodyModelEdgeRefinerTests, EdgeSharedByAHugeFanShowsOnceOnItsFirstTriangle)
{
    // A set piece of hostile values collapses to a fan: 100,000 triangles round one far edge. An edge that more
    // than two triangles share is shown, on the first side that meets it only; the fan's outer sides are each met once and shown too. A chain of sharers walked
    // from its start for every new one made this take minutes.
    constexpr std::uint32_t Blades = 100000;
    const Vector3f a(5000, 0, 0), b(5000, 1, 0);
    std::vector<Triangle> fan;
    fan.reserve(Blades);
    for (std::uint32_t k = 0; k < Blades; ++k)
    {
        const float angle = 2.0f * std::numbers::pi_v<float> * float(k) / float(Blades);
        fan.push_back(Triangle{a, b, Vector3f(5000 + 100 * std::cos(angle), 0.5f, 100 * std::sin(angle))});
    }
    Ref<BodyModel> model = Refined(fan, 0, 20, false);
    ASSERT_EQ(model->TriangleCount(), Blades);
    const auto& flags = model->GetEdgeFlags();
    std::uint32_t shared = 0;
    for (std::uint32_t t = 0; t < Blades; ++t)
    {
        shared += flags[3 * t] ? 1 : 0;
        ASSERT_TRUE(flags[3 * t + 1]) << t;
        ASSERT_TRUE(flags[3 * t + 2]) << t;
    }
    EXPECT_EQ(shared, 1u);
    EXPECT_TRUE(flags[0]);
}

namespace
{

// The refinement written plainly: one sorted vector of edges searched with the tolerant comparison, the polygons
// of each edge in a list, every edge classified and then given to the first side that meets it.
std::vector<bool> PlainlyRefined(const std::vector<Vector3f>& p, std::vector<bool> flags, float creaseDegrees,
                                 bool refineOnly)
{
    const float pi = std::numbers::pi_v<float>;
    const float crease = creaseDegrees * pi / 180.0f;
    struct Edge
    {
        Vector3f a, b;
        std::vector<std::size_t> polygons;
        bool hard = false;
    };
    const auto exact = [](const Vector3f& u, const Vector3f& v) {
        if (u.x != v.x)
            return u.x < v.x ? -1 : 1;
        if (u.y != v.y)
            return u.y < v.y ? -1 : 1;
        if (u.z != v.z)
            return u.z < v.z ? -1 : 1;
        return 0;
    };
    const auto compare = [&](const Vector3f& a, const Vector3f& b, const Edge& e) {
        if (Vector3f::Compare(a, e.a, 0.001f) == 0 && Vector3f::Compare(b, e.b, 0.001f) == 0)
            return 0;
        const int first = exact(a, e.a);
        return first != 0 ? first : exact(b, e.b);
    };
    std::vector<std::unique_ptr<Edge>> sorted;
    std::vector<std::array<Edge*, 3>> sides(p.size() / 3, {nullptr, nullptr, nullptr});
    std::vector<Vector3f> normals(p.size() / 3);
    for (std::size_t t = 0; t < p.size() / 3; ++t)
    {
        const Vector3f& p0 = p[3 * t];
        const Vector3f& p1 = p[3 * t + 1];
        const Vector3f& p2 = p[3 * t + 2];
        if (p0 == p1 || p1 == p2 || p2 == p0)
            continue;
        const Vector3f n = (p1 - p0).Cross(p2 - p0);
        normals[t] = n.Length() != 0.0f ? n / n.Length() : n;
        for (std::size_t s = 0; s < 3; ++s)
        {
            Vector3f a = p[3 * t + s];
            Vector3f b = p[3 * t + (s + 1) % 3];
            if (exact(b, a) < 0)
                std::swap(a, b);
            // Binary search with the first probe that matches as the edge found.
            Edge* found = nullptr;
            std::size_t insertAt = 0;
            if (!sorted.empty())
            {
                std::size_t lo = 0, hi = sorted.size() - 1;
                while (lo < hi && !found)
                {
                    const std::size_t m = (lo + hi) / 2;
                    const int c = compare(a, b, *sorted[m]);
                    if (c == 0)
                        found = sorted[m].get();
                    else if (c < 0)
                        hi = m;
                    else
                        lo = m + 1;
                }
                if (!found)
                {
                    const int c = compare(a, b, *sorted[lo]);
                    if (c == 0)
                        found = sorted[lo].get();
                    insertAt = c < 0 ? lo : lo + 1;
                }
            }
            if (!found)
            {
                auto edge = std::make_unique<Edge>();
                edge->a = a;
                edge->b = b;
                found = edge.get();
                sorted.insert(sorted.begin() + std::ptrdiff_t(insertAt), std::move(edge));
            }
            found->polygons.push_back(t);
            sides[t][s] = found;
        }
    }
    const auto octant = [](const Vector3f& v) {
        return (v.z >= 0.0f ? 4 : 0) | (v.y >= 0.0f ? 2 : 0) | (v.x >= 0.0f ? 1 : 0);
    };
    for (const auto& edge : sorted)
    {
        if (edge->polygons.size() != 2)
        {
            edge->hard = true;
            continue;
        }
        const Vector3f n1 = normals[edge->polygons[0]];
        Vector3f n2 = normals[edge->polygons[1]];
        const float angle = Vector3f::AngleTo(n1, n2);
        if (std::fabs(angle) > crease && std::fabs(pi - angle) > crease)
            edge->hard = true;
        else if (std::fabs(angle) > 0.005f && std::fabs(pi - angle) > 0.005f)
        {
            if (angle >= pi / 2)
                n2 = -n2;
            edge->hard = octant(n1) != octant(n2);
        }
    }
    for (std::size_t corner = 0; corner < p.size(); ++corner)
    {
        Edge* edge = sides[corner / 3][corner % 3];
        if (!edge)
        {
            flags[corner] = false;
            continue;
        }
        if (!refineOnly || !edge->hard)
            flags[corner] = edge->hard;
        edge->hard = false;
    }
    return flags;
}

} // namespace

TEST(BodyModelEdgeRefinerTests, AgreesWithThePlainFormulationOverManyMeshes)
{
    // Meshes from the builder's own shapes, as they are and with corners moved by less or more than the
    // tolerance, with duplicate and degenerate triangles, signed zeros and far or undefined coordinates.
    const auto shape = [](int kind) {
        BodyModelBuilder builder(nullptr);
        switch (kind == 7 ? 2 : kind)
        {
        case 0:
            builder.AddBox(Vector3f(1, 2, 3));
            break;
        case 1:
            builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 2), 2, 1, 0, 0, true, true, false, false, 24, 0, 0, 0,
                            false);
            break;
        case 2:
            builder.AddGrid(Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 0), 12, 9);
            break;
        default:
            // A dome of rings down to a pole, whose last ring lies within the tolerance of the pole.
            for (int ring = 0; ring < 10; ++ring)
            {
                for (int step = 0; step < 16; ++step)
                {
                    const auto at = [](int r, int s) {
                        const float polar = r == 10 ? std::numbers::pi_v<float> / 2 - 1e-4f
                                                    : float(r) * std::numbers::pi_v<float> / 20;
                        const float turn = float(s) * std::numbers::pi_v<float> / 8;
                        return Vector3f(std::cos(polar) * std::cos(turn), std::sin(polar),
                                        std::cos(polar) * std::sin(turn));
                    };
                    BodyModel::TexturedPolygon q;
                    q.Positions[0] = at(ring, step);
                    q.Positions[1] = at(ring + 1, step);
                    q.Positions[2] = at(ring, step + 1);
                    q.EdgeBits = 7;
                    builder.AddTriangle(q);
                    q.Positions[0] = at(ring + 1, step + 1);
                    q.Positions[1] = at(ring, step + 1);
                    q.Positions[2] = at(ring + 1, step);
                    builder.AddTriangle(q);
                }
            }
        }
        const Ref<BodyModel> model = builder.Build();
        return std::vector<Vector3f>(model->GetPositions().begin(), model->GetPositions().end());
    };
    const struct
    {
        const char* name;
        int kind;
        float jitter; // largest move of a corner along each axis
        int every;    // every n-th triangle repeated, then every n-th collapsed (0: none)
        float crease;
    } cases[] = {
        {"box", 0, 0, 0, 0.1f},
        {"box with repeated and collapsed triangles", 0, 0, 3, 20},
        {"pipe", 1, 0, 0, 20},
        {"pipe with corners moved within the tolerance", 1, 0.0004f, 0, 20},
        {"pipe with corners moved about the tolerance", 1, 0.0015f, 5, 0.1f},
        {"grid", 2, 0, 0, 0.1f},
        {"grid with repeated and collapsed triangles", 2, 0, 4, 0.1f},
        {"grid with corners moved within the tolerance", 2, 0.0008f, 7, 0.1f},
        {"dome with a pole of near corners", 3, 0, 0, 0.1f},
        {"dome with repeated and collapsed triangles", 3, 0, 6, 30},
        {"dome moved far off", 4, 0, 0, 0.1f},
        {"dome with signed zeros", 5, 0, 0, 0.1f},
        {"dome with an undefined corner", 6, 0, 0, 0.1f},
        {"grid far off within the grid of cells", 7, 0, 2, 0.1f},
    };
    for (const auto& c : cases)
    {
        std::vector<Vector3f> p = shape(c.kind);
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (Vector3f& v : p)
        {
            if (c.jitter != 0)
                v = v + Vector3f(next() - 0.5f, next() - 0.5f, next() - 0.5f) * (2 * c.jitter);
            if (c.kind == 4)
                v = v + Vector3f(5000, 0, -7000);
            if (c.kind == 7)
                v = v + Vector3f(-3990, 3990, 2500);
            if (c.kind == 5)
            {
                if (v.x == 0)
                    v.x = next() < 0.5f ? -0.0f : 0.0f;
                if (v.z == 0)
                    v.z = next() < 0.5f ? -0.0f : 0.0f;
            }
        }
        if (c.kind == 6)
            p[40].y = std::numeric_limits<float>::quiet_NaN();
        if (c.every != 0)
        {
            const std::size_t triangles = p.size() / 3;
            for (std::size_t t = 0; t < triangles; t += std::size_t(c.every))
                p.insert(p.end(), p.begin() + std::ptrdiff_t(3 * t), p.begin() + std::ptrdiff_t(3 * t + 3));
            for (std::size_t t = 1; t < p.size() / 3; t += std::size_t(c.every))
                p[3 * t + 1] = p[3 * t + (t % 2 == 0 ? 0 : 2)];
        }
        for (const bool refineOnly : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (refineOnly ? ", refine only" : ""));
            std::vector<bool> bits(p.size());
            for (std::size_t corner = 0; corner < p.size(); ++corner)
                bits[corner] = next() < 0.6f;
            BodyModelBuilder builder(nullptr);
            for (std::size_t t = 0; t < p.size() / 3; ++t)
            {
                BodyModel::TexturedPolygon q;
                for (std::size_t k = 0; k < 3; ++k)
                {
                    q.Positions[k] = p[3 * t + k];
                    q.Normals[k] = Vector3f(0, 1, 0);
                    q.EdgeBits |= std::uint8_t(bits[3 * t + k] ? 1u << k : 0u);
                }
                builder.AddTriangle(q);
            }
            // The corners as the builder placed them (an undefined coordinate spreads over its corner).
            const auto& placed = builder.GetModel()->GetPositions();
            ASSERT_EQ(placed.Count(), p.size());
            const std::vector<bool> expected =
                PlainlyRefined(std::vector<Vector3f>(placed.begin(), placed.end()), bits, c.crease, refineOnly);
            BodyModelBuilder::RefineEdges(builder.GetModel(), c.crease, refineOnly);
            const Ref<BodyModel> model = builder.Build();
            EXPECT_EQ(Flags(*model), expected);
        }
    }
}

TEST(BodyModelEdgeRefinerTests, NearCornersMeetUnlessTooManySidesTouchThem)
{
    // Two flat grids of n x n cells, the second 0.0005 above the first, so that each corner has a twin within the
    // tolerance. Few sides at near corners take the tolerant search and give what the plain formulation gives
    // (twin edges meet, so that edges shared by four triangles show); the far side of the grid is off the grid of
    // cells of coarse coordinates. Past the bound the two grids are refined apart by their exact endpoints: the
    // grids' borders show and nothing inside them, and no side searches.
    const auto grids = [](std::uint32_t n, const Vector3f& origin) {
        std::vector<Triangle> triangles;
        for (const float lift : {0.0f, 0.0005f})
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t j = 0; j < n; ++j)
                {
                    const auto at = [&](std::uint32_t u, std::uint32_t v) {
                        return origin + Vector3f(0.01f * float(u), lift, 0.01f * float(v));
                    };
                    triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
                    triangles.push_back({at(i + 1, j + 1), at(i + 1, j), at(i, j + 1)});
                }
        return triangles;
    };
    for (const Vector3f& origin : {Vector3f(0, 0, 0), Vector3f(-7.5e4f, 3, 5000)})
    {
        SCOPED_TRACE(origin.z);
        const std::vector<Triangle> small = grids(6, origin);
        BodyModelBuilder::EdgeRefinement refinement;
        const Ref<BodyModel> model = Refined(small, 7, 0.1f, false, &refinement);
        std::vector<Vector3f> corners;
        for (const Triangle& t : small)
            corners.insert(corners.end(), t.begin(), t.end());
        EXPECT_EQ(Flags(*model), PlainlyRefined(corners, std::vector<bool>(corners.size(), true), 0.1f, false));
        EXPECT_GT(refinement.TolerantSearches, 0u);
        const std::vector<bool> flags = Flags(*model);
        EXPECT_GT(std::count(flags.begin(), flags.begin() + std::ptrdiff_t(flags.size() / 2), true), 4 * 6);
    }

    constexpr std::uint32_t N = 120;
    const std::vector<Triangle> large = grids(N, Vector3f(0, 0, 0));
    BodyModelBuilder::EdgeRefinement refinement;
    const Ref<BodyModel> model = Refined(large, 7, 0.1f, false, &refinement);
    EXPECT_EQ(refinement.TolerantSearches, 0u);
    const auto& flags = model->GetEdgeFlags();
    const auto& p = model->GetPositions();
    const auto onBorder = [](const Vector3f& v) {
        return v.x == 0.0f || v.z == 0.0f || std::fabs(v.x - 0.01f * N) < 1e-4f || std::fabs(v.z - 0.01f * N) < 1e-4f;
    };
    std::uint32_t shown = 0;
    for (std::uint32_t corner = 0; corner < flags.Count(); ++corner)
    {
        if (!flags[corner])
            continue;
        ++shown;
        const std::uint32_t next = corner % 3 == 2 ? corner - 2 : corner + 1;
        ASSERT_TRUE(onBorder(p[corner]) && onBorder(p[next])) << corner;
    }
    EXPECT_EQ(shown, 2 * 4 * N);
}
