#pragma once

#include <cstdint>
#include <string>

namespace Platform::System
{

// Kernel id of a thread; 0 never names a thread.
using ThreadId = std::uint32_t;

ThreadId GetCurrentThreadId();

// Gives the calling thread a name that system tools (top -H, debuggers) show. The kernel keeps at most 15 bytes;
// longer UTF-8 names are cut at a character boundary.
void SetCurrentThreadName(const std::string& utf8Name);

// Reads back the calling thread's system name (empty when it cannot be read).
std::string GetCurrentThreadName();

// One system thread with the default stack size. Not copyable; the owner joins it (or detaches it) before the
// object goes away.
class NativeThread
{
public:
    using Entry = void (*)(void* argument);

    NativeThread() = default;
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;
    ~NativeThread();

    // Creates the thread running entry(argument); false when the system refuses (no thread then exists).
    bool Start(Entry entry, void* argument);

    // Waits without limit for the thread to end; does nothing when no thread is held.
    void Join();

    // Waits at most the given time for the thread to end; true when it ended (and was joined).
    bool JoinFor(std::uint32_t milliseconds);

    // Lets the thread run on without an owner; its resources are freed when it ends.
    void Detach();

    bool IsStarted() const { return started; }

private:
    unsigned long handle = 0;
    bool started = false;
};

} // namespace Platform::System
