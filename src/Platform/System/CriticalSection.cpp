#include "Platform/System/CriticalSection.h"

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#endif

namespace Platform::System
{

namespace
{

void InitializeRecursive(pthread_mutex_t& mutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

#ifndef NDEBUG
// The innermost section the thread holds and how often it entered it.
thread_local const InnermostCriticalSection* heldInnermost = nullptr;
thread_local std::uint32_t heldInnermostDepth = 0;

[[noreturn]] void ReportInnermostViolation(const char* what)
{
    std::fprintf(stderr, "lock order: %s while holding an innermost critical section\n", what);
    std::abort();
}
#endif

} // namespace

#ifndef NDEBUG
void CheckNoInnermostLockHeld()
{
    if (heldInnermost)
        ReportInnermostViolation("a lock was taken");
}
#endif

CriticalSection::CriticalSection()
{
    InitializeRecursive(mutex);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&mutex);
}

InnermostCriticalSection::InnermostCriticalSection()
{
    InitializeRecursive(mutex);
}

InnermostCriticalSection::~InnermostCriticalSection()
{
    pthread_mutex_destroy(&mutex);
}

void InnermostCriticalSection::Enter()
{
#ifndef NDEBUG
    if (heldInnermost && heldInnermost != this)
        ReportInnermostViolation("another innermost critical section was entered");
#endif
    pthread_mutex_lock(&mutex);
#ifndef NDEBUG
    heldInnermost = this;
    ++heldInnermostDepth;
#endif
}

bool InnermostCriticalSection::TryEnter()
{
#ifndef NDEBUG
    if (heldInnermost && heldInnermost != this)
        ReportInnermostViolation("another innermost critical section was entered");
#endif
    if (pthread_mutex_trylock(&mutex) != 0)
        return false;
#ifndef NDEBUG
    heldInnermost = this;
    ++heldInnermostDepth;
#endif
    return true;
}

void InnermostCriticalSection::Leave()
{
#ifndef NDEBUG
    if (heldInnermost == this && --heldInnermostDepth == 0)
        heldInnermost = nullptr;
#endif
    pthread_mutex_unlock(&mutex);
}

} // namespace Platform::System
