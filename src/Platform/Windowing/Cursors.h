#pragma once

#include <cstdint>
#include <vector>

namespace Platform::Windowing
{

// Cursor numbers. The standard shapes are those every desktop has (SetCursor takes them and the X11 backend maps
// them to X cursor shapes); the program's own cursors have images drawn here.
namespace Cursors
{
constexpr int Arrow = 32512;
constexpr int IBeam = 32513;
constexpr int Wait = 32514;
constexpr int Cross = 32515;
// The program's own: an arrow with a dashed frame (a drop is accepted), an arrow with a wider frame of three
// dashed cells (the other accepted kind of drop), and a no-entry sign (a drop is not accepted here).
constexpr int DragFrame = 124;
constexpr int DragWideFrame = 125;
constexpr int NoDrop = 126;
} // namespace Cursors

// The picture of a cursor: width x height pixels, row by row from the top, each 0xAARRGGBB with alpha either 0
// (transparent) or 255 (opaque), so straight and premultiplied values are the same. The hot spot is the pixel
// that points.
struct CursorImage
{
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels;

    bool IsValid() const { return width > 0 && height > 0; }
    // 0 outside the image.
    std::uint32_t PixelAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The image of one of the program's own cursors (32 x 32); an empty image for every other number, standard shapes
// included. The images are made once and can be asked for from any thread.
const CursorImage& GetCursorImage(int cursor);

} // namespace Platform::Windowing
