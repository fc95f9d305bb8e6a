// The lighting fixture's controls: what the control pane and the operations read and set, and the DMX commands
// its controllers fire into its mechanics.
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Core/Types/Colorimetry.h"
#include "Model/RealTime/MechanicalComponents.h"

#include <algorithm>
#include <cmath>

namespace Model::Base
{

using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalState;

namespace
{

// A wheel position takes two events: the mode kind selects how the wheel moves, the slot kind says
// where to. SetControlValue sends them in that order.
constexpr std::uint32_t WheelSlotKind = 31;
constexpr std::uint32_t WheelModeKind = 30;

// What indexes a control: nothing (fixture-wide), a cell, an axis, a wheel or a blade.
enum class Element : std::uint8_t
{
    // The command goes out with element 0, and SetControlValue leaves the caller's index
    // unchecked.
    Global,
    Cell,
    Axis,
    Wheel,
    Blade,
};

// The simulation's event a control issues: its kind, mode and what its index counts.
struct ControlCommand
{
    std::uint32_t kind = 0;
    MechanicalCommand::Mode mode = MechanicalCommand::None;
    // An index counts from 0 in the control interface and from 1 in the event, which leaves 0 free
    // for fixture-wide commands.
    Element element = Element::Global;
};

// The event of every control kind a lighting fixture serves through one command; false for the others (the
// shutter, the field angle, the slot-frame rotation, the wheel slot and the motion kinds are routed apart).
bool CommandOf(std::int32_t control, ControlCommand& out)
{
    using M = MechanicalCommand;
    // The range branches add the control's offset in its range to a base event kind, so they hold
    // only while both numberings run in the same order. The control two past SubtractiveChannel1
    // becomes 114 + 2 = 116. The media offsets need a branch of their own: they come before scale
    // and keystone among the controls but after them among the events (74 against 70).
    if (control >= Fixture::RedEmitter && control <= Fixture::AuxiliaryEmitter5)
        out = {std::uint32_t(100 + control - Fixture::RedEmitter), M::EmitterMix, Element::Cell};
    else if (control >= Fixture::SubtractiveChannel1 && control <= Fixture::SubtractiveChannel3)
        out = {std::uint32_t(114 + control - Fixture::SubtractiveChannel1), M::Subtractive, Element::Cell};
    else if (control >= Fixture::Pan && control <= Fixture::Pitch)
        out = {std::uint32_t(10 + control - Fixture::Pan), M::Position, Element::Axis};
    else if (control >= Fixture::MediaOffsetX && control <= Fixture::MediaOffsetY)
        out = {std::uint32_t(74 + control - Fixture::MediaOffsetX), M::None, Element::Global};
    else if (control >= Fixture::MediaScaleX && control <= Fixture::KeystoneY)
        out = {std::uint32_t(70 + control - Fixture::MediaScaleX), M::None, Element::Global};
    else if (control >= Fixture::BladeInsertion && control <= Fixture::BladeEdgeB)
        out = {std::uint32_t(50 + control - Fixture::BladeInsertion), M::None, Element::Blade};
    else if (control >= Fixture::CyanFlag && control <= Fixture::ColdFlag)
        out = {std::uint32_t(20 + control - Fixture::CyanFlag), M::None, Element::Global};
    else
    {
        switch (control)
        {
        case Fixture::BlinderIntensity:
            out = {2, M::None, Element::Global};
            break;
        case Fixture::CellIntensity:
            out = {110, M::None, Element::Cell};
            break;
        case Fixture::Dimmer:
            out = {1, M::EmitterMix, Element::Cell};
            break;
        case Fixture::ColorTemperature:
            out = {113, M::ColorTemperature, Element::Cell};
            break;
        case Fixture::HsiChannel1:
            out = {120, M::HueSaturation, Element::Cell};
            break;
        case Fixture::HsiChannel2:
            // The second and third channels swap places among the events (122, then 121), so this
            // trio cannot be mapped by an offset like the ranges above.
            out = {122, M::HueSaturation, Element::Cell};
            break;
        case Fixture::HsiChannel3:
            out = {121, M::HueSaturation, Element::Cell};
            break;
        case Fixture::Zoom:
            out = {5, M::None, Element::Global};
            break;
        case Fixture::Iris:
            out = {4, M::None, Element::Global};
            break;
        case Fixture::FilamentAngle:
            out = {25, M::None, Element::Global};
            break;
        case Fixture::BladeAssemblyRotation:
            out = {54, M::None, Element::Global};
            break;
        case Fixture::Focus:
            out = {8, M::None, Element::Global};
            break;
        case Fixture::Frost:
            out = {6, M::None, Element::Global};
            break;
        case Fixture::WheelRotation:
            out = {34, M::None, Element::Wheel};
            break;
        default:
            // SetControlValue passes this refusal on to its caller without sending or storing
            // anything.
            return false;
        }
    }
    return true;
}

// Builds a command for one element, so its first and last cell are equal; 0 addresses the whole
// fixture. The fields not set here keep their defaults.
FixtureControllerCommand MakeCommand(std::uint32_t kind, MechanicalCommand::Mode mode, std::uint16_t element)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.FirstCell = element;
    command.LastCell = element;
    return command;
}

// The kinds whose directly applied value the fixture keeps.
bool IsStoredSetting(std::int32_t control)
{
    // A kind added here also needs a case in the second switch of SetControlValue, whose default
    // branch writes FramingShuttersAngle, and a call in RestoreStoredSettings if it is to be
    // replayed.
    return (control >= Fixture::Zoom && control <= Fixture::FilamentAngle) || control == Fixture::BladeAngle ||
           control == Fixture::Focus || control == Fixture::BladeInsertion ||
           control == Fixture::BladeAssemblyRotation;
}

// Maps 0..1 to 0..255, rounding to the nearest step: 0.5 gives 127.5 and so 128.
std::uint8_t ToByte(float component)
{
    const float scaled = std::round(component * 255.0f);
    // The negated test also catches NaN, which fails every ordered comparison and must not reach
    // the integer cast.
    if (!(scaled > 0.0f))
        return 0;
    // The upper bound is tested before the cast, because converting a float too large for the byte
    // is undefined.
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

} // namespace

// Turns a raw DMX level into the value of an event and queues it through the caller's lock holder.
// A slot command on a continuous wheel gets a fractional slot position; everything else goes
// through MapDmxValue. The first continuous wheel in the command's range whose segments contain
// the level decides the position for the whole command.
int LightingFixture::ApplyDmxCommand(Model::RealTime::MechanicalLockHolder& holder,
                                     const FixtureControllerCommand& command, std::uint16_t value)
{
    Model::RealTime::Mechanical& mechanical = GetMechanicalSimulation();
    if (command.Kind == WheelSlotKind)
    {
        // A continuous wheel spreads its slots over the command's DMX range. Its kind and slot count come from
        // the mechanical parameters, which the Mechanical lock guards: the wheels and frame lists belong to the
        // document and may not be read on this thread.
        holder.Take(mechanical);
        const Model::RealTime::MechanicalParameters& parameters = mechanical.GetParameters();
        // The DMX ends may be given in either order, so the segments are laid out from the lower
        // end, whatever the direction.
        const bool rising = command.DmxLow <= command.DmxHigh;
        const bool against = rising ? command.From > command.To : command.To > command.From;
        const float lo = std::min(command.DmxLow, command.DmxHigh);
        const float hi = std::max(command.DmxLow, command.DmxHigh);
        // Wheels count from 1 in the command and from 0 in the parameters. The range is cut to the
        // wheels that exist, and a first cell of 0 starts at wheel 1.
        const std::uint32_t last = std::min<std::uint32_t>(command.LastCell, parameters.GetWheelCount());
        for (std::uint32_t w = std::max<std::uint32_t>(command.FirstCell, 1); w <= last; ++w)
        {
            const Model::RealTime::MechanicalParameters::WheelParameters& wheel = parameters.Wheels[w - 1];
            const std::uint32_t slots = wheel.SlotCount;
            // Fewer than two slots leave no segment to interpolate over, and one slot would make
            // the division below divide by zero.
            if (!wheel.Continuous || slots < 2)
                continue;
            // Neighbouring slots bound slots - 1 segments. With DMX 0 to 255 and 5 slots the step
            // is 63.75, and the rounded bounds are 0, 64, 128, 191 and 255. Level 96 falls in the
            // second segment (j = 1) with v = 32 / 64 = 0.5, which gives position 2.5 when From
            // and To run with the DMX ends.
            const float step = (hi - lo) / static_cast<float>(slots - 1);
            for (std::uint32_t j = 0; j + 1 < slots; ++j)
            {
                const float start = lo + std::trunc(static_cast<float>(j) * step + 0.5f);
                const float end = lo + std::trunc(static_cast<float>(j + 1) * step + 0.5f);
                const float level = value;
                if (level < start || level > end)
                    continue;
                // Rounding can put both bounds on the same level when the range has fewer steps
                // than the wheel has segments; v is then 0 instead of 0 / 0.
                const float v = end != start ? (level - start) / (end - start) : 0.0f;
                const float position = against ? static_cast<float>(j) + 2.0f - v : static_cast<float>(j) + 1.0f + v;
                return mechanical.ApplyEventBatched(holder, command, position);
            }
        }
    }
    // Slot commands also end here when no wheel in their range is continuous or the level lies
    // outside the command's DMX range.
    return mechanical.ApplyEventBatched(holder, command, MapDmxValue(command, value, 5.1000004f));
}

// Returns the highest valid index, not a count: 12 cells give 11. Kinds outside the cell range
// give 0.
std::int32_t LightingFixture::GetMaxControlIndex(std::int32_t kind) const
{
    // Testing for fewer than two cells first keeps CellCount - 1 from wrapping around at zero. The
    // cap of 65534 matches SetControlValue, where index + 1 has to fit 16 bits.
    if (kind >= CellIntensity && kind <= AuxiliaryEmitter5)
        return CellCount < 2 ? 0 : static_cast<std::int32_t>(std::min<std::uint32_t>(CellCount - 1, 65534));
    return 0;
}

// Takes the colour from the first light source's auxiliary list, by the emitter's offset from
// AuxiliaryEmitter1. On false, color is left untouched.
bool LightingFixture::GetControlColor(std::int32_t kind, std::uint32_t& color) const
{
    if (kind < AuxiliaryEmitter1 || kind > AuxiliaryEmitter5)
        return false;
    const LightingFixtureLightSource* source = LightSources.Get(0);
    const auto number = static_cast<std::uint32_t>(kind - AuxiliaryEmitter1);
    if (!source || number >= source->AuxiliaryColors.Count())
        return false;
    const Core::Types::XyyColor& auxiliary = source->AuxiliaryColors[number];
    // A y of 0 has no chromaticity: black.
    const Core::Types::Composite::Vector3f rgb = Core::Types::Colorimetry::LinearToSRGB(
        Core::Types::Colorimetry::ChromaticityToRGB(auxiliary.x, auxiliary.y));
    // Packed as opaque ARGB: red 1, green 0.5 and blue 0 give 0xFFFF8000.
    color = 0xFF000000u | std::uint32_t(ToByte(rgb.x)) << 16 | std::uint32_t(ToByte(rgb.y)) << 8 |
            std::uint32_t(ToByte(rgb.z));
    return true;
}

// Here a is the angle at zoom 1 and b the angle at zoom 0, as the conversions in GetControlValue
// and SetControlValue use them; neither has to be the smaller. Without active optics on the first
// light source it returns false and sets neither.
bool LightingFixture::GetFieldAngleRange(float& a, float& b) const
{
    const LightingFixtureLightSource* source = LightSources.Get(0);
    const LightingFixtureOptics* optics = source ? source->GetActiveOptics() : nullptr;
    if (!optics)
        return false;
    a = optics->GetAverageMinFieldAngle();
    b = optics->GetAverageMaxFieldAngle();
    return true;
}

// Reads from three places: the slot-frame angle from the fixture's own field, the published kinds
// from the last mechanical state, and the remaining kinds below MotionX from the base class. The
// published kinds ignore the index.
bool LightingFixture::GetControlValue(std::int32_t kind, std::int32_t index, float& value) const
{
    if (kind == SlotFrameRotation)
    {
        value = SlotFramesAngle;
        return true;
    }
    const bool published = kind == Shutter || kind == FieldAngle || (kind >= MediaOffsetX && kind <= Fixture::FilamentAngle &&
                                                                     kind != Fixture::Iris);
    // Kinds from MotionX upwards are refused here, before the base class is asked.
    if (!published)
        return kind < MotionX && Fixture::GetControlValue(kind, index, value);

    float a = 0.0f;
    float b = 0.0f;
    // Resolved ahead of the lock, so a fixture without optics fails without taking it.
    if (kind == FieldAngle && !GetFieldAngleRange(a, b))
        return false;
    // The state the last pass published, which the pass writes under the Mechanical lock.
    auto& lock = const_cast<Model::RealTime::Mechanical&>(GetMechanicalSimulation()).GetLock();
    Core::Concurrency::ScopedCriticalSection guard(lock);
    // This is a reference and not a copy, so the guard has to live until the value has been read.
    const MechanicalState& state = PreviousState;
    switch (kind)
    {
    case Shutter: {
        if (state.Cells.empty())
            return false;
        const MechanicalState::CellState& cell = state.Cells[0];
        // An open shutter with no light in any colour is reported as closed; a strobing cell keeps
        // its strobe value even while dark. Only the first cell is looked at.
        const bool dark = cell.Output.red == 0.0f && cell.Output.green == 0.0f && cell.Output.blue == 0.0f;
        value = cell.Strobe == MechanicalState::StrobeOpen && dark ? MechanicalState::StrobeClosed : cell.Strobe;
        return true;
    }
    case FieldAngle:
        // The inverse of the FieldAngle case in SetControlValue: with a = 10, b = 50 and a zoom of
        // 0.75 this gives 10 + 40 x 0.25 = 20.
        value = a + (b - a) * (1.0f - state.Zoom);
        return true;
    case MediaOffsetX:
        value = state.SegmentOffsetX;
        return true;
    case MediaOffsetY:
        value = state.SegmentOffsetY;
        return true;
    case MediaScaleX:
        value = state.ScaleX;
        return true;
    case MediaScaleY:
        value = state.ScaleY;
        return true;
    case KeystoneX:
        value = state.KeystoneX;
        return true;
    case KeystoneY:
        value = state.KeystoneY;
        return true;
    // A kind newly admitted by the published test needs its own case, or it reads the filament
    // angle.
    default:
        value = state.FilamentAngle;
        return true;
    }
}

// Offers most values to the controllers first and applies them straight to the simulation when
// ApplyCommand returns false. A non-zero flag skips the controllers, but only for the dimmer, the
// wheel rotation and the stored settings. False means the kind, the index or the field angle range
// was refused.
bool LightingFixture::SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t flag,
                                      UniverseFeedbackBuffer* feedback)
{
    const bool direct = flag != 0;
    Model::RealTime::Mechanical& mechanical = GetMechanicalSimulation();
    switch (kind)
    {
    case FieldAngle: {
        float a = 0.0f;
        float b = 0.0f;
        // Equal ends would make the division below divide by zero.
        if (!GetFieldAngleRange(a, b) || a == b)
            return false;
        // Either end may be the wider one.
        const float held = std::clamp(value, std::min(a, b), std::max(a, b));
        // Going through Zoom gives the angle the same routing and storage. An angle of 20 between
        // a = 10 and b = 50 becomes 1 - 10 / 40 = 0.75; an angle of 60 is held to 50 and becomes
        // 0.
        return SetControlValue(Fixture::Zoom, index, 1.0f - (held - a) / (b - a), flag, feedback);
    }
    case SlotFrameRotation:
        // No event exists for this kind here: the angle reaches the real-time side through the
        // published parameters, and index, flag and feedback play no part.
        SlotFramesAngle = value;
        PublishRealTimeParameters();
        return true;
    case Shutter: {
        // The 65535 limit keeps index + 1 within the 16-bit element number; the other index checks
        // here apply it for the same reason.
        if (index < 0 || static_cast<std::uint32_t>(index) >= CellCount || index >= 65535)
            return false;
        const auto cell = static_cast<std::uint16_t>(index + 1);
        FixtureControllerCommand command;
        float level = 0.0f;
        // The value is either one of the two state constants or a strobe frequency, so the
        // constants are matched exactly before it is read as a frequency.
        if (value == MechanicalState::StrobeOpen || value == MechanicalState::StrobeClosed)
            command = MakeCommand(3, value == MechanicalState::StrobeOpen ? MechanicalCommand::ShutterOpen
                                                                          : MechanicalCommand::ShutterClose,
                                  cell);
        else
        {
            command = MakeCommand(3, MechanicalCommand::ShutterStrobe, cell);
            // The frequency becomes a fraction of the fixture's strobe range: 6 in a range from 1
            // to 11 gives 0.5.
            const float range = MaxStrobeFrequency - MinStrobeFrequency;
            // A range of one frequency strobes at it.
            level = range != 0.0f ? (value - MinStrobeFrequency) / range : 0.0f;
        }
        if (!ApplyCommand(command, level, feedback))
            mechanical.ApplyEvent(command, level);
        return true;
    }
    case WheelSlot: {
        if (index < 0 || static_cast<std::size_t>(index) >= Wheels.GetCount() || index >= 65535)
            return false;
        const auto wheel = static_cast<std::uint16_t>(index + 1);
        // Plain positioning is tried on every controller before the alternate mode is tried on
        // any.
        for (const MechanicalCommand::Mode mode : {MechanicalCommand::Position, MechanicalCommand::AlternatePosition})
        {
            const FixtureControllerCommand select = MakeCommand(WheelModeKind, mode, wheel);
            const FixtureControllerCommand slot = MakeCommand(WheelSlotKind, mode, wheel);
            for (const FixtureController* controller : Controllers)
            {
                // One controller must serve both halves; a mode selected on one and a slot set on
                // another would not belong together.
                if (!controller->HasCommand(select.Kind, mode, wheel, wheel) ||
                    !controller->HasCommand(slot.Kind, mode, wheel, wheel))
                    continue;
                // The mode is selected before the slot is sent, and its result is kept so that the
                // slot is sent even if the selection fails. The search ends only when both
                // succeed.
                const bool selected = controller->ApplyCommand(select, 0.0f, feedback);
                // The control counts slots from 0 and the event from 1, as in ApplyDmxCommand:
                // slot 2 is sent as 3.
                if (controller->ApplyCommand(slot, value + 1.0f, feedback) && selected)
                    return true;
            }
        }
        // No controller took the pair, so both events go to the simulation in the same order.
        mechanical.ApplyEvent(MakeCommand(WheelModeKind, MechanicalCommand::Position, wheel), 0.0f);
        mechanical.ApplyEvent(MakeCommand(WheelSlotKind, MechanicalCommand::Position, wheel), value + 1.0f);
        return true;
    }
    default:
        break;
    }

    ControlCommand control;
    if (!CommandOf(kind, control))
        return false;
    std::uint16_t element = 0;
    if (control.element != Element::Global)
    {
        std::uint32_t count = 0;
        switch (control.element)
        {
        case Element::Cell:
            count = CellCount;
            break;
        case Element::Axis: {
            // The axis count belongs to the mechanical parameters and is read under their lock.
            // The block around this case releases the lock before the command is sent.
            Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
            count = mechanical.GetParameters().GetAxisCount();
            break;
        }
        case Element::Wheel:
            count = static_cast<std::uint32_t>(Wheels.GetCount());
            break;
        default:
            count = Model::RealTime::MechanicalComponents::BladeCount;
            break;
        }
        if (index < 0 || static_cast<std::uint32_t>(index) >= count || index >= 65535)
            return false;
        element = static_cast<std::uint16_t>(index + 1);
    }
    const FixtureControllerCommand command = MakeCommand(control.kind, control.mode, element);
    // Pan to Pitch arrive as -1 to 1 while their events run from 0 to 1: the middle, 0, becomes
    // 0.5. Other kinds pass unchanged.
    const float level = kind >= Pan && kind <= Pitch ? (value + 1.0f) / 2.0f : value;

    // These two honour the direct flag but keep no value in the fixture, so RestoreStoredSettings
    // does not bring them back.
    if (kind == Dimmer || kind == WheelRotation)
    {
        if (direct || !ApplyCommand(command, level, feedback))
            mechanical.ApplyEvent(command, level);
        return true;
    }
    if (!IsStoredSetting(kind))
    {
        // The direct flag has no effect on these kinds: the controllers are asked first either
        // way.
        if (!ApplyCommand(command, level, feedback))
            mechanical.ApplyEvent(command, level);
        return true;
    }
    // A value taken by a controller returns before the switch below, so the stored settings hold
    // only what was applied straight to the simulation.
    if (!direct && ApplyCommand(command, level, feedback))
        return true;
    mechanical.ApplyEvent(command, level);
    switch (kind)
    {
    case Fixture::Zoom:
        // Fixture::Zoom names the control kind and this->Zoom the stored value; the qualifiers
        // keep the two apart, as for Iris, FilamentAngle and Focus.
        this->Zoom = value;
        break;
    case MediaOffsetX:
        XSegmentOffset = value;
        break;
    case MediaOffsetY:
        YSegmentOffset = value;
        break;
    case MediaScaleX:
        XScale = value;
        break;
    case MediaScaleY:
        YScale = value;
        break;
    case KeystoneX:
        XKeystone = value;
        break;
    case KeystoneY:
        YKeystone = value;
        break;
    case Fixture::Iris:
        this->Iris = value;
        break;
    case Fixture::FilamentAngle:
        this->FilamentAngle = value;
        break;
    case BladeAngle:
        FramingShutterAngles[static_cast<std::size_t>(index)] = value;
        break;
    case Fixture::Focus:
        this->Focus = value;
        break;
    case BladeInsertion:
        // The index has only been checked against BladeCount, so this array must have at least
        // that many entries.
        FramingShutterDepths[static_cast<std::size_t>(index)] = value;
        break;
    default:
        FramingShuttersAngle = value;
        break;
    }
    // The accessory body keeps its own copy of the depths and the rotation, which has to follow
    // the stored ones. Only barndoors rebuild their geometry from it here.
    if (kind == BladeInsertion || kind == BladeAssemblyRotation)
    {
        if (LightingFixtureAccessoryBody* body = AccessoryBody.Get())
        {
            // std::copy checks no bounds: LeafDepths must be at least as long as
            // FramingShutterDepths.
            std::copy(FramingShutterDepths.begin(), FramingShutterDepths.end(), body->LeafDepths.begin());
            body->Rotation = FramingShuttersAngle;
            if (body->AccessoryKind == LightingFixtureAccessoryBody::Barndoors)
                body->BuildGeometry();
        }
    }
    return true;
}

void LightingFixture::ResetControllerValues()
{
    Fixture::ResetControllerValues();
    GetMechanicalSimulation().MarkForUpdate();
}

// Replays the stored settings into the simulation through SetControlValue. The flag of 1 bypasses
// the controllers, and the null feedback buffer reports nothing.
void LightingFixture::RestoreStoredSettings()
{
    // Copies first: each call stores its value again.
    const float zoom = this->Zoom;
    const float iris = this->Iris;
    const float focus = this->Focus;
    const float shaping[] = {XSegmentOffset, YSegmentOffset, XScale, YScale, XKeystone, YKeystone};
    const auto depths = FramingShutterDepths;
    const auto angles = FramingShutterAngles;
    const float rotation = FramingShuttersAngle;
    const float filament = this->FilamentAngle;
    SetControlValue(Fixture::Zoom, 0, zoom, 1, nullptr);
    SetControlValue(Fixture::Iris, 0, iris, 1, nullptr);
    SetControlValue(Fixture::Focus, 0, focus, 1, nullptr);
    // Relies on the six kinds from MediaOffsetX onwards being consecutive and in the order of the
    // shaping array; reordering either would send values to the wrong controls.
    for (std::int32_t k = 0; k < 6; ++k)
        SetControlValue(MediaOffsetX + k, 0, shaping[k], 1, nullptr);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(FramingShutterCount); ++k)
    {
        // Besides the event, each insertion refreshes the accessory body, so barndoors are rebuilt
        // once per blade and again for the rotation below.
        SetControlValue(BladeInsertion, k, depths[static_cast<std::size_t>(k)], 1, nullptr);
        SetControlValue(BladeAngle, k, angles[static_cast<std::size_t>(k)], 1, nullptr);
    }
    SetControlValue(BladeAssemblyRotation, 0, rotation, 1, nullptr);
    SetControlValue(Fixture::FilamentAngle, 0, filament, 1, nullptr);
}

} // namespace Model::Base
