/*
 * Commands arrive through Apply, which looks up the kind in a table, maps the value to its stored
 * form and writes it to the addressed elements as commanded, current and previous. Advance moves
 * the current values of axes, wheels, thermal lamps and strobes toward what was commanded, and
 * ReleaseEvent puts the previous command back. Evaluate reads the current values and fills the
 * mechanical state. Resize or Reset must have sized the lists and taken over the colour models
 * before commands can reach cells, axes, wheels or channels. Two flags steer the timing: Timed
 * makes commands travel instead of jump, and Moving tells Advance that there is work. Fixture-wide
 * values are mirrored in a block laid out like the state, so a change to a global, blade or
 * assembly value must also reach that block.
 */
#include "Model/RealTime/MechanicalComponents.h"

#include "Core/Types/Colorimetry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace Model::RealTime
{

using Model::Base::FixtureControllerCommand;

namespace
{
// One row of the kind table. A row left at its defaults marks a kind that nothing here handles:
// its slot of -1 is no index, so the group has to be tested before the slot is used.
struct KindEntry
{
    MechanicalComponents::Group group = MechanicalComponents::Group::None;
    std::int8_t slot = -1;
    // The stored value is held to 0..1 (blades: 0..MaxBladeInsertion).
    bool fraction = false;
};

// Kinds from 256 up have no row; GetGroup, GetSlot and Apply test against this bound before they
// index the table.
constexpr std::uint32_t KindTableSize = 256;

// The order of the add calls decides the slot numbers, because one counter runs through them. For
// cells, kind 1 gets slot 0, kind 110 slot 1, kind 3 slot 2, kinds 100 to 107 slots 8 to 15, and
// kinds 120 to 122 slots 23 to 25. Moving or inserting a call renumbers what follows it in the
// group.
constexpr std::array<KindEntry, KindTableSize> MakeKindTable()
{
    using Group = MechanicalComponents::Group;
    std::array<KindEntry, KindTableSize> table{};
    int slot = 0;
    // Takes an inclusive run of kinds and gives them consecutive slots. Code that adds an offset
    // to a first slot, as for emitter levels and shares, relies on such a run staying in one
    // piece.
    auto add = [&](Group group, std::uint32_t first, std::uint32_t last, bool fraction) {
        for (std::uint32_t kind = first; kind <= last; ++kind)
            table[kind] = KindEntry{group, static_cast<std::int8_t>(slot++), fraction};
    };
    // Each group numbers its kinds from 0, in kind order, except that a cell's dimmer and intensity come first:
    // they are what a plain lamp's evaluation reads, next to the cell's shutter.
    add(Group::Cell, 1, 1, true);
    add(Group::Cell, 110, 110, true);
    add(Group::Cell, 3, 3, false);
    add(Group::Cell, 7, 7, false);
    add(Group::Cell, 26, 26, true);
    add(Group::Cell, 27, 29, false);
    add(Group::Cell, 100, 107, true);
    add(Group::Cell, 111, 113, false);
    add(Group::Cell, 114, 116, true);
    add(Group::Cell, 117, 117, false);
    add(Group::Cell, 120, 122, true);
    // The counter starts again because each group indexes an array of its own; without this the
    // first global would get slot 26.
    slot = 0;
    add(Group::Global, 2, 2, true);
    add(Group::Global, 4, 6, true);
    add(Group::Global, 8, 8, true);
    add(Group::Global, 20, 24, true);
    add(Group::Global, 25, 25, false);
    add(Group::Global, 70, 73, false);
    add(Group::Global, 74, 75, true);
    slot = 0;
    add(Group::Axis, 9, 19, false);
    slot = 0;
    add(Group::Wheel, 30, 35, false);
    add(Group::Wheel, 40, 43, false);
    slot = 0;
    add(Group::Blade, 50, 50, true);
    add(Group::Blade, 51, 51, false);
    add(Group::Blade, 52, 53, true);
    slot = 0;
    add(Group::Assembly, 54, 54, false);
    slot = 0;
    add(Group::Channel, 200, 200, false);
    return table;
}

// Built at compile time, so that the slot constants and the assertions below can be worked out
// from it.
constexpr std::array<KindEntry, KindTableSize> KindTable = MakeKindTable();

// The last slot of a group must match the length of its value array, which is declared apart from
// this table. A kind added here without enlarging the array then stops the build instead of
// indexing past the end. The second test keeps the intensity directly behind the dimmer.
static_assert(KindTable[122].slot == MechanicalComponents::CellKindCount - 1 && KindTable[110].slot == 1);
static_assert(KindTable[75].slot == MechanicalComponents::GlobalKindCount - 1);
static_assert(KindTable[19].slot == MechanicalComponents::AxisKindCount - 1);
static_assert(KindTable[43].slot == MechanicalComponents::WheelKindCount - 1);
static_assert(KindTable[53].slot == MechanicalComponents::BladeKindCount - 1);

// Has no range check, unlike GetSlot. In a constant expression a kind past the table fails to
// compile; the call made at run time, in ApplyShutter, passes 3 or 26.
constexpr int Slot(std::uint32_t kind)
{
    return KindTable[kind].slot;
}

// Slots the evaluation and the special cases read.
constexpr int DimmerSlot = Slot(1);
// Emitters 1 to 8 follow one another from here, so emitter 3 reads slot 8 + 3 - 1 = 10, the one of
// kind 102. Emitter 0, the white, has its level in the dimmer slot instead.
constexpr int FirstEmitterLevelSlot = Slot(100);
constexpr int IntensitySlot = Slot(110);
constexpr int KelvinSlot = Slot(113);
// First of three neighbouring slots (kinds 114 to 116), indexed by gamut corner 0 to 2.
constexpr int FirstShareSlot = Slot(114);
constexpr int HueSlot = Slot(120);
constexpr int HsiIntensitySlot = Slot(121);
constexpr int SaturationSlot = Slot(122);
constexpr int PanSlot = Slot(10);
constexpr int TiltSlot = Slot(11);
constexpr int PitchSlot = Slot(12);
// Rate values are read for turning only while the lane's Turning flag is set; otherwise they are
// just stored.
constexpr int PanRateSlot = Slot(14);
constexpr int TiltRateSlot = Slot(16);
constexpr int WheelModeSlot = Slot(30);
constexpr int WheelSlotSlot = Slot(31);
constexpr int WheelRotationSlot = Slot(34);
constexpr int EffectOffsetSlot = Slot(40);
constexpr int EffectAngleSlot = Slot(41);
constexpr int InsertionSlot = Slot(50);
constexpr int BladeAngleSlot = Slot(51);
constexpr int FirstEdgeSlot = Slot(52);
constexpr int SecondEdgeSlot = Slot(53);

// The block of fixture-wide values an evaluation copies, in the state's order.
enum WideIndex : std::uint32_t
{
    // These positions must follow the order of the state's members, as Evaluate copies the block
    // over in one piece.
    WideBlinder,
    WideFrost,
    WideFocus,
    WideZoom,
    WideIris,
    WideFilamentAngle,
    WideBlackout,
    WideReduction,
    // Start of the blades, two floats for each: position, then angle. Blade 1 therefore takes
    // places 10 and 11.
    WideBlades,
    WideAssembly = WideBlades + 2 * MechanicalComponents::BladeCount,
    WideSegmentOffsetX,
    WideSegmentOffsetY,
    WideScaleX,
    WideScaleY,
    WideKeystoneX,
    WideKeystoneY,
    WideCyan,
    WideMagenta,
    WideYellow,
    WideWarm,
    WideCold,
    WideEnd,
};
// Ties the last position to the length of the block, so the copy in Evaluate neither leaves out a
// value nor runs past the array.
static_assert(WideEnd == MechanicalComponents::WideValueCount);
// offsetof is only sure to be supported for standard-layout types, and the positions below are
// checked with it.
static_assert(std::is_standard_layout_v<MechanicalState>);

// Where a value of the block lies in the state, relative to the first.
constexpr std::size_t WideOffset(std::size_t offset)
{
    // Turns a byte offset into a float index counted from Blinder: a member 12 bytes behind it has
    // index 3. A member placed before Blinder would wrap to a huge index and fail the comparison
    // below.
    return (offset - offsetof(MechanicalState, Blinder)) / sizeof(float);
}
// Checks the enum against the real layout member by member. The blades are covered by their start,
// the size of one pair and the place of the angle in it; the assembly rotation following at its
// expected index fixes how many pairs lie between.
static_assert(WideOffset(offsetof(MechanicalState, Blinder)) == WideBlinder &&
                  WideOffset(offsetof(MechanicalState, Frost)) == WideFrost &&
                  WideOffset(offsetof(MechanicalState, Focus)) == WideFocus &&
                  WideOffset(offsetof(MechanicalState, Zoom)) == WideZoom &&
                  WideOffset(offsetof(MechanicalState, Iris)) == WideIris &&
                  WideOffset(offsetof(MechanicalState, FilamentAngle)) == WideFilamentAngle &&
                  WideOffset(offsetof(MechanicalState, Blackout)) == WideBlackout &&
                  WideOffset(offsetof(MechanicalState, Reduction)) == WideReduction &&
                  WideOffset(offsetof(MechanicalState, Blades)) == WideBlades &&
                  sizeof(MechanicalState::BladeState) == 2 * sizeof(float) &&
                  offsetof(MechanicalState::BladeState, Angle) == sizeof(float) &&
                  WideOffset(offsetof(MechanicalState, BladeAssemblyRotation)) == WideAssembly &&
                  WideOffset(offsetof(MechanicalState, SegmentOffsetX)) == WideSegmentOffsetX &&
                  WideOffset(offsetof(MechanicalState, SegmentOffsetY)) == WideSegmentOffsetY &&
                  WideOffset(offsetof(MechanicalState, ScaleX)) == WideScaleX &&
                  WideOffset(offsetof(MechanicalState, ScaleY)) == WideScaleY &&
                  WideOffset(offsetof(MechanicalState, KeystoneX)) == WideKeystoneX &&
                  WideOffset(offsetof(MechanicalState, KeystoneY)) == WideKeystoneY &&
                  WideOffset(offsetof(MechanicalState, Cyan)) == WideCyan &&
                  WideOffset(offsetof(MechanicalState, Magenta)) == WideMagenta &&
                  WideOffset(offsetof(MechanicalState, Yellow)) == WideYellow &&
                  WideOffset(offsetof(MechanicalState, Warm)) == WideWarm &&
                  WideOffset(offsetof(MechanicalState, Cold)) == WideCold,
              "the block of fixture-wide values lies in the state in its own order");

// Where each fixture-wide value (by its slot) lies in the block.
constexpr std::array<std::uint8_t, MechanicalComponents::GlobalKindCount> MakeGlobalWideIndex()
{
    // Starts at 0, which is the place of the blinder. A global kind missing from the list below
    // would thus share that place with kind 2, and PlacesEachGlobalOnce would report it.
    std::array<std::uint8_t, MechanicalComponents::GlobalKindCount> index{};
    const std::pair<std::uint32_t, WideIndex> places[] = {
        {2, WideBlinder},         {4, WideIris},       {5, WideZoom},           {6, WideFrost},
        {8, WideFocus},           {20, WideCyan},      {21, WideMagenta},       {22, WideYellow},
        {23, WideWarm},           {24, WideCold},      {25, WideFilamentAngle}, {70, WideScaleX},
        {71, WideScaleY},         {72, WideKeystoneX}, {73, WideKeystoneY},     {74, WideSegmentOffsetX},
        {75, WideSegmentOffsetY},
    };
    // Stores the place under the kind's slot, not under the kind: kind 25 has slot 10, so entry 10
    // receives the place of the filament angle.
    for (const auto& [kind, place] : places)
        index[static_cast<std::size_t>(Slot(kind))] = static_cast<std::uint8_t>(place);
    return index;
}
constexpr std::array<std::uint8_t, MechanicalComponents::GlobalKindCount> GlobalWideIndex = MakeGlobalWideIndex();

// Guards the mapping against two globals writing to one place, and against a global writing where
// RefreshWide puts something else: blackout, reduction, the blades or the assembly rotation.
constexpr bool PlacesEachGlobalOnce()
{
    bool taken[WideEnd] = {};
    for (const std::uint8_t place : GlobalWideIndex)
    {
        if (taken[place] || place == WideBlackout || place == WideReduction ||
            (place >= WideBlades && place <= WideAssembly))
            return false;
        taken[place] = true;
    }
    return true;
}
static_assert(PlacesEachGlobalOnce(), "every fixture-wide value has a place of its own in the block");

// The groups whose values are mirrored in the block. ReleaseEvent rebuilds the block for these; a
// new group that writes there has to be added, or a release would leave its old value in the
// state.
bool IsWide(MechanicalComponents::Group group)
{
    return group == MechanicalComponents::Group::Global || group == MechanicalComponents::Group::Blade ||
           group == MechanicalComponents::Group::Assembly;
}

// Kinds that need more than storing a value: the shutter and the strobe rate go through
// ApplyShutter, the wheel mode also switches the wheel's mode, and a wheel slot is counted from 1
// in commands.
constexpr std::uint32_t ShutterKind = 3;
constexpr std::uint32_t StrobeRateKind = 26;
constexpr std::uint32_t WheelModeKind = 30;
constexpr std::uint32_t WheelSlotKind = 31;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// NaN passes through unchanged, because both comparisons with it are false, so callers that may
// meet one test for it themselves. An infinite value is brought to the nearer limit.
float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Linear between the limits: with 1 and 21 Hz, a rate of 0 gives 1 Hz, 0.5 gives 11 Hz and 1 gives
// 21 Hz.
float StrobeFrequency(const MechanicalParameters& parameters, float rate)
{
    return parameters.MinStrobeFrequency + (parameters.MaxStrobeFrequency - parameters.MinStrobeFrequency) * rate;
}

// What a command's value becomes when stored under its kind; false when that is not a finite number.
bool Prepare(const KindEntry& entry, std::uint32_t kind, float value, const MechanicalParameters& parameters,
             float& out)
{
    // Pan, tilt and pitch (kinds 10 to 12) go from 0..1 to -1..1, so 0.75 is stored as 0.5. A
    // wheel slot goes from counting from 1 to counting from 0, so 3 is stored as 2 and anything up
    // to 1 as 0. A blade limit that is not above 0 stores 0. Kinds without a rule pass as they
    // are.
    float stored = value;
    if (entry.group == MechanicalComponents::Group::Axis && kind >= 10 && kind <= 12)
        stored = Clamp(value * 2.0f - 1.0f, -1.0f, 1.0f);
    else if (kind == WheelSlotKind)
        stored = Clamp(value - 1.0f, 0.0f, MechanicalComponents::MaximumWheelPosition);
    else if (entry.group == MechanicalComponents::Group::Blade && entry.fraction)
        stored = Clamp(value, 0.0f, parameters.MaxBladeInsertion > 0.0f ? parameters.MaxBladeInsertion : 0.0f);
    else if (entry.fraction)
        stored = Clamp(value, 0.0f, 1.0f);
    // Tested on the mapped value, so what the parameters' limits made of it is covered too. On
    // false, out keeps what it held.
    if (!IsFinite(stored))
        return false;
    out = stored;
    return true;
}

// Stores a value as commanded and current; true when it changed, in which case the old one is kept to go back to.
bool Store(MechanicalComponents::Value& value, float stored)
{
    // A repeated command must not get past this test: after 0.2 and then 0.8, a second 0.8 would
    // overwrite the previous 0.2 with 0.8 and a release would have nothing to go back to. Current
    // is compared as well, so that a value still on its way is brought to its command at once.
    if (value.Commanded == stored && value.Current == stored)
        return false;
    value.Previous = value.Commanded;
    value.Commanded = stored;
    value.Current = stored;
    return true;
}

// Goes back a single step. Previous stays as it is, so a second restore in a row finds nothing to
// change and returns false.
bool Restore(MechanicalComponents::Value& value)
{
    if (value.Commanded == value.Previous && value.Current == value.Previous)
        return false;
    value.Commanded = value.Previous;
    value.Current = value.Previous;
    return true;
}

// The same for a value that moves in time: only the command changes, and the current value sets off toward it. A
// command equal to the one on its way changes nothing.
bool StoreTimed(MechanicalComponents::Value& value, float stored)
{
    // Current is left out of the comparison, since it differs from the command during the whole
    // travel; comparing it would make a repeated command lose the previous one.
    if (value.Commanded == stored)
        return false;
    value.Previous = value.Commanded;
    value.Commanded = stored;
    return true;
}

// Current keeps its place, and the following steps of Advance bring it back at the element's own
// speed.
bool RestoreTimed(MechanicalComponents::Value& value)
{
    if (value.Commanded == value.Previous)
        return false;
    value.Commanded = value.Previous;
    return true;
}

// Exact equality is enough because the steps hand back the target itself once it is within reach,
// rather than a sum that comes close to it.
bool AtRest(const MechanicalComponents::Value& value)
{
    return value.Current == value.Commanded;
}

// --- The laws of motion.

// One tick of the mechanical thread, in seconds: the shortest flash that every pass sees.
constexpr float TickSeconds = 1.0f / 60.0f;
// A thermal lamp is there when it is this close to its command.
constexpr float ThermalSettle = 1.0f / 4096.0f;
// The filament's colour temperature goes with this power of its light.
constexpr float FilamentExponent = 0.12f;
// Stands for a move that takes no time. It must not be multiplied by a time of 0: the product is
// NaN, and Toward answers a NaN step with the target.
constexpr float Infinite = std::numeric_limits<float>::infinity();

// Seconds from an element's stamp to a time, taking the stamp up to it. Nothing when the time is not after the
// stamp (a frozen clock, or a command stamped after the pass read its time); a clock that went back by more than a
// second is taken up from where it stands.
float Elapsed(MechanicalComponents::Stamp& stamp, std::uint32_t time)
{
    // The unsigned difference read as signed survives the wrap of the millisecond counter: from
    // 4294967290 to 10 is 16 ms, which gives 0.016 s.
    const auto difference = static_cast<std::int32_t>(time - stamp.Since);
    if (difference <= 0)
    {
        // Without this, an element would stand still until the clock had caught up with its old
        // stamp. A smaller step back leaves the stamp alone, so the same stretch of time is not
        // counted twice.
        if (difference < -1000)
            stamp.Since = time;
        return 0.0f;
    }
    stamp.Since = time;
    return static_cast<float>(difference) * 0.001f;
}

// False for NaN and infinity as well as for 0 and below, which makes it the test before a division
// by a parameter.
bool IsPositive(float value)
{
    return value > 0.0f && IsFinite(value);
}

// Units a second at which a travel of range units takes the time; infinite (at once) for a time that is not a
// positive number.
float TravelSpeed(float range, float seconds)
{
    // A travel of 2 units in 4 seconds gives 0.5 units a second.
    return IsPositive(seconds) ? range / seconds : Infinite;
}

// Units a second of a turning rate r (-1 to 1): a range per slowest time at the slowest, per fastest time at the
// fastest; 0 when the fastest time is not a positive number.
float RateSpeed(float range, float fastest, float slowest, float rate)
{
    // With a range of 2, a fastest time of 2 s and a slowest of 10 s, the ends are 0.5 and 0.1
    // ranges a second; a rate of 0.5 gives 2 * (0.1 + 0.4 * 0.5) = 0.6 units a second. The sign of
    // the rate is dropped here and put back by the callers. A rate of 0 would still give the
    // slowest speed, so callers stop before they get here.
    if (!IsPositive(fastest) || !IsFinite(rate))
        return 0.0f;
    const float fast = 1.0f / fastest;
    // A slowest time that is missing or shorter than the fastest makes the speed the same at any
    // rate.
    const float slow = IsPositive(slowest) && slowest >= fastest ? 1.0f / slowest : fast;
    const float speed = range * (slow + (fast - slow) * std::min(std::fabs(rate), 1.0f));
    return IsFinite(speed) ? speed : 0.0f;
}

// One step of at most step toward a target; the target itself when it lies within the step.
float Toward(float current, float target, float step)
{
    const float way = target - current;
    // Written as a negated comparison so that a NaN on either side ends at the target instead of
    // spreading into the current value. From 0 to 1 in steps of 0.3 the values are 0.3, 0.6, 0.9
    // and then 1 exactly.
    if (!(std::fabs(way) > step))
        return target;
    return current + std::copysign(step, way);
}

// A value wrapped into low .. low + cycle.
float Wrap(float value, float low, float cycle)
{
    // With low 0 and a cycle of 6, -0.5 becomes 5.5 and 7.5 becomes 1.5. The cycle must be above
    // 0; callers see to that.
    float wrapped = value - cycle * std::floor((value - low) / cycle);
    // Rounding can land exactly on the upper end: a tiny negative value plus 6 is 6 in float. That
    // end is the same place as low, and the range excludes it.
    if (wrapped >= low + cycle)
        wrapped -= cycle;
    return wrapped < low ? low : wrapped;
}

// One step toward a target the shorter way round a cycle, wrapped into low .. low + cycle.
float TowardAround(float current, float target, float step, float low, float cycle)
{
    // The remainder lies between minus half and plus half a cycle. From 0.5 to 5.5 on a cycle of 6
    // it is -1, not 5, so the step goes down through 0. The target is returned as given and must
    // therefore already lie within the cycle.
    const float way = std::remainder(target - current, cycle);
    if (!(std::fabs(way) > step))
        return target;
    return Wrap(current + std::copysign(step, way), low, cycle);
}

// The turn of an endless axis block in axis units; 0 for a block that is not endless or has no way round.
float EndlessTurn(const MechanicalParameters::AxisParameters::Block& block)
{
    if (!block.Mode47)
        return 0.0f;
    // An axis spans 2 units, from -1 to 1, so a scale of 0.5 makes one full turn 1 unit long. A
    // turn above 2 would not fit into the span and counts as not endless.
    const float turn = 2.0f * block.TurnScale;
    return IsPositive(turn) && turn <= 2.0f ? turn : 0.0f;
}

// An endless axis value wrapped into -1..1.
float WrapAxis(float value, float turn)
{
    // Moves a value that has left the span back by whole turns, just as many as needed: with a
    // turn of 1.5, 1.2 becomes -0.3. Values inside stay where they are, even where a shorter turn
    // gives the same direction twice. The turn must be above 0.
    if (value > 1.0f)
        value -= turn * std::ceil((value - 1.0f) / turn);
    else if (value < -1.0f)
        value += turn * std::ceil((-1.0f - value) / turn);
    // Takes off what rounding may leave beyond the ends.
    return Clamp(value, -1.0f, 1.0f);
}

// The timing of an element; the defaults for one past the parameters' records.
const MechanicalParameters::AxisParameters& AxisOf(const MechanicalParameters& parameters, std::size_t index)
{
    // Static because the function returns a reference, which has to outlive the call.
    static const MechanicalParameters::AxisParameters none;
    return index < parameters.Axes.size() ? parameters.Axes[index] : none;
}

const MechanicalParameters::WheelParameters& WheelOf(const MechanicalParameters& parameters, std::size_t index)
{
    static const MechanicalParameters::WheelParameters none;
    return index < parameters.Wheels.size() ? parameters.Wheels[index] : none;
}

// Describes one of the three travelling values of an axis. A rate slot of -1 and a null block mark
// a value that cannot turn endlessly. The block points into the parameters, so a lane must not be
// kept longer than they are.
struct AxisLane
{
    int slot;
    int rateSlot;
    const MechanicalParameters::AxisParameters::Block* block;
    float minTime;
};

// Pan, tilt and pitch of an axis, with the blocks that time them.
void AxisLanes(const MechanicalParameters::AxisParameters& parameters, AxisLane (&lanes)[3])
{
    // The lane number is also the index into the axis's Turning flags: 0 for pan and 1 for tilt,
    // the same numbers that Apply derives from kinds 14 and 16.
    lanes[0] = AxisLane{PanSlot, PanRateSlot, &parameters.Pan, parameters.Pan.MinTime};
    lanes[1] = AxisLane{TiltSlot, TiltRateSlot, &parameters.Tilt, parameters.Tilt.MinTime};
    lanes[2] = AxisLane{PitchSlot, -1, nullptr, parameters.PitchMinTime};
}

// The turning speed of a lane in units a second, signed; 0 when it does not turn.
float TurnSpeed(const MechanicalComponents::Axis& axis, int set, int lane, const AxisLane& timing)
{
    // The lane is tested first because pitch has neither a Turning flag nor a block to read.
    if (lane > 1 || !axis.Turning[set][lane] || EndlessTurn(*timing.block) == 0.0f)
        return 0.0f;
    const float rate = axis.Values[set][timing.rateSlot].Commanded;
    // Rate 0 means standing still and has to be caught here, as RateSpeed would answer with the
    // slowest speed.
    if (!(rate != 0.0f))
        return 0.0f;
    return std::copysign(RateSpeed(2.0f, timing.block->MinTime, timing.block->MaxTime, rate), rate);
}

// Decides two things: whether AdvanceAxes may skip the set, and whether a new command has to
// restart its clock. A turning lane is not at rest even when its position equals the command.
bool AxisSetAtRest(const MechanicalComponents::Axis& axis, int set, const MechanicalParameters::AxisParameters& parameters)
{
    AxisLane lanes[3];
    AxisLanes(parameters, lanes);
    for (int lane = 0; lane < 3; ++lane)
    {
        if (!AtRest(axis.Values[set][lanes[lane].slot]) || TurnSpeed(axis, set, lane, lanes[lane]) != 0.0f)
            return false;
    }
    return true;
}

// Moves one value set of an axis by dt seconds; true when a value moved. still is set when one has not arrived or
// keeps turning.
bool StepAxisSet(MechanicalComponents::Axis& axis, int set, const MechanicalParameters::AxisParameters& parameters,
                 float dt, bool& still)
{
    AxisLane lanes[3];
    AxisLanes(parameters, lanes);
    bool moved = false;
    for (int lane = 0; lane < 3; ++lane)
    {
        const AxisLane& timing = lanes[lane];
        MechanicalComponents::Value& value = axis.Values[set][timing.slot];
        const float turn = timing.block ? EndlessTurn(*timing.block) : 0.0f;
        const float turning = TurnSpeed(axis, set, lane, timing);
        float next = value.Current;
        // Turning outranks the commanded position. The command is kept meanwhile, and once the
        // turning stops the axis travels to it from wherever it stands.
        if (turning != 0.0f)
        {
            // Set even when no time has passed, since otherwise Advance would clear Moving and the
            // rotation would end.
            still = true;
            if (dt > 0.0f)
                next = WrapAxis(value.Current + turning * dt, turn);
        }
        else if (!AtRest(value))
        {
            // Without elapsed time nothing may move: an infinite speed times 0 is NaN, and the
            // value would jump to its target.
            if (dt > 0.0f)
            {
                // The minimum time is for the whole span of 2 units. At 4 s and a tick of 1/60 s a
                // step is about 0.0083.
                const float step = TravelSpeed(2.0f, timing.minTime) * dt;
                // An endless axis may pass over its end if that way is shorter; any other has to
                // travel back through its span.
                next = turn > 0.0f ? TowardAround(value.Current, value.Commanded, step, -1.0f, turn)
                                   : Toward(value.Current, value.Commanded, step);
                if (turn > 0.0f && next != value.Commanded)
                    next = WrapAxis(next, turn);
            }
            if (next != value.Commanded)
                still = true;
        }
        // A step that is not finite is dropped, so the value stays at its last good position.
        if (next != value.Current && IsFinite(next))
        {
            value.Current = next;
            moved = true;
        }
    }
    return moved;
}

// Where a wheel's slot position goes: whole slots below the count on a slotted wheel that is not continuous, a
// position round the slots on a continuous one, the command as it is on any other.
float WheelTarget(const MechanicalParameters::WheelParameters& wheel, float commanded)
{
    // On a wheel of 6 slots, a command of 7.5 becomes 1.5 when the wheel is continuous, while a
    // slotted one turns 2.4 into 2 and 9 into 5. The stored command is not altered, so at rest a
    // wheel's current position can differ from it.
    const float slots = static_cast<float>(wheel.SlotCount);
    if (wheel.Continuous && wheel.SlotCount > 0)
        return Wrap(commanded, 0.0f, slots);
    if (wheel.Slotted)
    {
        const float slot = std::round(commanded);
        return wheel.SlotCount > 0 ? std::min(slot, slots - 1.0f) : slot;
    }
    return commanded;
}

// At least 1, so that a wheel without a slot count still has a travel speed above 0 and can
// arrive.
float WheelSlots(const MechanicalParameters::WheelParameters& wheel)
{
    return static_cast<float>(std::max<std::uint8_t>(wheel.SlotCount, 1));
}

// A wheel's spin in slots a second, signed; 0 when it does not spin.
float SpinSpeed(const MechanicalComponents::Wheel& wheel, const MechanicalParameters::WheelParameters& parameters)
{
    // The slot count has to be above 0 because the spinning position is wrapped round it.
    if (wheel.Mode != MechanicalCommand::ContinuousRotation || parameters.SlotCount == 0)
        return 0.0f;
    // The value sent with the mode command is itself the spin rate. With 6 slots and a fastest
    // time of 2 s, rate 1 gives 3 slots a second and rate -1 the same backward.
    const float rate = wheel.Values[WheelModeSlot].Commanded;
    if (!(rate != 0.0f))
        return 0.0f;
    return std::copysign(RateSpeed(WheelSlots(parameters), parameters.MinTime, parameters.MaxTime, rate), rate);
}

// Compares the position with the wheel's target rather than with the raw command. With the plain
// test, a slotted wheel commanded to 2.4 would stand at 2 and count as moving for ever.
bool WheelAtRest(const MechanicalComponents::Wheel& wheel, const MechanicalParameters::WheelParameters& parameters)
{
    const MechanicalComponents::Value& position = wheel.Values[WheelSlotSlot];
    return position.Current == WheelTarget(parameters, position.Commanded) && SpinSpeed(wheel, parameters) == 0.0f &&
           AtRest(wheel.Values[WheelRotationSlot]);
}

// Moves the slot position and the rotation of the wheel independently in the same step. As for an
// axis, still becomes true while something has not arrived, and the result tells whether a value
// changed.
bool StepWheel(MechanicalComponents::Wheel& wheel, const MechanicalParameters::WheelParameters& parameters, float dt,
               bool& still)
{
    bool moved = false;
    MechanicalComponents::Value& position = wheel.Values[WheelSlotSlot];
    const float slots = static_cast<float>(parameters.SlotCount);
    const float spin = SpinSpeed(wheel, parameters);
    const float target = WheelTarget(parameters, position.Commanded);
    float next = position.Current;
    // Spinning ignores the commanded slot; the wheel travels there after the spin has ended.
    if (spin != 0.0f)
    {
        still = true;
        if (dt > 0.0f)
            next = Wrap(position.Current + spin * dt, 0.0f, slots);
    }
    else if (position.Current != target)
    {
        if (dt > 0.0f)
        {
            // The minimum time is for one whole round of the slots, not for a step from one slot
            // to the next.
            const float step = TravelSpeed(WheelSlots(parameters), parameters.MinTime) * dt;
            next = parameters.Continuous && parameters.SlotCount > 0
                       ? TowardAround(position.Current, target, step, 0.0f, slots)
                       : Toward(position.Current, target, step);
        }
        if (next != target)
            still = true;
    }
    if (next != position.Current && IsFinite(next))
    {
        position.Current = next;
        moved = true;
    }
    // The rotation covers 360 degrees in the minimum frame time. It goes straight to its command,
    // not the shorter way round: from 350 to 10 it runs back through 180.
    MechanicalComponents::Value& rotation = wheel.Values[WheelRotationSlot];
    if (!AtRest(rotation))
    {
        float angle = rotation.Current;
        if (dt > 0.0f)
            angle = Toward(rotation.Current, rotation.Commanded, TravelSpeed(360.0f, parameters.MinFrameTime) * dt);
        if (angle != rotation.Commanded)
            still = true;
        if (angle != rotation.Current && IsFinite(angle))
        {
            rotation.Current = angle;
            moved = true;
        }
    }
    return moved;
}

// How long a strobe's flash lasts at a frequency, in seconds.
float FlashSeconds(const MechanicalParameters& parameters, float frequency)
{
    // With 1 to 21 Hz and durations from 10 down to 2, a strobe at 11 Hz has share 0.5 and a
    // duration of (10 - 8 * 0.5) / 100 = 0.06 s. Half its period is 0.045 s, so the cap below
    // shortens the flash to that. Without a positive span of frequencies the share is 0 and the
    // longest duration applies.
    const float span = parameters.MaxStrobeFrequency - parameters.MinStrobeFrequency;
    const float share = IsPositive(span) ? Clamp((frequency - parameters.MinStrobeFrequency) / span, 0.0f, 1.0f) : 0.0f;
    float seconds =
        (parameters.MaxStrobeDuration + (parameters.MinStrobeDuration - parameters.MaxStrobeDuration) * share) / 100.0f;
    if (!IsPositive(seconds))
        seconds = TickSeconds;
    // The cap at half a period comes last and wins over the one-tick minimum, so above 30 Hz a
    // flash is shorter than a tick. The frequency must be above 0, which StrobeClosure tests
    // before it calls.
    return std::min(std::max(seconds, TickSeconds), 0.5f / frequency);
}

// The closure of a strobing shutter at a time: open during the flash at the start of each period.
float StrobeClosure(const MechanicalComponents::Emitter& emitter, std::uint32_t time,
                    const MechanicalParameters& parameters)
{
    // Without a usable frequency there is no period to divide, and the shutter counts as open.
    const float frequency = emitter.StrobeFrequency;
    if (!IsPositive(frequency))
        return 0.0f;
    const float phase = emitter.GetStrobePhase(time);
    // Duration times frequency is the open share of a period: 0.045 s at 11 Hz is about 0.5, so
    // phase 0.3 is open (0) and phase 0.7 closed (1).
    return phase < FlashSeconds(parameters, frequency) * frequency ? 0.0f : 1.0f;
}

// The filament's time constant for its watts.
float ThermalLag(float watts)
{
    // 1000 W gives 0.1 s, 250 W gives 0.05 s, and 40 W or less the minimum of 0.02 s. The result
    // is never 0, which matters because AdvanceCells divides by it.
    if (!IsPositive(watts))
        return 0.02f;
    return Clamp(0.1f * std::sqrt(watts / 1000.0f), 0.02f, 1.0f);
}

// A new frequency, with the phase carried over from the old one.
void SetStrobeFrequency(MechanicalComponents::Emitter& emitter, float frequency, std::uint32_t time)
{
    // The phase has to be taken before the frequency is replaced. A strobe at 2 Hz stands at phase
    // 0.4 after 0.2 s; with 10 Hz applied to the same elapsed time it would jump to 0.
    if (emitter.StrobeMode != 0)
    {
        emitter.StrobePhase = emitter.GetStrobePhase(time);
        emitter.StrobeTime = time;
    }
    emitter.StrobeFrequency = frequency;
}

void SetShutterMode(MechanicalComponents::Emitter& emitter, MechanicalCommand::Mode mode, std::uint32_t time)
{
    // Read before StrobeMode is overwritten below. It separates a strobe that begins, which starts
    // at phase 0, from one that was already running and keeps its phase.
    const bool wasStrobing = emitter.StrobeMode != 0;
    emitter.ShutterMode = mode;
    emitter.StrobeMode =
        mode == MechanicalCommand::ShutterStrobe ? std::uint32_t{MechanicalCommand::ShutterStrobe} : 0u;
    // A strobe starts open, in line with the flash at phase 0; from then on AdvanceCells sets the
    // position.
    emitter.ShutterPosition = mode == MechanicalCommand::ShutterClose ? 1.0f : 0.0f;
    if (!wasStrobing && emitter.StrobeMode != 0)
    {
        // A strobe starts with a flash.
        emitter.StrobePhase = 0.0f;
        emitter.StrobeTime = time;
    }
}

// ApplyShutter turns a shutter command with another mode away before anything is stored.
bool IsShutterMode(MechanicalCommand::Mode mode)
{
    return mode == MechanicalCommand::ShutterClose || mode == MechanicalCommand::ShutterOpen ||
           mode == MechanicalCommand::ShutterStrobe;
}

// The 0-based elements first..last of a command, clipped to a count; empty when first > last.
struct Range
{
    // These defaults are the empty range. It needs first above last, because 0 to 0 is already a
    // range of one element.
    std::uint32_t first = 1;
    std::uint32_t last = 0;
    bool Empty() const { return first > last; }
};

// Commands count elements from 1 and include the last one. On 6 cells, 3 to 9 becomes indices 2 to
// 5. A first cell of 0 counts as 1, and a count of 0 gives the empty range, so the subtractions
// below cannot go under 0.
Range ElementRange(const FixtureControllerCommand& command, std::size_t count)
{
    Range range;
    const std::uint32_t first = std::max<std::uint32_t>(command.FirstCell, 1);
    const std::uint32_t last = std::min<std::uint32_t>(command.LastCell, static_cast<std::uint32_t>(count));
    if (first > last)
        return range;
    range.first = first - 1;
    range.last = last - 1;
    return range;
}

// Previous is set too, so that a release before the first command goes back to the neutral value.
void Neutral(MechanicalComponents::Value& value, float neutral)
{
    value.Commanded = value.Current = value.Previous = neutral;
}

// The two intensities start at 1 because they multiply the light: a dimmer or a hue then shows at
// full strength without an intensity command. A minimum frequency that is not finite is replaced
// by 0, which StrobeClosure reads as open.
MechanicalComponents::Emitter NeutralEmitter(const MechanicalParameters& parameters)
{
    MechanicalComponents::Emitter emitter;
    emitter.StrobeFrequency = IsFinite(parameters.MinStrobeFrequency) ? parameters.MinStrobeFrequency : 0.0f;
    Neutral(emitter.Values[IntensitySlot], 1.0f);
    Neutral(emitter.Values[HsiIntensitySlot], 1.0f);
    return emitter;
}

MechanicalComponents::Cell NeutralCell(const MechanicalParameters& parameters)
{
    MechanicalComponents::Cell cell;
    cell.Emitters[0] = NeutralEmitter(parameters);
    cell.Emitters[1] = NeutralEmitter(parameters);
    return cell;
}

// Sizes a list of the state like one of the components and fills each entry from its element. A list empty on
// both sides (most fixtures have no wheels, axes or channels) costs a test.
template <typename Out, typename In, typename Fill>
void EvaluateList(std::vector<Out>& out, const std::vector<In>& in, Fill&& fill)
{
    // Skips the work when there is nothing on either side. If just the output has entries left,
    // from an earlier set of parameters, the resize below removes them.
    if (in.empty() && out.empty())
        return;
    // Existing entries keep their contents, so fill has to write the fields that are to be
    // current. Resizing to the same length allocates nothing.
    out.resize(in.size());
    Out* target = out.data();
    for (const In& element : in)
        fill(*target++, element);
}

// Mixing models and the models that mix alike.
constexpr std::int32_t ColorTemperatureModel = MechanicalCommand::ColorTemperature;
constexpr std::int32_t SharesModel = MechanicalCommand::Subtractive;
constexpr std::int32_t HueModel = MechanicalCommand::HueSaturation;

// Reduces a cell's model number to the four ways CellColour can mix. A number without a case, 80
// included, mixes by emitter levels.
std::int32_t MixingModelOf(std::int32_t model)
{
    switch (model)
    {
    case 81:
    case 86:
        return ColorTemperatureModel;
    case 82:
    case 84:
        return SharesModel;
    case 83:
    case 85:
        return HueModel;
    default:
        return MechanicalCommand::EmitterMix;
    }
}

using Core::Types::AcesCgColor;

// With nine emitters this is 511, bits 0 to 8. Bits above that are dropped, so the loops over a
// mask cannot index past the levels of the last emitter.
constexpr std::uint16_t EmitterBits = (1u << MechanicalColorimetry::EmitterCount) - 1;

// The emitters a light source has; the white alone when the mask names none of them.
std::uint16_t EmittersOf(const MechanicalColorimetry& colorimetry)
{
    // Does not return 0: bit 0, the white, stands in for an empty mask. Resize depends on this
    // when it looks for cells that have the white alone.
    const std::uint16_t emitters = colorimetry.GetEmitterMask() & EmitterBits;
    return emitters != 0 ? emitters : 1;
}

void AddScaled(AcesCgColor& sum, const AcesCgColor& colour, float scale)
{
    sum.red += colour.red * scale;
    sum.green += colour.green * scale;
    sum.blue += colour.blue * scale;
}

AcesCgColor Scaled(const AcesCgColor& colour, float scale)
{
    return AcesCgColor{colour.red * scale, colour.green * scale, colour.blue * scale};
}

// The mix of levels in emitter order over the masked emitters.
AcesCgColor Mix(const MechanicalColorimetry& colorimetry, std::uint16_t emitters, const float* levels)
{
    AcesCgColor sum{};
    // Each round clears the lowest bit that is set, so a mask with bits 1 and 4 takes two rounds
    // and visits emitters 1 and 4.
    for (std::uint32_t bits = emitters; bits != 0; bits &= bits - 1)
    {
        const auto emitter = static_cast<std::uint32_t>(std::countr_zero(bits));
        if (levels[emitter] != 0.0f)
            AddScaled(sum, colorimetry.GetEmitterColor(emitter), levels[emitter]);
    }
    return sum;
}

// The masked emitters mixed to a chromaticity; false when no masked emitter gives light.
bool SolveMix(const MechanicalColorimetry& colorimetry, const Core::Types::XyyColor& colour, std::uint16_t emitters,
              AcesCgColor& out)
{
    // The solver scales its levels so that the largest is 1, so the result carries the
    // chromaticity at the brightest the emitters can give. The brightness of the colour asked for
    // is lost; intensity is applied later by Evaluate.
    float levels[MechanicalColorimetry::EmitterCount];
    if (!colorimetry.SolveEmitterLevels(colour, emitters, levels))
        return false;
    out = Mix(colorimetry, emitters, levels);
    return true;
}

// Falls back from the command to the lamp's own temperature and then to 6500 K, so the result is
// above 0 and finite. SolveHue passes 0 on purpose, to get the lamp's own.
float KelvinOf(float commanded, const MechanicalColorimetry& colorimetry)
{
    if (IsFinite(commanded) && commanded > 0.0f)
        return commanded;
    const float own = colorimetry.GetColorTemperature();
    return IsFinite(own) && own > 0.0f ? own : 6500.0f;
}

// When no masked emitter can give light, the lamp's white stands in, which may itself be black.
AcesCgColor SolveTemperature(const MechanicalColorimetry& colorimetry, float kelvin, std::uint16_t emitters)
{
    AcesCgColor mixed;
    if (SolveMix(colorimetry, Core::Types::Colorimetry::ColorTemperatureToChromaticity(kelvin), emitters, mixed))
        return mixed;
    return colorimetry.GetWhite();
}

// Takes hue and saturation from 0 to 1, a hue of 0.5 being 180 degrees. The full-value RGB is read
// as ACEScg and turned into a chromaticity, brought into the gamut, and mixed from the emitters.
AcesCgColor SolveHue(const MechanicalColorimetry& colorimetry, float hue, float saturation, std::uint16_t emitters)
{
    using Core::Types::Colorimetry;
    AcesCgColor rgb;
    Core::Types::Color::HSVToRGB(hue * 360.0f, saturation, 1.0f, rgb.red, rgb.green, rgb.blue);
    const Core::Types::Composite::Vector3f xyz = Colorimetry::AcesCgToXYZ(rgb);
    const float sum = xyz.x + xyz.y + xyz.z;
    // The sum and Y are divisors below, so a colour without light ends here as black.
    if (!(sum > 0.0f) || !(xyz.y > 0.0f))
        return AcesCgColor{};
    Core::Types::XyyColor colour{xyz.x / sum, xyz.y / sum, xyz.y};
    // Clipping moves the colour toward the lamp's white and so gives up saturation first; leaving
    // it to the least-squares fit could pull it another way.
    if (!colorimetry.ContainsChromaticity(colour.x, colour.y))
        colour = colorimetry.ClipToGamut(colour, KelvinOf(0.0f, colorimetry));
    AcesCgColor mixed;
    if (SolveMix(colorimetry, colour, emitters, mixed))
        return mixed;
    // No emitter to mix it from: the colour itself, as bright as the white.
    const float white = colorimetry.GetEmitterXYZ(0).y;
    // Dividing by the colour's own Y and multiplying by the white's gives it the luminance of the
    // white. Without a white there is nothing to measure against, and the result is black.
    return white > 0.0f ? Scaled(rgb, white / xyz.y) : AcesCgColor{};
}

// The white of a thermal lamp at a level: the lamp's own white, its chromaticity moved along the Planckian locus
// from the lamp's colour temperature to the filament's. Kept on the cell for the level it was worked out for.
[[gnu::noinline]] const AcesCgColor& ThermalWhite(const MechanicalComponents::Cell& cell, float level)
{
    // The cache is written through a const cell, so Evaluate changes it although it is const. Two
    // threads evaluating the same components at once need a lock around the calls.
    MechanicalComponents::Glow& glow = cell.Warm;
    if (glow.Level == level)
        return glow.White;
    using Core::Types::Colorimetry;
    // The lamp's unshifted white is set first and stays in place if a condition below fails. At
    // level 0 the temperature is 0 and no shift is worked out; the light is scaled by 0 anyway.
    glow.Level = level;
    glow.White = cell.Lit.White;
    glow.Kelvin = MechanicalComponents::GetThermalKelvin(cell.Lit.Kelvin, level);
    if (glow.Kelvin > 0.0f && cell.Model.Colorimetry)
    {
        const Core::Types::Composite::Vector3f white = cell.Model.Colorimetry->GetEmitterXYZ(0);
        const float sum = white.x + white.y + white.z;
        if (sum > 0.0f && white.y > 0.0f)
        {
            // The difference between two points of the locus is added to the lamp's own
            // chromaticity, instead of taking the warm point itself. A lamp whose white lies
            // beside the locus thus keeps that offset, and at full level the shift is 0.
            const Core::Types::XyyColor full = Colorimetry::ColorTemperatureToChromaticity(cell.Lit.Kelvin);
            const Core::Types::XyyColor warm = Colorimetry::ColorTemperatureToChromaticity(glow.Kelvin);
            // Y stays that of the full white, because the dimming is done by the level that
            // Evaluate multiplies in.
            const Core::Types::XyyColor shifted{white.x / sum + warm.x - full.x, white.y / sum + warm.y - full.y,
                                                white.y};
            const Core::Types::Composite::Vector3f xyz = XyyToXYZ(shifted);
            const AcesCgColor colour = Colorimetry::XYZToAcesCg(xyz);
            // A shift may lead to a chromaticity without a valid colour, for which XyyToXYZ
            // returns black; the unshifted white is then kept.
            if (IsFinite(colour.red) && IsFinite(colour.green) && IsFinite(colour.blue) && xyz.y > 0.0f)
                glow.White = colour;
        }
    }
    return glow.White;
}

// A cell's light at intensity 1 by its mixing model, and the intensity that scales it. Out of line: most cells are
// plain lamps, whose evaluation then needs no room for this.
[[gnu::noinline]] AcesCgColor CellColour(const MechanicalComponents::Cell& cell,
                                         const MechanicalColorimetry& colorimetry, std::int32_t model,
                                         std::uint16_t emitters, float& intensity)
{
    // Reads the first emitter set; values stored for the second do not enter the light.
    const MechanicalComponents::Value* values = cell.Emitters[0].Values;
    intensity = values[IntensitySlot].Current;
    // Keeps the last solved colour under the two numbers it depends on, as solving is much dearer
    // than comparing. Model, emitters and colorimetry are not part of the key, which works because
    // Resize sets them and clears this cache at the same time. Solved is needed so that an empty
    // cache cannot match by chance.
    auto solved = [&](float first, float second, auto&& solve) {
        MechanicalComponents::SolvedMix& cache = cell.Mix;
        if (!cache.Solved || cache.First != first || cache.Second != second)
        {
            cache.Colour = solve();
            cache.Solved = true;
            cache.First = first;
            cache.Second = second;
        }
        return cache.Colour;
    };
    switch (model)
    {
    case ColorTemperatureModel: {
        // The key is the resolved temperature, so a command of 0 and one equal to the lamp's own
        // share the same result.
        const float kelvin = KelvinOf(values[KelvinSlot].Current, colorimetry);
        return solved(kelvin, 0.0f, [&] { return SolveTemperature(colorimetry, kelvin, emitters); });
    }
    case SharesModel: {
        // Adds up the three gamut primaries weighted by their shares; with the three at 1 the sum
        // is the balanced white. This takes a few multiplications, so it bypasses the cache.
        AcesCgColor sum{};
        for (std::uint32_t corner = 0; corner < 3; ++corner)
            AddScaled(sum, colorimetry.GetGamutPrimaryColor(corner), values[FirstShareSlot + corner].Current);
        return sum;
    }
    case HueModel: {
        // This model has an intensity of its own and ignores the general one read above.
        intensity = values[HsiIntensitySlot].Current;
        const float hue = values[HueSlot].Current;
        const float saturation = values[SaturationSlot].Current;
        return solved(hue, saturation, [&] { return SolveHue(colorimetry, hue, saturation, emitters); });
    }
    default: {
        // Only the masked emitters, most often the white alone.
        AcesCgColor sum{};
        for (std::uint32_t bits = emitters; bits != 0; bits &= bits - 1)
        {
            const auto emitter = static_cast<std::uint32_t>(std::countr_zero(bits));
            // The dimmer serves as the level of the white emitter here. The other models do not
            // read it, so their brightness comes from their intensity or shares.
            const float level =
                emitter == 0 ? values[DimmerSlot].Current : values[FirstEmitterLevelSlot + emitter - 1].Current;
            if (level != 0.0f)
                AddScaled(sum, colorimetry.GetEmitterColor(emitter), level);
        }
        return sum;
    }
    }
}
} // namespace

float MechanicalComponents::Emitter::GetStrobePhase(std::uint32_t time) const
{
    // A shutter that is not strobing has no running phase; the stored one is returned as it
    // stands.
    if (StrobeMode == 0)
        return StrobePhase;
    // The unsigned difference holds across a wrap of the clock. Double keeps the fraction exact
    // enough after a long run: phase 0.25 at 10 Hz after 130 ms is 1.55, so the result is 0.55.
    const double elapsed = static_cast<double>(static_cast<std::uint32_t>(time - StrobeTime)) / 1000.0;
    const double phase = static_cast<double>(StrobePhase) + elapsed * static_cast<double>(StrobeFrequency);
    const double fraction = phase - std::floor(phase);
    return std::isfinite(fraction) ? static_cast<float>(fraction) : 0.0f;
}

float MechanicalComponents::GetThermalKelvin(float nominal, float level)
{
    if (!IsPositive(nominal))
        return 0.0f;
    // A level of 0.5 gives a factor of about 0.92, so a lamp of 3200 K glows at about 2945 K. A
    // level that is not finite counts as 0, and level 0 gives 0 K.
    const float share = IsFinite(level) ? Clamp(level, 0.0f, 1.0f) : 0.0f;
    return nominal * std::pow(share, FilamentExponent);
}

// Switching the timing off finishes the moves on their way at once, since without timed steps
// nothing would complete them. Switching it on sets Moving, so the next Advance looks through the
// elements and clears it again if they rest.
void MechanicalComponents::SetTimed(bool timed)
{
    if (motion.Timed == timed)
        return;
    motion.Timed = timed;
    if (!timed)
        Settle();
    motion.Moving = timed;
}

void MechanicalComponents::Settle()
{
    for (Axis& axis : axes)
    {
        for (auto& set : axis.Values)
        {
            // These are the slots that StoreTimed lets lag behind; the others got their current
            // value together with the command. Both value sets of an axis can travel.
            for (const int slot : {PanSlot, TiltSlot, PitchSlot})
                set[slot].Current = set[slot].Commanded;
        }
    }
    for (Wheel& wheel : wheels)
    {
        for (const int slot : {WheelSlotSlot, WheelRotationSlot})
            wheel.Values[slot].Current = wheel.Values[slot].Commanded;
    }
    for (Cell& cell : cells)
    {
        // Of a cell, just the dimmer and intensity of the first emitter set can lag, so the second
        // needs nothing.
        Value* values = cell.Emitters[0].Values;
        values[DimmerSlot].Current = values[DimmerSlot].Commanded;
        values[IntensitySlot].Current = values[IntensitySlot].Commanded;
    }
}

bool MechanicalComponents::Advance(std::uint32_t time, const MechanicalParameters& parameters)
{
    // The first call merely starts the timing and moves nothing, because there is no earlier step
    // to measure from.
    if (!motion.Timed)
    {
        // The first step: from here on commands move in time.
        motion.Timed = true;
        motion.Last = time;
        return false;
    }
    // Makes a pass over a resting fixture cost a test. In return, code that sets something going
    // must set Moving, or the element stays where it is.
    if (!motion.Moving)
        return false;
    motion.Last = time;
    // Despite its name, true means that something is still on its way. The three calls below can
    // set it but do not clear it.
    bool still = false;
    // In the lines that follow, the call stands to the left of the || so that it always runs; the
    // other way round, a moving axis would keep the wheels and cells from stepping.
    bool moved = AdvanceAxes(time, parameters, still);
    moved = AdvanceWheels(time, parameters, still) || moved;
    moved = AdvanceCells(time, parameters, still) || moved;
    motion.Moving = still;
    return moved;
}

bool MechanicalComponents::AdvanceAxes(std::uint32_t time, const MechanicalParameters& parameters, bool& still)
{
    bool moved = false;
    for (std::size_t index = 0; index < axes.size(); ++index)
    {
        Axis& axis = axes[index];
        const MechanicalParameters::AxisParameters& timing = AxisOf(parameters, index);
        // The two value sets of an axis travel separately, each with a stamp of its own.
        for (int set = 0; set < 2; ++set)
        {
            // A set at rest is passed over without touching its stamp, which grows old. That is
            // why Apply and ReleaseEvent restamp an element that was at rest: otherwise a first
            // step after ten idle seconds would cover ten seconds of travel.
            if (AxisSetAtRest(axis, set, timing))
                continue;
            const float dt = Elapsed(axis.Since[set], time);
            moved = StepAxisSet(axis, set, timing, dt, still) || moved;
        }
    }
    return moved;
}

bool MechanicalComponents::AdvanceWheels(std::uint32_t time, const MechanicalParameters& parameters, bool& still)
{
    bool moved = false;
    for (std::size_t index = 0; index < wheels.size(); ++index)
    {
        Wheel& wheel = wheels[index];
        const MechanicalParameters::WheelParameters& timing = WheelOf(parameters, index);
        // The stamp of a resting wheel grows old in the same way and is renewed by the command
        // that sets it off.
        if (WheelAtRest(wheel, timing))
            continue;
        const float dt = Elapsed(wheel.Since, time);
        moved = StepWheel(wheel, timing, dt, still) || moved;
    }
    return moved;
}

bool MechanicalComponents::AdvanceCells(std::uint32_t time, const MechanicalParameters& parameters, bool& still)
{
    bool moved = false;
    for (Cell& cell : cells)
    {
        for (Emitter& emitter : cell.Emitters)
        {
            // Shutters in open or close mode had their position set by SetShutterMode and need no
            // steps.
            if (emitter.StrobeMode == 0)
                continue;
            // A strobe does not come to rest, so a single strobing emitter keeps Moving set.
            still = true;
            const float closure = StrobeClosure(emitter, time, parameters);
            // The closure is 0 or 1, so a change is reported at the edges of a flash and not on
            // every pass in between.
            if (closure != emitter.ShutterPosition)
            {
                emitter.ShutterPosition = closure;
                moved = true;
            }
        }
        if (!cell.Lit.Thermal)
            continue;
        Value* values = cell.Emitters[0].Values;
        Value& dimmer = values[DimmerSlot];
        Value& intensity = values[IntensitySlot];
        if (AtRest(dimmer) && AtRest(intensity))
            continue;
        const float dt = Elapsed(cell.Since, time);
        if (dt > 0.0f)
        {
            // Share of the remaining way covered in this step. With a lag of 0.1 s and a tick of
            // 1/60 s it is about 0.15, and after one full lag about 0.63 is done. The exponential
            // makes two short steps equal one long one, so the speed does not depend on the tick
            // rate.
            const float share = 1.0f - std::exp(-dt / cell.Lit.Lag);
            for (Value* value : {&dimmer, &intensity})
            {
                if (AtRest(*value))
                    continue;
                float next = value->Current + (value->Commanded - value->Current) * share;
                // An exponential approach does not reach its target by itself. Within 1/4096 the
                // command is taken exactly, which lets AtRest become true.
                if (!(std::fabs(value->Commanded - next) > ThermalSettle))
                    next = value->Commanded;
                if (next != value->Current)
                {
                    value->Current = next;
                    moved = true;
                }
            }
        }
        // Tested outside the time check, so a pass with no elapsed time still keeps the cell in
        // motion.
        if (!AtRest(dimmer) || !AtRest(intensity))
            still = true;
    }
    return moved;
}

// Puts the values at neutral and fills the block before parameters arrive.
MechanicalComponents::MechanicalComponents()
{
    Reset(MechanicalParameters(), {});
}

MechanicalComponents::Group MechanicalComponents::GetGroup(std::uint32_t kind)
{
    return kind < KindTableSize ? KindTable[kind].group : Group::None;
}

// Returns -1 for a kind without a group, which must not be used as an index.
int MechanicalComponents::GetSlot(std::uint32_t kind)
{
    return kind < KindTableSize ? KindTable[kind].slot : -1;
}

// Fits the lists to new parameters while elements that remain keep their commands, modes and
// positions. What is derived from parameters is worked out again: light sources, blade law and
// block. On false nothing has been changed.
bool MechanicalComponents::Resize(const MechanicalParameters& parameters,
                                  const std::vector<Core::Types::Ref<MechanicalColorimetry>>& colorimetries)
{
    try
    {
        // Reserve first, so that a failure leaves every list as it was.
        cells.reserve(parameters.GetCellCount());
        axes.reserve(parameters.GetAxisCount());
        wheels.reserve(parameters.GetWheelCount());
        channels.reserve(parameters.GetChannelCount());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // After the reserve this needs no further memory. The neutral cell is used for added cells;
    // existing ones are not overwritten.
    cells.resize(parameters.GetCellCount(), NeutralCell(parameters));
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        Cell& cell = cells[index];
        // New parameters come with new colour models: nothing solved for the old ones stays.
        cell.Mix = SolvedMix{};
        const std::int32_t emitter = parameters.Cells[index].Emitter;
        // Starts from the defaults, which stand for a cell without a light source. They remain
        // when the emitter index is negative, past the list, or names an empty reference.
        Source lit;
        cell.Model.Colorimetry = nullptr;
        if (emitter >= 0 && static_cast<std::size_t>(emitter) < colorimetries.size() && colorimetries[emitter])
        {
            const MechanicalColorimetry& colorimetry = *colorimetries[emitter];
            lit.Model = MixingModelOf(parameters.Cells[index].MixingModel[0]);
            lit.Emitters = EmittersOf(colorimetry);
            // With the white alone and mixing by levels, the general sum comes down to white times
            // dimmer times intensity, which Evaluate then works out directly.
            lit.Plain = lit.Model == MechanicalCommand::EmitterMix && lit.Emitters == 1;
            lit.White = colorimetry.GetWhite();
            // The filament behaviour is reserved for plain cells, since it shifts the white and no
            // other emitter.
            if (lit.Plain && static_cast<std::size_t>(emitter) < parameters.Emitters.size() &&
                parameters.Emitters[emitter].Thermal)
            {
                lit.Thermal = true;
                lit.Lag = ThermalLag(parameters.Emitters[emitter].WattsPerAperture);
                const float kelvin = colorimetry.GetColorTemperature();
                // A temperature of 0 switches the colour shift off while the lag stays:
                // GetThermalKelvin returns 0 for it and ThermalWhite keeps the plain white.
                lit.Kelvin = IsPositive(kelvin) ? kelvin : 0.0f;
            }
            cell.Model.Colorimetry = colorimetries[emitter];
        }
        cell.Lit = lit;
        // The glow is looked up by level alone, so one made for the old lamp would be taken for
        // the new one at the same level.
        cell.Warm = Glow{};
    }
    // Copied so that RefreshBlade can work without the parameters, which a release or a refresh
    // does not hand to it.
    bladeLaw.PositionAndAngle = parameters.BladePositionAndAngle != 0;
    bladeLaw.MaxInsertion = parameters.MaxBladeInsertion;
    axes.resize(parameters.GetAxisCount());
    wheels.resize(parameters.GetWheelCount());
    channels.resize(parameters.GetChannelCount());
    // New laws for what is on its way: the next step finds out whether anything is.
    motion.Moving = motion.Timed;
    // Blade positions depend on the law just replaced, even where the stored values are the same.
    RefreshWide();
    return true;
}

bool MechanicalComponents::Reset(const MechanicalParameters& parameters,
                                 const std::vector<Core::Types::Ref<MechanicalColorimetry>>& colorimetries)
{
    // Resize fails before it changes a value, so a failed reset leaves the earlier state complete.
    if (!Resize(parameters, colorimetries))
        return false;
    const Emitter neutralEmitter = NeutralEmitter(parameters);
    // The emitters alone are replaced; the light source and colour model that Resize has just set
    // on the cell stay.
    for (Cell& cell : cells)
    {
        cell.Emitters[0] = neutralEmitter;
        cell.Emitters[1] = neutralEmitter;
    }
    std::fill(axes.begin(), axes.end(), Axis{});
    std::fill(wheels.begin(), wheels.end(), Wheel{});
    std::fill(channels.begin(), channels.end(), Value{});
    for (Blade& blade : blades)
        blade = Blade{};
    assembly = Value{};
    for (Value& value : globals)
        Neutral(value, 0.0f);
    // Kinds 70 and 71 are the two scales, whose neutral is 1; the other globals are neutral at 0.
    Neutral(globals[Slot(70)], 1.0f);
    Neutral(globals[Slot(71)], 1.0f);
    // A fresh state takes its first commands at once, until a clock steps it again.
    motion.Timed = false;
    motion.Moving = false;
    // Resize filled the block from the values as they were before the reset, so it has to be
    // filled again.
    RefreshWide();
    return true;
}

// Rebuilds the whole block from the stored values. Apply writes just the place it changed; this is
// for cases where many values or the blade law may have changed.
void MechanicalComponents::RefreshWide()
{
    float* out = wide.Values;
    for (std::uint32_t slot = 0; slot < GlobalKindCount; ++slot)
        out[GlobalWideIndex[slot]] = globals[slot].Current;
    // No kind is mapped to these two places, so they are held at 0.
    out[WideBlackout] = 0.0f;
    out[WideReduction] = 0.0f;
    for (std::uint32_t blade = 0; blade < BladeCount; ++blade)
        RefreshBlade(blade);
    out[WideAssembly] = assembly.Current;
}

void MechanicalComponents::RefreshBlade(std::uint32_t index)
{
    const Value* values = blades[index].Values;
    float position = values[InsertionSlot].Current;
    float angle = values[BladeAngleSlot].Current;
    // Under this law a blade has two edge insertions on top of its own, and they become one
    // position and one angle. With a limit of 1, an insertion of 0.1 and edges of 0.2 and 0.4, the
    // position is 0.1 + 0.3 = 0.4 and the angle grows by atan(0.2), about 11.3 degrees. Without
    // it, the stored insertion and angle are used and the edges have no effect.
    if (bladeLaw.PositionAndAngle)
    {
        const float most = bladeLaw.MaxInsertion;
        const float first = values[FirstEdgeSlot].Current;
        const float second = values[SecondEdgeSlot].Current;
        // The limit divides twice below. Without a positive one the blade counts as not inserted
        // and keeps its own angle.
        if (IsPositive(most))
        {
            position = Clamp((position + (first + second) * 0.5f) / most, 0.0f, 1.0f);
            angle += std::atan((second - first) / most) * (180.0f / 3.14159265f);
        }
        else
        {
            position = 0.0f;
        }
    }
    // Values that are not finite become 0 here, so they do not reach the state.
    wide.Values[WideBlades + 2 * index] = IsFinite(position) ? position : 0.0f;
    wide.Values[WideBlades + 2 * index + 1] = IsFinite(angle) ? angle : 0.0f;
}

// Calls visit for the values a command addresses and tells whether there were any. The emitter is
// passed for cells and the wheel for wheels, otherwise null. The addressing follows the rules that
// Apply applies group by group; a change to one has to be made in the other, or a release would
// reach other elements than the command did.
template <typename Visit>
bool MechanicalComponents::ForEachAddressed(const FixtureControllerCommand& command, Visit&& visit)
{
    const int slot = GetSlot(command.Kind);
    bool addressed = false;
    auto each = [&](std::size_t count, auto&& at) {
        const Range range = ElementRange(command, count);
        for (std::uint32_t index = range.first; !range.Empty() && index <= range.last; ++index)
        {
            at(index);
            addressed = true;
        }
    };
    switch (GetGroup(command.Kind))
    {
    // Globals and the assembly exist once, so the command's cell range is not looked at.
    case Group::Global:
        visit(globals[slot], nullptr, nullptr, 0u);
        return true;
    case Group::Assembly:
        visit(assembly, nullptr, nullptr, 0u);
        return true;
    case Group::Blade:
        each(BladeCount, [&](std::uint32_t index) { visit(blades[index].Values[slot], nullptr, nullptr, index); });
        break;
    case Group::Channel:
        if (!command.Bypass)
            each(channels.size(), [&](std::uint32_t index) { visit(channels[index], nullptr, nullptr, index); });
        break;
    case Group::Axis:
        // Axes and cells hold two value sets, so an emitter above 1 addresses nothing.
        if (command.Emitter <= 1)
            each(axes.size(),
                 [&](std::uint32_t index) { visit(axes[index].Values[command.Emitter][slot], nullptr, nullptr, index); });
        break;
    case Group::Wheel:
        each(wheels.size(), [&](std::uint32_t index) {
            Wheel& wheel = wheels[index];
            visit(wheel.Values[slot], nullptr, &wheel, index);
        });
        break;
    case Group::Cell:
        if (command.Emitter <= 1)
            each(cells.size(), [&](std::uint32_t index) {
                Emitter& emitter = cells[index].Emitters[command.Emitter];
                visit(emitter.Values[slot], &emitter, nullptr, index);
            });
        break;
    case Group::None:
        break;
    }
    return addressed;
}

int MechanicalComponents::Apply(const FixtureControllerCommand& command, float value, std::uint32_t time,
                                const MechanicalParameters& parameters)
{
    // The kind's entry is looked up once; each group then stores into its own elements directly.
    const std::uint32_t kind = command.Kind;
    // Turned away before anything is touched, which also keeps the table lookup below within
    // bounds.
    if (kind >= KindTableSize || !IsFinite(value))
        return NotApplied;
    const KindEntry entry = KindTable[kind];
    if (entry.group == Group::None)
        return NotApplied;
    float stored = 0.0f;
    // NotApplied means that the command found no place or no usable value, Applied that it matched
    // what was there, and Changed that the state has to be evaluated anew.
    if (!Prepare(entry, kind, value, parameters, stored))
        return NotApplied;
    motion.Last = time;
    const int slot = entry.slot;
    bool changed = false;
    switch (entry.group)
    {
    case Group::Global:
        if (!Store(globals[slot], stored))
            return Applied;
        // Keeps the block in step by writing the one place concerned; after an unchanged value it
        // is already right.
        wide.Values[GlobalWideIndex[slot]] = globals[slot].Current;
        return Changed;
    case Group::Assembly:
        if (!Store(assembly, stored))
            return Applied;
        wide.Values[WideAssembly] = assembly.Current;
        return Changed;
    case Group::Blade: {
        const Range range = ElementRange(command, BladeCount);
        if (range.Empty())
            return NotApplied;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
        {
            if (!Store(blades[index].Values[slot], stored))
                continue;
            changed = true;
            // The position and angle of a blade can depend on four stored values, so both are
            // worked out anew whichever of them changed.
            RefreshBlade(index);
        }
        break;
    }
    case Group::Channel: {
        if (command.Bypass)
            return NotApplied;
        const Range range = ElementRange(command, channels.size());
        if (range.Empty())
            return NotApplied;
        // Store stands before the || so that it runs for the remaining channels after the first
        // has changed.
        for (std::uint32_t index = range.first; index <= range.last; ++index)
            changed = Store(channels[index], stored) || changed;
        break;
    }
    case Group::Axis: {
        const Range range = command.Emitter <= 1 ? ElementRange(command, axes.size()) : Range{};
        if (range.Empty())
            return NotApplied;
        const int set = command.Emitter;
        // Pan, tilt and pitch positions travel; the other axis kinds, rates included, take effect
        // at once.
        const bool lags = kind >= 10 && kind <= 12;
        const int rateLane = kind == 14 ? 0 : kind == 16 ? 1 : -1;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
        {
            Axis& axis = axes[index];
            // Has to be found out before the value is stored, because afterwards the axis would no
            // longer look at rest.
            const bool rest = !motion.Timed || AxisSetAtRest(axis, set, AxisOf(parameters, index));
            Value& target = axis.Values[set][slot];
            bool moved = motion.Timed && lags ? StoreTimed(target, stored) : Store(target, stored);
            if (rateLane >= 0)
            {
                // A rate turns the axis only when it comes with the continuous mode. The same kind
                // with any other mode ends the turning, and that counts as a change even if the
                // value is the same.
                const std::uint8_t turning = command.Mode == MechanicalCommand::ContinuousRotation ? 1 : 0;
                if (axis.Turning[set][rateLane] != turning)
                {
                    axis.Turning[set][rateLane] = turning;
                    moved = true;
                }
            }
            if (moved && motion.Timed)
            {
                // An axis already moving keeps its stamp: renewing it would drop the time since
                // the last step and make the axis stall under a stream of commands.
                if (rest)
                    axis.Since[set].Since = time;
                motion.Moving = true;
            }
            changed = changed || moved;
        }
        break;
    }
    case Group::Wheel: {
        const Range range = ElementRange(command, wheels.size());
        if (range.Empty())
            return NotApplied;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
        {
            Wheel& wheel = wheels[index];
            const bool rest = !motion.Timed || WheelAtRest(wheel, WheelOf(parameters, index));
            // The slot position and the rotation travel; the mode, with its spin rate, and the
            // effect values are taken at once.
            const bool lags = kind == WheelSlotKind || slot == WheelRotationSlot;
            bool moved = motion.Timed && lags ? StoreTimed(wheel.Values[slot], stored) : Store(wheel.Values[slot], stored);
            if (kind == WheelModeKind && wheel.Mode != command.Mode)
            {
                // The old mode is kept beside the old value, so that a release can bring back
                // both.
                wheel.PreviousMode = wheel.Mode;
                wheel.Mode = command.Mode;
                moved = true;
            }
            if (moved && motion.Timed)
            {
                if (rest)
                    wheel.Since.Since = time;
                motion.Moving = true;
            }
            changed = changed || moved;
        }
        break;
    }
    case Group::Cell: {
        // These two also set modes, frequency and phase, so they take their own path before a cell
        // range is worked out.
        if (kind == ShutterKind || kind == StrobeRateKind)
            return ApplyShutter(command, stored, time, parameters);
        const Range range = command.Emitter <= 1 ? ElementRange(command, cells.size()) : Range{};
        if (range.Empty())
            return NotApplied;
        const bool lags = motion.Timed && command.Emitter == 0 && (slot == DimmerSlot || slot == IntensitySlot);
        for (std::uint32_t index = range.first; index <= range.last; ++index)
        {
            Cell& cell = cells[index];
            Value* values = cell.Emitters[command.Emitter].Values;
            // Lamps without a filament, and the second emitter set, follow the command at once
            // even when timing is on.
            if (!lags || !cell.Lit.Thermal)
            {
                changed = Store(values[slot], stored) || changed;
                continue;
            }
            // Dimmer and intensity share one stamp, so the cell is at rest only when both are.
            // Restamping while the other is still fading would cut time from that fade.
            const bool rest = AtRest(values[DimmerSlot]) && AtRest(values[IntensitySlot]);
            if (!StoreTimed(values[slot], stored))
                continue;
            if (rest)
                cell.Since.Since = time;
            motion.Moving = true;
            changed = true;
        }
        break;
    }
    case Group::None:
        return NotApplied;
    }
    // Reached by the groups that address several elements; one changed element is enough for
    // Changed.
    return changed ? Changed : Applied;
}

int MechanicalComponents::ApplyShutter(const FixtureControllerCommand& command, float stored, std::uint32_t time,
                                       const MechanicalParameters& parameters)
{
    const std::uint32_t kind = command.Kind;
    if (kind == ShutterKind && !IsShutterMode(command.Mode))
        return NotApplied;
    // The rate kind sets the frequency even while the shutter is open or closed, so that a strobe
    // started later finds it.
    const bool strobeRate = kind == StrobeRateKind || command.Mode == MechanicalCommand::ShutterStrobe;
    const float frequency = strobeRate ? StrobeFrequency(parameters, stored) : 0.0f;
    // Tested before the loop, so a command with unusable frequency limits changes no cell rather
    // than some.
    if (!IsFinite(frequency))
        return NotApplied;
    const Range range = command.Emitter <= 1 ? ElementRange(command, cells.size()) : Range{};
    if (range.Empty())
        return NotApplied;
    const int slot = Slot(kind);
    bool changed = false;
    for (std::uint32_t index = range.first; index <= range.last; ++index)
    {
        Emitter& emitter = cells[index].Emitters[command.Emitter];
        bool moved = false;
        if (kind == ShutterKind)
        {
            if (emitter.ShutterMode != command.Mode)
            {
                // Recorded before SetShutterMode replaces the mode. A command that repeats the
                // mode does not come here and so does not lose the earlier one.
                emitter.PreviousShutterMode = emitter.ShutterMode;
                SetShutterMode(emitter, command.Mode, time);
                moved = true;
            }
            // Close and open carry no value.
            if (strobeRate)
                moved = Store(emitter.Values[slot], stored) || moved;
        }
        else
        {
            moved = Store(emitter.Values[slot], stored);
        }
        // Comes after the mode change. For a strobe that has just begun, the phase taken over is
        // that of the same moment, 0, so the first flash stays complete.
        if (strobeRate && emitter.StrobeFrequency != frequency)
        {
            SetStrobeFrequency(emitter, frequency, time);
            moved = true;
        }
        // Set even if the command changed nothing, because a running strobe needs its steps.
        if (emitter.StrobeMode != 0 && motion.Timed)
            motion.Moving = true;
        changed = changed || moved;
    }
    return changed ? Changed : Applied;
}

// Takes the addressed elements back to the command before the last one, values and modes alike. It
// goes back one step only. On a timed element the value travels back instead of jumping.
bool MechanicalComponents::ReleaseEvent(const FixtureControllerCommand& command, const MechanicalParameters& parameters,
                                        std::atomic<std::uint8_t>& changedFlag, std::uint32_t time)
{
    const std::uint32_t kind = command.Kind;
    const Group group = GetGroup(kind);
    if (group == Group::None)
        return false;
    bool changed = false;
    const int slot = GetSlot(kind);
    ForEachAddressed(command, [&](Value& target, Emitter* emitter, Wheel* wheel, std::uint32_t index) {
        // Where the element stands before the release: one at rest sets off at the release's time.
        Stamp* stamp = nullptr;
        // These stay as they are for elements without motion of their own; a value that does not
        // lag is restored at once.
        bool rest = true;
        bool lags = false;
        if (motion.Timed)
        {
            if (group == Group::Axis)
            {
                stamp = &axes[index].Since[command.Emitter];
                rest = AxisSetAtRest(axes[index], command.Emitter, AxisOf(parameters, index));
                lags = kind >= 10 && kind <= 12;
            }
            else if (group == Group::Wheel)
            {
                stamp = &wheel->Since;
                rest = WheelAtRest(*wheel, WheelOf(parameters, index));
                lags = kind == WheelSlotKind || slot == WheelRotationSlot;
            }
            else if (group == Group::Cell && cells[index].Lit.Thermal && command.Emitter == 0 &&
                     (slot == DimmerSlot || slot == IntensitySlot))
            {
                const Value* values = cells[index].Emitters[0].Values;
                stamp = &cells[index].Since;
                rest = AtRest(values[DimmerSlot]) && AtRest(values[IntensitySlot]);
                lags = true;
            }
        }
        bool moved = lags ? RestoreTimed(target) : Restore(target);
        // The wheel pointer is set here, because this kind belongs to the wheel group and wheels
        // are visited with it.
        if (kind == WheelModeKind && wheel->Mode != wheel->PreviousMode)
        {
            wheel->Mode = wheel->PreviousMode;
            moved = true;
        }
        // Shutter and strobe kinds address emitters only.
        if ((kind == ShutterKind || kind == StrobeRateKind) && emitter != nullptr)
        {
            // A release comes when a latch is left, at no particular moment of the strobe: the phase runs on from
            // the time the strobe last changed.
            if (kind == ShutterKind && emitter->ShutterMode != emitter->PreviousShutterMode)
            {
                SetShutterMode(*emitter, emitter->PreviousShutterMode, emitter->StrobeTime);
                moved = true;
            }
            // Read after the restore above, so it is the frequency of the earlier value.
            const float frequency = StrobeFrequency(parameters, target.Commanded);
            // Releasing a shutter command sets the frequency only if the shutter strobes again
            // afterwards; releasing the rate kind sets it in any mode.
            const bool drivesFrequency = kind == StrobeRateKind || emitter->StrobeMode != 0;
            if (drivesFrequency && IsFinite(frequency) && frequency != emitter->StrobeFrequency)
            {
                SetStrobeFrequency(*emitter, frequency, emitter->StrobeTime);
                moved = true;
            }
        }
        if (moved && motion.Timed)
        {
            // As in Apply, an element that was at rest starts its travel now, while one under way
            // keeps the time it has already been counting.
            if (stamp && rest)
                stamp->Since = time;
            motion.Moving = true;
        }
        changed = changed || moved;
    });
    // Done once after the loop, since one command may have restored several blades.
    if (changed && IsWide(GetGroup(kind)))
        RefreshWide();
    // The release order makes the restored values visible to a thread that sees the flag through
    // an acquire read.
    if (changed)
        changedFlag.store(1, std::memory_order_release);
    return changed;
}

void MechanicalComponents::Evaluate(MechanicalState& state) const
{
    EvaluateList(state.Cells, cells, [](MechanicalState::CellState& out, const Cell& cell) {
        // The state has one light per cell, taken from the first emitter set.
        const Emitter& emitter = cell.Emitters[0];
        if (cell.Lit.Plain)
        {
            // A plain lamp, the most common cell (and a cell without a light source, whose white is black).
            const float level = emitter.Values[DimmerSlot].Current * emitter.Values[IntensitySlot].Current;
            // The level picks the glow colour as well as the brightness, so a thermal lamp gets
            // redder while it dims.
            out.Output = Scaled(cell.Lit.Thermal ? ThermalWhite(cell, level) : cell.Lit.White, level);
        }
        else
        {
            float intensity = 1.0f;
            const AcesCgColor colour =
                CellColour(cell, *cell.Model.Colorimetry, cell.Lit.Model, cell.Lit.Emitters, intensity);
            out.Output = Scaled(colour, intensity);
        }
        out.Closure = emitter.ShutterPosition;
        // One field carries either the frequency or a marker for a shutter that stands open or
        // closed, so a reader has to test for the markers before using it as a frequency.
        if (emitter.StrobeMode != 0)
            out.Strobe = emitter.StrobeFrequency;
        else
            out.Strobe = emitter.ShutterMode == MechanicalCommand::ShutterClose ? MechanicalState::StrobeClosed
                                                                                : MechanicalState::StrobeOpen;
    });
    EvaluateList(state.Wheels, wheels, [](MechanicalState::WheelState& out, const Wheel& wheel) {
        // Current and not commanded values are handed out, so the state shows a wheel on its way
        // between slots.
        out.Position = wheel.Values[WheelSlotSlot].Current;
        out.Rotation = wheel.Values[WheelRotationSlot].Current;
        out.EffectOffset = wheel.Values[EffectOffsetSlot].Current;
        out.EffectAngle = wheel.Values[EffectAngleSlot].Current;
    });
    EvaluateList(state.Axes, axes, [](MechanicalState::AxisState& out, const Axis& axis) {
        // The second value set of an axis travels as well but is not written to the state.
        const Value* set = axis.Values[0];
        out = MechanicalState::AxisState{set[PanSlot].Current, set[TiltSlot].Current, set[PitchSlot].Current};
    });
    EvaluateList(state.Channels, channels, [](float& out, const Value& channel) { out = channel.Current; });

    // The block lies in the state as it lies here (the order of the block is checked against the state's where
    // it is set): one copy of it, so that what reads the values back soon after (the light of a cell) finds them
    // in whole stores.
    std::memcpy(reinterpret_cast<unsigned char*>(&state) + offsetof(MechanicalState, Blinder), wide.Values,
                sizeof(wide.Values));
}

MechanicalComponents::Value* MechanicalComponents::FindValue(std::uint32_t kind, std::uint32_t element,
                                                             std::uint8_t emitter)
{
    const int slot = GetSlot(kind);
    // Elements count from 1. Element 0 becomes the largest index there is and fails the bounds
    // tests below; globals and the assembly ignore it.
    const std::size_t index = element >= 1 ? element - 1 : static_cast<std::size_t>(-1);
    switch (GetGroup(kind))
    {
    case Group::Global:
        return &globals[slot];
    case Group::Assembly:
        return &assembly;
    case Group::Blade:
        return index < BladeCount ? &blades[index].Values[slot] : nullptr;
    case Group::Channel:
        return index < channels.size() ? &channels[index] : nullptr;
    case Group::Axis:
        // The bounds are tested before the address is formed, and an element that does not exist
        // gives null.
        return emitter <= 1 && index < axes.size() ? &axes[index].Values[emitter][slot] : nullptr;
    case Group::Wheel:
        return index < wheels.size() ? &wheels[index].Values[slot] : nullptr;
    case Group::Cell:
        return emitter <= 1 && index < cells.size() ? &cells[index].Emitters[emitter].Values[slot] : nullptr;
    case Group::None:
        break;
    }
    return nullptr;
}

const MechanicalComponents::Value* MechanicalComponents::Find(std::uint32_t kind, std::uint32_t element,
                                                              std::uint8_t emitter) const
{
    // Casting const away is harmless here because FindValue changes nothing, and the result is
    // handed out as const again.
    return const_cast<MechanicalComponents*>(this)->FindValue(kind, element, emitter);
}

// Gives the target of a value that is still travelling; GetCurrentValue gives where it stands. On
// false, out is left as it was.
bool MechanicalComponents::GetCommandedValue(std::uint32_t kind, std::uint32_t element, std::uint8_t emitter,
                                             float& out) const
{
    const Value* value = Find(kind, element, emitter);
    if (!value)
        return false;
    out = value->Commanded;
    return true;
}

bool MechanicalComponents::GetCurrentValue(std::uint32_t kind, std::uint32_t element, std::uint8_t emitter,
                                           float& out) const
{
    const Value* value = Find(kind, element, emitter);
    if (!value)
        return false;
    out = value->Current;
    return true;
}

} // namespace Model::RealTime
