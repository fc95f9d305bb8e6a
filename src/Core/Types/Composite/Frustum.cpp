#include "Core/Types/Composite/Frustum.h"

#include <cmath>

namespace Core::Types::Composite
{

namespace
{

// Row r of the matrix as plane coefficients: for p' = M p, row r dotted with (x, y, z, 1) is component r.
Plane Row(const Matrix4f& m, int r)
{
    return {m(r, 0), m(r, 1), m(r, 2), m(r, 3)};
}

Plane Combine(const Plane& p, const Plane& q, float sign)
{
    return {p.a + sign * q.a, p.b + sign * q.b, p.c + sign * q.c, p.d + sign * q.d};
}

// Scales the plane so that its normal has length 1; a plane with a zero normal stays as it is.
Plane Normalized(const Plane& p)
{
    const double length = std::sqrt(double(p.a) * p.a + double(p.b) * p.b + double(p.c) * p.c);
    if (length == 0.0 || !std::isfinite(length))
    {
        return p;
    }
    return {static_cast<float>(p.a / length), static_cast<float>(p.b / length), static_cast<float>(p.c / length),
            static_cast<float>(p.d / length)};
}

} // namespace

Frustum Frustum::FromMatrix(const Matrix4f& m)
{
    const Plane w = Row(m, 3);
    Frustum f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const Plane row = Row(m, axis);
        f.Planes[axis * 2] = Normalized(Combine(w, row, 1.0f));
        f.Planes[axis * 2 + 1] = Normalized(Combine(w, row, -1.0f));
    }
    return f;
}

int Frustum::ClassifySphere(const Vector3f& centre, float radius) const
{
    bool crossing = false;
    for (const Plane& plane : Planes)
    {
        const float distance = plane.Distance(centre);
        // Written so that a NaN centre or radius counts as outside: such a sphere can never be drawn.
        if (!(distance >= -radius))
        {
            return Outside;
        }
        if (std::fabs(distance) < radius)
        {
            crossing = true;
        }
    }
    return crossing ? Intersecting : Inside;
}

} // namespace Core::Types::Composite
