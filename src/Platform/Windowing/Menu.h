#pragma once

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform::Windowing
{

// Native menus: menu bars and popup menus with string, separator and submenu items, drawn by the layer itself.
using MenuHandle = std::uint64_t;
constexpr MenuHandle NoMenu = 0;

namespace MenuItemStates
{
constexpr std::uint32_t Grayed = 0x1;
constexpr std::uint32_t Disabled = 0x3; // grayed and not selectable
constexpr std::uint32_t Checked = 0x8;
} // namespace MenuItemStates

// Menu style: a choice in a menu bar arrives as MenuCommand (wParam the item's position, lParam the menu) instead
// of Command with the item's id.
constexpr std::uint32_t MenuNotifyByPosition = 0x08000000u;

struct MenuItem
{
    bool separator = false;
    std::string text; // "label\tshortcut" shows the shortcut right-aligned
    std::uint32_t state = 0;
    std::uint32_t id = 0;
    MenuHandle submenu = NoMenu;
    std::uintptr_t data = 0;
};

MenuHandle CreateMenu();
MenuHandle CreatePopupMenu();
// Destroys the menu and its submenus; false for an unknown menu.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);

// Inserts an item before position (-1 or past the end: at the end).
bool InsertMenuItem(MenuHandle menu, int position, const MenuItem& item);
int GetMenuItemCount(MenuHandle menu);
bool GetMenuItem(MenuHandle menu, int position, MenuItem& item);
bool SetMenuItem(MenuHandle menu, int position, const MenuItem& item);
bool SetMenuItemId(MenuHandle menu, int position, std::uint32_t id);
bool EnableMenuItem(MenuHandle menu, int position, bool enable);
bool CheckMenuItem(MenuHandle menu, int position, bool check);
bool GetMenuStyle(MenuHandle menu, std::uint32_t& style);
bool SetMenuStyle(MenuHandle menu, std::uint32_t style);

// The menu bar of a top-level window; the client area shrinks by the bar's height.
bool SetMenu(WindowHandle window, MenuHandle menu);
MenuHandle GetMenu(WindowHandle window);

namespace TrackFlags
{
constexpr unsigned RightButton = 0x2;
constexpr unsigned ReturnCommand = 0x100;
} // namespace TrackFlags

// Shows a popup menu at the screen point (kept on the monitor's work area) and tracks it until an item is chosen
// or the menu is cancelled (Escape, a click outside). With ReturnCommand the chosen item's id is returned (0 when
// nothing was chosen), else the choice is posted to the owner as Command and the result is whether one was made.
// Messages for other windows go on being dispatched meanwhile.
int TrackPopupMenu(MenuHandle menu, unsigned flags, int x, int y, WindowHandle owner);

// The menus open right now, outermost first (popups of the menu bar included).
std::vector<WindowHandle> GetOpenMenuWindows();

// Called whenever an open menu waits for input and nothing is queued, with the open menu windows; scripted input
// made inside it is handled next. Returning false cancels the menu. Without a hook a menu waits for real input.
using MenuIdleHook = std::function<bool(const std::vector<WindowHandle>& menuWindows)>;
void SetMenuIdleHook(MenuIdleHook hook);

// Item geometry of an open menu window, in screen coordinates (for scripts that click items).
Paint::Rect GetMenuItemRect(WindowHandle menuWindow, int position);
// Item geometry of a window's menu bar, in screen coordinates.
Paint::Rect GetMenuBarItemRect(WindowHandle window, int position);

} // namespace Platform::Windowing
