#include "Platform/Windowing/MessageQueue.h"
#include "Platform/Windowing/MessageWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace Platform::Windowing;

namespace
{
// A message window on the calling thread that records what is dispatched to it.
struct RecordingWindow
{
    std::vector<Message> received;
    WindowHandle handle = CreateMessageWindow([this](const Message& message) -> std::intptr_t {
        received.push_back(message);
        return 0;
    });
    ~RecordingWindow() { DestroyWindow(handle); }
};

// Drains what a test left queued so that the next test on this thread starts from an empty queue.
void Drain()
{
    Message message;
    while (PeekMessage(message, NoWindow, 0, 0, true))
    {
    }
}

// A thread with its own message window and loop; the window's procedure is the given function. The loop ends
// when the thread's queue receives quit.
class LoopThread
{
public:
    explicit LoopThread(WindowProcedure procedure)
    {
        std::promise<WindowHandle> made;
        auto handle = made.get_future();
        thread_ = std::thread([&made, procedure = std::move(procedure)] {
            WindowHandle window = CreateMessageWindow(procedure);
            made.set_value(window);
            Message message;
            while (GetMessage(message))
                DispatchMessage(message);
            DestroyWindow(window);
        });
        window_ = handle.get();
    }
    ~LoopThread()
    {
        if (auto queue = QueueOfWindow(window_))
            queue->PostQuit(0);
        thread_.join();
    }
    WindowHandle Window() const { return window_; }

private:
    std::thread thread_;
    WindowHandle window_ = NoWindow;
};
} // namespace

TEST(MessageQueueTests, PostedMessagesArriveInOrderFromEveryThread)
{
    RecordingWindow window;
    ASSERT_NE(window.handle, NoWindow);
    ASSERT_TRUE(PostMessage(window.handle, 0x100, 1, 0));
    std::thread other([&] {
        for (std::uintptr_t i = 2; i <= 200; ++i)
            PostMessage(window.handle, 0x100, i, 0);
    });
    other.join();
    ASSERT_TRUE(PostMessage(window.handle, 0x100, 201, 0));

    Message message;
    for (std::uintptr_t expected = 1; expected <= 201; ++expected)
    {
        ASSERT_TRUE(GetMessage(message));
        EXPECT_EQ(message.window, window.handle);
        ASSERT_EQ(message.wParam, expected);
    }
    EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, false));
}

TEST(MessageQueueTests, FilteredPeekTakesOnlyWhatMatchesAndLeavesTheRestInOrder)
{
    RecordingWindow first, second;
    struct Posted
    {
        WindowHandle window;
        std::uint32_t message;
    };
    const std::vector<Posted> posted = {{first.handle, 0x0100},  {second.handle, 0x8002}, {first.handle, 0x8008},
                                        {second.handle, 0x0200}, {first.handle, 0x8064},  {first.handle, 0x8065}};
    struct Case
    {
        const char* name;
        WindowHandle filter;
        std::uint32_t low, high;
        std::vector<std::size_t> taken; // indexes into posted, in the order peeks take them
    };
    const std::vector<Case> cases = {
        {"everything", NoWindow, 0, 0, {0, 1, 2, 3, 4, 5}},
        {"ordinary range", NoWindow, 0, 0x8000, {0, 3}},
        {"private range of one window", first.handle, 0x8000, 0x8064, {2, 4}},
        {"one window, any message", second.handle, 0, 0, {1, 3}},
        {"exact number", NoWindow, 0x8065, 0x8065, {5}},
        {"nothing matches", second.handle, 0x8003, 0x8064, {}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        for (std::size_t i = 0; i < posted.size(); ++i)
            ASSERT_TRUE(PostMessage(posted[i].window, posted[i].message, i, 0));

        Message message;
        // A peek that keeps the message shows the same one twice.
        if (!test.taken.empty())
        {
            ASSERT_TRUE(PeekMessage(message, test.filter, test.low, test.high, false));
            EXPECT_EQ(message.wParam, test.taken.front());
        }
        for (auto index : test.taken)
        {
            ASSERT_TRUE(PeekMessage(message, test.filter, test.low, test.high, true));
            EXPECT_EQ(message.wParam, index);
            EXPECT_EQ(message.window, posted[index].window);
            EXPECT_EQ(message.message, posted[index].message);
        }
        EXPECT_FALSE(PeekMessage(message, test.filter, test.low, test.high, true));

        // Everything else is still queued, in posting order.
        for (std::size_t i = 0; i < posted.size(); ++i)
        {
            if (std::find(test.taken.begin(), test.taken.end(), i) != test.taken.end())
                continue;
            ASSERT_TRUE(PeekMessage(message, NoWindow, 0, 0, true));
            EXPECT_EQ(message.wParam, i);
        }
        EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, true));
    }
}

TEST(MessageQueueTests, QuitComesAfterThePostedMessagesAndCarriesTheExitCode)
{
    RecordingWindow window;
    PostMessage(window.handle, 0x100, 1, 0);
    PostQuitMessage(7);
    PostMessage(window.handle, 0x100, 2, 0);

    Message message;
    ASSERT_TRUE(GetMessage(message));
    EXPECT_EQ(message.wParam, 1u);
    ASSERT_TRUE(GetMessage(message));
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_FALSE(GetMessage(message));
    EXPECT_EQ(message.message, Messages::Quit);
    EXPECT_EQ(message.wParam, 7u);
    // Quit is delivered once.
    EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, true));
}

TEST(MessageQueueTests, DestroyedWindowTakesNoMoreMessages)
{
    std::vector<std::uint32_t> seen;
    WindowHandle window = CreateMessageWindow([&](const Message& message) -> std::intptr_t {
        seen.push_back(message.message);
        return 0;
    });
    ASSERT_EQ(seen, std::vector<std::uint32_t>{Messages::Create});
    ASSERT_TRUE(PostMessage(window, 0x100, 0, 0));
    ASSERT_TRUE(SetTimer(window, 1, 1));
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{Messages::Create, Messages::Destroy}));

    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, 0x100, 0, 0));
    EXPECT_EQ(DispatchMessage(Message{window, 0x100, 0, 0}), 0);
    Message message;
    EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, true)); // its queued message and timer went with it
    EXPECT_FALSE(DestroyWindow(window));
}

TEST(MessageQueueTests, SendRunsOnTheOwningThreadAndServesANestedSendBack)
{
    std::atomic<std::thread::id> handledOn{};
    std::atomic<WindowHandle> hereHandle{NoWindow};
    std::thread::id testThread = std::this_thread::get_id();
    std::intptr_t nestedResult = -1;
    LoopThread other([&](const Message& message) -> std::intptr_t {
        if (message.message != 0x8100)
            return 0;
        handledOn = std::this_thread::get_id();
        // Back to the sender, which is blocked in its own send: it must handle this meanwhile.
        if (!SendMessageTimeout(hereHandle, 0x8101, message.wParam, 0, 1500, &nestedResult))
            return -1;
        return nestedResult + 1;
    });
    // The window here answers 0x8101 with twice wParam.
    WindowHandle answering = CreateMessageWindow([&](const Message& message) -> std::intptr_t {
        return message.message == 0x8101 ? static_cast<std::intptr_t>(message.wParam) * 2 : 0;
    });
    hereHandle = answering;

    std::intptr_t result = 0;
    ASSERT_TRUE(SendMessageTimeout(other.Window(), 0x8100, 20, 0, 1500, &result));
    EXPECT_EQ(nestedResult, 40);
    EXPECT_EQ(result, 41);
    EXPECT_NE(handledOn.load(), testThread);
    DestroyWindow(answering);
}

TEST(MessageQueueTests, SendToTheOwnThreadDispatchesDirectly)
{
    WindowHandle window = CreateMessageWindow([](const Message& message) -> std::intptr_t {
        return static_cast<std::intptr_t>(message.wParam) + message.lParam;
    });
    EXPECT_EQ(SendMessage(window, 0x500, 3, 4), 7);
    DestroyWindow(window);
}

TEST(MessageQueueTests, SendFailsWhenTheTargetDoesNotAnswerOrHasEnded)
{
    // A thread with a window that never pumps its queue until released.
    std::promise<WindowHandle> made;
    std::promise<void> release;
    std::thread silent([&] {
        made.set_value(CreateMessageWindow([](const Message&) -> std::intptr_t { return 5; }));
        release.get_future().wait();
    });
    WindowHandle window = made.get_future().get();
    std::intptr_t result = 9;
    EXPECT_FALSE(SendMessageTimeout(window, 0x8100, 0, 0, 20, &result));
    EXPECT_EQ(result, 0);
    release.set_value();
    silent.join();
    // Its thread has ended: the window went with it, so the send fails at once instead of waiting forever.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(SendMessageTimeout(window, 0x8100, 0, 0, -1, &result));
    EXPECT_FALSE(PostMessage(window, 0x100, 0, 0));
    EXPECT_FALSE(SendMessageTimeout(NoWindow, 0x8100, 0, 0, -1, &result));
}

TEST(MessageQueueTests, PendingSendFailsWhenTheTargetThreadEnds)
{
    std::promise<WindowHandle> made;
    std::promise<void> sent;
    std::thread ending([&] {
        made.set_value(CreateMessageWindow([](const Message&) -> std::intptr_t { return 5; }));
        sent.get_future().wait(); // ends without ever looking at its queue
    });
    WindowHandle window = made.get_future().get();
    auto sender = std::async(std::launch::async, [&] {
        std::intptr_t result = 0;
        return SendMessageTimeout(window, 0x8100, 0, 0, 1500, &result);
    });
    // Give the send a chance to be queued; either way it must fail, never report success.
    std::this_thread::yield();
    sent.set_value();
    ending.join();
    ASSERT_EQ(sender.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_FALSE(sender.get());
}

TEST(MessageQueueTests, TimersFireRepeatedlyAndAKilledTimerFiresNoMore)
{
    WindowHandle window = CreateMessageWindow([](const Message&) -> std::intptr_t { return 0; });
    ASSERT_TRUE(SetTimer(window, 1, 1)); // killed by its first handling
    ASSERT_TRUE(SetTimer(window, 2, 1)); // keeps firing; the test's clock
    int first = 0, second = 0;
    Message message;
    while (second < 5 && GetMessage(message))
    {
        ASSERT_EQ(message.message, Messages::Timer);
        ASSERT_EQ(message.window, window);
        if (message.wParam == 1)
        {
            ++first;
            EXPECT_TRUE(KillTimer(window, 1));
        }
        else if (message.wParam == 2)
            ++second;
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 5);
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_TRUE(KillTimer(window, 2));
    EXPECT_FALSE(PeekMessage(message, NoWindow, 0, 0, true));
    DestroyWindow(window);
}

TEST(MessageQueueTests, TimerWaitsBehindPostedMessages)
{
    RecordingWindow window;
    ASSERT_TRUE(SetTimer(window.handle, 3, 1));
    Message message;
    // Wait until the timer is due, then queue two posts: they come first.
    ASSERT_TRUE(GetMessage(message));
    ASSERT_EQ(message.message, Messages::Timer);
    PostMessage(window.handle, 0x100, 1, 0);
    PostMessage(window.handle, 0x100, 2, 0);
    ASSERT_TRUE(GetMessage(message));
    EXPECT_EQ(message.message, 0x100u);
    ASSERT_TRUE(GetMessage(message));
    EXPECT_EQ(message.wParam, 2u);
    ASSERT_TRUE(GetMessage(message));
    EXPECT_EQ(message.message, Messages::Timer);
    EXPECT_EQ(message.wParam, 3u);
    KillTimer(window.handle, 3);
    Drain();
}

TEST(MessageQueueTests, TimerSetFromAnotherThreadWakesTheWait)
{
    RecordingWindow window;
    std::thread other([&] { SetTimer(window.handle, 4, 1); });
    Message message;
    ASSERT_TRUE(GetMessage(message));
    other.join();
    EXPECT_EQ(message.message, Messages::Timer);
    EXPECT_EQ(message.wParam, 4u);
    KillTimer(window.handle, 4);
    Drain();
}

TEST(MessageQueueTests, WaitEndsWhenAPostArrivesOrTheLimitPasses)
{
    RecordingWindow window;
    auto queue = MessageQueue::Current();
    ASSERT_NE(queue, nullptr);
    EXPECT_FALSE(queue->Wait(5)); // nothing queued: the limit passes

    std::thread other([&] { PostMessage(window.handle, 0x100, 1, 0); });
    EXPECT_TRUE(queue->Wait(1500));
    other.join();
    Message message;
    ASSERT_TRUE(PeekMessage(message, NoWindow, 0, 0, true));
    EXPECT_EQ(message.wParam, 1u);
}
