#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace Platform::Paint
{

// Non-antialiased glyphs of one face at one cell height, rendered with FreeType the way a GDI font created with
// that (positive) height and non-antialiased quality draws them into a 32-bit device-independent bitmap.
//
// - The face comes through fontconfig with the same pinning as Font ("Verdana" is DejaVu Sans), weight 700 when
//   bold, else 400.
// - The cell height is ascent + descent: the em square is scaled so that the face's Windows ascent and descent
//   (its OS/2 table, else its horizontal header) fill the cell, at a whole number of pixels per em; the
//   baseline lies Ascent() rows below the top of the cell.
// - Glyphs are hinted for monochrome output and rendered with one bit per pixel. Advances are the face's
//   unhinted ones rounded to whole pixels: monochrome hinting at small sizes moves advances by up to two pixels,
//   which would set text apart from the same text measured for the window layer. Measuring reads them from the
//   face's metrics without loading outlines, and drawing uses the same values.
// - Control characters (U+0000-U+001F, U+007F-U+009F) have no glyph: advance 0, no ink. Characters the face
//   lacks take its missing-glyph cell (glyph 0) and its advance.
//
// Each rasteriser has its own FreeType library: one thread uses it at a time, and different rasterisers may be
// used on different threads.
class GlyphRasterizer
{
public:
    // The largest cell height the font engine is asked for.
    static constexpr std::uint32_t MaxCellHeight = 0xFFFF;

    // Null when the cell height is 0 or above MaxCellHeight, or when fontconfig finds no face or FreeType cannot
    // open it or scale it.
    static std::unique_ptr<GlyphRasterizer> Create(const std::string& face, std::uint32_t cellHeight, bool bold);
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // The font file fontconfig chose and the face's index in it.
    const std::string& File() const { return file; }
    int FaceIndex() const { return faceIndex; }
    std::uint32_t CellHeight() const { return cellHeight; }
    // Rows from the top of the cell to the baseline.
    std::uint32_t Ascent() const { return ascent; }
    // Pixels per em the glyphs are scaled and hinted to.
    std::uint32_t EmPixels() const { return emPixels; }
    // The face's widest advance at this size, rounded up.
    std::uint32_t MaxAdvance() const { return maxAdvance; }

    // The advance of a character (a Unicode code point; a lone UTF-16 surrogate is a character the face lacks)
    // in whole pixels, without rendering it. 0 for control characters and when the face gives none.
    std::uint32_t Advance(std::uint32_t character);

    // Fills the cell of width x height pixels (4 bytes each: blue, green, red, 0) with black, then draws the
    // character in white with the top left of its glyph cell at the top left of the cell; ink outside the cell
    // is clipped. Rows are stored bottom-up: the first row in memory is the bottom row of the cell. Returns the
    // character's advance, as Advance gives it.
    std::uint32_t Render(std::uint32_t character, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height);

private:
    GlyphRasterizer() = default;
    static bool IsControl(std::uint32_t character);

    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    std::string file;
    int faceIndex = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t ascent = 0;
    std::uint32_t emPixels = 0;
    std::uint32_t maxAdvance = 0;
};

} // namespace Platform::Paint
