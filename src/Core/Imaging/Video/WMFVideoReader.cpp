/*
 * Ties a file's source reader to one owning object. Open hands over the reader's single reference
 * only when the file opened and configured; on each failure after creation it closes and releases
 * the reader itself, and the destructor does so otherwise.
 */
#include "Core/Imaging/Video/WMFVideoReader.h"

#include "Core/Imaging/Video/WMFSourceReader.h"

#include <new>

namespace Core::Imaging::Video
{

WMFVideoReader* WMFVideoReader::Open(const Core::Types::String& path)
{
    WMFSourceReader* reader = nullptr;
    if (WMFSourceReader::Create(&reader) != Results::Ok)
        return nullptr;
    if (reader->OpenFile(path.ToUtf8String()) != Results::Ok || reader->Configure() != Results::Ok)
    {
        reader->Close();
        reader->Release();
        return nullptr;
    }
    auto* video = new (std::nothrow) WMFVideoReader(reader);
    if (!video)
    {
        reader->Close();
        reader->Release();
    }
    return video;
}

WMFVideoReader::~WMFVideoReader()
{
    reader->Pause();
    reader->Close();
    reader->Release();
}

} // namespace Core::Imaging::Video
