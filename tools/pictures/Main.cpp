// showdeck-pictures FOLDER: draws the program's own pictures and writes them as PNG files below FOLDER, at the
// paths the embedded file table knows them by:
//   Program/Icon101.png  the program's icon (resource icon 101 of the original), 64 x 64 with alpha: a spotlight
//                        hanging from a truss, its beam falling onto the stage floor, on a rounded dark tile.
//   Images/Quorvex.png   the product logo of the about dialog: the icon's picture at 128 x 128.
//   Images/CrashReporter.png  the graphics-card notice's picture, 48 x 48 with alpha: a graphics card with a fan
//                        and a warning sign over its corner.
//   Images/Network.png   the snapshot strip's "(external)" card, 48 x 48 with alpha: a console's network, four
//                        nodes linked to a hub.
//   Images/RoundPlate.png and the other pictures of the 3D view's buttons and key hints (ButtonPictures.cpp):
//                        white on transparent, tinted by the view.
// Every picture is drawn from shapes with 4 x 4 samples per pixel, so the output is the same on every machine.
// Run it with resources/ as FOLDER after changing a picture here.

#include "ButtonPictures.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "support/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

struct Colour
{
    float red = 0, green = 0, blue = 0, alpha = 0;
};

Colour Mix(const Colour& a, const Colour& b, float t)
{
    return Colour{a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
                  a.alpha + (b.alpha - a.alpha) * t};
}

Colour Rgb(int red, int green, int blue)
{
    return Colour{red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f};
}

// Whether the point lies inside a rectangle with rounded corners.
bool InRoundedRectangle(float x, float y, float left, float top, float right, float bottom, float radius)
{
    const float cx = std::clamp(x, left + radius, right - radius);
    const float cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= left && x <= right && y >= top &&
           y <= bottom;
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// Between the two lines from the top edge (y0, x from a0 to b0) to the bottom edge (y1, x from a1 to b1).
bool InBeam(float x, float y, float y0, float a0, float b0, float y1, float a1, float b1)
{
    if (y < y0 || y > y1)
        return false;
    const float t = (y - y0) / (y1 - y0);
    return x >= a0 + (a1 - a0) * t && x <= b0 + (b1 - b0) * t;
}

// The icon at one point of its 64 x 64 square.
Colour Icon(float x, float y)
{
    if (!InRoundedRectangle(x, y, 2, 2, 62, 62, 12))
        return Colour{};
    // The tile: a night-blue gradient.
    Colour colour = Mix(Rgb(30, 38, 66), Rgb(10, 13, 26), (y - 2) / 60.0f);
    // The beam: warm light, strongest at the lens, reaching the floor.
    if (InBeam(x, y, 19, 21.5f, 27.5f, 51, 23, 53))
        colour = Mix(colour, Rgb(255, 214, 130), 0.85f - 0.5f * (y - 19) / 32.0f);
    // The pool of light on the floor.
    if (InEllipse(x, y, 38, 51, 16, 4.5f))
        colour = Mix(colour, Rgb(255, 236, 186), 0.9f);
    // The stage edge.
    if (y >= 55 && y <= 56.5f && x >= 8 && x <= 56)
        colour = Rgb(92, 104, 140);
    // The truss, a bar with its chords.
    if (y >= 9 && y <= 13 && x >= 8 && x <= 56)
        colour = (y <= 10 || y >= 12) ? Rgb(190, 196, 210) : Rgb(120, 126, 142);
    // The fixture: its yoke and head, and the lit lens.
    if (x >= 23 && x <= 26 && y >= 13 && y <= 16)
        colour = Rgb(70, 74, 86);
    if (InRoundedRectangle(x, y, 18, 15, 31, 21, 2.5f))
        colour = Rgb(46, 48, 58);
    if (InEllipse(x, y, 24.5f, 20.5f, 4.2f, 1.6f))
        colour = Rgb(255, 244, 210);
    return colour;
}

// Whether the point lies inside the triangle (a, b, c), in either winding.
bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy)
{
    auto side = [&](float px, float py, float qx, float qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const float d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// The graphics-card notice at one point of its 48 x 48 square.
Colour GraphicsCardWarning(float x, float y)
{
    Colour colour{};
    // The card's bracket on the left and its gold contacts along the bottom edge.
    if (x >= 3 && x <= 6 && y >= 8 && y <= 36)
        colour = Rgb(160, 166, 178);
    if (y >= 31 && y <= 35 && x >= 12 && x <= 36 && int(x) % 3 != 0)
        colour = Rgb(214, 172, 60);
    // The board and its cooler.
    if (InRoundedRectangle(x, y, 6, 8, 42, 31, 2.5f))
        colour = Rgb(36, 112, 74);
    if (InRoundedRectangle(x, y, 9, 11, 39, 28, 2))
        colour = Rgb(52, 56, 66);
    // The fan: a ring with a hub.
    if (InEllipse(x, y, 20, 19.5f, 7, 7))
        colour = InEllipse(x, y, 20, 19.5f, 2.2f, 2.2f) ? Rgb(150, 156, 170)
                 : InEllipse(x, y, 20, 19.5f, 6, 6)     ? Rgb(88, 94, 108)
                                                        : Rgb(150, 156, 170);
    // The warning sign: a dark-edged amber triangle with an exclamation mark.
    if (InTriangle(x, y, 35, 22, 47, 45, 23, 45))
        colour = Rgb(60, 36, 12);
    if (InTriangle(x, y, 35, 25, 45, 43.5f, 25, 43.5f))
        colour = Rgb(247, 176, 36);
    if ((x >= 34 && x <= 36 && y >= 30 && y <= 38) || InEllipse(x, y, 35, 41, 1.3f, 1.3f))
        colour = Rgb(40, 24, 8);
    return colour;
}

// Distance from the point to the segment (a, b).
float DistanceToSegment(float x, float y, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// The "(external)" card at one point of its 48 x 48 square: live input from the network, four nodes around a hub.
Colour Network(float x, float y)
{
    constexpr float hubX = 24, hubY = 24;
    const float nodes[4][2] = {{9, 10}, {39, 10}, {9, 38}, {39, 38}};
    Colour colour{};
    for (const auto& node : nodes)
        if (DistanceToSegment(x, y, hubX, hubY, node[0], node[1]) <= 1.6f)
            colour = Rgb(120, 134, 160);
    for (const auto& node : nodes)
    {
        if (InRoundedRectangle(x, y, node[0] - 6.5f, node[1] - 5, node[0] + 6.5f, node[1] + 5, 2))
            colour = Rgb(44, 62, 98);
        if (InRoundedRectangle(x, y, node[0] - 4.5f, node[1] - 3, node[0] + 4.5f, node[1] + 3, 1))
            colour = Rgb(104, 170, 236);
    }
    if (InEllipse(x, y, hubX, hubY, 7, 7))
        colour = InEllipse(x, y, hubX, hubY, 4.5f, 4.5f) ? Rgb(247, 176, 36) : Rgb(44, 62, 98);
    return colour;
}

using Picture = std::function<Colour(float x, float y)>;

// Draws the picture at width x height with 4 x 4 samples per pixel into an image with straight alpha.
Core::Imaging::Image* Draw(const Picture& picture, std::uint32_t width, std::uint32_t height)
{
    Core::Imaging::Image* image = Core::Imaging::Image::Create(width, height, true);
    if (!image)
        return nullptr;
    std::uint32_t* pixels = image->GetPixels();
    constexpr int Samples = 4;
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t column = 0; column < width; ++column)
        {
            float red = 0, green = 0, blue = 0, alpha = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                {
                    const Colour c = picture(float(column) + (sx + 0.5f) / Samples, float(row) + (sy + 0.5f) / Samples);
                    red += c.red * c.alpha;
                    green += c.green * c.alpha;
                    blue += c.blue * c.alpha;
                    alpha += c.alpha;
                }
            auto byte = [](float value) { return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
            const float covered = alpha > 0 ? alpha : 1.0f;
            pixels[row * width + column] = byte(alpha / (Samples * Samples)) << 24 | byte(red / covered) << 16 |
                                           byte(green / covered) << 8 | byte(blue / covered);
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv,
                                        "usage: showdeck-pictures FOLDER\n"
                                        "Draws the program's own pictures and writes them as PNG files below FOLDER,\n"
                                        "laid out as resources/ is.\n"
                                        "  -h, --help  print this text\n",
                                        {}, 1, 1);
    if (line.Ends())
        return line.GetExitCode();
    const std::filesystem::path folder(line.GetArguments()[0]);
    struct Entry
    {
        const char* name;
        Picture picture;
        std::uint32_t width, height;
    };
    std::vector<Entry> pictures = {
        {"Program/Icon101.png", Icon, 64, 64},
        {"Images/Quorvex.png", [](float x, float y) { return Icon(x / 2, y / 2); }, 128, 128},
        {"Images/CrashReporter.png", GraphicsCardWarning, 48, 48},
        {"Images/Network.png", Network, 48, 48},
    };
    for (const ButtonPictures::Entry& button : ButtonPictures::Entries())
        pictures.push_back({button.name,
                            [coverage = button.coverage](float x, float y) {
                                return Colour{1.0f, 1.0f, 1.0f, std::clamp(coverage(x, y), 0.0f, 1.0f)};
                            },
                            button.width, button.height});
    for (const auto& entry : pictures)
    {
        const std::filesystem::path path = folder / entry.name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        Core::Types::Ref<Core::Imaging::Image> image(Draw(entry.picture, entry.width, entry.height));
        if (!image || !image->Save(Core::Types::String::FromUtf8(path.string())))
        {
            std::fprintf(stderr, "showdeck-pictures: cannot write %s\n",
                         ToolSupport::PrintableText(path.string()).c_str());
            return 1;
        }
    }
    return 0;
}
