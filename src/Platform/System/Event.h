#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Platform::System
{

// Wait time meaning "no limit".
inline constexpr std::uint32_t Infinite = 0xFFFFFFFFu;

// A signalled/not-signalled flag that threads wait on. An auto-reset event lets one waiter through per Set and
// becomes not signalled again; a manual-reset event stays signalled until Reset and releases every waiter.
class Event
{
public:
    enum class Reset
    {
        Automatic,
        Manual
    };

    explicit Event(Reset reset = Reset::Automatic, bool signalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Clear();

    // Waits until signalled or until the time runs out; true when signalled. Infinite waits without limit.
    bool Wait(std::uint32_t milliseconds = Infinite);

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool manual;
    bool signalled;
};

} // namespace Platform::System
