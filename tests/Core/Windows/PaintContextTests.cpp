/*
 * Draws into bitmaps in memory and judges the result by its pixels. Text tests compare the
 * bounding box of the ink with the measured size, with a few pixels of tolerance because letters
 * do not fill their line box. Image tests check single pixels, and font tests compare sizes and
 * weights.
 */
#include "Core/Windows/PaintContext.h"

#include "Core/Windows/Window.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

using namespace Core::Windows;
using namespace WindowTests;
using Core::Types::String;
using Core::Types::Composite::Rectangle;
using Platform::Paint::Bitmap;
using Platform::Paint::Canvas;

namespace
{
// Right and Bottom are the last column and row inside the box, so 10 to 209 is 200 wide.
Rectangle Box(int left, int top, int right, int bottom)
{
    Rectangle r;
    r.Left = left;
    r.Top = top;
    r.Right = right;
    r.Bottom = bottom;
    r.Valid = true;
    return r;
}

// Bounding box of non-white pixels.
Platform::Paint::Rect Ink(const Bitmap& bitmap)
{
    // Starts inside out so that the first inked pixel sets all four sides. Right and bottom are
    // one past the last ink, and a blank bitmap keeps right at 0, which the null text check relies
    // on.
    Platform::Paint::Rect ink{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (Rgb(bitmap, x, y) != 0xFFFFFF)
            {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

struct Drawn
{
    Platform::Paint::Rect ink;
};

// Each call starts on a fresh white bitmap. For both alignments 0 is left or top, 1 centre and 2
// right or bottom; wrapping 2 breaks lines and 0 keeps one line.
Drawn DrawText(const String& text, const Rectangle& box, int horizontal, int vertical, int wrapping)
{
    Bitmap bitmap(320, 200);
    Canvas canvas(bitmap);
    canvas.FillRect(Platform::Paint::Rect{0, 0, 320, 200}, 0xFFFFFF);
    PaintContext context;
    context.deviceContext = &canvas;
    context.DrawText(text, box, horizontal, vertical, wrapping);
    return Drawn{Ink(bitmap)};
}
} // namespace

TEST(PaintContextTests, ShortTextWithCentringAndWrappingIsOneCentredLine)
{
    // No device context is assigned here: measuring works without a canvas.
    PaintContext measure;
    const String text(u"Short");
    auto size = measure.MeasureText(text);
    ASSERT_GT(size.x, 0);
    Rectangle box = Box(10, 10, 209, 109); // 200 x 100
    Drawn drawn = DrawText(text, box, 1, 1, 2);
    int inkMiddleX = (drawn.ink.left + drawn.ink.right) / 2;
    int inkMiddleY = (drawn.ink.top + drawn.ink.bottom) / 2;
    EXPECT_NEAR(inkMiddleX, 10 + 100, 3);
    EXPECT_NEAR(inkMiddleY, 10 + 50, 4);
    EXPECT_LE(drawn.ink.bottom - drawn.ink.top, size.y);
}

TEST(PaintContextTests, LongTextWithCentringAndWrappingIsCentredByItsMeasuredHeight)
{
    const String text(u"several words that need more than one line to fit");
    PaintContext measure;
    auto single = measure.MeasureText(text);
    // Half the width of the single line forces at least one break.
    Rectangle box = Box(10, 10, 10 + single.x / 2, 179);
    auto wrapped = PaintContext::MeasureWrappedText(text, measure.GetFont(), box.GetWidth());
    ASSERT_GT(wrapped.y, single.y) << "the text needs several lines";
    ASSERT_LE(wrapped.x, box.GetWidth());
    Drawn drawn = DrawText(text, box, 0, 1, 2);
    EXPECT_GT(drawn.ink.bottom - drawn.ink.top, single.y);
    EXPECT_LE(drawn.ink.right, box.Right + 1);
    // The block sits in the middle of the rectangle's height.
    int top = box.Top + (box.Bottom - wrapped.y - box.Top + 1) / 2;
    // With a wrapped height of 40, the box from 10 to 179 leaves 130 free rows, so top is 10 + 65
    // = 75 and the block ends at 115.
    EXPECT_GE(drawn.ink.top, top);
    EXPECT_LE(drawn.ink.top, top + 4);
    EXPECT_LE(drawn.ink.bottom, top + wrapped.y);
    EXPECT_GE(drawn.ink.bottom, top + wrapped.y - 6);

    // Without wrapping the same text stays on one line inside the rectangle, cut with an ellipsis.
    Drawn oneLine = DrawText(text, box, 0, 0, 0);
    EXPECT_LE(oneLine.ink.bottom - oneLine.ink.top, single.y);
    EXPECT_LE(oneLine.ink.right, box.Right + 1);
    // Ink past the middle shows that the text was shortened to fit and not dropped.
    EXPECT_GT(oneLine.ink.right, box.Left + box.GetWidth() / 2);

    // A null text draws nothing; right and bottom alignment follow the flags.
    EXPECT_EQ(DrawText(String(), box, 0, 0, 0).ink.right, 0);
    Drawn corner = DrawText(String(u"Corner"), Box(10, 10, 209, 109), 2, 2, 0);
    // The last column of the box is 209 and the ink's right side is exclusive, hence 210.
    EXPECT_NEAR(corner.ink.right, 210, 3);
    EXPECT_LE(corner.ink.bottom, 110);
    EXPECT_GE(corner.ink.bottom, 110 - 6);
}

TEST(PaintContextTests, ImagesAreCopiedOrBlendedByTheirAlpha)
{
    Bitmap bitmap(8, 4);
    Canvas canvas(bitmap);
    canvas.FillRect(Platform::Paint::Rect{0, 0, 8, 4}, 0x808080);
    PaintContext context;
    context.deviceContext = &canvas;
    // Blue, green, red, alpha in memory: transparent white, opaque red, half-transparent blue.
    const std::uint32_t pixels[] = {0x00FFFFFFu, 0xFFFF0000u, 0x800000FFu, 0xFFFF0000u};
    // The inclusive box is 4 by 1 pixels, the size of the image, so nothing is scaled.
    context.DrawImage(pixels, true, 4, 1, Box(0, 0, 3, 0));
    EXPECT_EQ(Rgb(bitmap, 0, 0), 0x808080u) << "a transparent pixel leaves the destination";
    EXPECT_EQ(Rgb(bitmap, 1, 0), 0xFF0000u) << "an opaque one replaces it";
    std::uint32_t half = Rgb(bitmap, 2, 0);
    // Alpha 0x80 is about one half: red and green fall from 0x80 to 0x40, and blue is half of 0x80
    // plus half of 0xFF, about 0xBF. The tolerance allows for rounding.
    EXPECT_TRUE(Near(half, 0x4040BF, 3)) << std::hex << half;

    // Without alpha the pixels are copied, stretched; bottom-up rows come last first.
    const std::uint32_t rows[] = {0xFF00FF00u, 0xFF0000FFu}; // row 0 green, row 1 blue
    context.rowsBottomUp = true;
    // Two source rows fill four target rows. Read bottom-up, the green first row lands at the
    // bottom and the blue one on top.
    context.DrawImage(rows, false, 1, 2, Box(4, 0, 7, 3));
    EXPECT_EQ(Rgb(bitmap, 5, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(bitmap, 5, 3), 0x00FF00u);
    // Null pixels draw nothing, so the grey from the start is still there.
    context.DrawImage(nullptr, false, 1, 1, Box(0, 0, 7, 3));
    EXPECT_EQ(Rgb(bitmap, 0, 0), 0x808080u);
}

TEST(PaintContextTests, FontsFollowTheDpiAndStyle)
{
    auto base = Window::DpiFont::BaseFont();
    auto at144 = Window::DpiFont::Get(144, 0);
    // 144 DPI is one and a half times 96.
    EXPECT_EQ(at144->Height(), base->Height() * 3 / 2);
    EXPECT_EQ(Window::DpiFont::Get(144, 0), at144) << "fonts are made once per DPI and kind";
    EXPECT_EQ(Window::DpiFont::Get(144, 1)->Weight(), 700);
    EXPECT_EQ(Window::DpiFont::Get(96, 0)->Weight(), 400);
    PaintContext bold;
    bold.fontStyle = 1;
    PaintContext normal;
    // Style 1 has to reach the measuring too, or bold text would be laid out too narrow.
    EXPECT_GT(bold.MeasureText(String(u"Weighty words")).x, normal.MeasureText(String(u"Weighty words")).x);
    EXPECT_EQ(normal.MeasureText(String()), (Core::Types::Composite::Vector2i{0, 0}));
}
