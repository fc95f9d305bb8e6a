#pragma once

// Clustered light culling: which lights of a light list can touch each cluster of a screen-space grid of 16 x 8
// tiles and 24 depth slices, worked out on the CPU, and what the shaders read of it.
//
// The grid the shaders read (clusteredLightingData, 6,400 u32) holds 3,200 clusters; cluster i is {offset into the
// light index list, count} at words 2i and 2i + 1. Cluster i = slice x 128 + row x 16 + column for slices 0 to 23;
// clusters 3072 + row x 16 + column hold the list of the whole tile over all depths (from byte 24,576). Columns run
// from clip-space x = -1 (column 0) to +1, rows from clip-space y = -1 (row 0) to +1. The light index list
// (clusteredLightIndexList) holds positions in the packed records (LightSources), the clusters' lists one after
// another in ascending cluster order. resources/Gx/Shaders/Common/LightClusters.glsl reads both, and finds a
// pixel's cluster as GetPixelCluster does.
//
// Matrices are the renderer's (Core::Types::Composite::Matrix4f, points as column vectors: a * b applies b first),
// which store their 16 floats in the order the shaders and the light records store them.

#include "Core/Types/Composite/Frustum.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Plane.h"
#include "Core/Types/Composite/Vector.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>

namespace UI::Gx
{

inline constexpr std::uint32_t ClusterColumns = 16;
inline constexpr std::uint32_t ClusterRows = 8;
inline constexpr std::uint32_t ClusterTiles = ClusterColumns * ClusterRows; // 128
inline constexpr std::uint32_t ClusterSlices = 24;
inline constexpr std::uint32_t SliceClusterCount = ClusterSlices * ClusterTiles; // 3072: the first tile list
inline constexpr std::uint32_t ClusterCount = SliceClusterCount + ClusterTiles;  // 3200
inline constexpr std::uint32_t ClusterGridWords = 2 * ClusterCount;              // 6400
inline constexpr std::uint32_t ClusterGridBytes = 4 * ClusterGridWords;          // 25,600
inline constexpr std::uint32_t TileListsByteOffset = 8 * SliceClusterCount;      // 24,576
// Lights clustered and packed per list and update; the later active ones are left out.
inline constexpr std::uint32_t MaximumClusteredLights = 128;

// The capacity c of a list's light index list for a capacity of n lights: 128 x (n + 24 x max(n, 1)), the largest
// total the 3,200 lists can reach (each holds at most n positions).
std::uint32_t GetLightIndexCapacity(std::uint32_t lights);

// The shaders' record of one active beam (the storage block LightSources, 128 of them), 352 bytes at fixed
// offsets. Made from a BeamLight by PackLightSource.
struct LightSource
{
    std::uint32_t BeamIndex;                // 0
    std::uint32_t IntensityIndex;           // 4
    std::uint32_t IsConeShape;              // 8: 0 or 1
    float ConeHeight;                       // 12
    float Color[4];                         // 16: colour x intensity; w 0
    float Position[4];                      // 32: w 1
    float ApertureCenter[4];                // 48: w 0
    float Direction[4];                     // 64: w 0
    float CosAngle;                         // 80: cos(field angle / 2)
    float FieldAngle;                       // 84
    std::uint32_t Unused[2];                // 88
    float ImageTextureMatrixTranspose[16];  // 96: the rows of the stored matrix, which the shaders dot with (p, 1)
    float ShadowTextureMatrixTranspose[16]; // 160
    std::uint32_t ApertureCount;            // 224: at most m
    float ApertureModelSize;                // 228
    std::uint32_t ApertureRound;            // 232: 0 or 1
    std::uint32_t CanUseSingleIntensity;    // 236: 0 or 1
    std::uint32_t ApertureDataStart;        // 240: the first aperture entry, in entries (start x m)
    std::uint32_t VolumetricSampleCount;    // 244
    std::uint32_t VolumetricImageLod;       // 248
    std::uint32_t UseMaskMap;               // 252: 0 or 1
    float FrustumPlanes[6][4];              // 256
};
static_assert(sizeof(LightSource) == 352);

// The shaders' record of one active sphere light, 80 bytes.
struct OmniLightSource
{
    float Color[4];           // 0
    float Position[4];        // 16
    float ShadowPosition[4];  // 32
    float LightRadius;        // 48: the shadow position's w
    float MaxDistance;        // 52
    float CutoffFadeStart;    // 56
    float CutoffFadeRange;    // 60
    std::uint32_t ImageIndex; // 64
    std::uint32_t Unused[3];  // 68
};
static_assert(sizeof(OmniLightSource) == 80);

// The records as the shaders read them, zeroed first. A light whose aperture data start lies at or past the list's
// capacity of n lights gets no apertures, and one with more than m gets m, so that no shader reads past the
// list's aperture buffers.
LightSource PackLightSource(const BeamLight& light, std::uint32_t capacity, std::uint32_t aperturesPerLight);
OmniLightSource PackOmniLightSource(const SphereLight& light);

// How much wider than its share of the screen (1/16 by 1/8) a tile's frustum is, so that no point of the screen
// falls between tiles.
inline constexpr float TileMargin = 1.01f;
// Screen tile matrix of column a (0 to 15) and row b (0 to 7), with s = 16 / TileMargin and t = 8 / TileMargin:
// element 0 = s, element 5 = t, elements 10 and 15 = 1, element 12 = (1 - (a + 0.5) x 0.0625 x 2) x s, element
// 13 = (1 - (b + 0.5) x 0.125 x 2) x t. The tile holds its share, 1/16 x 1/8 of clip-space -1 to 1, centred.
Core::Types::Composite::Matrix4f GetTileMatrix(std::uint32_t column, std::uint32_t row);
// Depth slice k (0 to 23) in view distance, in single precision: near = 0.1 x 20000^(k / 24) x 0.99 and
// far = 0.1 x 20000^((k + 1) / 24) x 1.01.
float GetSliceNear(std::uint32_t slice);
float GetSliceFar(std::uint32_t slice);
// The frame's projection with element 10 = far / (near - far) and element 14 = far x near / (near - far) of the
// slice.
Core::Types::Composite::Matrix4f GetSliceProjection(const Core::Types::Composite::Matrix4f& projection,
                                                    std::uint32_t slice);

// Eight points stored by coordinate, so that a plane is tested against all of them at once.
struct EightPoints
{
    alignas(32) float x[8];
    alignas(32) float y[8];
    alignas(32) float z[8];
};

// A cluster's frustum C (tile x projection x view): its six normalised planes (Frustum::FromMatrix: left, right,
// bottom, top, near, far) and its eight corners, (+-1, +-1, 0) and (+-1, +-1, 1) through the inverse of C divided
// by w.
struct ClusterFrustum
{
    Core::Types::Composite::Frustum planes;
    EightPoints corners;
};
// False when C cannot be inverted or a corner is not finite: such a cluster holds no light.
bool MakeClusterFrustum(const Core::Types::Composite::Matrix4f& c, ClusterFrustum& frustum);

// A beam's light volume: the apex and the four far corners (points 0 to 4; the apex fills points 5 to 7 again)
// and the planes of its view-projection (the first five, left to near, are tested). A volume that is not valid
// meets no cluster.
struct LightVolume
{
    EightPoints points;
    Core::Types::Composite::Frustum planes;
    bool valid = false;

    // The apex, then the four far corners.
    void SetPoints(const Core::Types::Composite::Vector3f (&apexAndCorners)[5]);
};
// Apex = the light's position; far corners = (-1, -1, 1), (-1, 1, 1), (1, -1, 1) and (1, 1, 1) through the inverse
// of the beam view-projection divided by w; the planes of the view-projection. Not valid (false) when the position,
// direction, cone height or view-projection is not finite, the view-projection cannot be inverted or a corner is
// not finite.
bool BuildBeamLightVolume(const BeamLight& light, LightVolume& volume);
// True when for each of the cluster's six planes one of the volume's five points lies strictly on its positive
// side, and for each of the volume's first five planes one of the cluster's eight corners does (a NaN is on no
// side).
bool LightVolumeIntersectsFrustum(const LightVolume& volume, const ClusterFrustum& frustum);

// A sphere light as culled: centre = its position's x, y, z, radius = its max distance; not valid when either is
// not finite.
struct SphereVolume
{
    Core::Types::Composite::Vector3f centre;
    float radius = 0.0f;
    bool valid = false;
};
SphereVolume BuildSphereLightVolume(const SphereLight& light);
// True when Frustum::ClassifySphere does not report the sphere outside the cluster's planes.
bool SphereIntersectsFrustum(const SphereVolume& sphere, const ClusterFrustum& frustum);

// Whether slice culling takes eight lanes at a time on processors that have them (the default; else four). Both
// list the same lights; tests turn the eight lanes off to run the four-lane form on such processors too.
void SetEightLaneCulling(bool allowed);

// The lists of one tile: 24 slice lists and the tile's candidate list (the lights that touch the tile at any
// depth, which is also its whole-tile list), each of at most 128 light positions with its count.
struct TileLists
{
    std::uint32_t sliceCounts[ClusterSlices];
    std::uint32_t candidateCount;
    std::uint32_t candidates[MaximumClusteredLights];
    std::uint32_t slices[ClusterSlices][MaximumClusteredLights];
};

// What one update clusters: the frame's matrices and what follows from them, and the light volumes of the active
// lights in packed order (entry i is the light at position i of the packed records). Filled by the calling thread
// before the row jobs start; the jobs only read it.
struct ClusterFrame
{
    Core::Types::Composite::Matrix4f view;
    Core::Types::Composite::Matrix4f projection;
    // projection x view, and each slice's projection x view.
    Core::Types::Composite::Matrix4f viewProjection;
    Core::Types::Composite::Matrix4f sliceViewProjections[ClusterSlices];
    // False when projection x view is not finite or cannot be inverted: nothing is clustered.
    bool clusterable = false;
    std::uint32_t kind = 0; // LightListBeams or LightListSpheres
    std::uint32_t count = 0;
    LightVolume beams[MaximumClusteredLights];
    SphereVolume spheres[MaximumClusteredLights];

    // Sets the matrices (null ones are the identity) and what follows from them; no lights.
    void SetView(const float* view, const float* projection);
};

// Eight rows of 16 tiles, row by row: what the culling writes and PackClusterGrid reads. Each row job writes only
// its own row.
struct ClusterWorkspace
{
    TileLists tiles[ClusterRows][ClusterColumns];
};

// The work of one tile row, on the worker pool: the row's 16 tiles, one after another. A job is handed to the pool
// as a pointer to it, so that queuing it allocates nothing.
struct ClusterJob
{
    const ClusterFrame* frame = nullptr;
    ClusterWorkspace* workspace = nullptr;
    std::uint32_t row = 0;
    void Run() const;
};

// The beam lists of tile (a, b): with C = tile x frame projection x view, the volumes that meet it are its
// candidates (at most 128); without candidates every slice count is 0; else slice list k holds the candidates, in
// candidate order, that meet C = tile x slice projection k x view.
void CullTileBeamLights(const ClusterFrame& frame, std::uint32_t column, std::uint32_t row, TileLists& lists);
// The same for sphere lights.
void CullTileSphereLights(const ClusterFrame& frame, std::uint32_t column, std::uint32_t row, TileLists& lists);

// Packs the lists in cluster order (slice 0 to 23, row 0 to 7, column 0 to 15, then the whole-tile lists) into the
// grid (6,400 words) and the index list (capacity words): cluster i gets {used so far, its count}. When a list would
// take the used count past the capacity, the whole grid is set to zero, used is 0 and the result false.
bool PackClusterGrid(const ClusterWorkspace& workspace, std::uint32_t capacity, std::uint32_t* grid,
                     std::uint32_t* indices, std::uint32_t& used);

// The cluster of pixel (x, y) (counted from the top left, as the shaders' fragment position) at depth z (0 to 1)
// of a width x height viewport, as the lighting shaders find it: the position rounded down to even numbers, y
// flipped to y' = (height - 1) - y, column = 16 x x / width, row = 8 x y' / height (both cut to the grid), view
// distance d = 200 / (2000 - 1999.9 z) and slice = trunc(log2(10 d) x 1.67976511), kept within 0 to 24 (24, at
// the far plane, reads the whole-tile list). Cluster = (slice x 8 + row) x 16 + column.
std::uint32_t GetPixelCluster(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, float z);

} // namespace UI::Gx
