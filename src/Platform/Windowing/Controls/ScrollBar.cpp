/*
 * Keeps the numbers of scroll bars in one table, draws the bars and turns the mouse on them into
 * scroll messages. ScrollState does the arithmetic; StateOf hands out a copy of a table entry and
 * StoreState puts it back, so a change counts only once stored. Scroll-bar controls, bars in a
 * window's frame and bars in a control's client area share ScrollPartAt and ThumbIn, which keeps
 * drawing and hit testing in step. A drag runs press, move, release and changes the track position
 * only; the position itself moves when the receiver of the message calls SetScrollInfo.
 */
#include "Platform/Windowing/Controls/ScrollBar.h"

#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Platform::Windowing::Controls
{
using Paint::Rect;

// The result is a plain sum that may leave the range: LineUp from 2 with a line of 5 gives -3.
std::optional<int> ScrolledPosition(unsigned code, int current, int line, int page, int track, int end)
{
    switch (code)
    {
    case ScrollCodes::LineUp:
        return current - line;
    case ScrollCodes::LineDown:
        return current + line;
    case ScrollCodes::PageUp:
        return current - page;
    case ScrollCodes::PageDown:
        return current + page;
    case ScrollCodes::ThumbTrack:
    case ScrollCodes::ThumbPosition:
        return track;
    case ScrollCodes::Top:
        return 0;
    case ScrollCodes::Bottom:
        return end;
    default:
        return std::nullopt;
    }
}

// The last position is the one that puts the last unit at the end of the page: maximum 99 with
// page 10 gives 90, so 90 .. 99 show. Pages 0 and 1 both give the maximum itself, and the result
// never drops below the minimum.
int ScrollState::MaximumPosition() const
{
    int last = maximum - std::max(static_cast<int>(page) - 1, 0);
    return std::max(last, minimum);
}

// Builds the fields directly and lets Apply enforce the limits. 100 units with a page of 10 at
// position 95 give range 0 .. 99 and position 90; a count of 0 gives range 0 .. 0 and position 0.
ScrollState ScrollState::ForContent(int count, int page, int position)
{
    ScrollState scroll;
    scroll.minimum = 0;
    scroll.maximum = std::max(0, count - 1);
    scroll.page = static_cast<unsigned>(page);
    scroll.position = scroll.trackPosition = position;
    ScrollInfo none;
    // A fresh ScrollInfo has every mask bit set, so without this Apply would overwrite the fields
    // above with zeros. With an empty mask it only restores the limits.
    none.mask = 0;
    scroll.Apply(none);
    return scroll;
}

// Takes over the masked fields first and checks the limits afterwards, page before position,
// because MaximumPosition depends on the page. The limits are restored even for fields outside the
// mask: shrinking the range also pulls in the old position. The TrackPosition bit has no effect
// here.
int ScrollState::Apply(const ScrollInfo& info)
{
    if (info.mask & ScrollMask::Range)
    {
        minimum = info.minimum;
        // A reversed range shrinks to the single value minimum, which keeps the bounds of the
        // clamps below in order.
        maximum = std::max(info.maximum, info.minimum);
    }
    if (info.mask & ScrollMask::Page)
        page = info.page;
    if (info.mask & ScrollMask::Position)
        position = info.position;
    // Computed in 64 bits because the span of two ints can exceed an int. The cast below is
    // lossless, since it runs only when the range is smaller than an unsigned page.
    long long range = static_cast<long long>(maximum) - minimum + 1;
    if (static_cast<long long>(page) > range)
        page = static_cast<unsigned>(range);
    position = std::clamp(position, minimum, MaximumPosition());
    // During a drag the thumb belongs to the mouse: a new position leaves the track position alone
    // apart from the limits. Otherwise the two are kept equal.
    if (!tracking)
        trackPosition = position;
    else
        trackPosition = std::clamp(trackPosition, minimum, MaximumPosition());
    return position;
}

// The length is the page's share of the range, and the offset spreads the positions over the
// pixels the thumb leaves free. Range 0 .. 99, page 10 and position 45 on a track of 200 give
// length 20 and offset 45 * 180 / 90 = 90. An empty track gives an empty thumb.
ScrollState::Thumb ScrollState::ThumbIn(int trackLength, int minimumThumb) const
{
    Thumb thumb;
    if (trackLength <= 0)
        return thumb;
    double range = static_cast<double>(maximum) - minimum + 1;
    int length = page == 0 ? minimumThumb : static_cast<int>(std::lround(trackLength * (page / range)));
    // The lower bound is cut to the track because std::clamp needs its bounds in order: a track of
    // 5 with a shortest thumb of 8 gives a thumb of 5.
    thumb.length = std::clamp(length, std::min(minimumThumb, trackLength), trackLength);
    int span = MaximumPosition() - minimum;
    // While dragged, the thumb shows where the mouse has it, even if the receiver has not moved
    // the position yet.
    int shown = tracking ? trackPosition : position;
    if (span > 0)
        thumb.offset = static_cast<int>(
            std::lround(static_cast<double>(shown - minimum) * (trackLength - thumb.length) / span));
    return thumb;
}

// Reverses ThumbIn with the same thumb length: on a track of 200 with range 0 .. 99 and page 10,
// offset 90 gives 90 * 90 / 180 = 45. Offsets outside the free pixels count as the nearest end, so
// the mouse may run past the track. Without free pixels or without anything to scroll the answer
// is the minimum.
int ScrollState::PositionAt(int offset, int trackLength, int minimumThumb) const
{
    Thumb thumb = ThumbIn(trackLength, minimumThumb);
    int free = trackLength - thumb.length;
    int span = MaximumPosition() - minimum;
    if (free <= 0 || span <= 0)
        return minimum;
    offset = std::clamp(offset, 0, free);
    return minimum + static_cast<int>(std::lround(static_cast<double>(offset) * span / free));
}

namespace
{
// Guards the table below. It is held for one lookup or one store and not while scroll messages are
// sent, so a handler may read or set bars.
std::mutex& BarsLock()
{
    static std::mutex lock;
    return lock;
}
// Keyed by window and bar kind, so a window's horizontal and vertical bars have separate entries.
std::map<std::pair<WindowHandle, int>, ScrollState>& Bars()
{
    static std::map<std::pair<WindowHandle, int>, ScrollState> bars;
    return bars;
}

// Thickness of a bar and shortest thumb.
constexpr int MinimumThumb = 8;

// Returns a copy, and the start values for a bar without an entry; looking one up does not create
// it.
ScrollState StateOf(WindowHandle window, ScrollBarKind bar)
{
    std::lock_guard lock(BarsLock());
    auto found = Bars().find({window, static_cast<int>(bar)});
    return found == Bars().end() ? ScrollState{} : found->second;
}

// Each store first drops the entries of windows that no longer exist. This is the table's only
// cleanup, so nothing has to be removed when a window is destroyed.
void StoreState(WindowHandle window, ScrollBarKind bar, const ScrollState& state)
{
    std::lock_guard lock(BarsLock());
    for (auto at = Bars().begin(); at != Bars().end();)
        at = IsWindow(at->first.first) ? std::next(at) : Bars().erase(at);
    Bars()[{window, static_cast<int>(bar)}] = state;
}

// The parts of a bar along its length.
struct Layout
{
    int start = 0;  // first pixel of the track
    int length = 0; // track length
    int arrow = 0;
};
// Measures from the bar's own edge, so only the size of the rectangle matters. A vertical bar 16
// wide and 232 high has arrows of 16 and a track of 200 starting at 16; at a height of 20 the
// arrows shrink to 10 each and no track is left.
Layout LayoutOf(const Rect& bar, bool vertical)
{
    int along = vertical ? bar.Height() : bar.Width();
    int across = vertical ? bar.Width() : bar.Height();
    Layout layout;
    layout.arrow = std::min(across, along / 2);
    layout.start = layout.arrow;
    layout.length = std::max(0, along - 2 * layout.arrow);
    return layout;
}
} // namespace

void SendClientScroll(WindowHandle control, bool vertical, unsigned code, int position)
{
    // The code goes into the low 16 bits and the low 16 bits of the position above it: ThumbTrack
    // at 300 is 0x012C0005. An lParam of 0 marks the bar as the window's own.
    SendMessage(control, vertical ? Windowing::Messages::VerticalScroll : Windowing::Messages::HorizontalScroll,
                code | (static_cast<std::uintptr_t>(position & 0xFFFF) << 16), 0);
}

namespace
{
// The arrows of a client-area bar are as long as the bar is thick, at most half its length.
int ClientBarArrow(const Rect& bar, bool vertical)
{
    // This has to stay the same rule as in LayoutOf: ScrollPartAt finds the thumb with that one,
    // while the grab is measured with this one.
    int length = vertical ? bar.Height() : bar.Width();
    int thickness = vertical ? bar.Width() : bar.Height();
    return std::min(thickness, length / 2);
}
} // namespace

// The message is sent before the function returns, so the control has already scrolled by then.
// The caller keeps the returned part and grab for later moves; grab is written only for the thumb.
ScrollPart PressClientBar(WindowHandle control, const ScrollState& state, const Rect& bar, bool vertical, int x, int y,
                          int& grab)
{
    ScrollPart part = ScrollPartAt(state, bar, vertical, x, y);
    switch (part)
    {
    case ScrollPart::LineUp:
        SendClientScroll(control, vertical, ScrollCodes::LineUp);
        break;
    case ScrollPart::LineDown:
        SendClientScroll(control, vertical, ScrollCodes::LineDown);
        break;
    case ScrollPart::PageUp:
        SendClientScroll(control, vertical, ScrollCodes::PageUp);
        break;
    case ScrollPart::PageDown:
        SendClientScroll(control, vertical, ScrollCodes::PageDown);
        break;
    case ScrollPart::Thumb: {
        int length = vertical ? bar.Height() : bar.Width();
        int arrow = ClientBarArrow(bar, vertical);
        auto thumb = state.ThumbIn(length - 2 * arrow, MinimumThumb);
        // Distance from the thumb's start to the pointer: pressed 110 pixels down the bar with
        // arrows of 16 and the thumb at offset 90, grab is 4.
        grab = (vertical ? y - bar.top : x - bar.left) - arrow - thumb.offset;
        break;
    }
    case ScrollPart::None:
        break;
    }
    return part;
}

// Taking grab off again keeps the thumb under the point where it was taken. Each call sends a
// message, even when the position is the same as last time.
void DragClientBarThumb(WindowHandle control, const ScrollState& state, const Rect& bar, bool vertical, int x, int y,
                        int grab)
{
    int length = vertical ? bar.Height() : bar.Width();
    int arrow = ClientBarArrow(bar, vertical);
    int offset = (vertical ? y - bar.top : x - bar.left) - arrow - grab;
    SendClientScroll(control, vertical, ScrollCodes::ThumbTrack,
                     state.PositionAt(offset, length - 2 * arrow, MinimumThumb));
}

// Compares the distance along the bar with the arrows first, then with the thumb. With arrows of
// 16, a track of 200 and a thumb of 20 at offset 90, distances 16 .. 105 are PageUp, 106 .. 125
// the thumb, 126 .. 215 PageDown and 216 on LineDown.
ScrollPart ScrollPartAt(const ScrollState& state, const Rect& bar, bool vertical, int x, int y)
{
    if (!bar.Contains(x, y))
        return ScrollPart::None;
    Layout layout = LayoutOf(bar, vertical);
    int at = vertical ? y - bar.top : x - bar.left;
    if (at < layout.start)
        return ScrollPart::LineUp;
    if (at >= layout.start + layout.length)
        return ScrollPart::LineDown;
    auto thumb = state.ThumbIn(layout.length, MinimumThumb);
    int inTrack = at - layout.start;
    // A bar with a single position and no page has no thumb to hit, so its track answers None.
    // When the page fills the range, the thumb covers the whole track.
    if (state.MaximumPosition() > state.minimum || state.page > 0)
    {
        if (inTrack < thumb.offset)
            return ScrollPart::PageUp;
        if (inTrack >= thumb.offset + thumb.length)
            return ScrollPart::PageDown;
        return ScrollPart::Thumb;
    }
    return ScrollPart::None;
}

void DrawScrollBar(Paint::Canvas& canvas, const ScrollState& state, const Rect& bar, bool vertical, bool enabled)
{
    using Paint::SystemColor;
    Layout layout = LayoutOf(bar, vertical);
    Paint::Rgb track = 0xF0F0F0;
    canvas.FillRect(bar, track);
    Rect first = vertical ? Rect{bar.left, bar.top, bar.right, bar.top + layout.arrow}
                          : Rect{bar.left, bar.top, bar.left + layout.arrow, bar.bottom};
    Rect last = vertical ? Rect{bar.left, bar.bottom - layout.arrow, bar.right, bar.bottom}
                         : Rect{bar.right - layout.arrow, bar.top, bar.right, bar.bottom};
    // With nothing to scroll, for example a page as large as the range, the arrows turn gray and
    // the thumb is left out, as on a disabled bar.
    bool active = enabled && state.MaximumPosition() > state.minimum;
    Paint::Rgb arrowColor = Paint::GetSystemColor(active ? SystemColor::ButtonText : SystemColor::GrayText);
    for (const Rect& r : {first, last})
    {
        canvas.FillRect(r, SystemColor::ButtonFace);
        Detail::DrawButtonEdge(canvas, r, false);
    }
    Detail::DrawArrow(canvas, first, vertical ? 1 : 2, arrowColor);
    Detail::DrawArrow(canvas, last, vertical ? 0 : 3, arrowColor);
    if (!active)
        return;
    // Same track length and shortest thumb as in ScrollPartAt, so a press finds the thumb where it
    // is drawn.
    auto thumb = state.ThumbIn(layout.length, MinimumThumb);
    int from = layout.start + thumb.offset;
    Rect thumbRect = vertical ? Rect{bar.left, bar.top + from, bar.right, bar.top + from + thumb.length}
                              : Rect{bar.left + from, bar.top, bar.left + from + thumb.length, bar.bottom};
    canvas.FillRect(thumbRect, SystemColor::ButtonFace);
    Detail::DrawButtonEdge(canvas, thumbRect, false);
}

// Applies the fields to a copy and stores it before asking for a repaint, because painting reads
// the table again. During a drag the dragged thumb keeps its place.
int SetScrollInfo(WindowHandle window, ScrollBarKind bar, const ScrollInfo& info, bool redraw)
{
    ScrollState state = StateOf(window, bar);
    const ScrollState before = state;
    int position = state.Apply(info);
    StoreState(window, bar, state);
    bool changed = before.minimum != state.minimum || before.maximum != state.maximum || before.page != state.page ||
                   before.position != state.position;
    // A control is repainted even when nothing changed; a window's own bars only when the range,
    // page or position did.
    if (redraw && bar == ScrollBarKind::Control)
        InvalidateRect(window, nullptr, true);
    else if (redraw && changed)
        InvalidateRect(window, nullptr, false); // a window's own bars are drawn with it, in its frame
    return position;
}

// Fields outside the mask keep what the caller had in them. The track position comes as a full
// int, while a scroll message carries only its low 16 bits.
bool GetScrollInfo(WindowHandle window, ScrollBarKind bar, ScrollInfo& info)
{
    if (!IsWindow(window))
        return false;
    ScrollState state = StateOf(window, bar);
    if (info.mask & ScrollMask::Range)
    {
        info.minimum = state.minimum;
        info.maximum = state.maximum;
    }
    if (info.mask & ScrollMask::Page)
        info.page = state.page;
    if (info.mask & ScrollMask::Position)
        info.position = state.position;
    if (info.mask & ScrollMask::TrackPosition)
        info.trackPosition = state.trackPosition;
    return true;
}

// Only the position is in the mask, so range and page stay, and the returned value is the position
// after the limits.
int SetScrollPosition(WindowHandle window, ScrollBarKind bar, int position, bool redraw)
{
    ScrollInfo info;
    info.mask = ScrollMask::Position;
    info.position = position;
    return SetScrollInfo(window, bar, info, redraw);
}

int GetScrollPosition(WindowHandle window, ScrollBarKind bar)
{
    return StateOf(window, bar).position;
}

namespace
{
// The mouse on a scroll-bar control: which part was pressed and, for the thumb, where it was taken.
struct BarMouse
{
    // None means that no press is under way; the grab below counts only while this is Thumb.
    ScrollPart pressed = ScrollPart::None;
    int grabOffset = 0;
};
// One entry per control, added on Create and removed on Destroy.
Detail::Registry<BarMouse>& Mice()
{
    static Detail::Registry<BarMouse> mice;
    return mice;
}

// Unlike a frame bar, a control reports to its parent and names itself in lParam, so that the
// parent can tell several bars apart. Without a parent the report is dropped.
void Report(WindowHandle control, unsigned code, int position)
{
    WindowHandle parent = GetParent(control);
    if (parent == NoWindow)
        return;
    bool vertical = (GetStyle(control) & ScrollBarStyles::Vertical) != 0;
    std::uintptr_t wParam = code | (static_cast<std::uintptr_t>(position & 0xFFFF) << 16);
    SendMessage(parent, vertical ? Windowing::Messages::VerticalScroll : Windowing::Messages::HorizontalScroll, wParam,
                static_cast<std::intptr_t>(control));
}

// A left press on an arrow or the track scrolls by a line or a page; one on the thumb drags it, telling the parent
// each new track position, and the release reports the final one and the end of scrolling. True when it was the
// bar's.
bool ControlBarMouse(WindowHandle window, bool vertical, const MouseEvent& event)
{
    if (event.kind == MouseEvent::Kind::Down && event.button == MouseButton::Left)
    {
        auto mouse = Mice().Find(window);
        if (!mouse)
            return true;
        ScrollState state = StateOf(window, ScrollBarKind::Control);
        Rect client = GetClientRect(window);
        const int x = event.x, y = event.y;
        mouse->pressed = ScrollPartAt(state, client, vertical, x, y);
        // With the capture, moves and the release still arrive when the mouse leaves the narrow
        // bar during a drag.
        SetCapture(window);
        switch (mouse->pressed)
        {
        case ScrollPart::LineUp: Report(window, ScrollCodes::LineUp, 0); break;
        case ScrollPart::LineDown: Report(window, ScrollCodes::LineDown, 0); break;
        case ScrollPart::PageUp: Report(window, ScrollCodes::PageUp, 0); break;
        case ScrollPart::PageDown: Report(window, ScrollCodes::PageDown, 0); break;
        case ScrollPart::Thumb: {
            Layout layout = LayoutOf(client, vertical);
            auto thumb = state.ThumbIn(layout.length, MinimumThumb);
            mouse->grabOffset = (vertical ? y : x) - layout.start - thumb.offset;
            // Stored in the table and not just kept here, so that painting and calls of
            // SetScrollInfo from the parent know about the drag.
            state.tracking = true;
            state.trackPosition = state.position;
            StoreState(window, ScrollBarKind::Control, state);
            break;
        }
        case ScrollPart::None: break;
        }
        return true;
    }
    if (event.kind == MouseEvent::Kind::Move)
    {
        auto mouse = Mice().Find(window);
        if (!mouse || mouse->pressed != ScrollPart::Thumb)
            return true;
        // Read afresh on each move, because the parent may have changed the range or page while
        // handling the last report.
        ScrollState state = StateOf(window, ScrollBarKind::Control);
        Layout layout = LayoutOf(GetClientRect(window), vertical);
        int at = (vertical ? event.y : event.x) - layout.start - mouse->grabOffset;
        int track = state.PositionAt(at, layout.length, MinimumThumb);
        // Several pixels can stand for one position; the parent hears only of real changes.
        if (track != state.trackPosition)
        {
            state.trackPosition = track;
            // Stored before the report, so a parent that asks for the track position in its
            // handler gets the new one.
            StoreState(window, ScrollBarKind::Control, state);
            InvalidateRect(window, nullptr, true);
            Report(window, ScrollCodes::ThumbTrack, track);
        }
        return true;
    }
    if (!event.Released(MouseButton::Left))
        return false;
    auto mouse = Mice().Find(window);
    if (!mouse || mouse->pressed == ScrollPart::None)
        return true;
    ScrollPart pressed = mouse->pressed;
    // Cleared before the capture is given up and before the reports, so messages that arrive
    // meanwhile find no press. The entry is not touched after the first report.
    mouse->pressed = ScrollPart::None;
    if (GetCapture() == window)
        ReleaseCapture();
    if (pressed == ScrollPart::Thumb)
    {
        ScrollState state = StateOf(window, ScrollBarKind::Control);
        int track = state.trackPosition;
        // Sent while tracking is still on, so the parent can read the final track position from
        // the bar too.
        Report(window, ScrollCodes::ThumbPosition, track);
        // The parent usually sets the new position in its handler; storing the older copy would
        // undo that. After a drag from 0 to 45 the thumb stays at 45 if the parent set it, and
        // falls back to 0 if it did not.
        state = StateOf(window, ScrollBarKind::Control);
        state.tracking = false;
        state.trackPosition = state.position;
        StoreState(window, ScrollBarKind::Control, state);
        InvalidateRect(window, nullptr, true);
    }
    Report(window, ScrollCodes::EndScroll, 0);
    return true;
}

// The mouse comes first; events ControlBarMouse turns down go on to the messages below and the
// default procedure.
std::intptr_t ScrollBarProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam)
{
    namespace M = Windowing::Messages;
    bool vertical = (GetStyle(window) & ScrollBarStyles::Vertical) != 0;
    if (std::optional<MouseEvent> event = MouseEvent::Decode(message, wParam, lParam);
        event && !event->nonClient && ControlBarMouse(window, vertical, *event))
        return 0;
    switch (message)
    {
    case M::Create:
        Mice().Add(window);
        return 0;
    case M::Destroy:
        Mice().Remove(window);
        return 0;
    // Claims the erasing as done, since DrawScrollBar fills the whole client area itself.
    case M::EraseBackground:
        return 1;
    case M::Paint: {
        auto canvas = BeginPaint(window);
        if (canvas)
            DrawScrollBar(*canvas, StateOf(window, ScrollBarKind::Control), GetClientRect(window), vertical,
                          IsWindowEnabled(window));
        return 0;
    }
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

ScrollState GetScrollState(WindowHandle window, ScrollBarKind bar)
{
    return StateOf(window, bar);
}

// The bar lies outside the client area, so its thickness comes from the system metrics and its
// length from the client area. A client area of 300 by 200 at screen point (50, 40) has its
// vertical bar from x 350 and from y 40 to 240. When the answer is false, rect is unchanged.
bool GetFrameBarRect(WindowHandle window, ScrollBarKind bar, Rect& rect)
{
    std::uint32_t style = GetStyle(window);
    bool vertical = bar == ScrollBarKind::Vertical;
    if (bar == ScrollBarKind::Control || !(style & (vertical ? Styles::VerticalScroll : Styles::HorizontalScroll)))
        return false;
    Rect client = GetClientRect(window);
    int x = 0, y = 0;
    if (!ClientToScreen(window, x, y))
        return false;
    if (vertical)
        rect = Rect{x + client.right, y, x + client.right + GetSystemMetrics(Metrics::VerticalScrollWidth),
                    y + client.bottom};
    else
        rect = Rect{x, y + client.bottom, x + client.right,
                    y + client.bottom + GetSystemMetrics(Metrics::HorizontalScrollHeight)};
    return true;
}

void DrawFrameBars(Paint::Canvas& canvas, WindowHandle window, int originX, int originY)
{
    bool enabled = IsWindowEnabled(window);
    Rect vertical, horizontal;
    bool hasVertical = GetFrameBarRect(window, ScrollBarKind::Vertical, vertical);
    bool hasHorizontal = GetFrameBarRect(window, ScrollBarKind::Horizontal, horizontal);
    // Moves a screen rectangle into the canvas by taking off the canvas origin.
    auto local = [&](const Rect& r) {
        return Rect{r.left - originX, r.top - originY, r.right - originX, r.bottom - originY};
    };
    if (hasVertical)
        DrawScrollBar(canvas, StateOf(window, ScrollBarKind::Vertical), local(vertical), true, enabled);
    if (hasHorizontal)
        DrawScrollBar(canvas, StateOf(window, ScrollBarKind::Horizontal), local(horizontal), false, enabled);
    // Each bar ends with the client area, so the corner takes its width from the vertical bar and
    // its height from the horizontal one.
    if (hasVertical && hasHorizontal)
        canvas.FillRect(local(Rect{vertical.left, horizontal.top, vertical.right, horizontal.bottom}),
                        Paint::SystemColor::ButtonFace);
}

// The bars do not overlap, so the order of the tests does not matter; the corner between them
// counts as neither.
std::uintptr_t FrameBarHit(WindowHandle window, int x, int y)
{
    Rect rect;
    if (GetFrameBarRect(window, ScrollBarKind::Vertical, rect) && rect.Contains(x, y))
        return FrameHits::VerticalScroll;
    if (GetFrameBarRect(window, ScrollBarKind::Horizontal, rect) && rect.Contains(x, y))
        return FrameHits::HorizontalScroll;
    return 0;
}

namespace
{
// The one frame bar that has the mouse (a single mouse serves every window).
struct FrameTrack
{
    // NoWindow means that no frame bar has the mouse.
    WindowHandle window = NoWindow;
    ScrollBarKind bar = ScrollBarKind::Vertical;
    ScrollPart pressed = ScrollPart::None;
    int grabOffset = 0;
};
std::mutex& FrameTrackLock()
{
    static std::mutex lock;
    return lock;
}
// Read and written only under FrameTrackLock; code that sends messages copies the record out
// first.
FrameTrack& CurrentFrameTrack()
{
    static FrameTrack track;
    return track;
}

// Goes to the window itself with lParam 0. Call it without FrameTrackLock: the handler may come
// back to IsTrackingFrameBar, which takes that lock, and std::mutex cannot be taken twice by one
// thread.
void ReportFrame(WindowHandle window, ScrollBarKind bar, unsigned code, int position)
{
    std::uintptr_t wParam = code | (static_cast<std::uintptr_t>(position & 0xFFFF) << 16);
    SendMessage(window,
                bar == ScrollBarKind::Vertical ? Windowing::Messages::VerticalScroll
                                               : Windowing::Messages::HorizontalScroll,
                wParam, 0);
}

// Where along the bar's track a screen point lies.
int AlongTrack(const Rect& rect, bool vertical, int x, int y)
{
    Layout layout = LayoutOf(Rect{0, 0, rect.Width(), rect.Height()}, vertical);
    return (vertical ? y - rect.top : x - rect.left) - layout.start;
}
} // namespace

bool PressFrameBar(WindowHandle window, std::uintptr_t hit, int x, int y)
{
    // Control stands for a hit code that is neither frame bar, and the test below turns it away.
    ScrollBarKind bar = hit == FrameHits::VerticalScroll     ? ScrollBarKind::Vertical
                        : hit == FrameHits::HorizontalScroll ? ScrollBarKind::Horizontal
                                                             : ScrollBarKind::Control;
    Rect rect;
    if (bar == ScrollBarKind::Control || !GetFrameBarRect(window, bar, rect) || !IsWindowEnabled(window))
        return false;
    bool vertical = bar == ScrollBarKind::Vertical;
    ScrollState state = StateOf(window, bar);
    ScrollPart part = ScrollPartAt(state, rect, vertical, x, y);
    if (part == ScrollPart::None)
        return false;
    {
        std::lock_guard lock(FrameTrackLock());
        FrameTrack& track = CurrentFrameTrack();
        // Filled in before the capture is taken, so IsTrackingFrameBar already answers true for
        // the mouse messages that follow. A new press replaces whatever record was there.
        track = FrameTrack{window, bar, part, 0};
        if (part == ScrollPart::Thumb)
        {
            Layout layout = LayoutOf(Rect{0, 0, rect.Width(), rect.Height()}, vertical);
            track.grabOffset = AlongTrack(rect, vertical, x, y) - state.ThumbIn(layout.length, MinimumThumb).offset;
        }
    }
    SetCapture(window);
    switch (part)
    {
    case ScrollPart::LineUp: ReportFrame(window, bar, ScrollCodes::LineUp, 0); break;
    case ScrollPart::LineDown: ReportFrame(window, bar, ScrollCodes::LineDown, 0); break;
    case ScrollPart::PageUp: ReportFrame(window, bar, ScrollCodes::PageUp, 0); break;
    case ScrollPart::PageDown: ReportFrame(window, bar, ScrollCodes::PageDown, 0); break;
    case ScrollPart::Thumb:
        state.tracking = true;
        state.trackPosition = state.position;
        StoreState(window, bar, state);
        break;
    case ScrollPart::None: break;
    }
    return true;
}

// Only a thumb drag reacts; after a press on an arrow or the track, moves do nothing. With a track
// of 200, range 0 .. 99, page 10 and a grab of 4, a point 114 pixels along the track gives offset
// 110 and position 55.
void MoveOnFrameBar(WindowHandle window, int x, int y)
{
    FrameTrack track;
    {
        std::lock_guard lock(FrameTrackLock());
        track = CurrentFrameTrack();
    }
    Rect rect;
    if (track.window != window || track.pressed != ScrollPart::Thumb || !GetFrameBarRect(window, track.bar, rect))
        return;
    bool vertical = track.bar == ScrollBarKind::Vertical;
    ScrollState state = StateOf(window, track.bar);
    Layout layout = LayoutOf(Rect{0, 0, rect.Width(), rect.Height()}, vertical);
    int position = state.PositionAt(AlongTrack(rect, vertical, x, y) - track.grabOffset, layout.length, MinimumThumb);
    if (position == state.trackPosition)
        return;
    state.trackPosition = position;
    // Stored before the report, which carries only 16 bits of the position; the handler can read
    // the rest with GetScrollInfo.
    StoreState(window, track.bar, state);
    ReportFrame(window, track.bar, ScrollCodes::ThumbTrack, position);
}

// The release point is not used: the last track position from MoveOnFrameBar is the final one.
void ReleaseFrameBar(WindowHandle window, int, int)
{
    FrameTrack track;
    {
        std::lock_guard lock(FrameTrackLock());
        track = CurrentFrameTrack();
        if (track.window != window)
            return;
        // Ends the tracking under the same lock as the test, before any message goes out, so a
        // handler can no longer find this press.
        CurrentFrameTrack() = FrameTrack{};
    }
    if (GetCapture() == window)
        ReleaseCapture();
    if (track.pressed == ScrollPart::Thumb)
    {
        ReportFrame(window, track.bar, ScrollCodes::ThumbPosition, StateOf(window, track.bar).trackPosition);
        // Read again after the report, because the handler may have set a new position that must
        // survive this store.
        ScrollState state = StateOf(window, track.bar);
        state.tracking = false;
        state.trackPosition = state.position;
        StoreState(window, track.bar, state);
    }
    ReportFrame(window, track.bar, ScrollCodes::EndScroll, 0);
}

bool IsTrackingFrameBar(WindowHandle window)
{
    std::lock_guard lock(FrameTrackLock());
    // The idle record holds NoWindow, so without the first test NoWindow would count as tracking.
    return window != NoWindow && CurrentFrameTrack().window == window;
}

bool WheelFrameBar(WindowHandle window, int delta)
{
    std::uint32_t style = GetStyle(window);
    ScrollBarKind bar;
    if (style & Styles::VerticalScroll)
        bar = ScrollBarKind::Vertical;
    else if (style & Styles::HorizontalScroll)
        bar = ScrollBarKind::Horizontal;
    else
        return false;
    // The division drops fractions: 120 gives three LineUp messages, -120 three LineDown, 40 one.
    // A turn of less than 40 sends nothing, yet the answer is still true because the window has a
    // bar.
    int lines = delta * 3 / 120;
    for (int i = 0; i < std::abs(lines); ++i)
        ReportFrame(window, bar, lines > 0 ? ScrollCodes::LineUp : ScrollCodes::LineDown, 0);
    if (lines != 0)
        ReportFrame(window, bar, ScrollCodes::EndScroll, 0);
    return true;
}

namespace Detail
{
void RegisterScrollBar()
{
    RegisterControlClass(ClassNames::ScrollBar, ScrollBarProcedure);
}
} // namespace Detail

} // namespace Platform::Windowing::Controls
