#pragma once

#include "Core/Types/Ref.h"
#include "UI/Support/GxUiControls.h"
#include "UI/Support/GxUiSpace.h"

#include <cstdint>

namespace UI::Support
{

// A clipping viewport over a content window that is larger than it, with a vertical bar on the right and a
// horizontal bar at the bottom that appear only when the content does not fit (a bar's own thickness can make
// the other one needed). Owners put their windows into the content and set the content's bounds to the size they
// need; the content's top left then follows the bars. One wheel notch (2.0) moves the content 20 pixels, never
// past either end.
class GxUiScrollView : public GxUiWindow, public GxUiScrollbarHandler
{
public:
    // The window that scrolls: a child of the viewport that knows its scroll view.
    class ContentWindow : public GxUiWindow
    {
    public:
        ContentWindow(GxUiWindow* viewport, GxUiScrollView* scrollView);

        // Stores the bounds; a new size lays the scroll view out again (when it has bounds).
        void SetBounds(const Rectangle& bounds) override;

    private:
        friend class GxUiScrollView;
        GxUiScrollView* scrollView;
    };

    explicit GxUiScrollView(GxUiWindow* parent);
    ~GxUiScrollView() override;

    GxUiWindow* GetViewport() const { return viewport.Get(); }
    ContentWindow* GetContent() const { return content.Get(); }
    GxUiScrollbar* GetVerticalScrollbar() const { return verticalBar.Get(); }
    GxUiScrollbar* GetHorizontalScrollbar() const { return horizontalBar.Get(); }

    // The content's width, plus the vertical bar's when the content is taller than the height.
    std::int32_t GetWidthForHeight(std::int32_t height);
    // Moves the content to where the enabled bars' positions put it.
    void UpdateContentPosition();

    Vector2i PreferredSize() override;
    void SetBounds(const Rectangle& bounds) override;
    bool OnMouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void ScrollbarChanged(GxUiScrollbar* scrollbar) override;

private:
    // One axis of a wheel turn: the content's new start for a delta, kept between -(content - viewport) and 0.
    static std::int32_t Scrolled(std::int32_t start, float delta, std::int32_t content, std::int32_t viewport);

    Core::Types::Ref<GxUiWindow> viewport;
    Core::Types::Ref<ContentWindow> content;
    Core::Types::Ref<GxUiScrollbar> verticalBar;
    Core::Types::Ref<GxUiScrollbar> horizontalBar;
};

} // namespace UI::Support
