/*
 * Captures log lines in memory so that a test can check what was logged. The constructor registers
 * the object as the log's sink, Write converts each line to UTF-8 strings and stores it, and Lines
 * and Messages hand out copies. One mutex guards the stored lines, so a test may read them while
 * another thread logs.
 */
#pragma once

#include "Core/Log.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport
{

struct RecordedLine
{
    std::uint32_t level;
    std::string source;
    std::string message;
};

// Collects the log's lines while it lives, with the log switched on.
class LogRecorder : public Core::LogSink
{
public:
    LogRecorder()
    {
        Core::SetLogSink(this);
        Core::SetLogEnabled(true);
    }
    ~LogRecorder() override
    {
        Core::SetLogEnabled(false);
        // The sink goes back to null, not to an earlier one, so the lifetimes of two recorders
        // should not overlap.
        Core::SetLogSink(nullptr);
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void Write(std::uint32_t level, Core::Types::String source, Core::Types::String message) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back({level, source.ToUtf8String(), message.ToUtf8String()});
    }
    std::vector<RecordedLine> Lines()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
    // The messages of the lines of one level, in order.
    std::vector<std::string> Messages(std::uint32_t level)
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> messages;
        for (const RecordedLine& line : lines)
            if (line.level == level)
                messages.push_back(line.message);
        return messages;
    }

private:
    std::mutex mutex;
    std::vector<RecordedLine> lines;
};

} // namespace TestSupport
