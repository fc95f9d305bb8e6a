// The manager's three threads: the order they start and stop in, a start that fails half way, and the media server
// the manager owns.

#include "Communication/Base/Manager.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/VideoMediaServer.h"
#include "RealTimeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace RealTimeTesting;

// The stop order is compared with this same list, so threads end in the order they started, not in
// reverse.
const std::vector<std::string> Order = {"Particle systems processing", "Mechanical processing", "Video processing"};

// Records the threads as they start and end; refuses the start of one of them when asked to.
class RecordingObserver : public Model::RealTime::ThreadObserver
{
public:
    // The name is recorded before the answer is given, so a refused thread still shows up in
    // started. Returning false is what refuses the start.
    bool ThreadStarting(Core::Thread& thread) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        const std::string name = thread.GetName().ToUtf8String();
        started.push_back(name);
        return name != refused;
    }
    void ThreadEnded(Core::Thread& thread) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        ended.push_back(thread.GetName().ToUtf8String());
    }

    // Guards the lists while the callbacks write them. The tests read them without it, so they do
    // so only once Start, Stop or the manager's destruction has returned.
    std::mutex mutex;
    std::vector<std::string> started;
    std::vector<std::string> ended;
    // Set before Start, because ThreadStarting compares each name with it.
    std::string refused;
};

TEST(RealTimeManagerThreads, ThreadsStartAndStopParticlesMechanicsThenVideo)
{
    RecordingObserver observer;
    {
        // Clock and observer are handed over by address and declared before the manager, so they
        // outlive it and its destructor can still report ended threads.
        RushingClock clock;
        Manager manager(&clock, &observer);
        ASSERT_TRUE(manager.Start());
        EXPECT_EQ(observer.started, Order);
        EXPECT_TRUE(observer.ended.empty());
        EXPECT_FALSE(manager.Start()) << "threads start once";
        EXPECT_EQ(observer.started.size(), 3u);
        manager.Stop();
        EXPECT_EQ(observer.ended, Order);
        manager.Stop();
        EXPECT_EQ(observer.ended.size(), 3u) << "stopped threads are passed over";
    }

    // The end of a running manager stops them in the same order.
    RecordingObserver ending;
    {
        RushingClock clock;
        Manager manager(&clock, &ending);
        ASSERT_TRUE(manager.Start());
    }
    EXPECT_EQ(ending.ended, Order);
}

TEST(RealTimeManagerThreads, AThreadThatFailsToStartFailsTheStartAndStopsTheOthers)
{
    for (std::size_t failing = 0; failing < Order.size(); ++failing)
    {
        SCOPED_TRACE(Order[failing]);
        RecordingObserver observer;
        observer.refused = Order[failing];
        RushingClock clock;
        Manager manager(&clock, &observer);
        EXPECT_FALSE(manager.Start());
        // Includes the refused thread: with failing = 1 it holds the first two names, while
        // running below holds only the first.
        const std::vector<std::string> tried(Order.begin(), Order.begin() + std::ptrdiff_t(failing) + 1);
        EXPECT_EQ(observer.started, tried) << "the threads after the failing one are not started";
        // Empty when failing is 0. The refused thread never ran, so no end is reported for it.
        const std::vector<std::string> running(Order.begin(), Order.begin() + std::ptrdiff_t(failing));
        EXPECT_EQ(observer.ended, running) << "the ones that ran are stopped again, in order";
    }
}

TEST(RealTimeManagerThreads, TheVideoMediaServerIsListedUntilTheManagerEnds)
{
    // A provider mode no provider has: a manager without providers.
    std::unique_ptr<Communication::Base::Manager> communication(Communication::Base::Manager::Create(nullptr, 0x7FFF));
    ASSERT_TRUE(communication);
    {
        Manager manager;
        EXPECT_EQ(manager.GetVideoMediaServer(), nullptr);
        // The constructor alone puts the server on the communication manager's list; the count is
        // 1 before the manager under test receives it.
        auto server = std::make_unique<Model::RealTime::VideoMediaServer>(*communication);
        // The move below empties server, so the raw pointer is kept for the later comparisons.
        Model::RealTime::VideoMediaServer* listed = server.get();
        EXPECT_EQ(listed->GetName().ToUtf8String(), "Video Players");
        ASSERT_EQ(communication->GetMediaServerCount(), 1u);
        {
            // The braces release the lock before the manager's end takes the server off this list.
            Core::Concurrency::ScopedCriticalSection guard(communication->GetMediaServerLock());
            EXPECT_NE(communication->GetMediaServers().FindNode(listed), nullptr);
        }
        manager.SetVideoMediaServer(std::move(server));
        EXPECT_EQ(manager.GetVideoMediaServer(), listed);
        ASSERT_TRUE(manager.Start());
    }
    EXPECT_EQ(communication->GetMediaServerCount(), 0u) << "the manager's end deletes the server, which leaves the list";
}

} // namespace
