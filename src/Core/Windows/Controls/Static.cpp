#include "Core/Windows/Controls/Static.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

namespace
{
void SendFont(Native::WindowHandle control, Platform::Paint::FontHandle font)
{
    NativeControls::SetControlFont(control, font, true);
}
} // namespace

Static* Static::Create(WindowHandle parent, const Types::String& text, bool whiteBackground)
{
    NativeControls::RegisterControlClasses();
    auto* control = new Static();
    Window* parentWindow = Window::FromHandle(parent.handle);
    control->whiteBackground =
        whiteBackground || (parentWindow != nullptr && (parentWindow->GetFlags() & WindowFlags::Framed) != 0);
    control->textColor =
        Types::Color::FromArgb(0xFF000000u | Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonText));
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipSiblings;
    if (!control->SubClassWindow::Create(Types::String(u"STATIC"), text, 0, style, Native::DefaultPosition,
                                         Native::DefaultPosition, Native::DefaultPosition, Native::DefaultPosition,
                                         parent, 0))
        return nullptr;
    SendFont(control->handle, control->GetFont(0));
    return control;
}

Types::Composite::Vector2i Static::GetPreferredSize() const
{
    Platform::Paint::FontHandle measured = font ? font : WindowHandle().GetFont(0);
    auto size = Platform::Paint::MeasureText(measured, Native::GetWindowText(handle));
    return Types::Composite::Vector2i{size.width, size.height + 1};
}

void Static::SetFont(Platform::Paint::FontHandle newFont)
{
    font = std::move(newFont);
    SendFont(handle, font ? font : GetFont(0));
}

std::intptr_t Static::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Native::Messages::DpiChangedAfterParent && !font)
        SendFont(handle, GetFont(0));
    return SubClassWindow::WindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
