/*
 * Wraps the POSIX file calls so that failures come back as plain results instead of errno. A
 * handle from one of the open functions goes to the reading, writing, seeking and query functions
 * and finally to Close. The only state between calls is the descriptor's position, which reads and
 * writes advance and SeekAbsolute sets. The functions that take a path refuse an empty one and
 * need no open handle.
 */
#include "Platform/Files/Files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Files
{

namespace
{

// Seconds from 1601-01-01 to 1970-01-01, the offset between file times and Unix time.
constexpr std::uint64_t FileTimeEpochOffsetSeconds = 11644473600ULL;

// Times before 1970 give 0, as a negative count would wrap in the unsigned cast. 1 s and 500 ns
// give 11644473601 * 10000000 + 5 = 116444736010000005.
std::uint64_t ToFileTime(const struct timespec& time)
{
    if (time.tv_sec < 0)
    {
        return 0;
    }
    return (static_cast<std::uint64_t>(time.tv_sec) + FileTimeEpochOffsetSeconds) * 10000000ULL +
           static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

} // namespace

Handle OpenForReading(const std::string& path)
{
    if (path.empty())
    {
        return InvalidHandle;
    }
    Handle handle;
    do
    {
        // A signal can interrupt the call before the file is open, so EINTR means another try.
        // O_CLOEXEC keeps the descriptor from programs started later.
        handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
    {
        return InvalidHandle;
    }
    struct stat info;
    // Opening a folder read-only succeeds on Linux, so folders are turned away here, and the
    // descriptor is closed before returning.
    if (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(handle);
        return InvalidHandle;
    }
    ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    return handle;
}

Handle OpenForWriting(const std::string& path)
{
    if (path.empty())
    {
        return InvalidHandle;
    }
    Handle handle;
    do
    {
        // The process's umask narrows the 0666 permissions. No folder check is needed, since a
        // folder cannot be opened for writing.
        handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    return handle < 0 ? InvalidHandle : handle;
}

void Close(Handle handle)
{
    if (handle >= 0)
    {
        ::close(handle);
    }
}

// One read may return less than asked, so the loop goes on from where it stopped: 4 bytes, then
// the other 6 of 10. After a false result the buffer may be partly filled and the position moved.
bool ReadExactly(Handle handle, void* buffer, std::uint32_t count)
{
    if (handle < 0 || (buffer == nullptr && count != 0))
    {
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < count)
    {
        ssize_t got = ::read(handle, out + done, count - done);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        if (got == 0)
        {
            return false;
        }
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}

bool WriteExactly(Handle handle, const void* data, std::uint32_t count)
{
    if (handle < 0 || (data == nullptr && count != 0))
    {
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    std::uint32_t done = 0;
    while (done < count)
    {
        ssize_t put = ::write(handle, in + done, count - done);
        if (put < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        // Without this test a write that makes no progress would repeat forever.
        if (put == 0)
        {
            return false;
        }
        done += static_cast<std::uint32_t>(put);
    }
    return true;
}

bool SeekAbsolute(Handle handle, std::int64_t offset)
{
    if (handle < 0 || offset < 0)
    {
        return false;
    }
    return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool GetSize(Handle handle, std::uint64_t& size)
{
    struct stat info;
    if (handle < 0 || ::fstat(handle, &info) != 0)
    {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::uint64_t GetLastWriteTime(Handle handle)
{
    struct stat info;
    if (handle < 0 || ::fstat(handle, &info) != 0)
    {
        return 0;
    }
    return ToFileTime(info.st_mtim);
}

bool Exists(const std::string& path)
{
    // stat follows symbolic links, so a link counts as its target and a dangling one as missing.
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool GetSize(const std::string& path, std::uint64_t& size)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool MoveNoReplace(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
    {
        return false;
    }
    // The kernel tests for the target and renames in one step, so no other process can create the
    // target in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
    {
        return false;
    }
    // The file system cannot rename without replacing: a hard link fails on an existing target just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
    {
        return false;
    }
    // For a moment the file has both names. If the old one cannot be removed, the new one is taken
    // back and the call fails.
    if (::unlink(from.c_str()) != 0)
    {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool Delete(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

} // namespace Platform::Files
