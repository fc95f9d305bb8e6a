// Thermal lamps: a filament that heats up and cools down with a lag that grows with its watts, and whose light
// dims warmer along the Planckian locus. The locus comes from Planck's law over colord's CIE 1931 tables, the
// temperature of a colour from Little CMS.

#include "ColourTesting.h"
#include "Model/RealTime/MechanicalColorimetry.h"
#include "Model/RealTime/MechanicalComponents.h"
#include "RealTimeTesting.h"
#include "Support/ColordTables.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using namespace RealTimeTesting;
using Core::Types::XyColor;
using Core::Types::XyyColor;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalColorimetry;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalState;

// Planck's law (second radiation constant 1.4388e-2 m K) over the CIE 1931 observer; the constant factor drops out.
XyColor PlanckianXy(double kelvin)
{
    // The constant is in metre kelvins, so nm becomes metres before it meets the temperature: 500
    // nm at 3200 K gives an exponent of 1.4388e-2 / (5e-7 × 3200), about 9.
    const Vector3f xyz = ColordTables::Integrate([kelvin](double nm) {
        const double metres = nm * 1e-9;
        return 1.0 / (std::pow(metres, 5) * (std::exp(1.4388e-2 / (metres * kelvin)) - 1.0));
    });
    const float sum = xyz.x + xyz.y + xyz.z;
    // Dividing by the sum takes the arbitrary scale of the integral away, which is why the
    // spectrum needs no normalising.
    return XyColor{xyz.x / sum, xyz.y / sum};
}

// One cell lit by one lamp, timed.
struct Lamp
{
    // The white is that of 3200 K whatever kelvin says, so a bad kelvin reaches the lamp through
    // ColorTemperature alone and the chromaticity stays valid.
    Lamp(float watts, std::uint8_t thermal = 1, float kelvin = 3200.0f) : parameters(1, 1, 0, 0)
    {
        MechanicalParameters::EmitterParameters& emitter = parameters.Emitters[0];
        emitter.Thermal = thermal;
        emitter.WattsPerAperture = watts;
        emitter.EmitterMask = 1;
        const XyColor white = PlanckianXy(3200.0);
        emitter.White() = XyyColor{white.x, white.y, 1.0f};
        emitter.ColorTemperature = kelvin;
        // The colour model is made from the emitter, so this has to come after the emitter's
        // fields are filled in, and before Reset, which takes the list of models.
        colorimetries.emplace_back(new MechanicalColorimetry(emitter));
        EXPECT_TRUE(components.Reset(parameters, colorimetries));
        components.SetTimed(true);
        components.Advance(0, parameters);
    }

    void Dim(float level, std::uint32_t time) { components.Apply(Command(1), level, time, parameters); }
    Core::Types::AcesCgColor Output() const
    {
        MechanicalState state;
        components.Evaluate(state);
        return state.Cells.at(0).Output;
    }
    float Luminance() const { return ColourTesting::XyyOf(Output()).Y; }
    // Steps until the lamp has settled; the time it took.
    std::uint32_t Settle(std::uint32_t from)
    {
        // Steps of 16 ms, over at most 20 s. The result is a multiple of 16, and 0 if the first
        // step already finds the lamp at rest. A lamp that never rests also returns 0, but with a
        // failure recorded.
        for (std::uint32_t t = from; t < from + 20000; t += 16)
        {
            components.Advance(t, parameters);
            if (!components.IsMoving())
                return t - from;
        }
        ADD_FAILURE() << "never settled";
        return 0;
    }

    MechanicalParameters parameters;
    std::vector<Core::Types::Ref<MechanicalColorimetry>> colorimetries;
    MechanicalComponents components;
};

// Milliseconds for a lamp to go 90 % of the way from one level to another, checking on the way that its light
// moves monotonically.
std::uint32_t NinetyPercent(Lamp& lamp, float from, float to, std::uint32_t start)
{
    // The start must be at least 20000 or the unsigned subtraction wraps. Settle's window ends
    // just where the second command begins, so with a start of 100000 the first level has from
    // 80000 to 100000 to settle.
    lamp.Dim(from, start - 20000);
    lamp.Settle(start - 20000);
    const float first = lamp.Luminance();
    lamp.Dim(to, start);
    EXPECT_EQ(lamp.Luminance(), first) << "the filament does not change at the command";
    std::vector<float> path;
    // IsMoving is asked before the first Advance, so the command itself has to set the lamp
    // moving. If it did not, the path would stay empty and the check on reached would fail. The 4
    // ms step is the resolution of the result.
    for (std::uint32_t t = start; lamp.components.IsMoving() && t < start + 20000; t += 4)
    {
        lamp.components.Advance(t, lamp.parameters);
        path.push_back(lamp.Luminance());
    }
    EXPECT_FALSE(lamp.components.IsMoving());
    const float last = lamp.Luminance();
    // A change too small to measure would make the 90 % mark meaningless.
    EXPECT_GT(std::fabs(last - first), 0.05f);
    float previous = first;
    std::uint32_t reached = 0;
    for (std::size_t k = 0; k < path.size(); ++k)
    {
        if (last > first)
            EXPECT_GE(path[k], previous) << "step " << k;
        else
            EXPECT_LE(path[k], previous) << "step " << k;
        previous = path[k];
        // The mark is a share of the change, not of the end value: from 1.0 down to 0.2 it is met
        // once the light has fallen by 0.72, to 0.28. Sample 25 then means 100 ms. Zero stands for
        // not reached yet.
        if (reached == 0 && std::fabs(path[k] - first) >= 0.9f * std::fabs(last - first))
            reached = static_cast<std::uint32_t>(k * 4);
    }
    EXPECT_NE(reached, 0u);
    return reached;
}

TEST(RealTimeThermal, FilamentsFollowMonotonicallyAndSlowerWithMoreWatts)
{
    const float watts[] = {50.0f, 500.0f, 2000.0f, 10000.0f};
    // Heating from dark, cooling, and heating between two partial levels, since the lag has to
    // grow with the watts in each direction.
    for (const auto& [from, to] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.1f}, std::pair{0.3f, 0.6f}})
    {
        SCOPED_TRACE(::testing::Message() << from << " to " << to);
        // Starts again for each pair of levels, so times are compared between lamps of rising
        // watts and not between different moves.
        std::uint32_t previous = 0;
        for (const float w : watts)
        {
            Lamp lamp(w);
            const std::uint32_t took = NinetyPercent(lamp, from, to, 100000);
            EXPECT_GT(took, previous) << w << " W";
            EXPECT_LT(took, 5000u) << w << " W";
            previous = took;
        }
    }
}

TEST(RealTimeThermal, LampsThatAreNotThermalFollowAtOnce)
{
    Lamp lamp(1000.0f, 0);
    lamp.Dim(0.5f, 1000);
    const float half = lamp.Luminance();
    EXPECT_GT(half, 0.0f);
    lamp.Dim(1.0f, 2000);
    // No Advance lies between the command and the reading, so the light has to follow within Apply
    // itself, and in proportion to the level.
    EXPECT_NEAR(lamp.Luminance(), 2.0f * half, 1e-5f);
    EXPECT_FALSE(lamp.components.IsMoving());
}

TEST(RealTimeThermal, ADimmedLampWarmsAlongThePlanckianLocus)
{
    Lamp lamp(1000.0f);
    // The levels must fall from one to the next, because each step expects a lower temperature
    // than the one before.
    const float levels[] = {1.0f, 0.8f, 0.5f, 0.3f, 0.15f, 0.08f, 0.04f};
    float previousKelvin = 1e9f;
    std::uint32_t t = 1000;
    for (const float level : levels)
    {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        lamp.Dim(level, t);
        // The next command comes one step after the moment the lamp settled, so time never runs
        // backwards for the components.
        t += lamp.Settle(t) + 16;
        const XyyColor colour = ColourTesting::XyyOf(lamp.Output());
        const cmsCIExyY xyY = {colour.x, colour.y, 1.0};
        double kelvin = 0.0;
        // On failure there is no temperature to compare with, and the checks below would work on 0
        // K, so the test stops here.
        ASSERT_TRUE(cmsTempFromWhitePoint(&kelvin, &xyY));
        const float claimed = lamp.components.GetCells()[0].Warm.Kelvin;
        EXPECT_NEAR(claimed, kelvin, 0.02 * kelvin) << "Little CMS finds the temperature the lamp runs at";
        const XyColor locus = PlanckianXy(kelvin);
        EXPECT_LT(std::hypot(colour.x - locus.x, colour.y - locus.y), 0.002f) << "on the locus at " << kelvin << " K";
        EXPECT_LT(kelvin, previousKelvin) << "dimmer is warmer";
        previousKelvin = static_cast<float>(kelvin);
        if (level == 1.0f)
        {
            EXPECT_NEAR(kelvin, 3200.0, 3200.0 * 0.01) << "at full, the lamp's own white";
            const XyColor white = PlanckianXy(3200.0);
            EXPECT_NEAR(colour.x, white.x, 1e-4f);
            EXPECT_NEAR(colour.y, white.y, 1e-4f);
        }
    }
}

TEST(RealTimeThermal, BadLampRecordsGiveFiniteLight)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    // Bad watts with a good temperature, then good watts with a bad one, then both extreme, so
    // that a failure points to the field that caused it.
    const std::pair<float, float> records[] = {{NaN, 3200.0f}, {Inf, 3200.0f}, {-50.0f, 3200.0f}, {0.0f, 3200.0f},
                                               {1000.0f, NaN}, {1000.0f, -1.0f}, {1000.0f, Inf}, {1e30f, 0.0f}};
    for (const auto& [watts, kelvin] : records)
    {
        SCOPED_TRACE(::testing::Message() << watts << " W, " << kelvin << " K");
        Lamp lamp(watts, 1, kelvin);
        lamp.Dim(0.5f, 1000);
        // Steps on for 11 s even after the lamp has settled, so the light is checked on the way
        // and at rest. Infinite watts must not turn into an infinite lag.
        for (std::uint32_t t = 1000; t < 12000; t += 16)
        {
            lamp.components.Advance(t, lamp.parameters);
            const Core::Types::AcesCgColor output = lamp.Output();
            ASSERT_TRUE(std::isfinite(output.red) && std::isfinite(output.green) && std::isfinite(output.blue));
        }
        EXPECT_FALSE(lamp.components.IsMoving()) << "settles, slowly at the most";
        // Finite alone would also be true of a lamp that stays black, so a bad record must still
        // give some light.
        EXPECT_GT(lamp.Luminance(), 0.0f);
    }
}

} // namespace
