/*
 * Creates a native control, puts its own procedure in front of the control's and finds the object
 * again from the window handle. SubClassProc sees each message first, takes shortcuts, drag and
 * drop and destruction for itself, and hands the rest to the virtual WindowProc. A locked map
 * links handles to objects, because the control's user data is not available for that. The object
 * deletes itself when the control is destroyed or creation fails, so it must be made with new.
 */
#include "Core/Windows/SubClassWindow.h"

#include "Core/Windows/DragAndDrop.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Window.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace Core::Windows
{
namespace Native = Platform::Windowing;

namespace
{
// The subclassed controls by window: the control's own user data stays the control's.
std::mutex& ControlsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<Native::WindowHandle, SubClassWindow*>& Controls()
{
    static std::unordered_map<Native::WindowHandle, SubClassWindow*> controls;
    return controls;
}
} // namespace

bool SubClassWindow::Create(const Types::String& className, const Types::String& text, std::uint32_t extendedStyle,
                            std::uint32_t style, int x, int y, int width, int height, WindowHandle parent,
                            std::uintptr_t controlId)
{
    Native::WindowHandle window = Native::CreateWindow(extendedStyle, className.ToUtf8String(), text.ToUtf8String(),
                                                       style, x, y, width, height, parent.handle, controlId, this);
    if (window == Native::NoWindow)
    {
        delete this;
        return false;
    }
    handle = window;
    // The installed procedure captures this, so it has to be taken off the window before the
    // object is deleted; the Destroy case does that.
    previous =
        Native::SetWindowProcedure(window, [this](const Native::Message& message) { return SubClassProc(message); });
    // Without the earlier procedure WindowProc would have nothing to pass messages to, so both the
    // control and the object are given up.
    if (!previous)
    {
        Native::DestroyWindow(window);
        handle = Native::NoWindow;
        delete this;
        return false;
    }
    std::lock_guard lock(ControlsLock());
    Controls()[window] = this;
    return true;
}

// The lock covers the lookup alone. The returned pointer holds good until the control is
// destroyed, which deletes the object.
SubClassWindow* SubClassWindow::FromHandle(NativeHandle window)
{
    std::lock_guard lock(ControlsLock());
    auto found = Controls().find(window);
    return found == Controls().end() ? nullptr : found->second;
}

std::intptr_t SubClassWindow::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Native::CallWindowProcedure(previous, Native::Message{handle, message, wParam, lParam});
}

std::intptr_t SubClassWindow::SubClassProc(const Native::Message& message)
{
    if (std::optional<Native::KeyEvent> key = Native::KeyEvent::Decode(message))
    {
        // Held-down keys that repeat are ignored here. Escape first tries to cancel a drag; if it
        // does, the shortcut for Escape is not looked up. A key that nobody takes goes on to the
        // control.
        if (key->kind == Native::KeyEvent::Kind::Down && !key->repeat &&
            ((key->key == Native::Keys::Escape && CancelDragOfThread()) ||
             Window::HandleShortcutKey(WindowHandle(handle), key->key)))
            return 0;
    }
    else if (std::optional<Native::MouseEvent> mouse = Native::MouseEvent::Decode(message); mouse && !mouse->nonClient)
    {
        // Ending the drag may destroy this control: nothing of the object is touched afterwards.
        if ((mouse->kind == Native::MouseEvent::Kind::Move && TrackDrag()) ||
            (mouse->Released(Native::MouseButton::Left) && EndDrag()))
            return 0;
    }
    switch (message.message)
    {
    case Native::Messages::Destroy: {
        CancelDrag();
        // The control gets its own procedure back before the object goes, so later messages no
        // longer run code that uses this.
        Native::SetWindowProcedure(handle, previous);
        {
            std::lock_guard lock(ControlsLock());
            // Removing the entry before the deletion keeps FromHandle from returning a pointer to
            // a deleted object.
            Controls().erase(handle);
        }
        handle = Native::NoWindow;
        delete this;
        return 0;
    }
    case Native::Messages::SetFocus:
    case Native::Messages::KillFocus:
        // The notice is extra: the message still reaches the control's procedure, which needs it
        // for its own focus handling.
        NotifyFocusChange(message.message == Native::Messages::SetFocus);
        break;
    case PrivateMessages::DragOver:
    case PrivateMessages::Drop: {
        int x = 0, y = 0;
        // The message carries the drag object in lParam but no position here, so the cursor is
        // read and converted to client coordinates.
        Native::GetCursorPos(x, y);
        Native::ScreenToClient(handle, x, y);
        auto* drag = reinterpret_cast<DragAndDrop*>(message.lParam);
        if (message.message == PrivateMessages::DragOver)
            return OnDragOver(drag, x, y);
        OnDrop(drag, x, y);
        return 0;
    }
    case PrivateMessages::DragLeave:
        OnDragLeave();
        return 0;
    default:
        break;
    }
    return WindowProc(message.message, message.wParam, message.lParam);
}

} // namespace Core::Windows
