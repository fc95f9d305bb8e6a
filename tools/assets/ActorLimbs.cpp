// Hands and shoes of the actor.

#include "ActorLimbs.h"

#include <algorithm>
#include <cmath>

namespace Assets
{

namespace
{

constexpr double Pi = 3.14159265358979323846;

// The palm: rounded sections from the wrist (inside the end of the forearm) down to the knuckles, with the
// ball of the thumb on the palm side towards the front. thickness scales the depth (x).
Shape Palm(double thickness)
{
    struct Section
    {
        double y, halfDepth, halfWidth, centreX, centreZ;
    };
    const Section sections[] = {
        {0.006, 0.0170, 0.0240, 0.0005, -0.004}, {-0.010, 0.0178, 0.0262, 0.0010, -0.003},
        {-0.022, 0.0150, 0.0285, 0.0015, 0.000}, {-0.036, 0.0132, 0.0305, 0.0015, 0.000},
        {-0.049, 0.0122, 0.0315, 0.0015, 0.000}, {-0.058, 0.0105, 0.0300, 0.0020, 0.000},
        {-0.063, 0.0072, 0.0255, 0.0020, 0.000},
    };
    std::vector<Ring> rings;
    for (const Section& s : sections)
    {
        Ring ring = EllipseRing({s.centreX, s.y, s.centreZ}, {1, 0, 0}, {0, 0, 1}, s.halfDepth * thickness, s.halfWidth,
                                16, 2.6);
        // The thenar: the palm side bulges towards the thumb.
        for (V3& p : ring)
            if (p.x > s.centreX && p.z > 0)
                p.x += 0.0028 * (p.x - s.centreX) / (s.halfDepth * thickness) * (p.z / s.halfWidth) *
                       std::clamp((0.012 + s.y) / -0.05 + 1, 0.0, 1.0);
        rings.push_back(ring);
    }
    Shape palm = ClosedLoft(rings);
    palm.CreaseDegrees = 70;
    return palm;
}

// A finger or thumb from its base along joints bent by the given angles (degrees about `bendAxis`, each added
// to the last), with the segment lengths and the radius at the base and the tip.
Shape Digit(V3 base, V3 direction, V3 bendAxis, const std::vector<double>& lengths, const std::vector<double>& bends,
            double baseRadius, double tipRadius, double flatten)
{
    std::vector<TubePoint> path;
    double total = 0;
    for (double l : lengths)
        total += l;
    V3 p = base;
    V3 d = Normalised(direction);
    double run = 0;
    path.push_back({p, baseRadius * flatten, baseRadius});
    for (std::size_t i = 0; i < lengths.size(); ++i)
    {
        d = Normalised(Rotate(d, bendAxis, bends[i]));
        // Two points per segment, so joints bend smoothly.
        for (int half = 1; half <= 2; ++half)
        {
            p = p + d * (lengths[i] / 2);
            run += lengths[i] / 2;
            const double r = Lerp(baseRadius, tipRadius, run / total);
            path.push_back({p, r * flatten, r});
        }
    }
    // The reference picks the bend plane, so that flatten narrows the nail side.
    Shape digit = Tube(path, 7, 1, Cross(bendAxis, Normalised(direction)));
    digit.CreaseDegrees = 75;
    return digit;
}

struct Finger
{
    double z;        // across the palm
    double knuckleY; // where it leaves the palm
    double spread;   // degrees towards +z
    double lengths[3];
    double radius;
};

const Finger Fingers[] = {
    {0.0205, -0.053, 3, {0.0210, 0.0140, 0.0110}, 0.0082},     // index
    {0.0068, -0.056, 0.5, {0.0230, 0.0150, 0.0115}, 0.0085},   // middle
    {-0.0068, -0.055, -1.5, {0.0215, 0.0140, 0.0110}, 0.0080}, // ring
    {-0.0198, -0.051, -4.5, {0.0170, 0.0110, 0.0090}, 0.0070}, // little
};

} // namespace

std::vector<Shape> OpenRightHandShapes()
{
    std::vector<Shape> shapes = {Palm(1.0)};
    // Fingers hang down, slightly curled towards the palm (+x); the bend axis turns -y towards +x.
    for (const Finger& f : Fingers)
    {
        const V3 direction = Rotate({0, -1, 0}, {1, 0, 0}, -f.spread);
        const V3 axis = Normalised(Cross(direction, V3{1, 0, 0}));
        shapes.push_back(Digit({0.0015, f.knuckleY + 0.006, f.z}, direction, axis,
                               {f.lengths[0], f.lengths[1], f.lengths[2]}, {6, 12, 12}, f.radius, f.radius * 0.78,
                               0.85));
    }
    // The thumb leaves the palm side near the wrist, forwards and down, and bends in towards the fingers.
    const V3 thumbDirection = Normalised({0.32, -0.78, 0.42});
    shapes.push_back(Digit({0.004, -0.018, 0.019}, thumbDirection, Normalised({0.3, 0.35, 0.6}), {0.019, 0.015, 0.012},
                           {0, 8, 12}, 0.0098, 0.0074, 0.85));
    return shapes;
}

std::vector<Shape> ClosedLeftHandShapes()
{
    // Built as a right fist, then mirrored.
    std::vector<Shape> shapes = {Palm(1.08)};
    for (const Finger& f : Fingers)
    {
        // Bent at each joint about z: down, then towards the palm (+x), up, and back into the palm.
        const V3 axis{0, 0, 1};
        const V3 direction = Rotate({0, -1, 0}, {1, 0, 0}, -f.spread * 0.5);
        shapes.push_back(Digit({0.001, f.knuckleY + 0.004, f.z}, direction, axis,
                               {f.lengths[0] * 0.95, f.lengths[1] * 0.95, f.lengths[2] * 0.9}, {78, 92, 62},
                               f.radius * 1.04, f.radius * 0.85, 0.9));
    }
    // The thumb closes over the middle joints of the index and middle fingers.
    shapes.push_back(Digit({0.008, -0.020, 0.021}, Normalised({0.80, -0.56, -0.08}), Normalised({0.57, 0.82, 0.0}),
                           {0.021, 0.016, 0.012}, {0, 50, 35}, 0.0100, 0.0078, 0.85));
    for (Shape& shape : shapes)
        shape.MirrorX();
    return shapes;
}

namespace
{

// One station of a shoe along z: half width, centre across, the underside and the top of the section.
struct Station
{
    double z, halfWidth, centreX, bottom, top;
};

// A section with a flat underside and a rounded top: a superellipse, boxier below.
Ring ShoeRing(const Station& s, int n, double widen, double lift)
{
    Ring ring;
    const double mid = (s.bottom + s.top) / 2;
    for (int j = 0; j < n; ++j)
    {
        const double t = 2 * Pi * j / n;
        const double c = std::cos(t), sn = std::sin(t);
        const double x = s.centreX + (s.halfWidth + widen) * SignedPower(c, sn < 0 ? 0.35 : 0.8);
        const double y =
            sn >= 0 ? mid + (s.top + lift - mid) * std::pow(sn, 0.75) : mid - (mid - s.bottom) * std::pow(-sn, 0.3);
        ring.push_back({x, y, s.z});
    }
    return ring;
}

Shape ShoeBody(const std::vector<Station>& stations, double widen, double lift)
{
    std::vector<Ring> rings;
    for (const Station& s : stations)
        rings.push_back(ShoeRing(s, 18, widen, lift));
    Shape body = ClosedLoft(rings);
    body.CreaseDegrees = 60;
    return body;
}

// A sole: the outline of the shoe a little wider, from its underside up by `height`.
Shape Sole(const std::vector<Station>& stations, double height)
{
    std::vector<Station> sole;
    for (const Station& s : stations)
        sole.push_back({s.z, s.halfWidth, s.centreX, s.bottom, s.bottom + height});
    std::vector<Ring> rings;
    for (const Station& s : sole)
    {
        Ring ring;
        const int n = 18;
        for (int j = 0; j < n; ++j)
        {
            const double t = 2 * Pi * j / n;
            const double c = std::cos(t), sn = std::sin(t);
            ring.push_back({s.centreX + (s.halfWidth + 0.0012) * SignedPower(c, 0.4),
                            (s.bottom + s.top) / 2 + (s.top - s.bottom) / 2 * SignedPower(sn, 0.25), s.z});
        }
        rings.push_back(ring);
    }
    Shape shape = ClosedLoft(rings);
    shape.CreaseDegrees = 45;
    return shape;
}

// The plain shoe, heel back to toe; the underside rises by the heel block's height behind the waist.
const std::vector<Station> PlainStations = {
    {-0.0375, 0.0070, 0.0000, -0.0640, -0.0420}, {-0.0360, 0.0125, 0.0000, -0.0648, -0.0365},
    {-0.0320, 0.0168, 0.0000, -0.0650, -0.0370}, {-0.0240, 0.0198, 0.0000, -0.0650, -0.0385},
    {-0.0120, 0.0212, 0.0000, -0.0650, -0.0395}, {0.0050, 0.0222, 0.0005, -0.0655, -0.0375},
    {0.0250, 0.0247, 0.0010, -0.0695, -0.0372},  {0.0450, 0.0277, 0.0015, -0.0745, -0.0415},
    {0.0650, 0.0297, 0.0025, -0.0770, -0.0460},  {0.0850, 0.0292, 0.0035, -0.0770, -0.0508},
    {0.1000, 0.0267, 0.0045, -0.0768, -0.0548},  {0.1120, 0.0212, 0.0055, -0.0758, -0.0588},
    {0.1200, 0.0142, 0.0065, -0.0742, -0.0625},  {0.1245, 0.0060, 0.0070, -0.0726, -0.0662},
};

// The pump: its heel seat 0.04 above the floor, the ball of the foot on it; low at the sides.
const std::vector<Station> HighHeelStations = {
    {-0.0340, 0.0060, 0.0000, -0.0585, -0.0420}, {-0.0320, 0.0110, 0.0000, -0.0600, -0.0380},
    {-0.0280, 0.0150, 0.0000, -0.0605, -0.0395}, {-0.0200, 0.0175, 0.0000, -0.0612, -0.0440},
    {-0.0080, 0.0190, 0.0000, -0.0630, -0.0520}, {0.0100, 0.0200, 0.0005, -0.0680, -0.0590},
    {0.0300, 0.0225, 0.0010, -0.0780, -0.0690},  {0.0500, 0.0255, 0.0020, -0.0900, -0.0785},
    {0.0700, 0.0270, 0.0030, -0.0995, -0.0850},  {0.0900, 0.0255, 0.0040, -0.1010, -0.0885},
    {0.1040, 0.0200, 0.0050, -0.1005, -0.0905},  {0.1140, 0.0120, 0.0060, -0.0995, -0.0930},
    {0.1200, 0.0040, 0.0065, -0.0980, -0.0955},
};

// The end of a leg from the trouser hem (0.009 below the ankle, 0.0315 in radius) into a shoe: a low dome a
// little wider than the hem closes it, then the column runs down to `bottom`, narrowing to `ankle` on the way
// (a bare ankle) or not (a trouser leg).
Shape AnkleColumn(double ankle, double bottom, double bottomZ, double bottomRx, double bottomRz)
{
    std::vector<Ring> rings;
    const struct
    {
        double y, rx, rz, z;
    } sections[] = {
        {-0.0050, 0.0180, 0.0180, 0.000},
        {-0.0072, 0.0285, 0.0285, 0.000},
        {-0.0088, 0.0322, 0.0322, 0.000},
        {-0.0140, 0.0308, 0.0308, 0.000},
        {-0.0210, Lerp(0.0308, ankle, 0.6), Lerp(0.0308, ankle * 1.04, 0.6), 0.001},
        {-0.0300, ankle, ankle * 1.04, 0.002},
        {bottom, bottomRx, bottomRz, bottomZ},
    };
    for (const auto& s : sections)
        rings.push_back(EllipseRing({0, s.y, s.z}, {1, 0, 0}, {0, 0, 1}, s.rx, s.rz, 16));
    const V3 top{0, -0.0030, 0};
    const V3 end{0, bottom, bottomZ};
    Shape column = Loft(rings, &top, &end);
    column.FaceOutwards();
    column.CreaseDegrees = 70;
    return column;
}

} // namespace

std::vector<Shape> PlainShoeShapes()
{
    return {ShoeBody(PlainStations, 0, 0), Sole(PlainStations, 0.0055)};
}

std::vector<Shape> PlainShoeFootShapes()
{
    return {AnkleColumn(0.0290, -0.050, 0.006, 0.0250, 0.0310)};
}

std::vector<Shape> PlainShoeHeelShapes()
{
    // The outline of the shoe's back from the heel to just before the waist, as a block from the floor up into
    // the sole, a little narrower at the floor.
    std::vector<V3> outline;
    for (const Station& s : PlainStations)
        if (s.z <= 0.006)
            outline.push_back({s.centreX + s.halfWidth - 0.0004, 0, s.z});
    for (auto it = PlainStations.rbegin(); it != PlainStations.rend(); ++it)
        if (it->z <= 0.006)
            outline.push_back({it->centreX - it->halfWidth + 0.0004, 0, it->z});
    std::vector<Ring> rings;
    for (const auto& [y, inset] : {std::pair{-0.0770, 0.0012}, std::pair{-0.0700, 0.0003}, std::pair{-0.0645, 0.0}})
    {
        Ring ring;
        for (const V3& p : outline)
            ring.push_back({p.x * (1 - inset / 0.02), y, (p.z + 0.016) * (1 - inset / 0.02) - 0.016});
        rings.push_back(ring);
    }
    Shape heel = ClosedLoft(rings);
    heel.CreaseDegrees = 50;
    return {heel};
}

std::vector<Shape> HighHeelShoeShapes()
{
    Shape body = ShoeBody(HighHeelStations, 0, 0);
    // The stiletto under the heel seat, thinning to a small tip on the floor.
    std::vector<Ring> rings;
    const struct
    {
        double y, rx, rz, z;
    } sections[] = {
        {-0.0600, 0.0105, 0.0115, -0.0215}, {-0.0650, 0.0085, 0.0090, -0.0235}, {-0.0780, 0.0048, 0.0052, -0.0265},
        {-0.0960, 0.0032, 0.0034, -0.0280}, {-0.1010, 0.0033, 0.0035, -0.0282},
    };
    for (const auto& s : sections)
        rings.push_back(EllipseRing({0, s.y, s.z}, {1, 0, 0}, {0, 0, 1}, s.rx, s.rz, 12));
    Shape heel = ClosedLoft(rings);
    heel.CreaseDegrees = 60;
    return {body, Sole(HighHeelStations, 0.003), heel};
}

std::vector<Shape> HighHeelFootShapes()
{
    // The ankle, and the top of the foot sloping down into the toe box.
    Shape column = AnkleColumn(0.0210, -0.052, -0.002, 0.0150, 0.0200);
    const struct
    {
        double z, halfWidth, top, bottom;
    } sections[] = {
        {-0.016, 0.014, -0.030, -0.052}, {-0.006, 0.0185, -0.036, -0.058}, {0.006, 0.0205, -0.046, -0.064},
        {0.022, 0.0220, -0.056, -0.072}, {0.040, 0.0235, -0.068, -0.084},  {0.058, 0.0240, -0.079, -0.094},
        {0.076, 0.0225, -0.087, -0.098}, {0.088, 0.0180, -0.091, -0.098},
    };
    std::vector<Ring> rings;
    for (const auto& s : sections)
        rings.push_back(EllipseRing({0.002, (s.top + s.bottom) / 2, s.z}, {1, 0, 0}, {0, 1, 0}, s.halfWidth,
                                    (s.top - s.bottom) / 2, 16, 2.4));
    Shape instep = ClosedLoft(rings);
    instep.CreaseDegrees = 60;
    return {column, instep};
}

} // namespace Assets
