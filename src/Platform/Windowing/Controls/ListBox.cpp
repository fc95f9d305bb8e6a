/*
 * Runs the list box control, and supplies the item list with its drawing and measuring helpers
 * under Detail. ListBoxProcedure finds the window's state, offers input to ListBoxMouse and
 * ListBoxKey, and answers the remaining messages itself. The bars are part of the client area, and
 * LayoutOf works out their places anew from the item count, item height and extent whenever they
 * are needed. Bar presses and the wheel become scroll messages, so they end in Scroll and then in
 * SetTop or SetScrollX, as scrolling asked for by others does. User selection passes through
 * Select, which keeps the item in view and tells the parent.
 */
#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>
#include <cstdlib>

namespace Platform::Windowing::Controls
{
namespace Detail
{
// An index outside 0 to Count, such as -1, appends. The selection stays with its item: with item 2
// selected, an insertion at 2 makes the selection 3. No selection (-1) is below every index and
// stays. The answer is the index really used.
int ItemList::Insert(int index, const std::string& text, std::intptr_t data)
{
    if (index < 0 || index > Count())
        index = Count();
    items.insert(items.begin() + index, ListItem{text, data});
    if (selection >= index)
        ++selection;
    return index;
}

// Removing the selected item leaves nothing selected, and removing one before it moves the
// selection down by one. The top is only kept on an existing item: with 5 items and top 4,
// removing one gives top 3, and an emptied list has top 0.
bool ItemList::Remove(int index)
{
    if (index < 0 || index >= Count())
        return false;
    items.erase(items.begin() + index);
    if (selection == index)
        selection = -1;
    else if (selection > index)
        --selection;
    top = std::clamp(top, 0, std::max(0, Count() - 1));
    return true;
}

// The place after the last item that is not greater, so equal texts keep the order in which they
// came: "b" in a, b, b, c goes to 3. The items must already be sorted by the plain string
// comparison used here, since the search is binary.
int ItemList::SortedIndex(const std::string& text) const
{
    auto at = std::upper_bound(items.begin(), items.end(), text,
                               [](const std::string& value, const ListItem& item) { return value < item.text; });
    return static_cast<int>(at - items.begin());
}

// Counts whole items only: a height of 100 with items of 17 gives 5. It is never less than 1, so
// paging and scrolling have something to work with even in a tiny box.
int ItemList::VisibleCount(int height) const
{
    return std::max(1, height / std::max(1, itemHeight));
}

// Scrolls no further than needed. With 5 visible items and top 0, showing item 7 gives top 3,
// which makes it the last one in view. The final clamp keeps blank space from opening below the
// last item while there are enough items to fill the height.
void ItemList::ShowItem(int index, int height)
{
    int visible = VisibleCount(height);
    if (index < top)
        top = index;
    else if (index >= top + visible)
        top = index - visible + 1;
    top = std::clamp(top, 0, std::max(0, Count() - visible));
}

// The list is drawn from its top item down, including a last item that fits only in part. The
// highlighted index is a parameter of its own and need not be the list's selection.
void DrawItems(Paint::Canvas& canvas, WindowHandle owner, WindowHandle control, unsigned controlType,
               const ItemList& list, const Paint::Rect& area, int highlighted, bool focused, int scrollX, int itemWidth)
{
    int left = area.left - scrollX;
    // A row is at least as wide as the area, so the highlight reaches across even when the extent
    // is small or 0.
    int right = left + std::max(itemWidth, area.Width());
    canvas.FillRect(area, Paint::SystemColor::Window);
    cairo_t* cr = canvas.Context();
    if (!cr)
        return;
    cairo_save(cr);
    // Rows scrolled sideways start left of the area and the last one may reach below it. The clip
    // keeps them, and whatever an owner draws, off the edge and the bars; the restore at the end
    // takes it away again.
    cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cr);
    canvas.SelectFont(GetControlFont(control));
    for (int index = list.top, y = area.top; index < list.Count() && y < area.bottom; ++index, y += list.itemHeight)
    {
        Paint::Rect rect{left, y, right, y + list.itemHeight};
        bool selected = index == highlighted;
        if (list.ownerDraw)
        {
            // The owner draws the whole item, on the same clipped canvas. The data lies on the
            // stack and is valid only during the send, and the item's own data goes along so that
            // the owner can tell what to draw.
            DrawItemData data;
            data.controlType = controlType;
            data.controlId = GetControlId(control);
            data.itemId = index;
            data.state = (selected ? OwnerDraw::Selected : 0) | (selected && focused ? OwnerDraw::Focus : 0);
            data.control = control;
            data.canvas = &canvas;
            data.rect = rect;
            data.itemData = list.items[static_cast<std::size_t>(index)].data;
            SendMessage(owner, Windowing::Messages::DrawItem, data.controlId, reinterpret_cast<std::intptr_t>(&data));
            continue;
        }
        if (selected)
            canvas.FillRect(rect, Paint::SystemColor::Highlight);
        canvas.SetTextColor(
            Paint::GetSystemColor(selected ? Paint::SystemColor::HighlightText : Paint::SystemColor::WindowText));
        Paint::Rect textRect{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
        canvas.DrawText(list.items[static_cast<std::size_t>(index)].text, textRect,
                        Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter | Paint::TextFlags::NoPrefix);
        if (selected && focused)
            canvas.DrawFocusRect(rect);
    }
    cairo_restore(cr);
}

// The default height goes out in the data, so an owner that does not answer leaves it as it is. An
// answer of 0 or less is dropped for the default, which keeps item heights usable as a divisor.
int MeasureItemHeight(WindowHandle owner, WindowHandle control, unsigned controlType, int itemId, int height)
{
    MeasureItemData data;
    data.controlType = controlType;
    data.controlId = GetControlId(control);
    data.itemId = itemId;
    data.itemHeight = height;
    data.itemWidth = GetClientRect(control).Width();
    if (owner != NoWindow)
        SendMessage(owner, Windowing::Messages::MeasureItem, data.controlId, reinterpret_cast<std::intptr_t>(&data));
    return data.itemHeight > 0 ? data.itemHeight : height;
}
} // namespace Detail

namespace
{
namespace M = Windowing::Messages;
namespace LB = ListBoxMessages;
using Paint::Rect;

// The width of the vertical bar and the height of the horizontal one.
constexpr int BarWidth = 17;

// While barPressed is set, horizontalBar, barPart and grab describe the press on the bar;
// otherwise they are left over from an earlier one. The list's top counts items, whereas extent
// and scrollX are pixels.
struct ListBoxState
{
    Detail::ItemList list;
    bool focused = false;
    bool selecting = false;     // left button held in the items
    bool barPressed = false;    // left button held on a scroll bar
    bool horizontalBar = false; // the bar held is the horizontal one
    ScrollPart barPart = ScrollPart::None;
    int grab = 0;
    int extent = 0;        // the width the items need (horizontal extent)
    int scrollX = 0;       // how far the items are scrolled sideways
    bool sideways = false; // made with the horizontal-scroll style
};

Detail::Registry<ListBoxState>& States()
{
    static Detail::Registry<ListBoxState> states;
    return states;
}

// The client area without the 2-pixel border that a window with the client-edge style has.
Rect Inner(WindowHandle window)
{
    Rect client = GetClientRect(window);
    int edge = (GetExtendedStyle(window) & ClientEdge) ? 2 : 0;
    return Rect{client.left + edge, client.top + edge, client.right - edge, client.bottom - edge};
}

// Where the items and the bars lie: the vertical bar when the items do not fit in height, the horizontal one
// (with the horizontal-scroll style) when the extent is wider than the items' area.
struct Layout
{
    Rect items;
    Rect verticalBar;
    Rect horizontalBar;
    bool vertical = false;
    bool horizontal = false;
};

// Each bar takes room from the other's direction. In an area of 200 by 100, 6 items of 16 need 96
// and fit, but an extent of 250 brings the horizontal bar; that leaves 83 in height, so the
// vertical bar is needed as well. One second look is enough, because the horizontal bar is already
// there by then.
Layout LayoutOf(WindowHandle window, const ListBoxState& state)
{
    Rect inner = Inner(window);
    Layout layout;
    int needed = state.list.Count() * state.list.itemHeight;
    layout.vertical = needed > inner.Height();
    layout.horizontal = state.sideways && state.extent > inner.Width() - (layout.vertical ? BarWidth : 0);
    if (layout.horizontal && !layout.vertical)
        layout.vertical = needed > inner.Height() - BarWidth;
    layout.items = inner;
    if (layout.vertical)
        layout.items.right = std::max(inner.left, inner.right - BarWidth);
    if (layout.horizontal)
        layout.items.bottom = std::max(inner.top, inner.bottom - BarWidth);
    // Each bar stops where the other begins, which leaves a corner that belongs to neither. A bar
    // that is not needed gets an empty rectangle.
    layout.verticalBar = Rect{layout.items.right, inner.top, inner.right, layout.items.bottom};
    layout.horizontalBar = Rect{inner.left, layout.items.bottom, layout.items.right, inner.bottom};
    return layout;
}

Rect ItemArea(WindowHandle window, const ListBoxState& state)
{
    return LayoutOf(window, state).items;
}

// Counts in items: the page is the number of whole items in view.
ScrollState BarState(const ListBoxState& state, const Rect& items)
{
    return ScrollState::ForContent(state.list.Count(), state.list.VisibleCount(items.Height()), state.list.top);
}

// Counts in pixels, unlike the vertical bar.
ScrollState HorizontalBarState(const ListBoxState& state, const Rect& items)
{
    return ScrollState::ForContent(state.extent, std::max(1, items.Width()), state.scrollX);
}

// Moves the items sideways (kept within what the extent allows) and keeps the window's horizontal scroll state
// in step, so that GetScrollPosition tells how far they are scrolled.
void SetScrollX(WindowHandle window, ListBoxState& state, int x)
{
    Rect items = ItemArea(window, state);
    // An extent of 300 in an area of 200 allows 0 to 100. If everything fits, only 0 is left.
    x = std::clamp(x, 0, std::max(0, state.extent - items.Width()));
    if (x != state.scrollX)
    {
        state.scrollX = x;
        InvalidateRect(window, nullptr, true);
    }
    // The state is written even when the position stays, since the size or the extent may have
    // changed. The maximum is the last pixel, not the extent: 299 with a page of 200 gives a last
    // position of 100, the same as the clamp above.
    ScrollInfo info;
    info.mask = ScrollMask::Range | ScrollMask::Page | ScrollMask::Position;
    info.minimum = 0;
    info.maximum = std::max(0, state.extent - 1);
    info.page = static_cast<unsigned>(std::max(0, items.Width()));
    info.position = state.scrollX;
    SetScrollInfo(window, ScrollBarKind::Horizontal, info, false);
}

// Keeps the last page full: 20 items with 5 in view allow a top of 15 at most.
void SetTop(WindowHandle window, ListBoxState& state, int top)
{
    Rect items = ItemArea(window, state);
    int last = std::max(0, state.list.Count() - state.list.VisibleCount(items.Height()));
    top = std::clamp(top, 0, last);
    if (top != state.list.top)
    {
        state.list.top = top;
        InvalidateRect(window, nullptr, true);
    }
}

// An index of -1 clears the selection, and it is also what an empty list comes to. Selecting the
// selected item again does nothing, so a drag within one item does not notify the parent
// repeatedly. The parent is told last, when the selection and the scroll position are already in
// place for it to ask about.
void Select(WindowHandle window, ListBoxState& state, int index, bool notify)
{
    index = std::clamp(index, -1, state.list.Count() - 1);
    if (index == state.list.selection)
        return;
    state.list.selection = index;
    if (index >= 0)
        state.list.ShowItem(index, ItemArea(window, state).Height());
    InvalidateRect(window, nullptr, true);
    if (notify && (GetStyle(window) & ListBoxStyles::Notify))
        Detail::NotifyParent(window, ListBoxNotifications::SelectionChange);
}

// Gives -1 for a point outside the items' area, so also on a bar, and for the blank space below
// the last item. With the area starting at 2, top 3 and items of 16, y 40 is 38 pixels down and so
// in item 5.
int ItemAt(WindowHandle window, const ListBoxState& state, int x, int y)
{
    Rect items = ItemArea(window, state);
    if (!items.Contains(x, y))
        return -1;
    int index = state.list.top + (y - items.top) / std::max(1, state.list.itemHeight);
    return index < state.list.Count() ? index : -1;
}

void Paint(WindowHandle window, ListBoxState& state)
{
    auto canvas = Detail::BeginFilledPaint(window, Paint::SystemColor::Window);
    if (!canvas)
        return;
    // Items and bars are drawn from one layout, so they cannot disagree about where they meet.
    Layout layout = LayoutOf(window, state);
    Detail::DrawItems(*canvas, GetParent(window), window, OwnerDraw::ListBox, state.list, layout.items,
                      state.list.selection, state.focused, state.scrollX, state.extent);
    bool enabled = IsWindowEnabled(window);
    if (layout.vertical)
        DrawScrollBar(*canvas, BarState(state, layout.items), layout.verticalBar, true, enabled);
    if (layout.horizontal)
        DrawScrollBar(*canvas, HorizontalBarState(state, layout.items), layout.horizontalBar, false, enabled);
    // With both bars shown, the corner between them is covered by neither and is filled here.
    if (layout.vertical && layout.horizontal)
        canvas->FillRect(Rect{layout.verticalBar.left, layout.horizontalBar.top, layout.verticalBar.right,
                              layout.horizontalBar.bottom},
                         Paint::SystemColor::ButtonFace);
}

// Scrolls as a scroll message asks (from the list box's own bars and wheel, or from anyone else).
void Scroll(WindowHandle window, ListBoxState& state, bool vertical, unsigned code, int position)
{
    Rect items = ItemArea(window, state);
    if (vertical)
    {
        // Up and down, a line is one item and a page the whole items in view. If ScrolledPosition
        // gives no position for the code, the list stays where it is.
        int visible = state.list.VisibleCount(items.Height());
        if (std::optional<int> top = ScrolledPosition(code, state.list.top, 1, visible, position, state.list.Count()))
            SetTop(window, state, *top);
        return;
    }
    // A line sideways is the width of a digit, as a character's average.
    int line = std::max(1, Paint::MeasureText(GetControlFont(window), "0").width);
    if (std::optional<int> x = ScrolledPosition(code, state.scrollX, line, items.Width(), position, state.extent))
        SetScrollX(window, state, *x);
}

// In a box with strings lParam points to the text, null counts as an empty text, and the item's
// data starts as 0. In a box without strings lParam itself is the data and the text is left empty.
std::intptr_t TextOrData(const ListBoxState& state, std::intptr_t lParam, std::string& text)
{
    if (state.list.hasStrings)
        text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return state.list.hasStrings ? 0 : lParam;
}

// The arrows, Home, End and the page keys move the selection. A typed character goes to the parent (CharToItem) in
// a box that wants keyboard input, and the item it answers is selected.
bool ListBoxKey(WindowHandle window, ListBoxState& s, const KeyEvent& key)
{
    if (key.kind == KeyEvent::Kind::Character)
    {
        // A box without the style swallows typed characters: they count as handled but change
        // nothing.
        if (!(GetStyle(window) & ListBoxStyles::WantKeyboardInput))
            return true;
        WindowHandle parent = GetParent(window);
        if (parent == NoWindow)
            return true;
        // The selection travels in bits 16 to 31 above the character: "a" (0x61) with item 2
        // selected gives 0x20061, and no selection shows as 0xFFFF.
        std::intptr_t answer = SendMessage(
            parent, Windowing::Messages::CharToItem,
            key.character | (static_cast<std::uintptr_t>(s.list.selection & 0xFFFF) << 16),
            static_cast<std::intptr_t>(window));
        // A negative answer selects nothing. The parent may have destroyed the box or changed its
        // items while answering, so the window, its state and the count are looked at afresh.
        if (answer >= 0 && IsWindow(window))
        {
            auto again = States().Find(window);
            if (again && answer < again->list.Count())
                Select(window, *again, static_cast<int>(answer), true);
        }
        return true;
    }
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    int visible = s.list.VisibleCount(ItemArea(window, s).Height());
    int current = s.list.selection;
    // The cases below may leave the range, which the clamp after them corrects. With nothing
    // selected, Up and Down both lead to item 0.
    int next = current;
    switch (key.key)
    {
    case Windowing::Keys::Up:
        next = current < 0 ? 0 : current - 1;
        break;
    case Windowing::Keys::Down:
        next = current + 1;
        break;
    case Keys::Home:
        next = 0;
        break;
    case Keys::End:
        next = s.list.Count() - 1;
        break;
    case Keys::PageUp:
        // A page moves one item less than is in view, so an item of the old page stays visible:
        // with 5 in view, Page Down goes from item 2 to 6.
        next = current - visible + 1;
        break;
    case Keys::PageDown:
        next = current + visible - 1;
        break;
    default:
        return true;
    }
    // An empty list has to be left out, as std::clamp must not be given an upper bound below the
    // lower one.
    if (s.list.Count() > 0)
        Select(window, s, std::clamp(next, 0, s.list.Count() - 1), true);
    return true;
}

// A press on an item selects it and the drag that follows selects what it passes (past the ends, the items beyond
// them); a press on a bar scrolls. A double click on the selected item tells the parent of a box that notifies.
// The wheel scrolls three items a notch.
bool ListBoxMouse(WindowHandle window, ListBoxState& s, const MouseEvent& mouse)
{
    const int x = mouse.x, y = mouse.y;
    if (mouse.Pressed(MouseButton::Left))
    {
        Layout layout = LayoutOf(window, s);
        bool onVertical = layout.vertical && layout.verticalBar.Contains(x, y);
        bool onHorizontal = layout.horizontal && layout.horizontalBar.Contains(x, y);
        // The bars belong to the frame: using them leaves the focus where it is.
        if (!onVertical && !onHorizontal && GetFocus() != window)
            SetFocus(window);
        if (onVertical || onHorizontal)
        {
            Rect bar = onVertical ? layout.verticalBar : layout.horizontalBar;
            ScrollState scroll = onVertical ? BarState(s, layout.items) : HorizontalBarState(s, layout.items);
            // The press is recorded and the mouse captured before the bar is handled. The part
            // that was hit is kept, because moves matter only for the thumb, and grab is handed on
            // to the thumb's drag.
            s.barPressed = true;
            s.horizontalBar = onHorizontal;
            SetCapture(window);
            s.barPart = PressClientBar(window, scroll, bar, onVertical, x, y, s.grab);
            return true;
        }
        int item = ItemAt(window, s, x, y);
        if (item >= 0)
        {
            // A double click on an item that is not selected counts as an ordinary press and
            // selects it.
            if (mouse.kind == MouseEvent::Kind::DoubleClick && item == s.list.selection)
            {
                if (GetStyle(window) & ListBoxStyles::Notify)
                    Detail::NotifyParent(window, ListBoxNotifications::DoubleClick);
                return true;
            }
            Select(window, s, item, true);
        }
        // A press on the blank space below the items starts a drag too, which selects once it
        // reaches an item.
        s.selecting = true;
        SetCapture(window);
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Move)
    {
        if (s.barPressed && s.barPart == ScrollPart::Thumb)
        {
            Layout layout = LayoutOf(window, s);
            bool vertical = !s.horizontalBar;
            Rect bar = vertical ? layout.verticalBar : layout.horizontalBar;
            ScrollState scroll = vertical ? BarState(s, layout.items) : HorizontalBarState(s, layout.items);
            DragClientBarThumb(window, scroll, bar, vertical, x, y, s.grab);
        }
        else if (s.selecting)
        {
            Rect items = ItemArea(window, s);
            // The point is brought into the area first, so a drag beside the box still selects the
            // row at the pointer's height.
            int clampedY = std::clamp(y, items.top, items.bottom - 1);
            int item = ItemAt(window, s, std::clamp(x, items.left, items.right - 1), clampedY);
            // Past an end, each move selects the item just out of view, and Select scrolls to it.
            // With top 3 and 5 items in view, a move below the box selects item 8 and the top
            // becomes 4. In an empty list the lower case gives -1 and nothing happens.
            if (y < items.top && s.list.top > 0)
                item = s.list.top - 1;
            else if (y >= items.bottom)
                item = std::min(s.list.Count() - 1, s.list.top + s.list.VisibleCount(items.Height()));
            if (item >= 0)
                Select(window, s, item, true);
        }
        return true;
    }
    if (mouse.Released(MouseButton::Left))
    {
        // The flags are cleared before the capture is released and messages are sent, so code that
        // those set off finds no press in progress. Whether a bar was held is remembered for the
        // notices below.
        s.selecting = false;
        bool bar = s.barPressed;
        s.barPressed = false;
        if (GetCapture() == window)
            ReleaseCapture();
        if (bar)
        {
            bool vertical = !s.horizontalBar;
            // The drag has already moved the content, so the final thumb message carries the
            // position reached. The window is checked before the second message, since handling
            // the first may have destroyed it.
            if (s.barPart == ScrollPart::Thumb)
                SendClientScroll(window, vertical, ScrollCodes::ThumbPosition, vertical ? s.list.top : s.scrollX);
            if (IsWindow(window))
                SendClientScroll(window, vertical, ScrollCodes::EndScroll);
        }
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Wheel)
    {
        // A notch of 120 gives 3 lines, and a positive delta scrolls up. Each line is a message of
        // its own, and the loop stops if the window goes away in between.
        int lines = mouse.wheelDelta / 40;
        for (int i = 0; i < std::abs(lines) && IsWindow(window); ++i)
            SendClientScroll(window, true, lines > 0 ? ScrollCodes::LineUp : ScrollCodes::LineDown);
        return true;
    }
    return false;
}

// The function passed to StartMessage sets up a newly made state. Without a state the message ends
// here with the answer StartMessage gave.
std::intptr_t ListBoxProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::intptr_t answer = 0;
    auto state = Detail::StartMessage(States(), window, message, wParam, lParam, answer, [window](ListBoxState& made) {
        // The style is read before the scroll bits are taken out of it; afterwards only the
        // sideways flag tells that the box was made with horizontal scrolling.
        std::uint32_t style = GetStyle(window);
        // The list box draws its bars in its client area when it needs them, so the window keeps no frame for
        // them.
        made.sideways = (style & Styles::HorizontalScroll) != 0;
        SetStyle(window, style & ~(Styles::VerticalScroll | Styles::HorizontalScroll));
        // Only an owner-drawn box can be without strings, and only if it does not ask for them.
        made.list.ownerDraw = (style & ListBoxStyles::OwnerDrawFixed) != 0;
        made.list.hasStrings = !made.list.ownerDraw || (style & ListBoxStyles::HasStrings) != 0;
        made.list.itemHeight = GetControlFont(window)->LineHeight() + 1;
        // The owner is asked once, for item 0, and its height then holds for every item.
        if (made.list.ownerDraw)
            made.list.itemHeight =
                Detail::MeasureItemHeight(GetParent(window), window, OwnerDraw::ListBox, 0, made.list.itemHeight);
        return 0;
    });
    if (!state)
        return answer;
    ListBoxState& s = *state;
    if (auto input = Detail::AnswerInput(window, s, message, wParam, lParam, ListBoxMouse, ListBoxKey))
        return *input;
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case M::Destroy:
        States().Remove(window);
        Detail::ForgetFont(window);
        return 0;
    case Messages::SetFont:
        // The message carries a pointer to a font handle, and 0 takes the box's own font away. An
        // owner-drawn box keeps the height its owner gave.
        Detail::SetFontOf(window, wParam ? *reinterpret_cast<const Paint::FontHandle*>(wParam) : nullptr);
        if (!s.list.ownerDraw)
            s.list.itemHeight = GetControlFont(window)->LineHeight() + 1;
        if (lParam)
            InvalidateRect(window, nullptr, true);
        return 0;
    case M::EraseBackground:
        // Painting fills the background itself, so erasing is reported as done; a separate erase
        // would only add flicker.
        return 1;
    case M::Paint:
        Paint(window, s);
        return 0;
    case M::Size:
        // A wider box may allow less sideways scrolling, so the present position is set again to
        // be clamped. The message then goes on to the default handling.
        SetScrollX(window, s, s.scrollX);
        break;
    case M::GetDialogCode:
        return 0x0001; // arrows
    case M::SetFocus:
    case M::KillFocus:
        s.focused = message == M::SetFocus;
        // The focus rectangle on the selected item comes or goes with the focus.
        InvalidateRect(window, nullptr, true);
        if (GetStyle(window) & ListBoxStyles::Notify)
            Detail::NotifyParent(window, s.focused ? ListBoxNotifications::SetFocus : ListBoxNotifications::KillFocus);
        return 0;
    case LB::AddString:
    case LB::InsertString: {
        std::string text;
        std::intptr_t data = TextOrData(s, lParam, text);
        // AddString appends by way of -1, whatever wParam holds. InsertString takes -1 for the end
        // as well, and also the item count, but refuses anything beyond that.
        int at = message == LB::AddString ? -1 : index;
        if (message == LB::InsertString && (index < -1 || index > s.list.Count()))
            return ListError;
        InvalidateRect(window, nullptr, true);
        return s.list.Insert(at, text, data);
    }
    case LB::DeleteString:
        if (!s.list.Remove(index))
            return ListError;
        InvalidateRect(window, nullptr, true);
        return s.list.Count();
    case LB::ResetContent:
        // The item height, the extent and the sideways position stay as they are. The selection is
        // cleared without a notice to the parent.
        s.list.items.clear();
        s.list.selection = -1;
        s.list.top = 0;
        InvalidateRect(window, nullptr, true);
        return 0;
    case LB::SetCurrentSelection:
        if (index < -1 || index >= s.list.Count())
        {
            // An index out of range still clears the selection, although the answer is an error.
            // Selecting by message does not notify the parent; only the user's selections do.
            Select(window, s, -1, false);
            return ListError;
        }
        Select(window, s, index, false);
        return index;
    case LB::GetCurrentSelection:
        return s.list.selection;
    case LB::GetText:
        if (index < 0 || index >= s.list.Count() || !lParam)
            return ListError;
        *reinterpret_cast<std::string*>(lParam) = s.list.items[static_cast<std::size_t>(index)].text;
        // The text goes into the caller's std::string, and the answer is its length in bytes.
        return static_cast<std::intptr_t>(s.list.items[static_cast<std::size_t>(index)].text.size());
    case LB::GetCount:
        return s.list.Count();
    case LB::GetTopIndex:
        return s.list.top;
    case LB::SetTopIndex:
        // Index 0 is accepted even in an empty list. SetTop may settle on less than was asked: 18
        // of 20 items with 5 in view becomes 15.
        if (index < 0 || index >= std::max(1, s.list.Count()))
            return ListError;
        SetTop(window, s, index);
        return 0;
    case LB::GetItemRect: {
        if (index < 0 || index >= s.list.Count() || !lParam)
            return ListError;
        Rect items = ItemArea(window, s);
        // The rectangle may lie outside the visible area. With top 3, items of 16 and an area
        // starting at 2, item 1 gets y -30. Sideways scrolling is not taken into account.
        int y = items.top + (index - s.list.top) * s.list.itemHeight;
        *reinterpret_cast<Rect*>(lParam) = Rect{items.left, y, items.right, y + s.list.itemHeight};
        return 1;
    }
    case LB::GetItemData:
        if (index < 0 || index >= s.list.Count())
            return ListError;
        return s.list.items[static_cast<std::size_t>(index)].data;
    case LB::SetItemData:
        if (index < 0 || index >= s.list.Count())
            return ListError;
        s.list.items[static_cast<std::size_t>(index)].data = lParam;
        return 0;
    case LB::SetItemHeight:
        // Heights from 1 to 255 are accepted. The height holds for all items, whatever index is
        // given.
        if (lParam <= 0 || lParam > 255)
            return ListError;
        s.list.itemHeight = static_cast<int>(lParam);
        InvalidateRect(window, nullptr, true);
        return 0;
    case LB::GetItemHeight:
        return s.list.itemHeight;
    case LB::ItemFromPoint:
        return ItemAt(window, s, PointX(lParam), PointY(lParam));
    case Windowing::Messages::VerticalScroll:
    case Windowing::Messages::HorizontalScroll:
        // The low word of wParam is the scroll code and the high word the position.
        Scroll(window, s, message == Windowing::Messages::VerticalScroll, static_cast<unsigned>(wParam & 0xFFFF),
               static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    case LB::SetHorizontalExtent:
        // A negative extent counts as 0. SetScrollX then brings the position within the new
        // extent: going from 300 to 250 in an area of 200 moves a position of 100 back to 50.
        s.extent = std::max(0, index);
        SetScrollX(window, s, s.scrollX);
        InvalidateRect(window, nullptr, true);
        return 0;
    case LB::GetHorizontalExtent:
        return s.extent;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

namespace Detail
{
// The class asks for double clicks, which ListBoxMouse needs for its notice to the parent.
void RegisterListBox()
{
    RegisterControlClass(ClassNames::ListBox, ListBoxProcedure, Paint::SystemColor::Window, ClassStyles::DoubleClicks);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
