// From the program's start to its main window shown, with a presentation file of about 20 MB beside it, beside the
// project-info tool reading the same file in the same run. The ratio is what the whole start (worker pool,
// translator, configuration, video framework, communication manager with its providers, GPU device, main window,
// view thread and surface) costs over reading the project alone.
//
// The program runs in this process on the headless display (the rasteriser warning is answered by a hook); a
// watcher thread notes the moment the main window is shown and then asks it to close. project-info runs as its own
// process, its start included.

#include "Application/Showdeck.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "testfiles/LargeProject.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>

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

double projectInfoSeconds = 0;

void ProjectInfo(benchmark::State& state)
{
    const Files& files = Prepare();
    const std::string command = std::string(PROJECT_INFO_TOOL) + " " + files.presentation.string() + " > /dev/null";
    double total = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("project-info did not read the file");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        projectInfoSeconds = total / static_cast<double>(state.iterations());
    state.counters["file MB"] = static_cast<double>(files.bytes) / 1e6;
}

void StartToWindowShown(benchmark::State& state)
{
    const Files& files = Prepare();
    Application::Showdeck::Environment environment;
    environment.useDisplay = false;
    environment.programPath = Core::Types::String::FromUtf8((files.folder / "showdeck").string());
    Application::Showdeck::SetEnvironment(environment);
    Platform::Windowing::SetMessageBoxHook([](const Platform::Windowing::MessageBoxRequest&) { return 1; });
    Platform::Windowing::SetFileDialogHook([](Platform::Windowing::FileDialogRequest&, bool) { return false; });
    double total = 0;
    for (auto _ : state)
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
        {
            state.SkipWithError("the program did not show its window");
            break;
        }
        const double seconds = std::chrono::duration<double>(shownAt - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Platform::Windowing::SetMessageBoxHook(nullptr);
    Platform::Windowing::SetFileDialogHook(nullptr);
    if (state.iterations() > 0 && projectInfoSeconds > 0)
        state.counters["x project-info"] = total / static_cast<double>(state.iterations()) / projectInfoSeconds;
}

BENCHMARK(ProjectInfo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
