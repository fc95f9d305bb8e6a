/*
 * Wraps the platform's file handles in an object that opens on request, and takes path texts
 * apart. Reading and writing have separate handles, and an invalid handle means not open, which
 * the methods test before using it. Close resets both, so it can be called repeatedly, and the
 * destructor relies on it. The functions that take paths apart share Split, which finds the last
 * part and counts the parts; fewer than two means there is nothing to cut off.
 */
#include "Core/IO/File.h"

#include "Platform/Files/Files.h"

#include <cstdint>

namespace Core::IO
{

namespace Files = Platform::Files;

namespace
{

bool IsSeparator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}

// Start and length of the last part of text between separators (runs of separators count as one; separators at
// either end make no empty part), and how many parts there are.
struct Parts
{
    int count = 0;
    int lastStart = 0;
    int lastLength = 0;
};

// Scans once from left to right, overwriting the last part each time a new one is found. For
// "/a//bc/" split at separators it gives count 2, lastStart 4 and lastLength 2.
template <typename IsBreak> Parts Split(const Core::Types::String& text, IsBreak isBreak)
{
    Parts parts;
    const char16_t* units = text.Text();
    int length = text.Length();
    int i = 0;
    while (i < length)
    {
        while (i < length && isBreak(units[i]))
        {
            ++i;
        }
        // Trailing breaks end the scan here, before an empty part could be counted.
        if (i == length)
        {
            break;
        }
        int start = i;
        while (i < length && !isBreak(units[i]))
        {
            ++i;
        }
        ++parts.count;
        parts.lastStart = start;
        parts.lastLength = i - start;
    }
    return parts;
}

} // namespace

File::File(const Core::Types::String& path)
    : path(path), readHandle(Files::InvalidHandle), writeHandle(Files::InvalidHandle)
{
}

File::~File()
{
    Close();
}

bool File::OpenForReading()
{
    if (readHandle != Files::InvalidHandle)
    {
        return true;
    }
    if (writeHandle != Files::InvalidHandle || !path.IsNotNull())
    {
        return false;
    }
    readHandle = Files::OpenForReading(path.ToUtf8String());
    return readHandle != Files::InvalidHandle;
}

bool File::OpenForWriting()
{
    if (writeHandle != Files::InvalidHandle)
    {
        return true;
    }
    if (!path.IsNotNull())
    {
        return false;
    }
    writeHandle = Files::OpenForWriting(path.ToUtf8String());
    return writeHandle != Files::InvalidHandle;
}

bool File::Read(void* buffer, std::uint32_t count)
{
    return readHandle != Files::InvalidHandle && Files::ReadExactly(readHandle, buffer, count);
}

bool File::Write(const void* data, std::uint32_t count)
{
    return writeHandle != Files::InvalidHandle && Files::WriteExactly(writeHandle, data, count);
}

bool File::Seek(std::int32_t offset)
{
    int handle = readHandle != Files::InvalidHandle ? readHandle : writeHandle;
    return handle != Files::InvalidHandle && Files::SeekAbsolute(handle, offset);
}

void File::Close()
{
    for (int* handle : {&readHandle, &writeHandle})
    {
        if (*handle != Files::InvalidHandle)
        {
            // The time is read through the open handle, so this must come before the close.
            lastWriteTime = Files::GetLastWriteTime(*handle);
            Files::Close(*handle);
            *handle = Files::InvalidHandle;
        }
    }
}

bool File::WriteAll(const void* data, std::uint32_t size)
{
    // Opening comes last because it creates or truncates the file: a call refused for its
    // arguments leaves an existing file as it was.
    if (path.IsEmpty() || data == nullptr || size == 0 || !OpenForWriting())
    {
        return false;
    }
    bool written = Write(data, size);
    Close();
    return written;
}

bool File::GetOpenFileSize(std::uint32_t& size) const
{
    std::uint64_t full = 0;
    // size is written only on success, so the caller's value survives a false result.
    if (!GetOpenFileSize(full) || full > UINT32_MAX)
    {
        return false;
    }
    size = static_cast<std::uint32_t>(full);
    return true;
}

bool File::GetOpenFileSize(std::uint64_t& size) const
{
    return readHandle != Files::InvalidHandle && Files::GetSize(readHandle, size);
}

Core::Types::String File::CombinePath(const Core::Types::String& folder, const Core::Types::String& name)
{
    Core::Types::String result(u"{0}/{1}");
    result.Format(folder).Format(name);
    return result;
}

Core::Types::String File::GetDirectoryPart(const Core::Types::String& path)
{
    Parts parts = Split(path, IsSeparator);
    if (parts.count < 2)
    {
        return Core::Types::String();
    }
    // The end index is inclusive, so 2 is taken off: one for the separator and one to reach the
    // last character kept. "data/maps/x.bin" has 15 characters and a last part of 5, giving 0 to
    // 8, "data/maps".
    return path.Substring(0, path.Length() - parts.lastLength - 2);
}

Core::Types::String File::GetFileNamePart(const Core::Types::String& path)
{
    Parts parts = Split(path, IsSeparator);
    if (parts.count < 2)
    {
        return path;
    }
    return path.Substring(parts.lastStart, parts.lastStart + parts.lastLength - 1);
}

Core::Types::String File::GetExtensionPart(const Core::Types::String& path)
{
    // A name such as ".cfg" or "x." has only one part and so no extension, while "x.tar.gz" gives
    // "gz".
    Parts parts = Split(path, [](char16_t unit) { return unit == u'.'; });
    if (parts.count < 2)
    {
        return Core::Types::String();
    }
    return path.Substring(parts.lastStart, parts.lastStart + parts.lastLength - 1);
}

Core::Types::String File::ChangeExtension(const Core::Types::String& path, const Core::Types::String& extension)
{
    Core::Types::String base = path;
    Core::Types::String current = GetExtensionPart(path);
    if (current.IsNotNull())
    {
        // Drops the dot along with the old extension: for "maps/x.bin" the end index is 10 - 3 - 2
        // = 5, leaving "maps/x".
        base = path.Substring(0, path.Length() - current.Length() - 2);
    }
    Core::Types::String result(u"{0}.{1}");
    result.Format(base).Format(extension);
    return result;
}

bool File::Exists(const Core::Types::String& path)
{
    return path.IsNotNull() && Files::Exists(path.ToUtf8String());
}

std::uint32_t File::GetSize(const Core::Types::String& path)
{
    std::uint64_t size = 0;
    if (!path.IsNotNull() || !Files::GetSize(path.ToUtf8String(), size) || size > UINT32_MAX)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(size);
}

bool File::Move(const Core::Types::String& from, const Core::Types::String& to)
{
    return from.IsNotNull() && to.IsNotNull() && Files::MoveNoReplace(from.ToUtf8String(), to.ToUtf8String());
}

bool File::Delete(const Core::Types::String& path)
{
    return path.IsNotNull() && Files::Delete(path.ToUtf8String());
}

} // namespace Core::IO
