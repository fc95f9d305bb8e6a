// The head parts: head base with ears and the upper neck, eyes, lips, short and long hair, moustache and beard.
// Metres, around the head origin of a 1.75 m figure: the chin just below the origin, the crown 0.22 m above it,
// the face towards +z. The actor's neck tube ends 0.045 m above the origin and 0.02 m behind it, open; the upper
// neck of the head base encloses that end.

#include "ActorHead.h"

#include <algorithm>
#include <cmath>

namespace Assets
{

namespace
{

constexpr double Pi = 3.14159265358979323846;

// The head surface is lofted through rings at heights s = 0 (chin and nape) to 7 (near the crown). Each ring is
// a superellipse in xz whose front and back lie at their own heights and depths, narrowed towards the front (the
// jaw) by `Point`.
const std::vector<double> FrontY = {-0.006, 0.035, 0.068, 0.112, 0.140, 0.175, 0.200, 0.214};
const std::vector<double> BackY = {0.050, 0.076, 0.100, 0.125, 0.150, 0.178, 0.200, 0.214};
const std::vector<double> HalfWidth = {0.050, 0.062, 0.069, 0.0735, 0.0755, 0.0725, 0.059, 0.036};
const std::vector<double> FrontDepth = {0.085, 0.095, 0.098, 0.094, 0.098, 0.088, 0.066, 0.037};
const std::vector<double> BackDepth = {0.070, 0.093, 0.103, 0.106, 0.104, 0.095, 0.076, 0.045};
const std::vector<double> CentreZ = {0.0, -0.002, -0.004, -0.006, -0.006, -0.006, -0.006, -0.005};
const std::vector<double> Point = {0.42, 0.34, 0.20, 0.12, 0.05, 0.02, 0.0, 0.0};
const std::vector<double> Boxiness = {2.3, 2.4, 2.5, 2.5, 2.4, 2.3, 2.2, 2.1};
constexpr double TopRing = 7;
const V3 Crown{0, 0.222, -0.006};
const V3 UnderJaw{0, 0.030, -0.004};

double Radians(double degrees)
{
    return degrees * Pi / 180;
}

// |angle| in degrees folded into [0, 180].
double Fold(double degrees)
{
    double a = std::fmod(std::fabs(degrees), 360.0);
    return a > 180 ? 360 - a : a;
}

V3 Outward(double theta, double s);

} // namespace

V3 HeadPoint(double thetaDegrees, double s)
{
    if (s < 0)
        return Lerp(HeadPoint(thetaDegrees, 0), UnderJaw, std::min(-s, 1.0));
    if (s > TopRing)
        return Lerp(HeadPoint(thetaDegrees, TopRing), Crown, std::min(s - TopRing, 1.0));
    const double c = std::cos(Radians(thetaDegrees));
    const double sn = std::sin(Radians(thetaDegrees));
    const double e = 2 / Spline(Boxiness, s);
    const double front = std::max(0.0, c);
    const double x = Spline(HalfWidth, s) * SignedPower(sn, e) * (1 - Spline(Point, s) * front * front);
    const double depth = c >= 0 ? Spline(FrontDepth, s) : Spline(BackDepth, s);
    const double z = Spline(CentreZ, s) + depth * SignedPower(c, e);
    const double yf = Spline(FrontY, s), yb = Spline(BackY, s);
    const double y = (yf + yb) / 2 + (yf - yb) / 2 * c;
    return {x, y, z};
}

V3 HeadNormal(double thetaDegrees, double s)
{
    return Outward(thetaDegrees, s);
}

namespace
{

// The outward normal from the surface's derivatives. The surface folds at the jaw line (s = 0) and below the
// crown (s = 7): the differences stay on one side of a fold, and on the fold the two sides' normals are
// averaged, so that offset surfaces round the fold instead of crossing themselves.
V3 Outward(double theta, double s)
{
    const double h = 1e-3;
    const auto side = [&](double low, double high) {
        const V3 dTheta = HeadPoint(theta + 0.01, s) - HeadPoint(theta - 0.01, s);
        const V3 dS = HeadPoint(theta, high) - HeadPoint(theta, low);
        return Normalised(Cross(dTheta, dS));
    };
    for (double fold : {0.0, TopRing})
    {
        if (std::fabs(s - fold) < 1e-9)
            return Normalised(side(s - h, s) + side(s, s + h));
        if (s - h < fold && s + h > fold)
            return s < fold ? side(s - h, s) : side(s, s + h);
    }
    return side(s - h, s + h);
}

// The head's outer surface as a grid: rows at the given heights, `columns` points around from the front.
std::vector<Ring> HeadRows(const std::vector<double>& heights, int columns)
{
    std::vector<Ring> rows;
    for (double s : heights)
    {
        Ring ring;
        for (int j = 0; j < columns; ++j)
            ring.push_back(HeadPoint(360.0 * j / columns, s));
        rows.push_back(ring);
    }
    return rows;
}

Shape Ear(double side)
{
    // A flattened ellipsoid, turned so that its back edge stands off the head and its top leans back, with a
    // hollow (the concha) pressed into its outer face.
    Shape ear = Ellipsoid({0, 0, 0}, {0.0085, 0.029, 0.0175}, 12, 8);
    ear.Transform([](V3 p) {
        if (p.x > 0)
        {
            const double r = std::sqrt((p.y / 0.029) * (p.y / 0.029) + (p.z / 0.0175) * (p.z / 0.0175));
            p.x -= 0.006 * std::max(0.0, 1 - r * 1.6);
        }
        return p;
    });
    ear.Transform([side](V3 p) {
        p = Rotate(p, {1, 0, 0}, -14);
        p = Rotate(p, {0, 1, 0}, -24);
        p = p + V3{0.0725, 0.111, -0.014};
        p.x *= side;
        return p;
    });
    if (side < 0)
        ear.Flip();
    return ear;
}

Shape Nose()
{
    // Sections from the bridge down to the tip and under it: the ridge, a point on each flank, and a point on
    // each cheek (inside the face), closed at both ends.
    struct Section
    {
        double y, ridgeZ, flankX, flankZ, baseX, baseY, baseZ;
    };
    const Section sections[] = {
        {0.126, 0.0965, 0.0040, 0.0945, 0.0075, 0.126, 0.0895},  {0.108, 0.1045, 0.0055, 0.1015, 0.0090, 0.108, 0.0905},
        {0.090, 0.1130, 0.0075, 0.1085, 0.0125, 0.088, 0.0915},  {0.079, 0.1170, 0.0105, 0.1105, 0.0165, 0.075, 0.0930},
        {0.070, 0.1080, 0.0100, 0.1030, 0.0135, 0.0705, 0.0950},
    };
    std::vector<Ring> rings;
    for (const Section& n : sections)
        rings.push_back({V3{0, n.y, n.ridgeZ}, V3{n.flankX, n.y, n.flankZ}, V3{n.baseX, n.baseY, n.baseZ},
                         V3{-n.baseX, n.baseY, n.baseZ}, V3{-n.flankX, n.y, n.flankZ}});
    Shape nose = ClosedLoft(rings);
    nose.CreaseDegrees = 75;
    return nose;
}

Shape UpperNeck()
{
    // Encloses the open end of the actor's neck (0.062 m wide, 0.053 m deep, 0.045 m above the origin).
    std::vector<Ring> rings;
    for (double y : {0.006, 0.030, 0.060, 0.085})
        rings.push_back(EllipseRing({0, y, -0.021}, {1, 0, 0}, {0, 0, 1}, 0.0655, 0.0565, 20));
    return ClosedLoft(rings);
}

// A lip, a moustache or any other roll across the face: a tube along x at the heights path(x), sitting on the
// head surface (pushed out by `proud`), with its radii from radii(x).
Shape FaceRoll(const Shape& head, double halfWidth, int steps, double proud,
               const std::function<double(double)>& height, const std::function<std::array<double, 2>(double)>& radii)
{
    std::vector<TubePoint> path;
    for (int i = 0; i <= steps; ++i)
    {
        const double x = -halfWidth + 2 * halfWidth * i / steps;
        const double y = height(x);
        double z = 0;
        SurfaceZ(head, x, y, z);
        const std::array<double, 2> r = radii(x);
        path.push_back({{x, y, z + proud}, r[0], r[1]});
    }
    Shape roll = Tube(path, 8, 1, {0, 1, 0});
    roll.CreaseDegrees = 70;
    return roll;
}

double Bell(double x, double halfWidth)
{
    const double t = std::clamp(x / halfWidth, -1.0, 1.0);
    return std::sqrt(std::max(0.0, 1 - t * t));
}

// A closed beard slab over the head: for each column angle (degrees from the front) the rows run over the head
// from the height `from` down to the jaw line (s = 0) and then under the jaw to `to`, the outer surface
// `thickness(column fraction, row fraction)` off the head and the inner one just inside it.
Shape JawSlab(const std::vector<double>& angles, const std::function<double(double)>& from,
              const std::function<double(double)>& to, int faceRows, int underRows,
              const std::function<double(double, double)>& thickness)
{
    const int rows = faceRows + underRows;
    std::vector<Ring> outer, inner;
    for (int i = 0; i <= rows; ++i)
    {
        Ring o, n;
        const double f = double(i) / rows;
        for (std::size_t j = 0; j < angles.size(); ++j)
        {
            const double theta = angles[j];
            const double s = i <= faceRows ? Lerp(from(theta), 0.0, double(i) / faceRows)
                                           : Lerp(0.0, to(theta), double(i - faceRows) / underRows);
            const V3 p = HeadPoint(theta, s);
            const V3 normal = HeadNormal(theta, s);
            o.push_back(p + normal * thickness(double(j) / double(angles.size() - 1), f));
            n.push_back(p - normal * 0.002);
        }
        outer.push_back(o);
        inner.push_back(n);
    }
    return Slab(outer, inner, false, nullptr, nullptr);
}

// Where short hair begins, as a head height s by the angle from the front (symmetric).
double ShortHairline(double theta)
{
    static const std::vector<std::array<double, 2>> keys = {{0, 4.85},   {22, 4.75}, {42, 4.95}, {60, 4.35},
                                                            {74, 3.05},  {84, 3.15}, {96, 4.0},  {110, 3.55},
                                                            {128, 2.55}, {152, 1.6}, {180, 1.2}};
    return SplineAt(keys, Fold(theta));
}

Shape CapSlab(const std::function<double(double)>& hairline, const std::function<double(double, double)>& thickness,
              int columns, int rows, double crownLift)
{
    // Rows from the hairline up to the top ring; the crown closes both surfaces in fans.
    std::vector<Ring> outer, inner;
    for (int i = 0; i <= rows; ++i)
    {
        Ring o, n;
        const double f = double(i) / rows;
        for (int j = 0; j < columns; ++j)
        {
            const double theta = 360.0 * j / columns;
            const double s = Lerp(hairline(theta), TopRing, std::pow(f, 0.85));
            const V3 p = HeadPoint(theta, s);
            const V3 normal = HeadNormal(theta, s);
            o.push_back(p + normal * thickness(theta, f));
            n.push_back(p - normal * 0.002);
        }
        outer.push_back(o);
        inner.push_back(n);
    }
    const V3 outerCrown = Crown + V3{0, crownLift, 0};
    const V3 innerCrown = Crown - V3{0, 0.002, 0};
    return Slab(outer, inner, true, &outerCrown, &innerCrown);
}

} // namespace

Shape HeadBase()
{
    const std::vector<double> heights = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7};
    const std::vector<Ring> rows = HeadRows(heights, 20);
    Shape head = Loft(rows, &UnderJaw, &Crown);
    head.FaceOutwards();
    head.CreaseDegrees = 60;
    return head;
}

std::vector<Shape> HeadBaseShapes()
{
    return {HeadBase(), Nose(), Ear(1), Ear(-1), UpperNeck()};
}

std::vector<Shape> EyesShapes()
{
    // Almond-shaped eyeballs set into the face, the outer corners further back.
    std::vector<Shape> eyes;
    for (double side : {1.0, -1.0})
    {
        Shape eye = Ellipsoid({0, 0, 0}, {0.0118, 0.0066, 0.0082}, 12, 6);
        eye.Transform([side](V3 p) {
            p = Rotate(p, {0, 1, 0}, 16);
            p = Rotate(p, {0, 0, 1}, 5);
            p = p + V3{0.0315, 0.1165, 0.0815};
            p.x *= side;
            return p;
        });
        if (side < 0)
            eye.Flip();
        eye.CreaseDegrees = 80;
        eyes.push_back(eye);
    }
    return eyes;
}

std::vector<Shape> LipsShapes()
{
    const Shape head = HeadBase();
    const double half = 0.0245;
    // The upper lip with its bow, the fuller lower lip; both taper to the corners of the mouth.
    Shape upper = FaceRoll(
        head, half, 10, 0.001,
        [half](double x) {
            const double t = x / half;
            return 0.0455 + 0.0018 * std::exp(-std::pow((std::fabs(t) - 0.28) / 0.2, 2)) - 0.0045 * t * t;
        },
        [half](double x) {
            const double b = Bell(x, half);
            return std::array<double, 2>{0.0009 + 0.0031 * b, 0.0010 + 0.0036 * b};
        });
    Shape lower = FaceRoll(
        head, half * 0.97, 10, 0.0012,
        [half](double x) {
            const double t = x / half;
            return 0.0365 + 0.0045 * t * t;
        },
        [half](double x) {
            const double b = Bell(x, half * 0.97);
            return std::array<double, 2>{0.0009 + 0.0043 * std::pow(b, 0.8), 0.0010 + 0.0042 * std::pow(b, 0.8)};
        });
    return {upper, lower};
}

std::vector<Shape> ShortHairShapes()
{
    Shape hair = CapSlab(
        ShortHairline,
        [](double theta, double f) {
            // Thin at the hairline, fuller on top and towards the front.
            const double front = std::pow(std::max(0.0, std::cos(Radians(theta))), 2);
            return 0.0035 + (0.0095 + 0.006 * front) * std::pow(f, 0.6);
        },
        28, 7, 0.0135);
    hair.CreaseDegrees = 65;
    return {hair};
}

std::vector<Shape> LongHairShapes()
{
    // One slab from the crown down: over the head to the fringe at the front, and falling from the widest part of
    // the head to below the shoulders at the sides and back, flaring out as it falls.
    const int columns = 32;
    const int headRows = 8;
    const int rows = headRows + 6;
    std::vector<Ring> outer(rows + 1), inner(rows + 1);
    for (int j = 0; j < columns; ++j)
    {
        const double theta = 360.0 * j / columns;
        const double a = Fold(theta);
        static const std::vector<std::array<double, 2>> fringe = {
            {0, 4.55}, {25, 4.5}, {45, 4.35}, {60, 3.9}, {180, 3.3}};
        // 0 for hair that ends on the head, 1 for hair that falls to its full length.
        const double fall = std::clamp((a - 50) / 32, 0.0, 1.0);
        const double falling = fall * fall * (3 - 2 * fall);
        const double leave = SplineAt(fringe, a);
        static const std::vector<std::array<double, 2>> ends = {{50, 0.15},    {80, -0.02},   {95, -0.04},
                                                                {125, -0.075}, {155, -0.097}, {180, -0.102}};
        const double endY = SplineAt(ends, a);
        const double flare = 0.006 + 0.022 * std::pow(std::max(0.0, -std::cos(Radians(theta))), 1.5);

        // Rows from the crown ring down over the head to where the hair leaves it, then down the fall (rows of
        // no length where it does not fall); row 0 is the lower edge.
        const double depart = Lerp(leave, std::min(leave, a < 90 ? 3.0 : 3.3), falling);
        const V3 p = HeadPoint(theta, depart);
        const V3 radial = Normalised(V3{p.x, 0, p.z + 0.005});
        const double drop = (p.y - endY) * falling;
        const double endThickness = 0.0125 - 0.006 * (1 - falling);
        for (int i = 0; i <= rows; ++i)
        {
            if (i <= headRows)
            {
                const double f = double(i) / headRows;
                const double s = Lerp(TopRing, depart, f);
                const V3 q = HeadPoint(theta, s);
                const V3 normal = HeadNormal(theta, s);
                const double thick = 0.0125 - 0.006 * (1 - falling) * f * f;
                outer[rows - i].push_back(q + normal * thick);
                inner[rows - i].push_back(q - normal * 0.002);
            }
            else
            {
                // The fall turns from the head's normal to the horizontal as it drops; where nothing falls the
                // rows stay on the lower edge and leave no surface.
                const double u = double(i - headRows) / (rows - headRows);
                const V3 q = p + V3{0, -drop * u, 0} + radial * (flare * falling * std::pow(u, 1.4));
                const V3 away = Normalised(Lerp(HeadNormal(theta, depart), radial, std::min(1.0, 3 * u) * falling));
                outer[rows - i].push_back(q + away * endThickness);
                inner[rows - i].push_back(q - away * (0.002 + 0.004 * u * falling));
            }
        }
    }
    // Row 0 is the lower edge; the last row meets the crown.
    const V3 outerCrown = Crown + V3{0, 0.0125, 0};
    const V3 innerCrown = Crown - V3{0, 0.002, 0};
    Shape hair = Slab(outer, inner, true, &outerCrown, &innerCrown);
    hair.CreaseDegrees = 65;
    return {hair};
}

std::vector<Shape> MoustacheShapes()
{
    const Shape head = HeadBase();
    const double half = 0.031;
    Shape moustache = FaceRoll(
        head, half, 12, 0.0025,
        [half](double x) {
            const double t = std::fabs(x / half);
            return 0.0575 - 0.003 * t - 0.010 * std::pow(t, 2.5);
        },
        [half](double x) {
            const double b = Bell(x, half);
            return std::array<double, 2>{0.0012 + 0.0048 * std::pow(b, 0.7), 0.0012 + 0.0040 * std::pow(b, 0.7)};
        });
    return {moustache};
}

std::vector<Shape> BeardShapes()
{
    // From the sideburns along the jaw and round the chin, below the mouth, and under the jaw at the front.
    std::vector<double> angles;
    for (int j = 0; j <= 24; ++j)
        angles.push_back(-90 + 180.0 * j / 24);
    static const std::vector<std::array<double, 2>> top = {{0, 0.62}, {14, 0.68}, {24, 0.95}, {34, 1.35},
                                                           {46, 1.9}, {60, 2.4},  {74, 3.05}, {90, 3.45}};
    Shape beard = JawSlab(
        angles, [](double theta) { return SplineAt(top, std::fabs(theta)); },
        [](double theta) {
            const double c = std::cos(Radians(theta));
            return -0.55 * c * c;
        },
        6, 2,
        [](double column, double row) {
            const double centre = 1 - std::fabs(2 * column - 1);
            return 0.0035 + (0.004 + 0.009 * centre) * std::pow(row, 0.7);
        });
    beard.CreaseDegrees = 65;
    return {beard};
}

} // namespace Assets
