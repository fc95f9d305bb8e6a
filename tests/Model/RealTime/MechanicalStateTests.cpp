/*
 * Checks the arithmetic of a mechanical's state: the colour a cell passes on, the merging of an
 * accessory into its host, and copying with comparison. A cell's colour starts at white, loses the
 * share its shutter closes, and for the first light source also goes through blackout, reduction
 * and the colour flags. Combine changes the host in place and merges field by field, each kind of
 * field by its own rule. The equality operator is used to judge the merge, so the last test checks
 * that it notices single changes.
 */
#include "Model/RealTime/MechanicalState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

using Core::Types::AcesCgColor;
using Model::RealTime::MechanicalState;

const AcesCgColor Flags[5] = {
    {0.0f, 1.0f, 1.0f},   // cyan
    {1.0f, 0.0f, 1.0f},   // magenta
    {1.0f, 1.0f, 0.0f},   // yellow
    {1.0f, 0.5f, 0.25f},  // warm
    {0.25f, 0.5f, 1.0f},  // cold
};

// The output is a mid grey on purpose: an open cell is expected to give 1, 1, 1, so GetCellColor
// must leave the output out of its result.
MechanicalState OneCell(float closure)
{
    MechanicalState state;
    state.Cells.push_back(MechanicalState::CellState{{0.5f, 0.5f, 0.5f}, closure, MechanicalState::StrobeOpen});
    return state;
}

void ExpectColor(const AcesCgColor& actual, const AcesCgColor& expected)
{
    EXPECT_NEAR(actual.red, expected.red, 1e-6f);
    EXPECT_NEAR(actual.green, expected.green, 1e-6f);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-6f);
}

TEST(RealTimeState, CellColorFollowsShutterBlackoutReductionAndFlags)
{
    struct Case
    {
        const char* what;
        std::function<void(MechanicalState&)> set;
        // Blackout, reduction and flags act on the first source alone, while the closure acts on
        // each source.
        bool firstSource;
        // Turns an amount a into 1 - a for each flag. A quarter of cyan then counts as 0.75 and
        // leaves 0.25 of the red, and flags with no amount count in full.
        bool invert;
        AcesCgColor expected;
    };
    const Case cases[] = {
        {"open, nothing else", [](MechanicalState&) {}, true, false, {1, 1, 1}},
        {"closure", [](MechanicalState& s) { s.Cells[0].Closure = 0.25f; }, true, false, {0.75f, 0.75f, 0.75f}},
        {"a later source ignores blackout, reduction and flags",
         [](MechanicalState& s) {
             s.Cells[0].Closure = 0.25f;
             s.Blackout = 1.0f;
             s.Reduction = 0.5f;
             s.Cyan = 1.0f;
         },
         false,
         false,
         {0.75f, 0.75f, 0.75f}},
        {"blackout exactly 1", [](MechanicalState& s) { s.Blackout = 1.0f; }, true, false, {0, 0, 0}},
        {"blackout short of 1 is no blackout", [](MechanicalState& s) { s.Blackout = 0.999f; }, true, false, {1, 1, 1}},
        {"reduction", [](MechanicalState& s) { s.Reduction = 0.4f; }, true, false, {0.6f, 0.6f, 0.6f}},
        {"full cyan", [](MechanicalState& s) { s.Cyan = 1.0f; }, true, false, {0, 1, 1}},
        {"a quarter cyan", [](MechanicalState& s) { s.Cyan = 0.25f; }, true, false, {0.75f, 1, 1}},
        {"a quarter cyan, inverted (the other flags at 1 stay out)",
         [](MechanicalState& s) { s.Cyan = 0.25f, s.Magenta = s.Yellow = s.Warm = s.Cold = 1.0f; },
         true,
         true,
         {0.25f, 1, 1}},
        {"inverted with no amounts: every flag in full", [](MechanicalState&) {}, true, true, {0, 0, 0}},
        {"flags in order, on the reduced light",
         [](MechanicalState& s) {
             // The closure leaves 0.5 of the light. Half of cold is a filter halfway between white
             // and cold, 0.625, 0.75, 1, so green ends at 0.5 × 0.5 × 0.75 = 0.1875 and blue at
             // 0.125.
             s.Cells[0].Closure = 0.5f;
             s.Cyan = 1.0f;
             s.Warm = 1.0f;
             s.Cold = 0.5f;
         },
         true,
         false,
         // 0.5 × cyan (0, 1, 1) × warm (1, 0.5, 0.25), then half of cold (0.25, 0.5, 1).
         {0.0f, 0.5f * 0.5f * 0.75f, 0.5f * 0.25f * 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MechanicalState state = OneCell(0.0f);
        c.set(state);
        ExpectColor(state.GetCellColor(0, c.firstSource, Flags, c.invert), c.expected);
    }
    // An index past the cells gives black, both beside an existing cell and in a state with none.
    ExpectColor(OneCell(0.0f).GetCellColor(1, true, Flags, false), {0, 0, 0});
    ExpectColor(MechanicalState().GetCellColor(0, false, Flags, false), {0, 0, 0});
}

// Outputs are screened, 0.5 with 0.5 giving 1 - 0.5 × 0.5 = 0.75. The greater closure, blinder,
// zoom and iris win. Frost and cyan add up, with frost held at 1 when 0.6 + 0.6 exceeds it. Of two
// strobes at a rate the higher wins, a rate beats open, and closed beats a rate.
TEST(RealTimeState, CombineMergesAnAccessorysState)
{
    MechanicalState host;
    host.Cells = {{{0.5f, 0.0f, 1.0f}, 0.2f, MechanicalState::StrobeOpen},
                  {{0.2f, 0.2f, 0.2f}, 0.0f, 6.0f},
                  {{0.1f, 0.1f, 0.1f}, 0.0f, 3.0f}};
    host.Axes = {{0.5f, 0.25f, 0.0f}};
    host.Wheels = {{2.0f, 0.1f, 0.0f, 0.0f}};
    host.Channels = {0.3f};
    host.Blinder = 0.5f;
    host.Zoom = 0.7f;
    host.Iris = 0.1f;
    host.Frost = 0.6f;
    host.Cyan = 0.3f;
    host.FilamentAngle = 10.0f;
    host.ScaleX = 0.5f;
    host.BladeAssemblyRotation = 5.0f;
    // A blade is taken over whole, from whichever side pushes it further in: blade 0 keeps 0.5 and
    // its angle of 10, blade 1 becomes the accessory's 0.4 with its angle of 30.
    host.Blades[0] = {0.5f, 10.0f};
    host.Blades[1] = {0.1f, 20.0f};

    MechanicalState accessory;
    accessory.Cells = {{{0.5f, 0.5f, 0.0f}, 0.6f, 9.0f},
                       {{0.0f, 0.0f, 0.0f}, 0.0f, MechanicalState::StrobeClosed},
                       {{0.0f, 0.0f, 0.0f}, 0.0f, 5.0f},
                       {{1.0f, 1.0f, 1.0f}, 1.0f, MechanicalState::StrobeClosed}};
    accessory.Axes = {{-1.0f, -1.0f, -1.0f}};
    accessory.Channels = {0.9f, 0.9f};
    accessory.Blinder = 0.2f;
    accessory.Zoom = 0.0f;
    accessory.Iris = 0.8f;
    accessory.Frost = 0.6f;
    accessory.Cyan = 0.1f;
    accessory.Blackout = 1.0f;
    accessory.Reduction = 0.25f;
    accessory.FilamentAngle = 90.0f;
    accessory.ScaleX = 3.0f;
    accessory.BladeAssemblyRotation = 45.0f;
    accessory.Blades[0] = {0.2f, 99.0f};
    accessory.Blades[1] = {0.4f, 30.0f};

    // Starting from the host states what must not change: axes, wheels, channels, filament angle,
    // scale and blade assembly rotation stay the host's, though the accessory sets most of them
    // differently.
    MechanicalState expected = host;
    expected.Cells = {{{0.75f, 0.5f, 1.0f}, 0.6f, 9.0f},
                      {{0.2f, 0.2f, 0.2f}, 0.0f, MechanicalState::StrobeClosed},
                      {{0.1f, 0.1f, 0.1f}, 0.0f, 5.0f}};
    expected.Blinder = 0.5f;
    expected.Zoom = 0.7f;
    expected.Iris = 0.8f;
    expected.Frost = 1.0f;
    expected.Cyan = 0.4f;
    expected.Blackout = 1.0f;
    expected.Reduction = 0.25f;
    expected.Blades[1] = {0.4f, 30.0f};

    host.Combine(accessory);
    ASSERT_EQ(host.Cells.size(), expected.Cells.size()) << "the accessory's extra cell belongs to no beam";
    for (std::size_t index = 0; index < host.Cells.size(); ++index)
    {
        SCOPED_TRACE(index);
        ExpectColor(host.Cells[index].Output, expected.Cells[index].Output);
        EXPECT_FLOAT_EQ(host.Cells[index].Closure, expected.Cells[index].Closure);
        EXPECT_FLOAT_EQ(host.Cells[index].Strobe, expected.Cells[index].Strobe);
    }
    EXPECT_FLOAT_EQ(host.Cyan, expected.Cyan);
    // Cells and cyan come from arithmetic that may round, so they were compared with a tolerance
    // above. Putting the expected values in their place lets the exact comparison below judge the
    // remaining fields.
    host.Cells = expected.Cells;
    host.Cyan = expected.Cyan;
    EXPECT_TRUE(host == expected);
}

// The parts up to 1 are screened and what lies above 1 is added: 2 with 2 is 1 + 1 + 1 = 3. A
// plain screen would give 2 + 2 - 2 × 2 = 0, a black cell from two bright ones.
TEST(RealTimeState, CombiningLightsAboveFullNeverDarkensThem)
{
    struct Case
    {
        float host, accessory, expected;
    } cases[] = {
        {0.5f, 0.5f, 0.75f}, // the screen blend below full
        {1.0f, 1.0f, 1.0f},
        {2.0f, 2.0f, 3.0f},  // the parts above full add up
        {2.0f, 0.5f, 2.0f},  // full screened with half, and the rest above full
        {0.0f, 1.5f, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.host << " with " << c.accessory);
        MechanicalState host;
        // Red is lit by both sides, green by the host alone and blue by the accessory alone, so
        // the last two must come through unchanged.
        host.Cells = {{{c.host, c.host, 0.0f}, 0.0f, MechanicalState::StrobeOpen}};
        MechanicalState accessory;
        accessory.Cells = {{{c.accessory, 0.0f, c.accessory}, 0.0f, MechanicalState::StrobeOpen}};
        host.Combine(accessory);
        ExpectColor(host.Cells[0].Output, {c.expected, c.host, c.accessory});
        EXPECT_GE(host.Cells[0].Output.red, std::max(c.host, c.accessory));
    }
}

TEST(RealTimeState, ACopyIsEqualAndEveryFieldCountsForEquality)
{
    MechanicalState source;
    source.Cells = {{{0.1f, 0.2f, 0.3f}, 0.4f, 5.0f}};
    source.Wheels = {{1.5f, 0.2f, 0.3f, 0.4f}};
    source.Axes = {{0.1f, -0.2f, 0.3f}, {0.0f, 0.0f, 1.0f}};
    source.Channels = {0.25f, 0.5f};
    source.Zoom = 0.4f;
    source.Blades[3] = {0.5f, 12.0f};

    MechanicalState target;
    // The target is longer than the source in some lists and shorter in others, and has a flag set
    // that the source leaves alone. Assignment has to shrink, grow and reset, not just write over
    // what is there.
    target.Cells.resize(8);
    target.Axes.resize(5);
    target.Channels = {1, 2, 3, 4};
    target.Cold = 1.0f;
    target = source;
    EXPECT_TRUE(target == source);
    MechanicalState constructed(source);
    EXPECT_TRUE(constructed == source);

    // Each change touches one thing in a fresh copy, so a comparison that forgot that field would
    // still call the two equal. Adding a channel at 0 counts as well, since the length of a list
    // is part of the state.
    const std::vector<std::function<void(MechanicalState&)>> changes = {
        [](MechanicalState& s) { s.Cells[0].Output.green = 0.25f; },
        [](MechanicalState& s) { s.Cells[0].Strobe = MechanicalState::StrobeOpen; },
        [](MechanicalState& s) { s.Wheels[0].EffectAngle = 0.0f; },
        [](MechanicalState& s) { s.Axes[1].Pitch = 0.5f; },
        [](MechanicalState& s) { s.Axes.pop_back(); },
        [](MechanicalState& s) { s.Channels[1] = 0.75f; },
        [](MechanicalState& s) { s.Channels.push_back(0.0f); },
        [](MechanicalState& s) { s.Blades[3].Angle = 13.0f; },
        [](MechanicalState& s) { s.Reduction = 0.5f; },
        [](MechanicalState& s) { s.KeystoneY = -0.1f; },
        [](MechanicalState& s) { s.Cold = 0.1f; },
    };
    for (std::size_t index = 0; index < changes.size(); ++index)
    {
        MechanicalState changed = source;
        changes[index](changed);
        EXPECT_FALSE(changed == source) << "change " << index;
    }
}

} // namespace
