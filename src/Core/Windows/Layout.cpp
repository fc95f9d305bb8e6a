/*
 * Places child windows by means of a tree of boxes, tables and window items. Sizes flow up: a
 * container's GetPreferredSize asks its children and adds margins and gaps. Rectangles flow down:
 * Arrange asks for those sizes again, shrinks them by a common factor when room is short or shares
 * out the surplus by stretch factors, and passes the results on until a window item moves its
 * native window. The window handed along supplies the DPI scale. Boxes and tables own their
 * children, so the pointers they give out are only borrowed.
 */
#include "Core/Windows/Layout.h"

#include "Platform/Windowing/Window.h"

#include <cmath>

namespace Core::Windows
{
using Types::Composite::Vector2i;

LayoutItem::LayoutItem(Vector2i preferredSize, Vector2i stretch)
    : stretchX(stretch.x), stretchY(stretch.y), preferredWidth(preferredSize.x), preferredHeight(preferredSize.y)
{
}

void LayoutItem::SetHidden(bool value)
{
    hidden = value;
}

float LayoutItem::ScaleOf(WindowHandle window)
{
    // Without per-monitor awareness, or without a live window to ask, sizes stay in 96-DPI units.
    // Otherwise 144 DPI gives 1.5.
    if (!IsPerMonitorDpiAware() || !Platform::Windowing::IsWindow(window.handle))
        return 1.0f;
    return static_cast<float>(Platform::Windowing::GetDpiForWindow(window.handle)) / 96.0f;
}

Vector2i LayoutItem::ScaleSize(Vector2i size, float scale)
{
    return Vector2i(static_cast<int>(std::round(size.x * scale)), static_cast<int>(std::round(size.y * scale)));
}

int LayoutItem::ScaleMargin(int margin, float scale)
{
    // Agrees with ScaleSize for positive values (7 at 1.5 is 10.5, giving 11) but not for negative
    // halves: -3 at 1.5 gives -4 here and -5 there.
    return static_cast<int>(margin * scale + 0.5f);
}

Vector2i LayoutItem::GetPreferredSize(WindowHandle window) const
{
    // Tables rely on this zero: they don't test for hidden cells when they measure, so a row or
    // column of hidden cells shrinks to nothing but its gap.
    if (hidden)
        return Vector2i(0, 0);
    return ScaleSize(Vector2i(preferredWidth, preferredHeight), ScaleOf(window));
}

// A plain item has no window to move; containers and window items override this.
void LayoutItem::Arrange(WindowHandle, int, int, int, int) {}

LayoutWindowItem::LayoutWindowItem(WindowHandle window, Vector2i preferredSize, Vector2i stretch, std::uint32_t flags)
    : LayoutItem(preferredSize, stretch), window(window), flags(flags)
{
}

void LayoutWindowItem::SetHidden(bool value)
{
    hidden = value;
    if (window.IsValid())
        Platform::Windowing::ShowWindow(window.handle, value ? Platform::Windowing::ShowCommands::Hide
                                                             : Platform::Windowing::ShowCommands::Show);
}

void LayoutWindowItem::Arrange(WindowHandle owner, int x, int y, int width, int height)
{
    // The rectangle is recorded before any centring, so GetRectangle gives the whole area assigned
    // to the item, not the window's final place. Spaces record it too.
    rectangle[0] = x;
    rectangle[1] = y;
    rectangle[2] = width;
    rectangle[3] = height;
    if (!window.IsValid())
        return;
    if (flags & CenterVertically)
    {
        // The scale comes from the owner handed down the tree, the same window that was used to
        // measure, so both steps agree on the height.
        int preferred = ScaleSize(Vector2i(preferredWidth, preferredHeight), ScaleOf(owner)).y;
        // With 40 pixels given and 24 preferred, the window moves down by 8 and keeps 24. When the
        // room is no taller than the preferred height, the window fills it.
        if (preferred < height)
        {
            y += (height - preferred) / 2;
            height = preferred;
        }
    }
    Platform::Windowing::MoveWindow(window.handle, x, y, width, height, true);
}

BoxLayout::BoxLayout(std::int32_t orientation) : BoxLayout(orientation, 12) {}

BoxLayout::BoxLayout(std::int32_t orientation, std::int32_t margin)
    : orientation(orientation), margin(margin), spacing(orientation == 1 ? 7 : 6)
{
}

LayoutWindowItem* BoxLayout::AddWindow(WindowHandle window, Vector2i preferredSize, Vector2i stretch,
                                       std::uint32_t flags)
{
    auto* item = new LayoutWindowItem(window, preferredSize, stretch, flags);
    // The list takes the item: when it cannot add it, it has deleted it.
    return items.AddOwned(item) ? item : nullptr;
}

LayoutWindowItem* BoxLayout::AddSpace(Vector2i preferredSize, Vector2i stretch)
{
    // The empty handle makes SetHidden and Arrange skip their native calls, so the item only takes
    // up room.
    return AddWindow(WindowHandle(), preferredSize, stretch, 0);
}

BoxLayout* BoxLayout::AddBoxLayout(std::int32_t boxOrientation)
{
    auto* box = new BoxLayout(boxOrientation, 0);
    box->SetStretch(1, 1);
    return items.AddOwned(box) ? box : nullptr;
}

TableLayout* BoxLayout::AddTableLayout(std::uint32_t columns, std::uint32_t rows)
{
    auto* table = new TableLayout(columns, rows, 0);
    table->SetStretch(1, 1);
    return items.AddOwned(table) ? table : nullptr;
}

void BoxLayout::SetHidden(bool value)
{
    hidden = value;
    // The value overwrites each child's own flag: showing the box again also shows children that
    // had been hidden one by one.
    for (LayoutItem* item : items)
        item->SetHidden(value);
}

// Adds up the visible items along the box's direction and takes the largest across it. A vertical
// box at 96 DPI with margin 12, spacing 7 and items of 100 x 20 and 80 x 30 gives 24 + 100 = 124
// wide and 24 + 50 + 7 = 81 high.
Vector2i BoxLayout::GetPreferredSize(WindowHandle window) const
{
    if (hidden)
        return Vector2i(0, 0);
    int m = ScaleMargin(margin, ScaleOf(window));
    int along = 0, across = 0, visible = 0;
    for (LayoutItem* item : items)
    {
        // Skipped rather than measured as zero, because a hidden item must not count towards the
        // gaps below.
        if (item->IsHidden())
            continue;
        Vector2i size = item->GetPreferredSize(window);
        ++visible;
        along += orientation == 1 ? size.y : size.x;
        across = std::max(across, orientation == 1 ? size.x : size.y);
    }
    if (visible >= 2)
        along += (visible - 1) * spacing;
    return orientation == 1 ? Vector2i(2 * m + across, 2 * m + along) : Vector2i(2 * m + along, 2 * m + across);
}

// Lays the visible items out one after another; each gets the full width across, less the margins.
// In the 124 x 81 box above, given a height of 141 and vertical stretches 1 and 2, the surplus of
// 60 is split 20 and 40: the items start at 12 and 59 with lengths 40 and 70, ending at 129, one
// margin before the edge.
void BoxLayout::Arrange(WindowHandle window, int x, int y, int width, int height)
{
    if (orientation != 0 && orientation != 1)
        return;
    bool vertical = orientation == 1;
    Vector2i preferred = GetPreferredSize(window);
    int preferredAlong = vertical ? preferred.y : preferred.x;
    int along = vertical ? height : width;
    int across = vertical ? width : height;
    int start = vertical ? y : x;
    int crossStart = vertical ? x : y;
    int stretchSum = 0;
    for (LayoutItem* item : items)
        if (!item->IsHidden())
            stretchSum += vertical ? item->GetStretchY() : item->GetStretchX();
    int m = ScaleMargin(margin, ScaleOf(window));
    // Below 1 only when the room is too short; margin, lengths and gaps along the box then all
    // shrink by it.
    double f = along < preferredAlong ? static_cast<double>(along) / preferredAlong : 1.0;
    // When the box shrinks, this is about zero, so stretching has an effect only when there is
    // room to spare.
    int extra = along - static_cast<int>(preferredAlong * f);
    int position = start + static_cast<int>(m * f);
    for (LayoutItem* item : items)
    {
        if (item->IsHidden())
            continue;
        Vector2i size = item->GetPreferredSize(window);
        int length = static_cast<int>((vertical ? size.y : size.x) * f);
        // Multiplying before dividing keeps the fraction in integer arithmetic; pixels lost to
        // rounding stay unused at the end.
        if (stretchSum != 0)
            length += (vertical ? item->GetStretchY() : item->GetStretchX()) * extra / stretchSum;
        if (vertical)
            item->Arrange(window, crossStart + m, position, across - 2 * m, length);
        else
            item->Arrange(window, position, crossStart + m, length, across - 2 * m);
        position += length + static_cast<int>(spacing * f);
    }
}

TableLayout::TableLayout(std::uint32_t columns, std::uint32_t rows) : TableLayout(columns, rows, 12) {}

// The column count is widened before the multiplication, so the product is computed in std::size_t
// rather than in 32 bits. Cells are stored row by row, as GetCell reads them.
TableLayout::TableLayout(std::uint32_t columns, std::uint32_t rows, std::int32_t margin)
    : columns(columns), rows(rows), cells(static_cast<std::size_t>(columns) * rows, nullptr), margin(margin)
{
}

TableLayout::~TableLayout()
{
    // The vector holds plain pointers, so the table deletes its cells itself; empty ones are null,
    // which delete accepts.
    for (LayoutItem* cell : cells)
        delete cell;
}

LayoutItem* TableLayout::GetCell(std::uint32_t column, std::uint32_t row) const
{
    if (column >= columns || row >= rows)
        return nullptr;
    return cells[static_cast<std::size_t>(row) * columns + column];
}

LayoutWindowItem* TableLayout::SetWindow(WindowHandle window, Vector2i preferredSize, Vector2i stretch,
                                         std::uint32_t column, std::uint32_t row, std::uint32_t flags)
{
    if (column >= columns || row >= rows)
        return nullptr;
    // A reference into the vector, so the assignment below fills the table's own slot. The item
    // that was there is deleted, and pointers to it obtained earlier must no longer be used.
    LayoutItem*& cell = cells[static_cast<std::size_t>(row) * columns + column];
    delete cell;
    auto* item = new LayoutWindowItem(window, preferredSize, stretch, flags);
    cell = item;
    return item;
}

void TableLayout::SetHidden(bool value)
{
    hidden = value;
    for (LayoutItem* cell : cells)
        if (cell != nullptr)
            cell->SetHidden(value);
}

Vector2i TableLayout::GetPreferredSize(WindowHandle window) const
{
    if (hidden)
        return Vector2i(0, 0);
    int m = ScaleMargin(margin, ScaleOf(window));
    // The test for zero matters: without it, columns - 1 would wrap around and, cast to int, take
    // one gap away.
    int width = 2 * m + (columns > 0 ? static_cast<int>(columns - 1) * spacing : 0);
    int height = 2 * m + (rows > 0 ? static_cast<int>(rows - 1) * spacing : 0);
    for (std::uint32_t column = 0; column < columns; ++column)
    {
        int widest = 0;
        for (std::uint32_t row = 0; row < rows; ++row)
            if (LayoutItem* cell = GetCell(column, row))
                widest = std::max(widest, cell->GetPreferredSize(window).x);
        width += widest;
    }
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        int tallest = 0;
        for (std::uint32_t column = 0; column < columns; ++column)
            if (LayoutItem* cell = GetCell(column, row))
                tallest = std::max(tallest, cell->GetPreferredSize(window).y);
        height += tallest;
    }
    return Vector2i(width, height);
}

// Sizes each column by its widest cell and each row by its tallest, then shares out the surplus.
// With margin 0, spacing 7, column widths 50 and 80 and stretches 1 and 3, a width of 197 exceeds
// the total of 137 by 60: the columns become 65 and 125.
void TableLayout::Arrange(WindowHandle window, int x, int y, int width, int height)
{
    int m = ScaleMargin(margin, ScaleOf(window));
    std::vector<int> rowHeight(rows, 0), rowStretch(rows, 0), columnWidth(columns, 0), columnStretch(columns, 0);
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column)
            if (LayoutItem* cell = GetCell(column, row))
            {
                Vector2i size = cell->GetPreferredSize(window);
                rowHeight[row] = std::max(rowHeight[row], size.y);
                columnWidth[column] = std::max(columnWidth[column], size.x);
                // A hidden cell has no say in the stretch, so a column whose cells are all hidden
                // takes no surplus.
                if (!cell->IsHidden())
                {
                    rowStretch[row] = std::max(rowStretch[row], cell->GetStretchY());
                    columnStretch[column] = std::max(columnStretch[column], cell->GetStretchX());
                }
            }
    int totalHeight = 2 * m + (rows > 0 ? static_cast<int>(rows - 1) * spacing : 0);
    int totalWidth = 2 * m + (columns > 0 ? static_cast<int>(columns - 1) * spacing : 0);
    int sumY = 0, sumX = 0;
    for (std::uint32_t row = 0; row < rows; ++row)
        totalHeight += rowHeight[row], sumY += rowStretch[row];
    for (std::uint32_t column = 0; column < columns; ++column)
        totalWidth += columnWidth[column], sumX += columnStretch[column];
    double fy = height < totalHeight ? static_cast<double>(height) / totalHeight : 1.0;
    double fx = width < totalWidth ? static_cast<double>(width) / totalWidth : 1.0;
    int extraY = height - static_cast<int>(totalHeight * fy);
    int extraX = width - static_cast<int>(totalWidth * fx);
    std::vector<int> rowSize(rows), columnSize(columns);
    for (std::uint32_t row = 0; row < rows; ++row)
        rowSize[row] =
            static_cast<int>(rowHeight[row] * fy) +
            (rowStretch[row] != 0 ? static_cast<int>(static_cast<double>(rowStretch[row]) / sumY * extraY) : 0);
    for (std::uint32_t column = 0; column < columns; ++column)
        columnSize[column] =
            static_cast<int>(columnWidth[column] * fx) +
            (columnStretch[column] != 0 ? static_cast<int>(static_cast<double>(columnStretch[column]) / sumX * extraX)
                                        : 0);
    int top = y + m;
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        int left = x + m;
        for (std::uint32_t column = 0; column < columns; ++column)
        {
            // An empty cell has nothing to arrange, but its column still moves the next one along.
            if (LayoutItem* cell = GetCell(column, row))
                cell->Arrange(window, left, top, columnSize[column], rowSize[row]);
            left += columnSize[column] + static_cast<int>(spacing * fx);
        }
        top += rowSize[row] + static_cast<int>(spacing * fy);
    }
}

} // namespace Core::Windows
