/*
 * Turns scripted pointer and key actions into encoded messages and posts them to the window that
 * should receive them. Mouse calls move the cursor, update the shared button state, then pass
 * through PostMouse, which picks the capture window or hit-tests the point. Key calls update the
 * key state and go through PostKeyInput, which picks the innermost open menu or the focus window.
 * One InputState holds the clock, the held buttons and the last left press, so a press must update
 * it before its message is built. Disabled targets get no message, though cursor, button and key
 * state still change.
 */
#include "Platform/Windowing/Input.h"

#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Menu.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/WindowTable.h"

#include <cstdlib>

namespace Platform::Windowing::Input
{
using namespace Detail;

namespace
{
struct InputState
{
    unsigned time = 0;
    bool haveLastDown = false;
    unsigned lastDownTime = 0;
    int lastDownX = 0, lastDownY = 0;
    WindowHandle lastDownWindow = NoWindow;
    // Indexed by Button's values: 0 left, 1 middle, 2 right. MouseAt reads it in that order.
    bool buttons[3] = {};
};

InputState& State()
{
    static InputState state;
    return state;
}

// Measured on the input clock and inclusive: presses at 100 and 600 still pair, presses at 100 and
// 601 do not.
constexpr unsigned DoubleClickTime = 500;

// Descends to the deepest visible window under the point. The first match ends the search even if
// that child is disabled, so a disabled child hides what lies beneath it; PostMouse then drops the
// event.
Hit HitChild(WindowHandle window, int x, int y)
{
    // x, y in window's client coordinates.
    auto children = GetChildren(window);
    // Runs from the last child back, so where siblings overlap the later one wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        WindowHandle child = *it;
        if (!(GetStyle(child) & Styles::Visible))
            continue;
        Rect rect = GetWindowRect(child);
        // Window rectangles are in screen coordinates, so the point is converted before the
        // comparison and then into the child's own client space for the next level.
        int sx = x, sy = y;
        ClientToScreen(window, sx, sy);
        if (!rect.Contains(sx, sy))
            continue;
        int cx = sx, cy = sy;
        ScreenToClient(child, cx, cy);
        Rect client = GetClientRect(child);
        // Inside the child's rectangle but outside its client area means its frame, so the search
        // stops without looking at grandchildren.
        if (!client.Contains(cx, cy))
            return Hit{child, Area::NonClient, cx, cy};
        return HitChild(child, cx, cy);
    }
    return Hit{window, Area::Client, x, y};
}

// A mouse event at a point with the buttons and modifiers held now.
MouseEvent MouseAt(MouseEvent::Kind kind, MouseButton button, int x, int y)
{
    auto& state = State();
    MouseEvent event;
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    event.leftHeld = state.buttons[0];
    event.middleHeld = state.buttons[1];
    event.rightHeld = state.buttons[2];
    event.shift = IsKeyDown(Keys::Shift);
    event.control = IsKeyDown(Keys::Control);
    return event;
}

// A move, press or release outside the client area, at a screen point.
MouseEvent NonClientAt(MouseEvent::Kind kind, std::uintptr_t frameHit, int x, int y)
{
    MouseEvent event;
    event.kind = kind;
    event.button = kind == MouseEvent::Kind::Move ? MouseButton::None : MouseButton::Left;
    event.x = x;
    event.y = y;
    event.nonClient = true;
    event.frameHit = frameHit;
    return event;
}

bool Post(const Message& message)
{
    return PostMessage(message.window, message.message, message.wParam, message.lParam);
}

// A window is blocked when it or an ancestor is disabled. NoWindow gives false, so callers test
// for it separately.
bool Blocked(WindowHandle window)
{
    for (WindowHandle current = window; current != NoWindow; current = GetParent(current))
        if (!IsWindowEnabled(current))
            return true;
    return false;
}

// Posts a mouse event for a screen point to the window that gets it; returns that window's hit.
Hit PostMouse(int x, int y, MouseEvent::Kind kind, MouseButton button)
{
    WindowHandle capture = GetCapture();
    Hit hit;
    // Checked before the normal capture path because the drag needs screen points and non-client
    // messages. Presses and other buttons' releases post nothing here, but the capture window is
    // still reported as hit.
    if (capture != NoWindow && Controls::IsTrackingFrameBar(capture))
    {
        // A window's own scroll bar has the mouse: it follows in screen coordinates, outside the client area.
        if (kind == MouseEvent::Kind::Move || (kind == MouseEvent::Kind::Up && button == MouseButton::Left))
            Post(NonClientAt(kind, 0, x, y).Encode(capture));
        return Hit{capture, Area::NonClient, x, y};
    }
    if (capture != NoWindow)
    {
        // The point may lie outside the capturing window, which then gives negative or oversized
        // client coordinates.
        int cx = x, cy = y;
        ScreenToClient(capture, cx, cy);
        hit = Hit{capture, Area::Client, cx, cy};
    }
    else
        hit = HitTest(x, y);
    // Covers a disabled capture window as well as a disabled hit-test result. The empty Hit tells
    // the caller that nothing was posted.
    if (hit.window == NoWindow || Blocked(hit.window))
        return Hit{};
    if (hit.area == Area::Client)
        Post(MouseAt(kind, button, hit.x, hit.y).Encode(hit.window));
    else if (kind == MouseEvent::Kind::Down && button == MouseButton::Left)
    {
        // The code starts as 5 on the menu bar and 2 elsewhere on the frame; a nonzero FrameBarHit
        // replaces it outside the menu bar. Only left presses and releases are posted for the
        // frame, so plain moves and other buttons there end without a message.
        std::uintptr_t code = hit.area == Area::MenuBar ? 5 : 2;
        if (hit.area == Area::NonClient)
            if (std::uintptr_t bar = Controls::FrameBarHit(hit.window, x, y))
                code = bar;
        Post(NonClientAt(kind, code, x, y).Encode(hit.window));
    }
    else if (kind == MouseEvent::Kind::Up && button == MouseButton::Left)
        Post(NonClientAt(kind, Controls::FrameBarHit(hit.window, x, y), x, y).Encode(hit.window));
    return hit;
}

// The two enums are offset by one, since MouseButton starts with None. A plain cast would turn
// Left into None.
MouseButton ButtonOf(Button button)
{
    switch (button)
    {
    case Button::Middle:
        return MouseButton::Middle;
    case Button::Right:
        return MouseButton::Right;
    default:
        return MouseButton::Left;
    }
}
} // namespace

} // namespace Platform::Windowing::Input

namespace Platform::Windowing::Detail
{

bool PostKeyInput(const KeyEvent& event)
{
    // Keys go to the focus window, or while a menu is open to the innermost menu, whose loop runs on the thread that
    // opened it: the focus may lie in a window of another thread (a view on its own thread inside the main window).
    // Chosen and queued under the table's lock, which a closing menu holds while it hands its queued keys on.
    std::lock_guard lock(GetTable().mutex);
    const std::vector<WindowHandle> menus = GetOpenMenuWindows();
    const WindowHandle target = menus.empty() ? GetFocus() : menus.back();
    // Tests the chosen target, so an open menu still gets keys when the focus window is disabled.
    if (target == NoWindow || Input::Blocked(target))
        return false;
    return Input::Post(event.Encode(target));
}

} // namespace Platform::Windowing::Detail

namespace Platform::Windowing::Input
{

Hit HitTest(int x, int y)
{
    // The first visible window containing the point wins, so the order of GetTopLevelWindows
    // decides overlaps.
    for (WindowHandle top : GetTopLevelWindows())
    {
        if (!IsWindowVisible(top))
            continue;
        Rect rect = GetWindowRect(top);
        if (!rect.Contains(x, y))
            continue;
        int cx = x, cy = y;
        ScreenToClient(top, cx, cy);
        if (GetClientRect(top).Contains(cx, cy))
            return HitChild(top, cx, cy);
        auto entry = Find(top);
        if (entry)
        {
            std::lock_guard lock(GetTable().mutex);
            Rect bar = MenuBarRect(*entry, GetDpiForWindow(top));
            // The bar's rectangle is relative to the window's top left corner: with the window at
            // left 100, screen x 130 is tested as 30. The returned hit keeps screen coordinates.
            if (bar.Contains(x - rect.left, y - rect.top))
                return Hit{top, Area::MenuBar, x, y};
        }
        return Hit{top, Area::NonClient, x, y};
    }
    return Hit{};
}

void MouseMove(int x, int y)
{
    SetCursorPos(x, y);
    PostMouse(x, y, MouseEvent::Kind::Move, MouseButton::None);
}

void MouseDown(int x, int y, Button button)
{
    SetCursorPos(x, y);
    auto& state = State();
    MouseEvent::Kind kind = MouseEvent::Kind::Down;
    // With a capture, only the window and area matter here, so the zero coordinates are never
    // used; PostMouse works out the real point.
    Hit hit = GetCapture() != NoWindow ? Hit{GetCapture(), Area::Client, 0, 0} : HitTest(x, y);
    if (button == Button::Left && hit.window != NoWindow && !Blocked(hit.window))
    {
        // The unsigned subtraction stays right when the clock wraps. The distance is half the
        // metric to each side: a width of 4 allows 2 pixels left or right.
        bool doubleClick = state.haveLastDown && state.lastDownWindow == hit.window &&
                           state.time - state.lastDownTime <= DoubleClickTime &&
                           std::abs(x - state.lastDownX) <= GetSystemMetrics(Metrics::DoubleClickWidth) / 2 &&
                           std::abs(y - state.lastDownY) <= GetSystemMetrics(Metrics::DoubleClickHeight) / 2;
        std::uint32_t classStyle = 0;
        if (auto entry = Find(hit.window))
        {
            std::lock_guard lock(GetTable().mutex);
            classStyle = entry->classStyle;
        }
        if (doubleClick && (classStyle & ClassStyles::DoubleClicks) && hit.area == Area::Client)
        {
            kind = MouseEvent::Kind::DoubleClick;
            // Forgetting the press makes a quick third one start a new pair instead of counting as
            // a second double click.
            state.haveLastDown = false;
        }
        else
        {
            state.haveLastDown = true;
            state.lastDownTime = state.time;
            state.lastDownX = x;
            state.lastDownY = y;
            state.lastDownWindow = hit.window;
        }
        // Activation comes before the press is queued, and PostMouse looks up the target again
        // afterwards.
        ActivateForInput(hit.window);
    }
    // Set before posting so that the press message shows its own button as held. MouseUp clears it
    // before posting for the same reason.
    state.buttons[static_cast<int>(button)] = true;
    PostMouse(x, y, kind, ButtonOf(button));
}

void MouseUp(int x, int y, Button button)
{
    SetCursorPos(x, y);
    State().buttons[static_cast<int>(button)] = false;
    PostMouse(x, y, MouseEvent::Kind::Up, ButtonOf(button));
}

void Click(int x, int y, Button button)
{
    MouseDown(x, y, button);
    MouseUp(x, y, button);
}

void Wheel(int x, int y, int delta)
{
    SetCursorPos(x, y);
    WindowHandle focus = GetFocus();
    // The wheel ignores both capture and the window under the pointer. Without an enabled focus
    // window the turn is lost, but the cursor has already moved.
    if (focus == NoWindow || Blocked(focus))
        return;
    MouseEvent wheel = MouseAt(MouseEvent::Kind::Wheel, MouseButton::None, x, y);
    wheel.wheelDelta = delta;
    Post(wheel.Encode(focus));
}

void KeyDown(int key)
{
    KeyEvent down;
    down.key = key;
    // Must be read before the key is marked down, or a first press would look like an auto-repeat.
    down.repeat = IsKeyDown(key);
    SetKeyState(key, true);
    down.recorded = true;
    // Read after the key is marked down, so pressing Shift or Control itself records that modifier
    // as held.
    down.shift = IsKeyDown(Keys::Shift);
    down.control = IsKeyDown(Keys::Control);
    PostKeyInput(down);
}

void KeyUp(int key)
{
    SetKeyState(key, false);
    KeyEvent up;
    up.kind = KeyEvent::Kind::Up;
    up.key = key;
    PostKeyInput(up);
}

void Key(int key)
{
    KeyDown(key);
    KeyUp(key);
}

void Char(char16_t character)
{
    KeyEvent typed;
    typed.kind = KeyEvent::Kind::Character;
    typed.character = character;
    // The event is left unrecorded, so Shift and Control are looked up when the message is
    // decoded.
    PostKeyInput(typed);
}

void AdvanceTime(unsigned milliseconds)
{
    // Nothing else moves the clock, so presses without a call in between share one time.
    State().time += milliseconds;
}

unsigned GetTime()
{
    return State().time;
}

} // namespace Platform::Windowing::Input
