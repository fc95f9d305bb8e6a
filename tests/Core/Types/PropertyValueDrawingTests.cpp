/*
 * Checks how property values measure and draw themselves in a cell. Measuring is compared with the
 * paint context's own text width, while drawing goes to a white bitmap whose pixels are then read
 * back. The context carries the DPI for the first and the canvas for the second, so a drawing test
 * must set its device context before calling DrawValue.
 */
#include "Core/Types/AlternativesProperty.h"
#include "Core/Types/ColorProperty.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Expression.h"
#include "Core/Types/ExpressionProperty.h"
#include "Core/Types/IntProperty.h"
#include "Core/Types/StringProperty.h"
#include "Core/Windows/PaintContext.h"
#include "UnitSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core::Types;
using Core::Windows::PaintContext;
using Platform::Paint::Bitmap;
using Platform::Paint::Canvas;

namespace
{
// All four edges belong to the cell: right 99 means that column 99 is still inside. The paint
// rectangles used for filling and counting end one past the last pixel instead, so the same area
// has 100 there.
Composite::Rectangle Cell(int left, int top, int right, int bottom)
{
    Composite::Rectangle cell;
    cell.Left = left;
    cell.Top = top;
    cell.Right = right;
    cell.Bottom = bottom;
    cell.Valid = true;
    return cell;
}

std::uint32_t At(const Bitmap& bitmap, int x, int y)
{
    // Drops the top eight bits, leaving red, green and blue to compare.
    return bitmap.GetPixel(x, y) & 0xFFFFFF;
}

// Pixels clearly tinted blue (text drawn in blue, smoothed into the white) inside and outside a rectangle.
struct Count
{
    int inside = 0;
    int outside = 0;
};
Count CountBlue(const Bitmap& bitmap, const Platform::Paint::Rect& area)
{
    Count count;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
        {
            std::uint32_t c = At(bitmap, x, y);
            int red = int(c >> 16), green = int((c >> 8) & 0xFF), blue = int(c & 0xFF);
            // Text of colour 0x0000C0 blended into white with coverage a has a blue lead of 192 *
            // a over red and green. Pixels thus count from roughly a third coverage on; fainter
            // edges count on neither side.
            if (blue - red > 60 && blue - green > 60)
                (area.Contains(x, y) ? count.inside : count.outside) += 1;
        }
    return count;
}
} // namespace

TEST(PropertyValueDrawingTests, EachKindMeasuresTheTextItShows)
{
    Showdeck::Tests::UnitSettings metric(false);
    PaintContext context;
    context.dpi = 96;
    AlternativesProperty choice(String(u"Mode"), 2, nullptr, false);
    choice.AddAlternative(String(u"Off"), 0);
    choice.AddAlternative(String(u"Strobe fast"), 2);
    // Holds 7 without having any alternative to match it, so there is no text to show and the
    // width must be 0.
    AlternativesProperty unset(String(u"Mode"), 7, nullptr, false);
    ExpressionProperty length(String(u"Height"), Expression::Length, 2.5f, 0, 0, nullptr);
    struct Case
    {
        const char* label;
        // Either this owns the property or the plain pointer below refers to a local of the test;
        // the loop takes the owned one first.
        std::unique_ptr<Property> owned;
        Property* property;
        String shown;
    };
    std::vector<Case> cases;
    cases.push_back({"text", std::make_unique<StringProperty>(String(u"Name"), String(u"Spot left"), nullptr), nullptr,
                     String(u"Spot left")});
    cases.push_back(
        {"empty text", std::make_unique<StringProperty>(String(u"Name"), String(u""), nullptr), nullptr, String()});
    // The highest byte is the first part of the address: C0, A8, 0A, 05 read 192, 168, 10, 5.
    cases.push_back({"address", std::make_unique<IPAddressProperty>(String(u"IP"), 0xC0A80A05, nullptr), nullptr,
                     String(u"192.168.10.5")});
    cases.push_back(
        {"integer", std::make_unique<IntProperty>(String(u"Count"), -42, 0, 0, nullptr), nullptr, String(u"-42")});
    cases.push_back({"expression", nullptr, &length, length.GetDisplayText()});
    cases.push_back({"alternative", nullptr, &choice, String(u"Strobe fast")});
    cases.push_back({"no alternative yet", nullptr, &unset, String()});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Property* property = c.owned ? c.owned.get() : c.property;
        int expected = c.shown.IsEmpty() ? 0 : context.MeasureText(c.shown).x;
        EXPECT_EQ(property->MeasureValue(context, 17), expected);
        if (!c.shown.IsEmpty())
        {
            // Keeps the comparison above from passing merely because both widths are zero.
            EXPECT_GT(expected, 10);
        }
    }
    EXPECT_NE(length.GetDisplayText().ToUtf8String().find('m'), std::string::npos) << "shown with its unit";
    ColorProperty colour(String(u"Colour"), Color(1, 2, 3));
    // The width of the swatch, not of a text: the drawing test below finds it in columns 11 to 60,
    // which are 50 pixels.
    EXPECT_EQ(colour.MeasureValue(context, 17), 50);
    // A larger DPI measures the same text wider.
    PaintContext large;
    large.dpi = 192;
    StringProperty text(String(u"Name"), String(u"Spot left"), nullptr);
    // Twice the DPI need not give exactly twice the width, so half as much again is enough: a text
    // 60 wide must grow beyond 90.
    EXPECT_GT(text.MeasureValue(large, 34), text.MeasureValue(context, 17) * 3 / 2);
}

TEST(PropertyValueDrawingTests, TextValuesStayInTheirCellCentredVertically)
{
    Bitmap bitmap(200, 40);
    Canvas canvas(bitmap);
    canvas.FillRect(Platform::Paint::Rect{0, 0, 200, 40}, 0xFFFFFF);
    canvas.SetTextColor(0x0000C0);
    PaintContext context;
    context.deviceContext = &canvas;
    StringProperty text(String(u"Name"), String(u"A very long note about the upstage truss"), nullptr);
    // Cell 20..99 x 5..34 (inclusive).
    text.DrawValue(context, Cell(20, 5, 99, 34), 30, false, false, false);
    Count count = CountBlue(bitmap, Platform::Paint::Rect{20, 5, 100, 35});
    EXPECT_GT(count.inside, 20) << "the text is drawn in the context's text colour";
    EXPECT_EQ(count.outside, 0) << "a long text ends in an ellipsis inside the cell";
    // Vertically centred: as many text rows above the middle as below, within a few.
    int top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (At(bitmap, x, y) != 0xFFFFFF)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The cell's middle is 19.5, so the ink's middle may lie from 16.5 to 22.5. With nothing
    // drawn, the starting values 40 and -1 would also give 19.5; the count of blue pixels above
    // rules that case out.
    EXPECT_NEAR((top + bottom) / 2.0, (5 + 34) / 2.0, 3.0);
}

TEST(PropertyValueDrawingTests, AColourIsASwatchFramedInBlack)
{
    Bitmap bitmap(120, 30);
    Canvas canvas(bitmap);
    canvas.FillRect(Platform::Paint::Rect{0, 0, 120, 30}, 0xFFFFFF);
    PaintContext context;
    context.deviceContext = &canvas;
    ColorProperty colour(String(u"Colour"), Color(0x20, 0x80, 0xE0));
    // Cell 10..100 x 4..23: the swatch covers 11..60 x 5..23.
    colour.DrawValue(context, Cell(10, 4, 100, 23), 20, true, true, false);
    // Two opposite corners of the frame. The white pixels checked further down lie one step beyond
    // each side, so the swatch can neither shift nor grow unnoticed.
    EXPECT_EQ(At(bitmap, 11, 5), 0x000000u);
    EXPECT_EQ(At(bitmap, 60, 23), 0x000000u);
    EXPECT_EQ(At(bitmap, 35, 14), 0x2080E0u) << "red, green and blue from their bytes";
    EXPECT_EQ(At(bitmap, 10, 14), 0xFFFFFFu);
    EXPECT_EQ(At(bitmap, 61, 14), 0xFFFFFFu);
    EXPECT_EQ(At(bitmap, 35, 4), 0xFFFFFFu);
    EXPECT_EQ(At(bitmap, 35, 24), 0xFFFFFFu);
}
