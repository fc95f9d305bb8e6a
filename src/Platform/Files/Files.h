#pragma once

// Files of the local file system, by path and by handle. Paths are UTF-8 and are handed to the operating system
// unchanged. No operation throws; failures show as false, an invalid handle or a zero result.

#include <cstdint>
#include <string>

namespace Platform::Files
{

// An open file. Handles are plain descriptors owned by the caller, who closes them with Close.
using Handle = int;
constexpr Handle InvalidHandle = -1;

// Opens an existing file for reading, with a sequential-access hint.
Handle OpenForReading(const std::string& path);

// Creates the file, or truncates an existing one, and opens it for writing.
Handle OpenForWriting(const std::string& path);

// Closes an open handle; an invalid handle is ignored.
void Close(Handle handle);

// Reads exactly count bytes; false on an error or when the file ends first.
bool ReadExactly(Handle handle, void* buffer, std::uint32_t count);

// Writes exactly count bytes; false when not all of them were written.
bool WriteExactly(Handle handle, const void* data, std::uint32_t count);

// Sets the position to offset bytes from the start of the file; false for a negative offset or on an error.
bool SeekAbsolute(Handle handle, std::int64_t offset);

// Size in bytes of an open file; false on an error.
bool GetSize(Handle handle, std::uint64_t& size);

// Last write time of an open file as a 64-bit file time: 100 ns ticks since 1601-01-01 UTC. 0 on an error.
std::uint64_t GetLastWriteTime(Handle handle);

// Whether path names an existing file that is not a folder.
bool Exists(const std::string& path);

// Size in bytes of the file at path; false when it cannot be looked at.
bool GetSize(const std::string& path, std::uint64_t& size);

// Renames from to to; fails, leaving both alone, when to already exists.
bool MoveNoReplace(const std::string& from, const std::string& to);

// Deletes the file (not a folder) at path.
bool Delete(const std::string& path);

} // namespace Platform::Files
