#pragma once

// The header control (class SysHeader32) and the report list view (class SysListView32) built on it.
//
// A header shows column captions side by side. Dragging the divider at the right edge of an item changes its
// width; double-clicking the divider asks for the column to fit its contents; clicking an item reports it. Items
// can carry a sort arrow. Over a divider (and while one is dragged) the cursor is the west-east sizing arrow. The
// header tells its parent with Notify (HeaderNotice records).
//
// A report list view shows items in rows, one cell per column: the item's text in column 0 and its sub-item texts in
// the others. It makes a header as its child (GetHeader gives it), scrolls vertically and sideways with its own bars
// drawn in its client area when the rows need them (the window scroll styles are dropped), and lets the user select
// rows with the mouse and the keyboard (one row with SingleSelection, else several with Ctrl and Shift). It tells its
// parent with Notify (ListViewNotice records): every change of an item's selected or focused state is one ItemChanged
// notice for that item, sent after the change (items that lose states first, in index order, then the one that gains
// them). Header notices are passed on to the list view's parent with the header as sender; a parent that answers not 0
// to DividerDoubleClick or BeginTrack keeps the list view from fitting or resizing the column itself. A press on a row
// followed by a movement beyond the drag distance sends BeginDrag once; the parent then runs the drag. Return sends
// CommonNotifications::Return (a bare NotifyHeader, as are SetFocus and KillFocus); clicks, double and right clicks
// carry the hit cell.

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Controls/Notify.h"
#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/MessageWindow.h"

#include <cstdint>
#include <string>

namespace Platform::Windowing::Controls
{

namespace ClassNames
{
constexpr const char* Header = "SysHeader32";
constexpr const char* ListView = "SysListView32";
} // namespace ClassNames

// ---- Header ----------------------------------------------------------------------------------------------------

namespace HeaderStyles
{
constexpr std::uint32_t Buttons = 0x2; // items can be clicked
} // namespace HeaderStyles

namespace HeaderItemMask
{
constexpr unsigned Width = 0x1;
constexpr unsigned Text = 0x2;
constexpr unsigned Format = 0x4;
constexpr unsigned Data = 0x8;
} // namespace HeaderItemMask

namespace HeaderFormat
{
constexpr int Left = 0x0;
constexpr int Right = 0x1;
constexpr int Center = 0x2;
constexpr int AlignMask = 0x3;
constexpr int SortDown = 0x200; // descending arrow
constexpr int SortUp = 0x400;   // ascending arrow
constexpr int String = 0x4000;
} // namespace HeaderFormat

struct HeaderItem
{
    unsigned mask = 0;
    int width = 0;
    std::string text;
    int format = HeaderFormat::String;
    std::intptr_t data = 0;
};

namespace HeaderMessages
{
constexpr std::uint32_t GetItemCount = 0x1200;
constexpr std::uint32_t DeleteItem = 0x1202;  // wParam: index; returns 1 or 0
constexpr std::uint32_t HitTest = 0x1206;     // lParam: HeaderHitTest*; returns the item or -1
constexpr std::uint32_t GetItemRect = 0x1207; // wParam: index, lParam: Paint::Rect*; returns 1 or 0
constexpr std::uint32_t InsertItem = 0x120A;  // wParam: index (past the end: at the end), lParam: HeaderItem*;
                                              // returns the index or -1
constexpr std::uint32_t GetItem = 0x120B;     // wParam: index, lParam: HeaderItem* (fields of its mask)
constexpr std::uint32_t SetItem = 0x120C;     // wParam: index, lParam: HeaderItem* (fields of its mask)
// The height the header wants for its font.
constexpr std::uint32_t GetIdealHeight = 0x1220;
// Hidden pixels at the left (the owner's sideways scroll); wParam: the offset.
constexpr std::uint32_t SetOffset = 0x1221;
} // namespace HeaderMessages

namespace HeaderHit
{
constexpr unsigned Nowhere = 0x1;
constexpr unsigned OnItem = 0x2;
constexpr unsigned OnDivider = 0x4;
} // namespace HeaderHit

struct HeaderHitTest
{
    int x = 0, y = 0;   // in: header client point
    unsigned flags = 0; // out
    int item = -1;      // out; for OnDivider the item whose right edge it is
};

namespace HeaderNotifications
{
constexpr int ItemChanging = -320;
constexpr int ItemChanged = -321; // after a width change by the user or SetItem
constexpr int ItemClick = -322;
constexpr int DividerDoubleClick = -325;
constexpr int BeginTrack = -326; // answer not 0 to refuse the resize
constexpr int EndTrack = -327;
} // namespace HeaderNotifications

struct HeaderNotice
{
    NotifyHeader header;
    int item = -1;
    int button = 0;                       // 0 left
    const HeaderItem* itemData = nullptr; // for width changes: the new width (mask Width)
};

// Typed calls of the header messages (see Controls.h).
namespace Header
{
inline int GetItemCount(WindowHandle header)
{
    return static_cast<int>(SendMessage(header, HeaderMessages::GetItemCount, 0, 0));
}
inline bool DeleteItem(WindowHandle header, int index)
{
    return SendMessage(header, HeaderMessages::DeleteItem, static_cast<std::uintptr_t>(index), 0) != 0;
}
// The item under the hit's point, or -1.
inline int HitTest(WindowHandle header, HeaderHitTest& hit)
{
    return static_cast<int>(SendMessage(header, HeaderMessages::HitTest, 0, reinterpret_cast<std::intptr_t>(&hit)));
}
inline bool GetItemRect(WindowHandle header, int index, Paint::Rect& rect)
{
    return SendMessage(header, HeaderMessages::GetItemRect, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&rect)) != 0;
}
// Past the end: at the end. The index, or -1.
inline int InsertItem(WindowHandle header, int index, const HeaderItem& item)
{
    return static_cast<int>(SendMessage(header, HeaderMessages::InsertItem, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(&item)));
}
// The fields of the item's mask.
inline bool GetItem(WindowHandle header, int index, HeaderItem& item)
{
    return SendMessage(header, HeaderMessages::GetItem, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&item)) != 0;
}
inline bool SetItem(WindowHandle header, int index, const HeaderItem& item)
{
    return SendMessage(header, HeaderMessages::SetItem, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&item)) != 0;
}
inline int GetIdealHeight(WindowHandle header)
{
    return static_cast<int>(SendMessage(header, HeaderMessages::GetIdealHeight, 0, 0));
}
inline void SetOffset(WindowHandle header, int offset)
{
    SendMessage(header, HeaderMessages::SetOffset, static_cast<std::uintptr_t>(offset), 0);
}
} // namespace Header

// ---- List view -------------------------------------------------------------------------------------------------

namespace ListViewStyles
{
constexpr std::uint32_t Report = 0x0001;
constexpr std::uint32_t SingleSelection = 0x0004;
constexpr std::uint32_t ShowSelectionAlways = 0x0008;
constexpr std::uint32_t OwnerDrawFixed = 0x0400;
constexpr std::uint32_t NoColumnHeader = 0x4000;
constexpr std::uint32_t NoSortHeader = 0x8000; // header items do not act as buttons
} // namespace ListViewStyles

namespace ListViewExtendedStyles
{
constexpr std::uint32_t GridLines = 0x01;
constexpr std::uint32_t FullRowSelect = 0x20;
} // namespace ListViewExtendedStyles

namespace ListViewItemMask
{
constexpr unsigned Text = 0x1;
constexpr unsigned Image = 0x2;
constexpr unsigned Data = 0x4;
constexpr unsigned State = 0x8;
} // namespace ListViewItemMask

namespace ListViewItemState
{
constexpr unsigned Focused = 0x1;
constexpr unsigned Selected = 0x2;
constexpr unsigned All = Focused | Selected;
} // namespace ListViewItemState

struct ListViewItem
{
    unsigned mask = 0;
    int item = 0;
    int subItem = 0;
    unsigned state = 0;
    unsigned stateMask = 0;
    std::string text;
    int image = -1;
    std::intptr_t data = 0;
};

namespace ListViewColumnMask
{
constexpr unsigned Format = 0x1;
constexpr unsigned Width = 0x2;
constexpr unsigned Text = 0x4;
} // namespace ListViewColumnMask

struct ListViewColumn
{
    unsigned mask = 0;
    int format = HeaderFormat::Left; // HeaderFormat alignment and sort arrows
    int width = 0;
    std::string text;
};

// Widths SetColumnWidth understands besides pixels.
constexpr int AutoSizeColumn = -1;          // the widest cell text
constexpr int AutoSizeColumnUseHeader = -2; // the widest of the cell texts and the caption

// Flags of GetNextItem.
namespace ListViewNext
{
constexpr unsigned All = 0x0;
constexpr unsigned Focused = 0x1;
constexpr unsigned Selected = 0x2;
} // namespace ListViewNext

// Rectangles of GetItemRect (code in rect.left) and GetSubItemRect (sub-item in rect.top, code in rect.left).
namespace ListViewRect
{
constexpr int Bounds = 0;
constexpr int Label = 2;
} // namespace ListViewRect

namespace ListViewHit
{
constexpr unsigned Nowhere = 0x1;
constexpr unsigned OnItem = 0xE;
} // namespace ListViewHit

struct ListViewHitTest
{
    int x = 0, y = 0;   // in: client point
    unsigned flags = 0; // out
    int item = -1;      // out
    int subItem = -1;   // out
};

// Comparison of two items' data for SortItems: below 0 when the first comes first. The sort is stable.
using ListViewCompare = int (*)(std::intptr_t first, std::intptr_t second, std::intptr_t parameter);

namespace ListViewMessages
{
constexpr std::uint32_t GetItemCount = 0x1004;
constexpr std::uint32_t GetItem = 0x1005;    // lParam: ListViewItem* (item, subItem, mask); returns 1 or 0
constexpr std::uint32_t SetItem = 0x1006;    // lParam: ListViewItem* (text of a sub-item, image, data, state)
constexpr std::uint32_t InsertItem = 0x1007; // lParam: ListViewItem*; returns the index or -1
constexpr std::uint32_t DeleteItem = 0x1008;
constexpr std::uint32_t DeleteAllItems = 0x1009;
constexpr std::uint32_t GetNextItem = 0x100C;   // wParam: start (-1: from the first), lParam: ListViewNext flags
constexpr std::uint32_t GetItemRect = 0x100E;   // wParam: index, lParam: Paint::Rect* (left: ListViewRect code)
constexpr std::uint32_t HitTest = 0x1012;       // lParam: ListViewHitTest*; returns the item or -1
constexpr std::uint32_t EnsureVisible = 0x1013; // wParam: index; the whole row is scrolled into view
constexpr std::uint32_t Scroll = 0x1014;        // wParam: dx pixels, lParam: dy pixels
constexpr std::uint32_t GetColumn = 0x1019;     // wParam: column, lParam: ListViewColumn*
constexpr std::uint32_t SetColumn = 0x101A;
constexpr std::uint32_t InsertColumn = 0x101B; // wParam: index, lParam: ListViewColumn*; returns the index or -1
constexpr std::uint32_t DeleteColumn = 0x101C;
constexpr std::uint32_t GetColumnWidth = 0x101D;
constexpr std::uint32_t SetColumnWidth = 0x101E; // wParam: column, lParam: width or AutoSizeColumn...
constexpr std::uint32_t GetHeader = 0x101F;
constexpr std::uint32_t GetTopIndex = 0x1027;
constexpr std::uint32_t GetCountPerPage = 0x1028;
constexpr std::uint32_t SetItemState = 0x102B; // wParam: index (-1: every item), lParam: ListViewItem* (state,
                                               // stateMask)
constexpr std::uint32_t GetItemState = 0x102C; // wParam: index, lParam: mask
constexpr std::uint32_t SortItems = 0x1030;    // wParam: parameter, lParam: ListViewCompare
constexpr std::uint32_t GetSelectedCount = 0x1032;
constexpr std::uint32_t SetExtendedStyle = 0x1036; // wParam: mask (0: all), lParam: styles
constexpr std::uint32_t GetExtendedStyle = 0x1037;
constexpr std::uint32_t GetSubItemRect = 0x1038; // wParam: index, lParam: Paint::Rect* (top: sub-item, left: code)
constexpr std::uint32_t SubItemHitTest = 0x1039; // lParam: ListViewHitTest*
constexpr std::uint32_t GetSelectionMark = 0x1042;
constexpr std::uint32_t GetHorizontalScroll = 0x10A0; // pixels hidden at the left
} // namespace ListViewMessages

namespace ListViewNotifications
{
constexpr int ItemChanged = -101;
constexpr int ColumnClick = -108; // subItem: the column
constexpr int BeginDrag = -109;   // item, point
constexpr int KeyDown = -155;     // key in the notice's key field
} // namespace ListViewNotifications

// Typed calls of the list-view messages (see Controls.h).
namespace ListView
{
inline int GetItemCount(WindowHandle list)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::GetItemCount, 0, 0));
}
// The fields of the item's mask, for its item and sub-item.
inline bool GetItem(WindowHandle list, ListViewItem& item)
{
    return SendMessage(list, ListViewMessages::GetItem, 0, reinterpret_cast<std::intptr_t>(&item)) != 0;
}
inline bool SetItem(WindowHandle list, const ListViewItem& item)
{
    return SendMessage(list, ListViewMessages::SetItem, 0, reinterpret_cast<std::intptr_t>(&item)) != 0;
}
// The index, or -1.
inline int InsertItem(WindowHandle list, const ListViewItem& item)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::InsertItem, 0, reinterpret_cast<std::intptr_t>(&item)));
}
inline bool DeleteItem(WindowHandle list, int index)
{
    return SendMessage(list, ListViewMessages::DeleteItem, static_cast<std::uintptr_t>(index), 0) != 0;
}
inline bool DeleteAllItems(WindowHandle list)
{
    return SendMessage(list, ListViewMessages::DeleteAllItems, 0, 0) != 0;
}
// The next item after start (-1: from the first) with the ListViewNext flags, or -1.
inline int GetNextItem(WindowHandle list, int start, unsigned flags)
{
    return static_cast<int>(
        SendMessage(list, ListViewMessages::GetNextItem, static_cast<std::uintptr_t>(start), flags));
}
// A ListViewRect code.
inline bool GetItemRect(WindowHandle list, int index, int code, Paint::Rect& rect)
{
    rect = Paint::Rect{code, 0, 0, 0};
    return SendMessage(list, ListViewMessages::GetItemRect, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&rect)) != 0;
}
inline bool GetSubItemRect(WindowHandle list, int index, int subItem, int code, Paint::Rect& rect)
{
    rect = Paint::Rect{code, subItem, 0, 0};
    return SendMessage(list, ListViewMessages::GetSubItemRect, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&rect)) != 0;
}
// The item under the hit's point, or -1.
inline int HitTest(WindowHandle list, ListViewHitTest& hit)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::HitTest, 0, reinterpret_cast<std::intptr_t>(&hit)));
}
inline int SubItemHitTest(WindowHandle list, ListViewHitTest& hit)
{
    return static_cast<int>(
        SendMessage(list, ListViewMessages::SubItemHitTest, 0, reinterpret_cast<std::intptr_t>(&hit)));
}
inline void EnsureVisible(WindowHandle list, int index)
{
    SendMessage(list, ListViewMessages::EnsureVisible, static_cast<std::uintptr_t>(index), 0);
}
// Pixels sideways and down.
inline void Scroll(WindowHandle list, int dx, int dy)
{
    SendMessage(list, ListViewMessages::Scroll, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(dx)), dy);
}
// The fields of the column's mask.
inline bool GetColumn(WindowHandle list, int column, ListViewColumn& data)
{
    return SendMessage(list, ListViewMessages::GetColumn, static_cast<std::uintptr_t>(column),
                       reinterpret_cast<std::intptr_t>(&data)) != 0;
}
inline bool SetColumn(WindowHandle list, int column, const ListViewColumn& data)
{
    return SendMessage(list, ListViewMessages::SetColumn, static_cast<std::uintptr_t>(column),
                       reinterpret_cast<std::intptr_t>(&data)) != 0;
}
// The index, or -1.
inline int InsertColumn(WindowHandle list, int index, const ListViewColumn& data)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::InsertColumn, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(&data)));
}
inline bool DeleteColumn(WindowHandle list, int column)
{
    return SendMessage(list, ListViewMessages::DeleteColumn, static_cast<std::uintptr_t>(column), 0) != 0;
}
inline int GetColumnWidth(WindowHandle list, int column)
{
    return static_cast<int>(
        SendMessage(list, ListViewMessages::GetColumnWidth, static_cast<std::uintptr_t>(column), 0));
}
// Pixels, or AutoSizeColumn or AutoSizeColumnUseHeader.
inline bool SetColumnWidth(WindowHandle list, int column, int width)
{
    return SendMessage(list, ListViewMessages::SetColumnWidth, static_cast<std::uintptr_t>(column), width) != 0;
}
inline WindowHandle GetHeader(WindowHandle list)
{
    return static_cast<WindowHandle>(SendMessage(list, ListViewMessages::GetHeader, 0, 0));
}
inline int GetTopIndex(WindowHandle list)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::GetTopIndex, 0, 0));
}
inline int GetCountPerPage(WindowHandle list)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::GetCountPerPage, 0, 0));
}
// The states of the mask (ListViewItemState) become those of state; index -1: every item.
inline bool SetItemState(WindowHandle list, int index, unsigned state, unsigned mask)
{
    ListViewItem item;
    item.state = state;
    item.stateMask = mask;
    return SendMessage(list, ListViewMessages::SetItemState, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&item)) != 0;
}
inline unsigned GetItemState(WindowHandle list, int index, unsigned mask)
{
    return static_cast<unsigned>(
        SendMessage(list, ListViewMessages::GetItemState, static_cast<std::uintptr_t>(index), mask));
}
inline bool SortItems(WindowHandle list, ListViewCompare compare, std::intptr_t parameter)
{
    return SendMessage(list, ListViewMessages::SortItems, static_cast<std::uintptr_t>(parameter),
                       reinterpret_cast<std::intptr_t>(compare)) != 0;
}
inline int GetSelectedCount(WindowHandle list)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::GetSelectedCount, 0, 0));
}
inline int GetSelectionMark(WindowHandle list)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::GetSelectionMark, 0, 0));
}
// The styles of the mask (0: all) become those given; returns the styles before.
inline std::uint32_t SetExtendedStyle(WindowHandle list, std::uint32_t mask, std::uint32_t styles)
{
    return static_cast<std::uint32_t>(SendMessage(list, ListViewMessages::SetExtendedStyle, mask, styles));
}
inline std::uint32_t GetExtendedStyle(WindowHandle list)
{
    return static_cast<std::uint32_t>(SendMessage(list, ListViewMessages::GetExtendedStyle, 0, 0));
}
// Pixels hidden at the left.
inline int GetHorizontalScroll(WindowHandle list)
{
    return static_cast<int>(SendMessage(list, ListViewMessages::GetHorizontalScroll, 0, 0));
}
} // namespace ListView

// What ItemChanged, ColumnClick, BeginDrag, Click, DoubleClick, RightClick and KeyDown carry.
struct ListViewNotice
{
    NotifyHeader header;
    int item = -1;
    int subItem = -1;
    unsigned newState = 0;
    unsigned oldState = 0;
    unsigned changed = 0; // ListViewItemMask::State for ItemChanged
    int x = 0, y = 0;     // client point of the action
    std::intptr_t data = 0;
    int key = 0;
};

// The control type of owner-drawn list views in MeasureItem and DrawItem.
namespace OwnerDraw
{
constexpr unsigned ListView = 102;
} // namespace OwnerDraw

} // namespace Platform::Windowing::Controls
