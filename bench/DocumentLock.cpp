// The document's reader/writer lock beside std::shared_mutex: an uncontended read lock and unlock, and eight
// readers while one writer changes at 1 kHz. Prints each pair's ratio (document time / shared_mutex time).

#include "Model/Base/Document.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <shared_mutex>
#include <string>
#include <thread>

namespace
{

Model::Base::Document* document = nullptr;
std::shared_mutex sharedMutex;
// What the readers read and the writer writes.
long sharedValue = 0;

std::atomic<bool> writerRunning{false};
std::thread writer;

template <typename Lock, typename Unlock> void WriteEveryMillisecond(Lock lock, Unlock unlock)
{
    writerRunning = true;
    writer = std::thread([lock, unlock] {
        auto next = std::chrono::steady_clock::now();
        while (writerRunning)
        {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            lock();
            ++sharedValue;
            unlock();
        }
    });
}

void StopWriter(const benchmark::State&)
{
    writerRunning = false;
    if (writer.joinable())
        writer.join();
}

void StartDocumentWriter(const benchmark::State&)
{
    WriteEveryMillisecond([] { document->BeginChange(Model::Base::Document::BeginNewGroup); },
                          [] { document->EndChange(Model::Base::Document::EndCommit); });
}

void StartSharedMutexWriter(const benchmark::State&)
{
    WriteEveryMillisecond([] { sharedMutex.lock(); }, [] { sharedMutex.unlock(); });
}

void DocumentReadUncontended(benchmark::State& state)
{
    for (auto _ : state)
    {
        document->BeginRead();
        benchmark::DoNotOptimize(sharedValue);
        document->EndRead();
    }
}

void SharedMutexReadUncontended(benchmark::State& state)
{
    for (auto _ : state)
    {
        sharedMutex.lock_shared();
        benchmark::DoNotOptimize(sharedValue);
        sharedMutex.unlock_shared();
    }
}

void DocumentReadEightReadersOneWriter(benchmark::State& state)
{
    for (auto _ : state)
    {
        document->BeginRead();
        benchmark::DoNotOptimize(sharedValue);
        document->EndRead();
    }
}

void SharedMutexReadEightReadersOneWriter(benchmark::State& state)
{
    for (auto _ : state)
    {
        sharedMutex.lock_shared();
        benchmark::DoNotOptimize(sharedValue);
        sharedMutex.unlock_shared();
    }
}

BENCHMARK(DocumentReadUncontended);
BENCHMARK(SharedMutexReadUncontended);
BENCHMARK(DocumentReadEightReadersOneWriter)
    ->Threads(8)
    ->UseRealTime()
    ->Setup(StartDocumentWriter)
    ->Teardown(StopWriter);
BENCHMARK(SharedMutexReadEightReadersOneWriter)
    ->Threads(8)
    ->UseRealTime()
    ->Setup(StartSharedMutexWriter)
    ->Teardown(StopWriter);

// Remembers each run's time per iteration so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void PrintRatio(const std::string& ours, const std::string& baseline) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(baseline);
        if (a == times.end() || b == times.end() || b->second <= 0)
            return;
        std::printf("%-40s %8.2f x %s\n", ours.c_str(), a->second / b->second, baseline.c_str());
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    Model::Base::Document lockedDocument;
    document = &lockedDocument;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio of the document lock's time per read to std::shared_mutex's:\n");
    reporter.PrintRatio("DocumentReadUncontended", "SharedMutexReadUncontended");
    reporter.PrintRatio("DocumentReadEightReadersOneWriter", "SharedMutexReadEightReadersOneWriter");
    benchmark::Shutdown();
    return 0;
}
