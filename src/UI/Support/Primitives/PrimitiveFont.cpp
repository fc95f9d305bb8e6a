/*
 * Turns text into textured rectangles, rendering characters into shared strip images on demand.
 * Drawing goes through DrawLine, which asks Glyph for each code unit; Glyph returns the recorded
 * allocation or has Allocate render and record one. Measuring goes through Width, which reads the
 * same records but adds none. Wrap serves measuring and drawing with one walk, while the centred
 * and right-aligned variants measure first and then call DrawLine with the same limit.
 */
#include "UI/Support/Primitives/PrimitiveFont.h"

#include "Core/Imaging/Image.h"
#include "Platform/Paint/GlyphRasterizer.h"

#include <cmath>
#include <cstring>
#include <new>

namespace UI::Support
{
namespace
{
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using State = PrimitiveBuffer::State;

bool IsBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// A carriage return followed by a line feed at units[i].
bool IsLineEnd(const char16_t* units, std::uint32_t i, std::uint32_t length)
{
    return units[i] == u'\r' && i + 1 < length && units[i + 1] == u'\n';
}

// m := m x translation (x, 0, 0).
void MoveAlongX(Matrix4f& matrix, float x)
{
    // Adds x times the first column to the fourth, so the step is in the matrix's own units: with
    // 0.5 in m[0], an x of 10 raises m[12] by 5.
    float* m = matrix.m;
    m[12] += x * m[0];
    m[13] += x * m[1];
    m[14] += x * m[2];
    m[15] += x * m[3];
}

bool IsFinite(const Vector2f& position)
{
    return std::isfinite(position.x) && std::isfinite(position.y);
}

// The smallest power of two at or above the height (1 for 0 and 1), at most the largest 32-bit power of two.
std::uint32_t CellHeightFor(std::uint32_t pixelHeight)
{
    // 64 bits wide so that doubling 0x80000000 gives 2^32 and ends the loop; in 32 bits it would
    // wrap to 0 and never end. A height of 100 gives 128, and 128 stays 128.
    std::uint64_t cell = 1;
    while (cell < pixelHeight)
        cell <<= 1;
    return cell > 0x80000000u ? 0x80000000u : static_cast<std::uint32_t>(cell);
}
} // namespace

Core::Types::Ref<PrimitiveFont> PrimitiveFont::Create(const String& faceName, std::uint32_t pixelHeight, bool bold,
                                                      bool snapToPixels)
{
    Core::Types::Ref<PrimitiveFont> font(new (std::nothrow) PrimitiveFont());
    if (!font)
        return nullptr;
    font->snapToPixels = snapToPixels ? 1 : 0;
    font->pixelHeight = pixelHeight;
    font->cellHeight = CellHeightFor(pixelHeight);
    // A height outside the range is not a failure: rasterizer and pixels stay null, and the
    // characters below are recorded with advance 0.
    if (pixelHeight >= 1 && pixelHeight <= MaxPixelHeight)
    {
        font->rasterizer = Platform::Paint::GlyphRasterizer::Create(faceName.ToUtf8String(), pixelHeight, bold);
        if (!font->rasterizer)
            return nullptr;
        font->cellWidth = font->rasterizer->MaxAdvance();
        // An advance of 0 or one wider than a strip leaves pixels null, which Allocate takes as
        // the sign to record advances without glyphs.
        if (font->cellWidth > 0 && font->cellWidth <= StripWidth)
        {
            font->pixels.reset(new (std::nothrow) std::uint8_t[std::size_t(font->cellWidth) * font->cellHeight * 4]());
            if (!font->pixels)
                return nullptr;
        }
    }
    // A character that cannot be stored here does not fail creation; it stays unrecorded, so its
    // first draw tries again.
    for (char16_t c = u'a'; c <= u'z'; ++c)
        font->Glyph(c);
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        font->Glyph(c);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        font->Glyph(c);
    for (char16_t c = 32; c <= 47; ++c)
        font->Glyph(c);
    for (char16_t c = 58; c <= 64; ++c)
        font->Glyph(c);
    return font;
}

PrimitiveFont::~PrimitiveFont() = default;

const PrimitiveFont::CharacterAllocation* PrimitiveFont::FindAllocation(char16_t character) const
{
    if (character < 256)
    {
        const std::uint32_t index = latinIndex[character];
        return index ? &allocations[index - 1] : nullptr;
    }
    for (const CharacterAllocation& allocation : allocations)
    {
        if (static_cast<char16_t>(allocation.Character) == character)
            return &allocation;
    }
    return nullptr;
}

const PrimitiveFont::CharacterAllocation* PrimitiveFont::Glyph(char16_t character)
{
    if (const CharacterAllocation* found = FindAllocation(character))
        return found;
    return Allocate(character);
}

const PrimitiveFont::CharacterAllocation* PrimitiveFont::Allocate(char16_t character)
{
    CharacterAllocation allocation;
    allocation.Character = character;
    allocation.Advance = rasterizer ? rasterizer->Advance(character) : 0;
    // Characters without ink to show, and every character of a font whose cells do not fit a strip, are recorded
    // without a glyph.
    if (pixels && allocation.Advance > 0)
    {
        CharacterAllocator* strip = allocators.IsEmpty() ? nullptr : allocators.Tail()->Item();
        // A whole cell is copied, so cellWidth free columns are needed even for a narrow glyph.
        // The test for UsedWidth at or past the end comes first because the unsigned subtraction
        // would wrap: a 64-column glyph placed at 1984 moves UsedWidth to 2052.
        if (!strip || strip->UsedWidth >= StripWidth || StripWidth - strip->UsedWidth < cellWidth)
        {
            Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(StripWidth, cellHeight, true));
            if (!image)
                return nullptr;
            auto* created = new (std::nothrow) CharacterAllocator();
            if (!created)
                return nullptr;
            created->Image = image;
            if (!allocators.AddNode(created, created))
                return nullptr;
            strip = created;
        }
        const std::uint32_t advance = rasterizer->Render(character, pixels.get(), cellWidth, cellHeight);
        std::uint8_t* cell = pixels.get();
        for (std::size_t i = 0, n = std::size_t(cellWidth) * cellHeight; i < n; ++i, cell += 4)
            cell[3] = static_cast<std::uint8_t>((unsigned(cell[0]) + cell[1] + cell[2]) / 3);
        std::uint32_t* target = strip->Image->GetPixels();
        // Copies cellWidth columns although only the advance and the spacing are kept; the next
        // glyph overwrites the rest. The target counts pixels, the cell buffer bytes.
        for (std::uint32_t row = 0; row < cellHeight; ++row)
            std::memcpy(target + std::size_t(row) * StripWidth + strip->UsedWidth,
                        pixels.get() + std::size_t(row) * cellWidth * 4, std::size_t(cellWidth) * 4);
        strip->Image->IncrementRevision();
        allocation.Advance = advance;
        allocation.Image = strip->Image;
        // The first glyph of a strip with advance 60 gets U = 0 and UWidth = 60 / 2048; UsedWidth
        // becomes 64, so the next one gets U = 64 / 2048 = 0.03125.
        allocation.U = float(strip->UsedWidth) / StripWidth;
        allocation.UWidth = float(advance) / StripWidth;
        strip->UsedWidth += advance + GlyphSpacing;
    }
    if (!allocations.Add(allocation))
        return nullptr;
    // Count() after the Add is the new entry's index plus 1, the form FindAllocation expects; 0
    // stays free for "not recorded".
    if (character < 256)
        latinIndex[character] = allocations.Count();
    return &allocations[allocations.Count() - 1];
}

std::uint32_t PrimitiveFont::Width(char16_t character)
{
    if (const CharacterAllocation* found = FindAllocation(character))
        return found->Advance;
    if (!rasterizer)
        return 0;
    // Characters with the same low byte share a slot and displace each other: 0x4E00 and 0x4F00
    // both use slot 0. An untouched slot holds 0xFFFFFFFF, which no 16-bit character equals.
    MeasuredWidth& slot = measured[character % 256];
    if (slot.Character != character)
    {
        slot.Character = character;
        slot.Width = rasterizer->Advance(character);
    }
    return slot.Width;
}

float PrimitiveFont::MeasureText(const String& text, float scale, float maxWidth)
{
    if (!std::isfinite(scale))
        return 0.0f;
    const char16_t* units = text.Text();
    const std::uint32_t length = static_cast<std::uint32_t>(text.Length());
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < length; ++i)
    {
        const std::uint32_t width = Width(units[i]);
        if (width == 0)
            continue;
        const float scaled = float(width) * scale;
        // Exactly -1 means no limit. A sum equal to maxWidth still fits: with widths of 10 at
        // scale 0.5 and a limit of 12, the sum goes 5, 10 and stops before 15.
        if (maxWidth != -1.0f && sum + scaled > maxWidth)
            return sum;
        sum += scaled;
    }
    return sum;
}

float PrimitiveFont::DrawLine(PrimitiveBuffer& buffer, State state, const char16_t* begin, const char16_t* end, float x,
                              float y, float scale, float maxWidth)
{
    // A point is scaled first, then moved to (x, y), then put through the caller's transform, so
    // the rectangles below can be given in font pixels.
    state.ModelTransform = state.ModelTransform * Matrix4f::Translation(x, y, 0) * Matrix4f::Scaling(scale, scale, 1);
    state.BlendMode = 1;
    // u' = u x UWidth + U, v' = 1 - v: the strip is stored bottom-up.
    state.TextureTransform = Matrix4f();
    state.TextureTransform[5] = -1.0f;
    state.TextureTransform[13] = 1.0f;
    const float height = float(cellHeight);
    float pen = 0.0f;
    for (const char16_t* unit = begin; unit < end; ++unit)
    {
        const CharacterAllocation* glyph = Glyph(*unit);
        if (!glyph || !glyph->Image || glyph->Advance == 0)
            continue;
        const float advance = float(glyph->Advance) * scale;
        if (maxWidth != -1.0f && maxWidth < advance + pen)
            break;
        state.Texture = glyph->Image.Get();
        state.TextureTransform[0] = glyph->UWidth;
        state.TextureTransform[12] = glyph->U;
        const float width = float(glyph->Advance);
        buffer.AddRectangle(state, 0, 0, width, height);
        // The matrix already holds the scale, so it moves by the unscaled width, while pen adds up
        // scaled advances for the limit and the return value.
        MoveAlongX(state.ModelTransform, width);
        pen += advance;
    }
    return pen;
}

void PrimitiveFont::DrawText(PrimitiveBuffer& buffer, const State& state, const String& text, const Vector2f& position,
                             float scale, float maxWidth)
{
    if (!std::isfinite(scale) || !IsFinite(position) || text.Length() == 0)
        return;
    DrawLine(buffer, state, text.Text(), text.Text() + text.Length(), position.x, position.y, scale, maxWidth);
}

PrimitiveFont::WrapResult PrimitiveFont::Wrap(PrimitiveBuffer* buffer, const State* state, const String& text,
                                              const Vector2f& start, std::uint32_t maxLines, float scale,
                                              float maxWidth)
{
    WrapResult result;
    result.End = start;
    const char16_t* units = text.Text();
    const std::uint32_t length = static_cast<std::uint32_t>(text.Length());
    if (length == 0 || maxLines == 0)
        return result;
    const float lineHeight = float(pixelHeight) * scale;
    float x = start.x;
    float y = start.y;
    std::uint32_t lines = 1;
    // Ends the current line; false when the line limit is reached.
    auto newLine = [&]() {
        result.Widest = std::max(result.Widest, x - start.x);
        if (lines >= maxLines)
            return false;
        ++lines;
        y += lineHeight;
        x = start.x;
        return true;
    };
    std::uint32_t i = 0;
    bool stopped = false;
    // Each pass takes a line end or a segment of at least one unit, since a unit that starts no
    // line end is either blank or part of a word; so the loop ends.
    while (i < length && !stopped)
    {
        if (IsLineEnd(units, i, length))
        {
            stopped = !newLine();
            i += 2;
            continue;
        }
        const std::uint32_t segment = i;
        float blanks = 0.0f;
        for (; i < length && IsBlank(units[i]); ++i)
            blanks += float(Width(units[i])) * scale;
        const std::uint32_t word = i;
        float wordWidth = 0.0f;
        for (; i < length && !IsBlank(units[i]) && !IsLineEnd(units, i, length); ++i)
            wordWidth += float(Width(units[i])) * scale;
        const float segmentWidth = blanks + wordWidth;
        std::uint32_t from = segment;
        float width = segmentWidth;
        // A segment that exactly fills the line already wraps. With maxWidth 100, 60 used, a blank
        // of 10 and a word of 30, both 100 <= 100 and 40 < 100 hold, so the word starts the next
        // line and x ends 30 past the start. With a word of 95 the segment is 105 wide and stays
        // on the line.
        if (start.x + maxWidth <= x + segmentWidth && segmentWidth < maxWidth)
        {
            if (!newLine())
                break;
            from = word;
            width = wordWidth;
        }
        // After a wrap, from equals i if the segment was blanks alone, and nothing is left to
        // draw. The limit is -1 because the fit was decided above.
        if (buffer && from < i)
            DrawLine(*buffer, *state, units + from, units + i, x, y, scale, -1.0f);
        // Moves by the measured width, not by DrawLine's result, so a pass without a buffer breaks
        // lines in the same places.
        x += width;
    }
    result.Widest = std::max(result.Widest, x - start.x);
    result.End = Vector2f(x, y);
    result.Lines = lines;
    return result;
}

Vector2f PrimitiveFont::MeasureWrappedText(const String& text, float scale, float maxWidth)
{
    if (!std::isfinite(scale) || text.Length() == 0)
        return Vector2f();
    // Without a buffer Wrap never reads the state, so both can be null.
    const WrapResult result = Wrap(nullptr, nullptr, text, Vector2f(), 0xFFFFFFFFu, scale, maxWidth);
    return Vector2f(result.Widest, float(result.Lines) * float(pixelHeight) * scale);
}

void PrimitiveFont::DrawWrappedText(PrimitiveBuffer& buffer, const State& state, const String& text, Vector2f& position,
                                    std::uint32_t maxLines, float scale, float maxWidth)
{
    if (!std::isfinite(scale) || !IsFinite(position) || text.Length() == 0 || maxLines == 0)
        return;
    position = Wrap(&buffer, &state, text, position, maxLines, scale, maxWidth).End;
}

void PrimitiveFont::DrawCenteredText(PrimitiveBuffer& buffer, State& state, const String& text, Vector2f& position,
                                     float scale, float maxWidth, bool upsideDown)
{
    if (!std::isfinite(scale) || !IsFinite(position))
        return;
    // Measured under the same limit DrawLine gets, so text cut short is centred by the part that
    // is drawn.
    float halfWidth = MeasureText(text, scale, maxWidth) / 2;
    if (snapToPixels)
    {
        position.x = std::trunc(position.x);
        position.y = std::trunc(position.y);
        halfWidth = std::trunc(halfWidth);
    }
    // Reaches the caller's state even when the text is empty; DrawLine works on a copy, so its own
    // scaling and pen moves do not.
    state.ModelTransform = state.ModelTransform * Matrix4f::Translation(position.x, position.y, 0);
    if (upsideDown)
    {
        // Half a turn about the middle of the cell: (x, y) becomes (-x, 2h - y).
        const float h = float(cellHeight) * scale / 2;
        state.ModelTransform = state.ModelTransform * Matrix4f::Translation(0, h, 0) * Matrix4f::Scaling(-1, -1, 1) *
                               Matrix4f::Translation(0, -h, 0);
    }
    if (text.Length() > 0)
        DrawLine(buffer, state, text.Text(), text.Text() + text.Length(), -halfWidth, 0, scale, maxWidth);
}

void PrimitiveFont::DrawRightAlignedText(PrimitiveBuffer& buffer, const State& state, const String& text,
                                         Vector2f& position, float scale, float maxWidth)
{
    if (!std::isfinite(scale) || !IsFinite(position))
        return;
    // The limit applies here too, so text cut short still ends at the position. With snapping, an
    // x of 100.6 and a width of 40.7 start the text at 100 - 40 = 60.
    float width = MeasureText(text, scale, maxWidth);
    if (snapToPixels)
    {
        position.x = std::trunc(position.x);
        position.y = std::trunc(position.y);
        width = std::trunc(width);
    }
    if (text.Length() > 0)
        DrawLine(buffer, state, text.Text(), text.Text() + text.Length(), position.x - width, position.y, scale,
                 maxWidth);
}

} // namespace UI::Support
