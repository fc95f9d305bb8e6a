#include "Platform/System/Time.h"

#include <gtest/gtest.h>

namespace
{
using namespace Platform::System;

TEST(Time, SleepUntilNeverReturnsBeforeItsDeadline)
{
    const std::uint64_t frequency = GetPerformanceFrequency();
    ASSERT_GT(frequency, 0u);
    for (std::uint64_t divisor : {1000u, 500u, 200u})
    {
        const std::uint64_t deadline = GetPerformanceCounter() + frequency / divisor;
        SleepUntil(deadline);
        EXPECT_GE(GetPerformanceCounter(), deadline) << "divisor " << divisor;
    }
}

TEST(Time, SleepUntilAPastDeadlineReturnsAtOnce)
{
    const std::uint64_t before = GetPerformanceCounter();
    SleepUntil(before > 1000 ? before - 1000 : 0);
    SleepUntil(0);
    // Returning at all is the test; the counter still moved forward only.
    EXPECT_GE(GetPerformanceCounter(), before);
}

TEST(Time, MillisecondClockFollowsThePerformanceCounter)
{
    const std::uint64_t frequency = GetPerformanceFrequency();
    // The counter readings enclose the millisecond readings, so the millisecond difference cannot exceed theirs.
    const std::uint64_t first = GetPerformanceCounter();
    const std::uint32_t firstMs = GetMilliseconds();
    SleepUntil(first + frequency / 50); // 20 ms
    const std::uint32_t secondMs = GetMilliseconds();
    const std::uint64_t second = GetPerformanceCounter();
    const std::uint32_t elapsedMs = secondMs - firstMs; // wrap-safe difference
    EXPECT_GE(elapsedMs, 19u);
    EXPECT_LE(elapsedMs, (second - first) * 1000 / frequency + 1);
}

TEST(Time, LocalTimeIsInRange)
{
    LocalTime now = GetLocalTime();
    EXPECT_GE(now.year, 2000);
    EXPECT_LE(now.year, 9999);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LE(now.hour, 23);
    EXPECT_LE(now.minute, 59);
    EXPECT_LE(now.second, 60);
}

} // namespace
