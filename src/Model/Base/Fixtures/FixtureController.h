#pragma once

#include "Core/Destructable.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/RealTime/FixtureControllerCommand.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Settings/UniversePatchProperty.h"
#include "Model/RealTime/MechanicalCommand.h"

#include <cstdint>
#include <optional>

namespace Core::IO
{
class StreamWriter;
}

namespace Model::RealTime
{
class MechanicalLockHolder;
}

namespace Model::Base
{

class Fixture;
class Universe;
class UniverseFeedbackBuffer;

// One DMX channel of a mode: an 8-bit level, or the coarse half of a 16-bit value whose fine byte lies on the
// channel of another parameter of the same mode (OSBPI). Its commands map ranges of the value onto attributes of
// the fixture's mechanics.
//
// The last value and the latch belong to the DMX road (a provider thread) and to the reset of the document
// thread; both touch them only while holding the fixture's Mechanical lock.
class FixtureControllerParameter : public Core::Destructable
{
public:
    // Widths: one 8-bit channel, or a 16-bit value (coarse byte here, fine byte at OSBPI). Any other width is
    // never read from DMX nor written back.
    static constexpr std::int32_t Width8 = 0;
    static constexpr std::int32_t Width16 = 1;
    static constexpr std::int32_t NoValue = -1;

    FixtureControllerParameter() = default;
    FixtureControllerParameter(const FixtureControllerParameter& other);
    FixtureControllerParameter& operator=(const FixtureControllerParameter&) = delete;

    // A new value of the channel, under the fixture's Mechanical lock (held by the holder). Unforced, a value
    // equal to the last changes nothing. A latched parameter whose value leaves the latch's range releases every
    // command of exactly that range; then each command whose range holds the value fires (a latch command latches
    // instead). True when a command changed the mechanics or a latch was released. Inline into the frame
    // (FixtureControllerMode::ApplyLevels, beside which it is defined), which calls it for every channel twice.
    [[gnu::always_inline]] inline bool SetDmxValue(Fixture& fixture, Model::RealTime::MechanicalLockHolder& holder,
                                                   std::uint16_t value, bool force);

    // The value nearest the wanted one that this parameter's commands of the query's kind can produce; none when
    // no command can.
    std::optional<float> ClosestValue(const FixtureControllerCommand& query, float wanted) const;
    // The DMX value that makes the first fitting command give the value; false when no command fits.
    bool GetDmxForValue(const FixtureControllerCommand& query, float value, std::uint16_t& dmx) const;

    // Forgets the last value and the latch (the caller holds the Mechanical lock).
    void ResetValue();

    // A "Parameter" element: "Name", "Type" (the width, 4 bytes), "OSBPI" (2 bytes; any other size fails the
    // context) and one "Cmd" per command. Stream: name, width (u8), OSBPI (i16), u32 count and the commands. Null
    // for an element of another name (the context untouched) and, with the context failed, for a broken one.
    static FixtureControllerParameter* ReadTree(Core::IO::StreamingContext& context,
                                                const Core::IO::BlockTree* element);
    static FixtureControllerParameter* ReadStream(Core::IO::StreamingContext& context,
                                                  Core::IO::StreamReader& reader);
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;
    std::int32_t GetLastDmxValue() const { return lastDmxValue; }
    bool IsLatched() const { return latched; }

    Core::Types::String Name{u"", Core::Types::String::Constant};
    std::int32_t Width = Width8;
    // The index in the mode of the parameter whose channel carries the fine byte of a 16-bit value; -1 none.
    std::int16_t OSBPI = -1;
    Core::Types::Collections::ValBuffer<FixtureControllerCommand> Commands;

private:
    // Leaves the latch and releases every command of exactly its range; true when one had it. Out of line, so
    // that the test of a new value stays small enough to go inline into the frame.
    [[gnu::noinline]] bool ReleaseLatch(Fixture& fixture, Model::RealTime::MechanicalLockHolder& holder);

    std::int32_t lastDmxValue = NoValue;
    bool latched = false;
    std::uint16_t latchLow = 0;
    std::uint16_t latchHigh = 0;
};

// A DMX mode of a fixture type: its channel layout, one parameter per channel from the patch start on, and what
// the mechanics need to know of it per cell (the colour mode that the first command on the cell gives, for each
// of the cell's two emitters) and whether pan or tilt run on 8-bit channels.
class FixtureControllerMode : public Core::Destructable
{
public:
    using CellModes = Core::Types::Collections::ValBuffer<Model::RealTime::MechanicalCommand::Mode>;

    FixtureControllerMode() = default;
    FixtureControllerMode(const FixtureControllerMode&) = delete;
    FixtureControllerMode& operator=(const FixtureControllerMode&) = delete;

    // A copy: identifier, name, parameters with their commands, and both cell-mode tables (the last values and
    // latches start afresh).
    static FixtureControllerMode* Clone(const FixtureControllerMode& other);

    std::uint32_t GetChannelCount() const { return Parameters.Count(); }
    // "{0}, {1} chs" with the name and the channel count ("{0}, {1} ch" below two).
    Core::Types::String GetDescription() const;

    // A frame of levels from the patch start channel on, of which available are present (the rest of the mode
    // lies past the universe's last channel and counts as absent). Runs on the thread that computed the levels,
    // without the document's lock: the fixture's Mechanical lock is entered once for the frame and left at its
    // end, and the manager's work flag is raised after it when the mechanics changed. After any change the whole
    // mode is applied a second time, in order, so that every command of the mode reaches the mechanics after the
    // change.
    void ApplyLevels(Fixture& fixture, const std::uint8_t* levels, std::uint32_t available);

    // Writes the DMX levels that give the value for the query (a control's command) into the universe from the
    // start channel on, or into the feedback buffer when one is given. False when no parameter can give it.
    bool WriteControlValue(Universe& universe, std::uint16_t start, const FixtureControllerCommand& query, float value,
                           UniverseFeedbackBuffer* feedback) const;

    // Forgets every parameter's last value and latch (the caller holds the fixture's Mechanical lock).
    void ResetParameterValues();

    // Called once the mode has been read: the per-cell colour modes (the first command of a cell's kinds decides)
    // and the coarse-axis flag (an 8-bit parameter drives pan or tilt).
    void BuildCellModes();
    void UpdateCoarseAxisFlag();

    // A "Mode" element: "LibraryIdentifier", "Name" and one "Parameter" per channel. Stream: identifier, name, u32
    // count and the parameters. A mode read whole builds its cell modes and coarse-axis flag. Null as the
    // parameter readers say.
    static FixtureControllerMode* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    static FixtureControllerMode* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;
    bool HasCoarseAxes() const { return coarseAxes; }
    // The colour mode of a cell (from 1) of emitter 0 or 1; None when the table does not reach it.
    Model::RealTime::MechanicalCommand::Mode GetCellMode(std::uint8_t emitter, std::uint32_t cell) const;
    const CellModes& GetCellModes(std::uint8_t emitter) const { return cellModes[emitter & 1]; }

    Core::Types::Uuid LibraryIdentifier;
    Core::Types::String Name{u"", Core::Types::String::Constant};
    // In channel order; owned.
    Core::Types::Collections::PtrArrayList<FixtureControllerParameter> Parameters;

private:
    CellModes cellModes[2];
    bool coarseAxes = false;
};

// One DMX patch of a fixture: a universe and start channel, the DMX modes of the fixture type and the active one.
// Levels of the patched universe reach it through the patch's universe reference and go on to the active mode;
// control values go the other way through ApplyCommand.
class FixtureController : public ProjectItem, public UniversePatchable
{
public:
    static constexpr std::int32_t TypeId = 0x340000;
    static constexpr std::uint32_t PatchId = TypeId + 1;
    static constexpr std::uint32_t ActiveModeId = TypeId + 2;
    static constexpr std::int32_t NoMode = -1;
    // The smallest stream record: the patch, a count of no modes and the active index.
    static constexpr std::uint32_t SmallestStreamBytes = 26;

    // A controller of the fixture (which may be null only in tests of the patchable interface).
    FixtureController(Fixture* owner, Document* document);
    ~FixtureController() override;

    // Unless silent, the patch announces itself to its universe and the levels the universe holds are applied.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    void Detach(bool undoRedo) override;
    // While attached: a patch change announces the patch and applies the new universe's levels; an active mode
    // change resets the fixture's live state and applies the levels through the new mode.
    void Notify(const Change& change) override;
    // While attached: the universe's name, number or style announce the fixture's patch text anew; its output
    // codes apply its levels.
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    Fixture* GetOwner() const { return owner; }

    // The active mode; null when the index is -1 or past the modes.
    FixtureControllerMode* GetActiveMode() const;
    bool HasValidActiveMode() const { return GetActiveMode() != nullptr; }

    // With a valid mode and a universe: the universe's current output frame from the start channel on through the
    // active mode (ApplyLevels).
    void ApplyUniverseLevels();
    // Forgets every last value and latch of the active mode (under the fixture's Mechanical lock), then applies
    // the universe's levels again.
    void ResetParameterValues();
    // Whether the active mode has a command (bypassed ones left out) of the kind whose elements contain first to
    // last (tested when either is not 0) and of the mode (tested when it is not None).
    bool HasCommand(std::uint32_t kind, Model::RealTime::MechanicalCommand::Mode mode, std::uint16_t first,
                    std::uint16_t last) const;
    // The active mode's WriteControlValue into the patched universe; false without a universe or a valid mode.
    bool ApplyCommand(const FixtureControllerCommand& query, float value, UniverseFeedbackBuffer* feedback) const;
    // Makes the first mode with the library identifier active (without undo); false when none has it.
    bool SelectModeByIdentifier(const Core::Types::Uuid& identifier);
    // Takes another controller's patch (universe and start channel, without undo) and, when keepMode is set and
    // the other's active index lies within this controller's modes, the mode that matches the other's active mode
    // (by identifier, else by description, else by channel count, else the first); otherwise the first mode.
    void CopyPatchFrom(const FixtureController& other, bool keepMode);
    // The same, with an undo step for each value when record is set (the fixture's copy as an edit).
    void CopyPatchFrom(const FixtureController& other, bool keepMode, bool record);

    // A "FixtureDMXController" element of the owner's class element: the patch keys ("DMXPatchUniverse",
    // "DMXPatchChannel"), one "Mode" per mode and "ActiveMode" (4 bytes). Stream: the patch (u16 start channel,
    // universe identifier), u32 mode count, the modes and the i32 active index. Without withPatch writers store an
    // unpatched controller. Read with modes and without an active index, a controller takes the first mode. Null
    // for an element of another name (the context untouched) and, with the context failed, for a broken one.
    static FixtureController* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                       Fixture* owner);
    static FixtureController* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                         Fixture* owner);
    Core::IO::BlockTree* WriteTree(Core::IO::BlockTree* parent, Core::IO::StreamingContext& context,
                                   bool withPatch) const;
    bool WriteStream(Core::IO::StreamWriter& writer, Core::IO::StreamingContext& context, bool withPatch) const;

    // The patchable interface: the owner fixture's identifier, make and name, and the active mode's channels.
    const Core::Types::Uuid& GetIdentifier() const override;
    UniversePatchProperty& GetPatch() override { return Patch; }
    Core::Types::String GetMake() const override;
    Core::Types::String GetModel() const override;
    std::uint32_t GetChannelCount() const override;
    Core::Types::String GetChannelName(std::uint32_t index) const override;

    UniversePatchProperty Patch;
    DocumentProperty<std::int32_t> ActiveMode{this, ActiveModeId, NoMode};
    // Owned, in the fixture type's order.
    Core::Types::Collections::PtrArrayList<FixtureControllerMode> Modes;

private:
    // The index of the first mode with the library identifier, or -1.
    std::int32_t FindModeByIdentifier(const Core::Types::Uuid& identifier) const;

    Fixture* const owner;
};

} // namespace Model::Base
