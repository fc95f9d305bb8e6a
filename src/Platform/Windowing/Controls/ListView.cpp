/*
 * Implements a multi-column list control: rows of text under a child header window, with
 * selection, keyboard and mouse handling, scrolling and owner drawing. Each window's state sits in
 * a registry, and the window procedure offers a message first to the item handler, then to the
 * input handlers, then to its own switch. Column widths live in the header alone, so layout, hit
 * testing and painting read them from there and recompute geometry on every call. Changes to rows,
 * columns or scroll position end in a relayout that clamps the scroll offsets and places the
 * header. State changes are stored before the parent is told, and since a parent may destroy the
 * window while handling a notice, several handlers look the window up again before touching its
 * state.
 */
#include "Platform/Windowing/Controls/ListView.h"

#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
namespace LVM = ListViewMessages;
namespace LVN = ListViewNotifications;
namespace LVS = ListViewItemState;
using Paint::Rect;

constexpr int BarWidth = 17;
// Space on both sides of a cell's text. Paint insets by it and AutoWidth adds it twice, so the two
// must agree or auto-sized columns would cut their text.
constexpr int CellPadding = 6;
constexpr int LineScroll = 16; // pixels of a sideways line step
// Child id given to the header window. Notices from the header are recognised by its window
// handle, not by this id.
constexpr std::uintptr_t HeaderId = 0;

// One list row. State, image and data belong to the whole row; only the texts are per column.
struct Row
{
    // May be shorter than the number of columns: SetItem grows it on demand, and CellText reads a
    // missing entry as empty.
    std::vector<std::string> texts; // column 0 first
    int image = -1;
    std::intptr_t data = 0;
    // Bits of ListViewItemState. Changes go through ApplyStates, so that the parent hears of them.
    unsigned state = 0;
};

// Everything one list window remembers between messages. Row indices kept here (top, anchor,
// pressItem) can go stale when rows come or go, so they are clamped, shifted or range-checked
// where they are used.
struct ListViewState
{
    // Child window that owns the column widths, captions and formats. It exists even when the list
    // shows no header.
    WindowHandle header = NoWindow;
    std::vector<Row> rows;
    std::uint32_t extendedStyle = 0;
    // Set by MeasureRows. Divisions by it go through std::max(1, ...), because an owner-draw
    // parent has a say in the value.
    int itemHeight = 16;
    // Counted in rows, unlike scrollX, which counts pixels. Relayout keeps it between 0 and the
    // row count minus a page.
    int top = 0;     // first row shown
    int scrollX = 0; // pixels hidden at the left
    // -1 when there is none. Inserting, deleting and sorting rows adjust it so that it stays with
    // the same row.
    int anchor = -1; // where Shift selections start
    bool focused = false;
    // Mouse.
    int pressItem = -1;
    // Client position of the press: the drag distance is measured from here, and BeginDrag reports
    // this point.
    int pressX = 0, pressY = 0;
    // True from a press on a row until the drag starts or the button is released, so that one
    // press gives at most one BeginDrag.
    bool dragArmed = false;
    bool selectOnRelease = false; // a press on a row of a multiple selection: keep it for a drag
    // Set by a left press that was neither on a scroll bar nor a double click; without it a
    // release sends no Click.
    bool pressing = false;
    int barPressed = 0; // 1 vertical, 2 horizontal
    ScrollPart barPart = ScrollPart::None;
    int grab = 0;
};

// The registry is a function-local static, so it is built on first use and does not depend on the
// initialisation order of other globals.
Detail::Registry<ListViewState>& States()
{
    static Detail::Registry<ListViewState> states;
    return states;
}

bool SingleSelection(WindowHandle window)
{
    return (GetStyle(window) & ListViewStyles::SingleSelection) != 0;
}

// Cast to int because row indices are signed throughout, with -1 meaning no row.
int RowCount(const ListViewState& s)
{
    return static_cast<int>(s.rows.size());
}

// Column widths as the header holds them.
std::vector<int> ColumnWidths(const ListViewState& s)
{
    std::vector<int> widths;
    if (s.header == NoWindow)
        return widths;
    int count = Header::GetItemCount(s.header);
    for (int i = 0; i < count; ++i)
    {
        // Only the width is asked for, which spares fetching the caption of every column each time
        // the layout is computed.
        HeaderItem item;
        item.mask = HeaderItemMask::Width;
        Header::GetItem(s.header, i, item);
        widths.push_back(item.width);
    }
    return widths;
}

int ColumnCount(const ListViewState& s)
{
    return s.header == NoWindow ? 0 : Header::GetItemCount(s.header);
}

// Width of the scrollable content: Arrange compares it with the visible width to decide on a
// horizontal bar.
int TotalWidth(const ListViewState& s)
{
    int total = 0;
    for (int width : ColumnWidths(s))
        total += width;
    return total;
}

// Geometry of one moment, in client coordinates. It is never stored, so it can't disagree with the
// window size, the rows or the header; after a change, call Arrange again.
struct Layout
{
    Rect inner;  // inside the edge
    Rect header; // the header's place
    Rect rows;   // where rows are drawn
    bool vertical = false;
    bool horizontal = false;
    Rect verticalBar, horizontalBar;
};

// Divides the client area into header, rows and the two scroll bars. The vertical bar runs beside
// the header as well, while the horizontal bar lies under the rows.
Layout Arrange(WindowHandle window, const ListViewState& s)
{
    Layout layout;
    Rect client = GetClientRect(window);
    int edge = (GetExtendedStyle(window) & ClientEdge) ? 2 : 0;
    layout.inner = Rect{client.left + edge, client.top + edge, client.right - edge, client.bottom - edge};
    int headerHeight = 0;
    if (s.header != NoWindow && !(GetStyle(window) & ListViewStyles::NoColumnHeader))
        headerHeight = Header::GetIdealHeight(s.header);
    int total = TotalWidth(s);
    int contentHeight = RowCount(s) * s.itemHeight;
    int width = layout.inner.Width();
    int height = layout.inner.Height() - headerHeight;
    // Each bar takes space that can make the other one necessary, so the test runs twice. With 80
    // pixels of rows in a height of 80 and 110 pixels of columns in a width of 100, the first pass
    // finds only the horizontal bar; the second has 80 - 17 = 63 pixels of height left and adds
    // the vertical one.
    for (int pass = 0; pass < 2; ++pass)
    {
        layout.vertical = contentHeight > height - (layout.horizontal ? BarWidth : 0);
        layout.horizontal = total > width - (layout.vertical ? BarWidth : 0);
    }
    // Shrinks to what the bars leave. The std::max calls keep a window smaller than a bar from
    // producing an inverted rectangle.
    Rect area = layout.inner;
    if (layout.vertical)
        area.right = std::max(area.left, area.right - BarWidth);
    if (layout.horizontal)
        area.bottom = std::max(area.top, area.bottom - BarWidth);
    // The header is cut at the bottom of the area, so in a very low window the rows get height 0
    // rather than a negative one.
    layout.header = Rect{area.left, area.top, area.right, std::min(area.bottom, area.top + headerHeight)};
    layout.rows = Rect{area.left, layout.header.bottom, area.right, area.bottom};
    layout.verticalBar = Rect{area.right, layout.inner.top, layout.inner.right, area.bottom};
    layout.horizontalBar = Rect{layout.inner.left, area.bottom, area.right, layout.inner.bottom};
    return layout;
}

// Whole rows that fit: 100 pixels at 16 a row give 6, and the partly visible seventh doesn't
// count. At least 1, so that paging moves and the scroll range stays valid even in a tiny window.
int PerPage(const ListViewState& s, const Layout& layout)
{
    return std::max(1, layout.rows.Height() / std::max(1, s.itemHeight));
}

// Vertical scrolling is measured in rows, so the position is s.top itself.
ScrollState VerticalState(const ListViewState& s, const Layout& layout)
{
    return ScrollState::ForContent(RowCount(s), PerPage(s, layout), s.top);
}

// Horizontal scrolling is measured in pixels. The page is at least 1 even when the rows area has
// no width.
ScrollState HorizontalState(const ListViewState& s, const Layout& layout)
{
    return ScrollState::ForContent(TotalWidth(s), std::max(1, layout.rows.Width()), s.scrollX);
}

// Keeps the scroll positions in range and the header in its place, scrolled with the rows.
void Relayout(WindowHandle window, ListViewState& s)
{
    Layout layout = Arrange(window, s);
    // Rows may have gone or the window grown since top was set. With 20 rows and a page of 8, a
    // top of 15 becomes 12, which leaves no blank space under the last row.
    s.top = std::clamp(s.top, 0, std::max(0, RowCount(s) - PerPage(s, layout)));
    s.scrollX = std::clamp(s.scrollX, 0, std::max(0, TotalWidth(s) - layout.rows.Width()));
    if (s.header != NoWindow)
    {
        // GetWindowRect answers in screen coordinates, so the wanted corner is converted before
        // comparing. The header is moved only when its place or size differs, which avoids
        // needless moves on every scroll step.
        Rect now = GetWindowRect(s.header);
        int x = layout.header.left, y = layout.header.top;
        int sx = x, sy = y;
        ClientToScreen(window, sx, sy);
        if (now.left != sx || now.top != sy || now.Width() != layout.header.Width() ||
            now.Height() != layout.header.Height())
            MoveWindow(s.header, x, y, layout.header.Width(), layout.header.Height(), true);
        // The header gets the same pixel offset as the rows; without it the captions would not
        // stand over their columns after a sideways scroll.
        Header::SetOffset(s.header, s.scrollX);
    }
    InvalidateRect(window, nullptr, true);
}

// Works for rows outside the view too, giving coordinates above or below the rows area. With top 5
// and 16-pixel rows, row 7 starts 32 pixels below the area's top and row 4 starts 16 above it.
Rect RowRect(const ListViewState& s, const Layout& layout, int index)
{
    int y = layout.rows.top + (index - s.top) * s.itemHeight;
    int left = layout.rows.left - s.scrollX;
    return Rect{left, y, left + TotalWidth(s), y + s.itemHeight};
}

// Adds up the widths to the left of the column. A column past the last one gives an empty
// rectangle at the right end of the row.
Rect CellRect(const ListViewState& s, const Layout& layout, int index, int column)
{
    Rect row = RowRect(s, layout, index);
    std::vector<int> widths = ColumnWidths(s);
    int x = row.left;
    for (int i = 0; i < column && i < static_cast<int>(widths.size()); ++i)
        x += widths[static_cast<std::size_t>(i)];
    int width = column < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(column)] : 0;
    return Rect{x, row.top, x + width, row.bottom};
}

// Finds the row and column at a client point. Points on the header, on a bar, below the last row
// or right of the last column stay Nowhere, and callers recognise them by a negative item.
ListViewHitTest HitAt(WindowHandle window, const ListViewState& s, int x, int y)
{
    ListViewHitTest hit;
    hit.x = x;
    hit.y = y;
    hit.flags = ListViewHit::Nowhere;
    Layout layout = Arrange(window, s);
    if (!layout.rows.Contains(x, y))
        return hit;
    // Whole rows from the top of the area: 40 pixels down with 16-pixel rows and top 5 gives 5 + 2
    // = row 7. The Contains test before it rules out a negative distance.
    int index = s.top + (y - layout.rows.top) / std::max(1, s.itemHeight);
    if (index >= RowCount(s))
        return hit;
    int left = layout.rows.left - s.scrollX;
    std::vector<int> widths = ColumnWidths(s);
    for (int i = 0; i < static_cast<int>(widths.size()); ++i)
    {
        int width = widths[static_cast<std::size_t>(i)];
        // The right edge is exclusive, so a boundary pixel belongs to the column on its right and
        // a column of width 0 can't be hit.
        if (x >= left && x < left + width)
        {
            hit.item = index;
            hit.subItem = i;
            hit.flags = ListViewHit::OnItem;
            return hit;
        }
        left += width;
    }
    return hit;
}

// Returns a reference into the row, or to a shared empty string for a missing text. It is valid
// only until the row's texts or the rows themselves change.
const std::string& CellText(const Row& row, int column)
{
    static const std::string empty;
    return column >= 0 && column < static_cast<int>(row.texts.size()) ? row.texts[static_cast<std::size_t>(column)]
                                                                      : empty;
}

// Moves states to the wanted ones (only the bits of mask change) and tells the parent about every item whose
// state changed: those that lost states first, then those that gained some.
void ApplyStates(WindowHandle window, ListViewState& s, const std::vector<unsigned>& wanted, unsigned mask)
{
    // Copies all that a notice needs. The parent may insert or delete rows, or destroy the window,
    // while it handles one notice, so the sending loop must not go back to the rows.
    struct Change
    {
        int item;
        unsigned oldState;
        unsigned newState;
        std::intptr_t data;
    };
    std::vector<Change> losing, gaining;
    for (int i = 0; i < RowCount(s) && i < static_cast<int>(wanted.size()); ++i)
    {
        Row& row = s.rows[static_cast<std::size_t>(i)];
        // Bits outside mask keep their old value. With bits 1 and 2 set and a mask of 2, a wanted
        // value of 0 leaves 1.
        unsigned next = (row.state & ~mask) | (wanted[static_cast<std::size_t>(i)] & mask);
        if (next == row.state)
            continue;
        // A row that gains one bit and loses another counts as gaining and gets one notice
        // carrying both states.
        Change change{i, row.state, next, row.data};
        row.state = next;
        ((next & ~change.oldState) ? gaining : losing).push_back(change);
    }
    // Without a real change there is neither a repaint nor a notice, so setting the same state
    // twice is silent.
    if (losing.empty() && gaining.empty())
        return;
    InvalidateRect(window, nullptr, true);
    losing.insert(losing.end(), gaining.begin(), gaining.end());
    for (const Change& change : losing)
    {
        ListViewNotice notice;
        notice.item = change.item;
        notice.subItem = 0;
        notice.oldState = change.oldState;
        notice.newState = change.newState;
        notice.changed = ListViewItemMask::State;
        notice.data = change.data;
        Detail::SendNotify(window, notice.header, LVN::ItemChanged);
    }
}

// Copy for callers to edit and hand to ApplyStates, which finds out what differs. Writing to the
// rows directly would leave the parent uninformed.
std::vector<unsigned> CurrentStates(const ListViewState& s)
{
    std::vector<unsigned> states;
    for (const Row& row : s.rows)
        states.push_back(row.state);
    return states;
}

// The focus is found by scanning the rows instead of being stored as an index, so inserting,
// deleting and sorting need no bookkeeping for it. -1 when no row has it.
int FocusedItem(const ListViewState& s)
{
    for (int i = 0; i < RowCount(s); ++i)
        if (s.rows[static_cast<std::size_t>(i)].state & LVS::Focused)
            return i;
    return -1;
}

int SelectedCount(const ListViewState& s)
{
    int count = 0;
    for (const Row& row : s.rows)
        count += (row.state & LVS::Selected) ? 1 : 0;
    return count;
}

// Scrolls so that the whole row is shown.
void EnsureVisible(WindowHandle window, ListViewState& s, int index)
{
    if (index < 0 || index >= RowCount(s))
        return;
    Layout layout = Arrange(window, s);
    int page = PerPage(s, layout);
    // Moves as little as possible: a row above the view becomes the first, a row below it the
    // last. With top 0 and a page of 10, row 12 gives top 3, showing rows 3 to 12.
    int top = s.top;
    if (index < top)
        top = index;
    else if (index >= top + page)
        top = index - page + 1;
    if (top != s.top)
    {
        s.top = top;
        Relayout(window, s);
    }
}

// The user's selection moves: focus to the item; with extend the range from the anchor is selected (added to the
// others with keep), with keep alone only the focus moves; otherwise the item alone is selected.
void SelectByUser(WindowHandle window, ListViewState& s, int item, bool extend, bool keep, bool toggle)
{
    if (item < 0 || item >= RowCount(s))
        return;
    std::vector<unsigned> wanted = CurrentStates(s);
    // The focus is taken from every row first and then given to one, which keeps it to a single
    // row whichever branch follows.
    for (unsigned& state : wanted)
        state &= ~LVS::Focused;
    wanted[static_cast<std::size_t>(item)] |= LVS::Focused;
    // A single-selection list has no ranges: Shift acts as if it weren't held.
    if (SingleSelection(window))
    {
        extend = false;
        keep = keep && !toggle;
    }
    // Flips the one row and makes it the new anchor, so a later Shift selection starts from it.
    if (toggle)
    {
        wanted[static_cast<std::size_t>(item)] ^= LVS::Selected;
        if (SingleSelection(window))
            for (int i = 0; i < RowCount(s); ++i)
                if (i != item)
                    wanted[static_cast<std::size_t>(i)] &= ~LVS::Selected;
        s.anchor = item;
    }
    else if (extend)
    {
        // Without a usable anchor the range is the item alone. The anchor isn't moved here, so
        // repeated Shift selections turn around the same row: from anchor 3, item 6 selects 3 to
        // 6, and then item 1 selects 1 to 3.
        int anchor = s.anchor >= 0 && s.anchor < RowCount(s) ? s.anchor : item;
        int from = std::min(anchor, item), to = std::max(anchor, item);
        for (int i = 0; i < RowCount(s); ++i)
        {
            bool inside = i >= from && i <= to;
            if (inside)
                wanted[static_cast<std::size_t>(i)] |= LVS::Selected;
            else if (!keep)
                wanted[static_cast<std::size_t>(i)] &= ~LVS::Selected;
        }
    }
    else if (!keep)
    {
        for (unsigned& state : wanted)
            state &= ~LVS::Selected;
        wanted[static_cast<std::size_t>(item)] |= LVS::Selected;
        s.anchor = item;
    }
    // Scrolling comes before the notices: ApplyStates calls the parent, which may destroy the
    // window, so nothing after it may use s.
    EnsureVisible(window, s, item);
    ApplyStates(window, s, wanted, LVS::All);
}

// Clamps first and compares afterwards, so a scroll beyond either end changes nothing and causes
// no relayout or repaint.
void SetTop(WindowHandle window, ListViewState& s, int top)
{
    Layout layout = Arrange(window, s);
    top = std::clamp(top, 0, std::max(0, RowCount(s) - PerPage(s, layout)));
    if (top != s.top)
    {
        s.top = top;
        Relayout(window, s);
    }
}

void SetScrollX(WindowHandle window, ListViewState& s, int x)
{
    Layout layout = Arrange(window, s);
    // The furthest offset puts the right end of the last column at the right edge of the rows;
    // columns that fit completely leave only 0.
    x = std::clamp(x, 0, std::max(0, TotalWidth(s) - layout.rows.Width()));
    if (x != s.scrollX)
    {
        s.scrollX = x;
        Relayout(window, s);
    }
}

// Width that shows the longest text of a column in full. It measures every row, so the cost grows
// with the list.
int AutoWidth(WindowHandle window, const ListViewState& s, int column, bool useHeader)
{
    auto font = GetControlFont(window);
    int widest = 0;
    for (const Row& row : s.rows)
        widest = std::max(widest, Paint::MeasureText(font, CellText(row, column)).width);
    if (useHeader && s.header != NoWindow)
    {
        HeaderItem item;
        item.mask = HeaderItemMask::Text | HeaderItemMask::Format;
        Header::GetItem(s.header, column, item);
        int caption = Paint::MeasureText(GetControlFont(s.header), item.text).width;
        // A caption with a sort flag counts 18 pixels wider. If the texts need 50 pixels and such
        // a caption 40, the result is 40 + 18 + 2 * 6 = 70.
        if (item.format & (HeaderFormat::SortUp | HeaderFormat::SortDown))
            caption += 18;
        widest = std::max(widest, caption);
    }
    return widest + 2 * CellPadding;
}

bool SetColumnWidth(WindowHandle window, ListViewState& s, int column, int width)
{
    if (column < 0 || column >= ColumnCount(s))
        return false;
    // The two auto-size values are requests, not widths, so they are replaced before the clamp to
    // 0 below.
    if (width == AutoSizeColumn || width == AutoSizeColumnUseHeader)
        width = AutoWidth(window, s, column, width == AutoSizeColumnUseHeader);
    HeaderItem item;
    item.mask = HeaderItemMask::Width;
    item.width = std::max(0, width);
    Header::SetItem(s.header, column, item);
    Relayout(window, s);
    return true;
}

// Draws the visible rows, then the bars. The function shares its name with the Paint namespace; a
// name in front of :: is looked up among namespaces and types only, so Paint::Rgb and the like
// still find the namespace.
void Paint(WindowHandle window, ListViewState& s)
{
    auto canvas = Detail::BeginFilledPaint(window, Paint::SystemColor::Window);
    if (!canvas)
        return;
    Layout layout = Arrange(window, s);
    cairo_t* cr = canvas->Context();
    if (!cr)
        return;
    std::vector<int> widths = ColumnWidths(s);
    bool ownerDraw = (GetStyle(window) & ListViewStyles::OwnerDrawFixed) != 0;
    bool fullRow = (s.extendedStyle & ListViewExtendedStyles::FullRowSelect) != 0;
    bool showAlways = (GetStyle(window) & ListViewStyles::ShowSelectionAlways) != 0;
    auto font = GetControlFont(window);
    cairo_save(cr);
    // Rows can start left of the area when scrolled sideways, and the last one may reach below it;
    // the clip keeps both off the header and the bars.
    cairo_rectangle(cr, layout.rows.left, layout.rows.top, layout.rows.Width(), layout.rows.Height());
    cairo_clip(cr);
    canvas->SelectFont(font);
    for (int index = s.top; index < RowCount(s); ++index)
    {
        Rect row = RowRect(s, layout, index);
        // Stops at the first row that lies entirely below the view; a partly visible row is still
        // drawn.
        if (row.top >= layout.rows.bottom)
            break;
        const Row& item = s.rows[static_cast<std::size_t>(index)];
        bool selected = (item.state & LVS::Selected) != 0;
        // The focus mark shows only while the list itself has the keyboard focus, though the row
        // keeps its state bit.
        bool focusedRow = (item.state & LVS::Focused) != 0 && s.focused;
        if (ownerDraw)
        {
            // The parent draws the whole row itself, on the same canvas and under the same clip.
            // SendMessage returns after the parent has finished, so passing the address of a local
            // is enough. The texts, grid lines and focus frame below are then skipped.
            DrawItemData data;
            data.controlType = OwnerDraw::ListView;
            data.controlId = GetControlId(window);
            data.itemId = index;
            data.state = (selected ? OwnerDraw::Selected : 0) | (focusedRow ? OwnerDraw::Focus : 0);
            data.control = window;
            data.canvas = canvas.get();
            data.rect = row;
            data.itemData = item.data;
            SendMessage(GetParent(window), M::DrawItem, data.controlId, reinterpret_cast<std::intptr_t>(&data));
            continue;
        }
        // Without the keyboard focus a selection is shown only if the style asks for it, and then
        // in ButtonFace instead of the highlight colour.
        bool highlight = selected && (s.focused || showAlways);
        Paint::Rgb fill =
            Paint::GetSystemColor(s.focused ? Paint::SystemColor::Highlight : Paint::SystemColor::ButtonFace);
        int x = row.left;
        for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        {
            int width = widths[static_cast<std::size_t>(column)];
            Rect cell{x, row.top, x + width, row.bottom};
            // Must advance before the test for an empty width, since cell has already taken the
            // old x.
            x += width;
            if (width <= 0)
                continue;
            // Without full-row selection only the first column is highlighted.
            bool lit = highlight && (fullRow || column == 0);
            if (lit)
                canvas->FillRect(cell, fill);
            canvas->SetTextColor(Paint::GetSystemColor(lit && s.focused ? Paint::SystemColor::HighlightText
                                                                        : Paint::SystemColor::WindowText));
            Rect text{cell.left + CellPadding, cell.top, cell.right - CellPadding, cell.bottom};
            // Columns of 12 pixels or less have no room between the paddings, so their text is
            // left out.
            if (text.right > text.left)
            {
                // A clip for each cell, inside the one for the rows, so that text can't run into
                // the neighbouring column. The save and restore pair brings the wider clip back.
                cairo_save(cr);
                cairo_rectangle(cr, cell.left, cell.top, cell.Width(), cell.Height());
                cairo_clip(cr);
                canvas->DrawText(CellText(item, column), text,
                                 Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter |
                                     Paint::TextFlags::NoPrefix | Paint::TextFlags::EndEllipsis);
                cairo_restore(cr);
            }
            if (s.extendedStyle & ListViewExtendedStyles::GridLines)
                canvas->Line(cell.right - 1, cell.top, cell.right - 1, cell.bottom,
                             Paint::GetSystemColor(Paint::SystemColor::ButtonFace));
        }
        if (s.extendedStyle & ListViewExtendedStyles::GridLines)
            canvas->Line(row.left, row.bottom - 1, row.right, row.bottom - 1,
                         Paint::GetSystemColor(Paint::SystemColor::ButtonFace));
        if (focusedRow)
        {
            Rect focusRect =
                fullRow || widths.empty() ? row : Rect{row.left, row.top, row.left + widths[0], row.bottom};
            canvas->DrawFocusRect(focusRect);
        }
    }
    // Drops the clip to the rows; the bars lie outside it and would not appear otherwise.
    cairo_restore(cr);
    if (layout.vertical)
        DrawScrollBar(*canvas, VerticalState(s, layout), layout.verticalBar, true, IsWindowEnabled(window));
    if (layout.horizontal)
        DrawScrollBar(*canvas, HorizontalState(s, layout), layout.horizontalBar, false, IsWindowEnabled(window));
    // With both bars shown, neither covers the square where they meet, so it is filled here.
    if (layout.vertical && layout.horizontal)
        canvas->FillRect(Rect{layout.verticalBar.left, layout.horizontalBar.top, layout.verticalBar.right,
                              layout.horizontalBar.bottom},
                         Paint::SystemColor::ButtonFace);
}

// Sends the mouse notices. An item of -1 is allowed and means the event was on no row.
void SendItemNotice(WindowHandle window, int code, int item, int subItem, int x, int y, std::intptr_t data)
{
    ListViewNotice notice;
    notice.item = item;
    notice.subItem = subItem;
    notice.x = x;
    notice.y = y;
    notice.data = data;
    Detail::SendNotify(window, notice.header, code);
}

// Row height follows the font, so this has to run again after a font change and before the
// relayout that uses the result.
void MeasureRows(WindowHandle window, ListViewState& s)
{
    s.itemHeight = GetControlFont(window)->LineHeight() + 3;
    // An owner-draw parent is asked for its height, with the font-based one passed along as the
    // proposal.
    if (GetStyle(window) & ListViewStyles::OwnerDrawFixed)
        s.itemHeight = Detail::MeasureItemHeight(GetParent(window), window, OwnerDraw::ListView, 0, s.itemHeight);
}

// Scroll messages (also sent to itself for its own bars and the wheel, so that a subclass sees every scroll).
void Scroll(WindowHandle window, ListViewState& s, bool vertical, unsigned code, int track)
{
    // Both directions share one calculation with different units: the vertical one steps by a row
    // and pages by whole rows, the horizontal one steps by 16 pixels and pages by the visible
    // width. No answer from ScrolledPosition leaves the position alone; SetTop and SetScrollX do
    // the clamping.
    Layout layout = Arrange(window, s);
    if (vertical)
    {
        if (std::optional<int> top = ScrolledPosition(code, s.top, 1, PerPage(s, layout), track, RowCount(s)))
            SetTop(window, s, *top);
        return;
    }
    int page = std::max(1, layout.rows.Width());
    if (std::optional<int> x = ScrolledPosition(code, s.scrollX, LineScroll, page, track, TotalWidth(s)))
        SetScrollX(window, s, *x);
}

// Returns false when the point is on no visible bar, and ButtonDown then treats the press as one
// on the rows.
bool PressBar(WindowHandle window, ListViewState& s, int x, int y)
{
    Layout layout = Arrange(window, s);
    bool vertical = layout.vertical && layout.verticalBar.Contains(x, y);
    bool horizontal = layout.horizontal && layout.horizontalBar.Contains(x, y);
    if (!vertical && !horizontal)
        return false;
    Rect bar = vertical ? layout.verticalBar : layout.horizontalBar;
    ScrollState scroll = vertical ? VerticalState(s, layout) : HorizontalState(s, layout);
    s.barPressed = vertical ? 1 : 2;
    // With the capture, moves and the release reach this window even when the pointer leaves it,
    // so a thumb drag can go on and end properly.
    SetCapture(window);
    s.barPart = PressClientBar(window, scroll, bar, vertical, x, y, s.grab);
    return true;
}

void DragThumb(WindowHandle window, ListViewState& s, int x, int y)
{
    // Computed afresh on every move, because each step of the drag changes the position that the
    // thumb is drawn from.
    Layout layout = Arrange(window, s);
    bool vertical = s.barPressed == 1;
    Rect bar = vertical ? layout.verticalBar : layout.horizontalBar;
    ScrollState scroll = vertical ? VerticalState(s, layout) : HorizontalState(s, layout);
    DragClientBarThumb(window, scroll, bar, vertical, x, y, s.grab);
}

void KeyDown(WindowHandle window, ListViewState& s, const KeyEvent& down)
{
    const int key = down.key;
    {
        // The parent hears of the key before the list acts on it.
        ListViewNotice notice;
        notice.key = key;
        Detail::SendNotify(window, notice.header, LVN::KeyDown);
    }
    // The parent may have destroyed the window in its handler, and s would then refer to removed
    // state.
    if (!States().Find(window))
        return;
    const bool shift = down.shift, control = down.control;
    int count = RowCount(s);
    int focus = FocusedItem(s);
    int page = PerPage(s, Arrange(window, s));
    int next = -1;
    switch (key)
    {
    case Windowing::Keys::Up:
        // With no focused row the arrows start at row 0. Going past either end is allowed here and
        // clamped below.
        next = focus < 0 ? 0 : focus - 1;
        break;
    case Windowing::Keys::Down:
        next = focus < 0 ? 0 : focus + 1;
        break;
    case Keys::Home:
        next = 0;
        break;
    case Keys::End:
        next = count - 1;
        break;
    case Keys::PageUp:
        // The first press goes to the top row of the view, the next one a page further. With a
        // page of 10 and top 20, focus 25 goes to 20 and then to 11; EnsureVisible makes 11 the
        // top, so row 20 stays in view as the last one.
        next = focus < 0 ? 0 : (focus == s.top ? focus - page + 1 : s.top);
        break;
    case Keys::PageDown: {
        // Last whole row in view. With top 20 and a page of 10 that is 29; pressing again there
        // goes to 38, and the view then starts at 29.
        int last = s.top + page - 1;
        next = focus < 0 ? 0 : (focus == last ? focus + page - 1 : last);
        break;
    }
    case Windowing::Keys::Return: {
        NotifyHeader header;
        Detail::SendNotify(window, header, CommonNotifications::Return);
        return;
    }
    // Sideways scrolling is sent as a scroll message instead of calling SetScrollX, so it takes
    // the same way as every other scroll.
    case Windowing::Keys::Left:
        SendClientScroll(window, false, ScrollCodes::LineUp);
        return;
    case Windowing::Keys::Right:
        SendClientScroll(window, false, ScrollCodes::LineDown);
        return;
    case Windowing::Keys::Space:
        // With Control the focused row is toggled, otherwise it alone becomes selected.
        if (focus >= 0)
            SelectByUser(window, s, focus, false, control, control);
        return;
    default:
        if (key == 'A' && control && !SingleSelection(window))
        {
            std::vector<unsigned> wanted = CurrentStates(s);
            // Only the Selected bits are in the mask, so focus and anchor stay where they are.
            for (unsigned& state : wanted)
                state |= LVS::Selected;
            ApplyStates(window, s, wanted, LVS::Selected);
        }
        return;
    }
    // Needed before the clamp: with no rows its upper bound would be -1, below the lower one,
    // which std::clamp does not allow.
    if (count == 0)
        return;
    next = std::clamp(next, 0, count - 1);
    // Shift extends from the anchor; Control alone moves the focus and leaves the selection as it
    // is.
    SelectByUser(window, s, next, shift, control, false);
}

void ButtonDown(WindowHandle window, ListViewState& s, const MouseEvent& press)
{
    const int x = press.x, y = press.y;
    const bool doubleClick = press.kind == MouseEvent::Kind::DoubleClick;
    if (GetFocus() != window)
        SetFocus(window);
    // Taking the focus runs handlers of other windows and of the parent, any of which may destroy
    // this window.
    if (!States().Find(window))
        return;
    if (PressBar(window, s, x, y))
        return;
    ListViewHitTest hit = HitAt(window, s, x, y);
    const bool shift = press.shift, control = press.control;
    s.selectOnRelease = false;
    // A press on empty space clears the selection unless Control is held. Focus and anchor stay,
    // so the keyboard continues from the same row.
    if (hit.item < 0)
    {
        if (!control)
        {
            std::vector<unsigned> wanted = CurrentStates(s);
            for (unsigned& state : wanted)
                state &= ~LVS::Selected;
            ApplyStates(window, s, wanted, LVS::Selected);
        }
    }
    else if (control || shift)
        SelectByUser(window, s, hit.item, shift, control, control && !shift);
    else if ((s.rows[static_cast<std::size_t>(hit.item)].state & LVS::Selected) && SelectedCount(s) > 1 && !doubleClick)
    {
        // Keep the selection for a drag of all of it; a release without a drag selects the row alone.
        s.selectOnRelease = true;
        // Only the focus moves now. The mask leaves every Selected bit alone until ListViewMouse
        // sees either a drag or a release.
        std::vector<unsigned> wanted = CurrentStates(s);
        for (unsigned& state : wanted)
            state &= ~LVS::Focused;
        wanted[static_cast<std::size_t>(hit.item)] |= LVS::Focused;
        s.anchor = hit.item;
        ApplyStates(window, s, wanted, LVS::Focused);
    }
    else
        SelectByUser(window, s, hit.item, false, false, false);
    if (!States().Find(window))
        return;
    // Returns before the press is recorded, so the release that ends a double click sends no
    // further Click and can't start a drag.
    if (doubleClick)
    {
        SendItemNotice(window, CommonNotifications::DoubleClick, hit.item, hit.subItem, x, y, 0);
        return;
    }
    s.pressItem = hit.item;
    s.pressX = x;
    s.pressY = y;
    // A press on empty space still leads to a Click on release, but never to a drag.
    s.dragArmed = hit.item >= 0;
    s.pressing = true;
    SetCapture(window);
}

// Handles the messages about rows. It answers -2 for a message it does not know, and
// ListViewProcedure then goes on with it, so no case here may use -2 as a result.
std::intptr_t ItemMessage(WindowHandle window, ListViewState& s, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam)
{
    // Goes through the signed type so that a caller's -1 arrives as -1: SetItemState takes it as
    // all rows, GetNextItem as a start before the first.
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    int count = RowCount(s);
    switch (message)
    {
    case LVM::GetItemCount:
        return count;
    case LVM::InsertItem: {
        if (!lParam)
            return -1;
        const auto* in = reinterpret_cast<const ListViewItem*>(lParam);
        // A row is created through its first column; the other texts are set afterwards with
        // SetItem.
        if (in->subItem != 0 || in->item < 0)
            return -1;
        // An index past the end appends: inserting at 100 in a list of 5 rows gives row 5, and the
        // answer tells the caller so.
        int at = std::min(in->item, count);
        Row row;
        row.texts.resize(1);
        if (in->mask & ListViewItemMask::Text)
            row.texts[0] = in->text;
        if (in->mask & ListViewItemMask::Image)
            row.image = in->image;
        if (in->mask & ListViewItemMask::Data)
            row.data = in->data;
        s.rows.insert(s.rows.begin() + at, row);
        // Rows from the insertion point on have moved down by one, and the anchor moves with its
        // row. An anchor of -1 is below every position and stays.
        if (s.anchor >= at)
            ++s.anchor;
        if (in->mask & ListViewItemMask::State)
        {
            // The row goes in without any state and gets it through ApplyStates, so the parent is
            // told of it like any other change. If the new row takes the focus, the former holder
            // loses it.
            std::vector<unsigned> wanted = CurrentStates(s);
            wanted[static_cast<std::size_t>(at)] = in->state & in->stateMask;
            if (wanted[static_cast<std::size_t>(at)] & LVS::Focused)
                for (int i = 0; i < RowCount(s); ++i)
                    if (i != at)
                        wanted[static_cast<std::size_t>(i)] &= ~LVS::Focused;
            ApplyStates(window, s, wanted, in->stateMask & LVS::All);
        }
        Relayout(window, s);
        return at;
    }
    case LVM::DeleteItem:
        if (index < 0 || index >= count)
            return 0;
        s.rows.erase(s.rows.begin() + index);
        // The anchor disappears with its row or follows it up: deleting row 2 turns an anchor of 5
        // into 4.
        if (s.anchor == index)
            s.anchor = -1;
        else if (s.anchor > index)
            --s.anchor;
        Relayout(window, s);
        return 1;
    case LVM::DeleteAllItems:
        s.rows.clear();
        s.anchor = -1;
        s.top = 0;
        Relayout(window, s);
        return 1;
    case LVM::GetItem:
    case LVM::SetItem: {
        if (!lParam)
            return 0;
        auto* item = reinterpret_cast<ListViewItem*>(lParam);
        // Column 0 is accepted even without any columns, so a list can be filled before its
        // columns are added.
        if (item->item < 0 || item->item >= count || item->subItem < 0 || item->subItem >= std::max(1, ColumnCount(s)))
            return 0;
        Row& row = s.rows[static_cast<std::size_t>(item->item)];
        if (message == LVM::GetItem)
        {
            if (item->mask & ListViewItemMask::Text)
                item->text = CellText(row, item->subItem);
            if (item->mask & ListViewItemMask::Image)
                item->image = row.image;
            if (item->mask & ListViewItemMask::Data)
                item->data = row.data;
            if (item->mask & ListViewItemMask::State)
                item->state = row.state & item->stateMask;
            return 1;
        }
        if (item->mask & ListViewItemMask::Text)
        {
            // Texts grow only as far as the column being set; the gaps between are empty strings.
            if (static_cast<int>(row.texts.size()) <= item->subItem)
                row.texts.resize(static_cast<std::size_t>(item->subItem) + 1);
            row.texts[static_cast<std::size_t>(item->subItem)] = item->text;
        }
        if (item->subItem == 0 && (item->mask & ListViewItemMask::Image))
            row.image = item->image;
        if (item->subItem == 0 && (item->mask & ListViewItemMask::Data))
            row.data = item->data;
        InvalidateRect(window, nullptr, true);
        if (item->subItem == 0 && (item->mask & ListViewItemMask::State))
        {
            // Goes through the public call instead of writing the bits, so the rules on a single
            // focus and single selection and the notices apply here too. It comes last because the
            // parent may change the rows meanwhile, after which row must not be used.
            ListView::SetItemState(window, item->item, item->state, item->stateMask);
        }
        return 1;
    }
    case LVM::SetItemState: {
        if (!lParam || index < -1 || index >= count)
            return 0;
        const auto* in = reinterpret_cast<const ListViewItem*>(lParam);
        unsigned mask = in->stateMask & LVS::All;
        std::vector<unsigned> wanted = CurrentStates(s);
        for (int i = 0; i < count; ++i)
            if (index == -1 || i == index)
                wanted[static_cast<std::size_t>(i)] =
                    (wanted[static_cast<std::size_t>(i)] & ~mask) | (in->state & mask);
        // One item has the focus, and a single-selection list one selected item.
        int gainer = index >= 0 ? index : -1;
        if ((mask & LVS::Focused) && (in->state & LVS::Focused))
        {
            // When all rows are addressed, the focus stays with the row that has it; if none has
            // it, keep is -1 and no row gets it.
            int keep = gainer >= 0 ? gainer : FocusedItem(s);
            for (int i = 0; i < count; ++i)
                if (i != keep)
                    wanted[static_cast<std::size_t>(i)] &= ~LVS::Focused;
        }
        if (SingleSelection(window) && (mask & LVS::Selected) && (in->state & LVS::Selected))
        {
            // When all rows of a single-selection list are to be selected, row 0 is the one that
            // remains.
            int keep = gainer >= 0 ? gainer : 0;
            for (int i = 0; i < count; ++i)
                if (i != keep)
                    wanted[static_cast<std::size_t>(i)] &= ~LVS::Selected;
        }
        // Selecting one row from code also moves the anchor, so a later Shift selection by the
        // user starts there. Addressing all rows leaves it.
        if (index >= 0 && (mask & LVS::Selected) && (in->state & LVS::Selected))
            s.anchor = index;
        ApplyStates(window, s, wanted, LVS::All);
        return 1;
    }
    case LVM::GetItemState:
        if (index < 0 || index >= count)
            return 0;
        return static_cast<std::intptr_t>(s.rows[static_cast<std::size_t>(index)].state &
                                          static_cast<unsigned>(lParam));
    case LVM::GetNextItem: {
        unsigned flags = static_cast<unsigned>(lParam);
        // The search starts after index, so a caller can walk through the matches by passing the
        // last answer back, beginning with -1. Rows must meet every flag given; without flags the
        // next row is the answer.
        for (int i = std::max(0, index + 1); i < count; ++i)
        {
            unsigned state = s.rows[static_cast<std::size_t>(i)].state;
            if ((flags & ListViewNext::Focused) && !(state & LVS::Focused))
                continue;
            if ((flags & ListViewNext::Selected) && !(state & LVS::Selected))
                continue;
            return i;
        }
        return -1;
    }
    case LVM::GetSelectedCount:
        return SelectedCount(s);
    case LVM::GetSelectionMark:
        return s.anchor;
    case LVM::SortItems: {
        auto compare = reinterpret_cast<ListViewCompare>(lParam);
        if (!compare)
            return 0;
        std::intptr_t parameter = static_cast<std::intptr_t>(wParam);
        bool hadAnchor = s.anchor >= 0 && s.anchor < count;
        // Sorts indices instead of rows: the rows stay in place while compare reads them, and the
        // anchor can be traced. Data 30, 10, 20 in ascending order gives 1, 2, 0, so an anchor on
        // row 0 ends up at 2.
        std::vector<std::size_t> order(s.rows.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable, so rows that compare equal keep their order and sorting by one column after
        // another works as expected. The callback sees only the data values of two rows and the
        // caller's parameter.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return compare(s.rows[a].data, s.rows[b].data, parameter) < 0;
        });
        std::vector<Row> sorted;
        int anchor = -1;
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            if (hadAnchor && static_cast<int>(order[i]) == s.anchor)
                anchor = static_cast<int>(i);
            // Each index occurs once, so every row is moved exactly once. State moves with its
            // row: selection and focus follow without notices.
            sorted.push_back(std::move(s.rows[order[i]]));
        }
        s.rows = std::move(sorted);
        s.anchor = anchor;
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    default:
        break;
    }
    return -2; // not an item message
}

// Takes every key press, including keys KeyDown has no use for; other key events are left to the
// default handling.
bool ListViewKey(WindowHandle window, ListViewState& s, const KeyEvent& key)
{
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    KeyDown(window, s, key);
    return true;
}

// The left button selects (ButtonDown), drags the thumb of a bar, or starts a drag of the pressed item once the
// mouse moved far enough; its release tells the parent of the click. The right button selects the item it presses
// unless that one is selected already; its release tells the parent and then asks for a context menu. The wheel
// scrolls three rows a notch.
bool ListViewMouse(WindowHandle window, ListViewState& s, const MouseEvent& mouse)
{
    const int x = mouse.x, y = mouse.y;
    if (mouse.Pressed(MouseButton::Left))
    {
        ButtonDown(window, s, mouse);
        return true;
    }
    switch (mouse.kind)
    {
    case MouseEvent::Kind::Wheel: {
        // A delta of 120 gives 3 and one of -240 gives -6; positive values scroll up.
        int lines = mouse.wheelDelta / 40; // three rows a notch
        for (int i = 0; i < std::abs(lines); ++i)
            SendClientScroll(window, true, lines > 0 ? ScrollCodes::LineUp : ScrollCodes::LineDown);
        return true;
    }
    case MouseEvent::Kind::Move: {
        if (s.barPressed && s.barPart == ScrollPart::Thumb)
        {
            DragThumb(window, s, x, y);
            return true;
        }
        if (s.pressing && s.dragArmed)
        {
            // The distances depend on the window's resolution, and either direction is enough.
            // Smaller moves count as an unsteady click.
            unsigned dpi = GetDpiForWindow(window);
            if (std::abs(x - s.pressX) > GetSystemMetrics(Metrics::DragWidth, dpi) ||
                std::abs(y - s.pressY) > GetSystemMetrics(Metrics::DragHeight, dpi))
            {
                // Everything about the press is reset and the capture released before the notice,
                // because the parent may start its own mouse handling from there. Clearing
                // selectOnRelease keeps the multiple selection for the drag.
                s.dragArmed = false;
                s.pressing = false;
                s.selectOnRelease = false;
                if (GetCapture() == window)
                    ReleaseCapture();
                // Rows may have been removed since the press, so the index is checked again before
                // its data is read.
                std::intptr_t data = s.pressItem >= 0 && s.pressItem < RowCount(s)
                                         ? s.rows[static_cast<std::size_t>(s.pressItem)].data
                                         : 0;
                SendItemNotice(window, LVN::BeginDrag, s.pressItem, 0, s.pressX, s.pressY, data);
            }
        }
        return true;
    }
    case MouseEvent::Kind::Down:
        if (mouse.button != MouseButton::Right)
            return false;
        {
            if (GetFocus() != window)
                SetFocus(window);
            ListViewHitTest hit = HitAt(window, s, x, y);
            // A right press on a selected row leaves the selection alone, so that a context menu
            // can apply to all of it.
            if (hit.item >= 0 && !(s.rows[static_cast<std::size_t>(hit.item)].state & LVS::Selected))
                SelectByUser(window, s, hit.item, false, false, false);
        }
        return true;
    case MouseEvent::Kind::Up:
        if (mouse.button == MouseButton::Right)
        {
            ListViewHitTest hit = HitAt(window, s, x, y);
            SendItemNotice(window, CommonNotifications::RightClick, hit.item, hit.subItem, x, y, 0);
            return false; // the default turns it into a context-menu request
        }
        if (mouse.button != MouseButton::Left)
            return false;
        {
            // Kept before the reset, because it decides below whether this release completes a
            // click. A press on a bar never sets it.
            bool wasPressing = s.pressing;
            s.pressing = false;
            s.dragArmed = false;
            if (s.barPressed)
            {
                s.barPressed = 0;
                if (s.barPart == ScrollPart::Thumb)
                    SendClientScroll(window, true, ScrollCodes::EndScroll);
            }
            if (GetCapture() == window)
                ReleaseCapture();
            if (!wasPressing)
                return true;
            if (s.selectOnRelease)
            {
                s.selectOnRelease = false;
                // The pressed row may be gone by now; SelectByUser ignores an index out of range.
                SelectByUser(window, s, s.pressItem, false, false, false);
            }
            if (!States().Find(window))
                return true;
            // Click reports what is under the pointer at the release, which may differ from the
            // pressed row.
            ListViewHitTest hit = HitAt(window, s, x, y);
            SendItemNotice(window, CommonNotifications::Click, hit.item, hit.subItem, x, y, 0);
        }
        return true;
    default:
        return false;
    }
}

std::intptr_t ListViewProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::intptr_t answer = 0;
    auto found = Detail::StartMessage(States(), window, message, wParam, lParam, answer, [window](ListViewState& made) {
        // The list draws its bars in its client area when it needs them, so the window keeps no frame for them.
        SetStyle(window, GetStyle(window) & ~(Styles::VerticalScroll | Styles::HorizontalScroll));
        std::uint32_t headerStyle = Styles::Child | Styles::Visible;
        if (!(GetStyle(window) & ListViewStyles::NoSortHeader))
            headerStyle |= HeaderStyles::Buttons;
        // The hidden header is still created, since it holds the columns the list works with;
        // Arrange just gives it no height.
        if (GetStyle(window) & ListViewStyles::NoColumnHeader)
            headerStyle &= ~Styles::Visible;
        made.header = CreateWindow(0, ClassNames::Header, "", headerStyle, 0, 0, 0, 0, window, HeaderId, nullptr);
        // Without a header there are no columns, so the setup reports failure.
        if (made.header == NoWindow)
            return -1;
        MeasureRows(window, made);
        return 0;
    });
    if (!found)
        return answer;
    ListViewState& s = *found;
    // Rows first, then input, then the rest: each stage sees only what the one before has not
    // answered.
    answer = ItemMessage(window, s, message, wParam, lParam);
    if (answer != -2)
        return answer;
    if (auto input = Detail::AnswerInput(window, s, message, wParam, lParam, ListViewMouse, ListViewKey))
        return *input;
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case M::Destroy:
        // From here on Find fails for this window, which is what the checks after notices rely on;
        // s must not be used any more.
        States().Remove(window);
        Detail::ForgetFont(window);
        return 0;
    case Messages::SetFont:
        Detail::SetFontOf(window, wParam ? *reinterpret_cast<const Paint::FontHandle*>(wParam) : nullptr);
        // The header takes the same font. This has to precede Relayout, which asks the header for
        // its height.
        if (s.header != NoWindow)
            SendMessage(s.header, Messages::SetFont, wParam, lParam);
        MeasureRows(window, s);
        Relayout(window, s);
        return 0;
    case M::Size:
        Relayout(window, s);
        return 0;
    case M::EraseBackground:
        // Claims the erase as done: Paint fills the background itself, and filling it here as well
        // would cause flicker.
        return 1;
    case M::Paint:
        Paint(window, s);
        return 0;
    case M::GetDialogCode:
        return 0x0001 | 0x0080; // arrows and characters
    case M::SetFocus:
    case M::KillFocus: {
        s.focused = message == M::SetFocus;
        // The colour of the selection and the focus frame depend on this flag, so the rows are
        // redrawn.
        InvalidateRect(window, nullptr, true);
        NotifyHeader header;
        Detail::SendNotify(window, header, s.focused ? CommonNotifications::SetFocus : CommonNotifications::KillFocus);
        return 0;
    }
    case LVM::GetHeader:
        return static_cast<std::intptr_t>(s.header);
    case LVM::InsertColumn:
    case LVM::SetColumn: {
        if (!lParam || index < 0)
            return message == LVM::InsertColumn ? -1 : 0;
        const auto* in = reinterpret_cast<const ListViewColumn*>(lParam);
        HeaderItem item;
        if (in->mask & ListViewColumnMask::Width)
        {
            item.mask |= HeaderItemMask::Width;
            item.width = in->width;
        }
        if (in->mask & ListViewColumnMask::Text)
        {
            item.mask |= HeaderItemMask::Text;
            item.text = in->text;
        }
        if (in->mask & ListViewColumnMask::Format)
        {
            item.mask |= HeaderItemMask::Format;
            // The String flag is added for the header and taken off again in GetColumn, so callers
            // get back the format they set.
            item.format = in->format | HeaderFormat::String;
        }
        if (message == LVM::SetColumn)
        {
            std::intptr_t done = Header::SetItem(s.header, index, item);
            Relayout(window, s);
            return done;
        }
        // A new column needs every field, so those the caller left out go in with the defaults of
        // HeaderItem. SetColumn above passes only what was given and leaves the rest unchanged.
        item.mask |= HeaderItemMask::Width | HeaderItemMask::Text | HeaderItemMask::Format;
        int at = Header::InsertItem(s.header, index, item);
        if (at < 0)
            return -1;
        // The texts of a new column start empty; those to its right move along.
        for (Row& row : s.rows)
            if (at > 0 && at < static_cast<int>(row.texts.size()))
                row.texts.insert(row.texts.begin() + at, std::string());
        Relayout(window, s);
        return at;
    }
    case LVM::GetColumn: {
        if (!lParam)
            return 0;
        auto* out = reinterpret_cast<ListViewColumn*>(lParam);
        HeaderItem item;
        item.mask = HeaderItemMask::Width | HeaderItemMask::Text | HeaderItemMask::Format;
        if (!Header::GetItem(s.header, index, item))
            return 0;
        if (out->mask & ListViewColumnMask::Width)
            out->width = item.width;
        if (out->mask & ListViewColumnMask::Text)
            out->text = item.text;
        if (out->mask & ListViewColumnMask::Format)
            out->format = item.format & ~HeaderFormat::String;
        return 1;
    }
    case LVM::DeleteColumn:
        if (index < 0 || index >= ColumnCount(s))
            return 0;
        Header::DeleteItem(s.header, index);
        for (Row& row : s.rows)
            if (index < static_cast<int>(row.texts.size()) && (index > 0 || row.texts.size() > 1))
                row.texts.erase(row.texts.begin() + index);
        Relayout(window, s);
        return 1;
    case LVM::GetColumnWidth: {
        std::vector<int> widths = ColumnWidths(s);
        return index >= 0 && index < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(index)] : 0;
    }
    case LVM::SetColumnWidth:
        return SetColumnWidth(window, s, index, static_cast<int>(lParam)) ? 1 : 0;
    case LVM::GetItemRect:
    case LVM::GetSubItemRect: {
        if (!lParam || index < 0 || index >= RowCount(s))
            return 0;
        auto* rect = reinterpret_cast<Rect*>(lParam);
        Layout layout = Arrange(window, s);
        // The rectangle carries the request in and the answer out: left holds the wanted part and,
        // for a sub-item, top the column. Both must be read before it is overwritten.
        int code = rect->left;
        int sub = message == LVM::GetSubItemRect ? rect->top : 0;
        if (sub < 0 || sub >= std::max(1, ColumnCount(s)))
            return 0;
        // The bounds of column 0 mean the whole row; any other request gives a single cell.
        if (code == ListViewRect::Bounds && sub == 0)
            *rect = RowRect(s, layout, index);
        else
            *rect = CellRect(s, layout, index, sub);
        return 1;
    }
    case LVM::HitTest:
    case LVM::SubItemHitTest: {
        if (!lParam)
            return -1;
        // The caller fills in x and y; the whole structure is then replaced by the result, which
        // repeats them.
        auto* hit = reinterpret_cast<ListViewHitTest*>(lParam);
        *hit = HitAt(window, s, hit->x, hit->y);
        return hit->item;
    }
    case LVM::EnsureVisible:
        EnsureVisible(window, s, index);
        return 1;
    case LVM::Scroll:
        // Both distances are in pixels and may be negative. The vertical one is turned into whole
        // rows: 40 pixels at 16 a row scroll by 2.
        SetScrollX(window, s, s.scrollX + index);
        if (lParam)
            SetTop(window, s, s.top + static_cast<int>(lParam) / std::max(1, s.itemHeight));
        return 1;
    case LVM::GetTopIndex:
        return s.top;
    case LVM::GetCountPerPage:
        return PerPage(s, Arrange(window, s));
    case LVM::GetHorizontalScroll:
        return s.scrollX;
    case LVM::SetExtendedStyle: {
        std::uint32_t old = s.extendedStyle;
        // A mask of 0 means all bits. Otherwise only the masked ones change: old value 5, mask 4
        // and new value 0 give 1.
        std::uint32_t mask = wParam ? static_cast<std::uint32_t>(wParam) : 0xFFFFFFFFu;
        s.extendedStyle = (old & ~mask) | (static_cast<std::uint32_t>(lParam) & mask);
        InvalidateRect(window, nullptr, true);
        return old;
    }
    case LVM::GetExtendedStyle:
        return s.extendedStyle;
    case M::Notify: {
        auto* header = reinterpret_cast<NotifyHeader*>(lParam);
        // Only notices from the list's own header are handled; any others are answered with 0.
        if (!header || header->from != s.header)
            return 0;
        auto* notice = reinterpret_cast<HeaderNotice*>(lParam);
        // The parent hears the header first.
        std::intptr_t result = SendMessage(GetParent(window), M::Notify, wParam, lParam);
        // The parent may have destroyed the list while handling the notice, and s is needed below.
        if (!States().Find(window))
            return result;
        switch (header->code)
        {
        case HeaderNotifications::ItemClick: {
            ListViewNotice click;
            click.subItem = notice->item;
            Detail::SendNotify(window, click.header, LVN::ColumnClick);
            return 0;
        }
        case HeaderNotifications::DividerDoubleClick:
            // A parent that answers other than 0 keeps the column from being fitted to its
            // contents.
            if (result == 0)
                SetColumnWidth(window, s, notice->item, AutoSizeColumn);
            return 0;
        case HeaderNotifications::ItemChanged:
            // A changed column alters the total width, so the bars, the scroll range and the
            // header's place are worked out again.
            Relayout(window, s);
            return 0;
        default:
            return result;
        }
    }
    case M::VerticalScroll:
    case M::HorizontalScroll:
        // The low word of wParam is the scroll code, the high word the track position read as a
        // signed 16-bit number.
        Scroll(window, s, message == M::VerticalScroll, static_cast<unsigned>(wParam & 0xFFFF),
               static_cast<std::int16_t>((wParam >> 16) & 0xFFFF));
        return 0;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

namespace Detail
{
void RegisterHeader();
void RegisterTabControl();
void RegisterListView()
{
    // The class asks for double clicks, which ButtonDown distinguishes from ordinary presses.
    RegisterControlClass(ClassNames::ListView, ListViewProcedure, Paint::SystemColor::Window,
                         ClassStyles::DoubleClicks);
}

void RegisterCommonControls()
{
    RegisterHeader();
    RegisterListView();
    RegisterTabControl();
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
