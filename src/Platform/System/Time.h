#pragma once

#include <cstdint>

namespace Platform::System
{

// Milliseconds since an arbitrary start, as a 32-bit count that wraps after about 49.7 days.
// Compare two readings by unsigned subtraction (later - earlier), never by <.
std::uint32_t GetMilliseconds();

// Monotonic high-resolution counter and its ticks per second. The counter never goes backwards.
std::uint64_t GetPerformanceCounter();
std::uint64_t GetPerformanceFrequency();

// Sleeps the calling thread for at least the given number of milliseconds (0 yields the processor).
void Sleep(std::uint32_t milliseconds);

// Sleeps until the performance counter reaches the given value (returns at once when it already has).
void SleepUntil(std::uint64_t counter);

// Gives the rest of the time slice to another ready thread.
void YieldProcessor();

// Broken-down local wall-clock time.
struct LocalTime
{
    int year = 0;   // four digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..60
};

LocalTime GetLocalTime();

} // namespace Platform::System
