// From the program's start to its main window shown, with a presentation file of about 20 MB beside it, beside the
// project-info tool reading the same file in the same run. The ratio is what the whole start (worker pool,
// translator, configuration, video framework, communication manager with its providers, built-in resources,
// real-time manager with its threads, renderer with the shared render resources, main window, view thread and
// surface) costs over reading the project alone.
//
// The program runs in this process on the headless display (the rasteriser warning is answered by a hook); a
// watcher thread notes the moment the main window is shown and then asks it to close. project-info runs as its own
// process, its start included, just before each run of the program, so that both meet the same load of the machine.

#include "Application/Showdeck.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "testfiles/LargeProject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Files
{
    std::filesystem::path folder;
    std::filesystem::path presentation;
    std::size_t bytes = 0;
};

const Files& Prepare()
{
    static const Files files = [] {
        Files made;
        made.folder = std::filesystem::temp_directory_path() / "showdeck-bench-start";
        std::filesystem::create_directories(made.folder);
        made.presentation = made.folder / "showdeck.bin";
        // The large show with more snapshots: about 20 MB.
        TestFiles::LargeProjectShape shape;
        shape.snapshots = 78;
        TestFiles::ProjectFileRecord record = TestFiles::LargeProject(shape);
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        const TestFiles::Bytes file = TestFiles::ProjectFile(record);
        made.bytes = file.size();
        TestFiles::WriteFile(made.presentation.string(), file);
        // The settings of the runs stay in the benchmark's folder.
        ::setenv("XDG_CONFIG_HOME", (made.folder / "config").c_str(), 1);
        return made;
    }();
    return files;
}

// project-info on the file, its process start included; seconds, or a negative value when it failed.
double RunProjectInfo(const Files& files)
{
    const std::string command = std::string(PROJECT_INFO_TOOL) + " " + files.presentation.string() + " > /dev/null";
    const Clock::time_point start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// The program from its start to the main window shown; seconds, or a negative value when it did not show it.
double RunProgramToWindowShown()
{
    std::atomic<bool> done{false};
    std::atomic<bool> shown{false};
    Clock::time_point shownAt;
    const Clock::time_point start = Clock::now();
    std::thread watcher([&] {
        while (!done)
        {
            for (Platform::Windowing::WindowHandle window : Platform::Windowing::GetTopLevelWindows())
                if (Platform::Windowing::IsWindowVisible(window))
                {
                    shownAt = Clock::now();
                    shown = true;
                    Platform::Windowing::PostMessage(window, Platform::Windowing::Messages::Close, 0, 0);
                    return;
                }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const int code = Application::RunProgram({}, 0);
    done = true;
    watcher.join();
    if (code != 0 || !shown)
        return -1.0;
    return std::chrono::duration<double>(shownAt - start).count();
}

// Processor time (user and system) of this process or of its waited-for children, in seconds.
double ProcessorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration runs project-info and then the program, so that both see the same load of the machine; the ratio
// is the median of the iterations' ratios.
void StartToWindowShown(benchmark::State& state)
{
    const Files& files = Prepare();
    Application::Showdeck::Environment environment;
    environment.useDisplay = false;
    environment.programPath = Core::Types::String::FromUtf8((files.folder / "showdeck").string());
    Application::Showdeck::SetEnvironment(environment);
    Platform::Windowing::SetMessageBoxHook([](const Platform::Windowing::MessageBoxRequest&) { return 1; });
    Platform::Windowing::SetFileDialogHook([](Platform::Windowing::FileDialogRequest&, bool) { return false; });
    std::vector<double> info, program, ratios, processorRatios;
    for (auto _ : state)
    {
        const double childrenBefore = ProcessorSeconds(RUSAGE_CHILDREN);
        const double infoSeconds = RunProjectInfo(files);
        const double infoProcessor = ProcessorSeconds(RUSAGE_CHILDREN) - childrenBefore;
        const double selfBefore = ProcessorSeconds(RUSAGE_SELF);
        const double programSeconds = RunProgramToWindowShown();
        const double programProcessor = ProcessorSeconds(RUSAGE_SELF) - selfBefore;
        if (infoSeconds <= 0 || programSeconds <= 0)
        {
            state.SkipWithError(infoSeconds <= 0 ? "project-info did not read the file"
                                                 : "the program did not show its window");
            break;
        }
        state.SetIterationTime(programSeconds);
        info.push_back(infoSeconds);
        program.push_back(programSeconds);
        ratios.push_back(programSeconds / infoSeconds);
        if (infoProcessor > 0)
            processorRatios.push_back(programProcessor / infoProcessor);
    }
    Platform::Windowing::SetMessageBoxHook(nullptr);
    Platform::Windowing::SetFileDialogHook(nullptr);
    state.counters["file MB"] = static_cast<double>(files.bytes) / 1e6;
    state.counters["program ms"] = Median(program) * 1e3;
    state.counters["project-info ms"] = Median(info) * 1e3;
    state.counters["x project-info"] = Median(ratios);
    // The same in processor time, which the load of a shared machine moves less; the program's includes its shut-down
    // and every thread it starts (the GPU rasteriser's too).
    state.counters["CPU x project-info"] = Median(processorRatios);
}

BENCHMARK(StartToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
