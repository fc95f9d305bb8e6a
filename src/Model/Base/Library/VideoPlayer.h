#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Settings/UniversePatchProperty.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Model::RealTime
{
class Video;
}

namespace Model::Base
{

class Project;
class ProjectVisitor;

// A media player of the project: a named, DMX-patchable list of video files. While it is attached to a project
// that the real-time manager serves, it publishes a video stream under its name ("VideoPlayers/{name}" of the
// in-process media server "Video Players", Model::RealTime::Video) that plays its current entry on the video
// thread; fixtures and materials bound to that path show it.
//
// Playing: SelectPlaylistEntry makes an entry current and starts it from its beginning (nothing for the entry that
// is current already); at its end a looping entry starts again, any other is followed by the next, the last by
// the first. An entry outside the playlist plays nothing. Nothing is current after loading: the main window starts
// the players that have a playlist (StartPlaylists).
//
// Files: an entry's file name is used as stored when that file exists, else the file of that name beside the
// project file, else the one in the program's folder (Core::Process::GetApplicationDirectory).
//
// DMX: one channel. A new level n > 0 at the patch's channel selects entry n - 1; level 0 leaves what plays. Only a
// change of the level selects, so a playlist that has moved on is not started again by a level that stayed.
//
// Threads: the selection and the DMX level are run-time state, not properties of the document, so the DMX thread
// (which holds only a read lock) may change them; a small lock of the player keeps the current entry and the
// stream's file in step when two threads select at once.
//
// Block-tree form, element "VideoPlayer": the project item fields, "Name" (text), the patch keys "DMXPatchUniverse"
// and "DMXPatchChannel", then one "PlaylistEntry" element per entry with the project item fields, "FileName" (text)
// and "Loop" (boolean). There is no stream form.
class VideoPlayer : public ProjectItem, public UniversePatchable
{
public:
    static constexpr std::int32_t TypeId = 0x330000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t PatchId = TypeId + 2;
    static constexpr std::uint32_t PlaylistId = TypeId + 3;

    // The size the published stream's frames are scaled to.
    static constexpr std::uint32_t FrameWidth = 1280;
    static constexpr std::uint32_t FrameHeight = 720;

    static constexpr std::int32_t NoEntry = -1;

    // One file of a playlist.
    class PlaylistEntry : public ProjectItem
    {
    public:
        static constexpr std::int32_t TypeId = 0x3D0000;
        static constexpr std::uint32_t FileNameId = TypeId + 1;
        static constexpr std::uint32_t LoopId = TypeId + 2;

        explicit PlaylistEntry(Document* document);

        DocumentProperty<Core::Types::String> FileName{this, FileNameId, Core::Types::String(u"")};
        // Starts again at its end instead of handing over to the next entry.
        DocumentProperty<bool> Loop{this, LoopId, false};

        // A "PlaylistEntry" element; null (context untouched) for another name, null with the context failed
        // when it cannot be read.
        static PlaylistEntry* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                       Document* document);
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    };

    explicit VideoPlayer(Document* document);
    ~VideoPlayer() override;

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    UniversePatchProperty Patch;
    DocumentNodeList<PlaylistEntry> Playlist{this, PlaylistId};

    // Attaching publishes the stream (when the project has a real-time manager with a video media server) and
    // tells the patch's universe; detaching tells it the player left, ends the stream and the selection.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    void Detach(bool undoRedo) override;
    // A new name renames the stream, a new patch tells both universes, a changed playlist or entry hands the
    // stream its files again.
    void Notify(const Change& change) override;
    void NotifyParent(DocumentNode* child, const Change& change) override;
    // The patch's universe announcing new output levels: the DMX channel (see the class comment).
    void OnNodeNotification(DocumentNode* source, const Change& change) override;
    // VisitVideoPlayer.
    void Accept(ProjectVisitor& visitor);

    std::uint32_t GetPlaylistLength() const { return static_cast<std::uint32_t>(Playlist.GetCount()); }
    // The entry playing (it follows the stream from entry to entry), or the one selected while there is no
    // stream; NoEntry when none was selected.
    std::int32_t GetCurrentEntry() const;
    // Whether the current entry is one of the playlist.
    bool HasCurrentMedia() const;
    // Makes the entry current and starts it; nothing when it is the current entry already. Safe under a read
    // lock of the document, from any thread.
    void SelectPlaylistEntry(std::int32_t index);
    // The level a DMX frame brings on the patch's channel (see the class comment).
    void ApplyLevel(std::uint8_t level);

    // Where the entry's file is looked for, in order, and the first that exists; the stored name when none does.
    Core::Types::String ResolveMediaFile(const Core::Types::String& fileName) const;

    // The published stream; null while detached or when the project has no real-time manager with a video media
    // server.
    Model::RealTime::Video* GetVideo() const;

    // The patchable device: one channel.
    const Core::Types::Uuid& GetIdentifier() const override { return DocumentNode::GetIdentifier(); }
    UniversePatchProperty& GetPatch() override { return Patch; }
    Core::Types::String GetMake() const override;
    Core::Types::String GetModel() const override;
    std::uint32_t GetChannelCount() const override { return 1; }
    Core::Types::String GetChannelName(std::uint32_t index) const override;

    // A "VideoPlayer" element; null (context untouched) for another name, null with the context failed when it
    // cannot be read. A patch universe the project does not know leaves the player unpatched.
    static VideoPlayer* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                 Document* document);
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;

    // The main window's start: for every player of the project, in list order and under the project's read lock,
    // a player whose playlist is not empty and that has no current media plays its first entry.
    static void StartPlaylists(Document& project);

    // Hands the stream the resolved files of the playlist; the project reader calls it again once the project
    // knows the file it was read from, beside which the files are looked for.
    void UpdateFiles();

private:
    void CreateVideo();

    Core::Types::Ref<Model::RealTime::Video> video;
    mutable std::mutex selection;
    std::atomic<std::int32_t> selected{NoEntry};
    // The last level seen on the channel; -1 before the first.
    std::atomic<std::int32_t> lastLevel{-1};
};

} // namespace Model::Base
