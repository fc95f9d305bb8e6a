#include "Core/Concurrency/WorkerThread.h"

#include "Platform/System/Process.h"
#include "Platform/System/Thread.h"

#include <condition_variable>
#include <mutex>

namespace Core::Concurrency
{

namespace
{
enum class SlotState
{
    Free,
    Queued,
    Running
};

struct JobSlot
{
    SlotState state = SlotState::Free;
    std::int32_t* counter = nullptr;
    Job job;
};

// Every change of a slot, a counter or the stop flag happens under the mutex. Each kind of waiter has a condition
// of its own and is woken only when what it waits for may have come: a queued job wakes one worker, a freed slot
// one waiting submitter, and a group counter that reaches 0 the group waiters; stopping wakes everybody.
struct Pool
{
    std::mutex mutex;
    std::condition_variable jobQueued;
    std::condition_variable slotFreed;
    std::condition_variable groupDone;
    WorkerThread* workers[MaximumWorkers] = {};
    std::uint32_t workerCount = 0;
    bool stop = false;
    JobSlot slots[JobSlots];
    std::uint32_t waitingSubmitters = 0;
    std::uint32_t waitingGroups = 0;
};

Pool& GetPool()
{
    static Pool pool;
    return pool;
}

[[maybe_unused]] Pool& poolAtStart = GetPool();

// The calling thread's system id, asked of the system once per thread: every submission looks it up.
std::uint32_t CurrentThreadId()
{
    thread_local const std::uint32_t id = Platform::System::GetCurrentThreadId();
    return id;
}

bool IsWorkerThread(const Pool& pool, std::uint32_t id)
{
    for (std::uint32_t index = 0; index < pool.workerCount; ++index)
    {
        if (pool.workers[index] != nullptr && pool.workers[index]->GetThreadId() == id)
            return true;
    }
    return false;
}
} // namespace

WorkerThread::WorkerThread() : Thread(Types::String::FromUtf8("Concurrency Worker Thread")) {}

unsigned WorkerThread::Run()
{
    Pool& pool = GetPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;)
    {
        if (pool.stop)
            return 0;
        JobSlot* taken = nullptr;
        for (JobSlot& slot : pool.slots)
        {
            if (slot.state == SlotState::Queued)
            {
                taken = &slot;
                break;
            }
        }
        if (taken == nullptr)
        {
            pool.jobQueued.wait(lock);
            continue;
        }
        taken->state = SlotState::Running;
        Job job = std::move(taken->job);
        taken->job = nullptr;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        taken->state = SlotState::Free;
        const bool groupEnded = taken->counter != nullptr && --*taken->counter == 0;
        taken->counter = nullptr;
        // This worker looks for the next queued job itself, so only the others who wait for what it changed
        // hear of it.
        if (pool.waitingSubmitters != 0)
            pool.slotFreed.notify_one();
        if (groupEnded && pool.waitingGroups != 0)
            pool.groupDone.notify_all();
    }
}

void StartWorkers()
{
    StartWorkers(Platform::System::GetProcessorCount());
}

void StartWorkers(std::uint32_t processorCount)
{
    Pool& pool = GetPool();
    const std::uint32_t target = processorCount > MaximumWorkers - 1 ? MaximumWorkers : processorCount;
    while (pool.workerCount < target)
    {
        auto* worker = new WorkerThread();
        {
            std::lock_guard<std::mutex> guard(pool.mutex);
            pool.workers[pool.workerCount] = worker;
        }
        // A worker that fails to start still counts; jobs wait for the others.
        worker->Start();
        std::lock_guard<std::mutex> guard(pool.mutex);
        ++pool.workerCount;
    }
}

void RunJob(std::int32_t* counter, Job job)
{
    if (!job)
        return;
    Pool& pool = GetPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (pool.workerCount == 0 || IsWorkerThread(pool, CurrentThreadId()))
    {
        lock.unlock();
        job();
        return;
    }
    for (;;)
    {
        for (JobSlot& slot : pool.slots)
        {
            if (slot.state == SlotState::Free)
            {
                slot.state = SlotState::Queued;
                slot.counter = counter;
                if (counter != nullptr)
                    ++*counter;
                slot.job = std::move(job);
                lock.unlock();
                pool.jobQueued.notify_one();
                return;
            }
        }
        ++pool.waitingSubmitters;
        pool.slotFreed.wait(lock);
        --pool.waitingSubmitters;
    }
}

void WaitForJobs(std::int32_t* counter)
{
    if (counter == nullptr)
        return;
    Pool& pool = GetPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (pool.workerCount == 0)
        return;
    ++pool.waitingGroups;
    pool.groupDone.wait(lock, [counter] { return *counter == 0; });
    --pool.waitingGroups;
}

void StopWorkers()
{
    Pool& pool = GetPool();
    std::uint32_t count;
    {
        std::lock_guard<std::mutex> guard(pool.mutex);
        pool.stop = true;
        count = pool.workerCount;
        pool.jobQueued.notify_all();
    }
    for (std::uint32_t index = 0; index < count; ++index)
    {
        WorkerThread* worker = pool.workers[index];
        worker->Stop();
        delete worker;
    }
    std::lock_guard<std::mutex> guard(pool.mutex);
    for (std::uint32_t index = 0; index < count; ++index)
        pool.workers[index] = nullptr;
    pool.workerCount = 0;
    pool.stop = false;
    // Jobs that were still queued never run: drop them and release their groups, so no waiter hangs.
    for (JobSlot& slot : pool.slots)
    {
        if (slot.state == SlotState::Queued)
        {
            if (slot.counter != nullptr)
                --*slot.counter;
            slot = JobSlot{};
        }
    }
    pool.slotFreed.notify_all();
    pool.groupDone.notify_all();
}

WorkerPoolState GetWorkerPoolState()
{
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    WorkerPoolState state;
    state.workers = pool.workerCount;
    state.waitingSubmitters = pool.waitingSubmitters;
    state.stopping = pool.stop;
    for (const JobSlot& slot : pool.slots)
    {
        if (slot.state == SlotState::Queued)
            ++state.queued;
        else if (slot.state == SlotState::Running)
            ++state.running;
    }
    return state;
}

} // namespace Core::Concurrency
