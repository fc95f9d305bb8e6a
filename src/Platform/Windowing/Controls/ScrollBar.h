#pragma once

// Scroll bars: the range, page, position and track position of a window's own bars and of scroll-bar controls,
// and the scroll-bar control (class SCROLLBAR) that draws one and reports what the user does with it.

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <optional>

namespace Platform::Windowing::Controls
{

enum class ScrollBarKind
{
    Horizontal = 0, // a window's horizontal bar
    Vertical = 1,   // a window's vertical bar
    Control = 2     // the scroll-bar control itself
};

namespace ScrollMask
{
constexpr unsigned Range = 0x1;
constexpr unsigned Page = 0x2;
constexpr unsigned Position = 0x4;
constexpr unsigned TrackPosition = 0x10;
constexpr unsigned All = Range | Page | Position | TrackPosition;
} // namespace ScrollMask

struct ScrollInfo
{
    unsigned mask = ScrollMask::All;
    int minimum = 0;
    int maximum = 0;
    unsigned page = 0;
    int position = 0;
    int trackPosition = 0; // while the thumb is dragged, where it is; else the position
};

// What the scroll messages (HorizontalScroll, VerticalScroll) carry in the low 16 bits of wParam; the high 16 bits
// carry the track position for ThumbTrack and ThumbPosition. lParam is the scroll-bar control, or 0 for a
// window's own bar.
namespace ScrollCodes
{
constexpr unsigned LineUp = 0;
constexpr unsigned LineDown = 1;
constexpr unsigned PageUp = 2;
constexpr unsigned PageDown = 3;
constexpr unsigned ThumbPosition = 4;
constexpr unsigned ThumbTrack = 5;
constexpr unsigned Top = 6;
constexpr unsigned Bottom = 7;
constexpr unsigned EndScroll = 8;
} // namespace ScrollCodes

// The position a scroll message's code asks for, from the current one: a line or a page back or on, the thumb's
// track position, the start (0) or the end; the caller keeps it in its range. None for a code that moves nothing
// (EndScroll).
std::optional<int> ScrolledPosition(unsigned code, int current, int line, int page, int track, int end);

// Scroll-bar control styles.
namespace ScrollBarStyles
{
constexpr std::uint32_t Horizontal = 0x0;
constexpr std::uint32_t Vertical = 0x1;
} // namespace ScrollBarStyles

// The pure arithmetic of one bar: the page is at most the range (maximum - minimum + 1), the position lies in
// minimum .. maximum - max(page - 1, 0).
struct ScrollState
{
    int minimum = 0;
    int maximum = 100;
    unsigned page = 0;
    int position = 0;
    int trackPosition = 0;
    bool tracking = false;

    // A bar over count units (items, lines, pixels) of which page show at a time, at position moved into the range
    // the rules allow, with no thumb dragged: what a control that draws its own bars shows.
    static ScrollState ForContent(int count, int page, int position);

    // Applies the fields of the mask and restores the rules above; returns the new position.
    int Apply(const ScrollInfo& info);
    int MaximumPosition() const;
    // The thumb within a track of the given length in pixels: start offset and length (at least minimumThumb).
    struct Thumb
    {
        int offset = 0;
        int length = 0;
    };
    Thumb ThumbIn(int trackLength, int minimumThumb) const;
    // The position a thumb whose start lies at offset stands for.
    int PositionAt(int offset, int trackLength, int minimumThumb) const;
};

// Sets fields of a bar (for the Control kind, window is the scroll-bar control); returns the new position. A bar
// that was never set starts with range 0 .. 100, page 0, position 0. Redraw repaints a control.
int SetScrollInfo(WindowHandle window, ScrollBarKind bar, const ScrollInfo& info, bool redraw = true);
// Fills the fields of the mask; false for a window without windows.
bool GetScrollInfo(WindowHandle window, ScrollBarKind bar, ScrollInfo& info);
int SetScrollPosition(WindowHandle window, ScrollBarKind bar, int position, bool redraw = true);
int GetScrollPosition(WindowHandle window, ScrollBarKind bar);

// Where a point lies on a bar drawn in the rectangle (the arrows are as long as the bar is thick).
enum class ScrollPart
{
    None,
    LineUp,
    PageUp,
    Thumb,
    PageDown,
    LineDown
};
ScrollPart ScrollPartAt(const ScrollState& state, const Paint::Rect& bar, bool vertical, int x, int y);
// Bars a control draws in its own client area (list boxes, list views, multi-line edits) act as its own bars
// would: they send the control its scroll messages, so a subclass sees every scroll.
// Sends the control a scroll message (the position counts for the thumb codes).
void SendClientScroll(WindowHandle control, bool vertical, unsigned code, int position = 0);
// A press on such a bar: sends the scroll an arrow or the track asks for and answers the part pressed; on the thumb,
// grab gets where in the thumb it was taken.
ScrollPart PressClientBar(WindowHandle control, const ScrollState& state, const Paint::Rect& bar, bool vertical, int x,
                          int y, int& grab);
// Dragging the thumb taken at grab: sends ThumbTrack with the position the point gives.
void DragClientBarThumb(WindowHandle control, const ScrollState& state, const Paint::Rect& bar, bool vertical, int x,
                        int y, int grab);
// Draws a bar (arrows, track, thumb) into the rectangle.
void DrawScrollBar(Paint::Canvas& canvas, const ScrollState& state, const Paint::Rect& bar, bool vertical,
                   bool enabled);

// The whole state of a bar (a bar that was never set has the start values).
ScrollState GetScrollState(WindowHandle window, ScrollBarKind bar);

// A window's own bars lie in its frame, beside the client area: the vertical one right of it, the horizontal one
// below it, each as long as that side of the client area. The rectangle is in screen coordinates; false when the
// window has no such bar (its style lacks it).
bool GetFrameBarRect(WindowHandle window, ScrollBarKind bar, Paint::Rect& rect);
// Draws a window's own bars (and the square between two bars) into a canvas whose origin lies at the screen point
// origin; what the frame of the window shows.
void DrawFrameBars(Paint::Canvas& canvas, WindowHandle window, int originX, int originY);

// Hit-test codes of the frame bars in the non-client button message (wParam).
namespace FrameHits
{
constexpr std::uintptr_t HorizontalScroll = 6;
constexpr std::uintptr_t VerticalScroll = 7;
} // namespace FrameHits
// The frame bar under a screen point: FrameHits code, or 0 when the point is on neither bar.
std::uintptr_t FrameBarHit(WindowHandle window, int x, int y);

// The mouse on a window's own bars, as the default window procedure handles it: a press (screen point) on an arrow
// or the track asks the window to scroll by a line or a page; a press on the thumb takes the mouse and tracks
// the thumb, telling the window each new track position until the button is released, which reports the final
// position and the end of scrolling. True when the press started something.
bool PressFrameBar(WindowHandle window, std::uintptr_t hit, int x, int y);
void MoveOnFrameBar(WindowHandle window, int x, int y);
void ReleaseFrameBar(WindowHandle window, int x, int y);
// Whether the window has the mouse for one of its frame bars (mouse messages then go to it as non-client ones).
bool IsTrackingFrameBar(WindowHandle window);

// What a wheel turn over a window with its own bars does: three lines per notch (120) on the vertical bar, or on
// the horizontal one when there is no vertical one. False when the window has no bar of its own.
bool WheelFrameBar(WindowHandle window, int delta);

} // namespace Platform::Windowing::Controls
