// The document's reader/writer lock beside std::shared_mutex: an uncontended read lock and unlock, and eight
// readers while one writer changes at 1 kHz. Prints each pair's ratio (document time / shared_mutex time) from
// the table, then the eight-reader pair again in alternating rounds (the target: 1.5 or less), so that both see
// the same load of the machine.

#include "Model/Base/Document/Document.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Measures the cost of taking and leaving a read lock, with the document's lock and
// std::shared_mutex put through the same steps around one shared counter. A single background
// writer, kept in globals, is started and joined around each contended measurement. Results come
// by two paths: the library's runs, whose times RatioReporter collects by function name, and
// PrintAlternatingRounds, which starts its own reader threads and clock. The pointer below must be
// set before any of this runs, since the lambdas and benchmark functions reach the document
// through it.
Model::Base::Document* document = nullptr;
std::shared_mutex sharedMutex;
// What the readers read and the writer writes.
long sharedValue = 0;

std::atomic<bool> writerRunning{false};
// There is one slot for the writer, so it must be joined before the next start: assigning to a
// std::thread that is still joinable ends the program.
std::thread writer;

template <typename Lock, typename Unlock> void WriteEveryMillisecond(Lock lock, Unlock unlock)
{
    // Set before the thread starts; otherwise its loop could see false and leave at once.
    writerRunning = true;
    // The two callables are captured by copy because the thread goes on running after this
    // function has returned.
    writer = std::thread([lock, unlock] {
        auto next = std::chrono::steady_clock::now();
        while (writerRunning)
        {
            // The deadline advances from the previous deadline, not from the current time, so time
            // spent waiting for the lock does not lower the rate. After a 3 ms wait the overdue
            // changes follow without sleeping until the writer has caught up.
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
    // The flag is checked once per round, so the writer may still sleep out its millisecond and
    // make one last change before the join returns.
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

// The loop is the same as in the uncontended case; the threads and the writer come from the
// registration below. A function of its own gives the result its own name, which RatioReporter
// uses as the key.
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
// Setup and Teardown run once per run of the benchmark, not once per thread, so the eight readers
// share one writer. Real time is used because a reader blocked by the writer spends wall time but
// little processor time.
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
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Aggregates such as means and failed runs are left out. If a benchmark reports
            // several runs, the last one replaces the earlier ones.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void PrintRatio(const std::string& ours, const std::string& baseline) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(baseline);
        // A benchmark left out by a filter has no entry, so its pair prints nothing; the last test
        // avoids dividing by zero. Times of 30 and 20 print as 1.50.
        if (a == times.end() || b == times.end() || b->second <= 0)
            return;
        std::printf("%-40s %8.2f x %s\n", ours.c_str(), a->second / b->second, baseline.c_str());
    }

private:
    std::map<std::string, double> times;
};

// Eight threads each take and leave the read lock `reads` times while the writer runs; nanoseconds per read.
template <typename Lock, typename Unlock> double EightReaders(int reads, Lock lock, Unlock unlock)
{
    // The readers count themselves in and then wait for go, which keeps thread creation out of the
    // measured time and lets them start together.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> readers;
    for (int thread = 0; thread < 8; ++thread)
    {
        // Capturing by reference works because the readers are joined before these locals go out
        // of scope.
        readers.emplace_back([&] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int read = 0; read < reads; ++read)
            {
                lock();
                benchmark::DoNotOptimize(sharedValue);
                unlock();
            }
        });
    }
    while (ready < 8)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (std::thread& reader : readers)
        reader.join();
    // Wall time is divided by the reads of all eight threads, so this is a throughput figure, not
    // the latency of one read. With 400,000 reads each, 0.32 s over 3.2 million reads gives 100
    // ns.
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           (8.0 * reads);
}

void PrintAlternatingRounds()
{
    constexpr int Reads = 400000;
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < 7; ++round)
    {
        WriteEveryMillisecond([] { document->BeginChange(Model::Base::Document::BeginNewGroup); },
                              [] { document->EndChange(Model::Base::Document::EndCommit); });
        ours.push_back(EightReaders(Reads, [] { document->BeginRead(); }, [] { document->EndRead(); }));
        // The first writer must be gone before the second starts: the two guard sharedValue with
        // different locks and would not exclude each other.
        writerRunning = false;
        writer.join();
        WriteEveryMillisecond([] { sharedMutex.lock(); }, [] { sharedMutex.unlock(); });
        theirs.push_back(EightReaders(Reads, [] { sharedMutex.lock_shared(); }, [] { sharedMutex.unlock_shared(); }));
        writerRunning = false;
        writer.join();
        ratios.push_back(ours.back() / theirs.back());
    }
    // Takes its own copy, so sorting leaves the caller's order alone. With 7 values, index 3 is
    // the middle one.
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // Sorted so that front and back are the smallest and largest round. The main ratio printed is
    // the quotient of the two medians and need not equal any single round's ratio.
    std::sort(ratios.begin(), ratios.end());
    std::printf("eight readers, one writer, alternating rounds: document %.1f ns, shared_mutex %.1f ns per read "
                "(medians of 7), ratio %.2f, rounds %.2f to %.2f (target 1.50 or less)\n",
                median(ours), median(theirs), median(ours) / median(theirs), ratios.front(), ratios.back());
}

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
    // These strings must match the names of the registered functions exactly, or the line is
    // silently missing.
    reporter.PrintRatio("DocumentReadUncontended", "SharedMutexReadUncontended");
    reporter.PrintRatio("DocumentReadEightReadersOneWriter", "SharedMutexReadEightReadersOneWriter");
    PrintAlternatingRounds();
    benchmark::Shutdown();
    return 0;
}
