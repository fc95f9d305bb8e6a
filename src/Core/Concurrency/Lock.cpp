#include "Core/Concurrency/Lock.h"

#include "Platform/System/Semaphore.h"
#include "Platform/System/Thread.h"

#include <new>

namespace Core::Concurrency
{

Lock::Lock() = default;

Lock::~Lock() = default;

bool Lock::Initialize()
{
    guard.reset(new (std::nothrow) Platform::System::Mutex());
    if (!guard)
        return false;
    wake.reset(new (std::nothrow) Platform::System::Semaphore(0, MaximumWaiters));
    if (!wake)
    {
        guard.reset();
        return false;
    }
    return true;
}

void Lock::Acquire()
{
    const std::uint32_t self = Platform::System::GetCurrentThreadId();
    guard->Lock();
    while (owner != 0 && owner != self)
    {
        ++waiting;
        // The guard is given up and the sleep begun as one step, so a release in between is not lost.
        wake->UnlockAndWait(*guard);
        guard->Lock();
    }
    ++depth;
    owner = self;
    guard->Unlock();
}

void Lock::Release()
{
    guard->Lock();
    if (depth == 0)
    {
        // Releasing a lock that nobody holds changes nothing.
        guard->Unlock();
        return;
    }
    --depth;
    if (depth == 0)
    {
        owner = 0;
        if (waiting != 0)
        {
            wake->Release(waiting < MaximumWaiters ? waiting : MaximumWaiters);
            waiting = 0;
        }
    }
    guard->Unlock();
}

std::uint32_t Lock::GetWaitingCount()
{
    guard->Lock();
    std::uint32_t result = waiting;
    guard->Unlock();
    return result;
}

} // namespace Core::Concurrency
