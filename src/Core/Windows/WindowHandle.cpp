#include "Core/Windows/WindowHandle.h"

#include "Core/Process.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows
{

bool IsPerMonitorDpiAware()
{
    Process* process = Process::GetCurrent();
    return process != nullptr && (process->GetFlags() & 1) != 0;
}

unsigned WindowHandle::GetDpi() const
{
    if (!IsPerMonitorDpiAware() || !Platform::Windowing::IsWindow(handle))
        return 96;
    return Platform::Windowing::GetDpiForWindow(handle);
}

float WindowHandle::GetDpiScale() const
{
    if (!IsPerMonitorDpiAware())
        return 1.0f;
    return static_cast<float>(GetDpi()) / 96.0f;
}

bool WindowHandle::ExceedsDragDistance(int dx, int dy) const
{
    unsigned dpi = IsPerMonitorDpiAware() ? GetDpi() : 96;
    int width = Platform::Windowing::GetSystemMetrics(Platform::Windowing::Metrics::DragWidth, dpi);
    int height = Platform::Windowing::GetSystemMetrics(Platform::Windowing::Metrics::DragHeight, dpi);
    return (dx < 0 ? -dx : dx) > width || (dy < 0 ? -dy : dy) > height;
}

Platform::Paint::FontHandle WindowHandle::GetFont(std::uint8_t kind) const
{
    return Window::DpiFont::Get(GetDpi(), kind);
}

bool WindowHandle::PostCall(CallFunction function, void* first, void* second) const
{
    auto* record = new PostedCallRecord{function, first, second, true};
    if (!Platform::Windowing::PostMessage(handle, PrivateMessages::PostedCall, 0,
                                          reinterpret_cast<std::intptr_t>(record)))
    {
        delete record;
        return false;
    }
    return true;
}

void WindowHandle::NotifyFocusChange(bool gained) const
{
    for (auto parent = Platform::Windowing::GetParent(handle); parent != Platform::Windowing::NoWindow;
         parent = Platform::Windowing::GetParent(parent))
        Platform::Windowing::PostMessage(parent, PrivateMessages::FocusChange, gained ? 1 : 0,
                                         static_cast<std::intptr_t>(handle));
}

Types::String WindowHandle::GetText() const
{
    if (!Platform::Windowing::IsWindow(handle))
        return Types::String(u"");
    return Types::String::FromUtf8(Platform::Windowing::GetWindowText(handle));
}

void WindowHandle::SetText(const Types::String& text) const
{
    if (Platform::Windowing::IsWindow(handle))
        Platform::Windowing::SetWindowText(handle, text.ToUtf8String());
}

int DragAndDropWindow::OnDragOver(DragAndDrop*, int, int)
{
    return 0;
}

void DragAndDropWindow::OnDrop(DragAndDrop*, int, int) {}

void DragAndDropWindow::OnDragLeave() {}

} // namespace Core::Windows
