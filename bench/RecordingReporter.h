#pragma once

// The console reporter of the benchmarks that print a ratio after the table: it keeps the real time of every run
// by benchmark name.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Runs the benchmarks the command line selects through this reporter; false (having said why) when the
    // command line holds arguments that are not the library's.
    bool RunAll(int& argc, char** argv)
    {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    // The real time of a run, or 0 when there was none of that name.
    double TimeOf(const std::string& name) const
    {
        auto found = times.find(name);
        return found != times.end() ? found->second : 0.0;
    }

    std::map<std::string, double> times;
};
