/*
 * Draws and measures text with PrimitiveFont and checks the outcome from outside, mostly by
 * turning the triangles in a PrimitiveBuffer back into glyph rectangles and characters. The
 * helpers form a chain: Quads pairs triangles into rectangles, CharacterOf looks a rectangle's
 * strip column up in the font's allocation table, and Characters joins the results into a string.
 * Expected positions come from glyph advances, and expected pixels come from a separate FreeType
 * rendering. Most cases are table-driven, with a local Row struct listing inputs and outcomes.
 * Drawing can add glyphs to a font, so tests that count allocations depend on the order of their
 * calls.
 */
#include "UI/Support/Primitives/PrimitiveFont.h"

#include "Core/Imaging/Image.h"
#include "Platform/Paint/GlyphRasterizer.h"
#include "Platform/Paint/Paint.h"
#include "Support/EmptyFontconfig.h"
#include "Support/TemporaryFolder.h"
#include "UI/Support/Primitives/PrimitiveFontTextMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using UI::Support::PrimitiveBuffer;
using UI::Support::PrimitiveFont;
using State = PrimitiveBuffer::State;

String Text(const char16_t* text)
{
    return String(text);
}

// Creates the font under test. The result can be null when no face is found, so callers assert it
// before use. With snap set, centred and right-aligned text is placed on whole pixels.
Ref<PrimitiveFont> Verdana(std::uint32_t pixelHeight, bool bold = false, bool snap = false)
{
    return PrimitiveFont::Create(Text(u"Verdana"), pixelHeight, bold, snap);
}

float Advance(PrimitiveFont& font, char16_t character)
{
    const PrimitiveFont::CharacterAllocation* allocation = font.FindAllocation(character);
    // A missing glyph gives NaN instead of 0, because a comparison with NaN fails, whereas 0 could
    // pass for a real, empty advance.
    return allocation ? float(allocation->Advance) : std::numeric_limits<float>::quiet_NaN();
}

// One drawn glyph: the rectangle of its two triangles and the strip columns it shows.
struct Quad
{
    Vector3f first; // the glyph cell's top left, in font space, where it lands
    Vector3f last;  // the cell's bottom right
    // Strip coordinates: u0 and v0 belong to the corner in first, u1 and v1 to the one in last.
    float u0, v0, u1, v1;
    // Not owned, and compared by address only. It stays null when no draw call covers the quad.
    const Core::Imaging::Image* texture;
};

// Relies on each glyph being two consecutive triangles: vertex 0 of the first is the top left
// corner and vertex 1 of the second the bottom right. Positions come out with the model transform
// already applied. An odd triangle at the end would be ignored.
std::vector<Quad> Quads(const PrimitiveBuffer& buffer)
{
    std::vector<Quad> quads;
    const auto& triangles = buffer.GetTriangles();
    for (std::uint32_t i = 0; i + 1 < triangles.Count(); i += 2)
    {
        const auto& a = triangles[i].Vertices;
        const auto& b = triangles[i + 1].Vertices;
        const Core::Imaging::Image* texture = nullptr;
        // A draw call covers the triangles from First up to, but not including, First + Count.
        // With First 4 and Count 2 it supplies the texture for triangles 4 and 5, which is one
        // quad.
        for (const auto& call : buffer.GetTriangleDrawCalls())
            if (i >= call.First && i < call.First + call.Count)
                texture = call.Texture;
        quads.push_back({a[0].Position, b[1].Position, a[0].U, a[0].V, b[1].U, b[1].V, texture});
    }
    return quads;
}

// The character a quad shows, by the strip columns it starts at.
char16_t CharacterOf(const PrimitiveFont& font, const Quad& quad)
{
    // The strip has to match as well as the column, since every strip has a glyph at U 0. One
    // column is 1/2048, about 0.0005, so a tolerance of 1e-7 absorbs rounding without reaching a
    // neighbouring glyph.
    for (const auto& allocation : font.GetAllocations())
        if (allocation.Image.Get() == quad.texture && std::fabs(allocation.U - quad.u0) < 1e-7f)
            return char16_t(allocation.Character);
    // Zero marks a quad that matches no allocation. It ends up in the string built by Characters
    // and makes the comparison there fail.
    return 0;
}

std::u16string Characters(const PrimitiveFont& font, const PrimitiveBuffer& buffer)
{
    std::u16string text;
    for (const Quad& quad : Quads(buffer))
        text += CharacterOf(font, quad);
    return text;
}

// Converts to UTF-8 so that results can be compared with ordinary string literals.
std::string Narrow(const std::u16string& text)
{
    return String(text.c_str()).ToUtf8String();
}

// The 85 characters a new font already holds, in the order of its allocation table. Tests take
// characters from outside this set, such as '[' and '~', when they need a glyph that has not been
// rendered yet.
const std::u16string Preallocated =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !\"#$%&'()*+,-./:;<=>?@";

TEST(PrimitiveFontTests, TheCellIsThePowerOfTwoAtOrAboveThePixelHeight)
{
    struct Row
    {
        std::uint32_t pixelHeight;
        std::uint32_t cellHeight;
    };
    // Exact powers of two stay as they are (16 gives 16), and one pixel more moves to the next (17
    // gives 32). Height 0 still gets a cell of 1, while GetPixelHeight keeps reporting the
    // requested value.
    for (const Row& row : {Row{26, 32}, Row{128, 128}, Row{13, 16}, Row{16, 16}, Row{17, 32}, Row{1, 1}, Row{0, 1}})
    {
        Ref<PrimitiveFont> font = Verdana(row.pixelHeight);
        ASSERT_TRUE(font) << row.pixelHeight;
        EXPECT_EQ(font->GetCellHeight(), row.cellHeight) << row.pixelHeight;
        EXPECT_EQ(font->GetPixelHeight(), row.pixelHeight);
        // Height 0 is left out because such a font holds no glyphs, so nothing is expected of its
        // rasterizer or cell width.
        if (row.pixelHeight > 0)
        {
            ASSERT_TRUE(font->GetRasterizer());
            EXPECT_EQ(font->GetCellWidth(), font->GetRasterizer()->MaxAdvance());
            EXPECT_GT(font->GetCellWidth(), 0u);
        }
    }
}

TEST(PrimitiveFontTests, CommonCharactersAreRenderedAtCreationAndOthersOnFirstDraw)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    std::u16string order;
    for (const auto& allocation : font->GetAllocations())
        order += char16_t(allocation.Character);
    EXPECT_EQ(Narrow(order), Narrow(Preallocated));
    EXPECT_EQ(font->FindAllocation(u'['), nullptr);

    // Measuring renders nothing.
    const float measured = font->MeasureText(Text(u"[~"), 1);
    EXPECT_EQ(font->GetAllocations().Count(), Preallocated.size());
    EXPECT_EQ(font->FindAllocation(u'['), nullptr);

    PrimitiveBuffer buffer(false);
    // '[' appears twice but may add a single allocation, and 'a' adds none because it was rendered
    // at creation.
    font->DrawText(buffer, State(), Text(u"[a["), {0, 0}, 1);
    ASSERT_EQ(font->GetAllocations().Count(), Preallocated.size() + 1);
    const PrimitiveFont::CharacterAllocation* bracket = font->FindAllocation(u'[');
    ASSERT_NE(bracket, nullptr);
    // New glyphs go to the end of the table, so allocation order is also rendering order. The
    // strip tests below depend on this.
    EXPECT_EQ(bracket, &font->GetAllocations()[font->GetAllocations().Count() - 1]);
    EXPECT_GT(bracket->Advance, 0u);
    EXPECT_EQ(Narrow(Characters(*font, buffer)), "[a[");
    // '[' is already in a strip by now, so '~' alone raises the count, to two above the initial
    // set.
    font->DrawText(buffer, State(), Text(u"~["), {0, 0}, 1);
    EXPECT_EQ(font->GetAllocations().Count(), Preallocated.size() + 2);
    EXPECT_FLOAT_EQ(font->MeasureText(Text(u"[~"), 1), measured);
}

// Glyphs follow each other in a strip with their advance plus four columns; a strip with fewer than CellWidth
// columns left gets a successor whose first glyph starts at U 0.
TEST(PrimitiveFontTests, GlyphsFillStripsAndOpenANewOneWhenFull)
{
    Ref<PrimitiveFont> font = Verdana(128);
    ASSERT_TRUE(font);
    // Enough characters of their own for several strips.
    PrimitiveBuffer buffer(false);
    std::u16string more;
    // U+00C0 to U+00FF gives 64 further characters on top of the initial 85, which at 128 pixels
    // is enough to fill several strips.
    for (char16_t c = 0xC0; c < 0x100; ++c)
        more += c;
    font->DrawText(buffer, State(), String(more.c_str()), {0, 0}, 1);
    const auto& allocations = font->GetAllocations();
    ASSERT_GE(font->GetAllocators().Count(), 4u);
    std::uint32_t strips = 1;
    EXPECT_EQ(allocations[0].U, 0.0f);
    for (std::uint32_t i = 1; i < allocations.Count(); ++i)
    {
        const auto& previous = allocations[i - 1];
        const auto& current = allocations[i];
        ASSERT_TRUE(current.Image);
        EXPECT_FLOAT_EQ(current.UWidth, current.Advance / 2048.0f);
        // The column where the next glyph would start. A glyph at column 0 with an advance of 80
        // puts its successor at column 84. U is a multiple of 1/2048, a power of two, so
        // multiplying back gives the exact column.
        const double next = previous.U * 2048.0 + previous.Advance + 4;
        if (current.Image != previous.Image)
        {
            ++strips;
            EXPECT_EQ(current.U, 0.0f) << i;
            // A strip may be left only when a full cell no longer fits. With a CellWidth of 150, a
            // glyph may still start at column 1898, while 1899 forces a new strip.
            EXPECT_GT(next, 2048.0 - font->GetCellWidth()) << "strip left early at " << i;
        }
        else
        {
            EXPECT_DOUBLE_EQ(current.U * 2048.0, next) << i;
            EXPECT_LE(current.U * 2048.0 + font->GetCellWidth(), 2048.0) << i;
        }
    }
    // Strips were counted by changes of image between neighbouring allocations. Equality with the
    // allocator count shows that no strip is empty and none is returned to after a later one was
    // opened.
    EXPECT_EQ(strips, font->GetAllocators().Count());
    // Only the newest strip receives glyphs, and every strip is StripWidth x CellHeight.
    for (auto node = font->GetAllocators().Head(); node; node = node->Next())
    {
        EXPECT_EQ(node->Item()->Image->GetWidth(), 2048u);
        EXPECT_EQ(node->Item()->Image->GetHeight(), 128u);
    }
    EXPECT_EQ(allocations[allocations.Count() - 1].Image, font->GetAllocators().Tail()->Item()->Image);
}

// FreeType's own rendering of a character into a cell as the strip should hold it: white ink with alpha 255 on
// transparent black, the glyph's top left at the cell's top left with the baseline Ascent rows down, rows
// bottom-up.
std::vector<std::uint32_t> ReferenceCell(FT_Face face, std::uint32_t character, std::uint32_t width,
                                         std::uint32_t height, int ascent)
{
    // Starts fully transparent, so a character that FreeType fails to load or render yields a
    // blank cell.
    std::vector<std::uint32_t> cell(std::size_t(width) * height, 0);
    if (FT_Load_Char(face, character, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return cell;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column)
        {
            const int x = face->glyph->bitmap_left + int(column);
            // Converts FreeType's baseline-relative top into a row counted from the cell's top.
            // With ascent 26 and bitmap_top 19, the glyph's first row is y = 7, which in a cell 32
            // high is stored in row 32 - 1 - 7 = 24.
            const int y = ascent - face->glyph->bitmap_top + int(row);
            // Mono bitmaps pack eight pixels into a byte with the leftmost in the highest bit, and
            // pitch is the number of bytes per row. Column 10 is therefore bit 0x20 of the row's
            // second byte.
            const bool ink = bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8));
            // Ink outside the cell is dropped, for example where a glyph reaches left of its
            // origin and x is negative.
            if (ink && x >= 0 && x < int(width) && y >= 0 && y < int(height))
                cell[std::size_t(height - 1 - y) * width + x] = 0xFFFFFFFFu;
        }
    return cell;
}

// Rebuilds each strip from glyphs that FreeType renders one at a time and compares it with the
// font's strip pixel by pixel. A regular and a bold face at different sizes are covered.
TEST(PrimitiveFontTests, GlyphStripsHoldEachGlyphAsFreeTypeRendersItAlone)
{
    struct Row
    {
        std::uint32_t pixelHeight;
        bool bold;
        const char* name;
    };
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const Row& row : {Row{26, false, "glyph-strip-verdana-26"}, Row{128, true, "glyph-strip-verdana-128-bold"}})
    {
        SCOPED_TRACE(row.name);
        Ref<PrimitiveFont> font = Verdana(row.pixelHeight, row.bold);
        ASSERT_TRUE(font);
        PrimitiveBuffer buffer(false);
        // Adds glyphs that are rendered on first draw, including accented letters and U+4E00,
        // which the face lacks, so both ways into a strip are compared.
        font->DrawText(buffer, State(), Text(u"[]{}~|\\_^`\u00E9\u00DF\u4E00"), {0, 0}, 1);
        const Platform::Paint::GlyphRasterizer* rasterizer = font->GetRasterizer();
        ASSERT_TRUE(rasterizer);

        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face face = nullptr;
        // Opens the very file and face index the rasterizer chose, so a substituted typeface does
        // not cause differences. The size likewise comes from the rasterizer's em size, not from
        // the requested pixel height.
        ASSERT_EQ(FT_New_Face(library, rasterizer->File().c_str(), rasterizer->FaceIndex(), &face), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, rasterizer->EmPixels()), 0);

        const std::uint32_t width = font->GetCellWidth();
        const std::uint32_t height = font->GetCellHeight();
        int index = 0;
        for (auto node = font->GetAllocators().Head(); node; node = node->Next(), ++index)
        {
            const Core::Imaging::Image* strip = node->Item()->Image.Get();
            // What the strip should hold: each of its glyphs' cells pasted in order at its column.
            std::vector<std::uint32_t> expected(std::size_t(2048) * height, 0);
            int glyphs = 0;
            // Allocation order matters here. A cell is CellWidth wide but the next glyph starts
            // after the advance plus four columns, so later cells overwrite the right part of
            // earlier ones. With an advance of 10 and a cell of 30, the first covers columns 0 to
            // 29 and the next replaces everything from column 14 on.
            for (const auto& allocation : font->GetAllocations())
            {
                if (allocation.Image.Get() != strip)
                    continue;
                ++glyphs;
                const std::uint32_t column = std::uint32_t(std::lround(allocation.U * 2048));
                const auto cell = ReferenceCell(face, allocation.Character, width, height, int(rasterizer->Ascent()));
                // Writing column + x stays within the row because a glyph starts only where a
                // whole cell still fits before column 2048.
                for (std::uint32_t y = 0; y < height; ++y)
                    for (std::uint32_t x = 0; x < width; ++x)
                        expected[std::size_t(y) * 2048 + column + x] = cell[std::size_t(y) * width + x];
            }
            ASSERT_GT(glyphs, 0);

            const std::string name = std::string(row.name) + "-" + std::to_string(index) + ".png";
            ASSERT_TRUE(strip->Save(String::FromUtf8(folder / name)));
            // Setting this variable to an existing folder keeps a copy of the strips for viewing.
            // The result of this extra save does not affect the test.
            if (const char* keep = std::getenv("SHOWDECK_KEEP_PICTURES"))
                strip->Save(String::FromUtf8(std::string(keep) + "/" + name));
            // The comparison uses the picture read back from disk, so it covers saving and loading
            // as well as the strip itself.
            Ref<Core::Imaging::Image> loaded(Core::Imaging::Image::Load(String::FromUtf8(folder / name), true, false));
            ASSERT_TRUE(loaded);
            ASSERT_EQ(loaded->GetWidth(), 2048u);
            ASSERT_EQ(loaded->GetHeight(), height);
            int differences = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                differences += loaded->GetPixels()[i] != expected[i];
            EXPECT_EQ(differences, 0) << name;
            // Guards against a comparison of two blank strips, which would show no differences.
            // The strip must average more than four inked pixels per glyph, which leaves room for
            // the blank, which has none.
            int ink = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                ink += expected[i] != 0;
            EXPECT_GT(ink, glyphs * 4) << name;
        }
        // The face goes first because it belongs to the library.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}

// Compares single characters with the text measurement used for windows, so that layouts based on
// either one agree. The four brackets and tilde added to the set have no strip entry and are
// measured from the face.
TEST(PrimitiveFontTests, AdvancesAgreeWithTheWindowTextMeasureWithinAPixel)
{
    struct Row
    {
        std::uint32_t pixelHeight;
        bool bold;
    };
    for (const Row& row : {Row{16, false}, Row{26, false}, Row{26, true}, Row{128, false}})
    {
        Ref<PrimitiveFont> font = Verdana(row.pixelHeight, row.bold);
        ASSERT_TRUE(font);
        auto window = Platform::Paint::Font::Create("Verdana", int(row.pixelHeight), row.bold ? 700 : 400);
        for (char16_t c : Preallocated + u"[]{}~")
        {
            const int pango = Platform::Paint::MeasureText(window, String(c).ToUtf8String()).width;
            const float advance = font->MeasureText(String(c), 1);
            EXPECT_NEAR(advance, float(pango), 1.0f)
                << "'" << char(c) << "' at " << row.pixelHeight << (row.bold ? " bold" : "");
        }
    }
}

// The limit applies to scaled widths and is inclusive. If 'a' and 'b' advance 14 and 16, then at
// scale 0.5 a limit of 7 gives 7, 6.75 gives 0 and 15.1 gives 15. A limit of -1 means none,
// whereas 0 lets nothing through.
TEST(PrimitiveFontTests, MeasuringSumsScaledAdvancesUpToTheWidth)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    const float a = Advance(*font, 'a'), b = Advance(*font, 'b'), c = Advance(*font, 'c');
    struct Row
    {
        float maxWidth;
        float expected;
    };
    for (const Row& row : {Row{-1, (a + b + c) / 2}, Row{a / 2 - 0.25f, 0}, Row{0, 0}, Row{a / 2, a / 2},
                           Row{(a + b) / 2 + 0.1f, (a + b) / 2}, Row{1000, (a + b + c) / 2}})
        EXPECT_FLOAT_EQ(font->MeasureText(Text(u"abc"), 0.5f, row.maxWidth), row.expected) << row.maxWidth;
}

TEST(PrimitiveFontTests, TextIsARowOfGlyphCellsFromThePosition)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    State state;
    state.Color = Core::Types::Color(10, 20, 30, 40);
    state.Layer = 7;
    // A transform that differs from the identity shows that the text position is added to the
    // caller's translation: 1000 + 10 puts the first glyph at x = 1010.
    state.ModelTransform = Matrix4f::Translation(1000, 0, 0);
    PrimitiveBuffer buffer(false);
    font->DrawText(buffer, state, Text(u"Ab"), {10, 20}, 0.5f);
    // The caller's state is copied.
    EXPECT_EQ(state.ModelTransform, Matrix4f::Translation(1000, 0, 0));
    EXPECT_EQ(state.TextureTransform, Matrix4f());
    EXPECT_EQ(state.BlendMode, 0u);
    EXPECT_EQ(state.Texture, nullptr);

    const std::vector<Quad> quads = Quads(buffer);
    ASSERT_EQ(quads.size(), 2u);
    const auto* first = font->FindAllocation('A');
    const auto* second = font->FindAllocation('b');
    ASSERT_TRUE(first && second);
    // Quads are as high as the cell, 32 for a pixel height of 26, not as high as the font.
    const float height = 32 * 0.5f;
    EXPECT_FLOAT_EQ(quads[0].first.x, 1010);
    EXPECT_FLOAT_EQ(quads[0].first.y, 20);
    EXPECT_FLOAT_EQ(quads[0].last.x, 1010 + first->Advance * 0.5f);
    EXPECT_FLOAT_EQ(quads[0].last.y, 20 + height);
    EXPECT_FLOAT_EQ(quads[1].first.x, 1010 + first->Advance * 0.5f);
    EXPECT_FLOAT_EQ(quads[1].last.x, 1010 + (first->Advance + second->Advance) * 0.5f);
    // The glyph's columns of the strip, its top row (the strip's last, bottom-up) at the top.
    EXPECT_FLOAT_EQ(quads[0].u0, first->U);
    EXPECT_FLOAT_EQ(quads[0].u1, first->U + first->UWidth);
    EXPECT_FLOAT_EQ(quads[0].v0, 1);
    EXPECT_FLOAT_EQ(quads[0].v1, 0);
    EXPECT_EQ(quads[0].texture, first->Image.Get());

    // Glyphs of one strip share one call with the caller's colour and layer, blended.
    ASSERT_EQ(buffer.GetTriangleDrawCalls().Count(), 1u);
    const auto& call = buffer.GetTriangleDrawCalls()[0];
    // Two glyphs of two triangles each.
    EXPECT_EQ(call.Count, 4u);
    // The blend mode is set on the copy the font draws with, since the caller's state was found
    // unchanged above.
    EXPECT_EQ(call.BlendMode, 1u);
    EXPECT_EQ(call.Color, state.Color);
    EXPECT_EQ(call.Layer, 7u);
}

// Drawing has to stop at the same character as measuring. A limit of exactly a + b still draws
// "ab", and half of 'c' beyond that adds nothing.
TEST(PrimitiveFontTests, AWidthLimitStopsBeforeTheFirstCharacterThatWouldCrossIt)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    const float a = Advance(*font, 'a'), b = Advance(*font, 'b'), c = Advance(*font, 'c');
    struct Row
    {
        float maxWidth;
        const char* drawn;
    };
    for (const Row& row : {Row{-1, "abcd"}, Row{a + b + c / 2, "ab"}, Row{a + b, "ab"}, Row{a - 1, ""}, Row{0, ""}})
    {
        PrimitiveBuffer buffer(false);
        font->DrawText(buffer, State(), Text(u"abcd"), {0, 0}, 1, row.maxWidth);
        EXPECT_EQ(Narrow(Characters(*font, buffer)), row.drawn) << row.maxWidth;
    }
}

// Wrapping, as characters drawn with the line (0-based) each starts on and the x it starts at, in pen steps.
TEST(PrimitiveFontTests, WrappedTextBreaksAtBlanksAndAtCarriageReturnLineFeed)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    auto width = [&](const char16_t* text) { return font->MeasureText(Text(text), 1); };
    // Wide enough for either word, even with the blank in front of the second, yet narrower than
    // the whole text. The assertion below makes sure that a break is really forced.
    const float oneWord = std::max(width(u"abc"), width(u" def")) + 1;
    ASSERT_LT(oneWord, width(u"abc def"));
    struct Glyph
    {
        char16_t character;
        int line;
        const char16_t* before; // the text drawn before it on its line
    };
    struct Row
    {
        const char* name;
        const char16_t* text;
        float maxWidth;
        std::uint32_t maxLines;
        std::vector<Glyph> glyphs;
        const char16_t* widest; // the widest line MeasureWrappedText finds
        int lines;
        bool endsOnNewLine = false; // the pen ends at the start of a line below the last glyph
    };
    // A blank where a line wraps is not drawn, but one that follows a carriage return and line
    // feed is. Either of those two characters alone neither breaks the line nor draws anything. A
    // word wider than the limit stays in one piece, and a line end at the very end of the text
    // counts as another line. Measuring takes no line limit, so "no lines" and "first line only"
    // still measure two.
    const Row rows[] = {
        {"one word per line",
         u"abc def",
         oneWord,
         10,
         {{'a', 0, u""}, {'b', 0, u"a"}, {'c', 0, u"ab"}, {'d', 1, u""}, {'e', 1, u"d"}, {'f', 1, u"de"}},
         u"abc",
         2},
        {"both fit",
         u"ab cd",
         1000,
         10,
         {{'a', 0, u""}, {'b', 0, u"a"}, {' ', 0, u"ab"}, {'c', 0, u"ab "}, {'d', 0, u"ab c"}},
         u"ab cd",
         1},
        {"line end", u"ab\r\ncd", 1000, 10, {{'a', 0, u""}, {'b', 0, u"a"}, {'c', 1, u""}, {'d', 1, u"c"}}, u"ab", 2},
        {"line end keeps blanks", u"a\r\n b", 1000, 10, {{'a', 0, u""}, {' ', 1, u""}, {'b', 1, u" "}}, u" b", 2},
        {"lone line feed and return",
         u"a\nb\rc",
         1000,
         10,
         {{'a', 0, u""}, {'b', 0, u"a"}, {'c', 0, u"ab"}},
         u"abc",
         1},
        {"no lines", u"abc def", oneWord, 0, {}, u"abc", 2},
        {"first line only", u"abc def", oneWord, 1, {{'a', 0, u""}, {'b', 0, u"a"}, {'c', 0, u"ab"}}, u"abc", 2},
        {"word wider than the width",
         u"abcdef ab",
         width(u"abc"),
         10,
         {{'a', 0, u""},
          {'b', 0, u"a"},
          {'c', 0, u"ab"},
          {'d', 0, u"abc"},
          {'e', 0, u"abcd"},
          {'f', 0, u"abcde"},
          {'a', 1, u""},
          {'b', 1, u"a"}},
         u"abcdef",
         2},
        {"ends with a line end", u"ab\r\n", 1000, 10, {{'a', 0, u""}, {'b', 0, u"a"}}, u"ab", 2, true},
    };
    const float scale = 0.5f;
    const Vector2f start{30, 40};
    // Lines are spaced by the pixel height, 26, and not by the cell height, 32. At scale 0.5 that
    // is 13 units per line.
    const float lineHeight = 26 * scale;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PrimitiveBuffer buffer(false);
        Vector2f position = start;
        // DrawWrappedText moves position along as its pen, so it must be reset for each row. The
        // checks after the loop read where it ended.
        font->DrawWrappedText(buffer, State(), Text(row.text), position, row.maxLines, scale, row.maxWidth * scale);
        const std::vector<Quad> quads = Quads(buffer);
        ASSERT_EQ(quads.size(), row.glyphs.size());
        for (std::size_t i = 0; i < quads.size(); ++i)
        {
            const Glyph& glyph = row.glyphs[i];
            EXPECT_EQ(CharacterOf(*font, quads[i]), glyph.character) << i;
            EXPECT_FLOAT_EQ(quads[i].first.x, start.x + width(glyph.before) * scale) << i;
            EXPECT_FLOAT_EQ(quads[i].first.y, start.y + glyph.line * lineHeight) << i;
        }
        if (row.endsOnNewLine)
        {
            // After a final line end the pen is back at the starting x, one line below the last
            // glyph.
            EXPECT_EQ(position, Vector2f(start.x, start.y + (row.glyphs.back().line + 1) * lineHeight));
        }
        else if (!row.glyphs.empty())
        {
            const Glyph& last = row.glyphs.back();
            const std::u16string lastLine = std::u16string(last.before) + last.character;
            EXPECT_FLOAT_EQ(position.x, start.x + width(lastLine.c_str()) * scale);
            EXPECT_FLOAT_EQ(position.y, start.y + last.line * lineHeight);
        }
        else
        {
            // With no line allowed, the pen does not move.
            EXPECT_EQ(position, start);
        }
        const Vector2f size = font->MeasureWrappedText(Text(row.text), scale, row.maxWidth * scale);
        EXPECT_FLOAT_EQ(size.x, width(row.widest) * scale);
        EXPECT_FLOAT_EQ(size.y, row.lines * lineHeight);
    }
    EXPECT_EQ(font->MeasureWrappedText(Text(u""), 1, 100), Vector2f());
    EXPECT_EQ(font->MeasureWrappedText(String(), 1, 100), Vector2f());
}

TEST(PrimitiveFontTests, CentredTextSnapsToWholePixelsAndKeepsTheTranslation)
{
    struct Row
    {
        bool snap;
        Vector2f position;
        Vector2f placed;
    };
    // Snapping cuts towards zero and does not round down: -3.6 becomes -3 and -1.5 becomes -1. The
    // negative row tells these apart.
    for (const Row& row : {Row{true, {10.7f, 5.9f}, {10, 5}}, Row{false, {10.7f, 5.9f}, {10.7f, 5.9f}},
                           Row{true, {-3.6f, -1.5f}, {-3, -1}}})
    {
        Ref<PrimitiveFont> font = Verdana(16, false, row.snap);
        ASSERT_TRUE(font);
        const float scale = 0.75f;
        const float half = font->MeasureText(Text(u"abc"), scale) / 2;
        PrimitiveBuffer buffer(false);
        State state;
        Vector2f position = row.position;
        font->DrawCenteredText(buffer, state, Text(u"abc"), position, scale, -1, false);
        EXPECT_EQ(position, row.placed);
        // Elements 12 and 13 hold the x and y translation. Unlike DrawText, DrawCenteredText
        // writes the placed position into the caller's state as well as into position.
        EXPECT_FLOAT_EQ(state.ModelTransform[12], row.placed.x);
        EXPECT_FLOAT_EQ(state.ModelTransform[13], row.placed.y);
        EXPECT_EQ(state.BlendMode, 0u) << "the caller's state keeps only the translation";
        const std::vector<Quad> quads = Quads(buffer);
        ASSERT_EQ(quads.size(), 3u);
        // Half the width is cut to a whole number as well, so that the left edge falls on a whole
        // pixel. For a width of 21.5, half is 10.75 and the text starts 10 to the left of the
        // placed position.
        const float left = row.placed.x - (row.snap ? std::trunc(half) : half);
        EXPECT_FLOAT_EQ(quads[0].first.x, left);
        EXPECT_FLOAT_EQ(quads[0].first.y, row.placed.y);
        EXPECT_FLOAT_EQ(quads[2].last.x, left + 2 * half);
    }
}

TEST(PrimitiveFontTests, UpsideDownTextIsTheSameBoxTurnedHalfARound)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    auto draw = [&](bool upsideDown) {
        PrimitiveBuffer buffer(false);
        State state;
        Vector2f position{100, 50};
        font->DrawCenteredText(buffer, state, Text(u"Wing"), position, 0.5f, -1, upsideDown);
        return Quads(buffer);
    };
    const std::vector<Quad> upright = draw(false);
    const std::vector<Quad> turned = draw(true);
    ASSERT_EQ(upright.size(), 4u);
    ASSERT_EQ(turned.size(), 4u);
    // The turn is about the middle of the cell: each glyph lands mirrored through that point, so the text reads
    // right to left, upside down, in the same box.
    const Vector2f middle{100, 50 + 32 * 0.5f / 2};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(turned[i].first.x, 2 * middle.x - upright[i].first.x, 1e-3f) << i;
        EXPECT_NEAR(turned[i].first.y, 2 * middle.y - upright[i].first.y, 1e-3f) << i;
        EXPECT_NEAR(turned[i].last.x, 2 * middle.x - upright[i].last.x, 1e-3f) << i;
        EXPECT_NEAR(turned[i].last.y, 2 * middle.y - upright[i].last.y, 1e-3f) << i;
    }
    // The upright text is centred on x = 100, so turning it swaps its outer edges and leaves the
    // box in place.
    EXPECT_NEAR(turned[0].first.x, upright[3].last.x, 1e-3f);
    EXPECT_NEAR(turned[3].last.x, upright[0].first.x, 1e-3f);
}

TEST(PrimitiveFontTests, RightAlignedTextEndsAtThePosition)
{
    struct Row
    {
        bool snap;
        float scale;
        Vector2f position;
        Vector2f placed;
    };
    // At scale 1 the width is a sum of whole advances and cutting it changes nothing. Scale 0.3
    // makes a fractional width possible.
    for (const Row& row : {Row{true, 1, {50.6f, 3.3f}, {50, 3}}, Row{false, 1, {50.6f, 3.3f}, {50.6f, 3.3f}},
                           Row{true, 0.3f, {50.6f, 3.3f}, {50, 3}}})
    {
        Ref<PrimitiveFont> font = Verdana(16, false, row.snap);
        ASSERT_TRUE(font);
        const float width = font->MeasureText(Text(u"right"), row.scale);
        PrimitiveBuffer buffer(false);
        Vector2f position = row.position;
        font->DrawRightAlignedText(buffer, State(), Text(u"right"), position, row.scale, -1);
        EXPECT_EQ(position, row.placed);
        const std::vector<Quad> quads = Quads(buffer);
        ASSERT_EQ(quads.size(), 5u);
        const float left = row.placed.x - (row.snap ? std::trunc(width) : width);
        EXPECT_NEAR(quads[0].first.x, left, 1e-4f);
        // With snapping, the end can pass the placed position by less than a pixel. A width of
        // 33.4 placed at 50 starts at 17 and ends at 50.4.
        EXPECT_NEAR(quads[4].last.x, left + width, 1e-4f);
        EXPECT_FLOAT_EQ(quads[0].first.y, row.placed.y);
    }
}

// Bad input draws nothing where nothing can be drawn and never fails: each row is drawn with every operation.
TEST(PrimitiveFontTests, BadInputDrawsNothingWhereNothingCanBe)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        String text;
        float scale;
        Vector2f position;
        std::uint32_t glyphs; // drawn by each operation
        float width;          // measured at the scale
    };
    // The advance the rasterizer reports for a character the face does not have. A lone surrogate
    // is expected to take the same width.
    const float missing = float(Platform::Paint::GlyphRasterizer::Create("Verdana", 26, false)->Advance(0x4E00));
    ASSERT_GT(missing, 0);
    const Row rows[] = {
        {"empty", Text(u""), 1, {0, 0}, 0, 0},
        {"null", String(), 1, {0, 0}, 0, 0},
        {"control characters", Text(u"\x01\t\x1F\x7F\x9F\n\r"), 1, {0, 0}, 0, 0},
        {"a character the face lacks", Text(u"\u4E00"), 1, {0, 0}, 1, missing},
        {"a lone surrogate", String(u"\xD800", 1, String::Unchanged), 1, {0, 0}, 1, missing},
        {"scale not a number", Text(u"abc"), nan, {0, 0}, 0, 0},
        {"infinite scale", Text(u"abc"), infinity, {0, 0}, 0, 0},
        {"x not a number", Text(u"abc"), 1, {nan, 0}, 0, -1},
        {"infinite y", Text(u"abc"), 1, {0, -infinity}, 0, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PrimitiveBuffer buffer(false);
        State state;
        Vector2f position = row.position;
        font->DrawText(buffer, state, row.text, position, row.scale);
        font->DrawWrappedText(buffer, state, row.text, position, 5, row.scale, 1000);
        font->DrawRightAlignedText(buffer, state, row.text, position, row.scale, -1);
        font->DrawCenteredText(buffer, state, row.text, position, row.scale, -1, true);
        // Two triangles per glyph, from four drawing operations into the same buffer. The
        // operations may move position between them, which does not matter because only counts are
        // checked.
        EXPECT_EQ(buffer.GetTriangles().Count(), row.glyphs * 2 * 4);
        EXPECT_EQ(buffer.GetLines().Count(), 0u);
        if (row.glyphs == 0 && row.text.Length() > 0)
        {
            EXPECT_EQ(buffer.GetTriangleDrawCalls().Count(), 0u);
        }
        if (row.width >= 0)
        {
            EXPECT_EQ(font->MeasureText(row.text, row.scale), row.width);
            const Vector2f wrapped = font->MeasureWrappedText(row.text, row.scale, 1000);
            EXPECT_EQ(wrapped.x, row.width);
        }
    }
}

TEST(PrimitiveFontTests, AMillionCharactersAreMeasuredAndDrawnOnlyAsFarAsAsked)
{
    Ref<PrimitiveFont> font = Verdana(26);
    ASSERT_TRUE(font);
    std::u16string units(1000000, u'a');
    // Every tenth character becomes a blank, giving 100000 words of nine letters. The last
    // character is a blank too.
    for (std::size_t i = 9; i < units.size(); i += 10)
        units[i] = u' ';
    const String text(units.c_str());
    ASSERT_EQ(text.Length(), 1000000);
    const float a = Advance(*font, 'a'), space = Advance(*font, ' ');
    // The tolerance grows with the total, as adding a million floats accumulates rounding error.
    EXPECT_NEAR(font->MeasureText(text, 1), 900000 * a + 100000 * space, 900000 * a * 1e-5f);
    EXPECT_FLOAT_EQ(font->MeasureText(text, 1, 4.5f * a), 4 * a);

    PrimitiveBuffer buffer(false);
    font->DrawText(buffer, State(), text, {0, 0}, 1, 4.5f * a);
    // Four glyphs fit into 4.5 advances, which makes eight triangles, however long the remaining
    // text is.
    EXPECT_EQ(buffer.GetTriangles().Count(), 8u);
    // Cleared so that the next count starts from zero.
    buffer.Empty();

    // Three lines of one nine-letter word each.
    Vector2f position{0, 0};
    font->DrawWrappedText(buffer, State(), text, position, 3, 1, 10 * a);
    EXPECT_EQ(buffer.GetTriangles().Count(), 3u * 9 * 2);
    // The pen stays on the third line, two line heights of 26 below the start.
    EXPECT_FLOAT_EQ(position.y, 2 * 26);
    const Vector2f size = font->MeasureWrappedText(text, 1, 10 * a);
    EXPECT_FLOAT_EQ(size.y, 100000.0f * 26);
    EXPECT_FLOAT_EQ(size.x, 9 * a + space); // the text ends with a blank that still fits its line

    // Characters not drawn yet are measured from the face, a million times, without rendering any.
    const std::u16string tildes(1000000, u'~');
    const std::uint32_t before = font->GetAllocations().Count();
    EXPECT_GT(font->MeasureText(String(tildes.c_str()), 1), 0);
    EXPECT_EQ(font->GetAllocations().Count(), before);
}

// A cell higher than the strip's 2048 columns, or a pixel height of 0, still gives a valid font,
// but one without strips, whose text has no width and draws nothing.
TEST(PrimitiveFontTests, FontsWithoutRoomForAGlyphMeasureAndDrawNothing)
{
    struct Row
    {
        std::uint32_t pixelHeight;
        std::uint32_t cellHeight;
    };
    // For 0xFFFFFFFF the next power of two would be 2 to the 32nd, which does not fit in 32 bits,
    // so the cell height ends at 0x80000000.
    for (const Row& row : {Row{0, 1}, Row{2049, 4096}, Row{1u << 20, 1u << 20}, Row{0xFFFFFFFFu, 0x80000000u}})
    {
        Ref<PrimitiveFont> font = Verdana(row.pixelHeight);
        ASSERT_TRUE(font) << row.pixelHeight;
        EXPECT_EQ(font->GetCellHeight(), row.cellHeight);
        EXPECT_EQ(font->GetAllocators().Count(), 0u);
        EXPECT_EQ(font->MeasureText(Text(u"abc"), 1), 0.0f);
        PrimitiveBuffer buffer(false);
        State state;
        Vector2f position{5, 5};
        font->DrawText(buffer, state, Text(u"abc[~"), position, 1);
        font->DrawWrappedText(buffer, state, Text(u"abc def"), position, 9, 1, 100);
        font->DrawCenteredText(buffer, state, Text(u"abc"), position, 1, -1, false);
        EXPECT_EQ(buffer.GetTriangles().Count(), 0u) << row.pixelHeight;
    }
}

// Without a face there is no font; a font that holds no glyphs needs none.
TEST(PrimitiveFontTests, NoFaceFromFontconfigGivesNoFont)
{
    // The threadsafe style starts the test program anew for the child process, so fonts loaded by
    // earlier tests are not present there, and the empty font configuration does not reach later
    // ones.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::TemporaryFolder folder;
            const bool ok = TestSupport::UseFontconfigWithoutFonts(folder) && !Verdana(26) && !Verdana(1, true) &&
                            Verdana(0) && Verdana(4096);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PrimitiveFontTests, TextMetricsMeasureWithTheFontAtItsScale)
{
    Ref<PrimitiveFont> font = Verdana(128);
    ASSERT_TRUE(font);
    // A scale of 1/128 on a 128-pixel font makes one line exactly 1 unit high, so sizes come out
    // in multiples of the text height.
    Ref<Model::Base::PrimitiveFontTextMetrics> metrics(new Model::Base::PrimitiveFontTextMetrics(font, 1.0f / 128));
    const Model::Base::TextMetrics& model = *metrics;
    const Vector2f size = model.MeasureText(Text(u"Truss 12"));
    EXPECT_FLOAT_EQ(size.x, font->MeasureText(Text(u"Truss 12"), 1.0f / 128));
    EXPECT_GT(size.x, 3.0f); // eight characters at text height 1
    EXPECT_FLOAT_EQ(size.y, 1.0f);
    // Without a font the metrics still answer, with a size of zero.
    Ref<Model::Base::PrimitiveFontTextMetrics> none(new Model::Base::PrimitiveFontTextMetrics(nullptr, 1));
    EXPECT_EQ(none->MeasureText(Text(u"x")), Vector2f());
}

} // namespace
