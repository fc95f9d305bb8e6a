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

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

} // namespace

BodyModelBuilder::BodyModelBuilder(ImageStore* images) : images(images), model(new BodyModel()) {}

BodyModelBuilder::BodyModelBuilder(ImageStore* images, Ref<BodyModel> source, bool copyAll) : images(images)
{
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
        placed.EdgeBits = std::uint8_t(((bits >> 2) & 1) | (bits & 2) | ((bits & 1) << 2));
    }
    model->AppendTriangle(placed, nullptr);
}

void BodyModelBuilder::AddQuad(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                               const Vector2f& t0, const Vector2f& t1, const Vector2f& t2, const Vector2f& t3,
                               std::uint8_t edgeBits)
{
    AddTriangle(FlatTriangle(p0, p1, p2, t0, t1, t2, edgeBits & 3));
    AddTriangle(FlatTriangle(p2, p3, p0, t2, t3, t0, (edgeBits >> 2) & 3));
}

void BodyModelBuilder::AddQuad(const Vector3f (&p)[4], const Vector2f (&t)[4])
{
    AddQuad(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], 15);
}

void BodyModelBuilder::AddGrid(const Vector3f& origin, const Vector3f& a, const Vector3f& b, std::uint32_t countB,
                               std::uint32_t countA)
{
    const auto point = [&](std::uint32_t i, std::uint32_t j) {
        return origin + b * float(j) / float(countB) + a * float(i) / float(countA);
    };
    const Vector2f zero;
    for (std::uint32_t i = 0; i < countA && model; ++i)
    {
        for (std::uint32_t j = 0; j < countB; ++j)
        {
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
    const float lengths[4] = {0.0f, w, h, d};
    const auto add = [&](int index) {
        const auto& tri = Triangles[index];
        const auto tex = [&](int k) { return Vector2f(lengths[tri.t[2 * k]], lengths[tri.t[2 * k + 1]]); };
        AddTriangle(FlatTriangle(corner[tri.c[0]], corner[tri.c[1]], corner[tri.c[2]], tex(0), tex(1), tex(2), 3));
    };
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
    const float step = 2.0f * pi * (1.0f - openFraction) / float(n);
    const float startTan = std::tan(Radians(startCutDegrees));
    const float endTan = std::tan(Radians(endCutDegrees));
    const float alpha = std::atan((d1 - d0) / (2.0f * length));

    // Placement: roll about the local z axis, then align z with the pipe's direction, then move to the start.
    const float roll = Radians(rollDegrees);
    const float rollCos = std::cos(roll);
    const float rollSin = std::sin(roll);
    const Vector3f direction = axis.GetNormalized();
    const Vector3f zAxis(0.0f, 0.0f, 1.0f);
    const float beta = -direction.AngleTo(zAxis);
    const Vector3f turnAxis = (std::fabs(beta) > 1e-5f && std::fabs(pi - std::fabs(beta)) > 1e-5f)
                                  ? direction.Cross(zAxis).GetNormalized()
                                  : Vector3f(0.0f, 1.0f, 0.0f);
    const auto orient = [&](Vector3f v) {
        if (roll != 0.0f)
            v = Vector3f(v.x * rollCos - v.y * rollSin, v.x * rollSin + v.y * rollCos, v.z);
        if (beta != 0.0f)
            v.RotateAround(turnAxis, beta, Vector3f());
        return v;
    };
    const auto place = [&](const Vector3f& v) { return orient(v) + start; };

    const auto angle = [&](std::uint32_t k) { return float(k) * step; };
    const auto ringStart = [&](std::uint32_t k) {
        const float c = std::cos(angle(k));
        return Vector3f(r0 * c, e * r0 * std::sin(angle(k)), r0 * c * startTan);
    };
    const auto ringEnd = [&](std::uint32_t k) {
        const float c = std::cos(angle(k));
        return Vector3f(r1 * c, e * r1 * std::sin(angle(k)), length + r1 * c * endTan);
    };
    const auto sideNormal = [&](std::uint32_t k) {
        const float c = std::cos(angle(k));
        const float s = std::sin(angle(k));
        return orient(Vector3f(-e * std::cos(alpha) * c, -std::cos(alpha) * s, std::sin(alpha)).GetNormalized());
    };
    const auto capCoordinate = [&](const Vector3f& v) { return Vector2f(v.x - r0, v.y - e * r0); };

    // A triangle of local corners with its flat normal taken after the placement.
    const auto addFlat = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector2f& ta,
                             const Vector2f& tb, const Vector2f& tc, std::uint8_t bits) {
        AddTriangle(FlatTriangle(place(a), place(b), place(c), ta, tb, tc, bits));
    };
    const auto addSide = [&](const Vector3f(&p)[3], const Vector3f(&normals)[3], const Vector2f(&t)[3],
                             std::uint8_t bits) {
        TexturedPolygon polygon;
        for (int k = 0; k < 3; ++k)
        {
            polygon.Positions[k] = place(p[k]);
            polygon.Normals[k] = normals[k];
            polygon.TextureCoordinates[k] = t[k];
        }
        polygon.EdgeBits = bits;
        AddTriangle(polygon);
    };
    const auto addCutFace = [&](const Vector3f& a, const Vector3f& b) {
        const Vector3f c0;
        const Vector3f c1(0.0f, 0.0f, length);
        addFlat(c0, a, b, Vector2f(), Vector2f(a.x, 0.0f), Vector2f(b.x, length), 1);
        addFlat(c0, c1, b, Vector2f(), Vector2f(0.0f, length), Vector2f(b.x, length), 3);
    };

    float u = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const Vector3f s0 = ringStart(k);
        const Vector3f s1 = ringStart(k + 1);
        const Vector3f e0 = ringEnd(k);
        const Vector3f e1 = ringEnd(k + 1);
        const float nextU = u + std::hypot(s1.x - s0.x, s1.y - s0.y);
        const Vector3f n0 = sideNormal(k);
        const Vector3f n1 = sideNormal(k + 1);

        addSide({s0, e0, s1}, {n0, n0, n1}, {Vector2f(u, s0.z), Vector2f(u, e0.z), Vector2f(nextU, s1.z)},
                std::uint8_t(1 | (hideStartRim ? 0 : 4)));
        addSide({e0, e1, s1}, {n0, n1, n1}, {Vector2f(u, e0.z), Vector2f(nextU, e1.z), Vector2f(nextU, s1.z)},
                std::uint8_t(2 | (hideEndRim ? 0 : 1)));
        if (!noStartCap)
        {
            const Vector3f c0;
            addFlat(c0, s0, s1, capCoordinate(c0), capCoordinate(s0), capCoordinate(s1), 0);
        }
        if (!noEndCap)
        {
            const Vector3f c1(0.0f, 0.0f, length);
            addFlat(c1, e1, e0, capCoordinate(c1), capCoordinate(e1), capCoordinate(e0), 0);
        }
        if (openFraction != 0.0f && closeCut)
        {
            if (k == 0)
                addCutFace(Vector3f(r0, 0.0f, 0.0f), Vector3f(r1, 0.0f, length));
            if (k == n - 1)
            {
                const float c = std::cos(angle(n));
                const float s = std::sin(angle(n));
                addCutFace(Vector3f(r0 * c, e * r0 * s, 0.0f), Vector3f(r1 * c, e * r1 * s, length));
            }
        }
        u = nextU;
    }
}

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
    model->Finish();
    return std::move(model);
}

} // namespace Model::Base
