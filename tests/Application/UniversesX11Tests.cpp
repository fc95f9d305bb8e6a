// The whole program in this process on a private X server, worked with real clicks: Window > Universes.. opens the
// floating universes pane once, its "More.." button opens the connectivity options, and the options window closes
// with its Close button. The main window's end closes the pane it left open.

#include "Core/Windows/Controls/ListEditButtons.h"
#include "Core/Windows/Controls/PropertyTable.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/TabWindow.h"
#include "Core/Windows/Window.h"
#include "UI/Windows/OptionsWindow.h"
#include "UI/Windows/ToolPaneWindow.h"
#include "UI/Windows/UniversesToolPane.h"

#include "ProgramOnX11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using ProgramTesting::CentreOf;
using ProgramTesting::Titled;
using TestSupport::WaitFor;
using UI::Windows::UniversesToolPane;
namespace Native = Platform::Windowing;

class UniversesOnX11 : public ProgramTesting::ProgramOnX11
{
protected:
    TestFiles::ProjectFileRecord Project() const override
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = "Universes venue";
        // The three universes stand in another order than by name, so the sorted rows seen later
        // cannot come from the file's order by chance.
        for (const auto& [name, base] : std::vector<std::pair<std::string, int>>{{"Stage", 1}, {"House", 2}, {"Foyer", 3}})
        {
            TestFiles::UniverseRecord universe;
            // The patch base becomes the last digit of the first group, which keeps the
            // identifiers distinct: base 2 gives "00000002-0000-0000-0000-000000000001". This
            // works for one digit, as the first group must have eight characters.
            universe.identifier = "0000000" + std::to_string(base) + "-0000-0000-0000-000000000001";
            universe.name = name;
            universe.patchBase = base;
            // Each universe stands for one state of the external universe cell. House blocks the
            // automatic connection and shows an empty cell, Foyer has a connection to restore and
            // shows "(Searching..)", and Stage has neither and shows "(auto)".
            universe.blockAutoConnection = name == "House";
            if (name == "Foyer")
                universe.recreationData = "ArtNet/0/0/9";
            record.universes.push_back(universe);
        }
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        return record;
    }
    // Window > Universes.. by two clicks.
    void ChooseUniverses(Native::WindowHandle main) const { ChooseWindowMenuItem(main, 2); }
    // Runs the call with the pane of the tool pane window on the window's thread.
    static bool WithPane(Native::WindowHandle toolWindow, const std::function<void(UniversesToolPane&)>& call)
    {
        // The window must be a tool pane window, as that cast is not checked. The pane's type is:
        // with another pane the call is skipped, and the returned value still tells about
        // RunOnWindowThread and not about the call.
        return Core::Windows::Window::RunOnWindowThread(toolWindow, [&](Core::Windows::Window& window) {
            if (auto* pane = dynamic_cast<UniversesToolPane*>(static_cast<UI::Windows::ToolPaneWindow&>(window).GetPane()))
                call(*pane);
        });
    }
};

TEST_F(UniversesOnX11, TheWindowMenuOpensThePaneOnceAndItsMoreButtonOpensTheConnectivityOptions)
{
    // Filled by the lambda below and checked after Run. An ASSERT that fails inside ends the
    // lambda alone, and the values set here, such as -1 for the tab, then make the later checks
    // fail as well.
    std::vector<std::size_t> counts;
    std::vector<std::string> rows, shown;
    bool menuOpen = false, optionsOpen = false, optionsClosed = false, paneClosedWithMain = false;
    std::int32_t tab = -1;
    Native::WindowHandle paneOwner = Native::NoWindow, optionsOwner = Native::NoWindow;
    ASSERT_EQ(Run([&](Native::WindowHandle main) {
                  // The clicks need the menu bar, so the test first waits until the main window
                  // has one.
                  ASSERT_TRUE(WaitFor([&] { return Native::GetMenu(main) != Native::NoMenu; }));
                  // A fatal failure inside a helper returns from that helper only. This macro
                  // passes it on, so the lambda does not continue without the pane.
                  ASSERT_NO_FATAL_FAILURE(ChooseUniverses(main));
                  ASSERT_TRUE(WaitFor([] { return Titled("Universes").size() == 1; })) << "the pane's window";
                  const Native::WindowHandle tool = Titled("Universes").front();
                  // Kept to compare with the owner of the options window at the end.
                  paneOwner = Native::GetOwner(tool);
                  counts.push_back(Titled("Universes").size());
                  // Out of the way of the menu bar, as the user would move it.
                  Core::Windows::Window::RunOnWindowThread(tool, [](Core::Windows::Window& window) {
                      // The flags leave size and stacking order as they are, so the two zeros for
                      // width and height have no effect.
                      Native::SetWindowPos(window.handle, 300, 200, 0, 0,
                                           Native::PositionFlags::NoSize | Native::PositionFlags::NoZOrder);
                  });
                  // A second choice opens nothing more.
                  ASSERT_NO_FATAL_FAILURE(ChooseUniverses(main));
                  // No event tells that a window did not open, so a fixed pause gives a second one
                  // time to appear before the windows are counted again.
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  counts.push_back(Titled("Universes").size());

                  // One row selected, so that the resets are offered too.
                  Native::Rect more{};
                  WithPane(tool, [&](UniversesToolPane& pane) {
                      // The rows are sorted by their index because GetRows need not return them in
                      // the order shown. The names and cell texts collected next then stand in
                      // display order.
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
                      // Any row will do for the selection, so the first that GetRows returns is
                      // taken, whatever its place on screen. Rows are selected by identifier,
                      // which is handed back through the argument.
                      pane.GetTable()->GetRows()[0]->GetIdentifier(identifier);
                      first.Add(identifier);
                      pane.GetTable()->SelectRows(first);
                      // The button's screen rectangle is read on the window's thread and kept, as
                      // the clicks are made from outside that thread.
                      more = Native::GetWindowRect(
                          pane.GetButtons()->GetButton(Core::Windows::Controls::ListEditButtons::ThirdButton)->handle);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  Screenshot(Native::GetWindowRect(tool), "UniversesX11Tests-pane.png");

                  // "More.." and its "Connectivity options.." (after the two resets and a separator).
                  for (int attempt = 0; attempt < 5 && !menuOpen; ++attempt)
                  {
                      // CentreOf returns a rectangle whose left and top are the centre point,
                      // which is why these two go to Click.
                      const Native::Rect centre = CentreOf(more);
                      Click(centre.left, centre.top);
                      menuOpen = WaitFor([] { return Native::GetOpenMenuWindows().size() == 1; });
                  }
                  ASSERT_TRUE(menuOpen);
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  const Native::WindowHandle menu = Native::GetOpenMenuWindows().front();
                  const Native::Rect menuRect = Native::GetWindowRect(menu);
                  const Native::Rect frame = Native::GetWindowRect(tool);
                  // The picture starts at the pane's corner and reaches as far as the pane or the
                  // menu, whichever ends later. With a pane ending at 700 and a menu at 760 it is
                  // drawn to 760.
                  Screenshot(Native::Rect{frame.left, frame.top, std::max(frame.right, menuRect.right),
                                          std::max(frame.bottom, menuRect.bottom)},
                             "UniversesX11Tests-more-menu.png");
                  // Items count from 0 and the separator has a place too: the resets are 0 and 1,
                  // the separator is 2 and the connectivity options are 3.
                  const Native::Rect item = CentreOf(Native::GetMenuItemRect(menu, 3));
                  Click(item.left, item.top);
                  optionsOpen = WaitFor([] { return Titled("Options").size() == 1; });
                  ASSERT_TRUE(optionsOpen) << "the options window";
                  const Native::WindowHandle options = Titled("Options").front();
                  optionsOwner = Native::GetOwner(options);
                  Native::Rect close{};
                  // Tab and button position are read together on the options window's own thread,
                  // before the window is closed.
                  Core::Windows::Window::RunOnWindowThread(options, [&](Core::Windows::Window& window) {
                      auto& shownOptions = static_cast<UI::Windows::OptionsWindow&>(window);
                      tab = shownOptions.GetTabWindow()->GetSelectedIndex();
                      close = Native::GetWindowRect(shownOptions.GetCloseButton()->handle);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  Screenshot(Native::GetWindowRect(options), "UniversesX11Tests-options.png");
                  // Works like the loop for the menu: it clicks again only while the options
                  // window is still there, at the position read once above.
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
    // In the order of the sorted rows: Foyer, House, Stage.
    EXPECT_EQ(shown, (std::vector<std::string>{"(Searching..)", "", "(auto)"}));
    EXPECT_TRUE(menuOpen);
    EXPECT_TRUE(optionsOpen);
    // The options window belongs to the same owner as the pane, not to the pane whose button
    // opened it.
    EXPECT_EQ(optionsOwner, paneOwner) << "over the main window";
    EXPECT_EQ(tab, UI::Windows::OptionsWindow::ConnectivityTab);
    EXPECT_TRUE(optionsClosed);
    // True means that the pane was still open when the clicks were done. Run then had to end with
    // code 0 with the pane left open.
    EXPECT_TRUE(paneClosedWithMain);
}

} // namespace
