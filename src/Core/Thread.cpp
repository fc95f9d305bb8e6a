#include "Core/Thread.h"

#include "Platform/System/CriticalSection.h"
#include "Platform/System/Process.h"
#include "Platform/System/Time.h"

namespace Core
{

namespace
{
struct RunningThreadTable
{
    Platform::System::CriticalSection section;
    std::uint32_t slots[Thread::RunningThreadSlots] = {};
    unsigned count = 0;
};

RunningThreadTable& GetRunningThreadTable()
{
    static RunningThreadTable table;
    return table;
}

// Made during static initialisation, so that the entry point can register the main thread before anything else.
[[maybe_unused]] RunningThreadTable& runningThreadTableAtStart = GetRunningThreadTable();

class SystemClock final : public Thread::FixedRateClock
{
public:
    std::uint64_t GetFrequency() override { return Platform::System::GetPerformanceFrequency(); }
    std::uint64_t GetCounter() override { return Platform::System::GetPerformanceCounter(); }
    void SleepUntil(std::uint64_t counter) override { Platform::System::SleepUntil(counter); }
};
} // namespace

Thread::Thread(const Types::String& name) : name(name) {}

Thread::~Thread()
{
    handle.Detach();
}

void Thread::Stop()
{
    handle.Join();
}

bool Thread::Initialize()
{
    return true;
}

bool Thread::Start()
{
    if (handle.IsStarted())
        return false;
    if (!handle.Start(&Thread::ThreadMain, this))
        return false;
    startEvent.Wait();
    if (!initializeResult)
    {
        handle.Join();
        return false;
    }
    return true;
}

void Thread::ThreadMain(void* raw)
{
    auto* self = static_cast<Thread*>(raw);
    Types::String threadName = self->name;
    const std::uint32_t id = Platform::System::GetCurrentThreadId();
    Platform::System::SetCurrentThreadName(threadName.ToUtf8String());
    self->threadId.store(id, std::memory_order_release);
    RegisterRunningThread(id);

    bool initialized = self->Initialize();
    self->initializeResult = initialized;
    // From here Start may return and the owner may act on the object.
    self->startEvent.Set();

    if (initialized)
        self->exitCode = self->Run();
    UnregisterRunningThread(id);
}

void Thread::RunAtFixedRate(unsigned rate, std::function<bool()> step)
{
    SystemClock clock;
    RunAtFixedRate(rate, std::move(step), clock);
}

void Thread::RunAtFixedRate(unsigned rate, std::function<bool()> step, FixedRateClock& clock)
{
    if (rate == 0 || !step)
        return;
    const std::uint64_t frequency = clock.GetFrequency();
    std::uint64_t period = frequency / rate;
    if (period == 0)
        period = 1;
    const std::uint64_t threshold = frequency / 500;

    std::uint64_t start = clock.GetCounter();
    while (step())
    {
        const std::uint64_t deadline = start + period;
        std::uint64_t now = clock.GetCounter();
        bool slept = false;
        // A counter below the previous start went backwards: run at once rather than wait for it.
        while (now >= start && now < deadline)
        {
            clock.SleepUntil(deadline);
            slept = true;
            now = clock.GetCounter();
        }
        // A step woken from its sleep within the threshold of its deadline starts at the deadline, so that the
        // wake-up latency does not stretch every period. A step after an overrun starts now.
        if (slept && now >= deadline && now - deadline < threshold)
            start = deadline;
        else
            start = now;
    }
}

void Thread::RegisterRunningThread(std::uint32_t id)
{
    if (id == 0)
        return;
    RunningThreadTable& table = GetRunningThreadTable();
    Platform::System::ScopedCriticalSection guard(table.section);
    for (std::uint32_t& slot : table.slots)
    {
        if (slot == 0)
        {
            slot = id;
            ++table.count;
            return;
        }
    }
}

void Thread::UnregisterRunningThread(std::uint32_t id)
{
    if (id == 0)
        return;
    RunningThreadTable& table = GetRunningThreadTable();
    Platform::System::ScopedCriticalSection guard(table.section);
    for (std::uint32_t& slot : table.slots)
    {
        if (slot == id)
        {
            slot = 0;
            --table.count;
            return;
        }
    }
}

unsigned Thread::GetRunningThreadCount()
{
    RunningThreadTable& table = GetRunningThreadTable();
    Platform::System::ScopedCriticalSection guard(table.section);
    return table.count;
}

bool Thread::IsRunningThread(std::uint32_t id)
{
    if (id == 0)
        return false;
    RunningThreadTable& table = GetRunningThreadTable();
    Platform::System::ScopedCriticalSection guard(table.section);
    for (std::uint32_t slot : table.slots)
    {
        if (slot == id)
            return true;
    }
    return false;
}

unsigned GetSystemVolumeSerialNumber()
{
    return Platform::System::GetMachineSerialNumber();
}

} // namespace Core
