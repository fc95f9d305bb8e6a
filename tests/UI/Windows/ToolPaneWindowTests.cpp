/*
 * Opens, reopens, closes and resizes a tool pane window on the real window system and reads the
 * outcome back from native window state and from the slot the window belongs to. The fixture makes
 * a fresh project and starts a pane host, and the tests get their window through Show(). A slot
 * outlives its window: after a close its window pointer is null while its placement stays for the
 * next open. The handler count of the coordinator serves as a count of open panes, one handler for
 * one pane.
 */
#include "UI/Windows/ToolPaneWindow.h"

#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ModelViewRegistry.h"
#include "UI/Support/ProjectCoordinator.h"
#include "UI/Windows/UniversesToolPane.h"

#include "PaneTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Core::Types::String;
using Core::Windows::WindowHandle;
using UI::Windows::ToolPaneSet;
using UI::Windows::ToolPaneWindow;
using WindowTests::Pump;
namespace Native = Platform::Windowing;

class ToolPaneWindowTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services go in before the project and the host are made and come out after both are
        // gone, so neither runs without them.
        UI::Support::ApplicationServices::Install(&services);
        project = Model::Base::Project::Create(nullptr);
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(host.Start());
    }
    void TearDown() override
    {
        // The host stops first because its pane shows the project that the next line destroys.
        host.Stop();
        project.reset();
        UI::Support::ApplicationServices::Install(nullptr);
    }
    ToolPaneWindow* Show() { return host.Show(project.get()); }
    const ToolPaneSet::Slot& Slot() const { return host.Slot(); }
    static std::size_t CountTitled(const std::string& title)
    {
        // Compares the full title exactly, over top-level windows, so a second tool pane window
        // would raise the count to 2.
        std::size_t count = 0;
        for (Native::WindowHandle window : Native::GetTopLevelWindows())
            if (Native::GetWindowText(window) == title)
                ++count;
        return count;
    }

    PaneTesting::TestServices services;
    std::unique_ptr<Model::Base::Project> project;
    PaneTesting::PaneHost host;
    // References into host, so host has to be declared above them.
    ToolPaneSet& panes = host.panes;
    UI::Support::ProjectCoordinator& coordinator = host.coordinator;
};

} // namespace

TEST_F(ToolPaneWindowTests, TheFirstOpenIsAnOwnedTopmostWindowOf600By400InTheLastSlot)
{
    // No slot has a window or a valid placement yet, so the size checked below is the default and
    // not a remembered one.
    for (std::size_t i = 0; i < ToolPaneSet::SlotCount; ++i)
    {
        EXPECT_EQ(panes.GetSlot(i).window, nullptr);
        EXPECT_FALSE(panes.GetSlot(i).placement.Valid);
    }
    ToolPaneWindow* window = Show();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Slot().window, window);
    // The bound i + 1 leaves out the last slot, the one that holds the new window.
    for (std::size_t i = 0; i + 1 < ToolPaneSet::SlotCount; ++i)
        EXPECT_EQ(panes.GetSlot(i).window, nullptr) << i;
    EXPECT_EQ(Native::GetWindowText(window->handle), "UniverseTab/Title");
    EXPECT_EQ(Native::GetOwner(window->handle), host.owner->handle);
    EXPECT_NE(Native::GetExtendedStyle(window->handle) & Native::ExtendedStyles::TopMost, 0u);
    EXPECT_TRUE(Native::IsWindowVisible(window->handle));
    const Native::Rect outer = Native::GetWindowRect(window->handle);
    EXPECT_EQ(outer.Width(), 600);
    EXPECT_EQ(outer.Height(), 400);

    // The pane fills the client area inside the margin.
    ASSERT_NE(window->GetPane(), nullptr);
    EXPECT_EQ(Native::GetParent(window->GetPane()->handle), window->handle);
    const Native::Rect client = Native::GetClientRect(window->handle);
    const Native::Rect pane = Native::GetWindowRect(window->GetPane()->handle);
    // GetWindowRect answers in screen coordinates, so the client origin (0, 0) is converted in
    // place before the margins are measured.
    int left = 0, top = 0;
    Native::ClientToScreen(window->handle, left, top);
    EXPECT_EQ(pane.left - left, 12);
    EXPECT_EQ(pane.top - top, 12);
    // A margin of 12 on both sides takes 24 off the client size; the outer 600 by 400 would not
    // do, as it includes the frame.
    EXPECT_EQ(pane.Width(), client.Width() - 24);
    EXPECT_EQ(pane.Height(), client.Height() - 24);
}

TEST_F(ToolPaneWindowTests, ASecondShowBringsTheOpenWindowToTheTopAndMakesNothing)
{
    ToolPaneWindow* window = Show();
    ASSERT_NE(window, nullptr);
    // Something of the program above it.
    const Native::WindowHandle cover =
        Native::CreateWindow(Native::ExtendedStyles::TopMost, "STATIC", "Cover",
                             Native::Styles::Popup | Native::Styles::Visible, 10, 10, 100, 60, Native::NoWindow, 0,
                             nullptr);
    ASSERT_NE(cover, Native::NoWindow);
    Pump();
    // The cover has to be in front first, or the check after Show() would hold without the window
    // having been raised.
    ASSERT_EQ(Native::GetTopLevelWindows().front(), cover);
    EXPECT_EQ(Show(), window);
    EXPECT_EQ(Native::GetTopLevelWindows().front(), window->handle);
    EXPECT_EQ(CountTitled("UniverseTab/Title"), 1u);
    EXPECT_EQ(coordinator.GetHandlerCount(), 1u) << "no second pane";
    Native::DestroyWindow(cover);
}

TEST_F(ToolPaneWindowTests, ClosingKeepsThePlacementForTheNextOpenMaximisedOrNot)
{
    ToolPaneWindow* window = Show();
    ASSERT_NE(window, nullptr);
    Native::MoveWindow(window->handle, 150, 120, 500, 330, true);
    window->Destroy();
    Pump();
    EXPECT_EQ(Slot().window, nullptr);
    ASSERT_TRUE(Slot().placement.Valid);
    // State 0 is the normal window; the maximised close further down leaves 1.
    EXPECT_EQ(Slot().placement.State, 0);
    window = Show();
    ASSERT_NE(window, nullptr);
    Native::Rect outer = Native::GetWindowRect(window->handle);
    EXPECT_EQ(outer.left, 150);
    EXPECT_EQ(outer.top, 120);
    EXPECT_EQ(outer.Width(), 500);
    EXPECT_EQ(outer.Height(), 330);

    Native::ShowWindow(window->handle, Native::ShowCommands::Maximize);
    Pump();
    // The main window's end closes every pane first, which remembers as a close by the user does.
    panes.CloseAll();
    Pump();
    EXPECT_EQ(Slot().window, nullptr);
    EXPECT_EQ(Slot().placement.State, 1);
    EXPECT_EQ(coordinator.GetHandlerCount(), 0u);
    window = Show();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Native::IsMaximized(window->handle));
}

TEST_F(ToolPaneWindowTests, AWindowSmallerThanTheMarginsGivesThePaneNoSizeRatherThanANegativeOne)
{
    ToolPaneWindow* window = Show();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        int width, height;
        int paneWidth, paneHeight;
    };
    // Width and height lose 24 each and stop at zero separately: 30 gives 6, 24 gives 0, and 10 by
    // 40 gives 0 by 16 where plain subtraction would give -14 for the width.
    const Case cases[] = {{30, 30, 6, 6}, {24, 10, 0, 0}, {10, 40, 0, 16}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Called directly with a client size, so sizes are tried that the native window itself is
        // never given.
        window->OnSize(*window, c.width, c.height);
        const Native::Rect pane = Native::GetWindowRect(window->GetPane()->handle);
        EXPECT_EQ(pane.Width(), c.paneWidth);
        EXPECT_EQ(pane.Height(), c.paneHeight);
    }
}
