/*
 * Assembles a body model from triangles, quads, grids, boxes, pipes and other models. Apart from
 * pipes, the shapes end in AddTriangle, which applies Transformation, corrects the winding under a
 * mirroring and appends the result. AddPipe does the same work itself and writes straight into the
 * model's buffers, so a change to the winding or edge rules has to be made in both. Transformation
 * is read during each call and does not touch triangles added before. Build finishes the model and
 * hands it out; without a model the adding methods do nothing.
 */
#include "Model/Base/BodyModelBuilder.h"

#include "Core/Types/Composite/Polygon3f.h"

#include <cmath>
#include <numbers>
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

// The order of the corners decides the side: (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1).
// Corners on one line give a zero cross product, which stays zero.
void SetFlatNormal(TexturedPolygon& polygon)
{
    const Vector3f n = (polygon.Positions[1] - polygon.Positions[0])
                           .Cross(polygon.Positions[2] - polygon.Positions[0])
                           .GetNormalized();
    for (Vector3f& normal : polygon.Normals)
        normal = n;
}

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
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!std::isnormal(squared))
        return v.GetNormalized();
    return v * (1.0f / std::sqrt(squared));
}

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

} // namespace

BodyModelBuilder::BodyModelBuilder(ImageStore* images) : images(images), model(new BodyModel()) {}

BodyModelBuilder::BodyModelBuilder(ImageStore* images, Ref<BodyModel> source, bool copyAll) : images(images)
{
    // The source is copied in either case, so later additions do not change it. Clone also brings
    // lines, anchor and assembly data; CloneTransformed brings only the triangle data.
    if (!source)
        model = new BodyModel();
    else if (copyAll)
        model = source->Clone(images);
    else
        model = source->CloneTransformed(images, Matrix4f::Identity);
}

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
    if (Transformation.Determinant() < 0.0f)
    {
        // A mirroring transformation turns the winding: swap corners 1 and 2 and move each edge's flag along, so
        // that edge 0 (was 2 to 0) takes bit 2 and edge 2 (was 1 to 0) takes bit 0.
        std::swap(placed.Positions[1], placed.Positions[2]);
        std::swap(placed.Normals[1], placed.Normals[2]);
        std::swap(placed.TextureCoordinates[1], placed.TextureCoordinates[2]);
        const std::uint8_t bits = placed.EdgeBits;
        // Edges 0 and 1 marked, bits 3, become 4 + 2 = 6; edge 1 joins the two swapped corners and
        // keeps its bit.
        placed.EdgeBits = std::uint8_t(((bits >> 2) & 1) | (bits & 2) | ((bits & 1) << 2));
    }
    model->AppendTriangle(placed, nullptr);
}

void BodyModelBuilder::AddQuad(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                               const Vector2f& t0, const Vector2f& t1, const Vector2f& t2, const Vector2f& t3,
                               std::uint8_t edgeBits)
{
    // Bits 0 to 3 stand for the edges p0-p1, p1-p2, p2-p3 and p3-p0. Bits 9 split into 1 and 2,
    // marking p0-p1 and p3-p0. Edge 2 of both triangles is the diagonal between p0 and p2 and is
    // never marked.
    AddTriangle(FlatTriangle(p0, p1, p2, t0, t1, t2, edgeBits & 3));
    AddTriangle(FlatTriangle(p2, p3, p0, t2, t3, t0, (edgeBits >> 2) & 3));
}

void BodyModelBuilder::AddQuad(const Vector3f (&p)[4], const Vector2f (&t)[4])
{
    AddQuad(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], 15);
}

// Covers the parallelogram spanned by a and b with countA by countB cells of two triangles each;
// countB comes first in the parameter list. A count of zero adds nothing, and no division by it
// takes place. The normal points along the cross product of b and a.
void BodyModelBuilder::AddGrid(const Vector3f& origin, const Vector3f& a, const Vector3f& b, std::uint32_t countB,
                               std::uint32_t countA)
{
    // Computed from the origin each time, not by adding up steps, so cells that share a corner get
    // the same position and no gap opens.
    const auto point = [&](std::uint32_t i, std::uint32_t j) {
        return origin + b * float(j) / float(countB) + a * float(i) / float(countA);
    };
    const Vector2f zero;
    for (std::uint32_t i = 0; i < countA && model; ++i)
    {
        for (std::uint32_t j = 0; j < countB; ++j)
        {
            // Each cell marks the edges on its low i and low j sides; the far sides are marked
            // only in the last row and column. So no grid edge is marked twice: a 1 by 1 grid
            // gives 3 and 3, an inner cell 1 and 2.
            const std::uint8_t first = std::uint8_t(1 | (j + 1 == countB ? 2 : 0));
            const std::uint8_t second = std::uint8_t(2 | (i + 1 == countA ? 1 : 0));
            AddTriangle(FlatTriangle(point(i, j), point(i, j + 1), point(i + 1, j + 1), zero, zero, zero, first));
            AddTriangle(FlatTriangle(point(i + 1, j + 1), point(i + 1, j), point(i, j), zero, zero, zero, second));
        }
    }
}

void BodyModelBuilder::AddBox(const Vector3f& size)
{
    const float w = size.x;
    const float h = size.y;
    const float d = size.z;
    Vector3f corner[8];
    for (int c = 0; c < 8; ++c)
    {
        // The index is a bit pattern: bit 0 picks the x side, bit 1 the z side, and bit 2 the y
        // side with the positive half first. Corner 5 is (w/2, -h/2, -d/2).
        corner[c] = Vector3f((c % 2 == 0) ? -w / 2 : w / 2, c < 4 ? h / 2 : -h / 2, (c & 2) == 0 ? -d / 2 : d / 2);
    }
    // Texture coordinates as multiples of (W, H, D): 0 = 0, 1 = W, 2 = H, 3 = D.
    static constexpr struct
    {
        // Two rows in sequence form one face and are ordered so that edge 2 is the diagonal, which
        // lets add mark edges 0 and 1 with a constant 3. For positive sizes the flat normals point
        // into the box; a changed row has to keep both rules.
        int c[3];
        int t[6];
    } Triangles[12] = {
        {{0, 1, 3}, {0, 3, 1, 3, 1, 0}}, {{3, 2, 0}, {1, 0, 0, 0, 0, 3}}, {{5, 1, 0}, {0, 0, 0, 2, 1, 2}},
        {{0, 4, 5}, {1, 2, 1, 0, 0, 0}}, {{0, 2, 6}, {0, 2, 3, 2, 3, 0}}, {{6, 4, 0}, {3, 0, 0, 0, 0, 2}},
        {{1, 5, 7}, {3, 2, 3, 0, 0, 0}}, {{7, 3, 1}, {0, 0, 0, 2, 3, 2}}, {{2, 3, 7}, {0, 2, 1, 2, 1, 0}},
        {{7, 6, 2}, {1, 0, 0, 0, 0, 2}}, {{7, 5, 4}, {1, 3, 1, 0, 0, 0}}, {{4, 6, 7}, {0, 0, 0, 3, 1, 3}},
    };
    const float lengths[4] = {0.0f, w, h, d};
    const auto add = [&](int index) {
        const auto& tri = Triangles[index];
        const auto tex = [&](int k) { return Vector2f(lengths[tri.t[2 * k]], lengths[tri.t[2 * k + 1]]); };
        AddTriangle(FlatTriangle(corner[tri.c[0]], corner[tri.c[1]], corner[tri.c[2]], tex(0), tex(1), tex(2), 3));
    };
    // With one size zero, two opposite faces would lie on each other and the rest have no area, so
    // a single face of two triangles is added. With two sizes zero only the first matching case
    // runs.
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
    AddPipe(start, end, startDiameter, endDiameter, o.OpenFraction, o.Flattening, o.NoStartCap, o.NoEndCap,
            o.HideStartRim, o.HideEndRim, o.Segments, o.StartCutDegrees, o.EndCutDegrees, o.RollDegrees, o.CloseCut);
}

// Works in a local frame with the start at the origin and the axis along z. Each of the n segments
// lies between two rings and gives two side triangles and one for each cap that is wanted.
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
    const float e = 1.0f - flattening;
    // Angle per segment over the part that is not open: openFraction 0.25 and 6 segments give 1.5
    // pi / 6, or 45 degrees.
    const float step = 2.0f * pi * (1.0f - openFraction) / float(n);
    const float startTan = std::tan(Radians(startCutDegrees));
    const float endTan = std::tan(Radians(endCutDegrees));
    const float alpha = std::atan((d1 - d0) / (2.0f * length));
    const float alphaCos = std::cos(alpha);
    const float alphaSin = std::sin(alpha);

    // Placement: roll about the local z axis, then align z with the pipe's direction, then move to the start, then
    // the builder's transformation; one matrix for the whole pipe.
    const float roll = Radians(rollDegrees);
    const Vector3f direction = axis.GetNormalized();
    const Vector3f zAxis(0.0f, 0.0f, 1.0f);
    const float beta = -direction.AngleTo(zAxis);
    // When the pipe runs along or against z, the cross product is close to zero and gives no
    // usable axis; any axis across z serves then, and y is used.
    const Vector3f turnAxis = (std::fabs(beta) > 1e-5f && std::fabs(pi - std::fabs(beta)) > 1e-5f)
                                  ? direction.Cross(zAxis).GetNormalized()
                                  : Vector3f(0.0f, 1.0f, 0.0f);
    Matrix4f orientation;
    if (roll != 0.0f)
        orientation = Matrix4f::RotationZ(roll);
    // Rotation() turns the other way round: -beta is the right-handed turn by beta.
    if (beta != 0.0f)
        orientation = Matrix4f::Rotation(turnAxis, -beta) * orientation;
    const Matrix4f placement = Transformation * Matrix4f::Translation(start) * orientation;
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
    const bool mirrored = Transformation.Determinant() < 0.0f;

    // Every triangle of the pipe is written straight into the model's buffers, grown once.
    const bool cutFaces = openFraction != 0.0f && closeCut;
    // Has to equal the number of triangles emitted below, because the write pointers run through
    // space extended by this amount. Eight segments with both caps give 8 * 4 = 32, and closed cut
    // faces add 4.
    const std::uint64_t triangles =
        std::uint64_t(n) * (2u + (noStartCap ? 0u : 1u) + (noEndCap ? 0u : 1u)) + (cutFaces ? 4u : 0u);
    if (triangles * 3 > Core::Types::Collections::MaximumCapacity)
        return;
    const std::uint32_t corners = std::uint32_t(triangles * 3);
    BodyModel& target = *model;
    const std::uint32_t before = target.Positions.Count();
    // Each buffer is extended only if the one before succeeded, so flags stands for all four. The
    // pointers stay good only as long as nothing else grows these buffers before the loop ends.
    Vector3f* positions = target.Positions.Extend(corners);
    Vector3f* normals = positions ? target.Normals.Extend(corners) : nullptr;
    Vector2f* coordinates = normals ? target.TextureCoordinates.Extend(corners) : nullptr;
    bool* flags = coordinates ? target.EdgeFlags.Extend(corners) : nullptr;
    BodyModel::PolygonBlock* last =
        target.PolygonBlocks.IsEmpty() ? nullptr : &target.PolygonBlocks[target.PolygonBlocks.Count() - 1];
    const bool joinsLast = last != nullptr && last->Image.Get() == nullptr;
    BodyModel::PolygonBlock block;
    block.PolygonCount = std::uint32_t(triangles);
    if (!flags || (!joinsLast && !target.PolygonBlocks.Add(block)))
    {
        target.Positions.SetCount(before);
        target.Normals.SetCount(before);
        target.TextureCoordinates.SetCount(before);
        target.EdgeFlags.SetCount(before);
        return;
    }
    if (joinsLast)
        last->PolygonCount += std::uint32_t(triangles);

    // Mirrored, corners 1 and 2 swap places, and the edge from corner 0 is the old edge 2 (and the other way).
    const int second = mirrored ? 2 : 1;
    const int third = 3 - second;
    // Mirrored, a bits value of 1 sets flags[2] instead of flags[0], because the edge between p0
    // and p1 now runs from corner 2 to corner 0.
    const std::uint8_t firstEdge = mirrored ? 4 : 1;
    const std::uint8_t thirdEdge = mirrored ? 1 : 4;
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
        const Vector3f normal = turn((b - a).Cross(c - a));
        emit(place(a), place(b), place(c), normal, normal, normal, ta, tb, tc, bits);
    };
    // Closes one side of the opening with the quad c0, a, b, c1, where a belongs to the start and
    // b to the end. The diagonal c0-b stays unmarked, and so does a-b, since the side wall marks
    // its own lengthwise edges.
    const auto emitCutFace = [&](const Vector3f& a, const Vector3f& b) {
        const Vector3f c0;
        const Vector3f c1(0.0f, 0.0f, length);
        emitFlat(c0, a, b, Vector2f(), Vector2f(a.x, 0.0f), Vector2f(b.x, length), 1);
        emitFlat(c0, c1, b, Vector2f(), Vector2f(0.0f, length), Vector2f(b.x, length), 3);
    };
    const auto capCoordinate = [&](const Vector3f& v) { return Vector2f(v.x - r0, v.y - e * r0); };

    // The ring corners of step k, their placed forms and the turned side normal.
    struct Ring
    {
        float c, s;
        Vector3f start, end, placedStart, placedEnd, normal;
    };
    const auto ring = [&](std::uint32_t k) {
        Ring r;
        const float angle = float(k) * step;
        r.c = std::cos(angle);
        r.s = std::sin(angle);
        // The cut shears the ring along z in proportion to x: at 45 degrees a corner at x = r0
        // moves by r0. Flattening shortens y only.
        r.start = Vector3f(r0 * r.c, e * r0 * r.s, r0 * r.c * startTan);
        r.end = Vector3f(r1 * r.c, e * r1 * r.s, length + r1 * r.c * endTan);
        r.placedStart = place(r.start);
        r.placedEnd = place(r.end);
        // Points toward the axis, matching the winding of the side triangles. The factor e is on x
        // although the squeeze is on y, because the normal of an ellipse leans toward its short
        // axis.
        r.normal = turn(Vector3f(-e * alphaCos * r.c, -alphaCos * r.s, alphaSin));
        return r;
    };

    const Vector3f c0;
    const Vector3f c1(0.0f, 0.0f, length);
    // The lengthwise edge is always marked, the diagonal never. Bit 4 is the start rim here; in
    // secondBits, bit 1 is the end rim.
    const std::uint8_t firstBits = std::uint8_t(1 | (hideStartRim ? 0 : 4));
    const std::uint8_t secondBits = std::uint8_t(2 | (hideEndRim ? 0 : 1));
    Ring a = ring(0);
    float u = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const Ring b = ring(k + 1);
        // u adds up the chords of the start ring, so the texture unrolls by length and not by
        // angle: four segments at radius 1 without opening or flattening end at 4 * 1.414, about
        // 5.657.
        const float nextU = u + std::hypot(b.start.x - a.start.x, b.start.y - a.start.y);
        emit(a.placedStart, a.placedEnd, b.placedStart, a.normal, a.normal, b.normal, Vector2f(u, a.start.z),
             Vector2f(u, a.end.z), Vector2f(nextU, b.start.z), firstBits);
        emit(a.placedEnd, b.placedEnd, b.placedStart, a.normal, b.normal, b.normal, Vector2f(u, a.end.z),
             Vector2f(nextU, b.end.z), Vector2f(nextU, b.start.z), secondBits);
        if (!noStartCap)
            emitFlat(c0, a.start, b.start, capCoordinate(c0), capCoordinate(a.start), capCoordinate(b.start), 0);
        // Corners a and b are exchanged compared with the start cap, so that without a slanted cut
        // this normal also points into the pipe.
        if (!noEndCap)
            emitFlat(c1, b.end, a.end, capCoordinate(c1), capCoordinate(b.end), capCoordinate(a.end), 0);
        if (cutFaces)
        {
            if (k == 0)
                emitCutFace(Vector3f(r0, 0.0f, 0.0f), Vector3f(r1, 0.0f, length));
            if (k == n - 1)
                emitCutFace(Vector3f(r0 * b.c, e * r0 * b.s, 0.0f), Vector3f(r1 * b.c, e * r1 * b.s, length));
        }
        u = nextU;
        a = b;
    }
}

// Each triangle passes through AddTriangle and so takes on Transformation; images, colours, lines
// and assembly data of the source do not come along. Normals are required, while texture
// coordinates and edge flags are used only when there is one per corner.
void BodyModelBuilder::AddModel(const BodyModel& source)
{
    const std::uint32_t corners = source.GetPositions().Count();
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
            if (haveFlags && source.GetEdgeFlags()[t + k])
                polygon.EdgeBits |= std::uint8_t(1u << k);
        }
        AddTriangle(polygon);
    }
}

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

// Stored as given: Transformation is not applied to the anchor, nor to the assembly points and
// lines below.
void BodyModelBuilder::SetAnchor(const Vector3f& anchor)
{
    if (model)
        model->Anchor = anchor;
}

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

Ref<BodyModel> BodyModelBuilder::Build()
{
    if (!model)
        return nullptr;
    // Has to come before the hand-over, because hashes, regrouping, bounds and edge indices are
    // made here. The reference is then moved out rather than copied; a builder without a model
    // returns null.
    model->Finish();
    return std::move(model);
}

} // namespace Model::Base
