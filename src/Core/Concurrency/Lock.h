#pragma once

#include <cstdint>
#include <memory>

namespace Platform::System
{
class Mutex;
class Semaphore;
} // namespace Platform::System

namespace Core::Concurrency
{

// A lock that its owning thread may acquire again; other threads sleep until the owner has released it as often
// as it acquired it. Embedded in its owner and usable after Initialize has succeeded.
struct Lock
{
    Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock();

    // Creates the guard and the wake semaphore; false (with nothing left open) when either cannot be made.
    bool Initialize();

    void Acquire();
    void Release();

    // Threads that went to sleep since the last full release (diagnostics and tests).
    std::uint32_t GetWaitingCount();

    // Most threads one full release can wake.
    static constexpr std::uint32_t MaximumWaiters = 1000;

    std::unique_ptr<Platform::System::Mutex> guard;
    std::unique_ptr<Platform::System::Semaphore> wake;
    std::uint32_t waiting = 0;
    std::uint32_t owner = 0;
    std::uint32_t depth = 0;
};

} // namespace Core::Concurrency
