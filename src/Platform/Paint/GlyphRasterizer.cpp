/*
 * Turns single characters into black-and-white pixel cells with FreeType, using the font file that
 * fontconfig picks. Create does the work that can fail: it matches the face, opens it, and works
 * out the pixel size and baseline from the wanted cell height. Advance and Render then rely on
 * that fixed size. Render loads each glyph into the face's one glyph slot, which is shared state,
 * so calls on one rasteriser must not overlap.
 */
#include "Platform/Paint/GlyphRasterizer.h"

#include "Platform/Paint/Paint.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>

namespace Platform::Paint
{
namespace
{
// The file and face index fontconfig matches to the pinned families of a face name at a weight.
bool MatchFace(const std::string& faceName, bool bold, std::string& file, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    const std::string families = PinnedFamily(faceName);
    std::size_t start = 0;
    // Splits the list at commas, keeping its order as the order of preference. For "Liberation
    // Sans,DejaVu Sans" the first comma is at 15, so the second name starts at 16; its end is the
    // size, 27, and start becomes 28, which ends the loop.
    while (start <= families.size())
    {
        std::size_t comma = families.find(',', start);
        if (comma == std::string::npos)
            comma = families.size();
        const std::string family = families.substr(start, comma - start);
        if (!family.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        start = comma + 1;
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    bool found = false;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern))
    {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcFontMatch returns the closest font installed, which need not be one of the families
        // asked for. It expects both substitutions above to have been made.
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match)
        {
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            {
                // path points into match, so it is copied before match is destroyed.
                file = reinterpret_cast<const char*>(path);
                index = 0;
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                found = !file.empty();
            }
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

std::unique_ptr<GlyphRasterizer> GlyphRasterizer::Create(const std::string& faceName, std::uint32_t cellHeight,
                                                         bool bold)
{
    if (cellHeight == 0 || cellHeight > MaxCellHeight)
        return nullptr;
    std::unique_ptr<GlyphRasterizer> rasterizer(new GlyphRasterizer());
    if (!MatchFace(faceName, bold, rasterizer->file, rasterizer->faceIndex))
        return nullptr;
    if (FT_Init_FreeType(&rasterizer->library) != 0)
    {
        // An early return destroys the half-built rasteriser, and its destructor releases whatever
        // is not null, so a failed call must leave null here.
        rasterizer->library = nullptr;
        return nullptr;
    }
    if (FT_New_Face(rasterizer->library, rasterizer->file.c_str(), rasterizer->faceIndex, &rasterizer->face) != 0)
    {
        rasterizer->face = nullptr;
        return nullptr;
    }
    FT_Face face = rasterizer->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return nullptr;

    // The cell is the face's Windows ascent plus descent, as GDI maps a positive font height.
    double up = 0, down = 0;
    // FreeType reports a missing OS/2 table as null or as version 0xFFFF. The fallback negates
    // descender, which is negative below the baseline.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    {
        up = os2->usWinAscent;
        down = os2->usWinDescent;
    }
    else
    {
        up = face->ascender;
        down = -face->descender;
    }
    if (up + down <= 0)
    {
        // With no usable metrics the em square itself fills the cell and the baseline lies at its
        // bottom.
        up = face->units_per_EM;
        down = 0;
    }
    // For 1000 units per em, 900 up and 300 down, a cell of 24 gives 24 * 1000 / 1200 = 20 pixels
    // per em and an ascent of 24 * 900 / 1200 = 18.
    const double em = double(cellHeight) * face->units_per_EM / (up + down);
    rasterizer->emPixels = static_cast<std::uint32_t>(std::max(1.0, std::round(em)));
    if (rasterizer->emPixels > MaxCellHeight || FT_Set_Pixel_Sizes(face, 0, rasterizer->emPixels) != 0)
        return nullptr;
    rasterizer->cellHeight = cellHeight;
    rasterizer->ascent = static_cast<std::uint32_t>(std::lround(cellHeight * up / (up + down)));
    // Rounded up, so that no rounded advance exceeds it.
    const FT_Pos widest = FT_MulFix(face->max_advance_width, face->size->metrics.x_scale);
    // widest is in 1/64 pixel: 641 is just over 10 pixels, and (641 + 63) >> 6 gives 11.
    rasterizer->maxAdvance = widest <= 0 ? 0 : static_cast<std::uint32_t>((widest + 63) >> 6);
    return rasterizer;
}

GlyphRasterizer::~GlyphRasterizer()
{
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
    // library.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

bool GlyphRasterizer::IsControl(std::uint32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

std::uint32_t GlyphRasterizer::Advance(std::uint32_t character)
{
    if (!face || IsControl(character))
        return 0;
    // The unhinted advance (16.16 pixels) read from the face's metrics without loading the outline.
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, FT_Get_Char_Index(face, character), FT_LOAD_NO_HINTING, &advance) != 0 || advance <= 0)
        return 0;
    // Adding half a pixel rounds to nearest: 7.5 is 0x78000 and becomes 8, while 7.25 is 0x74000
    // and becomes 7.
    return static_cast<std::uint32_t>((advance + 0x8000) >> 16);
}

std::uint32_t GlyphRasterizer::Render(std::uint32_t character, std::uint8_t* pixels, std::uint32_t width,
                                      std::uint32_t height)
{
    // Cleared before any return, so a control character or a failed load leaves a black cell. The
    // buffer must hold width * height * 4 bytes.
    if (pixels)
        std::memset(pixels, 0, std::size_t(width) * height * 4);
    if (!face || IsControl(character))
        return 0;
    const std::uint32_t advance = Advance(character);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return advance;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (!pixels || !bitmap.buffer || bitmap.rows == 0 || bitmap.width == 0)
        return advance;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return advance;
    const std::int64_t pitch = bitmap.pitch < 0 ? -std::int64_t(bitmap.pitch) : bitmap.pitch;
    // bitmap_top counts rows upward from the baseline: with an ascent of 18 and a bitmap_top of
    // 14, the bitmap starts at row 4. Tall glyphs make this negative, hence the signed type.
    const std::int64_t top = std::int64_t(ascent) - slot->bitmap_top;
    for (std::uint32_t row = 0; row < bitmap.rows; ++row)
    {
        const std::int64_t y = top + row;
        if (y < 0 || y >= std::int64_t(height))
            continue;
        // A negative pitch stores the rows bottom-up.
        const unsigned char* source =
            bitmap.buffer + (bitmap.pitch < 0 ? std::int64_t(bitmap.rows - 1 - row) : std::int64_t(row)) * pitch;
        // Row 4 of a cell 24 high is stored as row 19 in memory.
        std::uint8_t* target = pixels + std::size_t(height - 1 - y) * width * 4;
        for (std::uint32_t column = 0; column < bitmap.width; ++column)
        {
            const std::int64_t x = std::int64_t(slot->bitmap_left) + column;
            if (x < 0 || x >= std::int64_t(width))
                continue;
            // One-bit rows hold the leftmost pixel in the highest bit: column 10 is bit 0x20 of
            // byte 1. Grey bitmaps are cut at half coverage.
            const bool ink = mono ? (source[column >> 3] & (0x80 >> (column & 7))) != 0 : source[column] >= 128;
            if (ink)
                std::memset(target + x * 4, 0xFF, 3);
        }
    }
    return advance;
}

} // namespace Platform::Paint
