#pragma once
// A stream positioned on one library file: either an entry inside an archive file (zlib-compressed, read through
// an inflating reader) or a plain file on disk. Each reader opens its own file handle, so several readers of one
// archive work independently; a reader is not shared between threads while reading.

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{
class File;
class FileStreamReader;
class InflateStreamReader;
class StreamReader;
} // namespace Core::IO

namespace Library
{

class FileReader : public Core::ReferenceCounted
{
public:
    // Opens the file at path and moves to offset from its start; with inflate, the stream decompresses what
    // follows. size is the byte count the caller will read (the entry's size, or the plain file's size). Read
    // errors inside the data (short data, a corrupt zlib stream) show as the stream's failure flag.
    FileReader(const Core::Types::String& path, std::uint32_t offset, std::uint32_t size, bool inflate);
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Whether the file could be opened for reading and positioned at the offset.
    bool IsOpened() const { return opened; }
    bool IsInflating() const { return inflating; }
    std::uint32_t GetSize() const { return size; }
    // The stream to read the file from: the inflating reader when the data is compressed, else the file reader.
    Core::IO::StreamReader& GetStream() const { return *stream; }

private:
    std::uint32_t size;
    Core::IO::StreamReader* stream = nullptr;
    Core::Types::Ref<Core::IO::File> file;
    Core::IO::FileStreamReader* fileReader = nullptr;
    bool opened = false;
    bool inflating = false;
    Core::IO::InflateStreamReader* inflater = nullptr;
};

} // namespace Library
