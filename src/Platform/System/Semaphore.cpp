#include "Platform/System/Semaphore.h"

#include <chrono>

namespace Platform::System
{

Semaphore::Semaphore(std::uint32_t initial, std::uint32_t maximum)
    : count(initial < maximum ? initial : maximum), maximum(maximum)
{
}

bool Semaphore::Release(std::uint32_t amount)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (amount == 0 || amount > maximum - count)
            return false;
        count += amount;
    }
    if (amount == 1)
        condition.notify_one();
    else
        condition.notify_all();
    return true;
}

bool Semaphore::Wait(std::uint32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(mutex);
    if (milliseconds == Infinite)
        condition.wait(guard, [this] { return count > 0; });
    else if (!condition.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return count > 0; }))
        return false;
    --count;
    return true;
}

void Semaphore::UnlockAndWait(Mutex& held)
{
    std::unique_lock<std::mutex> guard(mutex);
    // Taking our own lock before the caller's mutex is given up closes the gap in which a release could slip by.
    held.mutex.unlock();
    condition.wait(guard, [this] { return count > 0; });
    --count;
}

std::uint32_t Semaphore::GetCount()
{
    std::lock_guard<std::mutex> guard(mutex);
    return count;
}

} // namespace Platform::System
