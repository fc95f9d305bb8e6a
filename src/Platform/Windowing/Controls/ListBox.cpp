#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cairo.h>

namespace Platform::Windowing::Controls
{
namespace Detail
{
int ItemList::Insert(int index, const std::string& text, std::intptr_t data)
{
    if (index < 0 || index > Count())
        index = Count();
    items.insert(items.begin() + index, ListItem{text, data});
    if (selection >= index)
        ++selection;
    return index;
}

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

int ItemList::SortedIndex(const std::string& text) const
{
    auto at = std::upper_bound(items.begin(), items.end(), text,
                               [](const std::string& value, const ListItem& item) { return value < item.text; });
    return static_cast<int>(at - items.begin());
}

int ItemList::VisibleCount(int height) const
{
    return std::max(1, height / std::max(1, itemHeight));
}

void ItemList::ShowItem(int index, int height)
{
    int visible = VisibleCount(height);
    if (index < top)
        top = index;
    else if (index >= top + visible)
        top = index - visible + 1;
    top = std::clamp(top, 0, std::max(0, Count() - visible));
}

void DrawItems(Paint::Canvas& canvas, WindowHandle owner, WindowHandle control, unsigned controlType,
               const ItemList& list, const Paint::Rect& area, int highlighted, bool focused)
{
    canvas.FillRect(area, Paint::SystemColor::Window);
    cairo_t* cr = canvas.Context();
    if (!cr)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cr);
    canvas.SelectFont(GetControlFont(control));
    for (int index = list.top, y = area.top; index < list.Count() && y < area.bottom; ++index, y += list.itemHeight)
    {
        Paint::Rect rect{area.left, y, area.right, y + list.itemHeight};
        bool selected = index == highlighted;
        if (list.ownerDraw)
        {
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

constexpr int BarWidth = 17;

struct ListBoxState
{
    Detail::ItemList list;
    bool focused = false;
    bool selecting = false;    // left button held in the items
    bool barPressed = false;   // left button held on the scroll bar
    ScrollPart barPart = ScrollPart::None;
    int grab = 0;
    bool tracking = false;
};

Detail::Registry<ListBoxState>& States()
{
    static Detail::Registry<ListBoxState> states;
    return states;
}

Rect Inner(WindowHandle window)
{
    Rect client = GetClientRect(window);
    int edge = (GetExtendedStyle(window) & ClientEdge) ? 2 : 0;
    return Rect{client.left + edge, client.top + edge, client.right - edge, client.bottom - edge};
}

bool NeedsBar(const ListBoxState& state, const Rect& inner)
{
    return state.list.Count() * state.list.itemHeight > inner.Height();
}

Rect ItemArea(WindowHandle window, const ListBoxState& state)
{
    Rect inner = Inner(window);
    if (NeedsBar(state, inner))
        inner.right = std::max(inner.left, inner.right - BarWidth);
    return inner;
}

Rect BarArea(WindowHandle window)
{
    Rect inner = Inner(window);
    return Rect{std::max(inner.left, inner.right - BarWidth), inner.top, inner.right, inner.bottom};
}

ScrollState BarState(const ListBoxState& state, const Rect& items)
{
    ScrollState scroll;
    scroll.minimum = 0;
    scroll.maximum = std::max(0, state.list.Count() - 1);
    scroll.page = static_cast<unsigned>(state.list.VisibleCount(items.Height()));
    scroll.position = state.list.top;
    scroll.trackPosition = state.list.top;
    ScrollInfo none;
    none.mask = 0;
    scroll.Apply(none);
    return scroll;
}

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
    auto canvas = BeginPaint(window);
    if (!canvas)
        return;
    Rect client = GetClientRect(window);
    canvas->FillRect(client, Paint::SystemColor::Window);
    if (GetExtendedStyle(window) & ClientEdge)
        Detail::DrawSunkenEdge(*canvas, client);
    Rect items = ItemArea(window, state);
    Detail::DrawItems(*canvas, GetParent(window), window, OwnerDraw::ListBox, state.list, items, state.list.selection,
                      state.focused);
    if (NeedsBar(state, Inner(window)))
    {
        ScrollState scroll = BarState(state, items);
        DrawScrollBar(*canvas, scroll, BarArea(window), true, IsWindowEnabled(window));
    }
}

std::intptr_t TextOrData(const ListBoxState& state, std::intptr_t lParam, std::string& text)
{
    if (state.list.hasStrings)
        text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return state.list.hasStrings ? 0 : lParam;
}

std::intptr_t ListBoxProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam)
{
    if (message == M::Create)
    {
        auto state = States().Add(window);
        std::uint32_t style = GetStyle(window);
        state->list.ownerDraw = (style & ListBoxStyles::OwnerDrawFixed) != 0;
        state->list.hasStrings = !state->list.ownerDraw || (style & ListBoxStyles::HasStrings) != 0;
        state->list.itemHeight = GetControlFont(window)->LineHeight() + 1;
        if (state->list.ownerDraw)
            state->list.itemHeight =
                Detail::MeasureItemHeight(GetParent(window), window, OwnerDraw::ListBox, 0, state->list.itemHeight);
        return 0;
    }
    auto state = States().Find(window);
    if (!state)
        return DefWindowProc(window, message, wParam, lParam);
    ListBoxState& s = *state;
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case M::Destroy:
        States().Remove(window);
        Detail::ForgetFont(window);
        return 0;
    case Messages::SetFont:
        Detail::SetFontOf(window, wParam ? *reinterpret_cast<const Paint::FontHandle*>(wParam) : nullptr);
        if (!s.list.ownerDraw)
            s.list.itemHeight = GetControlFont(window)->LineHeight() + 1;
        if (lParam)
            InvalidateRect(window, nullptr, true);
        return 0;
    case M::EraseBackground:
        return 1;
    case M::Paint:
        Paint(window, s);
        return 0;
    case M::GetDialogCode:
        return 0x0001; // arrows
    case M::SetFocus:
    case M::KillFocus:
        s.focused = message == M::SetFocus;
        InvalidateRect(window, nullptr, true);
        if (GetStyle(window) & ListBoxStyles::Notify)
            Detail::NotifyParent(window, s.focused ? ListBoxNotifications::SetFocus : ListBoxNotifications::KillFocus);
        return 0;
    case LB::AddString:
    case LB::InsertString: {
        std::string text;
        std::intptr_t data = TextOrData(s, lParam, text);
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
        s.list.items.clear();
        s.list.selection = -1;
        s.list.top = 0;
        InvalidateRect(window, nullptr, true);
        return 0;
    case LB::SetCurrentSelection:
        if (index < -1 || index >= s.list.Count())
        {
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
        return static_cast<std::intptr_t>(s.list.items[static_cast<std::size_t>(index)].text.size());
    case LB::GetCount:
        return s.list.Count();
    case LB::GetTopIndex:
        return s.list.top;
    case LB::SetTopIndex:
        if (index < 0 || index >= std::max(1, s.list.Count()))
            return ListError;
        SetTop(window, s, index);
        return 0;
    case LB::GetItemRect: {
        if (index < 0 || index >= s.list.Count() || !lParam)
            return ListError;
        Rect items = ItemArea(window, s);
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
        if (lParam <= 0 || lParam > 255)
            return ListError;
        s.list.itemHeight = static_cast<int>(lParam);
        InvalidateRect(window, nullptr, true);
        return 0;
    case LB::GetItemHeight:
        return s.list.itemHeight;
    case LB::ItemFromPoint:
        return ItemAt(window, s, PointX(lParam), PointY(lParam));
    case M::KeyDown: {
        int key = static_cast<int>(wParam);
        int visible = s.list.VisibleCount(ItemArea(window, s).Height());
        int current = s.list.selection;
        int next = current;
        switch (key)
        {
        case Windowing::Keys::Up: next = current < 0 ? 0 : current - 1; break;
        case Windowing::Keys::Down: next = current + 1; break;
        case Keys::Home: next = 0; break;
        case Keys::End: next = s.list.Count() - 1; break;
        case Keys::PageUp: next = current - visible + 1; break;
        case Keys::PageDown: next = current + visible - 1; break;
        default: return 0;
        }
        if (s.list.Count() > 0)
            Select(window, s, std::clamp(next, 0, s.list.Count() - 1), true);
        return 0;
    }
    case M::LeftButtonDown:
    case M::LeftButtonDoubleClick: {
        if (GetFocus() != window)
            SetFocus(window);
        int x = PointX(lParam), y = PointY(lParam);
        Rect items = ItemArea(window, s);
        if (NeedsBar(s, Inner(window)) && BarArea(window).Contains(x, y))
        {
            ScrollState scroll = BarState(s, items);
            Rect bar = BarArea(window);
            s.barPart = ScrollPartAt(scroll, bar, true, x, y);
            s.barPressed = true;
            SetCapture(window);
            int visible = s.list.VisibleCount(items.Height());
            switch (s.barPart)
            {
            case ScrollPart::LineUp: SetTop(window, s, s.list.top - 1); break;
            case ScrollPart::LineDown: SetTop(window, s, s.list.top + 1); break;
            case ScrollPart::PageUp: SetTop(window, s, s.list.top - visible); break;
            case ScrollPart::PageDown: SetTop(window, s, s.list.top + visible); break;
            case ScrollPart::Thumb: {
                int arrow = std::min(bar.Width(), bar.Height() / 2);
                auto thumb = scroll.ThumbIn(bar.Height() - 2 * arrow, 8);
                s.grab = y - bar.top - arrow - thumb.offset;
                break;
            }
            case ScrollPart::None: break;
            }
            return 0;
        }
        int item = ItemAt(window, s, x, y);
        if (item >= 0)
        {
            if (message == M::LeftButtonDoubleClick && item == s.list.selection)
            {
                if (GetStyle(window) & ListBoxStyles::Notify)
                    Detail::NotifyParent(window, ListBoxNotifications::DoubleClick);
                return 0;
            }
            Select(window, s, item, true);
        }
        s.selecting = true;
        SetCapture(window);
        return 0;
    }
    case M::MouseMove: {
        int x = PointX(lParam), y = PointY(lParam);
        if (s.barPressed && s.barPart == ScrollPart::Thumb)
        {
            Rect items = ItemArea(window, s);
            Rect bar = BarArea(window);
            int arrow = std::min(bar.Width(), bar.Height() / 2);
            ScrollState scroll = BarState(s, items);
            SetTop(window, s, scroll.PositionAt(y - bar.top - arrow - s.grab, bar.Height() - 2 * arrow, 8));
        }
        else if (s.selecting)
        {
            Rect items = ItemArea(window, s);
            int clampedY = std::clamp(y, items.top, items.bottom - 1);
            int item = ItemAt(window, s, std::clamp(x, items.left, items.right - 1), clampedY);
            if (y < items.top && s.list.top > 0)
                item = s.list.top - 1;
            else if (y >= items.bottom)
                item = std::min(s.list.Count() - 1, s.list.top + s.list.VisibleCount(items.Height()));
            if (item >= 0)
                Select(window, s, item, true);
        }
        return 0;
    }
    case M::LeftButtonUp:
        s.selecting = false;
        s.barPressed = false;
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case M::MouseWheel: {
        int delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
        SetTop(window, s, s.list.top - delta / 40);
        return 0;
    }
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

namespace Detail
{
void RegisterListBox()
{
    WindowClass windowClass;
    windowClass.name = ClassNames::ListBox;
    windowClass.procedure = ListBoxProcedure;
    windowClass.style = ClassStyles::DoubleClicks;
    windowClass.background = Paint::SystemColor::Window;
    RegisterClass(windowClass);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
