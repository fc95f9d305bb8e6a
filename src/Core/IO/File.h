#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{

// One file of the local file system, opened either for sequential reading or for writing (never both through one
// object), with whole-block reads and writes. Static operations work on path texts, which may separate their
// parts with '/' or '\' (stored paths come from Windows), and on whole files. Nothing here throws.
class File : public Core::ReferenceCounted
{
public:
    explicit File(const Core::Types::String& path);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // True at once when already open for reading; false while open for writing; else opens the existing file.
    bool OpenForReading();
    // True at once when already open for writing; else creates the file or truncates it.
    bool OpenForWriting();
    // True only when open for reading and exactly count bytes were read.
    bool Read(void* buffer, std::uint32_t count);
    // True only when open for writing and exactly count bytes were written.
    bool Write(const void* data, std::uint32_t count);
    // Moves the read position (or the write position when only that handle is open) to offset from the start.
    bool Seek(std::int32_t offset);
    // Closes what is open, recording the file's last write time first.
    void Close();
    // Writes the whole block to the file and closes it; false for no path, no data, size 0 or a failed write.
    bool WriteAll(const void* data, std::uint32_t size);

    const Core::Types::String& GetPath() const { return path; }
    // Last write time (100 ns ticks since 1601) taken when a handle was last closed; 0 before.
    std::uint64_t GetLastWriteTime() const { return lastWriteTime; }
    // Size of the file open for reading; false when it is not open or the size cannot be read, and in the 32-bit
    // form also when the size does not fit in 32 bits (it is never cut down to its low bits).
    bool GetOpenFileSize(std::uint32_t& size) const;
    bool GetOpenFileSize(std::uint64_t& size) const;

    // "{0}/{1}" of the folder and the name.
    static Core::Types::String CombinePath(const Core::Types::String& folder, const Core::Types::String& name);
    // The path without its last part and the separator before it; null with fewer than two parts.
    static Core::Types::String GetDirectoryPart(const Core::Types::String& path);
    // The last part; the whole path when it has fewer than two parts; null for a null path.
    static Core::Types::String GetFileNamePart(const Core::Types::String& path);
    // The text after the last '.' that separates two non-empty parts; null when there is none.
    static Core::Types::String GetExtensionPart(const Core::Types::String& path);
    // The path with its extension replaced by extension (or with '.' and extension appended when it has none).
    static Core::Types::String ChangeExtension(const Core::Types::String& path, const Core::Types::String& extension);
    // Whether the path names an existing file.
    static bool Exists(const Core::Types::String& path);
    // The file's size; 0 when it cannot be looked at (so a missing file and an empty one look alike) and when it
    // does not fit in 32 bits (never its low bits, which would name a smaller file).
    static std::uint32_t GetSize(const Core::Types::String& path);
    // Renames a file; fails, leaving both alone, when the target exists.
    static bool Move(const Core::Types::String& from, const Core::Types::String& to);
    static bool Delete(const Core::Types::String& path);

private:
    Core::Types::String path;
    int readHandle;
    int writeHandle;
    std::uint64_t lastWriteTime = 0;
};

} // namespace Core::IO
