#include "Model/RealTime/MechanicalComponents.h"

#include "Core/Types/Colorimetry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Model::RealTime
{

using Model::Base::FixtureControllerCommand;

namespace
{
struct KindEntry
{
    MechanicalComponents::Group group = MechanicalComponents::Group::None;
    std::int8_t slot = -1;
    // The stored value is held to 0..1 (blades: 0..MaxBladeInsertion).
    bool fraction = false;
};

constexpr std::uint32_t KindTableSize = 256;

constexpr std::array<KindEntry, KindTableSize> MakeKindTable()
{
    using Group = MechanicalComponents::Group;
    std::array<KindEntry, KindTableSize> table{};
    int slot = 0;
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

constexpr std::array<KindEntry, KindTableSize> KindTable = MakeKindTable();

static_assert(KindTable[122].slot == MechanicalComponents::CellKindCount - 1 && KindTable[110].slot == 1);
static_assert(KindTable[75].slot == MechanicalComponents::GlobalKindCount - 1);
static_assert(KindTable[19].slot == MechanicalComponents::AxisKindCount - 1);
static_assert(KindTable[43].slot == MechanicalComponents::WheelKindCount - 1);
static_assert(KindTable[53].slot == MechanicalComponents::BladeKindCount - 1);

constexpr int Slot(std::uint32_t kind)
{
    return KindTable[kind].slot;
}

// Slots the evaluation and the special cases read.
constexpr int DimmerSlot = Slot(1);
constexpr int FirstEmitterLevelSlot = Slot(100);
constexpr int IntensitySlot = Slot(110);
constexpr int KelvinSlot = Slot(113);
constexpr int FirstShareSlot = Slot(114);
constexpr int HueSlot = Slot(120);
constexpr int HsiIntensitySlot = Slot(121);
constexpr int SaturationSlot = Slot(122);
constexpr int PanSlot = Slot(10);
constexpr int TiltSlot = Slot(11);
constexpr int PitchSlot = Slot(12);
constexpr int WheelSlotSlot = Slot(31);
constexpr int WheelRotationSlot = Slot(34);
constexpr int InsertionSlot = Slot(50);
constexpr int BladeAngleSlot = Slot(51);

// The block of fixture-wide values an evaluation copies, in the state's order.
enum WideIndex : std::uint32_t
{
    WideBlinder,
    WideFrost,
    WideFocus,
    WideZoom,
    WideIris,
    WideFilamentAngle,
    WideBlackout,
    WideReduction,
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
static_assert(WideEnd == MechanicalComponents::WideValueCount);
static_assert(std::is_standard_layout_v<MechanicalState>);

// Where a value of the block lies in the state, relative to the first.
constexpr std::size_t WideOffset(std::size_t offset)
{
    return (offset - offsetof(MechanicalState, Blinder)) / sizeof(float);
}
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
    std::array<std::uint8_t, MechanicalComponents::GlobalKindCount> index{};
    const std::pair<std::uint32_t, WideIndex> places[] = {
        {2, WideBlinder},         {4, WideIris},       {5, WideZoom},           {6, WideFrost},
        {8, WideFocus},           {20, WideCyan},      {21, WideMagenta},       {22, WideYellow},
        {23, WideWarm},           {24, WideCold},      {25, WideFilamentAngle}, {70, WideScaleX},
        {71, WideScaleY},         {72, WideKeystoneX}, {73, WideKeystoneY},     {74, WideSegmentOffsetX},
        {75, WideSegmentOffsetY},
    };
    for (const auto& [kind, place] : places)
        index[static_cast<std::size_t>(Slot(kind))] = static_cast<std::uint8_t>(place);
    return index;
}
constexpr std::array<std::uint8_t, MechanicalComponents::GlobalKindCount> GlobalWideIndex = MakeGlobalWideIndex();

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

bool IsWide(MechanicalComponents::Group group)
{
    return group == MechanicalComponents::Group::Global || group == MechanicalComponents::Group::Blade ||
           group == MechanicalComponents::Group::Assembly;
}

constexpr std::uint32_t ShutterKind = 3;
constexpr std::uint32_t StrobeRateKind = 26;
constexpr std::uint32_t WheelModeKind = 30;
constexpr std::uint32_t WheelSlotKind = 31;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

float StrobeFrequency(const MechanicalParameters& parameters, float rate)
{
    return parameters.MinStrobeFrequency + (parameters.MaxStrobeFrequency - parameters.MinStrobeFrequency) * rate;
}

// What a command's value becomes when stored under its kind; false when that is not a finite number.
bool Prepare(const KindEntry& entry, std::uint32_t kind, float value, const MechanicalParameters& parameters,
             float& out)
{
    float stored = value;
    if (entry.group == MechanicalComponents::Group::Axis && kind >= 10 && kind <= 12)
        stored = Clamp(value * 2.0f - 1.0f, -1.0f, 1.0f);
    else if (kind == WheelSlotKind)
        stored = Clamp(value - 1.0f, 0.0f, MechanicalComponents::MaximumWheelPosition);
    else if (entry.group == MechanicalComponents::Group::Blade && entry.fraction)
        stored = Clamp(value, 0.0f, parameters.MaxBladeInsertion > 0.0f ? parameters.MaxBladeInsertion : 0.0f);
    else if (entry.fraction)
        stored = Clamp(value, 0.0f, 1.0f);
    if (!IsFinite(stored))
        return false;
    out = stored;
    return true;
}

// Stores a value as commanded and current; true when it changed, in which case the old one is kept to go back to.
bool Store(MechanicalComponents::Value& value, float stored)
{
    if (value.Commanded == stored && value.Current == stored)
        return false;
    value.Previous = value.Commanded;
    value.Commanded = stored;
    value.Current = stored;
    return true;
}

bool Restore(MechanicalComponents::Value& value)
{
    if (value.Commanded == value.Previous && value.Current == value.Previous)
        return false;
    value.Commanded = value.Previous;
    value.Current = value.Previous;
    return true;
}

// A new frequency, with the phase carried over from the old one.
void SetStrobeFrequency(MechanicalComponents::Emitter& emitter, float frequency, std::uint32_t time)
{
    if (emitter.StrobeMode != 0)
    {
        emitter.StrobePhase = emitter.GetStrobePhase(time);
        emitter.StrobeTime = time;
    }
    emitter.StrobeFrequency = frequency;
}

void SetShutterMode(MechanicalComponents::Emitter& emitter, MechanicalCommand::Mode mode, std::uint32_t time)
{
    const bool wasStrobing = emitter.StrobeMode != 0;
    emitter.ShutterMode = mode;
    emitter.StrobeMode =
        mode == MechanicalCommand::ShutterStrobe ? std::uint32_t{MechanicalCommand::ShutterStrobe} : 0u;
    emitter.ShutterPosition = mode == MechanicalCommand::ShutterClose ? 1.0f : 0.0f;
    if (!wasStrobing && emitter.StrobeMode != 0)
    {
        // A strobe starts with a flash.
        emitter.StrobePhase = 0.0f;
        emitter.StrobeTime = time;
    }
}

bool IsShutterMode(MechanicalCommand::Mode mode)
{
    return mode == MechanicalCommand::ShutterClose || mode == MechanicalCommand::ShutterOpen ||
           mode == MechanicalCommand::ShutterStrobe;
}

// The 0-based elements first..last of a command, clipped to a count; empty when first > last.
struct Range
{
    std::uint32_t first = 1;
    std::uint32_t last = 0;
    bool Empty() const { return first > last; }
};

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

void Neutral(MechanicalComponents::Value& value, float neutral)
{
    value.Commanded = value.Current = value.Previous = neutral;
}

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
    if (in.empty() && out.empty())
        return;
    out.resize(in.size());
    Out* target = out.data();
    for (const In& element : in)
        fill(*target++, element);
}

// Mixing models and the models that mix alike.
constexpr std::int32_t ColorTemperatureModel = MechanicalCommand::ColorTemperature;
constexpr std::int32_t SharesModel = MechanicalCommand::Subtractive;
constexpr std::int32_t HueModel = MechanicalCommand::HueSaturation;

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

constexpr std::uint16_t EmitterBits = (1u << MechanicalColorimetry::EmitterCount) - 1;

// The emitters a light source has; the white alone when the mask names none of them.
std::uint16_t EmittersOf(const MechanicalColorimetry& colorimetry)
{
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
    float levels[MechanicalColorimetry::EmitterCount];
    if (!colorimetry.SolveEmitterLevels(colour, emitters, levels))
        return false;
    out = Mix(colorimetry, emitters, levels);
    return true;
}

float KelvinOf(float commanded, const MechanicalColorimetry& colorimetry)
{
    if (IsFinite(commanded) && commanded > 0.0f)
        return commanded;
    const float own = colorimetry.GetColorTemperature();
    return IsFinite(own) && own > 0.0f ? own : 6500.0f;
}

AcesCgColor SolveTemperature(const MechanicalColorimetry& colorimetry, float kelvin, std::uint16_t emitters)
{
    AcesCgColor mixed;
    if (SolveMix(colorimetry, Core::Types::Colorimetry::ColorTemperatureToChromaticity(kelvin), emitters, mixed))
        return mixed;
    return colorimetry.GetWhite();
}

AcesCgColor SolveHue(const MechanicalColorimetry& colorimetry, float hue, float saturation, std::uint16_t emitters)
{
    using Core::Types::Colorimetry;
    AcesCgColor rgb;
    Core::Types::Color::HSVToRGB(hue * 360.0f, saturation, 1.0f, rgb.red, rgb.green, rgb.blue);
    const Core::Types::Composite::Vector3f xyz = Colorimetry::AcesCgToXYZ(rgb);
    const float sum = xyz.x + xyz.y + xyz.z;
    if (!(sum > 0.0f) || !(xyz.y > 0.0f))
        return AcesCgColor{};
    Core::Types::XyyColor colour{xyz.x / sum, xyz.y / sum, xyz.y};
    if (!colorimetry.ContainsChromaticity(colour.x, colour.y))
        colour = colorimetry.ClipToGamut(colour, KelvinOf(0.0f, colorimetry));
    AcesCgColor mixed;
    if (SolveMix(colorimetry, colour, emitters, mixed))
        return mixed;
    // No emitter to mix it from: the colour itself, as bright as the white.
    const float white = colorimetry.GetEmitterXYZ(0).y;
    return white > 0.0f ? Scaled(rgb, white / xyz.y) : AcesCgColor{};
}

// A cell's light at intensity 1 by its mixing model, and the intensity that scales it. Out of line: most cells are
// plain lamps, whose evaluation then needs no room for this.
[[gnu::noinline]] AcesCgColor CellColour(const MechanicalComponents::Cell& cell,
                                         const MechanicalColorimetry& colorimetry, std::int32_t model,
                                         std::uint16_t emitters, float& intensity)
{
    const MechanicalComponents::Value* values = cell.Emitters[0].Values;
    intensity = values[IntensitySlot].Current;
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
        const float kelvin = KelvinOf(values[KelvinSlot].Current, colorimetry);
        return solved(kelvin, 0.0f, [&] { return SolveTemperature(colorimetry, kelvin, emitters); });
    }
    case SharesModel: {
        AcesCgColor sum{};
        for (std::uint32_t corner = 0; corner < 3; ++corner)
            AddScaled(sum, colorimetry.GetGamutPrimaryColor(corner), values[FirstShareSlot + corner].Current);
        return sum;
    }
    case HueModel: {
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
    if (StrobeMode == 0)
        return StrobePhase;
    const double elapsed = static_cast<double>(static_cast<std::uint32_t>(time - StrobeTime)) / 1000.0;
    const double phase = static_cast<double>(StrobePhase) + elapsed * static_cast<double>(StrobeFrequency);
    const double fraction = phase - std::floor(phase);
    return std::isfinite(fraction) ? static_cast<float>(fraction) : 0.0f;
}

MechanicalComponents::MechanicalComponents()
{
    Reset(MechanicalParameters(), {});
}

MechanicalComponents::Group MechanicalComponents::GetGroup(std::uint32_t kind)
{
    return kind < KindTableSize ? KindTable[kind].group : Group::None;
}

int MechanicalComponents::GetSlot(std::uint32_t kind)
{
    return kind < KindTableSize ? KindTable[kind].slot : -1;
}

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
    cells.resize(parameters.GetCellCount(), NeutralCell(parameters));
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        Cell& cell = cells[index];
        // New parameters come with new colour models: nothing solved for the old ones stays.
        cell.Mix = SolvedMix{};
        const std::int32_t emitter = parameters.Cells[index].Emitter;
        Source lit;
        cell.Model.Colorimetry = nullptr;
        if (emitter >= 0 && static_cast<std::size_t>(emitter) < colorimetries.size() && colorimetries[emitter])
        {
            const MechanicalColorimetry& colorimetry = *colorimetries[emitter];
            lit.Model = MixingModelOf(parameters.Cells[index].MixingModel[0]);
            lit.Emitters = EmittersOf(colorimetry);
            lit.Plain = lit.Model == MechanicalCommand::EmitterMix && lit.Emitters == 1;
            lit.White = colorimetry.GetWhite();
            cell.Model.Colorimetry = colorimetries[emitter];
        }
        cell.Lit = lit;
    }
    axes.resize(parameters.GetAxisCount());
    wheels.resize(parameters.GetWheelCount());
    channels.resize(parameters.GetChannelCount());
    return true;
}

bool MechanicalComponents::Reset(const MechanicalParameters& parameters,
                                 const std::vector<Core::Types::Ref<MechanicalColorimetry>>& colorimetries)
{
    if (!Resize(parameters, colorimetries))
        return false;
    const Emitter neutralEmitter = NeutralEmitter(parameters);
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
    Neutral(globals[Slot(70)], 1.0f);
    Neutral(globals[Slot(71)], 1.0f);
    RefreshWide();
    return true;
}

void MechanicalComponents::RefreshWide()
{
    float* out = wide.Values;
    for (std::uint32_t slot = 0; slot < GlobalKindCount; ++slot)
        out[GlobalWideIndex[slot]] = globals[slot].Current;
    out[WideBlackout] = 0.0f;
    out[WideReduction] = 0.0f;
    for (std::uint32_t blade = 0; blade < BladeCount; ++blade)
    {
        out[WideBlades + 2 * blade] = blades[blade].Values[InsertionSlot].Current;
        out[WideBlades + 2 * blade + 1] = blades[blade].Values[BladeAngleSlot].Current;
    }
    out[WideAssembly] = assembly.Current;
}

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
    case Group::Global:
        visit(globals[slot], nullptr, nullptr);
        return true;
    case Group::Assembly:
        visit(assembly, nullptr, nullptr);
        return true;
    case Group::Blade:
        each(BladeCount, [&](std::uint32_t index) { visit(blades[index].Values[slot], nullptr, nullptr); });
        break;
    case Group::Channel:
        if (!command.Bypass)
            each(channels.size(), [&](std::uint32_t index) { visit(channels[index], nullptr, nullptr); });
        break;
    case Group::Axis:
        if (command.Emitter <= 1)
            each(axes.size(),
                 [&](std::uint32_t index) { visit(axes[index].Values[command.Emitter][slot], nullptr, nullptr); });
        break;
    case Group::Wheel:
        each(wheels.size(), [&](std::uint32_t index) {
            Wheel& wheel = wheels[index];
            visit(wheel.Values[slot], nullptr, &wheel);
        });
        break;
    case Group::Cell:
        if (command.Emitter <= 1)
            each(cells.size(), [&](std::uint32_t index) {
                Emitter& emitter = cells[index].Emitters[command.Emitter];
                visit(emitter.Values[slot], &emitter, nullptr);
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
    if (kind >= KindTableSize || !IsFinite(value))
        return NotApplied;
    const KindEntry entry = KindTable[kind];
    if (entry.group == Group::None)
        return NotApplied;
    float stored = 0.0f;
    if (!Prepare(entry, kind, value, parameters, stored))
        return NotApplied;
    const int slot = entry.slot;
    bool changed = false;
    switch (entry.group)
    {
    case Group::Global:
        if (!Store(globals[slot], stored))
            return Applied;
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
            wide.Values[WideBlades + 2 * index] = blades[index].Values[InsertionSlot].Current;
            wide.Values[WideBlades + 2 * index + 1] = blades[index].Values[BladeAngleSlot].Current;
        }
        break;
    }
    case Group::Channel: {
        if (command.Bypass)
            return NotApplied;
        const Range range = ElementRange(command, channels.size());
        if (range.Empty())
            return NotApplied;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
            changed = Store(channels[index], stored) || changed;
        break;
    }
    case Group::Axis: {
        const Range range = command.Emitter <= 1 ? ElementRange(command, axes.size()) : Range{};
        if (range.Empty())
            return NotApplied;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
            changed = Store(axes[index].Values[command.Emitter][slot], stored) || changed;
        break;
    }
    case Group::Wheel: {
        const Range range = ElementRange(command, wheels.size());
        if (range.Empty())
            return NotApplied;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
        {
            Wheel& wheel = wheels[index];
            changed = Store(wheel.Values[slot], stored) || changed;
            if (kind == WheelModeKind && wheel.Mode != command.Mode)
            {
                wheel.PreviousMode = wheel.Mode;
                wheel.Mode = command.Mode;
                changed = true;
            }
        }
        break;
    }
    case Group::Cell: {
        if (kind == ShutterKind || kind == StrobeRateKind)
            return ApplyShutter(command, stored, time, parameters);
        const Range range = command.Emitter <= 1 ? ElementRange(command, cells.size()) : Range{};
        if (range.Empty())
            return NotApplied;
        for (std::uint32_t index = range.first; index <= range.last; ++index)
            changed = Store(cells[index].Emitters[command.Emitter].Values[slot], stored) || changed;
        break;
    }
    case Group::None:
        return NotApplied;
    }
    return changed ? Changed : Applied;
}

int MechanicalComponents::ApplyShutter(const FixtureControllerCommand& command, float stored, std::uint32_t time,
                                       const MechanicalParameters& parameters)
{
    const std::uint32_t kind = command.Kind;
    if (kind == ShutterKind && !IsShutterMode(command.Mode))
        return NotApplied;
    const bool strobeRate = kind == StrobeRateKind || command.Mode == MechanicalCommand::ShutterStrobe;
    const float frequency = strobeRate ? StrobeFrequency(parameters, stored) : 0.0f;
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
        if (strobeRate && emitter.StrobeFrequency != frequency)
        {
            SetStrobeFrequency(emitter, frequency, time);
            moved = true;
        }
        changed = changed || moved;
    }
    return changed ? Changed : Applied;
}

bool MechanicalComponents::ReleaseEvent(const FixtureControllerCommand& command, const MechanicalParameters& parameters,
                                        std::atomic<std::uint8_t>& changedFlag)
{
    const std::uint32_t kind = command.Kind;
    if (GetGroup(kind) == Group::None)
        return false;
    bool changed = false;
    ForEachAddressed(command, [&](Value& target, Emitter* emitter, Wheel* wheel) {
        bool moved = Restore(target);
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
            const float frequency = StrobeFrequency(parameters, target.Commanded);
            const bool drivesFrequency = kind == StrobeRateKind || emitter->StrobeMode != 0;
            if (drivesFrequency && IsFinite(frequency) && frequency != emitter->StrobeFrequency)
            {
                SetStrobeFrequency(*emitter, frequency, emitter->StrobeTime);
                moved = true;
            }
        }
        changed = changed || moved;
    });
    if (changed && IsWide(GetGroup(kind)))
        RefreshWide();
    if (changed)
        changedFlag.store(1, std::memory_order_release);
    return changed;
}

void MechanicalComponents::Evaluate(MechanicalState& state) const
{
    EvaluateList(state.Cells, cells, [](MechanicalState::CellState& out, const Cell& cell) {
        const Emitter& emitter = cell.Emitters[0];
        if (cell.Lit.Plain)
        {
            // A plain lamp, the most common cell (and a cell without a light source, whose white is black).
            const float level = emitter.Values[DimmerSlot].Current * emitter.Values[IntensitySlot].Current;
            out.Output = Scaled(cell.Lit.White, level);
        }
        else
        {
            float intensity = 1.0f;
            const AcesCgColor colour =
                CellColour(cell, *cell.Model.Colorimetry, cell.Lit.Model, cell.Lit.Emitters, intensity);
            out.Output = Scaled(colour, intensity);
        }
        out.Closure = emitter.ShutterPosition;
        if (emitter.StrobeMode != 0)
            out.Strobe = emitter.StrobeFrequency;
        else
            out.Strobe = emitter.ShutterMode == MechanicalCommand::ShutterClose ? MechanicalState::StrobeClosed
                                                                                : MechanicalState::StrobeOpen;
    });
    EvaluateList(state.Wheels, wheels, [](MechanicalState::WheelState& out, const Wheel& wheel) {
        out.Position = wheel.Values[WheelSlotSlot].Current;
        out.Rotation = wheel.Values[WheelRotationSlot].Current;
        out.EffectOffset = 0.0f;
        out.EffectAngle = 0.0f;
    });
    EvaluateList(state.Axes, axes, [](MechanicalState::AxisState& out, const Axis& axis) {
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
    return const_cast<MechanicalComponents*>(this)->FindValue(kind, element, emitter);
}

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
