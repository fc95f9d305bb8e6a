// The colour a cell gives by its mixing model: emitter levels, colour temperature, red-green-blue shares and hue
// with saturation, each scaled by its intensity, checked against colours worked out apart from the mechanics (the
// matrices OpenEXR derives from the published primaries, the Planckian locus, the correlated colour temperature),
// and the round trips of the control pane's colour wells.

#include "Model/RealTime/MechanicalComponents.h"

#include "ColourTesting.h"
#include "RealTimeTesting.h"

#include "Core/Types/Ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace ColourTesting;
using namespace RealTimeTesting;
using Model::RealTime::MechanicalColorimetry;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalState;

constexpr std::uint16_t White = 0x1, Rgb = 0xE, Amber = 0x10;
constexpr std::int32_t EmitterMix = 80, Temperature = 81, Shares = 82, Hue = 83;

// One cell lit by one light source of the default record (a D65 white, the sRGB primaries with their luminance),
// with the mask and mixing model given.
struct Cell
{
    explicit Cell(std::uint16_t mask, std::int32_t model, std::int32_t second = 80) : parameters(1, 1, 0, 0)
    {
        parameters.Emitters[0].EmitterMask = mask;
        parameters.Cells[0].MixingModel[0] = model;
        parameters.Cells[0].MixingModel[1] = second;
        Rebuild();
    }
    // The colour models follow the parameters, as Mechanical::SetParameters makes them.
    void Rebuild()
    {
        colorimetries = {Core::Types::Ref<MechanicalColorimetry>(new MechanicalColorimetry(parameters.Emitters[0]))};
        EXPECT_TRUE(components.Resize(parameters, colorimetries));
    }
    int Set(std::uint32_t kind, float value, std::uint8_t emitter = 0)
    {
        return components.Apply(Command(kind, 1, 1, emitter), value, 0, parameters);
    }
    AcesCgColor Output() const
    {
        MechanicalState state;
        components.Evaluate(state);
        EXPECT_EQ(state.Cells.size(), 1u);
        return state.Cells.empty() ? AcesCgColor{} : state.Cells[0].Output;
    }

    MechanicalParameters parameters;
    std::vector<Core::Types::Ref<MechanicalColorimetry>> colorimetries;
    MechanicalComponents components;
};

struct Setting
{
    std::uint32_t kind;
    float value;
    std::uint8_t emitter = 0;
};

TEST(RealTimeCellColour, EmitterLevelsMixTheMaskedEmittersTimesTheIntensity)
{
    const AcesCgColor white = AcesOfSrgb(1, 1, 1);
    const XyyColor amber{0.57f, 0.42f, 0.5f};
    const struct
    {
        const char* what;
        std::uint16_t mask;
        std::int32_t model;
        std::vector<Setting> settings;
        AcesCgColor expected;
    } cases[] = {
        {"red alone is the sRGB red primary", Rgb, EmitterMix, {{100, 1.0f}}, AcesOfSrgb(1, 0, 0)},
        {"red, green and blue at full are the white", Rgb, EmitterMix, {{100, 1}, {101, 1}, {102, 1}}, white},
        {"levels scale their emitters", Rgb, EmitterMix, {{100, 0.5f}, {102, 0.25f}}, AcesOfSrgb(0.5f, 0, 0.25f)},
        {"the intensity scales the mix", Rgb, EmitterMix, {{101, 1}, {110, 0.5f}}, AcesOfSrgb(0, 0.5f, 0)},
        {"an intensity commanded to 0 is dark", Rgb, EmitterMix, {{100, 1}, {110, 0}}, AcesCgColor{}},
        {"the white's level is the dimmer",
         White | Rgb,
         EmitterMix,
         {{1, 0.5f}, {100, 1}},
         Plus(Times(white, 0.5f), AcesOfSrgb(1, 0, 0))},
        {"an auxiliary emitter gives its own colour", Amber, EmitterMix, {{103, 1}}, AcesOfXyy(amber)},
        {"emitters outside the mask give nothing", Rgb, EmitterMix, {{1, 1}, {103, 1}}, AcesCgColor{}},
        {"a mask of none is the white alone", 0, EmitterMix, {{1, 0.5f}, {100, 1}}, Times(white, 0.5f)},
        {"mask bits past the nine emitters count for none", 0xFE00, EmitterMix, {{1, 1}}, white},
        {"a plain lamp is its white times its dimmer", White, EmitterMix, {{1, 0.25f}, {101, 1}}, Times(white, 0.25f)},
        {"a lamp's intensity scales it too", White, EmitterMix, {{1, 1}, {110, 0.5f}}, Times(white, 0.5f)},
        {"levels above 1 are held to 1", Rgb, EmitterMix, {{100, 1.7f}}, AcesOfSrgb(1, 0, 0)},
        {"negative levels are held to 0", Rgb, EmitterMix, {{100, -1.0f}, {101, 1}}, AcesOfSrgb(0, 1, 0)},
        {"mixing model 0 mixes levels", Rgb, 0, {{102, 1}}, AcesOfSrgb(0, 0, 1)},
        {"an unknown model mixes levels", Rgb, 99, {{102, 1}}, AcesOfSrgb(0, 0, 1)},
        {"emitter 1 of the cell takes no part",
         Rgb,
         EmitterMix,
         {{100, 1}, {101, 1, 1}, {110, 0, 1}},
         AcesOfSrgb(1, 0, 0)},
        {"untouched levels are dark", Rgb, EmitterMix, {}, AcesCgColor{}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Cell cell(c.mask, c.model);
        cell.parameters.Emitters[0].Auxiliary(0) = amber;
        cell.Rebuild();
        for (const Setting& setting : c.settings)
            cell.Set(setting.kind, setting.value, setting.emitter);
        ExpectColour(cell.Output(), c.expected, c.what);
    }
}

TEST(RealTimeCellColour, ColourTemperatureMixesTheMaskedEmittersToThePlanckianWhite)
{
    const struct
    {
        const char* what;
        std::uint16_t mask;
        float kelvin; // commanded on kind 113; 0: none
        float ownKelvin;
        float expectedKelvin;
    } cases[] = {
        {"3200 K from red, green and blue", Rgb, 3200.0f, 6500.0f, 3200.0f},
        {"5600 K from red, green, blue and amber", Rgb | Amber, 5600.0f, 6500.0f, 5600.0f},
        {"2700 K with the white among them", White | Rgb | Amber, 2700.0f, 6500.0f, 2700.0f},
        {"nothing commanded: the light source's own", Rgb, 0.0f, 4300.0f, 4300.0f},
        {"a negative kelvin: the light source's own", Rgb, -100.0f, 4300.0f, 4300.0f},
        {"neither: 6500 K", Rgb, 0.0f, 0.0f, 6500.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Cell cell(c.mask, Temperature);
        cell.parameters.Emitters[0].Auxiliary(0) = {0.57f, 0.42f, 0.5f};
        cell.parameters.Emitters[0].ColorTemperature = c.ownKelvin;
        cell.Rebuild();
        if (c.kelvin != 0.0f)
            cell.Set(113, c.kelvin);
        const AcesCgColor colour = cell.Output();
        EXPECT_NEAR(KelvinOf(colour), c.expectedKelvin, c.expectedKelvin * 0.01f);
        EXPECT_GT(XyzOf(colour).y, 0.2f) << "the mix is as bright as its emitters let it be";
    }

    // The Planckian chromaticity of 3200 K (CIE 1931): x 0.4234, y 0.3990.
    Cell cell(Rgb, Temperature);
    cell.Set(113, 3200.0f);
    const AcesCgColor full = cell.Output();
    EXPECT_NEAR(XyyOf(full).x, 0.4234f, 2e-3f);
    EXPECT_NEAR(XyyOf(full).y, 0.3990f, 2e-3f);
    // The intensity scales it; 0 darkens it.
    cell.Set(110, 0.5f);
    ExpectColour(cell.Output(), Times(full, 0.5f), "half intensity", 1e-5f);
    cell.Set(110, 0.0f);
    ExpectColour(cell.Output(), AcesCgColor{}, "no intensity", 0.0f);

    // A lamp that has only its white gives its white, whatever the kelvin.
    Cell lamp(White, Temperature);
    lamp.Set(113, 2000.0f);
    ExpectColour(lamp.Output(), AcesOfSrgb(1, 1, 1), "a white lamp");
    // A light source whose emitters give no light gives black.
    Cell dark(Rgb, Temperature);
    for (std::uint32_t emitter = 0; emitter < 4; ++emitter)
        dark.parameters.Emitters[0].EmitterChromaticities[emitter] = {0.3f, 0.0f, 1.0f};
    dark.Rebuild();
    ExpectColour(dark.Output(), AcesCgColor{}, "no light", 0.0f);
}

// A cell takes its light source when the components are resized: new colour models light it from then on, and a
// cell whose emitter index names none of them is black.
TEST(RealTimeCellColour, CellsTakeTheirLightSourceWhenResized)
{
    Cell cell(White, EmitterMix);
    cell.Set(1, 1.0f);
    ExpectColour(cell.Output(), AcesOfSrgb(1, 1, 1), "the default white");

    const XyyColor amber{0.57f, 0.42f, 0.5f};
    cell.parameters.Emitters[0].White() = amber;
    ExpectColour(cell.Output(), AcesOfSrgb(1, 1, 1), "new parameters alone change nothing");
    cell.Rebuild();
    ExpectColour(cell.Output(), AcesOfXyy(amber), "the new colour model", 1e-5f);

    for (const std::int32_t index : {-1, 1, 7})
    {
        cell.parameters.Cells[0].Emitter = index;
        cell.Rebuild();
        ExpectColour(cell.Output(), AcesCgColor{}, ("emitter index " + std::to_string(index)).c_str(), 0.0f);
    }
    cell.parameters.Cells[0].Emitter = 0;
    cell.Rebuild();
    ExpectColour(cell.Output(), AcesOfXyy(amber), "back on its light source", 1e-5f);

    // Cells added by a resize are lit too, and each mixes by the model it has when resized: the red level moves
    // the level mix, not the colour-temperature mix.
    cell.parameters.Cells.resize(3);
    cell.parameters.Cells[2].MixingModel[0] = Temperature;
    cell.parameters.Emitters[0].EmitterMask = White | Rgb;
    cell.Rebuild();
    ASSERT_EQ(cell.components.Apply(Command(1, 1, 3), 1.0f, 0, cell.parameters), MechanicalComponents::Changed);
    ASSERT_EQ(cell.components.Apply(Command(100, 1, 3), 1.0f, 0, cell.parameters), MechanicalComponents::Changed);
    MechanicalState red;
    cell.components.Evaluate(red);
    ASSERT_EQ(red.Cells.size(), 3u);
    ExpectColour(red.Cells[1].Output, Plus(AcesOfXyy(amber), AcesOfSrgb(1, 0, 0)), "a new cell mixing its levels");
    ASSERT_EQ(cell.components.Apply(Command(100, 1, 3), 0.0f, 0, cell.parameters), MechanicalComponents::Changed);
    MechanicalState dark;
    cell.components.Evaluate(dark);
    ExpectColour(dark.Cells[1].Output, AcesOfXyy(amber), "its red taken away");
    ExpectColour(dark.Cells[2].Output, red.Cells[2].Output, "the colour-temperature cell ignores the red level", 0.0f);
    EXPECT_GT(dark.Cells[2].Output.red + dark.Cells[2].Output.green + dark.Cells[2].Output.blue, 0.0f);
}

TEST(RealTimeCellColour, SharesOfTheGamutCornersAreBalancedOnTheWhite)
{
    const struct
    {
        const char* what;
        float red, green, blue, intensity;
        AcesCgColor expected;
    } cases[] = {
        {"red share alone is the sRGB red primary", 1, 0, 0, 1, AcesOfSrgb(1, 0, 0)},
        {"all three at full are the white", 1, 1, 1, 1, AcesOfSrgb(1, 1, 1)},
        {"shares in between", 0.2f, 0.6f, 0.9f, 1, AcesOfSrgb(0.2f, 0.6f, 0.9f)},
        {"the intensity scales them", 1, 1, 0, 0.5f, AcesOfSrgb(0.5f, 0.5f, 0)},
        {"no intensity is dark", 1, 1, 1, 0, AcesCgColor{}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Cell cell(Rgb, Shares);
        cell.Set(114, c.red);
        cell.Set(115, c.green);
        cell.Set(116, c.blue);
        cell.Set(110, c.intensity);
        ExpectColour(cell.Output(), c.expected, c.what);
    }

    // A warm white on a wider gamut: full shares give that white, a single share the gamut corner's chromaticity.
    Cell wide(Rgb, Shares);
    MechanicalParameters::EmitterParameters& emitter = wide.parameters.Emitters[0];
    const XyyColor warm{0.4476f, 0.4074f, 2.0f};
    emitter.White() = warm;
    emitter.GamutRed = {0.7374f, 0.2653f};
    emitter.GamutGreen = {0.1596f, 0.8404f};
    emitter.GamutBlue = {0.0366f, 0.0001f};
    wide.Rebuild();
    wide.Set(114, 1);
    wide.Set(115, 1);
    wide.Set(116, 1);
    ExpectColour(wide.Output(), AcesOfXyy(warm), "the warm white");
    wide.Set(115, 0);
    wide.Set(116, 0);
    EXPECT_NEAR(XyyOf(wide.Output()).x, 0.7374f, 1e-3f);
    EXPECT_NEAR(XyyOf(wide.Output()).y, 0.2653f, 1e-3f);

    // A white outside the corners' triangle cannot be balanced: the red, green and blue emitters stand in.
    Cell outside(Rgb, Shares);
    outside.parameters.Emitters[0].White() = {0.2f, 0.7f, 1.0f};
    outside.parameters.Emitters[0].GamutGreen = {0.5f, 0.4f};
    outside.Rebuild();
    outside.Set(114, 1);
    ExpectColour(outside.Output(), AcesOfSrgb(1, 0, 0), "the red emitter");
}

// The ACEScg colour of hue and saturation at full value, by the six-sector formula.
AcesCgColor HueColour(float hue, float saturation)
{
    AcesCgColor c;
    Core::Types::Color::HSVToRGB(hue * 360.0f, saturation, 1.0f, c.red, c.green, c.blue);
    return c;
}

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

TEST(RealTimeCellColour, HueAndSaturationMixTheirChromaticityWithinTheGamut)
{
    const struct
    {
        const char* what;
        float hue, saturation;
    } inside[] = {
        {"no saturation is the ACES white", 0.0f, 0.0f},
        {"a pale orange", 0.08f, 0.3f},
        {"a pale blue", 0.6f, 0.35f},
        {"a pale green", 0.33f, 0.25f},
    };
    for (const auto& c : inside)
    {
        SCOPED_TRACE(c.what);
        Cell cell(Rgb, Hue);
        cell.Set(120, c.hue);
        cell.Set(122, c.saturation);
        const XyyColor wanted = XyyOf(HueColour(c.hue, c.saturation));
        const XyyColor got = XyyOf(cell.Output());
        EXPECT_NEAR(got.x, wanted.x, 1e-3f);
        EXPECT_NEAR(got.y, wanted.y, 1e-3f);
    }

    // The AP1 red lies outside the sRGB gamut: the light is on the gamut's edge (the ray passes below the red
    // corner, so on the edge from red to blue), on the line from the 6500 K white through the wanted colour.
    Cell red(Rgb, Hue);
    red.Set(122, 1.0f);
    const XyyColor got = XyyOf(red.Output());
    const XyyColor wanted = XyyOf(HueColour(0, 1));
    const XyyColor white{0.3135f, 0.3237f, 1.0f}; // 6500 K on the Planckian locus
    EXPECT_NEAR(Cross(wanted.x - white.x, wanted.y - white.y, got.x - white.x, got.y - white.y), 0.0, 3e-4);
    EXPECT_NEAR(Cross(0.15 - 0.64, 0.06 - 0.33, got.x - 0.64, got.y - 0.33), 0.0, 2e-4) << "on the red-blue edge";
    EXPECT_LT(got.x, wanted.x) << "moved in towards the white";
    EXPECT_GT(got.x, 0.55f);
    // A hue of a whole turn is the red again.
    Cell turn(Rgb, Hue);
    turn.Set(120, 1.0f);
    turn.Set(122, 1.0f);
    ExpectColour(turn.Output(), red.Output(), "hue 1", 1e-5f);

    // The intensity of this model is kind 121; kind 110 plays no part.
    const AcesCgColor full = red.Output();
    red.Set(110, 0.0f);
    ExpectColour(red.Output(), full, "kind 110", 0.0f);
    red.Set(121, 0.25f);
    ExpectColour(red.Output(), Times(full, 0.25f), "a quarter", 1e-5f);

    // Without an emitter that gives light, the colour itself at the white's luminance.
    Cell bare(Amber, Hue);
    bare.parameters.Emitters[0].Auxiliary(0) = {0.5f, 0.0f, 1.0f};
    bare.Rebuild();
    bare.Set(120, 0.6f);
    bare.Set(122, 0.5f);
    const AcesCgColor expected = HueColour(0.6f, 0.5f);
    const AcesCgColor colour = bare.Output();
    EXPECT_NEAR(XyzOf(colour).y, 1.0f, 1e-3f) << "as bright as the white";
    EXPECT_NEAR(colour.red / colour.blue, expected.red / expected.blue, 1e-4f);
    EXPECT_NEAR(colour.green / colour.blue, expected.green / expected.blue, 1e-4f);
}

TEST(RealTimeCellColour, TheModelsThatMixAlikeGiveTheSameColour)
{
    const auto drive = [](Cell& cell) {
        cell.Set(113, 3000.0f);
        cell.Set(114, 0.7f);
        cell.Set(116, 0.2f);
        cell.Set(120, 0.4f);
        cell.Set(122, 0.6f);
        cell.Set(100, 1.0f);
        return cell.Output();
    };
    Cell levels(Rgb, EmitterMix);
    const AcesCgColor mixed = drive(levels);
    const struct
    {
        std::int32_t model, like;
    } pairs[] = {{86, Temperature}, {84, Shares}, {85, Hue}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.model);
        Cell a(Rgb, pair.model), b(Rgb, pair.like);
        const AcesCgColor colour = drive(a);
        ExpectColour(colour, drive(b), "alike", 0.0f);
        EXPECT_GT(std::fabs(XyyOf(colour).x - XyyOf(mixed).x), 0.01f) << "not a mix of levels";
    }
}

TEST(RealTimeCellColour, TheIntensityIsFullUntilACommandSetsItAndARestoreGoesBack)
{
    Cell cell(Rgb, EmitterMix);
    cell.Set(100, 1.0f);
    const AcesCgColor red = AcesOfSrgb(1, 0, 0);
    ExpectColour(cell.Output(), red, "no intensity command: full");
    EXPECT_EQ(cell.Set(110, 1.0f), MechanicalComponents::Applied) << "full is what it has";

    // An intensity channel at 0 darkens the cell: that is a change.
    const FixtureControllerCommand intensity = Command(110, 1, 1);
    EXPECT_EQ(cell.components.Apply(intensity, 0.0f, 0, cell.parameters), MechanicalComponents::Changed);
    ExpectColour(cell.Output(), AcesCgColor{}, "commanded 0", 0.0f);
    std::atomic<std::uint8_t> changed{0};
    EXPECT_TRUE(cell.components.ReleaseEvent(intensity, cell.parameters, changed));
    ExpectColour(cell.Output(), red, "released: full again");

    // A reset makes it full again, and a reset set of components equals a new one.
    cell.Set(110, 0.3f);
    cell.Set(121, 0.3f);
    ASSERT_TRUE(cell.components.Reset(cell.parameters, cell.colorimetries));
    MechanicalComponents fresh;
    ASSERT_TRUE(fresh.Reset(cell.parameters, cell.colorimetries));
    EXPECT_TRUE(cell.components == fresh);
    float value = 0.0f;
    ASSERT_TRUE(cell.components.GetCurrentValue(110, 1, 0, value));
    EXPECT_EQ(value, 1.0f);
    ASSERT_TRUE(cell.components.GetCurrentValue(121, 1, 1, value));
    EXPECT_EQ(value, 1.0f) << "both emitters";
}

TEST(RealTimeCellColour, ASolvedMixIsSolvedAgainWhenItsInputsOrItsColourModelChange)
{
    Cell cell(Rgb, Temperature);
    cell.Set(113, 3200.0f);
    const MechanicalComponents before = cell.components;
    const AcesCgColor warm = cell.Output();
    EXPECT_TRUE(cell.components == before) << "what an evaluation keeps takes no part in equality";
    ExpectColour(cell.Output(), warm, "unchanged", 0.0f);

    cell.Set(113, 8000.0f);
    EXPECT_NEAR(KelvinOf(cell.Output()), 8000.0f, 80.0f) << "a new kelvin";

    // New parameters with another green: the same kelvin mixes from the new emitters.
    cell.parameters.Emitters[0].Green() = {0.2f, 0.7f, 0.7f};
    cell.Rebuild();
    Cell fresh(Rgb, Temperature);
    fresh.parameters.Emitters[0].Green() = {0.2f, 0.7f, 0.7f};
    fresh.Rebuild();
    fresh.Set(113, 8000.0f);
    ExpectColour(cell.Output(), fresh.Output(), "the new emitters", 0.0f);

    // Another model on the same values.
    Cell hue(Rgb, Hue);
    hue.Set(120, 0.5f);
    hue.Set(122, 0.5f);
    const AcesCgColor cyan = hue.Output();
    hue.Set(122, 0.0f);
    EXPECT_NE(XyyOf(hue.Output()).x, XyyOf(cyan).x) << "a new saturation";
}

// What the control pane's colour wells write, and what they read back and show.
TEST(RealTimeCellColour, TheWellsRoundTripThroughTheCell)
{
    const XyyColor amber{0.57f, 0.42f, 0.5f};
    // The emitter-mix well: the hue's chromaticity, clipped to the gamut from 6500 K, solved into levels of the
    // mask's emitters (emitter bit b on kind 1 for the white, 99 + b for the others), the intensity on kind 110.
    const struct
    {
        const char* what;
        std::uint16_t mask;
        float hue, saturation, intensity;
    } cases[] = {
        {"a pale violet from red, green and blue", Rgb, 0.8f, 0.4f, 1.0f},
        {"orange from red, green, blue and amber, dimmed", Rgb | Amber, 0.07f, 0.8f, 0.5f},
        {"white from all five", White | Rgb | Amber, 0.0f, 0.0f, 0.75f},
        {"a saturated green clipped to the gamut", Rgb, 0.33f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Cell cell(c.mask, EmitterMix);
        cell.parameters.Emitters[0].Auxiliary(0) = amber;
        cell.Rebuild();
        const MechanicalColorimetry& colorimetry = *cell.colorimetries[0];
        XyyColor colour = XyyOf(HueColour(c.hue, c.saturation));
        if (!colorimetry.ContainsChromaticity(colour.x, colour.y))
            colour = colorimetry.ClipToGamut(colour, 6500.0f);
        float levels[MechanicalColorimetry::EmitterCount];
        ASSERT_TRUE(colorimetry.SolveEmitterLevels(colour, c.mask, levels));
        for (std::uint32_t bit = 0; bit < MechanicalColorimetry::EmitterCount; ++bit)
        {
            if (c.mask & (1u << bit))
                cell.Set(bit == 0 ? 1 : 99 + bit, levels[bit]);
        }
        cell.Set(110, c.intensity);

        // The refresh reads back what was written.
        for (std::uint32_t bit = 0; bit < MechanicalColorimetry::EmitterCount; ++bit)
        {
            float value = -1.0f;
            if (!(c.mask & (1u << bit)))
                continue;
            ASSERT_TRUE(cell.components.GetCurrentValue(bit == 0 ? 1 : 99 + bit, 1, 0, value));
            EXPECT_EQ(value, levels[bit]) << "emitter " << bit;
        }
        float intensity = -1.0f;
        ASSERT_TRUE(cell.components.GetCurrentValue(110, 1, 0, intensity));
        EXPECT_EQ(intensity, c.intensity);

        // The light has the chromaticity the well asked for.
        const AcesCgColor light = cell.Output();
        EXPECT_NEAR(XyyOf(light).x, colour.x, 1e-3f);
        EXPECT_NEAR(XyyOf(light).y, colour.y, 1e-3f);
        cell.Set(110, 1.0f);
        EXPECT_NEAR(XyzOf(light).y, XyzOf(cell.Output()).y * c.intensity, 1e-5f) << "scaled by the intensity";
    }

    // The colour-temperature well writes kelvin and intensity: the light is that white, and reads back as written.
    Cell cti(Rgb | Amber, Temperature);
    cti.parameters.Emitters[0].Auxiliary(0) = amber;
    cti.Rebuild();
    cti.Set(113, 3700.0f);
    cti.Set(110, 0.6f);
    float kelvin = 0.0f;
    ASSERT_TRUE(cti.components.GetCurrentValue(113, 1, 0, kelvin));
    EXPECT_EQ(kelvin, 3700.0f);
    EXPECT_NEAR(KelvinOf(cti.Output()), 3700.0f, 37.0f);

    // The red-green-blue well writes the hue's red, green and blue as shares: the light is that colour in sRGB
    // primaries.
    Cell rgb(Rgb, Shares);
    AcesCgColor shares = HueColour(0.55f, 0.7f);
    rgb.Set(114, shares.red);
    rgb.Set(115, shares.green);
    rgb.Set(116, shares.blue);
    ExpectColour(rgb.Output(), AcesOfSrgb(shares.red, shares.green, shares.blue), "shares");
}

} // namespace
