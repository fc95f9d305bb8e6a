#pragma once
// A capture device in use, named by its stable link. While the device is absent the session has no reader; the
// video framework asks it to look again whenever a video device comes or goes.

#include "Core/Destructable.h"
#include "Core/Types/String.h"

namespace Platform::Media
{
struct CaptureDevice;
}

namespace Core::Imaging
{
class Image;
}

namespace Core::Imaging::Video
{

class WMFSourceReader;

class WMFVideoCaptureSession : public Core::Destructable
{
public:
    // No reader, no target, not started; not yet in the framework's list (Create puts it there).
    explicit WMFVideoCaptureSession(const Core::Types::String& symbolicLink);
    // Stops and closes the reader, leaves the framework's list and releases the reader.
    ~WMFVideoCaptureSession() override;

    // A listed session for the device: opened when the device is present, given the target image and started
    // (now, or once the device appears). Null when the session cannot be made or listed.
    static WMFVideoCaptureSession* Create(const Core::Types::String& symbolicLink, Image* target);

    // Looks for the device by its link among the present capture devices and opens the first that matches;
    // without a match the session stays without a reader. Does nothing while a reader is open.
    void Open();
    // Opens the device as the session's reader; false (and no reader) when it cannot be opened or configured.
    bool OpenDevice(const Platform::Media::CaptureDevice& device);

    // The owner's tick: forwards to the reader. When the reader fails it is released, and the session waits for
    // the next device change to reopen. False without a reader or when the reader failed.
    bool Update(bool* updated);

    void SetTargetImage(Image* image);
    bool HasReader();
    const Core::Types::String& GetSymbolicLink() const { return symbolicLink; }

private:
    void ReleaseReader();

    WMFSourceReader* reader = nullptr;
    Core::Types::String symbolicLink;
    Image* targetImage = nullptr;
    bool start = false;
};

} // namespace Core::Imaging::Video
