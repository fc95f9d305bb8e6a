/*
 * Merges the live levels, blind levels and forced levels of a universe into one output frame and
 * tells the document's listeners when it changes. Levels arrive from an external universe through
 * the manager's callbacks or from local setters; both paths store them under levelSection, compute
 * the frame there and announce it after the lock is released. The frame is published through
 * atomic words and a sequence number, so reading it needs no lock. The external universe is found
 * again by a stored path or by number. The rest saves and loads the universe and collects feedback
 * values.
 */
#include "Model/Base/Settings/Universe.h"

#include "Communication/Base/Manager.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Platform/System/Time.h"

#include <cstring>
#include <memory>
#include <thread>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::Types::String;

Universe::Universe(Document* document) : ProjectItem(document, TypeId), clock(&Platform::System::GetMilliseconds) {}

Universe::~Universe()
{
    // The identifier is fetched first, in a call that takes and releases the lock, so the manager
    // is not called with levelSection held.
    const Core::Types::Uuid followed = GetExternalUniverse();
    if (manager && !followed.IsNil())
        manager->RemoveUniverseHandler(followed, this);
}

Core::Types::Uuid Universe::GetExternalUniverse() const
{
    std::lock_guard<std::mutex> guard(levelSection);
    return externalUniverse;
}

String Universe::GetRecreationData() const
{
    std::lock_guard<std::mutex> guard(levelSection);
    return recreationData;
}

void Universe::SetRecreationData(const String& path)
{
    std::lock_guard<std::mutex> guard(levelSection);
    recreationData = path;
}

// Only the arrays whose bit is set are filled. ReceiveLevels tests the same bits before it copies,
// so an unfilled array is not read. The copying is done before levelSection is taken.
void Universe::HandleUniverseChanged(Communication::Base::Universe& external, std::uint8_t flags)
{
    std::uint8_t primary[ChannelCount];
    std::uint8_t secondary[ChannelCount];
    if (flags & PrimaryChanged)
        external.CopyPrimaryLevels(primary);
    if (flags & SecondaryChanged)
        external.CopySecondaryLevels(secondary);
    const std::uint32_t secondaryTime = external.GetSecondaryTime();
    // Registering reports every bit; a universe that never had secondary levels stamps them 0, which must not
    // open a blind window.
    if (flags == Communication::Base::Universe::AllChanges && secondaryTime == 0)
        flags = static_cast<std::uint8_t>(flags & ~SecondaryReceived);
    ReceiveLevels(flags, primary, secondary, secondaryTime);
}

// Only the identifier is dropped. The recreation path stays, so that BindByPath can find the
// universe again later.
void Universe::HandleUniverseRemoved(Communication::Base::Universe&)
{
    std::lock_guard<std::mutex> guard(levelSection);
    externalUniverse = Core::Types::Uuid();
}

// Leaves the universe followed so far, then follows the given one; a nil identifier just
// disconnects and clears the path. When the manager is missing or refuses, the old connection is
// already gone, but the stored path stays as it was.
bool Universe::SetCommunicationUniverse(const Core::Types::Uuid& identifier, const String& path)
{
    const Core::Types::Uuid followed = GetExternalUniverse();
    if (!followed.IsNil())
    {
        if (manager)
            manager->RemoveUniverseHandler(followed, this);
        std::lock_guard<std::mutex> guard(levelSection);
        externalUniverse = Core::Types::Uuid();
    }
    if (identifier.IsNil())
    {
        SetRecreationData(String(u""));
        return true;
    }
    {
        // The identifier is in place before the registration, so a listener reached through the
        // manager's first callback already sees it. A refused registration takes it back below.
        std::lock_guard<std::mutex> guard(levelSection);
        externalUniverse = identifier;
    }
    // The manager calls back at once (HandleUniverseChanged with every bit), so no level lock is held here.
    if (manager && manager->AddUniverseHandler(identifier, this))
    {
        SetRecreationData(path);
        return true;
    }
    std::lock_guard<std::mutex> guard(levelSection);
    externalUniverse = Core::Types::Uuid();
    return false;
}

// The number pass runs second and has the last word: a universe connected by its path is moved to
// the one its PatchBase asks for, unless BlockAutoConnection is set.
void Universe::RunBindingPasses(Communication::Base::Manager& manager, const DocumentNodeList<Universe>& universes)
{
    BindByPath(manager, universes);
    BindByNumber(manager, universes);
}

void Universe::BindByPath(Communication::Base::Manager& manager, const DocumentNodeList<Universe>& universes)
{
    for (Universe* universe : universes)
    {
        universe->SetCommunicationManager(&manager);
        const String path = universe->GetRecreationData();
        // A universe that is already connected, or has no path to search for, is left alone.
        if (!universe->GetExternalUniverse().IsNil() || path.IsEmpty())
            continue;
        const Core::Types::Uuid found = manager.FindUniverseByPath(path);
        if (found.IsNil())
            continue;
        {
            std::lock_guard<std::mutex> guard(universe->levelSection);
            universe->externalUniverse = found;
        }
        // The handler is added after the guard's block has ended, because the callback takes
        // levelSection itself.
        if (!manager.AddUniverseHandler(found, universe))
        {
            std::lock_guard<std::mutex> guard(universe->levelSection);
            universe->externalUniverse = Core::Types::Uuid();
        }
    }
}

void Universe::BindByNumber(Communication::Base::Manager& manager, const DocumentNodeList<Universe>& universes)
{
    for (Universe* universe : universes)
    {
        universe->SetCommunicationManager(&manager);
        if (universe->BlockAutoConnection.Get())
            continue;
        const std::int32_t base = universe->PatchBase.Get();
        // PatchBase counts from 1 and the manager's positions from 0, so 1 asks for position 0. A
        // base of 0 or less wants no universe, which below ends an existing connection.
        const Core::Types::Uuid wanted =
            base >= 1 ? manager.GetUniverseIdentifierAt(static_cast<std::uint32_t>(base - 1)) : Core::Types::Uuid();
        // Covers the case where both are nil as well, and keeps a handler that is already right
        // from being added again.
        if (wanted == universe->GetExternalUniverse())
            continue;
        // Disconnecting this way also clears the recreation path.
        if (!universe->GetExternalUniverse().IsNil())
            universe->SetCommunicationUniverse(Core::Types::Uuid(), String(u""));
        if (wanted.IsNil())
            continue;
        {
            std::lock_guard<std::mutex> guard(universe->levelSection);
            universe->externalUniverse = wanted;
        }
        if (!manager.AddUniverseHandler(wanted, universe))
        {
            std::lock_guard<std::mutex> guard(universe->levelSection);
            universe->externalUniverse = Core::Types::Uuid();
        }
    }
}

// Not connected gives the searching text if a path is stored and an empty text otherwise;
// connected gives the manager's display name, or an empty text without a manager.
String Universe::GetExternalUniverseText(const String& searchingText) const
{
    const Core::Types::Uuid followed = GetExternalUniverse();
    if (followed.IsNil())
        return GetRecreationData().IsEmpty() ? String(u"") : searchingText;
    return manager ? manager->GetUniverseDisplayName(followed) : String(u"");
}

// Null brings back the system clock. The lock is needed because the clock is read and called under
// it.
void Universe::SetClock(Clock value)
{
    std::lock_guard<std::mutex> guard(levelSection);
    clock = value ? value : &Platform::System::GetMilliseconds;
}

void Universe::Notify(const Change& change)
{
    // The output is brought up to date before the change is passed on, so listeners to the blind
    // mode find a matching frame. UpdateOutput announces through ProjectItem::Notify and so does
    // not come back into this method.
    if (IsAttached() && change.code == BlindModeId)
        UpdateOutput(0);
    ProjectItem::Notify(change);
    // Whatever notifies the universe holds the document: an announcement left pending goes out now.
    if (pendingAnnouncement.load(std::memory_order_acquire) != 0)
        AnnouncePending();
}

// To be called with levelSection held, since it reads and may clear the time stamp. The modes
// Never and Only decide at once; otherwise the age of the last secondary levels does.
bool Universe::ComputeBlindState(std::uint32_t now)
{
    switch (BlindMode.Get())
    {
    case Never:
        return false;
    case Only:
        return true;
    default:
        break;
    }
    if (!blindTimeValid)
        return false;
    // now < blindLevelsTime + 1500, compared on the circle of 32-bit times so that it holds across the wrap.
    if (static_cast<std::int32_t>(now - (blindLevelsTime + BlindWindow)) < 0)
        return true;
    // The window has passed: forget the time stamp, so that the clock coming round again does not reopen it.
    blindTimeValid = false;
    return false;
}

// To be called with levelSection held: that leaves one writer at a time, which is why the sequence
// can be read without ordering and then simply stored.
void Universe::ComputeOutput(bool blind)
{
    const Levels& source = blind ? blindLevels : liveLevels;
    // Publish: odd sequence while the words change, even again when the frame is whole.
    const std::uint32_t sequence = outputSequence.load(std::memory_order_relaxed);
    outputSequence.store(sequence + 1, std::memory_order_relaxed);
    // Keeps the odd sequence ahead of the word stores, so a reader that picks up a new word also
    // finds the sequence changed.
    std::atomic_thread_fence(std::memory_order_release);
    // Eight channels at a time: a group without forced channels is the source as it is; a group with some takes
    // the override level where its mask bit is set.
    for (std::size_t w = 0; w < outputWords.size(); ++w)
    {
        std::uint64_t word;
        std::memcpy(&word, source.data() + w * 8, 8);
        if (const std::uint8_t mask = overrideMask[w])
        {
            // Mask 0x05 sets select[0] and select[2] to 0xFF, so channels 0 and 2 of the group
            // take the forced level. All words are filled by memcpy from bytes in channel order,
            // so the result does not depend on the byte order of the machine.
            std::uint8_t select[8];
            for (int k = 0; k < 8; ++k)
                select[k] = (mask >> k) & 1 ? 0xFF : 0x00;
            std::uint64_t forced;
            std::uint64_t selected;
            std::memcpy(&forced, overrideLevels.data() + w * 8, 8);
            std::memcpy(&selected, select, 8);
            word = (word & ~selected) | (forced & selected);
        }
        outputWords[w].store(word, std::memory_order_relaxed);
    }
    blindActivePublished.store(blind, std::memory_order_relaxed);
    outputSequence.store(sequence + 2, std::memory_order_release);
}

// Does not wait for the document: if reading cannot begin at once, the code is left for a later
// Notify to deliver. Without a document there is nothing to wait for. Must be called without
// levelSection, because listeners may ask for levels.
void Universe::Announce(std::uint32_t code)
{
    Document* document = GetDocument();
    if (!document)
    {
        ProjectItem::Notify(Change::Unrecorded(code));
        return;
    }
    if (!document->TryBeginRead())
    {
        // Stored as code + 1, so that 0 can mean that nothing is pending. A later code replaces an
        // earlier one.
        pendingAnnouncement.store(code + 1, std::memory_order_release);
        return;
    }
    // This announcement carries the newest frame: one left pending is covered by it.
    pendingAnnouncement.store(0, std::memory_order_release);
    ProjectItem::Notify(Change::Unrecorded(code));
    document->EndRead();
}

void Universe::AnnouncePending()
{
    // The exchange takes the pending code and clears it in one step, so two threads cannot deliver
    // the same one. If the document is still not available, Announce leaves it pending again.
    const std::uint32_t pending = pendingAnnouncement.exchange(0, std::memory_order_acq_rel);
    if (pending != 0)
        Announce(pending - 1);
}

// Computes and announces a frame even if no level changed; kind is added to the local update code.
void Universe::UpdateOutput(int kind)
{
    {
        std::lock_guard<std::mutex> guard(levelSection);
        blindActive = ComputeBlindState(clock());
        ComputeOutput(blindActive);
    }
    Announce(OutputUpdatedLocallyCode + static_cast<std::uint32_t>(kind));
}

void Universe::ReceiveLevels(std::uint8_t flags, const std::uint8_t* primary, const std::uint8_t* secondary,
                             std::uint32_t secondaryTime)
{
    bool recompute = false;
    {
        std::lock_guard<std::mutex> guard(levelSection);
        // The stamp is set before the blind state is computed, so newly received secondary levels
        // open the window in this same call.
        if (flags & SecondaryReceived)
        {
            blindLevelsTime = secondaryTime;
            blindTimeValid = true;
        }
        if ((flags & PrimaryChanged) && primary)
            std::memcpy(liveLevels.data(), primary, ChannelCount);
        if ((flags & SecondaryChanged) && secondary)
            std::memcpy(blindLevels.data(), secondary, ChannelCount);
        const bool blind = ComputeBlindState(clock());
        // Only a change of the shown source, or a switch between the sources, needs a new frame.
        // Primary levels that arrive while blind is active are stored but not announced; they show
        // once the blind state is next evaluated after the window.
        recompute =
            (!blind && (flags & PrimaryChanged)) || (blind && (flags & SecondaryChanged)) || blind != blindActive;
        if (recompute)
        {
            blindActive = blind;
            ComputeOutput(blind);
        }
    }
    if (recompute)
        Announce(OutputUpdatedExternallyCode);
}

void Universe::SetOverrideLevels(std::uint16_t first, std::uint16_t count, const std::uint8_t* levels)
{
    if (first >= ChannelCount || !levels)
        return;
    {
        std::lock_guard<std::mutex> guard(levelSection);
        // A run that passes the last channel is cut: starting at ChannelCount - 2 with a count of
        // 5 sets two channels.
        const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t(first) + count, ChannelCount);
        for (std::uint32_t i = first; i < end; ++i)
        {
            overrideLevels[i] = levels[i - first];
            // One mask byte serves eight channels: channel 10 is bit 2 of byte 1.
            overrideMask[i >> 3] = static_cast<std::uint8_t>(overrideMask[i >> 3] | (1u << (i & 7)));
        }
    }
    UpdateOutput(0);
}

void Universe::ClearOverrideLevels(std::uint16_t first, std::uint16_t count)
{
    if (first >= ChannelCount)
        return;
    {
        std::lock_guard<std::mutex> guard(levelSection);
        const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t(first) + count, ChannelCount);
        // Clearing the mask bit is enough; the old level stays in overrideLevels but is not looked
        // at.
        for (std::uint32_t i = first; i < end; ++i)
            overrideMask[i >> 3] = static_cast<std::uint8_t>(overrideMask[i >> 3] & ~(1u << (i & 7)));
    }
    UpdateOutput(0);
}

void Universe::SetLiveLevels(std::uint16_t first, std::uint16_t count, const std::uint8_t* levels)
{
    if (first >= ChannelCount || !levels)
        return;
    {
        std::lock_guard<std::mutex> guard(levelSection);
        const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t(first) + count, ChannelCount);
        std::memcpy(liveLevels.data() + first, levels, end - first);
    }
    // While blind is active the frame is still made from the blind levels, so the new live levels
    // do not show yet.
    UpdateOutput(0);
}

std::uint8_t Universe::GetOutputLevel(std::uint32_t channel) const
{
    if (channel >= ChannelCount)
        return 0;
    // A channel lies within one atomic word, so the sequence is not needed. Calls for several
    // channels may see different frames; GetOutputLevels gives them from one.
    const std::uint64_t word = outputWords[channel >> 3].load(std::memory_order_acquire);
    std::uint8_t bytes[8];
    std::memcpy(bytes, &word, 8);
    return bytes[channel & 7];
}

void Universe::GetOutputLevels(Levels& out) const
{
    GetOutputLevels(0, ChannelCount, out.data());
}

// Copies a run of channels from a single whole frame and returns how many were copied, fewer than
// asked for when the run passes the last channel.
std::uint32_t Universe::GetOutputLevels(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const
{
    if (first >= ChannelCount || !out)
        return 0;
    count = std::min(count, ChannelCount - first);
    if (count == 0)
        return 0;
    // The words that hold the run, read between two equal even steps of the sequence.
    const std::size_t firstWord = first / 8;
    const std::size_t endWord = (first + count + 7) / 8;
    std::uint64_t words[ChannelCount / 8];
    for (;;)
    {
        const std::uint32_t before = outputSequence.load(std::memory_order_acquire);
        // An odd sequence means that a frame is being written; the processor is given up before
        // the next try.
        if (before & 1)
        {
            std::this_thread::yield();
            continue;
        }
        for (std::size_t w = firstWord; w < endWord; ++w)
            words[w] = outputWords[w].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A changed sequence means that the words may come from two frames, so they are read
        // again.
        if (outputSequence.load(std::memory_order_relaxed) == before)
            break;
    }
    // The words sit at their own positions in the array, so first is the byte offset even though
    // the words before the run were not filled.
    std::memcpy(out, reinterpret_cast<const std::uint8_t*>(words) + first, count);
    return count;
}

void Universe::GetLiveLevels(Levels& out) const
{
    std::lock_guard<std::mutex> guard(levelSection);
    out = liveLevels;
}

void Universe::GetBlindLevels(Levels& out) const
{
    std::lock_guard<std::mutex> guard(levelSection);
    out = blindLevels;
}

bool Universe::IsOverridden(std::uint32_t channel) const
{
    if (channel >= ChannelCount)
        return false;
    // The mask is not part of the published frame, so it has to be read under the lock.
    std::lock_guard<std::mutex> guard(levelSection);
    return (overrideMask[channel >> 3] >> (channel & 7)) & 1;
}

bool Universe::IsBlindActive() const
{
    return blindActivePublished.load(std::memory_order_acquire);
}

String Universe::GetRangeText(std::int32_t number, PatchStyles style)
{
    if (style == Contiguous)
    {
        String text(u"{0}-{1}");
        // Number 2 gives 2 * 512 - 511 = 513 and 1024, so "513-1024"; in the other style it gives
        // "2.1-512".
        text.Format(static_cast<int>(number * 512 - 511)).Format(static_cast<int>(number * 512));
        return text;
    }
    String text(u"{0}.1-512");
    text.Format(static_cast<int>(number));
    return text;
}

Universe* Universe::ReadTree(Core::IO::StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == String(u"DMXUniverse")))
        return nullptr;
    auto universe = std::make_unique<Universe>(document);
    universe->ProjectItem::ReadTree(context, element);
    element->GetString(context, u"Name", *universe->Name.GetValuePointer());
    // The tree form has no patch style of its own: a base other than 0 means Contiguous, 0 means
    // Indexed. WriteTree writes 0 for an indexed universe to match.
    std::int32_t patchBase = 0;
    element->GetDword(context, u"PatchBase", patchBase);
    *universe->PatchBase.GetValuePointer() = patchBase;
    *universe->PatchStyle.GetValuePointer() = patchBase != 0 ? Contiguous : Indexed;
    element->GetBool(context, u"BlockAutoConnection", *universe->BlockAutoConnection.GetValuePointer());
    element->GetBool(context, u"ShowLevelsInDMX", *universe->ShowLevelsInDMX.GetValuePointer());
    element->GetString(context, u"EDCUniverseRecreationData",
                       universe->recreationData); // no other thread knows the universe yet
    element->GetData(context, u"LiveLevels", universe->liveLevels.data(), ChannelCount);
    if (context.HasFailed())
        return nullptr;
    // The frame itself is not stored, so it is computed from the live levels before the universe
    // is handed to the caller.
    universe->UpdateOutput(0);
    return universe.release();
}

BlockTree* Universe::WriteTree(Core::IO::StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"DMXUniverse", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    // The levels are copied under the lock, so an update arriving during the save cannot mix two
    // states.
    Levels live;
    GetLiveLevels(live);
    const std::int32_t patchBase = PatchStyle.Get() == Contiguous ? PatchBase.Get() : 0;
    bool written = ProjectItem::WriteTree(context, element) && element->AddString(context, u"Name", Name.Get()) &&
                   element->AddInt(context, u"PatchBase", patchBase) &&
                   element->AddBool(context, u"BlockAutoConnection", BlockAutoConnection.Get()) &&
                   element->AddBool(context, u"ShowLevelsInDMX", ShowLevelsInDMX.Get());
    const String path = GetRecreationData();
    // The path is written only when there is one.
    if (written && !path.IsEmpty())
        written = element->AddString(context, u"EDCUniverseRecreationData", path);
    if (written)
        written = element->AddData(context, u"LiveLevels", live.data(), ChannelCount);
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        delete element;
        return nullptr;
    }
    return element;
}

Universe* Universe::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
{
    auto universe = std::make_unique<Universe>(document);
    universe->ProjectItem::ReadStream(context, reader);
    *universe->Name.GetValuePointer() = reader.ReadString();
    const std::int32_t patchBase = reader.ReadInt32();
    *universe->PatchBase.GetValuePointer() = patchBase;
    // Files from before VersionPatchStyle have no style field; the style then follows from the
    // base, as in the tree form.
    if (context.GetFileVersion() >= VersionPatchStyle)
        *universe->PatchStyle.GetValuePointer() = static_cast<PatchStyles>(reader.ReadInt32());
    else
        *universe->PatchStyle.GetValuePointer() = patchBase != 0 ? Contiguous : Indexed;
    *universe->BlockAutoConnection.GetValuePointer() = reader.ReadUInt8() != 0;
    *universe->ShowLevelsInDMX.GetValuePointer() = reader.ReadUInt8() != 0;
    universe->recreationData = reader.ReadString();
    reader.ReadExactly(universe->liveLevels.data(), ChannelCount);
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    universe->UpdateOutput(0);
    return universe.release();
}

// The order of the fields and the version check must match ReadStream, as nothing in the stream
// names a field.
bool Universe::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    Levels live;
    GetLiveLevels(live);
    ProjectItem::WriteStream(writer);
    writer.WriteString(Name.Get());
    writer.WriteInt32(PatchBase.Get());
    if (context.GetFileVersion() >= VersionPatchStyle)
        writer.WriteInt32(PatchStyle.Get());
    writer.WriteUInt8(BlockAutoConnection.Get() ? 1 : 0);
    writer.WriteUInt8(ShowLevelsInDMX.Get() ? 1 : 0);
    writer.WriteString(GetRecreationData());
    writer.Write(live.data(), ChannelCount);
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

int Universe::ListSortComparer::Compare(Universe* const& a, Universe* const& b) const
{
    // Only the names count, so two universes with the same name compare as equal.
    return String::CompareNatural(a->Name.Get(), b->Name.Get());
}

// Keeps one entry for each pair of key and channel: a repeated call overwrites the level instead
// of adding to the list.
void UniverseFeedbackBuffer::SetDmxLevel(std::uint64_t key, std::uint16_t channel, std::uint8_t level)
{
    for (DmxLevel& entry : dmxLevels)
    {
        if (entry.key == key && entry.channel == channel)
        {
            entry.level = level;
            return;
        }
    }
    dmxLevels.Add(DmxLevel{key, channel, level});
}

// The pointer leads into the list itself and is null when the channel has no entry.
const UniverseFeedbackBuffer::FixturePanTilt* UniverseFeedbackBuffer::FindPanTilt(std::uint16_t channel) const
{
    for (const FixturePanTilt& entry : panTilts)
        if (entry.channel == channel)
            return &entry;
    return nullptr;
}

// The first entry of a channel stays, unlike in SetDmxLevel; false means that the channel was
// taken or the entry could not be added.
bool UniverseFeedbackBuffer::AddPanTilt(const FixturePanTilt& entry)
{
    if (FindPanTilt(entry.channel))
        return false;
    return panTilts.Add(entry);
}

} // namespace Model::Base
