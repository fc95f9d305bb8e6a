#include "Core/Windows/Controls/ScrollWindow.h"

#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <limits>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace Bars = Platform::Windowing::Controls;

ScrollWindow* ScrollWindow::Create(WindowHandle parent, std::uint8_t orientation)
{
    // A child needs its parent; without one nothing is made (and nothing is left to delete).
    if (!Native::IsWindow(parent.handle))
        return nullptr;
    auto* window = new ScrollWindow(orientation);
    std::uint32_t flags = WindowFlags::Child |
                          (orientation == Vertical ? WindowFlags::VerticalScrollBar : WindowFlags::HorizontalScrollBar);
    // Creation deletes the object when it fails.
    if (!window->Window::Create(parent, Types::String(u""), flags, -1, -1, -1, -1))
        return nullptr;
    return window;
}

Bars::ScrollBarKind ScrollWindow::Bar() const
{
    return orientation == Vertical ? Bars::ScrollBarKind::Vertical : Bars::ScrollBarKind::Horizontal;
}

int ScrollWindow::GetLastPosition() const
{
    // In 64 bits: the page is unsigned and the last position of the largest range is past what an int holds.
    long long free = static_cast<long long>(scroll.maximum) - static_cast<long long>(scroll.page);
    return free >= 0 ? static_cast<int>(std::min<long long>(free + 1, std::numeric_limits<int>::max())) : 0;
}

void ScrollWindow::Store()
{
    Bars::SetScrollInfo(handle, Bar(), scroll, true);
    if (content != nullptr)
        content->SetScrollPosition(scroll.position);
}

void ScrollWindow::ScrollBy(int step)
{
    long long position = static_cast<long long>(scroll.position) + step;
    position = std::clamp<long long>(position, scroll.minimum, std::max(GetLastPosition(), scroll.minimum));
    scroll.position = static_cast<int>(position);
    Store();
}

void ScrollWindow::SetScrollRange(int maximum, unsigned page)
{
    if (!IsValid())
        return;
    scroll.minimum = 0;
    scroll.maximum = maximum;
    scroll.page = page;
    scroll.position = std::clamp(scroll.position, 0, std::max(GetLastPosition(), 0));
    Store();
}

void ScrollWindow::OnSize(WindowHandle&, int, int)
{
    if (content != nullptr)
        content->SetArea(GetClientArea());
}

std::intptr_t ScrollWindow::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Native::Messages::VerticalScroll || message == Native::Messages::HorizontalScroll)
    {
        int step = 0;
        bool scrolls = true;
        switch (static_cast<unsigned>(wParam & 0xFFFF))
        {
        case Bars::ScrollCodes::LineUp:
            step = -1;
            break;
        case Bars::ScrollCodes::LineDown:
            step = 1;
            break;
        case Bars::ScrollCodes::PageUp:
            step = -static_cast<int>(scroll.page);
            break;
        case Bars::ScrollCodes::PageDown:
            step = static_cast<int>(scroll.page);
            break;
        case Bars::ScrollCodes::ThumbTrack: {
            Bars::ScrollInfo info;
            info.mask = Bars::ScrollMask::TrackPosition;
            Bars::GetScrollInfo(handle, Bar(), info);
            step = info.trackPosition - scroll.position;
            break;
        }
        default:
            scrolls = false;
            break;
        }
        if (scrolls)
            ScrollBy(step);
    }
    return Window::DefaultWindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
