// The whole program in this process on a private X server, worked with real clicks: Window > Rendering Settings..
// opens the settings window once, a second choice brings it to the top, and a quality chosen in it with the mouse
// changes the project until the test takes the change back with an undo (no menu offers Undo).

#include "Application/Showdeck.h"
#include "Core/Windows/Controls/ComboBox.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Project.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/PropertyListInput.h"
#include "UI/Support/UIProperties.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/RenderingSettingsWindow.h"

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
#include <string>
#include <thread>
#include <vector>

namespace
{
using Application::Showdeck;
using Core::Types::String;
using TestSupport::WaitFor;
using UI::Windows::PresentationWindow;
using UI::Windows::RenderingSettingsWindow;
namespace Native = Platform::Windowing;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;
using Quality = UI::Support::AlternativesUIProperty<Model::Base::RenderingSettings::Qualities>;

Native::Rect CentreOf(const Native::Rect& rect)
{
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    return Native::Rect{x, y, x + 1, y + 1};
}

class RenderingSettingsOnX11 : public testing::Test
{
protected:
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
        TestFiles::ProjectFileRecord record;
        record.projectName = "Rendering venue";
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        ASSERT_TRUE(TestFiles::WriteFile(folder / "showdeck.bin", TestFiles::ProjectFile(record)));
        environment.programPath = String::FromUtf8(folder / "showdeck");
        environment.createAdapter = []() -> Core::Windows::Direct3D11::Adapter* {
            auto device = TestSupport::CreateGpuTestDevice();
            return device ? new Core::Windows::Direct3D11::Adapter(std::move(device)) : nullptr;
        };
    }
    void TearDown() override
    {
        Native::SetMessageBoxHook(nullptr);
        Showdeck::SetEnvironment(Showdeck::Environment());
    }

    // Runs the program; the script runs on this thread once the main window shows its view, then the window is
    // asked to close as its frame asks.
    int Run(const std::function<void(Native::WindowHandle)>& script)
    {
        Showdeck::SetEnvironment(environment);
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < deadline)
            {
                for (Native::WindowHandle window : Native::GetTopLevelWindows())
                {
                    if (!Native::IsWindowVisible(window) || Native::GetWindowText(window) != "Rendering venue")
                        continue;
                    const std::vector<Native::WindowHandle> children = Native::GetChildren(window);
                    if (children.empty() || Native::GetClientRect(children.front()).Width() <= 1)
                        continue;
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
    // Window > Rendering Settings.. by two clicks.
    void ChooseRenderingSettings(Native::WindowHandle main) const
    {
        // A click that comes before the X server shows the window reaches nothing: the user clicks again.
        bool open = false;
        for (int attempt = 0; attempt < 5 && !open; ++attempt)
        {
            const Native::Rect title = CentreOf(Native::GetMenuBarItemRect(main, 3));
            Click(title.left, title.top);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!(open = Native::GetOpenMenuWindows().size() == 1) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(open) << "the Window menu";
        const Native::Rect item = CentreOf(Native::GetMenuItemRect(Native::GetOpenMenuWindows().front(), 1));
        Click(item.left, item.top);
        ASSERT_TRUE(WaitFor([] { return Native::GetOpenMenuWindows().empty(); }));
    }
    static std::vector<Native::WindowHandle> SettingsWindows()
    {
        std::vector<Native::WindowHandle> found;
        for (Native::WindowHandle window : Native::GetTopLevelWindows())
            if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == "Rendering settings")
                found.push_back(window);
        return found;
    }
    // Runs the call with the settings window's quality editor on the window's thread.
    static bool WithQuality(Native::WindowHandle settings,
                            const std::function<void(Quality&, RenderingSettingsWindow&)>& call)
    {
        return Core::Windows::Window::RunOnWindowThread(settings, [&](Core::Windows::Window& window) {
            auto& shown = static_cast<RenderingSettingsWindow&>(window);
            for (auto* item : shown.GetPropertyList()->GetItems())
                if (auto* quality = dynamic_cast<Quality*>(item->property))
                    call(*quality, shown);
        });
    }
    static int ProjectQuality(Native::WindowHandle main)
    {
        int quality = -1;
        Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& window) {
            quality = static_cast<PresentationWindow&>(window).GetProject()->Rendering.Get()->Quality.Get();
        });
        return quality;
    }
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
    Showdeck::Environment environment;
};

TEST_F(RenderingSettingsOnX11, TheWindowMenuOpensItOnceAndAQualityChosenByClicksIsUndone)
{
    std::vector<std::size_t> counts;
    bool secondOnTop = false, focused = false, listOpen = false;
    std::string shownBefore, shownChosen, shownAfterUndo;
    std::vector<int> qualities;
    ASSERT_EQ(Run([&](Native::WindowHandle main) {
                  // The action states come once the menu bar is attached.
                  ASSERT_TRUE(WaitFor([&] { return Native::GetMenu(main) != Native::NoMenu; }));
                  ASSERT_NO_FATAL_FAILURE(ChooseRenderingSettings(main));
                  ASSERT_TRUE(WaitFor([] { return SettingsWindows().size() == 1; })) << "the settings window";
                  const Native::WindowHandle settings = SettingsWindows().front();
                  EXPECT_EQ(Native::GetOwner(settings), main);
                  counts.push_back(SettingsWindows().size());
                  // It opened on the pointer, over the menu bar: the user moves it aside.
                  Core::Windows::Window::RunOnWindowThread(settings, [](Core::Windows::Window& window) {
                      Native::SetWindowPos(window.handle, 600, 300, 0, 0,
                                           Native::PositionFlags::NoSize | Native::PositionFlags::NoZOrder);
                  });

                  // Something else of the program on top of it, then the menu again.
                  // made on the program's thread, which serves it.
                  Native::WindowHandle cover = Native::NoWindow;
                  Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window&) {
                      cover = Native::CreateWindow(Native::ExtendedStyles::TopMost, "STATIC", "Cover",
                                                   Native::Styles::Popup | Native::Styles::Visible, 10, 900, 100, 60,
                                                   Native::NoWindow, 0, nullptr);
                  });
                  ASSERT_NE(cover, Native::NoWindow);
                  ASSERT_TRUE(WaitFor([&] { return Native::GetTopLevelWindows().front() == cover; }));
                  // A click on the item before the X server shows the menu reaches nothing and closes it: the
                  // user chooses again.
                  for (int attempt = 0; attempt < 3 && !secondOnTop; ++attempt)
                  {
                      ASSERT_NO_FATAL_FAILURE(ChooseRenderingSettings(main));
                      secondOnTop = WaitFor([&] {
                          const std::vector<Native::WindowHandle> order = Native::GetTopLevelWindows();
                          return !order.empty() && order.front() == settings;
                      });
                  }
                  counts.push_back(SettingsWindows().size());
                  focused = WaitFor([&] {
                      const Native::WindowHandle focus = Native::GetFocus();
                      return focus == settings || Native::IsChild(settings, focus);
                  });
                  Core::Windows::Window::RunOnWindowThread(
                      main, [&](Core::Windows::Window&) { Native::DestroyWindow(cover); });

                  // The quality cell, double-clicked: its list opens; "High" is clicked in it.
                  qualities.push_back(ProjectQuality(main));
                  int x = 0, y = 0;
                  WithQuality(settings, [&](Quality& quality, RenderingSettingsWindow& window) {
                      shownBefore = quality.FormatValue().ToUtf8String();
                      PropertyListInput::ValuePoint(*window.GetPropertyList(), &quality, x, y);
                  });
                  Native::Rect dropped{};
                  int rowHeight = 0;
                  auto dropState = [&] {
                      bool open = false;
                      WithQuality(settings, [&](Quality& quality, RenderingSettingsWindow&) {
                          if (quality.GetComboBox() == nullptr)
                              return;
                          const Native::WindowHandle combo = quality.GetComboBox()->GetComboBox().handle;
                          open = Native::SendMessage(combo, CB::GetDroppedState, 0, 0) == 1;
                          Native::SendMessage(combo, CB::GetDroppedControlRect, 0,
                                              reinterpret_cast<std::intptr_t>(&dropped));
                          rowHeight = static_cast<int>(Native::SendMessage(combo, CB::GetItemHeight, 0, 0));
                      });
                      return open;
                  };
                  // Two clicks that a loaded machine delivers too far apart are no double click: the user tries again.
                  for (int attempt = 0; attempt < 5 && !listOpen; ++attempt)
                  {
                      Click(x, y, 2);
                      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                      while (!(listOpen = dropState()) && std::chrono::steady_clock::now() < until)
                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  }
                  ASSERT_TRUE(listOpen);
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  const Native::Rect frame = Native::GetWindowRect(settings);
                  Screenshot(Native::Rect{frame.left, frame.top, std::max(frame.right, dropped.right),
                                          std::max(frame.bottom, dropped.bottom)},
                             "RenderingSettingsX11Tests-quality-list.png");
                  // Items: the three automatic choices, then Ultra, High, ...
                  Click(dropped.left + 20, dropped.top + 1 + 4 * rowHeight + rowHeight / 2);
                  WaitFor([&] { return ProjectQuality(main) != qualities.front(); });
                  qualities.push_back(ProjectQuality(main));
                  WithQuality(settings, [&](Quality& quality, RenderingSettingsWindow&) {
                      shownChosen = quality.FormatValue().ToUtf8String();
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  Screenshot(Native::GetWindowRect(settings), "RenderingSettingsX11Tests-window.png");

                  // The undo a test calls: the project and the cell go back.
                  Core::Windows::Window::RunOnWindowThread(main, [](Core::Windows::Window& window) {
                      static_cast<PresentationWindow&>(window).GetProject()->GetUndo().Undo();
                  });
                  qualities.push_back(ProjectQuality(main));
                  WithQuality(settings, [&](Quality& quality, RenderingSettingsWindow&) {
                      shownAfterUndo = quality.FormatValue().ToUtf8String();
                  });
              }),
              0);
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1})) << "the second choice opens no second window";
    EXPECT_TRUE(secondOnTop) << "the open window came to the top";
    EXPECT_TRUE(focused);
    EXPECT_TRUE(listOpen);
    EXPECT_EQ(qualities, (std::vector<int>{2, 12, 2}));
    EXPECT_EQ(shownBefore, "Automatic, balanced");
    EXPECT_EQ(shownChosen, "High");
    EXPECT_EQ(shownAfterUndo, "Automatic, balanced");
}

} // namespace
