#include "Platform/Settings/SettingsStore.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Settings
{

namespace
{
constexpr std::uint8_t Magic[8] = {'S', 'D', 'K', 'E', 'Y', 1, 0, 0};
constexpr std::size_t LargestKeyFile = 16u * 1024u * 1024u;
constexpr const char* TemporarySuffix = ".tmp-";

std::atomic<void (*)()> beforeReplaceHook{nullptr};
std::atomic<std::string (*)(const std::string&, int)> temporaryNameHook{nullptr};

// What reading a key file found.
enum class KeyRead
{
    Missing,   // no file: a key without values
    Read,      // the values (none when the file is damaged)
    Unreadable // a file that could not be read (too large, not a file, an error): its values are unknown
};

std::string GetHiveFolder(Hive hive)
{
    if (hive == Hive::CurrentUser)
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config != nullptr && config[0] == '/')
            return config;
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] == '/')
            return std::string(home) + "/.config";
        return {};
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    if (dirs != nullptr && dirs[0] == '/')
    {
        std::string first(dirs);
        std::size_t colon = first.find(':');
        if (colon != std::string::npos)
            first.resize(colon);
        return first;
    }
    return "/etc/xdg";
}

// Makes one key-path component safe as a file name: '/', '%', control characters and a leading '.' are written
// as %XX, so no component can climb out of its folder or collide with another.
std::string EscapeComponent(const std::string& component)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (std::size_t index = 0; index < component.size(); ++index)
    {
        auto c = static_cast<unsigned char>(component[index]);
        if (c == '/' || c == '%' || c < 0x20 || c == 0x7F || (c == '.' && index == 0))
        {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
        else
            result += static_cast<char>(c);
    }
    return result;
}

// Splits the key path into escaped components; false for an empty path or an empty component.
bool SplitKeyPath(const std::string& keyPath, std::vector<std::string>& components)
{
    components.clear();
    std::size_t start = 0;
    for (;;)
    {
        std::size_t end = keyPath.find('\\', start);
        std::string part = keyPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            return false;
        components.push_back(EscapeComponent(part));
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool GetKeyLocation(Hive hive, const std::string& keyPath, std::string& folder, std::string& file)
{
    std::string root = GetHiveFolder(hive);
    std::vector<std::string> components;
    if (root.empty() || !SplitKeyPath(keyPath, components))
        return false;
    folder = root;
    for (std::size_t index = 0; index + 1 < components.size(); ++index)
        folder += "/" + components[index];
    file = folder + "/" + components.back() + ".key";
    return true;
}

std::uint32_t Fnv1a(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t index = 0; index < size; ++index)
    {
        hash ^= bytes[index];
        hash *= 16777619u;
    }
    return hash;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool GetU32(const std::uint8_t* bytes, std::size_t size, std::size_t& position, std::uint32_t& value)
{
    if (size - position < 4)
        return false;
    value = static_cast<std::uint32_t>(bytes[position]) | static_cast<std::uint32_t>(bytes[position + 1]) << 8 |
            static_cast<std::uint32_t>(bytes[position + 2]) << 16 |
            static_cast<std::uint32_t>(bytes[position + 3]) << 24;
    position += 4;
    return true;
}

// Reads a whole file of bounded size. Whatever stands at the path, the open returns at once: a pipe or a device
// would block an open for reading until a writer comes (O_NONBLOCK), and a link is not followed (O_NOFOLLOW);
// anything but a regular file is refused, with why in refused.
KeyRead ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* refused)
{
    const auto refuse = [refused](const char* why) {
        if (refused)
            *refused = why;
        return KeyRead::Unreadable;
    };
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return KeyRead::Missing;
        return refuse(errno == ELOOP ? "a link, not a file" : "it cannot be opened");
    }
    struct stat info
    {
    };
    const bool stated = fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > LargestKeyFile)
    {
        close(fd);
        if (!stated)
            return refuse("it cannot be examined");
        if (S_ISDIR(info.st_mode))
            return refuse("a folder, not a file");
        if (!S_ISREG(info.st_mode))
            return refuse("not a regular file (a pipe, a device or a socket)");
        return refuse("larger than a key file may be");
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    bool failed = false;
    while (done < bytes.size())
    {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(done);
    return failed ? refuse("reading it failed") : KeyRead::Read;
}

// A damaged file reads as a key without values; an unreadable one leaves the values unknown.
KeyRead ReadKey(const std::string& file, std::vector<std::pair<std::string, Value>>& values,
                std::string* refused = nullptr)
{
    values.clear();
    std::vector<std::uint8_t> bytes;
    const KeyRead read = ReadWholeFile(file, bytes, refused);
    if (read == KeyRead::Read && !DecodeKeyFile(bytes.data(), bytes.size(), values))
        values.clear();
    return read;
}

// The file name of a path (after its last '/').
std::string NamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary name beside the key file that no earlier write used: the key file's name, ".tmp-" and 16
// random hexadecimal digits.
std::string TemporaryName(const std::string& file, int attempt)
{
    if (std::string (*hook)(const std::string&, int) = temporaryNameHook.load())
        return hook(file, attempt);
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
    {
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        random = (static_cast<std::uint64_t>(getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ counter.fetch_add(1);
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
    return file + TemporarySuffix + digits;
}

// Removes what writes of the key that were cut off left behind (only called under the folder's lock, so no
// write of the key is under way). Unlinking never follows a link.
void RemoveLeftovers(const std::string& folder, const std::string& file)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    const std::string prefix = NamePart(file) + TemporarySuffix;
    while (const dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 16 && name.compare(0, prefix.size(), prefix) == 0)
            unlinkat(dirfd(listing), name.c_str(), 0);
    }
    closedir(listing);
}

// Creates the temporary file for a write: a new name, never an existing file or link (O_EXCL, O_NOFOLLOW), so
// nothing planted at the name can redirect the write. -1 when no name could be had.
int CreateTemporary(const std::string& file, std::string& temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        temporary = TemporaryName(file, attempt);
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool MakeFolders(const std::string& folder)
{
    std::size_t position = 1;
    for (;;)
    {
        std::size_t slash = folder.find('/', position);
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        position = slash + 1;
    }
    struct stat info
    {
    };
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}
} // namespace

std::vector<std::uint8_t> EncodeKeyFile(const std::vector<std::pair<std::string, Value>>& values)
{
    std::vector<std::uint8_t> out(Magic, Magic + sizeof Magic);
    PutU32(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& [name, value] : values)
    {
        PutU32(out, static_cast<std::uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        PutU32(out, static_cast<std::uint32_t>(value.kind));
        PutU32(out, static_cast<std::uint32_t>(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    PutU32(out, Fnv1a(out.data(), out.size()));
    return out;
}

bool DecodeKeyFile(const std::uint8_t* bytes, std::size_t size, std::vector<std::pair<std::string, Value>>& values)
{
    values.clear();
    if (size < sizeof Magic + 8 || std::memcmp(bytes, Magic, sizeof Magic) != 0)
        return false;
    const std::size_t body = size - 4;
    std::size_t position = body;
    std::uint32_t checksum = 0;
    if (!GetU32(bytes, size, position, checksum) || checksum != Fnv1a(bytes, body))
        return false;
    position = sizeof Magic;
    std::uint32_t count = 0;
    if (!GetU32(bytes, body, position, count))
        return false;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        std::uint32_t nameLength = 0, kind = 0, dataSize = 0;
        if (!GetU32(bytes, body, position, nameLength) || body - position < nameLength)
            return false;
        std::string name(reinterpret_cast<const char*>(bytes + position), nameLength);
        position += nameLength;
        if (!GetU32(bytes, body, position, kind) || !GetU32(bytes, body, position, dataSize) ||
            body - position < dataSize)
            return false;
        Value value;
        value.kind = static_cast<ValueKind>(kind);
        value.data.assign(bytes + position, bytes + position + dataSize);
        position += dataSize;
        values.emplace_back(std::move(name), std::move(value));
    }
    if (position != body)
    {
        values.clear();
        return false;
    }
    return true;
}

bool ReadValue(Hive hive, const std::string& keyPath, const std::string& name, Value& value, std::string* refused)
{
    std::string folder, file;
    if (!GetKeyLocation(hive, keyPath, folder, file))
        return false;
    std::vector<std::pair<std::string, Value>> values;
    if (ReadKey(file, values, refused) != KeyRead::Read)
        return false;
    for (auto& [valueName, stored] : values)
    {
        if (valueName == name)
        {
            value = std::move(stored);
            return true;
        }
    }
    return false;
}

namespace
{
using Values = std::vector<std::pair<std::string, Value>>;

// Replaces the key file with what change makes of its values, under the lock of the key's folder (which
// serialises writers of every key in it, across threads and processes). change returns false to leave the file as
// it is. False when the folder or the file cannot be written.
template <typename Change> bool RewriteKey(const std::string& folder, const std::string& file, Change change)
{
    if (!MakeFolders(folder))
        return false;
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    while (flock(folderFd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            close(folderFd);
            return false;
        }
    }

    Values values;
    bool written = false;
    // A key whose values cannot be read is never written back (the write would keep only the changed values), and
    // a key file the reader would refuse is not written: either way the key stays as it was.
    const bool readable = ReadKey(file, values) != KeyRead::Unreadable;
    if (readable && !change(values))
        written = true;
    else if (readable)
    {
        std::vector<std::uint8_t> bytes = EncodeKeyFile(values);
        RemoveLeftovers(folder, file);
        std::string temporary;
        int fd = bytes.size() <= LargestKeyFile ? CreateTemporary(file, temporary) : -1;
        if (fd >= 0)
        {
            bool complete = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
            complete = close(fd) == 0 && complete;
            if (complete)
            {
                if (void (*hook)() = beforeReplaceHook.load())
                    hook();
                written = rename(temporary.c_str(), file.c_str()) == 0;
                if (written)
                    fsync(folderFd);
            }
            if (!written)
                unlink(temporary.c_str());
        }
    }
    flock(folderFd, LOCK_UN);
    close(folderFd);
    return written;
}
} // namespace

bool WriteValue(Hive hive, const std::string& keyPath, const std::string& name, ValueKind kind, const void* data,
                std::size_t size)
{
    std::string folder, file;
    if (!GetKeyLocation(hive, keyPath, folder, file) || (size != 0 && data == nullptr) || size > LargestKeyFile)
        return false;
    Value fresh;
    fresh.kind = kind;
    fresh.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return RewriteKey(folder, file, [&](Values& values) {
        for (auto& [valueName, stored] : values)
        {
            if (valueName == name)
            {
                // A value written as it stands leaves the file alone: a start that stores its settings again
                // changes nothing on disk.
                if (stored.kind == fresh.kind && stored.data == fresh.data)
                    return false;
                stored = std::move(fresh);
                return true;
            }
        }
        values.emplace_back(name, std::move(fresh));
        return true;
    });
}

bool DeleteValue(Hive hive, const std::string& keyPath, const std::string& name)
{
    std::string folder, file;
    if (!GetKeyLocation(hive, keyPath, folder, file))
        return false;
    // Reading never creates anything, and neither does deleting from a key that is not there.
    if (!KeyExists(hive, keyPath))
        return true;
    return RewriteKey(folder, file, [&](Values& values) {
        for (auto entry = values.begin(); entry != values.end(); ++entry)
        {
            if (entry->first == name)
            {
                values.erase(entry);
                return true;
            }
        }
        return false;
    });
}

bool KeyExists(Hive hive, const std::string& keyPath)
{
    std::string folder, file;
    if (!GetKeyLocation(hive, keyPath, folder, file))
        return false;
    struct stat info
    {
    };
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string GetKeyFilePath(Hive hive, const std::string& keyPath)
{
    std::string folder, file;
    if (!GetKeyLocation(hive, keyPath, folder, file))
        return {};
    return file;
}

void SetBeforeReplaceHook(void (*hook)())
{
    beforeReplaceHook.store(hook);
}

void SetTemporaryNameHook(std::string (*hook)(const std::string& keyFile, int attempt))
{
    temporaryNameHook.store(hook);
}

} // namespace Platform::Settings
