#include "Platform/Paint/GlyphRasterizer.h"

#include "Support/EmptyFontconfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Platform::Paint::GlyphRasterizer;

namespace
{
struct Cell
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
    // Row counted from the top of the cell; the bytes are stored bottom-up.
    bool Ink(std::uint32_t x, std::uint32_t rowFromTop) const
    {
        return bytes[(std::size_t(height - 1 - rowFromTop) * width + x) * 4] != 0;
    }
    // First and last rows from the top that hold ink; -1 when there is none.
    std::pair<int, int> InkRows() const
    {
        int first = -1, last = -1;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                if (Ink(x, y))
                {
                    if (first < 0)
                        first = int(y);
                    last = int(y);
                }
        return {first, last};
    }
};

Cell Render(GlyphRasterizer& rasterizer, std::uint32_t character)
{
    Cell cell;
    cell.width = rasterizer.MaxAdvance();
    cell.height = rasterizer.CellHeight();
    cell.bytes.assign(std::size_t(cell.width) * cell.height * 4, 0x55); // rendering must clear it
    rasterizer.Render(character, cell.bytes.data(), cell.width, cell.height);
    return cell;
}

std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}
} // namespace

TEST(GlyphRasterizerTests, FacesComeThroughThePinnedFamiliesAtTheirWeight)
{
    struct Row
    {
        const char* face;
        bool bold;
        const char* file;
    };
    for (const Row& row : {Row{"Verdana", false, "DejaVuSans.ttf"}, Row{"Verdana", true, "DejaVuSans-Bold.ttf"},
                           Row{"Tahoma", false, "DejaVuSans.ttf"}, Row{"Arial", false, "LiberationSans-Regular.ttf"},
                           Row{"Arial", true, "LiberationSans-Bold.ttf"}})
    {
        auto rasterizer = GlyphRasterizer::Create(row.face, 26, row.bold);
        ASSERT_TRUE(rasterizer) << row.face;
        EXPECT_EQ(FileName(rasterizer->File()), row.file) << row.face << (row.bold ? " bold" : "");
    }
}

TEST(GlyphRasterizerTests, HeightsTheEngineCannotScaleGiveNoRasterizer)
{
    EXPECT_FALSE(GlyphRasterizer::Create("Verdana", 0, false));
    EXPECT_FALSE(GlyphRasterizer::Create("Verdana", GlyphRasterizer::MaxCellHeight + 1, false));
    EXPECT_FALSE(GlyphRasterizer::Create("Verdana", 0xFFFFFFFFu, false));
    EXPECT_TRUE(GlyphRasterizer::Create("Verdana", 1, false));
}

// The face fills the cell: capitals stand on the baseline Ascent rows down, descenders reach below it but stay in
// the cell, and the em is the cell's share of the face's ascent and descent.
TEST(GlyphRasterizerTests, GlyphsSitOnTheBaselineOfTheirCell)
{
    for (std::uint32_t height : {13u, 26u, 128u})
    {
        SCOPED_TRACE(height);
        auto rasterizer = GlyphRasterizer::Create("Verdana", height, false);
        ASSERT_TRUE(rasterizer);
        EXPECT_EQ(rasterizer->CellHeight(), height);
        // DejaVu Sans: 2048 units per em, Windows ascent 1901 and descent 483.
        EXPECT_NEAR(rasterizer->EmPixels(), height * 2048.0 / 2384.0, 0.5);
        EXPECT_NEAR(rasterizer->Ascent(), height * 1901.0 / 2384.0, 0.5);
        EXPECT_NEAR(rasterizer->MaxAdvance(), rasterizer->EmPixels() * 3838.0 / 2048.0, 1.0);

        const auto capital = Render(*rasterizer, 'H').InkRows();
        EXPECT_EQ(capital.second, int(rasterizer->Ascent()) - 1);
        EXPECT_GT(capital.first, 0);
        const auto descender = Render(*rasterizer, 'g').InkRows();
        EXPECT_GE(descender.second, int(rasterizer->Ascent()));
        EXPECT_LT(descender.second, int(height));
        const auto underscore = Render(*rasterizer, '_').InkRows();
        EXPECT_GE(underscore.first, int(rasterizer->Ascent()));
    }
}

TEST(GlyphRasterizerTests, CellsAreWhiteOnBlackWithOneBitPerPixel)
{
    auto rasterizer = GlyphRasterizer::Create("Verdana", 26, false);
    ASSERT_TRUE(rasterizer);
    for (std::uint32_t character : {std::uint32_t('W'), std::uint32_t('@'), std::uint32_t(0x4E00)})
    {
        const Cell cell = Render(*rasterizer, character);
        int ink = 0;
        for (std::size_t i = 0; i < cell.bytes.size(); i += 4)
        {
            const std::uint32_t pixel = std::uint32_t(cell.bytes[i]) | cell.bytes[i + 1] << 8 |
                                        cell.bytes[i + 2] << 16 | std::uint32_t(cell.bytes[i + 3]) << 24;
            ASSERT_TRUE(pixel == 0 || pixel == 0x00FFFFFF) << std::hex << pixel;
            ink += pixel != 0;
        }
        EXPECT_GT(ink, 20) << character;
    }
}

TEST(GlyphRasterizerTests, ControlCharactersHaveNoGlyphAndMissingOnesTheFacesMissingGlyph)
{
    auto rasterizer = GlyphRasterizer::Create("Verdana", 26, false);
    ASSERT_TRUE(rasterizer);
    for (std::uint32_t control : {0u, 9u, 10u, 13u, 31u, 127u, 0x85u, 0x9Fu})
    {
        EXPECT_EQ(rasterizer->Advance(control), 0u) << control;
        const Cell cell = Render(*rasterizer, control);
        EXPECT_EQ(cell.InkRows().first, -1) << control;
        EXPECT_EQ(rasterizer->Render(control, nullptr, 0, 0), 0u);
    }
    // The face has no CJK ideographs and no glyph for a lone surrogate: both are its missing-glyph box.
    const std::uint32_t missing = rasterizer->Advance(0x4E00);
    EXPECT_GT(missing, 0u);
    EXPECT_EQ(rasterizer->Advance(0xD800), missing);
    EXPECT_EQ(Render(*rasterizer, 0x4E00).bytes, Render(*rasterizer, 0xD800).bytes);
    EXPECT_NE(rasterizer->Advance('i'), missing);
    // Rendering and measuring agree.
    std::vector<std::uint8_t> cell(std::size_t(rasterizer->MaxAdvance()) * rasterizer->CellHeight() * 4);
    for (std::uint32_t character = 32; character < 127; ++character)
        EXPECT_EQ(rasterizer->Render(character, cell.data(), rasterizer->MaxAdvance(), rasterizer->CellHeight()),
                  rasterizer->Advance(character))
            << character;
}

// A fontconfig without fonts matches nothing: there is no rasterizer. Fontconfig reads its configuration once per
// process, so this runs in a process of its own.
TEST(GlyphRasterizerTests, NoFaceFromFontconfigGivesNoRasterizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::TemporaryFolder folder;
            const bool none =
                TestSupport::UseFontconfigWithoutFonts(folder) && !GlyphRasterizer::Create("Verdana", 26, false);
            std::exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
