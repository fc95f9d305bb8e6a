#include "Core/Windows/Controls/PropertyHost.h"

#include "Core/Windows/Controls/EditBox.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

namespace
{
// The text colour of an invalid entry in an editor (red).
constexpr Platform::Paint::Rgb InvalidTextColor = 0xFF0000;
} // namespace

WindowHandle PropertyHost::GetInlineEditingWindow()
{
    SubClassWindow* control = GetHostedControl();
    return control != nullptr ? WindowHandle(control->handle) : WindowHandle(handle);
}

void PropertyHost::OnSize(WindowHandle&, int width, int height)
{
    if (SubClassWindow* control = GetHostedControl())
        Native::MoveWindow(control->handle, 0, 0, width, height, true);
}

void PropertyHost::OnFocusChange(WindowHandle& window)
{
    SubClassWindow* control = GetHostedControl();
    if (Native::GetFocus() != handle || control == nullptr)
    {
        window.handled = false;
        return;
    }
    Native::SetFocus(control->handle);
}

bool PropertyHost::CreateHostedControl(SubClassWindow* control, const char16_t* className, std::uint32_t style,
                                       std::uintptr_t id)
{
    Native::Rect client = Native::GetClientRect(handle);
    return control->Create(Types::String(className), Types::String(), NativeControls::ClientEdge, style, 0, 0,
                           client.Width(), client.Height(), WindowHandle(handle), id);
}

void PropertyHost::TakeFocusBack()
{
    Native::WindowHandle focus = Native::GetFocus();
    if ((focus == Native::NoWindow || focus == handle || Native::IsChild(handle, focus)) &&
        Native::IsWindowVisible(handle))
        Native::SetFocus(handle);
}

std::optional<std::intptr_t> PropertyHost::AnswerHostedMessage(SubClassWindow& control, std::uint32_t message,
                                                               std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Native::Messages::GetDialogCode:
        if (static_cast<int>(wParam) == Native::Keys::Return)
            return control.SubClassWindow::WindowProc(message, wParam, lParam) | Native::WantAllKeys;
        break;
    case Native::Messages::VerticalScroll:
    case Native::Messages::HorizontalScroll:
        EndEdit();
        break;
    case Native::Messages::ControlColorEdit: {
        auto* colors = NativeControls::AskedColors(wParam);
        auto* box = dynamic_cast<EditBox*>(SubClassWindow::FromHandle(NativeControls::AskingControl(lParam)));
        if (colors != nullptr && box != nullptr && box->IsInvalid())
        {
            colors->text = InvalidTextColor;
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

} // namespace Core::Windows::Controls
