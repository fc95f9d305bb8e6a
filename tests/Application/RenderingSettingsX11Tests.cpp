// The whole program in this process on a private X server, worked with real clicks: Window > Rendering Settings..
// opens the settings window once, a second choice brings it to the top, and a quality chosen in it with the mouse
// changes the project until the test takes the change back with an undo (no menu offers Undo).

#include "Application/Showdeck.h"
#include "Core/Windows/Controls/ComboBox.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/PropertyListInput.h"
#include "UI/Support/UIProperties.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/RenderingSettingsWindow.h"

#include "ProgramOnX11.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ProgramTesting::CentreOf;
using TestSupport::WaitFor;
using UI::Windows::PresentationWindow;
using UI::Windows::RenderingSettingsWindow;
namespace Native = Platform::Windowing;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;
using Quality = UI::Support::AlternativesUIProperty<Model::Base::RenderingSettings::Qualities>;

class RenderingSettingsOnX11 : public ProgramTesting::ProgramOnX11
{
protected:
    TestFiles::ProjectFileRecord Project() const override
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = "Rendering venue";
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        return record;
    }
    // Window > Rendering Settings.. by two clicks.
    void ChooseRenderingSettings(Native::WindowHandle main) const { ChooseWindowMenuItem(main, 1); }
    static std::vector<Native::WindowHandle> SettingsWindows() { return ProgramTesting::Titled("Rendering settings"); }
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
