#include "Platform/System/Time.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace Platform::System
{

namespace
{
constexpr std::uint64_t NanosecondsPerSecond = 1000000000ull;

std::uint64_t ReadMonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * NanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}
} // namespace

std::uint32_t GetMilliseconds()
{
    // Truncation to 32 bits is the wrap-around the callers expect.
    return static_cast<std::uint32_t>(ReadMonotonicNanoseconds() / 1000000ull);
}

std::uint64_t GetPerformanceCounter()
{
    return ReadMonotonicNanoseconds();
}

std::uint64_t GetPerformanceFrequency()
{
    return NanosecondsPerSecond;
}

void Sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

void SleepUntil(std::uint64_t counter)
{
    timespec deadline{static_cast<time_t>(counter / NanosecondsPerSecond),
                      static_cast<long>(counter % NanosecondsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

void YieldProcessor()
{
    sched_yield();
}

LocalTime GetLocalTime()
{
    time_t now = time(nullptr);
    tm parts{};
    LocalTime result;
    if (localtime_r(&now, &parts) == nullptr)
        return result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    return result;
}

} // namespace Platform::System
