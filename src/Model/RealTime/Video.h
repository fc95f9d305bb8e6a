#pragma once

#include "Communication/Base/MediaStream.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Core::Imaging
{
class Image;
namespace Video
{
class WMFVideoCaptureSession;
class WMFVideoReader;
} // namespace Video
} // namespace Core::Imaging

namespace Model::RealTime
{

class Manager;

// A video stream of the in-process media server "Video Players", found by the path "VideoPlayers/{name}". Its
// source is a capture device (a video input node) or the files of a playlist (a video player); the video thread
// opens it through the video input classes and publishes each new frame, scaled to the requested size, into the
// stream's conduit: one image per opened source, whose revision rises with every frame. A failed open, a device
// that goes away or a file that ends early gives no new frame; a device that is not there is opened when the
// system reports video devices changing (the video framework's notification window).
//
// Playlists: the file at the chosen index plays from its start; at its end a looping file starts again, any other
// is followed by the next file, and the last by the first. A file that ends without having given one frame stops
// the playlist there.
//
// Locks and threads: the name and the source (device link, files, chosen index) are guarded by the stream's lock
// (MediaStream::GetLock) and set from any thread; every change of the source raises the manager's video work
// flag. Opening, reading and closing happen on the video thread only, outside the stream's lock; frames are
// written into the published image under the conduit's lock, so a consumer that reads the pixels under that lock
// sees whole frames. A pass of the video thread holds the manager's video list lock around each Refresh; the
// stream's end leaves the list first, so no pass touches a stream that is going.
//
// Shared by reference count: Create hands out the first reference, and the last one ends the stream, which
// leaves the manager's list, then withdraws from the communication manager's list, telling its consumers.
class Video final : public Core::ReferenceCounted, public Communication::Base::MediaStream
{
public:
    struct MediaFile
    {
        Core::Types::String path;
        bool loop = false;

        friend bool operator==(const MediaFile& a, const MediaFile& b)
        {
            return Core::Types::String::Compare(a.path, b.path, true) == 0 && a.loop == b.loop;
        }
    };

    static constexpr std::int32_t NoFile = -1;

    // A stream of the manager's video media server with the identifier, name and requested frame size, announced
    // in the communication manager's stream list (its handlers hear of it) and added to the manager's video list.
    // No source, no frame. Null when the manager has no video media server, for a size of 0 or past
    // Core::Imaging::Image::MaxDecodedPixels, or when memory runs out.
    static Core::Types::Ref<Video> Create(Manager& manager, const Core::Types::Uuid& identifier,
                                          const Core::Types::String& name, std::uint32_t width,
                                          std::uint32_t height);
    // The same; null without a manager.
    static Core::Types::Ref<Video> Create(Manager* manager, const Core::Types::Uuid& identifier,
                                          const Core::Types::String& name, std::uint32_t width, std::uint32_t height)
    {
        return manager ? Create(*manager, identifier, name, width, height) : nullptr;
    }
    ~Video() override;

    Core::Types::String GetName() const override;
    // "VideoPlayers/{0}" with the name.
    Core::Types::String GetPath() const override;
    // Brokers connected by identifier stay connected; the path new brokers find the stream by follows the name.
    void SetName(const Core::Types::String& name);

    // Puts a black frame of the requested size (a new image with a new identity) into the conduit, so consumers
    // have a picture before a source gives one; false when memory runs out. A source chosen later drops it.
    bool ShowBlankFrame();

    // A capture device by its stable link (empty: none). Another link than the current one drops the frame from
    // the conduit, ends what plays and opens the device on the next refresh; the same link changes nothing.
    void SetSource(const Core::Types::String& deviceLink);
    Core::Types::String GetSource() const;

    // The files of the playlist. When the file at the chosen index changes (or there is none at that index any
    // more) it is opened again; otherwise the file playing goes on.
    void SetFiles(std::vector<MediaFile> files);
    // Plays the file at the index from its start, ending any device; an index outside the files plays nothing and
    // drops the frame.
    void PlayFile(std::int32_t index);
    // The index of the file playing or about to play; NoFile when none was chosen.
    std::int32_t GetPlayingFile() const;
    std::uint32_t GetFileCount() const;

    std::uint32_t GetRequestedWidth() const { return requestedWidth; }
    std::uint32_t GetRequestedHeight() const { return requestedHeight; }
    // The size of the frame in the conduit, 0 x 0 while there is none.
    std::uint32_t GetCurrentWidth() const { return currentWidth.load(std::memory_order_acquire); }
    std::uint32_t GetCurrentHeight() const { return currentHeight.load(std::memory_order_acquire); }

    Manager* GetManager() const { return manager.load(std::memory_order_acquire); }

    // On the video thread, from the manager's pass: opens a source that changed, then (with takeFrames) hands a
    // new frame of the source to the conduit and steps the playlist at the end of a file. True while a source is
    // open or a device is awaited.
    bool Refresh(bool takeFrames);

private:
    friend class Manager;

    Video(Manager& manager, Communication::Base::MediaServer& server, const Core::Types::Uuid& identifier,
          const Core::Types::String& name, std::uint32_t width, std::uint32_t height);

    // What the video thread is asked to open.
    struct Request
    {
        Core::Types::String deviceLink;
        MediaFile file;
        bool hasFile = false;
    };

    // Under the stream's lock: a change the video thread must open; drops the frame when nothing is to play.
    void Changed(bool dropFrame);
    void Open(const Request& request);
    void Close();
    // The file ended: it loops, or the next one is chosen (unless another source was chosen meanwhile).
    void FileEnded();
    void LeaveManager() { manager.store(nullptr, std::memory_order_release); }

    std::atomic<Manager*> manager;
    const std::uint32_t requestedWidth;
    const std::uint32_t requestedHeight;
    std::atomic<std::uint32_t> currentWidth{0};
    std::atomic<std::uint32_t> currentHeight{0};

    // Under the stream's lock.
    Core::Types::String name;
    Core::Types::String deviceLink{u""};
    std::vector<MediaFile> files;
    std::int32_t fileIndex = NoFile;
    // Written under the stream's lock; read without it where the video thread holds the conduit's lock.
    std::atomic<std::uint32_t> generation{0};

    // The video thread's own.
    std::uint32_t openedGeneration = 0;
    Core::Imaging::Video::WMFVideoCaptureSession* session = nullptr;
    std::unique_ptr<Core::Imaging::Video::WMFVideoReader> fileReader;
    bool looping = false;
    bool gaveFrame = false;
    Core::Types::Ref<Core::Imaging::Image> target;
};

} // namespace Model::RealTime
