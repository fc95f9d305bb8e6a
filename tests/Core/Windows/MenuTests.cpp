/*
 * Builds actions and menus, then checks both the toolkit objects and the native menu behind them.
 * A UserAction reports state changes to its hosts, and a menu holding the action is one of them,
 * which is how a native item follows its action. Popups block inside their own loop, so those
 * tests install an idle hook that feeds mouse and key input while the menu is open. The hook is
 * shared by the process and captures locals by reference, so it has to be taken out before the
 * test ends. The last test compares a screen picture with item rectangles taken at the same
 * moment.
 */
#include "Core/Types/Ref.h"
#include "Core/Windows/Menu.h"
#include "Core/Windows/PaintContext.h"
#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"
#include "Core/Windows/WindowImage.h"
#include "HeapProbe/HeapProbe.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <new>

#include <string>
#include <vector>

using namespace Core::Windows;
using namespace WindowTests;
namespace Native = Platform::Windowing;
using Core::Types::String;

namespace
{
// Several hosts write to one log, so the entries show the order between hosts as well as the
// content. The log is held by reference and must outlive the host.
class RecordingHost : public UserAction::Host
{
public:
    RecordingHost(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void OnActionStateChanged(UserAction& action) override
    {
        // Host "1" hearing from a disabled, unchecked action "Act" writes "1:Act-e-c".
        log.push_back(name + ":" + action.GetName().ToUtf8String() + (action.IsEnabled() ? "+e" : "-e") +
                      (action.IsChecked() ? "+c" : "-c"));
    }
    std::vector<std::string>& log;
    std::string name;
};

// Reads the item back from the native menu, so a check here fails if the toolkit changed its own
// state without passing it on. A failed lookup is reported and an item is still returned, because
// a fatal assertion cannot be used in a function that returns a value.
Native::MenuItem ItemAt(Menu& menu, int position)
{
    Native::MenuItem item;
    EXPECT_TRUE(Native::GetMenuItem(menu.GetNativeMenu(), position, item));
    return item;
}
} // namespace

TEST(UserActionTests, StateChangesTellEveryHostOnceInOrder)
{
    std::vector<std::string> log;
    RecordingHost first(log, "1"), second(log, "2");
    UserAction action(String(u"Act"), true, 0);
    action.AddHost(&first);
    // The null sits between two real hosts: the logs below must hold exactly two entries in the
    // order of adding, so a null entry may neither be called nor stop the round.
    action.AddHost(nullptr);
    action.AddHost(&second);
    action.SetEnabled(true);
    EXPECT_TRUE(log.empty()) << "an unchanged state tells nobody";
    action.SetEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"1:Act-e-c", "2:Act-e-c"}));
    log.clear();
    // The action was already disabled, so this call changes nothing a host is told about.
    action.SetState(true, false);
    EXPECT_TRUE(action.IsVisible());
    EXPECT_TRUE(log.empty());
    action.SetChecked(true);
    EXPECT_EQ(log, (std::vector<std::string>{"1:Act-e+c", "2:Act-e+c"}));
}

TEST(UserActionTests, ShortcutTexts)
{
    struct Case
    {
        std::uint16_t code;
        const char16_t* text;
    };
    // The case of a letter decides about Shift: 's' gives Ctrl+S and 'S' gives Ctrl+Shift+S.
    // Function keys count up from 128, so 139 is 128 + 11 and gives F12. Code 127 is the neighbour
    // just below that range, and 0 means no shortcut and an empty text.
    const Case cases[] = {
        {0, u""},      {8, u"Backspace"}, {13, u"Return"},        {27, u"Escape"},  {127, u"Del"},   {128, u"F1"},
        {139, u"F12"}, {'s', u"Ctrl+S"},  {'S', u"Ctrl+Shift+S"}, {'1', u"Ctrl+1"}, {'+', u"Ctrl++"}};
    for (const Case& c : cases)
    {
        UserAction action(String(u"A"), true, c.code);
        EXPECT_EQ(action.GetShortcutText().ToUtf8String(), String(c.text).ToUtf8String()) << c.code;
    }
}

TEST(MenuTests, ItemsShowNameShortcutAndStateAndFollowTheirActions)
{
    // The actions are declared before the menu, so the menu is destroyed first and can still take
    // itself off their host lists.
    UserAction plain(String(u"Plain"), true, 0);
    UserAction save(String(u"Save"), true, 's');
    UserAction greyChecked(String(u"Grey"), false, 0);
    // Checked before the action joins the menu: the item has to take over the state when it is
    // added, with no later notification to help.
    greyChecked.SetChecked(true);
    Menu menu(true);
    ASSERT_TRUE(menu.AddAction(&plain));
    ASSERT_TRUE(menu.AddAction(&save));
    ASSERT_TRUE(menu.AddSeparator());
    ASSERT_TRUE(menu.AddAction(&greyChecked));
    EXPECT_EQ(ItemAt(menu, 0).text, "Plain");
    EXPECT_EQ(ItemAt(menu, 1).text, "Save\tCtrl+S");
    EXPECT_TRUE(ItemAt(menu, 2).separator);
    // Separators count as positions: Plain is 0, Save 1, the separator 2 and this item 3.
    EXPECT_EQ(ItemAt(menu, 3).state, Native::MenuItemStates::Disabled | Native::MenuItemStates::Checked);
    // The native item carries the address of its action, which leads from an item back to the
    // UserAction.
    EXPECT_EQ(ItemAt(menu, 1).data, reinterpret_cast<std::uintptr_t>(&save));

    // This change comes after the item was added, so it can reach the native menu only through the
    // notification.
    save.SetEnabled(false);
    EXPECT_EQ(ItemAt(menu, 1).state & Native::MenuItemStates::Grayed, Native::MenuItemStates::Grayed);

    // During an update the items keep their states; the end of the update shows the final ones.
    menu.BeginUpdate();
    // BeginUpdate itself has disabled plain. Whatever should be usable afterwards must be enabled
    // again before EndUpdate; save is not, and ends up grayed.
    EXPECT_FALSE(plain.IsEnabled());
    EXPECT_TRUE(greyChecked.IsChecked()) << "checked states are left as they are";
    EXPECT_EQ(ItemAt(menu, 0).state & Native::MenuItemStates::Grayed, 0u);
    plain.SetEnabled(true);
    plain.SetChecked(true);
    // The action is enabled and checked by now, yet the item still has neither flag: notifications
    // during the update do not touch the native menu.
    EXPECT_EQ(ItemAt(menu, 0).state, 0u);
    menu.EndUpdate();
    EXPECT_EQ(ItemAt(menu, 0).state, Native::MenuItemStates::Checked);
    EXPECT_EQ(ItemAt(menu, 1).state & Native::MenuItemStates::Grayed, Native::MenuItemStates::Grayed);
}

TEST(MenuTests, ASubmenuTheMenuCannotKeepIsNeverHandedOut)
{
    // The menu's submenu list deletes a submenu it cannot add. Whichever allocation of the add fails, the add
    // gives the submenu it kept or nothing (or lets std::bad_alloc through): never a submenu already freed.
    for (std::uint64_t failing = 1;; ++failing)
    {
        // Round 1 fails the first allocation, round 2 the second, and so on until a round finishes
        // before its failure is due. Each round has a fresh menu, so a submenu kept earlier cannot
        // be counted again.
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        Menu menu(false);
        Menu* added = nullptr;
        bool threw = false;
        bool injected = false;
        {
            // The probe lives only around AddSubmenu, so neither making the menu nor the checks
            // below use up its count. Its result has to be read before the block ends.
            HeapProbe::Armed probe(failing);
            try
            {
                added = menu.AddSubmenu(String(u"Sub"));
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            injected = probe.Injected();
        }
        // No failure was injected, so the add ran through all its allocations. This is the
        // ordinary success case, and it ends the loop.
        if (!injected)
        {
            ASSERT_EQ(menu.GetSubmenus().Count(), 1u);
            EXPECT_EQ(added, menu.GetSubmenus().Head()->Item());
            break;
        }
        EXPECT_EQ(menu.GetSubmenus().Count(), 0u);
        // After a throw the pointer still has its initial null, so the check says something only
        // when the add returned.
        if (!threw)
        {
            EXPECT_EQ(added, nullptr);
        }
    }
}

TEST(MenuTests, ADestroyedMenuLeavesNoHostEntryBehind)
{
    std::vector<std::string> log;
    RecordingHost other(log, "other");
    UserAction action(String(u"Act"), true, 0);
    {
        // The block destroys the menu and with it the submenu, while the action lives on. The
        // submenu is the host here, so the clean-up must also reach menus below the destroyed one.
        Menu menu(false);
        Menu* submenu = menu.AddSubmenu(String(u"Sub"));
        ASSERT_NE(submenu, nullptr);
        ASSERT_TRUE(submenu->AddAction(&action));
        action.AddHost(&other);
        ASSERT_EQ(action.GetHosts().Count(), 2u);
    }
    EXPECT_EQ(action.GetHosts().Count(), 1u);
    // A host entry left behind would be called through a pointer to a destroyed menu at this
    // point.
    action.SetEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"other:Act-e-c"}));
}

namespace
{
// Stands in for an application window: it enables a chosen set of actions on each update and notes
// the names of the actions dispatched to it.
class ActionWindow : public Window
{
public:
    std::vector<std::string> done;
    // Plain pointers that the window does not own. An action missing from this list is not enabled
    // by the update.
    std::vector<UserAction*> enabled;
    void UpdateUserActions(WindowHandle& window, Window* menuOwner) override
    {
        for (UserAction* action : enabled)
            action->SetEnabled(true);
        Window::UpdateUserActions(window, menuOwner);
    }
    bool OnUserAction(UserAction& action) override
    {
        done.push_back(action.GetName().ToUtf8String());
        return true;
    }
    void OnPaint(WindowHandle&, PaintContext& context) override
    {
        // White gives the picture test a client colour it can name exactly.
        context.deviceContext->FillRect(Native::GetClientRect(handle), 0xFFFFFF);
    }
};

// Gives a one-pixel rectangle whose left and top are the middle point, which callers use as the
// pointer position: {10, 20, 30, 40} becomes {20, 30, 21, 31}.
Native::Rect Centre(const Native::Rect& rect)
{
    int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    return Native::Rect{x, y, x + 1, y + 1};
}
} // namespace

TEST(MenuTests, APopupReturnsTheChosenActionAlsoFromASubmenu)
{
    auto* owner = new ActionWindow();
    ASSERT_TRUE(owner->Create(WindowHandle(), String(u"Owner"), 0, 100, 100, 300, 200));
    Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
    Pump();

    Menu empty(true);
    int hookCalls = 0;
    // Counts the call and answers false in one expression, as the count cannot be below zero.
    Native::SetMenuIdleHook([&](const std::vector<Native::WindowHandle>&) { return ++hookCalls < 0; });
    EXPECT_EQ(empty.ShowPopup(WindowHandle(owner->handle), 150, 150), nullptr);
    EXPECT_EQ(hookCalls, 0) << "an empty menu shows nothing";

    UserAction first(String(u"First"), true, 0), inner(String(u"Inner"), true, 0);
    Menu popup(true);
    popup.AddAction(&first);
    popup.AddSubmenu(String(u"More"))->AddAction(&inner);
    // No real depth is negative, so a value of 1 afterwards proves that the hook ran inside the
    // popup's loop.
    std::int32_t depthSeen = -1;
    int step = 0;
    // ShowPopup does not return until the menu closes, so input has to come from here. Each call
    // does one step only, which lets the menu handle the mouse move and open the submenu before
    // the next step looks for it.
    Native::SetMenuIdleHook([&](const std::vector<Native::WindowHandle>& open) {
        depthSeen = ModalDepth.load();
        Native::Rect item;
        switch (step++)
        {
        case 0: // hover over "More": its submenu opens
            item = Centre(Native::GetMenuItemRect(open.at(0), 1));
            Native::Input::MouseMove(item.left, item.top);
            return true;
        case 1:
            // Without an open submenu there is no second window to click in, and open.at(1) would
            // throw.
            if (open.size() != 2)
                return false;
            item = Centre(Native::GetMenuItemRect(open.at(1), 0));
            Native::Input::MouseMove(item.left, item.top);
            Native::Input::Click(item.left, item.top);
            return true;
        default:
            return false;
        }
    });
    // The end count keeps growing over the life of the process, so only the difference is
    // compared.
    std::int32_t ends = ModalEndCount.load();
    EXPECT_EQ(popup.ShowPopup(WindowHandle(owner->handle), 150, 150), &inner);
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(ModalDepth.load(), 0);
    EXPECT_EQ(ModalEndCount.load(), ends + 1);
    EXPECT_TRUE(Native::GetOpenMenuWindows().empty());
    EXPECT_NE(first.GetCommandIdentifier(), inner.GetCommandIdentifier());

    // Escape cancels.
    Native::SetMenuIdleHook([&](const std::vector<Native::WindowHandle>&) {
        Native::Input::Key(Native::Keys::Escape);
        return true;
    });
    // The same popup is shown a second time, and cancelling gives null just as the empty menu did.
    EXPECT_EQ(popup.ShowPopup(WindowHandle(owner->handle), 150, 150), nullptr);
    Native::SetMenuIdleHook(nullptr);
    owner->Destroy();
}

TEST(MenuTests, AWindowWithAMenuBarAndAnOpenPopupLooksAsExpected)
{
    UserAction open(String(u"Open"), true, 'o');
    UserAction copy(String(u"Copy"), true, 'c');
    UserAction paste(String(u"Paste"), true, 'v');
    UserAction selectAll(String(u"Select All"), true, 'a');
    Menu bar(false);
    bar.AddSubmenu(String(u"File"))->AddAction(&open);
    Menu* edit = bar.AddSubmenu(String(u"Edit"));
    edit->AddAction(&copy);
    edit->AddAction(&paste);
    edit->AddSeparator();
    edit->AddAction(&selectAll);

    auto* window = new ActionWindow();
    window->enabled = {&open, &copy, &selectAll}; // paste stays grey
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Menus"), 0, 40, 40, 360, 240));
    window->SetMenu(&bar);
    Native::ShowWindow(window->handle, Native::ShowCommands::Show);
    Pump();
    copy.SetChecked(true);
    // Paste was created enabled. That it is disabled now shows that the window has already run an
    // update, in which only the listed actions were enabled again.
    ASSERT_FALSE(paste.IsEnabled());

    Native::Rect windowRect = Native::GetWindowRect(window->handle);
    Native::Rect editItem = Native::GetMenuBarItemRect(window->handle, 1);
    ASSERT_FALSE(editItem.IsEmpty());
    Core::Types::Ref<Core::Imaging::Image> shot;
    Native::Rect area;
    Native::Rect popupRect, copyRect, pasteRect, allRect;
    int step = 0;
    Native::SetMenuIdleHook([&](const std::vector<Native::WindowHandle>& open) {
        // The step counter moves only when exactly one menu window is open, so the picture cannot
        // be taken too early.
        if (open.size() != 1)
            return false;
        // The first call takes the picture before it moves the pointer, so no item is highlighted
        // in it. The click waits for the next call.
        if (step++ == 0)
        {
            popupRect = Native::GetWindowRect(open[0]);
            copyRect = Native::GetMenuItemRect(open[0], 0);
            pasteRect = Native::GetMenuItemRect(open[0], 1);
            allRect = Native::GetMenuItemRect(open[0], 3);
            // The popup may reach beyond the window, so the picture covers both. Its top left
            // corner is the origin for the probes below.
            area = Platform::Paint::Union(windowRect, popupRect);
            shot = CaptureScreenImage(area.left, area.top, area.Width(), area.Height());
            Native::Rect target = Centre(allRect);
            Native::Input::MouseMove(target.left, target.top);
            return true;
        }
        Native::Rect target = Centre(allRect);
        Native::Input::Click(target.left, target.top);
        return true;
    });
    Native::Rect target = Centre(editItem);
    Native::Input::Click(target.left, target.top);
    // Handles the click and stays in the menu's loop until the hook has chosen an item, so the
    // dispatch is complete when it returns.
    Pump();
    Native::SetMenuIdleHook(nullptr);
    EXPECT_EQ(window->done, (std::vector<std::string>{"Select All"})) << "the chosen item's action is dispatched";

    ASSERT_TRUE(shot);
    // Written as a PNG file and read back: the probes look at what the file holds.
    const String path(u"MenuTests-window-with-popup.png");
    ASSERT_TRUE(shot->Save(path));
    Core::Types::Ref<Core::Imaging::Image> picture(Core::Imaging::Image::Load(path, false, false));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->GetWidth(), static_cast<std::uint32_t>(area.Width()));
    ASSERT_EQ(picture->GetHeight(), static_cast<std::uint32_t>(area.Height()));
    // Takes screen coordinates: with area.left at 40, screen column 45 is picture column 5. The
    // mask drops the alpha byte so that colours compare as plain RGB.
    auto at = [&](int x, int y) -> std::uint32_t {
        x -= area.left;
        y -= area.top;
        if (x < 0 || y < 0 || x >= area.Width() || y >= area.Height())
            return 0xFF00FF; // outside: a colour no probe expects
        return picture->GetPixels()[static_cast<std::size_t>(y) * area.Width() + x] & 0xFFFFFF;
    };
    using Platform::Paint::GetSystemColor;
    using Platform::Paint::SystemColor;
    EXPECT_EQ(popupRect.top, editItem.bottom) << "the popup opens below its bar item";
    EXPECT_EQ(popupRect.left, editItem.left);
    EXPECT_EQ(at(editItem.left + 1, editItem.top + 1), GetSystemColor(SystemColor::Highlight)) << "open bar item";
    EXPECT_EQ(at(popupRect.left, popupRect.top + 5), GetSystemColor(SystemColor::ButtonShadow)) << "popup border";
    EXPECT_EQ(at(popupRect.left + 2, popupRect.top + 2), GetSystemColor(SystemColor::Menu));
    // The client area below the popup's right edge is white as painted.
    Native::Rect client = Native::GetClientRect(window->handle);
    int cx = client.right - 5, cy = client.bottom - 5;
    // Converts cx and cy in place, because the client rectangle is relative to the window and the
    // probe wants screen coordinates.
    Native::ClientToScreen(window->handle, cx, cy);
    EXPECT_EQ(at(cx, cy), 0xFFFFFFu);

    // Copy: a dark check mark in its gutter; Paste: grey text only; no item is lit before the pointer moves.
    auto darkest = [&](const Native::Rect& rect, int left, int right) {
        std::uint32_t best = 0xFFFFFF;
        int bestSum = 3 * 255;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left + left; x < rect.left + right; ++x)
            {
                std::uint32_t c = at(x, y);
                int sum = int(c & 0xFF) + int((c >> 8) & 0xFF) + int(c >> 16);
                if (sum < bestSum)
                    best = c, bestSum = sum;
            }
        return best;
    };
    EXPECT_TRUE(Near(darkest(copyRect, 0, 26), 0x000000, 40)) << "check mark";
    // An exact match means that no pixel in the gutter is darker than the menu background.
    EXPECT_EQ(darkest(pasteRect, 0, 26), GetSystemColor(SystemColor::Menu)) << "no check mark on Paste";
    // Starts to the right of the check mark gutter. The darkest ink must be near the grey text
    // colour, so a single black stroke would fail the test.
    std::uint32_t pasteInk = darkest(pasteRect, 28, copyRect.Width() - 28);
    EXPECT_TRUE(Near(pasteInk, GetSystemColor(SystemColor::GrayText), 24)) << std::hex << pasteInk;
    EXPECT_TRUE(Near(darkest(copyRect, 28, 60), 0x000000, 40)) << "enabled text is black";
    EXPECT_EQ(at(allRect.left + 1, allRect.top + 1), GetSystemColor(SystemColor::Menu));
    // The shortcut text is right-aligned: ink near the right end of the Copy item.
    EXPECT_TRUE(Near(darkest(copyRect, copyRect.Width() - 70, copyRect.Width() - 20), 0x000000, 40));

    // The bar is a local object, so the window lets go of it while both still exist.
    window->SetMenu(nullptr);
    window->Destroy();
}
