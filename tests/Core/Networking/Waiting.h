#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace NetworkingTests
{

// State shared between a test and the handlers that run on an event manager's thread. Tests wait for a condition
// with a bound, so that a fault fails the test instead of hanging it. The bound only ends a wait that would
// otherwise hang: it is generous, because a loaded machine running the sanitizers can be slow to schedule the
// event thread.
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

    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, condition);
    }

    std::mutex mutex;

private:
    std::condition_variable changed;
};

} // namespace NetworkingTests
