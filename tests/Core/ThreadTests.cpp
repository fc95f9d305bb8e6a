#include "Core/Thread.h"

#include "Platform/System/Event.h"
#include "Platform/System/Thread.h"
#include "Platform/System/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
using Core::Thread;
using Core::Types::String;

constexpr std::uint32_t Patience = 5000; // ms before a multi-thread test gives up instead of hanging

class ProbeThread : public Thread
{
public:
    ProbeThread(const char* name, bool initializeSucceeds)
        : Thread(String::FromUtf8(name)), succeeds(initializeSucceeds)
    {
    }

    bool Initialize() override
    {
        initializeThread = Platform::System::GetCurrentThreadId();
        registeredDuringInitialize = Thread::IsRunningThread(initializeThread);
        return succeeds;
    }

    unsigned Run() override
    {
        ++runCalls;
        runThread = Platform::System::GetCurrentThreadId();
        systemName = Platform::System::GetCurrentThreadName();
        registeredDuringRun = Thread::IsRunningThread(runThread);
        release.Wait(Patience);
        return 42;
    }

    bool succeeds;
    Platform::System::Event release{Platform::System::Event::Reset::Manual};
    std::uint32_t initializeThread = 0;
    std::uint32_t runThread = 0;
    bool registeredDuringInitialize = false;
    bool registeredDuringRun = false;
    std::string systemName;
    std::atomic<int> runCalls{0};
};

TEST(Thread, FailedInitializeFailsStartAndRunNeverRuns)
{
    ProbeThread thread("Failing", false);
    EXPECT_FALSE(thread.Start());
    EXPECT_EQ(thread.runCalls.load(), 0);
    EXPECT_NE(thread.initializeThread, 0u);
    EXPECT_NE(thread.initializeThread, Platform::System::GetCurrentThreadId());
    // The thread has ended by the time Start returns: it holds no handle and has left the running table.
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_FALSE(Thread::IsRunningThread(thread.initializeThread));
    thread.Stop(); // nothing to join
}

TEST(Thread, StartReturnsAfterInitializeRanOnTheNewThread)
{
    ProbeThread thread("Mechanical processing", true);
    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(thread.GetThreadId(), thread.initializeThread);
    EXPECT_NE(thread.GetThreadId(), Platform::System::GetCurrentThreadId());
    EXPECT_TRUE(thread.registeredDuringInitialize);
    thread.release.Set();
    thread.Stop();
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(thread.runCalls.load(), 1);
    EXPECT_EQ(thread.runThread, thread.initializeThread);
    EXPECT_TRUE(thread.registeredDuringRun);
    EXPECT_FALSE(Thread::IsRunningThread(thread.runThread));
    EXPECT_EQ(thread.GetExitCode(), 42u);
    EXPECT_EQ(thread.systemName, "Mechanical proc"); // the kernel keeps 15 bytes of the name
    EXPECT_EQ(thread.GetName().ToUtf8String(), "Mechanical processing");
}

TEST(Thread, RunningTableHoldsAtMost1024Ids)
{
    const unsigned before = Thread::GetRunningThreadCount();
    const std::uint32_t base = 0x70000000u;
    const unsigned room = Thread::RunningThreadSlots - before;
    for (unsigned index = 0; index < room; ++index)
        Thread::RegisterRunningThread(base + index);
    EXPECT_EQ(Thread::GetRunningThreadCount(), Thread::RunningThreadSlots);

    Thread::RegisterRunningThread(base + room); // the 1025th
    EXPECT_FALSE(Thread::IsRunningThread(base + room));
    EXPECT_EQ(Thread::GetRunningThreadCount(), Thread::RunningThreadSlots);

    Thread::UnregisterRunningThread(0x7FFFFFFFu); // never entered
    EXPECT_EQ(Thread::GetRunningThreadCount(), Thread::RunningThreadSlots);

    Thread::UnregisterRunningThread(base + 5);
    EXPECT_FALSE(Thread::IsRunningThread(base + 5));
    EXPECT_EQ(Thread::GetRunningThreadCount(), Thread::RunningThreadSlots - 1);
    Thread::RegisterRunningThread(base + room); // the freed slot takes it now
    EXPECT_TRUE(Thread::IsRunningThread(base + room));

    for (unsigned index = 0; index <= room; ++index)
        Thread::UnregisterRunningThread(base + index);
    EXPECT_EQ(Thread::GetRunningThreadCount(), before);
}

// A clock that only moves when told: a step advances it by its work time, a sleep ends at the deadline plus a
// chosen wake-up latency.
class ScriptedClock : public Thread::FixedRateClock
{
public:
    std::uint64_t GetFrequency() override { return 1000000; }
    std::uint64_t GetCounter() override { return now; }
    void SleepUntil(std::uint64_t deadline) override
    {
        ++sleeps;
        if (deadline > now)
            now = deadline + latency;
    }

    std::uint64_t now = 5000;
    std::uint64_t latency = 0;
    int sleeps = 0;
};

struct ScheduleCase
{
    const char* what;
    unsigned rate;
    std::uint64_t latency;             // wake-up latency in ticks
    std::vector<std::int64_t> work;    // ticks each step takes; a negative value moves the clock backwards
    std::vector<std::uint64_t> starts; // expected step starts relative to the first
};

TEST(Thread, FixedRateLoopSchedule)
{
    // 1 MHz clock: rate 100 gives a period of 10000 ticks; the wake threshold is 2000 ticks.
    const ScheduleCase cases[] = {
        {"steps on time", 100, 0, {100, 100, 100, 100}, {0, 10000, 20000, 30000}},
        {"an overrun step is followed at once, then a full period later",
         100,
         0,
         {100, 15000, 100, 100},
         {0, 10000, 25000, 35000}},
        // Steps see the late wake-up, but the schedule stays anchored: without the anchor they would drift to
        // 10300, 20600, 30900.
        {"small wake latency does not stretch the period", 100, 300, {0, 0, 0, 0}, {0, 10300, 20300, 30300}},
        {"large wake latency restarts the schedule", 100, 2500, {0, 0, 0}, {0, 12500, 25000}},
        {"a counter that went backwards runs at once", 100, 0, {100, -3000, 100}, {0, 10000, 7000}},
        {"rate 1 waits a whole second", 1, 0, {0, 0}, {0, 1000000}},
    };
    for (const ScheduleCase& c : cases)
    {
        ScriptedClock clock;
        clock.latency = c.latency;
        const std::uint64_t origin = clock.now;
        std::vector<std::uint64_t> starts;
        std::size_t calls = 0;
        Thread::RunAtFixedRate(
            c.rate,
            [&] {
                starts.push_back(clock.now - origin);
                std::int64_t work = c.work[calls];
                clock.now = static_cast<std::uint64_t>(static_cast<std::int64_t>(clock.now) + work);
                ++calls;
                return calls < c.work.size();
            },
            clock);
        EXPECT_EQ(starts, c.starts) << c.what;
    }
}

TEST(Thread, FixedRateLoopEndsOnTheFirstFalseAndIgnoresRateZero)
{
    ScriptedClock clock;
    int calls = 0;
    Thread::RunAtFixedRate(
        60, [&] { return ++calls < 1; }, clock);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock.sleeps, 0);

    Thread::RunAtFixedRate(
        0, [&] { return ++calls < 100; }, clock);
    EXPECT_EQ(calls, 1);
}

TEST(Thread, FixedRateLoopKeepsItsMeasuredPeriod)
{
    const unsigned rate = 200;
    const int steps = 60;
    const std::uint64_t frequency = Platform::System::GetPerformanceFrequency();
    const std::uint64_t period = frequency / rate;
    std::vector<std::uint64_t> starts;
    const std::uint64_t before = Platform::System::GetPerformanceCounter();
    Thread::RunAtFixedRate(rate, [&] {
        starts.push_back(Platform::System::GetPerformanceCounter());
        return static_cast<int>(starts.size()) < steps;
    });
    ASSERT_EQ(static_cast<int>(starts.size()), steps);
    // Step k never starts before k whole periods have passed since the loop began (never early, never a burst)...
    for (std::size_t index = 0; index < starts.size(); ++index)
        ASSERT_GE(starts[index] - before, index * period) << "step " << index;
    // ...and the measured mean period stays near the target (generous: the machine may be busy).
    const std::uint64_t expected = period * (steps - 1);
    EXPECT_LE(starts.back() - before, expected * 3);
}

} // namespace
