/*
 * Sorts lights into a grid of screen tiles and depth slices on the CPU and packs the result into
 * flat arrays for the shaders. ClusterFrame::SetView prepares the matrices and resets the light
 * count, so the light volumes and their count go in after it. Each tile first collects the lights
 * that meet its full depth as candidates, then tests only those against the 24 slices. Rows write
 * separate parts of the workspace and can run side by side; PackClusterGrid reads all of them, so
 * it has to wait until the last row is done. GetPixelCluster is the lookup from a pixel back to
 * its cluster and has to agree with the tile matrices and slice depths used for culling.
 */
#include "UI/Gx/LightClusters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace UI::Gx
{

using Core::Types::Composite::Frustum;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Plane;
using Core::Types::Composite::Vector3f;

namespace
{

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix4f& m)
{
    for (float value : m.m)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Whether one of the eight points lies strictly on the plane's positive side, four lanes at a time (a NaN is on no
// side).
bool AnyPositive(const Plane& plane, const EightPoints& points)
{
#if defined(__SSE2__)
    // The aligned loads rely on the alignment EightPoints declares. Points 0 to 3 go into d0 and 4
    // to 7 into d1; the ordered compare is false for a NaN, so such a lane leaves its mask bit
    // clear.
    const __m128 a = _mm_set1_ps(plane.a), b = _mm_set1_ps(plane.b), c = _mm_set1_ps(plane.c), d = _mm_set1_ps(plane.d),
                 zero = _mm_setzero_ps();
    const __m128 d0 =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, _mm_load_ps(points.x)), _mm_mul_ps(b, _mm_load_ps(points.y))),
                              _mm_mul_ps(c, _mm_load_ps(points.z))),
                   d);
    const __m128 d1 = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, _mm_load_ps(points.x + 4)), _mm_mul_ps(b, _mm_load_ps(points.y + 4))),
                   _mm_mul_ps(c, _mm_load_ps(points.z + 4))),
        d);
    return _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(d0, zero), _mm_cmpgt_ps(d1, zero))) != 0;
#else
    bool any = false;
    for (int i = 0; i < 8; ++i)
        any |= plane.a * points.x[i] + plane.b * points.y[i] + plane.c * points.z[i] + plane.d > 0.0f;
    return any;
#endif
}

// Row r of the output gathers elements r, r + 4, r + 8 and r + 12. The translation's x, element
// 12, thus lands in out[3], where a dot product with (p, 1) picks it up.
void Transpose(const Matrix4f& m, float (&out)[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = m.m[c * 4 + r];
}

} // namespace

// With 2 lights this is 128 x (2 + 48) = 6,400 entries. With none it is still 128 x 24 = 3,072, so
// the capacity is not zero for an empty list.
std::uint32_t GetLightIndexCapacity(std::uint32_t lights)
{
    return ClusterTiles * (lights + ClusterSlices * std::max<std::uint32_t>(lights, 1));
}

LightSource PackLightSource(const BeamLight& light, std::uint32_t capacity, std::uint32_t aperturesPerLight)
{
    // Value-initialised so that the words not assigned below (the w of the colour, aperture centre
    // and direction, and the unused pair) are zero.
    LightSource s{};
    s.BeamIndex = light.beamImageIndex;
    s.IntensityIndex = light.intensityIndex;
    s.IsConeShape = light.isConeShape ? 1u : 0u;
    s.ConeHeight = light.coneHeight;
    s.Color[0] = light.color.x * light.intensity;
    s.Color[1] = light.color.y * light.intensity;
    s.Color[2] = light.color.z * light.intensity;
    s.Position[0] = light.position.x;
    s.Position[1] = light.position.y;
    s.Position[2] = light.position.z;
    s.Position[3] = 1.0f;
    s.ApertureCenter[0] = light.apertureCenter.x;
    s.ApertureCenter[1] = light.apertureCenter.y;
    s.ApertureCenter[2] = light.apertureCenter.z;
    s.Direction[0] = light.direction.x;
    s.Direction[1] = light.direction.y;
    s.Direction[2] = light.direction.z;
    s.CosAngle = std::cos(light.fieldAngle * 0.5f);
    s.FieldAngle = light.fieldAngle;
    Transpose(light.imageTextureMatrix, s.ImageTextureMatrixTranspose);
    Transpose(light.shadowTextureMatrix, s.ShadowTextureMatrixTranspose);
    // The entries of a light lie in its own m entries of the aperture buffers.
    const bool inList = light.apertureDataStart < capacity;
    // With 7 entries per light, a light with start 3 owns entries 21 to 27, so a count above 7
    // would run into the next light's entries. A start outside the list gives count 0 and start 0.
    s.ApertureCount = inList ? std::min(light.apertureCount, aperturesPerLight) : 0u;
    s.ApertureModelSize = light.apertureModelSize;
    s.ApertureRound = light.apertureRound != 0 ? 1u : 0u;
    s.CanUseSingleIntensity = light.canUseSingleIntensity ? 1u : 0u;
    s.ApertureDataStart = inList ? light.apertureDataStart * aperturesPerLight : 0u;
    s.VolumetricSampleCount = light.volumetricSampleCount;
    s.VolumetricImageLod = light.volumetricImageLod;
    s.UseMaskMap = light.useMaskMap ? 1u : 0u;
    for (int i = 0; i < 6; ++i)
    {
        s.FrustumPlanes[i][0] = light.frustumPlanes[i].a;
        s.FrustumPlanes[i][1] = light.frustumPlanes[i].b;
        s.FrustumPlanes[i][2] = light.frustumPlanes[i].c;
        s.FrustumPlanes[i][3] = light.frustumPlanes[i].d;
    }
    return s;
}

OmniLightSource PackOmniLightSource(const SphereLight& light)
{
    OmniLightSource s{};
    std::memcpy(s.Color, light.color, sizeof(s.Color));
    std::memcpy(s.Position, light.position, sizeof(s.Position));
    std::memcpy(s.ShadowPosition, light.shadowPosition, sizeof(s.ShadowPosition));
    s.LightRadius = light.shadowPosition[3];
    s.MaxDistance = light.maxDistance;
    s.CutoffFadeStart = light.cutoffFadeStart;
    s.CutoffFadeRange = light.cutoffFadeRange;
    s.ImageIndex = light.imageIndex;
    return s;
}

Matrix4f GetTileMatrix(std::uint32_t column, std::uint32_t row)
{
    // Tile (a, b) maps its share of the screen, widened by TileMargin, onto -1 to 1: x' = s (x - centre) with
    // s = 16 / margin and centre = (a + 0.5) / 8 - 1, the offset taken with the same scale as x so that
    // neighbouring tiles overlap a little and the screen's edge lies inside the outer tiles.
    const float columnScale = float(ClusterColumns) / TileMargin;
    const float rowScale = float(ClusterRows) / TileMargin;
    Matrix4f tile;
    std::fill(std::begin(tile.m), std::end(tile.m), 0.0f);
    tile.m[0] = columnScale;
    tile.m[5] = rowScale;
    tile.m[10] = 1.0f;
    tile.m[15] = 1.0f;
    // The offset is multiplied by clip-space w, so the matrix works before the perspective divide.
    // Column 0 has its centre at -0.9375 and reaches from about -1.0006 to -0.8744; column 1
    // starts at about -0.8756, which is the small overlap.
    tile.m[12] = (1.0f - (float(column) + 0.5f) * 0.0625f * 2.0f) * columnScale;
    tile.m[13] = (1.0f - (float(row) + 0.5f) * 0.125f * 2.0f) * rowScale;
    return tile;
}

namespace
{

// Near and far of each slice, worked out once.
struct SliceDepths
{
    float nearDistance[ClusterSlices];
    float farDistance[ClusterSlices];
    SliceDepths()
    {
        for (std::uint32_t k = 0; k < ClusterSlices; ++k)
        {
            // Each slice is about 1.51 times as deep as the one before, and the 1% on both ends
            // makes neighbours overlap. Slice 0 runs from 0.099 to about 0.1526 and slice 1 starts
            // at about 0.1496; the last one ends at 2,020. A depth that rounds to the other side
            // of a boundary is still covered.
            nearDistance[k] = 0.1f * std::pow(20000.0f, float(k) / 24.0f) * 0.99f;
            farDistance[k] = 0.1f * std::pow(20000.0f, float(k + 1) / 24.0f) * 1.01f;
        }
    }
};

const SliceDepths& GetSliceDepths()
{
    // A function-local static is initialised once even if several threads arrive together, and is
    // only read afterwards.
    static const SliceDepths depths;
    return depths;
}

} // namespace

float GetSliceNear(std::uint32_t slice)
{
    return slice < ClusterSlices ? GetSliceDepths().nearDistance[slice] : 0.0f;
}

float GetSliceFar(std::uint32_t slice)
{
    return slice < ClusterSlices ? GetSliceDepths().farDistance[slice] : 0.0f;
}

// Only the depth row changes, which is what lets slice culling reuse the tile's side planes. Where
// the projection's w is -z, view z = -near maps to depth 0 and z = -far to 1. The slice has to be
// below ClusterSlices: past it near and far are both 0 and the division gives NaN.
Matrix4f GetSliceProjection(const Matrix4f& projection, std::uint32_t slice)
{
    const float n = GetSliceNear(slice);
    const float f = GetSliceFar(slice);
    Matrix4f p = projection;
    p.m[10] = f / (n - f);
    p.m[14] = f * n / (n - f);
    return p;
}

bool MakeClusterFrustum(const Matrix4f& c, ClusterFrustum& frustum)
{
    Matrix4f inverse = c;
    if (!inverse.Invert())
        return false;
    frustum.planes = Frustum::FromMatrix(c);
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose x, y and depth: corner 5 is (1, -1, 1), right, bottom, far.
        // Depth runs from 0 to 1, not from -1. On a false return the frustum may be half filled
        // and must not be used.
        const Vector3f corner(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : 0.0f);
        const Vector3f p = inverse.TransformProjective(corner);
        if (!IsFinite(p))
            return false;
        frustum.corners.x[i] = p.x;
        frustum.corners.y[i] = p.y;
        frustum.corners.z[i] = p.z;
    }
    return true;
}

bool BuildBeamLightVolume(const BeamLight& light, LightVolume& volume)
{
    // Cleared first, so that every early return leaves a volume that meets no cluster, whatever
    // points it held before.
    volume.valid = false;
    // The direction and cone height do not shape the volume, but a beam with a NaN or infinity in
    // either is kept out of all clusters by this check.
    if (!IsFinite(light.position) || !IsFinite(light.direction) || !std::isfinite(light.coneHeight) ||
        !IsFinite(light.viewProjection))
        return false;
    Matrix4f inverse = light.viewProjection;
    if (!inverse.Invert())
        return false;
    static constexpr float Corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    Vector3f points[5] = {light.position};
    for (int i = 0; i < 4; ++i)
    {
        points[i + 1] = inverse.TransformProjective(Vector3f(Corners[i][0], Corners[i][1], 1.0f));
        if (!IsFinite(points[i + 1]))
            return false;
    }
    volume.SetPoints(points);
    volume.planes = Frustum::FromMatrix(light.viewProjection);
    volume.valid = true;
    return true;
}

void LightVolume::SetPoints(const Vector3f (&apexAndCorners)[5])
{
    for (int i = 0; i < 8; ++i)
    {
        // The spare lanes repeat the apex, which cannot change the answer of an any-point test.
        // Zeros there would add the origin as a sixth point and could keep a light that lies
        // wholly outside a plane.
        const Vector3f& p = apexAndCorners[i < 5 ? i : 0];
        points.x[i] = p.x;
        points.y[i] = p.y;
        points.z[i] = p.z;
    }
}

bool LightVolumeIntersectsFrustum(const LightVolume& volume, const ClusterFrustum& frustum)
{
    if (!volume.valid)
        return false;
    // A pair is rejected only when one plane has all points of the other body on its outer side or
    // on it. Planes through an edge of each body are not tried, so a light that narrowly misses a
    // cluster can still be listed; that costs shading time, not light.
    for (const Plane& plane : frustum.planes.Planes)
        if (!AnyPositive(plane, volume.points))
            return false;
    // The volume's far plane (index 5) is left out. Skipping a test can only add lights to a
    // cluster, not drop any.
    for (int i = 0; i < 5; ++i)
        if (!AnyPositive(volume.planes.Planes[i], frustum.corners))
            return false;
    return true;
}

namespace
{

// The candidates of a slice's tile that meet the slice, into out; their number. For a candidate this is
// LightVolumeIntersectsFrustum without the cluster's side planes (left to top): a slice changes only the depth row
// of the projection, so those planes are the tile's to the bit, and the candidate is on their inner side already.
// Written once for four lanes and once, where the processor has them, for eight: both add the same products in
// the same order, so they list the same lights.
std::uint32_t ListSliceFourLanes(const LightVolume* volumes, const std::uint32_t* candidates, std::uint32_t count,
                                 const ClusterFrustum& frustum, std::uint32_t* out)
{
    std::uint32_t listed = 0;
    for (std::uint32_t c = 0; c < count; ++c)
    {
        const LightVolume& volume = volumes[candidates[c]];
        // Planes 4 and 5 are near and far. The result holds only for candidates that passed the
        // whole-tile test with the same tile matrix; other indices would go unchecked against the
        // four side planes.
        bool meets = AnyPositive(frustum.planes.Planes[4], volume.points) &&
                     AnyPositive(frustum.planes.Planes[5], volume.points);
        for (int i = 0; meets && i < 5; ++i)
            meets = AnyPositive(volume.planes.Planes[i], frustum.corners);
        if (meets)
            out[listed++] = candidates[c];
    }
    return listed;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Limited to these compilers because the target attribute and __builtin_cpu_supports are their
// extensions. Elsewhere the four-lane form is the only one built.
#define SHOWDECK_EIGHT_LANES 1

__attribute__((target("avx"), always_inline)) inline bool AnyPositiveEightLanes(const Plane& plane,
                                                                                const EightPoints& points)
{
    // These loads need 32-byte alignment and fault without it, so memory that holds a LightVolume
    // or ClusterFrustum must honour the alignas of EightPoints. The quiet ordered compare treats a
    // NaN as the four-lane form does.
    const __m256 d =
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(plane.a), _mm256_load_ps(points.x)),
                                                  _mm256_mul_ps(_mm256_set1_ps(plane.b), _mm256_load_ps(points.y))),
                                    _mm256_mul_ps(_mm256_set1_ps(plane.c), _mm256_load_ps(points.z))),
                      _mm256_set1_ps(plane.d));
    return _mm256_movemask_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_GT_OQ)) != 0;
}

// The attribute allows AVX in this function while the rest of the program keeps its baseline
// instruction set. Calling it on a processor without AVX would stop on an illegal instruction, so
// ListSlice checks first.
__attribute__((target("avx"))) std::uint32_t ListSliceEightLanes(const LightVolume* volumes,
                                                                 const std::uint32_t* candidates, std::uint32_t count,
                                                                 const ClusterFrustum& frustum, std::uint32_t* out)
{
    std::uint32_t listed = 0;
    for (std::uint32_t c = 0; c < count; ++c)
    {
        const LightVolume& volume = volumes[candidates[c]];
        bool meets = AnyPositiveEightLanes(frustum.planes.Planes[4], volume.points) &&
                     AnyPositiveEightLanes(frustum.planes.Planes[5], volume.points);
        for (int i = 0; meets && i < 5; ++i)
            meets = AnyPositiveEightLanes(volume.planes.Planes[i], frustum.corners);
        if (meets)
            out[listed++] = candidates[c];
    }
    return listed;
}
#endif

// Relaxed access is enough: no other data is published through the flag, and a thread that sees
// the old value still produces the same list.
std::atomic<bool> eightLanesAllowed{true};

std::uint32_t ListSlice(const LightVolume* volumes, const std::uint32_t* candidates, std::uint32_t count,
                        const ClusterFrustum& frustum, std::uint32_t* out)
{
#if defined(SHOWDECK_EIGHT_LANES)
    static const bool eightLanes = __builtin_cpu_supports("avx");
    if (eightLanes && eightLanesAllowed.load(std::memory_order_relaxed))
        return ListSliceEightLanes(volumes, candidates, count, frustum, out);
#endif
    return ListSliceFourLanes(volumes, candidates, count, frustum, out);
}

} // namespace

void SetEightLaneCulling(bool allowed)
{
    eightLanesAllowed.store(allowed, std::memory_order_relaxed);
}

SphereVolume BuildSphereLightVolume(const SphereLight& light)
{
    SphereVolume sphere;
    sphere.centre = Vector3f(light.position[0], light.position[1], light.position[2]);
    sphere.radius = light.maxDistance;
    sphere.valid = IsFinite(sphere.centre) && std::isfinite(sphere.radius);
    return sphere;
}

bool SphereIntersectsFrustum(const SphereVolume& sphere, const ClusterFrustum& frustum)
{
    if (!sphere.valid)
        return false;
    return frustum.planes.ClassifySphere(sphere.centre, sphere.radius) != Frustum::Outside;
}

void ClusterFrame::SetView(const float* viewMatrix, const float* projectionMatrix)
{
    view = Matrix4f();
    projection = Matrix4f();
    if (viewMatrix)
        std::memcpy(view.m, viewMatrix, sizeof(view.m));
    if (projectionMatrix)
        std::memcpy(projection.m, projectionMatrix, sizeof(projection.m));
    // The view is applied first. The slice products are formed here once per frame, so that the
    // row jobs only multiply them by their tile matrix.
    viewProjection = projection * view;
    for (std::uint32_t k = 0; k < ClusterSlices; ++k)
        sliceViewProjections[k] = GetSliceProjection(projection, k) * view;
    // The inverse itself is thrown away; only whether it exists matters.
    Matrix4f inverse = viewProjection;
    clusterable = IsFinite(viewProjection) && inverse.Invert();
    // Drops the lights of the previous update, so the volumes and their count have to be filled in
    // after this call.
    count = 0;
}

namespace
{

// Resets the 25 counts and leaves the 3,200 index entries of the tile as they were. Readers must
// therefore go by the counts; entries past them are stale.
void ClearLists(TileLists& lists)
{
    lists.candidateCount = 0;
    std::fill(std::begin(lists.sliceCounts), std::end(lists.sliceCounts), 0u);
}

// Both kinds of tile: the candidates against the whole tile (meets), then against each slice (listSlice, which
// lists those of the candidates that meet it and gives their number).
template <typename Meets, typename ListSliceOf>
void CullTile(const ClusterFrame& frame, std::uint32_t column, std::uint32_t row, TileLists& lists, Meets meets,
              ListSliceOf listSlice)
{
    // Comes before the first early return, so that a tile without a usable frustum ends up empty
    // and does not keep the lists of an earlier update.
    ClearLists(lists);
    if (!frame.clusterable)
        return;
    const Matrix4f tile = GetTileMatrix(column, row);
    ClusterFrustum frustum;
    if (!MakeClusterFrustum(tile * frame.viewProjection, frustum))
        return;
    // Bounds both the reads from the frame's volume arrays and the writes to the candidate list,
    // which all have this many entries.
    const std::uint32_t count = std::min(frame.count, MaximumClusteredLights);
    std::uint32_t candidates = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (meets(i, frustum))
            lists.candidates[candidates++] = i;
    lists.candidateCount = candidates;
    if (candidates == 0)
        return;
    // Overwrites the tile's frustum with each slice's. A slice whose frustum cannot be built keeps
    // the count 0 set by ClearLists. The candidates are in ascending order and the filters keep
    // it, so every slice list is ascending too.
    for (std::uint32_t k = 0; k < ClusterSlices; ++k)
    {
        if (MakeClusterFrustum(tile * frame.sliceViewProjections[k], frustum))
            lists.sliceCounts[k] = listSlice(lists.candidates, candidates, frustum, lists.slices[k]);
    }
}

} // namespace

void CullTileBeamLights(const ClusterFrame& frame, std::uint32_t column, std::uint32_t row, TileLists& lists)
{
    CullTile(
        frame, column, row, lists,
        [&frame](std::uint32_t light, const ClusterFrustum& frustum) {
            return LightVolumeIntersectsFrustum(frame.beams[light], frustum);
        },
        [&frame](const std::uint32_t* candidates, std::uint32_t count, const ClusterFrustum& frustum,
                 std::uint32_t* out) { return ListSlice(frame.beams, candidates, count, frustum, out); });
}

void CullTileSphereLights(const ClusterFrame& frame, std::uint32_t column, std::uint32_t row, TileLists& lists)
{
    auto meets = [&frame](std::uint32_t light, const ClusterFrustum& frustum) {
        return SphereIntersectsFrustum(frame.spheres[light], frustum);
    };
    // Spheres repeat the full frustum test for each slice, side planes included. The inner lambda
    // refers to the local one, which is fine because CullTile calls it before returning.
    CullTile(frame, column, row, lists, meets,
             [&meets](const std::uint32_t* candidates, std::uint32_t count, const ClusterFrustum& frustum,
                      std::uint32_t* out) {
                 std::uint32_t listed = 0;
                 for (std::uint32_t c = 0; c < count; ++c)
                     if (meets(candidates[c], frustum))
                         out[listed++] = candidates[c];
                 return listed;
             });
}

// Frame and workspace must be set and outlive the run. Only tiles[row] is written, so jobs with
// different rows need no lock. The array is indexed row first, while the culling functions take
// the column first.
void ClusterJob::Run() const
{
    for (std::uint32_t column = 0; column < ClusterColumns; ++column)
        CullTileBeamLights(*frame, column, row, workspace->tiles[row][column]);
}

bool PackClusterGrid(const ClusterWorkspace& workspace, std::uint32_t capacity, std::uint32_t* grid,
                     std::uint32_t* indices, std::uint32_t& used)
{
    used = 0;
    for (std::uint32_t cluster = 0; cluster < ClusterCount; ++cluster)
    {
        // Cluster 184, for example, is slice 1 and tile 56, which is row 3, column 8. For the
        // whole-tile clusters the slice works out as 24, past the slice arrays, so it must not be
        // used as an index there.
        const std::uint32_t tile = cluster % ClusterTiles;
        const TileLists& lists = workspace.tiles[tile / ClusterColumns][tile % ClusterColumns];
        const bool wholeTile = cluster >= SliceClusterCount;
        const std::uint32_t slice = cluster / ClusterTiles;
        const std::uint32_t count = wholeTile ? lists.candidateCount : lists.sliceCounts[slice];
        const std::uint32_t* list = wholeTile ? lists.candidates : lists.slices[slice];
        // Written as a subtraction because used is at most capacity here and cannot wrap, whereas
        // used + count could. A capacity from GetLightIndexCapacity for at least the number of
        // clustered lights is large enough for any result.
        if (count > capacity - used)
        {
            // All or nothing: with a zeroed grid every cluster reads as empty. Indices already
            // copied stay in the buffer, but no cluster refers to them.
            std::fill(grid, grid + ClusterGridWords, 0u);
            used = 0;
            return false;
        }
        grid[2 * cluster] = used;
        grid[2 * cluster + 1] = count;
        std::copy(list, list + count, indices + used);
        used += count;
    }
    return true;
}

std::uint32_t GetPixelCluster(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, float z)
{
    x &= ~1u;
    y &= ~1u;
    const std::uint32_t flipped = y < height ? height - 1 - y : 0;
    const std::uint32_t column = width ? std::min<std::uint32_t>(16 * x / width, ClusterColumns - 1) : 0;
    const std::uint32_t row = height ? std::min<std::uint32_t>(8 * flipped / height, ClusterRows - 1) : 0;
    // Depth 0 gives distance 0.1 and depth 1 gives 2,000, the ends of the slice range without its
    // 1% margins. The factor below is 24 / log2(20000), which turns the logarithm into a slice
    // number.
    const float d = 200.0f / (2000.0f - 1999.9f * z);
    const float s = std::trunc(std::log2(10.0f * d) * 1.67976511f);
    // A NaN or a depth outside 0 to 1 stays within the grid.
    const std::uint32_t slice = s >= 0.0f ? std::uint32_t(std::min(s, float(ClusterSlices))) : 0u;
    // Pixel (961, 541) of 1920 x 1080 at depth 0.5 becomes (960, 540), flipped y 539, column 8,
    // row 3; the distance is about 0.2, so slice 1 and cluster (8 + 3) x 16 + 8 = 184. Slice 24
    // gives 3,072 and up, the whole-tile lists.
    return (slice * ClusterRows + row) * ClusterColumns + column;
}

} // namespace UI::Gx
