/*
 * Keeps the items of a header control as a row of widths and turns painting, mouse input and
 * messages into changes of that row and notices to the parent. HeaderProcedure hands messages to
 * the common procedure with Paint and HeaderMessage, and HeaderMessage offers input to HeaderMouse
 * first. Item positions are not stored: ItemLeft sums them from the widths and the scroll offset,
 * so painting and hit testing agree. Notices go out synchronously, and the parent may change the
 * items while answering, so indexes kept across a notice are checked again.
 */
#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Controls/ListView.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

namespace Platform::Windowing::Controls
{
namespace Detail
{
// Fills in the header and sends its address in lParam. The send returns only after the parent has
// answered, so the callers can keep the notice on their stack. The result is the parent's answer,
// or 0 for a control without a parent, which callers read as no objection.
std::intptr_t SendNotify(WindowHandle control, NotifyHeader& header, int code)
{
    header.from = control;
    header.id = GetControlId(control);
    header.code = code;
    WindowHandle parent = GetParent(control);
    if (parent == NoWindow)
        return 0;
    return SendMessage(parent, Windowing::Messages::Notify, header.id, reinterpret_cast<std::intptr_t>(&header));
}
} // namespace Detail

namespace
{
namespace M = Windowing::Messages;
namespace HM = HeaderMessages;
namespace HN = HeaderNotifications;
using Paint::Rect;

// How far from an item's right edge a press still grabs the divider.
constexpr int DividerGrip = 4;
// Room for a sort arrow at the right of an item.
constexpr int ArrowRoom = 16;
// The space kept free between an item's edges and its text, on both sides.
constexpr int TextPadding = 6;
constexpr int ArrowCursor = 32512;
constexpr int SizeWestEastCursor = 32644;

// One press sets either pressed or tracking, and -1 means none. Both are indexes into items, so
// removing an item has to reset them. The two trackStart fields count only while tracking is 0 or
// more.
struct HeaderState
{
    std::vector<HeaderItem> items;
    int offset = 0;   // pixels hidden at the left
    int pressed = -1; // item held down as a button
    bool pressedInside = false;
    int tracking = -1; // item whose divider is dragged
    int trackStartX = 0;
    int trackStartWidth = 0;
};

// One registry serves the header windows of the program, keyed by window; as a function's static
// it is built on first use.
Detail::Registry<HeaderState>& States()
{
    static Detail::Registry<HeaderState> states;
    return states;
}

// Adds up the widths before the item. With an offset of 30 and widths 100 and 50, item 0 starts at
// -30 and item 1 at 70. The index may equal the item count at most.
int ItemLeft(const HeaderState& state, int index)
{
    int x = -state.offset;
    for (int i = 0; i < index; ++i)
        x += state.items[static_cast<std::size_t>(i)].width;
    return x;
}

Rect ItemRect(WindowHandle window, const HeaderState& state, int index)
{
    int left = ItemLeft(state, index);
    return Rect{left, 0, left + state.items[static_cast<std::size_t>(index)].width, GetClientRect(window).bottom};
}

// Tests in client coordinates. A point above or below the client area, or right of the last item
// and its grip, stays Nowhere.
HeaderHitTest Hit(WindowHandle window, const HeaderState& state, int x, int y)
{
    HeaderHitTest hit;
    hit.x = x;
    hit.y = y;
    hit.flags = HeaderHit::Nowhere;
    Rect client = GetClientRect(window);
    if (y < client.top || y >= client.bottom)
        return hit;
    // Dividers first, the rightmost that is in reach (a column narrowed to nothing can be widened again).
    int count = static_cast<int>(state.items.size());
    // With widths 100 and 0 both dividers lie at 100. Going from the right finds item 1 for x from
    // 96 to 103, so the empty column is the one that is widened; going from the left would find
    // item 0.
    for (int i = count - 1; i >= 0; --i)
    {
        int edge = ItemRect(window, state, i).right;
        if (x >= edge - DividerGrip && x < edge + DividerGrip)
        {
            hit.flags = HeaderHit::OnDivider;
            hit.item = i;
            return hit;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        Rect rect = ItemRect(window, state, i);
        if (x >= rect.left && x < rect.right)
        {
            hit.flags = HeaderHit::OnItem;
            hit.item = i;
            return hit;
        }
    }
    return hit;
}

// Items of no width are skipped, but their right edge still counts for the blank part drawn after
// the last item.
void Paint(WindowHandle window, HeaderState& state)
{
    auto canvas = BeginPaint(window);
    if (!canvas)
        return;
    Rect client = GetClientRect(window);
    canvas->FillRect(client, Paint::SystemColor::ButtonFace);
    canvas->SelectFont(GetControlFont(window));
    canvas->SetTextColor(Paint::GetSystemColor(Paint::SystemColor::ButtonText));
    int right = -state.offset;
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i)
    {
        const HeaderItem& item = state.items[static_cast<std::size_t>(i)];
        Rect rect = ItemRect(window, state, i);
        right = rect.right;
        if (rect.Width() <= 0)
            continue;
        // A held item looks raised again while the pointer is off it, and its text and arrow move
        // by one pixel only while it looks pressed.
        bool pressed = i == state.pressed && state.pressedInside;
        Detail::DrawButtonEdge(*canvas, rect, pressed);
        int shift = pressed ? 1 : 0;
        Rect text{rect.left + TextPadding + shift, rect.top + shift, rect.right - TextPadding + shift,
                  rect.bottom + shift};
        bool arrow = (item.format & (HeaderFormat::SortUp | HeaderFormat::SortDown)) != 0;
        if (arrow)
        {
            // For an unpressed item from 0 to 100 that is 24 high, the arrow's square runs from 82
            // to 98 across and from 4 to 20 down. It is drawn only if the item is wider than 20
            // pixels, and the text ends at 82 at the latest so that the two do not overlap.
            Rect arrowRect{rect.right - ArrowRoom - 2 + shift, rect.top + (rect.Height() - ArrowRoom) / 2 + shift,
                           rect.right - 2 + shift, rect.top + (rect.Height() - ArrowRoom) / 2 + ArrowRoom + shift};
            if (arrowRect.left > rect.left + 2)
                Detail::DrawArrow(*canvas, arrowRect, (item.format & HeaderFormat::SortUp) ? 1 : 0,
                                  Paint::GetSystemColor(Paint::SystemColor::ButtonShadow));
            text.right = std::min(text.right, arrowRect.left);
        }
        if (text.right > text.left)
        {
            unsigned align = (item.format & HeaderFormat::AlignMask) == HeaderFormat::Right ? Paint::TextFlags::Right
                             : (item.format & HeaderFormat::AlignMask) == HeaderFormat::Center
                                 ? Paint::TextFlags::Center
                                 : 0u;
            canvas->DrawText(item.text, text,
                             Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter |
                                 Paint::TextFlags::NoPrefix | Paint::TextFlags::EndEllipsis | align);
        }
    }
    // The rest of the bar is drawn as one more raised button. Its right edge is put 2 pixels
    // beyond the client area, so it does not show as a divider.
    if (right < client.right)
        Detail::DrawButtonEdge(*canvas, Rect{std::max(right, client.left), 0, client.right + 2, client.bottom}, false);
}

// The item data is passed as a pointer to the caller's own object, so the parent can rely on it
// only while it answers.
std::intptr_t Notice(WindowHandle window, int code, int item, const HeaderItem* data = nullptr)
{
    HeaderNotice notice;
    notice.item = item;
    notice.itemData = data;
    return Detail::SendNotify(window, notice.header, code);
}

// Sets an item's width as the user asked; false when the parent refused it.
bool ChangeWidth(WindowHandle window, HeaderState& state, int index, int width)
{
    if (index < 0 || index >= static_cast<int>(state.items.size()))
        return false;
    // A drag past the item's left edge gives a negative width, which becomes 0.
    width = std::max(0, width);
    if (state.items[static_cast<std::size_t>(index)].width == width)
        return true;
    HeaderItem change;
    change.mask = HeaderItemMask::Width;
    change.width = width;
    // Any answer but 0 refuses the change, and the item is still untouched at that point.
    if (Notice(window, HN::ItemChanging, index, &change) != 0)
        return false;
    // The parent may have removed items while it answered ItemChanging, so the index is checked a
    // second time.
    if (index >= static_cast<int>(state.items.size()))
        return false;
    state.items[static_cast<std::size_t>(index)].width = width;
    InvalidateRect(window, nullptr, true);
    Notice(window, HN::ItemChanged, index, &change);
    return true;
}

// Copies only the fields that the mask of the source names; the others keep their values.
void CopyIn(HeaderItem& item, const HeaderItem& from)
{
    if (from.mask & HeaderItemMask::Width)
        item.width = std::max(0, from.width);
    if (from.mask & HeaderItemMask::Text)
        item.text = from.text;
    if (from.mask & HeaderItemMask::Format)
        item.format = from.format;
    if (from.mask & HeaderItemMask::Data)
        item.data = from.data;
}

// The left button drags a divider, which sizes its item (a double click on it asks the parent to fit the item),
// or presses an item of a header with buttons, which is clicked when released over it.
bool HeaderMouse(WindowHandle window, HeaderState& s, const MouseEvent& mouse)
{
    const int count = static_cast<int>(s.items.size());
    const int x = mouse.x, y = mouse.y;
    if (mouse.Pressed(MouseButton::Left))
    {
        HeaderHitTest hit = Hit(window, s, x, y);
        if (hit.flags == HeaderHit::OnDivider)
        {
            // Pressed holds for the second press of a double click too, so the double click has to
            // be told apart here before a drag starts.
            if (mouse.kind == MouseEvent::Kind::DoubleClick)
            {
                Notice(window, HN::DividerDoubleClick, hit.item);
                return true;
            }
            // The parent can refuse the drag with any answer but 0. The press is still used up.
            if (Notice(window, HN::BeginTrack, hit.item) != 0)
                return true;
            // The answer to BeginTrack may have destroyed the window or removed the item, and then
            // no drag may start.
            auto again = States().Find(window);
            if (!again || hit.item >= static_cast<int>(s.items.size()))
                return true;
            // The starting point and width are kept so that each move computes the width afresh. A
            // drag begun at x 200 on a width of 80 gives 110 at x 230 and 0 at x 100, and
            // returning to x 200 gives 80 again.
            s.tracking = hit.item;
            s.trackStartX = x;
            s.trackStartWidth = s.items[static_cast<std::size_t>(hit.item)].width;
            SetCapture(window);
            return true;
        }
        if (hit.flags == HeaderHit::OnItem && (GetStyle(window) & HeaderStyles::Buttons))
        {
            // The capture keeps moves and the release coming when the pointer leaves the header.
            s.pressed = hit.item;
            s.pressedInside = true;
            SetCapture(window);
            InvalidateRect(window, nullptr, true);
        }
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Move)
    {
        // During a drag the pointer can be away from the divider, for instance when the parent
        // refuses a width, yet the sizing cursor stays. The arrow is set only in place of the
        // sizing cursor, so other cursors are left alone.
        bool onDivider = s.tracking >= 0 || Hit(window, s, x, y).flags == HeaderHit::OnDivider;
        if (onDivider || GetCursor() == SizeWestEastCursor)
            SetCursor(onDivider ? SizeWestEastCursor : ArrowCursor);
        if (s.tracking >= 0)
        {
            ChangeWidth(window, s, s.tracking, s.trackStartWidth + x - s.trackStartX);
            return true;
        }
        if (s.pressed >= 0 && s.pressed < count)
        {
            // Repaints only when the pointer crosses the item's border, not on every move.
            bool inside = ItemRect(window, s, s.pressed).Contains(x, y);
            if (inside != s.pressedInside)
            {
                s.pressedInside = inside;
                InvalidateRect(window, nullptr, true);
            }
        }
        return true;
    }
    if (!mouse.Released(MouseButton::Left))
        return false;
    if (GetCapture() == window)
        ReleaseCapture();
    if (s.tracking >= 0)
    {
        // Tracking ends before the parent hears of it, so whatever it does in answer to EndTrack
        // meets a header at rest.
        int item = s.tracking;
        s.tracking = -1;
        Notice(window, HN::EndTrack, item);
        return true;
    }
    if (s.pressed >= 0)
    {
        int item = s.pressed;
        // A click needs the pointer over the item both at the last move and at the release. The
        // count guards against an index beyond the items.
        bool inside = s.pressedInside && item < count && ItemRect(window, s, item).Contains(x, y);
        s.pressed = -1;
        s.pressedInside = false;
        InvalidateRect(window, nullptr, true);
        if (inside)
            Notice(window, HN::ItemClick, item);
    }
    return true;
}

// The messages that are the control's own (the common ones are answered before).
std::intptr_t HeaderMessage(WindowHandle window, HeaderState& s, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam)
{
    if (auto input = Detail::AnswerInput(window, s, message, wParam, lParam, HeaderMouse, Detail::NoKeys{}))
        return *input;
    // Goes through the signed type so that -1 in wParam arrives as a negative index.
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    int count = static_cast<int>(s.items.size());
    switch (message)
    {
    case HM::GetItemCount:
        return count;
    case HM::InsertItem: {
        if (!lParam || index < 0)
            return -1;
        // An index past the end appends: 9 in a header of 3 items becomes 3, and that is the index
        // answered.
        index = std::min(index, count);
        HeaderItem item;
        CopyIn(item, *reinterpret_cast<const HeaderItem*>(lParam));
        // The mask tells which fields of a request count and has no meaning in a stored item.
        item.mask = 0;
        s.items.insert(s.items.begin() + index, item);
        InvalidateRect(window, nullptr, true);
        return index;
    }
    case HM::DeleteItem:
        if (index < 0 || index >= count)
            return 0;
        s.items.erase(s.items.begin() + index);
        // The indexes behind the removed item have shifted, so a press or drag in progress is
        // dropped rather than carried on with another item.
        s.pressed = s.tracking = -1;
        InvalidateRect(window, nullptr, true);
        return 1;
    case HM::GetItem: {
        if (index < 0 || index >= count || !lParam)
            return 0;
        // The caller's mask chooses which fields are written; the others stay as the caller left
        // them.
        auto* out = reinterpret_cast<HeaderItem*>(lParam);
        const HeaderItem& item = s.items[static_cast<std::size_t>(index)];
        if (out->mask & HeaderItemMask::Width)
            out->width = item.width;
        if (out->mask & HeaderItemMask::Text)
            out->text = item.text;
        if (out->mask & HeaderItemMask::Format)
            out->format = item.format;
        if (out->mask & HeaderItemMask::Data)
            out->data = item.data;
        return 1;
    }
    case HM::SetItem: {
        if (index < 0 || index >= count || !lParam)
            return 0;
        const auto* in = reinterpret_cast<const HeaderItem*>(lParam);
        CopyIn(s.items[static_cast<std::size_t>(index)], *in);
        InvalidateRect(window, nullptr, true);
        // Unlike a drag, a width set by message is not put to the parent first: it hears
        // ItemChanged only.
        if (in->mask & HeaderItemMask::Width)
            Notice(window, HN::ItemChanged, index, in);
        return 1;
    }
    case HM::GetItemRect:
        if (index < 0 || index >= count || !lParam)
            return 0;
        *reinterpret_cast<Rect*>(lParam) = ItemRect(window, s, index);
        return 1;
    case HM::HitTest: {
        if (!lParam)
            return -1;
        auto* hit = reinterpret_cast<HeaderHitTest*>(lParam);
        *hit = Hit(window, s, hit->x, hit->y);
        return hit->item;
    }
    case HM::GetIdealHeight:
        return GetControlFont(window)->LineHeight() + 8;
    case HM::SetOffset:
        // A larger offset moves the items to the left; the same offset again causes no repaint.
        if (s.offset != index)
        {
            s.offset = index;
            InvalidateRect(window, nullptr, true);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

std::intptr_t HeaderProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Detail::RunCommonProcedure(States(), window, message, wParam, lParam, Paint, HeaderMessage);
}
} // namespace

namespace Detail
{
// The class asks for double clicks, which HeaderMouse turns into DividerDoubleClick.
void RegisterHeader()
{
    RegisterControlClass(ClassNames::Header, HeaderProcedure, Paint::SystemColor::ButtonFace,
                         ClassStyles::DoubleClicks);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
