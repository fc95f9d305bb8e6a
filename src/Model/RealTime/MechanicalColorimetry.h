#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/RealTime/MechanicalParameters.h"

#include <cstdint>

namespace Model::RealTime
{

// The colour model of one light source, made from its emitter record when a Mechanical takes new parameters and
// shared by counted reference (the control pane keeps one for its colour wells). Immutable once made, so any
// thread may read it.
//
// Colours are CIE xyY in and linear ACEScg (AP1 primaries) out; an emitter of chromaticity (x, y) and luminance
// Y has X = x Y / y and Z = (1 - x - y) Y / y. An emitter whose values are not finite or whose y is not above 0
// gives no light. The ACEScg colours of the emitters and of the balanced gamut primaries are worked out once, when
// the model is made, so that a mix of levels costs a few multiplications.
class MechanicalColorimetry : public Core::ReferenceCounted
{
public:
    static constexpr std::uint32_t EmitterCount = MechanicalParameters::EmitterColorCount;

    explicit MechanicalColorimetry(const MechanicalParameters::EmitterParameters& parameters);

    // CIE XYZ and linear ACEScg of emitter 0 (white) to 8 at its full level; black past the last.
    Core::Types::Composite::Vector3f GetEmitterXYZ(std::uint32_t emitter) const;
    Core::Types::AcesCgColor GetEmitterColor(std::uint32_t emitter) const
    {
        return emitter < EmitterCount ? colours[emitter] : Core::Types::AcesCgColor{};
    }
    // The lamp's white in ACEScg: what a cell of this light source gives at full level.
    const Core::Types::AcesCgColor& GetWhite() const { return colours[0]; }
    // The red, green and blue gamut corners (0, 1, 2) as ACEScg colours, each given the luminance that makes the
    // three at full add up to the white emitter (to the white of the colour temperature at Y = 1 while the white
    // emitter gives no light). When the corners span no triangle or the white lies outside it, so that a corner
    // would need a negative share, the red, green and blue emitters stand in as they are. Black past 2.
    Core::Types::AcesCgColor GetGamutPrimaryColor(std::uint32_t corner) const
    {
        return corner < 3 ? primaries[corner] : Core::Types::AcesCgColor{};
    }
    // The colour temperature of the light source (its record's).
    float GetColorTemperature() const { return colorTemperature; }
    // The emitters the light source has (its record's emitter mask).
    std::uint16_t GetEmitterMask() const { return emitterMask; }

    // True when (x, y) lies inside or on the gamut triangle (red, green, blue corners, either winding; points
    // within 1e-6 of an edge count as on it). A triangle without area, or a point that is not finite, is never
    // inside.
    bool ContainsChromaticity(float x, float y) const;

    // A colour outside the gamut moved along the ray from the white point of the colour temperature through it to
    // where the ray leaves the gamut (its last crossing of an edge); Y is rescaled so that X + Y + Z stays what it
    // was. A colour inside the gamut, on the white point, or whose ray crosses no edge comes back unchanged.
    Core::Types::XyyColor ClipToGamut(const Core::Types::XyyColor& colour, float kelvin) const;

    // Levels 0 to 1 of the nine emitters, in emitter order, that mix to the chromaticity of the colour using only
    // the emitters whose mask bit is set; the others get 0. The mix is the non-negative least-squares fit in XYZ
    // (a colour the emitters cannot make gets the nearest they can); of the mixes that fit equally well the one of
    // fewest emitters that gives the most light is taken. The levels are scaled so that the largest is 1. False,
    // with every level 0, when no masked emitter gives light or the colour has no chromaticity (Y or y not above
    // 0, values not finite).
    bool SolveEmitterLevels(const Core::Types::XyyColor& colour, std::uint16_t mask, float levels[EmitterCount]) const;

private:
    // What a cell's evaluation reads first, together.
    Core::Types::AcesCgColor colours[EmitterCount];
    std::uint16_t emitterMask = 0;
    Core::Types::AcesCgColor primaries[3];
    float colorTemperature = 6500.0f;
    Core::Types::XyColor gamut[3];
    Core::Types::Composite::Vector3f xyz[EmitterCount];
};

// XYZ of a CIE xyY colour; black when a value is not finite or y is not above 0.
Core::Types::Composite::Vector3f XyyToXYZ(const Core::Types::XyyColor& colour);

} // namespace Model::RealTime
