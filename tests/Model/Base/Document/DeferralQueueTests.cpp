/*
 * Drives the queue with entries that count their own runs, covering repeated posts, posts and
 * withdrawals made while a drain is running, and posts from several threads. Post reports whether
 * the entry was newly queued, and Drain how many entries it ran.
 */
#include "Model/Base/Document/DeferralQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using Model::Base::DeferralQueue;

struct CountingEntry : DeferralQueue::Entry
{
    void RunDeferred() override
    {
        // Counted before the callback, so that the callback can tell which run it is in.
        ++runs;
        if (onRun)
            onRun();
    }
    int runs = 0;
    std::function<void()> onRun;
};

TEST(DeferralQueue, AnEntryRunsOnceHoweverOftenItIsPosted)
{
    DeferralQueue queue;
    int wakes = 0;
    queue.SetWake([&] { ++wakes; });
    CountingEntry a, b;
    EXPECT_TRUE(queue.Post(&a));
    EXPECT_FALSE(queue.Post(&a));
    EXPECT_TRUE(queue.Post(&b));
    EXPECT_FALSE(queue.Post(nullptr));
    EXPECT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(wakes, 1) << "only the post into an empty queue wakes";
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 1);
    EXPECT_EQ(queue.Drain(), 0u);
    EXPECT_TRUE(queue.Post(&a));
    EXPECT_EQ(wakes, 2);
}

TEST(DeferralQueue, PostsDuringADrainWaitForTheNextOne)
{
    DeferralQueue queue;
    int wakes = 0;
    queue.SetWake([&] { ++wakes; });
    CountingEntry a;
    // Posts again in the first run only; otherwise every drain would leave the entry queued for
    // another.
    a.onRun = [&] {
        if (a.runs == 1)
            queue.Post(&a); // heard again while it ran
    };
    queue.Post(&a);
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_TRUE(queue.IsQueued(&a));
    EXPECT_EQ(wakes, 2) << "the post during the drain found the queue empty and woke again";
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(a.runs, 2);
}

TEST(DeferralQueue, AWithdrawnEntryDoesNotRunEvenInARunningDrain)
{
    DeferralQueue queue;
    CountingEntry first, second, third;
    // Both entries are already part of the drain when the first one runs, so the second must be
    // dropped from work in progress.
    first.onRun = [&] { queue.Withdraw(&second); }; // its owner goes while the drain runs
    queue.Post(&first);
    queue.Post(&second);
    queue.Post(&third);
    queue.Withdraw(&third);
    EXPECT_FALSE(queue.IsQueued(&third));
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(second.runs, 0);
    EXPECT_EQ(third.runs, 0);
    queue.Withdraw(&first); // not queued: nothing
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST(DeferralQueue, PostsFromManyThreadsQueueEachEntryOnce)
{
    DeferralQueue queue;
    // Atomic because the wake callback runs on whichever thread posts.
    std::atomic<int> wakes{0};
    queue.SetWake([&] { ++wakes; });
    std::vector<CountingEntry> entries(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // 4 threads, 200 rounds and 8 entries make 6400 posts, of which 8 take effect. Nothing
            // drains meanwhile, so the queue leaves the empty state once and wakes once.
            for (int round = 0; round < 200; ++round)
                for (CountingEntry& entry : entries)
                    queue.Post(&entry);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(queue.GetCount(), entries.size());
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(queue.Drain(), entries.size());
    for (const CountingEntry& entry : entries)
        EXPECT_EQ(entry.runs, 1);
}

} // namespace
