#pragma once

// A small kit for modelling low-poly meshes: shapes are indexed triangle meshes in a local frame, made from lofted
// rings, swept tubes and two-sided slabs, then turned into the triangle records of a stored body model with
// smoothed normals, texture coordinates in model units (box mapping) and visible feature edges.

#include "testfiles/BodyModelRecords.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace Assets
{

struct V3
{
    double x = 0, y = 0, z = 0;
};

inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator-(V3 a)
{
    return {-a.x, -a.y, -a.z};
}
inline V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(double s, V3 a)
{
    return a * s;
}
inline double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}
inline V3 Normalised(V3 a)
{
    const double l = Length(a);
    return l > 0 ? a * (1 / l) : V3{};
}
inline V3 Lerp(V3 a, V3 b, double t)
{
    return a + (b - a) * t;
}
inline double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}
// The point turned by degrees about the axis through the origin (right-handed).
V3 Rotate(V3 p, V3 axis, double degrees);
// |v|^e with the sign of v.
double SignedPower(double v, double e);
// Catmull-Rom through the values at 0, 1, ..., n - 1, clamped at the ends; t in [0, n - 1].
double Spline(const std::vector<double>& values, double t);
// The same through (key, value) pairs with ascending keys, periodic over period when period > 0.
double SplineAt(const std::vector<std::array<double, 2>>& keys, double t, double period = 0);

using Ring = std::vector<V3>;

// An indexed mesh. Triangles wind counter-clockwise seen from outside. Normals are shared across a vertex between
// faces that fold by less than the crease angle.
struct Shape
{
    std::vector<V3> Points;
    std::vector<std::array<int, 3>> Triangles;
    double CreaseDegrees = 50;

    int Add(V3 p)
    {
        Points.push_back(p);
        return int(Points.size()) - 1;
    }
    void Triangle(int a, int b, int c) { Triangles.push_back({a, b, c}); }
    void Quad(int a, int b, int c, int d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Appends another shape's points and triangles.
    void Merge(const Shape& other);
    // Turns every triangle over.
    void Flip();
    // Volume enclosed, positive when the triangles face outwards.
    double SignedVolume() const;
    // Turns the shape over when it faces inwards (for closed shapes).
    void FaceOutwards();
    void Transform(const std::function<V3(V3)>& f);
    // x negated, triangles turned over so they still face outwards.
    void MirrorX();
};

// Rings of equal size joined in order; the ends closed by a fan to an apex when given (else left open). Faces
// outwards.
Shape Loft(const std::vector<Ring>& rings, const V3* startApex, const V3* endApex);
// The same with each end closed by a fan to its ring's centroid.
Shape ClosedLoft(const std::vector<Ring>& rings);

// A ring of n points around centre in the plane of the unit axes u and v: centre + a cos(t) u + b sin(t) v, with
// the superellipse exponent 2 / e applied to cos and sin (e = 2 gives an ellipse, larger is boxier).
Ring EllipseRing(V3 centre, V3 u, V3 v, double a, double b, int n, double e = 2);
// An ellipsoid with semi-axes along x, y and z, rings from the bottom pole to the top one.
Shape Ellipsoid(V3 centre, V3 radii, int segments, int rings);

// A tube along the path with elliptic sections (radius a in the path's bend plane reference, b across); the ends
// are rounded with `capRings` rings down to a point. Radii per path point.
struct TubePoint
{
    V3 Position;
    double A = 0, B = 0;
};
Shape Tube(const std::vector<TubePoint>& path, int segments, int capRings, V3 reference);

// A closed slab between two grids of the same size (rows by columns): the outer surface, the inner one turned
// over, and walls along the open borders. Columns wrap when wrap is set; with apexes the last rows close in fans
// to them.
Shape Slab(const std::vector<Ring>& outer, const std::vector<Ring>& inner, bool wrap, const V3* outerApex,
           const V3* innerApex);

// The triangle records of the shapes: normals smoothed within each shape up to its crease angle, texture
// coordinates by box mapping in model units, edges visible where a shape ends or folds by more than
// featureDegrees (on the first triangle that has the edge). Positions and coordinates are rounded to 1e-6,
// normals to 1e-5.
std::vector<TestFiles::TriangleRecord> Finish(const std::vector<Shape>& shapes, double featureDegrees = 40);

// The largest z where the line through (x, y) parallel to z meets the shape; false when it misses.
bool SurfaceZ(const Shape& shape, double x, double y, double& z);

} // namespace Assets
