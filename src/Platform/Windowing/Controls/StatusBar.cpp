/*
 * Runs a status bar: it lays its parts out side by side, paints them, and resizes the top-level
 * window by the grip. StatusBarProcedure hands each message to RunCommonProcedure with the
 * registry of states, Paint and StatusBarMessage; the latter offers input to StatusBarMouse first
 * and then answers the bar's own messages. Painting and the GetRect message share PartRect, so
 * what callers measure is what is drawn. A drag needs its press first, since moves are worked out
 * from the values stored then.
 */
#include "Platform/Windowing/Controls/StatusBar.h"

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
namespace SB = StatusBarMessages;
using Paint::Rect;

// The text and rectangle messages carry the part in 8 bits, so indexes 0 to 255 are as many as
// they can address.
constexpr int MaximumParts = 256;

struct Part
{
    // Any negative value means the right end, not just -1; see PartRect.
    int right = -1;
    // Stays empty for part 0, whose text is kept as the window text.
    std::string text;
    bool noBorders = false;
};

struct StatusBarState
{
    // A new bar starts with one part over the full width, so part 0 exists before any SetParts,
    // and SetParts never leaves the list empty.
    std::vector<Part> parts{Part{}};
    bool sizing = false;
    int startX = 0, startY = 0; // screen point of the press
    Rect startRect;             // the top-level window's rectangle then
};

Detail::Registry<StatusBarState>& States()
{
    static Detail::Registry<StatusBarState> states;
    return states;
}

// The answer changes when the top-level window is maximised or restored, so it is asked afresh for
// layout, painting and presses instead of being stored.
bool ShowsGrip(WindowHandle window)
{
    return (GetStyle(window) & StatusBarStyles::SizeGrip) && !IsMaximized(GetRoot(window));
}

Rect GripRect(WindowHandle window)
{
    Rect client = GetClientRect(window);
    return Rect{client.right - StatusBarGripSize, client.bottom - StatusBarGripSize, client.right, client.bottom};
}

// Only the edge of the part just before index decides the left side. With a client width of 300,
// the grip shown and edges 100, 200 and -1, the usable end is 286, so part 1 spans 100 to 200 and
// part 2 spans 200 to 286. An edge smaller than the one before gives an empty rectangle, never a
// negative width. The index must be valid; callers check it.
Rect PartRect(WindowHandle window, const StatusBarState& s, int index)
{
    Rect client = GetClientRect(window);
    int right = client.right - (ShowsGrip(window) ? StatusBarGripSize : 0);
    int left = 0;
    for (int i = 0; i < index; ++i)
    {
        int edge = s.parts[static_cast<std::size_t>(i)].right;
        left = edge < 0 ? right : std::min(edge, right);
    }
    int edge = s.parts[static_cast<std::size_t>(index)].right;
    int end = edge < 0 ? right : std::min(edge, right);
    return Rect{left, client.top + 2, std::max(left, end), client.bottom};
}

void DrawGrip(Paint::Canvas& canvas, const Rect& grip)
{
    Paint::Rgb light = Paint::GetSystemColor(Paint::SystemColor::ButtonHighlight);
    Paint::Rgb shadow = Paint::GetSystemColor(Paint::SystemColor::ButtonShadow);
    // Three pairs of diagonal strokes towards the corner.
    for (int k = 0; k < 3; ++k)
    {
        // The offsets are 3, 7 and 11, so the longest stroke starts 12 pixels from the right edge
        // and stays inside the 14 pixel grip.
        int offset = 3 + 4 * k;
        for (int i = 0; i < 2; ++i)
            canvas.Line(grip.right - offset + i, grip.bottom - 1, grip.right, grip.bottom - offset - 1 + i, shadow);
        canvas.Line(grip.right - offset - 1, grip.bottom - 1, grip.right, grip.bottom - offset - 2, light);
    }
}

void Paint(WindowHandle window, StatusBarState& s)
{
    auto canvas = BeginPaint(window);
    if (!canvas)
        return;
    Rect client = GetClientRect(window);
    canvas->FillRect(client, Paint::SystemColor::ButtonFace);
    canvas->Line(0, 0, client.right, 0, Paint::GetSystemColor(Paint::SystemColor::ButtonShadow));
    canvas->SelectFont(GetControlFont(window));
    canvas->SetTextColor(Paint::GetSystemColor(Paint::SystemColor::ButtonText));
    Paint::Rgb shadow = Paint::GetSystemColor(Paint::SystemColor::ButtonShadow);
    Paint::Rgb light = Paint::GetSystemColor(Paint::SystemColor::ButtonHighlight);
    for (int i = 0; i < static_cast<int>(s.parts.size()); ++i)
    {
        const Part& part = s.parts[static_cast<std::size_t>(i)];
        Rect rect = PartRect(window, s, i);
        if (rect.Width() <= 0)
            continue;
        // The frame stops 2 pixels short of the part's end, which leaves a gap before the next
        // part.
        Rect frame{rect.left, rect.top, rect.right - 2, rect.bottom};
        if (!part.noBorders && frame.Width() > 0)
        {
            canvas->Line(frame.left, frame.top, frame.right, frame.top, shadow);
            canvas->Line(frame.left, frame.top, frame.left, frame.bottom, shadow);
            canvas->Line(frame.left, frame.bottom - 1, frame.right, frame.bottom - 1, light);
            canvas->Line(frame.right - 1, frame.top, frame.right - 1, frame.bottom, light);
        }
        Rect text{frame.left + 4, frame.top + 1, frame.right - 4, frame.bottom - 1};
        if (text.right > text.left)
            canvas->DrawText(i == 0 ? GetWindowText(window) : part.text, text,
                             Paint::TextFlags::SingleLine | Paint::TextFlags::VerticalCenter |
                                 Paint::TextFlags::NoPrefix | Paint::TextFlags::EndEllipsis);
    }
    if (ShowsGrip(window))
        DrawGrip(*canvas, GripRect(window));
}
} // namespace

namespace Detail
{
// A left press on the grip sizes the root window while the button is held.
bool StatusBarMouse(WindowHandle window, StatusBarState& s, const MouseEvent& mouse)
{
    int x = mouse.x, y = mouse.y;
    if (mouse.kind == MouseEvent::Kind::Down && mouse.button == MouseButton::Left)
    {
        if (!ShowsGrip(window) || !GripRect(window).Contains(x, y))
            return true;
        // Screen coordinates are needed because the bar moves with the window it resizes, so
        // client coordinates would shift during the drag.
        ClientToScreen(window, x, y);
        s.sizing = true;
        s.startX = x;
        s.startY = y;
        s.startRect = GetWindowRect(GetRoot(window));
        // The capture keeps the moves coming once the pointer has left the small grip.
        SetCapture(window);
        return true;
    }
    if (mouse.kind == MouseEvent::Kind::Move)
    {
        if (!s.sizing)
            return true;
        ClientToScreen(window, x, y);
        // The size comes from the start rectangle and the whole distance, not from step to step,
        // so holding at the minimum of 1 adds no drift. A window 400 wide, pressed at x 900 and
        // dragged to 950, becomes 450 wide.
        int width = std::max(1, s.startRect.Width() + x - s.startX);
        int height = std::max(1, s.startRect.Height() + y - s.startY);
        SetWindowPos(GetRoot(window), 0, 0, width, height,
                     PositionFlags::NoMove | PositionFlags::NoZOrder | PositionFlags::NoActivate);
        return true;
    }
    if (!mouse.Released(MouseButton::Left))
        return false;
    if (s.sizing)
    {
        // The capture is given up only if this window still holds it, so one that has passed to
        // another window is left alone.
        s.sizing = false;
        if (GetCapture() == window)
            ReleaseCapture();
    }
    return true;
}

// The messages that are the control's own (the common ones are answered before).
std::intptr_t StatusBarMessage(WindowHandle window, StatusBarState& s, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam)
{
    if (auto input = AnswerInput(window, s, message, wParam, lParam, StatusBarMouse, NoKeys{}))
        return *input;
    // The mask keeps the index between 0 and 255, so the cases below need to check only its upper
    // bound.
    int part = static_cast<int>(wParam & 0xFF);
    switch (message)
    {
    case M::Size: {
        WindowHandle parent = GetParent(window);
        // A parent handle alone is not enough: the bar places itself only inside a window it is
        // really a child of.
        if (parent == NoWindow || !IsChild(parent, window))
            return 0;
        Rect client = GetClientRect(parent);
        int height = GetSystemMetrics(Metrics::MenuBar, GetDpiForWindow(parent)) + 2;
        Rect rect = GetWindowRect(window);
        if (rect.Height() != height || rect.Width() != client.Width())
            MoveWindow(window, 0, client.Height() - height, client.Width(), height, true);
        InvalidateRect(window, nullptr, true);
        return 0;
    }
    case SB::SetText: {
        if (part >= static_cast<int>(s.parts.size()))
            return 0;
        const char* text = reinterpret_cast<const char*>(lParam);
        s.parts[static_cast<std::size_t>(part)].noBorders = (wParam & StatusBarText::NoBorders) != 0;
        if (part == 0)
            SetWindowText(window, text ? text : "");
        else
            s.parts[static_cast<std::size_t>(part)].text = text ? text : "";
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    case SB::GetText: {
        if (part >= static_cast<int>(s.parts.size()) || !lParam)
            return 0;
        std::string text = part == 0 ? GetWindowText(window) : s.parts[static_cast<std::size_t>(part)].text;
        *reinterpret_cast<std::string*>(lParam) = text;
        return static_cast<std::intptr_t>(text.size());
    }
    case SB::SetParts: {
        int count = static_cast<int>(wParam);
        if (count < 1 || count > MaximumParts || !lParam)
            return 0;
        const int* rights = reinterpret_cast<const int*>(lParam);
        // Parts that remain keep their text and border setting, dropped ones lose them, and added
        // ones start empty with borders. The array must hold count edges.
        s.parts.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            s.parts[static_cast<std::size_t>(i)].right = rights[i];
        InvalidateRect(window, nullptr, true);
        return 1;
    }
    case SB::GetParts: {
        int* rights = reinterpret_cast<int*>(lParam);
        int count = static_cast<int>(s.parts.size());
        // The full number of parts is returned even if room is smaller, so a caller can pass null
        // first to learn how large an array it needs.
        for (int i = 0; rights && i < count && i < static_cast<int>(wParam); ++i)
            rights[i] = s.parts[static_cast<std::size_t>(i)].right;
        return count;
    }
    case SB::GetRect:
        if (part >= static_cast<int>(s.parts.size()) || !lParam)
            return 0;
        *reinterpret_cast<Rect*>(lParam) = PartRect(window, s, part);
        return 1;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

std::intptr_t StatusBarProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam)
{
    return Detail::RunCommonProcedure(States(), window, message, wParam, lParam, Paint, StatusBarMessage);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
