#pragma once

#include "Core/Types/Ref.h"
#include "Model/RealTime/FixtureControllerCommand.h"
#include "Model/RealTime/MechanicalColorimetry.h"
#include "Model/RealTime/MechanicalCommand.h"
#include "Model/RealTime/MechanicalParameters.h"
#include "Model/RealTime/MechanicalState.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Model::RealTime
{

// The live state of a Mechanical (Mechanical::Components): its cells (two emitters each), wheels, axes (two value
// sets each), four framing blades, the blade assembly, the fixture-wide values and the generic channels. Every
// value is addressed by the command kind that drives it, in these groups (element numbers from 1, as commands
// count them; commands reaching past the counts leave the missing elements alone):
//
//   cells (the command's emitter picks one of two)  1, 3, 7, 26-29, 100-107, 110-117, 120-122
//   fixture-wide values                              2, 4, 5, 6, 8, 20-25, 70-75
//   axes (the command's emitter picks a value set)   9-19
//   wheels                                           30-35, 40-43
//   framing blades 1 to 4                            50-53
//   the blade assembly                               54
//   generic channels (bypassed commands skipped)     200
//
// Any other kind, the controller's latch (190) among them, changes nothing.
//
// Each value keeps what was commanded, its current value (where motion in time has taken it so far, see Advance)
// and the value it had before its last change, which releasing a command restores. What a command's value becomes
// when stored:
//   - pan, tilt and pitch (10, 11, 12) arrive as 0 to 1 and are kept from -1 to 1 (value × 2 - 1, held to -1..1);
//   - a wheel slot (31) arrives counted from 1 and is kept as a position from 0 (value - 1, held to 0..256);
//   - the amounts that run from 0 to 1 are held there: cells 1, 26, 100-107, 110, 114-116, 120-122, fixture-wide
//     2, 4, 5, 6, 8, 20-24, 74, 75; blade insertion and edges (50, 52, 53) are held to 0..MaxBladeInsertion;
//   - every other value is kept as it comes.
// A value that is not a finite number is never stored.
//
// The shutter (kind 3) acts by its command's mode: ShutterClose closes it, ShutterOpen opens it, ShutterStrobe
// strobes at MinStrobeFrequency + (MaxStrobeFrequency - MinStrobeFrequency) × value; any other mode does nothing.
// Kind 26 sets the strobe frequency the same way. The strobe phase runs on across a change of frequency.
//
// Neutral values (Reset): every value 0 (axes centred, wheels on slot 0, blades out, dimmers and emitter levels
// dark) except the media scales 70 and 71 and the cell intensities 110 and 121, which are 1 (a cell that no
// intensity command reaches, such as an LED fixture that has only red, green and blue channels, lights at its
// emitter levels; one that has an intensity channel takes its level with the first DMX frame); shutters open, not
// strobing, at MinStrobeFrequency; wheel modes None.
//
// Colour of a cell (Evaluate). A cell is lit by its light source (the cell parameters' Emitter) and mixes its
// colour by the mixing model of its emitter 0 (the cell parameters' MixingModel[0]); the values of its emitter 1
// take no part in the output. The light source's emitters are its white (emitter 0, whose level is the dimmer,
// kind 1), red, green and blue (1 to 3, kinds 100 to 102) and five auxiliary colours (4 to 8, kinds 103 to 107);
// its emitter mask says, bit n for emitter n, which of them exist. A mask without any of those nine bits counts as
// the white alone. Each emitter's colour is its xyY with its own luminance, in ACEScg
// (MechanicalColorimetry::GetEmitterColor), and a mix of emitter levels is the sum of level × colour over the
// masked emitters. By the mixing model (84, 85 and 86 are the variants that fixture types give the red, green and
// blue, the hue and the colour temperature channels, and that the control pane counts with 82, 83 and 81):
//   80 (emitter levels), 0 and any model not named here: the mix of the masked emitters' levels, × the cell
//      intensity (kind 110). A plain lamp (mask of the white alone) gives its white × its dimmer.
//   81 and 86 (colour temperature): the chromaticity of the kelvin of kind 113 (of the light source's colour
//      temperature while that value is not above 0; 6500 K when neither is) mixed from the masked emitters by
//      MechanicalColorimetry::SolveEmitterLevels (a source that has only its white gives its white), × kind 110.
//   82 and 84 (red, green and blue): kinds 114, 115 and 116 as shares of the light source's gamut corners,
//      balanced so that (1, 1, 1) gives the white (MechanicalColorimetry::GetGamutPrimaryColor), × kind 110.
//   83 and 85 (hue and saturation): hue (kind 120, 0 to 1 of a turn) and saturation (kind 122) at full value as
//      ACEScg red, green and blue; its chromaticity, moved onto the gamut's edge from the white of the light
//      source's colour temperature when it lies outside (MechanicalColorimetry::ClipToGamut), mixed from the
//      masked emitters, × the HSI intensity (kind 121). When no masked emitter gives light, the ACEScg colour
//      itself at the luminance of the white.
// A cell without a light source, or whose colour model gives no light, is black. The solved mixes of the colour
// temperature and hue models are kept per cell and solved again only when their inputs or the colour model
// change, so an evaluation of unchanged values costs no solve.
//
// Motion in time (Advance). Components that no clock steps (untimed: as made, after Reset, and SetTimed(false))
// apply every command at once: the current value takes the commanded one as it is stored. The first Advance makes
// them timed (SetTimed(true) does it too): timed components store the command and let
// Advance move the current value there by one law per component, from the time the command came (a value at
// rest starts moving at its command's time; one still on its way carries on from where it is). Times are
// milliseconds of the manager's clock, compared as wrap-safe differences; a time not after the last step moves
// nothing (a frozen clock holds everything where it is), and a clock that went back by more than a second is taken
// up from where it now stands.
//   - Axes (pan, tilt, pitch of kinds 10 to 12; both value sets): the current value goes straight to the command,
//     never faster than a full range (-1 to 1) in the block's MinTime (pitch: PitchMinTime) seconds, so it gets
//     there within that time of the command and never overshoots. An endless axis (its block's Mode47) measures
//     the way modulo a turn, 2 x TurnScale units, takes the shorter way round and wraps into -1..1 (a TurnScale
//     that is not a positive number leaves the axis plain, and so does a range under a full turn, TurnScale above
//     1, which has no way round). While the last pan (14) or tilt rate (16) command came in
//     ContinuousRotation on an endless block, its value r (held to -1..1, sign the direction) turns the axis without
//     end at 2 x (1 / MaxTime + (1 / MinTime - 1 / MaxTime) x |r|) units a second: a full range per MaxTime seconds
//     at the slowest and per MinTime seconds at the fastest (MaxTime below MinTime, or not finite, counts as
//     MinTime; a rate of 0 stops the turning and the axis goes back to its commanded position).
//   - Wheels: the slot position (kind 31) runs SlotCount slots (at least 1) per MinTime seconds. A slotted wheel
//     that is not continuous settles on whole slots (the command rounded, held below SlotCount); a continuous wheel
//     with slots scrolls the shorter way round SlotCount slots and wraps into 0..SlotCount; any other wheel goes
//     to the fractional position as it is. In ContinuousRotation (kind 30's mode) the wheel spins round its slots
//     at SlotCount x (1 / MaxTime + (1 / MinTime - 1 / MaxTime) x |r|) slots a second, r kind 30's value held to
//     -1..1 (0 stops it; a wheel without slots does not spin). The frames turn (kind 34, their angle in degrees)
//     toward the commanded angle, a full turn at the fastest in MinFrameTime seconds (the turn period; the angle
//     goes the way it is told, several turns included). Effect offset and angle are kinds 40 and 41 as they stand.
//   - Shutter: open and close act at once. While strobing, the closure follows the strobe phase: open for a flash
//     at the start of each period, closed for the rest. The flash lasts from MaxStrobeDuration hundredths of a
//     second at MinStrobeFrequency to MinStrobeDuration hundredths at MaxStrobeFrequency (linear in the
//     frequency), held to at least one tick of the mechanical thread (1/60 s, so that every flash is seen) and at
//     most half the period; a frequency not above 0 stays open.
//   - Thermal lamps (a light source whose Thermal flag is set): a plain lamp's dimmer and intensity (kinds 1 and
//     110) follow the command with the lag of a filament, 1 - e^(-t / tau) of the way after t seconds, tau =
//     0.1 s x sqrt(WattsPerAperture / 1000) held to 0.02..1 s (0.02 s when the watts are not a positive number),
//     settling within 1/4096. Its light dims warmer: at level l (dimmer x intensity) the filament runs at
//     ColorTemperature x l^0.12 kelvin and the white's chromaticity moves along the Planckian locus by as much as
//     that temperature's chromaticity differs from the lamp's own (GetThermalKelvin).
//   - Everything else (colour, fixture-wide values, blades, channels) applies at once.
// A time given as 0, a negative one or one that is not a finite number moves at once; no parameter puts a value
// that is not finite into the state.
//
// Blades. With BladePositionAndAngle the state's blade is made of its insertion i (kind 50), angle a (51) and edges
// e1 and e2 (52, 53), with M = MaxBladeInsertion: position (i + (e1 + e2) / 2) / M held to 0..1, angle a +
// atan((e2 - e1) / M) in degrees (edges a full insertion apart lean the blade 45 degrees). Without it the position
// is the insertion and the angle kind 51 as they stand. The assembly rotation is kind 54.
//
// Not thread-safe: the Mechanical's lock guards it.
class MechanicalComponents
{
public:
    enum class Group : std::uint8_t
    {
        None,
        Cell,
        Global,
        Axis,
        Wheel,
        Blade,
        Assembly,
        Channel,
    };

    static constexpr std::uint32_t CellKindCount = 26;
    static constexpr std::uint32_t GlobalKindCount = 17;
    static constexpr std::uint32_t AxisKindCount = 11;
    static constexpr std::uint32_t WheelKindCount = 10;
    static constexpr std::uint32_t BladeKindCount = 4;
    static constexpr std::uint32_t BladeCount = 4;
    // The fixture-wide values of the state, its blades' and its assembly's (see Evaluate).
    static constexpr std::uint32_t WideValueCount = 28;
    // The highest wheel position kept.
    static constexpr float MaximumWheelPosition = 256.0f;

    // Results of Apply.
    static constexpr int NotApplied = 0;
    static constexpr int Applied = 1;
    static constexpr int Changed = 2;

    struct Value
    {
        float Commanded = 0.0f;
        float Current = 0.0f;
        float Previous = 0.0f;

        friend bool operator==(const Value&, const Value&) = default;
    };

    // The time from which the next step of Advance moves an element. Bookkeeping of the clock: it takes no part
    // in the components' equality.
    struct Stamp
    {
        std::uint32_t Since = 0;

        friend bool operator==(const Stamp&, const Stamp&) { return true; }
    };

    // What an evaluation reads comes first: the shutter, then the values, the dimmer and the intensity first.
    struct Emitter
    {
        MechanicalCommand::Mode ShutterMode = MechanicalCommand::ShutterOpen;
        // ShutterStrobe while the shutter strobes, else 0.
        std::uint32_t StrobeMode = 0;
        float StrobeFrequency = 0.0f;
        // 0 open to 1 closed.
        float ShutterPosition = 0.0f;
        Value Values[CellKindCount];
        MechanicalCommand::Mode PreviousShutterMode = MechanicalCommand::ShutterOpen;
        // The strobe's phase (0 to 1 of a flash period) at StrobeTime.
        float StrobePhase = 0.0f;
        std::uint32_t StrobeTime = 0;

        // The strobe's phase at a millisecond time (the phase held when not strobing).
        float GetStrobePhase(std::uint32_t time) const;

        friend bool operator==(const Emitter&, const Emitter&) = default;
    };

    // The last solved mix of a cell at intensity 1 and what it was solved for. A cache: it takes no part in the
    // components' equality, and a copy of the components carries it along.
    struct SolvedMix
    {
        // Nothing solved yet. A resize, which gives the cell its light source and mixing model, clears the mix.
        bool Solved = false;
        // The kelvin, or the hue and the saturation.
        float First = 0.0f;
        float Second = 0.0f;
        Core::Types::AcesCgColor Colour;

        friend bool operator==(const SolvedMix&, const SolvedMix&) { return true; }
    };

    // What lights a cell, resolved from the parameters and the colour models when the components are resized, so
    // that an evaluation reads it from the cell alone: the mixing model as it mixes (84, 85 and 86 as 82, 83 and
    // 81; unknown models as 80), the emitters the light source has, whether it is a plain lamp and its white
    // (black for a cell without a light source, which is always plain). Derived from the parameters: it takes no
    // part in the components' equality.
    struct Source
    {
        Core::Types::AcesCgColor White;
        std::int32_t Model = MechanicalCommand::EmitterMix;
        std::uint16_t Emitters = 1;
        // The white alone, mixed by emitter levels (its output is the white × dimmer × intensity).
        bool Plain = true;
        // A filament lamp: its dimmer and intensity lag, and it dims warmer (plain lamps only).
        bool Thermal = false;
        // The filament's time constant in seconds and the lamp's colour temperature at full (0: no shift).
        float Lag = 0.0f;
        float Kelvin = 0.0f;

        friend bool operator==(const Source&, const Source&) { return true; }
    };

    // The colour model of a cell's light source; null for none. Derived like Source.
    struct SourceModel
    {
        Core::Types::Ref<MechanicalColorimetry> Colorimetry;

        friend bool operator==(const SourceModel&, const SourceModel&) { return true; }
    };

    // Aligned so that what a plain lamp's evaluation reads (its source, shutter, dimmer and intensity) shares one
    // cache line.
    // The white of a thermal lamp at the level it was last worked out for (a cache, like SolvedMix).
    struct Glow
    {
        float Level = -1.0f;
        float Kelvin = 0.0f;
        Core::Types::AcesCgColor White;

        friend bool operator==(const Glow&, const Glow&) { return true; }
    };

    struct alignas(64) Cell
    {
        Source Lit;
        Emitter Emitters[2];
        SourceModel Model;
        mutable SolvedMix Mix;
        mutable Glow Warm;
        Stamp Since;

        friend bool operator==(const Cell&, const Cell&) = default;
    };

    struct Axis
    {
        Value Values[2][AxisKindCount];
        // Per value set, pan then tilt: the last rate command (kind 14, 16) came in ContinuousRotation.
        std::uint8_t Turning[2][2] = {};
        Stamp Since[2];

        friend bool operator==(const Axis&, const Axis&) = default;
    };

    struct Wheel
    {
        Value Values[WheelKindCount];
        MechanicalCommand::Mode Mode = MechanicalCommand::None;
        MechanicalCommand::Mode PreviousMode = MechanicalCommand::None;
        Stamp Since;

        friend bool operator==(const Wheel&, const Wheel&) = default;
    };

    struct Blade
    {
        Value Values[BladeKindCount];

        friend bool operator==(const Blade&, const Blade&) = default;
    };

    // No elements; the fixture-wide values neutral.
    MechanicalComponents();

    // The group of a command kind, and the kind's place within its group (-1 for a kind of no group).
    static Group GetGroup(std::uint32_t kind);
    static int GetSlot(std::uint32_t kind);

    // Grows or shrinks every list to the parameters' counts; elements that stay keep their values, new ones are
    // neutral. Each cell takes its light source from the colour models (one per emitter record, as
    // Mechanical::SetParameters makes them; a cell whose emitter index names none is black). False when memory
    // runs out (the lists are then as they were).
    bool Resize(const MechanicalParameters& parameters,
                const std::vector<Core::Types::Ref<MechanicalColorimetry>>& colorimetries);
    // Resizes, then makes every element neutral.
    bool Reset(const MechanicalParameters& parameters,
               const std::vector<Core::Types::Ref<MechanicalColorimetry>>& colorimetries);

    // Applies one command with its value at a millisecond time. NotApplied when nothing is addressed (a kind of
    // no group, elements past the counts, an emitter selector above 1, a bypassed channel command, a shutter mode
    // it does not know, a value that is not finite); Applied when the addressed values already were what the
    // command makes them; Changed when at least one of them changed.
    int Apply(const Model::Base::FixtureControllerCommand& command, float value, std::uint32_t time,
              const MechanicalParameters& parameters);

    // Puts every value the command addresses back to what it was before its last change (the shutter and a
    // wheel's mode too). Sets the changed flag and returns true when something changed.
    // A value that moves in time sets off from where it is at the release's millisecond time (without one, at the
    // time of the last command or step).
    bool ReleaseEvent(const Model::Base::FixtureControllerCommand& command, const MechanicalParameters& parameters,
                      std::atomic<std::uint8_t>& changed, std::uint32_t time);
    bool ReleaseEvent(const Model::Base::FixtureControllerCommand& command, const MechanicalParameters& parameters,
                      std::atomic<std::uint8_t>& changed)
    {
        return ReleaseEvent(command, parameters, changed, motion.Last);
    }

    // Whether a clock steps these components (see above). Untimed components apply every command at once; turning
    // them untimed brings every value that is still on its way to its command.
    void SetTimed(bool timed);
    bool IsTimed() const { return motion.Timed; }

    // Moves the current values toward the commanded ones up to a millisecond time by the laws above, and the
    // strobing shutters by their phase; true when a value of the state moved. Allocates nothing.
    bool Advance(std::uint32_t time, const MechanicalParameters& parameters);
    // Something is still on its way or keeps moving (a turning axis, wheel or frame, a strobe): a later Advance
    // may move it.
    bool IsMoving() const { return motion.Moving; }

    // The colour temperature a thermal lamp's filament runs at for a level (dimmer × intensity) and its colour
    // temperature at full; 0 when the full one is not a positive number.
    static float GetThermalKelvin(float nominal, float level);

    // Fills the state: a cell's output is its colour in linear ACEScg (see above) from the light source it took
    // when last resized, black when its emitter index named none; its closure is the shutter position and its strobe
    // value the frequency while strobing, else open or closed. Fixture-wide values, blades (see above), wheels
    // (position from 31, rotation from 34, effect offset and angle from 40 and 41), axes (pan, tilt,
    // pitch of value set 0) and channels are their current values; blackout and reduction are 0.
    void Evaluate(MechanicalState& state) const;

    // The value a kind drives on an element (1-based; ignored for fixture-wide values and the assembly) and the
    // emitter or value set; null when there is none.
    const Value* Find(std::uint32_t kind, std::uint32_t element, std::uint8_t emitter = 0) const;
    // Its commanded and its current value; false (out unchanged) when there is none.
    bool GetCommandedValue(std::uint32_t kind, std::uint32_t element, std::uint8_t emitter, float& out) const;
    bool GetCurrentValue(std::uint32_t kind, std::uint32_t element, std::uint8_t emitter, float& out) const;

    // Ask the processor to fetch into its cache what Evaluate reads: the components' own first bytes (the lists
    // and the fixture-wide block; reads nothing), and the cells (reads the list, which should be fetched first).
    void PrefetchOwn() const
    {
        const char* begin = reinterpret_cast<const char*>(this);
        const char* end = reinterpret_cast<const char*>(&wide + 1);
        for (const char* at = begin; at < end; at += 64)
            __builtin_prefetch(at);
        __builtin_prefetch(end - 1);
    }
    void PrefetchCells() const { __builtin_prefetch(cells.data()); }
    const std::vector<Cell>& GetCells() const { return cells; }
    const std::vector<Axis>& GetAxes() const { return axes; }
    const std::vector<Wheel>& GetWheels() const { return wheels; }
    const std::vector<Value>& GetChannels() const { return channels; }
    // Blade 0 to 3; null past them.
    const Blade* GetBlade(std::uint32_t index) const { return index < BladeCount ? &blades[index] : nullptr; }

    friend bool operator==(const MechanicalComponents&, const MechanicalComponents&) = default;

private:
    Value* FindValue(std::uint32_t kind, std::uint32_t element, std::uint8_t emitter);
    // Apply for the shutter and strobe-rate kinds (3 and 26), with the value as stored.
    int ApplyShutter(const Model::Base::FixtureControllerCommand& command, float stored, std::uint32_t time,
                     const MechanicalParameters& parameters);
    // Puts the fixture-wide, blade and assembly values into the evaluation's block (after any change of them).
    void RefreshWide();
    // Puts one blade's position and angle into the block.
    void RefreshBlade(std::uint32_t index);
    // Every current value at its command (untimed components).
    void Settle();
    // Advance for each group; each says whether it moved something and leaves still set when something is left
    // to move.
    bool AdvanceAxes(std::uint32_t time, const MechanicalParameters& parameters, bool& still);
    bool AdvanceWheels(std::uint32_t time, const MechanicalParameters& parameters, bool& still);
    bool AdvanceCells(std::uint32_t time, const MechanicalParameters& parameters, bool& still);
    // Calls visit(value, emitter, wheel, index) for each value the command addresses, with the cell emitter (cell
    // kinds) or the wheel (wheel kinds) it belongs to, else null, and the element's index; false when it addresses
    // none.
    template <typename Visit>
    bool ForEachAddressed(const Model::Base::FixtureControllerCommand& command, Visit&& visit);

    // What an evaluation reads comes first: the lists and the block of fixture-wide values.
    std::vector<Cell> cells;
    std::vector<Axis> axes;
    std::vector<Wheel> wheels;
    std::vector<Value> channels;
    // The current fixture-wide, blade and assembly values in the state's order, so that an evaluation reads them
    // together rather than from three arrays of values. Derived: it takes no part in the equality.
    struct WideValues
    {
        float Values[WideValueCount] = {};

        friend bool operator==(const WideValues&, const WideValues&) { return true; }
    } wide;
    Blade blades[BladeCount];
    Value assembly;
    Value globals[GlobalKindCount];
    // The blade law's parameters, taken when resized.
    struct BladeLaw
    {
        bool PositionAndAngle = false;
        float MaxInsertion = 2.0f;

        friend bool operator==(const BladeLaw&, const BladeLaw&) { return true; }
    } bladeLaw;
    // Whether a clock steps the components and whether something is left to move. Bookkeeping: no part of the
    // equality.
    struct Motion
    {
        bool Timed = false;
        bool Moving = false;
        // The time of the last command or step.
        std::uint32_t Last = 0;

        friend bool operator==(const Motion&, const Motion&) { return true; }
    } motion;
};

} // namespace Model::RealTime
