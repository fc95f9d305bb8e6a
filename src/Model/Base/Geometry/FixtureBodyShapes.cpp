/*
 * Turns a fixture's shape number and dimensions into a mesh of tubes and boxes, and gives bodies
 * shared models found by key. Add picks the primitives of a shape and draws them through a
 * Painter, which places each one relative to the shape's origin on a BodyModelBuilder. The FoldKey
 * overloads mix parameter values one after another into a running hash state, so the order of the
 * calls is part of the result. AssignKeyedModel asks the project's model store for a key first and
 * runs the drawing callback only when no entry is found.
 */
#include "Model/Base/Geometry/FixtureBodyShapes.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectServices.h"

#include <algorithm>
#include <bit>

namespace Model::Base::FixtureBodyShapes
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr std::uint32_t TubeSegments = 10;

// Names the ends that get closed. Where two tubes meet at equal diameters, the ends stay open
// because a cap there would lie hidden inside the body.
enum class Caps
{
    Open,
    AtStart,
    AtEnd,
    Both,
};

// Draws the primitives of one shape with the builder.
class Painter
{
public:
    Painter(BodyModelBuilder& builder, const Dimensions& d)
        : builder(builder), origin(d.Origin), flattening(Flattening(d))
    {
    }

    // A tube from p to q relative to the origin, flattened by the shape's F.
    void Tube(const Vector3f& p, const Vector3f& q, float startDiameter, float endDiameter, Caps caps)
    {
        RoundOrFlatTube(p, q, startDiameter, endDiameter, caps, flattening);
    }
    // The same with a round cross-section.
    void RoundTube(const Vector3f& p, const Vector3f& q, float startDiameter, float endDiameter, Caps caps)
    {
        RoundOrFlatTube(p, q, startDiameter, endDiameter, caps, 0.0f);
    }
    // A box of that size centred on origin + offset.
    void Box(const Vector3f& size, const Vector3f& offset)
    {
        builder.Transformation = Matrix4f::Translation(origin + offset);
        builder.AddBox(size);
    }

private:
    void RoundOrFlatTube(const Vector3f& p, const Vector3f& q, float startDiameter, float endDiameter, Caps caps,
                         float f)
    {
        BodyModelBuilder::PipeOptions options;
        options.Flattening = f;
        options.NoStartCap = caps == Caps::Open || caps == Caps::AtEnd;
        options.NoEndCap = caps == Caps::Open || caps == Caps::AtStart;
        options.Segments = TubeSegments;
        // The builder keeps this transformation between primitives, so it is set anew before each
        // one; p and q stay relative to the origin.
        builder.Transformation = Matrix4f::Translation(origin);
        builder.AddPipe(p, q, startDiameter, endDiameter, options);
    }

    BodyModelBuilder& builder;
    const Vector3f origin;
    const float flattening;
};

// The four tubes of the barrels: front cone, front and back halves of the belly, back cone, with the back half
// ending at `back` (relative to the origin's y).
struct BarrelProfile
{
    float frontY, frontNeckY, backNeckY, backY;
    float front, frontNeck, belly, backNeck, back;
};

// The belly, the widest ring, lies at y = 0. Neighbouring tubes share the diameter at their seam,
// so only the two outer ends are capped.
void AddBarrel(Painter& paint, const BarrelProfile& b)
{
    paint.Tube({0, b.frontY, 0}, {0, b.frontNeckY, 0}, b.front, b.frontNeck, Caps::AtStart);
    paint.Tube({0, b.frontNeckY, 0}, {0, 0, 0}, b.frontNeck, b.belly, Caps::Open);
    paint.Tube({0, 0, 0}, {0, b.backNeckY, 0}, b.belly, b.backNeck, Caps::Open);
    paint.Tube({0, b.backNeckY, 0}, {0, b.backY, 0}, b.backNeck, b.back, Caps::AtEnd);
}

// Shape 200's power connector: a round stub of 0.04 standing 0.01 out of one face, at the middle of the length.
void AddPowerConnector(Painter& paint, const Dimensions& d)
{
    const float w = d.Width;
    const float h = d.Height;
    const float y = -d.Length / 2;
    Vector3f from;
    Vector3f to;
    // Locations 1 to 4 pick the faces -z, +x, +z and -x; other values draw nothing. The stub sits
    // 3/8 of the side from its middle: with w = 0.4, location 1 puts it at x = -0.15, while the
    // edge is at -0.2.
    switch (d.PowerConnectorLocation)
    {
    case 1:
        from = {-0.375f * w, y, -h / 2};
        to = {-0.375f * w, y, -(h / 2 + 0.01f)};
        break;
    case 2:
        from = {w / 2, y, -0.375f * h};
        to = {w / 2 + 0.01f, y, -0.375f * h};
        break;
    case 3:
        from = {0.375f * w, y, h / 2};
        to = {0.375f * w, y, h / 2 + 0.01f};
        break;
    case 4:
        from = {-w / 2, y, 0.375f * h};
        to = {-(w / 2 + 0.01f), y, 0.375f * h};
        break;
    default:
        return;
    }
    // Round on purpose: Tube would squash the stub by the proportions of the housing.
    paint.RoundTube(from, to, 0.04f, 0.04f, Caps::Both);
}

} // namespace

void FoldKey(std::uint32_t& state, std::uint32_t value)
{
    // Split by shifts, low byte first, so the hash is handed the same bytes whatever the machine's
    // byte order.
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    Core::SuperFastHash(state, bytes, 4);
}

void FoldKey(std::uint32_t& state, float value)
{
    // The exact bits are hashed, without rounding: 0.5 goes in as 0x3F000000, and 0.0 and -0.0
    // give different words although they compare equal.
    FoldKey(state, std::bit_cast<std::uint32_t>(value));
}

void FoldKey(std::uint32_t& state, const Vector3f& value)
{
    FoldKey(state, value.x);
    FoldKey(state, value.y);
    FoldKey(state, value.z);
}

std::uint32_t ColorWord(const Core::Types::Color& color)
{
    // Red ends up in the lowest byte: channels 1, 2, 3, 4 give 0x04030201.
    return std::uint32_t(color.red) | std::uint32_t(color.green) << 8 | std::uint32_t(color.blue) << 16 |
           std::uint32_t(color.alpha) << 24;
}

// The key must cover everything the callback's drawing depends on, since a hit reuses the stored
// mesh without calling it.
void AssignKeyedModel(Body& body, std::int32_t key, const std::function<void(BodyModelBuilder&)>& shape)
{
    Document* project = body.GetDocument();
    BodyModelStore* store = ProjectServices::BodyModelStoreOf(project);
    Core::Types::Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(key, store);
    if (!handle)
    {
        BodyModelBuilder builder(ProjectServices::ImageStoreOf(project));
        shape(builder);
        // If another thread stored the key since the lookup, or there is no store, Insert gives an
        // unstored handle, and the body still gets its model.
        handle = StoredBodyModel::Insert(key, builder.Build(), store);
    }
    if (body.IsAttached())
    {
        body.BodyModel.Set(std::move(handle), false);
        return;
    }
    *body.BodyModel.GetValuePointer() = std::move(handle);
    // The direct write above goes past Set, so the cached extent of the former model has to be
    // dropped here.
    body.ClearExtentCache();
}

float TubeDiameter(const Dimensions& d)
{
    return std::max(d.Width, d.Height);
}

float Flattening(const Dimensions& d)
{
    // Width 0.4 and height 0.3 give 0.25; equal sides give 0, a round tube. The test keeps a zero
    // width from dividing.
    return d.Width == 0.0f ? 0.0f : 1.0f - d.Height / d.Width;
}

void Add(BodyModelBuilder& builder, const Dimensions& d)
{
    Painter paint(builder, d);
    const float w = d.Width;
    const float h = d.Height;
    const float l = d.Length;
    const float a = d.ApertureWidth;
    const float diameter = TubeDiameter(d);

    switch (d.Shape)
    {
    case Can:
        paint.Tube({0, -l / 2, 0}, {0, l / 2, 0}, diameter, diameter, Caps::Both);
        break;
    case ConicalBackCan: {
        // Serves as both the cone's length and its small diameter: w = h = 0.5 gives 0.2.
        const float neck = 0.4f * (w + h) / 2;
        paint.Tube({0, l / 2, 0}, {0, l / 2 - neck, 0}, neck, diameter, Caps::AtStart);
        paint.Tube({0, l / 2 - neck, 0}, {0, -l / 2, 0}, diameter, diameter, Caps::AtEnd);
        break;
    }
    case BoxBackCan:
        paint.RoundTube({0, -(l - w), 0}, {0, 0, 0}, w, w, Caps::AtStart);
        // The z offset keeps the box's lower face at -w/2, level with the tube's underside,
        // however large h is.
        paint.Box({w, w, h}, {0, w / 2, (h - w) / 2});
        break;
    case SnoutCan:
        paint.Tube({0, l / 4, 0}, {0, -l / 4, 0}, diameter, diameter, Caps::AtStart);
        paint.Tube({0, -l / 4, 0}, {0, -l / 2, 0}, diameter, a + 0.02f, Caps::AtEnd);
        paint.Tube({0, -l / 2, 0}, {0, -3 * l / 4, 0}, a + 0.02f, a + 0.02f, Caps::AtEnd);
        break;
    case Barrel: {
        // The ends follow the aperture but never exceed the belly. Diameter 0.3 and aperture 0.15
        // give end 0.21 and neck 0.264.
        const float end = std::min(diameter, 1.4f * a);
        const float neck = diameter - 0.4f * (diameter - end);
        AddBarrel(paint, {-l / 2, -0.3f * l, 0.3f * l, l / 2, end, neck, diameter, neck, end});
        break;
    }
    case NarrowBackBarrel: {
        // The barrel runs from -m/2 to m/4, which is 3m/4, so this factor makes its whole length
        // l: for l = 0.6, from -0.4 to 0.2.
        const float m = 4 * l / 3;
        const float end = std::min(diameter, 1.4f * a);
        const float neck = diameter - 0.4f * (diameter - end);
        AddBarrel(paint,
                  {-m / 2, -0.3f * m, 0.7f * m / 4, m / 4, end, neck, diameter, 0.73f * diameter, 0.4f * diameter});
        break;
    }
    case TaperedBarrel: {
        const float m = 4 * l / 3;
        const float neck = diameter - 0.2f * (diameter - 0.85f * diameter);
        AddBarrel(paint, {-m / 2, -0.3f * m, 0.7f * m / 4, m / 4, 0.85f * diameter, neck, diameter, 0.8f * diameter,
                          0.55f * diameter});
        break;
    }
    case PlatedBox:
        paint.Box({w, l, h}, {0, -l / 2, 0});
        // Half the plate's thickness is added to h/2, so its back lies on the box's +z face.
        paint.Box({w / 2, l / 2, 0.01f}, {0, -l / 2, h / 2 + 0.005f});
        AddPowerConnector(paint, d);
        break;
    case Yoke:
        // The bar spans both arms and the gap a between them: w = 0.05 and a = 0.3 give 0.4, with
        // arm centres at x = ±0.175.
        paint.Box({2 * w + a, w, h}, {0, -w / 2, 0});
        paint.Box({w, l, h}, {-(a / 2 + w / 2), -l / 2, 0});
        paint.Box({w, l, h}, {w / 2 + a / 2, -l / 2, 0});
        break;
    case RaisedBox:
        paint.Box({w, l, h}, {0, -l / 2, std::max((h - w) / 2, 0.0f)});
        break;
    case HangingCan:
        paint.Tube({0, -l, (h - w) / 2}, {0, 0, (h - w) / 2}, diameter, diameter, Caps::Both);
        break;
    case OpenFrame:
        paint.Box({w, 0.004f, h}, {0, -0.002f, 0});
        // Fills the length left between the two 0.004 end plates, over the lowest quarter of the
        // height.
        paint.Box({w, l - 0.008f, h / 4}, {0, -l / 2, -3 * h / 8});
        paint.Box({w, 0.004f, h}, {0, -(l - 0.002f), 0});
        break;
    case LyingBox:
        paint.Box({w, h, l - w}, {0, -h / 2, 0});
        // Here the length runs along z: this half-height piece starts where the main box ends, at
        // -(l - w)/2, and the plate closes its far end.
        paint.Box({w, h / 2, w}, {0, -h / 4, -l / 2});
        paint.Box({w, h, 0.004f}, {0, -h / 2, -(l - w) / 2 - w - 0.002f});
        break;
    default:
        // 320 to 322 and every number without a shape of its own.
        paint.Box({w, l, h}, {0, 0, 0});
        break;
    }
}

} // namespace Model::Base::FixtureBodyShapes
