#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport
{

// Checks the condition until it holds (true) or ten seconds have passed (false). Between two checks it runs
// `between` when given (pumping the thread's messages, say), then sleeps a millisecond.
inline bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& between = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

} // namespace TestSupport
