/*
 * Shows a parsed HTML document in a scrollable child window. LoadHtml parses the text, Relayout
 * measures it for the current width and DPI and sets up the scroll bar, and OnPaint draws it
 * shifted by scrollPosition. New positions pass through the native scroll bar, and the value it
 * hands back is what is stored, so the bar does the limiting to the valid range.
 */
#include "Core/Windows/Controls/WebBrowser.h"

#include "Core/Windows/PaintContext.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>

namespace Core::Windows::Controls
{
namespace Native = Platform::Windowing;
namespace Bars = Platform::Windowing::Controls;

WebBrowser* WebBrowser::Create(WindowHandle parent, OwnerHandler* owner)
{
    if (!Native::IsWindow(parent.handle))
        return nullptr;
    auto* browser = new WebBrowser(owner);
    // A bordered child, double-buffered so that scrolling does not flicker, with a vertical bar for long pages.
    if (!browser->Window::Create(parent, Types::String(u""),
                                 WindowFlags::Child | WindowFlags::VerticalScrollBar | WindowFlags::DoubleBuffered, -1,
                                 -1, -1, -1))
        return nullptr;
    return browser;
}

bool WebBrowser::OnCreate(WindowHandle&)
{
    // Gives the document a parsed, empty content, so that layout and painting have something to
    // work on before the first LoadHtml.
    document.Parse(std::string());
    return true;
}

bool WebBrowser::LoadHtml(const Types::String& html)
{
    // Null is refused and leaves the current page in place; an empty text is accepted and shows an
    // empty page.
    if (!html.IsNotNull())
        return false;
    document.Parse(html.ToUtf8String());
    // Reset before Relayout, which passes the position on to the scroll bar; otherwise the new
    // page would open where the old one was scrolled to.
    scrollPosition = 0;
    Relayout();
    Native::InvalidateRect(handle, nullptr, true);
    return true;
}

void WebBrowser::Relayout()
{
    if (!IsValid())
        return;
    Native::Rect client = Native::GetClientRect(handle);
    int height = document.Layout(client.Width(), GetDpi());
    Bars::ScrollInfo info;
    info.mask = Bars::ScrollMask::Range | Bars::ScrollMask::Page | Bars::ScrollMask::Position;
    info.minimum = 0;
    // The maximum is inclusive, hence the minus one. A document 1000 high in a client area of 300
    // gets the range 0 to 999 with page 300, so the last position is 700 and the final line ends
    // at the bottom edge.
    info.maximum = std::max(0, height - 1);
    info.page = static_cast<unsigned>(std::max(0, client.Height()));
    info.position = scrollPosition;
    // The bar returns the position it settled on. If the window grows from 300 to 500 while a
    // document 1000 high is at 700, the position drops to 500.
    scrollPosition = Bars::SetScrollInfo(handle, Bars::ScrollBarKind::Vertical, info, true);
}

// Callers may pass a position outside the range. At the top, LineUp asks for a negative one, the
// bar keeps 0, and with no change nothing is repainted.
void WebBrowser::ScrollTo(int position)
{
    int before = scrollPosition;
    scrollPosition = Bars::SetScrollPosition(handle, Bars::ScrollBarKind::Vertical, position, true);
    if (scrollPosition != before)
        Native::InvalidateRect(handle, nullptr, false);
}

void WebBrowser::OnSize(WindowHandle&, int, int)
{
    // A new width can break the lines differently and so change the height, which is why the whole
    // layout is redone and not just the page size.
    Relayout();
    Native::InvalidateRect(handle, nullptr, false);
}

void WebBrowser::OnPaint(WindowHandle&, PaintContext& context)
{
    if (context.deviceContext == nullptr)
        return;
    // The whole client area is filled first, because the document may be shorter than the window.
    context.deviceContext->FillRect(Native::GetClientRect(handle), document.GetBackground());
    document.Draw(*context.deviceContext, scrollPosition);
}

void WebBrowser::OnContextMenu(WindowHandle&, Types::Composite::Vector2i)
{
    if (owner != nullptr)
        owner->OnBrowserContextMenu(*this, WindowHandle(handle));
}

std::intptr_t WebBrowser::DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == Native::Messages::ContextMenu)
        return 0; // the browser shows no menu of its own, and none of its parent's
    if (message == Native::Messages::VerticalScroll)
    {
        Native::Rect client = Native::GetClientRect(handle);
        // A line step is 16 pixels at scale 1 and 24 at scale 1.5.
        const int line = static_cast<int>(16 * GetDpiScale());
        // The low word of wParam is the scroll code.
        switch (static_cast<unsigned>(wParam & 0xFFFF))
        {
        case Bars::ScrollCodes::LineUp:
            ScrollTo(scrollPosition - line);
            break;
        case Bars::ScrollCodes::LineDown:
            ScrollTo(scrollPosition + line);
            break;
        case Bars::ScrollCodes::PageUp:
            ScrollTo(scrollPosition - client.Height());
            break;
        case Bars::ScrollCodes::PageDown:
            ScrollTo(scrollPosition + client.Height());
            break;
        case Bars::ScrollCodes::Top:
            ScrollTo(0);
            break;
        case Bars::ScrollCodes::Bottom:
            // Deliberately past the last position; the bar cuts it back, so height 1000 with page
            // 300 ends at 700.
            ScrollTo(document.GetContentHeight());
            break;
        case Bars::ScrollCodes::ThumbTrack:
        case Bars::ScrollCodes::ThumbPosition: {
            Bars::ScrollInfo info;
            info.mask = Bars::ScrollMask::TrackPosition;
            // The thumb position carried in the message has just 16 bits, so the full value is
            // asked of the scroll bar, which keeps long documents reachable.
            Bars::GetScrollInfo(handle, Bars::ScrollBarKind::Vertical, info);
            ScrollTo(info.trackPosition);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    return Window::DefaultWindowProc(message, wParam, lParam);
}

} // namespace Core::Windows::Controls
