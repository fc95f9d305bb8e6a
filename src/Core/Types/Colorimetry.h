#pragma once
// Conversions between CIE XYZ, chromaticity coordinates, sRGB and the ACES working spaces. CIE XYZ values are
// held in a Vector3f (x = X, y = Y, z = Z); RGB triples in a Vector3f as (red, green, blue).
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix3f.h"
#include "Core/Types/Composite/Vector.h"

namespace Core::Types
{

class Colorimetry
{
public:
    using Vector3f = Composite::Vector3f;
    using Matrix3f = Composite::Matrix3f;

    // Reference white D65.
    static constexpr Vector3f D65{0.95047f, 1.0f, 1.08883f};

    // The matrix that maps XYZ seen under the source white to XYZ under the destination white (Bradford). A
    // source white with a cone response of 0 gives the identity.
    static Matrix3f BradfordAdaptation(const Vector3f& sourceWhite, const Vector3f& destinationWhite);

    // XYZ to linear ACEScg (AP1) by the published ACES matrix; no white-point adaptation.
    static AcesCgColor XYZToAcesCg(const Vector3f& xyz);
    // Linear ACEScg (AP1) to XYZ by the published inverse ACES matrix.
    static Vector3f AcesCgToXYZ(const AcesCgColor& colour);

    // XYZ (D65) to gamma-encoded sRGB: each linear component clamped to 0-1, then LinearToSRGB.
    static Vector3f XYZToSRGB(const Vector3f& xyz);
    // XYZ to full-brightness sRGB: negative linear components set to 0, all three divided by the largest when it
    // is above 0, then LinearToSRGB.
    static Vector3f XYZToNormalizedSRGB(const Vector3f& xyz);

    // The sRGB transfer function and its inverse, per component.
    static Vector3f SRGBToLinear(const Vector3f& srgb);
    static Vector3f LinearToSRGB(const Vector3f& linear);
    static float SRGBToLinear(float c);
    static float LinearToSRGB(float c);

    // Gamma-encoded sRGB to XYZ (D65).
    static Vector3f SRGBToXYZ(const Vector3f& srgb);

    // The linear sRGB of a chromaticity at Y = 1, each component clamped to 0-1, then divided by the largest
    // unless that is 0. A y of 0 (no defined colour) gives black.
    static Vector3f ChromaticityToRGB(float x, float y);
    // The ACES2065-1 (AP0) values of a chromaticity at Y = 1, not clamped, divided by the largest component
    // unless that is 0. A y of 0 gives black.
    static Vector3f ChromaticityToAcesAP0(float x, float y);

    // The RGB-to-XYZ matrix of the primaries and the white, and its inverse. When the primaries are degenerate
    // (coinciding or on one line) or the white leaves a primary unused, both stay the identity and the result is
    // false.
    static bool PrimariesToXYZMatrix(const XyColor& red, const XyColor& green, const XyColor& blue,
                                     const Vector3f& white, Matrix3f& rgbToXyz, Matrix3f& xyzToRgb);

    // CIE L*a*b* to XYZ relative to D65.
    static Vector3f LabToXYZ(const Vector3f& lab);

    // The chromaticity (x, y, 1) of a Planckian radiator by the cubic spline of Kim et al.; the temperature is
    // clamped to 1667-25000 K (not-a-number counts as 1667 K).
    static XyyColor ColorTemperatureToChromaticity(float kelvin);

    // The correlated colour temperature by Robertson's method. False, with kelvin unchanged, when X, Y and Z are
    // all below 1e-20 (or not numbers) or when no isotemperature line brackets the colour (below about 1667 K or
    // too far towards blue).
    static bool XYZToColorTemperature(const Vector3f& xyz, float& kelvin);
};

} // namespace Core::Types
