/*
 * Turns a playlist into a list of resolved files for a real-time video stream and decides which of
 * them plays. Edits of the playlist or its entries go through UpdateFiles, while DMX levels and
 * direct calls meet in SelectPlaylistEntry. An index means the same entry in the playlist and in
 * the stream's file list, so both must keep the same order and length. Once a stream exists, its
 * own position counts as the current entry, and the stored selection serves only while there is
 * none.
 */
#include "Model/Base/Library/VideoPlayer.h"

#include "Core/IO/File.h"
#include "Core/Process.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Video.h"

#include <memory>
#include <utility>
#include <vector>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::File;
using Core::IO::StreamingContext;
using Core::Types::String;

namespace
{


// A writer's failure to make an element marks the context failed, as every class writer does.
BlockTree* CreateElement(StreamingContext& context, const char16_t* name, BlockTree* parent)
{
    BlockTree* element = BlockTree::Create(String(name), parent);
    if (!element)
        context.SetFailed();
    return element;
}

} // namespace

VideoPlayer::PlaylistEntry::PlaylistEntry(Document* document) : ProjectItem(document, TypeId) {}

VideoPlayer::PlaylistEntry* VideoPlayer::PlaylistEntry::ReadTree(StreamingContext& context, const BlockTree* element,
                                                                 Document* document)
{
    if (!element || !(element->GetName() == String(u"PlaylistEntry")))
        return nullptr;
    auto entry = std::make_unique<PlaylistEntry>(document);
    entry->ProjectItem::ReadTree(context, element);
    element->GetString(context, u"FileName", *entry->FileName.GetValuePointer());
    element->GetBool(context, u"Loop", *entry->Loop.GetValuePointer());
    // The reads above report errors only through the context, so one check covers them all. On
    // failure the unique_ptr deletes the half-read entry; otherwise release hands it to the
    // caller.
    if (context.HasFailed())
        return nullptr;
    return entry.release();
}

BlockTree* VideoPlayer::PlaylistEntry::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = CreateElement(context, u"PlaylistEntry", parent);
    if (!element)
        return nullptr;
    // The chain stops at the first write that fails, and null tells the caller to give up as well.
    if (!ProjectItem::WriteTree(context, element) || !element->AddString(context, u"FileName", FileName.Get()) ||
        !element->AddBool(context, u"Loop", Loop.Get()))
        return nullptr;
    return element;
}

VideoPlayer::VideoPlayer(Document* document)
    : ProjectItem(document, TypeId), Patch(this, PatchId, ProjectServices::UniversesOf(document))
{
}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    ProjectItem::Attach(parent, undoRedo, silent);
    if (!IsAttached())
        return;
    // The stream is made before the universe is told, so a level that arrives as a result already
    // finds it. A silent attach makes the stream but leaves the universe untold here.
    if (!video)
        CreateVideo();
    if (!silent)
        SetUniverse(Patch.universe.Get(), Change::OriginOf(false, undoRedo));
}

void VideoPlayer::Detach(bool undoRedo)
{
    // The universe is left while the player is still attached. Passing null leaves the patch
    // property itself as it was, so a later attach can use it again.
    SetUniverse(nullptr, Change::OriginOf(false, undoRedo));
    ProjectItem::Detach(undoRedo);
    {
        // Both values are reset under the selection lock, so no selection runs between them. With
        // lastLevel back at -1, the first level after a new attach counts as a change: a channel
        // that stayed at 3 selects entry 2 again.
        std::lock_guard<std::mutex> guard(selection);
        selected.store(NoEntry, std::memory_order_release);
        lastLevel.store(-1, std::memory_order_release);
    }
    // The last reference ends the stream, which withdraws it and tells its consumers.
    video.Reset();
}

void VideoPlayer::CreateVideo()
{
    video = Model::RealTime::Video::Create(ProjectServices::RealTimeManagerOf(this), GetIdentifier(), Name.Get(),
                                           FrameWidth, FrameHeight);
    if (!video)
        return;
    // The files go first, because PlayFile takes an index into that list. An entry selected while
    // there was no stream was only stored, and starts here.
    UpdateFiles();
    const std::int32_t index = selected.load(std::memory_order_acquire);
    if (index != NoEntry)
        video->PlayFile(index);
}

void VideoPlayer::UpdateFiles()
{
    if (!video)
        return;
    std::vector<Model::RealTime::Video::MediaFile> files;
    // One file is added per entry, even when it was not found, so that index n stays playlist
    // entry n.
    files.reserve(Playlist.GetCount());
    for (const PlaylistEntry* entry : Playlist)
        files.push_back({ResolveMediaFile(entry->FileName.Get()), entry->Loop.Get()});
    video->SetFiles(std::move(files));
}

void VideoPlayer::Notify(const Change& change)
{
    if (IsAttached())
    {
        switch (change.code)
        {
        case NameId:
            if (video)
                video->SetName(Name.Get());
            break;
        case PatchId:
            // The origin of the change is passed on, unlike in Attach and Detach, which build one
            // from their undoRedo flag.
            SetUniverse(Patch.universe.Get(), change.origin);
            break;
        case PlaylistId:
            UpdateFiles();
            break;
        default:
            break;
        }
    }
    ProjectItem::Notify(change);
}

void VideoPlayer::NotifyParent(DocumentNode* child, const Change& change)
{
    // Entries report their own edits here, not through PlaylistId. Only the file name and the loop
    // flag matter to the stream, so other changes of an entry do not cause the files to be looked
    // up again.
    if (IsAttached() && child && child->GetTypeId() == PlaylistEntry::TypeId &&
        (change.code == PlaylistEntry::FileNameId || change.code == PlaylistEntry::LoopId))
        UpdateFiles();
    ProjectItem::NotifyParent(child, change);
}

void VideoPlayer::OnNodeNotification(DocumentNode* source, const Change& change)
{
    Universe* universe = Patch.universe.Get();
    // A notification counts only when it comes from the universe patched at this moment; one from
    // another node goes to the base class alone.
    if (universe && source == universe &&
        (change.code == Universe::OutputUpdatedLocallyCode || change.code == Universe::OutputUpdatedExternallyCode))
        ApplyLevel(universe->GetOutputLevel(Patch.channel.Get()));
    ProjectItem::OnNodeNotification(source, change);
}

void VideoPlayer::Accept(ProjectVisitor& visitor)
{
    visitor.VisitVideoPlayer(this);
}

std::int32_t VideoPlayer::GetCurrentEntry() const
{
    // The stream moves from entry to entry by itself, so the stored selection can be out of date
    // while one exists.
    return video ? video->GetPlayingFile() : selected.load(std::memory_order_acquire);
}

bool VideoPlayer::HasCurrentMedia() const
{
    const std::int32_t current = GetCurrentEntry();
    // The current index can lie outside the playlist: index 4 with 3 entries is no current media.
    // The sign is tested before the cast to unsigned.
    return current >= 0 && std::uint32_t(current) < GetPlaylistLength();
}

void VideoPlayer::SelectPlaylistEntry(std::int32_t index)
{
    // The comparison, the store and the start form one step under the lock. GetCurrentEntry takes
    // no lock, so it can be called here; the mutex is not recursive, so a caller must not hold it
    // already.
    std::lock_guard<std::mutex> guard(selection);
    if (GetCurrentEntry() == index)
        return;
    selected.store(index, std::memory_order_release);
    if (video)
        video->PlayFile(index);
}

void VideoPlayer::ApplyLevel(std::uint8_t level)
{
    // The exchange records the level and compares it in one step, so of two threads bringing the
    // same new level only one goes on. For the levels 3, 3, 0, 3 the first selects entry 2, the
    // second is dropped, the 0 is only recorded, and the last asks for entry 2 again, which does
    // nothing if it still plays.
    if (lastLevel.exchange(level, std::memory_order_acq_rel) == level)
        return;
    if (level > 0)
        SelectPlaylistEntry(std::int32_t(level) - 1);
}

String VideoPlayer::ResolveMediaFile(const String& fileName) const
{
    if (fileName.IsEmpty())
        return fileName;
    if (File::Exists(fileName))
        return fileName;
    // Stored names come from other machines: beside the project and in the program's folder only the name counts.
    const String name = File::GetFileNamePart(fileName);
    std::vector<String> folders;
    const ProjectServices* project = ProjectServices::Of(this);
    if (project && project->GetFile())
        folders.push_back(File::GetDirectoryPart(project->GetFile()->GetPath()));
    // The order of the list is the order of the search, so a file beside the project wins over one
    // in the program's folder. A project without a file leaves only the latter.
    folders.push_back(Core::Process::GetApplicationDirectory());
    for (const String& folder : folders)
    {
        if (folder.IsEmpty())
            continue;
        const String candidate = File::CombinePath(folder, name);
        if (File::Exists(candidate))
            return candidate;
    }
    return fileName;
}

Model::RealTime::Video* VideoPlayer::GetVideo() const
{
    return video.Get();
}

String VideoPlayer::GetMake() const
{
    return String(u"Showdeck");
}

String VideoPlayer::GetModel() const
{
    return String(u"Video Player");
}

String VideoPlayer::GetChannelName(std::uint32_t index) const
{
    return String(index == 0 ? u"Playlist Entry" : u"");
}

VideoPlayer* VideoPlayer::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == String(u"VideoPlayer")))
        return nullptr;
    auto player = std::make_unique<VideoPlayer>(document);
    player->ProjectItem::ReadTree(context, element);
    element->GetString(context, u"Name", *player->Name.GetValuePointer());
    // A universe the project does not know leaves the player unpatched.
    player->Patch.ReadPatchKeys(context, element);
    const String entryName(u"PlaylistEntry");
    for (const BlockTree* child : element->GetChildren())
    {
        // A failed child ends the loop, and the player is then dropped with the entries read so
        // far. Children with other names are skipped.
        if (context.HasFailed())
            break;
        if (!(child->GetName() == entryName))
            continue;
        if (PlaylistEntry* entry = PlaylistEntry::ReadTree(context, child, document))
            player->Playlist.AddWithoutUndo(entry);
    }
    if (context.HasFailed())
        return nullptr;
    return player.release();
}

BlockTree* VideoPlayer::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = CreateElement(context, u"VideoPlayer", parent);
    if (!element)
        return nullptr;
    if (!ProjectItem::WriteTree(context, element) || !element->AddString(context, u"Name", Name.Get()) ||
        !Patch.WritePatchKeys(context, element))
        return nullptr;
    // Entries are written in playlist order and read back in element order, which keeps the
    // indices that DMX levels refer to.
    for (const PlaylistEntry* entry : Playlist)
    {
        if (!entry->WriteTree(context, element))
            return nullptr;
    }
    return element;
}

void VideoPlayer::StartPlaylists(Document& project)
{
    Document::ReadScope read(&project);
    ProjectServices* services = ProjectServices::OfDocument(&project);
    DocumentNodeList<VideoPlayer>* players = services ? services->GetVideoPlayerList() : nullptr;
    if (!players)
        return;
    for (VideoPlayer* player : *players)
    {
        // The length check keeps an empty playlist from getting entry 0 selected. The media check
        // leaves alone a player that already has a valid entry, for instance one chosen by a DMX
        // level.
        if (player->GetPlaylistLength() != 0 && !player->HasCurrentMedia())
            player->SelectPlaylistEntry(0);
    }
}

} // namespace Model::Base
