#pragma once

#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <cstdint>
#include <memory>

namespace Core::Imaging
{
class Image;
}

namespace Platform::Paint
{
class GlyphRasterizer;
}

namespace UI::Support
{

// Text drawn into a primitive buffer. Each character is rendered once (non-antialiased, white on black) into a
// glyph strip 2048 pixels wide and is then drawn as one textured rectangle, so text costs two triangles per
// character. A font is made at one pixel height and drawn at any scale; the views share a 128-pixel font and
// scale it down.
//
// - Glyph cells are CellWidth (the face's widest advance) x CellHeight (the smallest power of two at or above
//   the pixel height) pixels, copied into the strip bottom-up (the cell's bottom row is the strip's row 0), with
//   alpha the mean of the colour bytes. A glyph takes its advance plus 4 columns of the strip; a strip with fewer
//   than CellWidth free columns gets a successor, and only the newest receives new glyphs.
// - The letters, digits and the characters from space to slash and colon to at sign are rendered at creation;
//   others on their first draw. Measuring never renders: it takes a drawn character's advance, or asks the face.
// - Control characters have no glyph and measure 0; characters the face lacks draw and measure as its
//   missing-glyph cell.
// - Fonts of pixel height 0 or above MaxPixelHeight hold no glyphs: they measure every text as 0 wide and draw
//   nothing. A face whose widest advance exceeds the strip width measures but draws nothing.
// - A scale or position that is not a finite number draws nothing (and measures 0).
//
// Lines of text are UTF-16 code units, each drawn on its own. Wrapped text breaks lines only at a carriage return
// followed by a line feed; a lone carriage return or line feed is an ordinary character.
//
// A font has no lock: drawing renders glyphs and grows the cache, so one thread uses a font at a time (the render
// resources' font under the render lock, the view's fonts on the view's thread).
class PrimitiveFont : public Core::ReferenceCounted
{
public:
    using Vector2f = Core::Types::Composite::Vector2f;
    using String = Core::Types::String;

    static constexpr std::uint32_t StripWidth = 2048;
    // Columns between the end of one glyph's advance and the start of the next in a strip.
    static constexpr std::uint32_t GlyphSpacing = 4;
    static constexpr std::uint32_t MaxPixelHeight = 2048;

    // One glyph strip.
    class CharacterAllocator : public Core::Destructable
    {
    public:
        // StripWidth x CellHeight pixels with a new identity; rows bottom-up.
        Core::Types::Ref<Core::Imaging::Image> Image;
        std::uint32_t Width = StripWidth;
        std::uint32_t UsedWidth = 0;
    };

    // A character drawn so far.
    struct CharacterAllocation
    {
        // One UTF-16 code unit.
        std::uint32_t Character = 0;
        // Width in pixels at the font's height.
        std::uint32_t Advance = 0;
        // The strip that holds the glyph; null for a character without a glyph.
        Core::Types::Ref<Core::Imaging::Image> Image;
        // Left edge in the strip (columns / StripWidth) and width (Advance / StripWidth).
        float U = 0.0f;
        float UWidth = 0.0f;
    };

    // A new font with the common characters rendered, or null when the face cannot be found or opened or the
    // cell buffer cannot be had. Bold is weight 700, else 400. With snapToPixels centred and right-aligned text
    // is placed on whole pixels.
    static Core::Types::Ref<PrimitiveFont> Create(const String& faceName, std::uint32_t pixelHeight, bool bold,
                                                  bool snapToPixels);
    ~PrimitiveFont() override;
    PrimitiveFont(const PrimitiveFont&) = delete;
    PrimitiveFont& operator=(const PrimitiveFont&) = delete;

    // The sum of Advance x scale over the text's characters, characters of width 0 left out. With maxWidth not -1,
    // the sum so far as soon as the next character would take it past maxWidth.
    float MeasureText(const String& text, float scale, float maxWidth = -1.0f);
    // Width of the widest line and height (lines x PixelHeight x scale) of the text wrapped as DrawWrappedText
    // wraps it, without a line limit; a text that ends with a carriage return and line feed has an empty last
    // line; the empty text measures (0, 0).
    Vector2f MeasureWrappedText(const String& text, float scale, float maxWidth);

    // Draws the text with the top left of its first cell at the position: its glyphs are in font pixels, scaled,
    // then placed. With maxWidth not -1 it stops before the first character that would end past maxWidth. The
    // caller's state is copied: text takes its colour, layer, scissor, depth, view and model transforms; the font
    // sets blend mode 1, the texture and the texture transform.
    void DrawText(PrimitiveBuffer& buffer, const PrimitiveBuffer::State& state, const String& text,
                  const Vector2f& position, float scale, float maxWidth = -1.0f);
    // Draws the text wrapped to maxWidth, at most maxLines lines (0 draws nothing), lines PixelHeight x scale
    // apart; leaves the position where the text drawn ends.
    //
    // The text is taken in segments: the blanks (spaces and tabs) at the current point and the word after them.
    // A segment that does not fit the rest of the line but fits an empty one starts a new line at the start x,
    // without its blanks; any other segment is drawn where it stands (a word wider than maxWidth runs past it).
    void DrawWrappedText(PrimitiveBuffer& buffer, const PrimitiveBuffer::State& state, const String& text,
                         Vector2f& position, std::uint32_t maxLines, float scale, float maxWidth);
    // Draws the text centred on the position's x, the top of its cell at the position's y. The caller's model
    // transform keeps the translation to the position, and with upsideDown the half turn about the middle of the
    // cell that turns the text over in its place. With SnapToPixels the position (written back) and half the
    // width are truncated toward zero first.
    void DrawCenteredText(PrimitiveBuffer& buffer, PrimitiveBuffer::State& state, const String& text,
                          Vector2f& position, float scale, float maxWidth, bool upsideDown);
    // Draws the text so that it ends at the position's x; with SnapToPixels the position (written back) and the
    // width are truncated toward zero first.
    void DrawRightAlignedText(PrimitiveBuffer& buffer, const PrimitiveBuffer::State& state, const String& text,
                              Vector2f& position, float scale, float maxWidth);

    bool GetSnapToPixels() const { return snapToPixels != 0; }
    std::uint32_t GetPixelHeight() const { return pixelHeight; }
    std::uint32_t GetCellHeight() const { return cellHeight; }
    std::uint32_t GetCellWidth() const { return cellWidth; }
    // The glyph strips, oldest first.
    const Core::Types::Collections::PtrList<CharacterAllocator>& GetAllocators() const { return allocators; }
    // The characters drawn so far, in order of first use.
    const Core::Types::Collections::ValBuffer<CharacterAllocation>& GetAllocations() const { return allocations; }
    // The allocation of a character, or null when it has not been drawn yet.
    const CharacterAllocation* FindAllocation(char16_t character) const;
    // The face the glyphs come from; null for a font that holds no glyphs.
    const Platform::Paint::GlyphRasterizer* GetRasterizer() const { return rasterizer.get(); }

private:
    PrimitiveFont() = default;

    // The character's allocation, rendering the glyph when it is new; null when it cannot be stored.
    const CharacterAllocation* Glyph(char16_t character);
    // Renders the character into the newest strip (a new one when it is full) and records it.
    const CharacterAllocation* Allocate(char16_t character);
    // Width in font pixels of a character, without rendering it.
    std::uint32_t Width(char16_t character);
    // Draws units [begin, end) on one line with a copy of the state; returns the distance the pen moved.
    float DrawLine(PrimitiveBuffer& buffer, PrimitiveBuffer::State state, const char16_t* begin, const char16_t* end,
                   float x, float y, float scale, float maxWidth);

    struct WrapResult
    {
        Vector2f End;
        float Widest = 0.0f;
        std::uint32_t Lines = 0;
    };
    // Walks the text as wrapped from the start point, drawing the segments when a buffer is given.
    WrapResult Wrap(PrimitiveBuffer* buffer, const PrimitiveBuffer::State* state, const String& text,
                    const Vector2f& start, std::uint32_t maxLines, float scale, float maxWidth);

    std::uint8_t snapToPixels = 0;
    Core::Types::Collections::PtrList<CharacterAllocator> allocators;
    Core::Types::Collections::ValBuffer<CharacterAllocation> allocations;
    std::uint32_t cellHeight = 1;
    std::uint32_t pixelHeight = 0;
    std::uint32_t cellWidth = 0;
    std::unique_ptr<Platform::Paint::GlyphRasterizer> rasterizer;
    // One cell as the face renders it: CellWidth x CellHeight pixels of 4 bytes, rows bottom-up.
    std::unique_ptr<std::uint8_t[]> pixels;

    // Index + 1 into the allocations of the characters below 256 (0: not drawn yet); others are searched.
    std::uint32_t latinIndex[256] = {};
    // Widths of characters measured but not drawn, one slot per character modulo its size, so that measuring
    // long texts of uncommon characters neither renders nor asks the face for every character.
    struct MeasuredWidth
    {
        std::uint32_t Character = 0xFFFFFFFF;
        std::uint32_t Width = 0;
    };
    MeasuredWidth measured[256];
};

} // namespace UI::Support
