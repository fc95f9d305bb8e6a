#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Platform::Paint
{

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

// A native rectangle: right and bottom lie just outside it.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Intersect(const Rect& a, const Rect& b);
Rect Union(const Rect& a, const Rect& b);

struct Size
{
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The fixed palette of system colours every window and control paints with.
enum class SystemColor
{
    ButtonFace,
    ButtonShadow,
    ButtonHighlight,
    ButtonText,
    Window,
    WindowText,
    WindowFrame,
    AppWorkspace,
    Highlight,
    HighlightText,
    GrayText,
    Menu,
    MenuText,
    MenuHighlight,
    MenuBar,
    ActiveCaption,
    CaptionText,
    Desktop,
    Count
};
Rgb GetSystemColor(SystemColor color);

// The installed families a face name stands for, as a comma-separated list for fontconfig and pango: "Verdana",
// "Segoe UI", "Tahoma", unknown faces and the message font are DejaVu Sans, "Arial" is Liberation Sans (then
// DejaVu Sans), "Courier New" and "Consolas" DejaVu Sans Mono.
std::string PinnedFamily(const std::string& face);

// A font: face, height and weight. Faces are looked up through fontconfig; the faces the program names are
// pinned to installed ones ("Verdana", "Segoe UI", "Tahoma" and the message font to DejaVu Sans, "Arial" to
// Liberation Sans) so that text renders the same on every machine.
class Font
{
public:
    // Height < 0: character height (em size) in pixels; > 0: cell height (ascent + descent); 0: 12 pixels.
    static std::shared_ptr<const Font> Create(const std::string& face, int height, int weight);
    // The message font at 96 DPI (height -12, weight 400).
    static std::shared_ptr<const Font> MessageFont();

    const std::string& Face() const { return face; }
    const std::string& Family() const { return family; }
    int Height() const { return height; }
    int Weight() const { return weight; }
    // Size of the em square in pixels (fractional for cell heights).
    double EmPixels() const { return em; }
    // Ascent, descent and line height in whole pixels.
    int Ascent() const { return ascent; }
    int Descent() const { return descent; }
    int LineHeight() const { return ascent + descent; }

private:
    Font() = default;
    std::string face;
    std::string family;
    int height = 0;
    int weight = 400;
    double em = 12;
    int ascent = 0;
    int descent = 0;
};
using FontHandle = std::shared_ptr<const Font>;

// Text drawing flags.
namespace TextFlags
{
constexpr unsigned Top = 0x0;
constexpr unsigned Left = 0x0;
constexpr unsigned Center = 0x1;
constexpr unsigned Right = 0x2;
constexpr unsigned VerticalCenter = 0x4;
constexpr unsigned Bottom = 0x8;
constexpr unsigned WordBreak = 0x10;
constexpr unsigned SingleLine = 0x20;
constexpr unsigned NoClip = 0x100;
constexpr unsigned CalculateRect = 0x400;
constexpr unsigned NoPrefix = 0x800;
constexpr unsigned EndEllipsis = 0x8000;
constexpr unsigned WordEllipsis = 0x40000;
} // namespace TextFlags

// A 32-bit pixel image (blue, green, red, alpha in memory, premultiplied, rows top-down) that canvases draw into.
class Bitmap
{
public:
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool IsValid() const { return surface != nullptr; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Pixel as 0xAARRGGBB; 0 outside.
    std::uint32_t GetPixel(int x, int y) const;
    // Copies the pixels out, row by row, tightly packed.
    std::vector<std::uint32_t> Pixels() const;
    cairo_surface_t* Surface() const { return surface; }

private:
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
};

// A drawing context over a bitmap: coordinates are relative to an origin inside the bitmap and everything is
// clipped to a region of it. Text colour starts black, text is drawn without a background, the font is the
// message font.
class Canvas
{
public:
    // The whole bitmap, origin at its top-left corner.
    explicit Canvas(Bitmap& bitmap);
    // Origin at (originX, originY) of the bitmap; clip (in canvas coordinates) less the excluded rectangles.
    Canvas(Bitmap& bitmap, int originX, int originY, const Rect& clip, const std::vector<Rect>& excluded = {});
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Bitmap& GetBitmap() const { return bitmap; }
    Rect GetClip() const { return clip; }

    void FillRect(const Rect& rect, Rgb color);
    void FillRect(const Rect& rect, SystemColor color) { FillRect(rect, GetSystemColor(color)); }
    // One-pixel frame just inside the rectangle.
    void FrameRect(const Rect& rect, Rgb color);
    // One-pixel line from (x0, y0) to (x1, y1), the end point excluded.
    void Line(int x0, int y0, int x1, int y1, Rgb color);
    // Dotted frame that shows the keyboard focus: every other pixel inverted.
    void DrawFocusRect(const Rect& rect);

    void SelectFont(FontHandle font);
    FontHandle GetFont() const { return font; }
    void SetTextColor(Rgb color) { textColor = color; }
    Rgb GetTextColor() const { return textColor; }

    // Size of the text on one line in the selected font; 0 x 0 for empty text.
    Size MeasureText(const std::string& text) const;
    // Draws (or with CalculateRect measures, setting right and bottom) the text in the rectangle; returns the
    // height of the text.
    int DrawText(const std::string& text, Rect& rect, unsigned flags);

    // Stretches an image of width x height 32-bit pixels (blue, green, red, alpha; alpha ignored) over the
    // destination with halftone filtering.
    void StretchImage(const std::uint32_t* pixels, int width, int height, bool bottomUp, const Rect& destination);
    // Blends premultiplied pixels over the destination with per-pixel alpha, stretched to fit.
    void AlphaBlend(const std::uint32_t* premultiplied, int width, int height, bool bottomUp, const Rect& destination);
    // Copies a block of another bitmap here.
    void Blit(int x, int y, int width, int height, const Bitmap& source, int sourceX, int sourceY);

    cairo_t* Context() const { return cr; }
    // Keeps an object (the bitmap's owner) alive as long as the canvas.
    void KeepAlive(std::shared_ptr<void> owner) { keepAlive = std::move(owner); }

private:
    std::shared_ptr<void> keepAlive;
    Bitmap& bitmap;
    cairo_t* cr = nullptr;
    Rect clip;
    FontHandle font;
    Rgb textColor = 0x000000;
};

// Size of a text in a font without a canvas.
Size MeasureText(const FontHandle& font, const std::string& text);
// Size of a text broken into lines no wider than width.
Size MeasureWrappedText(const FontHandle& font, const std::string& text, int width);

// Writes a bitmap as a PNG file; false when it cannot be written.
bool WritePng(const Bitmap& bitmap, const std::string& path);

} // namespace Platform::Paint
