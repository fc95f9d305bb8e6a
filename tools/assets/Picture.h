#pragma once

// 8-bit RGB pictures for the test card and the contact sheet, with the few drawing operations they need and a
// 5 x 7 pixel font for labels (capital letters, digits and a little punctuation).

#include <cstdint>
#include <string_view>
#include <vector>

namespace Assets
{

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
};

class Picture
{
public:
    Picture(int width, int height, Rgb fill);

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels; } // rows top to bottom, R G B

    Rgb Get(int x, int y) const;
    void Set(int x, int y, Rgb colour);
    // The colour mixed over the pixel with the coverage (0 to 1).
    void Blend(int x, int y, Rgb colour, double coverage);
    void FillRect(int x, int y, int w, int h, Rgb colour);
    // An anti-aliased ring of the given line width around (cx, cy).
    void Circle(double cx, double cy, double radius, double lineWidth, Rgb colour);
    // An anti-aliased line.
    void Line(double x0, double y0, double x1, double y1, double lineWidth, Rgb colour);
    // Text in the pixel font, each font pixel scale x scale; unknown characters draw as blanks.
    void Text(int x, int y, std::string_view text, int scale, Rgb colour);
    static int TextWidth(std::string_view text, int scale);
    // Another picture copied in with its top left corner at (x, y).
    void Paste(const Picture& other, int x, int y);
    // A smaller copy: each target pixel the mean of its source area.
    Picture Shrunk(int targetWidth, int targetHeight) const;

private:
    int width, height;
    std::vector<std::uint8_t> pixels;
};

} // namespace Assets
