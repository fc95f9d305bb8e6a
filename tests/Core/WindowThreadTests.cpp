#include "Core/WindowThread.h"

#include "Platform/System/Thread.h"
#include "Platform/Windowing/MessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using Core::WindowThread;

namespace
{
struct RecordingAction : WindowThread::Action
{
    std::uint32_t ranOn = 0;
    int runs = 0;
    void Run() override
    {
        ranOn = Platform::System::GetCurrentThreadId();
        ++runs;
    }
};

// Counts its ticks and wakes a waiting test after a given number.
struct CountingWindow : WindowThread::TickTarget
{
    std::mutex mutex;
    std::condition_variable reached;
    int ticks = 0;
    std::function<void()> onTick;
    void OnTick() override
    {
        if (onTick)
            onTick();
        std::lock_guard lock(mutex);
        ++ticks;
        reached.notify_all();
    }
    bool WaitForTicks(int count)
    {
        std::unique_lock lock(mutex);
        return reached.wait_for(lock, std::chrono::milliseconds(1500), [&] { return ticks >= count; });
    }
};

struct FailingThread : WindowThread
{
    FailingThread() : WindowThread(Core::Types::String(u"Failing"), 0) {}
    bool Initialize() override { return false; }
};
} // namespace

TEST(WindowThread, NamesTheThreadAndTitlesTheHiddenWindow)
{
    WindowThread thread(Core::Types::String(u"Workers"), 0);
    EXPECT_EQ(thread.GetName().ToUtf8String(), "Workers Window");
    EXPECT_EQ(thread.GetWindowName().ToUtf8String(), "Workers");
    EXPECT_EQ(thread.GetHiddenWindow(), Platform::Windowing::NoWindow);
}

TEST(WindowThread, ActionsRunOnTheThreadBeforeRunActionReturns)
{
    WindowThread thread(Core::Types::String(u"Actions"), 0);
    ASSERT_TRUE(thread.Start());
    ASSERT_NE(thread.GetHiddenWindow(), Platform::Windowing::NoWindow);
    RecordingAction action;
    ASSERT_TRUE(thread.RunAction(action));
    EXPECT_EQ(action.runs, 1);
    EXPECT_EQ(action.ranOn, thread.GetThreadId());
    EXPECT_NE(action.ranOn, Platform::System::GetCurrentThreadId());
    thread.Stop();
    EXPECT_EQ(thread.GetHiddenWindow(), Platform::Windowing::NoWindow);
    EXPECT_FALSE(thread.RunAction(action));
    EXPECT_EQ(action.runs, 1);
}

TEST(WindowThread, BlockingLoopNeverTicks)
{
    WindowThread thread(Core::Types::String(u"Blocking"), 0);
    CountingWindow window;
    thread.AddWindow(&window);
    ASSERT_TRUE(thread.Start());
    // Messages are handled (the action proves the loop runs), ticks are not.
    for (int i = 0; i < 5; ++i)
    {
        RecordingAction action;
        ASSERT_TRUE(thread.RunAction(action));
    }
    thread.Stop();
    EXPECT_EQ(window.ticks, 0);
}

TEST(WindowThread, FrameThreadTicksEveryWindowAndRunsActionsBetweenFrames)
{
    std::unique_ptr<WindowThread> thread(WindowThread::CreateFrameThread(Core::Types::String(u"Frames")));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetFrameRate(), 60);
    CountingWindow first, second;
    std::atomic<std::uint32_t> tickedOn{0};
    first.onTick = [&] { tickedOn = Platform::System::GetCurrentThreadId(); };
    thread->AddWindow(&first);
    thread->AddWindow(&second);
    ASSERT_TRUE(first.WaitForTicks(3));
    ASSERT_TRUE(second.WaitForTicks(3));
    EXPECT_EQ(tickedOn.load(), thread->GetThreadId());

    RecordingAction action;
    ASSERT_TRUE(thread->RunAction(action));
    EXPECT_EQ(action.ranOn, thread->GetThreadId());

    thread->RemoveWindow(&second);
    int before;
    {
        std::lock_guard lock(second.mutex);
        before = second.ticks;
    }
    int firstBefore;
    {
        std::lock_guard lock(first.mutex);
        firstBefore = first.ticks;
    }
    ASSERT_TRUE(first.WaitForTicks(firstBefore + 3));
    std::lock_guard lock(second.mutex);
    EXPECT_EQ(second.ticks, before);
}

TEST(WindowThread, QuitFoundWhileDrainingEndsWithoutAnotherTick)
{
    WindowThread thread(Core::Types::String(u"Quit"), 60);
    CountingWindow window;
    ASSERT_TRUE(thread.Start());
    // Runs while a frame drains the queue: the window joins, then quit is queued behind the action. The drain
    // finds quit before that frame's ticks, so the window is never ticked.
    struct JoinAndQuit : WindowThread::Action
    {
        WindowThread* thread = nullptr;
        WindowThread::TickTarget* window = nullptr;
        void Run() override
        {
            thread->AddWindow(window);
            Platform::Windowing::PostQuitMessage(0);
        }
    } action;
    action.thread = &thread;
    action.window = &window;
    ASSERT_TRUE(thread.RunAction(action));
    thread.Stop();
    EXPECT_EQ(window.ticks, 0);
}

TEST(WindowThread, FailedStartLeavesNothingToStop)
{
    FailingThread thread;
    EXPECT_FALSE(thread.Start());
    EXPECT_EQ(thread.GetHiddenWindow(), Platform::Windowing::NoWindow);
    thread.Stop(); // returns at once
    RecordingAction action;
    EXPECT_FALSE(thread.RunAction(action));
}
