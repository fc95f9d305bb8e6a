/*
 * Draws into an RGB picture held in memory, three bytes per pixel, row after row from the top.
 * Drawing goes through Set, which drops pixels outside the picture, so shapes and text may overlap
 * the borders. Circle and Line measure the distance from each pixel centre to the stroke and pass
 * it as a coverage to Blend, which gives smooth edges; Text fills squares from a small built-in
 * font. Shrunk averages blocks of pixels into a new picture, so a large drawing can be reduced
 * smoothly.
 */
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Assets
{

namespace
{

// Text reads five characters from each of the seven rows, so a new glyph must fill every row to
// that width, with spaces where it is dark.
struct Glyph
{
    char character;
    const char* rows[7];
};

// 5 x 7 capitals, digits and punctuation; '#' is a lit pixel.
const Glyph Font[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
};

// Gives null for characters that have no glyph, among them the space and lower-case letters.
const Glyph* Find(char c)
{
    for (const Glyph& g : Font)
        if (g.character == c)
            return &g;
    return nullptr;
}

} // namespace

// The size is widened to std::size_t before multiplying, so that a large picture does not overflow
// int.
Picture::Picture(int width, int height, Rgb fill)
    : width(width), height(height), pixels(std::size_t(width) * height * 3)
{
    FillRect(0, 0, width, height, fill);
}

Rgb Picture::Get(int x, int y) const
{
    // Reading outside gives a default Rgb instead of failing, which lets Blend read first and
    // leave the bounds to Set.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

void Picture::Set(int x, int y, Rgb colour)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

// Moves the old colour towards the new one by coverage, from 0 (no change) to 1 (replaced).
// Callers pass raw distances, so values beyond that range are expected and clamped here.
void Picture::Blend(int x, int y, Rgb colour, double coverage)
{
    coverage = std::clamp(coverage, 0.0, 1.0);
    if (coverage <= 0)
        return;
    const Rgb old = Get(x, y);
    const auto mix = [coverage](std::uint8_t a, std::uint8_t b) {
        // The bytes are promoted to int, so the difference may be negative when darkening. From
        // 100 to 200 with coverage 0.25 gives 125.
        return std::uint8_t(std::lround(a + (b - a) * coverage));
    };
    Set(x, y, {mix(old.r, colour.r), mix(old.g, colour.g), mix(old.b, colour.b)});
}

void Picture::FillRect(int x, int y, int w, int h, Rgb colour)
{
    // The loops are cut to the picture beforehand, so a rectangle far larger than the picture
    // costs no more than the picture itself. A width or height of zero or less draws nothing.
    for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width, x + w); ++i)
            Set(i, j, colour);
}

// Draws an outline centred on the radius, half the line width to either side, and leaves the
// inside alone.
void Picture::Circle(double cx, double cy, double radius, double lineWidth, Rgb colour)
{
    // The box has to contain the outer half of the line and its soft edge; too small a reach would
    // cut the circle flat at its four extremes.
    const int reach = int(std::ceil(radius + lineWidth)) + 1;
    for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
        for (int x = int(cx) - reach; x <= int(cx) + reach; ++x)
        {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The half pixel makes the edge fade over one pixel. With lineWidth 2, coverage is
            // full up to 0.5 from the radius, one half at 1 and zero from 1.5 on.
            Blend(x, y, colour, lineWidth / 2 + 0.5 - std::fabs(d - radius));
        }
}

void Picture::Line(double x0, double y0, double x1, double y1, double lineWidth, Rgb colour)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    const int left = int(std::floor(std::min(x0, x1) - lineWidth)) - 1;
    const int right = int(std::ceil(std::max(x0, x1) + lineWidth)) + 1;
    const int top = int(std::floor(std::min(y0, y1) - lineWidth)) - 1;
    const int bottom = int(std::ceil(std::max(y0, y1) + lineWidth)) + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // Position of the nearest point along the segment, 0 at the start and 1 at the end.
            // The clamp gives the line round ends, and a line of zero length becomes a dot instead
            // of dividing by zero.
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double d = std::hypot(px - t * dx, py - t * dy);
            Blend(x, y, colour, lineWidth / 2 + 0.5 - d);
        }
}

// x and y are the top left corner of the first character. Pixels that are not lit keep what was
// there, so text can be laid over a drawing.
void Picture::Text(int x, int y, std::string_view text, int scale, Rgb colour)
{
    for (char c : text)
    {
        if (const Glyph* g = Find(c))
            for (int row = 0; row < 7; ++row)
                for (int column = 0; column < 5; ++column)
                    if (g->rows[row][column] == '#')
                        FillRect(x + column * scale, y + row * scale, scale, scale, colour);
        // Five columns and one of space. It advances for characters without a glyph too, so a
        // space leaves a gap and TextWidth holds for every text.
        x += 6 * scale;
    }
}

int Picture::TextWidth(std::string_view text, int scale)
{
    // The gap after the last character is not counted: two characters at scale 2 take 2 * 6 * 2 -
    // 2 = 22 pixels.
    return text.empty() ? 0 : int(text.size()) * 6 * scale - scale;
}

void Picture::Paste(const Picture& other, int x, int y)
{
    for (int j = 0; j < other.height; ++j)
        for (int i = 0; i < other.width; ++i)
            Set(x + i, y + j, other.Get(i, j));
}

// Each target pixel is the mean of the source block that it covers. Colours are averaged as
// stored, and the division drops the fraction.
Picture Picture::Shrunk(int targetWidth, int targetHeight) const
{
    Picture out(targetWidth, targetHeight, {});
    for (int j = 0; j < targetHeight; ++j)
        for (int i = 0; i < targetWidth; ++i)
        {
            // Computing both borders by the same formula makes the blocks meet without gap or
            // overlap: from 10 to 4 pixels they are 0-2, 2-5, 5-7 and 7-10, ends excluded. When
            // the target is larger, a block could be empty; the max gives it one pixel, so source
            // pixels repeat and n is never zero.
            const int x0 = i * width / targetWidth, x1 = std::max(x0 + 1, (i + 1) * width / targetWidth);
            const int y0 = j * height / targetHeight, y1 = std::max(y0 + 1, (j + 1) * height / targetHeight);
            long sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const Rgb c = Get(x, y);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            const long n = long(x1 - x0) * (y1 - y0);
            out.Set(i, j, {std::uint8_t(sum[0] / n), std::uint8_t(sum[1] / n), std::uint8_t(sum[2] / n)});
        }
    return out;
}

} // namespace Assets
