// The worker pool against a plain pool and against the same work run inline, and the pacing of the fixed-rate loop.
//
// Pool: 100,000 tiny jobs (each fills one slot of an array) submitted with one group counter and waited for,
// beside the same jobs through a plain pool of 8 threads (one mutex, a queue of jobs, a condition that wakes one
// worker per job, one for room and one the waiter waits on) that holds at most 16 jobs as the pool does, the same
// plain pool without a bound, and the same 100,000 calls made inline. After the table the pool/plain ratio for 16
// jobs (target 1.3 or less), the ratio to the unbounded plain pool (what the 16-job bound costs) and the
// pool/inline ratio (the price of handing a job to another thread at all) are printed.
// Fixed rate: 90 steps at 60 Hz; the measured period between step starts is printed as p50, p99 and the worst,
// with the processor time the pacing thread used per second of wall time (near 0: the loop does not spin).

#include "Core/Concurrency/WorkerThread.h"
#include "Core/Thread.h"
#include "Platform/System/Time.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int Jobs = 100000;

std::vector<std::uint32_t> slots(Jobs);

void TinyJob(int index)
{
    slots[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(index) * 2654435761u;
}

// One round of the jobs through the pool, which must be started.
void PoolRound()
{
    std::int32_t group = 0;
    for (int index = 0; index < Jobs; ++index)
        Core::Concurrency::RunJob(&group, [index] { TinyJob(index); });
    Core::Concurrency::WaitForJobs(&group);
    benchmark::DoNotOptimize(slots.data());
}

void BM_PoolJobs(benchmark::State& state)
{
    Core::Concurrency::StartWorkers();
    for (auto _ : state)
        PoolRound();
    state.counters["workers"] = Core::Concurrency::GetWorkerPoolState().workers;
    Core::Concurrency::StopWorkers();
    state.SetItemsProcessed(state.iterations() * Jobs);
}

// The reference: the plainest pool of mutex and conditions. With a bound it holds at most that many jobs, queued
// or running, as the pool does, and a submitter waits for room; without one its queue grows as it must.
class PlainPool
{
public:
    PlainPool(unsigned count, std::size_t bound) : bound(bound)
    {
        for (unsigned index = 0; index < count; ++index)
            threads.emplace_back([this] { Work(); });
    }
    ~PlainPool()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stop = true;
        }
        queued.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
    void Submit(Core::Concurrency::Job job)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (bound != 0)
                room.wait(lock, [this] { return pending < bound; });
            jobs.push_back(std::move(job));
            ++pending;
        }
        queued.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return pending == 0; });
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            queued.wait(lock, [this] { return stop || !jobs.empty(); });
            if (stop)
                return;
            Core::Concurrency::Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            if (--pending == 0)
                done.notify_all();
            if (bound != 0)
                room.notify_one();
        }
    }

    const std::size_t bound;
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable room;
    std::condition_variable done;
    std::deque<Core::Concurrency::Job> jobs;
    std::size_t pending = 0;
    bool stop = false;
    std::vector<std::thread> threads;
};

void PlainRound(PlainPool& pool)
{
    for (int index = 0; index < Jobs; ++index)
        pool.Submit([index] { TinyJob(index); });
    pool.Wait();
    benchmark::DoNotOptimize(slots.data());
}

void BM_PlainPoolJobs(benchmark::State& state)
{
    PlainPool pool(Core::Concurrency::MaximumWorkers, std::size_t(state.range(0)));
    for (auto _ : state)
        PlainRound(pool);
    state.SetItemsProcessed(state.iterations() * Jobs);
}

void BM_InlineJobs(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int index = 0; index < Jobs; ++index)
        {
            // The same callable object the pool is handed, called where it is made.
            Core::Concurrency::Job job = [index] { TinyJob(index); };
            job();
        }
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetItemsProcessed(state.iterations() * Jobs);
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_FixedRate60Hz(benchmark::State& state)
{
    const double frequency = static_cast<double>(Platform::System::GetPerformanceFrequency());
    std::vector<double> periods;
    double cpu = 0, wall = 0;
    for (auto _ : state)
    {
        std::vector<std::uint64_t> starts;
        starts.reserve(90);
        const double cpuBefore = ThreadCpuSeconds();
        Core::Thread::RunAtFixedRate(60, [&] {
            starts.push_back(Platform::System::GetPerformanceCounter());
            return starts.size() < 90;
        });
        cpu += ThreadCpuSeconds() - cpuBefore;
        wall += static_cast<double>(starts.back() - starts.front()) / frequency;
        for (std::size_t index = 1; index < starts.size(); ++index)
            periods.push_back(static_cast<double>(starts[index] - starts[index - 1]) * 1000.0 / frequency);
    }
    std::sort(periods.begin(), periods.end());
    auto at = [&](double fraction) { return periods[static_cast<std::size_t>(fraction * (periods.size() - 1))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["worst_ms"] = periods.back();
    state.counters["target_ms"] = 1000.0 / 60.0;
    state.counters["core"] = wall > 0 ? cpu / wall : 0;
}

BENCHMARK(BM_PoolJobs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPoolJobs)->Arg(Core::Concurrency::JobSlots)->Arg(0)->ArgName("bound")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlineJobs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedRate60Hz)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pool = reporter.TimeOf("BM_PoolJobs");
    const double unbounded = reporter.TimeOf("BM_PlainPoolJobs/bound:0");
    const double inlined = reporter.TimeOf("BM_InlineJobs");
    if (pool > 0)
    {
        // The pair that the target is about, in alternating rounds so that both see the same load: the median of
        // each, and the range of the ratios of the rounds.
        Core::Concurrency::StartWorkers();
        PlainPool plain(Core::Concurrency::MaximumWorkers, Core::Concurrency::JobSlots);
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < 7; ++round)
        {
            const auto start = std::chrono::steady_clock::now();
            PoolRound();
            const auto middle = std::chrono::steady_clock::now();
            PlainRound(plain);
            const auto end = std::chrono::steady_clock::now();
            ours.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
            theirs.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
            ratios.push_back(ours.back() / theirs.back());
        }
        Core::Concurrency::StopWorkers();
        auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        std::sort(ratios.begin(), ratios.end());
        std::printf("pool %.1f ms, plain pool of 16 jobs %.1f ms for %d tiny jobs on 8 workers (medians of 7 rounds): "
                    "ratio %.2f, rounds %.2f to %.2f (target 1.30 or less)\n",
                    median(ours), median(theirs), Jobs, median(ours) / median(theirs), ratios.front(), ratios.back());
    }
    if (pool > 0 && unbounded > 0)
        std::printf("pool / unbounded plain pool time: %.2f\n", pool / unbounded);
    if (pool > 0 && inlined > 0)
        std::printf("pool / inline time for %d tiny jobs: %.1f\n", Jobs, pool / inlined);
    benchmark::Shutdown();
    return 0;
}
