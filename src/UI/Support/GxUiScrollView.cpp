/*
 * Shows part of a larger content window and keeps two scrollbars in step with it. SetBounds
 * decides which bars are needed, sizes the viewport and the bars and ends in
 * UpdateContentPosition, which turns the bars' positions into the content's offset. Dragging a bar
 * leads to that same method, and a wheel turn is first converted into bar positions, so these
 * positions hold the scroll state. A new content size comes back through ContentWindow::SetBounds
 * and starts the layout again.
 */
#include "UI/Support/GxUiScrollView.h"

#include "UI/Support/GxUiMath.h"

#include <algorithm>
#include <cmath>

namespace UI::Support
{

using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector2i;

GxUiScrollView::ContentWindow::ContentWindow(GxUiWindow* viewport, GxUiScrollView* scrollView)
    : GxUiWindow(viewport->GetSpace(), viewport, 0), scrollView(scrollView)
{
}

void GxUiScrollView::ContentWindow::SetBounds(const Rectangle& bounds)
{
    const std::int32_t oldWidth = GetWidth(), oldHeight = GetHeight();
    GxUiWindow::SetBounds(bounds);
    // Only a change of size goes back to the scroll view. UpdateContentPosition moves the content
    // through this method with its size unchanged, so the layout started here does not start
    // another.
    if ((GetWidth() != oldWidth || GetHeight() != oldHeight) && scrollView != nullptr && scrollView->Bounds.Valid)
        scrollView->SetBounds(scrollView->Bounds);
}

GxUiScrollView::GxUiScrollView(GxUiWindow* parent)
    : GxUiWindow(parent != nullptr ? parent->GetSpace() : nullptr, parent, 0)
{
    viewport = new GxUiWindow(GetSpace(), this, ClipFlag);
    // As a child of the viewport the content has bounds relative to it: a negative Left or Top is
    // what scrolls it, and the viewport's clip cuts off the rest.
    content = new ContentWindow(viewport.Get(), this);
    verticalBar = new GxUiScrollbar(this, GxUiScrollbar::Vertical, this);
    horizontalBar = new GxUiScrollbar(this, GxUiScrollbar::Horizontal, this);
}

GxUiScrollView::~GxUiScrollView()
{
    // A reference held elsewhere can keep the content alive longer than this view; without the
    // pointer its SetBounds no longer calls back.
    content->scrollView = nullptr;
}

Vector2i GxUiScrollView::PreferredSize()
{
    // Asks for no room, so along a layout's direction it gets only what its stretch brings.
    return Vector2i(0, 0);
}

std::int32_t GxUiScrollView::GetWidthForHeight(std::int32_t height)
{
    std::int32_t width = content->GetWidth();
    if (height < content->GetHeight())
        width += verticalBar->PreferredSize().x;
    return width;
}

void GxUiScrollView::SetBounds(const Rectangle& bounds)
{
    // Stored directly instead of through GxUiWindow::SetBounds, so no layout of this window is
    // arranged; the children are placed here.
    Bounds = bounds;
    const std::int32_t width = GetWidth(), height = GetHeight();
    const std::int32_t contentWidth = content->GetWidth(), contentHeight = content->GetHeight();
    const std::int32_t barWidth = verticalBar->PreferredSize().x;
    const std::int32_t barHeight = horizontalBar->PreferredSize().y;

    // Each bar takes room from the other axis. In a view of 100 by 100 with bars 10 thick, content
    // of 105 by 95 needs the horizontal bar, which leaves 90 pixels for a height of 95, so the
    // vertical bar is needed too.
    bool needHorizontal = width < contentWidth;
    bool needVertical;
    if (needHorizontal && std::int64_t(height) < std::int64_t(contentHeight) + barHeight)
        needVertical = true;
    else
    {
        needVertical = height < contentHeight;
        // The mirrored case: content of 95 by 105 needs the vertical bar first, which leaves 90
        // pixels for a width of 95.
        if (needVertical && std::int64_t(width) < std::int64_t(contentWidth) + barWidth)
            needHorizontal = true;
    }

    // At least one pixel, so the viewport keeps an area even when a bar is thicker than the view.
    const std::int32_t viewWidth = std::max(width - (needVertical ? barWidth : 0), 1);
    const std::int32_t viewHeight = std::max(height - (needHorizontal ? barHeight : 0), 1);
    viewport->SetBounds(Rectangle{0, 0, viewWidth - 1, viewHeight - 1, true});

    // Position is left as it is; while a bar is disabled, UpdateContentPosition puts its axis at
    // 0.
    verticalBar->Visible = verticalBar->Enabled = needVertical ? 1 : 0;
    if (needVertical)
    {
        verticalBar->VisibleFraction =
            std::min(static_cast<float>(viewHeight) / static_cast<float>(contentHeight), 1.0f);
        verticalBar->SetBounds(Rectangle{viewWidth, 0, viewWidth + barWidth - 1, viewHeight - 1, true});
    }
    horizontalBar->Visible = horizontalBar->Enabled = needHorizontal ? 1 : 0;
    if (needHorizontal)
    {
        horizontalBar->VisibleFraction =
            std::min(static_cast<float>(viewWidth) / static_cast<float>(contentWidth), 1.0f);
        horizontalBar->SetBounds(Rectangle{0, viewHeight, viewWidth - 1, viewHeight + barHeight - 1, true});
    }
    UpdateContentPosition();
}

void GxUiScrollView::UpdateContentPosition()
{
    if (!content->Bounds.Valid)
        return;
    const std::int32_t contentWidth = content->GetWidth(), contentHeight = content->GetHeight();
    auto offset = [](const GxUiScrollbar& bar, std::int32_t contentSize, std::int32_t viewSize) {
        if (!bar.Enabled || !std::isfinite(bar.Position))
            return 0;
        // Content of 300 in a view of 100 has 200 pixels to scroll, so position 0.5 gives -100 and
        // position 1 lines up both ends.
        return -GxUiMath::Round((static_cast<double>(contentSize) - viewSize) * bar.Position);
    };
    const std::int32_t left = offset(*horizontalBar, contentWidth, viewport->GetWidth());
    const std::int32_t top = offset(*verticalBar, contentHeight, viewport->GetHeight());
    const Rectangle moved{left, top, left + contentWidth - 1, top + contentHeight - 1, true};
    // Without a move SetBounds is not called, which spares arranging the content's layout again.
    if (moved.Left != content->Bounds.Left || moved.Top != content->Bounds.Top ||
        moved.Right != content->Bounds.Right || moved.Bottom != content->Bounds.Bottom)
        content->SetBounds(moved);
}

void GxUiScrollView::ScrollbarChanged(GxUiScrollbar*)
{
    UpdateContentPosition();
}

std::int32_t GxUiScrollView::Scrolled(std::int32_t start, float delta, std::int32_t contentSize, std::int32_t viewSize)
{
    const std::int64_t lowest = contentSize > viewSize ? -(std::int64_t(contentSize) - viewSize) : 0;
    // Limited before it becomes an integer: no turn scrolls further than the content is long.
    const double step = std::clamp(static_cast<double>(delta) * -10.0, -4.0e9, 4.0e9);
    const std::int64_t moved = std::int64_t(start) - static_cast<std::int64_t>(std::trunc(step));
    // With content of 300 in a view of 100 the start stays between -200 and 0. A delta of -2 makes
    // the step 20: from -190 that leads to -210, which is kept at -200.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, lowest, 0));
}

bool GxUiScrollView::OnMouse(int kind, Vector2i, Vector2f wheel, int)
{
    if (kind != GxUiMouse::Wheel && kind != GxUiMouse::WheelBoth)
        return false;
    // A turn that is not a number moves nothing, but it is still the scroll view's.
    if (!std::isfinite(wheel.x) || !std::isfinite(wheel.y) || !content->Bounds.Valid)
        return true;
    const std::int32_t contentWidth = content->GetWidth(), contentHeight = content->GetHeight();
    const std::int32_t viewWidth = viewport->GetWidth(), viewHeight = viewport->GetHeight();
    auto position = [](std::int32_t start, std::int32_t contentSize, std::int32_t viewSize) {
        // The inverse of the offset in UpdateContentPosition: a start of -50 with 200 pixels to
        // scroll is position 0.25.
        return contentSize > viewSize ? static_cast<float>(-double(start) / (double(contentSize) - viewSize)) : 0.0f;
    };
    const std::int32_t top = Scrolled(content->Bounds.Top, wheel.y, contentHeight, viewHeight);
    if (kind == GxUiMouse::Wheel || verticalBar->Enabled)
        verticalBar->Position = position(top, contentHeight, viewHeight);
    if (kind == GxUiMouse::WheelBoth && horizontalBar->Enabled)
    {
        const std::int32_t left = Scrolled(content->Bounds.Left, wheel.x, contentWidth, viewWidth);
        horizontalBar->Position = position(left, contentWidth, viewWidth);
    }
    UpdateContentPosition();
    // Also true when an end is already reached, so the space does not offer the turn to the
    // windows further out.
    return true;
}

} // namespace UI::Support
