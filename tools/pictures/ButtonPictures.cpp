// The shapes of the view's button pictures, drawn in a unit square (x right, y down, the middle at 0.5, 0.5) and
// stretched to each picture's size. Icons keep inside the middle two thirds so that the plate's rim shows round them.

#include "ButtonPictures.h"

#include <algorithm>
#include <cmath>

namespace ButtonPictures
{

namespace
{

struct Point
{
    float x, y;
};

bool Disc(Point p, float cx, float cy, float r)
{
    return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r;
}

bool Ring(Point p, float cx, float cy, float inner, float outer)
{
    return Disc(p, cx, cy, outer) && !Disc(p, cx, cy, inner);
}

bool Box(Point p, float left, float top, float right, float bottom)
{
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

// Within half the width of the segment from a to b (round ends).
bool Stroke(Point p, Point a, Point b, float width)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    const float t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    const float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey <= width * width / 4;
}

bool Triangle(Point p, Point a, Point b, Point c)
{
    const auto side = [p](Point u, Point v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// Inside the convex quad a, b, c, d (in order, either winding).
bool Quad(Point p, Point a, Point b, Point c, Point d)
{
    return Triangle(p, a, b, c) || Triangle(p, a, c, d);
}

// The outline of a closed polygon, as strokes along its edges.
bool Outline(Point p, const Point* corners, int count, float width)
{
    for (int i = 0; i < count; ++i)
        if (Stroke(p, corners[i], corners[(i + 1) % count], width))
            return true;
    return false;
}

constexpr float Line = 0.075f; // stroke width of the icons

// The round plate, and the ends of a segmented row: rounded on one side, square where the next segment joins.
float RoundPlate(Point p)
{
    return Disc(p, 0.5f, 0.5f, 0.48f) ? 1.0f : 0.0f;
}

float HalfRoundPlate(Point p, bool roundLeft)
{
    const bool square = roundLeft ? Box(p, 0.5f, 0.02f, 1.0f, 0.98f) : Box(p, 0.0f, 0.02f, 0.5f, 0.98f);
    return Disc(p, 0.5f, 0.5f, 0.48f) || square ? 1.0f : 0.0f;
}

// The key cap of a hint, in its own 50 x 24 pixels: a rounded outline with a faint face.
float KeyCap(float x, float y)
{
    constexpr float left = 1, top = 1, right = 49, bottom = 23, radius = 5, rim = 1.5f;
    const float cx = std::clamp(x, left + radius, right - radius), cy = std::clamp(y, top + radius, bottom - radius);
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    if (x < left || x > right || y < top || y > bottom || d > radius)
        return 0.0f;
    const bool edge = x < left + rim || x > right - rim || y < top + rim || y > bottom - rim || d > radius - rim;
    return edge ? 1.0f : 0.18f;
}

// A sheet of paper with its corner folded; lit, it is solid with its lines of text cut out.
float Paper(Point p, bool on)
{
    const Point sheet[5] = {{0.3f, 0.2f}, {0.6f, 0.2f}, {0.72f, 0.32f}, {0.72f, 0.8f}, {0.3f, 0.8f}};
    if (on)
    {
        const bool inside =
            Box(p, 0.3f, 0.2f, 0.72f, 0.8f) && !Triangle(p, {0.6f, 0.19f}, {0.73f, 0.19f}, {0.73f, 0.32f});
        for (float row : {0.45f, 0.56f, 0.67f})
            if (Box(p, 0.38f, row - 0.025f, 0.64f, row + 0.025f))
                return 0.0f;
        return inside ? 1.0f : 0.0f;
    }
    if (Outline(p, sheet, 5, Line * 0.8f) || Stroke(p, {0.6f, 0.2f}, {0.6f, 0.32f}, Line * 0.6f) ||
        Stroke(p, {0.6f, 0.32f}, {0.72f, 0.32f}, Line * 0.6f))
        return 1.0f;
    // Struck through: not shown.
    return Stroke(p, {0.22f, 0.86f}, {0.8f, 0.14f}, Line * 0.8f) ? 1.0f : 0.0f;
}

// The focus plane seen at a slant: off (outlined and struck through), as a grid, solid, or as a heat map that is
// strongest in its middle.
enum class Plane
{
    Off,
    Grid,
    Solid,
    Heatmap
};

float FocusPlane(Point p, Plane kind)
{
    const Point corners[4] = {{0.34f, 0.3f}, {0.84f, 0.3f}, {0.66f, 0.7f}, {0.16f, 0.7f}};
    const bool inside = Quad(p, corners[0], corners[1], corners[2], corners[3]);
    const bool rim = Outline(p, corners, 4, Line * 0.7f);
    switch (kind)
    {
    case Plane::Off:
        return rim || Stroke(p, {0.2f, 0.84f}, {0.8f, 0.16f}, Line * 0.8f) ? 1.0f : 0.0f;
    case Plane::Grid: {
        if (rim)
            return 1.0f;
        if (!inside)
            return 0.0f;
        // Two lines across each way, in the plane's own coordinates.
        const float v = (p.y - 0.3f) / 0.4f;
        const float u = (p.x - (0.34f - 0.18f * v)) / 0.5f;
        for (float at : {1.0f / 3, 2.0f / 3})
            if (std::abs(u - at) < 0.05f || std::abs(v - at) < 0.07f)
                return 1.0f;
        return 0.0f;
    }
    case Plane::Solid:
        return inside || rim ? 1.0f : 0.0f;
    case Plane::Heatmap: {
        if (rim)
            return 1.0f;
        if (!inside)
            return 0.0f;
        const float dx = (p.x - 0.5f) / 0.3f, dy = (p.y - 0.5f) / 0.17f;
        const float r = std::sqrt(dx * dx + dy * dy);
        return r < 0.45f ? 1.0f : r < 0.8f ? 0.65f : 0.3f;
    }
    }
    return 0.0f;
}

// An "i" in a ring.
float Information(Point p)
{
    return Ring(p, 0.5f, 0.5f, 0.25f, 0.25f + Line) || Disc(p, 0.5f, 0.37f, 0.045f) ||
                   Stroke(p, {0.5f, 0.47f}, {0.5f, 0.64f}, Line)
               ? 1.0f
               : 0.0f;
}

// A box with an arrow leaving it towards the top right: drag the selection out of the view.
float DragOut(Point p)
{
    const Point box[4] = {{0.24f, 0.42f}, {0.58f, 0.42f}, {0.58f, 0.76f}, {0.24f, 0.76f}};
    if (Outline(p, box, 4, Line * 0.8f) && !Box(p, 0.44f, 0.36f, 0.64f, 0.56f))
        return 1.0f;
    return Stroke(p, {0.42f, 0.58f}, {0.72f, 0.28f}, Line) ||
                   Triangle(p, {0.78f, 0.22f}, {0.56f, 0.26f}, {0.74f, 0.44f})
               ? 1.0f
               : 0.0f;
}

// Three faders at different levels: the fixture control pane.
float Faders(Point p)
{
    const float levels[3] = {0.58f, 0.36f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        const float x = 0.32f + 0.18f * i;
        if (Stroke(p, {x, 0.24f}, {x, 0.76f}, Line * 0.45f) ||
            Box(p, x - 0.065f, levels[i] - 0.04f, x + 0.065f, levels[i] + 0.04f))
            return 1.0f;
    }
    return 0.0f;
}

// A magnifying glass with a plus in its lens.
float Magnifier(Point p)
{
    const Point c{0.45f, 0.45f};
    if (Ring(p, c.x, c.y, 0.17f, 0.17f + Line) || Stroke(p, {0.59f, 0.59f}, {0.76f, 0.76f}, Line * 1.4f))
        return 1.0f;
    return Stroke(p, {c.x - 0.08f, c.y}, {c.x + 0.08f, c.y}, Line * 0.7f) ||
                   Stroke(p, {c.x, c.y - 0.08f}, {c.x, c.y + 0.08f}, Line * 0.7f)
               ? 1.0f
               : 0.0f;
}

// Arrows to all four sides: move the camera round what it looks at.
float FourArrows(Point p)
{
    if (Stroke(p, {0.27f, 0.5f}, {0.73f, 0.5f}, Line * 0.8f) || Stroke(p, {0.5f, 0.27f}, {0.5f, 0.73f}, Line * 0.8f))
        return 1.0f;
    constexpr float tip = 0.2f, base = 0.32f, half = 0.09f;
    return Triangle(p, {0.5f, tip}, {0.5f - half, base}, {0.5f + half, base}) ||
                   Triangle(p, {0.5f, 1 - tip}, {0.5f - half, 1 - base}, {0.5f + half, 1 - base}) ||
                   Triangle(p, {tip, 0.5f}, {base, 0.5f - half}, {base, 0.5f + half}) ||
                   Triangle(p, {1 - tip, 0.5f}, {1 - base, 0.5f - half}, {1 - base, 0.5f + half})
               ? 1.0f
               : 0.0f;
}

// Flying ahead: a chevron going away up the picture above the two lines of its track.
float FlyAhead(Point p)
{
    if (Triangle(p, {0.5f, 0.2f}, {0.72f, 0.5f}, {0.28f, 0.5f}) &&
        !Triangle(p, {0.5f, 0.4f}, {0.66f, 0.56f}, {0.34f, 0.56f}))
        return 1.0f;
    return Stroke(p, {0.42f, 0.56f}, {0.3f, 0.8f}, Line * 0.7f) || Stroke(p, {0.58f, 0.56f}, {0.7f, 0.8f}, Line * 0.7f)
               ? 1.0f
               : 0.0f;
}

// A list with a small arrow below: the menu of what to do with the selection.
float ListMenu(Point p)
{
    for (float row : {0.3f, 0.44f, 0.58f})
        if (Disc(p, 0.3f, row, 0.045f) || Stroke(p, {0.4f, row}, {0.72f, row}, Line * 0.8f))
            return 1.0f;
    return Triangle(p, {0.44f, 0.68f}, {0.64f, 0.68f}, {0.54f, 0.8f}) ? 1.0f : 0.0f;
}

// A cog wheel: the view's options.
float Cog(Point p)
{
    const float dx = p.x - 0.5f, dy = p.y - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const bool tooth = std::cos(8 * angle) > 0.1f;
    const float outer = tooth ? 0.27f : 0.2f;
    return r <= outer && r >= 0.085f ? 1.0f : 0.0f;
}

template <typename Shape> std::function<float(float, float)> Unit(Shape shape, float width, float height)
{
    return [shape, width, height](float x, float y) { return shape(Point{x / width, y / height}); };
}

} // namespace

std::vector<Entry> Entries()
{
    constexpr std::uint32_t Round = 56, Segment = 48;
    const auto entry = [](const char* name, auto shape, std::uint32_t size) {
        return Entry{name, Unit(shape, float(size), float(size)), size, size};
    };
    return {
        entry("Images/RoundPlate.png", RoundPlate, Round),
        entry(
            "Images/SemiRoundLeftPlate.png", [](Point p) { return HalfRoundPlate(p, true); }, Segment),
        entry(
            "Images/SemiRoundRightPlate.png", [](Point p) { return HalfRoundPlate(p, false); }, Segment),
        Entry{"Images/Key.png", KeyCap, 50, 24},
        entry(
            "Images/PaperOn.png", [](Point p) { return Paper(p, true); }, Segment),
        entry(
            "Images/PaperOff.png", [](Point p) { return Paper(p, false); }, Segment),
        entry(
            "Images/FocusPlaneOff.png", [](Point p) { return FocusPlane(p, Plane::Off); }, Segment),
        entry(
            "Images/FocusPlaneGrid.png", [](Point p) { return FocusPlane(p, Plane::Grid); }, Segment),
        entry(
            "Images/FocusPlaneSolid.png", [](Point p) { return FocusPlane(p, Plane::Solid); }, Segment),
        entry(
            "Images/FocusPlaneHeatmap.png", [](Point p) { return FocusPlane(p, Plane::Heatmap); }, Segment),
        entry("Images/SelectionInformation.png", Information, Round),
        entry("Images/SelectionDrag.png", DragOut, Round),
        entry("Images/SelectionControl.png", Faders, Round),
        entry("Images/NavigationZoom.png", Magnifier, Round),
        entry("Images/NavigationOrtho.png", FlyAhead, Round),
        entry("Images/NavigationPan.png", FourArrows, Round),
        entry("Images/SelectionChange.png", ListMenu, Round),
        entry("Images/ViewOptions.png", Cog, Round),
    };
}

} // namespace ButtonPictures
