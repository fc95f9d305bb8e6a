#pragma once

// The reference of the renderer's colours of filters and flags, from outside code: XYZ already adapted (by Little
// CMS) to the lamp's white, to AP1 by the matrix OpenEXR derives from the published primaries and the ACES white
// (row vectors: XYZ = RGB M), negatives cut to 0, then the renderer's mix of the three components as it stands
// (its rows do not sum to 1).

#include <ImfChromaticities.h>
#include <lcms2.h>

#include <algorithm>
#include <array>

namespace RenderColourReference
{

inline std::array<double, 3> MixedAp1(const cmsCIEXYZ& adapted)
{
    static const Imf::Chromaticities ap1(Imath::V2f(0.713f, 0.293f), Imath::V2f(0.165f, 0.830f),
                                         Imath::V2f(0.128f, 0.044f), Imath::V2f(0.32168f, 0.33767f));
    static const Imath::M44f xyzToAp1 = Imf::RGBtoXYZ(ap1, 1.0f).inverse();
    static constexpr double mix[3][3] = {{0.97088915, 0.010889155, 0.010889155},
                                         {0.026963284, 0.9869633, 0.026963284},
                                         {0.002147582, 0.002147582, 0.96214753}};
    const Imath::V3f rgb = Imath::V3f(float(adapted.X), float(adapted.Y), float(adapted.Z)) * xyzToAp1;
    const double clamped[3] = {std::max(0.0f, rgb.x), std::max(0.0f, rgb.y), std::max(0.0f, rgb.z)};
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = mix[r][0] * clamped[0] + mix[r][1] * clamped[1] + mix[r][2] * clamped[2];
    return out;
}

} // namespace RenderColourReference
