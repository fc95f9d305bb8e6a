#include "Core/EventManager.h"

#include "Core/Log.h"
#include "Platform/Net/UdpSocket.h"
#include "Platform/System/Thread.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Core::EventManager;
using TestSupport::Waiting;

namespace
{
std::unique_ptr<EventManager> MakeManager(const char16_t* name)
{
    return std::unique_ptr<EventManager>(EventManager::Create(Core::Types::String(name)));
}

// Counts its firings by id; optional extra work runs inside the handler.
struct CountingTimer : EventManager::TimerHandler
{
    Waiting& waiting;
    std::vector<int> fired;
    std::uint32_t thread = 0;
    std::function<void(int)> extra;
    explicit CountingTimer(Waiting& waiting) : waiting(waiting) {}
    void OnTimer(int id) override
    {
        if (extra)
            extra(id);
        waiting.Update([&] {
            fired.push_back(id);
            thread = Platform::System::GetCurrentThreadId();
        });
    }
    int Count(int id) { return static_cast<int>(std::count(fired.begin(), fired.end(), id)); }
};
} // namespace

TEST(EventManager, CreateNamesTheWindowAndTheThread)
{
    auto manager = MakeManager(u"ArtNet");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetWindowName().ToUtf8String(), "ArtNet EventManager");
    EXPECT_EQ(manager->GetName().ToUtf8String(), "ArtNet EventManager Window");
    EXPECT_NE(manager->GetHiddenWindow(), Platform::Windowing::NoWindow);
}

TEST(EventManager, TimersWithEqualIdsOfDifferentHandlersAreIndependent)
{
    auto manager = MakeManager(u"Timers");
    ASSERT_NE(manager, nullptr);
    Waiting waiting;
    CountingTimer first(waiting), second(waiting);
    ASSERT_TRUE(manager->AddTimer(&first, 7, 1));
    ASSERT_TRUE(manager->AddTimer(&second, 7, 1));
    ASSERT_TRUE(waiting.WaitFor([&] { return first.Count(7) >= 2 && second.Count(7) >= 2; }));
    EXPECT_EQ(first.thread, manager->GetThreadId());

    manager->RemoveTimer(&first, 7);
    std::size_t stopped;
    {
        std::lock_guard lock(waiting.mutex);
        stopped = first.fired.size();
        second.fired.clear();
    }
    // The other one keeps firing; the removed one is silent from the moment RemoveTimer returned.
    ASSERT_TRUE(waiting.WaitFor([&] { return second.Count(7) >= 3; }));
    {
        std::lock_guard lock(waiting.mutex);
        EXPECT_EQ(first.fired.size(), stopped);
    }
    manager->RemoveTimer(&second, 7);
    manager->RemoveTimer(&second, 7); // no match: nothing
}

TEST(EventManager, TimerRemovedInsideItsOwnHandlerFiresOnce)
{
    auto manager = MakeManager(u"SelfRemoval");
    ASSERT_NE(manager, nullptr);
    Waiting waiting;
    CountingTimer once(waiting), clock(waiting);
    once.extra = [&](int id) { manager->RemoveTimer(&once, id); };
    ASSERT_TRUE(manager->AddTimer(&once, 1, 1));
    ASSERT_TRUE(manager->AddTimer(&clock, 2, 1));
    ASSERT_TRUE(waiting.WaitFor([&] { return clock.Count(2) >= 10; }));
    manager->RemoveTimer(&clock, 2);
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(once.Count(1), 1);
}

TEST(EventManager, RemovalFromAnotherThreadWaitsForTheRunningHandler)
{
    auto manager = MakeManager(u"Race");
    ASSERT_NE(manager, nullptr);
    Waiting waiting;
    bool removerStarted = false, removed = false, inside = false;
    int violations = 0, calls = 0;
    CountingTimer timer(waiting);
    timer.extra = [&](int) {
        std::unique_lock lock(waiting.mutex);
        if (removed)
            ++violations; // a call that started after RemoveTimer returned
        ++calls;
        const bool first = !inside;
        inside = true;
        lock.unlock();
        waiting.Update([] {});
        // The round's first call holds the handler; the calls the 1 ms timer makes after it return at once, since
        // holding each of them would keep the remover out of the lock for as long as the event thread wins it.
        if (!first)
            return;
        // Hold the handler until the remover runs, then give a removal that does not wait the chance to finish.
        waiting.WaitFor([&] { return removerStarted; });
        if (waiting.WaitFor([&] { return removed; }, std::chrono::milliseconds(20)))
            waiting.Update([&] { ++violations; }); // RemoveTimer returned while this call still ran
    };
    for (int round = 0; round < 5; ++round)
    {
        waiting.Update([&] { removerStarted = removed = inside = false; });
        ASSERT_TRUE(manager->AddTimer(&timer, round, 1));
        ASSERT_TRUE(waiting.WaitFor([&] { return inside; }));
        std::thread remover([&] {
            waiting.Update([&] { removerStarted = true; });
            manager->RemoveTimer(&timer, round);
            waiting.Update([&] { removed = true; });
        });
        remover.join();
    }
    // A handler call after the last removal would show up while another timer runs.
    CountingTimer clock(waiting);
    ASSERT_TRUE(manager->AddTimer(&clock, 99, 1));
    ASSERT_TRUE(waiting.WaitFor([&] { return clock.Count(99) >= 3; }));
    manager->RemoveTimer(&clock, 99);
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(violations, 0);
    EXPECT_GE(calls, 5);
}

namespace
{
// Records the socket events the event manager dispatches.
struct RecordingSocketHandler : EventManager::SocketHandler
{
    Waiting& waiting;
    std::vector<char> events;
    std::uint32_t thread = 0;
    Platform::Net::UdpSocket* socket = nullptr;
    explicit RecordingSocketHandler(Waiting& waiting) : waiting(waiting) {}
    void Record(char event)
    {
        waiting.Update([&] {
            events.push_back(event);
            thread = Platform::System::GetCurrentThreadId();
        });
    }
    void OnAccept(int) override { Record('A'); }
    void OnRead(int) override
    {
        char buffer[64];
        Platform::Net::DatagramInfo info;
        if (socket)
            socket->Receive(buffer, sizeof buffer, info);
        Record('R');
    }
    void OnWrite(int) override { Record('W'); }
    void OnClose(int) override { Record('C'); }
    int Count(char event) { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
};
} // namespace

TEST(EventManager, SocketEventsReachTheMatchingRegistrationOnly)
{
    auto manager = MakeManager(u"Sockets");
    ASSERT_NE(manager, nullptr);
    Waiting waiting;
    Platform::Net::UdpSocket socket, sender;
    ASSERT_TRUE(socket.Open(Platform::Net::LoopbackAddress, 0));
    ASSERT_TRUE(sender.Open(Platform::Net::LoopbackAddress, 0));
    std::uint32_t address;
    std::uint16_t port;
    ASSERT_TRUE(socket.LocalEndpoint(address, port));
    RecordingSocketHandler handler(waiting), stranger(waiting);
    handler.socket = &socket;
    ASSERT_TRUE(manager->AddSocket(&handler, &socket));

    ASSERT_EQ(sender.SendTo(address, port, "a", 1).status, Platform::Net::IoStatus::Done);
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.Count('R') == 1 && handler.Count('W') == 1; }));
    EXPECT_EQ(handler.thread, manager->GetThreadId());

    // "Data queued" reaches OnWrite of the registration.
    manager->PostWrite(&handler, socket.Handle());
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.Count('W') == 2; }));

    // A removal with another handler leaves the registration in place.
    manager->RemoveSocket(&stranger, &socket);
    ASSERT_EQ(sender.SendTo(address, port, "b", 1).status, Platform::Net::IoStatus::Done);
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.Count('R') == 2; }));

    manager->RemoveSocket(&handler, &socket);
    // After removal: a datagram and a queued write for the socket call nothing. A timer proves the thread went on.
    ASSERT_EQ(sender.SendTo(address, port, "c", 1).status, Platform::Net::IoStatus::Done);
    manager->PostWrite(&handler, socket.Handle());
    CountingTimer clock(waiting);
    ASSERT_TRUE(manager->AddTimer(&clock, 1, 1));
    ASSERT_TRUE(waiting.WaitFor([&] { return clock.Count(1) >= 3; }));
    manager->RemoveTimer(&clock, 1);
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(handler.Count('R'), 2);
    EXPECT_EQ(handler.Count('W'), 2);
    EXPECT_TRUE(stranger.events.empty());
}

namespace
{
struct CapturingSink : Core::LogSink
{
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> lines;
    void Write(std::uint32_t level, Core::Types::String source, Core::Types::String message) override
    {
        std::lock_guard lock(mutex);
        if (level == Core::LogError)
            lines.emplace_back(source.ToUtf8String(), message.ToUtf8String());
    }
};
} // namespace

TEST(EventManager, DeletingWithSocketsLeftLogsOnceAndStillShutsDown)
{
    CapturingSink sink;
    Core::SetLogSink(&sink);
    Core::SetLogEnabled(true);
    {
        auto manager = MakeManager(u"Leftover");
        ASSERT_NE(manager, nullptr);
        Waiting waiting;
        Platform::Net::UdpSocket first, second;
        ASSERT_TRUE(first.Open(Platform::Net::LoopbackAddress, 0));
        ASSERT_TRUE(second.Open(Platform::Net::LoopbackAddress, 0));
        RecordingSocketHandler handler(waiting);
        ASSERT_TRUE(manager->AddSocket(&handler, &first));
        ASSERT_TRUE(manager->AddSocket(&handler, &second));
        manager.reset();
        first.Close(); // their registrations went with the event manager
        second.Close();
        // An event manager without sockets left logs nothing.
        auto clean = MakeManager(u"Clean");
        ASSERT_NE(clean, nullptr);
    }
    Core::SetLogEnabled(false);
    Core::SetLogSink(nullptr);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].first, "Core::EventManager::~EventManager");
    EXPECT_EQ(sink.lines[0].second, "Registered sockets left!");
}
