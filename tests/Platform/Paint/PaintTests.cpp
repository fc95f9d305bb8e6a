/*
 * Text is drawn onto a white bitmap in memory and judged by the box of pixels that stop being
 * white, so no reference images are needed. Expected positions come from MeasureText on the same
 * font, with a few pixels of tolerance because ink rarely fills the measured box. The wrapping
 * test also compares the rectangle DrawText calculates with MeasureWrappedText. Fills, frames,
 * blending, clipping and font choice are checked directly, through single pixels or font
 * properties.
 */
#include "Platform/Paint/Paint.h"

#include <gtest/gtest.h>

using namespace Platform::Paint;

namespace
{
// Bounding box of the pixels that are not white: where the text left ink.
Rect InkOf(const Bitmap& bitmap)
{
    // Starts inside out so that the first inked pixel sets all four edges. A blank bitmap keeps
    // this value, so a right edge of 0 means nothing was drawn.
    Rect ink{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if ((bitmap.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
            {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                // Right and bottom are exclusive: a single inked pixel at x = 5 gives left 5 and
                // right 6, a width of 1.
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

Rect Draw(const std::string& text, Rect rect, unsigned flags, int width = 300, int height = 120)
{
    Bitmap bitmap(width, height);
    Canvas canvas(bitmap);
    // InkOf counts everything that is not white, so the whole bitmap has to be white before the
    // text goes on.
    canvas.FillRect(Rect{0, 0, width, height}, 0xFFFFFF);
    canvas.DrawText(text, rect, flags);
    return InkOf(bitmap);
}
} // namespace

TEST(PaintTests, SingleLineAlignmentPlacesTheMeasuredTextInTheRectangle)
{
    const std::string text = "Label text";
    Size size = MeasureText(Font::MessageFont(), text);
    // A measured size near zero would let the position checks below pass with hardly any text, so
    // the test stops here.
    ASSERT_GT(size.width, 30);
    ASSERT_GT(size.height, 10);
    const Rect box{20, 10, 260, 110};
    struct Case
    {
        unsigned flags;
        int expectedLeft; // where the text's measured box starts
        int expectedTop;
    };
    // The box is 240 wide and 100 high. Text measuring 60 by 16 would start at x = 20 + (240 - 60)
    // / 2 = 110 when centered, at 260 - 60 = 200 when right-aligned, and at y = 10 + (100 - 16) /
    // 2 = 52 when vertically centered.
    const Case cases[] = {
        {TextFlags::SingleLine, box.left, box.top},
        {TextFlags::SingleLine | TextFlags::Center, box.left + (box.Width() - size.width) / 2, box.top},
        {TextFlags::SingleLine | TextFlags::Right, box.right - size.width, box.top},
        {TextFlags::SingleLine | TextFlags::VerticalCenter, box.left, box.top + (box.Height() - size.height) / 2},
        {TextFlags::SingleLine | TextFlags::Bottom | TextFlags::Right, box.right - size.width,
         box.bottom - size.height},
    };
    for (const Case& c : cases)
    {
        Rect ink = Draw(text, box, c.flags);
        SCOPED_TRACE(c.flags);
        // The ink lies inside the measured box at the expected place (glyph bearings leave a pixel or two).
        EXPECT_GE(ink.left, c.expectedLeft);
        EXPECT_LE(ink.left, c.expectedLeft + 3);
        EXPECT_LE(ink.right, c.expectedLeft + size.width + 1);
        EXPECT_GE(ink.right, c.expectedLeft + size.width - 3);
        EXPECT_GE(ink.top, c.expectedTop);
        EXPECT_LE(ink.bottom, c.expectedTop + size.height);
        EXPECT_GT(ink.bottom - ink.top, size.height / 2);
    }
}

TEST(PaintTests, WordBreakWrapsAndCalculateRectMeasuresWithoutDrawing)
{
    const std::string text = "one two three four five six";
    auto font = Font::MessageFont();
    Size single = MeasureText(font, text);
    // Just over half the single-line width forces a break. Uneven word lengths may push the text
    // to a third line, hence the range of two to three line heights below.
    int width = single.width / 2 + 5;

    // Starts with no height; the call writes the calculated extent back into this rectangle, and
    // its return value must equal that height.
    Rect measured{10, 10, 10 + width, 10};
    Bitmap bitmap(300, 120);
    Canvas canvas(bitmap);
    canvas.FillRect(Rect{0, 0, 300, 120}, 0xFFFFFF);
    int height = canvas.DrawText(text, measured, TextFlags::WordBreak | TextFlags::CalculateRect | TextFlags::NoPrefix);
    EXPECT_EQ(InkOf(bitmap).right, 0) << "calculating draws nothing";
    EXPECT_GE(height, 2 * font->LineHeight() - 2);
    EXPECT_LE(height, 3 * font->LineHeight() + 2);
    EXPECT_EQ(measured.bottom - measured.top, height);
    EXPECT_LE(measured.right - measured.left, width);
    EXPECT_EQ(MeasureWrappedText(font, text, width), (Size{measured.Width(), measured.Height()}));

    Rect ink = Draw(text, Rect{10, 10, 10 + width, 110}, TextFlags::WordBreak);
    EXPECT_LE(ink.right, 10 + width);
    EXPECT_GT(ink.bottom - ink.top, font->LineHeight());
    // Without word break the same text stays on one line and is clipped at the rectangle.
    Rect oneLine = Draw(text, Rect{10, 10, 10 + width, 110}, TextFlags::SingleLine);
    EXPECT_LE(oneLine.bottom - oneLine.top, font->LineHeight());
    EXPECT_LE(oneLine.right, 10 + width);
}

TEST(PaintTests, WordEllipsisCutsAtAWordAndPrefixesAreShownOnlyWithoutNoPrefix)
{
    auto font = Font::MessageFont();
    const std::string text = "alpha beta gamma delta";
    // Room for the shortened text plus 4 pixels, too little for the next word, so the cut has to
    // fall after "beta".
    int width = MeasureText(font, "alpha beta...").width + 4;
    Rect ink = Draw(text, Rect{0, 0, width, 30}, TextFlags::SingleLine | TextFlags::WordEllipsis);
    int expected = MeasureText(font, "alpha beta...").width;
    EXPECT_NEAR(ink.right - ink.left, expected, 3);

    // Ellipsis is not used when the text fits.
    int full = MeasureText(font, text).width;
    Rect whole = Draw(text, Rect{0, 0, full + 10, 30}, TextFlags::SingleLine | TextFlags::WordEllipsis);
    EXPECT_NEAR(whole.right - whole.left, full, 3);

    int plain = MeasureText(font, "File").width;
    int withAmpersand = MeasureText(font, "&File").width;
    // MeasureText counts the ampersand as an ordinary character. If the two widths were nearly
    // equal, the checks below could not tell whether it was drawn.
    ASSERT_GT(withAmpersand, plain + 3);
    Rect prefixed = Draw("&File", Rect{0, 0, 200, 30}, TextFlags::SingleLine);
    Rect unprefixed = Draw("&File", Rect{0, 0, 200, 30}, TextFlags::SingleLine | TextFlags::NoPrefix);
    EXPECT_NEAR(prefixed.right - prefixed.left, plain, 3);
    EXPECT_NEAR(unprefixed.right - unprefixed.left, withAmpersand, 3);
}

TEST(PaintTests, FillsFramesAndAlphaBlendCompose)
{
    Bitmap bitmap(20, 20);
    Canvas canvas(bitmap);
    canvas.FillRect(Rect{0, 0, 20, 20}, SystemColor::Window);
    // The frame's right and bottom edges are exclusive: its last pixel is (9, 9), while (10, 10)
    // and the interior keep the background.
    canvas.FrameRect(Rect{2, 2, 10, 10}, 0x123456);
    EXPECT_EQ(bitmap.GetPixel(2, 5) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(bitmap.GetPixel(9, 9) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(bitmap.GetPixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap.GetPixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);

    // Two premultiplied pixels: transparent and opaque red; stretched over 4 x 2.
    const std::uint32_t pixels[] = {0x00000000u, 0xFFFF0000u};
    // Each source pixel covers a 2 by 2 block, transparent at x 12 to 13 and red at 14 to 15. The
    // checks read opposite corners, away from the seam.
    canvas.AlphaBlend(pixels, 2, 1, false, Rect{12, 12, 16, 14});
    EXPECT_EQ(bitmap.GetPixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap.GetPixel(15, 13) & 0xFFFFFF, 0xFF0000u);

    // A copy ignores alpha.
    const std::uint32_t copy[] = {0x0000FF00u};
    canvas.StretchImage(copy, 1, 1, false, Rect{0, 15, 3, 18});
    EXPECT_EQ(bitmap.GetPixel(1, 16) & 0xFFFFFF, 0x00FF00u);

    // Clipping keeps drawing inside the canvas' region.
    Bitmap clipped(10, 10);
    {
        Canvas whole(clipped);
        whole.FillRect(Rect{0, 0, 10, 10}, 0xFFFFFF);
    }
    // The origin is bitmap pixel (2, 2) and the clip is 4 by 4 from there, so the oversized fill
    // may reach only pixels 2 to 5 on each axis.
    Canvas part(clipped, 2, 2, Rect{0, 0, 4, 4});
    part.FillRect(Rect{-5, -5, 20, 20}, 0x000000);
    EXPECT_EQ(clipped.GetPixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(clipped.GetPixel(2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(clipped.GetPixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(clipped.GetPixel(6, 6) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PaintTests, FontsArePinnedToInstalledFaces)
{
    auto message = Font::MessageFont();
    EXPECT_EQ(message->Family(), "DejaVu Sans");
    EXPECT_EQ(Font::Create("Verdana", -12, 400)->Family(), "DejaVu Sans");
    EXPECT_NE(Font::Create("Arial", -12, 400)->Family().find("Liberation Sans"), std::string::npos);
    auto cell = Font::Create("Verdana", 20, 400);
    // A positive height asks for the whole line height, here 20 within a pixel.
    EXPECT_NEAR(cell->LineHeight(), 20, 1);
    auto bold = Font::Create("Verdana", -12, 700);
    // Compares against the message font rather than a regular Verdana of the same height, so it
    // relies on the message font not being much larger.
    EXPECT_GT(MeasureText(bold, "Wide words").width, MeasureText(message, "Wide words").width);
}
