#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Windows/WindowHandle.h"

#include <cstdint>
#include <vector>

namespace Core::Windows
{

// An item of a layout tree. Preferred sizes are in 96-DPI units and scaled by the DPI of the window handed to
// the operations (when per-monitor DPI awareness is on); stretch factors share out extra room.
class LayoutItem : public Destructable
{
public:
    LayoutItem() = default;
    LayoutItem(Types::Composite::Vector2i preferredSize, Types::Composite::Vector2i stretch);

    virtual void SetHidden(bool value);
    // The preferred size in pixels for the window's DPI.
    virtual Types::Composite::Vector2i GetPreferredSize(WindowHandle window) const;
    virtual void Arrange(WindowHandle window, int x, int y, int width, int height);

    bool IsHidden() const { return hidden; }
    void SetStretch(std::int32_t x, std::int32_t y)
    {
        stretchX = x;
        stretchY = y;
    }
    std::int32_t GetStretchX() const { return stretchX; }
    std::int32_t GetStretchY() const { return stretchY; }

    // Scaling of sizes (rounded half away from zero) and margins (plus 0.5, truncated) for a window.
    static float ScaleOf(WindowHandle window);
    static Types::Composite::Vector2i ScaleSize(Types::Composite::Vector2i size, float scale);
    static int ScaleMargin(int margin, float scale);

protected:
    std::int32_t stretchX = 0;
    std::int32_t stretchY = 0;
    bool hidden = false;
    std::int32_t preferredWidth = 0;
    std::int32_t preferredHeight = 0;
};

// Moves one child window (or keeps an empty space when it has none).
class LayoutWindowItem : public LayoutItem
{
public:
    // Flag: keep the window at its preferred height, centred vertically in the height it gets.
    static constexpr std::uint32_t CenterVertically = 1;

    LayoutWindowItem(WindowHandle window, Types::Composite::Vector2i preferredSize, Types::Composite::Vector2i stretch,
                     std::uint32_t flags);

    void SetHidden(bool value) override;
    void Arrange(WindowHandle window, int x, int y, int width, int height) override;

    WindowHandle GetWindow() const { return window; }
    // The last rectangle given to the item: x, y, width, height.
    const std::int32_t* GetRectangle() const { return rectangle; }

private:
    WindowHandle window;
    std::uint32_t flags;
    std::int32_t rectangle[4] = {0, 0, 0, 0};
};

class TableLayout;

// Lines its items up horizontally (orientation 0) or vertically (1).
class BoxLayout : public LayoutItem
{
public:
    // A root box of a window: margin 12, spacing 6 horizontal and 7 vertical.
    explicit BoxLayout(std::int32_t orientation);
    BoxLayout(std::int32_t orientation, std::int32_t margin);

    // The Add operations give the new item, or null when the box could not keep it (it is then gone).
    LayoutWindowItem* AddWindow(WindowHandle window, Types::Composite::Vector2i preferredSize,
                                Types::Composite::Vector2i stretch, std::uint32_t flags = 0);
    LayoutWindowItem* AddSpace(Types::Composite::Vector2i preferredSize, Types::Composite::Vector2i stretch);
    // A nested box: stretch 1, 1 and margin 0.
    BoxLayout* AddBoxLayout(std::int32_t orientation);
    // A nested table: stretch 1, 1 and margin 0.
    TableLayout* AddTableLayout(std::uint32_t columns, std::uint32_t rows);

    void SetHidden(bool value) override;
    Types::Composite::Vector2i GetPreferredSize(WindowHandle window) const override;
    void Arrange(WindowHandle window, int x, int y, int width, int height) override;

    void SetMargin(std::int32_t value) { margin = value; }
    void SetSpacing(std::int32_t value) { spacing = value; }
    std::int32_t GetMargin() const { return margin; }
    std::int32_t GetSpacing() const { return spacing; }
    const Types::Collections::PtrArrayList<LayoutItem>& GetItems() const { return items; }

private:
    Types::Collections::PtrArrayList<LayoutItem> items;
    std::int32_t orientation;
    std::int32_t margin;
    std::int32_t spacing;
};

// Rows and columns of cells; every row and column takes part in the sizes, empty or not.
class TableLayout : public LayoutItem
{
public:
    // Margin 12, spacing 7, all cells empty.
    TableLayout(std::uint32_t columns, std::uint32_t rows);
    TableLayout(std::uint32_t columns, std::uint32_t rows, std::int32_t margin);
    ~TableLayout() override;
    TableLayout(const TableLayout&) = delete;
    TableLayout& operator=(const TableLayout&) = delete;

    // Puts a new window item in the cell (deleting what was there); null when the cell lies outside the table.
    LayoutWindowItem* SetWindow(WindowHandle window, Types::Composite::Vector2i preferredSize,
                                Types::Composite::Vector2i stretch, std::uint32_t column, std::uint32_t row,
                                std::uint32_t flags = 0);

    void SetHidden(bool value) override;
    Types::Composite::Vector2i GetPreferredSize(WindowHandle window) const override;
    void Arrange(WindowHandle window, int x, int y, int width, int height) override;

    LayoutItem* GetCell(std::uint32_t column, std::uint32_t row) const;

private:
    std::uint32_t columns;
    std::uint32_t rows;
    std::vector<LayoutItem*> cells;
    std::int32_t margin;
    std::int32_t spacing = 7;
};

} // namespace Core::Windows
