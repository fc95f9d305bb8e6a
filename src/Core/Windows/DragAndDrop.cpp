#include "Core/Windows/DragAndDrop.h"

#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows
{
namespace Native = Platform::Windowing;

namespace
{
// The window of this thread whose drag is in progress. The mouse is captured by one window at a time, so a
// thread runs at most one drag at once.
thread_local DragAndDropWindow* draggingWindow = nullptr;
} // namespace

DragAndDrop::DragAndDrop(std::uint32_t kind)
    : kind(kind), cursors{Native::Cursors::DragFrame, Native::Cursors::DragWideFrame, Native::Cursors::NoDrop}
{
}

int DragAndDrop::CursorOf(int value) const
{
    switch (value)
    {
    case DragEffects::Accepted:
    case DragEffects::AcceptedAskAgain:
        return cursors[0];
    case DragEffects::AcceptedWide:
    case DragEffects::AcceptedWideAskAgain:
        return cursors[1];
    default:
        return cursors[2];
    }
}

int DragAndDrop::AskTarget()
{
    if (!target.IsValid())
        return DragEffects::Refused;
    // The target may live on another thread: the send waits for it while this thread keeps answering sends.
    std::intptr_t answer =
        Native::SendMessage(target.handle, PrivateMessages::DragOver, 0, reinterpret_cast<std::intptr_t>(this));
    return static_cast<int>(answer);
}

void DragAndDrop::LeaveTarget()
{
    if (target.IsValid())
        Native::SendMessage(target.handle, PrivateMessages::DragLeave, 0, 0);
    target = WindowHandle();
}

void DragAndDrop::Track()
{
    int x = 0, y = 0;
    Native::GetCursorPos(x, y);
    Native::WindowHandle under = Native::Input::HitTest(x, y).window;
    int next = effect;
    if (under == Native::NoWindow)
    {
        // Nothing of this process lies under the cursor (the desktop or another program's window): the target is
        // told that the drag left, so that coming back to it asks it again.
        LeaveTarget();
        next = DragEffects::Refused;
    }
    else if (under == target.handle)
    {
        if (effect == DragEffects::Undecided || effect == DragEffects::AcceptedAskAgain ||
            effect == DragEffects::AcceptedWideAskAgain)
            next = AskTarget();
    }
    else
    {
        LeaveTarget();
        target = WindowHandle(under);
        next = AskTarget();
    }
    if (next != effect)
    {
        effect = next;
        Native::SetCursor(CursorOf(effect));
    }
}

void DragAndDrop::End()
{
    if (source.IsValid() && Native::GetCapture() == source.handle)
        Native::ReleaseCapture();
    if (DragEffects::IsAccepted(effect) && target.IsValid() && Native::IsWindow(target.handle))
    {
        Native::SendMessage(target.handle, PrivateMessages::Drop, 0, reinterpret_cast<std::intptr_t>(this));
        if (Native::IsWindow(target.handle))
            Native::SetFocus(target.handle);
        if (dropHandler != nullptr)
            dropHandler->OnDropped(this);
    }
    if (dropHandler != nullptr)
        dropHandler->OnDragEnded(this);
    LeaveTarget();
    Native::SetCursor(previousCursor);
}

void DragAndDrop::Cancel()
{
    effect = DragEffects::Refused;
    End();
}

DragAndDropWindow::~DragAndDropWindow()
{
    if (draggingWindow == this)
        draggingWindow = nullptr;
    delete drag;
}

bool DragAndDropWindow::BeginDrag(DragAndDrop* newDrag)
{
    WindowHandle window = GetWindowHandle();
    if (newDrag == nullptr || drag != nullptr || !window.IsValid() || !Native::IsWindow(window.handle))
        return false;
    drag = newDrag;
    draggingWindow = this;
    Native::SetCapture(window.handle);
    drag->source = window;
    drag->target = window;
    drag->effect = DragEffects::Undecided;
    drag->previousCursor = Native::SetCursor(drag->CursorOf(DragEffects::Undecided));
    return true;
}

bool DragAndDropWindow::TrackDrag()
{
    if (drag == nullptr)
        return false;
    drag->Track();
    return true;
}

bool DragAndDropWindow::EndDrag()
{
    // The drag is taken from the window first: a handler may destroy the window while the drag ends.
    DragAndDrop* ending = drag;
    if (ending == nullptr)
        return false;
    drag = nullptr;
    if (draggingWindow == this)
        draggingWindow = nullptr;
    ending->End();
    delete ending;
    return true;
}

bool DragAndDropWindow::CancelDrag()
{
    if (drag == nullptr)
        return false;
    drag->effect = DragEffects::Refused;
    return EndDrag();
}

bool DragAndDropWindow::CancelDragOfThread()
{
    return draggingWindow != nullptr && draggingWindow->CancelDrag();
}

} // namespace Core::Windows
