#pragma once

#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"

#include <cstdint>

namespace UI::Support
{

class GxUiSpace;
class GxUiWindow;

// A row (orientation 0, left to right) or column (1, top to bottom) of widgets, nested layouts and fixed spacers.
//
// - Measure: twice the margin (scaled by the space's DPI, rounded half away from zero) plus the items' sizes along
//   the orientation and the spacing between consecutive items (not scaled), and the largest item across it; the
//   width is at least MinimumWidth. Items of invisible windows take no room and no spacing.
// - Arrange: in a rectangle narrower than the measured size every item shrinks by the same factor (margin and
//   spacing too); in a larger one the surplus goes to the items in proportion to their stretch (integer division,
//   so a few pixels may stay empty at the end, and all of it with every stretch 0). Across the orientation each
//   item takes the full size less the margins.
// - Sizes below zero (preferred sizes, spacers, stretch values, rectangles) count as zero.
class GxUiLayout : public Core::ReferenceCounted
{
public:
    using Vector2i = Core::Types::Composite::Vector2i;
    using Rectangle = Core::Types::Composite::Rectangle;

    static constexpr std::int32_t Horizontal = 0;
    static constexpr std::int32_t Vertical = 1;

    // One entry: a window (not owned), a nested layout, or neither (a spacer of FixedSize).
    class Item : public Core::Destructable
    {
    public:
        GxUiWindow* Window = nullptr;
        Core::Types::Ref<GxUiLayout> Layout;
        std::int32_t FixedSize = 0;
        std::int32_t Stretch = 0;
    };

    static Core::Types::Ref<GxUiLayout> CreateHorizontal(GxUiSpace* space);
    static Core::Types::Ref<GxUiLayout> CreateVertical(GxUiSpace* space);
    ~GxUiLayout() override;
    GxUiLayout(const GxUiLayout&) = delete;
    GxUiLayout& operator=(const GxUiLayout&) = delete;

    void AddWindow(GxUiWindow* window, std::int32_t stretch);
    // A layout cannot hold itself: adding it to itself adds nothing.
    void AddLayout(Core::Types::Ref<GxUiLayout> layout, std::int32_t stretch);
    void AddSpacing(std::int32_t size, std::int32_t stretch);
    // Removes and deletes the first item holding the window; nothing when none does.
    void RemoveWindow(GxUiWindow* window);
    // Takes the window out of this layout and every nested one (a window that goes leaves no item behind).
    void ForgetWindow(const GxUiWindow* window);

    Vector2i Measure() const;
    void Arrange(const Rectangle& rectangle);

    const Core::Types::Collections::PtrArrayList<Item>& GetItems() const { return items; }

    std::int32_t Orientation;
    std::int32_t Margin = 0;
    std::int32_t Spacing = 0;
    std::int32_t MinimumWidth = 0;

private:
    GxUiLayout(GxUiSpace* space, std::int32_t orientation);
    // Whether the item takes part (its window, if any, is visible), and its preferred size.
    static bool Counts(const Item& item);
    static Vector2i SizeOf(const Item& item);
    float Scale() const;

    Core::Types::Ref<GxUiSpace> space;
    Core::Types::Collections::PtrArrayList<Item> items;
};

} // namespace UI::Support
