// The haze noise volume, built once at start-up: on the worker pool (8 workers) beside the one-thread build, with
// the ratio of the two from alternating rounds.

#include "UI/Gx/NoiseVolume.h"
#include "Core/Concurrency/WorkerThread.h"

#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Needs the worker pool to be up: main starts the workers before it runs the benchmarks and stops
// them only after the ratio is printed.
void OnThePool(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UI::Gx::BuildNoiseVolume());
}

void OnOneThread(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UI::Gx::BuildNoiseVolumeOnOneThread());
}

void PrintRatio()
{
    constexpr int Rounds = 15;
    // The pool build goes in first, so medians.first is its time and the printed ratio is pool
    // time over one-thread time: 0.25 would mean the pool needs a quarter of the time.
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [] { benchmark::DoNotOptimize(UI::Gx::BuildNoiseVolume()); },
        [] { benchmark::DoNotOptimize(UI::Gx::BuildNoiseVolumeOnOneThread()); });
    std::printf("Noise volume 64^3, median of %d alternating rounds: pool of %u workers %.1f ms, one thread %.1f ms, "
                "ratio %.3f\n",
                Rounds, Core::Concurrency::GetWorkerPoolState().workers, medians.first * 1000, medians.second * 1000,
                medians.first / medians.second);
}

} // namespace

BENCHMARK(OnThePool)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OnOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Started after the argument check, so the early return above leaves no workers running.
    Core::Concurrency::StartWorkers(8);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to come before StopWorkers, since it times the pool build again and prints the pool's
    // worker count.
    PrintRatio();
    Core::Concurrency::StopWorkers();
    return 0;
}
