/*
 * Writes log lines to a sink or, without one, to a UTF-8 file with flood protection. Log first
 * checks the enabled flag, then passes the line to the sink if one is set; that path takes no lock
 * and has no limit. Otherwise the file's critical section covers the clock reading, the line count
 * and the write, and opening and closing the file use the same section. Until a file is open,
 * lines for it are dropped.
 */
#include "Core/Log.h"

#include "Platform/Files/Files.h"
#include "Platform/System/CriticalSection.h"
#include "Platform/System/Time.h"

#include <atomic>
#include <cstdlib>

namespace Core
{

namespace
{
constexpr std::uint32_t FloodWindowMilliseconds = 30;
constexpr std::uint32_t FloodLineLimit = 30;

std::atomic<bool> enabled{false};
std::atomic<LogSink*> sink{nullptr};
std::atomic<LogClock> clock{nullptr};

struct LogFile
{
    Platform::System::CriticalSection section;
    Platform::Files::Handle handle = Platform::Files::InvalidHandle;
    Types::String name;
    std::uint32_t windowStart = 0;
    std::uint32_t counter = 0;
};

LogFile& GetLogFile()
{
    static LogFile file;
    return file;
}

// Forces the file state to be made during static initialization rather than at the first logged
// line; static objects completed after it are destroyed before it.
[[maybe_unused]] LogFile& logFileAtStart = GetLogFile();

const char16_t* PrefixFor(std::uint32_t level)
{
    switch (level)
    {
    case LogInformation:
        return u"[i ";
    case LogError:
        return u"[E ";
    default:
        return u"[  ";
    }
}

// Writes the line as UTF-8 without a terminator. Write errors are ignored: the log never fails its caller.
void WriteLine(LogFile& file, const Types::String& line)
{
    int length = 0;
    char* bytes = line.ToUtf8(&length);
    if (bytes == nullptr)
        return;
    // The length counts the terminator, so "ab" gives 3 and 2 bytes are written; a length of 1 is
    // an empty line.
    if (file.handle != Platform::Files::InvalidHandle && length > 1)
        Platform::Files::WriteExactly(file.handle, bytes, static_cast<std::uint32_t>(length - 1));
    std::free(bytes);
}
} // namespace

void Log(std::uint32_t level, Types::String source, Types::String message)
{
    if (!enabled.load(std::memory_order_relaxed))
        return;
    if (LogSink* target = sink.load())
    {
        target->Write(level, std::move(source), std::move(message));
        return;
    }

    LogFile& file = GetLogFile();
    Platform::System::ScopedCriticalSection guard(file.section);
    LogClock readClock = clock.load();
    // Read inside the section: a time taken before waiting could be older than a window start set
    // by another thread, and the unsigned difference would then wrap to a huge value and reset the
    // window early.
    const std::uint32_t now = readClock != nullptr ? readClock() : Platform::System::GetMilliseconds();
    // The window is measured from its own start (wrap-safe), so a steady stream is cut off for the rest of the
    // window only and written again once the window has passed.
    if (now - file.windowStart >= FloodWindowMilliseconds)
    {
        file.windowStart = now;
        file.counter = 0;
    }

    if (level == LogDump || file.counter < FloodLineLimit)
    {
        const Platform::System::LocalTime time = Platform::System::GetLocalTime();
        Types::String line(PrefixFor(level));
        Types::String stamp(u"{0}-{1}-{2} {3}:{4}:{5}");
        stamp.Format(static_cast<std::uint32_t>(time.year), 4)
            .Format(static_cast<std::uint32_t>(time.month), 2)
            .Format(static_cast<std::uint32_t>(time.day), 2)
            .Format(static_cast<std::uint32_t>(time.hour), 2)
            .Format(static_cast<std::uint32_t>(time.minute), 2)
            .Format(static_cast<std::uint32_t>(time.second), 2);
        // Source and message are appended after the stamp is formatted, so braces in them stay
        // plain text.
        line.Append(stamp).Append(u"] ").Append(source).Append(u" : ").Append(message).Append(u"\r\n");
        // Each write goes straight to the system: no line waits in a buffer of ours, so none needs flushing.
        WriteLine(file, line);
        if (level != LogDump)
            ++file.counter;
    }
    else if (file.counter == FloodLineLimit)
    {
        WriteLine(file, Types::String(u"[>-< Log output prevented by flood protection]\r\n"));
        ++file.counter;
    }
}

void SetLogEnabled(bool on)
{
    enabled.store(on);
}

bool IsLogEnabled()
{
    return enabled.load();
}

// Null sends lines to the file again. A Log call on another thread may already have loaded the
// previous sink, so that one must stay alive until such calls are over.
void SetLogSink(LogSink* target)
{
    sink.store(target);
}

bool OpenLogFile(const Types::String& path)
{
    LogFile& file = GetLogFile();
    Platform::System::ScopedCriticalSection guard(file.section);
    // The old file is closed before the new one is tried, so an empty path or a failed open leaves
    // no log file at all.
    Platform::Files::Close(file.handle);
    file.handle = Platform::Files::InvalidHandle;
    file.name = Types::String();
    if (path.IsEmpty())
        return false;
    file.handle = Platform::Files::OpenForWriting(path.ToUtf8String());
    if (file.handle == Platform::Files::InvalidHandle)
        return false;
    file.name = path;
    return true;
}

void CloseLogFile()
{
    LogFile& file = GetLogFile();
    Platform::System::ScopedCriticalSection guard(file.section);
    Platform::Files::Close(file.handle);
    file.handle = Platform::Files::InvalidHandle;
    file.name = Types::String();
}

// Null restores the system's milliseconds. A replacement must count milliseconds too, as its value
// is compared with the flood window.
void SetLogClock(LogClock readClock)
{
    clock.store(readClock);
}

} // namespace Core
