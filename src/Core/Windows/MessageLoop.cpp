/*
 * Implements the wheel redirection that message loops call before dispatching, and the counted
 * message box. PreTranslateMessage checks the cheap cases first and returns true for each message
 * the loop still has to dispatch. ShowMessageBox blocks its caller and shares the two modal
 * counters with Window::RunModal.
 */
#include "Core/Windows/MessageLoop.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows
{
namespace Native = Platform::Windowing;

bool PreTranslateMessage(Native::Message& message)
{
    if (message.message != Native::Messages::MouseWheel || message.window == Native::NoWindow)
        return true;
    int x = 0, y = 0;
    if (!Native::IsWindow(message.window) || !Native::GetCursorPos(x, y))
        return true;
    // The target's whole window rectangle is tested, so a pointer over one of its own children
    // leaves the message alone too.
    if (Native::GetWindowRect(message.window).Contains(x, y))
        return true;
    const Native::WindowHandle under = Native::Input::HitTest(x, y).window;
    if (under == Native::NoWindow || under == message.window)
        return true;
    // The class name contains an identifier created at run time, so native controls and windows of
    // other programs do not match and take no focus here.
    if (Native::GetClassName(under) != Window::GetClassName().ToUtf8String())
        return true;
    Native::SetFocus(under);
    if (Native::IsWindowOfCurrentThread(under))
    {
        message.window = under;
        return true;
    }
    // Dispatching here would run the other thread's window procedure on this thread.
    Native::PostMessage(under, message.message, message.wParam, message.lParam);
    return false;
}

int ShowMessageBox(WindowHandle owner, const Types::String& text, const Types::String& caption, std::uint32_t type)
{
    ModalDepth.fetch_add(1);
    const int result = Native::MessageBox(owner.handle, text.ToUtf8String(), caption.ToUtf8String(), type);
    ModalDepth.fetch_sub(1);
    ModalEndCount.fetch_add(1);
    return result;
}

} // namespace Core::Windows
