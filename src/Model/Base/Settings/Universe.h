#pragma once

#include "Communication/Base/Universe.h"
#include "Core/Comparer.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace Communication::Base
{
class Manager;
}

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

template <typename T> class DocumentNodeList;

// The project's DMX universe: 512 channels that fixtures, cameras, smoke machines, video players and texture
// generators are patched to. It follows one external universe of the communication layer, copies its levels
// when they arrive and computes the 512 output levels the patched nodes read. Three sources meet: the live
// levels, a second (blind) set that a console sends for preview, and per-channel override levels. Each
// recomputation is announced on the universe.
//
// Threads: levels arrive on a provider thread that holds no document lock. Every level array is guarded by the
// universe's level section; the output levels are published through a sequence counter, so readers on any
// thread take a frame that is whole (GetOutputLevels) or a single level without any lock (GetOutputLevel).
// The announcement walks the universe's listener lists, which only change inside document changes, so it is made
// under a read lock of the document. A thread that cannot have one at once (a change is running or waiting)
// does not wait, since the change may be waiting for the universe lock that thread holds: the announcement is
// then kept pending and made by the next computation that can announce, or by AnnouncePending. Listeners of the
// output codes therefore hear them while the announcing thread holds a read lock: they may read the document,
// but must not begin a change there (the lock does not upgrade); work that changes the document goes to a
// thread of its own.
class Universe : public ProjectItem, public Communication::Base::UniverseHandler
{
public:
    static constexpr std::int32_t TypeId = 0xB0000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t PatchBaseId = TypeId + 2;
    static constexpr std::uint32_t PatchStyleId = TypeId + 3;
    static constexpr std::uint32_t BlockAutoConnectionId = TypeId + 4;
    static constexpr std::uint32_t ShowLevelsInDmxId = TypeId + 5;
    static constexpr std::uint32_t BlindModeId = TypeId + 6;

    // Codes the universe sends on itself.
    static constexpr std::uint32_t PatchChangedCode = 0xBF001;
    static constexpr std::uint32_t OutputUpdatedLocallyCode = 0xBF002;
    static constexpr std::uint32_t OutputUpdatedExternallyCode = 0xBF003;

    static constexpr std::uint32_t ChannelCount = 512;
    // How long blind levels stay shown after the last ones arrived, in milliseconds.
    static constexpr std::uint32_t BlindWindow = 1500;

    // Bits of a levels-changed report of the external universe.
    static constexpr std::uint8_t PrimaryChanged = 1;
    static constexpr std::uint8_t PrimaryReceived = 2;
    static constexpr std::uint8_t SecondaryChanged = 4;
    static constexpr std::uint8_t SecondaryReceived = 8;

    // Files from this version on store the patch style.
    static constexpr std::uint32_t VersionPatchStyle = 240000003;

    enum PatchStyles : std::int32_t
    {
        Indexed = 0,
        Contiguous = 1,
    };
    enum BlindModes : std::int32_t
    {
        Never = 0,
        Automatic = 1,
        Only = 2,
    };

    using Levels = std::array<std::uint8_t, ChannelCount>;
    // The millisecond clock the blind window is measured with (it wraps after about 49.7 days).
    using Clock = std::uint32_t (*)();

    explicit Universe(Document* document);
    ~Universe() override;

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentProperty<std::int32_t> PatchBase{this, PatchBaseId, 0};
    DocumentProperty<PatchStyles> PatchStyle{this, PatchStyleId, Indexed};
    DocumentProperty<bool> BlockAutoConnection{this, BlockAutoConnectionId, false};
    DocumentProperty<bool> ShowLevelsInDMX{this, ShowLevelsInDmxId, false};
    DocumentProperty<BlindModes> BlindMode{this, BlindModeId, Automatic};

    // A blind-mode change recomputes the output before it is announced.
    void Notify(const Change& change) override;

    // Makes an announcement that was kept pending because the document could not be read at once.
    void AnnouncePending();

    // Recomputes the output levels and announces them with OutputUpdatedLocallyCode + kind (kind 0 or 1).
    void UpdateOutput(int kind);

    // The external universe's report that levels arrived (flags as above): takes the blind time stamp and the
    // changed level sets, and recomputes only when the set that is shown changed or the blind state flipped.
    // primary and secondary are its 512 levels each; they are read only when their changed bit is set.
    void ReceiveLevels(std::uint8_t flags, const std::uint8_t* primary, const std::uint8_t* secondary,
                       std::uint32_t secondaryTime);

    // Forces channels first .. first + count - 1 (clipped to 512) to the given levels; nothing when first > 511.
    void SetOverrideLevels(std::uint16_t first, std::uint16_t count, const std::uint8_t* levels);
    // Releases the same range; the override levels themselves stay.
    void ClearOverrideLevels(std::uint16_t first, std::uint16_t count);
    // A local write of live levels (a fixture set from the control pane while nothing external is followed).
    void SetLiveLevels(std::uint16_t first, std::uint16_t count, const std::uint8_t* levels);

    // One output level (channel index 0..511; 0 outside), without a lock.
    std::uint8_t GetOutputLevel(std::uint32_t channel) const;
    // A whole output frame: never part of one computation and part of another.
    void GetOutputLevels(Levels& out) const;
    // Channels first .. first + count - 1 of one whole frame (clipped to 512); the number copied.
    std::uint32_t GetOutputLevels(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const;
    void GetLiveLevels(Levels& out) const;
    void GetBlindLevels(Levels& out) const;
    bool IsOverridden(std::uint32_t channel) const;
    // The blind state the last computation used.
    bool IsBlindActive() const;

    // As a handler of the external universe, on the thread that wrote its levels, while it holds its lock.
    void HandleUniverseChanged(Communication::Base::Universe& external, std::uint8_t flags) override;
    // The external universe goes: the universe follows nothing, but keeps the path to bind again by it.
    void HandleUniverseRemoved(Communication::Base::Universe& external) override;

    // The communication manager whose universes this one follows (the project sets it; null: none).
    void SetCommunicationManager(Communication::Base::Manager* value) { manager = value; }
    Communication::Base::Manager* GetCommunicationManager() const { return manager; }

    // Follows the external universe with the identifier (nil: none) and remembers its path; registering takes
    // the levels it holds at once. False when no external universe has the identifier (nothing is followed, the
    // remembered path stays).
    bool SetCommunicationUniverse(const Core::Types::Uuid& identifier, const Core::Types::String& path);

    // The two binding passes over a project's universes in list order, under the document's read lock: first
    // unbound universes with a remembered path bind by it, then every universe that does not block
    // auto-connection follows the external universe at the position patch base - 1 of the manager's list.
    static void RunBindingPasses(Communication::Base::Manager& manager, const DocumentNodeList<Universe>& universes);
    // The passes one by one (each also sets the manager of every universe it walks).
    static void BindByPath(Communication::Base::Manager& manager, const DocumentNodeList<Universe>& universes);
    static void BindByNumber(Communication::Base::Manager& manager, const DocumentNodeList<Universe>& universes);

    // The display name of the followed external universe; without one, searchingText (the translated
    // "SearchingForExternalUniverse") while a path is remembered, else an empty text.
    Core::Types::String GetExternalUniverseText(const Core::Types::String& searchingText) const;

    Core::Types::Uuid GetExternalUniverse() const;
    Core::Types::String GetRecreationData() const;
    void SetRecreationData(const Core::Types::String& path);

    std::int32_t GetListPosition() const { return listPosition; }
    void SetListPosition(std::int32_t position) { listPosition = position; }

    // The clock of this universe (tests set one of their own).
    void SetClock(Clock clock);

    // "{0}-{1}" with the first and last absolute address of universe n for the contiguous style, else
    // "{0}.1-512" with n.
    static Core::Types::String GetRangeText(std::int32_t number, PatchStyles style);

    // Element "DMXUniverse"; null (context failed) on a reading error, null (context untouched) for an element
    // of another name.
    static Universe* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                              Document* document);
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record of the context's file version; null and the context failed on a failed read.
    static Universe* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                Document* document);
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // Orders universes by name in natural order.
    class ListSortComparer : public Core::Comparer<Universe*>
    {
    public:
        int Compare(Universe* const& a, Universe* const& b) const override;
    };

private:
    // Both under levelSection.
    bool ComputeBlindState(std::uint32_t now);
    void ComputeOutput(bool blind);
    // Announces with the code, under a read lock of the document when one can be had at once.
    void Announce(std::uint32_t code);

    mutable std::mutex levelSection;
    Levels liveLevels{};
    Levels blindLevels{};
    Levels overrideLevels{};
    std::array<std::uint8_t, ChannelCount / 8> overrideMask{};
    std::uint32_t blindLevelsTime = 0;
    // Whether blindLevelsTime still stands for blind levels inside reach of the window: false before any blind
    // levels arrived and once the window has passed, so a clock that wraps does not reopen an old window.
    bool blindTimeValid = false;
    bool blindActive = false;
    Clock clock;

    // The published output: eight levels per word, written under levelSection between two steps of the
    // sequence (odd while a frame is being written).
    std::atomic<std::uint32_t> outputSequence{0};
    std::array<std::atomic<std::uint64_t>, ChannelCount / 8> outputWords{};
    std::atomic<bool> blindActivePublished{false};
    // An announcement that could not be made (code + 1; 0 = none).
    std::atomic<std::uint32_t> pendingAnnouncement{0};

    // Both under levelSection: the provider thread clears the binding when its universe goes.
    Core::Types::Uuid externalUniverse;
    Core::Types::String recreationData{u""};
    Communication::Base::Manager* manager = nullptr;
    std::int32_t listPosition = 0;
};

// Levels and pan/tilt values that the fixture control pane wants to send back to a console. A DMX level entry
// is keyed by the project universe it belongs to and its channel; setting the same pair again replaces it.
class UniverseFeedbackBuffer : public Core::ReferenceCounted
{
public:
    struct DmxLevel
    {
        std::uint64_t key = 0;
        std::uint16_t channel = 0;
        std::uint8_t level = 0;
    };
    static_assert(sizeof(DmxLevel) == 16);

    // The aimed position of one fixture, by the fixture's channel: pan and tilt over the full 16-bit range, and
    // whether the console should take both bytes (a fixture whose modes drive their axes with one byte does not).
    struct FixturePanTilt
    {
        std::uint16_t channel = 0;
        std::uint16_t pan = 0;
        std::uint16_t tilt = 0;
        bool highResolution = true;
    };

    void SetDmxLevel(std::uint64_t key, std::uint16_t channel, std::uint8_t level);
    // The entry of a channel; null when the list has none.
    const FixturePanTilt* FindPanTilt(std::uint16_t channel) const;
    // Appends the entry unless its channel has one already (the first stays); false when nothing was added.
    bool AddPanTilt(const FixturePanTilt& entry);
    const Core::Types::Collections::ValBuffer<FixturePanTilt>& GetPanTilts() const { return panTilts; }
    // The key of a universe's entries: the universe node itself.
    static std::uint64_t KeyOf(const Universe& universe) { return reinterpret_cast<std::uintptr_t>(&universe); }
    const Core::Types::Collections::ValBuffer<DmxLevel>& GetDmxLevels() const { return dmxLevels; }

private:
    Core::Types::Collections::ValBuffer<DmxLevel> dmxLevels;
    Core::Types::Collections::ValBuffer<FixturePanTilt> panTilts;
};

} // namespace Model::Base
