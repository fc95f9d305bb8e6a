#pragma once

// Bounded waits for what other threads (or this thread's own queue) will make true, so that a fault fails a test
// instead of hanging it. The limits only end a wait that would otherwise hang: they are generous, because a loaded
// machine running the sanitizers can be slow to schedule a thread or deliver a datagram.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace TestSupport
{

inline constexpr std::chrono::milliseconds WaitLimit{10000};

// Checks the condition until it holds (true) or the limit has passed (false). Between two checks it runs
// `between` when given (pumping the thread's messages, say), then sleeps a millisecond.
inline bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& between = nullptr,
                    std::chrono::milliseconds limit = WaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (between)
            between();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// State shared between a test and handlers on other threads: a handler changes it inside Update, which wakes the
// waiting test; the test waits for a condition on it, under the same mutex. Some conditions change without an
// Update (a universe a provider made), so the condition is also looked at every few milliseconds.
class Waiting
{
public:
    template <typename Change> void Update(Change change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }

    // True once the condition holds, false when it still does not after the limit.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = WaitLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return condition();
            changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }

    std::mutex mutex;

private:
    std::condition_variable changed;
};

} // namespace TestSupport
