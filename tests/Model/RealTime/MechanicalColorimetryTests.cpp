/*
 * Checks the step from an emitter record to colours: its white in ACEScg, which chromaticities its
 * gamut holds, how a colour is clipped into that gamut, and which emitter levels mix it. Expected
 * values come from elsewhere, such as the OpenEXR matrix, plane geometry or mixes with known
 * levels. Solving and mixing check each other, since levels from SolveEmitterLevels go through Mix
 * and must give back the chromaticity asked for. Records are changed before the model is built
 * from them.
 */
#include "Model/RealTime/MechanicalColorimetry.h"

#include "Core/Types/Colorimetry.h"
#include "Model/RealTime/Mechanical.h"
#include "RealTimeTesting.h"

#include <OpenEXR/ImfChromaticities.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace RealTimeTesting;
using Core::Types::XyColor;
using Core::Types::XyyColor;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalColorimetry;
using Model::RealTime::MechanicalState;
using Emitter = MechanicalParameters::EmitterParameters;

// Linear AP1 of an XYZ colour by the matrix OpenEXR derives from the published ACEScg primaries and white.
Imath::V3f ReferenceAp1(const Vector3f& xyz)
{
    // Order is red, green, blue, white. The matrix adapts no white point, so a D65 white does not
    // come out with three equal channels.
    const Imf::Chromaticities ap1(Imath::V2f(0.713f, 0.293f), Imath::V2f(0.165f, 0.830f),
                                  Imath::V2f(0.128f, 0.044f), Imath::V2f(0.32168f, 0.33767f));
    // The 1.0f gives RGB (1, 1, 1) a luminance of 1, which keeps Y on the same scale in both
    // spaces.
    const Imath::M44f xyzToRgb = Imf::RGBtoXYZ(ap1, 1.0f).inverse();
    // Imath treats vectors as rows, so the vector stands to the left of the matrix.
    return Imath::V3f(xyz.x, xyz.y, xyz.z) * xyzToRgb;
}

TEST(RealTimeColorimetry, ACellGivesItsEmittersWhiteInAcesCgTimesItsDimmer)
{
    struct Case
    {
        const char* what;
        XyyColor white;
        float dimmer;
    };
    // The cold white has Y = 2.5 at dimmer 0.8, so its light has a luminance of 2: output above 1
    // must pass unclamped.
    const Case cases[] = {
        {"D65 at full", {0.3127f, 0.329f, 1.0f}, 1.0f},
        {"illuminant A, half up", {0.44757f, 0.40745f, 1.0f}, 0.5f},
        {"a bright cold white", {0.28f, 0.29f, 2.5f}, 0.8f},
        {"3200 K", Core::Types::Colorimetry::ColorTemperatureToChromaticity(3200.0f), 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Model::RealTime::Mechanical mechanical(nullptr, false, nullptr);
        MechanicalParameters parameters(1, 1, 0, 0);
        parameters.Emitters[0].White() = c.white;
        ASSERT_TRUE(mechanical.SetParameters(parameters));
        mechanical.ApplyEvent(Command(1), c.dimmer);
        MechanicalState state;
        mechanical.Update(false, state);
        ASSERT_EQ(state.Cells.size(), 1u);
        // From xyY to XYZ: X = xY/y and Z = (1 - x - y)Y/y. For D65 at Y = 1 that is X = 0.3127 /
        // 0.329 = 0.950 and Z = 0.3583 / 0.329 = 1.089.
        const Vector3f xyz(c.white.x * c.white.Y / c.white.y, c.white.Y,
                           (1.0f - c.white.x - c.white.y) * c.white.Y / c.white.y);
        const Imath::V3f expected = ReferenceAp1(xyz) * c.dimmer;
        // Grows with the luminance so that the relative error allowed stays the same: 5e-4 for the
        // white with Y = 2.5.
        const float tolerance = 2e-4f * c.white.Y;
        EXPECT_NEAR(state.Cells[0].Output.red, expected.x, tolerance);
        EXPECT_NEAR(state.Cells[0].Output.green, expected.y, tolerance);
        EXPECT_NEAR(state.Cells[0].Output.blue, expected.z, tolerance);
    }
}

TEST(RealTimeColorimetry, AnEmitterWithoutAChromaticityGivesNoLight)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The conversion to XYZ divides by y, so y has to be above 0, and NaN or infinity would spread
    // into every channel. Each of these must end as exactly the default colour, not as something
    // close to it.
    for (const XyyColor& bad : {XyyColor{0.3f, 0.0f, 1.0f}, XyyColor{0.3f, -0.2f, 1.0f}, XyyColor{nan, 0.3f, 1.0f},
                                XyyColor{0.3f, 0.3f, std::numeric_limits<float>::infinity()}})
    {
        Emitter emitter;
        emitter.White() = bad;
        const MechanicalColorimetry model(emitter);
        EXPECT_EQ(model.GetWhite(), Core::Types::AcesCgColor{});
    }
}

TEST(RealTimeColorimetry, GamutHoldsWhatLiesInsideOrOnIt)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // Edge points are midpoints of the corners: red (0.64, 0.33) and green (0.30, 0.60) give
    // (0.47, 0.465), which counts as inside. Adding 0.005 to both coordinates is already outside.
    // NaN fails every comparison, so a check that only looks for a reason to reject would let it
    // in.
    const Case cases[] = {
        {0.3127f, 0.329f, true}, // white
        {0.64f, 0.33f, true},    // a corner
        {0.47f, 0.465f, true},   // on the red-green edge
        {0.475f, 0.47f, false},  // just beyond it
        {0.225f, 0.33f, true},   // on the green-blue edge
        {0.1f, 0.8f, false},
        {0.7f, 0.3f, false},
        {0.15f, 0.05f, false},
        {std::numeric_limits<float>::quiet_NaN(), 0.3f, false},
    };
    // Swapping two corners reverses the winding and with it the sign of every edge's cross
    // product. The answers must not depend on the order in which a record lists its corners.
    Emitter clockwise;
    std::swap(clockwise.GamutGreen, clockwise.GamutBlue);
    for (const Emitter& emitter : {Emitter(), clockwise})
    {
        const MechanicalColorimetry model(emitter);
        for (const Case& c : cases)
            EXPECT_EQ(model.ContainsChromaticity(c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
    // All three corners coincide, so the triangle has no area. It then holds nothing, not even its
    // own corner point, although a corner of a proper gamut is inside.
    Emitter flat;
    flat.GamutGreen = flat.GamutRed;
    flat.GamutBlue = flat.GamutRed;
    EXPECT_FALSE(MechanicalColorimetry(flat).ContainsChromaticity(0.64f, 0.33f));
}

TEST(RealTimeColorimetry, ClippingMovesAColourAlongTheRayFromWhiteToTheGamutsEdge)
{
    // Braces are needed here: with parentheses around Emitter() the line would declare a function.
    const MechanicalColorimetry model{Emitter()};
    // Has to be the same 6500 K white that ClipToGamut is given below, or the ray checks would
    // start from the wrong point.
    const XyyColor white = Core::Types::Colorimetry::ColorTemperatureToChromaticity(6500.0f);
    for (const XyyColor& outside : {XyyColor{0.72f, 0.28f, 0.3f}, XyyColor{0.1f, 0.8f, 0.5f},
                                    XyyColor{0.14f, 0.03f, 0.05f}, XyyColor{0.45f, 0.53f, 1.0f}})
    {
        SCOPED_TRACE(::testing::Message() << outside.x << ", " << outside.y);
        ASSERT_FALSE(model.ContainsChromaticity(outside.x, outside.y));
        // Y follows y, because Y / y equals X + Y + Z and that sum is kept: a clip that halves y
        // also halves Y.
        const XyyColor clipped = model.ClipToGamut(outside, 6500.0f);
        EXPECT_TRUE(model.ContainsChromaticity(clipped.x, clipped.y));
        // On the ray, between white and the colour.
        const float ax = outside.x - white.x, ay = outside.y - white.y;
        const float bx = clipped.x - white.x, by = clipped.y - white.y;
        // A cross product of 0 puts white, clipped point and colour on one line. The positive dot
        // product places the clipped point on the colour's side of white, and the shorter length
        // places it before the colour.
        EXPECT_NEAR(ax * by - ay * bx, 0.0f, 1e-6f);
        EXPECT_GT(ax * bx + ay * by, 0.0f);
        EXPECT_LT(bx * bx + by * by, ax * ax + ay * ay);
        // Moving it a little further out leaves the gamut: the point lies on the edge.
        EXPECT_FALSE(model.ContainsChromaticity(clipped.x + ax * 1e-3f, clipped.y + ay * 1e-3f));
        // X + Y + Z is kept.
        EXPECT_NEAR(clipped.Y / clipped.y, outside.Y / outside.y, 1e-4f * outside.Y / outside.y);
    }
    // A colour already in the gamut comes back unchanged in all three values, hence the exact
    // comparison.
    const XyyColor inside{0.35f, 0.35f, 0.7f};
    EXPECT_EQ(model.ClipToGamut(inside, 6500.0f), inside);
}

// The chromaticity of a mix of the emitters at the levels.
XyyColor Mix(const MechanicalColorimetry& model, const float levels[9])
{
    // Light adds up in XYZ, not in chromaticities, so the emitters are summed first and divided by
    // the total once. At least one level must reach an emitter that gives light, or the total is
    // 0.
    Vector3f sum(0, 0, 0);
    for (std::uint32_t emitter = 0; emitter < 9; ++emitter)
        sum += model.GetEmitterXYZ(emitter) * levels[emitter];
    const float total = sum.x + sum.y + sum.z;
    return XyyColor{sum.x / total, sum.y / total, sum.y};
}

TEST(RealTimeColorimetry, EmitterLevelsMixTheColourFromTheMaskedEmittersOnly)
{
    Emitter emitter;
    emitter.Auxiliary(0) = {0.57f, 0.42f, 0.6f}; // amber
    const MechanicalColorimetry model(emitter);
    // Emitter 0 is the white, 1 to 3 are red, green and blue, and the auxiliary emitters follow
    // from 4.
    const Vector3f red = model.GetEmitterXYZ(1), green = model.GetEmitterXYZ(2);
    // A target built from known levels, so the solver has to find 0.5 and 1 again.
    const Vector3f halfRedGreen = red * 0.5f + green;
    const float sum = halfRedGreen.x + halfRedGreen.y + halfRedGreen.z;
    const XyyColor redGreen{halfRedGreen.x / sum, halfRedGreen.y / sum, 1.0f};
    // Bit n stands for emitter n, so Amber, bit 4, is Auxiliary(0).
    constexpr std::uint16_t White = 1, Red = 2, Green = 4, Blue = 8, Amber = 16;

    struct Case
    {
        const char* what;
        XyyColor colour;
        std::uint16_t mask;
        float levels[9];
    };
    // Levels are scaled until the highest is 1, and the colour's Y plays no part in that: the
    // white asked for at Y = 0.2 and the amber at Y = 3 both expect level 1. Where several mixes
    // would do, the one with the fewest emitters is expected, so the white emitter wins over red,
    // green and blue together.
    const Case cases[] = {
        {"white from red, green and blue", {0.3127f, 0.329f, 1.0f}, Red | Green | Blue, {0, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"white from the white emitter alone, the fewest",
         {0.3127f, 0.329f, 0.2f},
         White | Red | Green | Blue,
         {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the red primary", {0.64f, 0.33f, 1.0f}, Red | Green | Blue, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"half red, full green", redGreen, Red | Green | Blue | Amber, {0, 0.5f, 1, 0, 0, 0, 0, 0, 0}},
        {"amber from its own emitter", {0.57f, 0.42f, 3.0f}, Red | Green | Amber, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float levels[9];
        ASSERT_TRUE(model.SolveEmitterLevels(c.colour, c.mask, levels));
        for (int index = 0; index < 9; ++index)
            EXPECT_NEAR(levels[index], c.levels[index], 2e-3f) << "emitter " << index;
    }

    // A colour the masked emitters cannot make: the nearest they can, with nothing outside the mask.
    float levels[9];
    ASSERT_TRUE(model.SolveEmitterLevels({0.3127f, 0.329f, 1.0f}, Red | Green, levels));
    EXPECT_EQ(levels[0], 0.0f);
    EXPECT_EQ(levels[3], 0.0f);
    // The nearest mix is scaled to a highest level of 1 as well, just like an exact one.
    EXPECT_FLOAT_EQ(std::max(levels[1], levels[2]), 1.0f);
    const XyyColor made = Mix(model, levels);
    // Pure green has x = 0.30 and pure red y = 0.33, so the two bounds together show that both
    // emitters are lit.
    EXPECT_GT(made.x, 0.3f);
    EXPECT_GT(made.y, 0.4f) << "between red and green";

    for (const XyyColor& none : {XyyColor{0.3f, 0.3f, 0.0f}, XyyColor{0.3f, 0.0f, 1.0f}})
    {
        // Filled with a value that is not 0, to show that a failed solve clears the levels itself.
        std::fill(levels, levels + 9, 0.5f);
        EXPECT_FALSE(model.SolveEmitterLevels(none, Red | Green | Blue, levels));
        for (float level : levels)
            EXPECT_EQ(level, 0.0f);
    }
    // An empty mask leaves no emitter to mix from, so even an ordinary white fails.
    EXPECT_FALSE(model.SolveEmitterLevels({0.3127f, 0.329f, 1.0f}, 0, levels));
}

TEST(RealTimeColorimetry, SolvedLevelsReproduceColoursInsideTheGamut)
{
    const MechanicalColorimetry model{Emitter()};
    // Rounding in the repeated additions may add or drop a step near 0.6. That does no harm, as
    // the checks hold for whatever point lies in the gamut.
    for (float x = 0.2f; x < 0.6f; x += 0.05f)
    {
        for (float y = 0.1f; y < 0.6f; y += 0.05f)
        {
            if (!model.ContainsChromaticity(x, y))
                continue;
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            float levels[9];
            // 0x1FF sets all nine emitter bits. Only the resulting chromaticity and the highest
            // level are checked, since different sets of levels can give the same colour.
            ASSERT_TRUE(model.SolveEmitterLevels({x, y, 1.0f}, 0x1FF, levels));
            const XyyColor made = Mix(model, levels);
            EXPECT_NEAR(made.x, x, 1e-4f);
            EXPECT_NEAR(made.y, y, 1e-4f);
            EXPECT_FLOAT_EQ(*std::max_element(levels, levels + 9), 1.0f);
        }
    }
}

TEST(RealTimeColorimetry, GamutCornersAreBalancedOnTheWhiteOrLeftToTheEmitters)
{
    // Divides by y, so it must only be given colours whose y is not 0; the record's white with y =
    // 0 is therefore never passed in.
    const auto xyzOf = [](const XyyColor& c) {
        return Vector3f(c.x * c.Y / c.y, c.Y, (1.0f - c.x - c.y) * c.Y / c.y);
    };
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(Emitter&);
        bool balanced;
        XyyColor white; // what the three corners add up to when balanced
    };
    const Case cases[] = {
        {"the sRGB corners on D65", [](Emitter&) {}, true, {0.3127f, 0.329f, 1.0f}},
        {"a brighter warm white",
         [](Emitter& e) {
             e.White() = {0.4476f, 0.4074f, 3.0f};
         },
         true,
         {0.4476f, 0.4074f, 3.0f}},
        {"a white without light: the colour temperature's at Y = 1",
         [](Emitter& e) {
             // With y = 0 this white has no usable chromaticity, so the corners are balanced on
             // the white of ColorTemperature instead.
             e.White() = {0.3f, 0.0f, 1.0f};
             e.ColorTemperature = 3200.0f;
         },
         true, Core::Types::Colorimetry::ColorTemperatureToChromaticity(3200.0f)},
        {"coinciding corners", [](Emitter& e) { e.GamutGreen = e.GamutRed; }, false, {}},
        {"a corner that is not a number",
         [](Emitter& e) {
             e.GamutBlue = {std::numeric_limits<float>::quiet_NaN(), 0.06f};
         },
         false,
         {}},
        {"a white outside the corners",
         [](Emitter& e) {
             // Lies above the green corner. Reaching it would take a negative amount of some
             // corner, so no balance exists.
             e.White() = {0.2f, 0.75f, 1.0f};
         },
         false,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Emitter emitter;
        emitter.Red() = {0.68f, 0.31f, 0.3f}; // apart from the corners, to tell them from the emitters
        c.change(emitter);
        const MechanicalColorimetry model(emitter);
        Imath::V3f sum(0, 0, 0);
        for (std::uint32_t corner = 0; corner < 3; ++corner)
        {
            const Core::Types::AcesCgColor colour = model.GetGamutPrimaryColor(corner);
            // Without a balance, corner 0, 1 or 2 falls back to the red, green or blue emitter,
            // which is index 1 + corner because the white comes first.
            if (!c.balanced)
            {
                EXPECT_EQ(colour, model.GetEmitterColor(1 + corner)) << corner;
                continue;
            }
            sum += Imath::V3f(colour.red, colour.green, colour.blue);
            // Each corner keeps its chromaticity.
            const XyColor xy = corner == 0 ? emitter.GamutRed : corner == 1 ? emitter.GamutGreen : emitter.GamutBlue;
            const Imath::V3f own = ReferenceAp1(xyzOf({xy.x, xy.y, 1.0f}));
            // Balancing only changes a corner's brightness, so matching the green channel gives
            // the factor, and red and blue must then agree with the same factor.
            const float scale = colour.green / own.y;
            EXPECT_NEAR(colour.red, own.x * scale, 1e-4f) << corner;
            EXPECT_NEAR(colour.blue, own.z * scale, 1e-4f) << corner;
        }
        if (c.balanced)
        {
            // All three corners at full must add up to the white, in luminance as well as in
            // chromaticity.
            const Imath::V3f white = ReferenceAp1(xyzOf(c.white));
            EXPECT_NEAR(sum.x, white.x, 1e-3f * c.white.Y);
            EXPECT_NEAR(sum.y, white.y, 1e-3f * c.white.Y);
            EXPECT_NEAR(sum.z, white.z, 1e-3f * c.white.Y);
        }
    }
    // Corners run from 0 to 2; an index past them gives the default colour.
    EXPECT_EQ(MechanicalColorimetry(Emitter()).GetGamutPrimaryColor(3), Core::Types::AcesCgColor{});
}

} // namespace
