/*
 * Collects shapes into a BodyModel that the builder holds until Build finishes it and hands it
 * over. Boxes, grids, quads, meshes and other models are broken into triangles that pass through
 * AddTriangle, which applies the current Transformation and corrects the winding if it mirrors.
 * AddPipe writes into the model's buffers directly and does the same placing and winding work
 * itself, so a change to either path has to be matched in the other. Transformation is read at the
 * time of each call, so changing it affects just the shapes added later. Anchor and assembly data
 * are stored as given, without it.
 */
#include "Model/Base/Geometry/BodyModelBuilder.h"

#include "Core/Types/Composite/Polygon3f.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using TexturedPolygon = BodyModel::TexturedPolygon;

namespace
{

// The normal follows the corner order by the cross product: (0,0,0), (1,0,0), (0,1,0) gives
// (0,0,1). Swapping two corners turns it round.
void SetFlatNormal(TexturedPolygon& polygon)
{
    const Vector3f n = (polygon.Positions[1] - polygon.Positions[0])
                           .Cross(polygon.Positions[2] - polygon.Positions[0])
                           .GetNormalized();
    for (Vector3f& normal : polygon.Normals)
        normal = n;
}

// The normal is worked out from the corners as passed in, before the builder's transformation;
// AddTriangle transforms it together with the positions.
TexturedPolygon FlatTriangle(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& t0,
                             const Vector2f& t1, const Vector2f& t2, std::uint8_t edgeBits)
{
    TexturedPolygon polygon;
    polygon.Positions[0] = p0;
    polygon.Positions[1] = p1;
    polygon.Positions[2] = p2;
    polygon.TextureCoordinates[0] = t0;
    polygon.TextureCoordinates[1] = t1;
    polygon.TextureCoordinates[2] = t2;
    polygon.EdgeBits = edgeBits;
    SetFlatNormal(polygon);
    return polygon;
}

// Scaled to length 1 in float; where the squared length is no normal float, the double-precision form (which
// leaves a zero or non-finite vector as it is).
Vector3f UnitOrSelf(const Vector3f& v)
{
    // The square leaves the normal float range long before the vector does: a length of 1e20
    // overflows to infinity and one of 1e-20 becomes subnormal. NaN fails the test below as well.
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!std::isnormal(squared))
        return v.GetNormalized();
    return v * (1.0f / std::sqrt(squared));
}

// std::hypot for floats as the C library computes it: the root of the sum of squares in double, rounded once to
// float, which cannot overflow for float arguments. Not finite arguments go to the library.
float Hypot(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::hypot(x, y);
    // The square of the largest float is about 1.2e77, far below the limit of double, so neither
    // product nor sum can overflow.
    return float(std::sqrt(double(x) * double(x) + double(y) * double(y)));
}

// The side normals of the rings: the local normal (a x c, b x s, z) of each ring's turn (c, s) through the upper
// 3x3 of m, then UnitOrSelf. Four rings at a time where the processor has four-wide floats: the same operations in
// the same order, each rounded as in the single form, so the results are the same bits; a ring whose squared
// length is no normal float takes the single form.
template <typename Ring>
void TurnRingNormals(Ring* rings, std::uint32_t count, const float* m, float a, float b, float z)
{
    const auto single = [&](Ring& r) {
        // The matrix is stored by columns: m[0], m[4] and m[8] make up the x row. Translation, in
        // m[12] to m[14], is left out because a normal is a direction.
        const Vector3f v(a * r.c, b * r.s, z);
        r.normal = UnitOrSelf(Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                                       m[2] * v.x + m[6] * v.y + m[10] * v.z));
    };
    std::uint32_t k = 0;
#if defined(__SSE2__)
    const __m128 va = _mm_set1_ps(a), vb = _mm_set1_ps(b), vz = _mm_set1_ps(z);
    const __m128 smallest = _mm_set1_ps(std::numeric_limits<float>::min());
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 one = _mm_set1_ps(1.0f);
    for (; k + 4 <= count; k += 4)
    {
        Ring* r = rings + k;
        const __m128 x = _mm_mul_ps(va, _mm_setr_ps(r[0].c, r[1].c, r[2].c, r[3].c));
        const __m128 y = _mm_mul_ps(vb, _mm_setr_ps(r[0].s, r[1].s, r[2].s, r[3].s));
        // Adds the x and y products first and then the z product, the same grouping as in the
        // single form. Another grouping could round differently and break the bit equality of the
        // two forms.
        const auto row = [&](int i) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[i]), x), _mm_mul_ps(_mm_set1_ps(m[i + 4]), y)),
                              _mm_mul_ps(_mm_set1_ps(m[i + 8]), vz));
        };
        const __m128 tx = row(0), ty = row(1), tz = row(2);
        const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty)), _mm_mul_ps(tz, tz));
        // Bit j is set when the squared length of ring j lies within the normal float range.
        // Comparisons with NaN are false, so such a ring also goes to the single form.
        const int normal = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(squared, smallest), _mm_cmple_ps(squared, largest)));
        // Computed for all four rings at once; values from a ring outside the range are
        // meaningless and are not used below.
        const __m128 scale = _mm_div_ps(one, _mm_sqrt_ps(squared));
        alignas(16) float nx[4], ny[4], nz[4];
        _mm_store_ps(nx, _mm_mul_ps(tx, scale));
        _mm_store_ps(ny, _mm_mul_ps(ty, scale));
        _mm_store_ps(nz, _mm_mul_ps(tz, scale));
        for (int j = 0; j < 4; ++j)
        {
            if ((normal >> j) & 1)
                r[j].normal = Vector3f(nx[j], ny[j], nz[j]);
            else
                single(r[j]);
        }
    }
#endif
    // Takes the last zero to three rings, or all of them without SSE2.
    for (; k < count; ++k)
        single(rings[k]);
}

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

} // namespace

BodyModelBuilder::BodyModelBuilder(ImageStore* images) : images(images), model(new BodyModel()) {}

// Works on a copy, because a finished model is shared and must not change. With copyAll the copy
// also keeps lines, anchor and assembly data; otherwise the identity transform brings over blocks
// and triangles alone. A null source starts an empty model.
BodyModelBuilder::BodyModelBuilder(ImageStore* images, Ref<BodyModel> source, bool copyAll) : images(images)
{
    if (!source)
        model = new BodyModel();
    else if (copyAll)
        model = source->Clone(images);
    else
        model = source->CloneTransformed(images, Matrix4f::Identity);
}

// Every triangle that is not part of a pipe reaches the model here. Texture coordinates are taken
// over untransformed; positions and normals are placed first, so the corner swap below works on
// final values.
void BodyModelBuilder::AddTriangle(const TexturedPolygon& polygon)
{
    if (!model)
        return;
    Polygon3f corners;
    for (int k = 0; k < 3; ++k)
    {
        corners.Vertices[k] = polygon.Positions[k];
        corners.Normals[k] = polygon.Normals[k];
    }
    corners.Transform(Transformation, false);

    TexturedPolygon placed = polygon;
    for (int k = 0; k < 3; ++k)
    {
        placed.Positions[k] = corners.Vertices[k];
        placed.Normals[k] = corners.Normals[k];
    }
    placed.EdgeBits = polygon.EdgeBits & AllEdges;
    // A negative determinant means that the matrix reflects space, which would turn each
    // triangle's front to the back.
    if (Transformation.Determinant() < 0.0f)
    {
        // A mirroring transformation turns the winding: swap corners 1 and 2 and move each edge's flag along, so
        // that edge 0 (was 2 to 0) takes bit 2 and edge 2 (was 1 to 0) takes bit 0.
        std::swap(placed.Positions[1], placed.Positions[2]);
        std::swap(placed.Normals[1], placed.Normals[2]);
        std::swap(placed.TextureCoordinates[1], placed.TextureCoordinates[2]);
        // Example: bits 001 mark the edge between corners 0 and 1. After the swap the old corner 1
        // is corner 2, so the same edge now runs from corner 2 to 0 and the bits become 100. Bit 1
        // stays, since the edge between corners 1 and 2 still joins the same two points.
        const std::uint8_t bits = placed.EdgeBits;
        placed.EdgeBits = std::uint8_t(((bits >> 2) & 1) | (bits & 2) | ((bits & 1) << 2));
    }
    // Without an image the triangle joins the last block if that has none either, and otherwise
    // opens a new default block.
    model->AppendTriangle(placed, nullptr);
}

// Splits the quad along the diagonal from p0 to p2. Edge bits 0 to 3 stand for the sides p0-p1,
// p1-p2, p2-p3 and p3-p0. The diagonal is edge 2 of both triangles and is left unmarked. With
// edgeBits 5, each triangle gets 1, and the sides p0-p1 and p2-p3 are visible. Each half has its
// own flat normal, so the four points need not lie in one plane.
void BodyModelBuilder::AddQuad(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                               const Vector2f& t0, const Vector2f& t1, const Vector2f& t2, const Vector2f& t3,
                               std::uint8_t edgeBits)
{
    AddTriangle(FlatTriangle(p0, p1, p2, t0, t1, t2, edgeBits & 3));
    AddTriangle(FlatTriangle(p2, p3, p0, t2, t3, t0, (edgeBits >> 2) & 3));
}

void BodyModelBuilder::AddQuad(const Vector3f (&p)[4], const Vector2f (&t)[4])
{
    // The value 15 makes all four sides visible.
    AddQuad(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], 15);
}

// Covers the parallelogram spanned by a and b with countA times countB cells of two triangles
// each. The corner order makes the normals point along b x a. If either count is 0 no cell is
// visited, so the divisions by the counts are not reached.
void BodyModelBuilder::AddGrid(const Vector3f& origin, const Vector3f& a, const Vector3f& b, std::uint32_t countB,
                               std::uint32_t countA)
{
    const auto point = [&](std::uint32_t i, std::uint32_t j) {
        // Each point comes from its indices and not from adding up steps, so neighbouring cells
        // get identical shared corners and leave no cracks.
        return origin + b * float(j) / float(countB) + a * float(i) / float(countA);
    };
    const Vector2f zero;
    for (std::uint32_t i = 0; i < countA && model; ++i)
    {
        for (std::uint32_t j = 0; j < countB; ++j)
        {
            // Each cell marks two of its sides, and the two sides it shares with the next cells
            // are marked here only at the far border. That way every grid line is drawn once: 2 by
            // 2 cells give 8 marks plus 2 plus 2, which are the 12 segments of the grid.
            const std::uint8_t first = std::uint8_t(1 | (j + 1 == countB ? 2 : 0));
            const std::uint8_t second = std::uint8_t(2 | (i + 1 == countA ? 1 : 0));
            AddTriangle(FlatTriangle(point(i, j), point(i, j + 1), point(i + 1, j + 1), zero, zero, zero, first));
            AddTriangle(FlatTriangle(point(i + 1, j + 1), point(i + 1, j), point(i, j), zero, zero, zero, second));
        }
    }
}

// The box is centred on the local origin. Its corner order makes the flat normals of a box with
// positive sizes point inwards: the face at y = h / 2 gets (0, -1, 0). The sides and caps of
// AddPipe face inwards in the same way.
void BodyModelBuilder::AddBox(const Vector3f& size)
{
    const float w = size.x;
    const float h = size.y;
    const float d = size.z;
    Vector3f corner[8];
    for (int c = 0; c < 8; ++c)
    {
        // Bit 0 of the corner number picks the x side, bit 1 the z side and bit 2 the y side.
        // Corner 0 is (-w/2, h/2, -d/2) and corner 5 is (w/2, -h/2, -d/2).
        corner[c] = Vector3f((c % 2 == 0) ? -w / 2 : w / 2, c < 4 ? h / 2 : -h / 2, (c & 2) == 0 ? -d / 2 : d / 2);
    }
    // Texture coordinates as multiples of (W, H, D): 0 = 0, 1 = W, 2 = H, 3 = D.
    static constexpr struct
    {
        int c[3];
        int t[6];
    } Triangles[12] = {
        {{0, 1, 3}, {0, 3, 1, 3, 1, 0}}, {{3, 2, 0}, {1, 0, 0, 0, 0, 3}}, {{5, 1, 0}, {0, 0, 0, 2, 1, 2}},
        {{0, 4, 5}, {1, 2, 1, 0, 0, 0}}, {{0, 2, 6}, {0, 2, 3, 2, 3, 0}}, {{6, 4, 0}, {3, 0, 0, 0, 0, 2}},
        {{1, 5, 7}, {3, 2, 3, 0, 0, 0}}, {{7, 3, 1}, {0, 0, 0, 2, 3, 2}}, {{2, 3, 7}, {0, 2, 1, 2, 1, 0}},
        {{7, 6, 2}, {1, 0, 0, 0, 0, 2}}, {{7, 5, 4}, {1, 3, 1, 0, 0, 0}}, {{4, 6, 7}, {0, 0, 0, 3, 1, 3}},
    };
    // Indexed by the table's t values, two for each corner. The first triangle's 0, 3, 1, 3, 1, 0
    // becomes (0, d), (w, d), (w, 0).
    const float lengths[4] = {0.0f, w, h, d};
    const auto add = [&](int index) {
        const auto& tri = Triangles[index];
        const auto tex = [&](int k) { return Vector2f(lengths[tri.t[2 * k]], lengths[tri.t[2 * k + 1]]); };
        // Each table row lists its corners so that edge 2 is the diagonal of the face. Edge bits 3
        // show the two outer edges and hide that diagonal; a reordered row would show it.
        AddTriangle(FlatTriangle(corner[tri.c[0]], corner[tri.c[1]], corner[tri.c[2]], tex(0), tex(1), tex(2), 3));
    };
    // With one size at zero, two opposite faces coincide and the other four have no area, so a
    // single face is added. Rows 2i and 2i + 1 form one face: 4 and 5 are the face at x = -w / 2.
    // When several sizes are zero, the first one tested decides.
    if (w == 0.0f)
    {
        add(4);
        add(5);
    }
    else if (h == 0.0f)
    {
        add(0);
        add(1);
    }
    else if (d == 0.0f)
    {
        add(8);
        add(9);
    }
    else
    {
        for (int i = 0; i < 12; ++i)
            add(i);
    }
}

void BodyModelBuilder::AddPipe(const Vector3f& start, const Vector3f& end, float startDiameter, float endDiameter,
                               const PipeOptions& o)
{
    // Everything is passed by position, and the four cap and rim switches are neighbouring bools,
    // so a swapped pair would still compile.
    AddPipe(start, end, startDiameter, endDiameter, o.OpenFraction, o.Flattening, o.NoStartCap, o.NoEndCap,
            o.HideStartRim, o.HideEndRim, o.Segments, o.StartCutDegrees, o.EndCutDegrees, o.RollDegrees, o.CloseCut);
}

// Builds the pipe in a local frame with the start centre at the origin and the axis along +z, then
// places the corners with one matrix. The wall consists of n segments between n + 1 rings. In a
// closed pipe the last ring falls on the first but has its own entry, so the texture coordinate
// can run on to the full way round. Different diameters make a cone, and cut angles tilt the end
// planes.
void BodyModelBuilder::AddPipe(const Vector3f& start, const Vector3f& end, float d0, float d1, float openFraction,
                               float flattening, bool noStartCap, bool noEndCap, bool hideStartRim, bool hideEndRim,
                               std::uint32_t n, float startCutDegrees, float endCutDegrees, float rollDegrees,
                               bool closeCut)
{
    const Vector3f axis = end - start;
    const float length = axis.Length();
    // A pipe without length has neither a direction nor a cone angle.
    if (!model || n == 0 || !(length > 0.0f) || !std::isfinite(length))
        return;
    const float pi = std::numbers::pi_v<float>;
    const float r0 = d0 / 2;
    const float r1 = d1 / 2;
    // Scales the y half axis of the cross-section: a flattening of 0.25 leaves three quarters of
    // the height.
    const float e = 1.0f - flattening;
    // The open part is taken off the full turn before dividing. With openFraction 0.25 and 6
    // segments, the step is 1.5 pi / 6, or 45 degrees.
    const float step = 2.0f * pi * (1.0f - openFraction) / float(n);
    // Straight cuts and cylinders are the common pipes: the tangent, arc tangent and sine of a zero are that zero
    // and its cosine is 1, exactly what the library gives.
    const float startRadians = Radians(startCutDegrees);
    const float endRadians = Radians(endCutDegrees);
    const float startTan = startRadians == 0.0f ? startRadians : std::tan(startRadians);
    const float endTan = endRadians == 0.0f ? endRadians : std::tan(endRadians);
    // The change of radius over the length. From diameter 2 to 4 over length 1 the slope is 1 and
    // alpha is 45 degrees, by which the wall normals lean along the axis.
    const float slope = (d1 - d0) / (2.0f * length);
    const float alpha = slope == 0.0f ? slope : std::atan(slope);
    const float alphaCos = alpha == 0.0f ? 1.0f : std::cos(alpha);
    const float alphaSin = alpha == 0.0f ? alpha : std::sin(alpha);

    // Placement: roll about the local z axis, then align z with the pipe's direction, then move to the start, then
    // the builder's transformation; one matrix for the whole pipe.
    const Matrix4f placement =
        Transformation * Matrix4f::Translation(start) * PipeOrientationOf(axis.GetNormalized(), rollDegrees);
    // In the product above the rightmost matrix acts first. The two functions below read this
    // array: place uses the translation in m[12] to m[14], while turn leaves it out and scales to
    // length 1.
    const float* m = placement.m;
    const auto place = [m](const Vector3f& v) {
        return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                        m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
    };
    const auto turn = [m](const Vector3f& v) {
        return UnitOrSelf(Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                                   m[2] * v.x + m[6] * v.y + m[10] * v.z));
    };
    // A mirroring transformation turns the winding (see AddTriangle).
    const bool mirrored = Mirrors();

    // Every triangle of the pipe is written straight into the model's buffers, grown once.
    const bool cutFaces = openFraction != 0.0f && closeCut;
    // This number must match exactly what emitAll writes. The buffers are extended by it and then
    // filled through raw pointers without further checks, so a new kind of face has to be added to
    // CountPipeTriangles too.
    const std::uint64_t triangles = CountPipeTriangles(n, openFraction, noStartCap, noEndCap, closeCut);
    if (triangles * 3 > Core::Types::Collections::MaximumCapacity)
        return;
    // The ring's turns and corners, before the model grows (a pipe that cannot have them adds nothing).
    if (pipeRings.Count() < n + 1 && !pipeRings.SetCount(n + 1))
        return;
    // The cosines and sines are kept from the previous pipe. Entry k depends on k and the step
    // alone, so a table made for more segments also serves fewer, provided the step has the same
    // bits.
    if (std::bit_cast<std::uint32_t>(ringStep) != std::bit_cast<std::uint32_t>(step) || ringTurns.Count() < n + 1)
    {
        ringTurns.RemoveAll();
        ringStep = step;
        Vector2f* turns = ringTurns.Reserve(n + 1) ? ringTurns.Extend(n + 1) : nullptr;
        if (!turns)
        {
            // Forgets the step, so that a failed table is not taken for one that belongs to it.
            ringStep = 0.0f;
            return;
        }
        for (std::uint32_t k = 0; k <= n; ++k)
        {
            // Multiplied out for each ring instead of summed, so rounding errors do not build up
            // around the pipe.
            const float angle = float(k) * step;
            turns[k] = Vector2f(std::cos(angle), std::sin(angle));
        }
    }
    const std::uint32_t corners = std::uint32_t(triangles * 3);
    BodyModel& target = *model;
    const std::uint32_t before = target.Positions.Count();
    Vector3f* const firstPosition = target.Positions.Extend(corners);
    // Each buffer is extended only if the one before succeeded, so a null firstFlag stands for a
    // failure in any of the four.
    Vector3f* const firstNormal = firstPosition ? target.Normals.Extend(corners) : nullptr;
    Vector2f* const firstCoordinate = firstNormal ? target.TextureCoordinates.Extend(corners) : nullptr;
    bool* const firstFlag = firstCoordinate ? target.EdgeFlags.Extend(corners) : nullptr;
    BodyModel::PolygonBlock* last =
        target.PolygonBlocks.IsEmpty() ? nullptr : &target.PolygonBlocks[target.PolygonBlocks.Count() - 1];
    // The same rule AppendTriangle applies to a triangle without an image. A block is added just
    // when this is false, so the pointer to the last block stays valid for the count below.
    const bool joinsLast = last != nullptr && last->Image.Get() == nullptr;
    BodyModel::PolygonBlock block;
    block.PolygonCount = std::uint32_t(triangles);
    if (!firstFlag || (!joinsLast && !target.PolygonBlocks.Add(block)))
    {
        // Puts all four buffers back to their common old length, so a pipe is added whole or not
        // at all. No block has to be removed, because adding it is the last step that can fail.
        target.Positions.SetCount(before);
        target.Normals.SetCount(before);
        target.TextureCoordinates.SetCount(before);
        target.EdgeFlags.SetCount(before);
        return;
    }
    if (joinsLast)
        last->PolygonCount += std::uint32_t(triangles);

    // The ring corners of every step first: their placed forms and the turned side normals do not wait for each
    // other there.
    const Vector2f* turns = ringTurns.Data();
    PipeRing* rings = pipeRings.Data();
    for (std::uint32_t k = 0; k <= n; ++k)
    {
        PipeRing& r = rings[k];
        r.c = turns[k].x;
        r.s = turns[k].y;
        // The cut plane passes through the axis point and tilts along x. With radius 1 and a cut
        // of 45 degrees, z is 1 at x = 1 and -1 at x = -1. The far end does the same around z =
        // length.
        r.start = Vector3f(r0 * r.c, e * r0 * r.s, r0 * r.c * startTan);
        r.end = Vector3f(r1 * r.c, e * r1 * r.s, length + r1 * r.c * endTan);
        r.placedStart = place(r.start);
        r.placedEnd = place(r.end);
    }
    // The minus signs point the normals at the axis, in line with the winding of the wall. The
    // factor e belongs to x, not to y, because the normal of an ellipse squashed in y leans
    // towards y.
    TurnRingNormals(rings, n + 1, m, -e * alphaCos, -alphaCos, alphaSin);
    // The chord to the next ring, measured across the axis and without the z of a slanted cut. It
    // needs the corners of ring k + 1, so it has to wait until the loop above is done.
    for (std::uint32_t k = 0; k < n; ++k)
        rings[k].side = Hypot(rings[k + 1].start.x - rings[k].start.x, rings[k + 1].start.y - rings[k].start.y);

    // Mirrored, corners 1 and 2 swap places, and the edge from corner 0 is the old edge 2 (and the other way):
    // the triangles are written by one of two forms fixed at compile time.
    const auto emitAll = [&](auto mirroring) {
        constexpr bool Mirrored = decltype(mirroring)::value;
        // These are the places where the second and third corner are written. Putting corners and
        // edge bits in swapped places gives the same result as the swap in AddTriangle, without
        // moving data afterwards.
        constexpr int second = Mirrored ? 2 : 1;
        constexpr int third = 3 - second;
        constexpr std::uint8_t firstEdge = Mirrored ? 4 : 1;
        constexpr std::uint8_t thirdEdge = Mirrored ? 1 : 4;
        // The write positions, local to this form so that they stay in registers.
        Vector3f* positions = firstPosition;
        Vector3f* normals = firstNormal;
        Vector2f* coordinates = firstCoordinate;
        bool* flags = firstFlag;
        // Corners placed already, normals turned already.
        const auto emit = [&](const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& n0,
                              const Vector3f& n1, const Vector3f& n2, const Vector2f& t0, const Vector2f& t1,
                              const Vector2f& t2, std::uint8_t bits) {
            positions[0] = p0;
            positions[second] = p1;
            positions[third] = p2;
            normals[0] = n0;
            normals[second] = n1;
            normals[third] = n2;
            coordinates[0] = t0;
            coordinates[second] = t1;
            coordinates[third] = t2;
            flags[0] = (bits & firstEdge) != 0;
            flags[1] = (bits & 2) != 0;
            flags[2] = (bits & thirdEdge) != 0;
            positions += 3;
            normals += 3;
            coordinates += 3;
            flags += 3;
        };
        // A triangle of local corners with the flat normal of its face.
        const auto emitFlat = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector2f& ta,
                                  const Vector2f& tb, const Vector2f& tc, std::uint8_t bits) {
            // The normal is taken in the local frame and then turned, so it does not depend on
            // which of the two corner orders is written. A face without area, as at a pointed end,
            // keeps a zero normal.
            const Vector3f normal = turn((b - a).Cross(c - a));
            emit(place(a), place(b), place(c), normal, normal, normal, ta, tb, tc, bits);
        };
        // Fills the strip between the axis and the wall line from a to b with two triangles that
        // share the diagonal from c0 to b. The bits mark both ends and the axis edge; the diagonal
        // stays hidden, and the wall line is already marked by the side triangles.
        const auto emitCutFace = [&](const Vector3f& a, const Vector3f& b) {
            const Vector3f c0;
            const Vector3f c1(0.0f, 0.0f, length);
            emitFlat(c0, a, b, Vector2f(), Vector2f(a.x, 0.0f), Vector2f(b.x, length), 1);
            emitFlat(c0, c1, b, Vector2f(), Vector2f(0.0f, length), Vector2f(b.x, length), 3);
        };
        // Both caps measure from the start radius. For a closed pipe the start cap therefore runs
        // from -2 * r0 to 0 in the first coordinate.
        const auto capCoordinate = [&](const Vector3f& v) { return Vector2f(v.x - r0, v.y - e * r0); };

        const Vector3f c0;
        const Vector3f c1(0.0f, 0.0f, length);
        // Of the first side triangle, edge 0 is the line along the wall, edge 1 the diagonal and
        // edge 2 the start rim. Of the second, edge 0 is the end rim, edge 1 the next line along
        // the wall and edge 2 the diagonal. Hiding a rim clears just its own bit.
        const std::uint8_t firstBits = std::uint8_t(1 | (hideStartRim ? 0 : 4));
        const std::uint8_t secondBits = std::uint8_t(2 | (hideEndRim ? 0 : 1));
        float u = 0.0f;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const PipeRing& a = rings[k];
            const PipeRing& b = rings[k + 1];
            const float nextU = u + a.side;
            // Both triangles use the normals of their rings, which neighbouring segments share, so
            // the wall shades smoothly across segments. The second coordinate is the local z, so a
            // slanted cut does not stretch the texture.
            emit(a.placedStart, a.placedEnd, b.placedStart, a.normal, a.normal, b.normal, Vector2f(u, a.start.z),
                 Vector2f(u, a.end.z), Vector2f(nextU, b.start.z), firstBits);
            emit(a.placedEnd, b.placedEnd, b.placedStart, a.normal, b.normal, b.normal, Vector2f(u, a.end.z),
                 Vector2f(nextU, b.end.z), Vector2f(nextU, b.start.z), secondBits);
            // Caps are fans around the axis point. No edges are marked, since the rim belongs to
            // the side triangles. The end cap lists its ring corners the other way round, so that
            // it faces opposite to the start cap.
            if (!noStartCap)
                emitFlat(c0, a.start, b.start, capCoordinate(c0), capCoordinate(a.start), capCoordinate(b.start), 0);
            if (!noEndCap)
                emitFlat(c1, b.end, a.end, capCoordinate(c1), capCoordinate(b.end), capCoordinate(a.end), 0);
            if (cutFaces)
            {
                // An open pipe has two cut faces, one at the first ring and one at the last. With
                // a single segment both come from the same pass.
                if (k == 0)
                    emitCutFace(Vector3f(r0, 0.0f, 0.0f), Vector3f(r1, 0.0f, length));
                if (k == n - 1)
                    emitCutFace(Vector3f(r0 * b.c, e * r0 * b.s, 0.0f), Vector3f(r1 * b.c, e * r1 * b.s, length));
            }
            // The next segment starts with the coordinate this one ended on, so the texture runs
            // on without a jump.
            u = nextU;
        }
    };
    if (mirrored)
        emitAll(std::true_type());
    else
        emitAll(std::false_type());
}

// Keeps recent results in a small ring of entries, because pipes often repeat a direction. The
// returned reference points into that ring and a later call may overwrite it, so the caller has to
// use or copy it at once.
const Matrix4f& BodyModelBuilder::PipeOrientationOf(const Vector3f& direction, float rollDegrees)
{
    // The same direction and roll (to the bit) make the same turn.
    for (std::uint32_t i = 0; i < orientationCount; ++i)
    {
        const PipeOrientation& kept = orientations[i];
        if (std::memcmp(&kept.direction, &direction, sizeof(Vector3f)) == 0 &&
            std::bit_cast<std::uint32_t>(kept.roll) == std::bit_cast<std::uint32_t>(rollDegrees))
            return kept.orientation;
    }
    const float pi = std::numbers::pi_v<float>;
    const float roll = Radians(rollDegrees);
    const Vector3f zAxis(0.0f, 0.0f, 1.0f);
    const float beta = -direction.AngleTo(zAxis);
    // Near 0 or pi the cross product with z almost vanishes and gives no usable axis. The y axis
    // stands in for it: for direction (0, 0, -1) a half turn about y takes +z to -z.
    const Vector3f turnAxis = (std::fabs(beta) > 1e-5f && std::fabs(pi - std::fabs(beta)) > 1e-5f)
                                  ? direction.Cross(zAxis).GetNormalized()
                                  : Vector3f(0.0f, 1.0f, 0.0f);
    Matrix4f orientation;
    // The roll is made first and the tilt multiplied on its left, so the pipe rolls about its own
    // axis before that axis is aligned.
    if (roll != 0.0f)
        orientation = Matrix4f::RotationZ(roll);
    // Rotation() turns the other way round: -beta is the right-handed turn by beta.
    if (beta != 0.0f)
        orientation = Matrix4f::Rotation(turnAxis, -beta) * orientation;
    // Takes the slot after the last one written, which is the oldest entry once the ring is full.
    PipeOrientation& slot = orientations[nextOrientation];
    nextOrientation = (nextOrientation + 1) % KeptOrientations;
    // The count follows the next position until that wraps to 0, then becomes KeptOrientations;
    // the maximum keeps it there on later rounds.
    orientationCount = std::max(orientationCount, nextOrientation == 0 ? KeptOrientations : nextOrientation);
    slot.direction = direction;
    slot.roll = rollDegrees;
    slot.orientation = orientation;
    return slot.orientation;
}

// Keeps the sign of the determinant for the matrix last tested. Transformation can change between
// calls without notice, so its bytes are compared each time.
bool BodyModelBuilder::Mirrors()
{
    if (!mirrorKnown || std::memcmp(&mirrorTested, &Transformation, sizeof(Matrix4f)) != 0)
    {
        mirrorTested = Transformation;
        mirroring = Transformation.Determinant() < 0.0f;
        mirrorKnown = true;
    }
    return mirroring;
}

// Each segment has two side triangles and one for each cap present; the cut faces add four. A
// closed pipe with 12 segments and both caps has 12 * 4 = 48 triangles, and an open one with
// closed cuts has 52. The product is 64-bit, so a large n cannot wrap.
std::uint64_t BodyModelBuilder::CountPipeTriangles(std::uint32_t n, float openFraction, bool noStartCap, bool noEndCap,
                                                   bool closeCut)
{
    const bool cutFaces = openFraction != 0.0f && closeCut;
    return std::uint64_t(n) * (2u + (noStartCap ? 0u : 1u) + (noEndCap ? 0u : 1u)) + (cutFaces ? 4u : 0u);
}

// Takes room ahead of many additions and adds nothing itself. A request that is too large or
// cannot be met is passed over without a signal, and later additions grow the buffers on their
// own.
void BodyModelBuilder::ReserveTriangles(std::uint64_t count)
{
    if (!model)
        return;
    const std::uint64_t corners = std::uint64_t(model->Positions.Count()) + count * 3;
    if (corners > Core::Types::Collections::MaximumCapacity)
        return;
    const auto n = std::uint32_t(corners);
    if (model->Positions.Reserve(n) && model->Normals.Reserve(n) && model->TextureCoordinates.Reserve(n))
        model->EdgeFlags.Reserve(n);
}

// Takes over the triangles alone, placed by the current Transformation; the source's block
// colours, images, lines, anchor and assembly data are not carried over. If the normals do not
// match the positions in number, nothing is added.
void BodyModelBuilder::AddModel(const BodyModel& source)
{
    const std::uint32_t corners = source.GetPositions().Count();
    // Missing texture coordinates stay at their defaults, and missing flags leave every edge
    // hidden.
    const bool haveCoordinates = source.GetTextureCoordinates().Count() == corners;
    const bool haveFlags = source.GetEdgeFlags().Count() == corners;
    if (source.GetNormals().Count() != corners)
        return;
    for (std::uint32_t t = 0; t + 3 <= corners && model; t += 3)
    {
        TexturedPolygon polygon;
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            polygon.Positions[k] = source.GetPositions()[t + k];
            polygon.Normals[k] = source.GetNormals()[t + k];
            if (haveCoordinates)
                polygon.TextureCoordinates[k] = source.GetTextureCoordinates()[t + k];
            // Packs the three separate flags into bits: 1, 0, 1 becomes 5. AddTriangle unpacks
            // them again, after moving them if the transformation mirrors.
            if (haveFlags && source.GetEdgeFlags()[t + k])
                polygon.EdgeBits |= std::uint8_t(1u << k);
        }
        AddTriangle(polygon);
    }
}

// A mesh polygon supplies positions and normals here, so texture coordinates stay at their
// defaults and all three edges of each triangle are shown.
void BodyModelBuilder::AddMesh(Ref<Core::Types::Composite::Mesh> mesh)
{
    if (!mesh)
        return;
    for (const Polygon3f& source : mesh->Polygons)
    {
        if (!model)
            return;
        TexturedPolygon polygon;
        for (int k = 0; k < 3; ++k)
        {
            polygon.Positions[k] = source.Vertices[k];
            polygon.Normals[k] = source.Normals[k];
        }
        polygon.EdgeBits = AllEdges;
        AddTriangle(polygon);
    }
}

void BodyModelBuilder::SetAnchor(const Vector3f& anchor)
{
    if (model)
        model->Anchor = anchor;
}

// The index is the point's place in the list, counted from 0. Without a model the result is 0 as
// well.
std::uint32_t BodyModelBuilder::AddAssemblyPoint(const Vector3f& position, const Vector3f& direction)
{
    if (!model)
        return 0;
    const std::uint32_t index = model->AssemblyPoints.Count();
    model->AssemblyPoints.Add(BodyModel::AssemblyPoint{position, direction});
    return index;
}

void BodyModelBuilder::AddAssemblyLine(const Vector3f& start, const Vector3f& end)
{
    if (model)
        model->AssemblyLines.Add(BodyModel::AssemblyLine{start, end});
}

// Finishing has to come before the hand-over, since the model is shared and unchanging from then
// on. It is moved out to the caller, and the checks for a missing model in the other methods cover
// calls made on the builder afterwards.
Ref<BodyModel> BodyModelBuilder::Build()
{
    if (!model)
        return nullptr;
    model->Finish();
    return std::move(model);
}

} // namespace Model::Base
