#pragma once

#include "Core/Types/String.h"

#include <cstdint>

namespace Core
{

// Receives every log line instead of the file when installed. Called on the logging thread without the log's
// lock, so an implementation must be safe for concurrent calls.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void Write(std::uint32_t level, Types::String source, Types::String message) = 0;
};

// Log levels the callers use.
inline constexpr std::uint32_t LogInformation = 0;
inline constexpr std::uint32_t LogDump = 1;
inline constexpr std::uint32_t LogError = 5;

// Writes one line "[i 2026-03-07 09:05:02] Source : Message" (prefix "[E " for errors, "[  " otherwise) when
// the log is enabled: to the sink when one is set, else to the log file. Within one 30 ms window at most 30
// counted lines are written, then one "[>-< Log output prevented by flood protection]" line and nothing more
// until the window has passed; dump lines (level 1) are always written and not counted.
void Log(std::uint32_t level, Types::String source, Types::String message);

// Switches logging on or off (off at start); while off every call returns at once.
void SetLogEnabled(bool enabled);
bool IsLogEnabled();

// Installs a sink (null removes it). The sink is not owned.
void SetLogSink(LogSink* sink);

// Opens (creating or truncating) the log file; false when it cannot be opened. A file already open is closed.
bool OpenLogFile(const Types::String& path);
void CloseLogFile();

// The millisecond clock of the flood window (32-bit, wrapping); null restores the system clock. Lets a replay
// or a test drive the window deterministically.
using LogClock = std::uint32_t (*)();
void SetLogClock(LogClock clock);

} // namespace Core
