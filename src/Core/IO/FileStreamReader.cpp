/*
 * Supplies the buffered reader with bytes from a file opened on first use. rawPosition tracks how
 * far the file has been read, which is ahead of the reader's position by the bytes still held.
 * Moving elsewhere must therefore reset the buffer, rawPosition and the file together.
 */
#include "Core/IO/FileStreamReader.h"

#include "Core/IO/File.h"

namespace Core::IO
{

FileStreamReader::FileStreamReader(File* file) : file(file) {}

bool FileStreamReader::EnsureOpen()
{
    if (opened)
    {
        return true;
    }
    if (openFailed)
    {
        return false;
    }
    if (file == nullptr || !file->OpenForReading())
    {
        openFailed = true;
        return false;
    }
    if (!file->GetOpenFileSize(fileSize))
    {
        fileSize = 0;
    }
    opened = true;
    return true;
}

void FileStreamReader::Seek(std::int32_t offset, bool absolute)
{
    if (!EnsureOpen() || HasFailed())
    {
        return;
    }
    std::int64_t position = GetPosition();
    std::int64_t target = absolute ? static_cast<std::int64_t>(offset) : position + offset;
    // From position 1000, targets 1000 to 17384 skip through the buffer, while 999 or 17385 go on
    // to reposition the file. Negative targets go to SkipTo, which fails the reader.
    if (target < 0 || (target >= position && target <= position + BufferSize))
    {
        SkipTo(target);
        return;
    }
    if (target > fileSize)
    {
        Fail();
        return;
    }
    Reposition(static_cast<std::uint32_t>(target));
    rawPosition = static_cast<std::uint32_t>(target);
    if (!file->Seek(static_cast<std::int32_t>(target)))
    {
        Fail();
    }
}

std::uint32_t FileStreamReader::GetRawRemaining()
{
    if (!EnsureOpen())
    {
        return 0;
    }
    return rawPosition < fileSize ? fileSize - rawPosition : 0;
}

std::uint32_t FileStreamReader::ReadRaw(void* buffer, std::uint32_t count)
{
    if (!EnsureOpen())
    {
        return 0;
    }
    std::uint32_t left = rawPosition < fileSize ? fileSize - rawPosition : 0;
    // File::Read succeeds only for the exact count, so the tail is trimmed: in a file of 20000
    // bytes, the second block asks for 3616.
    std::uint32_t take = count < left ? count : left;
    if (take == 0 || !file->Read(buffer, take))
    {
        return 0;
    }
    rawPosition += take;
    return take;
}

} // namespace Core::IO
