#include "Platform/Windowing/Cursors.h"

#include <cmath>
#include <cstring>

namespace Platform::Windowing
{
namespace
{
constexpr int Size = 32;
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t White = 0xFFFFFFFFu;

// The pointer every one of our arrow cursors starts from: X outline, . fill, blank transparent.
constexpr const char* ArrowRows[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.........X",
    "X......XXXXX",
    "X...X..X",
    "X..XX..X",
    "X.X  X..X",
    "XX   X..X",
    "X     X..X",
    "      X..X",
    "       XX",
};

CursorImage Blank(int hotX, int hotY)
{
    CursorImage image;
    image.width = Size;
    image.height = Size;
    image.hotX = hotX;
    image.hotY = hotY;
    image.pixels.assign(static_cast<std::size_t>(Size) * Size, 0u);
    return image;
}

void Put(CursorImage& image, int x, int y, std::uint32_t color)
{
    if (x >= 0 && y >= 0 && x < image.width && y < image.height)
        image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(x)] = color;
}

void DrawArrow(CursorImage& image)
{
    int y = 0;
    for (const char* row : ArrowRows)
    {
        for (int x = 0; row[x] != 0; ++x)
        {
            if (row[x] == 'X')
                Put(image, x, y, Black);
            else if (row[x] == '.')
                Put(image, x, y, White);
        }
        ++y;
    }
}

// Dashes of two black and two white pixels, so the line shows on light and dark backgrounds alike.
std::uint32_t DashColor(int step)
{
    return (step / 2) % 2 == 0 ? Black : White;
}

void DashedHorizontal(CursorImage& image, int left, int right, int y)
{
    for (int x = left; x <= right; ++x)
        Put(image, x, y, DashColor(x - left));
}

void DashedVertical(CursorImage& image, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        Put(image, x, y, DashColor(y - top));
}

// A dashed frame (inclusive corners) split into cells by dashed lines between them.
void DashedFrame(CursorImage& image, int left, int top, int right, int bottom, int cells)
{
    DashedHorizontal(image, left, right, top);
    DashedHorizontal(image, left, right, bottom);
    for (int cell = 0; cell <= cells; ++cell)
    {
        int x = left + (right - left) * cell / cells;
        DashedVertical(image, x, top, bottom);
    }
}

CursorImage MakeDragFrame()
{
    CursorImage image = Blank(0, 0);
    DrawArrow(image);
    DashedFrame(image, 10, 20, 22, 30, 1);
    return image;
}

CursorImage MakeDragWideFrame()
{
    CursorImage image = Blank(0, 0);
    DrawArrow(image);
    DashedFrame(image, 4, 20, 31, 30, 3);
    return image;
}

// A black ring with a bar from its upper left to its lower right, outlined in white.
CursorImage MakeNoDrop()
{
    CursorImage image = Blank(15, 15);
    const double centre = 15.0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
        {
            double dx = x - centre, dy = y - centre;
            double distance = std::sqrt(dx * dx + dy * dy);
            double fromBar = std::fabs(dx - dy) / std::sqrt(2.0);
            if (distance <= 11.0 && (distance >= 8.0 || fromBar <= 2.0))
                Put(image, x, y, Black);
            else if (distance <= 12.5 && (distance > 11.0 || distance >= 6.5 || fromBar <= 3.2))
                Put(image, x, y, White);
        }
    return image;
}
} // namespace

const CursorImage& GetCursorImage(int cursor)
{
    static const CursorImage dragFrame = MakeDragFrame();
    static const CursorImage dragWideFrame = MakeDragWideFrame();
    static const CursorImage noDrop = MakeNoDrop();
    static const CursorImage none;
    switch (cursor)
    {
    case Cursors::DragFrame:
        return dragFrame;
    case Cursors::DragWideFrame:
        return dragWideFrame;
    case Cursors::NoDrop:
        return noDrop;
    default:
        return none;
    }
}

} // namespace Platform::Windowing
