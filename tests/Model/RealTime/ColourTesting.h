#pragma once

// Colours worked out apart from the code under test, for the tests of the cells' colour: the matrices OpenEXR
// derives from the published sRGB and ACEScg primaries (row vectors), the correlated colour temperature by
// Robertson's lines, and expectations with a tolerance per channel.

#include "Core/Types/Color.h"
#include "Core/Types/Colorimetry.h"

#include <ImfChromaticities.h>
#include <gtest/gtest.h>

#include <string>

namespace ColourTesting
{

using Core::Types::AcesCgColor;
using Core::Types::XyyColor;

inline const Imf::Chromaticities& Srgb()
{
    static const Imf::Chromaticities srgb(Imath::V2f(0.64f, 0.33f), Imath::V2f(0.30f, 0.60f), Imath::V2f(0.15f, 0.06f),
                                          Imath::V2f(0.3127f, 0.3290f));
    return srgb;
}

inline const Imf::Chromaticities& Ap1()
{
    static const Imf::Chromaticities ap1(Imath::V2f(0.713f, 0.293f), Imath::V2f(0.165f, 0.830f),
                                         Imath::V2f(0.128f, 0.044f), Imath::V2f(0.32168f, 0.33767f));
    return ap1;
}

// XYZ of an ACEScg colour, and ACEScg of an XYZ colour.
inline Imath::V3f XyzOf(const AcesCgColor& c)
{
    return Imath::V3f(c.red, c.green, c.blue) * Imf::RGBtoXYZ(Ap1(), 1.0f);
}

inline AcesCgColor AcesOf(const Imath::V3f& xyz)
{
    const Imath::V3f v = xyz * Imf::RGBtoXYZ(Ap1(), 1.0f).inverse();
    return AcesCgColor{v.x, v.y, v.z};
}

// Linear sRGB in ACEScg (no change of white).
inline AcesCgColor AcesOfSrgb(float r, float g, float b)
{
    return AcesOf(Imath::V3f(r, g, b) * Imf::RGBtoXYZ(Srgb(), 1.0f));
}

inline AcesCgColor AcesOfXyy(const XyyColor& c)
{
    return AcesOf(Imath::V3f(c.x * c.Y / c.y, c.Y, (1.0f - c.x - c.y) * c.Y / c.y));
}

inline XyyColor XyyOf(const AcesCgColor& c)
{
    const Imath::V3f xyz = XyzOf(c);
    const float sum = xyz.x + xyz.y + xyz.z;
    return XyyColor{xyz.x / sum, xyz.y / sum, xyz.y};
}

// The correlated colour temperature of a colour.
inline float KelvinOf(const AcesCgColor& colour)
{
    const Imath::V3f xyz = XyzOf(colour);
    float kelvin = 0.0f;
    EXPECT_TRUE(
        Core::Types::Colorimetry::XYZToColorTemperature(Core::Types::Composite::Vector3f(xyz.x, xyz.y, xyz.z), kelvin));
    return kelvin;
}

inline AcesCgColor Times(const AcesCgColor& c, float s)
{
    return AcesCgColor{c.red * s, c.green * s, c.blue * s};
}

inline AcesCgColor Plus(const AcesCgColor& a, const AcesCgColor& b)
{
    return AcesCgColor{a.red + b.red, a.green + b.green, a.blue + b.blue};
}

inline void ExpectColour(const AcesCgColor& actual, const AcesCgColor& expected, const std::string& what,
                         float tolerance = 2e-3f)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance) << what;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << what;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << what;
}

} // namespace ColourTesting
