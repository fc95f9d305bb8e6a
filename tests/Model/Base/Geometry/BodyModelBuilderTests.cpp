/*
 * Checks the corners, normals, texture coordinates and edge flags that a BodyModelBuilder produces
 * for boxes, triangles, quads, grids, pipes and copied models or meshes. The tests fill a builder,
 * setting its Transformation before the shapes it is to move, call Build and read the flat arrays
 * of the resulting model. In those arrays triangle t owns corners 3t to 3t+2, and flag 3t+k tells
 * whether the side from corner k to the next corner is shown. The first pipe tests check simple
 * shapes by hand-worked numbers, a later one compares corners and normals with an independent
 * per-vertex calculation. The last ones check the triangle count and that pipes sharing a builder
 * equal the same pipes built alone.
 */
#include "Model/Base/Geometry/BodyModelBuilder.h"

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModel;
using Model::Base::BodyModelBuilder;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;

// Compares each component on its own with an absolute tolerance, so a failure names the component
// that is off. Values well above 1 need a larger tolerance or ExpectRelativelyNear.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Copies the flags into a standard vector, so that a whole model's flags can be compared with a
// literal list in one expectation.
std::vector<bool> Flags(const BodyModel& model)
{
    return std::vector<bool>(model.GetEdgeFlags().begin(), model.GetEdgeFlags().end());
}

// The normals are +z whatever the corners are, so callers pass corners in an xy plane that run
// counterclockwise seen from +z. The u coordinate is the corner's number, which lets a test see
// where a corner went after a swap.
BodyModel::TexturedPolygon Triangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, std::uint8_t bits)
{
    BodyModel::TexturedPolygon p;
    p.Positions[0] = a;
    p.Positions[1] = b;
    p.Positions[2] = c;
    for (int k = 0; k < 3; ++k)
    {
        p.Normals[k] = Vector3f(0, 0, 1);
        p.TextureCoordinates[k] = Vector2f(float(k), 0);
    }
    // Bit k shows the side from corner k to corner k+1, and bit 2 the side back to corner 0; 7
    // shows all three.
    p.EdgeBits = bits;
    return p;
}

// The outward unit normal of every triangle, from its corners.
Vector3f FaceNormal(const BodyModel& model, std::uint32_t t)
{
    // The sign comes from the winding alone: (0,0,0), (1,0,0), (0,1,0) gives +z, and swapping the
    // last two corners gives -z. Comparing it with the stored normals therefore checks the corner
    // order too.
    const auto& p = model.GetPositions();
    return (p[3 * t + 1] - p[3 * t]).Cross(p[3 * t + 2] - p[3 * t]).GetNormalized();
}

} // namespace

TEST(BodyModelBuilderTests, BoxHasTwelveTrianglesWoundAlikeAroundTheOrigin)
{
    BodyModelBuilder builder(nullptr);
    builder.AddBox(Vector3f(2, 4, 6));
    Ref<BodyModel> box = builder.Build();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->TriangleCount(), 12u);
    ASSERT_EQ(box->GetPolygonBlocks().Count(), 1u);
    EXPECT_EQ(box->GetPolygonBlocks()[0].PolygonCount, 12u);
    EXPECT_EQ(box->GetCenter(), Vector3f());
    // The radius is half the space diagonal: sqrt(56) / 2, about 3.74.
    EXPECT_FLOAT_EQ(box->GetRadius(), std::sqrt(4.0f + 16.0f + 36.0f) / 2);
    // Every triangle is wound the same way (its flat normal points to the box's centre), each face's two triangles
    // share their normal, and the six faces lie across +-x, +-y and +-z.
    std::set<std::tuple<int, int, int>> faces;
    for (std::uint32_t t = 0; t < 12; ++t)
    {
        const Vector3f n = FaceNormal(*box, t);
        ExpectNear(box->GetNormals()[3 * t], n);
        const Vector3f centre =
            (box->GetPositions()[3 * t] + box->GetPositions()[3 * t + 1] + box->GetPositions()[3 * t + 2]) / 3.0f;
        EXPECT_LT(n.Dot(centre), 0.0f) << t;
        // Rounding to integers removes float noise, so the two triangles of a face give the same
        // key and twelve triangles shrink to six entries.
        faces.insert({int(std::lround(n.x)), int(std::lround(n.y)), int(std::lround(n.z))});
        // Edge bits 3: the diagonal back to the first corner is hidden.
        EXPECT_TRUE(box->GetEdgeFlags()[3 * t] && box->GetEdgeFlags()[3 * t + 1] && !box->GetEdgeFlags()[3 * t + 2]);
    }
    EXPECT_EQ(faces.size(), 6u);
    // Top face texture coordinates span width and depth.
    EXPECT_EQ(box->GetTextureCoordinates()[0], Vector2f(0, 6));
    // The coordinates are lengths, not fractions: the box is 2 wide in x and 6 deep in z, so they
    // run to 2 and 6 rather than to 1.
    EXPECT_EQ(box->GetTextureCoordinates()[1], Vector2f(2, 6));
    // Two shown sides for each of 12 triangles, with two indices a side, make 48. Each of the
    // box's 12 edges is thus listed twice, once by each face that meets there.
    EXPECT_EQ(box->GetEdgeIndices().Count(), 48u);
}

// A box with no extent along an axis must give a single face of two triangles, not two faces lying
// in the same plane. A box of size zero still adds its two triangles, with the default normal.
TEST(BodyModelBuilderTests, FlatBoxesMakeOneFace)
{
    struct Case
    {
        Vector3f size;
        Vector3f normal;
        // The coordinate that is 0 at every corner.
        int axis;
    };
    const Case cases[] = {
        {Vector3f(0, 1, 1), Vector3f(1, 0, 0), 0},
        {Vector3f(1, 0, 1), Vector3f(0, -1, 0), 1},
        {Vector3f(1, 1, 0), Vector3f(0, 0, -1), 2},
        {Vector3f(0, 0, 0), Vector3f(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size.x << " " << c.size.y << " " << c.size.z);
        BodyModelBuilder builder(nullptr);
        builder.AddBox(c.size);
        Ref<BodyModel> face = builder.Build();
        ASSERT_EQ(face->TriangleCount(), 2u);
        // The component is picked by counting on from x, which relies on x, y and z following each
        // other in Vector3f.
        for (const Vector3f& p : face->GetPositions())
            EXPECT_EQ((&p.x)[c.axis], 0.0f);
        for (std::uint32_t t = 0; t < 2; ++t)
            EXPECT_EQ(face->GetNormals()[3 * t], c.normal);
    }
}

// Scaling by -1 along x would turn the triangle's winding round, so the builder has to swap
// corners 1 and 2. Old corner 1, moved to (-1,0,0), ends up last and old corner 2 comes second.
TEST(BodyModelBuilderTests, MirroringTransformationSwapsCornersAndMovesEdgeBits)
{
    // After the swap old side 0 is walked backwards as the new side 2 and old side 2 as the new
    // side 0, while side 1 stays in the middle. So bits 1 become the flags of bits 4 and the
    // reverse, and bits 2 and 7 keep theirs.
    const std::pair<std::uint8_t, std::vector<bool>> cases[] = {
        {1, {false, false, true}}, {4, {true, false, false}}, {2, {false, true, false}}, {7, {true, true, true}}};
    for (const auto& [bits, flags] : cases)
    {
        SCOPED_TRACE(int(bits));
        BodyModelBuilder builder(nullptr);
        builder.Transformation = Matrix4f::Scaling(-1, 1, 1);
        builder.AddTriangle(Triangle(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), bits));
        Ref<BodyModel> model = builder.Build();
        ASSERT_EQ(model->TriangleCount(), 1u);
        EXPECT_EQ(model->GetPositions()[1], Vector3f(0, 1, 0));
        EXPECT_EQ(model->GetPositions()[2], Vector3f(-1, 0, 0));
        // A u of 2 marks old corner 2: the texture coordinates must move together with the
        // positions.
        EXPECT_EQ(model->GetTextureCoordinates()[1], Vector2f(2, 0));
        EXPECT_EQ(Flags(*model), flags);
        // The winding keeps the face towards +z, as the normals say.
        EXPECT_EQ(FaceNormal(*model, 0), Vector3f(0, 0, 1));
    }
}

TEST(BodyModelBuilderTests, TransformationAppliesToTrianglesButNotToAssemblyData)
{
    BodyModelBuilder builder(nullptr);
    // The right-hand factor acts first: (1,0,0) is turned to (0,0,-1) and then moved to (5,0,-1).
    // In the other order it would be moved to (6,0,0) and end at (0,0,-6).
    builder.Transformation = Matrix4f::Translation(5, 0, 0) * Matrix4f::RotationY(Pi / 2);
    builder.AddTriangle(Triangle(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), 7));
    builder.SetAnchor(Vector3f(1, 2, 3));
    // The return value is the index of the new point, counted from 0 in the order of the calls.
    EXPECT_EQ(builder.AddAssemblyPoint(Vector3f(1, 0, 0), Vector3f(1, 0, 0)), 0u);
    EXPECT_EQ(builder.AddAssemblyPoint(Vector3f(2, 0, 0), Vector3f(-1, 0, 0)), 1u);
    builder.AddAssemblyLine(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    Ref<BodyModel> model = builder.Build();
    // RotationY turns +x to -z; the normal +z turns to +x and stays of length 1.
    ExpectNear(model->GetPositions()[1], Vector3f(5, 0, -1));
    ExpectNear(model->GetNormals()[0], Vector3f(1, 0, 0));
    // The anchor and the assembly data come back exactly as they were given, although the
    // transformation was already set when they were added.
    EXPECT_EQ(model->GetAnchor(), Vector3f(1, 2, 3));
    ASSERT_EQ(model->GetAssemblyPoints().Count(), 2u);
    EXPECT_EQ(model->GetAssemblyPoints()[1].Position, Vector3f(2, 0, 0));
    ASSERT_EQ(model->GetAssemblyLines().Count(), 1u);
    EXPECT_EQ(model->GetAssemblyLines()[0].End, Vector3f(0, 0, 1));
}

// A quad p0 to p3 becomes the triangles (p0, p1, p2) and (p2, p3, p0), so the diagonal is side 2
// of both and its flag stays false whatever the quad's bits are.
TEST(BodyModelBuilderTests, QuadsHideTheirDiagonal)
{
    BodyModelBuilder builder(nullptr);
    builder.AddQuad(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0), Vector2f(0, 0),
                    Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1), 15);
    builder.AddQuad(Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1), Vector2f(0, 0),
                    Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1), 0b0110);
    const Vector3f square[4] = {Vector3f(0, 0, 2), Vector3f(1, 0, 2), Vector3f(1, 1, 2), Vector3f(0, 1, 2)};
    const Vector2f coordinates[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    // This overload takes no edge bits; the last six flags expected below show that it outlines
    // all four sides.
    builder.AddQuad(square, coordinates);
    Ref<BodyModel> model = builder.Build();
    ASSERT_EQ(model->TriangleCount(), 6u);
    // Quad bits 1 and 2 show p1-p2 (first triangle, edge 1) and p2-p3 (second triangle, edge 0).
    EXPECT_EQ(Flags(*model), (std::vector<bool>{true, true, false, true, true, false, false, true, false, true, false,
                                                false, true, true, false, true, true, false}));
    // Corner 3 opens the second triangle and is p2, not p0. This start is what puts p2-p3 on side
    // 0 and p3-p0 on side 1.
    EXPECT_EQ(model->GetPositions()[3], Vector3f(1, 1, 0));
    EXPECT_EQ(model->GetTextureCoordinates()[4], Vector2f(0, 1));
    EXPECT_EQ(model->GetNormals()[4], Vector3f(0, 0, 1));
}

// Neighbouring cells share a side, so only one of the two may show it. The test counts the shown
// segments, demands that they differ from each other and rules out diagonals; together this means
// that no grid line is missing or doubled.
TEST(BodyModelBuilderTests, GridShowsEveryGridLineOnce)
{
    struct Case
    {
        std::uint32_t countB;
        std::uint32_t countA;
    };
    for (const Case c : {Case{1, 1}, Case{3, 2}, Case{1, 4}, Case{5, 5}})
    {
        SCOPED_TRACE(testing::Message() << c.countB << " x " << c.countA);
        BodyModelBuilder builder(nullptr);
        builder.AddGrid(Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3), c.countB, c.countA);
        Ref<BodyModel> grid = builder.Build();
        ASSERT_EQ(grid->TriangleCount(), 2 * c.countA * c.countB);
        // Unit segments of the grid lines, each shown by exactly one triangle side.
        const std::uint32_t segments = (c.countA + 1) * c.countB + (c.countB + 1) * c.countA;
        // Two indices make one segment. For 3 x 2 cells there are (2+1)*3 + (3+1)*2 = 17 segments
        // and so 34 indices.
        ASSERT_EQ(grid->GetEdgeIndices().Count(), 2 * segments);
        // The keys are exact floats, so a doubled segment is found only if both cells work out
        // their shared corners to equal values.
        std::set<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> seen;
        for (std::uint32_t i = 0; i < grid->GetEdgeIndices().Count(); i += 2)
        {
            Vector3f a = grid->GetPositions()[grid->GetEdgeIndices()[i]];
            Vector3f b = grid->GetPositions()[grid->GetEdgeIndices()[i + 1]];
            auto ka = std::make_tuple(a.x, a.y, a.z);
            auto kb = std::make_tuple(b.x, b.y, b.z);
            // The two triangles at a side may run along it in opposite directions; sorting the end
            // points gives both the same key.
            if (kb < ka)
                std::swap(ka, kb);
            EXPECT_TRUE(seen.insert({ka, kb}).second) << "segment shown twice";
            // Along a or b only: never a diagonal.
            EXPECT_TRUE(a.y == b.y || a.z == b.z);
        }
        // The centre is the same for every cell count, so the two vectors given to AddGrid are the
        // full sides of the grid and not the step from cell to cell.
        EXPECT_EQ(grid->GetCenter(), Vector3f(1, 1, 1.5f));
        // (P(0,0), P(0,1), P(1,1)): b x a points along -x.
        EXPECT_EQ(grid->GetNormals()[0], Vector3f(-1, 0, 0));
    }
}

TEST(BodyModelBuilderTests, FourSegmentPipeIsASquarePrismWithCornersOnTheAxes)
{
    BodyModelBuilder builder(nullptr);
    // The widths are diameters, so 2 puts the corners at radius 1. The four flags leave out the
    // start cap, leave out the end cap, hide the start rim and hide the end rim; the 4 is the
    // number of segments. The three numbers after it are the start cut, end cut and roll in
    // degrees, and the last flag closes the cut of an open pipe.
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 3), 2, 2, 0, 0, false, false, false, false, 4, 0, 0, 0, false);
    Ref<BodyModel> prism = builder.Build();
    // Per segment two side triangles and two cap triangles.
    ASSERT_EQ(prism->TriangleCount(), 16u);
    for (const Vector3f& p : prism->GetPositions())
    {
        const bool onAxis = std::fabs(p.x) < 1e-6f || std::fabs(p.y) < 1e-6f;
        EXPECT_TRUE(onAxis) << p.x << " " << p.y;
        EXPECT_TRUE(p.z == 0.0f || p.z == 3.0f);
        EXPECT_LE(std::hypot(p.x, p.y), 1.0f + 1e-6f);
    }
    EXPECT_NEAR(prism->GetCenter().z, 1.5f, 1e-6f);
    // The side normal at a ring corner points the way the side faces' flat normals do (towards the axis).
    ExpectNear(prism->GetNormals()[0], Vector3f(-1, 0, 0));
    // Side edges: edge 0 along the axis, the start rim (edge 2) shown; caps show nothing.
    EXPECT_EQ(Flags(*prism)[0], true);
    EXPECT_EQ(Flags(*prism)[2], true);
    // Each segment adds its two side triangles first and then its start and end cap triangles, so
    // flags 6 to 8 belong to the first start cap triangle.
    EXPECT_EQ(Flags(*prism)[6] || Flags(*prism)[7] || Flags(*prism)[8], false);
}

TEST(BodyModelBuilderTests, PipeRimsCanBeHidden)
{
    // Side triangles: (s_k, e_k, s_k+1) shows the axis line and, unless hidden, the start rim (edge 2);
    // (e_k, e_k+1, s_k+1) shows the axis line (edge 1) and, unless hidden, the end rim (edge 0).
    const struct
    {
        bool hideStart;
        bool hideEnd;
        std::vector<bool> flags;
    } cases[] = {
        {false, false, {true, false, true, true, true, false}},
        {true, false, {true, false, false, true, true, false}},
        {false, true, {true, false, true, false, true, false}},
        {true, true, {true, false, false, false, true, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hideStart << c.hideEnd);
        BodyModelBuilder builder(nullptr);
        // With both caps left out, 3 segments give just 6 side triangles, and the first six flags
        // are those of the first segment.
        builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1, 1, 0, 0, true, true, c.hideStart, c.hideEnd, 3, 0, 0,
                        0, false);
        Ref<BodyModel> pipe = builder.Build();
        ASSERT_EQ(pipe->TriangleCount(), 6u);
        const std::vector<bool> all = Flags(*pipe);
        EXPECT_EQ(std::vector<bool>(all.begin(), all.begin() + 6), c.flags);
    }
}

// Without a roll the four corners lie on the axes. A roll of 45 degrees moves them to (+-0.707,
// +-0.707), which makes the side faces parallel to the x and y axes.
TEST(BodyModelBuilderTests, RolledPipeHasFacesParallelToTheAxes)
{
    BodyModelBuilder builder(nullptr);
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 3), 2, 2, 0, 0, true, true, false, false, 4, 0, 0, 45, false);
    Ref<BodyModel> prism = builder.Build();
    ASSERT_EQ(prism->TriangleCount(), 8u);
    const float c = std::sqrt(0.5f);
    for (const Vector3f& p : prism->GetPositions())
    {
        EXPECT_NEAR(std::fabs(p.x), c, 1e-6f);
        EXPECT_NEAR(std::fabs(p.y), c, 1e-6f);
    }
    for (std::uint32_t t = 0; t < 8; ++t)
    {
        const Vector3f n = FaceNormal(*prism, t);
        // For a unit normal without a z part the sum is 1 only along x or y; a diagonal normal
        // would give about 1.41.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y), 1.0f, 1e-5f) << t;
        EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    }
}

TEST(BodyModelBuilderTests, HalfOpenPipeIsClosedByItsCutFace)
{
    BodyModelBuilder builder(nullptr);
    // An open fraction of 0.5 keeps the arc from 0 to 180 degrees. The 8 segments all go into that
    // arc, 22.5 degrees each, rather than half of them being dropped.
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 2), 2, 2, 0.5f, 0, true, true, false, false, 8, 0, 0, 0, true);
    Ref<BodyModel> half = builder.Build();
    // 8 segments of two side triangles, and two cut faces of two triangles each (at 0 and at 180 degrees).
    ASSERT_EQ(half->TriangleCount(), 20u);
    for (const Vector3f& p : half->GetPositions())
        EXPECT_GE(p.y, -1e-6f);
    std::uint32_t cutTriangles = 0;
    for (std::uint32_t t = 0; t < half->TriangleCount(); ++t)
    {
        bool inCutPlane = true;
        // Each side triangle spans one step of the arc and so has a corner off the plane y = 0;
        // only the cut faces have all three corners in it.
        for (int k = 0; k < 3; ++k)
            inCutPlane = inCutPlane && std::fabs(half->GetPositions()[3 * t + k].y) < 1e-6f;
        if (inCutPlane)
        {
            ++cutTriangles;
            // The expected sign is taken from the winding, so the stored normal must agree with
            // the corner order on both cut faces.
            ExpectNear(half->GetNormals()[3 * t], Vector3f(0, FaceNormal(*half, t).y > 0 ? 1.0f : -1.0f, 0));
        }
    }
    EXPECT_EQ(cutTriangles, 4u);
}

TEST(BodyModelBuilderTests, PipeAlongMinusZIsTurnedAboutY)
{
    BodyModelBuilder builder(nullptr);
    // This direction is opposite to z, so the cross product of the two is zero and gives no axis
    // to turn about. The y axis is used instead; a half turn about x would leave the first corner
    // at x = 1.5 instead of 0.5.
    builder.AddPipe(Vector3f(1, 2, 3), Vector3f(1, 2, 1), 1, 1, 0, 0, true, true, false, false, 4, 0, 0, 0, false);
    Ref<BodyModel> pipe = builder.Build();
    ASSERT_EQ(pipe->TriangleCount(), 8u);
    // The first start-ring corner (r, 0, 0) turns by pi about y to (-r, 0, 0), the far ring lies at z = 1.
    ExpectNear(pipe->GetPositions()[0], Vector3f(0.5f, 2, 3));
    ExpectNear(pipe->GetPositions()[1], Vector3f(0.5f, 2, 1));
    ExpectNear(pipe->GetCenter(), Vector3f(1, 2, 2));
}

TEST(BodyModelBuilderTests, PipeAlongXIsAlignedWithIt)
{
    BodyModelBuilder builder(nullptr);
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(4, 0, 0), 1, 3, 0, 0, false, false, false, false, 16, 0, 0, 0, false);
    Ref<BodyModel> cone = builder.Build();
    ASSERT_EQ(cone->TriangleCount(), 64u);
    float maxStart = 0, maxEnd = 0;
    for (const Vector3f& p : cone->GetPositions())
    {
        const float r = std::hypot(p.y, p.z);
        // The corners are sorted into the two ends by x. The cap centres lie on the axis at
        // distance 0, so the largest distance at each end is the ring's radius: 0.5 and 1.5 for
        // the diameters 1 and 3.
        if (std::fabs(p.x) < 1e-5f)
            maxStart = std::max(maxStart, r);
        else
        {
            EXPECT_NEAR(p.x, 4.0f, 1e-5f);
            maxEnd = std::max(maxEnd, r);
        }
    }
    EXPECT_NEAR(maxStart, 0.5f, 1e-5f);
    EXPECT_NEAR(maxEnd, 1.5f, 1e-5f);
}

// Equal end points give no direction and zero segments give no ring. Both calls leave the builder
// usable, and Build still returns a model, one with no triangles.
TEST(BodyModelBuilderTests, PipeWithoutLengthOrSegmentsAddsNothing)
{
    BodyModelBuilder builder(nullptr);
    builder.AddPipe(Vector3f(1, 1, 1), Vector3f(1, 1, 1), 1, 1, 0, 0, false, false, false, false, 8, 0, 0, 0, false);
    builder.AddPipe(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1, 1, 0, 0, false, false, false, false, 0, 0, 0, 0, false);
    EXPECT_EQ(builder.Build()->TriangleCount(), 0u);
}

TEST(BodyModelBuilderTests, ModelsAndMeshesAreAddedWithTheirEdges)
{
    BodyModelBuilder first(nullptr);
    first.AddQuad(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0), Vector2f(0, 0),
                  Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1), 0b1001);
    // The anchor is set only to show further down that AddModel does not take it over.
    first.SetAnchor(Vector3f(9, 9, 9));
    Ref<BodyModel> quad = first.Build();

    Ref<Core::Types::Composite::Mesh> mesh(new Core::Types::Composite::Mesh());
    Core::Types::Composite::Polygon3f polygon;
    polygon.Vertices[0] = Vector3f(0, 0, 5);
    polygon.Vertices[1] = Vector3f(1, 0, 5);
    polygon.Vertices[2] = Vector3f(0, 1, 5);
    polygon.Normals[0] = polygon.Normals[1] = polygon.Normals[2] = Vector3f(0, 0, 1);
    mesh->Polygons.Add(polygon);

    BodyModelBuilder builder(nullptr);
    builder.Transformation = Matrix4f::Translation(0, 0, 1);
    builder.AddModel(*quad);
    builder.AddMesh(mesh);
    Ref<BodyModel> model = builder.Build();
    ASSERT_EQ(model->TriangleCount(), 3u);
    // Quad bits 0b1001 show p0-p1, side 0 of the first triangle, and p3-p0, side 1 of the second.
    // The mesh triangle brings no edge bits and has all three sides shown.
    EXPECT_EQ(Flags(*model), (std::vector<bool>{true, false, false, false, true, false, true, true, true}));
    EXPECT_EQ(model->GetPositions()[0], Vector3f(0, 0, 1));
    EXPECT_EQ(model->GetPositions()[6], Vector3f(0, 0, 6));
    EXPECT_EQ(model->GetTextureCoordinates()[2], Vector2f(1, 1));
    EXPECT_EQ(model->GetTextureCoordinates()[6], Vector2f());
    EXPECT_EQ(model->GetAnchor(), Vector3f());
}

// The constructor's last argument decides whether the anchor and assembly points come along with
// the triangles. With it set, an unchanged copy must even have the same content hash.
TEST(BodyModelBuilderTests, BuilderFromAModelCopiesAllOrOnlyTheTriangles)
{
    BodyModelBuilder source(nullptr);
    source.AddBox(Vector3f(1, 1, 1));
    source.SetAnchor(Vector3f(0, 3, 0));
    source.AddAssemblyPoint(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0));
    Ref<BodyModel> box = source.Build();

    BodyModelBuilder all(nullptr, box, true);
    Ref<BodyModel> copy = all.Build();
    EXPECT_EQ(copy->GetPositions(), box->GetPositions());
    EXPECT_EQ(copy->GetAnchor(), Vector3f(0, 3, 0));
    EXPECT_EQ(copy->GetAssemblyPoints().Count(), 1u);
    EXPECT_EQ(copy->GetContentHash(), box->GetContentHash());

    BodyModelBuilder triangles(nullptr, box, false);
    triangles.AddBox(Vector3f(1, 1, 1));
    Ref<BodyModel> twice = triangles.Build();
    EXPECT_EQ(twice->TriangleCount(), 24u);
    EXPECT_EQ(twice->GetAnchor(), Vector3f());
    EXPECT_EQ(twice->GetAssemblyPoints().Count(), 0u);
    // The added box must extend the polygon block taken from the source model; a block of its own
    // would leave two blocks of 12.
    ASSERT_EQ(twice->GetPolygonBlocks().Count(), 1u);
    EXPECT_EQ(twice->GetPolygonBlocks()[0].PolygonCount, 24u);
}

// Build ends the builder's work. Later additions must be ignored without touching the model
// already handed out, and a second Build returns null.
TEST(BodyModelBuilderTests, NothingIsAddedAfterBuild)
{
    BodyModelBuilder builder(nullptr);
    builder.AddBox(Vector3f(1, 1, 1));
    Ref<BodyModel> box = builder.Build();
    const std::uint32_t hash = box->GetContentHash();
    builder.AddBox(Vector3f(2, 2, 2));
    builder.AddTriangle(Triangle(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), 7));
    builder.SetAnchor(Vector3f(1, 1, 1));
    // Here 0 does not mean that a first point was added; the model's list of points is still empty
    // below.
    EXPECT_EQ(builder.AddAssemblyPoint(Vector3f(), Vector3f()), 0u);
    EXPECT_FALSE(builder.Build());
    EXPECT_EQ(box->TriangleCount(), 12u);
    // The hash is computed afresh and compared with the one read right after Build, so a later
    // change to the hashed content would show.
    EXPECT_EQ(box->ComputeContentHash(), hash);
    EXPECT_EQ(box->GetAnchor(), Vector3f());
    EXPECT_EQ(box->GetAssemblyPoints().Count(), 0u);
}

namespace
{

// A pipe corner worked out on its own, one vertex at a time: roll about z, the right-handed turn that takes z
// onto the direction, the start, then the builder's transformation.
struct PipeReference
{
    Vector3f start, end;
    // d0 and d1 are the diameters at the start and the end. The roll and both cuts are in degrees
    // and are converted to radians where they are used.
    float d0, d1, roll, startCut, endCut;
    // The number of steps round the ring. Corner n falls on corner 0 again, apart from rounding.
    std::uint32_t n;
    Matrix4f transformation;

    Vector3f Orient(Vector3f v) const
    {
        const Vector3f direction = (end - start).GetNormalized();
        // The axis is direction x z, and a positive turn about it would take the direction onto z.
        // The minus sign reverses that: for a pipe along +x, z is carried onto +x.
        const float beta = -direction.AngleTo(Vector3f(0, 0, 1));
        // Close to +z or -z the cross product is too short to give a usable axis, so y takes its
        // place. The turn is then nearly nothing or nearly half a circle.
        const bool turned = std::fabs(beta) > 1e-5f && std::fabs(Pi - std::fabs(beta)) > 1e-5f;
        const Vector3f axis = turned ? direction.Cross(Vector3f(0, 0, 1)) : Vector3f(0, 1, 0);
        const float r = roll * Pi / 180;
        // The roll comes before the turn, while the pipe's axis is still z. Both new components
        // are worked out from the old x and y before v is assigned; a roll of 90 takes (1,0,z) to
        // (0,1,z).
        v = Vector3f(v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r), v.z);
        v.RotateAround(axis, beta, Vector3f());
        return v;
    }
    // Corner k of the start (or end) ring, oriented, before the move to the start and the transformation.
    Vector3f Ring(std::uint32_t k, bool atEnd) const
    {
        const float a = 2 * Pi * float(k) / float(n);
        const float radius = (atEnd ? d1 : d0) / 2;
        const float cut = std::tan((atEnd ? endCut : startCut) * Pi / 180);
        // A cut slants the ring by moving each corner along z in proportion to its x. With
        // diameter 0.3 and a cut of 20 degrees, corner 0 moves by 0.15 * tan(20), about 0.055, and
        // the corner opposite by as much the other way. The shift is made before Orient, so the
        // slant turns with the roll.
        const float z = (atEnd ? (end - start).Length() : 0.0f) + radius * std::cos(a) * cut;
        return Orient(Vector3f(radius * std::cos(a), radius * std::sin(a), z));
    }
    // The start is added before the transformation is applied, so a scaling or mirroring acts on
    // the pipe's place as well as on its shape.
    Vector3f Placed(const Vector3f& p) const { return Matrix4f::TransformPoint(transformation, p + start); }
    // Directions take no translation. They are normalized again because a scaling such as (-1, 2,
    // 1) changes their length.
    Vector3f Turned(const Vector3f& v) const
    {
        return Matrix4f::TransformDirection(transformation, v).GetNormalized();
    }
    Vector3f SideNormal(std::uint32_t k) const
    {
        const float a = 2 * Pi * float(k) / float(n);
        // alpha is the slope of the side, and the normal points to the axis, tilted by it. For
        // diameters 1 and 3 over a length of 4, tan(alpha) is 2/8, so at corner 0 the normal is
        // about (-0.970, 0, 0.243), at right angles to the side line (1, 0, 4).
        const float alpha = std::atan((d1 - d0) / (2 * (end - start).Length()));
        const Vector3f local(-std::cos(alpha) * std::cos(a), -std::cos(alpha) * std::sin(a), std::sin(alpha));
        return Turned(Orient(local));
    }
};

// Float error grows with the size of the coordinates, so the tolerance does too, but it never
// falls below 1e-5.
void ExpectRelativelyNear(const Vector3f& actual, const Vector3f& expected, float scale)
{
    const float tolerance = 1e-5f * std::max(1.0f, scale);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(BodyModelBuilderTests, PipeCornersAndNormalsMatchThePerVertexTurn)
{
    const Matrix4f mirror = Matrix4f::Translation(1, -2, 0.5f) * Matrix4f::Scaling(-1, 2, 1);
    // A sideways step of 2e-5 over a length of 1 is just above the 1e-5 limit in Orient, so these
    // pipes are really turned. The case with 1e-6 over a length of 2 is below the limit and takes
    // the y axis.
    const float nearlyZ = 2e-5f;
    const PipeReference cases[] = {
        {{0, 0, 0}, {0, 0, 3}, 2, 2, 0, 0, 0, 4, Matrix4f()},
        {{1, 2, 3}, {1, 2, 1}, 1, 1, 0, 0, 0, 6, Matrix4f()},
        {{0, 0, 0}, {4, 0, 0}, 1, 3, 0, 0, 0, 16, Matrix4f()},
        {{0, 0, 0}, {0, -2.5f, 0}, 0.05f, 0.05f, 30, 0, 0, 10, Matrix4f()},
        {{0.5f, -1, 2}, {3, 1.5f, -4}, 0.3f, 0.1f, 45, 20, -35, 10, Matrix4f()},
        {{0, 0, 0}, {nearlyZ, 0, 1}, 0.5f, 0.5f, 0, 0, 0, 8, Matrix4f()},
        {{0, 0, 0}, {0, nearlyZ, -1}, 0.5f, 0.5f, 0, 10, 0, 8, Matrix4f()},
        {{0, 0, 0}, {0, 1e-6f, 2}, 0.2f, 0.4f, 90, 0, 0, 5, Matrix4f()},
        {{2, 0, -1}, {-1, 4, 6}, 0.048f, 0.048f, 12, 0, 0, 10, mirror},
        {{-3, 1, 0}, {-3, 1, 5}, 1, 0.5f, 0, 0, 15, 3, mirror},
    };
    for (const PipeReference& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "to " << c.end.x << " " << c.end.y << " " << c.end.z << ", " << c.n
                                        << " segments, roll " << c.roll);
        BodyModelBuilder builder(nullptr);
        builder.Transformation = c.transformation;
        builder.AddPipe(c.start, c.end, c.d0, c.d1, 0, 0, false, false, false, false, c.n, c.startCut, c.endCut,
                        c.roll, false);
        Ref<BodyModel> pipe = builder.Build();
        ASSERT_EQ(pipe->TriangleCount(), 4 * c.n);
        // A negative determinant means that the transformation mirrors; mirror has the factors -1,
        // 2 and 1 and so the determinant -2.
        const bool mirrored = c.transformation.Determinant() < 0;
        const float scale = c.start.Length() + c.end.Length() + c.d0 + c.d1;
        // For the pipe from (0.5,-1,2) to (3,1.5,-4) the length is about 6.96 and the smaller
        // diameter 0.1. That gives a scale near 70 and a tolerance of about 7e-4 for the cap
        // normals.
        const float capScale = (c.end - c.start).Length() / std::min(c.d0, c.d1);
        for (std::uint32_t k = 0; k < c.n; ++k)
        {
            const Vector3f s0 = c.Ring(k, false), s1 = c.Ring(k + 1, false);
            const Vector3f e0 = c.Ring(k, true), e1 = c.Ring(k + 1, true);
            const Vector3f n0 = c.SideNormal(k), n1 = c.SideNormal(k + 1);
            // The four triangles of a segment in the order in which the builder adds them: two
            // side triangles, start cap, end cap. The points are relative to the pipe's start,
            // which Placed adds. The end cap takes its ring corners in reverse, so that its normal
            // is opposite to the start cap's. Edge bits 5 show sides 0 and 2, and 3 shows sides 0
            // and 1.
            const struct
            {
                Vector3f p[3];
                Vector3f n[3];
                bool flat;
                std::uint8_t edges;
            } expected[4] = {
                {{s0, e0, s1}, {n0, n0, n1}, false, 5},
                {{e0, e1, s1}, {n0, n1, n1}, false, 3},
                {{Vector3f(), s0, s1}, {}, true, 0},
                {{c.end - c.start, e1, e0}, {}, true, 0},
            };
            for (std::uint32_t j = 0; j < 4; ++j)
            {
                SCOPED_TRACE(testing::Message() << "step " << k << " triangle " << j);
                const std::uint32_t first = 3 * (4 * k + j);
                // Under a mirroring corners 1 and 2 change places; positions and side normals are
                // both looked up through this order.
                const int order[3] = {0, mirrored ? 2 : 1, mirrored ? 1 : 2};
                const auto& t = expected[j];
                // A flat normal is the face's before the transformation, taken through it like the others. A cap
                // far from the start is known to float precision times its distance over its size.
                const Vector3f face = c.Turned((t.p[1] - t.p[0]).Cross(t.p[2] - t.p[0]));
                for (int q = 0; q < 3; ++q)
                {
                    ExpectRelativelyNear(pipe->GetPositions()[first + q], c.Placed(t.p[order[q]]), scale);
                    ExpectRelativelyNear(pipe->GetNormals()[first + q], t.flat ? face : t.n[order[q]],
                                         t.flat ? capScale : 1);
                    // Mirrored, the edge from corner q runs the other way round: the old edge 2 - q.
                    const int edge = mirrored ? 2 - q : q;
                    EXPECT_EQ(pipe->GetEdgeFlags()[first + q], ((t.edges >> edge) & 1) != 0) << q;
                }
            }
        }
    }
}

namespace
{

struct PipeShape
{
    Vector3f start, end;
    float d0, d1;
    BodyModelBuilder::PipeOptions options;
    Matrix4f transformation;
};

// The transformation stays in the builder, so it is set for each pipe. Otherwise the mirroring of
// one pipe would carry over to the next, as from the eighth pipe of MixedPipes to the ninth.
void AddPipe(BodyModelBuilder& builder, const PipeShape& pipe)
{
    builder.Transformation = pipe.transformation;
    builder.AddPipe(pipe.start, pipe.end, pipe.d0, pipe.d1, pipe.options);
}

// Pipes of different ring steps, options, directions, rolls and transformations (one mirroring), one after
// another, some in a direction and roll an earlier one had.
std::vector<PipeShape> MixedPipes()
{
    BodyModelBuilder::PipeOptions tube;
    tube.Segments = 10;
    BodyModelBuilder::PipeOptions open = tube;
    open.OpenFraction = 0.25f;
    open.CloseCut = true;
    open.NoEndCap = true;
    BodyModelBuilder::PipeOptions fine;
    fine.Segments = 24;
    fine.HideStartRim = true;
    fine.RollDegrees = 15;
    BodyModelBuilder::PipeOptions coarse;
    coarse.Segments = 3;
    coarse.NoStartCap = true;
    coarse.StartCutDegrees = -20;
    BodyModelBuilder::PipeOptions rolled = tube;
    rolled.RollDegrees = 30;
    const Matrix4f mirror = Matrix4f::Translation(1, -2, 0.5f) * Matrix4f::Scaling(-1, 2, 1);
    // The first, fifth and last pipes share direction and options, but others with different ring
    // steps lie between them, so ring values kept from an earlier pipe must be replaced and worked
    // out again. The sixth differs from the fifth only in its roll, the seventh only in its
    // transformation.
    return {
        {{0, 0, 0}, {1, 0, 0}, 0.05f, 0.05f, tube, Matrix4f()},
        {{0, 0, 0}, {0, 2, 0}, 0.3f, 0.1f, open, Matrix4f()},
        {{1, 1, 1}, {1, 1, -2}, 0.2f, 0.2f, fine, Matrix4f()},
        {{0, 0, 0}, {0.5f, 0.5f, 0}, 0.05f, 0.05f, tube, Matrix4f()},
        {{2, 0, 0}, {5, 0, 0}, 0.05f, 0.05f, tube, Matrix4f()},
        {{2, 0, 0}, {5, 0, 0}, 0.05f, 0.05f, rolled, Matrix4f()},
        {{2, 0, 0}, {5, 0, 0}, 0.05f, 0.05f, tube, mirror},
        {{-1, 0, 2}, {3, 1, 2}, 0.4f, 0.4f, coarse, mirror},
        {{0, 0, 0}, {0, 0, 1}, 0.05f, 0.05f, fine, Matrix4f()},
        {{3, 3, 3}, {4, 3, 3}, 0.05f, 0.05f, tube, Matrix4f()},
    };
}

// Comparing bytes is stricter than ==, which takes 0.0 and -0.0 for equal. With a count of 0 the
// pointers are not looked at. T must have no padding, since padding bytes would be compared too.
template <typename T> bool SameBits(const T* a, const T* b, std::uint32_t count)
{
    return count == 0 || std::memcmp(a, b, sizeof(T) * count) == 0;
}

} // namespace

TEST(BodyModelBuilderTests, PipeTriangleCountIsWhatAddPipeAdds)
{
    for (const PipeShape& pipe : MixedPipes())
    {
        BodyModelBuilder builder(nullptr);
        AddPipe(builder, pipe);
        const BodyModelBuilder::PipeOptions& o = pipe.options;
        // The triangles are counted on the model still being built, and CountPipeTriangles must
        // reach the same number from the options alone, without the pipe's size, direction or
        // transformation.
        EXPECT_EQ(
            builder.GetModel()->TriangleCount(),
            BodyModelBuilder::CountPipeTriangles(o.Segments, o.OpenFraction, o.NoStartCap, o.NoEndCap, o.CloseCut));
    }
}

// A builder keeps what it worked out for one pipe's ring for the next pipes and may be given room ahead: neither
// may change a single bit of what the pipes add.
TEST(BodyModelBuilderTests, PipesInOneBuilderAreThePipesBuiltAlone)
{
    const std::vector<PipeShape> pipes = MixedPipes();
    std::vector<Ref<BodyModel>> alone;
    std::uint64_t triangles = 0;
    for (const PipeShape& pipe : pipes)
    {
        BodyModelBuilder builder(nullptr);
        AddPipe(builder, pipe);
        alone.push_back(builder.Build());
        triangles += alone.back()->TriangleCount();
    }
    // Both runs must give the same bits: one lets the arrays grow from pipe to pipe, the other
    // reserves room for the exact total first.
    for (const bool reserved : {false, true})
    {
        SCOPED_TRACE(reserved ? "room given ahead" : "growing");
        BodyModelBuilder builder(nullptr);
        if (reserved)
            builder.ReserveTriangles(triangles);
        for (const PipeShape& pipe : pipes)
            AddPipe(builder, pipe);
        const Ref<BodyModel> together = builder.Build();
        ASSERT_EQ(together->TriangleCount(), triangles);
        // The first corner of the current pipe in the common model. Pipes lie one after another in
        // the order they were added, so it advances by each part's corner count.
        std::uint32_t corner = 0;
        for (std::size_t i = 0; i < alone.size(); ++i)
        {
            SCOPED_TRACE(i);
            const BodyModel& part = *alone[i];
            const std::uint32_t count = part.GetPositions().Count();
            EXPECT_TRUE(SameBits(together->GetPositions().Data() + corner, part.GetPositions().Data(), count));
            EXPECT_TRUE(SameBits(together->GetNormals().Data() + corner, part.GetNormals().Data(), count));
            EXPECT_TRUE(SameBits(together->GetTextureCoordinates().Data() + corner, part.GetTextureCoordinates().Data(),
                                 count));
            // There is one flag per corner, so the corner count and offset serve for the flags
            // too.
            EXPECT_TRUE(SameBits(together->GetEdgeFlags().Data() + corner, part.GetEdgeFlags().Data(), count));
            corner += count;
        }
    }
}
