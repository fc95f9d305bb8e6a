#pragma once

// The tab control (class SysTabControl32): a row of tabs over a page area. With Multiline the tabs wrap onto as
// many rows as they need; the row of the selected tab is always the one next to the page, and rows are spread
// over the whole width. Choosing a tab with the mouse or the arrow keys sends SelectionChanging (a parent that
// answers not 0 keeps the old tab) and then SelectionChange, both as a NotifyHeader; SetCurrentSelection from
// the program sends nothing. AdjustRect turns the window's rectangle into the page area (or back).

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Controls/Notify.h"
#include "Platform/Windowing/MessageWindow.h"

#include <cstdint>
#include <string>

namespace Platform::Windowing::Controls
{

namespace ClassNames
{
constexpr const char* TabControl = "SysTabControl32";
} // namespace ClassNames

namespace TabControlStyles
{
constexpr std::uint32_t Multiline = 0x0200;
} // namespace TabControlStyles

namespace TabItemMask
{
constexpr unsigned Text = 0x1;
constexpr unsigned Data = 0x8;
} // namespace TabItemMask

struct TabItem
{
    unsigned mask = 0;
    std::string text;
    std::intptr_t data = 0;
};

struct TabHitTest
{
    int x = 0, y = 0;    // in: client point
    bool onItem = false; // out
};

namespace TabControlMessages
{
constexpr std::uint32_t GetItemCount = 0x1304;
constexpr std::uint32_t DeleteItem = 0x1308;
constexpr std::uint32_t DeleteAllItems = 0x1309;
constexpr std::uint32_t GetItemRect = 0x130A; // wParam: index, lParam: Paint::Rect*
constexpr std::uint32_t GetCurrentSelection = 0x130B;
constexpr std::uint32_t SetCurrentSelection = 0x130C; // returns the previous selection or -1
constexpr std::uint32_t HitTest = 0x130D;             // lParam: TabHitTest*; returns the tab or -1
// wParam false: lParam (Paint::Rect*, a window rectangle) becomes the page area within it; true: the reverse.
constexpr std::uint32_t AdjustRect = 0x1328;
constexpr std::uint32_t GetRowCount = 0x132C;
constexpr std::uint32_t GetItem = 0x133C;    // wParam: index, lParam: TabItem*
constexpr std::uint32_t SetItem = 0x133D;    // wParam: index, lParam: const TabItem*
constexpr std::uint32_t InsertItem = 0x133E; // wParam: index (past the end: at the end), lParam: const TabItem*;
                                             // returns the index or -1
// Chooses the next tab (wParam 0) or the one before (1), round from the last to the first, as the user's choice:
// SelectionChanging, then SelectionChange. Ctrl+Tab and Ctrl+Shift+Tab of a dialog send it. Returns the new tab.
constexpr std::uint32_t ChooseNeighbour = 0x13F0;
} // namespace TabControlMessages

namespace TabControlNotifications
{
constexpr int SelectionChange = -551;
constexpr int SelectionChanging = -552;
} // namespace TabControlNotifications

// Typed calls of the messages (see Controls.h).
namespace TabControl
{
inline int GetItemCount(WindowHandle tab)
{
    return static_cast<int>(SendMessage(tab, TabControlMessages::GetItemCount, 0, 0));
}
inline bool DeleteItem(WindowHandle tab, int index)
{
    return SendMessage(tab, TabControlMessages::DeleteItem, static_cast<std::uintptr_t>(index), 0) != 0;
}
inline bool DeleteAllItems(WindowHandle tab)
{
    return SendMessage(tab, TabControlMessages::DeleteAllItems, 0, 0) != 0;
}
inline bool GetItemRect(WindowHandle tab, int index, Paint::Rect& rect)
{
    return SendMessage(tab, TabControlMessages::GetItemRect, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&rect)) != 0;
}
inline int GetCurrentSelection(WindowHandle tab)
{
    return static_cast<int>(SendMessage(tab, TabControlMessages::GetCurrentSelection, 0, 0));
}
// The previous selection, or -1 for an index out of range.
inline int SetCurrentSelection(WindowHandle tab, int index)
{
    return static_cast<int>(
        SendMessage(tab, TabControlMessages::SetCurrentSelection, static_cast<std::uintptr_t>(index), 0));
}
// The tab under the hit's point, or -1.
inline int HitTest(WindowHandle tab, TabHitTest& hit)
{
    return static_cast<int>(SendMessage(tab, TabControlMessages::HitTest, 0, reinterpret_cast<std::intptr_t>(&hit)));
}
// toWindow false: the window rectangle becomes the page area within it; true: the reverse.
inline void AdjustRect(WindowHandle tab, bool toWindow, Paint::Rect& rect)
{
    SendMessage(tab, TabControlMessages::AdjustRect, toWindow ? 1 : 0, reinterpret_cast<std::intptr_t>(&rect));
}
inline int GetRowCount(WindowHandle tab)
{
    return static_cast<int>(SendMessage(tab, TabControlMessages::GetRowCount, 0, 0));
}
// The fields of the item's mask.
inline bool GetItem(WindowHandle tab, int index, TabItem& item)
{
    return SendMessage(tab, TabControlMessages::GetItem, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&item)) != 0;
}
inline bool SetItem(WindowHandle tab, int index, const TabItem& item)
{
    return SendMessage(tab, TabControlMessages::SetItem, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&item)) != 0;
}
// Past the end: at the end. The index, or -1.
inline int InsertItem(WindowHandle tab, int index, const TabItem& item)
{
    return static_cast<int>(SendMessage(tab, TabControlMessages::InsertItem, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(&item)));
}
} // namespace TabControl

} // namespace Platform::Windowing::Controls
