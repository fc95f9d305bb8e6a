#pragma once

// The whole program in the test's process on a private X server, worked with real clicks (xdotool): the project
// a test describes is the presentation file beside the program, the graphics run on the GPU test device, and a
// script runs on the test's thread once the main window shows its view.

#include "Application/Showdeck.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"

#include "Support/GpuTestDevice.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitFor.h"
#include "Support/Xvfb.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ProgramTesting
{

namespace Native = Platform::Windowing;

inline Native::Rect CentreOf(const Native::Rect& rect)
{
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    return Native::Rect{x, y, x + 1, y + 1};
}

// The visible top-level windows with the title, front first.
inline std::vector<Native::WindowHandle> Titled(const std::string& title)
{
    std::vector<Native::WindowHandle> found;
    for (Native::WindowHandle window : Native::GetTopLevelWindows())
        if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == title)
            found.push_back(window);
    return found;
}

class ProgramOnX11 : public testing::Test
{
protected:
    // The project the program opens; its name is the main window's title.
    virtual TestFiles::ProjectFileRecord Project() const = 0;

    void SetUp() override
    {
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!TestSupport::GetGpuTestDevice())
            GTEST_SKIP() << "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)";
        server = std::make_unique<Support::Xvfb>("1280x1024x24");
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
        ASSERT_FALSE(folder.Path().empty());
        setenv("DISPLAY", server->Display().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // The rasteriser warning is answered as the user does.
        Native::SetMessageBoxHook([](const Native::MessageBoxRequest&) { return Native::DialogResults::Ok; });
        TestFiles::ProjectFileRecord record = Project();
        title = record.projectName;
        ASSERT_TRUE(TestFiles::WriteFile(folder / "showdeck.bin", TestFiles::ProjectFile(record)));
        environment.programPath = Core::Types::String::FromUtf8(folder / "showdeck");
        environment.createAdapter = []() -> Core::Windows::Direct3D11::Adapter* {
            auto device = TestSupport::CreateGpuTestDevice();
            return device ? new Core::Windows::Direct3D11::Adapter(std::move(device)) : nullptr;
        };
    }
    void TearDown() override
    {
        Native::SetMessageBoxHook(nullptr);
        Application::Showdeck::SetEnvironment(Application::Showdeck::Environment());
    }

    // Runs the program; the script runs on this thread once the main window shows its view, then the window is
    // asked to close as its frame asks. The program's exit code.
    int Run(const std::function<void(Native::WindowHandle)>& script)
    {
        Application::Showdeck::SetEnvironment(environment);
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < deadline)
            {
                for (Native::WindowHandle window : Native::GetTopLevelWindows())
                {
                    if (!Native::IsWindowVisible(window) || Native::GetWindowText(window) != title)
                        continue;
                    const std::vector<Native::WindowHandle> children = Native::GetChildren(window);
                    if (children.empty() || Native::GetClientRect(children.front()).Width() <= 1)
                        continue;
                    // The user clicks what the screen shows: the X server has the windows first.
                    EXPECT_TRUE(Native::X11::Synchronise(10000)) << "the X server did not show the windows";
                    script(window);
                    Native::PostMessage(window, Native::Messages::Close, 0, 0);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ADD_FAILURE() << "the main window did not show its view";
        });
        const int code = Application::RunProgram({}, 0);
        done = true;
        watcher.join();
        return code;
    }

    void Click(int x, int y, int count = 1) const
    {
        server->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
                    std::to_string(count) + " --delay 60 1");
    }
    // An item of the Window menu (the fourth of the menu bar) by two clicks.
    void ChooseWindowMenuItem(Native::WindowHandle main, int position) const
    {
        // A click that comes before the X server shows the window reaches nothing: the user clicks again.
        bool open = false;
        for (int attempt = 0; attempt < 5 && !open; ++attempt)
        {
            const Native::Rect menu = CentreOf(Native::GetMenuBarItemRect(main, 3));
            Click(menu.left, menu.top);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!(open = Native::GetOpenMenuWindows().size() == 1) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(open) << "the Window menu";
        const Native::Rect item = CentreOf(Native::GetMenuItemRect(Native::GetOpenMenuWindows().front(), position));
        Click(item.left, item.top);
        ASSERT_TRUE(TestSupport::WaitFor([] { return Native::GetOpenMenuWindows().empty(); }));
    }
    // The screen's pixels of the area, kept beside the test to be looked at.
    void Screenshot(const Native::Rect& area, const std::string& name) const
    {
        bool saved = false;
        server->Run("import -window root -crop " + std::to_string(area.Width()) + "x" + std::to_string(area.Height()) +
                        "+" + std::to_string(area.left) + "+" + std::to_string(area.top) + " +repage " + name,
                    &saved);
        EXPECT_TRUE(saved) << name;
    }

    std::unique_ptr<Support::Xvfb> server;
    TestSupport::TemporaryFolder folder;
    Application::Showdeck::Environment environment;
    std::string title;
};

} // namespace ProgramTesting
