/*
 * Puts a tab window into a toolkit window, feeds it real clicks and keys, and checks which page is
 * visible, where it lies and what colour reaches the screen. The fixture builds both windows; a
 * test makes pages with Page and hands them to AddTab. Each page paints one flat colour, so
 * PageAreaColour can tell from a single pixel which page is showing. After input a test runs Pump
 * before it looks, so that the queued messages have been handled.
 */
#include "Core/Windows/Controls/TabWindow.h"

#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/TabControl.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include "Core/Windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Core::Windows;
using Core::Types::String;
using Core::Windows::Controls::TabWindow;
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;
using WindowTests::Pump;

namespace
{
// A page that paints itself in the colour its user data holds.
std::intptr_t PageProcedure(Native::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam)
{
    // The window text chooses the colour: "red" gives 0xD02020, any other text 0x2040D0. Returning
    // 0 marks the message as handled, so the default procedure does not see it.
    if (message == Native::Messages::Paint)
    {
        if (auto canvas = Native::BeginPaint(window))
            canvas->FillRect(
                Native::GetClientRect(window),
                static_cast<Platform::Paint::Rgb>(Native::GetWindowText(window) == "red" ? 0xD02020 : 0x2040D0));
        return 0;
    }
    return Native::DefWindowProc(window, message, wParam, lParam);
}

class TabWindowTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The static initialiser registers the class once per process, as a second registration of
        // the same name would fail. Later tests reuse the stored result.
        static bool registered = [] {
            Native::WindowClass page;
            page.name = "TabWindowTestPage";
            page.procedure = PageProcedure;
            return Native::RegisterClass(page);
        }();
        ASSERT_TRUE(registered);
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new Window();
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"Tabs"), WindowFlags::Borderless, 200, 150, 400, 300));
        top = made;
        // A child counts as visible only while its ancestors are shown, so the visibility checks
        // on the pages depend on this call.
        Native::ShowWindow(top->handle, Native::ShowCommands::Show);
        tabs = TabWindow::Create(WindowHandle(top->handle));
        ASSERT_NE(tabs, nullptr);
    }
    void TearDown() override
    {
        // This also runs after a failed SetUp, when top may still be null. The null test therefore
        // has to come first; IsValid then covers a window that is already gone.
        if (top != nullptr && top->IsValid())
            top->Destroy();
        Pump();
    }
    WindowHandle Page(const char* colour)
    {
        // The page starts at 10 by 10 pixels and visible, so a larger size or a hidden state seen
        // later is the tab window's doing. The tab window is its parent, so tabs must exist before
        // this is called.
        return WindowHandle(Native::CreateWindow(0, "TabWindowTestPage", colour,
                                                 Native::Styles::Child | Native::Styles::Visible, 0, 0, 10, 10,
                                                 tabs->handle, 0, nullptr));
    }
    // The colour at the middle of the tab control's page area, as the window shows it.
    std::uint32_t PageAreaColour()
    {
        // With false, AdjustRect shrinks the control's whole rectangle to the part below the tabs.
        // The middle of that part goes from client to screen coordinates and then, less the
        // window's corner, to a position in the captured picture.
        Native::Rect area = Native::GetClientRect(tabs->GetTabControl().handle);
        NativeControls::TabControl::AdjustRect(tabs->GetTabControl().handle, false, area);
        int x = area.left + area.Width() / 2, y = area.top + area.Height() / 2;
        Native::ClientToScreen(tabs->GetTabControl().handle, x, y);
        Native::Rect window = Native::GetWindowRect(top->handle);
        auto picture = Native::CaptureWindow(top->handle);
        return WindowTests::Rgb(*picture, x - window.left, y - window.top);
    }

    Window* top = nullptr;
    TabWindow* tabs = nullptr;
};
} // namespace

TEST_F(TabWindowTests, TheTabControlFillsTheWindowAndPagesFillItsPageArea)
{
    WindowHandle red = Page("red");
    ASSERT_TRUE(tabs->AddTab(red, String(u"Red")));
    // Moved after the tab was added, so the page has to follow a size change and not just take its
    // size on arrival.
    Native::MoveWindow(tabs->handle, 10, 10, 300, 200, true);
    Native::Rect control = Native::GetWindowRect(tabs->GetTabControl().handle);
    EXPECT_EQ(control, Native::GetWindowRect(tabs->handle)) << "no border: the tab control covers the window";
    // The expected area is worked out from the new size, with its origin at the control's corner.
    // The page's screen rectangle is therefore compared through its distance from that corner.
    Native::Rect area{0, 0, 300, 200};
    NativeControls::TabControl::AdjustRect(tabs->GetTabControl().handle, false, area);
    Native::Rect page = Native::GetWindowRect(red.handle);
    EXPECT_EQ(page.left - control.left, area.left);
    EXPECT_EQ(page.top - control.top, area.top);
    EXPECT_EQ(page.Width(), area.Width());
    EXPECT_EQ(page.Height(), area.Height());
    EXPECT_GT(area.top, 0) << "the tabs lie above the page";
    // A page added after the size change takes the page area as well.
    WindowHandle blue = Page("blue");
    ASSERT_TRUE(tabs->AddTab(blue, String(u"Blue")));
    // The second page is not the selected one, but a hidden window has a rectangle too, so it can
    // be compared with the first.
    Native::Rect second = Native::GetWindowRect(blue.handle);
    Native::Rect first = Native::GetWindowRect(red.handle);
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.Width(), first.Width());
    EXPECT_EQ(Native::GetParent(tabs->handle), top->handle);
    EXPECT_TRUE(Native::GetStyle(tabs->handle) & Native::Styles::TabStop);
    EXPECT_FALSE(Native::GetStyle(tabs->handle) & Native::Styles::Border);
}

// Follows the selection from the first tab to the second by mouse and back by keyboard, checking
// index, visibility and painted colour at each stop.
TEST_F(TabWindowTests, ChoosingATabShowsItsPageAndHidesTheOther)
{
    Native::MoveWindow(tabs->handle, 0, 0, 300, 200, true);
    WindowHandle red = Page("red");
    WindowHandle blue = Page("blue");
    ASSERT_TRUE(tabs->AddTab(red, String(u"Red")));
    ASSERT_TRUE(tabs->AddTab(blue, String(u"Blue")));
    EXPECT_EQ(tabs->GetTabCount(), 2u);
    // Adding the second tab must leave the selection on the first.
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    EXPECT_TRUE(Native::IsWindowVisible(red.handle)) << "the first page is shown";
    EXPECT_FALSE(Native::IsWindowVisible(blue.handle)) << "the second waits for its tab";
    Pump();
    EXPECT_EQ(PageAreaColour(), 0xD02020u);

    // Click the second tab.
    Native::Rect tab;
    // Tab indexes start at 0, so 1 is the second tab. Its rectangle is in the tab control's client
    // coordinates, while Click takes a screen point, hence the conversion.
    ASSERT_TRUE(NativeControls::TabControl::GetItemRect(tabs->GetTabControl().handle, 1, tab));
    int x = tab.left + tab.Width() / 2, y = tab.top + tab.Height() / 2;
    Native::ClientToScreen(tabs->GetTabControl().handle, x, y);
    // Lets enough time pass that the click cannot be paired with an earlier one as a double click.
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Pump();
    EXPECT_EQ(tabs->GetSelectedIndex(), 1);
    EXPECT_FALSE(Native::IsWindowVisible(red.handle));
    EXPECT_TRUE(Native::IsWindowVisible(blue.handle));
    EXPECT_EQ(PageAreaColour(), 0x2040D0u);

    // The focus given to the tab window goes to its tab control, whose arrow keys choose tabs too.
    Native::SetFocus(tabs->handle);
    EXPECT_EQ(Native::GetFocus(), tabs->GetTabControl().handle);
    // The key goes to the focused window, so this works only because the tab window passed its
    // focus on. From tab 1, Left leads to tab 0.
    Native::Input::Key(Native::Keys::Left);
    Pump();
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    EXPECT_TRUE(Native::IsWindowVisible(red.handle));
    EXPECT_FALSE(Native::IsWindowVisible(blue.handle));
    EXPECT_EQ(PageAreaColour(), 0xD02020u);
}

// A handle without a window as the parent gives a null result, not a tab window without a parent.
TEST_F(TabWindowTests, WithoutAParentNothingIsMade)
{
    EXPECT_EQ(TabWindow::Create(WindowHandle()), nullptr);
}
