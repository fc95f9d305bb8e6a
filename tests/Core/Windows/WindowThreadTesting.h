#pragma once

// Windows of other threads in tests: running a function on a window thread, and waiting until a window's thread
// has handled everything queued for it.

#include "Core/WindowThread.h"
#include "Core/Windows/WindowHandle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <utility>

namespace WindowTests
{

struct CallAction : Core::WindowThread::Action
{
    std::function<void()> function;
    void Run() override { function(); }
};

// Runs the function on the thread and waits for it.
inline void RunOn(Core::WindowThread& thread, std::function<void()> function)
{
    CallAction action;
    action.function = std::move(function);
    ASSERT_TRUE(thread.RunAction(action));
}

// Waits until a window's thread has handled everything queued for it before this call; false after 2 s (a hang
// shows as a failure, not as a stuck test).
inline bool Settle(Platform::Windowing::WindowHandle window)
{
    auto* promise = new std::promise<void>();
    auto future = promise->get_future();
    bool posted = Core::Windows::WindowHandle(window).PostCall(
        [](void* first, void*) {
            auto* done = static_cast<std::promise<void>*>(first);
            done->set_value();
            delete done;
        },
        promise, nullptr);
    if (!posted)
    {
        delete promise;
        return false;
    }
    return future.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

} // namespace WindowTests
