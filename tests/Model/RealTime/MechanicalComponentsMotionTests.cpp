// Motion in time: axes that travel and turn, wheels that settle, scroll, spin and turn their frames, the strobe's
// flashes, framing blades made of their edges, and what a component that no clock steps does.

#include "HeapProbe/HeapProbe.h"
#include "Model/RealTime/MechanicalComponents.h"
#include "RealTimeTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using namespace RealTimeTesting;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalState;

// Serves as a bad parameter and as the start value of the reads in Rig. A read that leaves its
// output alone then fails the comparison that follows, because NaN compares equal to nothing.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
// One tick of the mechanical thread, in milliseconds (rounded up).
constexpr std::uint32_t Tick = 17;

// Timed components of one axis (and one wheel) on the given parameters, stepped once so that the clock runs.
struct Rig
{
    // The checks in here are EXPECT_ ones because a fatal ASSERT_ cannot be used in a constructor.
    // The default start of 1000 is also the time at which many tests send their first command, so
    // no time lies between the two.
    explicit Rig(const MechanicalParameters& p, std::uint32_t start = 1000) : parameters(p)
    {
        EXPECT_TRUE(components.Reset(parameters, {}));
        // Must follow Reset, because a reset leaves the components untimed, and commands would
        // then jump to their targets.
        components.SetTimed(true);
        // The first pass only gives the clock its starting time. Travel is measured from here on.
        components.Advance(start, parameters);
    }

    // Applies an axis position as DMX does: 0..1 for -1..1.
    void Axis(std::uint32_t kind, float position, std::uint32_t time, std::uint8_t set = 0)
    {
        // Maps the position to the level a command carries: -1 becomes 0, 0.3 becomes 0.65 and 1
        // becomes 1.
        components.Apply(Command(kind, 1, 1, set, MechanicalCommand::Position), (position + 1.0f) * 0.5f, time,
                         parameters);
    }
    // Where the axis is now, which differs from Commanded while it is on its way.
    float Current(std::uint32_t kind, std::uint8_t set = 0) const
    {
        float value = NaN;
        EXPECT_TRUE(components.GetCurrentValue(kind, 1, set, value));
        return value;
    }
    // Where the axis has been told to go. Tests compare against this value instead of their own
    // literal, since the trip through the 0..1 level can round it.
    float Commanded(std::uint32_t kind, std::uint8_t set = 0) const
    {
        float value = NaN;
        EXPECT_TRUE(components.GetCommandedValue(kind, 1, set, value));
        return value;
    }
    // Evaluates into a new state each time, so nothing carries over from an earlier call.
    MechanicalState State() const
    {
        MechanicalState state;
        components.Evaluate(state);
        return state;
    }

    // A copy of its own, so that a rig can be built from a temporary, as in Rig(OneAxis(1.0f)).
    MechanicalParameters parameters;
    MechanicalComponents components;
};

// One axis whose times are the seconds for the full range from -1 to 1, which is 2 units. With 2 s
// it moves 1 unit a second, with 1 s it moves 2.
MechanicalParameters OneAxis(float panTime, float tiltTime = 2.0f, float pitchTime = 2.0f)
{
    MechanicalParameters parameters(0, 0, 0, 1);
    parameters.Axes[0].Pan.MinTime = panTime;
    parameters.Axes[0].Tilt.MinTime = tiltTime;
    parameters.Axes[0].PitchMinTime = pitchTime;
    return parameters;
}

// The shorter distance between two axis values round a turn of the given length (0: a straight line).
float Distance(float a, float b, float turn)
{
    if (turn == 0.0f)
        return std::fabs(a - b);
    // remainder takes off the nearest whole number of turns, which leaves at most half a turn.
    // From 0.9 to -0.9 with a turn of 2 the difference 1.8 becomes -0.2, so the distance is 0.2.
    return std::fabs(std::remainder(a - b, turn));
}

// Each case first parks the axis at its start, then sends one command and checks every pass on
// three counts: it gets no farther from the target, it keeps to the speed limit, and it lands
// exactly on the target in time.
TEST(RealTimeMotion, AxesTravelMonotonicallyNeverFasterThanTheirMinimumTimeAndArriveWithinIt)
{
    struct Case
    {
        std::uint32_t kind;
        // Seconds for the full range of 2 units, not for the way from one position to the other.
        float minTime;
        float from;
        float to;
        // Milliseconds between steps (the passes need not come evenly).
        std::uint32_t step;
    };
    // The steps range from 1 to 100 ms, so both a travel of many small moves and one of coarse
    // moves must obey the same limits.
    const Case cases[] = {
        {10, 2.0f, -1.0f, 1.0f, 16},  {10, 2.0f, 0.0f, 0.3f, 7},   {11, 0.5f, 0.8f, -0.6f, 16},
        {11, 1.25f, -0.2f, -0.9f, 33}, {12, 0.1f, -1.0f, 1.0f, 5},   {12, 3.0f, 0.5f, 0.25f, 16},
        {10, 0.1f, 1.0f, -1.0f, 1},   {11, 6.0f, -1.0f, 1.0f, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", " << c.minTime << " s, " << c.from << " to "
                                          << c.to << " in steps of " << c.step << " ms");
        // Only the axis under test gets the time of the case. The others stay at 2 s, so a mix-up
        // of the three times would show as a wrong speed.
        MechanicalParameters parameters = OneAxis(c.kind == 10 ? c.minTime : 2.0f, c.kind == 11 ? c.minTime : 2.0f,
                                                  c.kind == 12 ? c.minTime : 2.0f);
        MechanicalComponents untimed;
        ASSERT_TRUE(untimed.Reset(parameters, {}));
        Rig rig(parameters);
        rig.Axis(c.kind, c.from, 1000);
        // 7 s are enough for every case: the axis starts at 0 and has at most half the range to
        // go, which takes 3 s at the slowest time of 6 s.
        for (std::uint32_t t = 1000; t <= 1000 + 7000; t += 50)
            rig.components.Advance(t, parameters);
        const float from = rig.Current(c.kind);
        ASSERT_FLOAT_EQ(from, c.from);
        ASSERT_FALSE(rig.components.IsMoving());

        // About a second after the last pass at 8000. That idle second must not count as travel,
        // and the speed check below would catch it if it did.
        const std::uint32_t start = 9003;
        rig.Axis(c.kind, c.to, start);
        const float to = rig.Commanded(c.kind);
        ASSERT_FLOAT_EQ(to, c.to);
        EXPECT_EQ(rig.Current(c.kind), from) << "the command does not move the axis by itself";
        // The time the way should take, in milliseconds. From 0 to 0.3 at 2 s it is 0.3 / 2 * 2 *
        // 1000 = 300.
        const float travel = std::fabs(c.to - c.from) / 2.0f * c.minTime * 1000.0f;
        float previous = from;
        std::uint32_t arrived = 0;
        for (std::uint32_t t = start; t <= start + static_cast<std::uint32_t>(travel) + 500; t += c.step)
        {
            rig.components.Advance(t, parameters);
            const float now = rig.Current(c.kind);
            // Equal distances are allowed, since the first pass comes at the command's own time
            // and the passes after arrival change nothing.
            ASSERT_LE(std::fabs(to - now), std::fabs(to - previous)) << "at " << t;
            // The limit counts from the command and not from the previous pass, so time gained
            // anywhere on the way shows up. The small margin is for float rounding.
            ASSERT_LE(std::fabs(now - from), 2.0f * static_cast<float>(t - start) / (c.minTime * 1000.0f) + 1e-5f)
                << "no faster than a full range in the minimum time, at " << t;
            // Compares exactly, because the axis has to end on the target itself and not merely
            // near it. Zero can stand for "not yet", since the times here start at 9003.
            if (now == to && arrived == 0)
                arrived = t;
            previous = now;
        }
        ASSERT_NE(arrived, 0u);
        // An arrival is seen only on a pass, so it may show up to a step late. The 300 ms way in
        // steps of 7 ms is first seen complete at 301 ms.
        EXPECT_LE(arrived - start, static_cast<std::uint32_t>(std::ceil(travel)) + std::max(Tick, c.step));
        EXPECT_FALSE(rig.components.IsMoving());
        // The two axes that had no command must still be at 0.
        EXPECT_EQ(rig.State().Axes.at(0), (MechanicalState::AxisState{c.kind == 10 ? to : 0.0f,
                                                                       c.kind == 11 ? to : 0.0f,
                                                                       c.kind == 12 ? to : 0.0f}));
    }
}

// At 1 s for the full range the axis covers 0.002 units a millisecond, which makes the time it was
// given readable from its position.
TEST(RealTimeMotion, BothValueSetsTravelAndAnAxisAtRestStartsAtItsCommandsTime)
{
    Rig rig(OneAxis(1.0f));
    // Moves the clock on while the axis is at rest, so that the command below falls between two
    // passes.
    rig.components.Advance(5000, rig.parameters);
    // A command that comes 15 ms after the last pass moves nothing of those 15 ms.
    rig.Axis(10, 1.0f, 5015, 1);
    // Only 1 ms after the command, but 16 ms after the last pass. Counting from the pass would
    // give 0.032 instead of 0.002.
    rig.components.Advance(5016, rig.parameters);
    EXPECT_NEAR(rig.Current(10, 1), 0.002f, 1e-5f);
    EXPECT_EQ(rig.Current(10, 0), 0.0f) << "the other value set stays";
    // The way of 1 unit takes 500 ms from 5015, so the axis is there by 5515.
    rig.components.Advance(5520, rig.parameters);
    EXPECT_FLOAT_EQ(rig.Current(10, 1), 1.0f);
}

// Two rigs run the same travel, and one of them gets its command again before each pass. Any
// restart or lost time would pull the two apart.
TEST(RealTimeMotion, AnEqualCommandAppliedAgainRestartsNothing)
{
    const MechanicalParameters parameters = OneAxis(2.0f);
    Rig once(parameters);
    Rig again(parameters);
    once.Axis(10, 0.8f, 2000);
    again.Axis(10, 0.8f, 2000);
    // The way of 0.8 units takes 800 ms, so the repeats also go on for 400 ms after the arrival.
    for (std::uint32_t t = 2000; t <= 3200; t += 16)
    {
        // A console sends every frame, with the same level.
        EXPECT_EQ(again.components.Apply(Command(10, 1, 1, 0, MechanicalCommand::Position), 0.9f, t, parameters),
                  MechanicalComponents::Applied);
        once.components.Advance(t, parameters);
        again.components.Advance(t, parameters);
        // Exact equality is fair here because both rigs take the same steps at the same times.
        ASSERT_EQ(once.Current(10), again.Current(10)) << "at " << t;
    }
    EXPECT_FLOAT_EQ(again.Current(10), 0.8f);
}

// Freezing is done by passing the same time again, as no separate pause exists in this test.
TEST(RealTimeMotion, FrozenTimeHoldsEverythingWhereItIs)
{
    MechanicalParameters parameters = OneAxis(1.0f);
    parameters.Cells.resize(1);
    Rig rig(parameters);
    rig.Axis(10, 1.0f, 1000);
    rig.components.Advance(1200, parameters);
    // About 0.4, after 200 ms at 2 units a second. It has to lie strictly between start and
    // target, or holding still would prove nothing.
    const float there = rig.Current(10);
    ASSERT_GT(there, 0.0f);
    ASSERT_LT(there, 1.0f);
    for (int pass = 0; pass < 10; ++pass)
    {
        // Advance tells whether this pass moved something, IsMoving whether something still has a
        // way to go. In frozen time the first is false while the second stays true.
        EXPECT_FALSE(rig.components.Advance(1200, parameters));
        EXPECT_EQ(rig.Current(10), there);
        EXPECT_TRUE(rig.components.IsMoving()) << "still on its way";
    }
    // Frozen at an earlier time: nothing moves back or on.
    EXPECT_FALSE(rig.components.Advance(1100, parameters));
    EXPECT_EQ(rig.Current(10), there);
    // The clock runs again.
    EXPECT_TRUE(rig.components.Advance(1300, parameters));
    // The 100 ms count from 1200, the latest time seen, which gives 0.2. Had the pass at 1100 set
    // the clock back, it would be 0.4.
    EXPECT_NEAR(rig.Current(10), there + 0.2f, 1e-5f);
}

// Times are unsigned 32-bit milliseconds, so the time gone by has to come from a subtraction that
// wraps, not from comparing the two times.
TEST(RealTimeMotion, TimesThatWrapRoundTheClockStillMoveForward)
{
    // 256 ms before the counter wraps. The pass at 0xF0 comes 240 ms after the wrap, 496 ms in
    // all.
    Rig rig(OneAxis(1.0f), 0xFFFFFF00u);
    rig.Axis(10, 1.0f, 0xFFFFFF00u);
    rig.components.Advance(0x000000F0u, rig.parameters);
    EXPECT_NEAR(rig.Current(10), 2.0f * 0.496f, 1e-4f) << "496 ms went by across the wrap";
}

// Adds up the small moves of every pass. The end position alone could not tell the short way from
// the long one, since both end on the same value.
TEST(RealTimeMotion, EndlessAxesTakeTheShorterWayRoundAndWrap)
{
    struct Case
    {
        // The part of the range from -1 to 1 that makes one turn: 1 gives a turn of 2 units, 0.5 a
        // turn of 1 unit.
        float turnScale;
        std::uint8_t endless;
        float from;
        float to;
        // The way that should be taken, in axis units.
        float way;
    };
    const Case cases[] = {
        {1.0f, 1, 0.9f, -0.9f, 0.2f},   // through the end of the range
        {1.0f, 1, -0.9f, 0.9f, 0.2f},   // the other way through it
        {1.0f, 0, 0.9f, -0.9f, 1.8f},   // not endless: straight
        {1.0f, 1, -0.5f, 0.4f, 0.9f},   // shorter straight
        {0.5f, 1, -0.9f, 0.9f, 0.2f},   // a turn of 1 unit: 1.8 is 0.2 short of two turns
        {0.75f, 1, 0.8f, -0.8f, 0.1f},  // a turn of 1.5 units
        {1.5f, 1, 0.9f, -0.9f, 1.8f},   // a range under a turn has no way round
        {NaN, 1, 0.9f, -0.9f, 1.8f},
        {Inf, 1, 0.9f, -0.9f, 1.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "turn scale " << c.turnScale << ", endless " << int(c.endless) << ", "
                                          << c.from << " to " << c.to);
        MechanicalParameters parameters = OneAxis(2.0f);
        parameters.Axes[0].Pan.Mode47 = c.endless;
        parameters.Axes[0].Pan.TurnScale = c.turnScale;
        // The test's own rule for when a way round exists. Comparisons with NaN are false and Inf
        // is above 1, so both end up with 0, the straight line, as does 1.5.
        const float turn = c.endless && c.turnScale > 0.0f && c.turnScale <= 1.0f ? 2.0f * c.turnScale : 0.0f;
        Rig rig(parameters);
        rig.Axis(10, c.from, 1000);
        // Three seconds cover the way from 0, which is less than half of the 2 s range.
        rig.components.Advance(4000, parameters);
        ASSERT_FLOAT_EQ(rig.Current(10), c.from);
        rig.Axis(10, c.to, 5000);
        const float to = rig.Commanded(10);
        float previous = rig.Current(10);
        float travelled = 0.0f;
        std::uint32_t arrived = 0;
        for (std::uint32_t t = 5000; t <= 7500; t += 10)
        {
            rig.components.Advance(t, parameters);
            const float now = rig.Current(10);
            // Going through the end must wrap the value back into the range, not let it run past
            // 1.
            ASSERT_GE(now, -1.0f);
            ASSERT_LE(now, 1.0f);
            // The margin allows for rounding when the value wraps.
            ASSERT_LE(Distance(now, to, turn), Distance(previous, to, turn) + 1e-5f) << "at " << t;
            // A pass of 10 ms moves 0.01 units, far less than half a turn, so the shorter distance
            // is the move really made.
            travelled += Distance(now, previous, turn);
            if (now == to && arrived == 0)
                arrived = t;
            previous = now;
        }
        EXPECT_NEAR(travelled, c.way, 1e-3f);
        ASSERT_NE(arrived, 0u);
        // A way of 0.2 takes 200 ms and one of 1.8 takes 1800 ms. The margin is one step of 10 ms.
        EXPECT_NEAR(static_cast<float>(arrived - 5000), c.way / 2.0f * 2000.0f, 10.0f);
    }
}

// The speed runs from a full range in the maximum time, for the smallest rates, to a full range in
// the minimum time at rate 1. The sign gives the direction.
TEST(RealTimeMotion, ContinuousRotationTurnsAtASpeedBetweenTheMinimumAndMaximumTimes)
{
    struct Case
    {
        float rate;
        float minTime;
        float maxTime;
        // Units a second, signed.
        float speed;
    };
    // With 2 s and 20 s the limits are 1 and 0.1 units a second, so rate 0.5 gives 0.1 + 0.5 * 0.9
    // = 0.55. A rate of 3 is held to 1. A maximum time that is under the minimum or is NaN leaves
    // the speed of the minimum time.
    const Case cases[] = {
        {1.0f, 2.0f, 20.0f, 1.0f},          {-1.0f, 2.0f, 20.0f, -1.0f},      {0.5f, 2.0f, 20.0f, 0.55f},
        {0.001f, 2.0f, 20.0f, 0.1009f},     {-0.25f, 0.5f, 4.0f, -1.375f},    {1.0f, 2.0f, 1.0f, 1.0f},
        {0.5f, 2.0f, NaN, 1.0f},            {3.0f, 2.0f, 20.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << ", " << c.minTime << " to " << c.maxTime << " s");
        MechanicalParameters parameters = OneAxis(c.minTime);
        parameters.Axes[0].Pan.Mode47 = 1;
        parameters.Axes[0].Pan.MaxTime = c.maxTime;
        Rig rig(parameters);
        // The rate goes in as kind 14, while the turning is read back on kind 10.
        rig.components.Apply(Command(14, 1, 1, 0, MechanicalCommand::ContinuousRotation), c.rate, 1000, parameters);
        float previous = 0.0f;
        float turned = 0.0f;
        for (std::uint32_t t = 1000; t <= 4000; t += 16)
        {
            // The first pass comes at the command's own time and may move nothing. Advance stands
            // on the left so that it runs on every pass, which it would not if the time were
            // tested first.
            EXPECT_TRUE(rig.components.Advance(t, parameters) || t == 1000);
            const float now = rig.Current(10);
            ASSERT_GE(now, -1.0f);
            ASSERT_LE(now, 1.0f);
            // Keeps the sign and undoes the wrap: from 0.99 to -0.99 counts as 0.02 forwards and
            // not as 1.98 back.
            turned += std::remainder(now - previous, 2.0f);
            previous = now;
        }
        // The loop ends before 4000: its last pass is at 3992, after 187 steps of 16 ms, so 2.992
        // s went by.
        EXPECT_NEAR(turned / 2.992f, c.speed, 1e-3f);
        EXPECT_TRUE(rig.components.IsMoving()) << "it turns without end";
    }

    // A rate of 0 stops the turning, and the axis goes back to its position.
    MechanicalParameters parameters = OneAxis(2.0f);
    // Without this the rate has no effect, as the last part of the test shows.
    parameters.Axes[0].Pan.Mode47 = 1;
    Rig rig(parameters);
    rig.Axis(10, 0.5f, 1000);
    rig.components.Apply(Command(14, 1, 1, 0, MechanicalCommand::ContinuousRotation), 1.0f, 1000, parameters);
    // 700 ms at 1 unit a second carry the axis from 0 to about 0.7, past its commanded 0.5, so
    // there is a way back to check.
    rig.components.Advance(1700, parameters);
    ASSERT_NE(rig.Current(10), 0.5f);
    rig.components.Apply(Command(14, 1, 1, 0, MechanicalCommand::ContinuousRotation), 0.0f, 1700, parameters);
    // Longer than the 2 s of a full range, so the axis is back from wherever the turning left it.
    rig.components.Advance(4000, parameters);
    EXPECT_FLOAT_EQ(rig.Current(10), 0.5f);
    EXPECT_FALSE(rig.components.IsMoving());

    // Not endless: the rate does not turn it.
    Rig plain(OneAxis(2.0f));
    plain.components.Apply(Command(14, 1, 1, 0, MechanicalCommand::ContinuousRotation), 1.0f, 1000,
                           plain.parameters);
    plain.components.Advance(2000, plain.parameters);
    EXPECT_EQ(plain.Current(10), 0.0f);
    EXPECT_FALSE(plain.components.IsMoving());
}

// Puts the same bad number into every timing at once and sends commands that make each of them
// count.
TEST(RealTimeMotion, BadTimingsMoveAtOnceAndPutNoNumberThatIsNotFiniteIntoTheState)
{
    // The smallest denormal is positive and finite, so it passes a plain check for those, yet
    // dividing by it overflows to infinity.
    const float times[] = {0.0f, -1.0f, NaN, Inf, -Inf, std::numeric_limits<float>::denorm_min()};
    for (const float time : times)
    {
        SCOPED_TRACE(::testing::Message() << "minimum time " << time);
        MechanicalParameters parameters = OneAxis(time, time, time);
        parameters.Axes[0].Pan.Mode47 = 1;
        parameters.Axes[0].Pan.TurnScale = time;
        parameters.Axes[0].Pan.MaxTime = time;
        parameters.Wheels.resize(1);
        parameters.Wheels[0] = MechanicalParameters::WheelParameters{6, 1, 1, 0, time, time, time, time};
        parameters.Cells.resize(1);
        parameters.MinStrobeDuration = parameters.MaxStrobeDuration = time;
        Rig rig(parameters);
        rig.Axis(10, 0.7f, 1000);
        rig.Axis(11, -0.7f, 1000);
        rig.components.Apply(Command(31), 3.0f, 1000, parameters);
        rig.components.Apply(Command(34), 1.0f, 1000, parameters);
        rig.components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), 0.5f, 1000, parameters);
        rig.components.Apply(Command(14, 1, 1, 0, MechanicalCommand::ContinuousRotation), 1.0f, 1000, parameters);
        // Checks every pass and not just the last, as a value that is not finite could be gone
        // again later.
        for (std::uint32_t t = 1001; t < 1100; t += 7)
        {
            rig.components.Advance(t, parameters);
            const MechanicalState state = rig.State();
            for (float value : {state.Axes[0].Pan, state.Axes[0].Tilt, state.Wheels[0].Position,
                                state.Wheels[0].Rotation, state.Cells[0].Closure})
                ASSERT_TRUE(std::isfinite(value)) << "at " << t;
        }
        // Only tilt and wheel have a known end: pan is also told to turn and may be anywhere in
        // its range. The wheel stands on 2 because its command value of 3 is the slot plus one.
        const MechanicalState state = rig.State();
        EXPECT_FLOAT_EQ(state.Axes[0].Tilt, -0.7f);
        EXPECT_FLOAT_EQ(state.Wheels[0].Position, 2.0f);
    }
}

// Uses bare components instead of Rig, since Rig makes them timed right away.
TEST(RealTimeMotion, ComponentsThatNoClockStepsApplyAtOnceAndAResetStartsAfresh)
{
    MechanicalParameters parameters = OneAxis(2.0f);
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    EXPECT_FALSE(components.IsTimed());
    components.Apply(Command(10), 1.0f, 1000, parameters);
    float value = 0.0f;
    ASSERT_TRUE(components.GetCurrentValue(10, 1, 0, value));
    EXPECT_EQ(value, 1.0f);

    // The first step makes them timed.
    EXPECT_FALSE(components.Advance(1000, parameters));
    EXPECT_TRUE(components.IsTimed());
    // Level 0 means position -1. The components are timed by now, so the value read below is still
    // the old 1.
    components.Apply(Command(10), 0.0f, 1000, parameters);
    ASSERT_TRUE(components.GetCurrentValue(10, 1, 0, value));
    EXPECT_EQ(value, 1.0f);
    // Turned untimed, what was on its way is there.
    components.SetTimed(false);
    ASSERT_TRUE(components.GetCurrentValue(10, 1, 0, value));
    EXPECT_EQ(value, -1.0f);

    // Timed on purpose before the reset, so that the check shows the reset itself turning it off.
    components.SetTimed(true);
    ASSERT_TRUE(components.Reset(parameters, {}));
    EXPECT_FALSE(components.IsTimed()) << "a reset state takes the current levels at once";
}

// The release is sent 2 s after the last pass, so a travel counted from that pass would already be
// over at the first check.
TEST(RealTimeMotion, ReleasingALatchedPositionTravelsBackInTime)
{
    Rig rig(OneAxis(1.0f));
    rig.Axis(10, 1.0f, 1000);
    rig.components.Advance(3000, rig.parameters);
    ASSERT_FLOAT_EQ(rig.Current(10), 1.0f);
    std::atomic<std::uint8_t> changed{0};
    EXPECT_TRUE(rig.components.ReleaseEvent(Command(10), rig.parameters, changed, 5000));
    EXPECT_EQ(changed.load(), 1);
    // The release sets a new target but leaves the axis where it is until the next pass.
    EXPECT_FLOAT_EQ(rig.Current(10), 1.0f);
    // 250 ms at 2 units a second take the axis from 1 to 0.5. The rest of the way is done at 5500.
    rig.components.Advance(5250, rig.parameters);
    EXPECT_NEAR(rig.Current(10), 0.5f, 1e-5f) << "a quarter second from the release's time";
    rig.components.Advance(5600, rig.parameters);
    EXPECT_FLOAT_EQ(rig.Current(10), 0.0f);
}

// The wheel times are seconds for a turn over all slots, the frame times seconds for a turn of 360
// degrees.
MechanicalParameters OneWheel(std::uint8_t slots, std::uint8_t slotted, std::uint8_t continuous, float minTime,
                              float maxTime = 20.0f, float minFrameTime = 1.0f, float maxFrameTime = 10.0f)
{
    MechanicalParameters parameters(0, 0, 1, 0);
    parameters.Wheels[0] =
        MechanicalParameters::WheelParameters{slots, slotted, continuous, 0, minTime, maxTime, minFrameTime,
                                              maxFrameTime};
    return parameters;
}

float WheelPosition(const Rig& rig)
{
    return rig.State().Wheels.at(0).Position;
}

// Adds up the moves of every pass, as for the endless axes, with the number of slots as the length
// of a turn.
TEST(RealTimeMotion, WheelsReachTheirSlotTheShorterWayOnContinuousWheels)
{
    struct Case
    {
        std::uint8_t slots;
        std::uint8_t slotted;
        std::uint8_t continuous;
        float minTime;
        // Slot values as commands give them (slot + 1).
        float from;
        float to;
        // Where it settles and the way it takes there, in slots.
        float settles;
        // Counted between slot positions, not command values: from 2 to 12 the wheel goes from
        // slot 1 to its last slot 7, which makes 6.
        float way;
    };
    // Half slots such as 5.5 and 0.5 stay as they are on the continuous wheels, although these are
    // marked slotted too. Rounding to a whole slot shows only on the wheels that are not
    // continuous.
    const Case cases[] = {
        {8, 1, 0, 2.0f, 1.0f, 4.4f, 3.0f, 3.0f},   // a slotted wheel settles on a whole slot
        {8, 1, 0, 2.0f, 1.0f, 4.6f, 4.0f, 4.0f},   // the nearer one
        {8, 1, 0, 2.0f, 2.0f, 12.0f, 7.0f, 6.0f},  // and never past its last
        {8, 1, 0, 2.0f, 8.0f, 1.0f, 0.0f, 7.0f},   // not continuous: no way round
        {6, 1, 1, 3.0f, 6.5f, 1.5f, 0.5f, 1.0f},   // continuous: round through slot 0
        {6, 1, 1, 3.0f, 1.5f, 6.5f, 5.5f, 1.0f},   // the other way
        {6, 1, 1, 3.0f, 1.0f, 3.5f, 2.5f, 2.5f},   // the short way is the straight one
        {6, 1, 1, 3.0f, 1.0f, 7.0f, 0.0f, 0.0f},   // slot 6 of 6 is slot 0 again
        {0, 0, 0, 1.0f, 1.0f, 3.25f, 2.25f, 2.25f}, // a wheel without slots goes where it is told
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.slots) << " slots, slotted " << int(c.slotted) << ", continuous "
                                          << int(c.continuous) << ": " << c.from << " to " << c.to);
        const MechanicalParameters parameters = OneWheel(c.slots, c.slotted, c.continuous, c.minTime);
        Rig rig(parameters);
        rig.components.Apply(Command(31), c.from, 1000, parameters);
        rig.components.Advance(20000, parameters);
        ASSERT_FALSE(rig.components.IsMoving());
        float previous = WheelPosition(rig);
        rig.components.Apply(Command(31), c.to, 30000, parameters);
        // A cycle of 0 makes Distance measure a straight line, for wheels with no way round.
        const float cycle = c.continuous ? static_cast<float>(c.slots) : 0.0f;
        // Slots a second: 8 slots in 2 s give 4, so a way of 3 slots takes 750 ms. A wheel without
        // slots counts as having one, which keeps its speed above 0.
        const float speed = static_cast<float>(std::max<int>(c.slots, 1)) / c.minTime;
        float travelled = 0.0f;
        std::uint32_t arrived = 0;
        for (std::uint32_t t = 30000; t <= 36000; t += 10)
        {
            rig.components.Advance(t, parameters);
            const float now = WheelPosition(rig);
            if (c.slots > 0)
            {
                // The top of the range is left out because slot 6 of 6 has to read as 0. A wheel
                // without slots has no range to hold to.
                ASSERT_GE(now, 0.0f);
                ASSERT_LT(now, c.continuous ? cycle : static_cast<float>(c.slots));
            }
            ASSERT_LE(Distance(now, c.settles, cycle), Distance(previous, c.settles, cycle) + 1e-5f) << "at " << t;
            travelled += Distance(now, previous, cycle);
            // A way of 0 counts as arrived on the first pass, at 30000, so arrived is set for that
            // case as well.
            if (now == c.settles && arrived == 0)
                arrived = t;
            previous = now;
        }
        EXPECT_NEAR(travelled, c.way, 1e-3f);
        ASSERT_NE(arrived, 0u) << "settles on " << c.settles << ", is at " << previous;
        EXPECT_NEAR(static_cast<float>(arrived - 30000), c.way / speed * 1000.0f, 10.0f);
        EXPECT_FALSE(rig.components.IsMoving());
    }
}

// Unlike continuous wheels, frames do not look for a shorter way: the angle is followed as given,
// over more than one turn if need be.
TEST(RealTimeMotion, FramesTurnToTheirAngleAFullTurnInTheMinimumFrameTime)
{
    struct Case
    {
        float minFrameTime;
        float from;
        float to;
        // Milliseconds to get there.
        float takes;
    };
    // The time is the angle over 360 times the turn period: 45 degrees at 2 s take 250 ms. Periods
    // that are zero, negative or NaN make the frame jump.
    const Case cases[] = {
        {0.5f, 0.0f, 360.0f, 500.0f},   // one turn: the turn period
        {0.5f, 90.0f, -90.0f, 250.0f},  // half a turn back
        {2.0f, 0.0f, 720.0f, 4000.0f},  // two turns the way it is told
        {2.0f, 10.0f, 55.0f, 250.0f},
        {0.0f, 0.0f, 180.0f, 0.0f},     // no time: at once
        {NaN, 0.0f, 180.0f, 0.0f},
        {-1.0f, 0.0f, 180.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.minFrameTime << " s a turn, " << c.from << " to " << c.to);
        const MechanicalParameters parameters = OneWheel(8, 1, 0, 2.0f, 20.0f, c.minFrameTime, 10.0f);
        Rig rig(parameters);
        rig.components.Apply(Command(34), c.from, 1000, parameters);
        rig.components.Advance(30000, parameters);
        ASSERT_EQ(rig.State().Wheels.at(0).Rotation, c.from);
        rig.components.Apply(Command(34), c.to, 40000, parameters);
        float previous = c.from;
        std::uint32_t arrived = 0;
        for (std::uint32_t t = 40000; t <= 46000; t += 5)
        {
            rig.components.Advance(t, parameters);
            const float now = rig.State().Wheels.at(0).Rotation;
            ASSERT_LE(std::fabs(c.to - now), std::fabs(c.to - previous)) << "at " << t;
            // Skips the periods that make the frame jump, NaN included since it compares false. No
            // speed limit exists for them, and 0 would divide by zero.
            if (c.minFrameTime > 0.0f)
            {
                // The margin is wider than for axes, as the values here are hundreds of degrees
                // and their float rounding is larger.
                ASSERT_LE(std::fabs(now - c.from), 360.0f * float(t - 40000) / (c.minFrameTime * 1000.0f) + 1e-2f)
                    << "no faster than a turn in the minimum frame time, at " << t;
            }
            if (now == c.to && arrived == 0)
                arrived = t;
            previous = now;
        }
        ASSERT_NE(arrived, 0u);
        // One step of 5 ms either way. A jump is seen on the first pass, 0 ms after the command.
        EXPECT_NEAR(float(arrived - 40000), c.takes, 5.0f);
        EXPECT_FALSE(rig.components.IsMoving());
    }
}

// The wheel is not a continuous one, yet in rotation mode it still passes from slot 0 to the last
// slot and on.
TEST(RealTimeMotion, AWheelInContinuousRotationSpinsRoundItsSlots)
{
    const MechanicalParameters parameters = OneWheel(5, 1, 0, 2.5f, 25.0f);
    Rig rig(parameters);
    // Value 3 is slot 2. It stays latched under the spin and is where the wheel comes to rest at
    // the end.
    rig.components.Apply(Command(31), 3.0f, 1000, parameters);
    rig.components.Apply(Command(30, 1, 1, 0, MechanicalCommand::ContinuousRotation), -1.0f, 1000, parameters);
    float previous = WheelPosition(rig);
    float spun = 0.0f;
    for (std::uint32_t t = 1000; t <= 6000; t += 16)
    {
        rig.components.Advance(t, parameters);
        const float now = WheelPosition(rig);
        ASSERT_GE(now, 0.0f);
        ASSERT_LT(now, 5.0f);
        // Takes the wrap out of each step: going from 0 back to 4.97 counts as -0.03 slots, not as
        // 4.97 forwards.
        spun += std::remainder(now - previous, 5.0f);
        previous = now;
    }
    // 312 steps of 16 ms make 4.992 s, and five slots in 2.5 s are 2 slots a second.
    EXPECT_NEAR(spun, -2.0f * 4.992f, 1e-3f) << "five slots in 2.5 s, backwards";
    // Back in position mode it settles on its slot.
    rig.components.Apply(Command(30, 1, 1, 0, MechanicalCommand::Position), 0.0f, 6000, parameters);
    // Three seconds are more than the 2.5 s of a full turn, so the wheel gets home from any place.
    rig.components.Advance(9000, parameters);
    EXPECT_EQ(WheelPosition(rig), 2.0f);
    EXPECT_FALSE(rig.components.IsMoving());
}

// The times within [from, to) at which a strobing cell opens.
std::vector<std::uint32_t> Openings(Rig& rig, std::uint32_t from, std::uint32_t to,
                                    std::vector<std::uint32_t>* flashes = nullptr)
{
    std::vector<std::uint32_t> openings;
    // Starts as closed, so a cell found open on the first pass counts as opening at that time. A
    // window that begins in the middle of a flash would therefore report an opening too many.
    float previous = 1.0f;
    std::uint32_t opened = 0;
    // One pass a millisecond, so that each opening is known to within 1 ms.
    for (std::uint32_t t = from; t < to; ++t)
    {
        rig.components.Advance(t, rig.parameters);
        const float closure = rig.components.GetCells()[0].Emitters[0].ShutterPosition;
        EXPECT_TRUE(closure == 0.0f || closure == 1.0f) << closure;
        if (closure == 0.0f && previous == 1.0f)
        {
            openings.push_back(t);
            opened = t;
        }
        // A flash still open when the window ends is not recorded, so there may be one length
        // fewer than there are openings.
        if (closure == 1.0f && previous == 0.0f && flashes)
            flashes->push_back(t - opened);
        previous = closure;
    }
    return openings;
}

TEST(RealTimeMotion, AStrobeFlashesOnceAPeriodOfItsFrequency)
{
    struct Case
    {
        float frequency;
        // How long each flash stays open, in milliseconds.
        float flash;
    };
    // The flash gets shorter as the frequency rises, from 110 ms in a period of 1000 ms to under
    // 17 ms in one of about 91 ms.
    const Case cases[] = {{1.0f, 110.0f}, {5.5f, 65.0f}, {11.0f, 1000.0f / 60.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz");
        MechanicalParameters parameters(1, 1, 0, 0);
        Rig rig(parameters);
        // Turns the wanted frequency back into the command's 0..1, so the test holds for whatever
        // limits the parameters start with.
        const float rate = (c.frequency - parameters.MinStrobeFrequency) /
                           (parameters.MaxStrobeFrequency - parameters.MinStrobeFrequency);
        ASSERT_EQ(rig.components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), rate, 2000, parameters),
                  MechanicalComponents::Changed);
        std::vector<std::uint32_t> flashes;
        const std::vector<std::uint32_t> openings = Openings(rig, 2000, 12000, &flashes);
        ASSERT_FALSE(openings.empty());
        EXPECT_EQ(openings.front(), 2000u) << "a strobe starts with a flash";
        const double period = 1000.0 / c.frequency;
        EXPECT_NEAR(static_cast<double>(openings.size()), 10000.0 / period, 1.0);
        // Each flash is compared with its place counted from the start, not from the flash before,
        // so small errors that add up are caught. Periods of 90.9 ms rounded to 91 would be almost
        // 10 ms late by flash 109.
        for (std::size_t k = 0; k < openings.size(); ++k)
            ASSERT_NEAR(static_cast<double>(openings[k] - 2000), k * period, 1.0) << "flash " << k;
        ASSERT_FALSE(flashes.empty());
        for (const std::uint32_t flash : flashes)
            ASSERT_NEAR(static_cast<float>(flash), c.flash, 1.0f);
        EXPECT_EQ(rig.State().Cells[0].Strobe, rig.components.GetCells()[0].Emitters[0].StrobeFrequency);
        EXPECT_NEAR(rig.State().Cells[0].Strobe, c.frequency, 1e-4f) << "the state's strobe value stays in hertz";
    }
}

// The part of the period that has gone by must carry over into the new rate. Starting afresh would
// flash at once at 1300.
TEST(RealTimeMotion, ARateChangeKeepsTheStrobesPhase)
{
    MechanicalParameters parameters(1, 1, 0, 0);
    parameters.MinStrobeFrequency = 0.0f;
    parameters.MaxStrobeFrequency = 10.0f;
    Rig rig(parameters);
    // With limits of 0 and 10 Hz, 0.2 is 2 Hz, a period of 500 ms.
    rig.components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), 0.2f, 1000, parameters);
    EXPECT_EQ(Openings(rig, 1000, 1300), (std::vector<std::uint32_t>{1000}));
    // 0.6 of a 2 Hz period has gone by: at 4 Hz the rest of it takes 100 ms.
    rig.components.Apply(Command(26), 0.4f, 1300, parameters);
    // At 4 Hz the remaining 0.4 of a period takes 0.4 * 250 = 100 ms, and the next flash follows
    // 250 ms later. The one due at 1900 falls outside, since the window leaves out its end.
    EXPECT_EQ(Openings(rig, 1300, 1900), (std::vector<std::uint32_t>{1400, 1650}));
}

// The shutter is strobing when it is told to close and then to open, so a strobe that ran on would
// show up as a change of closure.
TEST(RealTimeMotion, OpenAndClosedShuttersStayAndNothingIsLeftToMove)
{
    MechanicalParameters parameters(1, 1, 0, 0);
    Rig rig(parameters);
    rig.components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), 0.5f, 1000, parameters);
    rig.components.Advance(1500, parameters);
    EXPECT_TRUE(rig.components.IsMoving());
    struct Case
    {
        MechanicalCommand::Mode mode;
        float closure;
        float strobe;
    };
    const Case cases[] = {{MechanicalCommand::ShutterClose, 1.0f, MechanicalState::StrobeClosed},
                          {MechanicalCommand::ShutterOpen, 0.0f, MechanicalState::StrobeOpen}};
    // Shared by both cases: the inner loop moves it on, so the second command comes at 3000 and
    // time does not run back.
    std::uint32_t t = 2000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        rig.components.Apply(Command(3, 1, 1, 0, c.mode), 0.0f, t, parameters);
        for (std::uint32_t end = t + 1000; t < end; t += 5)
        {
            rig.components.Advance(t, parameters);
            const MechanicalState state = rig.State();
            // Checked on every pass for a second, long enough for a leftover flash to appear.
            ASSERT_EQ(state.Cells[0].Closure, c.closure) << "at " << t;
            ASSERT_EQ(state.Cells[0].Strobe, c.strobe);
        }
        EXPECT_FALSE(rig.components.IsMoving());
    }
}

// Runs untimed components, so commands take effect at once and the time given with them can stay
// 0.
TEST(RealTimeMotion, BladesAreMadeOfTheirEdgesWhenDrivenByPositionAndAngle)
{
    struct Case
    {
        std::uint8_t positionAndAngle;
        float maxInsertion;
        float insertion;
        float angle;
        float firstEdge;
        float secondEdge;
        MechanicalState::BladeState blade;
    };
    // The lean for edges that are 0.4 of the maximum apart, in degrees, about 21.8.
    const float atan04 = std::atan(0.4f) * 180.0f / 3.14159265f;
    // With position and angle on, the position is insertion plus the mean of both edges, over the
    // maximum and held to 1; the angle gains the arc tangent of second minus first edge over the
    // maximum. Edges 2 and 0 with a maximum of 2 give 1 / 2 = 0.5 and atan(-1) = -45. With it off,
    // the insertion is not scaled at all.
    const Case cases[] = {
        {0, 2.0f, 0.5f, 10.0f, 0.4f, 0.2f, {0.5f, 10.0f}},   // edges take no part
        {1, 1.0f, 0.0f, 0.0f, 0.2f, 0.6f, {0.4f, atan04}},  // the middle of the edges, leaning
        {1, 2.0f, 0.0f, 0.0f, 2.0f, 0.0f, {0.5f, -45.0f}},  // a full insertion apart: 45 degrees
        {1, 1.0f, 0.5f, 5.0f, 0.5f, 0.5f, {1.0f, 5.0f}},    // insertion and angle add to the edges'
        {1, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, {1.0f, 0.0f}},    // held to all the way in
        {1, 4.0f, 2.0f, -10.0f, 0.0f, 0.0f, {0.5f, -10.0f}}, // scaled by the insertion maximum
        {1, 0.0f, 1.0f, 7.0f, 1.0f, 0.0f, {0.0f, 7.0f}},    // blades that cannot go in
        {1, NaN, 1.0f, 7.0f, 1.0f, 0.0f, {0.0f, 7.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "position and angle " << int(c.positionAndAngle) << ", maximum "
                                          << c.maxInsertion << ", " << c.insertion << ", " << c.angle << ", "
                                          << c.firstEdge << ", " << c.secondEdge);
        MechanicalParameters parameters(0, 0, 0, 0);
        parameters.BladePositionAndAngle = c.positionAndAngle;
        parameters.MaxBladeInsertion = c.maxInsertion;
        MechanicalComponents components;
        ASSERT_TRUE(components.Reset(parameters, {}));
        // Blades are numbered from 1 in commands, so blade 4 is read back as Blades[3].
        components.Apply(Command(50, 4, 4), c.insertion, 0, parameters);
        components.Apply(Command(51, 4, 4), c.angle, 0, parameters);
        components.Apply(Command(52, 4, 4), c.firstEdge, 0, parameters);
        components.Apply(Command(53, 4, 4), c.secondEdge, 0, parameters);
        components.Apply(Command(54, 0, 0), 30.0f, 0, parameters);
        MechanicalState state;
        components.Evaluate(state);
        EXPECT_NEAR(state.Blades[3].Position, c.blade.Position, 1e-5f);
        EXPECT_NEAR(state.Blades[3].Angle, c.blade.Angle, 1e-4f);
        EXPECT_EQ(state.Blades[0], (MechanicalState::BladeState{})) << "the other blades stay out";
        EXPECT_EQ(state.BladeAssemblyRotation, 30.0f);

        // A release, then a reset, give the blade back.
        std::atomic<std::uint8_t> changed{0};
        // Gives up the second edge only, which falls back to 0 while insertion, angle and first
        // edge stay.
        components.ReleaseEvent(Command(53, 4, 4), parameters, changed, 0);
        components.Evaluate(state);
        // What the first edge still adds alone: with edges 0.2 and 0.6 and a maximum of 1, the
        // position drops from 0.4 to 0.2 / 2 / 1 = 0.1.
        const float half = c.positionAndAngle && c.maxInsertion > 0.0f ? c.firstEdge / 2.0f / c.maxInsertion : 0.0f;
        if (c.positionAndAngle && c.maxInsertion > 0.0f)
        {
            EXPECT_NEAR(state.Blades[3].Position, std::min(c.insertion / c.maxInsertion + half, 1.0f), 1e-5f);
        }
        ASSERT_TRUE(components.Reset(parameters, {}));
        components.Evaluate(state);
        EXPECT_EQ(state.Blades[3], (MechanicalState::BladeState{}));
    }
}

// Sets axes, wheels, frames, a dimmer level and a strobe going together, so that the passes being
// counted have work to do.
TEST(RealTimeMotion, AdvanceAllocatesNothing)
{
    MechanicalParameters parameters(4, 1, 2, 2, 2);
    for (auto& wheel : parameters.Wheels)
        wheel = MechanicalParameters::WheelParameters{8, 1, 1, 0, 2.0f, 20.0f, 1.0f, 10.0f};
    parameters.Emitters[0].Thermal = 1;
    parameters.Emitters[0].WattsPerAperture = 1000.0f;
    Rig rig(parameters);
    rig.Axis(10, 1.0f, 1000);
    rig.components.Apply(Command(31, 1, 2), 5.5f, 1000, parameters);
    rig.components.Apply(Command(34, 1, 2), 0.5f, 1000, parameters);
    rig.components.Apply(Command(1, 1, 4), 1.0f, 1000, parameters);
    rig.components.Apply(Command(3, 1, 4, 0, MechanicalCommand::ShutterStrobe), 0.5f, 1000, parameters);
    MechanicalState state;
    // Fills the state once before the probe is armed, as the first filling may have to size its
    // lists. The loop then reuses the same state.
    rig.components.Evaluate(state);
    // Declared after all the setup, which may allocate, so only the passes below are counted.
    HeapProbe::Armed probe;
    for (std::uint32_t t = 1000; t < 3000; t += 16)
    {
        rig.components.Advance(t, parameters);
        rig.components.Evaluate(state);
    }
    EXPECT_EQ(probe.Count(), 0u);
    // Shows that the passes did not come out free of allocations merely because everything had
    // come to rest.
    EXPECT_TRUE(rig.components.IsMoving());
}

} // namespace
