#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/Controls/HtmlDocument.h"
#include "Core/Windows/Window.h"

namespace Core::Windows::Controls
{

// A child window that shows an HTML text as a document: the program's own pages (the about page) in the subset
// that HtmlDocument reads, laid out to the window's width, with a vertical scroll bar for longer pages. It shows
// no context menu of its own; a right click is offered to the owner handler instead.
class WebBrowser : public Window
{
public:
    class OwnerHandler
    {
    public:
        virtual ~OwnerHandler() = default;
        // The user asked for a context menu in the browser.
        virtual void OnBrowserContextMenu(WebBrowser& browser, WindowHandle window) = 0;
    };

    // A bordered child window of the parent; null when it cannot be made. The handler is not owned and may be
    // null.
    static WebBrowser* Create(WindowHandle parent, OwnerHandler* owner);

    // Shows the HTML text from its top. False for a null text.
    bool LoadHtml(const Types::String& html);
    bool SetHtml(const Types::String& html) { return LoadHtml(html); }

    const HtmlDocument& GetDocument() const { return document; }
    int GetScrollPosition() const { return scrollPosition; }

    bool OnCreate(WindowHandle& window) override;
    void OnSize(WindowHandle& window, int width, int height) override;
    void OnPaint(WindowHandle& window, PaintContext& context) override;
    void OnContextMenu(WindowHandle& window, Types::Composite::Vector2i point) override;
    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    explicit WebBrowser(OwnerHandler* owner) : owner(owner) {}
    // Lays the document out for the client width and sets the scroll range; keeps the position that still fits.
    void Relayout();
    void ScrollTo(int position);

    OwnerHandler* owner;
    HtmlDocument document;
    int scrollPosition = 0;
};

} // namespace Core::Windows::Controls
