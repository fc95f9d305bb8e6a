// The whole program run in this process: start-up, the main window with its project, the main loop and the
// shut-down, on the headless display, with the dialogs answered by hooks and the GPU on Mesa's CPU rasteriser. A
// watcher thread waits for the main window, notes what it shows and asks it to close, as a user would.

#include "Application/Configuration.h"
#include "Application/Showdeck.h"
#include "Core/Concurrency/WorkerThread.h"
#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Video/WMFVideoFramework.h"
#include "Core/Log.h"
#include "Core/Process.h"
#include "Core/Thread.h"
#include "Core/Types/Expression.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Core/Windows/Window.h"
#include "Communication/Base/MediaConduit.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Library/VideoPlayer.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Video.h"
#include "Platform/Settings/SettingsStore.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/Renderer.h"
#include "UI/Support/ApplicationServices.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/SimulatorView.h"
#include "UI/Windows/SnapshotPane.h"
#include "Model/Base/Project/Snapshot.h"

#include "Support/EmbeddedTable.h"
#include "Support/GpuTestDevice.h"
#include "Support/TemporaryFolder.h"
#include "Support/VideoClip.h"
#include "Support/Xvfb.h"
#include "Support/WaitFor.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Application::Showdeck;
using Application::StartupStep;
using Core::Types::String;
namespace Native = Platform::Windowing;

// ---- The command line ----

TEST(CommandLine, WordsAreReadExactlyAndTheLastProjectWins)
{
    struct Case
    {
        std::vector<const char*> words;
        const char* folder;  // null: not given
        const char* project; // null: none
        bool mostRecent;
    };
    const Case cases[] = {
        {{}, nullptr, nullptr, false},
        {{"/shows/Arena.k4p"}, nullptr, "/shows/Arena.k4p", false},
        {{"/shows/My Show.k4p"}, nullptr, "/shows/My Show.k4p", false}, // one word, blank and all
        {{"/shows/My", "Show.k4p"}, nullptr, "Show.k4p", false},      // two words: the second wins
        {{"-applicationDirectory", "/opt/media", "a.k4p"}, "/opt/media", "a.k4p", false},
        {{"-applicationDirectory", "/one", "-applicationDirectory", "/two"}, "/two", nullptr, false},
        {{"a.k4p", "-applicationDirectory"}, nullptr, "a.k4p", false}, // last word: no folder
        {{"-applicationDirectory", ""}, "", nullptr, false},           // given, even empty
        {{"-APPLICATIONDIRECTORY", "/opt"}, nullptr, "/opt", false},   // another case is a project path
        {{"-runTests"}, nullptr, nullptr, false},
        {{"-mru"}, nullptr, nullptr, true},
        {{"-mru", "b.bin", "-runTests"}, nullptr, "b.bin", true},
        {{"-applicationDirectory", "-mru"}, "-mru", nullptr, false}, // the folder is taken as it is
    };
    for (const Case& c : cases)
    {
        std::vector<String> words;
        std::string shown;
        for (const char* word : c.words)
        {
            words.push_back(String::FromUtf8(word));
            shown += std::string("[") + word + "]";
        }
        const Application::CommandLine line = Application::ParseCommandLine(words);
        EXPECT_EQ(line.applicationFolder.IsNotNull(), c.folder != nullptr) << shown;
        if (c.folder != nullptr)
        {
            EXPECT_EQ(line.applicationFolder.ToUtf8String(), c.folder) << shown;
        }
        EXPECT_EQ(line.projectPath.IsNotNull(), c.project != nullptr) << shown;
        if (c.project != nullptr)
        {
            EXPECT_EQ(line.projectPath.ToUtf8String(), c.project) << shown;
        }
        EXPECT_EQ(line.mostRecentProject, c.mostRecent) << shown;
    }
}

TEST(PresentationFile, IsTheWholeProgramPathWithBinAdded)
{
    const std::string longFolder = "/" + std::string(300, 'f');
    const struct
    {
        std::string program;
        std::string file; // empty: none
    } cases[] = {
        {"/opt/showdeck/showdeck", "/opt/showdeck/showdeck.bin"},
        {"/a.b/showdeck", "/a.b/showdeck.bin"}, // a dot in a folder is no extension
        {"/opt/Show.exe", "/opt/Show.exe.bin"},
        {"showdeck", "showdeck.bin"},
        {longFolder + "/showdeck", longFolder + "/showdeck.bin"}, // no cut at 260 characters
        {"", ""},
    };
    for (const auto& c : cases)
    {
        const String file = Showdeck::GetPresentationFilePath(String::FromUtf8(c.program));
        EXPECT_EQ(file.IsEmpty() ? std::string() : file.ToUtf8String(), c.file) << c.program;
    }
}

// ---- The program ----

// Every log line, as "level source : message".
struct Recorder : Core::LogSink
{
    void Write(std::uint32_t level, String source, String message) override
    {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(std::to_string(level) + " " + source.ToUtf8String() + " : " + message.ToUtf8String());
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// What the main window showed before the watcher closed it.
struct Shown
{
    bool window = false;
    std::string title;
    Native::Rect client;
    Native::Rect view; // in the main window's client coordinates
    bool icon = false;
};

class Program : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        Native::SetMessageBoxHook([this](const Native::MessageBoxRequest& request) {
            std::lock_guard<std::mutex> hold(lock);
            boxes.push_back(request.caption + " | " + request.text);
            return Native::DialogResults::Ok;
        });
        Native::SetFileDialogHook([this](Native::FileDialogRequest& request, bool) {
            std::lock_guard<std::mutex> hold(lock);
            dialogs.push_back(request.title);
            if (chosen.empty())
                return false;
            request.path = chosen;
            return true;
        });
        environment.useDisplay = false;
        environment.programPath = String::FromUtf8(folder / "showdeck");
        environment.createAdapter = [this]() -> Core::Windows::Direct3D11::Adapter* {
            adapterAsked = true;
            auto device = TestSupport::CreateGpuTestDevice();
            return device ? new Core::Windows::Direct3D11::Adapter(std::move(device)) : nullptr;
        };
    }
    void TearDown() override
    {
        Native::SetMessageBoxHook(nullptr);
        Native::SetFileDialogHook(nullptr);
        Showdeck::SetEnvironment(Showdeck::Environment());
        Core::SetLogEnabled(false);
        Core::SetLogSink(nullptr);
    }

    // Writes a project file of the current form with the name and, unless told otherwise, one live view.
    std::string WriteProject(const std::string& name, const std::string& projectName, bool withView = true)
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = projectName;
        if (withView)
        {
            TestFiles::SimulatorViewRecord view;
            view.type = 2;
            record.simulatorViews.push_back(view);
        }
        const std::string path = folder / name;
        EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        return path;
    }
    std::string WriteDamaged(const std::string& name)
    {
        const std::string path = folder / name;
        EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::Bytes{'n', 'o', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'}));
        return path;
    }

    // Runs the program with the words; the watcher closes the main window once it shows its view, after running
    // the script (when there is one) on the shown window.
    int Run(const std::vector<std::string>& words = {}, std::function<void(Native::WindowHandle)> script = nullptr)
    {
        this->script = std::move(script);
        Showdeck::SetEnvironment(environment);
        Core::SetLogSink(&recorder);
        Core::SetLogEnabled(true);
        std::vector<String> arguments;
        for (const std::string& word : words)
            arguments.push_back(String::FromUtf8(word));
        std::atomic<bool> done{false};
        std::thread watcher([&] { Watch(done); });
        const int code = Application::RunProgram(arguments, 0);
        done = true;
        watcher.join();
        return code;
    }

    void Watch(std::atomic<bool>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < deadline)
        {
            for (Native::WindowHandle window : Native::GetTopLevelWindows())
            {
                if (!Native::IsWindowVisible(window))
                    continue;
                const std::vector<Native::WindowHandle> children = Native::GetChildren(window);
                if (children.empty() || Native::GetClientRect(children.front()).Width() <= 1)
                    continue;
                shown.window = true;
                shown.title = Native::GetWindowText(window);
                shown.client = Native::GetClientRect(window);
                Native::Rect view = Native::GetWindowRect(children.front());
                int x = 0, y = 0;
                Native::ClientToScreen(window, x, y);
                shown.view = Native::Rect{view.left - x, view.top - y, view.right - x, view.bottom - y};
                shown.icon = Native::GetWindowIcon(window) != nullptr;
                if (script)
                    script(window);
                // The close request of the window's frame.
                Native::PostMessage(window, Native::Messages::Close, 0, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The level-0 lines of the application object, without their source.
    std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        for (const std::string& line : recorder.Lines())
        {
            const std::string prefix = "0 Application::Showdeck::";
            if (line.compare(0, prefix.size(), prefix) == 0)
                steps.push_back(line.substr(line.find(" : ") + 3));
        }
        return steps;
    }
    std::vector<std::string> Boxes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return boxes;
    }
    std::vector<std::string> Dialogs()
    {
        std::lock_guard<std::mutex> hold(lock);
        return dialogs;
    }
    bool Logged(const std::string& text)
    {
        for (const std::string& line : recorder.Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The rasteriser warning comes on every machine without a GPU; the tests look at the other boxes.
    std::vector<std::string> BoxesBesidesTheWarning()
    {
        std::vector<std::string> result;
        for (const std::string& box : Boxes())
            if (box.rfind("Startup warning | ", 0) != 0)
                result.push_back(box);
        return result;
    }

    TestSupport::TemporaryFolder folder;
    Showdeck::Environment environment;
    Recorder recorder;
    std::mutex lock;
    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
    std::string chosen; // what the open dialog answers; empty: cancel
    std::atomic<bool> adapterAsked{false};
    Shown shown;
    std::function<void(Native::WindowHandle)> script;
};

// The view's rectangle in the main window's client coordinates, once the layout has settled on the given margin
// (or after a while): left, top, right gap and bottom gap.
std::vector<int> Margins(Native::WindowHandle window, int wanted)
{
    std::vector<int> margins;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do
    {
        const std::vector<Native::WindowHandle> children = Native::GetChildren(window);
        if (children.empty())
            return {};
        const Native::Rect client = Native::GetClientRect(window);
        Native::Rect view = Native::GetWindowRect(children.front());
        int x = 0, y = 0;
        Native::ClientToScreen(window, x, y);
        margins = {view.left - x, view.top - y, client.Width() - (view.right - x), client.Height() - (view.bottom - y)};
        if (margins == std::vector<int>(4, wanted))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return margins;
}

#define GPU_OR_SKIP()                                                                                                  \
    if (!TestSupport::GetGpuTestDevice())                                                                              \
    GTEST_SKIP() << "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)"

TEST_F(Program, StartsAndShutsDownInOrder)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    // What the main window has to draw with once it is shown.
    bool renderer = false, renderResources = false, adapterOfTheRenderer = false;
    std::size_t variants = 1;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window&) {
                          UI::Support::ApplicationServices* services = UI::Support::ApplicationServices::Get();
                          renderer = services->GetRenderer() != nullptr;
                          renderResources = services->GetRenderResources() != nullptr;
                          adapterOfTheRenderer =
                              renderer && services->GetGraphicsAdapter() == services->GetRenderer()->GetAdapter();
                          if (UI::Gx::RenderResources* resources = services->GetRenderResources())
                          {
                              UI::Gx::RenderLock lock(*resources);
                              variants = resources->shaderCache.GetVertexProgramCount() +
                                         resources->shaderCache.GetFragmentShaderCount();
                          }
                      });
                  }),
              0);
    EXPECT_TRUE(renderer);
    EXPECT_TRUE(renderResources);
    EXPECT_TRUE(adapterOfTheRenderer) << "the device timer and the about page watch the renderer's adapter";
    EXPECT_EQ(variants, 0u) << "no variant is compiled before its first use";
    const std::vector<std::string> steps = Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0].rfind("Started ", 0), 0u) << steps[0];
    EXPECT_NE(steps[0].find(" worker threads"), std::string::npos) << steps[0];
    std::vector<std::string> rest(steps.begin() + 1, steps.end());
    ASSERT_GE(rest.size(), 11u);
    EXPECT_EQ(rest[10].rfind("Running on ", 0), 0u) << rest[10];
    rest[10] = "Running on";
    EXPECT_EQ(rest, (std::vector<std::string>{"Application object created", "Translator created", "Locale read",
                                              "Configuration created", "Networking started", "Video framework started",
                                              "Communication manager created", "Built-in resources loaded",
                                              "Real-time manager started", "Start-up complete", "Running on",
                                              "Render resources created", "Render resources deleted",
                                              "Renderer deleted", "Real-time manager deleted",
                                              "Built-in resources deleted", "Communication manager deleted",
                                              "Video framework shut down", "Networking stopped",
                                              "Configuration deleted",
                                              "Translator deleted", "Application object deleted",
                                              "Worker pool stopped"}));
    // The graphics adapter is recorded, and a software rasteriser is named in a warning, once.
    String recorded;
    EXPECT_TRUE(Application::Configuration::CreateSettingsKey().ReadString(String(u"StartupGPU"), recorded));
    EXPECT_FALSE(recorded.IsEmpty());
    int warnings = 0;
    for (const std::string& box : Boxes())
        warnings += box.rfind("Startup warning | Using the software renderer ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, recorded.ToUtf8String().find("llvmpipe") != std::string::npos ? 1 : 0);
    EXPECT_EQ(BoxesBesidesTheWarning(), std::vector<std::string>{});
    // Nothing is left running.
    EXPECT_EQ(Core::Concurrency::GetWorkerPoolState().workers, 0u);
    EXPECT_EQ(Showdeck::GetApplication(), nullptr);
    EXPECT_EQ(UI::Support::ApplicationServices::Get(), nullptr);
    EXPECT_EQ(Core::Imaging::Video::WMFVideoFramework::NotificationWindow.load(), Native::NoWindow);
    EXPECT_FALSE(Core::IsLogEnabled());
}

// Every step that fails shows its box, ends the start with exit code 1 and leaves nothing running.
TEST_F(Program, AFailingStepShowsItsBoxAndExitsWithAFailure)
{
    const struct
    {
        StartupStep step;
        const char* box;
        const char* lastStep; // the last level-0 line of the start-up before the failure
    } cases[] = {
        {StartupStep::Translator, "Startup error | Could not initialize translation support",
         "Application object created"},
        {StartupStep::Configuration, "Startup error | Failed to access configuration.", "Locale read"},
        {StartupStep::Networking, "Startup error | Failed to initialize networking.", "Configuration created"},
        {StartupStep::VideoFramework, "Startup error | Failed to initialize the video framework.",
         "Networking started"},
        {StartupStep::CommunicationManager, "Startup error | Failed to initialize external connectivity.",
         "Video framework started"},
        {StartupStep::Resources, "Startup error | Failed to load resources.", "Communication manager created"},
        {StartupStep::RealTime, "Startup error | Failed to initialize realtime processing.",
         "Built-in resources loaded"},
        {StartupStep::Graphics,
         "Startup error | Showdeck is unable to start due to limitations in your video card and/or its drivers.",
         "Start-up complete"},
    };
    WriteProject("showdeck.bin", "Arena");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.box);
        boxes.clear();
        recorder.lines.clear();
        environment.fault = [&c](StartupStep step) { return step == c.step; };
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(BoxesBesidesTheWarning(), std::vector<std::string>{c.box});
        const std::vector<std::string> steps = Steps();
        std::vector<std::string> started;
        for (const std::string& step : steps)
        {
            started.push_back(step);
            if (step == c.lastStep)
                break;
        }
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started.back(), c.lastStep);
        // Torn down to the last, and the main window never appeared (the graphics box comes before it).
        EXPECT_EQ(steps.back(), "Worker pool stopped");
        EXPECT_FALSE(shown.window);
        EXPECT_EQ(Showdeck::GetApplication(), nullptr);
        EXPECT_EQ(Core::Concurrency::GetWorkerPoolState().workers, 0u);
        EXPECT_EQ(Core::Imaging::Video::WMFVideoFramework::NotificationWindow.load(), Native::NoWindow);
        EXPECT_EQ(Core::Windows::ModalDepth.load(), 0);
    }
}

// Records the real-time threads as they start and end, and refuses the start of the one named.
class ThreadRecorder : public Model::RealTime::ThreadObserver
{
public:
    bool ThreadStarting(Core::Thread& thread) override
    {
        std::lock_guard<std::mutex> hold(lock);
        started.push_back(thread.GetName().ToUtf8String());
        return started.back() != refused;
    }
    void ThreadEnded(Core::Thread& thread) override
    {
        std::lock_guard<std::mutex> hold(lock);
        ended.push_back(thread.GetName().ToUtf8String());
    }
    std::mutex lock;
    std::vector<std::string> started, ended;
    std::string refused;
};

// The failures of the built-in resources, the real-time threads and the graphics as the machine brings them about:
// a required model missing from the program's files, a thread that cannot start, no device for the renderer, and a
// program the shared render resources need missing. Each is its box and a failure exit; what had started ends
// cleanly, the renderer included when only the render resources failed.
TEST_F(Program, TheFailuresOfResourcesThreadsAndGraphicsAreBoxesAndAFailureExit)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    const std::string graphicsBox =
        "Startup error | Showdeck is unable to start due to limitations in your video card and/or its drivers.";
    const struct
    {
        const char* what;
        const char* missingFile;    // removed from a copy of the program's files; null: none
        const char* refusedThread;  // null: none
        bool noDevice;
        std::string box;
        std::vector<std::string> lastSteps; // the level-0 lines just before the teardown
        std::vector<std::string> endedThreads;
    } cases[] = {
        {"a required model missing", "Models/PowerBolt.obj", nullptr, false,
         "Startup error | Failed to load resources.", {"Communication manager created", "Communication manager deleted"},
         {}},
        {"the video thread refused", nullptr, "Video processing", false,
         "Startup error | Failed to initialize realtime processing.",
         {"Built-in resources loaded", "Built-in resources deleted"},
         {"Particle systems processing", "Mechanical processing"}},
        {"no graphics device", nullptr, nullptr, true, graphicsBox, {"Start-up complete", "Real-time manager deleted"},
         {"Particle systems processing", "Mechanical processing", "Video processing"}},
        {"a render program missing", "Gx/Shaders/ViewportColorVS.glsl", nullptr, false, graphicsBox,
         {"Start-up complete", "Running on", "Renderer deleted", "Real-time manager deleted"},
         {"Particle systems processing", "Mechanical processing", "Video processing"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.clear();
        recorder.lines.clear();
        shown = Shown();
        TestSupport::EmbeddedTable files(true);
        if (c.missingFile != nullptr)
            files.Remove(c.missingFile);
        ThreadRecorder threads;
        threads.refused = c.refusedThread != nullptr ? c.refusedThread : "";
        environment.embeddedFiles = Core::EmbeddedFiles::GetTable();
        environment.realTimeObserver = &threads;
        auto adapter = environment.createAdapter;
        if (c.noDevice)
            environment.createAdapter = []() -> Core::Windows::Direct3D11::Adapter* { return nullptr; };
        EXPECT_EQ(Run(), 1);
        environment.createAdapter = adapter;
        environment.embeddedFiles = nullptr;
        environment.realTimeObserver = nullptr;

        EXPECT_EQ(BoxesBesidesTheWarning(), std::vector<std::string>{c.box});
        EXPECT_FALSE(shown.window);
        // The steps up to the failure, then the teardown from what stood.
        std::vector<std::string> steps = Steps();
        for (std::string& step : steps)
            if (step.rfind("Running on ", 0) == 0)
                step = "Running on";
        const auto at = std::search(steps.begin(), steps.end(), c.lastSteps.begin(), c.lastSteps.end());
        EXPECT_NE(at, steps.end()) << testing::PrintToString(steps);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "Render resources created"), 0);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), "Worker pool stopped");
        // Every real-time thread that started has ended again, and none after the refused one started.
        std::lock_guard<std::mutex> hold(threads.lock);
        std::vector<std::string> expectedStarts = c.endedThreads;
        if (c.refusedThread != nullptr)
            expectedStarts.push_back(c.refusedThread);
        EXPECT_EQ(threads.started, expectedStarts);
        EXPECT_EQ(threads.ended, c.endedThreads);
        EXPECT_EQ(Showdeck::GetApplication(), nullptr);
        EXPECT_EQ(Core::Concurrency::GetWorkerPoolState().workers, 0u);
    }
}

// The video players of the project once the main window stands: one with a playlist and nothing current plays its
// first entry on the program's own video thread (its file found beside the project), one with an empty playlist has
// nothing to play.
TEST_F(Program, AVideoPlayerWithAPlaylistPlaysItsFirstEntryAfterTheStart)
{
    GPU_OR_SKIP();
    constexpr std::uint32_t Red = 0xFFFF0000u, Blue = 0xFF0000FFu;
    ASSERT_TRUE(TestSupport::WriteColourClip(folder / "red.nut", Red, 50));
    ASSERT_TRUE(TestSupport::WriteColourClip(folder / "blue.nut", Blue, 50));
    TestFiles::ProjectFileRecord record;
    record.treeForm = true;
    record.version = 1090000;
    record.projectName = "Players";
    TestFiles::SimulatorViewRecord view;
    view.type = 2;
    record.simulatorViews.push_back(view);
    TestFiles::VideoPlayerRecord stage;
    stage.identifier = "22222222-3333-4444-8555-666666666666";
    stage.name = "Stage";
    for (const char* file : {"red.nut", "blue.nut"})
    {
        TestFiles::PlaylistEntryRecord entry;
        entry.fileName = file;
        entry.loop = true;
        stage.entries.push_back(entry);
    }
    TestFiles::VideoPlayerRecord spare;
    spare.identifier = "33333333-4444-4555-8666-777777777777";
    spare.name = "Spare";
    record.videoPlayers = {stage, spare};
    ASSERT_TRUE(TestFiles::WriteFile(folder / "showdeck.bin", TestFiles::ProjectFile(record)));

    std::int32_t stageEntry = -2, spareEntry = -2;
    bool redShown = false;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      Model::Base::Project* project = nullptr;
                      Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
                          project = static_cast<UI::Windows::PresentationWindow&>(target).GetProject();
                      });
                      ASSERT_NE(project, nullptr);
                      Model::Base::Document::ReadScope read(project);
                      ASSERT_EQ(project->VideoPlayers.GetCount(), 2u);
                      Model::Base::VideoPlayer* player = project->VideoPlayers[0];
                      stageEntry = player->GetCurrentEntry();
                      spareEntry = project->VideoPlayers[1]->GetCurrentEntry();
                      if (player->GetVideo() == nullptr)
                          return;
                      const Communication::Base::MediaConduit& conduit = *player->GetVideo()->GetConduit();
                      redShown = TestSupport::WaitFor([&] {
                          Core::Concurrency::ScopedCriticalSection guard(conduit.GetLock());
                          Core::Types::Ref<Core::Imaging::Image> frame = conduit.GetVideoFrame();
                          return frame && frame->GetPixels()[0] == Red;
                      });
                  }),
              0);
    EXPECT_EQ(stageEntry, 0);
    EXPECT_EQ(spareEntry, Model::Base::VideoPlayer::NoEntry);
    EXPECT_TRUE(redShown) << "the first entry's frames reach the player's stream";
}

// On a display the renderer draws on the display's connection: the render resources and the renderer go before the
// display closes, after a normal run and after render resources that could not be made alike.
TEST_F(Program, OnADisplayTheGraphicsGoBeforeTheDisplayCloses)
{
    GPU_OR_SKIP();
    if (!Support::Xvfb::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    Support::Xvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
    const char* previous = std::getenv("DISPLAY");
    const std::string previousDisplay = previous != nullptr ? previous : "";
    setenv("DISPLAY", server.Display().c_str(), 1);
    environment.useDisplay = true;
    WriteProject("showdeck.bin", "Arena");
    const struct
    {
        const char* what;
        const char* missingFile;
        int exitCode;
        std::vector<std::string> teardown; // the level-0 lines from the first of the graphics on
    } cases[] = {
        {"a normal run", nullptr, 0,
         {"Render resources deleted", "Renderer deleted", "Real-time manager deleted", "Built-in resources deleted",
          "Communication manager deleted", "Video framework shut down", "Networking stopped", "Configuration deleted",
          "Translator deleted", "Display closed", "Application object deleted", "Worker pool stopped"}},
        {"no render resources", "Gx/Shaders/ViewportColorVS.glsl", 1,
         {"Renderer deleted", "Real-time manager deleted", "Built-in resources deleted",
          "Communication manager deleted", "Video framework shut down", "Networking stopped", "Configuration deleted",
          "Translator deleted", "Display closed", "Application object deleted", "Worker pool stopped"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        recorder.lines.clear();
        boxes.clear();
        shown = Shown();
        TestSupport::EmbeddedTable files(true);
        if (c.missingFile != nullptr)
            files.Remove(c.missingFile);
        environment.embeddedFiles = Core::EmbeddedFiles::GetTable();
        EXPECT_EQ(Run(), c.exitCode);
        environment.embeddedFiles = nullptr;
        EXPECT_EQ(shown.window, c.exitCode == 0);
        const std::vector<std::string> steps = Steps();
        const auto first = std::find(steps.begin(), steps.end(), c.teardown.front());
        EXPECT_EQ(std::vector<std::string>(first, steps.end()), c.teardown) << testing::PrintToString(steps);
        EXPECT_FALSE(Native::X11::IsRunning());
    }
    if (previous != nullptr)
        setenv("DISPLAY", previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST_F(Program, ThePresentationFileOpensWithoutADialogInTheMainWindowsFrame)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Dialogs(), std::vector<std::string>{});
    ASSERT_TRUE(shown.window);
    EXPECT_EQ(shown.title, "Arena");
    EXPECT_TRUE(shown.icon);
    // The view fills the client area inside a 12-pixel margin.
    EXPECT_EQ(shown.view.left, 12);
    EXPECT_EQ(shown.view.top, 12);
    EXPECT_EQ(shown.client.Width() - shown.view.right, 12);
    EXPECT_EQ(shown.client.Height() - shown.view.bottom, 12);
}

// A pipe where the settings key file belongs, and a folder where a provider's key file belongs: the start reads
// them as keys without values (logging why) instead of waiting on the pipe, opens the presentation and closes.
// Neither is written over.
TEST_F(Program, APipeAndAFolderAtTheKeyFilesDoNotHoldTheStart)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    const std::string settings = Platform::Settings::GetKeyFilePath(
        Platform::Settings::Hive::CurrentUser, Application::Configuration::CreateSettingsKey().path.ToUtf8String());
    const std::string provider = Platform::Settings::GetKeyFilePath(
        Platform::Settings::Hive::CurrentUser,
        Application::Configuration::CreateProviderKey(String(u"Art-Net")).path.ToUtf8String());
    ASSERT_FALSE(settings.empty());
    ASSERT_FALSE(provider.empty());
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    std::filesystem::create_directories(provider);
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(shown.window);
    EXPECT_EQ(shown.title, "Arena");
    EXPECT_TRUE(Logged("is refused")) << "the refusal is logged";
    struct stat info
    {
    };
    ASSERT_EQ(lstat(settings.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(provider));
}

// The view draws the venue through the renderer on every frame of its thread: a truss on an orange layer in front
// of the view's camera shows in the middle of the presented frame, the venue's black around it.
TEST_F(Program, TheViewDrawsTheVenueOnTheViewThread)
{
    GPU_OR_SKIP();
    TestFiles::ProjectFileRecord record;
    record.projectName = "Arena";
    TestFiles::LayerRecord layer;
    layer.identifier = "5a1e0c3b-0000-4000-8000-00000000000a";
    layer.name = "Rig";
    layer.screenColor = {255, 140, 0, 0};
    record.layers.push_back(layer);
    TestFiles::TrussRecord truss;
    truss.object.layer = layer.identifier;
    record.trusses.push_back(truss);
    TestFiles::SimulatorViewRecord view;
    view.type = 0;
    record.simulatorViews.push_back(view);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "showdeck.bin", TestFiles::ProjectFile(record)));
    // The orange pixels in the middle third of a presented frame.
    auto trussLines = [](const Core::Imaging::Image& image) {
        const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
        int lines = 0;
        for (std::uint32_t y = height / 3; y < 2 * height / 3; ++y)
            for (std::uint32_t x = width / 3; x < 2 * width / 3; ++x)
            {
                const std::uint32_t p = image.GetPixels()[std::size_t(y) * width + x];
                const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                lines += r > 150 && g > 60 && g < r && b < 60 ? 1 : 0;
            }
        return lines;
    };
    Core::Types::Ref<Core::Imaging::Image> shown;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      Native::WindowHandle viewWindow = Native::GetChildren(main).front();
                      // Frames presented before the venue is drawn (a loaded machine may show a cleared one
                      // first) are passed over, up to the wait's limit.
                      TestSupport::WaitFor([&] {
                          Core::Windows::Window::RunOnWindowThread(viewWindow, [&](Core::Windows::Window& target) {
                              auto& surface = static_cast<Core::Windows::GxWindow&>(target);
                              if (surface.GetSwapChain() != nullptr)
                                  shown = surface.GetAdapter()->ReadPresentedImage(*surface.GetSwapChain());
                          });
                          return shown && shown->GetWidth() > 100 && trussLines(*shown) > 20;
                      });
                  }),
              0);
    ASSERT_TRUE(shown);
    ASSERT_GT(shown->GetWidth(), 100u) << "the frame has the laid-out size";
    if (const char* keep = std::getenv("SHOWDECK_KEEP_PICTURES"))
    {
        EXPECT_TRUE(shown->Save(String::FromUtf8(std::string(keep) + "/program-view.png")));
    }
    const std::uint32_t width = shown->GetWidth(), height = shown->GetHeight();
    auto at = [&](std::uint32_t x, std::uint32_t y) { return shown->GetPixels()[std::size_t(y) * width + x] & 0xFFFFFFu; };
    EXPECT_GT(trussLines(*shown), 20) << "the truss's lines in the middle of the view";
    for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{width - 3, 2u}, std::pair{2u, height - 3}})
        EXPECT_EQ(at(x, y), 0u) << "the venue's black at " << x << ", " << y << ": " << std::hex << at(x, y);
}

TEST_F(Program, TheMarginGoesWhenTheWindowFillsTheScreen)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    std::vector<std::vector<int>> seen;
    ASSERT_EQ(Run({}, [&seen](Native::WindowHandle window) {
                  seen.push_back(Margins(window, 12));
                  Native::ShowWindow(window, Native::ShowCommands::Maximize);
                  seen.push_back(Margins(window, 0));
                  Native::ShowWindow(window, Native::ShowCommands::Restore);
                  seen.push_back(Margins(window, 12));
                  // Full screen is switched on the window's own thread, as its action would.
                  auto fullScreen = [](void* target, void* on) {
                      if (auto* toolkit = Core::Windows::Window::FromHandle(reinterpret_cast<std::uintptr_t>(target)))
                          toolkit->SetFullScreen(on != nullptr);
                  };
                  Core::Windows::WindowHandle(window).PostCall(fullScreen, reinterpret_cast<void*>(window),
                                                               reinterpret_cast<void*>(1));
                  seen.push_back(Margins(window, 0));
                  Core::Windows::WindowHandle(window).PostCall(fullScreen, reinterpret_cast<void*>(window), nullptr);
                  seen.push_back(Margins(window, 12));
              }),
              0);
    const std::vector<int> margin(4, 12), none(4, 0);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{margin, none, margin, none, margin}));
}

TEST_F(Program, WithoutAPresentationFileTheUserPicksTheProject)
{
    GPU_OR_SKIP();
    const struct
    {
        const char* what;
        bool presentationFile; // a damaged one beside the program
        bool pick;             // the user picks a good project, else cancels
        int exitCode;
        const char* title;
    } cases[] = {
        {"none, cancelled", false, false, 0, nullptr},
        {"none, picked", false, true, 0, "Picked"},
        {"unreadable, picked", true, true, 0, "Picked"},
        {"unreadable, cancelled", true, false, 0, nullptr},
    };
    const std::string picked = WriteProject("picked.k4p", "Picked");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "showdeck.bin");
        if (c.presentationFile)
            WriteDamaged("showdeck.bin");
        chosen = c.pick ? picked : "";
        dialogs.clear();
        boxes.clear();
        recorder.lines.clear();
        shown = Shown();
        EXPECT_EQ(Run(), c.exitCode);
        EXPECT_EQ(Dialogs(), std::vector<std::string>{"Open Project"});
        EXPECT_EQ(BoxesBesidesTheWarning(), std::vector<std::string>{}) << "cancelling ends without a message";
        EXPECT_EQ(shown.window, c.title != nullptr);
        if (c.title != nullptr)
        {
            EXPECT_EQ(shown.title, c.title);
        }
        EXPECT_EQ(Logged("could not be read (error 3): wrong size: "), c.presentationFile);
    }
}

TEST_F(Program, ThePresentationFileIsFoundInAFolderWithADotInItsName)
{
    GPU_OR_SKIP();
    std::filesystem::create_directories(folder / "show.d");
    WriteProject("show.d/showdeck.bin", "Dotted");
    WriteProject("show.bin", "Wrong");
    environment.programPath = String::FromUtf8(folder / "show.d/showdeck");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Dialogs(), std::vector<std::string>{});
    EXPECT_EQ(shown.title, "Dotted");
}

TEST_F(Program, TheProjectOnTheCommandLineComesFirst)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Presentation");
    const std::string named = WriteProject("named.k4p", "Named");
    // An empty project name: the title is the file's path.
    const std::string unnamed = WriteProject("unnamed.k4p", "");
    ASSERT_EQ(Run({named}), 0);
    EXPECT_EQ(shown.title, "Named");
    shown = Shown();
    ASSERT_EQ(Run({"-mru", unnamed}), 0);
    EXPECT_EQ(shown.title, unnamed);
    EXPECT_EQ(Dialogs(), std::vector<std::string>{});
}

// A project that does not open, or that has no view to show, is reported and ends the program with a failure.
TEST_F(Program, AProjectThatCannotBeShownIsReported)
{
    GPU_OR_SKIP();
    const std::string damaged = WriteDamaged("damaged.k4p");
    const std::string missing = folder / "missing.k4p";
    // A path with control characters is shown escaped.
    const std::string forged = folder / "missing\x1b[2J\n.k4p";
    const std::string forgedShown = folder / "missing\\x1B[2J\\n.k4p";
    const std::string viewless = WriteProject("viewless.k4p", "Viewless", false);
    const std::string wrongSize = "wrong size: the file states 1881173870 bytes, but it holds 10";
    const struct
    {
        const char* what;
        std::vector<std::string> words;
        std::string picked;
        std::string box;
        std::string logged;
    } cases[] = {
        // Below the code, what it means and why: the file's first four bytes are no size.
        {"damaged on the command line",
         {damaged},
         "",
         "Project error | The project " + damaged + " could not be opened (error 3).\n\n" + wrongSize,
         "could not be opened (error 3): " + wrongSize},
        {"missing on the command line",
         {missing},
         "",
         "Project error | The project " + missing + " could not be opened (error 1).\n\nthe file does not exist",
         "could not be opened (error 1): the file does not exist"},
        {"named with control characters",
         {forged},
         "",
         "Project error | The project " + forgedShown + " could not be opened (error 1).\n\nthe file does not exist",
         "The project " + forgedShown + " could not be opened (error 1)"},
        {"damaged, picked",
         {},
         damaged,
         "Project error | The project " + damaged + " could not be opened (error 3).\n\n" + wrongSize,
         "could not be opened (error 3): " + wrongSize},
        {"without a view",
         {viewless},
         "",
         "Project error | The project " + viewless + " has no view to show.",
         "has no view to show"},
    };
    WriteProject("showdeck.bin", "Presentation");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "showdeck.bin");
        if (!c.picked.empty())
            chosen = c.picked;
        boxes.clear();
        recorder.lines.clear();
        shown = Shown();
        EXPECT_EQ(Run(c.words), 1);
        EXPECT_EQ(BoxesBesidesTheWarning(), std::vector<std::string>{c.box});
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_FALSE(shown.window);
        EXPECT_EQ(Showdeck::GetApplication(), nullptr);
    }
}

// A restart applies what the options saved, and the saved measurement choice overrides the locale's.
TEST_F(Program, SavedSettingsAndTheLocaleDecideTheUnits)
{
    const struct
    {
        const char* locale;
        std::uint32_t measurements; // saved choice; 0: use the computer's settings
        bool imperial;
        char16_t decimal;
    } cases[] = {
        {"en_US.UTF-8", 0, true, u'.'},  {"en_US.UTF-8", 1, false, u'.'}, {"de_DE.UTF-8", 0, false, u','},
        {"de_DE.UTF-8", 2, true, u','},  {"C", 0, false, u'.'},
    };
    const bool oldImperial = Core::Types::Expression::IsImperial();
    const char16_t oldDecimal = Core::Types::Expression::DecimalCharacter();
    environment.fault = [](StartupStep step) { return step == StartupStep::Graphics; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        const std::uint8_t saved[4] = {std::uint8_t(c.measurements), 0, 0, 0};
        ASSERT_TRUE(Application::Configuration::CreateSettingsKey().WriteBinary(String(u"Measurements"), saved, 4));
        const std::uint8_t invert[4] = {1, 0, 0, 0};
        ASSERT_TRUE(Application::Configuration::CreateSettingsKey().WriteBinary(String(u"InvertZoom"), invert, 4));
        Showdeck::SetEnvironment(environment);
        ASSERT_TRUE(Showdeck::Initialize(String()));
        EXPECT_EQ(Showdeck::GetApplication()->GetConfiguration()->Measurements.GetValue(),
                  static_cast<std::int32_t>(c.measurements));
        EXPECT_EQ(Showdeck::GetApplication()->GetConfiguration()->InvertZoom.GetValue(), 1);
        EXPECT_EQ(Core::Types::Expression::IsImperial(), c.imperial);
        EXPECT_EQ(Core::Types::Expression::DecimalCharacter(), c.decimal);
        Showdeck::Finalize();
    }
    unsetenv("LC_ALL");
    Core::Types::Expression::SetImperial(oldImperial);
    Core::Types::Expression::SetDecimalCharacter(oldDecimal);
}

// The folder the command line names is where media and helper programs are looked for.
TEST_F(Program, TheCommandLinesApplicationFolderIsKept)
{
    environment.fault = [](StartupStep step) { return step == StartupStep::Graphics; };
    const std::string media = folder / "media";
    EXPECT_EQ(Run({"-applicationDirectory", media}), 1);
    EXPECT_EQ(Core::Process::GetApplicationDirectory().ToUtf8String(), media);
    // Without the option the program's own folder is used.
    Core::Process::SetApplicationDirectory(String());
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(Core::Process::GetApplicationDirectory().ToUtf8String(), media);
}

using TestSupport::WaitFor;

// The shown top-level window with the title, or none.
Native::WindowHandle ShownWindow(const std::string& title)
{
    for (Native::WindowHandle window : Native::GetTopLevelWindows())
        if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == title)
            return window;
    return Native::NoWindow;
}

void ClickButton(Native::WindowHandle dialog, std::uintptr_t id)
{
    for (Native::WindowHandle child : Native::GetChildren(dialog))
        if (Native::GetControlId(child) == id)
        {
            const Native::Rect rect = Native::GetWindowRect(child);
            Native::Input::AdvanceTime(1000);
            Native::Input::Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        }
}

// The labels of a native menu's items, "-" for separators.
std::vector<std::string> Labels(Native::MenuHandle menu)
{
    std::vector<std::string> labels;
    for (int position = 0; position < Native::GetMenuItemCount(menu); ++position)
    {
        Native::MenuItem item;
        Native::GetMenuItem(menu, position, item);
        labels.push_back(item.separator ? "-" : item.text.substr(0, item.text.find('\t')));
    }
    return labels;
}

bool ItemEnabled(Native::MenuHandle menu, int position)
{
    Native::MenuItem item;
    return Native::GetMenuItem(menu, position, item) && (item.state & Native::MenuItemStates::Grayed) == 0;
}

Native::MenuHandle SubmenuAt(Native::MenuHandle menu, int position)
{
    Native::MenuItem item;
    return Native::GetMenuItem(menu, position, item) ? item.submenu : Native::NoMenu;
}

Native::Rect CentreOf(const Native::Rect& rect)
{
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    return Native::Rect{x, y, x + 1, y + 1};
}

// Chooses an item of a menu of the window's menu bar by clicks, as a user does; the menu runs on the window's own
// thread, which clicks the item when the menu waits for input.
void ChooseFromMenuBar(Native::WindowHandle window, int menu, int item)
{
    std::atomic<bool> clicked{false};
    Native::SetMenuIdleHook([item, &clicked](const std::vector<Native::WindowHandle>& open) {
        if (open.size() != 1 || clicked)
            return false;
        const Native::Rect target = CentreOf(Native::GetMenuItemRect(open[0], item));
        Native::Input::Click(target.left, target.top);
        clicked = true;
        return true;
    });
    const Native::Rect target = CentreOf(Native::GetMenuBarItemRect(window, menu));
    Native::Input::Click(target.left, target.top);
    WaitFor([&] { return clicked.load() && Native::GetOpenMenuWindows().empty(); });
    Native::SetMenuIdleHook(nullptr);
}

// Offers an action of the main window's record on the main window's thread, as a view's menu would.
bool Offer(Native::WindowHandle window, Core::Windows::UserAction& (*pick)(UI::Support::UserActions&))
{
    bool taken = false;
    const bool ran = Core::Windows::Window::RunOnWindowThread(window, [&](Core::Windows::Window& target) {
        auto& main = static_cast<UI::Windows::PresentationWindow&>(target);
        taken = Core::Windows::Window::DispatchUserAction(Core::Windows::WindowHandle(main.handle),
                                                          pick(main.GetUserActions()));
    });
    EXPECT_TRUE(ran);
    return taken;
}

// The menu bar as the user finds it, full screen on and off twice, actions that nobody handles, and File > Exit.
TEST_F(Program, TheMenuBarSwitchesFullScreenAndExits)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    std::vector<std::string> titles, file, window, help;
    bool exitEnabled = false, fullscreenEnabled = false, undoTaken = true, crashTaken = true;
    std::vector<bool> menuBack, sizeBack, coversScreen;
    bool exited = false;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      const Native::MenuHandle bar = Native::GetMenu(main);
                      titles = Labels(bar);
                      file = Labels(SubmenuAt(bar, 0));
                      window = Labels(SubmenuAt(bar, 3));
                      help = Labels(SubmenuAt(bar, 4));
                      // The first refresh of the states comes once the menu bar is attached.
                      exitEnabled = WaitFor([&] { return ItemEnabled(SubmenuAt(bar, 0), 0); });
                      // "Fullscreen" is the 16th item of the View menu, after three separators.
                      // The states reach the menu items one after another: wait for this one too.
                      fullscreenEnabled = Labels(SubmenuAt(bar, 2)).at(15) == "Fullscreen.." &&
                                          WaitFor([&] { return ItemEnabled(SubmenuAt(bar, 2), 15); });
                      const Native::Rect client = Native::GetClientRect(main);
                      const Native::Rect screen = Native::GetMonitors().front().rect;
                      for (int round = 0; round < 2; ++round)
                      {
                          // On by the View menu; off by the action, since no menu bar is left in full screen.
                          ChooseFromMenuBar(main, 2, 15);
                          coversScreen.push_back(WaitFor([&] {
                              const Native::Rect now = Native::GetWindowRect(main);
                              return Native::GetMenu(main) == Native::NoMenu && now.Width() == screen.Width() &&
                                     now.Height() == screen.Height();
                          }));
                          EXPECT_TRUE(Offer(main, [](UI::Support::UserActions& a) -> Core::Windows::UserAction& {
                              return a.Fullscreen;
                          }));
                          menuBack.push_back(WaitFor([&] { return Native::GetMenu(main) == bar; }));
                          sizeBack.push_back(WaitFor([&] {
                              const Native::Rect now = Native::GetClientRect(main);
                              return now.Width() == client.Width() && now.Height() == client.Height();
                          }));
                      }
                      // Handled by nobody: nothing happens.
                      undoTaken =
                          Offer(main, [](UI::Support::UserActions& a) -> Core::Windows::UserAction& { return a.Undo; });
                      crashTaken = Offer(
                          main, [](UI::Support::UserActions& a) -> Core::Windows::UserAction& { return a.CauseCrash; });
                      ChooseFromMenuBar(main, 0, 0);
                      exited = WaitFor([&] { return !Native::IsWindow(main); });
                  }),
              0);
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(file, std::vector<std::string>{"Exit"});
    EXPECT_EQ(window, (std::vector<std::string>{"Snapshots", "Rendering Settings..", "Universes.."}));
    EXPECT_EQ(help, std::vector<std::string>{"About.."});
    EXPECT_TRUE(exitEnabled);
    EXPECT_TRUE(fullscreenEnabled);
    EXPECT_EQ(coversScreen, (std::vector<bool>{true, true}));
    EXPECT_EQ(menuBack, (std::vector<bool>{true, true}));
    EXPECT_EQ(sizeBack, (std::vector<bool>{true, true}));
    EXPECT_FALSE(undoTaken);
    EXPECT_FALSE(crashTaken);
    EXPECT_TRUE(exited) << "File > Exit ends the program";
    EXPECT_EQ(BoxesBesidesTheWarning(), std::vector<std::string>{});
}

// A project with snapshots: the strip stands 7 pixels under the view, 127 high, the card that sorts first plays
// at once and "Snapshots" is checked; the action hides the strip (the view takes the room) and shows it again, and
// full screen hides it and gives it back.
TEST_F(Program, TheSnapshotStripStandsUnderTheViewAndPlaysTheFirstCard)
{
    GPU_OR_SKIP();
    TestFiles::ProjectFileRecord record;
    record.projectName = "Songs";
    TestFiles::SimulatorViewRecord view;
    view.type = 2;
    record.simulatorViews.push_back(view);
    for (const char* name : {"Song 10", "Song 2", "intro"})
    {
        TestFiles::SnapshotRecord snapshot;
        snapshot.name = name;
        snapshot.frames.push_back(TestFiles::SnapshotFrameRecord{});
        record.snapshots.push_back(snapshot);
    }
    ASSERT_TRUE(TestFiles::WriteFile(folder / "showdeck.bin", TestFiles::ProjectFile(record)));

    std::string playing;
    bool checked = false, hidden = false, shownAgain = false, hiddenInFullScreen = false, backAfter = false,
         staysHidden = false;
    std::vector<int> strip;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      auto pane = [main]() -> UI::Windows::SnapshotPane* {
                          UI::Windows::SnapshotPane* found = nullptr;
                          Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
                              found = static_cast<UI::Windows::PresentationWindow&>(target).GetSnapshotPane();
                          });
                          return found;
                      };
                      auto boxVisible = [main] {
                          bool visible = false;
                          Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
                              visible = static_cast<UI::Windows::PresentationWindow&>(target).IsSnapshotBoxVisible();
                          });
                          return visible;
                      };
                      auto viewAndStrip = [main, pane] {
                          const std::vector<Native::WindowHandle> children = Native::GetChildren(main);
                          int x = 0, y = 0;
                          Native::ClientToScreen(main, x, y);
                          const Native::Rect client = Native::GetClientRect(main);
                          const Native::Rect viewRect = Native::GetWindowRect(children.front());
                          const Native::Rect stripRect = Native::GetWindowRect(pane()->handle);
                          return std::vector<int>{stripRect.top - viewRect.bottom, stripRect.Height(),
                                                  client.Height() - (stripRect.bottom - y)};
                      };
                      if (!WaitFor([&] { return pane() != nullptr; }))
                          return;
                      WaitFor([&] { return viewAndStrip() == std::vector<int>{7, 127, 12}; });
                      strip = viewAndStrip();
                      if (Model::Base::Snapshot* current = pane()->GetPlayback()->GetCurrentSnapshot())
                          playing = current->Name.Get().ToUtf8String();
                      Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
                          checked = static_cast<UI::Windows::PresentationWindow&>(target)
                                        .GetUserActions()
                                        .Snapshots.IsChecked();
                      });
                      auto snapshots = [](UI::Support::UserActions& a) -> Core::Windows::UserAction& {
                          return a.Snapshots;
                      };
                      auto fullscreen = [](UI::Support::UserActions& a) -> Core::Windows::UserAction& {
                          return a.Fullscreen;
                      };
                      EXPECT_TRUE(Offer(main, snapshots));
                      hidden = WaitFor([&] { return !boxVisible() && !Native::IsWindowVisible(pane()->handle); });
                      EXPECT_TRUE(Offer(main, snapshots));
                      shownAgain = WaitFor([&] { return boxVisible() && Native::IsWindowVisible(pane()->handle); });
                      EXPECT_TRUE(Offer(main, fullscreen));
                      hiddenInFullScreen = WaitFor([&] { return !boxVisible(); });
                      EXPECT_TRUE(Offer(main, fullscreen));
                      backAfter = WaitFor([&] { return boxVisible(); });
                      // Hidden before full screen: hidden after it too.
                      EXPECT_TRUE(Offer(main, snapshots));
                      EXPECT_TRUE(Offer(main, fullscreen));
                      EXPECT_TRUE(Offer(main, fullscreen));
                      staysHidden = WaitFor([&] { return Native::GetMenu(main) != Native::NoMenu; }) && !boxVisible();
                  }),
              0);
    EXPECT_EQ(strip, (std::vector<int>{7, 127, 12}));
    EXPECT_EQ(playing, "intro");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(hiddenInFullScreen);
    EXPECT_TRUE(backAfter);
    EXPECT_TRUE(staysHidden);
}

// A device error caught while a modal loop is open is acted on at the first tick after the loop has ended: New and
// Open go off then, not before.
TEST_F(Program, ADeviceErrorTurnsOffNewAndOpenOnceNoModalLoopIsOpen)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    bool firstRefresh = false, heldBackByTheLoop = false, noticeShown = false, offAfterTheLoop = false;
    bool exitTaken = false;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      UI::Support::UserActions* actions = nullptr;
                      Core::Windows::Direct3D11::Adapter* adapter = nullptr;
                      Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
                          actions = &static_cast<UI::Windows::PresentationWindow&>(target).GetUserActions();
                          adapter = UI::Support::ApplicationServices::Get()->GetGraphicsAdapter();
                      });
                      if (actions == nullptr || adapter == nullptr)
                          return;
                      auto bothOn = [&] { return actions->NewProject.IsEnabled() && actions->OpenProject.IsEnabled(); };
                      auto bothOff = [&] {
                          return !actions->NewProject.IsEnabled() && !actions->OpenProject.IsEnabled();
                      };
                      firstRefresh = WaitFor(bothOn);
                      // The start is over once the view holds the focus (whose move refreshes the states too) and
                      // has drawn its first frame.
                      Native::WindowHandle view = Native::GetChildren(main).front();
                      std::uint64_t frames = 0;
                      WaitFor([&] {
                          Core::Windows::Window::RunOnWindowThread(view, [&](Core::Windows::Window& target) {
                              frames = static_cast<UI::Windows::SimulatorView&>(target).GetFrameCount();
                          });
                          return frames > 0 && Native::GetFocus() == view;
                      });
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      firstRefresh = firstRefresh && bothOn();

                      Core::Windows::ModalDepth.fetch_add(1);
                      adapter->HandleError(0x0505);
                      // Three ticks of the device timer pass with the loop open.
                      std::this_thread::sleep_for(std::chrono::milliseconds(1600));
                      heldBackByTheLoop = bothOn();
                      Core::Windows::ModalDepth.fetch_sub(1);
                      // The graphics notice comes first; the states follow once it is closed.
                      Native::WindowHandle notice = Native::NoWindow;
                      noticeShown =
                          WaitFor([&] { return (notice = ShownWindow("Showdeck 2020")) != Native::NoWindow; });
                      ClickButton(notice, 1);
                      offAfterTheLoop = WaitFor(bothOff);

                      exitTaken =
                          Offer(main, [](UI::Support::UserActions& a) -> Core::Windows::UserAction& { return a.Exit; });
                  }),
              0);
    EXPECT_TRUE(firstRefresh) << "the attached menu bar refreshes the states";
    EXPECT_TRUE(heldBackByTheLoop);
    EXPECT_TRUE(noticeShown);
    EXPECT_TRUE(offAfterTheLoop);
    EXPECT_TRUE(exitTaken);
}

// The application's requests reach the main window while it exists, and nothing after it is gone.
TEST_F(Program, TheApplicationsCloseRequestEndsTheProgram)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    Showdeck::SetEnvironment(environment);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (Native::WindowHandle window : Native::GetTopLevelWindows())
                if (Native::IsWindowVisible(window))
                {
                    // The request goes through the application object, as a second instance's would.
                    if (Showdeck* showdeck = Showdeck::GetApplication())
                    {
                        showdeck->Close();
                        closed = true;
                        return;
                    }
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const int code = Application::RunProgram({}, 0);
    closer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(code, 0);
}

} // namespace

// Help > About opens the about dialog over the main window. A device error caught meanwhile brings up the
// graphics notice only once that dialog has closed, at the next tick of the device timer, and only once.
TEST_F(Program, HelpAboutOpensTheDialogAndTheGraphicsNoticeWaitsForItAndComesOnce)
{
    GPU_OR_SKIP();
    WriteProject("showdeck.bin", "Arena");
    bool aboutOwned = false, noticeWhileAbout = true, aboutClosed = false, noticeOwned = false, noticeClosed = false;
    bool noticeAgain = true, mainUsable = false;
    std::string aboutClose;
    ASSERT_EQ(Run({},
                  [&](Native::WindowHandle main) {
                      ChooseFromMenuBar(main, 4, 0);
                      Native::WindowHandle about = Native::NoWindow;
                      ASSERT_TRUE(WaitFor([&] { return (about = ShownWindow("About")) != Native::NoWindow; }));
                      aboutOwned = Native::GetOwner(about) == main && !Native::IsWindowEnabled(main);
                      for (Native::WindowHandle child : Native::GetChildren(about))
                          if (Native::GetControlId(child) == 1)
                              aboutClose = Native::GetWindowText(child);
                      Core::Windows::Direct3D11::Adapter* adapter =
                          UI::Support::ApplicationServices::Get()->GetGraphicsAdapter();
                      ASSERT_NE(adapter, nullptr);
                      adapter->HandleError(0x887A0005u); // the device was removed
                      // Three ticks of the device timer with the about dialog open.
                      std::this_thread::sleep_for(std::chrono::milliseconds(1600));
                      noticeWhileAbout = ShownWindow("Showdeck 2020") != Native::NoWindow;
                      ClickButton(about, 1);
                      aboutClosed = WaitFor([&] { return !Native::IsWindow(about); });
                      Native::WindowHandle notice = Native::NoWindow;
                      ASSERT_TRUE(WaitFor([&] { return (notice = ShownWindow("Showdeck 2020")) != Native::NoWindow; }));
                      noticeOwned = Native::GetOwner(notice) == main &&
                                    (Native::GetExtendedStyle(notice) & Native::ExtendedStyles::TopMost) != 0;
                      ClickButton(notice, 1);
                      noticeClosed = WaitFor([&] { return !Native::IsWindow(notice); });
                      std::this_thread::sleep_for(std::chrono::milliseconds(1600));
                      noticeAgain = ShownWindow("Showdeck 2020") != Native::NoWindow;
                      mainUsable = WaitFor([&] { return Native::IsWindowEnabled(main); });
                  }),
              0);
    EXPECT_TRUE(aboutOwned) << "the about dialog runs modally over the main window";
    EXPECT_EQ(aboutClose, "Close");
    EXPECT_FALSE(noticeWhileAbout) << "no notice while a modal run is open";
    EXPECT_TRUE(aboutClosed) << "Close ends the about dialog";
    EXPECT_TRUE(noticeOwned);
    EXPECT_TRUE(noticeClosed) << "Continue ends the notice";
    EXPECT_FALSE(noticeAgain) << "the notice comes once";
    EXPECT_TRUE(mainUsable);
}
