#pragma once

#include "Platform/System/CriticalSection.h"
#include "Platform/System/Event.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Platform::System
{

// A plain, non-recursive mutual-exclusion lock, held only for short stretches; never taken inside an
// InnermostCriticalSection (debug builds check).
class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock()
    {
        CheckNoInnermostLockHeld();
        mutex.lock();
    }
    bool TryLock()
    {
        CheckNoInnermostLockHeld();
        return mutex.try_lock();
    }
    void Unlock() { mutex.unlock(); }

private:
    friend class Semaphore;
    std::mutex mutex;
};

// A counting semaphore with a maximum count.
class Semaphore
{
public:
    Semaphore(std::uint32_t initial, std::uint32_t maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Raises the count by the given amount; false (and no change) when that would pass the maximum or the
    // amount is 0.
    bool Release(std::uint32_t count = 1);

    // Waits until the count is above 0 and takes one; false when the time ran out first.
    bool Wait(std::uint32_t milliseconds = Infinite);

    // Unlocks the held mutex and waits on the semaphore as one step: a Release that follows the unlock is never
    // missed. The mutex is not locked again on return.
    void UnlockAndWait(Mutex& held);

    std::uint32_t GetCount();

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::uint32_t count;
    std::uint32_t maximum;
};

} // namespace Platform::System
