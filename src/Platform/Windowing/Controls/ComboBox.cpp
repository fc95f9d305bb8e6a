/*
 * Runs a drop-down selection box made of two windows: the field, which owns all the state, and a
 * popup list, which is created by DropDown and destroyed by CloseUp. The popup only paints,
 * finding its combo box through a shared map. While it is open the field keeps focus and mouse
 * capture, so ComboKey and ComboMouse serve both windows. Moving through the open list changes
 * just the highlight, and CloseUp turns it into the selection if the choice is accepted. The
 * parent follows all this through notifications.
 */
#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;
namespace CB = ComboBoxMessages;
namespace CBN = ComboBoxNotifications;
using Paint::Rect;

constexpr int ButtonWidth = 17;
// PaintField insets the field by 3 pixels at top and bottom, which makes up these 6; the two have
// to change together.
constexpr int FieldPadding = 6; // edge and margin around the selection field's item

struct ComboState
{
    Detail::ItemList list;
    int fieldItemHeight = 16;
    int listHeight = 0;    // the height below the field that the list may take
    int droppedWidth = 0;  // as set; the list is never narrower than the field
    bool dropped = false;
    // NoWindow while the list is closed. DropDown sets it together with dropped, and CloseUp
    // clears both.
    WindowHandle popup = NoWindow;
    // Kept apart from list.selection so that Escape or a lost focus can close the list without
    // changing the selection. It is -1 when no item is marked.
    int highlighted = -1;  // the item marked in the open list
    bool focused = false;
    // True while the control resizes itself, so that the resulting Size message is not read as a
    // new height asked for by the owner.
    bool sizing = false;
};

Detail::Registry<ComboState>& States()
{
    static Detail::Registry<ComboState> states;
    return states;
}

// The open lists and their combo boxes.
std::mutex& PopupsLock()
{
    // Guards the map alone. It is held just for a lookup, insertion or removal and let go before
    // windows are destroyed or parents told, since those calls can come back into this code and
    // the mutex is not recursive.
    static std::mutex lock;
    return lock;
}
std::unordered_map<WindowHandle, WindowHandle>& Popups()
{
    static std::unordered_map<WindowHandle, WindowHandle> popups;
    return popups;
}
// Gives NoWindow for a popup that is not in the map, as when CloseUp has already taken it out.
WindowHandle ComboOfPopup(WindowHandle popup)
{
    std::lock_guard lock(PopupsLock());
    auto found = Popups().find(popup);
    return found == Popups().end() ? NoWindow : found->second;
}

// The full window height of the closed control: an item height of 16 gives 22.
int FieldHeight(const ComboState& state)
{
    return state.fieldItemHeight + FieldPadding;
}

// The rectangle of the open list in screen coordinates.
Rect ListRect(WindowHandle combo, const ComboState& state)
{
    Rect field = GetWindowRect(combo);
    int width = std::max(field.Width(), state.droppedWidth);
    // Shows as many rows as there are items, limited by listHeight, and at least one even for an
    // empty list. With listHeight 100 and itemHeight 15 six rows fit: 20 items give 6 * 15 + 2 =
    // 92 pixels, 3 items give 47. The extra 2 are the frame that ListItems takes off again. The
    // item height is a divisor and must not be zero.
    int rows = std::max(1, std::min(std::max(state.list.Count(), 1), std::max(1, state.listHeight / state.list.itemHeight)));
    int height = rows * state.list.itemHeight + 2;
    Rect work = MonitorFromRect(field).workArea;
    int top = field.bottom;
    // Opens upwards only if the list does not fit below and does fit above; otherwise it stays
    // below, even if cut off. With a work area of 0 to 1000, a field from 960 to 982 and a height
    // of 92, the bottom would be 1074, so the list starts at 868.
    if (top + height > work.bottom && field.top - height >= work.top)
        top = field.top - height;
    // A list reaching past the right side is moved left. The left limit is applied last, so a list
    // wider than the work area shows its left part.
    int left = std::min(field.left, work.right - width);
    left = std::max(left, work.left);
    return Rect{left, top, left + width, top + height};
}

Rect ListItems(const Rect& popupClient)
{
    return Rect{popupClient.left + 1, popupClient.top + 1, popupClient.right - 1, popupClient.bottom - 1};
}

// Must count rows as ListRect does, or paging, scrolling and ShowItem would work with a different
// number of rows than the popup has room for.
int VisibleRows(const ComboState& state)
{
    return std::max(1, std::min(std::max(state.list.Count(), 1), std::max(1, state.listHeight / state.list.itemHeight)));
}

// Does nothing while the list is closed, so callers need not test for that.
void InvalidatePopup(const ComboState& state)
{
    if (state.popup != NoWindow)
        InvalidateRect(state.popup, nullptr, true);
}

// Closes the open list: the end notice (accepted or cancelled), the list goes, the close-up notice, then, for an
// accepted change of item, the selection change.
void CloseUp(WindowHandle combo, ComboState& state, bool accept)
{
    if (!state.dropped)
        return;
    // Cleared before anything else because the notices and window calls below can lead back here,
    // for instance through KillFocus; the second call then returns at once.
    state.dropped = false;
    // Copied before the first notice, whose handler may change the highlight.
    int chosen = state.highlighted;
    Detail::NotifyParent(combo, accept ? CBN::SelectionEndOk : CBN::SelectionEndCancel);
    WindowHandle popup = state.popup;
    // Forgotten and taken out of the map before the window is destroyed, so nothing reached from
    // DestroyWindow still uses the dying popup.
    state.popup = NoWindow;
    {
        std::lock_guard lock(PopupsLock());
        Popups().erase(popup);
    }
    if (popup != NoWindow)
        DestroyWindow(popup);
    if (GetCapture() == combo)
        ReleaseCapture();
    InvalidateRect(combo, nullptr, true);
    Detail::NotifyParent(combo, CBN::CloseUp);
    // Accepting the item that was already selected sends SelectionEndOk and CloseUp but no
    // SelectionChange. The new selection is stored before the notice, so a handler that asks for
    // it gets the new item.
    if (accept && chosen >= 0 && chosen != state.list.selection)
    {
        state.list.selection = chosen;
        InvalidateRect(combo, nullptr, true);
        Detail::NotifyParent(combo, CBN::SelectionChange);
    }
}

void DropDown(WindowHandle combo, ComboState& state)
{
    if (state.dropped)
        return;
    // The owner may set the dropped width while it is told.
    Detail::NotifyParent(combo, CBN::DropDown);
    // The handler may have destroyed the combo box, so this is checked before the state is used
    // again.
    if (!IsWindow(combo))
        return;
    // Worked out after the notice, so items or a width set by the handler count for the size.
    Rect rect = ListRect(combo, state);
    WindowHandle popup = CreateWindow(ExtendedStyles::TopMost, ClassNames::ComboList, "", Styles::Popup, rect.left,
                                      rect.top, rect.Width(), rect.Height(), GetRoot(combo), 0, nullptr);
    if (popup == NoWindow)
        return;
    {
        std::lock_guard lock(PopupsLock());
        // Entered before the popup is shown, since its painting looks up the combo box here.
        Popups()[popup] = combo;
    }
    state.popup = popup;
    state.dropped = true;
    state.highlighted = state.list.selection;
    // Scrolling starts from the first row, not from where the last opening left it; ShowItem then
    // brings the selected item into view.
    state.list.top = 0;
    if (state.highlighted >= 0)
        state.list.ShowItem(state.highlighted, VisibleRows(state) * state.list.itemHeight);
    // Shown without activation so that the combo box keeps the focus; losing it would close the
    // list again through KillFocus.
    ShowWindow(popup, ShowCommands::ShowNoActivate);
    // Sends mouse input over the popup, or anywhere else, to the combo box, where ComboMouse
    // handles it.
    SetCapture(combo);
    InvalidateRect(combo, nullptr, true);
}

// Clamps the index, so callers may step past either end: with 5 items, 5 becomes 4 and -1 becomes
// 0. The selection stays as it is and the parent is not told.
void Highlight(ComboState& state, int index)
{
    if (state.list.Count() == 0)
        return;
    index = std::clamp(index, 0, state.list.Count() - 1);
    if (index == state.highlighted)
        return;
    state.highlighted = index;
    state.list.ShowItem(index, VisibleRows(state) * state.list.itemHeight);
    InvalidatePopup(state);
}

// The item of the open list under a screen point, or -1; outside tells whether the point is off the list.
int ItemAtScreen(const ComboState& state, int x, int y, bool& inside)
{
    inside = false;
    if (state.popup == NoWindow)
        return -1;
    Rect rect = GetWindowRect(state.popup);
    if (!rect.Contains(x, y))
        return -1;
    inside = true;
    // The 1 taken off is the popup's frame. With the popup at 200, an item height of 15 and y at
    // 231, 30 / 15 gives row 2; if the list is scrolled to item 4, that is item 6. On the top
    // frame line -1 / 15 rounds to 0, so it counts as the first row.
    int row = (y - rect.top - 1) / std::max(1, state.list.itemHeight);
    int index = state.list.top + row;
    return row >= 0 && index < state.list.Count() ? index : -1;
}

// Changes the selection of the closed list, for keys and the wheel alike. The index is clamped, so
// stepping beyond the first or last item changes nothing and sends no notice. From no selection,
// both -2 (Up) and 0 (Down) lead to the first item.
void SelectByKey(WindowHandle combo, ComboState& state, int index)
{
    if (state.list.Count() == 0)
        return;
    index = std::clamp(index, 0, state.list.Count() - 1);
    if (index == state.list.selection)
        return;
    state.list.selection = index;
    InvalidateRect(combo, nullptr, true);
    Detail::NotifyParent(combo, CBN::SelectionChange);
}

void PaintField(WindowHandle combo, ComboState& state)
{
    auto canvas = BeginPaint(combo);
    if (!canvas)
        return;
    Rect client = GetClientRect(combo);
    bool enabled = IsWindowEnabled(combo);
    canvas->FillRect(client, enabled ? Paint::SystemColor::Window : Paint::SystemColor::ButtonFace);
    Detail::DrawSunkenEdge(*canvas, client);
    // For a client width of 100 the button spans 81 to 98. In a field narrower than the button,
    // max keeps its left side within the edge.
    Rect button{std::max(client.left + 2, client.right - 2 - ButtonWidth), client.top + 2, client.right - 2,
                client.bottom - 2};
    canvas->FillRect(button, Paint::SystemColor::ButtonFace);
    Detail::DrawButtonEdge(*canvas, button, state.dropped);
    Detail::DrawArrow(*canvas, button, 0,
                      Paint::GetSystemColor(enabled ? Paint::SystemColor::ButtonText : Paint::SystemColor::GrayText));
    Rect field{client.left + 3, client.top + 3, button.left - 1, client.bottom - 3};
    // While the list is open its highlighted row carries the mark, so the field shows none.
    bool marked = state.focused && !state.dropped;
    int selection = state.list.selection;
    // The parent draws the field's content, including mark and focus frame, hence the return
    // below. Without a selection it gets item -1 with data 0.
    if (state.list.ownerDraw)
    {
        DrawItemData data;
        data.controlType = OwnerDraw::ComboBox;
        data.controlId = GetControlId(combo);
        data.itemId = selection;
        data.state = OwnerDraw::ComboBoxEdit | (marked ? OwnerDraw::Selected | OwnerDraw::Focus : 0) |
                     (enabled ? 0 : OwnerDraw::Disabled);
        data.control = combo;
        data.canvas = canvas.get();
        data.rect = field;
        data.itemData = selection >= 0 ? state.list.items[static_cast<std::size_t>(selection)].data : 0;
        // Both the data and the canvas are only lent for this call, as they end with this
        // function.
        SendMessage(GetParent(combo), M::DrawItem, data.controlId, reinterpret_cast<std::intptr_t>(&data));
        return;
    }
    if (marked)
        canvas->FillRect(field, Paint::SystemColor::Highlight);
    if (selection >= 0)
    {
        canvas->SelectFont(GetControlFont(combo));
        canvas->SetTextColor(Paint::GetSystemColor(!enabled  ? Paint::SystemColor::GrayText
                                                   : marked ? Paint::SystemColor::HighlightText
                                                            : Paint::SystemColor::WindowText));
        Rect text{field.left + 1, field.top, field.right - 1, field.bottom};
        // NoPrefix draws an ampersand in an item as it is instead of underlining the next letter.
        canvas->DrawText(state.list.items[static_cast<std::size_t>(selection)].text, text,
                         Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter | Paint::TextFlags::NoPrefix |
                             Paint::TextFlags::EndEllipsis);
    }
    if (marked)
        canvas->DrawFocusRect(field);
}

// Keeps no state of its own: each paint finds the combo box from the popup and reads the items and
// highlight there. If the combo box is gone, nothing is drawn.
std::intptr_t PopupProcedure(WindowHandle popup, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == M::EraseBackground)
        return 1;
    if (message == M::Paint)
    {
        auto canvas = BeginPaint(popup);
        WindowHandle combo = ComboOfPopup(popup);
        auto state = States().Find(combo);
        if (!canvas || !state)
            return 0;
        Rect client = GetClientRect(popup);
        canvas->FrameRect(client, Paint::GetSystemColor(Paint::SystemColor::WindowFrame));
        // The combo box and its parent are passed, not the popup, so owner-drawn rows are tied to
        // the control the owner knows.
        Detail::DrawItems(*canvas, GetParent(combo), combo, OwnerDraw::ComboBox, state->list, ListItems(client),
                          state->highlighted, false);
        return 0;
    }
    return DefWindowProc(popup, message, wParam, lParam);
}

// Keys move the selection, or while the list is dropped the highlight; F4 and Alt+Up or Down drop the list.
bool ComboKey(WindowHandle combo, ComboState& s, const KeyEvent& key)
{
    if (key.kind != KeyEvent::Kind::Down)
        return false;
    bool alt = IsKeyDown(Windowing::Keys::Alt);
    if (s.dropped)
    {
        int rows = VisibleRows(s);
        switch (key.key)
        {
        case Windowing::Keys::Up: Highlight(s, s.highlighted < 0 ? 0 : s.highlighted - 1); break;
        case Windowing::Keys::Down: Highlight(s, s.highlighted + 1); break;
        case Keys::Home: Highlight(s, 0); break;
        case Keys::End: Highlight(s, s.list.Count() - 1); break;
        // A page is one row less than is visible, so one row stays as overlap: with 6 rows,
        // PageDown goes from item 2 to item 7.
        case Keys::PageUp: Highlight(s, s.highlighted - rows + 1); break;
        case Keys::PageDown: Highlight(s, s.highlighted + rows - 1); break;
        case Windowing::Keys::Return:
        case Keys::F4: CloseUp(combo, s, true); break;
        case Windowing::Keys::Escape: CloseUp(combo, s, false); break;
        default: break;
        }
        // An open list takes every key press, even those it has no use for.
        return true;
    }
    // Tested before the plain keys, as Up and Down would otherwise move the selection even with
    // Alt held.
    if (key.key == Keys::F4 || (alt && (key.key == Windowing::Keys::Down || key.key == Windowing::Keys::Up)))
    {
        DropDown(combo, s);
        return true;
    }
    switch (key.key)
    {
    case Windowing::Keys::Up:
    case Windowing::Keys::Left: SelectByKey(combo, s, s.list.selection - 1); break;
    case Windowing::Keys::Down:
    case Windowing::Keys::Right: SelectByKey(combo, s, s.list.selection + 1); break;
    case Keys::Home: SelectByKey(combo, s, 0); break;
    case Keys::End: SelectByKey(combo, s, s.list.Count() - 1); break;
    default: break;
    }
    return true;
}

// A press on the field drops the list; while it is dropped the mouse highlights its items, a release on one chooses
// it and a press anywhere else closes the list. The wheel scrolls the dropped list, else moves the selection.
bool ComboMouse(WindowHandle combo, ComboState& s, const MouseEvent& mouse)
{
    int x = mouse.x, y = mouse.y;
    switch (mouse.kind)
    {
    case MouseEvent::Kind::Down:
    case MouseEvent::Kind::DoubleClick: {
        if (mouse.button != MouseButton::Left)
            return false;
        if (!s.dropped)
        {
            // The focus is taken before the list opens, so the SetFocus notice comes ahead of
            // DropDown.
            if (GetFocus() != combo)
                SetFocus(combo);
            if (GetClientRect(combo).Contains(x, y))
                DropDown(combo, s);
            return true;
        }
        // Mouse positions are relative to the combo box, while the popup is a separate window, so
        // both are compared on the screen. The call changes the local copies x and y.
        ClientToScreen(combo, x, y);
        bool inList = false;
        int item = ItemAtScreen(s, x, y, inList);
        // A press on an item only highlights it; the release chooses it. A press inside the list
        // but on no item leaves it open.
        if (item >= 0)
            Highlight(s, item);
        else if (!inList)
            CloseUp(combo, s, false); // a press on the field or anywhere else closes the list
        return true;
    }
    case MouseEvent::Kind::Move:
    case MouseEvent::Kind::Up: {
        if (mouse.kind == MouseEvent::Kind::Up && mouse.button != MouseButton::Left)
            return false;
        if (!s.dropped)
            return true;
        ClientToScreen(combo, x, y);
        bool inList = false;
        int item = ItemAtScreen(s, x, y, inList);
        // A release off the items does nothing, so letting go of the press that opened the list
        // leaves it open. The user can also drag from the field to an item and release there.
        if (item >= 0 && mouse.kind == MouseEvent::Kind::Move)
            Highlight(s, item);
        else if (item >= 0)
        {
            s.highlighted = item;
            CloseUp(combo, s, true);
        }
        return true;
    }
    case MouseEvent::Kind::Wheel: {
        // Whole steps only: a delta of 240 gives 2, and one below 120 gives 0. Positive steps go
        // towards the start of the list.
        int steps = mouse.wheelDelta / 120;
        if (s.dropped)
        {
            int rows = VisibleRows(s);
            // Three rows a step, stopping when the last item reaches the bottom row: with 20 items
            // and 6 rows, top stays within 0 to 14. The highlight does not move.
            s.list.top = std::clamp(s.list.top - 3 * steps, 0, std::max(0, s.list.Count() - rows));
            InvalidatePopup(s);
        }
        else if (steps != 0)
            SelectByKey(combo, s, s.list.selection - steps);
        return true;
    }
    }
    return false;
}

std::intptr_t ComboProcedure(WindowHandle combo, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::intptr_t answer = 0;
    // The callback prepares a newly made state from the window's style and font. When no state
    // comes back, the message has been dealt with and answer holds the result.
    auto found = Detail::StartMessage(States(), combo, message, wParam, lParam, answer, [combo](ComboState& made) {
        std::uint32_t style = GetStyle(combo);
        // Scroll-bar styles are meant for the drop-down list, which scrolls by itself: the field keeps no frame
        // scroll bar.
        if (style & (Styles::VerticalScroll | Styles::HorizontalScroll))
            SetStyle(combo, style & ~(Styles::VerticalScroll | Styles::HorizontalScroll));
        made.list.ownerDraw = (style & ComboBoxStyles::OwnerDrawFixed) != 0;
        // An owner-drawn list without HasStrings stores a bare value for each item, which decides
        // below how lParam is read when items are added.
        made.list.hasStrings = !made.list.ownerDraw || (style & ComboBoxStyles::HasStrings) != 0;
        int height = GetControlFont(combo)->LineHeight() + 2;
        made.fieldItemHeight = height;
        made.list.itemHeight = height;
        if (made.list.ownerDraw)
        {
            WindowHandle parent = GetParent(combo);
            // Asked twice, with -1 for the field and 0 for the list rows, so the owner can give
            // them different heights.
            made.fieldItemHeight = Detail::MeasureItemHeight(parent, combo, OwnerDraw::ComboBox, -1, height);
            made.list.itemHeight = Detail::MeasureItemHeight(parent, combo, OwnerDraw::ComboBox, 0, height);
        }
        return 0;
    });
    if (!found)
        return answer;
    ComboState& s = *found;
    if (auto input = Detail::AnswerInput(combo, s, message, wParam, lParam, ComboMouse, ComboKey))
        return *input;
    // Converted through the signed type so that -1 stays -1. It is an index only for messages that
    // use wParam as one.
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case M::Destroy:
        // Removes the popup directly instead of through CloseUp, so a combo box being destroyed
        // sends no closing notices.
        if (s.popup != NoWindow)
        {
            {
                std::lock_guard lock(PopupsLock());
                Popups().erase(s.popup);
            }
            DestroyWindow(s.popup);
        }
        // The state is given up here, so s must not be used after this.
        States().Remove(combo);
        Detail::ForgetFont(combo);
        return 0;
    case M::Size: {
        // The height asked for holds the field and its list; the window keeps the field.
        Rect rect = GetWindowRect(combo);
        if (!s.sizing && rect.Height() != FieldHeight(s))
        {
            // With a field height of 22, a requested height of 122 leaves 100 for the list and the
            // window shrinks to 22. A request below 22 gives 0, which still shows one row. A
            // height that already matches the field leaves listHeight alone.
            s.listHeight = std::max(0, rect.Height() - FieldHeight(s));
            s.sizing = true;
            SetWindowPos(combo, 0, 0, rect.Width(), FieldHeight(s),
                         PositionFlags::NoMove | PositionFlags::NoZOrder | PositionFlags::NoActivate);
            s.sizing = false;
        }
        return 0;
    }
    case Messages::SetFont:
        return Detail::HandleSetFont(combo, wParam, lParam);
    case M::EraseBackground:
        return 1;
    case M::Paint:
        PaintField(combo, s);
        return 0;
    case M::GetDialogCode:
        // An open list asks for all keys so that Return and Escape reach ComboKey instead of
        // working the dialog.
        return s.dropped ? WantAllKeys : 0x0001;
    case M::SetFocus:
        s.focused = true;
        InvalidateRect(combo, nullptr, true);
        Detail::NotifyParent(combo, CBN::SetFocus);
        return 0;
    case M::KillFocus:
        s.focused = false;
        CloseUp(combo, s, false);
        InvalidateRect(combo, nullptr, true);
        Detail::NotifyParent(combo, CBN::KillFocus);
        return 0;
    case CB::AddString:
    case CB::InsertString: {
        std::string text;
        std::intptr_t data = 0;
        // lParam is a text pointer for lists with strings, where null counts as empty text;
        // otherwise it is the item's value itself.
        if (s.list.hasStrings)
            text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        else
            data = lParam;
        int at = -1;
        if (message == CB::InsertString)
        {
            // -1 is accepted and passed on as it is. InsertString keeps the given place even with
            // the Sort style; only AddString looks for the sorted one.
            if (index < -1 || index > s.list.Count())
                return ListError;
            at = index;
        }
        else if ((GetStyle(combo) & ComboBoxStyles::Sort) && s.list.hasStrings)
            at = s.list.SortedIndex(text);
        InvalidatePopup(s);
        return s.list.Insert(at, text, data);
    }
    case CB::DeleteString:
        if (!s.list.Remove(index))
            return ListError;
        // Keeps the highlight within the shortened list; removing the last remaining item makes it
        // -1.
        if (s.highlighted >= s.list.Count())
            s.highlighted = s.list.Count() - 1;
        InvalidateRect(combo, nullptr, true);
        InvalidatePopup(s);
        return s.list.Count();
    case CB::ResetContent:
        s.list.items.clear();
        s.list.selection = s.highlighted = -1;
        s.list.top = 0;
        InvalidateRect(combo, nullptr, true);
        InvalidatePopup(s);
        return 0;
    case CB::GetCount:
        return s.list.Count();
    case CB::GetCurrentSelection:
        return s.list.selection;
    case CB::SetCurrentSelection:
        InvalidateRect(combo, nullptr, true);
        // An index out of range, -1 included, clears the selection and answers ListError. The
        // parent is not told of a selection set by message.
        if (index < 0 || index >= s.list.Count())
        {
            s.list.selection = -1;
            return ListError;
        }
        s.list.selection = index;
        // The highlight has to follow, or accepting the open list would bring back the item marked
        // before.
        if (s.dropped)
            Highlight(s, index);
        return index;
    case CB::GetItemText:
        // lParam points to a std::string that receives a copy, not to a character buffer; the
        // answer is the text's length.
        if (index < 0 || index >= s.list.Count() || !lParam)
            return ListError;
        *reinterpret_cast<std::string*>(lParam) = s.list.items[static_cast<std::size_t>(index)].text;
        return static_cast<std::intptr_t>(s.list.items[static_cast<std::size_t>(index)].text.size());
    case CB::GetItemData:
        if (index < 0 || index >= s.list.Count())
            return ListError;
        return s.list.items[static_cast<std::size_t>(index)].data;
    case CB::SetItemData:
        if (index < 0 || index >= s.list.Count())
            return ListError;
        s.list.items[static_cast<std::size_t>(index)].data = lParam;
        return 0;
    case CB::ShowDropDown:
        if (wParam)
            DropDown(combo, s);
        else
            CloseUp(combo, s, false);
        return 1;
    case CB::GetDroppedState:
        return s.dropped ? 1 : 0;
    case CB::GetDroppedControlRect:
        // Worked out from the present state, so it also answers while the list is closed.
        if (lParam)
            *reinterpret_cast<Rect*>(lParam) = ListRect(combo, s);
        return 1;
    case CB::SetDroppedWidth:
        // Negative widths become 0, which leaves the list as wide as the field. An open list keeps
        // its size until it is next dropped.
        s.droppedWidth = std::max(0, index);
        return s.droppedWidth;
    case CB::GetDroppedWidth:
        return s.droppedWidth;
    case CB::SetItemHeight: {
        if (lParam <= 0 || lParam > 255)
            return ListError;
        // -1 sets the field's height and fits the window to it, with sizing set so that listHeight
        // survives. Any other index sets the one height shared by all rows.
        if (index == -1)
        {
            s.fieldItemHeight = static_cast<int>(lParam);
            Rect rect = GetWindowRect(combo);
            s.sizing = true;
            SetWindowPos(combo, 0, 0, rect.Width(), FieldHeight(s),
                         PositionFlags::NoMove | PositionFlags::NoZOrder | PositionFlags::NoActivate);
            s.sizing = false;
        }
        else
            s.list.itemHeight = static_cast<int>(lParam);
        InvalidateRect(combo, nullptr, true);
        return 0;
    }
    case CB::GetItemHeight:
        return index == -1 ? s.fieldItemHeight : s.list.itemHeight;
    default: break;
    }
    return DefWindowProc(combo, message, wParam, lParam);
}
} // namespace

namespace Detail
{
// Both classes are needed: without ComboList, DropDown could not create its popup and the list
// would stay closed.
void RegisterComboBox()
{
    RegisterControlClass(ClassNames::ComboBox, ComboProcedure, Paint::SystemColor::Window);
    RegisterControlClass(ClassNames::ComboList, PopupProcedure, Paint::SystemColor::Window);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
