#pragma once

#include <pthread.h>

namespace Platform::System
{

// A recursive lock: the owning thread may enter it again as often as it likes and must leave it as often as it
// entered. Satisfies the standard Lockable requirements (lock, unlock, try_lock) as well.
class CriticalSection
{
public:
    CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    ~CriticalSection();

    void Enter();
    bool TryEnter();
    void Leave();

    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    pthread_mutex_t mutex;
};

// Enters a critical section for the lifetime of the guard.
class ScopedCriticalSection
{
public:
    explicit ScopedCriticalSection(CriticalSection& section) : section(section) { section.Enter(); }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;
    ~ScopedCriticalSection() { section.Leave(); }

private:
    CriticalSection& section;
};

} // namespace Platform::System
