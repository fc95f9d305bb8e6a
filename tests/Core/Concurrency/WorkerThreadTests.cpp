#include "Core/Concurrency/WorkerThread.h"

#include "Platform/System/Event.h"
#include "Platform/System/Process.h"
#include "Platform/System/Thread.h"
#include "Platform/System/Time.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace Core::Concurrency;
using Platform::System::Event;

constexpr std::uint32_t Patience = 5000;

// Every test leaves the process-wide pool stopped.
class WorkerPool : public testing::Test
{
protected:
    void TearDown() override { StopWorkers(); }
};

TEST_F(WorkerPool, WorkerCountFollowsTheProcessorCountUpToEight)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 1}, {3, 3}, {7, 7}, {8, 8}, {9, 8}, {64, 8}};
    for (auto [processors, workers] : cases)
    {
        StartWorkers(processors);
        EXPECT_EQ(GetWorkerPoolState().workers, workers) << processors << " processors";
        StopWorkers();
        EXPECT_EQ(GetWorkerPoolState().workers, 0u);
    }
    // Without a count, the machine's own processors decide.
    StartWorkers();
    const std::uint32_t processors = Platform::System::GetProcessorCount();
    EXPECT_EQ(GetWorkerPoolState().workers, processors > 8 ? 8u : processors);
}

TEST_F(WorkerPool, WithoutWorkersJobsRunAtOnceOnTheCaller)
{
    StartWorkers(0);
    std::int32_t counter = 0;
    std::vector<int> order;
    std::uint32_t ranOn = 0;
    RunJob(&counter, [&] {
        order.push_back(1);
        ranOn = Platform::System::GetCurrentThreadId();
    });
    order.push_back(2);
    RunJob(&counter, [&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranOn, Platform::System::GetCurrentThreadId());
    EXPECT_EQ(counter, 0);
    WaitForJobs(&counter); // returns at once
}

TEST_F(WorkerPool, SeventeenthJobWaitsForAFreeSlot)
{
    StartWorkers(1);
    std::int32_t counter = 0;
    Event gate(Event::Reset::Manual);
    std::atomic<int> ran{0};
    RunJob(&counter, [&] {
        gate.Wait(Patience);
        ++ran;
    });
    ASSERT_TRUE(TestSupport::WaitFor([] { return GetWorkerPoolState().running == 1; }));
    for (int index = 1; index < 16; ++index)
        RunJob(&counter, [&] { ++ran; });
    EXPECT_EQ(counter, 16);

    std::atomic<bool> seventeenthQueued{false};
    std::thread submitter([&] {
        RunJob(&counter, [&] { ++ran; });
        seventeenthQueued = true;
    });
    ASSERT_TRUE(TestSupport::WaitFor([] { return GetWorkerPoolState().waitingSubmitters == 1; }));
    WorkerPoolState state = GetWorkerPoolState();
    EXPECT_EQ(state.running, 1u);
    EXPECT_EQ(state.queued, 15u);
    EXPECT_FALSE(seventeenthQueued.load());

    gate.Set();
    submitter.join();
    EXPECT_TRUE(seventeenthQueued.load());
    WaitForJobs(&counter);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(ran.load(), 17);
}

TEST_F(WorkerPool, GroupsAreWaitedForSeparately)
{
    StartWorkers(4);
    std::int32_t slowGroup = 0;
    std::int32_t fastGroup = 0;
    Event gate(Event::Reset::Manual);
    std::atomic<int> fastDone{0};
    std::atomic<int> slowDone{0};
    for (int index = 0; index < 2; ++index)
        RunJob(&slowGroup, [&] {
            gate.Wait(Patience);
            ++slowDone;
        });
    for (int index = 0; index < 40; ++index)
        RunJob(&fastGroup, [&] { ++fastDone; });
    WaitForJobs(&fastGroup);
    EXPECT_EQ(fastDone.load(), 40);
    EXPECT_EQ(fastGroup, 0);
    EXPECT_EQ(slowDone.load(), 0); // the slow group is still held at its gate
    gate.Set();
    WaitForJobs(&slowGroup);
    EXPECT_EQ(slowDone.load(), 2);
    EXPECT_EQ(slowGroup, 0);
}

TEST_F(WorkerPool, ManySubmittersAndWaitersLoseNoJobAndNoWakeUp)
{
    // Each submitter fills its own group with many tiny jobs, so that slots are always short and submitters,
    // workers and group waiters all wait and wake many times over: every job runs once, every waiter returns
    // exactly when its own group is done, and at no time are more than 16 jobs held or 8 run.
    StartWorkers(8);
    constexpr int Submitters = 4;
    constexpr int JobsEach = 5000;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<std::uint32_t> mostHeld{0};
    std::vector<std::atomic<int>> ran(Submitters);
    std::vector<int> seenAtEnd(Submitters, -1);
    std::vector<std::thread> submitters;
    for (int submitter = 0; submitter < Submitters; ++submitter)
    {
        submitters.emplace_back([&, submitter] {
            std::int32_t group = 0;
            for (int index = 0; index < JobsEach; ++index)
            {
                RunJob(&group, [&, submitter, index] {
                    const int now = ++running;
                    int most = mostRunning.load();
                    while (now > most && !mostRunning.compare_exchange_weak(most, now))
                    {
                    }
                    if (index % 500 == 0)
                    {
                        const WorkerPoolState state = GetWorkerPoolState();
                        std::uint32_t held = mostHeld.load();
                        while (state.queued + state.running > held &&
                               !mostHeld.compare_exchange_weak(held, state.queued + state.running))
                        {
                        }
                    }
                    ++ran[std::size_t(submitter)];
                    --running;
                });
            }
            WaitForJobs(&group);
            seenAtEnd[std::size_t(submitter)] = ran[std::size_t(submitter)].load();
        });
    }
    for (std::thread& thread : submitters)
        thread.join();
    for (int submitter = 0; submitter < Submitters; ++submitter)
    {
        EXPECT_EQ(seenAtEnd[std::size_t(submitter)], JobsEach) << "group " << submitter << " returned early";
        EXPECT_EQ(ran[std::size_t(submitter)].load(), JobsEach);
    }
    EXPECT_LE(mostRunning.load(), 8);
    EXPECT_LE(mostHeld.load(), 16u);
    const WorkerPoolState state = GetWorkerPoolState();
    EXPECT_EQ(state.queued + state.running + state.waitingSubmitters, 0u);
}

TEST_F(WorkerPool, JobSubmittedFromAJobRunsThereAndThen)
{
    StartWorkers(2);
    std::int32_t outer = 0;
    std::int32_t inner = 0;
    std::mutex mutex;
    std::vector<int> order;
    std::uint32_t outerThread = 0;
    std::uint32_t innerThread = 0;
    std::int32_t innerCounterSeen = -1;
    RunJob(&outer, [&] {
        outerThread = Platform::System::GetCurrentThreadId();
        RunJob(&inner, [&] {
            innerThread = Platform::System::GetCurrentThreadId();
            std::lock_guard<std::mutex> guard(mutex);
            order.push_back(1);
        });
        innerCounterSeen = inner;
        std::lock_guard<std::mutex> guard(mutex);
        order.push_back(2);
    });
    WaitForJobs(&outer);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(innerThread, outerThread);
    EXPECT_NE(outerThread, Platform::System::GetCurrentThreadId());
    EXPECT_EQ(innerCounterSeen, 0);
    EXPECT_EQ(inner, 0);
}

TEST_F(WorkerPool, StopLeavesQueuedJobsUnrunAndReleasesTheirGroup)
{
    StartWorkers(1);
    std::int32_t counter = 0;
    Event gate(Event::Reset::Manual);
    std::atomic<int> ran{0};
    RunJob(&counter, [&] {
        gate.Wait(Patience);
        ++ran;
    });
    ASSERT_TRUE(TestSupport::WaitFor([] { return GetWorkerPoolState().running == 1; }));
    for (int index = 0; index < 3; ++index)
        RunJob(&counter, [&] { ran += 100; });

    std::thread stopper([] { StopWorkers(); });
    ASSERT_TRUE(TestSupport::WaitFor([] { return GetWorkerPoolState().stopping; }));
    gate.Set();
    stopper.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(counter, 0);
    WorkerPoolState state = GetWorkerPoolState();
    EXPECT_EQ(state.workers, 0u);
    EXPECT_EQ(state.queued, 0u);

    // The pool starts again and works.
    StartWorkers(2);
    RunJob(&counter, [&] { ++ran; });
    WaitForJobs(&counter);
    EXPECT_EQ(ran.load(), 2);
}

} // namespace
