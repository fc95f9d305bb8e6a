#pragma once

// The tab control (class SysTabControl32): a row of tabs over a page area. With Multiline the tabs wrap onto as
// many rows as they need; the row of the selected tab is always the one next to the page, and rows are spread
// over the whole width. Choosing a tab with the mouse or the arrow keys sends SelectionChanging (a parent that
// answers not 0 keeps the old tab) and then SelectionChange, both as a NotifyHeader; SetCurrentSelection from
// the program sends nothing. AdjustRect turns the window's rectangle into the page area (or back).

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Controls/Notify.h"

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
} // namespace TabControlMessages

namespace TabControlNotifications
{
constexpr int SelectionChange = -551;
constexpr int SelectionChanging = -552;
} // namespace TabControlNotifications

} // namespace Platform::Windowing::Controls
