#pragma once

#include "Core/IO/BufferedStreamReader.h"

namespace Core::IO
{

class File;

// A buffered reader over a File that it does not own: the holder keeps the file and closes it. The file is opened
// for reading on the first seek, size query or read; a file that cannot be opened gives no bytes. Seeks within
// the next 16384 bytes skip through the buffer; others (backwards included) reposition the file.
class FileStreamReader : public BufferedStreamReader
{
public:
    explicit FileStreamReader(File* file);

    void Seek(std::int32_t offset, bool absolute) override;

protected:
    std::uint32_t GetRawRemaining() override;
    std::uint32_t ReadRaw(void* buffer, std::uint32_t count) override;

private:
    bool EnsureOpen();

    File* file;
    bool opened = false;
    std::uint32_t rawPosition = 0;
    std::uint32_t fileSize = 0;
    bool openFailed = false;
};

} // namespace Core::IO
