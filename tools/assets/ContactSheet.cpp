#include "ContactSheet.h"

#include "ActorHead.h"
#include "ActorLimbs.h"
#include "ActorParts.h"
#include "TestCard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Assets
{

namespace
{

using Triangles = std::vector<TestFiles::TriangleRecord>;

struct Layer
{
    Triangles triangles;
    Rgb colour;
};

// The three axes are unit vectors at right angles, with right x up = toward, the direction from
// the model to the viewer. Render's facing test depends on this: a mirrored basis would turn the
// front faces magenta.
struct View
{
    const char* name;
    V3 right, up, toward;
};

const View Views[] = {
    {"FRONT", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"RIGHT", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {"TOP", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
};

V3 ToV3(const TestFiles::Point3& p)
{
    return {p[0], p[1], p[2]};
}

struct Box
{
    // Starts inside out so that the first point included replaces both corners; without points it
    // stays inverted.
    V3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    void Include(V3 p)
    {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
};

Box Bounds(const std::vector<Layer>& layers)
{
    Box box;
    for (const Layer& layer : layers)
        for (const auto& t : layer.triangles)
            for (const auto& p : t.Positions)
                box.Include(ToV3(p));
    return box;
}

// Renders at twice the size and shrinks, for smooth edges. The scale (pixels per model unit) and the model point
// at the tile centre are the caller's, so the views of one subject match.
Picture Render(const std::vector<Layer>& layers, const View& view, int size, double scale, V3 centre)
{
    // Everything up to the final shrink works in doubled pixels, hence the factor 2 beside scale
    // in project.
    const int s = 2 * size;
    Picture picture(s, s, {250, 250, 246});
    // Larger depth means nearer to the viewer, so minus infinity lets the first surface at a pixel
    // win.
    std::vector<double> depth(std::size_t(s) * s, -std::numeric_limits<double>::infinity());
    // The light is tied to the view, not the model: it comes from the upper left on the viewer's
    // side in each of the three pictures.
    const V3 light = Normalised(view.right * -0.45 + view.up * 0.65 + view.toward * 0.75);
    const auto project = [&](V3 p, double& x, double& y, double& z) {
        x = s / 2.0 + 2 * scale * Dot(p - centre, view.right);
        y = s / 2.0 - 2 * scale * Dot(p - centre, view.up);
        z = Dot(p - centre, view.toward);
    };
    struct Edge
    {
        double x0, y0, z0, x1, y1, z1;
    };
    std::vector<Edge> edges;
    for (const Layer& layer : layers)
        for (const auto& t : layer.triangles)
        {
            double x[3], y[3], z[3];
            V3 n[3];
            for (int k = 0; k < 3; ++k)
            {
                project(ToV3(t.Positions[k]), x[k], y[k], z[k]);
                n[k] = ToV3(t.Normals[k]);
            }
            // Bit k marks the edge from corner k to the next one, so bit 2 is the edge from corner
            // 2 back to 0. Edges are gathered before the area test below, so triangles seen
            // edge-on still contribute theirs.
            for (int k = 0; k < 3; ++k)
                if (t.EdgeBits & (1 << k))
                    edges.push_back({x[k], y[k], z[k], x[(k + 1) % 3], y[(k + 1) % 3], z[(k + 1) % 3]});
            // Twice the signed area on screen. Corners (0, 0), (1, 0) and (0, -1) run
            // anticlockwise as seen and give -1, a front face. Near zero the triangle is edge-on
            // and the divisions below would blow up.
            const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
            if (std::fabs(area) < 1e-12)
                continue;
            // Screen y grows downwards, so a triangle facing the viewer has a negative area here.
            const bool behind = area > 0;
            // Clamping to the picture keeps the depth index in range; a triangle wholly outside
            // leaves an empty loop.
            const int left = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
            const int right = std::min(s - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
            const int top = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
            const int bottom = std::min(s - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
            for (int py = top; py <= bottom; ++py)
                for (int px = left; px <= right; ++px)
                {
                    const double cx = px + 0.5, cy = py + 0.5;
                    // Dividing by the signed area makes the weights positive inside the triangle
                    // for either winding, so back faces are filled too.
                    const double w0 = ((x[1] - cx) * (y[2] - cy) - (x[2] - cx) * (y[1] - cy)) / area;
                    const double w1 = ((x[2] - cx) * (y[0] - cy) - (x[0] - cx) * (y[2] - cy)) / area;
                    const double w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    const double d = w0 * z[0] + w1 * z[1] + w2 * z[2];
                    double& stored = depth[std::size_t(py) * s + px];
                    // At equal depth the surface drawn first stays, so the order of the layers
                    // decides between coinciding faces.
                    if (d <= stored)
                        continue;
                    stored = d;
                    const V3 normal = Normalised(n[0] * w0 + n[1] * w1 + n[2] * w2);
                    const double lit = 0.3 + 0.7 * std::max(0.0, Dot(normal, light));
                    Rgb c = layer.colour;
                    // Magenta replaces the layer colour where the inside of a surface shows, which
                    // reveals reversed triangles and open ends.
                    if (behind)
                        c = {230, 0, 200};
                    picture.Set(px, py,
                                {std::uint8_t(std::min(255.0, c.r * lit)), std::uint8_t(std::min(255.0, c.g * lit)),
                                 std::uint8_t(std::min(255.0, c.b * lit))});
                }
        }
    // Visible edges over the surfaces they lie on; hidden parts stay hidden.
    for (const Edge& e : edges)
    {
        const double length = std::hypot(e.x1 - e.x0, e.y1 - e.y0);
        // Two steps per pixel of length leave no gaps; the minimum of 1 keeps the division below
        // valid for an edge seen end-on.
        const int steps = std::max(1, int(length * 2));
        for (int i = 0; i <= steps; ++i)
        {
            const double f = double(i) / steps;
            const double x = Lerp(e.x0, e.x1, f), y = Lerp(e.y0, e.y1, f), z = Lerp(e.z0, e.z1, f);
            const int px = int(x), py = int(y);
            if (px < 0 || py < 0 || px >= s || py >= s)
                continue;
            // An edge has nearly the same depth as its own faces, so without this margin rounding
            // would break it into dashes. It is in model units and shrinks as the scale grows: at
            // 860 pixels per unit it is about 0.000015.
            const double bias = 0.004 / scale + 1e-5;
            if (z + bias >= depth[std::size_t(py) * s + px])
                picture.Blend(px, py, {40, 40, 60}, 0.8);
        }
    }
    // The origin of the model frame.
    double ox, oy, oz;
    // Drawn last and without a depth test, so the cross shows through the model. Its arms of 10
    // become 5 pixels after shrinking.
    project({0, 0, 0}, ox, oy, oz);
    picture.Line(ox - 10, oy, ox + 10, oy, 2, {0, 140, 220});
    picture.Line(ox, oy - 10, ox, oy + 10, 2, {0, 140, 220});
    return picture.Shrunk(size, size);
}

// One subject in the three views side by side, its name above them and its size (model units) below.
Picture Group(const std::string& name, const std::vector<Layer>& layers, int tile)
{
    const Box box = Bounds(layers);
    const V3 centre = (box.low + box.high) * 0.5;
    const V3 size = box.high - box.low;
    const double extent = std::max({size.x, size.y, size.z});
    // The longest side fills 86% of the tile in whichever view shows it: with a tile of 200 and an
    // extent of 0.25 the scale is 688 pixels per unit.
    const double scale = 0.86 * tile / extent;
    // Three tiles with gaps of 2 make the width; the height leaves 18 above the tiles for the name
    // and 16 below for the sizes.
    Picture group(3 * tile + 4, tile + 34, {255, 255, 255});
    group.Text(2, 2, name, 2, {20, 20, 20});
    for (int v = 0; v < 3; ++v)
    {
        group.Paste(Render(layers, Views[v], tile, scale, centre), v * (tile + 2), 18);
        group.Text(v * (tile + 2) + 4, 22, Views[v].name, 1, {90, 90, 90});
    }
    char text[96];
    std::snprintf(text, sizeof text, "X %.3f Y %.3f Z %.3f  %d TRIANGLES", size.x, size.y, size.z, int([&] {
                      std::size_t n = 0;
                      for (const Layer& l : layers)
                          n += l.triangles.size();
                      return n;
                  }()));
    group.Text(2, tile + 22, text, 1, {60, 60, 60});
    return group;
}

// A tube between two points with elliptic ends (depth = width x depthFactor), open, for the fit checks.
Triangles Stub(V3 from, V3 to, double fromRadius, double toRadius, double depthFactor)
{
    std::vector<Ring> rings;
    for (int i = 0; i <= 4; ++i)
    {
        const double f = i / 4.0;
        const double r = Lerp(fromRadius, toRadius, f);
        rings.push_back(EllipseRing(Lerp(from, to, f), {1, 0, 0}, {0, 0, 1}, r, r * depthFactor, 24));
    }
    Shape tube = Loft(rings, nullptr, nullptr);
    // Rings that climb give an outward-facing tube.
    if (to.y < from.y)
        tube.Flip();
    return Finish({tube});
}

const Rgb Skin{235, 196, 160}, Hair{120, 80, 50}, Eye{245, 245, 245}, Lip{205, 110, 100}, Shirt{170, 190, 230},
    Pants{90, 100, 130}, Shoe{110, 110, 110}, Part{210, 210, 205};

} // namespace

Picture ContactSheet(int Tile)
{
    const std::vector<ActorPart> parts = ActorParts();
    std::vector<Picture> groups;
    for (const ActorPart& part : parts)
    {
        // Strips "Models/" and ".k4r", 11 characters together: "Models/ActorHeadBase.k4r" becomes
        // ActorHeadBase, then capitals.
        std::string name = part.File.substr(7, part.File.size() - 11);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        groups.push_back(Group(name, {{part.Triangles, Part}}, Tile));
    }
    // Returns a copy, which the fist below relies on to change its triangles freely. A name
    // without a match gives an empty list, and that layer then draws nothing, so these strings
    // must follow the table in ActorParts.
    const auto find = [&](const char* file) {
        for (const ActorPart& part : parts)
            if (part.File == file)
                return part.Triangles;
        return Triangles();
    };

    // The actor's neck and the top of the torso in the head frame (metres): body units x 1.75, less the head
    // origin (0, 1.53, 0.02).
    const auto body = [](double y) { return V3{0, y * 1.75 - 1.53, -0.02}; };
    // The factors are widths in body units, halved and scaled to radii in metres: 0.088 gives
    // 0.077. The height 0.9 lands at y = 0.045 in the head frame.
    const Triangles neck = Stub(body(0.841), body(0.9), 0.088 * 1.75 / 2, 0.071 * 1.75 / 2, 0.85);
    const Triangles chest = Stub(body(0.80), body(0.849), 0.27 * 1.75 / 2, 0.2 * 1.75 / 2, 0.5);
    // Starts on the ring where the chest ends and narrows to a radius of 0.0525, inside the neck
    // (about 0.072 there), so no gap shows between them.
    const Triangles shoulders = Stub(body(0.849), body(0.86), 0.2 * 1.75 / 2, 0.06 * 1.75 / 2, 0.5);
    const std::vector<Layer> torso = {{neck, Skin}, {chest, Shirt}, {shoulders, Shirt}};
    std::vector<Layer> headShort = torso, headLong = torso;
    for (auto* head : {&headShort, &headLong})
    {
        head->push_back({find("Models/ActorHeadBase.k4r"), Skin});
        head->push_back({find("Models/ActorHeadEyes.k4r"), Eye});
        head->push_back({find("Models/ActorHeadLips.k4r"), Lip});
    }
    headShort.push_back({find("Models/ActorHeadHairShort.k4r"), Hair});
    headLong.push_back({find("Models/ActorHeadHairLong.k4r"), Hair});
    headLong.push_back({find("Models/ActorHeadMoustache.k4r"), Hair});
    headLong.push_back({find("Models/ActorHeadBeard.k4r"), Hair});
    groups.push_back(Group("FIT: HEAD SHORT HAIR", headShort, Tile));
    groups.push_back(Group("FIT: HEAD LONG HAIR BEARD", headLong, Tile));

    // The end of the right forearm in the hand frame: the wrist lies 0.014 m below the origin.
    const V3 wrist{0.00175, -0.014, -0.00875};
    const Triangles forearm = Stub(wrist + V3{0, 0.14, 0}, wrist + V3{0, 0.0175, 0}, 0.035, 0.0298, 1);
    // Takes over at the forearm's last ring, with the same centre and radius, so sleeve and skin
    // meet without a step.
    const Triangles wristEnd = Stub(wrist + V3{0, 0.0175, 0}, wrist, 0.0298, 0.0149, 1);
    groups.push_back(Group("FIT: OPEN RIGHT HAND",
                           {{forearm, Shirt}, {wristEnd, Skin}, {find("Models/ActorHandOpenRight.k4r"), Skin}}, Tile));
    Triangles fist = find("Models/ActorHandClosedLeft.k4r");
    for (auto& t : fist)
    {
        // Negating x mirrors the left fist into a right hand but also reverses the winding;
        // swapping corners 1 and 2, with their normals, turns the faces outwards again. Without
        // the swap the fist would be drawn magenta.
        for (int k = 0; k < 3; ++k)
        {
            t.Positions[k][0] = -t.Positions[k][0];
            t.Normals[k][0] = -t.Normals[k][0];
        }
        std::swap(t.Positions[1], t.Positions[2]);
        std::swap(t.Normals[1], t.Normals[2]);
    }
    groups.push_back(Group("FIT: CLOSED HAND AS RIGHT", {{forearm, Shirt}, {wristEnd, Skin}, {fist, Skin}}, Tile));

    // The end of the right leg in the foot frame: the hem 0.009 below the ankle.
    const Triangles leg = Stub({0.001, 0.06, 0}, {0.001, -0.009, 0}, 0.0364, 0.0315, 1);
    // The leg stub ends open at a radius of 0.0315; the dome of the foot part, 0.0322 at its
    // widest, closes it.
    groups.push_back(Group("FIT: PLAIN SHOE",
                           {{leg, Pants},
                            {find("Models/ActorShoePlainRightFoot.k4r"), Pants},
                            {find("Models/ActorShoePlainRight.k4r"), Shoe},
                            {find("Models/ActorShoePlainRightHeel.k4r"), Shoe}},
                           Tile));
    groups.push_back(Group("FIT: HIGH HEEL",
                           {{leg, Pants},
                            {find("Models/ActorShoeHighHeelRightFoot.k4r"), Skin},
                            {find("Models/ActorShoeHighHeelRight.k4r"), Shoe}},
                           Tile));

    const int columns = 2;
    // All groups are built with the same Tile and so share one size; the first stands for all.
    const int groupWidth = groups.front().Width(), groupHeight = groups.front().Height();
    // Rounds up, so an odd last group still gets a row; the 14 parts and 6 fit checks fill 10.
    const int rows = int(groups.size() + columns - 1) / columns;
    const Picture card = VideoTestCard().Shrunk(640, 360);
    // The last 40 is split into 20 above the card, which holds its title, and 20 below. The width
    // is 6 x Tile + 44, and the card ends at 652, so it fits across from a Tile of 102.
    Picture sheet(columns * (groupWidth + 12) + 12, rows * (groupHeight + 12) + 12 + card.Height() + 40,
                  {255, 255, 255});
    for (std::size_t i = 0; i < groups.size(); ++i)
        sheet.Paste(groups[i], 12 + int(i % columns) * (groupWidth + 12), 12 + int(i / columns) * (groupHeight + 12));
    const int cardTop = 12 + rows * (groupHeight + 12) + 20;
    sheet.Text(12, cardTop - 18, "IMAGES/VIDEOTESTCARD.PNG", 2, {20, 20, 20});
    sheet.Paste(card, 12, cardTop);
    return sheet;
}

} // namespace Assets
