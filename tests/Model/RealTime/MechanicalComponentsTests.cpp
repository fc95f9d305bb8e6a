/*
 * Checks how MechanicalComponents takes fixture commands, stores them per element, and turns them
 * into a MechanicalState. A test sizes the components with Reset, drives them with Apply (command,
 * value, time in milliseconds, parameters), and then reads them back through GetCommandedValue,
 * the stored cells or Evaluate. ReadAll and Differences turn two copies of the components into a
 * list of changed readings, so a test can also show that nothing else moved. Release, resize and
 * strobe timing get tests of their own, because they depend on what was applied earlier. Element
 * numbers in commands and readings count from 1, while the vectors in the evaluated state count
 * from 0.
 */
#include "Model/RealTime/MechanicalComponents.h"

#include "RealTimeTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace
{

using namespace RealTimeTesting;
using Model::RealTime::MechanicalComponents;
using Model::RealTime::MechanicalState;
using Group = MechanicalComponents::Group;

// 2 cells, 1 emitter, 2 wheels, 2 axes, 3 channels.
MechanicalParameters SmallParameters()
{
    // The emitter count of 1 does not keep commands from selector 1: the tests drive it on cells
    // and expect Changed. Blades take no count here; blades 1 to 4 answer whatever the other
    // counts are.
    return MechanicalParameters(2, 1, 2, 2, 3);
}

// One commanded value together with its address, so that lists of them can be compared and printed
// when a test fails.
struct Reading
{
    std::uint32_t kind;
    // Counted from 1, as in the commands.
    std::uint32_t element;
    // The emitter for cell kinds, the value set for axis kinds, and 0 for the other groups.
    std::uint8_t emitter;
    float value;

    // Compares the float exactly, so an expected value has to be the very float the components
    // store, after any clamping or remapping.
    friend bool operator==(const Reading&, const Reading&) = default;
};

// Lets gtest print readings in failure messages; it finds this overload because it sits in the
// same namespace as Reading.
std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    // The cast makes the emitter print as a number; a std::uint8_t would be streamed as a
    // character.
    return out << "{kind " << reading.kind << ", element " << reading.element << ", emitter "
               << int(reading.emitter) << ", " << reading.value << "}";
}

// Every commanded value the components hold, element by element.
std::vector<Reading> ReadAll(const MechanicalComponents& components)
{
    // The order is fixed: kind, then element, then emitter. Differences pairs two lists by index,
    // and expected lists must be written in the same order.
    std::vector<Reading> readings;
    for (std::uint32_t kind = 0; kind < 256; ++kind)
    {
        // Only cells and axes have two emitters or value sets; the other groups answer for emitter 0.
        const Group group = MechanicalComponents::GetGroup(kind);
        // Selector 2 is asked for as well, one past the two that commands accept, so a change
        // stored there would show up too.
        const std::uint8_t emitters = group == Group::Cell || group == Group::Axis ? 3 : 1;
        // Four covers the largest group in these tests, the blades; groups with fewer elements are
        // expected to refuse the rest.
        for (std::uint32_t element = 1; element <= 4; ++element)
        {
            for (std::uint8_t emitter = 0; emitter < emitters; ++emitter)
            {
                float value = 0.0f;
                if (components.GetCommandedValue(kind, element, emitter, value))
                    readings.push_back({kind, element, emitter, value});
            }
        }
    }
    return readings;
}

// Gives the readings of "after" that differ from "before". Pairing by index works because both
// sides hold the same elements, so both must have the same number of readings.
std::vector<Reading> Differences(const MechanicalComponents& before, const MechanicalComponents& after)
{
    const std::vector<Reading> a = ReadAll(before);
    const std::vector<Reading> b = ReadAll(after);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns one. The std::min below keeps the loop in bounds when the sizes
    // differ.
    EXPECT_EQ(a.size(), b.size());
    std::vector<Reading> differences;
    for (std::size_t index = 0; index < std::min(a.size(), b.size()); ++index)
    {
        if (!(a[index] == b[index]))
            differences.push_back(b[index]);
    }
    return differences;
}

// Reading of a fixture-wide or assembly value: the element does not matter, every one answers.
std::vector<Reading> Everywhere(std::uint32_t kind, float value)
{
    std::vector<Reading> readings;
    for (std::uint32_t element = 1; element <= 4; ++element)
        readings.push_back({kind, element, 0, value});
    return readings;
}

// Applies one command per case to freshly reset components and compares the complete list of
// changes, so driving a neighbouring element, emitter or kind fails the case as well as missing
// the right one.
TEST(RealTimeComponents, EachKindGroupDrivesItsElements)
{
    struct Case
    {
        const char* what;
        FixtureControllerCommand command;
        float value;
        // Values are in stored form, which can differ from the commanded one: pan 0.75 becomes
        // 0.75 * 2 - 1 = 0.5, and wheel slot 3.5 becomes position 2.5.
        std::vector<Reading> changed;
    };
    const Case cases[] = {
        {"dimmer of cell 2, emitter 0", Command(1, 2, 2, 0), 0.5f, {{1, 2, 0, 0.5f}}},
        {"red of both cells, emitter 1", Command(101, 1, 2, 1), 0.25f, {{101, 1, 1, 0.25f}, {101, 2, 1, 0.25f}}},
        {"cells past the count are left out", Command(102, 2, 9, 0), 1.0f, {{102, 2, 0, 1.0f}}},
        {"first cell 0 starts at cell 1", Command(110, 0, 1, 0), 0.75f, {{110, 1, 0, 0.75f}}},
        {"a dimmer above 1 is held to 1", Command(1, 1, 1, 0), 1.7f, {{1, 1, 0, 1.0f}}},
        {"zoom is fixture-wide, cell fields unused", Command(5, 0, 0), 0.3f, Everywhere(5, 0.3f)},
        {"media scale is kept as it comes", Command(70, 0, 0), 2.5f, Everywhere(70, 2.5f)},
        {"pan of axis 2 arrives 0..1 and is kept -1..1", Command(10, 2, 2, 0), 0.75f, {{10, 2, 0, 0.5f}}},
        {"tilt of axis 1, second value set", Command(11, 1, 1, 1), 0.0f, {{11, 1, 1, -1.0f}}},
        {"wheel slot 3.5 of wheel 2 is position 2.5", Command(31, 2, 2), 3.5f, {{31, 2, 0, 2.5f}}},
        {"wheel rotation of both wheels", Command(34, 1, 2), -0.5f, {{34, 1, 0, -0.5f}, {34, 2, 0, -0.5f}}},
        {"blade angle of blade 4", Command(51, 4, 4), 30.0f, {{51, 4, 0, 30.0f}}},
        {"blade insertion held to the maximum insertion",
         Command(50, 3, 9),
         5.0f,
         {{50, 3, 0, 2.0f}, {50, 4, 0, 2.0f}}},
        {"blade assembly", Command(54, 0, 0), 12.0f, Everywhere(54, 12.0f)},
        {"generic channel 3", Command(200, 3, 3), 0.25f, {{200, 3, 0, 0.25f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so every case starts from neutral values and its command has
        // something to change.
        MechanicalParameters parameters = SmallParameters();
        MechanicalComponents components;
        ASSERT_TRUE(components.Reset(parameters, {}));
        // A copy to compare with; Apply on the original must leave it as it is.
        const MechanicalComponents before = components;
        EXPECT_EQ(components.Apply(c.command, c.value, 0, parameters), MechanicalComponents::Changed);
        std::vector<Reading> changed = Differences(before, components);
        // Only the element readings that exist count for fixture-wide values.
        std::vector<Reading> expected;
        for (const Reading& reading : c.changed)
        {
            float value = 0.0f;
            if (components.GetCommandedValue(reading.kind, reading.element, reading.emitter, value))
                expected.push_back(reading);
        }
        EXPECT_EQ(changed, expected);
    }
}

// Pins both sides of the borders between groups, such as 25 and 26, 53 to 55, or 107 and 108, so a
// range that is one too long or too short shows up. The last entry checks that a very large kind
// falls into no group.
TEST(RealTimeComponents, KindGroupsFollowTheCommandTable)
{
    const std::tuple<std::uint32_t, Group> cases[] = {
        {0, Group::None},     {1, Group::Cell},      {2, Group::Global},   {3, Group::Cell},
        {7, Group::Cell},     {8, Group::Global},    {9, Group::Axis},     {19, Group::Axis},
        {20, Group::Global},  {25, Group::Global},   {26, Group::Cell},    {29, Group::Cell},
        {30, Group::Wheel},   {35, Group::Wheel},    {36, Group::None},    {40, Group::Wheel},
        {43, Group::Wheel},   {44, Group::None},     {50, Group::Blade},   {53, Group::Blade},
        {54, Group::Assembly}, {55, Group::None},    {70, Group::Global},  {75, Group::Global},
        {76, Group::None},    {100, Group::Cell},    {107, Group::Cell},   {108, Group::None},
        {117, Group::Cell},   {118, Group::None},    {122, Group::Cell},   {123, Group::None},
        {190, Group::None},   {200, Group::Channel}, {201, Group::None},   {0xFFFFFFFF, Group::None},
    };
    for (const auto& [kind, group] : cases)
        EXPECT_EQ(MechanicalComponents::GetGroup(kind), group) << kind;
}

// Apply has three outcomes: NotApplied when the command reaches no element or its value is
// refused, Applied when it reaches elements that already hold the value, and Changed when at least
// one element took a new value.
TEST(RealTimeComponents, ResultSaysWhetherAnythingMatchedAndWhetherItChanged)
{
    struct Case
    {
        const char* what;
        FixtureControllerCommand command;
        float value;
        int result;
    };
    // Channel 1 exists and would take this value, so the bypass flag is the one thing that keeps
    // the command out.
    FixtureControllerCommand bypassed = Command(200, 1, 1);
    bypassed.Bypass = true;
    // NaN compares unequal even to itself, so once stored it would look like a change on every
    // later comparison.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Infinity is refused outright, unlike a finite value above the range, which is held to the
    // limit.
    const float infinity = std::numeric_limits<float>::infinity();
    // Run in order on one set of components.
    const Case cases[] = {
        {"a kind of no group", Command(60), 0.5f, MechanicalComponents::NotApplied},
        {"the controller latch", Command(190), 0.5f, MechanicalComponents::NotApplied},
        {"cells past the count", Command(1, 3, 4), 0.5f, MechanicalComponents::NotApplied},
        {"last cell before the first", Command(1, 2, 1), 0.5f, MechanicalComponents::NotApplied},
        {"no cell", Command(1, 0, 0), 0.5f, MechanicalComponents::NotApplied},
        {"emitter selector 2", Command(1, 1, 1, 2), 0.5f, MechanicalComponents::NotApplied},
        {"axis value set 2", Command(10, 1, 1, 2), 0.5f, MechanicalComponents::NotApplied},
        {"wheel 3 of 2", Command(31, 3, 3), 2.0f, MechanicalComponents::NotApplied},
        {"blade 5", Command(50, 5, 5), 0.5f, MechanicalComponents::NotApplied},
        {"bypassed channel", bypassed, 0.5f, MechanicalComponents::NotApplied},
        {"shutter without a shutter mode", Command(3, 1, 1), 0.5f, MechanicalComponents::NotApplied},
        {"strobe of cells past the count", Command(3, 3, 4, 0, MechanicalCommand::ShutterStrobe), 0.5f,
         MechanicalComponents::NotApplied},
        {"strobe rate of emitter selector 2", Command(26, 1, 1, 2), 0.5f, MechanicalComponents::NotApplied},
        {"not a number", Command(1), nan, MechanicalComponents::NotApplied},
        {"infinite", Command(5, 0, 0), infinity, MechanicalComponents::NotApplied},
        {"first value", Command(1), 0.5f, MechanicalComponents::Changed},
        {"the value it has", Command(1), 0.5f, MechanicalComponents::Applied},
        {"held to the same value", Command(10), 1.0f, MechanicalComponents::Changed},
        {"above the range, held to what it has", Command(10), 3.0f, MechanicalComponents::Applied},
        {"two cells, one already there", Command(1, 1, 2), 0.5f, MechanicalComponents::Changed},
        {"both there", Command(1, 1, 2), 0.5f, MechanicalComponents::Applied},
        {"shutter closes", Command(3, 1, 1, 0, MechanicalCommand::ShutterClose), 0.0f, MechanicalComponents::Changed},
        {"closed again", Command(3, 1, 1, 0, MechanicalCommand::ShutterClose), 0.0f, MechanicalComponents::Applied},
        {"wheel mode", Command(30, 1, 1, 0, MechanicalCommand::Position), 0.0f, MechanicalComponents::Changed},
        {"wheel mode again", Command(30, 1, 1, 0, MechanicalCommand::Position), 0.0f, MechanicalComponents::Applied},
    };
    MechanicalParameters parameters = SmallParameters();
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    // The order of the rows matters. "The value it has" needs the 0.5 set by "first value", and
    // "two cells, one already there" is Changed because cell 1 holds 0.5 by then while cell 2 is
    // still at 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const MechanicalComponents before = components;
        const int result = components.Apply(c.command, c.value, 100, parameters);
        EXPECT_EQ(result, c.result);
        // Applied has to leave the components equal to the copy just as NotApplied does.
        if (result != MechanicalComponents::Changed)
        {
            EXPECT_TRUE(components == before) << "nothing may change";
        }
    }
}

TEST(RealTimeComponents, AFrameAppliedTwiceChangesOnlyTheFirstTime)
{
    // The controller re-applies every command of a mode after any change: values an element already has count
    // as applied, never as changed, so the second run reports no change.
    const std::vector<std::pair<FixtureControllerCommand, float>> frame = {
        {Command(1, 1, 2), 0.8f},
        {Command(101, 1, 1), 0.4f},
        {Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), 0.5f},
        {Command(26, 2, 2), 0.2f},
        {Command(10, 1, 2), 0.25f},
        {Command(31, 1, 1), 2.0f},
        {Command(50, 1, 4), 0.5f},
        {Command(200, 1, 3), 0.1f},
        {Command(6, 0, 0), 0.9f},
    };
    // Each value in the frame differs from the neutral one once stored: pan 0.25 becomes -0.5 and
    // slot 2 becomes position 1. Pan 0.5 or slot 1 would be stored as the neutral 0 and give
    // Applied on the first run.
    MechanicalParameters parameters = SmallParameters();
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    for (const auto& [command, value] : frame)
        EXPECT_EQ(components.Apply(command, value, 1000, parameters), MechanicalComponents::Changed) << command.Kind;
    const MechanicalComponents afterFirst = components;
    // The second run comes 16 ms later, so the strobe has to count as unchanged although the time
    // passed to Apply is new.
    for (const auto& [command, value] : frame)
        EXPECT_EQ(components.Apply(command, value, 1016, parameters), MechanicalComponents::Applied) << command.Kind;
    EXPECT_TRUE(components == afterFirst);
}

TEST(RealTimeComponents, ReleaseRestoresWhatTheKindDroveBeforeTheCommand)
{
    MechanicalParameters parameters = SmallParameters();
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    // Set to 1 by a release that changes something. The test clears it before each release, so
    // what it reads afterwards comes from that call alone.
    std::atomic<std::uint8_t> changed{0};

    struct Case
    {
        const char* what;
        FixtureControllerCommand before;
        float beforeValue;
        FixtureControllerCommand latched;
        float latchedValue;
        std::uint32_t kind;
        std::uint32_t element;
        // In stored form: pan 0.75 is restored as 0.5, and slot 3 as position 2.
        float restored;
    };
    const Case cases[] = {
        {"dimmer", Command(1, 1, 2), 0.2f, Command(1, 1, 2), 0.9f, 1, 2, 0.2f},
        {"fixture-wide frost", Command(6, 0, 0), 0.1f, Command(6, 0, 0), 1.0f, 6, 1, 0.1f},
        {"pan", Command(10, 1, 1), 0.75f, Command(10, 1, 1), 0.0f, 10, 1, 0.5f},
        {"wheel slot", Command(31, 2, 2), 3.0f, Command(31, 2, 2), 5.0f, 31, 2, 2.0f},
        {"blade", Command(52, 2, 2), 0.3f, Command(52, 2, 2), 0.6f, 52, 2, 0.3f},
        {"channel", Command(200, 1, 1), 0.4f, Command(200, 1, 1), 0.7f, 200, 1, 0.4f},
    };
    // The cases share one set of components; each uses a different kind, so what one leaves behind
    // does not disturb the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        components.Apply(c.before, c.beforeValue, 0, parameters);
        EXPECT_EQ(components.Apply(c.latched, c.latchedValue, 0, parameters), MechanicalComponents::Changed);
        // The forced second pass of the frame applies the latched command again.
        EXPECT_EQ(components.Apply(c.latched, c.latchedValue, 0, parameters), MechanicalComponents::Applied);
        changed = 0;
        EXPECT_TRUE(components.ReleaseEvent(c.latched, parameters, changed));
        EXPECT_EQ(changed.load(), 1);
        // Outside every expected result, so a call that returned true without writing the value
        // would be noticed.
        float value = -100.0f;
        ASSERT_TRUE(components.GetCommandedValue(c.kind, c.element, 0, value));
        EXPECT_FLOAT_EQ(value, c.restored);
        // The current value has to follow the release at once, along with the commanded one.
        ASSERT_TRUE(components.GetCurrentValue(c.kind, c.element, 0, value));
        EXPECT_FLOAT_EQ(value, c.restored);
        changed = 0;
        EXPECT_FALSE(components.ReleaseEvent(c.latched, parameters, changed)) << "a second release changes nothing";
        EXPECT_EQ(changed.load(), 0);
    }
}

// A strobe and a plain shutter mode are commands of the same kind, so releasing the strobe has to
// bring back the mode and position as well as end the strobe.
TEST(RealTimeComponents, ReleasingAStrobeGivesBackTheShutterItHad)
{
    MechanicalParameters parameters = SmallParameters();
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    std::atomic<std::uint8_t> changed{0};
    const FixtureControllerCommand strobe = Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe);
    components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterClose), 0.0f, 0, parameters);
    // With the range of 1 to 11 Hz, a value of 0.5 gives 1 + 0.5 * 10 = 6 Hz.
    components.Apply(strobe, 0.5f, 0, parameters);
    EXPECT_EQ(components.GetCells()[0].Emitters[0].StrobeMode, std::uint32_t{MechanicalCommand::ShutterStrobe});
    EXPECT_FLOAT_EQ(components.GetCells()[0].Emitters[0].StrobeFrequency, 6.0f);

    EXPECT_TRUE(components.ReleaseEvent(strobe, parameters, changed));
    const auto& emitter = components.GetCells()[0].Emitters[0];
    EXPECT_EQ(emitter.ShutterMode, MechanicalCommand::ShutterClose);
    // Zero means no strobe is running; a mode left here would go on flashing over the restored
    // closed shutter.
    EXPECT_EQ(emitter.StrobeMode, 0u);
    EXPECT_FLOAT_EQ(emitter.ShutterPosition, 1.0f);
    MechanicalState state;
    components.Evaluate(state);
    EXPECT_EQ(state.Cells[0].Strobe, MechanicalState::StrobeClosed);
}

TEST(RealTimeComponents, ResetUndoesEveryCommandAndGivesTheNeutralValues)
{
    MechanicalParameters parameters = SmallParameters();
    // Differs from the minimum of 1 Hz in the other tests, so the neutral strobe frequency checked
    // below must come from the parameters handed to Reset.
    parameters.MinStrobeFrequency = 2.0f;
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    const MechanicalComponents neutral = components;

    // Sends every kind in three modes to elements 1 to 4 and both emitter selectors. Results are
    // ignored because many combinations match nothing; the modes are needed because the shutter
    // kind, for one, does nothing without one.
    for (std::uint32_t kind = 0; kind < 256; ++kind)
    {
        for (MechanicalCommand::Mode mode :
             {MechanicalCommand::None, MechanicalCommand::ShutterStrobe, MechanicalCommand::Position})
        {
            for (std::uint8_t emitter = 0; emitter < 2; ++emitter)
                components.Apply(Command(kind, 1, 4, emitter, mode), 0.6f, 500, parameters);
        }
    }
    // Without this check the comparison after the second Reset would also hold if none of the
    // commands had done anything.
    ASSERT_FALSE(components == neutral);
    ASSERT_TRUE(components.Reset(parameters, {}));
    EXPECT_TRUE(components == neutral);

    // The values the neutral state stands for.
    MechanicalState state;
    components.Evaluate(state);
    ASSERT_EQ(state.Cells.size(), 2u);
    EXPECT_EQ(state.Cells[0].Strobe, MechanicalState::StrobeOpen);
    EXPECT_EQ(state.Cells[0].Closure, 0.0f);
    // Read from the stored emitter of the second cell, with selector 1, to show that the neutral
    // frequency reaches more than the first element.
    EXPECT_EQ(components.GetCells()[1].Emitters[1].StrobeFrequency, 2.0f);
    EXPECT_EQ(state.ScaleX, 1.0f);
    EXPECT_EQ(state.ScaleY, 1.0f);
    EXPECT_EQ(state.Zoom, 0.0f);
    ASSERT_EQ(state.Axes.size(), 2u);
    // Neutral is the middle of the -1..1 range, the same as a commanded 0.5. The extra parentheses
    // keep the preprocessor from splitting the macro argument at the commas inside the braces.
    EXPECT_EQ(state.Axes[1], (MechanicalState::AxisState{0.0f, 0.0f, 0.0f}));
    ASSERT_EQ(state.Wheels.size(), 2u);
    EXPECT_EQ(state.Wheels[0].Position, 0.0f);
    EXPECT_EQ(state.Channels, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// Goes from 2 cells and 3 channels down to 1 and 1, then up to 3 and 2. Elements present
// throughout keep their values, and those added by the second Resize start out neutral.
TEST(RealTimeComponents, ResizeKeepsTheElementsThatStay)
{
    MechanicalParameters parameters = SmallParameters();
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    components.Apply(Command(1, 1, 2), 0.5f, 0, parameters);
    components.Apply(Command(200, 1, 3), 0.25f, 0, parameters);

    MechanicalParameters fewer(1, 1, 0, 0, 1);
    ASSERT_TRUE(components.Resize(fewer, {}));
    EXPECT_EQ(components.GetCells().size(), 1u);
    // Apply is given the parameters of the latest Resize; cell 2 is gone by now, so the command
    // matches nothing.
    EXPECT_EQ(components.Apply(Command(1, 2, 2), 1.0f, 0, fewer), MechanicalComponents::NotApplied);
    MechanicalParameters more(3, 1, 0, 0, 2);
    ASSERT_TRUE(components.Resize(more, {}));
    float value = 0.0f;
    ASSERT_TRUE(components.GetCommandedValue(1, 1, 0, value));
    EXPECT_EQ(value, 0.5f);
    // The variable still holds 0.5 from the read above, so the 0 checked next must have been
    // written by this call.
    ASSERT_TRUE(components.GetCommandedValue(1, 3, 0, value));
    EXPECT_EQ(value, 0.0f) << "a new cell is neutral";
    ASSERT_TRUE(components.GetCommandedValue(200, 1, 0, value));
    EXPECT_EQ(value, 0.25f);
    // Channel 2 held 0.25 before the first Resize dropped it, so a 0 here shows that the old value
    // did not survive in leftover storage.
    ASSERT_TRUE(components.GetCommandedValue(200, 2, 0, value));
    EXPECT_EQ(value, 0.0f) << "a channel dropped and made again is neutral";
}

TEST(RealTimeComponents, StrobeRateKeepsThePhaseRunning)
{
    // 1 to 11 Hz: a rate of 0.1 is 2 Hz, 0.3 is 4 Hz.
    MechanicalParameters parameters = SmallParameters();
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), 0.1f, 10000, parameters);
    // Refers to the live emitter, so the later Apply calls show through it. It must not be used
    // after a Reset or Resize, which can move the cells.
    const auto& emitter = components.GetCells()[0].Emitters[0];
    EXPECT_FLOAT_EQ(emitter.GetStrobePhase(10000), 0.0f) << "a strobe starts with a flash";
    // 250 ms at 2 Hz is half a period.
    EXPECT_NEAR(emitter.GetStrobePhase(10250), 0.5f, 1e-5f);
    // Only the rate changes here, and the phase must not jump. Counting from the original start at
    // the new 4 Hz would give 250 * 4 / 1000 = 1, a new flash, instead of the 0.5 already reached.
    components.Apply(Command(26, 1, 1), 0.3f, 10250, parameters);
    EXPECT_FLOAT_EQ(emitter.StrobeFrequency, 4.0f);
    EXPECT_NEAR(emitter.GetStrobePhase(10250), 0.5f, 1e-5f);
    // 50 ms at 4 Hz adds 0.2 to the 0.5 carried over.
    EXPECT_NEAR(emitter.GetStrobePhase(10300), 0.7f, 1e-5f);
    // The millisecond clock wraps: the phase runs on across it.
    components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterOpen), 0.0f, 0, parameters);
    // Opening the shutter first ended the old strobe, so this one starts at phase 0, 256 ms before
    // the 32-bit clock wraps.
    components.Apply(Command(3, 1, 1, 0, MechanicalCommand::ShutterStrobe), 0.3f, 0xFFFFFF00u, parameters);
    // The elapsed time is 0x100 + 0x30 = 304 ms, and 304 * 4 = 1216, which leaves a phase of
    // 0.216. This needs the time difference to be taken in unsigned 32-bit arithmetic.
    EXPECT_NEAR(emitter.GetStrobePhase(0x00000030u), ((0x100 + 0x30) * 4 % 1000) / 1000.0f, 1e-4f);
}

// Related fields get different values, such as 0.01 to 0.05 for kinds 20 to 24, so two fields
// swapped in Evaluate would fail the comparison.
TEST(RealTimeComponents, EvaluationMapsEachValueToItsStateField)
{
    MechanicalParameters parameters(1, 1, 1, 1, 1);
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    struct Step
    {
        FixtureControllerCommand command;
        float value;
    };
    const Step steps[] = {
        {Command(2, 0, 0), 0.1f},   {Command(4, 0, 0), 0.2f},   {Command(5, 0, 0), 0.3f},
        {Command(6, 0, 0), 0.4f},   {Command(8, 0, 0), 0.5f},   {Command(20, 0, 0), 0.01f},
        {Command(21, 0, 0), 0.02f}, {Command(22, 0, 0), 0.03f}, {Command(23, 0, 0), 0.04f},
        {Command(24, 0, 0), 0.05f}, {Command(25, 0, 0), 45.0f}, {Command(70, 0, 0), 1.5f},
        {Command(71, 0, 0), 0.5f},  {Command(72, 0, 0), -0.2f}, {Command(73, 0, 0), 0.2f},
        {Command(74, 0, 0), 0.6f},  {Command(75, 0, 0), 0.7f},  {Command(54, 0, 0), 90.0f},
        {Command(50, 2, 2), 0.8f},  {Command(51, 2, 2), 15.0f}, {Command(31, 1, 1), 4.25f},
        {Command(34, 1, 1), 0.9f},  {Command(40, 1, 1), 0.8f},  {Command(41, 1, 1), 30.0f},
        {Command(10, 1, 1), 1.0f},  {Command(11, 1, 1), 0.25f},
        {Command(12, 1, 1), 0.75f}, {Command(200, 1, 1), 0.33f}, {Command(3, 1, 1, 0, MechanicalCommand::ShutterClose), 0.0f},
    };
    // Each step must report Changed, so none of these values may equal the neutral one; a value
    // that did would prove nothing about its field.
    for (const Step& step : steps)
        ASSERT_EQ(components.Apply(step.command, step.value, 0, parameters), MechanicalComponents::Changed)
            << step.command.Kind;
    MechanicalState state;
    components.Evaluate(state);

    // Fields not set below keep their defaults, so the comparison also catches Evaluate writing
    // something that no command asked for.
    MechanicalState expected;
    expected.Cells = {MechanicalState::CellState{{}, 1.0f, MechanicalState::StrobeClosed}};
    // Slot 4.25 is position 3.25; the rotations and the other wheel values pass through unchanged.
    expected.Wheels = {MechanicalState::WheelState{3.25f, 0.9f, 0.8f, 30.0f}};
    // The three axis inputs 1.0, 0.25 and 0.75 map from 0..1 to -1..1.
    expected.Axes = {MechanicalState::AxisState{1.0f, -0.5f, 0.5f}};
    expected.Channels = {0.33f};
    expected.Blinder = 0.1f;
    expected.Iris = 0.2f;
    expected.Zoom = 0.3f;
    expected.Frost = 0.4f;
    expected.Focus = 0.5f;
    expected.Cyan = 0.01f;
    expected.Magenta = 0.02f;
    expected.Yellow = 0.03f;
    expected.Warm = 0.04f;
    expected.Cold = 0.05f;
    expected.FilamentAngle = 45.0f;
    expected.ScaleX = 1.5f;
    expected.ScaleY = 0.5f;
    expected.KeystoneX = -0.2f;
    expected.KeystoneY = 0.2f;
    expected.SegmentOffsetX = 0.6f;
    expected.SegmentOffsetY = 0.7f;
    expected.BladeAssemblyRotation = 90.0f;
    // Blade 2 of the commands is index 1 here.
    expected.Blades[1] = {0.8f, 15.0f};
    EXPECT_TRUE(state == expected);
    // Wheels and axes are compared once more on their own, so a failure tells whether one of them
    // is the cause.
    EXPECT_EQ(state.Wheels, expected.Wheels);
    EXPECT_EQ(state.Axes, expected.Axes);
}

// The fixture-wide, blade and assembly values reach the evaluation through a block that follows every change:
// commands, releases and resets alike, whatever the state held before.
TEST(RealTimeComponents, EvaluationFollowsReleasesResetsAndStatesOfOtherSizes)
{
    // No wheels, axes or channels, which leaves the state to the fixture-wide, blade and assembly
    // values under test.
    MechanicalParameters parameters(1, 1, 0, 0, 0);
    MechanicalComponents components;
    ASSERT_TRUE(components.Reset(parameters, {}));
    MechanicalState neutral;
    components.Evaluate(neutral);

    const FixtureControllerCommand commands[] = {
        Command(2, 0, 0),  Command(4, 0, 0),  Command(5, 0, 0),  Command(6, 0, 0),  Command(8, 0, 0),
        Command(20, 0, 0), Command(21, 0, 0), Command(22, 0, 0), Command(23, 0, 0), Command(24, 0, 0),
        Command(25, 0, 0), Command(70, 0, 0), Command(71, 0, 0), Command(72, 0, 0), Command(73, 0, 0),
        Command(74, 0, 0), Command(75, 0, 0), Command(54, 0, 0), Command(50, 1, 4), Command(51, 1, 4),
    };
    std::atomic<std::uint8_t> changed{0};
    // Each command is released before the next one is applied, so a difference from neutral can
    // come from that one kind alone. The value 0.25 differs from both neutral values in play, 0
    // and the scale's 1.
    for (const FixtureControllerCommand& command : commands)
    {
        ASSERT_EQ(components.Apply(command, 0.25f, 0, parameters), MechanicalComponents::Changed) << command.Kind;
        MechanicalState state;
        components.Evaluate(state);
        EXPECT_FALSE(state == neutral) << "kind " << command.Kind << " reached the state";
        ASSERT_TRUE(components.ReleaseEvent(command, parameters, changed)) << command.Kind;
        // Evaluates into the same state on purpose: the value left by the previous call has to be
        // overwritten.
        components.Evaluate(state);
        EXPECT_TRUE(state == neutral) << "kind " << command.Kind << " released";
    }

    // All kinds are driven together this time, so a single Reset has to clear every one of them
    // from the evaluation.
    for (const FixtureControllerCommand& command : commands)
        components.Apply(command, 0.75f, 0, parameters);
    MechanicalState state;
    components.Evaluate(state);
    ASSERT_FALSE(state == neutral);
    ASSERT_TRUE(components.Reset(parameters, {}));
    components.Evaluate(state);
    EXPECT_TRUE(state == neutral) << "reset";

    // A state last filled by a fixture with more cells, wheels, axes and channels takes this one's counts, and
    // one filled by a smaller fixture grows to them.
    MechanicalComponents larger;
    ASSERT_TRUE(larger.Reset(MechanicalParameters(3, 1, 2, 2, 3), {}));
    larger.Evaluate(state);
    ASSERT_EQ(state.Wheels.size(), 2u);
    // The state has to shrink from 3 cells, 2 wheels, 2 axes and 3 channels to 1 cell and none of
    // the rest; entries left over would make it differ from neutral.
    components.Evaluate(state);
    EXPECT_TRUE(state == neutral) << "after a larger fixture";
    larger.Evaluate(state);
    EXPECT_EQ(state.Cells.size(), 3u);
    EXPECT_EQ(state.Wheels.size(), 2u);
    EXPECT_EQ(state.Axes.size(), 2u);
    EXPECT_EQ(state.Channels.size(), 3u);
}

} // namespace
