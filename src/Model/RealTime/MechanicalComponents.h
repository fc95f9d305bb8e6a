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
// Each value keeps what was commanded, its current value (where motion in time would take it; these mechanics
// apply every command at once, so both agree) and the value it had before its last change, which releasing a
// command restores. What a command's value becomes when stored:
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
    struct alignas(64) Cell
    {
        Source Lit;
        Emitter Emitters[2];
        SourceModel Model;
        mutable SolvedMix Mix;

        friend bool operator==(const Cell&, const Cell&) = default;
    };

    struct Axis
    {
        Value Values[2][AxisKindCount];

        friend bool operator==(const Axis&, const Axis&) = default;
    };

    struct Wheel
    {
        Value Values[WheelKindCount];
        MechanicalCommand::Mode Mode = MechanicalCommand::None;
        MechanicalCommand::Mode PreviousMode = MechanicalCommand::None;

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
    bool ReleaseEvent(const Model::Base::FixtureControllerCommand& command, const MechanicalParameters& parameters,
                      std::atomic<std::uint8_t>& changed);

    // Moves the current values toward the commanded ones up to a time; true when one moved. Commands are applied
    // at once here, so nothing is ever left to move.
    bool Advance(std::uint32_t, const MechanicalParameters&) { return false; }

    // Fills the state: a cell's output is its colour in linear ACEScg (see above) from the light source it took
    // when last resized, black when its emitter index named none; its closure is the shutter position and its strobe
    // value the frequency while strobing, else open or closed. Fixture-wide values, blades (position from kind 50,
    // angle from 51), wheels (position from 31, rotation from 34), axes (pan, tilt, pitch of value set 0) and channels
    // are their current values; blackout, reduction and the wheel effect values are 0.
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
    // Calls visit(value, emitter, wheel) for each value the command addresses, with the cell emitter (cell
    // kinds) or the wheel (wheel kinds) it belongs to, else null; false when it addresses none.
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
};

} // namespace Model::RealTime
