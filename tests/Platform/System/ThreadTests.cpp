#include "Platform/System/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>

namespace
{
using namespace Platform::System;

void NameAndRead(void* raw)
{
    auto* data = static_cast<std::pair<std::string, std::string>*>(raw);
    SetCurrentThreadName(data->first);
    data->second = GetCurrentThreadName();
}

TEST(NativeThread, NameReachesTheSystemCutToFifteenBytesAtACharacterBoundary)
{
    struct Case
    {
        const char* given;
        const char* seen;
    } cases[] = {
        {"Worker", "Worker"},
        {"Mechanical processing", "Mechanical proc"},
        {"123456789012345", "123456789012345"},
        {"12345678901234\xC3\xA9xyz", "12345678901234"}, // a two-byte character across byte 15 goes whole
    };
    for (const Case& c : cases)
    {
        std::pair<std::string, std::string> data{c.given, "unset"};
        NativeThread thread;
        ASSERT_TRUE(thread.Start(&NameAndRead, &data));
        thread.Join();
        EXPECT_EQ(data.second, c.seen) << c.given;
    }
}

void RecordId(void* raw)
{
    static_cast<std::atomic<ThreadId>*>(raw)->store(GetCurrentThreadId());
}

TEST(NativeThread, RunsOnAThreadOfItsOwnAndJoins)
{
    std::atomic<ThreadId> seen{0};
    NativeThread thread;
    EXPECT_FALSE(thread.IsStarted());
    ASSERT_TRUE(thread.Start(&RecordId, &seen));
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_FALSE(thread.Start(&RecordId, &seen)); // one thread per object
    thread.Join();
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_NE(seen.load(), 0u);
    EXPECT_NE(seen.load(), GetCurrentThreadId());
}

void WaitForFlag(void* raw)
{
    auto* flag = static_cast<std::atomic<bool>*>(raw);
    while (!flag->load())
        sched_yield();
}

TEST(NativeThread, JoinForGivesUpOnARunningThreadAndSucceedsOnceItEnds)
{
    std::atomic<bool> release{false};
    NativeThread thread;
    ASSERT_TRUE(thread.Start(&WaitForFlag, &release));
    EXPECT_FALSE(thread.JoinFor(10));
    EXPECT_TRUE(thread.IsStarted());
    release = true;
    EXPECT_TRUE(thread.JoinFor(5000));
    EXPECT_FALSE(thread.IsStarted());
}

} // namespace
