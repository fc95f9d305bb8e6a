/*
 * Measures and places a row or column of items. Measure adds up the sizes along the orientation
 * and takes the largest across it, asking nested layouts in turn. Arrange measures again, derives
 * a shrink factor or a surplus from the result and gives each item its rectangle, which for a
 * nested layout starts the same work one level down. Both leave out the same items through Counts
 * and take sizes through SizeOf, so their sums match.
 */
#include "UI/Support/GxUiLayout.h"

#include "UI/Support/GxUiMath.h"
#include "UI/Support/GxUiSpace.h"

#include <algorithm>
#include <memory>

namespace UI::Support
{

using Core::Types::Ref;

GxUiLayout::GxUiLayout(GxUiSpace* space, std::int32_t orientation) : Orientation(orientation), space(space) {}

GxUiLayout::~GxUiLayout() = default;

Ref<GxUiLayout> GxUiLayout::CreateHorizontal(GxUiSpace* space)
{
    return Ref<GxUiLayout>(new GxUiLayout(space, Horizontal));
}

Ref<GxUiLayout> GxUiLayout::CreateVertical(GxUiSpace* space)
{
    return Ref<GxUiLayout>(new GxUiLayout(space, Vertical));
}

void GxUiLayout::AddWindow(GxUiWindow* window, std::int32_t stretch)
{
    auto item = std::make_unique<Item>();
    item->Window = window;
    item->Stretch = stretch;
    // The item is released only once the list has accepted it; otherwise the unique_ptr deletes
    // it.
    if (items.AddOwned(item.get()))
        item.release();
}

void GxUiLayout::AddLayout(Ref<GxUiLayout> layout, std::int32_t stretch)
{
    if (layout.Get() == this)
        return;
    auto item = std::make_unique<Item>();
    item->Layout = std::move(layout);
    item->Stretch = stretch;
    if (items.AddOwned(item.get()))
        item.release();
}

void GxUiLayout::AddSpacing(std::int32_t size, std::int32_t stretch)
{
    auto item = std::make_unique<Item>();
    item->FixedSize = size;
    item->Stretch = stretch;
    if (items.AddOwned(item.get()))
        item.release();
}

void GxUiLayout::RemoveWindow(GxUiWindow* window)
{
    // Spacers and nested layouts have a null Window, so a null argument would match them.
    if (window == nullptr)
        return;
    for (std::uint32_t i = 0; i < items.Count(); ++i)
        if (items[i]->Window == window)
        {
            items.RemoveAt(i);
            return;
        }
}

void GxUiLayout::ForgetWindow(const GxUiWindow* window)
{
    if (window == nullptr)
        return;
    // Removes every entry for the window, not just the first. Only the address is compared, so
    // this also works for a window in the middle of its destruction.
    items.RemoveIf([window](const Item* item) { return item->Window == window; });
    for (Item* item : items)
        if (item->Layout)
            item->Layout->ForgetWindow(window);
}

float GxUiLayout::Scale() const
{
    // The query rereads the host's scale, so a measurement after a DPI change uses the new one.
    return space ? space->QueryDpiScale() : 1.0f;
}

// Spacers and nested layouts take part in any case, even a nested layout whose windows are all
// hidden.
bool GxUiLayout::Counts(const Item& item)
{
    return item.Window == nullptr || item.Window->Visible;
}

GxUiLayout::Vector2i GxUiLayout::SizeOf(const Item& item)
{
    Vector2i size;
    if (item.Window != nullptr)
        size = item.Window->PreferredSize();
    else if (item.Layout)
        size = item.Layout->Measure();
    else
        size = Vector2i(item.FixedSize, item.FixedSize);
    return Vector2i(std::max(size.x, 0), std::max(size.y, 0));
}

GxUiLayout::Vector2i GxUiLayout::Measure() const
{
    // Both margins are scaled and rounded as one value: a margin of 3 at a scale of 1.25 gives
    // 7.5, so 8.
    const std::int64_t doubleMargin = std::max(GxUiMath::RoundAway(2.0 * Margin * Scale()), 0);
    // Summed in 64 bits, so that large sizes cannot overflow before they are limited below.
    std::int64_t along = 0, across = 0, counted = 0;
    for (const Item* item : items)
    {
        if (!Counts(*item))
            continue;
        const Vector2i size = SizeOf(*item);
        const std::int32_t alongSize = Orientation == Vertical ? size.y : size.x;
        const std::int32_t acrossSize = Orientation == Vertical ? size.x : size.y;
        along += alongSize;
        across = std::max<std::int64_t>(across, acrossSize);
        ++counted;
    }
    if (counted >= 2)
        along += (counted - 1) * std::int64_t(std::max(Spacing, 0));
    along += doubleMargin;
    across += doubleMargin;
    auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); };
    std::int32_t width = clamp(Orientation == Vertical ? across : along);
    std::int32_t height = clamp(Orientation == Vertical ? along : across);
    return Vector2i(std::max(MinimumWidth, width), height);
}

void GxUiLayout::Arrange(const Rectangle& rectangle)
{
    const bool vertical = Orientation == Vertical;
    const Vector2i measured = Measure();
    const std::int32_t preferred = vertical ? measured.y : measured.x;
    const std::int64_t available = std::max(vertical ? rectangle.GetHeight() : rectangle.GetWidth(), 0);
    const std::int64_t acrossSize = std::max(vertical ? rectangle.GetWidth() : rectangle.GetHeight(), 0);
    // The available size is at least 0, so the branch that divides has a preferred size above 0.
    // With 150 pixels for 200 the factor is 0.75: an item of 40 gets 30, a spacing of 10 gets 7.
    const double shrink = available < preferred ? double(available) / double(preferred) : 1.0;
    const std::int32_t margin = std::max(GxUiMath::Round(double(Margin) * Scale()), 0);
    std::int64_t stretchSum = 0;
    for (const Item* item : items)
        if (Counts(*item))
            stretchSum += std::max(item->Stretch, 0);
    const std::int64_t surplus = available - GxUiMath::Truncate(preferred * shrink);
    const std::int32_t spacing = GxUiMath::Truncate(std::max(Spacing, 0) * shrink);
    const std::int64_t start = vertical ? rectangle.Top : rectangle.Left;
    const std::int64_t crossStart = (vertical ? rectangle.Left : rectangle.Top) + std::int64_t(margin);
    // Edges are inclusive, hence the 1: a column 100 wide at 0 with a margin of 4 places its items
    // from 4 to 95.
    const std::int64_t crossEnd = (vertical ? rectangle.Left : rectangle.Top) + acrossSize - margin - 1;
    // Only the margin along the orientation shrinks; those across it keep their full size.
    std::int64_t position = start + GxUiMath::Truncate(margin * shrink);

    // By index: a window's SetBounds that changes this layout ends the walk early rather than run past it.
    for (std::uint32_t i = 0; i < items.Count(); ++i)
    {
        Item* item = items[i];
        if (!Counts(*item))
            continue;
        const Vector2i size = SizeOf(*item);
        std::int64_t extent = GxUiMath::Truncate((vertical ? size.y : size.x) * shrink);
        // A surplus of 100 over stretches 1 and 2 gives 33 and 66, and one pixel stays empty.
        if (stretchSum > 0)
            extent += surplus * std::max(item->Stretch, 0) / stretchSum;
        auto toInt = [](std::int64_t v) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        };
        Rectangle placed;
        if (vertical)
            placed = Rectangle{toInt(crossStart), toInt(position), toInt(crossEnd), toInt(position + extent - 1), true};
        else
            placed = Rectangle{toInt(position), toInt(crossStart), toInt(position + extent - 1), toInt(crossEnd), true};
        if (item->Window != nullptr)
            item->Window->SetBounds(placed);
        else if (item->Layout)
        {
            // The local reference keeps the nested layout alive until it is done, even if a
            // window's SetBounds removes the item.
            Ref<GxUiLayout> nested = item->Layout;
            nested->Arrange(placed);
        }
        position += extent + spacing;
    }
}

} // namespace UI::Support
