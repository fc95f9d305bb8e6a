#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Geometry/Body.h"

#include <array>
#include <cstdint>

namespace Model::Base
{

// The accessory hanging in front of a lighting fixture's lens: a top hat, half hat, colour extender, barn doors
// or soft box, drawn from a few numbers its fixture copies in (the housing's colour, front point and aperture
// width; for barn doors the leaf depths and their rotation). Each fixture owns one, made empty with it.
//
// The owner sets the fields and calls BuildGeometry, which looks the mesh up in the project's body-model store
// by a key of the fields and builds it only when the store lacks it: equal accessories on many fixtures share
// one mesh, and a rebuild with unchanged fields costs one hash and one lookup.
//
// Key: a 32-bit state from 199755669 through one 4-byte SuperFastHash step (with its final mixing) per value:
// the kind, the colour bytes r, g, b, a as one little-endian word, the attachment point x, y, z, width, height,
// the four leaf depths and the rotation; floats by their bit patterns.
class LightingFixtureAccessoryBody : public Body
{
public:
    static constexpr std::uint32_t KeySeed = 199755669u;

    enum Kind : std::int32_t
    {
        None = 0,
        TopHat = 1,
        HalfHat = 2,
        ColorExtender = 3,
        Barndoors = 4,
        SoftBox = 5,
    };

    // The fixture's external accessory types that have a body; every other type is None.
    enum ExternalAccessory : std::int32_t
    {
        ExternalTopHat = 200,
        ExternalHalfHat = 201,
        ExternalColorExtender = 202,
        ExternalBarndoors = 203,
        ExternalSoftBox = 205,
    };
    static Kind KindOf(std::int32_t externalAccessory);

    // Every field 0, kind None, no mesh.
    explicit LightingFixtureAccessoryBody(Document* document);
    ~LightingFixtureAccessoryBody() override;

    std::uint32_t ComputeKey() const;
    // The mesh of the fields, from the store or built and registered under the key (unstored without a
    // project), set without undo. A kind without a shape gets an empty mesh, stored like any other.
    void BuildGeometry();

    // Display colour, the housing's.
    Core::Types::Color Color;
    std::int32_t AccessoryKind = None;
    // Where the opening lies: the housing's front point.
    Core::Types::Composite::Vector3f AttachmentPoint;
    // The opening: both the housing's aperture width.
    float Width = 0.0f;
    float Height = 0.0f;
    // Barn doors: how far each leaf is closed, 0 open to 1 closed.
    std::array<float, 4> LeafDepths{};
    // Barn doors: the turn of the leaves about the vertical axis through the body's origin, degrees.
    float Rotation = 0.0f;

    const Core::Types::Color& GetColor() const { return Color; }
};

} // namespace Model::Base
