#include "UI/Gx/LightClusters.h"

#include "UI/Gx/LightTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace UI::Gx;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Plane;
using Core::Types::Composite::Vector3f;
using TestSupport::MakeBeam;
using TestSupport::MakeSphere;

namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The clusters whose lists hold the light, over the whole workspace (slice clusters, then whole tiles).
std::vector<std::uint32_t> ClustersOf(const ClusterWorkspace& workspace, std::uint32_t light)
{
    std::vector<std::uint32_t> clusters;
    for (std::uint32_t cluster = 0; cluster < ClusterCount; ++cluster)
    {
        const std::uint32_t tile = cluster % ClusterTiles;
        const TileLists& lists = workspace.tiles[tile / ClusterColumns][tile % ClusterColumns];
        const bool whole = cluster >= SliceClusterCount;
        const std::uint32_t count = whole ? lists.candidateCount : lists.sliceCounts[cluster / ClusterTiles];
        const std::uint32_t* list = whole ? lists.candidates : lists.slices[cluster / ClusterTiles];
        for (std::uint32_t i = 0; i < count; ++i)
            if (list[i] == light)
                clusters.push_back(cluster);
    }
    return clusters;
}

void CullSpheres(const ClusterFrame& frame, ClusterWorkspace& workspace)
{
    for (std::uint32_t row = 0; row < ClusterRows; ++row)
        for (std::uint32_t column = 0; column < ClusterColumns; ++column)
            CullTileSphereLights(frame, column, row, workspace.tiles[row][column]);
}

void CullBeams(const ClusterFrame& frame, ClusterWorkspace& workspace)
{
    for (std::uint32_t row = 0; row < ClusterRows; ++row)
        ClusterJob{&frame, &workspace, row}.Run();
}

} // namespace

// The cluster a pixel reads, against values worked out by hand for a 1920 x 1080 view: positions are rounded down
// to even numbers, y counts from the top, slices follow the view distance, and nothing leaves the grid.
TEST(LightClustersTests, APixelFindsItsClusterAsTheShadersDo)
{
    struct Case
    {
        std::uint32_t x, y;
        float z;
        std::uint32_t cluster;
        const char* what;
    };
    const float distanceOne = 1800.0f / 1999.9f; // d = 1: slice trunc(log2(10) x 1.68) = 5
    const Case cases[] = {
        {0, 1079, 0.0f, 0, "bottom left at the near plane"},
        {1919, 0, 0.0f, 127, "top right: column 15, row 7"},
        {119, 1079, 0.0f, 0, "x 119 rounds down to 118: column 0"},
        {121, 1079, 0.0f, 1, "x 121 rounds down to 120: column 1 (16 x 120 / 1920)"},
        {0, 945, 0.0f, 16, "y 945 rounds down to 944: flipped 135, row 1"},
        {0, 946, 0.0f, 0, "y 946 flips to 133, row 0"},
        {960, 540, distanceOne, 5 * 128 + 3 * 16 + 8, "the centre at view distance 1"},
        {960, 540, 0.5f, 1 * 128 + 3 * 16 + 8, "d = 0.19999: slice 1"},
        {0, 1079, -1.0f, 0, "a depth before the near plane is slice 0"},
        {0, 1079, 2.0f, 0, "a depth past 1 (negative distance) is slice 0"},
        {0, 1079, NaN, 0, "a NaN depth is slice 0"},
        {4000, 5000, 0.0f, 0 * 128 + 0 * 16 + 15, "a position past the view is cut to the grid"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(GetPixelCluster(test.x, test.y, 1920, 1080, test.z), test.cluster) << test.what;
    // The far plane reads slice 23 or the whole-tile list after it, never past the grid.
    EXPECT_GE(GetPixelCluster(1919, 0, 1920, 1080, 1.0f), 23 * 128 + 127u);
    EXPECT_LE(GetPixelCluster(1919, 0, 1920, 1080, 1.0f), ClusterCount - 1);
    EXPECT_EQ(GetPixelCluster(5, 5, 0, 0, 0.5f), 128u) << "an empty view stays in the grid";
}

TEST(LightClustersTests, SlicesTileMatricesAndCapacitiesAreThoseOfTheGrid)
{
    EXPECT_FLOAT_EQ(GetSliceNear(0), 0.099f);
    EXPECT_FLOAT_EQ(GetSliceFar(23), 2020.0f);
    EXPECT_NEAR(GetSliceNear(12), 0.1f * 141.421356f * 0.99f, 1e-4f);
    for (std::uint32_t k = 0; k + 1 < ClusterSlices; ++k)
        EXPECT_GT(GetSliceFar(k), GetSliceNear(k + 1)) << "neighbouring slices overlap, slice " << k;
    // Column 3 is the share x = -0.625 to -0.5 of the screen, row 6 y = 0.5 to 0.75: the tile maps the share's
    // centre to the origin and its edges just inside -1 and 1.
    const Matrix4f tile = GetTileMatrix(3, 6);
    struct Corner
    {
        float x, y, mappedX, mappedY;
    };
    const float edge = 1.0f / 1.01f;
    const Corner corners[] = {
        {-0.5625f, 0.625f, 0, 0}, {-0.625f, 0.5f, -edge, -edge}, {-0.5f, 0.75f, edge, edge}, {-0.5f, 0.5f, edge, -edge}};
    for (const Corner& corner : corners)
    {
        const Vector3f mapped = tile.TransformProjective(Vector3f(corner.x, corner.y, 0.25f));
        EXPECT_NEAR(mapped.x, corner.mappedX, 1e-5f) << corner.x << ", " << corner.y;
        EXPECT_NEAR(mapped.y, corner.mappedY, 1e-5f) << corner.x << ", " << corner.y;
        EXPECT_FLOAT_EQ(mapped.z, 0.25f);
    }
    const Matrix4f projection = TestSupport::Perspective(1.0f, 1.5f, 0.1f, 2000.0f);
    const Matrix4f slice = GetSliceProjection(projection, 4);
    const float n = GetSliceNear(4), f = GetSliceFar(4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(slice.m[i], i == 10 ? f / (n - f) : i == 14 ? f * n / (n - f) : projection.m[i]) << i;
    EXPECT_EQ(GetLightIndexCapacity(0), 3072u);
    EXPECT_EQ(GetLightIndexCapacity(1), 3200u);
    EXPECT_EQ(GetLightIndexCapacity(128), 409600u);
}

// Every point of the screen, out to its very edge, lies inside the frustum of the tile whose share holds it (the
// tile a pixel there reads), at any depth; a tile reaches only a little way into its neighbours' shares.
TEST(LightClustersTests, TheTilesCoverTheWholeScreen)
{
    const TestSupport::TestCamera camera;
    const Matrix4f viewProjection = camera.projection * camera.view;
    Matrix4f inverse = viewProjection;
    ASSERT_TRUE(inverse.Invert());
    ClusterFrustum tiles[ClusterRows][ClusterColumns];
    for (std::uint32_t row = 0; row < ClusterRows; ++row)
        for (std::uint32_t column = 0; column < ClusterColumns; ++column)
            ASSERT_TRUE(MakeClusterFrustum(GetTileMatrix(column, row) * viewProjection, tiles[row][column]));
    // Positions on the screen: a fine grid from -1 to 1 and the points just inside the edges.
    std::vector<float> positions;
    for (int i = 0; i <= 320; ++i)
        positions.push_back(-1.0f + float(i) / 160.0f);
    for (float near : {0.999f, 0.9995f, 0.9999f})
    {
        positions.push_back(near);
        positions.push_back(-near);
    }
    const auto shareOf = [](float p, std::uint32_t count) {
        return std::min(count - 1, std::uint32_t(std::max(0.0f, (p + 1.0f) * 0.5f * float(count))));
    };
    std::uint32_t outside = 0;
    for (float z : {0.05f, 0.5f, 0.9f, 0.999f})
        for (float y : positions)
            for (float x : positions)
            {
                const Vector3f p = inverse.TransformProjective(Vector3f(x, y, z));
                const ClusterFrustum& tile = tiles[shareOf(y, ClusterRows)][shareOf(x, ClusterColumns)];
                // The side planes (left, right, bottom, top) with a tolerance of a millionth of the distance.
                const float tolerance = 1e-6f * std::fabs(p.z - 10.0f);
                for (int side = 0; side < 4; ++side)
                    if (tile.planes.Planes[side].Distance(p) < -tolerance)
                    {
                        ++outside;
                        ADD_FAILURE() << "(" << x << ", " << y << ", " << z << ") lies outside side " << side
                                      << " of its tile";
                    }
                if (outside > 10)
                    return;
            }
    // The overlap is small: 2% of a share past a tile's edge lies outside it.
    const Vector3f beyondRight = inverse.TransformProjective(Vector3f(-0.5f + 0.02f / 8.0f, 0.6f, 0.5f));
    EXPECT_LT(tiles[6][3].planes.Planes[1].Distance(beyondRight), 0.0f);
    const Vector3f beyondTop = inverse.TransformProjective(Vector3f(-0.55f, 0.75f + 0.02f / 4.0f, 0.5f));
    EXPECT_LT(tiles[6][3].planes.Planes[3].Distance(beyondTop), 0.0f);
}

// A small light at the very edge or corner of the screen is listed in the outer tile there.
TEST(LightClustersTests, ALightAtTheScreensEdgeIsListed)
{
    const TestSupport::TestCamera camera;
    auto frame = std::make_unique<ClusterFrame>();
    frame->SetView(camera.view.m, camera.projection.m);
    Matrix4f inverse = frame->viewProjection;
    ASSERT_TRUE(inverse.Invert());
    struct Case
    {
        float x, y;
        std::uint32_t column, row;
    };
    const Case cases[] = {{0.998f, 0.998f, 15, 7},
                          {-0.998f, -0.998f, 0, 0},
                          {0.998f, -0.3f, 15, 2},
                          {0.1f, -0.997f, 8, 0},
                          {-0.999f, 0.4f, 0, 5}};
    const float z = 0.99f;
    for (const Case& test : cases)
    {
        const Vector3f centre = inverse.TransformProjective(Vector3f(test.x, test.y, z));
        frame->count = 1;
        frame->spheres[0] = BuildSphereLightVolume(MakeSphere(centre, 1e-4f));
        auto workspace = std::make_unique<ClusterWorkspace>();
        CullSpheres(*frame, *workspace);
        EXPECT_EQ(workspace->tiles[test.row][test.column].candidateCount, 1u) << test.x << ", " << test.y;
    }
}

// A beam's volume: its apex and the far corners of its projection, and the projection's planes.
TEST(LightClustersTests, ABeamVolumeIsItsApexAndTheFarCornersOfItsProjection)
{
    const BeamLight beam = MakeBeam(Vector3f(1, 2, 3), Vector3f(0, 0, -1), 1.5707964f, 10.0f);
    LightVolume volume;
    ASSERT_TRUE(BuildBeamLightVolume(beam, volume));
    EXPECT_EQ(volume.points.x[0], 1.0f);
    EXPECT_EQ(volume.points.y[0], 2.0f);
    EXPECT_EQ(volume.points.z[0], 3.0f);
    // 90 degrees: the far corners lie 10 out from the axis at 10 along it, in the order (-1, -1), (-1, 1), (1, -1),
    // (1, 1) of the beam's own x and y.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(volume.points.x[i + 1], 1 + 10 * corners[i][0], 1e-3f) << i;
        EXPECT_NEAR(volume.points.y[i + 1], 2 + 10 * corners[i][1], 1e-3f) << i;
        EXPECT_NEAR(volume.points.z[i + 1], 3 - 10.0f, 1e-3f) << i;
    }
    // The near plane faces along the beam.
    EXPECT_NEAR(volume.planes.Planes[4].c, -1.0f, 1e-5f);
}

// Both halves of the test are strict: a point on a plane is on neither side. The cluster is the clip volume of
// the identity (-1 to 1 in x and y, corners at z 0 and 1).
TEST(LightClustersTests, AVolumeMeetsAClusterOnlyStrictlyInsideEveryPlane)
{
    ClusterFrustum cube;
    ASSERT_TRUE(MakeClusterFrustum(Matrix4f(), cube));
    auto volumeOf = [](std::array<Vector3f, 5> points, Plane plane) {
        LightVolume volume;
        const Vector3f apexAndCorners[5] = {points[0], points[1], points[2], points[3], points[4]};
        volume.SetPoints(apexAndCorners);
        // Five planes that every corner of the cube passes, but the first.
        for (int k = 0; k < 6; ++k)
            volume.planes.Planes[k] = {0, 0, 0, 1};
        volume.planes.Planes[0] = plane;
        volume.valid = true;
        return volume;
    };
    const Plane open{0, 0, 0, 1};
    const Vector3f inside(0, 0, 0.5f), outsideRight(2, 0, 0.5f), onRight(1, 0, 0.5f);
    struct Case
    {
        LightVolume volume;
        bool meets;
        const char* what;
    };
    const Case cases[] = {
        {volumeOf({inside, inside, inside, inside, inside}, open), true, "all points inside"},
        {volumeOf({outsideRight, outsideRight, outsideRight, outsideRight, inside}, open), true, "one point inside"},
        {volumeOf({outsideRight, outsideRight, outsideRight, outsideRight, outsideRight}, open), false,
         "every point beyond the right plane"},
        {volumeOf({onRight, onRight, onRight, onRight, onRight}, open), false, "every point on the right plane"},
        {volumeOf({inside, inside, inside, inside, inside}, {0, 0, -1, 0}), false,
         "the corners at z 0 lie on the light's plane, those at z 1 behind it"},
        {volumeOf({inside, inside, inside, inside, inside}, {0, 0, -1, 0.001f}), true,
         "the corners at z 0 are just inside the light's plane"},
        {volumeOf({Vector3f(NaN, 0, 0.5f), outsideRight, outsideRight, outsideRight, outsideRight}, open), false,
         "a NaN point is on no side"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(LightVolumeIntersectsFrustum(test.volume, cube), test.meets) << test.what;
    LightVolume invalid = cases[0].volume;
    invalid.valid = false;
    EXPECT_FALSE(LightVolumeIntersectsFrustum(invalid, cube)) << "a volume that is not valid meets nothing";
    ClusterFrustum none;
    Matrix4f singular;
    singular.m[0] = 0.0f;
    EXPECT_FALSE(MakeClusterFrustum(singular, none)) << "a cluster of a singular matrix has no corners";
}

// Lights that cannot be placed are in no cluster, whatever else they hold.
TEST(LightClustersTests, ALightWithoutAFinitePlaceHasNoVolume)
{
    const BeamLight good = MakeBeam(Vector3f(0, 5, 0), Vector3f(0, -1, 0), 0.5f, 20.0f);
    LightVolume volume;
    ASSERT_TRUE(BuildBeamLightVolume(good, volume));
    struct BeamCase
    {
        void (*spoil)(BeamLight&);
        const char* what;
    };
    const BeamCase beams[] = {
        {[](BeamLight& b) { b.position.x = NaN; }, "NaN position"},
        {[](BeamLight& b) { b.position.z = Infinity; }, "infinite position"},
        {[](BeamLight& b) { b.direction.y = NaN; }, "NaN direction"},
        {[](BeamLight& b) { b.direction.x = -Infinity; }, "infinite direction"},
        {[](BeamLight& b) { b.coneHeight = Infinity; }, "infinite range"},
        {[](BeamLight& b) { b.coneHeight = NaN; }, "NaN range"},
        {[](BeamLight& b) { b.viewProjection.m[5] = NaN; }, "NaN projection"},
        {[](BeamLight& b) { std::memset(b.viewProjection.m, 0, sizeof(b.viewProjection.m)); }, "zero projection"},
    };
    for (const BeamCase& test : beams)
    {
        BeamLight spoiled = good;
        test.spoil(spoiled);
        LightVolume made;
        made.valid = true;
        EXPECT_FALSE(BuildBeamLightVolume(spoiled, made)) << test.what;
        EXPECT_FALSE(made.valid) << test.what;
    }
    struct SphereCase
    {
        float x, range;
        bool valid;
    };
    for (const SphereCase& test : {SphereCase{1, 5, true}, SphereCase{NaN, 5, false}, SphereCase{Infinity, 5, false},
                                   SphereCase{1, Infinity, false}, SphereCase{1, NaN, false}})
        EXPECT_EQ(BuildSphereLightVolume(MakeSphere(Vector3f(test.x, 0, 0), test.range)).valid, test.valid)
            << test.x << " " << test.range;
}

// Lists packed by hand: every cluster gets {used so far, count} in cluster order, the whole-tile lists last.
TEST(LightClustersTests, PackingListsTheClustersInClusterOrderAndGivesUpWhenFull)
{
    auto workspace = std::make_unique<ClusterWorkspace>();
    auto set = [&](std::uint32_t row, std::uint32_t column, int slice, std::vector<std::uint32_t> lights) {
        TileLists& lists = workspace->tiles[row][column];
        std::uint32_t* list = slice < 0 ? lists.candidates : lists.slices[slice];
        std::copy(lights.begin(), lights.end(), list);
        (slice < 0 ? lists.candidateCount : lists.sliceCounts[slice]) = std::uint32_t(lights.size());
    };
    set(0, 1, 0, {3, 5});  // cluster 1
    set(0, 0, 1, {2});     // cluster 128
    set(7, 15, 23, {7});   // cluster 3071
    set(0, 0, -1, {2});    // cluster 3072
    set(0, 1, -1, {3, 5}); // cluster 3073
    std::vector<std::uint32_t> grid(ClusterGridWords, 99), indices(7, 99);
    std::uint32_t used = 99;
    ASSERT_TRUE(PackClusterGrid(*workspace, 7, grid.data(), indices.data(), used)) << "seven indices fit seven";
    EXPECT_EQ(used, 7u);
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{3, 5, 2, 7, 2, 3, 5}));
    struct Entry
    {
        std::uint32_t cluster, offset, count;
    };
    for (const Entry& e :
         {Entry{0, 0, 0}, Entry{1, 0, 2}, Entry{2, 2, 0}, Entry{127, 2, 0}, Entry{128, 2, 1}, Entry{129, 3, 0},
          Entry{3071, 3, 1}, Entry{3072, 4, 1}, Entry{3073, 5, 2}, Entry{3074, 7, 0}, Entry{3199, 7, 0}})
    {
        EXPECT_EQ(grid[2 * e.cluster], e.offset) << "cluster " << e.cluster;
        EXPECT_EQ(grid[2 * e.cluster + 1], e.count) << "cluster " << e.cluster;
    }
    std::uint32_t listed = 0;
    for (std::uint32_t cluster = 0; cluster < ClusterCount; ++cluster)
        listed += grid[2 * cluster + 1];
    EXPECT_EQ(listed, 7u) << "no other cluster lists anything";

    EXPECT_FALSE(PackClusterGrid(*workspace, 6, grid.data(), indices.data(), used)) << "the last list needs a seventh";
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(grid, std::vector<std::uint32_t>(ClusterGridWords, 0)) << "an overflow leaves the whole grid zero";
}

// Small spheres at the centres of known clusters are listed there, and a pixel over one finds that cluster: the
// tiles, slices and pixel clusters agree. (A slice's near plane is that of a depth range of -1 to 1, nearer than
// its near distance, so a sphere in the middle of one slice is also listed in the next.)
TEST(LightClustersTests, ASmallSphereIsListedInTheClusterItsPixelFinds)
{
    const TestSupport::TestCamera camera;
    auto frame = std::make_unique<ClusterFrame>();
    frame->SetView(camera.view.m, camera.projection.m);
    ASSERT_TRUE(frame->clusterable);
    Matrix4f inverse = frame->viewProjection;
    ASSERT_TRUE(inverse.Invert());
    struct Case
    {
        std::uint32_t column, row, slice;
    };
    const Case cases[] = {{0, 0, 0}, {8, 3, 5}, {15, 7, 12}, {3, 6, 20}, {11, 1, 23}};
    const std::uint32_t width = 1920, height = 1080;
    for (const Case& test : cases)
    {
        // The middle of the tile on the screen, half way through the slice in distance.
        const float x = -1.0f + (float(test.column) + 0.5f) / 8.0f;
        const float y = -1.0f + (float(test.row) + 0.5f) / 4.0f;
        const float d = 0.1f * std::pow(20000.0f, (float(test.slice) + 0.5f) / 24.0f);
        const float z = (2000.0f - 200.0f / d) / 1999.9f;
        const Vector3f centre = inverse.TransformProjective(Vector3f(x, y, z));
        frame->count = 1;
        frame->spheres[0] = BuildSphereLightVolume(MakeSphere(centre, 0.001f * d));
        auto workspace = std::make_unique<ClusterWorkspace>();
        CullSpheres(*frame, *workspace);
        const std::uint32_t cluster = (test.slice * ClusterRows + test.row) * ClusterColumns + test.column;
        const std::uint32_t tile = SliceClusterCount + test.row * ClusterColumns + test.column;
        std::vector<std::uint32_t> expected = {cluster};
        if (test.slice + 1 < ClusterSlices)
            expected.push_back(cluster + ClusterTiles);
        expected.push_back(tile);
        EXPECT_EQ(ClustersOf(*workspace, 0), expected)
            << "column " << test.column << " row " << test.row << " slice " << test.slice;
        const auto px = std::uint32_t((x + 1.0f) * 0.5f * float(width));
        const auto py = std::uint32_t((1.0f - y) * 0.5f * float(height));
        EXPECT_EQ(GetPixelCluster(px, py, width, height, z), cluster);
    }
}

// The edge cases of culling beams: a beam over the whole screen is in every tile, one behind the camera in none;
// a singular projection clusters nothing; past 128 lights the frame holds only the first 128.
TEST(LightClustersTests, BeamsAreCulledByTileAndSlice)
{
    const TestSupport::TestCamera camera;
    auto frame = std::make_unique<ClusterFrame>();
    frame->SetView(camera.view.m, camera.projection.m);
    // From above the camera, straight down over the view: it covers every tile.
    const BeamLight over = MakeBeam(Vector3f(0, 40, 9), Vector3f(0, -1, -0.2f), 3.0f, 2000.0f);
    // Behind the camera, pointing away: apex and far corners lie behind it.
    const BeamLight behind = MakeBeam(Vector3f(0, 2, 12), Vector3f(0, 0, 1), 0.6f, 50.0f);
    frame->count = 2;
    ASSERT_TRUE(BuildBeamLightVolume(over, frame->beams[0]));
    ASSERT_TRUE(BuildBeamLightVolume(behind, frame->beams[1]));
    auto workspace = std::make_unique<ClusterWorkspace>();
    CullBeams(*frame, *workspace);
    std::uint32_t tilesOver = 0;
    for (std::uint32_t cluster : ClustersOf(*workspace, 0))
        tilesOver += cluster >= SliceClusterCount ? 1 : 0;
    EXPECT_EQ(tilesOver, ClusterTiles);
    EXPECT_TRUE(ClustersOf(*workspace, 1).empty()) << "the beam behind the camera";
    // A slice's list is a subset of its tile's candidates, in candidate order.
    for (const auto& row : workspace->tiles)
        for (const TileLists& lists : row)
            for (std::uint32_t k = 0; k < ClusterSlices; ++k)
                EXPECT_LE(lists.sliceCounts[k], lists.candidateCount);

    float zero[16] = {};
    frame->SetView(camera.view.m, zero);
    EXPECT_FALSE(frame->clusterable);
    frame->count = 1;
    ASSERT_TRUE(BuildBeamLightVolume(over, frame->beams[0]));
    CullBeams(*frame, *workspace);
    EXPECT_TRUE(ClustersOf(*workspace, 0).empty()) << "a singular projection";
}

// The tile and slice lists of scattered beams are exactly what the volume test finds for each cluster on its own:
// a light is in a tile's list when it meets the tile, and in a slice's list when it meets the tile and the slice.
TEST(LightClustersTests, TheListsAreThoseOfTheVolumeTestClusterByCluster)
{
    const TestSupport::TestCamera camera;
    auto frame = std::make_unique<ClusterFrame>();
    frame->SetView(camera.view.m, camera.projection.m);
    std::mt19937 random(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    frame->count = 100;
    for (std::uint32_t i = 0; i < frame->count; ++i)
    {
        const Vector3f apex(-40 + 80 * unit(random), -5 + 30 * unit(random), -400 + 420 * unit(random));
        const Vector3f direction(unit(random) - 0.5f, unit(random) - 0.7f, unit(random) - 0.5f);
        ASSERT_TRUE(BuildBeamLightVolume(MakeBeam(apex, direction, 0.1f + 1.5f * unit(random), 5 + 300 * unit(random)),
                                         frame->beams[i]));
    }
    for (bool eightLanes : {true, false})
    {
        SCOPED_TRACE(eightLanes ? "eight lanes where the processor has them" : "four lanes");
        SetEightLaneCulling(eightLanes);
        auto workspace = std::make_unique<ClusterWorkspace>();
        CullBeams(*frame, *workspace);
        SetEightLaneCulling(true);
        std::uint32_t listed = 0;
        for (std::uint32_t row = 0; row < ClusterRows; ++row)
            for (std::uint32_t column = 0; column < ClusterColumns; ++column)
            {
                const Matrix4f tile = GetTileMatrix(column, row);
                ClusterFrustum whole;
                ASSERT_TRUE(MakeClusterFrustum(tile * frame->viewProjection, whole));
                std::vector<std::uint32_t> candidates;
                for (std::uint32_t i = 0; i < frame->count; ++i)
                    if (LightVolumeIntersectsFrustum(frame->beams[i], whole))
                        candidates.push_back(i);
                const TileLists& lists = workspace->tiles[row][column];
                ASSERT_EQ(std::vector<std::uint32_t>(lists.candidates, lists.candidates + lists.candidateCount),
                          candidates);
                for (std::uint32_t k = 0; k < ClusterSlices; ++k)
                {
                    ClusterFrustum slice;
                    ASSERT_TRUE(
                        MakeClusterFrustum(tile * GetSliceProjection(camera.projection, k) * camera.view, slice));
                    std::vector<std::uint32_t> expected;
                    for (std::uint32_t i : candidates)
                        if (LightVolumeIntersectsFrustum(frame->beams[i], slice))
                            expected.push_back(i);
                    EXPECT_EQ(std::vector<std::uint32_t>(lists.slices[k], lists.slices[k] + lists.sliceCounts[k]),
                              expected)
                        << "column " << column << " row " << row << " slice " << k;
                    listed += lists.sliceCounts[k];
                }
            }
        EXPECT_GT(listed, 1000u) << "the beams reach many clusters";
    }
}
