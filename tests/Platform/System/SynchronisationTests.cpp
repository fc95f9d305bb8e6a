#include "Platform/System/CriticalSection.h"
#include "Platform/System/Event.h"
#include "Platform/System/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace Platform::System;

constexpr std::uint32_t Patience = 5000; // ms before a multi-thread test gives up instead of hanging

TEST(CriticalSection, OwnerReentersAndOthersWaitForTheLastLeave)
{
    CriticalSection section;
    section.Enter();
    ASSERT_TRUE(section.TryEnter()); // same thread: re-entrant
    section.Enter();

    auto otherTries = [&section] {
        bool got = false;
        std::thread other([&] {
            got = section.TryEnter();
            if (got)
                section.Leave();
        });
        other.join();
        return got;
    };

    EXPECT_FALSE(otherTries());
    section.Leave();
    EXPECT_FALSE(otherTries());
    section.Leave();
    EXPECT_FALSE(otherTries()); // entered three times, left twice
    section.Leave();
    EXPECT_TRUE(otherTries());
}

TEST(Event, AutoResetLetsOneWaitThroughPerSet)
{
    Event event(Event::Reset::Automatic);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set(); // setting a signalled event does not count twice
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetStaysSignalledUntilCleared)
{
    Event event(Event::Reset::Manual);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Clear();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetReleasesEveryWaiter)
{
    Event event(Event::Reset::Manual);
    std::atomic<int> released{0};
    std::thread waiters[4];
    for (auto& waiter : waiters)
        waiter = std::thread([&] {
            if (event.Wait(Patience))
                ++released;
        });
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 4);
}

TEST(Semaphore, CountStaysWithinItsMaximum)
{
    Semaphore semaphore(0, 3);
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Release(2));
    EXPECT_FALSE(semaphore.Release(2)); // 4 > 3: refused, count unchanged
    EXPECT_FALSE(semaphore.Release(0));
    EXPECT_EQ(semaphore.GetCount(), 2u);
    EXPECT_TRUE(semaphore.Release(1));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(Semaphore, UnlockAndWaitGivesUpTheMutexAndWakesOnRelease)
{
    Mutex mutex;
    Semaphore semaphore(0, 10);
    Event waiting(Event::Reset::Manual);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        mutex.Lock();
        waiting.Set();
        semaphore.UnlockAndWait(mutex);
        woke = true;
    });
    ASSERT_TRUE(waiting.Wait(Patience));
    // The sleeper holds no mutex any more, or this would block for good.
    mutex.Lock();
    EXPECT_FALSE(woke.load());
    EXPECT_TRUE(semaphore.Release(1));
    mutex.Unlock();
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(semaphore.GetCount(), 0u);
}

} // namespace
