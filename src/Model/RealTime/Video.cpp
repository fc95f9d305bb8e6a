/*
 * Plays a capture device or one of a list of media files into an image that the stream's conduit
 * shows. SetSource, SetFiles and PlayFile note what is wanted under the stream's lock, and Changed
 * moves the generation on and raises the manager's work flag. Refresh compares that generation
 * with openedGeneration, copies the request under the lock, reopens outside it and publishes new
 * pictures under the conduit's lock. FileEnded feeds the same path by choosing the next file.
 */
#include "Model/RealTime/Video.h"

#include "Core/Imaging/Image.h"
#include "Core/Imaging/Video/WMFSourceReader.h"
#include "Core/Imaging/Video/WMFVideoCaptureSession.h"
#include "Core/Imaging/Video/WMFVideoReader.h"
#include "Model/RealTime/Locked.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/VideoMediaServer.h"

#include <new>

namespace Model::RealTime
{

using Core::Concurrency::ScopedCriticalSection;
using Core::Types::String;

Video::Video(Manager& manager, Communication::Base::MediaServer& server, const Core::Types::Uuid& identifier,
             const String& name, std::uint32_t width, std::uint32_t height)
    : MediaStream(server, identifier), manager(&manager), requestedWidth(width), requestedHeight(height), name(name)
{
}

Core::Types::Ref<Video> Video::Create(Manager& manager, const Core::Types::Uuid& identifier, const String& name,
                                      std::uint32_t width, std::uint32_t height)
{
    VideoMediaServer* server = manager.GetVideoMediaServer();
    // Widened to 64 bits before the product: 65536 × 65536 would wrap to 0 in 32 bits and pass the
    // limit.
    if (!server || width == 0 || height == 0 ||
        std::uint64_t(width) * height > Core::Imaging::Image::MaxDecodedPixels)
        return nullptr;
    Core::Types::Ref<Video> video;
    try
    {
        video = new Video(manager, *server, identifier, name, width, height);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    video->Announce();
    if (!manager.AddVideo(video.Get()))
        return nullptr;
    return video;
}

Video::~Video()
{
    // Out of the communication manager's list while the name is still there: the manager reads the paths of
    // its streams under its lock from any thread, and the base's own withdrawal would come too late for that.
    Withdraw();
    if (Manager* owner = GetManager())
        owner->RemoveVideo(this);
    // Comes after the manager has let go of the video, since a pass in Refresh uses the session,
    // reader and target without the stream's lock.
    Close();
}

String Video::GetName() const
{
    return ReadLocked(GetLock(), name);
}

String Video::GetPath() const
{
    String path(u"VideoPlayers/{0}");
    path.Format(GetName());
    return path;
}

void Video::SetName(const String& value)
{
    WriteLocked(GetLock(), name, value);
}

String Video::GetSource() const
{
    return ReadLocked(GetLock(), deviceLink);
}

void Video::Changed(bool dropFrame)
{
    // The new generation stands before the frame is dropped: a refresh that publishes a frame of the old source
    // checks it under the conduit's lock, so no old frame comes back after the drop.
    generation.fetch_add(1, std::memory_order_acq_rel);
    if (dropFrame)
    {
        GetConduit()->SetVideoFrame(nullptr);
        currentWidth.store(0, std::memory_order_release);
        currentHeight.store(0, std::memory_order_release);
    }
    if (Manager* owner = GetManager())
        owner->RaiseVideoWork();
}

// Leaves source and generation alone, so an open source replaces the blank image with its next
// picture. When no image can be made, the shown frame stays.
bool Video::ShowBlankFrame()
{
    Core::Types::Ref<Core::Imaging::Image> frame(Core::Imaging::Image::Create(requestedWidth, requestedHeight, false));
    if (!frame)
        return false;
    GetConduit()->SetVideoFrame(frame);
    currentWidth.store(requestedWidth, std::memory_order_release);
    currentHeight.store(requestedHeight, std::memory_order_release);
    return true;
}

void Video::SetSource(const String& value)
{
    const String link = value.IsNotNull() ? value : String(u"");
    ScopedCriticalSection guard(GetLock());
    if (String::Compare(link, deviceLink, true) == 0)
        return;
    deviceLink = link;
    // A device takes over from the file list, as PlayFile resets the link in turn; Open looks at
    // the link first.
    fileIndex = NoFile;
    Changed(true);
}

void Video::SetFiles(std::vector<MediaFile> list)
{
    ScopedCriticalSection guard(GetLock());
    if (list == files)
        return;
    const auto at = [](const std::vector<MediaFile>& in, std::int32_t index) {
        return index >= 0 && std::size_t(index) < in.size() ? &in[std::size_t(index)] : nullptr;
    };
    const MediaFile* before = at(files, fileIndex);
    const MediaFile* after = at(list, fileIndex);
    // Only the entry at the playing index counts. With index 1 of {A, B}, the list {A, B, C} plays
    // on, {A, C} reopens with the old picture kept meanwhile, and {A} leaves nothing to open and
    // drops it.
    const bool reopen = before != after && (!before || !after || !(*before == *after));
    files = std::move(list);
    if (reopen)
        Changed(after == nullptr);
}

void Video::PlayFile(std::int32_t index)
{
    ScopedCriticalSection guard(GetLock());
    // An index outside the list is kept: it drops the picture now, and a later SetFiles that fills
    // that place opens the file. The same index again starts its file over.
    fileIndex = index;
    deviceLink = String(u"");
    Changed(index < 0 || std::size_t(index) >= files.size());
}

std::int32_t Video::GetPlayingFile() const
{
    return ReadLocked(GetLock(), fileIndex);
}

std::uint32_t Video::GetFileCount() const
{
    ScopedCriticalSection guard(GetLock());
    return static_cast<std::uint32_t>(files.size());
}

void Video::Close()
{
    // The session and the reader were given a plain pointer to the target, so they go before it.
    delete session;
    session = nullptr;
    fileReader.reset();
    target.Reset();
    gaveFrame = false;
}

void Video::Open(const Request& request)
{
    target = Core::Imaging::Image::Create(requestedWidth, requestedHeight, false);
    if (!target)
        return;
    if (!request.deviceLink.IsEmpty())
    {
        session = Core::Imaging::Video::WMFVideoCaptureSession::Create(request.deviceLink, target.Get());
    }
    else if (request.hasFile)
    {
        fileReader.reset(Core::Imaging::Video::WMFVideoReader::Open(request.file.path));
        if (fileReader)
        {
            fileReader->GetReader()->SetTargetImage(target.Get());
            fileReader->GetReader()->Start();
            looping = request.file.loop;
        }
    }
    // Without a source Refresh returns false and does not try again until the generation moves.
    if (!session && !fileReader)
        target.Reset();
}

void Video::FileEnded()
{
    if (!gaveFrame)
    {
        // Nothing of it could be shown: trying it again, or the next file at once, would only spin.
        fileReader.reset();
        return;
    }
    if (looping)
    {
        fileReader->GetReader()->Rewind();
        return;
    }
    ScopedCriticalSection guard(GetLock());
    // Another source chosen meanwhile is opened by the next refresh anyway.
    if (generation.load(std::memory_order_acquire) != openedGeneration || files.empty())
        return;
    // Goes round the list: with 3 files, index 2 gives (2 + 1) % 3 = 0. A single file gives 0
    // again and is reopened.
    fileIndex = std::int32_t((std::size_t(fileIndex) + 1) % files.size());
    Changed(false);
}

bool Video::Refresh(bool takeFrames)
{
    bool reopen = false;
    Request request;
    {
        ScopedCriticalSection guard(GetLock());
        // The setters move the generation under this same lock, so the number and the copied
        // request belong together; a later change shows as a mismatch on the next pass.
        if (generation.load(std::memory_order_acquire) != openedGeneration)
        {
            reopen = true;
            openedGeneration = generation.load(std::memory_order_acquire);
            request.deviceLink = deviceLink;
            if (fileIndex >= 0 && std::size_t(fileIndex) < files.size())
            {
                request.file = files[std::size_t(fileIndex)];
                request.hasFile = true;
            }
        }
    }
    // Opening and closing may take a while (a device, a file on a slow disk): outside the stream's lock.
    if (reopen)
    {
        Close();
        Open(request);
    }
    if (!takeFrames)
        return session || fileReader;

    bool updated = false;
    bool ended = false;
    {
        const Core::Types::Ref<Communication::Base::MediaConduit>& conduit = GetConduit();
        ScopedCriticalSection frameGuard(conduit->GetLock());
        if (session)
        {
            // A device that stopped delivering is let go by its session, which waits for it to come back.
            session->Update(&updated);
        }
        else if (fileReader)
        {
            Core::Imaging::Video::WMFSourceReader* reader = fileReader->GetReader();
            // A failed update counts as the end and goes to FileEnded like a finished file.
            ended = !reader->Update(&updated) || reader->IsAtEnd();
        }
        const bool current = generation.load(std::memory_order_acquire) == openedGeneration;
        if (updated && target && current)
        {
            // The source draws every picture into the same image, so it is handed over once and
            // the revision marks the later ones.
            if (!(conduit->GetVideoFrame() == target))
                conduit->SetVideoFrame(target);
            target->IncrementRevision();
            gaveFrame = true;
            currentWidth.store(target->GetWidth(), std::memory_order_release);
            currentHeight.store(target->GetHeight(), std::memory_order_release);
        }
    }
    // Waits until the conduit's lock is released: FileEnded takes the stream's lock, while the
    // setters hold that lock when Changed reaches for the conduit, so nesting them here would
    // reverse the order and could deadlock.
    if (ended)
        FileEnded();
    return session || fileReader;
}

} // namespace Model::RealTime
