#include "Core/Concurrency/Lock.h"

#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Core::Concurrency::Lock;

TEST(Lock, OthersGetItOnlyAfterTheOwnersLastRelease)
{
    Lock lock;
    ASSERT_TRUE(lock.Initialize());
    lock.Acquire();
    lock.Acquire();
    lock.Acquire();

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        lock.Acquire();
        acquired = true;
        lock.Release();
    });
    ASSERT_TRUE(TestSupport::WaitFor([&] { return lock.GetWaitingCount() == 1; }));
    lock.Release();
    lock.Release();
    // Still owned once: the sleeper was not woken.
    EXPECT_FALSE(acquired.load());
    EXPECT_EQ(lock.GetWaitingCount(), 1u);
    lock.Release();
    other.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(lock.owner, 0u);
    EXPECT_EQ(lock.depth, 0u);
}

TEST(Lock, ExcludesOtherThreadsWhileNested)
{
    Lock lock;
    ASSERT_TRUE(lock.Initialize());
    int shared = 0; // deliberately not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                lock.Acquire();
                lock.Acquire();
                int seen = shared;
                lock.Release();
                shared = seen + 1;
                lock.Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 6 * 2000);
}

TEST(Lock, ReleaseWithoutAcquireChangesNothing)
{
    Lock lock;
    ASSERT_TRUE(lock.Initialize());
    lock.Release();
    EXPECT_EQ(lock.depth, 0u);
    lock.Acquire();
    EXPECT_EQ(lock.depth, 1u);
    lock.Release();
    EXPECT_EQ(lock.owner, 0u);
}

} // namespace
