#pragma once

#include "Core/Thread.h"

#include <cstdint>
#include <functional>

namespace Core::Concurrency
{

// One thread of the process-wide worker pool: it takes queued jobs in slot order until the pool is stopped.
class WorkerThread : public Thread
{
public:
    WorkerThread();
    unsigned Run() override;
};

// The pool runs at most this many workers, however many processors there are, and holds at most this many jobs
// (queued or running) at a time.
inline constexpr std::uint32_t MaximumWorkers = 8;
inline constexpr std::uint32_t JobSlots = 16;

using Job = std::function<void()>;

// Starts one worker per logical processor, at most MaximumWorkers (none on a system that reports 0).
void StartWorkers();
// The same for a given processor count (a machine model other than this one).
void StartWorkers(std::uint32_t processorCount);

// Queues the job, waiting for a free slot when all are taken; the group counter (optional) counts the group's
// unfinished jobs. Without workers, or when called on a worker, the job runs at once on the calling thread and the
// counter is left alone. The job must not be empty.
void RunJob(std::int32_t* counter, Job job);

// Blocks until the group counter is 0.
void WaitForJobs(std::int32_t* counter);

// Stops the workers (jobs still queued are not run) and deletes them; the pool can be started again afterwards.
void StopWorkers();

// What the pool is doing right now.
struct WorkerPoolState
{
    std::uint32_t workers = 0;
    std::uint32_t queued = 0;
    std::uint32_t running = 0;
    std::uint32_t waitingSubmitters = 0; // callers of RunJob waiting for a free slot
    bool stopping = false;               // StopWorkers is under way
};

WorkerPoolState GetWorkerPoolState();

} // namespace Core::Concurrency
