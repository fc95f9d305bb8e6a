#include "Platform/Windowing/DialogWindow.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageQueue.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"

#include <mutex>

namespace Platform::Windowing
{
namespace
{
constexpr const char* DialogClassName = "#32770";

std::mutex& IdleLock()
{
    static std::mutex lock;
    return lock;
}
DialogIdleHook& IdleHook()
{
    static DialogIdleHook hook;
    return hook;
}
DialogIdleHook CurrentIdleHook()
{
    std::lock_guard lock(IdleLock());
    return IdleHook();
}

std::intptr_t DialogProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Messages::Create)
    {
        auto* create = reinterpret_cast<const CreateParameters*>(lParam);
        SetUserData(window, reinterpret_cast<std::intptr_t>(create ? create->parameter : nullptr));
    }
    auto* handler = reinterpret_cast<Detail::DialogHandler*>(GetUserData(window));
    if (message == Messages::Destroy)
        SetUserData(window, 0);
    std::intptr_t result = 0;
    if (handler != nullptr && handler->Handle(window, message, wParam, lParam, result))
        return result;
    if (message == Messages::Close)
    {
        // Closing a dialog cancels it; the loop destroys the window.
        if (handler != nullptr)
            handler->done = true;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void RegisterDialogClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Controls::RegisterControlClasses();
        WindowClass windowClass;
        windowClass.name = DialogClassName;
        windowClass.procedure = DialogProcedure;
        windowClass.style = ClassStyles::DoubleClicks;
        RegisterClass(windowClass);
    });
}
} // namespace

void SetDialogIdleHook(DialogIdleHook hook)
{
    std::lock_guard lock(IdleLock());
    IdleHook() = std::move(hook);
}

bool IsDialogWindow(WindowHandle window)
{
    return GetClassName(window) == DialogClassName;
}

namespace Detail
{
bool CanShowDialog()
{
    return GetBackend() == Backend::X11 || static_cast<bool>(CurrentIdleHook());
}

WindowHandle CreateDialogWindow(WindowHandle owner, const std::string& title, int clientWidth, int clientHeight,
                                DialogHandler* handler, bool resizable)
{
    RegisterDialogClass();
    std::uint32_t style = Styles::Popup | Styles::Caption | Styles::SystemMenu | Styles::ClipChildren |
                          (resizable ? Styles::ThickFrame : 0);
    WindowHandle dialog = CreateWindow(ExtendedStyles::DialogModalFrame, DialogClassName, title, style, 0, 0,
                                       clientWidth, clientHeight, GetRoot(owner), 0, handler);
    if (dialog == NoWindow)
        return NoWindow;
    // Grow the window by its frame so that the client area has the size asked for, and centre it.
    Rect outer = GetWindowRect(dialog);
    Rect client = GetClientRect(dialog);
    int width = clientWidth + outer.Width() - client.Width();
    int height = clientHeight + outer.Height() - client.Height();
    Rect around = owner != NoWindow && IsWindow(owner) ? GetWindowRect(GetRoot(owner)) : GetMonitors().front().workArea;
    Rect work = MonitorFromRect(around).workArea;
    int x = around.left + (around.Width() - width) / 2;
    int y = around.top + (around.Height() - height) / 2;
    x = std::max(work.left, std::min(x, work.right - width));
    y = std::max(work.top, std::min(y, work.bottom - height));
    SetWindowPos(dialog, x, y, width, height, PositionFlags::NoZOrder | PositionFlags::NoActivate);
    return dialog;
}

WindowHandle AddControl(WindowHandle dialog, const char* className, const std::string& text, std::uint32_t style, int x,
                        int y, int width, int height, std::uintptr_t id, std::uint32_t extendedStyle)
{
    return CreateWindow(extendedStyle, className, text, Styles::Child | Styles::Visible | style, x, y, width, height,
                        dialog, id, nullptr);
}

WindowHandle FindControl(WindowHandle dialog, std::uintptr_t id)
{
    for (WindowHandle child : GetChildren(dialog))
        if (GetControlId(child) == id)
            return child;
    return NoWindow;
}

bool RunDialog(WindowHandle dialog, WindowHandle owner, DialogHandler& handler, WindowHandle firstFocus)
{
    WindowHandle ownerRoot = owner != NoWindow ? GetRoot(owner) : NoWindow;
    bool ownerDisabled = ownerRoot != NoWindow && IsWindowEnabled(ownerRoot);
    if (ownerDisabled)
        EnableWindow(ownerRoot, false);
    WindowHandle previousFocus = GetFocus();
    ShowWindow(dialog, ShowCommands::Show);
    if (firstFocus != NoWindow)
        SetFocus(firstFocus);
    auto queue = MessageQueue::Current();
    bool cancelled = false;
    while (!handler.done && IsWindow(dialog))
    {
        Message message;
        if (PeekMessage(message, NoWindow, 0, 0, true))
        {
            if (message.message == Messages::Quit)
            {
                PostQuitMessage(static_cast<int>(message.wParam));
                cancelled = true;
                break;
            }
            if (!IsDialogMessage(dialog, message))
            {
                TranslateMessage(message);
                DispatchMessage(message);
            }
            continue;
        }
        if (DialogIdleHook hook = CurrentIdleHook())
        {
            if (!hook(dialog))
            {
                cancelled = true;
                break;
            }
        }
        else if (queue)
            queue->Wait(-1);
        else
            break;
    }
    if (ownerDisabled)
        EnableWindow(ownerRoot, true);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (previousFocus != NoWindow && IsWindow(previousFocus))
        SetFocus(previousFocus);
    else if (ownerRoot != NoWindow && IsWindow(ownerRoot))
        SetFocus(ownerRoot);
    return !cancelled;
}
} // namespace Detail

} // namespace Platform::Windowing
