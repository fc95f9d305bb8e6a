/*
 * Draws static text and registers its window class with StaticProcedure as the handler. The
 * procedure keeps no state of its own: at each paint it reads the text, font and enabled state
 * from the window and lets the parent choose the colours. Messages it does not answer go on to
 * DefWindowProc.
 */
#include "Platform/Windowing/Controls/ControlState.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

namespace Platform::Windowing::Controls
{
namespace
{
namespace M = Windowing::Messages;

std::intptr_t StaticProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message)
    {
    case M::Destroy:
        Detail::ForgetFont(window);
        return 0;
    case Messages::SetFont:
        return Detail::HandleSetFont(window, wParam, lParam);
    case M::EraseBackground:
        return 1; // painted with the text, in the colours the parent gives
    case M::Paint: {
        auto canvas = BeginPaint(window);
        if (!canvas)
            return 0;
        StaticColors colors;
        colors.text = Paint::GetSystemColor(Paint::SystemColor::ButtonText);
        colors.background = Paint::GetSystemColor(Paint::SystemColor::ButtonFace);
        WindowHandle parent = GetParent(window);
        if (parent != NoWindow)
        {
            // The parent works on a copy, so the system colours stand if it gives no answer,
            // whatever was written there.
            StaticColors asked = colors;
            if (AskParentColors(parent, M::ControlColorStatic, window, asked))
                colors = asked;
        }
        Paint::Rect client = GetClientRect(window);
        if (colors.fillBackground)
            canvas->FillRect(client, colors.background);
        canvas->SelectFont(GetControlFont(window));
        // A disabled control gets grey text even if the parent chose a text colour; the parent's
        // background still applies.
        canvas->SetTextColor(IsWindowEnabled(window) ? colors.text
                                                     : Paint::GetSystemColor(Paint::SystemColor::GrayText));
        canvas->DrawText(GetWindowText(window), client, Paint::TextFlags::WordBreak | Paint::TextFlags::NoPrefix);
        return 0;
    }
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

namespace Detail
{
void RegisterStatic()
{
    RegisterControlClass(ClassNames::Static, StaticProcedure);
}
} // namespace Detail
} // namespace Platform::Windowing::Controls
