#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Settings
{

// The settings store keeps named values under keys such as "Software\Maker\Product\Section" (components
// separated by backslashes). Each key is one file below the hive's folder: the current user's hive is
// $XDG_CONFIG_HOME (default ~/.config), the machine's hive the first folder of $XDG_CONFIG_DIRS (default
// /etc/xdg). Writing replaces the key file atomically (temporary file, fsync, rename) under a lock, so a write
// that is cut off leaves the previous values readable. The temporary file gets a new name each time and is
// made only where no file or link is (so nothing planted there can redirect a write); what cut-off writes left
// is removed by the next write of the key. Reading never creates anything; a damaged file reads as a key without
// values. A write never loses values: it is refused when the key file cannot be read (too large, for one) and
// when the key file it would make is beyond the size that reading accepts (16 MiB).
enum class Hive
{
    CurrentUser,
    LocalMachine
};

enum class ValueKind : std::uint32_t
{
    String = 1, // UTF-16LE text with its terminating 0 unit
    Binary = 3, // raw bytes
};

struct Value
{
    ValueKind kind = ValueKind::Binary;
    std::vector<std::uint8_t> data;
};

// Reads one value; false when the key, its file or the value is missing or the file is damaged. A key file is
// opened without following a link and without waiting: anything at its place that is not a regular file (a
// folder, a pipe, a device, a link) or that is beyond the size limit is refused and reads as a key whose values
// are unknown, and refused (when given) says why.
bool ReadValue(Hive hive, const std::string& keyPath, const std::string& name, Value& value,
               std::string* refused = nullptr);

// Stores one value, creating the key (and the folders above it) when needed; false when the key path is not
// usable, the file cannot be written, or the write is refused (see above; the key then stays as it was).
// Other values of the key are kept. A value the key already holds as it is leaves the file untouched (true).
bool WriteValue(Hive hive, const std::string& keyPath, const std::string& name, ValueKind kind, const void* data,
                std::size_t size);

// Removes one value, keeping the others; true when the value is not there afterwards (a missing key or value is
// not an error, and nothing is created for it).
bool DeleteValue(Hive hive, const std::string& keyPath, const std::string& name);

// True when the key has a file.
bool KeyExists(Hive hive, const std::string& keyPath);

// The file that holds the key (empty when the path or the hive folder is not usable).
std::string GetKeyFilePath(Hive hive, const std::string& keyPath);

// Called by every write after the new file is complete on disk and before it replaces the old one. Lets a test
// cut a write off at its most delicate point; null (the default) calls nothing.
void SetBeforeReplaceHook(void (*hook)());

// Gives the name of the temporary file for each attempt of a write (attempt 0 first; another follows when a
// file or link is already there), in place of a random one. Lets a test plant something at the names; null (the
// default) takes random names.
void SetTemporaryNameHook(std::string (*hook)(const std::string& keyFile, int attempt));

// File layout of a key, exposed for tests: "SDKEY" 1 0 0, u32 value count, then per value u32 name length, name
// (UTF-8), u32 kind, u32 data size, data; all little-endian; last a u32 FNV-1a checksum of everything before it.
std::vector<std::uint8_t> EncodeKeyFile(const std::vector<std::pair<std::string, Value>>& values);
bool DecodeKeyFile(const std::uint8_t* bytes, std::size_t size, std::vector<std::pair<std::string, Value>>& values);

} // namespace Platform::Settings
