// The worker pool against the same work run inline on the calling thread, and the pacing of the fixed-rate loop.
//
// Pool: 100,000 tiny jobs (each fills one slot of an array) submitted with one group counter and waited for,
// beside the same 100,000 calls made inline. After the table the pool/inline time ratio is printed: it is the
// price of handing a job to another thread through the 16 slots, mutex and condition.
// Fixed rate: 90 steps at 60 Hz; the measured period between step starts is printed as p50, p99 and the worst,
// with the processor time the pacing thread used per second of wall time (near 0: the loop does not spin).

#include "Core/Concurrency/WorkerThread.h"
#include "Core/Thread.h"
#include "Platform/System/Time.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int Jobs = 100000;

std::vector<std::uint32_t> slots(Jobs);

void TinyJob(int index)
{
    slots[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(index) * 2654435761u;
}

void BM_PoolJobs(benchmark::State& state)
{
    Core::Concurrency::StartWorkers();
    for (auto _ : state)
    {
        std::int32_t group = 0;
        for (int index = 0; index < Jobs; ++index)
            Core::Concurrency::RunJob(&group, [index] { TinyJob(index); });
        Core::Concurrency::WaitForJobs(&group);
        benchmark::DoNotOptimize(slots.data());
    }
    state.counters["workers"] = Core::Concurrency::GetWorkerPoolState().workers;
    Core::Concurrency::StopWorkers();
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
BENCHMARK(BM_InlineJobs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedRate60Hz)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto pool = reporter.times.find("BM_PoolJobs");
    auto inlined = reporter.times.find("BM_InlineJobs");
    if (pool != reporter.times.end() && inlined != reporter.times.end() && inlined->second > 0)
        std::printf("pool / inline time for %d tiny jobs: %.1f\n", Jobs, pool->second / inlined->second);
    benchmark::Shutdown();
    return 0;
}
