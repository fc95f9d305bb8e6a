#include "Model/Base/Geometry/LightingFixtureAccessoryBody.h"

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Polygon3f.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/FixtureBodyShapes.h"

#include <algorithm>
#include <numbers>

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;

float Radians(float degrees)
{
    return degrees * Pi / 180.0f;
}

// A triangle in the builder's frame with its flat normal, the first two edges visible and the closing one hidden.
void AddFlat(BodyModelBuilder& builder, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    Polygon3f corners;
    corners.Vertices[0] = a;
    corners.Vertices[1] = b;
    corners.Vertices[2] = c;
    corners.ComputeFlatNormal();
    BodyModel::TexturedPolygon polygon;
    for (int k = 0; k < 3; ++k)
    {
        polygon.Positions[k] = corners.Vertices[k];
        polygon.Normals[k] = corners.Normals[k];
    }
    polygon.EdgeBits = 3;
    builder.AddTriangle(polygon);
}

// Top hat and colour extender: an open tube of max(w, h) + 0.04 as long as it is wide; the half hat keeps half
// of its circle, turned by 180 degrees.
void AddHat(BodyModelBuilder& builder, const Vector3f& at, float width, float height, bool half)
{
    const float diameter = std::max(width, height) + 0.04f;
    BodyModelBuilder::PipeOptions options;
    options.NoStartCap = true;
    options.NoEndCap = true;
    options.Segments = half ? 5 : 10;
    options.OpenFraction = half ? 0.5f : 0.0f;
    options.RollDegrees = half ? 180.0f : 0.0f;
    options.CloseCut = !half;
    builder.Transformation = Matrix4f::Translation(at);
    builder.AddPipe(Vector3f(), Vector3f(0, -diameter, 0), diameter, diameter, options);
}

// A sleeve flaring down from the opening in two bands, each side of each band two triangles.
void AddSoftBox(BodyModelBuilder& builder, const Vector3f& at, float width, float height)
{
    const float a = width / 2;
    const float b = height / 2;
    struct Ring
    {
        float y, halfWidth, halfHeight;
    };
    const Ring rings[3] = {{0.0f, a, b},
                           {-0.235f * (width + height), 2.1f * a, 2.1f * b},
                           {-0.47f * (width + height), 2.67f * a, 2.67f * b}};
    const auto corner = [&](int sx, int sz, int ring) {
        const Ring& r = rings[ring];
        return Vector3f(float(sx) * r.halfWidth, r.y, float(sz) * r.halfHeight);
    };
    // The corners of each side in turn, going round -z, +x, +z, -x: (first corner, second corner).
    static constexpr int Sides[4][4] = {{-1, -1, +1, -1}, {+1, -1, +1, +1}, {+1, +1, -1, +1}, {-1, +1, -1, -1}};
    builder.Transformation = Matrix4f::Translation(at);
    for (const auto& side : Sides)
    {
        for (int band = 0; band < 2; ++band)
        {
            const Vector3f a0 = corner(side[0], side[1], band);
            const Vector3f b0 = corner(side[0], side[1], band + 1);
            const Vector3f b1 = corner(side[2], side[3], band + 1);
            const Vector3f a1 = corner(side[2], side[3], band);
            AddFlat(builder, a0, b0, b1);
            AddFlat(builder, b1, a1, a0);
        }
    }
}

// Four trapezoid leaves hinged on the edges of the opening, each turned by 40 - 70 d degrees (d its depth), the
// assembly turned about the y axis through the body's origin.
void AddBarndoors(BodyModelBuilder& builder, const Vector3f& at, float w, float h, const std::array<float, 4>& depths,
                  float rotation)
{
    const Matrix4f frame = Matrix4f::RotationY(-Radians(rotation)) * Matrix4f::Translation(at);
    const auto angle = [](float depth) { return Radians(40.0f - 70.0f * depth); };

    // Leaves 1 and 2 on the -z and +z edges widen to 1.3 w; leaves 3 and 4 on the -x and +x edges narrow to 0.7 h.
    const auto wideLeaf = [&](const Matrix4f& placement) {
        builder.Transformation = placement;
        AddFlat(builder, {-w / 2, 0, 0}, {w / 2, 0, 0}, {0.65f * w, -0.8f * h, 0});
        AddFlat(builder, {0.65f * w, -0.8f * h, 0}, {-0.65f * w, -0.8f * h, 0}, {-w / 2, 0, 0});
    };
    const auto narrowLeaf = [&](const Matrix4f& placement) {
        builder.Transformation = placement;
        AddFlat(builder, {0, 0, -h / 2}, {0, 0, h / 2}, {0, -0.8f * h, 0.35f * h});
        AddFlat(builder, {0, -0.8f * h, 0.35f * h}, {0, -0.8f * h, -0.35f * h}, {0, 0, -h / 2});
    };
    wideLeaf(frame * Matrix4f::Translation(0, 0, -h / 2) * Matrix4f::RotationX(angle(depths[0])));
    wideLeaf(frame * Matrix4f::Translation(0, 0, h / 2) * Matrix4f::RotationX(-angle(depths[2])));
    narrowLeaf(frame * Matrix4f::Translation(-w / 2, 0, 0) * Matrix4f::RotationZ(-angle(depths[1])));
    narrowLeaf(frame * Matrix4f::Translation(w / 2, 0, 0) * Matrix4f::RotationZ(angle(depths[3])));
}

} // namespace

LightingFixtureAccessoryBody::Kind LightingFixtureAccessoryBody::KindOf(std::int32_t externalAccessory)
{
    switch (externalAccessory)
    {
    case ExternalTopHat:
        return TopHat;
    case ExternalHalfHat:
        return HalfHat;
    case ExternalColorExtender:
        return ColorExtender;
    case ExternalBarndoors:
        return Barndoors;
    case ExternalSoftBox:
        return SoftBox;
    default:
        return None;
    }
}

LightingFixtureAccessoryBody::LightingFixtureAccessoryBody(Document* document) : Body(document) {}

LightingFixtureAccessoryBody::~LightingFixtureAccessoryBody()
{
    // The mesh's store entry goes back before the body's own parts are taken down.
    BodyModel.GetValuePointer()->Reset();
}

std::uint32_t LightingFixtureAccessoryBody::ComputeKey() const
{
    using FixtureBodyShapes::FoldKey;
    std::uint32_t key = KeySeed;
    FoldKey(key, std::uint32_t(AccessoryKind));
    FoldKey(key, FixtureBodyShapes::ColorWord(Color));
    FoldKey(key, AttachmentPoint);
    FoldKey(key, Width);
    FoldKey(key, Height);
    for (float depth : LeafDepths)
        FoldKey(key, depth);
    FoldKey(key, Rotation);
    return key;
}

void LightingFixtureAccessoryBody::BuildGeometry()
{
    FixtureBodyShapes::AssignKeyedModel(
        *this, static_cast<std::int32_t>(ComputeKey()), [this](BodyModelBuilder& builder) {
            switch (AccessoryKind)
            {
            case TopHat:
            case ColorExtender:
                AddHat(builder, AttachmentPoint, Width, Height, false);
                break;
            case HalfHat:
                AddHat(builder, AttachmentPoint, Width, Height, true);
                break;
            case Barndoors:
                AddBarndoors(builder, AttachmentPoint, Width, Height, LeafDepths, Rotation);
                break;
            case SoftBox:
                AddSoftBox(builder, AttachmentPoint, Width, Height);
                break;
            default:
                break;
            }
        });
}

} // namespace Model::Base
