/*
 * Checks the vertex and index buffers that BodyRenderer makes, by reading them back from a device
 * that captures them. The first tests fill corner arrays, turn them into a mesh and build geometry
 * through a fixture, then compare counts, names, sizes and bytes with what the corners call for,
 * also for broken models and refused buffers. Later ones ask for geometry through bodies, where
 * records are shared by model hash and freed by the last release, even while another thread holds
 * the device lock. The last ones update particle quads, whose buffer is replaced when it must grow
 * and otherwise refilled through a command buffer.
 */
#include "UI/Gx/BodyRenderer.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderingContext.h"

#include "BufferCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{

using namespace UI::Gx;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Geometry = BodyRenderer::Geometry;
using Mesh = BodyRenderer::Mesh;

// Corner arrays a test fills, and the mesh that reads them.
struct Corners
{
    // Positions, normals and coordinates run in parallel, three corners to a triangle. The edge
    // list holds pairs of indices into the positions, while lines carry their own end points and
    // need no corners.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> coordinates;
    std::vector<std::uint32_t> edges;
    std::vector<Model::Base::Line> lines;

    void Add(const Vector3f& p, const Vector3f& n = {0, 0, 1}, const Vector2f& t = {0, 0})
    {
        positions.push_back(p);
        normals.push_back(n);
        coordinates.push_back(t);
    }
    Mesh View() const
    {
        // The mesh borrows the vectors' memory: it holds only while this object lives and nothing
        // is added to it. The counts are the vectors' own, which a test may overwrite afterwards
        // to make a mesh that claims too much.
        Mesh mesh;
        mesh.positions = positions.data();
        mesh.normals = normals.data();
        mesh.textureCoordinates = coordinates.data();
        mesh.cornerCount = std::uint32_t(positions.size());
        mesh.edgeIndices = edges.data();
        mesh.edgeIndexCount = std::uint32_t(edges.size());
        mesh.lines = lines.data();
        mesh.lineCount = std::uint32_t(lines.size());
        return mesh;
    }
};

struct Fixture
{
    Fixture() { bodies.Setup(&device); }
    ~Fixture()
    {
        for (Geometry& g : built)
            Release(g);
    }
    Geometry& Build(const Mesh& mesh)
    {
        // The returned reference points into the vector and holds until the next Build, which may
        // move the records.
        built.emplace_back();
        EXPECT_TRUE(bodies.BuildGeometry(built.back(), mesh));
        return built.back();
    }
    void Release(Geometry& g)
    {
        // Buffers that were not made are null and are skipped; resetting the record at the end
        // makes a second release do nothing.
        for (VertexBuffer* b : {g.vertexBuffer, g.edgeBuffer, g.lineBuffer, g.wideEdgeBuffer, g.wideLineBuffer})
            if (b)
                device.ReleaseVertexBuffer(b);
        for (IndexBuffer* b : {g.indexBuffer, g.shadowIndexBuffer})
            if (b)
                device.ReleaseIndexBuffer(b);
        g = Geometry();
    }
    // The vertex of the planar "Body" buffer: position, normal and texture coordinate read from their thirds.
    std::array<float, 8> PlanarVertex(const Geometry& g, std::uint32_t i) const
    {
        // The buffer holds all positions, then all normals, then all texture coordinates. With 4
        // vertices, vertex 1 has its position from float 3, its normal from 12 + 3 = 15 and its
        // coordinate from 24 + 2 = 26. vertexCount must therefore be the count the buffer was laid
        // out for.
        const auto floats = device.Of(g.vertexBuffer).As<float>();
        const std::size_t n = g.vertexCount;
        return {floats[3 * i], floats[3 * i + 1], floats[3 * i + 2], floats[3 * n + 3 * i],
                floats[3 * n + 3 * i + 1], floats[3 * n + 3 * i + 2], floats[6 * n + 2 * i],
                floats[6 * n + 2 * i + 1]};
    }

    TestSupport::BufferCapture device;
    BodyRenderer bodies;
    std::vector<Geometry> built = std::vector<Geometry>();
};

Vector3f P(float x, float y, float z = 0)
{
    return {x, y, z};
}

TEST(GxBodyGeometry, BuffersOfSmallModels)
{
    struct Case
    {
        const char* name;
        Corners corners;
        bool triangles;
        // A whole segment, edge or line, is 2 thin vertices but 6 wide ones, the two triangles of
        // a quad.
        std::uint32_t vertices, indices, edgeVertices, wideEdgeVertices, lineVertices, wideLineVertices;
    };
    std::vector<Case> cases;
    {
        Corners c;
        c.Add(P(0, 0));
        c.Add(P(1, 0));
        c.Add(P(0, 1));
        cases.push_back({"one triangle, no edges", c, true, 3, 3, 0, 0, 0, 0});
        c.edges = {0, 1, 1, 2, 2};
        // Five indices give five thin vertices but only two whole pairs, so 2 x 6 = 12 wide ones.
        // In the next case a single index still gives a thin vertex and no wide buffer.
        cases.push_back({"an odd edge list", c, true, 3, 3, 5, 12, 0, 0});
        c.edges = {0};
        cases.push_back({"a single edge index", c, true, 3, 3, 1, 0, 0, 0});
    }
    {
        Corners c;
        c.lines = {{P(0, 0), P(1, 0), {}}, {P(0, 0, 1), P(0, 1, 1), {}}};
        cases.push_back({"lines only", c, false, 0, 0, 0, 0, 4, 12});
    }
    cases.push_back({"nothing at all", Corners(), false, 0, 0, 0, 0, 0, 0});
    {
        // Two triangles, one shared corner of equal bytes: it welds; the others stay apart.
        Corners c;
        c.Add(P(0, 0));
        c.Add(P(1, 0));
        c.Add(P(0, 1));
        c.Add(P(0, 0));
        c.Add(P(0, 1));
        c.Add(P(-1, 0));
        // Corners 3 and 4 repeat corners 0 and 2 in position, normal and coordinate, so six
        // corners leave 4 vertices, while the index count stays 6.
        cases.push_back({"two triangles on a shared edge", c, true, 4, 6, 0, 0, 0, 0});
    }
    for (const Case& c : cases)
    {
        Fixture f;
        const Geometry& g = f.Build(c.corners.View());
        EXPECT_EQ(g.useCount, 1) << c.name;
        EXPECT_EQ(g.hasTriangleStreams, c.triangles) << c.name;
        EXPECT_EQ(g.vertexCount, c.vertices) << c.name;
        EXPECT_EQ(g.vertexCapacity, c.vertices) << c.name;
        EXPECT_EQ(g.indexCount, c.indices) << c.name;
        EXPECT_EQ(g.vertexBuffer != nullptr, c.vertices > 0) << c.name;
        EXPECT_EQ(g.indexBuffer != nullptr, c.indices > 0) << c.name;
        EXPECT_EQ(g.shadowIndexBuffer != nullptr, c.indices > 0) << c.name;
        EXPECT_EQ(g.edgeVertexCount, c.edgeVertices) << c.name;
        EXPECT_EQ(g.edgeBuffer != nullptr, c.edgeVertices > 0) << c.name;
        EXPECT_EQ(g.wideEdgeVertexCount, c.wideEdgeVertices) << c.name;
        EXPECT_EQ(g.wideEdgeBuffer != nullptr, c.wideEdgeVertices > 0) << c.name;
        EXPECT_EQ(g.lineVertexCount, c.lineVertices) << c.name;
        EXPECT_EQ(g.wideLineVertexCount, c.wideLineVertices) << c.name;
        if (g.vertexBuffer)
        {
            const auto& body = f.device.Of(g.vertexBuffer);
            EXPECT_EQ(body.name, "Body");
            // 32 bytes a vertex are 12 for the position, 12 for the normal and 8 for the texture
            // coordinate; 4 vertices make 128.
            EXPECT_EQ(body.size, 32 * c.vertices) << c.name;
            EXPECT_EQ(body.usage, UsageStatic);
            EXPECT_TRUE(body.format.IsSameLayout(f.bodies.GetBodyFormat()));
            EXPECT_EQ(f.device.Of(g.indexBuffer).name, "Body indices");
            EXPECT_EQ(f.device.Of(g.indexBuffer).size, 4 * c.indices) << c.name;
            EXPECT_EQ(f.device.Of(g.shadowIndexBuffer).name, "Body Shadow Indices");
            EXPECT_EQ(f.device.Of(g.shadowIndexBuffer).size, 4 * c.indices) << c.name;
        }
        if (g.edgeBuffer)
        {
            EXPECT_EQ(f.device.Of(g.edgeBuffer).name, "Body Edge");
            EXPECT_EQ(f.device.Of(g.edgeBuffer).size, 12 * c.edgeVertices) << c.name;
            // Vertex k is the position edge index k names.
            const auto ends = f.device.Of(g.edgeBuffer).As<Vector3f>();
            for (std::size_t k = 0; k < ends.size(); ++k)
                EXPECT_EQ(ends[k], c.corners.positions[c.corners.edges[k]]) << c.name << " " << k;
        }
        if (g.wideEdgeBuffer)
        {
            EXPECT_EQ(f.device.Of(g.wideEdgeBuffer).name, "Body Polygon Line Width");
            // 24 bytes hold a position and the other end of the segment, 12 bytes each.
            EXPECT_EQ(f.device.Of(g.wideEdgeBuffer).size, 24 * c.wideEdgeVertices) << c.name;
        }
        if (g.lineBuffer)
        {
            EXPECT_EQ(f.device.Of(g.lineBuffer).name, "Body Lines");
            EXPECT_EQ(f.device.Of(g.lineBuffer).size, 12 * c.lineVertices);
            EXPECT_EQ(f.device.Of(g.wideLineBuffer).name, "Body Line Width Line");
            EXPECT_EQ(f.device.Of(g.wideLineBuffer).size, 24 * c.wideLineVertices);
        }
        for (std::uint32_t kind : f.device.indexKinds)
            EXPECT_EQ(kind, IndexKind32) << c.name;
    }
}

TEST(GxBodyGeometry, APositionWithTwoNormalsIsTwoVerticesAndOneShadowIndex)
{
    // Two triangles that meet at the origin and at (0, 1) with different normals. Welding goes by
    // all 32 bytes, so the six corners stay six vertices; the shadow indices go by position alone,
    // which leaves (0, 0, 0), (1, 0, 0), (0, 1, 0) and (0, 0, -1).
    Corners c;
    c.Add(P(0, 0), {0, 0, 1});
    c.Add(P(1, 0), {0, 0, 1});
    c.Add(P(0, 1), {0, 0, 1});
    c.Add(P(0, 0), {1, 0, 0});
    c.Add(P(0, 0, -1), {1, 0, 0});
    c.Add(P(0, 1), {1, 0, 0});
    Fixture f;
    const Geometry& g = f.Build(c.View());
    ASSERT_EQ(g.vertexCount, 6u) << "no two corners have equal bytes";
    const auto indices = f.device.Of(g.indexBuffer).As<std::uint32_t>();
    const auto shadow = f.device.Of(g.shadowIndexBuffer).As<std::uint32_t>();
    ASSERT_EQ(indices.size(), 6u);
    ASSERT_EQ(shadow.size(), 6u);
    // The origin is used once in each triangle: two indices in the drawing buffer, one in the shadow buffer.
    auto indicesAtOrigin = [&](const std::vector<std::uint32_t>& list) {
        std::set<std::uint32_t> at;
        for (std::uint32_t i : list)
        {
            const auto v = f.PlanarVertex(g, i);
            if (v[0] == 0 && v[1] == 0 && v[2] == 0)
                at.insert(i);
        }
        return at;
    };
    EXPECT_EQ(indicesAtOrigin(indices).size(), 2u);
    EXPECT_EQ(indicesAtOrigin(shadow).size(), 1u);
    EXPECT_EQ(std::set<std::uint32_t>(shadow.begin(), shadow.end()).size(), 4u) << "four distinct positions";
}

// A folded grid whose cells share corners bit for bit, with a seam of corners that differ in normal only.
Corners Grid(std::uint32_t columns, std::uint32_t rows)
{
    Corners c;
    auto corner = [&](std::uint32_t x, std::uint32_t y) {
        // The values depend on x and y alone and come from the same arithmetic, so neighbouring
        // cells produce equal bytes for a shared corner and the weld can find it.
        const Vector3f p{float(x) * 0.5f, float(y) * 0.25f, std::sin(float(x)) * 0.1f};
        // Cells right of the seam see the seam's corners with another normal.
        c.Add(p, {0, 0, 1}, {float(x) / float(columns), float(y) / float(rows)});
    };
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x)
        {
            // Two triangles split along the diagonal from (x, y) to (x + 1, y + 1): six corners a
            // cell, four of them different.
            corner(x, y);
            corner(x + 1, y);
            corner(x + 1, y + 1);
            corner(x, y);
            corner(x + 1, y + 1);
            corner(x, y + 1);
            // The six corners just added get the other normal. Only the cells of one middle column
            // do, so the corners on both of its sides exist twice. With 24 columns that is column
            // 12, with corners at x = 12 and 13.
            if (x == columns / 2)
                for (std::size_t k = c.normals.size() - 6; k < c.normals.size(); ++k)
                    c.normals[k] = {0, 1, 0};
        }
    return c;
}

TEST(GxBodyGeometry, TheWeldedMeshIsAnExactDedupeOfTheCorners)
{
    // 24 x 17 cells of six corners are 2448 corners. The grid has 25 x 18 = 450 positions, and the
    // middle column doubles 2 x 18 = 36 of them, so 486 different vertices are left.
    const Corners c = Grid(24, 17);
    using Key = std::array<std::uint8_t, 32>;
    auto keyOf = [&](std::size_t i) {
        Key key{};
        std::memcpy(key.data(), &c.positions[i], 12);
        std::memcpy(key.data() + 12, &c.normals[i], 12);
        std::memcpy(key.data() + 24, &c.coordinates[i], 8);
        return key;
    };
    std::map<Key, int> unique;
    for (std::size_t i = 0; i < c.positions.size(); ++i)
        unique[keyOf(i)] = 0;

    Fixture f;
    const Geometry& g = f.Build(c.View());
    ASSERT_EQ(g.vertexCount, unique.size());
    ASSERT_EQ(g.indexCount, c.positions.size());

    // Every welded vertex is one of the unique corners, and each of them once.
    std::map<Key, int> seen;
    std::vector<Key> vertexKeys(g.vertexCount);
    for (std::uint32_t i = 0; i < g.vertexCount; ++i)
    {
        const auto v = f.PlanarVertex(g, i);
        // PlanarVertex returns position, normal and coordinate in the order keyOf packs them, so
        // the 32 bytes compare directly with the corner keys.
        std::memcpy(vertexKeys[i].data(), v.data(), 32);
        ++seen[vertexKeys[i]];
    }
    EXPECT_EQ(seen.size(), unique.size());
    for (const auto& [key, count] : seen)
        EXPECT_EQ(count, 1);

    // The triangles are the model's triangles (reordered, each turned at most cyclically, winding kept).
    auto normalised = [](std::array<Key, 3> t) {
        // Turns the triangle until its smallest key comes first. (C, A, B) becomes (A, B, C),
        // while the mirrored (C, B, A) becomes (A, C, B): a different starting corner is forgiven,
        // a flipped winding is not.
        while (!(t[0] <= t[1] && t[0] <= t[2]))
            t = {t[1], t[2], t[0]};
        return t;
    };
    // Multisets, so a triangle drawn twice or left out shows up, while the order of the triangles
    // does not matter.
    std::multiset<std::array<Key, 3>> expected;
    std::multiset<std::array<Key, 3>> got;
    const auto indices = f.device.Of(g.indexBuffer).As<std::uint32_t>();
    for (std::size_t t = 0; t < c.positions.size(); t += 3)
    {
        expected.insert(normalised({keyOf(t), keyOf(t + 1), keyOf(t + 2)}));
        ASSERT_LT(std::max({indices[t], indices[t + 1], indices[t + 2]}), g.vertexCount);
        got.insert(normalised({vertexKeys[indices[t]], vertexKeys[indices[t + 1]], vertexKeys[indices[t + 2]]}));
    }
    EXPECT_TRUE(got == expected);

    // Vertices are numbered in order of first use.
    std::uint32_t next = 0;
    for (std::uint32_t i : indices)
    {
        // next is the number of vertices met so far. An index may name one of those or be exactly
        // next, which then counts up: 0, 1, 2, 0, 2, 3 ends at 4, while 0, 2 fails at the second
        // index.
        ASSERT_LE(i, next);
        next += i == next;
    }
    EXPECT_EQ(next, g.vertexCount);

    // The shadow indices draw the same position triangles, one index per distinct position.
    const auto shadow = f.device.Of(g.shadowIndexBuffer).As<std::uint32_t>();
    ASSERT_EQ(shadow.size(), indices.size());
    auto positionOf = [&](std::uint32_t i) {
        const auto v = f.PlanarVertex(g, i);
        return std::array<float, 3>{v[0], v[1], v[2]};
    };
    std::map<std::array<float, 3>, std::set<std::uint32_t>> byPosition;
    std::multiset<std::array<std::array<float, 3>, 3>> drawn, shadowed;
    for (std::size_t t = 0; t < indices.size(); t += 3)
    {
        std::array<std::array<float, 3>, 3> a{positionOf(indices[t]), positionOf(indices[t + 1]),
                                              positionOf(indices[t + 2])};
        std::array<std::array<float, 3>, 3> b{positionOf(shadow[t]), positionOf(shadow[t + 1]),
                                              positionOf(shadow[t + 2])};
        // Sorting the three positions drops their order, so this compares which positions a
        // triangle covers, not its winding.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        drawn.insert(a);
        shadowed.insert(b);
        for (std::size_t k = 0; k < 3; ++k)
            byPosition[positionOf(shadow[t + k])].insert(shadow[t + k]);
    }
    EXPECT_TRUE(drawn == shadowed);
    for (const auto& [position, used] : byPosition)
        EXPECT_EQ(used.size(), 1u);
    // 450 positions against 486 vertices: the two vertices at a doubled corner of the middle
    // column share one shadow index.
    EXPECT_EQ(byPosition.size(), std::size_t(25 * 18));
}

TEST(GxBodyGeometry, WideSegmentsCarryTheOtherEndInTheirOrder)
{
    Corners c;
    c.Add(P(0, 0));
    c.Add(P(1, 0));
    c.Add(P(0, 1));
    c.edges = {0, 1};
    const Vector3f a = P(5, 6, 7);
    const Vector3f b = P(-1, -2, -3);
    c.lines = {{a, b, {}}};
    Fixture f;
    const Geometry& g = f.Build(c.View());
    const auto wideLine = f.device.Of(g.wideLineBuffer).As<BodyRenderer::WideLineVertex>();
    const auto wideEdge = f.device.Of(g.wideEdgeBuffer).As<BodyRenderer::WideLineVertex>();
    const auto lines = f.device.Of(g.lineBuffer).As<Vector3f>();
    ASSERT_EQ(wideLine.size(), 6u);
    ASSERT_EQ(wideEdge.size(), 6u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], a);
    EXPECT_EQ(lines[1], b);
    // A segment's six vertices run start, end, end, end, start, start. Each one also holds the
    // opposite end, so both ends are at hand when a single vertex is processed.
    const bool startsAtP[6] = {true, false, false, false, true, true};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(wideLine[k].position, startsAtP[k] ? a : b) << k;
        EXPECT_EQ(wideLine[k].otherEnd, startsAtP[k] ? b : a) << k;
        EXPECT_EQ(wideEdge[k].position, startsAtP[k] ? P(0, 0) : P(1, 0)) << k;
        EXPECT_EQ(wideEdge[k].otherEnd, startsAtP[k] ? P(1, 0) : P(0, 0)) << k;
    }
    EXPECT_TRUE(f.device.Of(g.wideLineBuffer).format.IsSameLayout(f.bodies.GetWideLineFormat()));
    EXPECT_TRUE(f.device.Of(g.lineBuffer).format.IsSameLayout(f.bodies.GetLineFormat()));
}

TEST(GxBodyGeometry, TheFourVertexFormats)
{
    BodyRenderer bodies;
    // The formats are filled in without a device, so null is enough here.
    bodies.Setup(nullptr);
    struct Case
    {
        const VertexFormat& format;
        std::vector<std::vector<VertexFormat::Attribute>> streams;
        std::vector<std::uint32_t> strides;
    };
    // The strides match the vertices the other tests read: 12 + 12 + 8 = 32 bytes for a body
    // vertex in three streams, 28 for a particle vertex of position, normal and one value in a
    // single stream, 24 for the two points of a wide line vertex.
    const Case cases[] = {
        {bodies.GetBodyFormat(), {{{0, 3, 0, 0}}, {{0, 3, 1, 0}}, {{0, 2, 2, 0}}}, {12, 12, 8}},
        {bodies.GetParticleFormat(), {{{0, 3, 0, 0}, {0, 3, 1, 12}, {0, 1, 3, 24}}}, {28}},
        {bodies.GetLineFormat(), {{{0, 3, 0, 0}}}, {12}},
        {bodies.GetWideLineFormat(), {{{0, 3, 0, 0}, {0, 3, 1, 12}}}, {24}},
    };
    for (const Case& c : cases)
    {
        VertexFormat expected;
        for (std::size_t s = 0; s < c.streams.size(); ++s)
        {
            expected.attributeCounts[s] = std::int32_t(c.streams[s].size());
            for (std::size_t a = 0; a < c.streams[s].size(); ++a)
                expected.attributes[s][a] = c.streams[s][a];
            expected.strides[s] = c.strides[s];
        }
        EXPECT_TRUE(c.format.IsSameLayout(expected));
        EXPECT_EQ(c.format.hash, expected.UpdateHash()) << "the hash is taken after the attributes";
    }
}

TEST(GxBodyGeometry, BadModelsGiveNullOrPartialBuffersAndNoReadPastTheirArrays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Corners corners;
        // Counts larger than the arrays hold (a model that lies about its size); 0: the arrays' own.
        std::uint32_t cornerCount = 0, edgeCount = 0, lineCount = 0;
        bool triangles;
        std::uint32_t vertices, indices, edgeVertices, lineVertices;
    };
    auto triangle = [](Vector3f a, Vector3f b, Vector3f c) {
        Corners k;
        k.Add(a);
        k.Add(b);
        k.Add(c);
        return k;
    };
    std::vector<Case> cases;
    // NaN and infinity are carried through: the three corners differ in their bytes, so none weld
    // and none are dropped.
    cases.push_back({"NaN positions", triangle(P(nan, 0), P(1, nan), P(0, 1)), 0, 0, 0, true, 3, 3, 0, 0});
    cases.push_back({"infinite positions", triangle(P(inf, 0), P(-inf, 0), P(0, inf)), 0, 0, 0, true, 3, 3, 0, 0});
    {
        Corners k = triangle(P(0, 0), P(1, 0), P(0, 1));
        k.Add(P(2, 2));
        // Four corners hold one whole triangle; the fourth is left out and makes no vertex.
        cases.push_back({"a corner count that is no multiple of 3", k, 0, 0, 0, true, 3, 3, 0, 0});
    }
    {
        Corners k = triangle(P(0, 0), P(1, 0), P(0, 1));
        k.edges = {0, 1, 1, 3};
        // Index 3 is one past the three corners. The whole edge buffer is given up, the good edge
        // from 0 to 1 included, and the triangle is kept.
        cases.push_back({"an edge index past the corners", k, 0, 0, 0, true, 3, 3, 0, 0});
    }
    {
        Corners k;
        k.edges = {0, 1};
        cases.push_back({"edges without triangles", k, 0, 0, 0, false, 0, 0, 0, 0});
    }
    // Byte sizes past 32 bits: nothing is made and nothing is read.
    cases.push_back({"corners whose bytes pass 32 bits", triangle(P(0, 0), P(1, 0), P(0, 1)), 0x08000001u * 3, 0, 0,
                     false, 0, 0, 0, 0});
    {
        Corners k;
        k.lines = {{P(0, 0), P(1, 1), {}}};
        // A thin line takes 2 x 12 = 24 bytes and would still fit, but a wide one takes 6 x 24 =
        // 144, and 33554432 x 144 passes 4294967296. No thin vertices are expected either.
        cases.push_back({"lines whose bytes pass 32 bits", k, 0, 0, 0x02000000u, false, 0, 0, 0, 0});
    }
    {
        Corners k = triangle(P(0, 0), P(1, 0), P(0, 1));
        k.edges = {0, 1};
        cases.push_back({"edges whose bytes pass 32 bits", k, 0, 0x20000000u, 0, true, 3, 3, 0, 0});
    }
    for (const Case& c : cases)
    {
        Fixture f;
        Mesh mesh = c.corners.View();
        // The claimed count replaces the real one while the arrays keep their size. For the
        // corners, 0x08000001 x 3 vertices of 32 bytes are 0x300000060 bytes, which cut to 32 bits
        // is 96, just the size of the three real corners; a size worked out in 32 bits would look
        // right.
        if (c.cornerCount)
            mesh.cornerCount = c.cornerCount;
        if (c.edgeCount)
            mesh.edgeIndexCount = c.edgeCount;
        if (c.lineCount)
            mesh.lineCount = c.lineCount;
        const Geometry& g = f.Build(mesh);
        EXPECT_EQ(g.hasTriangleStreams, c.triangles) << c.name;
        EXPECT_EQ(g.vertexCount, c.vertices) << c.name;
        EXPECT_EQ(g.indexCount, c.indices) << c.name;
        EXPECT_EQ(g.edgeVertexCount, c.edgeVertices) << c.name;
        EXPECT_EQ(g.edgeBuffer == nullptr, c.edgeVertices == 0) << c.name;
        EXPECT_EQ(g.lineVertexCount, c.lineVertices) << c.name;
        EXPECT_EQ(g.vertexBuffer != nullptr, c.vertices > 0) << c.name;
        if (g.vertexBuffer)
        {
            // The values travel as they are, bit for bit.
            for (std::uint32_t i = 0; i < 3; ++i)
            {
                // Vertices may stand in another order than the corners, so each is looked for
                // among all of them. memcmp finds a NaN equal to its own copy, which == would not.
                bool found = false;
                const auto v = f.PlanarVertex(g, i);
                for (const Vector3f& p : c.corners.positions)
                    found = found || std::memcmp(&p, v.data(), 12) == 0;
                EXPECT_TRUE(found) << c.name << " " << i;
            }
        }
    }
}

TEST(GxBodyGeometry, RefusedBuffersStayNullAndTheBuildStillSucceeds)
{
    Corners c;
    c.Add(P(0, 0));
    c.Add(P(1, 0));
    c.Add(P(0, 1));
    c.edges = {0, 1};
    c.lines = {{P(0, 0), P(1, 1), {}}};
    struct Case
    {
        const char* name;
        bool refuseVertices;
        bool refuseIndices;
    };
    const Case cases[] = {{"vertex buffers refused", true, false}, {"index buffers refused", false, true}};
    for (const Case& k : cases)
    {
        Fixture f;
        // The refusal starts after the fixture has set the renderer up. Build expects success in
        // both cases, so a refused buffer must show only as a null pointer.
        f.device.refuseVertexBuffers = k.refuseVertices;
        f.device.refuseIndexBuffers = k.refuseIndices;
        const Geometry& g = f.Build(c.View());
        EXPECT_EQ(g.vertexBuffer == nullptr, k.refuseVertices) << k.name;
        EXPECT_EQ(g.edgeBuffer == nullptr, k.refuseVertices) << k.name;
        EXPECT_EQ(g.lineBuffer == nullptr, k.refuseVertices) << k.name;
        EXPECT_EQ(g.indexBuffer == nullptr, k.refuseIndices) << k.name;
        EXPECT_EQ(g.shadowIndexBuffer == nullptr, k.refuseIndices) << k.name;
        // The counts are those of the model: the draws skip what is null.
        EXPECT_EQ(g.vertexCount, 3u) << k.name;
        EXPECT_EQ(g.indexCount, 3u) << k.name;
        EXPECT_EQ(g.edgeVertexCount, 2u) << k.name;
    }
}

// A model of one triangle, shifted by x so that two models can differ. EdgeBits is set so that the
// model has edges, which the buffer counts of the sharing test rely on.
Core::Types::Ref<Model::Base::BodyModel> Triangle(float x)
{
    Core::Types::Ref<Model::Base::BodyModelBuilder> builder(new Model::Base::BodyModelBuilder(nullptr));
    Model::Base::BodyModel::TexturedPolygon polygon;
    polygon.Positions[0] = P(x, 0);
    polygon.Positions[1] = P(x + 1, 0);
    polygon.Positions[2] = P(x, 1);
    for (auto& n : polygon.Normals)
        n = {0, 0, 1};
    polygon.EdgeBits = 7;
    builder->AddTriangle(polygon);
    return builder->Build();
}

TEST(GxBodyGeometry, BodiesOfOneModelHashShareOneRecordUntilTheLastRelease)
{
    TestSupport::BufferCapture device;
    BodyRenderer bodies;
    bodies.Setup(&device);
    const auto model = Triangle(0);
    ASSERT_TRUE(model);
    // stored and sameHash are two objects with the hash 77, so first and second share a record by
    // hash and not by being the same stored object; 78 keeps third apart.
    Core::Types::Ref<Model::Base::StoredBodyModel> stored(new Model::Base::StoredBodyModel(nullptr, 77, model));
    Core::Types::Ref<Model::Base::StoredBodyModel> sameHash(new Model::Base::StoredBodyModel(nullptr, 77, model));
    Core::Types::Ref<Model::Base::StoredBodyModel> other(new Model::Base::StoredBodyModel(nullptr, 78, Triangle(5)));
    Model::Base::Body first(nullptr), second(nullptr), third(nullptr), none(nullptr);
    *first.BodyModel.GetValuePointer() = stored;
    *second.BodyModel.GetValuePointer() = sameHash;
    *third.BodyModel.GetValuePointer() = other;

    EXPECT_EQ(bodies.GetGeometry(none), nullptr) << "no stored model, no geometry";
    Geometry* a = bodies.GetGeometry(first);
    Geometry* b = bodies.GetGeometry(second);
    Geometry* c = bodies.GetGeometry(third);
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->useCount, 2);
    EXPECT_EQ(a->registered, 1);
    EXPECT_EQ(a->modelHash, 77);
    EXPECT_EQ(bodies.GetCachedGeometryCount(), 2u);
    const int buffersOfTwo = device.liveVertexBuffers;
    EXPECT_EQ(buffersOfTwo, 2 * 3) << "each model: Body, Body Edge, Body Polygon Line Width";

    // The first release only lowers the use count from 2 to 1: the record stays in the cache and
    // no buffer goes.
    bodies.ReleaseGeometry(a);
    EXPECT_EQ(bodies.FindCachedGeometry(77), a);
    EXPECT_EQ(device.liveVertexBuffers, buffersOfTwo);
    // The last use ends here, which drops the record and its buffers; a and b must not be read
    // through afterwards. Three of the six vertex buffers are left, those of the model with hash
    // 78.
    bodies.ReleaseGeometry(b);
    EXPECT_EQ(bodies.FindCachedGeometry(77), nullptr);
    EXPECT_EQ(device.liveVertexBuffers, 3);
    EXPECT_TRUE(device.indexBuffers.size() == 2u) << "the other model's two index buffers";

    // A later request builds the model again.
    Geometry* again = bodies.GetGeometry(first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->useCount, 1);
    EXPECT_EQ(device.liveVertexBuffers, 6);
    bodies.ReleaseGeometry(again);
    bodies.ReleaseGeometry(c);
    EXPECT_EQ(device.liveVertexBuffers, 0);
    EXPECT_TRUE(device.indexBuffers.empty());
    EXPECT_EQ(bodies.GetCachedGeometryCount(), 0u);
}

TEST(GxBodyGeometry, TheLastReleaseNeverWaitsForTheDeviceLock)
{
    // Instance removal runs on the document thread while the rendering thread may hold the device lock and wait
    // for the document: the release hands the GPU objects to the device and returns.
    TestSupport::BufferCapture device;
    BodyRenderer bodies;
    bodies.Setup(&device);
    Core::Types::Ref<Model::Base::StoredBodyModel> stored(new Model::Base::StoredBodyModel(nullptr, 5, Triangle(0)));
    Model::Base::Body body(nullptr);
    *body.BodyModel.GetValuePointer() = stored;
    Geometry* geometry = bodies.GetGeometry(body);
    ASSERT_NE(geometry, nullptr);
    Platform::Gpu::Device& gpu = *device.nullDevice.device;
    std::promise<void> locked, done;
    std::thread renderer([&] {
        Platform::Gpu::ContextLock lock(gpu);
        locked.set_value();
        done.get_future().wait_for(std::chrono::seconds(10));
    });
    // Without this wait the release could run before the lock is taken and pass without proving
    // anything.
    locked.get_future().wait();
    auto release = std::async(std::launch::async, [&] { bodies.ReleaseGeometry(geometry); });
    // Five seconds are well inside the ten the lock is held at most, so a release that needs the
    // lock is still not ready here.
    const bool returned = release.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Set whatever the outcome: it lets the other thread give up the lock, so the join and the
    // wait below can finish.
    done.set_value();
    renderer.join();
    release.wait();
    EXPECT_TRUE(returned) << "the release waited for the lock";
    EXPECT_EQ(bodies.GetCachedGeometryCount(), 0u);
    EXPECT_EQ(device.liveVertexBuffers, 0);
}

// The order of the members matters: the command buffer comes from the device and the encoder is
// built on the command buffer. Commands are recorded during the whole test and committed only in
// the destructor, so Uploads lists those of all updates so far, not just of the last.
struct Particles
{
    Particles() : commands(device.nullDevice->AcquireCommandBuffer()), encoder(commands)
    {
        bodies.Setup(&device);
        context.viewDirection = {0, 0, -1};
        context.upVector = {0, 1, 0};
    }
    ~Particles()
    {
        bodies.ReleaseParticleGeometry(water);
        commands->Commit();
    }
    void Update(std::uint32_t n)
    {
        // assign may move the array, so the pointer and the count are handed over again on each
        // update.
        states.assign(n, {1, 2, 3, 0.5f, 0.75f});
        water.particles = states.data();
        water.count = n;
        bodies.UpdateParticleGeometry(water, encoder, context);
    }
    std::vector<std::int32_t> Uploads() const
    {
        std::vector<std::int32_t> sizes;
        for (const CommandBufferCommand* command : commands->GetCommands())
            if (command->kind == CommandSetVertexBufferData)
                sizes.push_back(static_cast<const SetVertexBufferDataCommand*>(command)->size);
        return sizes;
    }

    TestSupport::BufferCapture device;
    BodyRenderer bodies;
    CommandBuffer* commands;
    RenderCommandEncoder encoder;
    RenderingContext context{0, 0, 100, 100, 1.0f, 1.0f};
    std::vector<Model::RealTime::WaterSource::ParticleState> states;
    BodyRenderer::WaterParticles water;
};

TEST(GxBodyGeometry, ParticleBuffersGrowByPowersOfTwoAndOtherwiseUpload)
{
    Particles p;
    p.Update(0);
    EXPECT_EQ(p.water.geometry, nullptr) << "no particles, no geometry";

    struct Step
    {
        std::uint32_t particles;
        std::uint32_t vertexCount;
        std::uint32_t capacity;
        std::size_t buffersMade; // so far
        std::vector<std::int32_t> uploads;
    };
    // A particle is a quad of 6 vertices and the capacity is the next power of two: 6 gives 8, 12
    // gives 16. Growing makes a new buffer and records no upload. A need that fits keeps the
    // buffer and uploads 28 bytes a vertex, 6 x 28 = 168 for one particle; zero particles upload
    // nothing and keep the geometry.
    const Step steps[] = {
        {1, 6, 8, 1, {}},
        {2, 12, 16, 2, {}},
        {1, 6, 16, 2, {6 * 28}},
        {0, 0, 16, 2, {6 * 28}},
        {2, 12, 16, 2, {6 * 28, 12 * 28}},
    };
    for (const Step& s : steps)
    {
        p.Update(s.particles);
        ASSERT_NE(p.water.geometry, nullptr) << s.particles;
        const Geometry& g = *p.water.geometry;
        EXPECT_EQ(g.registered, 0);
        EXPECT_FALSE(g.hasTriangleStreams);
        EXPECT_EQ(g.vertexCount, s.vertexCount) << s.particles;
        EXPECT_EQ(g.vertexCapacity, s.capacity) << s.particles;
        EXPECT_EQ(p.device.vertexBufferSizes.size(), s.buffersMade) << s.particles;
        // 224 is 8 x 28 and 448 is 16 x 28: the buffer is sized by capacity, not by the vertices
        // in use.
        EXPECT_EQ(p.device.vertexBufferSizes.back(), s.buffersMade == 1 ? 224u : 448u);
        EXPECT_EQ(p.Uploads(), s.uploads) << s.particles;
        ASSERT_NE(g.vertexBuffer, nullptr);
        EXPECT_EQ(p.device.Of(g.vertexBuffer).name, "Dynamic Body");
        EXPECT_EQ(p.device.Of(g.vertexBuffer).usage, UsageDynamic);
        EXPECT_EQ(p.device.liveVertexBuffers, 1) << "a grown buffer replaces the old one";
    }
}

TEST(GxBodyGeometry, ParticleQuadsFaceTheCamera)
{
    Particles p;
    p.Update(1);
    ASSERT_NE(p.water.geometry, nullptr);
    // Looking down -z with y up: the side is +x, the facing normal -z; particle (1, 2, 3) of size 0.5.
    const auto vertices = p.device.Of(p.water.geometry->vertexBuffer).As<BodyRenderer::ParticleVertex>();
    ASSERT_EQ(vertices.size(), 8u);
    // Half the size, 0.25, goes to either side of (1, 2): x from 0.75 to 1.25, y from 1.75 to
    // 2.25. The two triangles share a diagonal, so its two corners come twice.
    const Vector3f expected[6] = {P(0.75f, 2.25f, 3), P(1.25f, 2.25f, 3), P(1.25f, 1.75f, 3),
                                  P(1.25f, 1.75f, 3), P(0.75f, 1.75f, 3), P(0.75f, 2.25f, 3)};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(vertices[k].position, expected[k]) << k;
        EXPECT_EQ(vertices[k].normal, P(0, 0, -1)) << k;
        EXPECT_EQ(vertices[k].value, 0.75f) << k;
    }
    EXPECT_EQ(vertices[6].value, 0.0f) << "the capacity past the particles is zero-filled";
}

} // namespace
