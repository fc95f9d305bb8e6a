#pragma once

#include <pthread.h>

#include <cstdint>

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

// A recursive lock after which its holder takes no other lock: it guards records that are only copied whole
// inside it (a light beam's live state), so no thread can ever wait for something while holding it, and it can
// sit under every other lock of the program. Debug builds check the promise: while a thread holds one, entering a
// CriticalSection, locking a Mutex or entering another InnermostCriticalSection aborts with a message (entering
// the same one again is allowed). Release builds check nothing.
class InnermostCriticalSection
{
public:
    InnermostCriticalSection();
    InnermostCriticalSection(const InnermostCriticalSection&) = delete;
    InnermostCriticalSection& operator=(const InnermostCriticalSection&) = delete;
    ~InnermostCriticalSection();

    void Enter();
    bool TryEnter();
    void Leave();

    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    pthread_mutex_t mutex;
};

// The check every other lock makes before it waits: in debug builds, aborts when the calling thread holds an
// InnermostCriticalSection.
#ifdef NDEBUG
inline void CheckNoInnermostLockHeld() {}
#else
void CheckNoInnermostLockHeld();
#endif

// Entering and leaving are inline: the mechanical thread's pass takes one of these locks for each fixture.
inline void CriticalSection::Enter()
{
    CheckNoInnermostLockHeld();
    pthread_mutex_lock(&mutex);
}

inline bool CriticalSection::TryEnter()
{
    CheckNoInnermostLockHeld();
    return pthread_mutex_trylock(&mutex) == 0;
}

inline void CriticalSection::Leave()
{
    pthread_mutex_unlock(&mutex);
}

// Enters a critical section (either kind) for the lifetime of the guard.
template <typename Section> class ScopedSection
{
public:
    explicit ScopedSection(Section& section) : section(section) { section.Enter(); }
    ScopedSection(const ScopedSection&) = delete;
    ScopedSection& operator=(const ScopedSection&) = delete;
    ~ScopedSection() { section.Leave(); }

private:
    Section& section;
};
using ScopedCriticalSection = ScopedSection<CriticalSection>;
using ScopedInnermostCriticalSection = ScopedSection<InnermostCriticalSection>;

} // namespace Platform::System
