// The whole program in this process on a private X server, worked with real clicks and keys: the options window
// that the universes pane opens stands above the pane on the screen (the X server's stacking order), a click on a
// tab shows that tab's page, and Ctrl+Tab shows the next page.

#include "Core/Windows/Controls/ListEditButtons.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/TabWindow.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Controls/TabControl.h"
#include "UI/Windows/OptionsWindow.h"
#include "UI/Windows/ToolPaneWindow.h"
#include "UI/Windows/UniversesToolPane.h"

#include "ProgramOnX11.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#undef Success

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ProgramTesting::CentreOf;
using ProgramTesting::Titled;
using TestSupport::WaitFor;
using UI::Windows::OptionsWindow;
using UI::Windows::UniversesToolPane;
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

// Gives the program a small project to work on, and gives the test two ways to look at the result:
// the X server's own window order, and the state of the tabs inside the program.
class OptionsOnX11 : public ProgramTesting::ProgramOnX11
{
protected:
    // One universe and one simulator view. Fields not set here keep the record's defaults.
    TestFiles::ProjectFileRecord Project() const override
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = "Options venue";
        TestFiles::UniverseRecord universe;
        universe.identifier = "00000001-0000-0000-0000-000000000001";
        universe.name = "Stage";
        universe.patchBase = 1;
        record.universes.push_back(universe);
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        return record;
    }

    // The position of each X window among the root's children, bottom first; -1 when it is not there.
    static std::vector<int> StackingOf(Display* display, const std::vector<unsigned long>& windows)
    {
        // Starting from -1 lets a failed query and a window that isn't there look the same to the
        // caller.
        std::vector<int> positions(windows.size(), -1);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // XQueryTree lists the children from the bottom of the stack to the top, so a larger index
        // means higher on the screen. Root and parent aren't used, but the call needs somewhere to
        // put them.
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return positions;
        // Only direct children of the root are compared. With root children A, B, C and the
        // windows C, A asked for, the result is 2, 0.
        for (unsigned i = 0; i < count; ++i)
            for (std::size_t w = 0; w < windows.size(); ++w)
                if (children[i] == windows[w])
                    positions[w] = int(i);
        // Xlib allocates the list and the caller must free it. The pointer stays null when there
        // are no children.
        if (children != nullptr)
            XFree(children);
        return positions;
    }

    // Which tab is chosen and which pages are shown, read on the options window's thread.
    struct Pages
    {
        std::int32_t selected = -1;
        // Read apart from the selection that TabWindow keeps, so that a disagreement between the
        // two shows up.
        std::int32_t control = -1; // the tab control's own selection
        // One entry for each page from GeneralTab to ConnectivityTab, in that order.
        std::vector<bool> visible;
    };
    static Pages PagesOf(Native::WindowHandle options)
    {
        Pages pages;
        // The lambda fills a local by reference, so this relies on the call returning only after
        // the lambda has run.
        Core::Windows::Window::RunOnWindowThread(options, [&](Core::Windows::Window& window) {
            // The cast isn't checked, so the handle passed in must be that of the options window.
            auto& shown = static_cast<OptionsWindow&>(window);
            Core::Windows::Controls::TabWindow* tabs = shown.GetTabWindow();
            pages.selected = tabs->GetSelectedIndex();
            pages.control =
                std::int32_t(NativeControls::TabControl::GetCurrentSelection(tabs->GetTabControl().handle));
            // A page that doesn't exist counts as not shown, and the null test comes first so that
            // its handle isn't read.
            for (std::int32_t group = OptionsWindow::GeneralTab; group <= OptionsWindow::ConnectivityTab; ++group)
                pages.visible.push_back(shown.GetGroupTab(group) != nullptr &&
                                        Native::IsWindowVisible(shown.GetGroupTab(group)->handle));
        });
        return pages;
    }
};

TEST_F(OptionsOnX11, TheOptionsWindowOpensOnTopOfThePaneAndItsTabsShowTheirPages)
{
    // A connection of the test's own to the private server. It is opened before the program runs
    // and closed after Run has returned, because the lambda uses it.
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    std::vector<int> stacking;
    // The readings are kept outside the lambda and compared after Run. A wrong one therefore
    // doesn't cut the sequence short, and the later steps are still carried out.
    Pages opened, clicked, keyed, keyedBack, clickedSecond;
    ASSERT_EQ(Run([&](Native::WindowHandle main) {
                  // The window can exist before its menu does, and the next step chooses from that
                  // menu.
                  ASSERT_TRUE(WaitFor([&] { return Native::GetMenu(main) != Native::NoMenu; }));
                  // An assertion that fails inside the helper leaves only the helper. The wrapper
                  // makes it end this lambda as well.
                  ASSERT_NO_FATAL_FAILURE(ChooseWindowMenuItem(main, 2));
                  ASSERT_TRUE(WaitFor([] { return Titled("Universes").size() == 1; })) << "the pane's window";
                  const Native::WindowHandle tool = Titled("Universes").front();
                  // Over the middle of the main window, where the options window opens.
                  Core::Windows::Window::RunOnWindowThread(tool, [](Core::Windows::Window& window) {
                      // The two zeros for the size are ignored because of NoSize. NoZOrder leaves
                      // the stacking alone, so the move itself doesn't disturb the order examined
                      // later.
                      Native::SetWindowPos(window.handle, 250, 150, 0, 0,
                                           Native::PositionFlags::NoSize | Native::PositionFlags::NoZOrder);
                  });
                  Native::Rect more{};
                  Core::Windows::Window::RunOnWindowThread(tool, [&](Core::Windows::Window& window) {
                      // If the pane is of another type the cast gives null and the rectangle stays
                      // empty. It is read after the move, so it holds the button's new place.
                      if (auto* pane = dynamic_cast<UniversesToolPane*>(
                              static_cast<UI::Windows::ToolPaneWindow&>(window).GetPane()))
                          more = Native::GetWindowRect(
                              pane->GetButtons()->GetButton(Core::Windows::Controls::ListEditButtons::ThirdButton)->handle);
                  });
                  // "More.." and its "Connectivity options..".
                  bool menuOpen = false;
                  // Clicks again only when a whole wait has passed with no menu open, five times
                  // at most. A click while the menu is up could close it.
                  for (int attempt = 0; attempt < 5 && !menuOpen; ++attempt)
                  {
                      // CentreOf returns a rectangle, and its left and top are the point to click.
                      const Native::Rect centre = CentreOf(more);
                      Click(centre.left, centre.top);
                      menuOpen = WaitFor([] { return Native::GetOpenMenuWindows().size() == 1; });
                  }
                  ASSERT_TRUE(menuOpen);
                  const Native::Rect item = CentreOf(Native::GetMenuItemRect(Native::GetOpenMenuWindows().front(), 3));
                  Click(item.left, item.top);
                  ASSERT_TRUE(WaitFor([] { return Titled("Options").size() == 1; })) << "the options window";
                  const Native::WindowHandle options = Titled("Options").front();

                  // On the screen the options window stands above the pane and the main window.
                  ASSERT_TRUE(Native::X11::Synchronise(10000));
                  // The result isn't asserted here. Whether the wait succeeds or runs out, the
                  // last reading stays in stacking for the checks at the end.
                  WaitFor([&] {
                      stacking = StackingOf(display, {Native::X11::GetNativeWindow(main),
                                                      Native::X11::GetNativeWindow(tool),
                                                      Native::X11::GetNativeWindow(options)});
                      // With the first position at least 0 and each next one larger, none of the
                      // three can be the -1 of a missing window.
                      return stacking[0] >= 0 && stacking[0] < stacking[1] && stacking[1] < stacking[2];
                  });
                  Screenshot(Native::GetWindowRect(options), "OptionsX11Tests-over-the-pane.png");

                  // The connectivity page is shown; a click on the first tab shows the general page.
                  opened = PagesOf(options);
                  // A tab on the screen.
                  auto tabOnScreen = [&](int index) {
                      // Asks the control itself where the tab is, so the click doesn't depend on
                      // fonts or on the width of the tab labels.
                      Native::Rect tab{};
                      Core::Windows::Window::RunOnWindowThread(options, [&](Core::Windows::Window& window) {
                          const Native::WindowHandle control =
                              static_cast<OptionsWindow&>(window).GetTabWindow()->GetTabControl().handle;
                          Native::Rect rect{};
                          Native::SendMessage(control, NativeControls::TabControlMessages::GetItemRect,
                                              std::uintptr_t(index), reinterpret_cast<std::intptr_t>(&rect));
                          // The item's rectangle is relative to the control. ClientToScreen
                          // changes x and y in place, and the size is then added to the moved
                          // corner.
                          int x = rect.left, y = rect.top;
                          Native::ClientToScreen(control, x, y);
                          tab = Native::Rect{x, y, x + rect.Width(), y + rect.Height()};
                      });
                      return CentreOf(tab);
                  };
                  const Native::Rect first = tabOnScreen(0);
                  Click(first.left, first.top);
                  // Polls because the click travels through the X server to the program. The last
                  // reading is kept, also when the time runs out.
                  WaitFor([&] {
                      clicked = PagesOf(options);
                      return clicked.selected == OptionsWindow::GeneralTab;
                  });
                  Native::X11::Synchronise(10000);
                  Screenshot(Native::GetWindowRect(options), "OptionsX11Tests-general-tab.png");

                  // Ctrl+Tab shows the next page, and from the last the first again.
                  server->Run("xdotool key ctrl+Tab");
                  // Waiting here also separates the two key presses: the second is sent only once
                  // the first has taken effect or the wait has run out.
                  WaitFor([&] {
                      keyed = PagesOf(options);
                      return keyed.selected == OptionsWindow::ConnectivityTab;
                  });
                  Native::X11::Synchronise(10000);
                  Screenshot(Native::GetWindowRect(options), "OptionsX11Tests-ctrl-tab.png");
                  server->Run("xdotool key ctrl+Tab");
                  WaitFor([&] {
                      keyedBack = PagesOf(options);
                      return keyedBack.selected == OptionsWindow::GeneralTab;
                  });
                  // A click on the second tab shows its page.
                  const Native::Rect second = tabOnScreen(1);
                  // The general page should be showing again by now, so this click has a real
                  // change to make.
                  Click(second.left, second.top);
                  WaitFor([&] {
                      clickedSecond = PagesOf(options);
                      return clickedSecond.selected == OptionsWindow::ConnectivityTab;
                  });
                  // Destroyed on its own thread, like the other calls that touch the window.
                  Core::Windows::Window::RunOnWindowThread(options, [](Core::Windows::Window& window) { window.Destroy(); });
              }),
              0);
    XCloseDisplay(display);
    // An assertion that fails early in the lambda leaves stacking empty, and indexing it below
    // would then be undefined.
    ASSERT_EQ(stacking.size(), 3u);
    EXPECT_GE(stacking[0], 0);
    EXPECT_LT(stacking[0], stacking[1]) << "the pane above the main window";
    EXPECT_LT(stacking[1], stacking[2]) << "the options window above the pane";
    // In the order in which PagesOf collects them, general first. Comparing the whole list also
    // proves that the other page is hidden.
    const std::vector<bool> general{true, false}, connectivity{false, true};
    // The menu item was "Connectivity options..", so the window must open on that page and not on
    // the first.
    EXPECT_EQ(opened.selected, OptionsWindow::ConnectivityTab);
    EXPECT_EQ(opened.visible, connectivity);
    EXPECT_EQ(clicked.selected, OptionsWindow::GeneralTab) << "the click chose the first tab";
    EXPECT_EQ(clicked.control, OptionsWindow::GeneralTab);
    EXPECT_EQ(clicked.visible, general) << "and its page is shown";
    EXPECT_EQ(keyed.selected, OptionsWindow::ConnectivityTab) << "Ctrl+Tab chose the next tab";
    EXPECT_EQ(keyed.control, OptionsWindow::ConnectivityTab);
    EXPECT_EQ(keyed.visible, connectivity) << "and its page is shown";
    EXPECT_EQ(keyedBack.selected, OptionsWindow::GeneralTab) << "from the last tab to the first";
    EXPECT_EQ(keyedBack.visible, general);
    EXPECT_EQ(clickedSecond.selected, OptionsWindow::ConnectivityTab) << "the click chose the second tab";
    EXPECT_EQ(clickedSecond.visible, connectivity) << "and its page is shown";
}

} // namespace
