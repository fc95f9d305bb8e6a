#pragma once

#include "Core/Types/String.h"
#include "Platform/System/Event.h"
#include "Platform/System/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace Core
{

// A named system thread. Start runs Initialize on the new thread and returns only after it finished, with its
// result; Run is the body and runs only when Initialize succeeded. Subclasses arrange for Run to end (a flag their
// Stop sets, a step that returns false) before the base Stop joins the thread. A thread object is started once.
class Thread
{
public:
    explicit Thread(const Types::String& name);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Closes the handle without waiting: owners stop a thread before they destroy it.
    virtual ~Thread();

    // Waits for the thread to end when one is held; otherwise does nothing.
    virtual void Stop();
    // Per-thread set-up, run on the new thread before Start returns. The base succeeds.
    virtual bool Initialize();
    // The thread's body; its result is the thread's exit code.
    virtual unsigned Run() = 0;

    // Creates the thread and waits for Initialize; false when the thread could not be made or Initialize failed
    // (the thread has then ended already).
    bool Start();

    const Types::String& GetName() const { return name; }
    // The system id of the thread, known once Start has returned; 0 before.
    std::uint32_t GetThreadId() const { return threadId.load(std::memory_order_acquire); }
    // The value Run returned, once Stop has joined the thread.
    unsigned GetExitCode() const { return exitCode; }
    bool IsStarted() const { return handle.IsStarted(); }

    // Time source and sleep of the fixed-rate loop; replaceable so that the schedule can be examined.
    class FixedRateClock
    {
    public:
        virtual ~FixedRateClock() = default;
        virtual std::uint64_t GetFrequency() = 0;
        virtual std::uint64_t GetCounter() = 0;
        virtual void SleepUntil(std::uint64_t counter) = 0;
    };

    // Calls step rate times per second until it returns false. The first step runs at once; each later step starts
    // one period after the start of the previous one, or at once when that step overran its period (late steps
    // are not made up). A rate of 0 calls nothing.
    static void RunAtFixedRate(unsigned rate, std::function<bool()> step);
    static void RunAtFixedRate(unsigned rate, std::function<bool()> step, FixedRateClock& clock);

    // Process-wide table of running thread ids (1024 slots). A full table silently leaves an id out; removing an
    // id that is not entered changes nothing.
    static constexpr unsigned RunningThreadSlots = 1024;
    static void RegisterRunningThread(std::uint32_t id);
    static void UnregisterRunningThread(std::uint32_t id);
    static unsigned GetRunningThreadCount();
    static bool IsRunningThread(std::uint32_t id);

private:
    static void ThreadMain(void* self);

    Types::String name;
    Platform::System::NativeThread handle;
    Platform::System::Event startEvent{Platform::System::Event::Reset::Automatic};
    std::atomic<std::uint32_t> threadId{0};
    bool initializeResult = false;
    unsigned exitCode = 0;
};

// A 32-bit number that identifies this machine, recorded with machine-specific data (window placements, printer
// settings) so that it is only taken back on the same machine; 0 when none can be read.
unsigned GetSystemVolumeSerialNumber();

} // namespace Core
