#pragma once

// Scroll bars: the range, page, position and track position of a window's own bars and of scroll-bar controls,
// and the scroll-bar control (class SCROLLBAR) that draws one and reports what the user does with it.

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"

#include <cstdint>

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
// Draws a bar (arrows, track, thumb) into the rectangle.
void DrawScrollBar(Paint::Canvas& canvas, const ScrollState& state, const Paint::Rect& bar, bool vertical,
                   bool enabled);

} // namespace Platform::Windowing::Controls
