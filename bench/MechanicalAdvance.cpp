// One step in time of 2,000 Mechanicals' components, each with two axes turning without end in pan and tilt, two
// wheels whose frames turn toward a far angle (one of them spinning round its slots as well) and one strobing
// cell, beside the same laws as a flat loop over plain arrays of the same values: the turn of each axis lane and
// the spin of each wheel worked out from the same parameters and wrapped the same way, the frames stepped toward
// their angle, and the strobe's phase tested against the same flash. Both run in the same rounds, 16 ms apart; after the table the ratio Advance / flat loop is
// printed beside its target of 2.

#include "Model/RealTime/MechanicalComponents.h"

#include "AlternatingRounds.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

using Model::Base::FixtureControllerCommand;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalParameters;

// Components drives real MechanicalComponents through commands, while Flat holds matching values
// in arrays and steps them by hand. Both take their limits from Parameters and the same seven
// rates from the index, so a change to one set-up has to be mirrored in the other. Step receives
// an absolute time in milliseconds, which must not run backwards, and reports whether anything
// moved. After the benchmark table, main steps a fresh pair in alternation on one shared clock and
// prints the ratio of the medians.
constexpr int Count = 2000;

FixtureControllerCommand Event(std::uint32_t kind, MechanicalCommand::Mode mode, std::uint16_t element)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.FirstCell = command.LastCell = element;
    return command;
}

MechanicalParameters Parameters()
{
    MechanicalParameters parameters(1, 1, 2, 2);
    // All axes get equal limits, and so do all wheels below. Flat relies on this when it reads
    // just Axes[0] and Wheels[0].
    for (auto& axis : parameters.Axes)
    {
        axis.Pan.Mode47 = 1;
        axis.Tilt.Mode47 = 1;
        axis.Pan.MaxTime = axis.Tilt.MaxTime = 20.0f;
    }
    for (auto& wheel : parameters.Wheels)
        wheel = MechanicalParameters::WheelParameters{8, 1, 1, 0, 2.0f, 20.0f, 1.0f, 10.0f};
    return parameters;
}

struct Components
{
    Components()
    {
        using Mode = MechanicalCommand;
        for (int index = 0; index < Count; ++index)
        {
            MechanicalComponents& c = components[index];
            c.Reset(parameters, {});
            c.SetTimed(true);
            // The rates repeat every seven components, from 0.25 up to 0.25 + 0.5 * 6 / 7, about
            // 0.68. They are never zero, so the axes keep turning.
            const float rate = 0.25f + 0.5f * float(index % 7) / 7.0f;
            for (std::uint16_t axis = 1; axis <= 2; ++axis)
            {
                c.Apply(Event(14, Mode::ContinuousRotation, axis), rate, 0, parameters);
                c.Apply(Event(16, Mode::ContinuousRotation, axis), -rate, 0, parameters);
            }
            // The targets lie so far away, one in each direction, that the frames keep turning
            // instead of arriving and costing less.
            c.Apply(Event(34, Mode::None, 1), 1e7f, 0, parameters);
            c.Apply(Event(34, Mode::None, 2), -1e7f, 0, parameters);
            c.Apply(Event(30, Mode::ContinuousRotation, 2), rate, 0, parameters);
            c.Apply(Event(3, Mode::ShutterStrobe, 1), rate, 0, parameters);
        }
    }

    bool Step(std::uint32_t time)
    {
        bool moved = false;
        for (MechanicalComponents& c : components)
            moved = c.Advance(time, parameters) || moved;
        return moved;
    }

    MechanicalParameters parameters = Parameters();
    std::vector<MechanicalComponents> components = std::vector<MechanicalComponents>(Count);
};

// The same values in plain arrays, and the same laws written out over them.
struct Flat
{
    Flat()
    {
        for (int index = 0; index < Count; ++index)
        {
            const float rate = 0.25f + 0.5f * float(index % 7) / 7.0f;
            for (int lane = 0; lane < 4; ++lane)
            {
                // Four lanes per component lie in the order pan, tilt, pan, tilt. Pan turns
                // forwards and tilt backwards, as in the commands given to Components.
                axisRate[index * 4 + lane] = lane % 2 == 0 ? rate : -rate;
                axisValue[index * 4 + lane] = 0.0f;
            }
            frameTarget[index * 2] = 1e7f;
            frameTarget[index * 2 + 1] = -1e7f;
            spinRate[index * 2] = 0.0f;
            spinRate[index * 2 + 1] = rate;
            strobeFrequency[index] = parameters.MinStrobeFrequency +
                                     (parameters.MaxStrobeFrequency - parameters.MinStrobeFrequency) * rate;
        }
    }

    // Speed in units per second, from a range and the seconds needed to cross it. The size of
    // rate, capped at 1, blends between the slowest and the fastest crossing, and its sign gives
    // the direction. Rate(8, 2, 20, 0.25) is 8 * (0.05 + 0.45 * 0.25) = 1.3. A slowest time
    // shorter than the fastest is ignored, and the fastest speed is used throughout.
    static float Rate(float range, float fastest, float slowest, float rate)
    {
        const float fast = 1.0f / fastest;
        const float slow = slowest >= fastest ? 1.0f / slowest : fast;
        return std::copysign(range * (slow + (fast - slow) * std::fmin(std::fabs(rate), 1.0f)), rate);
    }
    static float Wrap(float value, float low, float cycle)
    {
        // floor rounds downwards, so values below low wrap as well: with low 0 and cycle 8, 8.5
        // becomes 0.5 and -0.5 becomes 7.5.
        return value - cycle * std::floor((value - low) / cycle);
    }

    bool Step(std::uint32_t time)
    {
        // The unsigned difference is taken before the conversion to float, so it stays exact for
        // small steps however large the clock has grown; 16 ms gives 0.016 s.
        const float dt = float(time - last) * 0.001f;
        last = time;
        bool moved = false;
        const auto& axis = parameters.Axes[0];
        const auto& wheel = parameters.Wheels[0];
        for (int index = 0; index < Count * 4; ++index)
        {
            const auto& block = index % 2 == 0 ? axis.Pan : axis.Tilt;
            float value = axisValue[index] + Rate(2.0f, block.MinTime, block.MaxTime, axisRate[index]) * dt;
            // An axis runs from -1 to 1, a cycle of 2, so 1.01 continues at -0.99. One correction
            // is enough while a step is shorter than a whole cycle.
            if (value > 1.0f)
                value -= 2.0f;
            else if (value < -1.0f)
                value += 2.0f;
            moved = moved || value != axisValue[index];
            axisValue[index] = value;
        }
        for (int index = 0; index < Count * 2; ++index)
        {
            // Rate returns the slowest speed, not zero, for a rate of 0, so a wheel that does not
            // spin has to be passed over here.
            if (spinRate[index] != 0.0f)
                wheelPosition[index] =
                    Wrap(wheelPosition[index] + Rate(8.0f, wheel.MinTime, wheel.MaxTime, spinRate[index]) * dt,
                         0.0f, 8.0f);
            const float step = 360.0f / wheel.MinFrameTime * dt;
            const float way = frameTarget[index] - frameAngle[index];
            // Within one step of the target the angle lands exactly on it, which prevents
            // overshooting and swinging back.
            const float angle = std::fabs(way) <= step ? frameTarget[index] : frameAngle[index] + std::copysign(step, way);
            moved = moved || angle != frameAngle[index];
            frameAngle[index] = angle;
        }
        const float span = parameters.MaxStrobeFrequency - parameters.MinStrobeFrequency;
        for (int index = 0; index < Count; ++index)
        {
            const float f = strobeFrequency[index];
            // The phase comes from the absolute time instead of being accumulated, so no error
            // builds up. Double keeps its fraction accurate once the whole cycles have become
            // many.
            const double phase = double(time) / 1000.0 * double(f);
            const float share = (f - parameters.MinStrobeFrequency) / span;
            // The flash shortens from the longest duration at the lowest frequency to the shortest
            // at the highest, divided by 100 into seconds. It lasts at least 1/60 s, but the
            // half-period cap is applied last and wins: at 40 Hz the result is 0.0125 s.
            const float flash = std::fmin(
                std::fmax((parameters.MaxStrobeDuration +
                           (parameters.MinStrobeDuration - parameters.MaxStrobeDuration) * share) /
                              100.0f,
                          1.0f / 60.0f),
                0.5f / f);
            // flash * f turns seconds into a share of the cycle. At 10 Hz a flash of 0.02 s leaves
            // the shutter open (0) for the first fifth and closed (1) for the rest.
            const float closure = float(phase - std::floor(phase)) < flash * f ? 0.0f : 1.0f;
            moved = moved || closure != shutter[index];
            shutter[index] = closure;
        }
        return moved;
    }

    // The parameters are initialised before the constructor body runs, which needs them for the
    // strobe frequencies. Arrays it does not fill start at zero.
    MechanicalParameters parameters = Parameters();
    std::vector<float> axisValue = std::vector<float>(Count * 4);
    std::vector<float> axisRate = std::vector<float>(Count * 4);
    std::vector<float> wheelPosition = std::vector<float>(Count * 2);
    std::vector<float> spinRate = std::vector<float>(Count * 2);
    std::vector<float> frameAngle = std::vector<float>(Count * 2);
    std::vector<float> frameTarget = std::vector<float>(Count * 2);
    std::vector<float> strobeFrequency = std::vector<float>(Count);
    std::vector<float> shutter = std::vector<float>(Count);
    std::uint32_t last = 0;
};

void BM_Advance(benchmark::State& state)
{
    Components rig;
    std::uint32_t time = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Step(time += 16));
    state.SetItemsProcessed(state.iterations() * Count);
}

void BM_FlatLoop(benchmark::State& state)
{
    Flat plain;
    std::uint32_t time = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.Step(time += 16));
    state.SetItemsProcessed(state.iterations() * Count);
}

} // namespace

BENCHMARK(BM_Advance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    // New rigs start both sides from time 0, whatever number of iterations the benchmarks above
    // have run.
    Components rig;
    Flat plain;
    std::uint32_t time = 0;
    bool moved = true;
    // Step comes before && so that it still runs after an earlier step stood still; one such step
    // on either side is enough to fail the run.
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        600, [&] { time += 16; }, [&] { moved = rig.Step(time) && moved; }, [&] { moved = plain.Step(time) && moved; });
    if (!moved)
    {
        std::printf("the components stood still\n");
        return 1;
    }
    std::printf("one step of %d Mechanicals (2 turning axes, 2 turning wheels, a strobing cell), median of 600 "
                "alternating rounds: Advance %.1f us, flat loop %.1f us; Advance / flat loop %.2f (target 2)\n",
                Count, medians.first * 1e6, medians.second * 1e6, medians.first / medians.second);
    return 0;
}
