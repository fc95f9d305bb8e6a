/*
 * Builds low-poly meshes and turns them into stored triangle records. Ellipsoid, Tube and
 * ClosedLoft work out rings and end points and hand them to Loft, which stitches neighbouring
 * rings by point index; Slab stitches two grids itself. Winding carries the meaning of inside and
 * outside throughout, so closed results are checked by signed volume and turned over if needed.
 * Finish comes last: it reads the shared indices to decide which faces smooth together and which
 * edges show, so points must be shared, not merely coincide, for faces to count as neighbours.
 */
#include "Geometry.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Assets
{

namespace
{
constexpr double Pi = 3.14159265358979323846;

double Radians(double degrees)
{
    return degrees * Pi / 180;
}

// Values as written: rounded to a fine grid first, so that the last bits of the maths library's answers (which
// may differ between builds) do not reach the files.
float Quantised(double value, double step)
{
    // Rounding a tiny negative value gives -0.0, whose bits differ from 0.0 in a file; the
    // comparison below matches both zeros and returns the positive one. With step 1e-6, -0.0000003
    // becomes 0.
    const double q = std::round(value / step) * step;
    return float(q == 0 ? 0.0 : q);
}
} // namespace

// Rodrigues' formula: the part of p along the axis is kept and the part across it turns. For
// example (1, 0, 0) turned by 90 degrees about z gives (0, 1, 0).
V3 Rotate(V3 p, V3 axis, double degrees)
{
    const V3 k = Normalised(axis);
    const double c = std::cos(Radians(degrees));
    const double s = std::sin(Radians(degrees));
    return p * c + Cross(k, p) * s + k * (Dot(k, p) * (1 - c));
}

// std::pow gives NaN for a negative base with a fractional exponent, so the power is taken of the
// magnitude and the sign put back: -0.25 with exponent 0.5 gives -0.5.
double SignedPower(double v, double e)
{
    return v < 0 ? -std::pow(-v, e) : std::pow(v, e);
}

// Needs at least one value. The curve passes through the values themselves; between them the two
// outer neighbours shape the bend.
double Spline(const std::vector<double>& values, double t)
{
    const int n = int(values.size());
    if (n == 1)
        return values[0];
    t = std::clamp(t, 0.0, double(n - 1));
    // The last segment also serves t = n - 1. With four values and t = 3, i is 2 and f is 1, which
    // yields values[3] exactly instead of starting a segment past the end.
    const int i = std::min(int(t), n - 2);
    const double f = t - i;
    // Neighbours beyond the ends repeat the end value, so the first and last segments need no
    // formula of their own.
    const auto at = [&](int k) { return values[std::clamp(k, 0, n - 1)]; };
    const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    return 0.5 * (2 * p1 + (-p0 + p2) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * f * f * f);
}

double SplineAt(const std::vector<std::array<double, 2>>& keys, double t, double period)
{
    const int n = int(keys.size());
    if (period > 0)
    {
        // fmod keeps the sign of t, so a negative remainder is moved up by one period to land in
        // [0, period).
        t = std::fmod(t, period);
        if (t < 0)
            t += period;
    }
    // The segment [k, k + 1] that holds t; with a period the keys repeat beyond both ends.
    const auto key = [&](int k) {
        if (period <= 0)
            return keys[std::clamp(k, 0, n - 1)];
        // Floor division, since C++ division truncates towards zero. With four keys, k = -1 gives
        // wraps = -1 and so keys[3] one period earlier, while k = 4 gives wraps = 1 and so keys[0]
        // one period later.
        const int wraps = (k >= 0 ? k / n : -((-k + n - 1) / n));
        const std::array<double, 2> base = keys[k - wraps * n];
        return std::array<double, 2>{base[0] + wraps * period, base[1]};
    };
    // A periodic search starts one key before the first, because t may lie between the last key of
    // the previous period and keys[0]. Without a period the search stops at segment n - 2, so that
    // k + 1 is still a key.
    int k = period > 0 ? -1 : 0;
    while (k + 1 < (period > 0 ? n + 1 : n - 1) && key(k + 1)[0] <= t)
        ++k;
    const std::array<double, 2> a = key(k), b = key(k + 1);
    const double span = b[0] - a[0];
    // The clamp holds the end values when t lies outside the keys of a non-periodic curve. A zero
    // span, from equal keys or a single key, gives f = 0 and so the value of a.
    const double f = span > 0 ? std::clamp((t - a[0]) / span, 0.0, 1.0) : 0.0;
    // Tangents from the neighbouring keys (finite differences), scaled to this segment.
    const std::array<double, 2> before = key(k - 1), after = key(k + 2);
    const auto slope = [](const std::array<double, 2>& p, const std::array<double, 2>& q) {
        return q[0] > p[0] ? (q[1] - p[1]) / (q[0] - p[0]) : 0.0;
    };
    // At an open end there is no neighbour to measure from, so the tangent falls back to the rise
    // of the segment itself.
    const double m0 = (period > 0 || k > 0) ? slope(before, b) * span : (b[1] - a[1]);
    const double m1 = (period > 0 || k + 1 < n - 1) ? slope(a, after) * span : (b[1] - a[1]);
    const double f2 = f * f, f3 = f2 * f;
    // Cubic Hermite blend: f = 0 leaves just a[1] and f = 1 just b[1], so the curve meets the
    // keys, and m0 and m1 set its slope there.
    return (2 * f3 - 3 * f2 + 1) * a[1] + (f3 - 2 * f2 + f) * m0 + (-2 * f3 + 3 * f2) * b[1] + (f3 - f2) * m1;
}

void Shape::Merge(const Shape& other)
{
    // Taken before the insertion, as the other shape's indices have to move up by the old point
    // count. The crease angle of this shape stays and then applies to the merged faces too.
    const int base = int(Points.size());
    Points.insert(Points.end(), other.Points.begin(), other.Points.end());
    for (const auto& t : other.Triangles)
        Triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

void Shape::Flip()
{
    for (auto& t : Triangles)
        std::swap(t[1], t[2]);
}

// Sums signed tetrahedra from the mean point to the triangles. On a closed mesh the choice of that
// point does not change the sum, but on an open one it does, so the sign is a dependable test of
// facing for closed shapes.
double Shape::SignedVolume() const
{
    V3 centre;
    for (const V3& p : Points)
        centre = centre + p;
    if (!Points.empty())
        centre = centre * (1.0 / double(Points.size()));
    double volume = 0;
    for (const auto& t : Triangles)
        volume += Dot(Points[t[0]] - centre, Cross(Points[t[1]] - centre, Points[t[2]] - centre)) / 6;
    return volume;
}

void Shape::FaceOutwards()
{
    if (SignedVolume() < 0)
        Flip();
}

// Moves points and leaves the winding alone. A mapping that reflects turns the faces inwards,
// which is why MirrorX adds a Flip.
void Shape::Transform(const std::function<V3(V3)>& f)
{
    for (V3& p : Points)
        p = f(p);
}

void Shape::MirrorX()
{
    for (V3& p : Points)
        p.x = -p.x;
    Flip();
}

// Every ring needs the point count of the first, and there must be at least one ring, since
// indices are computed as ring times n plus column. Point j of one ring is joined to point j of
// the next, so rings have to start at matching places or the surface twists.
Shape Loft(const std::vector<Ring>& rings, const V3* startApex, const V3* endApex)
{
    Shape shape;
    const int n = int(rings.front().size());
    for (const Ring& ring : rings)
        for (const V3& p : ring)
            shape.Add(p);
    // The modulo joins the last column to the first: with n = 8, at(1, 8) is point 8, the same as
    // at(1, 0).
    const auto at = [n](int i, int j) { return i * n + (j % n); };
    for (int i = 0; i + 1 < int(rings.size()); ++i)
        for (int j = 0; j < n; ++j)
            shape.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    if (startApex != nullptr)
    {
        const int apex = shape.Add(*startApex);
        for (int j = 0; j < n; ++j)
            shape.Triangle(apex, at(0, j), at(0, j + 1));
    }
    if (endApex != nullptr)
    {
        const int last = int(rings.size()) - 1;
        const int apex = shape.Add(*endApex);
        // The corners run the other way round from the start fan, so that each edge shared with
        // the side quads is traversed in opposite directions and the whole surface has one
        // consistent winding.
        for (int j = 0; j < n; ++j)
            shape.Triangle(apex, at(last, j + 1), at(last, j));
    }
    // The volume test needs a closed surface. With an end left open the facing follows from the
    // order of the rings and the direction of their points.
    if (startApex != nullptr && endApex != nullptr)
        shape.FaceOutwards();
    return shape;
}

namespace
{
V3 Centroid(const Ring& ring)
{
    V3 c;
    for (const V3& p : ring)
        c = c + p;
    return c * (1.0 / double(ring.size()));
}
} // namespace

Shape ClosedLoft(const std::vector<Ring>& rings)
{
    const V3 start = Centroid(rings.front());
    const V3 end = Centroid(rings.back());
    return Loft(rings, &start, &end);
}

// Points run from u towards v, beginning at centre + a u. With e = 4 the exponent is 0.5, so at 45
// degrees both factors rise from 0.707 to 0.841 and the corner moves outwards.
Ring EllipseRing(V3 centre, V3 u, V3 v, double a, double b, int n, double e)
{
    Ring ring;
    for (int j = 0; j < n; ++j)
    {
        const double t = 2 * Pi * j / n;
        ring.push_back(centre + u * (a * SignedPower(std::cos(t), 2 / e)) + v * (b * SignedPower(std::sin(t), 2 / e)));
    }
    return ring;
}

Shape Ellipsoid(V3 centre, V3 radii, int segments, int rings)
{
    std::vector<Ring> list;
    // The poles are left out here and added as apexes, since a ring there would collapse to one
    // point. With rings = 4 the latitudes are -45, 0 and 45 degrees; rings must be at least 2, or
    // Loft gets an empty list.
    for (int i = 1; i < rings; ++i)
    {
        const double phi = -Pi / 2 + Pi * i / rings;
        list.push_back(EllipseRing(centre + V3{0, radii.y * std::sin(phi), 0}, {1, 0, 0}, {0, 0, 1},
                                   radii.x * std::cos(phi), radii.z * std::cos(phi), segments));
    }
    const V3 bottom = centre - V3{0, radii.y, 0};
    const V3 top = centre + V3{0, radii.y, 0};
    return Loft(list, &bottom, &top);
}

// Carries one normal along the path to orient the sections. The path needs at least two distinct
// points for a tangent, and reference must not be parallel to the first tangent, as nothing would
// remain of it after the projection.
Shape Tube(const std::vector<TubePoint>& path, int segments, int capRings, V3 reference)
{
    const int count = int(path.size());
    std::vector<V3> tangents(count), normals(count);
    for (int i = 0; i < count; ++i)
    {
        const V3 before = path[std::max(i - 1, 0)].Position;
        const V3 after = path[std::min(i + 1, count - 1)].Position;
        tangents[i] = Normalised(after - before);
    }
    V3 n = reference - tangents[0] * Dot(reference, tangents[0]);
    for (int i = 0; i < count; ++i)
    {
        // Projecting the previous normal instead of the reference lets the frame follow the bends
        // with little twist, so that point j of neighbouring sections stays lined up for Loft.
        n = Normalised(n - tangents[i] * Dot(n, tangents[i]));
        normals[i] = n;
    }
    const auto ring = [&](int i, double scale, V3 offset) {
        const V3 b = Cross(tangents[i], normals[i]);
        return EllipseRing(path[i].Position + offset, normals[i], b, path[i].A * scale, path[i].B * scale, segments);
    };
    std::vector<Ring> rings;
    const auto cap = [&](int i, double sign, bool before) {
        std::vector<Ring> caps;
        const double r = (path[i].A + path[i].B) / 2;
        for (int k = capRings; k >= 1; --k)
        {
            // Steps over a quarter circle, without the section itself (0 degrees) and the tip (90
            // degrees), which are added separately. With capRings = 2 the angles are 60 and 30
            // degrees, the sections scaled by 0.5 and 0.866.
            const double phi = (Pi / 2) * k / (capRings + 1);
            caps.push_back(ring(i, std::cos(phi), tangents[i] * (sign * r * std::sin(phi))));
        }
        // The loop runs from the tip to the body, which suits the start of the tube. At the far
        // end the order is reversed so that the rings keep advancing along the path.
        if (!before)
            std::reverse(caps.begin(), caps.end());
        return caps;
    };
    for (const Ring& r : cap(0, -1, true))
        rings.push_back(r);
    for (int i = 0; i < count; ++i)
        rings.push_back(ring(i, 1, {}));
    for (const Ring& r : cap(count - 1, 1, false))
        rings.push_back(r);
    const V3 start = path.front().Position - tangents.front() * ((path.front().A + path.front().B) / 2);
    const V3 end = path.back().Position + tangents.back() * ((path.back().A + path.back().B) / 2);
    return Loft(rings, &start, &end);
}

// Both grids must have the same rows and columns, as their points are paired by index. The apexes
// go together: outerApex alone decides whether the last row gets a wall, while the fans need both.
Shape Slab(const std::vector<Ring>& outer, const std::vector<Ring>& inner, bool wrap, const V3* outerApex,
           const V3* innerApex)
{
    Shape shape;
    const int rows = int(outer.size());
    const int columns = int(outer.front().size());
    for (const Ring& r : outer)
        for (const V3& p : r)
            shape.Add(p);
    for (const Ring& r : inner)
        for (const V3& p : r)
            shape.Add(p);
    const auto o = [&](int i, int j) { return i * columns + (j % columns); };
    // Inner points follow the whole outer grid. With 3 rows of 5 columns, in(1, 2) is 15 + 5 + 2 =
    // 22.
    const auto in = [&](int i, int j) { return rows * columns + i * columns + (j % columns); };
    const int spans = wrap ? columns : columns - 1;
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j < spans; ++j)
        {
            shape.Quad(o(i, j), o(i + 1, j), o(i + 1, j + 1), o(i, j + 1));
            // Opposite corner order to the outer quad, so the two skins face away from each other.
            shape.Quad(in(i, j), in(i, j + 1), in(i + 1, j + 1), in(i + 1, j));
        }
    const int last = rows - 1;
    for (int j = 0; j < spans; ++j)
    {
        shape.Quad(o(0, j), o(0, j + 1), in(0, j + 1), in(0, j));
        if (outerApex == nullptr)
            shape.Quad(o(last, j + 1), o(last, j), in(last, j), in(last, j + 1));
    }
    if (!wrap)
        for (int i = 0; i + 1 < rows; ++i)
        {
            shape.Quad(o(i + 1, 0), o(i, 0), in(i, 0), in(i + 1, 0));
            shape.Quad(o(i, columns - 1), o(i + 1, columns - 1), in(i + 1, columns - 1), in(i, columns - 1));
        }
    if (outerApex != nullptr && innerApex != nullptr)
    {
        const int a = shape.Add(*outerApex);
        const int b = shape.Add(*innerApex);
        for (int j = 0; j < spans; ++j)
        {
            shape.Triangle(a, o(last, j + 1), o(last, j));
            shape.Triangle(b, in(last, j), in(last, j + 1));
        }
    }
    // The stitching above is consistent in itself but may face inwards as a whole, depending on
    // which way the grids run; one test of the volume settles it.
    shape.FaceOutwards();
    return shape;
}

std::vector<TestFiles::TriangleRecord> Finish(const std::vector<Shape>& shapes, double featureDegrees)
{
    std::vector<TestFiles::TriangleRecord> records;
    const double featureCos = std::cos(Radians(featureDegrees));
    for (const Shape& shape : shapes)
    {
        const double creaseCos = std::cos(Radians(shape.CreaseDegrees));
        // Degenerate triangles (from rings that close to a point) carry no surface and are left out.
        std::vector<std::array<int, 3>> triangles;
        // Keeping the length makes the sums below weigh each face by its area, so slivers barely
        // tilt a smoothed normal.
        std::vector<V3> faceNormals; // length twice the area
        for (const auto& t : shape.Triangles)
        {
            const V3 n = Cross(shape.Points[t[1]] - shape.Points[t[0]], shape.Points[t[2]] - shape.Points[t[0]]);
            if (Length(n) < 1e-14)
                continue;
            triangles.push_back(t);
            faceNormals.push_back(n);
        }
        std::vector<std::vector<int>> facesAt(shape.Points.size());
        std::map<std::pair<int, int>, std::vector<int>> facesOf;
        for (int f = 0; f < int(triangles.size()); ++f)
            for (int k = 0; k < 3; ++k)
            {
                facesAt[triangles[f][k]].push_back(f);
                const int a = triangles[f][k], b = triangles[f][(k + 1) % 3];
                // The smaller index goes first because two neighbours traverse their common edge
                // in opposite directions; both must reach the same entry.
                facesOf[{std::min(a, b), std::max(a, b)}].push_back(f);
            }
        for (int f = 0; f < int(triangles.size()); ++f)
        {
            const V3 own = Normalised(faceNormals[f]);
            TestFiles::TriangleRecord record;
            for (int k = 0; k < 3; ++k)
            {
                const int v = triangles[f][k];
                V3 sum;
                for (int g : facesAt[v])
                    if (Dot(Normalised(faceNormals[g]), own) >= creaseCos)
                        sum = sum + faceNormals[g];
                const V3 normal = Normalised(sum);
                const V3 p = shape.Points[v];
                record.Positions[k] = {Quantised(p.x, 1e-6), Quantised(p.y, 1e-6), Quantised(p.z, 1e-6)};
                record.Normals[k] = {Quantised(normal.x, 1e-5), Quantised(normal.y, 1e-5), Quantised(normal.z, 1e-5)};
                // Box mapping projects along the largest component of the face normal, ties going
                // to x, then y. It uses the face and not the smoothed normal, so the three corners
                // share one projection. The sign changes keep a texture from appearing mirrored
                // when seen from outside.
                const double ax = std::fabs(own.x), ay = std::fabs(own.y), az = std::fabs(own.z);
                if (ax >= ay && ax >= az)
                    record.Coordinates[k] = {Quantised(own.x > 0 ? -p.z : p.z, 1e-6), Quantised(p.y, 1e-6)};
                else if (ay >= az)
                    record.Coordinates[k] = {Quantised(p.x, 1e-6), Quantised(own.y > 0 ? -p.z : p.z, 1e-6)};
                else
                    record.Coordinates[k] = {Quantised(own.z > 0 ? p.x : -p.x, 1e-6), Quantised(p.y, 1e-6)};

                const int a = triangles[f][k], b = triangles[f][(k + 1) % 3];
                const std::vector<int>& sharing = facesOf[{std::min(a, b), std::max(a, b)}];
                // One face means an open border and more than two a junction; both are drawn. With
                // two faces the fold decides: at 40 degrees the limit is 0.766, so a right angle,
                // whose cosine is 0, is visible.
                bool visible = sharing.size() != 2;
                if (!visible)
                {
                    const int other = sharing[0] == f ? sharing[1] : sharing[0];
                    visible = Dot(own, Normalised(faceNormals[other])) < featureCos;
                }
                // Faces were listed in ascending order, so the first in the list owns the edge and
                // it is marked once. Bit k stands for the edge from corner k to the next corner.
                if (visible && sharing.front() == f)
                    record.EdgeBits |= std::uint8_t(1u << k);
            }
            records.push_back(record);
        }
    }
    return records;
}

bool SurfaceZ(const Shape& shape, double x, double y, double& z)
{
    bool found = false;
    for (const auto& t : shape.Triangles)
    {
        const V3 a = shape.Points[t[0]], b = shape.Points[t[1]], c = shape.Points[t[2]];
        // Twice the signed area of the triangle seen along z. Near zero it is edge-on and has no
        // single z to offer. Dividing by the signed value makes the weights work for either
        // winding.
        const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::fabs(d) < 1e-15)
            continue;
        const double l0 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
        const double l1 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
        const double l2 = 1 - l0 - l1;
        // The small tolerance keeps a point on a shared edge from falling between both triangles
        // through rounding.
        if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9)
            continue;
        const double hit = l0 * a.z + l1 * b.z + l2 * c.z;
        // z is written on a hit and otherwise left as the caller had it, so its incoming value
        // never takes part in the comparison.
        if (!found || hit > z)
            z = hit;
        found = true;
    }
    return found;
}

} // namespace Assets
