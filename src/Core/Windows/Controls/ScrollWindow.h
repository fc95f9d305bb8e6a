#pragma once

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Controls/ScrollBar.h"

#include <cstdint>

namespace Core::Windows::Controls
{

// A child window with one scroll bar of its own (vertical or horizontal) that tells a content object the area it
// has and the position the user scrolled to. The content decides how much there is to show and sets the range.
class ScrollWindow : public Window
{
public:
    enum Orientation : std::uint8_t
    {
        Vertical = 0,
        Horizontal = 1
    };

    // What a scroll window shows. It typically moves its own window over the area, works out how much it has to
    // show and calls SetScrollRange.
    class Content
    {
    public:
        virtual ~Content() = default;
        // The scroll window's client area (inclusive rectangle).
        virtual void SetArea(const Types::Composite::Rectangle& area) = 0;
        virtual void SetScrollPosition(int position) = 0;
    };

    // A child window of the parent with the bar of the orientation; null when it cannot be made.
    static ScrollWindow* Create(WindowHandle parent, std::uint8_t orientation);

    // The content is not owned and may be null.
    void SetContent(Content* content) { this->content = content; }
    Content* GetContent() const { return content; }
    // Range 0 .. maximum with the page; keeps the position within the new range and tells the content.
    void SetScrollRange(int maximum, unsigned page);

    std::uint8_t GetOrientation() const { return orientation; }
    int GetPosition() const { return scroll.position; }
    int GetMaximum() const { return scroll.maximum; }
    unsigned GetPage() const { return scroll.page; }
    // The last position the content can scroll to: maximum - page + 1, or 0 when the page holds everything.
    int GetLastPosition() const;

    void OnSize(WindowHandle& window, int width, int height) override;
    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    explicit ScrollWindow(std::uint8_t orientation) : orientation(orientation) {}
    Platform::Windowing::Controls::ScrollBarKind Bar() const;
    void ScrollBy(int step);
    void Store();

    std::uint8_t orientation;
    Content* content = nullptr;
    // Minimum 0, maximum, page and position of the bar, as the bar was last told.
    Platform::Windowing::Controls::ScrollInfo scroll{Platform::Windowing::Controls::ScrollMask::Range |
                                                         Platform::Windowing::Controls::ScrollMask::Page |
                                                         Platform::Windowing::Controls::ScrollMask::Position,
                                                     0,
                                                     0,
                                                     0,
                                                     0,
                                                     0};
};

} // namespace Core::Windows::Controls
