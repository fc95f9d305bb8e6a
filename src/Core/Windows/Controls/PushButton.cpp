#include "Core/Windows/Controls/PushButton.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

PushButton* PushButton::Create(WindowHandle parent, const Types::String& caption, int commandId, std::uint8_t style,
                               bool shield)
{
    NativeControls::RegisterControlClasses();
    auto* button = new PushButton();
    std::uint32_t windowStyle = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipSiblings |
                                Native::Styles::TabStop | style;
    if (!button->SubClassWindow::Create(Types::String(u"BUTTON"), caption, 0, windowStyle, Native::DefaultPosition,
                                        Native::DefaultPosition, Native::DefaultPosition, Native::DefaultPosition,
                                        parent, static_cast<std::uintptr_t>(commandId)))
        return nullptr;
    Platform::Paint::FontHandle font = button->GetFont(0);
    NativeControls::SetControlFont(button->handle, font, false);
    if (shield)
        NativeControls::Button::SetShield(button->handle, true);
    return button;
}

Types::Composite::Vector2i PushButton::GetPreferredSize(std::uint8_t extra) const
{
    auto text = Platform::Paint::MeasureText(WindowHandle().GetFont(0), Native::GetWindowText(handle));
    return Types::Composite::Vector2i{std::max(75, text.width + extra * 16 + 28), text.height + 8};
}

} // namespace Core::Windows::Controls
