// The whole program in this process on a private X server, worked with real clicks: Window > Universes.. opens the
// floating universes pane once, its "More.." button opens the connectivity options, and the options window closes
// with its Close button. The main window's end closes the pane it left open.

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
#include "UI/Windows/OptionsWindow.h"
#include "UI/Windows/ToolPaneWindow.h"
#include "UI/Windows/UniversesToolPane.h"
#include "Core/Windows/Controls/ListEditButtons.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/PropertyTable.h"
#include "Core/Windows/Controls/TabWindow.h"

#include "Support/GpuTestDevice.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitFor.h"
#include "Support/Xvfb.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using UI::Windows::UniversesToolPane;
namespace Native = Platform::Windowing;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;

Native::Rect CentreOf(const Native::Rect& rect)
{
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    return Native::Rect{x, y, x + 1, y + 1};
}

class UniversesOnX11 : public testing::Test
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
        record.projectName = "Universes venue";
        for (const auto& [name, base] : std::vector<std::pair<std::string, int>>{{"Stage", 1}, {"House", 2}, {"Foyer", 3}})
        {
            TestFiles::UniverseRecord universe;
            universe.identifier = "0000000" + std::to_string(base) + "-0000-0000-0000-000000000001";
            universe.name = name;
            universe.patchBase = base;
            universe.blockAutoConnection = name == "House";
            if (name == "Foyer")
                universe.recreationData = "ArtNet/0/0/9";
            record.universes.push_back(universe);
        }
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
                    if (!Native::IsWindowVisible(window) || Native::GetWindowText(window) != "Universes venue")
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
    // Window > Universes.. by two clicks.
    void ChooseUniverses(Native::WindowHandle main) const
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
        const Native::Rect item = CentreOf(Native::GetMenuItemRect(Native::GetOpenMenuWindows().front(), 2));
        Click(item.left, item.top);
        ASSERT_TRUE(WaitFor([] { return Native::GetOpenMenuWindows().empty(); }));
    }
    static std::vector<Native::WindowHandle> Titled(const std::string& title)
    {
        std::vector<Native::WindowHandle> found;
        for (Native::WindowHandle window : Native::GetTopLevelWindows())
            if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == title)
                found.push_back(window);
        return found;
    }
    // Runs the call with the pane of the tool pane window on the window's thread.
    static bool WithPane(Native::WindowHandle toolWindow, const std::function<void(UniversesToolPane&)>& call)
    {
        return Core::Windows::Window::RunOnWindowThread(toolWindow, [&](Core::Windows::Window& window) {
            if (auto* pane = dynamic_cast<UniversesToolPane*>(static_cast<UI::Windows::ToolPaneWindow&>(window).GetPane()))
                call(*pane);
        });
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

TEST_F(UniversesOnX11, TheWindowMenuOpensThePaneOnceAndItsMoreButtonOpensTheConnectivityOptions)
{
    std::vector<std::size_t> counts;
    std::vector<std::string> rows, shown;
    bool menuOpen = false, optionsOpen = false, optionsClosed = false, paneClosedWithMain = false;
    std::int32_t tab = -1;
    Native::WindowHandle paneOwner = Native::NoWindow, optionsOwner = Native::NoWindow;
    ASSERT_EQ(Run([&](Native::WindowHandle main) {
                  ASSERT_TRUE(WaitFor([&] { return Native::GetMenu(main) != Native::NoMenu; }));
                  ASSERT_NO_FATAL_FAILURE(ChooseUniverses(main));
                  ASSERT_TRUE(WaitFor([] { return Titled("Universes").size() == 1; })) << "the pane's window";
                  const Native::WindowHandle tool = Titled("Universes").front();
                  paneOwner = Native::GetOwner(tool);
                  counts.push_back(Titled("Universes").size());
                  // Out of the way of the menu bar, as the user would move it.
                  Core::Windows::Window::RunOnWindowThread(tool, [](Core::Windows::Window& window) {
                      Native::SetWindowPos(window.handle, 300, 200, 0, 0,
                                           Native::PositionFlags::NoSize | Native::PositionFlags::NoZOrder);
                  });
                  // A second choice opens nothing more.
                  ASSERT_NO_FATAL_FAILURE(ChooseUniverses(main));
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  counts.push_back(Titled("Universes").size());

                  // One row selected, so that the resets are offered too.
                  Native::Rect more{};
                  WithPane(tool, [&](UniversesToolPane& pane) {
                      std::vector<Core::Windows::Controls::PropertyTableRow*> ordered;
                      for (auto* row : pane.GetTable()->GetRows())
                          ordered.push_back(row);
                      std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->index < b->index; });
                      for (auto* row : ordered)
                      {
                          auto& universe = static_cast<UniversesToolPane::UniverseRow*>(row)->GetUniverse();
                          rows.push_back(universe.Name.Get().ToUtf8String());
                          shown.push_back(static_cast<UniversesToolPane::UniverseRow*>(row)
                                              ->GetExternalUniverseCell()
                                              .GetDisplayedText()
                                              .ToUtf8String());
                      }
                      Core::Types::Collections::ValBuffer<Core::Types::Uuid> first;
                      Core::Types::Uuid identifier;
                      pane.GetTable()->GetRows()[0]->GetIdentifier(identifier);
                      first.Add(identifier);
                      pane.GetTable()->SelectRows(first);
                      more = Native::GetWindowRect(
                          pane.GetButtons()->GetButton(Core::Windows::Controls::ListEditButtons::ThirdButton)->handle);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  Screenshot(Native::GetWindowRect(tool), "UniversesX11Tests-pane.png");

                  // "More.." and its "Connectivity options.." (after the two resets and a separator).
                  for (int attempt = 0; attempt < 5 && !menuOpen; ++attempt)
                  {
                      const Native::Rect centre = CentreOf(more);
                      Click(centre.left, centre.top);
                      menuOpen = WaitFor([] { return Native::GetOpenMenuWindows().size() == 1; });
                  }
                  ASSERT_TRUE(menuOpen);
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  const Native::WindowHandle menu = Native::GetOpenMenuWindows().front();
                  const Native::Rect menuRect = Native::GetWindowRect(menu);
                  const Native::Rect frame = Native::GetWindowRect(tool);
                  Screenshot(Native::Rect{frame.left, frame.top, std::max(frame.right, menuRect.right),
                                          std::max(frame.bottom, menuRect.bottom)},
                             "UniversesX11Tests-more-menu.png");
                  const Native::Rect item = CentreOf(Native::GetMenuItemRect(menu, 3));
                  Click(item.left, item.top);
                  optionsOpen = WaitFor([] { return Titled("Options").size() == 1; });
                  ASSERT_TRUE(optionsOpen) << "the options window";
                  const Native::WindowHandle options = Titled("Options").front();
                  optionsOwner = Native::GetOwner(options);
                  Native::Rect close{};
                  Core::Windows::Window::RunOnWindowThread(options, [&](Core::Windows::Window& window) {
                      auto& shownOptions = static_cast<UI::Windows::OptionsWindow&>(window);
                      tab = shownOptions.GetTabWindow()->GetSelectedIndex();
                      close = Native::GetWindowRect(shownOptions.GetCloseButton()->handle);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  Screenshot(Native::GetWindowRect(options), "UniversesX11Tests-options.png");
                  for (int attempt = 0; attempt < 5 && !optionsClosed; ++attempt)
                  {
                      const Native::Rect centre = CentreOf(close);
                      Click(centre.left, centre.top);
                      optionsClosed = WaitFor([] { return Titled("Options").empty(); });
                  }
                  // The pane stays open: the main window's end closes it.
                  paneClosedWithMain = !Titled("Universes").empty();
              }),
              0);
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1})) << "the second choice opens no second window";
    EXPECT_NE(paneOwner, Native::NoWindow);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows, (std::vector<std::string>{"Foyer", "House", "Stage"})) << "sorted by name";
    EXPECT_EQ(shown, (std::vector<std::string>{"(Searching..)", "", "(auto)"}));
    EXPECT_TRUE(menuOpen);
    EXPECT_TRUE(optionsOpen);
    EXPECT_EQ(optionsOwner, paneOwner) << "over the main window";
    EXPECT_EQ(tab, UI::Windows::OptionsWindow::ConnectivityTab);
    EXPECT_TRUE(optionsClosed);
    EXPECT_TRUE(paneClosedWithMain);
}

} // namespace
