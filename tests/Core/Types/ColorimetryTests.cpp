/*
 * Compares colour science routines with references computed independently: published matrices,
 * tabulated curve values, Little CMS, and Planck's law integrated over the CIE 1931 observer
 * table. The helpers build the inputs, turning a temperature into XYZ through Planckian and moving
 * between XYZ and xy chromaticity with ToXy and FromXy. Tolerances follow the precision of each
 * reference, so four-digit matrices get looser limits than exact formulas. Refused inputs are
 * tested too, including what happens to the output arguments when a call fails.
 */
#include "Core/Types/Colorimetry.h"

#include "Support/ColordTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <lcms2.h>

using Core::Types::AcesCgColor;
using Core::Types::Colorimetry;
using Core::Types::XyColor;
using Core::Types::XyyColor;
using Core::Types::Composite::Matrix3f;
using Core::Types::Composite::Vector3f;

namespace
{
using ColordTables::Integrate;
using ColordTables::Observer;

// Planck's law (second radiation constant 1.4388e-2 m K); the constant factor drops out.
Vector3f Planckian(double kelvin)
{
    // Integrate passes wavelengths in nanometres, while the law needs metres. The callers use the
    // result for its chromaticity alone, which is why the constant factor may be left out.
    return Integrate([kelvin](double nm) {
        const double metres = nm * 1e-9;
        return 1.0 / (std::pow(metres, 5) * (std::exp(1.4388e-2 / (metres * kelvin)) - 1.0));
    });
}

// Dividing by the sum removes brightness and keeps the ratios. The sum must not be zero.
XyColor ToXy(const Vector3f& xyz)
{
    const float sum = xyz.x + xyz.y + xyz.z;
    return XyColor{xyz.x / sum, xyz.y / sum};
}

Vector3f FromXy(double x, double y)
{
    return Vector3f(float(x / y), 1.0f, float((1.0 - x - y) / y));
}

// The tolerance is absolute and applies to each component separately.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

const Vector3f D50(0.96422f, 1.0f, 0.82521f);
// Published primaries: sRGB (IEC 61966-2-1), ACES AP1 and AP0 with the ACES white (SMPTE ST 2065-1).
const XyColor SrgbPrimaries[3] = {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}};
const XyColor Ap1Primaries[3] = {{0.713f, 0.293f}, {0.165f, 0.830f}, {0.128f, 0.044f}};
// (The AP0 blue primary, at y = -0.077, has no XYZ at Y = 1 in the direction of the primary.)
const XyColor Ap0Primaries[2] = {{0.7347f, 0.2653f}, {0.0f, 1.0f}};
const XyColor AcesWhite = {0.32168f, 0.33767f};
} // namespace

TEST(ColorimetryTests, TheObserverTableIsThere)
{
    // This has to hold before sets[0] is indexed, and the tests built on Planckian depend on the
    // table. Its 95 samples from 360 nm reach 830 nm at 5 nm spacing: 360 + 94 * 5.
    ASSERT_EQ(Observer().sets.size(), 3u) << "colord-data provides the CIE 1931 table";
    EXPECT_EQ(Observer().sets[0].size(), 95u);
    EXPECT_EQ(Observer().start, 360.0);
}

TEST(ColorimetryTests, SrgbTransferMatchesTheStandardCurve)
{
    // The curve is a straight line near black and a power function above it, meeting at 0.04045
    // encoded and 0.0031308 linear. The rows cover both parts and the joint: 0.02 lies on the line
    // and gives 0.02 / 12.92 = 0.001548, while 0.05 is already on the power part.
    struct Row
    {
        float encoded;
        float linear;
    };
    // Python: the IEC 61966-2-1 piecewise curve.
    const Row decode[] = {{0, 0},
                          {0.02f, 0.0015480f},
                          {0.04045f, 0.0031308f},
                          {0.05f, 0.0039359f},
                          {0.2f, 0.0331048f},
                          {0.5f, 0.2140411f},
                          {0.735f, 0.4994582f},
                          {1, 1}};
    for (const Row& row : decode)
    {
        EXPECT_NEAR(Colorimetry::SRGBToLinear(row.encoded), row.linear, 2e-6f) << row.encoded;
    }
    // The same joint seen from the linear side: 0.001 * 12.92 = 0.01292 is on the line, and 0.01
    // is above it.
    const Row encode[] = {{0, 0},
                          {0.0129200f, 0.001f},
                          {0.0404499f, 0.0031308f},
                          {0.0998528f, 0.01f},
                          {0.4613561f, 0.18f},
                          {0.7353570f, 0.5f},
                          {1, 1}};
    for (const Row& row : encode)
    {
        EXPECT_NEAR(Colorimetry::LinearToSRGB(row.linear), row.encoded, 2e-6f) << row.linear;
    }
    const Vector3f triple = Colorimetry::SRGBToLinear(Vector3f(0.02f, 0.5f, 1.0f));
    ExpectNear(triple, Vector3f(0.0015480f, 0.2140411f, 1.0f), 2e-6f, "per component");
    ExpectNear(Colorimetry::LinearToSRGB(triple), Vector3f(0.02f, 0.5f, 1.0f), 2e-6f, "round trip");
}

TEST(ColorimetryTests, PrimariesGiveThePublishedMatrices)
{
    Matrix3f toXyz, fromXyz;
    ASSERT_TRUE(Colorimetry::PrimariesToXYZMatrix(SrgbPrimaries[0], SrgbPrimaries[1], SrgbPrimaries[2],
                                                  Colorimetry::D65, toXyz, fromXyz));
    // Both arrays run down the columns, matching the element order of Matrix3f: the first three
    // numbers are the XYZ of the red primary. Listing them by rows would compare against the
    // transpose.
    const float published[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
    const float inverse[9] = {3.2406f, -0.9689f, 0.0557f, -1.5372f, 1.8758f, -0.2040f, -0.4986f, 0.0415f, 1.0570f};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(toXyz[i], published[i], 2e-4f) << "sRGB to XYZ element " << i;
        EXPECT_NEAR(fromXyz[i], inverse[i], 5e-4f) << "XYZ to sRGB element " << i;
    }

    // The AP1 primaries with the ACES white rebuild the published XYZ-to-ACEScg matrix: each primary's XYZ comes
    // back as a unit colour and the white as (1, 1, 1).
    const Vector3f acesWhite = FromXy(AcesWhite.x, AcesWhite.y);
    ASSERT_TRUE(Colorimetry::PrimariesToXYZMatrix(Ap1Primaries[0], Ap1Primaries[1], Ap1Primaries[2], acesWhite, toXyz,
                                                  fromXyz));
    const Vector3f units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3f& unit : units)
    {
        // Multiplying by a unit vector picks one column, the XYZ of one primary, scaled so that
        // the three columns add up to the white. The built-in ACEScg matrix must turn that back
        // into the unit vector.
        const AcesCgColor c = Colorimetry::XYZToAcesCg(toXyz * unit);
        ExpectNear(Vector3f(c.red, c.green, c.blue), unit, 2e-5f, "AP1 primary");
    }
    const AcesCgColor white = Colorimetry::XYZToAcesCg(acesWhite);
    ExpectNear(Vector3f(white.red, white.green, white.blue), Vector3f(1, 1, 1), 2e-5f, "ACES white");
    // The way back: the unit colours give the primaries' XYZ, (1, 1, 1) the ACES white.
    for (const Vector3f& unit : units)
        ExpectNear(Colorimetry::AcesCgToXYZ(AcesCgColor{unit.x, unit.y, unit.z}), toXyz * unit, 2e-5f,
                   "AP1 primary back to XYZ");
    ExpectNear(Colorimetry::AcesCgToXYZ(AcesCgColor{1, 1, 1}), acesWhite, 2e-5f, "ACES white back to XYZ");
}

TEST(ColorimetryTests, DegeneratePrimariesLeaveIdentities)
{
    struct Row
    {
        XyColor red, green, blue;
        Vector3f white;
    };
    // In the first two cases the primaries span no triangle, so their matrix has no inverse. A
    // zero white can be solved, but with every primary scaled to zero, which cannot be inverted
    // either.
    const Row rows[] = {
        {{0.64f, 0.33f}, {0.64f, 0.33f}, {0.15f, 0.06f}, Colorimetry::D65},  // two coincide
        {{0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}, Colorimetry::D65},        // on one line
        {{0.64f, 0.0f}, {0.30f, 0.60f}, {0.15f, 0.06f}, Colorimetry::D65},   // y = 0 has no XYZ
        {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, Vector3f(0, 0, 0)}, // a white that uses no primary
    };
    for (const Row& row : rows)
    {
        // Starting from a matrix that is not the identity shows that a failed call writes both
        // outputs instead of leaving them untouched.
        Matrix3f toXyz = Matrix3f::Diagonal(5, 5, 5), fromXyz = Matrix3f::Diagonal(5, 5, 5);
        EXPECT_FALSE(Colorimetry::PrimariesToXYZMatrix(row.red, row.green, row.blue, row.white, toXyz, fromXyz));
        // A default-constructed Matrix3f is the identity.
        EXPECT_EQ(toXyz, Matrix3f());
        EXPECT_EQ(fromXyz, Matrix3f());
    }
}

TEST(ColorimetryTests, ChromaticitiesBecomeNormalisedPrimaries)
{
    // sRGB primaries and D65 through the 4-digit matrix: within its rounding.
    ExpectNear(Colorimetry::ChromaticityToRGB(0.3127f, 0.3290f), Vector3f(1, 1, 1), 1e-3f, "D65");
    // The results are scaled so that the largest component is 1. At Y = 1 this chromaticity would
    // need a red of about 1 / 0.2126 = 4.7.
    ExpectNear(Colorimetry::ChromaticityToRGB(0.64f, 0.33f), Vector3f(1, 0, 0), 1e-3f, "sRGB red");
    ExpectNear(Colorimetry::ChromaticityToRGB(0.30f, 0.60f), Vector3f(0, 1, 0), 1e-3f, "sRGB green");
    ExpectNear(Colorimetry::ChromaticityToRGB(0.15f, 0.06f), Vector3f(0, 0, 1), 1e-3f, "sRGB blue");
    // The grid runs well past the sRGB triangle, even to points where x + y exceeds 1. Negative
    // components must be raised to 0 there, and the largest must still be 1.
    for (float x = 0.1f; x < 0.7f; x += 0.05f)
    {
        for (float y = 0.05f; y < 0.8f; y += 0.05f)
        {
            const Vector3f rgb = Colorimetry::ChromaticityToRGB(x, y);
            const float largest = std::max(rgb.x, std::max(rgb.y, rgb.z));
            // Exact equality is fair here, since a number divided by itself is exactly 1.
            EXPECT_EQ(largest, 1.0f) << x << ", " << y;
            EXPECT_GE(std::min(rgb.x, std::min(rgb.y, rgb.z)), 0.0f) << x << ", " << y;
        }
    }
    // At y = 0 the conversion to XYZ would divide by zero; the answer is black.
    EXPECT_EQ(Colorimetry::ChromaticityToRGB(0.3f, 0.0f), Vector3f(0, 0, 0));

    // The AP0 primaries and the ACES white through the published AP0 matrix.
    ExpectNear(Colorimetry::ChromaticityToAcesAP0(AcesWhite.x, AcesWhite.y), Vector3f(1, 1, 1), 1e-4f, "white");
    // The same scaling applies here: at Y = 1 the AP0 red component would be about 2.9.
    ExpectNear(Colorimetry::ChromaticityToAcesAP0(Ap0Primaries[0].x, Ap0Primaries[0].y), Vector3f(1, 0, 0), 1e-4f,
               "AP0 red");
    ExpectNear(Colorimetry::ChromaticityToAcesAP0(Ap0Primaries[1].x, Ap0Primaries[1].y), Vector3f(0, 1, 0), 1e-4f,
               "AP0 green");
    // Not clamped: a chromaticity outside the AP0 triangle (below its red-blue edge) keeps its negative
    // component.
    const Vector3f outside = Colorimetry::ChromaticityToAcesAP0(0.5f, 0.1f);
    EXPECT_LT(std::min(outside.x, std::min(outside.y, outside.z)), 0.0f);
    EXPECT_EQ(Colorimetry::ChromaticityToAcesAP0(0.3f, 0.0f), Vector3f(0, 0, 0));
}

TEST(ColorimetryTests, XyzToSrgbClampsBeforeEncoding)
{
    // The two results differ in the step before encoding, which either clamps to 0 to 1 or divides
    // by the largest component. For (0.2, 0.3, 0.1) linear red is 0.1371 and green 0.3731; red
    // encodes to 0.406 directly, or to 0.640 after dividing by green. In the third row red is
    // about -0.049 and has to become 0 before the power function sees it. The black row must not
    // divide by its largest component, which is 0.
    struct Row
    {
        Vector3f xyz;
        Vector3f srgb;
        Vector3f normalized;
    };
    // Python: the 4-digit matrix, the clamp or the normalisation, then the sRGB curve.
    const Row rows[] = {
        {{0.95047f, 1, 1.08883f}, {1.000000f, 1.000000f, 0.999927f}, {0.999968f, 1.000000f, 0.999894f}},
        {{0.2f, 0.3f, 0.1f}, {0.405983f, 0.644602f, 0.261590f}, {0.640162f, 1.000000f, 0.422418f}},
        {{0.05f, 0.04f, 0.3f}, {0.000000f, 0.218129f, 0.594118f}, {0.000000f, 0.388911f, 1.000000f}},
        {{0, 1, 0}, {0.000000f, 1.000000f, 0.000000f}, {0.000000f, 1.000000f, 0.000000f}},
        {{0.5f, 0.2f, 0.9f}, {0.937716f, 0.000000f, 0.972396f}, {0.964388f, 0.000000f, 1.000000f}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        ExpectNear(Colorimetry::XYZToSRGB(row.xyz), row.srgb, 2e-5f, "XYZToSRGB");
        ExpectNear(Colorimetry::XYZToNormalizedSRGB(row.xyz), row.normalized, 2e-5f, "XYZToNormalizedSRGB");
    }
    // sRGB white is the sum of the matrix rows; mid grey scales them by the decoded 0.5.
    ExpectNear(Colorimetry::SRGBToXYZ(Vector3f(1, 1, 1)), Vector3f(0.9505f, 1.0f, 1.089f), 1e-5f, "white");
    ExpectNear(Colorimetry::SRGBToXYZ(Vector3f(0.5f, 0.5f, 0.5f)),
               Vector3f(0.9505f * 0.2140411f, 0.2140411f, 1.089f * 0.2140411f), 1e-5f, "grey");
    // The tolerance is wider than above because two matrices rounded to four digits are not exact
    // inverses of each other.
    ExpectNear(Colorimetry::XYZToSRGB(Colorimetry::SRGBToXYZ(Vector3f(0.2f, 0.6f, 0.9f))), Vector3f(0.2f, 0.6f, 0.9f),
               2e-4f, "round trip");
}

TEST(ColorimetryTests, LabMatchesLittleCms)
{
    // Little CMS takes the white as an argument, so it has to be the same D65 white that LabToXYZ
    // assumes for the results to agree.
    const cmsCIEXYZ white = {0.95047, 1.0, 1.08883};
    const Vector3f table[] = {{50, 0, 0},
                              {100, 0, 0},
                              {0, 0, 0},
                              {53.24f, 80.09f, 67.2f},
                              {87.73f, -86.18f, 83.18f},
                              {32.3f, 79.19f, -107.86f},
                              {5, 10, -10},
                              {2, -20, 30},
                              {75, 20, -40},
                              {8, 0, 0}};
    // L* = 8 is where the cubic and linear parts of the formula meet, and the rows at 5, 2 and 0
    // lie in or touch the linear part. For (2, -20, 30) the Z term is 18 / 116 - 30 / 200 = 0.005,
    // below the offset 16 / 116, so Z is negative and must not be clamped.
    for (const Vector3f& lab : table)
    {
        cmsCIELab in = {lab.x, lab.y, lab.z};
        cmsCIEXYZ out;
        cmsLab2XYZ(&white, &out, &in);
        ExpectNear(Colorimetry::LabToXYZ(lab), Vector3f(float(out.X), float(out.Y), float(out.Z)), 2e-5f,
                   "L*a*b* " + std::to_string(lab.x) + " " + std::to_string(lab.y) + " " + std::to_string(lab.z));
    }
}

TEST(ColorimetryTests, KimFitFollowsThePlanckianLocus)
{
    // Chromaticities of Planck's law integrated over the CIE 1931 observer table; the fit is good to 6e-4.
    for (double kelvin : {1700.0, 2000.0, 2221.0, 2223.0, 2500.0, 2856.0, 3200.0, 3999.0, 4001.0, 5000.0, 6500.0,
                          8000.0, 10000.0, 15000.0, 25000.0})
    {
        // The fit is made of pieces that join at 2222 K and 4000 K, which is why the list has a
        // temperature just on either side of both. A wrong choice of piece or a jump between them
        // would show there.
        const XyColor expected = ToXy(Planckian(kelvin));
        const XyyColor fit = Colorimetry::ColorTemperatureToChromaticity(float(kelvin));
        EXPECT_NEAR(fit.x, expected.x, 1e-3f) << kelvin;
        EXPECT_NEAR(fit.y, expected.y, 1e-3f) << kelvin;
        EXPECT_EQ(fit.Y, 1.0f);
    }
    // The 6500 K black body is not D65: its y of 0.3237 lies below the 0.3290 of daylight.
    const XyyColor d65ish = Colorimetry::ColorTemperatureToChromaticity(6500);
    EXPECT_NEAR(d65ish.x, 0.3135f, 1e-4f);
    EXPECT_NEAR(d65ish.y, 0.3237f, 1e-4f);
    // Temperatures outside 1667 K to 25000 K are moved to the nearer end, and not-a-number goes to
    // the lower end.
    EXPECT_EQ(Colorimetry::ColorTemperatureToChromaticity(1000), Colorimetry::ColorTemperatureToChromaticity(1667));
    EXPECT_EQ(Colorimetry::ColorTemperatureToChromaticity(40000), Colorimetry::ColorTemperatureToChromaticity(25000));
    EXPECT_EQ(Colorimetry::ColorTemperatureToChromaticity(std::numeric_limits<float>::quiet_NaN()),
              Colorimetry::ColorTemperatureToChromaticity(1667));
}

TEST(ColorimetryTests, RobertsonFindsThePlanckianTemperature)
{
    // The list goes on to 50000 K, beyond the range of the fit tested above, so the expected
    // values come straight from Planck's law.
    for (double kelvin : {1700.0, 2000.0, 2856.0, 4000.0, 5000.0, 6500.0, 9300.0, 15000.0, 50000.0})
    {
        float found = 0;
        ASSERT_TRUE(Colorimetry::XYZToColorTemperature(Planckian(kelvin), found)) << kelvin;
        // The tolerance grows with the temperature: 13 K at 6500 K and 100 K at 50000 K.
        EXPECT_NEAR(found, kelvin, kelvin * 2e-3) << kelvin;
    }

    // The D65 spectrum of colord's illuminant table has a correlated colour temperature of about 6504 K.
    ASSERT_EQ(ColordTables::IlluminantD65().sets.size(), 1u);
    const Vector3f d65Xyz = ColordTables::IntegrateD65();
    float d65Kelvin = 0;
    ASSERT_TRUE(Colorimetry::XYZToColorTemperature(d65Xyz, d65Kelvin));
    EXPECT_NEAR(d65Kelvin, 6504.0f, 5.0f);
    // The D65 constant must give the same temperature as the integrated spectrum, which ties the
    // constant to measured data.
    ASSERT_TRUE(Colorimetry::XYZToColorTemperature(Colorimetry::D65, d65Kelvin));
    EXPECT_NEAR(d65Kelvin, 6504.0f, 5.0f);
}

TEST(ColorimetryTests, RobertsonAgreesWithLittleCms)
{
    // Points on and off the locus (Little CMS uses the same isotemperature lines).
    const XyColor points[] = {{0.3127f, 0.3290f}, {0.3457f, 0.3585f}, {0.4476f, 0.4074f}, {0.2806f, 0.2883f},
                              {0.33f, 0.30f},     {0.40f, 0.42f},     {0.26f, 0.25f},     {0.52f, 0.40f},
                              {0.3f, 0.34f},      {0.2603f, 0.2703f}};
    for (const XyColor& p : points)
    {
        const cmsCIExyY xyY = {p.x, p.y, 1.0};
        double reference = 0;
        // Asserting success first keeps a refusal by the library from being compared as a
        // temperature of 0.
        ASSERT_TRUE(cmsTempFromWhitePoint(&reference, &xyY)) << p.x << ", " << p.y;
        float found = 0;
        ASSERT_TRUE(Colorimetry::XYZToColorTemperature(FromXy(p.x, p.y), found)) << p.x << ", " << p.y;
        // Sharing the isotemperature lines makes a much tighter limit possible than against
        // Planck's law: 1 K at 5000 K.
        EXPECT_NEAR(found, reference, reference * 2e-4) << p.x << ", " << p.y;
    }
}

TEST(ColorimetryTests, RobertsonRefusesColoursWithoutATemperature)
{
    const float unchanged = 1234.0f;
    // Besides black and not-a-number, the list has a sum so small that it carries no usable
    // chromaticity, and the sRGB blue primary, which is too far from the Planckian locus to have a
    // correlated temperature.
    const Vector3f refused[] = {
        {0, 0, 0},          {1e-21f, 5e-21f, 0},
        Planckian(1000), // below the last isotemperature line
        FromXy(0.15, 0.06), {std::numeric_limits<float>::quiet_NaN(), 1, 1},
    };
    for (const Vector3f& xyz : refused)
    {
        float kelvin = unchanged;
        EXPECT_FALSE(Colorimetry::XYZToColorTemperature(xyz, kelvin)) << xyz.x << ", " << xyz.y << ", " << xyz.z;
        // A refused colour must leave the caller's value as it was.
        EXPECT_EQ(kelvin, unchanged);
    }
}

TEST(ColorimetryTests, BradfordMatchesLittleCms)
{
    const cmsCIEXYZ illuminantA = {1.09850, 1.0, 0.35585};
    struct Pair
    {
        Vector3f from;
        Vector3f to;
    };
    // D65 and D50 appear in both directions, so exchanging source and destination cannot go
    // unnoticed. The other two sources are a warm white and a bluish one.
    const Pair pairs[] = {{Colorimetry::D65, D50},
                          {D50, Colorimetry::D65},
                          {Vector3f(float(illuminantA.X), 1.0f, float(illuminantA.Z)), Colorimetry::D65},
                          {FromXy(0.2806, 0.2883), D50}};
    // Adaptation is linear, so the three unit vectors already test every column of the matrix; the
    // last two colours mix them.
    const Vector3f colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2f, 0.3f, 0.1f}, {0.9f, 0.8f, 0.05f}};
    for (const Pair& pair : pairs)
    {
        const Matrix3f m = Colorimetry::BradfordAdaptation(pair.from, pair.to);
        const cmsCIEXYZ from = {pair.from.x, pair.from.y, pair.from.z};
        const cmsCIEXYZ to = {pair.to.x, pair.to.y, pair.to.z};
        for (const Vector3f& colour : colours)
        {
            const cmsCIEXYZ value = {colour.x, colour.y, colour.z};
            cmsCIEXYZ adapted;
            // The library adapts one colour at a time and builds its own matrix from the two
            // whites on each call.
            ASSERT_TRUE(cmsAdaptToIlluminant(&adapted, &from, &to, &value));
            ExpectNear(m * colour, Vector3f(float(adapted.X), float(adapted.Y), float(adapted.Z)), 5e-5f,
                       "adapted colour");
        }
        // The source white lands on the destination white.
        ExpectNear(m * pair.from, pair.to, 1e-4f, "white");
    }

    const Matrix3f d65ToD50 = Colorimetry::BradfordAdaptation(Colorimetry::D65, D50);
    // Listed column by column, as in the sRGB check. Blue weakens most from D65 to D50, hence
    // 0.7521 as the last element.
    const float expected[9] = {1.0478f, 0.0295f, -0.0092f, 0.0229f, 0.9905f, 0.0150f, -0.0501f, -0.0170f, 0.7521f};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(d65ToD50[i], expected[i], 1e-4f) << "element " << i;
    }
    // Equal whites still pass through a matrix and its inverse, so the identity is expected within
    // rounding and not exactly.
    const Matrix3f same = Colorimetry::BradfordAdaptation(D50, D50);
    const Matrix3f identity;
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(same[i], identity[i], 1e-6f) << "element " << i;
    }
    // A white without cone response cannot be adapted from: no adaptation rather than infinities.
    EXPECT_EQ(Colorimetry::BradfordAdaptation(Vector3f(0, 0, 0), D50), identity);
}
