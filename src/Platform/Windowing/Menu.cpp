/*
 * Keeps menus as records behind numeric handles, lays out and draws their popups and menu bars,
 * and tracks the user's choice in a nested message loop. Layout is computed afresh from the menu's
 * items and the DPI whenever a popup is opened, painted or hit tested, so drawing and mouse
 * handling agree without a cached geometry. A tracking call opens the first popup, then Run takes
 * messages off the queue, turns mouse and key events into opening, closing and highlighting, and
 * leaves the result in the tracker. The caller reports that result once Run has closed the popups.
 * Menu records, popup states and the list of open popups are shared and guarded by one recursive
 * lock.
 */
#include "Platform/Windowing/Menu.h"

#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/WindowTable.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace Platform::Windowing
{
using namespace Detail;

namespace
{
struct MenuData
{
    bool popup = false;
    std::uint32_t style = 0;
    // The index in this vector is the position that callers pass around. Separators count too, so
    // layouts keep an entry for them.
    std::vector<MenuItem> items;
};

// Menus share the window table's lock: menu and window state are read together while drawing.
struct Menus
{
    // The mutex has to be recursive: functions that hold it call others that take it again, as
    // SetMenu does with IsMenu, and DestroyMenu with itself.
    std::recursive_mutex& mutex = GetTable().mutex;
    std::map<MenuHandle, MenuData> menus;
    // The counter rises with each menu made and does not go back, so a stale handle fails its
    // lookup instead of reaching a newer menu.
    MenuHandle next = 1;
    MenuIdleHook hook;
    // Open popup windows in the order they were opened, so the innermost submenu is last.
    std::vector<WindowHandle> open;
};

Menus& GetMenus()
{
    static Menus menus;
    return menus;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Returns a pointer into the map, or null for an unknown handle. Hold the lock for as long as the
// pointer is used: adding menus leaves it valid, but DestroyMenu frees what it points to.
MenuData* FindMenu(MenuHandle menu)
{
    auto& menus = GetMenus().menus;
    auto found = menus.find(menu);
    return found == menus.end() ? nullptr : &found->second;
}

// Converts a length given for 96 DPI and rounds to the nearest pixel, halves away from zero: 22 at
// 144 DPI gives 33, and 9 at 120 DPI gives 11.25, so 11.
int Scaled(int value, unsigned dpi)
{
    return static_cast<int>(std::lround(value * double(dpi) / 96.0));
}

// An item's text holds label and shortcut separated by the first tab: "Open\tCtrl+O" gives "Open"
// here and "Ctrl+O" from ShortcutOf. Text without a tab is all label.
std::string LabelOf(const std::string& text)
{
    auto tab = text.find('\t');
    return tab == std::string::npos ? text : text.substr(0, tab);
}

std::string ShortcutOf(const std::string& text)
{
    auto tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// The menu font for a DPI, made once per thread and DPI.
Paint::FontHandle MenuFont(unsigned dpi)
{
    thread_local std::map<unsigned, Paint::FontHandle> fonts;
    // The lookup adds an empty handle for a new DPI, which the next lines fill. If creation yields
    // an empty handle, the next call tries again.
    auto& font = fonts[dpi];
    if (!font)
        font = Paint::Font::Create("Segoe UI", -Scaled(12, dpi), 400);
    return font;
}

// Popup geometry: a one-pixel border, 2 pixels of padding, items of 22 pixels and separators of 9.
struct PopupLayout
{
    int width = 0;
    int height = 0;
    std::vector<Rect> items; // relative to the popup window
};

// Stacks the items from top to bottom and makes the popup as wide as its widest item. The margin
// of 3 pixels on each side is not scaled. At 96 DPI, one item and one separator take y from 3 to
// 25 to 34, so the height is 37, and the width is at least 120 + 6 = 126.
PopupLayout LayoutPopup(const MenuData& data, unsigned dpi)
{
    PopupLayout layout;
    auto font = MenuFont(dpi);
    int widest = Scaled(120, dpi);
    int y = 3;
    for (const MenuItem& item : data.items)
    {
        int height = item.separator ? Scaled(9, dpi) : Scaled(22, dpi);
        // The right edge is not known until each item has been measured, so it stays 0 here and is
        // filled in by the last loop.
        layout.items.push_back(Rect{3, y, 0, y + height});
        y += height;
        if (!item.separator)
        {
            // The left 28 pixels hold the tick and the right 28 the submenu arrow. Both are
            // reserved for every item with text, so labels line up whether or not an item uses
            // them.
            int width = Scaled(28, dpi) + Paint::MeasureText(font, LabelOf(item.text)).width + Scaled(28, dpi);
            std::string shortcut = ShortcutOf(item.text);
            if (!shortcut.empty())
                width += Scaled(32, dpi) + Paint::MeasureText(font, shortcut).width;
            widest = std::max(widest, width);
        }
    }
    layout.width = widest + 6;
    layout.height = y + 3;
    for (Rect& rect : layout.items)
        rect.right = layout.width - 3;
    return layout;
}

void DrawCheck(Paint::Canvas& canvas, int x, int y, Paint::Rgb color, unsigned dpi)
{
    // A tick of two strokes, two pixels thick.
    int s = Scaled(1, dpi);
    // Each pass draws both strokes one pixel lower than the last, which gives the thickness: 2
    // passes at 96 DPI and 4 at 192.
    for (int i = 0; i < 2 * s; ++i)
    {
        canvas.Line(x, y + Scaled(4, dpi) + i, x + Scaled(3, dpi), y + Scaled(7, dpi) + i, color);
        canvas.Line(x + Scaled(3, dpi), y + Scaled(7, dpi) + i, x + Scaled(9, dpi), y + i, color);
    }
}

// Paints the whole popup from scratch. The highlighted index refers to the menu's items, and -1
// matches none of them.
void DrawPopup(Paint::Canvas& canvas, const MenuData& data, int highlighted, unsigned dpi)
{
    PopupLayout layout = LayoutPopup(data, dpi);
    Rect all{0, 0, layout.width, layout.height};
    canvas.FillRect(all, Paint::SystemColor::Menu);
    canvas.FrameRect(all, Paint::GetSystemColor(Paint::SystemColor::ButtonShadow));
    canvas.SelectFont(MenuFont(dpi));
    for (std::size_t i = 0; i < data.items.size(); ++i)
    {
        const MenuItem& item = data.items[i];
        Rect rect = layout.items[i];
        if (item.separator)
        {
            int middle = (rect.top + rect.bottom) / 2;
            canvas.Line(rect.left + Scaled(28, dpi), middle, rect.right - 2, middle,
                        Paint::GetSystemColor(Paint::SystemColor::ButtonShadow));
            continue;
        }
        bool grayed = (item.state & MenuItemStates::Grayed) != 0;
        // The highlight can rest on a grayed item, since the arrow keys and the mouse do not skip
        // those. It is then drawn without the highlight colour.
        bool lit = static_cast<int>(i) == highlighted && !grayed;
        if (lit)
            canvas.FillRect(rect, Paint::SystemColor::Highlight);
        Paint::Rgb text = grayed ? Paint::GetSystemColor(Paint::SystemColor::GrayText)
                          : lit  ? Paint::GetSystemColor(Paint::SystemColor::HighlightText)
                                 : Paint::GetSystemColor(Paint::SystemColor::MenuText);
        canvas.SetTextColor(text);
        if (item.state & MenuItemStates::Checked)
            DrawCheck(canvas, rect.left + Scaled(9, dpi), rect.top + Scaled(7, dpi), text, dpi);
        // Label and shortcut share this rectangle between the two side columns, one drawn from the
        // left and the other from the right. LayoutPopup left a gap of 32 pixels between them at
        // 96 DPI.
        Rect label{rect.left + Scaled(28, dpi), rect.top, rect.right - Scaled(28, dpi), rect.bottom};
        canvas.DrawText(LabelOf(item.text), label, Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter);
        std::string shortcut = ShortcutOf(item.text);
        if (!shortcut.empty())
            canvas.DrawText(shortcut, label,
                            Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter | Paint::TextFlags::Right |
                                Paint::TextFlags::NoPrefix);
        if (item.submenu != NoMenu)
        {
            int cx = rect.right - Scaled(12, dpi), cy = (rect.top + rect.bottom) / 2;
            // Builds a solid arrow pointing right from vertical lines that shrink by a pixel at
            // both ends. At 96 DPI the first runs from cy - 4 to cy + 5 and the fifth from cy to
            // cy + 1; without the + 1 that last one would have no length.
            for (int d = 0; d <= Scaled(4, dpi); ++d)
                canvas.Line(cx + d, cy - Scaled(4, dpi) + d, cx + d, cy + Scaled(4, dpi) - d + 1, text);
        }
    }
}

// The popup windows of the layer: their user data is the menu, their highlighted item is kept by the tracker.
struct PopupState
{
    MenuHandle menu = NoMenu;
    // Index of the highlighted item, or -1 for none.
    int highlighted = -1;
};

// The state of each popup by its window. Like the menus, it may be touched only with the lock
// held.
std::map<WindowHandle, PopupState>& Popups()
{
    static std::map<WindowHandle, PopupState> popups;
    return popups;
}

std::intptr_t PopupProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Messages::Paint)
    {
        auto canvas = BeginPaint(window);
        Lock lock(GetMenus().mutex);
        auto& state = Popups()[window];
        MenuData* data = FindMenu(state.menu);
        if (canvas && data)
            DrawPopup(*canvas, *data, state.highlighted, GetDpiForWindow(window));
        return 0;
    }
    // DrawPopup fills the entire popup itself, so the erase is answered as done and no background
    // is painted first.
    if (message == Messages::EraseBackground)
        return 1;
    return DefWindowProc(window, message, wParam, lParam);
}

const char* PopupClass = "#32768";

// Opens a popup at a screen point and moves it to fit the work area of the monitor there. Returns
// NoWindow if the menu is gone or no window could be made. Otherwise the caller has to close it
// with ClosePopup, which also drops its state.
WindowHandle OpenPopup(MenuHandle menu, int x, int y, WindowHandle owner, int alternativeX)
{
    if (!IsClassRegistered(PopupClass))
    {
        WindowClass windowClass;
        windowClass.name = PopupClass;
        windowClass.procedure = PopupProcedure;
        windowClass.background = Paint::SystemColor::Menu;
        RegisterClass(windowClass);
    }
    Monitor monitor = MonitorFromPoint(x, y);
    PopupLayout layout;
    {
        Lock lock(GetMenus().mutex);
        MenuData* data = FindMenu(menu);
        if (!data)
            return NoWindow;
        // Measured with the monitor's DPI, because there is no window yet to ask.
        layout = LayoutPopup(*data, monitor.dpi);
    }
    Rect work = monitor.workArea;
    // On overflow at the right, the popup ends at alternativeX, or at the work area's edge if that
    // is negative. With a right edge of 1920 and a width of 200, x = 1900 becomes 1500 for an
    // alternative of 1700, and 1720 for -1.
    if (x + layout.width > work.right)
        x = alternativeX >= 0 ? alternativeX - layout.width : work.right - layout.width;
    if (y + layout.height > work.bottom)
        y = work.bottom - layout.height;
    // Applied after the shifts to the left and up, so that a popup larger than the work area still
    // shows its top left corner.
    x = std::max(x, work.left);
    y = std::max(y, work.top);
    WindowHandle window = CreateWindow(ExtendedStyles::TopMost, PopupClass, "", Styles::Popup, x, y, layout.width,
                                       layout.height, owner, 0, nullptr);
    if (window == NoWindow)
        return NoWindow;
    {
        Lock lock(GetMenus().mutex);
        // The state must be there before the window is shown, since painting finds the menu
        // through it.
        Popups()[window] = PopupState{menu, -1};
        GetMenus().open.push_back(window);
    }
    // Shown without activation, so the owner stays the active window while the menu is open.
    ShowWindow(window, ShowCommands::ShowNoActivate);
    return window;
}

void ClosePopup(WindowHandle window)
{
    {
        Lock lock(GetMenus().mutex);
        // The popup leaves both lists before its keys are posted again below, so
        // GetOpenMenuWindows no longer names it as the innermost menu at that point.
        Popups().erase(window);
        std::erase(GetMenus().open, window);
        // Keys typed while the popup was the innermost menu and not handled yet (a quick second Escape) would go
        // with its window: they go on, in their order, to the window that takes the keys now, the menu it was
        // opened from or, once the last menu is closed, the focus. Under the table's lock, so that no key is
        // queued for the popup meanwhile.
        if (auto entry = Find(window))
            for (const Message& withdrawn : entry->queue->Withdraw(window, Messages::KeyDown, Messages::Char))
                if (std::optional<KeyEvent> key = KeyEvent::Decode(withdrawn))
                    PostKeyInput(*key);
    }
    DestroyWindow(window);
}

// Does nothing if the item is already highlighted, which spares a repaint for each mouse move
// within one item.
void SetHighlight(WindowHandle window, int item)
{
    Lock lock(GetMenus().mutex);
    auto found = Popups().find(window);
    if (found == Popups().end() || found->second.highlighted == item)
        return;
    found->second.highlighted = item;
    InvalidateRect(window, nullptr, false);
}

// Finds the item under a screen point by laying the menu out again, as painting does. Returns -1
// on the border or for an unknown popup. Separators and grayed items are returned like others;
// Choose is what turns them down.
int ItemAt(WindowHandle window, int screenX, int screenY)
{
    Rect rect = GetWindowRect(window);
    Lock lock(GetMenus().mutex);
    auto found = Popups().find(window);
    if (found == Popups().end())
        return -1;
    MenuData* data = FindMenu(found->second.menu);
    if (!data)
        return -1;
    PopupLayout layout = LayoutPopup(*data, GetDpiForWindow(window));
    for (std::size_t i = 0; i < layout.items.size(); ++i)
        if (layout.items[i].Contains(screenX - rect.left, screenY - rect.top))
            return static_cast<int>(i);
    return -1;
}

bool ItemOf(MenuHandle menu, int position, MenuItem& item)
{
    return GetMenuItem(menu, position, item);
}

// Tracks open menus until a choice or a cancel. Levels are the open popups, outermost first.
class Tracker
{
public:
    Tracker(WindowHandle owner, unsigned flags, WindowHandle bar) : owner(owner), flags(flags), bar(bar) {}

    struct Level
    {
        MenuHandle menu;
        WindowHandle window;
    };
    // The last level is the innermost popup and the one that Key works on.
    std::vector<Level> levels;
    WindowHandle owner;
    unsigned flags;
    WindowHandle bar; // a window whose menu bar is being tracked, or none
    // The bar item now open, or -1. A press on the same item closes the menu, while a press or
    // move onto another one switches to it.
    int barItem = -1;
    // Ends Run. If chosen is still false by then, the menu was cancelled.
    bool done = false;
    bool chosen = false;
    MenuHandle chosenMenu = NoMenu;
    int chosenPosition = -1;
    std::uint32_t chosenId = 0;

    // A popup that cannot be opened adds no level. Without a menu bar, Run then finds no levels
    // and returns at once.
    void Open(MenuHandle menu, int x, int y, int alternativeX)
    {
        WindowHandle window = OpenPopup(menu, x, y, owner, alternativeX);
        if (window != NoWindow)
            levels.push_back(Level{menu, window});
    }
    // Closes the given level and all deeper ones, innermost first: CloseFrom(0) closes everything,
    // and CloseFrom(level + 1) only the submenus of a level.
    void CloseFrom(std::size_t level)
    {
        while (levels.size() > level)
        {
            ClosePopup(levels.back().window);
            levels.pop_back();
        }
    }
    // Switches the bar to another item: closes the popups of the old one, records the new one for
    // DrawMenuBar, and opens its submenu. An item without a submenu is chosen straight away; if
    // Choose turns it down, tracking goes on with no popup open.
    void OpenBarItem(int item)
    {
        CloseFrom(0);
        barItem = item;
        MenuHandle barMenu = GetMenu(bar);
        MenuItem entry;
        if (auto e = Find(bar))
        {
            std::lock_guard lock(GetTable().mutex);
            e->openMenuBarItem = item;
        }
        InvalidateRect(bar, nullptr, false);
        if (ItemOf(barMenu, item, entry) && entry.submenu != NoMenu)
        {
            Rect rect = GetMenuBarItemRect(bar, item);
            // With -1 as the alternative, a popup that would pass the right edge is pushed back to
            // the edge instead of flipping to the other side.
            Open(entry.submenu, rect.left, rect.bottom, -1);
        }
        else
            Choose(barMenu, item);
    }
    // Records the choice and ends tracking. Separators, grayed items and items with a submenu are
    // turned down and leave done false, which Mouse and Key take as the cue to try the submenu.
    void Choose(MenuHandle menu, int position)
    {
        MenuItem item;
        if (!ItemOf(menu, position, item) || item.separator || (item.state & MenuItemStates::Grayed))
            return;
        if (item.submenu != NoMenu)
            return;
        // The result is copied here because Run closes the popups before the caller reads it.
        chosen = true;
        chosenMenu = menu;
        chosenPosition = position;
        chosenId = item.id;
        done = true;
    }
    // The level whose window contains the screen point, or -1.
    int LevelAt(int x, int y)
    {
        // Searched from the innermost level outwards, since a submenu overlaps its parent and lies
        // on top of it.
        for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i)
            if (GetWindowRect(levels[i].window).Contains(x, y))
                return i;
        return -1;
    }
    void OpenSubmenuOf(std::size_t level, int position)
    {
        MenuItem item;
        if (!ItemOf(levels[level].menu, position, item) || item.submenu == NoMenu ||
            (item.state & MenuItemStates::Grayed))
            return;
        Rect popup = GetWindowRect(levels[level].window);
        Rect rect = GetMenuItemRect(levels[level].window, position);
        // The submenu overlaps its parent by 3 pixels, and starts 3 higher so that its first item
        // lines up with the parent item. For a parent from 800 to 1000 it starts at 997; if there
        // is no room, it ends at 803 on the left side instead.
        Open(item.submenu, popup.right - 3, rect.top - 3, popup.left + 3);
    }
    // A mouse event for a window of this thread; non-client presses carry the screen point already.
    void Mouse(WindowHandle window, const MouseEvent& mouse)
    {
        int x = mouse.x, y = mouse.y;
        if (!mouse.nonClient)
            ClientToScreen(window, x, y);
        int level = LevelAt(x, y);
        int barHit = -1;
        if (bar != NoWindow)
        {
            Rect barRect = GetWindowRect(bar);
            if (auto e = Find(bar))
            {
                std::lock_guard lock(GetTable().mutex);
                // The bar lies outside the client area, so the point is taken relative to the
                // window's corner.
                barHit = MenuBarItemAt(*e, GetDpiForWindow(bar), x - barRect.left, y - barRect.top);
            }
        }
        switch (mouse.kind)
        {
        case MouseEvent::Kind::Move:
            if (level >= 0)
            {
                int item = ItemAt(levels[level].window, x, y);
                int previous = -1;
                {
                    // The old highlight must be read before SetHighlight replaces it. Submenus are
                    // closed and opened only when the item changes; otherwise each move within an
                    // item would open its submenu anew.
                    Lock lock(GetMenus().mutex);
                    previous = Popups()[levels[level].window].highlighted;
                }
                SetHighlight(levels[level].window, item);
                if (item != previous)
                {
                    // Deeper levels belonged to the item highlighted before. Going back from a
                    // submenu to the item that opened it changes nothing, so the submenu stays.
                    CloseFrom(level + 1);
                    if (item >= 0)
                        OpenSubmenuOf(level, item);
                }
            }
            else if (barHit >= 0 && barHit != barItem)
                OpenBarItem(barHit);
            break;
        case MouseEvent::Kind::Down:
        case MouseEvent::Kind::DoubleClick:
            // Any press, but only the left button's double click.
            if (mouse.kind == MouseEvent::Kind::DoubleClick && mouse.button != MouseButton::Left)
                break;
            // A press inside a popup does nothing, as the choice is made on release. A press
            // outside both the popups and the bar cancels.
            if (level < 0)
            {
                if (barHit >= 0 && barHit == barItem)
                    done = true; // a click on the open bar item closes it
                else if (barHit >= 0)
                    OpenBarItem(barHit);
                else
                    done = true;
            }
            break;
        case MouseEvent::Kind::Up:
            if (mouse.button == MouseButton::Middle)
                break;
            // The right button chooses only if the caller allowed it or a menu bar is being
            // tracked.
            if (mouse.button == MouseButton::Right && !(flags & TrackFlags::RightButton) && bar == NoWindow)
                break;
            if (level >= 0)
            {
                int item = ItemAt(levels[level].window, x, y);
                if (item >= 0)
                {
                    Choose(levels[level].menu, item);
                    if (!done)
                        OpenSubmenuOf(level, item);
                }
            }
            break;
        default:
            break;
        }
    }
    void Key(const KeyEvent& key)
    {
        // With no popup open, which happens on a bar item without a submenu, Escape is the only
        // key that has an effect.
        if (key.kind != KeyEvent::Kind::Down || levels.empty())
        {
            if (key.kind == KeyEvent::Kind::Down && key.key == Keys::Escape)
                done = true;
            return;
        }
        // CloseFrom and Open change the vector and can leave this reference dangling, so use it
        // only before calling them.
        Level& level = levels.back();
        int highlighted;
        int count = GetMenuItemCount(level.menu);
        {
            Lock lock(GetMenus().mutex);
            highlighted = Popups()[level.window].highlighted;
        }
        switch (key.key)
        {
        case Keys::Escape:
            CloseFrom(levels.size() - 1);
            if (levels.empty())
                done = true;
            break;
        case Keys::Down:
        case Keys::Up: {
            int step = key.key == Keys::Down ? 1 : -1;
            // At most one full round, so a menu of nothing but separators cannot loop forever. A
            // count of 0 or -1 skips the loop and with it the division by count.
            for (int n = 0; n < count; ++n)
            {
                // Steps with wrap-around; adding count keeps the value from going negative. With 3
                // items and none highlighted, Down gives (-1 + 1 + 3) % 3 = 0 and Up gives (0 - 1
                // + 3) % 3 = 2. Grayed items are stopped at, separators are passed over.
                highlighted = ((highlighted < 0 ? (step > 0 ? -1 : 0) : highlighted) + step + count) % count;
                MenuItem item;
                if (ItemOf(level.menu, highlighted, item) && !item.separator)
                    break;
            }
            SetHighlight(level.window, highlighted);
            break;
        }
        case Keys::Return:
        case Keys::Right:
            if (highlighted >= 0)
            {
                // Return chooses the item, or opens its submenu if it has one. Right only opens
                // submenus.
                if (key.key == Keys::Return)
                    Choose(level.menu, highlighted);
                if (!done)
                    OpenSubmenuOf(levels.size() - 1, highlighted);
            }
            break;
        case Keys::Left:
            // Left steps back out of a submenu but does not close the outermost popup; that takes
            // Escape.
            if (levels.size() > 1)
                CloseFrom(levels.size() - 1);
            break;
        default:
            break;
        }
    }
    // Blocks until a choice, a cancel or a quit message, handling the messages of the whole thread
    // meanwhile. With a menu bar it goes on even while no popup is open.
    void Run()
    {
        auto queue = MessageQueue::Current();
        while (!done && (!levels.empty() || bar != NoWindow))
        {
            Message message;
            if (PeekMessage(message, NoWindow, 0, 0, true))
            {
                if (message.message == Messages::Quit)
                {
                    // The quit message has been taken off the queue, so it is posted again for the
                    // loop outside, which would otherwise not see it.
                    PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                // The menu takes the mouse in client areas and a left press on a frame; the frame's other
                // messages are dispatched.
                std::optional<MouseEvent> mouse = MouseEvent::Decode(message);
                // Other events on a frame are treated as no mouse event at all, and so reach
                // DispatchMessage below.
                if (mouse && mouse->nonClient && !mouse->Pressed(MouseButton::Left))
                    mouse.reset();
                if (mouse)
                    Mouse(message.window, *mouse);
                else if (std::optional<KeyEvent> key = KeyEvent::Decode(message))
                    Key(*key);
                else
                {
                    // Paint and other messages still reach their windows, including the popups
                    // themselves, which are drawn this way.
                    TranslateMessage(message);
                    DispatchMessage(message);
                }
                continue;
            }
            MenuIdleHook hook;
            std::vector<WindowHandle> open;
            {
                // Hook and list are copied so that the hook runs without this lock and may open or
                // close menus or replace itself.
                Lock lock(GetMenus().mutex);
                hook = GetMenus().hook;
                open = GetMenus().open;
            }
            // With no message waiting, the hook gets its turn, and returning false cancels the
            // menu. Without a hook the thread sleeps on its queue; with neither, the loop ends
            // rather than spin.
            if (hook)
            {
                if (!hook(open))
                    done = true;
            }
            else if (queue)
                queue->Wait(-1);
            else
                break;
        }
        // Reached on each way out of the loop, so no popup outlives the tracking.
        CloseFrom(0);
        if (bar != NoWindow)
        {
            if (auto e = Find(bar))
            {
                std::lock_guard lock(GetTable().mutex);
                e->openMenuBarItem = -1;
            }
            InvalidateRect(bar, nullptr, false);
        }
    }
};
} // namespace

MenuHandle CreateMenu()
{
    Lock lock(GetMenus().mutex);
    MenuHandle handle = GetMenus().next++;
    GetMenus().menus[handle] = MenuData{false, 0, {}};
    return handle;
}

// Takes its handle from the same counter as CreateMenu, so the two kinds of menu do not collide.
MenuHandle CreatePopupMenu()
{
    Lock lock(GetMenus().mutex);
    MenuHandle handle = GetMenus().next++;
    GetMenus().menus[handle] = MenuData{true, 0, {}};
    return handle;
}

// Destroys the menu and, through recursion, its submenus at any depth. Items or windows elsewhere
// that still hold one of these handles keep it, and lookups through it then fail.
bool DestroyMenu(MenuHandle menu)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    if (!data)
        return false;
    // Collected first, because the items are freed together with the menu.
    std::vector<MenuHandle> submenus;
    for (const MenuItem& item : data->items)
        if (item.submenu != NoMenu)
            submenus.push_back(item.submenu);
    // Erased before the submenus are visited, so a submenu that is shared or leads back to this
    // menu is simply not found the second time, and the recursion ends.
    GetMenus().menus.erase(menu);
    for (MenuHandle submenu : submenus)
        DestroyMenu(submenu);
    return true;
}

bool IsMenu(MenuHandle menu)
{
    Lock lock(GetMenus().mutex);
    return FindMenu(menu) != nullptr;
}

// Inserts before the given position; a negative or too large one appends. With 3 items, 0 puts the
// item first, while -1 and 9 both put it last. A submenu has to exist already, otherwise nothing
// is added.
bool InsertMenuItem(MenuHandle menu, int position, const MenuItem& item)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    if (!data || (item.submenu != NoMenu && !FindMenu(item.submenu)))
        return false;
    if (position < 0 || position > static_cast<int>(data->items.size()))
        data->items.push_back(item);
    else
        data->items.insert(data->items.begin() + position, item);
    return true;
}

// Gives -1 for an unknown menu, to tell it from an empty one with 0.
int GetMenuItemCount(MenuHandle menu)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    return data ? static_cast<int>(data->items.size()) : -1;
}

// Copies the item out, so the caller can use it without the lock. On failure the caller's item is
// left as it was.
bool GetMenuItem(MenuHandle menu, int position, MenuItem& item)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return false;
    item = data->items[position];
    return true;
}

namespace
{
// Runs the change on the stored item while the lock is held, after checking menu and position. It
// does not repaint, so an open popup or a bar shows the change at its next paint.
template <typename Change> bool ChangeItem(MenuHandle menu, int position, Change change)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return false;
    change(data->items[position]);
    return true;
}
} // namespace

bool SetMenuItem(MenuHandle menu, int position, const MenuItem& item)
{
    return ChangeItem(menu, position, [&](MenuItem& target) { target = item; });
}

bool SetMenuItemId(MenuHandle menu, int position, std::uint32_t id)
{
    return ChangeItem(menu, position, [&](MenuItem& target) { target.id = id; });
}

bool EnableMenuItem(MenuHandle menu, int position, bool enable)
{
    return ChangeItem(menu, position, [&](MenuItem& target) {
        target.state = enable ? (target.state & ~MenuItemStates::Disabled) : (target.state | MenuItemStates::Disabled);
    });
}

bool CheckMenuItem(MenuHandle menu, int position, bool check)
{
    return ChangeItem(menu, position, [&](MenuItem& target) {
        target.state = check ? (target.state | MenuItemStates::Checked) : (target.state & ~MenuItemStates::Checked);
    });
}

// Leaves style untouched for an unknown menu; TrackMenuBar relies on this and sets its default
// beforehand.
bool GetMenuStyle(MenuHandle menu, std::uint32_t& style)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    if (!data)
        return false;
    style = data->style;
    return true;
}

bool SetMenuStyle(MenuHandle menu, std::uint32_t style)
{
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(menu);
    if (!data)
        return false;
    data->style = style;
    return true;
}

// Attaches a menu to a window, or removes it with NoMenu. Child windows and unknown menus are
// refused. The window is then repainted and told its size.
bool SetMenu(WindowHandle window, MenuHandle menu)
{
    Rect client;
    {
        std::lock_guard lock(GetTable().mutex);
        auto entry = Find(window);
        if (!entry || entry->IsChild() || (menu != NoMenu && !IsMenu(menu)))
            return false;
        entry->menu = menu;
        // Read after the new menu is stored, so the size sent below belongs to the new state.
        client = GetClientRect(window);
    }
    InvalidateRect(window, nullptr, true);
    // Sent after this function's lock is released, since the window's handler runs during the
    // call.
    SendMessage(window, Messages::Size, 0, MakePoint(client.Width(), client.Height()));
    return true;
}

MenuHandle GetMenu(WindowHandle window)
{
    std::lock_guard lock(GetTable().mutex);
    auto entry = Find(window);
    return entry ? entry->menu : NoMenu;
}

// Shows a popup menu and returns when it is closed. The result is 0 for a cancel or an empty menu.
// With ReturnCommand it is the chosen id, so an item with id 0 looks like a cancel; otherwise the
// id is posted to the owner and the result is 1.
int TrackPopupMenu(MenuHandle menu, unsigned flags, int x, int y, WindowHandle owner)
{
    if (!IsMenu(menu) || GetMenuItemCount(menu) <= 0)
        return 0;
    Tracker tracker(owner, flags, NoWindow);
    // With x as its own alternative, a popup that does not fit to the right of the point opens to
    // its left: at 1900 on a work area ending at 1920, a width of 200 gives 1700 to 1900.
    tracker.Open(menu, x, y, x);
    tracker.Run();
    if (!tracker.chosen)
        return 0;
    if (flags & TrackFlags::ReturnCommand)
        return static_cast<int>(tracker.chosenId);
    PostMessage(owner, Messages::Command, tracker.chosenId, 0);
    return 1;
}

std::vector<WindowHandle> GetOpenMenuWindows()
{
    Lock lock(GetMenus().mutex);
    return GetMenus().open;
}

// Run fetches the hook anew each time it is idle, so a change takes effect even while a menu is
// open.
void SetMenuIdleHook(MenuIdleHook hook)
{
    Lock lock(GetMenus().mutex);
    GetMenus().hook = std::move(hook);
}

// Gives an item's rectangle in screen coordinates, or an empty one if the window is not an open
// popup or the position is out of range.
Rect GetMenuItemRect(WindowHandle menuWindow, int position)
{
    Rect window = GetWindowRect(menuWindow);
    Lock lock(GetMenus().mutex);
    auto found = Popups().find(menuWindow);
    if (found == Popups().end())
        return Rect{};
    MenuData* data = FindMenu(found->second.menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return Rect{};
    Rect item = LayoutPopup(*data, GetDpiForWindow(menuWindow)).items[position];
    return Rect{item.left + window.left, item.top + window.top, item.right + window.left, item.bottom + window.top};
}

namespace
{
// Lays the bar's items out from left to right, relative to the window's corner. At 96 DPI a label
// 30 pixels wide takes 44, so from x = 8 it reaches 52, where the next begins. Items do not wrap
// at the bar's right end. Separators get a rectangle too, so the index stays the item's position.
std::vector<Rect> BarItems(const WindowEntry& entry, unsigned dpi)
{
    std::vector<Rect> items;
    Rect bar = MenuBarRect(entry, dpi);
    if (bar.IsEmpty())
        return items;
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(entry.menu);
    if (!data)
        return items;
    auto font = MenuFont(dpi);
    int x = bar.left;
    for (const MenuItem& item : data->items)
    {
        int width =
            item.separator ? Scaled(6, dpi) : Paint::MeasureText(font, LabelOf(item.text)).width + Scaled(14, dpi);
        // The bottom row is left out for the line that DrawMenuBar draws there.
        items.push_back(Rect{x, bar.top, x + width, bar.bottom - 1});
        x += width;
    }
    return items;
}
} // namespace

// Moves the rectangle from window to screen coordinates, where OpenBarItem places the popup. Empty
// if the window or the position does not exist.
Rect GetMenuBarItemRect(WindowHandle window, int position)
{
    std::lock_guard lock(GetTable().mutex);
    auto entry = Find(window);
    if (!entry)
        return Rect{};
    auto items = BarItems(*entry, GetDpiForWindow(window));
    if (position < 0 || position >= static_cast<int>(items.size()))
        return Rect{};
    Rect item = items[position];
    return Rect{item.left + entry->rect.left, item.top + entry->rect.top, item.right + entry->rect.left,
                item.bottom + entry->rect.top};
}

namespace Detail
{
// Takes a point relative to the window's corner, not its client area, and returns the item's
// position or -1.
int MenuBarItemAt(const WindowEntry& entry, unsigned dpi, int x, int y)
{
    auto items = BarItems(entry, dpi);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Contains(x, y))
            return static_cast<int>(i);
    return -1;
}

void DrawMenuBar(Paint::Canvas& canvas, const WindowEntry& entry, unsigned dpi)
{
    Rect bar = MenuBarRect(entry, dpi);
    if (bar.IsEmpty())
        return;
    canvas.FillRect(bar, Paint::SystemColor::MenuBar);
    canvas.Line(bar.left, bar.bottom - 1, bar.right, bar.bottom - 1, Paint::GetSystemColor(Paint::SystemColor::Window));
    auto items = BarItems(entry, dpi);
    Lock lock(GetMenus().mutex);
    MenuData* data = FindMenu(entry.menu);
    if (!data)
        return;
    canvas.SelectFont(MenuFont(dpi));
    // Rectangles and items are fetched in two steps, each under its own lock, so both sizes bound
    // the loop in case the menu changed in between.
    for (std::size_t i = 0; i < items.size() && i < data->items.size(); ++i)
    {
        const MenuItem& item = data->items[i];
        if (item.separator)
            continue;
        // The tracker sets this index while a bar item is open and puts it back to -1 at the end,
        // so no item is lit then.
        bool open = static_cast<int>(i) == entry.openMenuBarItem;
        if (open)
            canvas.FillRect(items[i], Paint::SystemColor::Highlight);
        canvas.SetTextColor(Paint::GetSystemColor((item.state & MenuItemStates::Grayed) ? Paint::SystemColor::GrayText
                                                  : open ? Paint::SystemColor::HighlightText
                                                         : Paint::SystemColor::MenuText));
        Rect text = items[i];
        canvas.DrawText(LabelOf(item.text), text,
                        Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter | Paint::TextFlags::Center);
    }
}

// Runs the bar's menu from the given item until it closes, then posts the choice to the window. A
// cancel posts nothing.
void TrackMenuBar(WindowHandle window, int item)
{
    MenuHandle bar = GetMenu(window);
    if (bar == NoMenu)
        return;
    Tracker tracker(window, 0, window);
    tracker.OpenBarItem(item);
    tracker.Run();
    if (!tracker.chosen)
        return;
    // Stays 0 if the chosen menu was destroyed meanwhile, and the choice is then reported by id.
    std::uint32_t style = 0;
    GetMenuStyle(tracker.chosenMenu, style);
    // The style is that of the menu holding the item, not of the bar. With this flag the window
    // gets position and menu handle, otherwise the item's id.
    if (style & MenuNotifyByPosition)
        PostMessage(window, Messages::MenuCommand, static_cast<std::uintptr_t>(tracker.chosenPosition),
                    static_cast<std::intptr_t>(tracker.chosenMenu));
    else
        PostMessage(window, Messages::Command, tracker.chosenId, 0);
}
} // namespace Detail

} // namespace Platform::Windowing
