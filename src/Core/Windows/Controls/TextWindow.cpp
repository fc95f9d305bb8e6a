/*
 * Wraps a native multi-line edit control and reports typing to a handler. Messages reach
 * WindowProc first, and those it does not answer itself go on to SubClassWindow. A typed character
 * is reported in two steps, through a private message the window posts to itself.
 */
#include "Core/Windows/Controls/TextWindow.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Window.h"

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace NativeControls = Platform::Windowing::Controls;

TextWindow* TextWindow::Create(WindowHandle parent, TextWindowHandler* handler, std::uint32_t flags)
{
    NativeControls::RegisterControlClasses();
    auto* window = new TextWindow();
    // Set before the native control exists, so that messages arriving during creation already find
    // it. It may be null; WindowProc checks before calling it.
    window->handler = handler;
    std::uint32_t style = Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipSiblings |
                          Native::Styles::TabStop | Native::Styles::VerticalScroll |
                          NativeControls::EditStyles::Multiline | NativeControls::EditStyles::AutoVerticalScroll |
                          NativeControls::EditStyles::WantReturn;
    // A multi-line edit control wraps its lines when it lacks the automatic horizontal scroll
    // style, so the read-only case leaves that style out.
    if (flags & ReadOnlyWrapped)
        style |= NativeControls::EditStyles::ReadOnly;
    else
        style |= NativeControls::EditStyles::AutoHorizontalScroll;
    std::uint32_t extended = (flags & SunkenEdge) ? NativeControls::ClientEdge : 0;
    if (!window->SubClassWindow::Create(Types::String(u"EDIT"), Types::String(), extended, style,
                                        Native::DefaultPosition, Native::DefaultPosition, Native::DefaultPosition,
                                        Native::DefaultPosition, parent, 0))
        return nullptr; // the object is gone
    Platform::Paint::FontHandle font = window->GetFont(0);
    NativeControls::SetControlFont(window->handle, font, false);
    return window;
}

std::intptr_t TextWindow::WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case Native::Messages::Char:
        // Posted, not called directly: the control inserts the character after the break, and a
        // direct call would show the handler the old text. It goes out for each character message,
        // even one that leaves the text unchanged.
        Native::PostMessage(handle, PrivateMessages::TextChanged, 0, 0);
        break;
    case PrivateMessages::TextChanged:
        if (handler)
            handler->OnTextChanged(this);
        return 0;
    case Native::Messages::GetDialogCode:
        // wParam holds the key being asked about. Tab is left to the base class instead of being
        // claimed here, so that the dialog code can use it to move the focus.
        if (static_cast<int>(wParam) == Native::Keys::Tab)
            break;
        return 12; // every key, and the selection
    case Native::Messages::DpiChangedAfterParent: {
        Platform::Paint::FontHandle font = GetFont(0);
        NativeControls::SetControlFont(handle, font, true);
        break;
    }
    default:
        break;
    }
    return SubClassWindow::WindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
