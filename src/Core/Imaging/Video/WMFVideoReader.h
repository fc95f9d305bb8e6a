#pragma once
// A video file read as a source of frames.

#include "Core/Destructable.h"
#include "Core/Types/String.h"

namespace Core::Imaging::Video
{

class WMFSourceReader;

class WMFVideoReader : public Core::Destructable
{
public:
    // Opens and configures the file; null when it cannot be read as video in one of the frame types.
    static WMFVideoReader* Open(const Core::Types::String& path);
    // Stops and closes the reader and releases it.
    ~WMFVideoReader() override;

    // The reader (owned by this object); the owner starts, pauses, rewinds and updates it.
    WMFSourceReader* GetReader() const { return reader; }

private:
    explicit WMFVideoReader(WMFSourceReader* reader) : reader(reader) {}
    WMFSourceReader* reader;
};

} // namespace Core::Imaging::Video
