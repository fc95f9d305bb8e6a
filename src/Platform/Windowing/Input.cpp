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
    bool buttons[3] = {};
};

InputState& State()
{
    static InputState state;
    return state;
}

constexpr unsigned DoubleClickTime = 500;

Hit HitChild(WindowHandle window, int x, int y)
{
    // x, y in window's client coordinates.
    auto children = GetChildren(window);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        WindowHandle child = *it;
        if (!(GetStyle(child) & Styles::Visible))
            continue;
        Rect rect = GetWindowRect(child);
        int sx = x, sy = y;
        ClientToScreen(window, sx, sy);
        if (!rect.Contains(sx, sy))
            continue;
        int cx = sx, cy = sy;
        ScreenToClient(child, cx, cy);
        Rect client = GetClientRect(child);
        if (!client.Contains(cx, cy))
            return Hit{child, Area::NonClient, cx, cy};
        return HitChild(child, cx, cy);
    }
    return Hit{window, Area::Client, x, y};
}

std::uintptr_t KeyStateBits()
{
    auto& state = State();
    std::uintptr_t bits = 0;
    if (state.buttons[0])
        bits |= MouseKeys::Left;
    if (state.buttons[1])
        bits |= MouseKeys::Middle;
    if (state.buttons[2])
        bits |= MouseKeys::Right;
    if (IsKeyDown(Keys::Shift))
        bits |= MouseKeys::Shift;
    if (IsKeyDown(Keys::Control))
        bits |= MouseKeys::Control;
    return bits;
}

bool Blocked(WindowHandle window)
{
    for (WindowHandle current = window; current != NoWindow; current = GetParent(current))
        if (!IsWindowEnabled(current))
            return true;
    return false;
}

// Posts a mouse message for a screen point to the window that gets it; returns that window's hit.
Hit PostMouse(int x, int y, std::uint32_t message)
{
    WindowHandle capture = GetCapture();
    Hit hit;
    if (capture != NoWindow && Controls::IsTrackingFrameBar(capture))
    {
        // A window's own scroll bar has the mouse: it follows in screen coordinates, outside the client area.
        if (message == Messages::MouseMove)
            PostMessage(capture, Messages::NonClientMouseMove, 0, MakePoint(x, y));
        else if (message == Messages::LeftButtonUp)
            PostMessage(capture, Messages::NonClientLeftButtonUp, 0, MakePoint(x, y));
        return Hit{capture, Area::NonClient, x, y};
    }
    if (capture != NoWindow)
    {
        int cx = x, cy = y;
        ScreenToClient(capture, cx, cy);
        hit = Hit{capture, Area::Client, cx, cy};
    }
    else
        hit = HitTest(x, y);
    if (hit.window == NoWindow || Blocked(hit.window))
        return Hit{};
    if (hit.area == Area::Client)
        PostMessage(hit.window, message, KeyStateBits(), MakePoint(hit.x, hit.y));
    else if (message == Messages::LeftButtonDown)
    {
        std::uintptr_t code = hit.area == Area::MenuBar ? 5 : 2;
        if (hit.area == Area::NonClient)
            if (std::uintptr_t bar = Controls::FrameBarHit(hit.window, x, y))
                code = bar;
        PostMessage(hit.window, Messages::NonClientLeftButtonDown, code, MakePoint(x, y));
    }
    else if (message == Messages::LeftButtonUp)
        PostMessage(hit.window, Messages::NonClientLeftButtonUp, Controls::FrameBarHit(hit.window, x, y),
                    MakePoint(x, y));
    return hit;
}

std::uint32_t DownMessage(Button button)
{
    switch (button)
    {
    case Button::Middle:
        return Messages::MiddleButtonDown;
    case Button::Right:
        return Messages::RightButtonDown;
    default:
        return Messages::LeftButtonDown;
    }
}

std::uint32_t UpMessage(Button button)
{
    switch (button)
    {
    case Button::Middle:
        return Messages::MiddleButtonUp;
    case Button::Right:
        return Messages::RightButtonUp;
    default:
        return Messages::LeftButtonUp;
    }
}
} // namespace

} // namespace Platform::Windowing::Input

namespace Platform::Windowing::Detail
{

bool PostKeyInput(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Keys go to the focus window, or while a menu is open to the innermost menu, whose loop runs on the thread that
    // opened it: the focus may lie in a window of another thread (a view on its own thread inside the main window).
    // Chosen and queued under the table's lock, which a closing menu holds while it hands its queued keys on.
    std::lock_guard lock(GetTable().mutex);
    const std::vector<WindowHandle> menus = GetOpenMenuWindows();
    const WindowHandle target = menus.empty() ? GetFocus() : menus.back();
    if (target == NoWindow || Input::Blocked(target))
        return false;
    return PostMessage(target, message, wParam, lParam);
}

} // namespace Platform::Windowing::Detail

namespace Platform::Windowing::Input
{

Hit HitTest(int x, int y)
{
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
    PostMouse(x, y, Messages::MouseMove);
}

void MouseDown(int x, int y, Button button)
{
    SetCursorPos(x, y);
    auto& state = State();
    std::uint32_t message = DownMessage(button);
    Hit hit = GetCapture() != NoWindow ? Hit{GetCapture(), Area::Client, 0, 0} : HitTest(x, y);
    if (button == Button::Left && hit.window != NoWindow && !Blocked(hit.window))
    {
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
            message = Messages::LeftButtonDoubleClick;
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
        ActivateForInput(hit.window);
    }
    state.buttons[static_cast<int>(button)] = true;
    PostMouse(x, y, message);
}

void MouseUp(int x, int y, Button button)
{
    SetCursorPos(x, y);
    State().buttons[static_cast<int>(button)] = false;
    PostMouse(x, y, UpMessage(button));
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
    if (focus == NoWindow || Blocked(focus))
        return;
    std::uintptr_t wParam =
        (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16) | (KeyStateBits() & 0xFFFF);
    PostMessage(focus, Messages::MouseWheel, wParam, MakePoint(x, y));
}

void KeyDown(int key)
{
    bool repeat = IsKeyDown(key);
    SetKeyState(key, true);
    std::intptr_t flags = 1 | (repeat ? KeyRepeatBit : 0) | KeyModifiersRecordedBit;
    if (IsKeyDown(Keys::Shift))
        flags |= KeyShiftBit;
    if (IsKeyDown(Keys::Control))
        flags |= KeyControlBit;
    PostKeyInput(Messages::KeyDown, static_cast<std::uintptr_t>(key), flags);
}

void KeyUp(int key)
{
    SetKeyState(key, false);
    PostKeyInput(Messages::KeyUp, static_cast<std::uintptr_t>(key),
                 static_cast<std::intptr_t>(1 | KeyRepeatBit | (std::intptr_t(1) << 31)));
}

void Key(int key)
{
    KeyDown(key);
    KeyUp(key);
}

void Char(char16_t character)
{
    PostKeyInput(Messages::Char, character, 1);
}

void AdvanceTime(unsigned milliseconds)
{
    State().time += milliseconds;
}

unsigned GetTime()
{
    return State().time;
}

} // namespace Platform::Windowing::Input
