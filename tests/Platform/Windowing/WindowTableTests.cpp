#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Platform::Windowing;
using Platform::Paint::Rect;

namespace
{
// Every window of the test class records its messages here and paints its client area in its own colour.
std::map<WindowHandle, std::vector<std::uint32_t>>& Received()
{
    static std::map<WindowHandle, std::vector<std::uint32_t>> received;
    return received;
}

std::map<WindowHandle, Platform::Paint::Rgb>& Colours()
{
    static std::map<WindowHandle, Platform::Paint::Rgb> colours;
    return colours;
}

// The ids of the Command messages and the keys of the KeyDown messages the test windows received, in order.
std::vector<std::uintptr_t>& Commands()
{
    static std::vector<std::uintptr_t> commands;
    return commands;
}
std::vector<std::uintptr_t>& KeysDown()
{
    static std::vector<std::uintptr_t> keys;
    return keys;
}

std::intptr_t Procedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    Received()[window].push_back(message);
    if (message == Messages::Command)
        Commands().push_back(wParam);
    if (message == Messages::KeyDown)
        KeysDown().push_back(wParam);
    if (message == Messages::Paint)
    {
        auto canvas = BeginPaint(window);
        if (canvas)
            canvas->FillRect(GetClientRect(window), Colours()[window]);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void Pump()
{
    Message message;
    while (PeekMessage(message, NoWindow, 0, 0, true))
    {
        TranslateMessage(message);
        DispatchMessage(message);
    }
}

class WindowTableTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowClass windowClass;
        windowClass.name = "Recorder";
        windowClass.procedure = Procedure;
        windowClass.style = ClassStyles::DoubleClicks;
        ASSERT_TRUE(RegisterClass(windowClass));
    }
    WindowHandle Make(std::uint32_t style, int x, int y, int width, int height, WindowHandle parent,
                      Platform::Paint::Rgb colour)
    {
        WindowHandle window = CreateWindow(0, "recorder", "", style, x, y, width, height, parent, 0, nullptr);
        Colours()[window] = colour;
        return window;
    }
    std::size_t Count(WindowHandle window, std::uint32_t message)
    {
        auto& list = Received()[window];
        return static_cast<std::size_t>(std::count(list.begin(), list.end(), message));
    }
};
} // namespace

TEST_F(WindowTableTests, ClassesLinksAndGeometry)
{
    WindowClass again;
    again.name = "RECORDER";
    again.procedure = Procedure;
    EXPECT_FALSE(RegisterClass(again)) << "names compare without regard to case";
    EXPECT_EQ(CreateWindow(0, "Unknown", "", 0, 0, 0, 10, 10, NoWindow, 0, nullptr), NoWindow);

    WindowHandle top = Make(Styles::OverlappedWindow, 100, 50, 400, 300, NoWindow, 0xFFFFFF);
    WindowHandle child = Make(Styles::Child | Styles::Visible | Styles::Border, 10, 20, 100, 80, top, 0xFF0000);
    WindowHandle grandChild = Make(Styles::Child | Styles::Visible, 5, 5, 30, 30, child, 0x00FF00);
    WindowHandle owned = Make(Styles::Popup | Styles::Border, 0, 0, 50, 50, grandChild, 0x0000FF);
    ASSERT_NE(owned, NoWindow);
    EXPECT_EQ(GetParent(grandChild), child);
    EXPECT_EQ(GetRoot(grandChild), top);
    EXPECT_TRUE(IsChild(top, grandChild));
    EXPECT_FALSE(IsChild(grandChild, top));
    EXPECT_EQ(GetOwner(owned), top) << "a window owned by a child is owned by its root";
    EXPECT_EQ(GetChildren(top), std::vector<WindowHandle>{child});

    EXPECT_EQ(GetWindowRect(top), (Rect{100, 50, 500, 350}));
    EXPECT_EQ(GetClientRect(top), (Rect{0, 0, 384, 261}));
    EXPECT_EQ(GetWindowRect(child), (Rect{118, 101, 218, 181}));
    EXPECT_EQ(GetClientRect(child), (Rect{0, 0, 98, 78})) << "a bordered child loses one pixel each side";
    int x = 0, y = 0;
    ClientToScreen(grandChild, x, y);
    EXPECT_EQ(x, 118 + 1 + 5);
    EXPECT_EQ(y, 101 + 1 + 5);
    EXPECT_EQ(GetClientRect(owned), (Rect{0, 0, 48, 48}));

    auto hit = Input::HitTest(125, 108);
    EXPECT_EQ(hit.window, NoWindow) << "nothing is visible yet";
    ShowWindow(top, ShowCommands::Show);
    hit = Input::HitTest(125, 108);
    EXPECT_EQ(hit.window, grandChild);
    EXPECT_EQ(hit.x, 1);
    hit = Input::HitTest(118, 101);
    EXPECT_EQ(hit.window, child);
    EXPECT_EQ(hit.area, Input::Area::NonClient);
    EXPECT_EQ(Input::HitTest(300, 60).area, Input::Area::NonClient) << "the caption";

    EXPECT_TRUE(DestroyWindow(top));
    for (WindowHandle window : {top, child, grandChild, owned})
        EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Count(grandChild, Messages::Destroy), 1u);
    EXPECT_EQ(Count(owned, Messages::Destroy), 1u);
}

TEST_F(WindowTableTests, InvalidationPaintsOnceAndChildrenAreClippedOut)
{
    WindowHandle top = Make(Styles::Popup | Styles::ClipChildren, 0, 0, 100, 100, NoWindow, 0xFFFFFF);
    WindowHandle child = Make(Styles::Child | Styles::Visible, 10, 10, 20, 20, top, 0xFF0000);
    ShowWindow(top, ShowCommands::Show);
    InvalidateRect(top, nullptr, true);
    InvalidateRect(top, nullptr, false);
    Pump();
    EXPECT_EQ(Count(top, Messages::Paint), 1u);
    EXPECT_EQ(Count(child, Messages::Paint), 1u);
    EXPECT_FALSE(HasUpdate(top));
    auto image = CaptureWindow(top);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image->GetPixel(15, 15) & 0xFFFFFF, 0xFF0000u);

    // Repainting the parent alone leaves the child's pixels alone.
    Colours()[top] = 0x000000;
    InvalidateRect(top, nullptr, false);
    Pump();
    image = CaptureWindow(top);
    EXPECT_EQ(image->GetPixel(5, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(image->GetPixel(15, 15) & 0xFFFFFF, 0xFF0000u);

    // Hiding the child exposes the parent beneath it.
    ShowWindow(child, ShowCommands::Hide);
    Pump();
    image = CaptureWindow(top);
    EXPECT_EQ(image->GetPixel(15, 15) & 0xFFFFFF, 0x000000u);
    DestroyWindow(top);
}

TEST_F(WindowTableTests, FocusCaptureAndDisabledWindows)
{
    WindowHandle top = Make(Styles::Popup, 0, 0, 200, 200, NoWindow, 0xFFFFFF);
    WindowHandle left = Make(Styles::Child | Styles::Visible, 0, 0, 100, 200, top, 0xFF0000);
    WindowHandle right = Make(Styles::Child | Styles::Visible, 100, 0, 100, 200, top, 0x00FF00);
    ShowWindow(top, ShowCommands::Show);
    EXPECT_EQ(GetFocus(), top) << "showing a top-level window activates it";
    Received().clear();
    SetFocus(left);
    SetFocus(right);
    EXPECT_EQ(Received()[left], (std::vector<std::uint32_t>{Messages::SetFocus, Messages::KillFocus}));
    EXPECT_EQ(Received()[right], (std::vector<std::uint32_t>{Messages::SetFocus}));

    Received().clear();
    SetCapture(left);
    Input::Click(150, 50);
    Pump();
    EXPECT_EQ(Count(left, Messages::LeftButtonDown), 1u) << "the capture takes every mouse message";
    EXPECT_EQ(Count(right, Messages::LeftButtonDown), 0u);
    ReleaseCapture();

    EnableWindow(right, false);
    Input::Click(150, 50);
    Input::Key('A');
    Pump();
    EXPECT_EQ(Count(right, Messages::LeftButtonDown), 0u);
    EXPECT_EQ(Count(right, Messages::KeyDown), 0u) << "a disabled focus window gets no keys";
    EnableWindow(right, true);
    Input::Key('A');
    Pump();
    EXPECT_EQ(Count(right, Messages::KeyDown), 1u);
    EXPECT_EQ(Count(right, Messages::Char), 1u);
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), NoWindow);
}

TEST_F(WindowTableTests, MenuBarsShrinkTheClientAreaAndCommandsArriveByPosition)
{
    WindowHandle top = Make(Styles::OverlappedWindow, 0, 0, 300, 200, NoWindow, 0xFFFFFF);
    MenuHandle bar = CreateMenu();
    MenuHandle file = CreatePopupMenu();
    ASSERT_TRUE(InsertMenuItem(file, -1, MenuItem{false, "Quit\tCtrl+Q", 0, 77, NoMenu, 0}));
    ASSERT_TRUE(InsertMenuItem(bar, -1, MenuItem{false, "File", 0, 0, file, 0}));
    ASSERT_TRUE(InsertMenuItem(bar, -1, MenuItem{false, "Help", 0, 88, NoMenu, 0}));
    int before = GetClientRect(top).Height();
    ASSERT_TRUE(SetMenu(top, bar));
    EXPECT_EQ(GetClientRect(top).Height(), before - GetSystemMetrics(Metrics::MenuBar));
    ShowWindow(top, ShowCommands::Show);
    Pump();

    // A bar item without a submenu is chosen at once and arrives as Command with its id.
    Rect help = GetMenuBarItemRect(top, 1);
    Received().clear();
    Input::Click(help.left + 2, help.top + 2);
    Pump();
    EXPECT_EQ(Count(top, Messages::Command), 1u);

    // With notify-by-position on the submenu, its items arrive as MenuCommand.
    SetMenuStyle(file, MenuNotifyByPosition);
    SetMenuIdleHook([](const std::vector<WindowHandle>& open) {
        Rect item = GetMenuItemRect(open.at(0), 0);
        Input::Click(item.left + 5, item.top + 5);
        return true;
    });
    Rect fileItem = GetMenuBarItemRect(top, 0);
    Received().clear();
    Input::Click(fileItem.left + 2, fileItem.top + 2);
    Pump();
    SetMenuIdleHook(nullptr);
    EXPECT_EQ(Count(top, Messages::MenuCommand), 1u);
    EXPECT_TRUE(GetOpenMenuWindows().empty());
    DestroyWindow(top);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file)) << "destroying a menu destroys its submenus";
}

// Keys that come faster than the menu loop takes them are all queued for the innermost menu; one that closes that
// menu must not lose the keys typed after it.
TEST_F(WindowTableTests, KeysTypedFasterThanTheMenuLoopTakesThemAreNotLostWhenASubmenuCloses)
{
    struct Case
    {
        const char* label;
        std::vector<int> burst; // typed at once while the submenu is open
        std::vector<std::uintptr_t> commands;
        std::vector<std::uintptr_t> keysAtWindow; // what reaches the focus window after the menus
    };
    const std::vector<Case> cases = {
        {"Escape twice closes the submenu, then the menu", {Keys::Escape, Keys::Escape}, {}, {}},
        {"Escape, then Down and Return choose in the menu it came from", {Keys::Escape, Keys::Down, Keys::Return},
         {77}, {}},
        {"a key after the last menu closed reaches the focus", {Keys::Escape, Keys::Escape, 'A'}, {}, {'A'}},
        {"Return chooses in the submenu itself", {Keys::Down, Keys::Return}, {11}, {}},
    };
    WindowHandle top = Make(Styles::OverlappedWindow, 0, 0, 300, 200, NoWindow, 0xFFFFFF);
    MenuHandle bar = CreateMenu();
    MenuHandle file = CreatePopupMenu();
    MenuHandle recent = CreatePopupMenu();
    ASSERT_TRUE(InsertMenuItem(recent, -1, MenuItem{false, "One", 0, 11, NoMenu, 0}));
    ASSERT_TRUE(InsertMenuItem(recent, -1, MenuItem{false, "Two", 0, 12, NoMenu, 0}));
    ASSERT_TRUE(InsertMenuItem(file, -1, MenuItem{false, "Recent", 0, 0, recent, 0}));
    ASSERT_TRUE(InsertMenuItem(file, -1, MenuItem{false, "Quit", 0, 77, NoMenu, 0}));
    ASSERT_TRUE(InsertMenuItem(bar, -1, MenuItem{false, "File", 0, 0, file, 0}));
    ASSERT_TRUE(SetMenu(top, bar));
    ShowWindow(top, ShowCommands::Show);
    SetFocus(top);
    Pump();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        int stage = 0;
        std::size_t leftOpen = 0;
        SetMenuIdleHook([&](const std::vector<WindowHandle>& open) {
            switch (stage++)
            {
            case 0: // the File menu: "Recent" highlighted and opened
                Input::Key(Keys::Down);
                Input::Key(Keys::Right);
                return true;
            case 1:
                leftOpen = open.size();
                if (open.size() == 2)
                    for (int key : c.burst)
                        Input::Key(key);
                return open.size() == 2;
            default: // the menus did not take the keys
                leftOpen = open.size();
                return false;
            }
        });
        Commands().clear();
        KeysDown().clear();
        const Rect fileItem = GetMenuBarItemRect(top, 0);
        Input::AdvanceTime(1000);
        Input::Click(fileItem.left + 2, fileItem.top + 2);
        Pump();
        SetMenuIdleHook(nullptr);
        EXPECT_EQ(stage, 2) << "the loop ended on the burst, " << leftOpen << " menu(s) were left open";
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(KeysDown(), c.keysAtWindow);
        EXPECT_TRUE(GetOpenMenuWindows().empty());
    }
    DestroyWindow(top);
    EXPECT_TRUE(DestroyMenu(bar));
}
