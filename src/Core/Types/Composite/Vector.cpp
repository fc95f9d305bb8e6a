/*
 * Does the vector work that needs square roots, trigonometry or a matrix. Lengths go through
 * LengthOf in double precision, and a zero length is caught before anything is divided by it.
 */
#include "Core/Types/Composite/Vector.h"

#include "Core/Types/Composite/Matrix4f.h"

#include <algorithm>
#include <cmath>

namespace Core::Types::Composite
{

namespace
{

// The square of the largest float, about 1.2e77, fits easily in a double, as does that of the
// smallest.
double LengthOf(const Vector3f& v)
{
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

float Vector3f::Length() const
{
    return static_cast<float>(LengthOf(*this));
}

void Vector3f::Normalize()
{
    const double length = LengthOf(*this);
    if (length == 0.0 || !std::isfinite(length))
    {
        return;
    }
    x = static_cast<float>(x / length);
    y = static_cast<float>(y / length);
    z = static_cast<float>(z / length);
}

Vector3f Vector3f::GetNormalized() const
{
    Vector3f copy = *this;
    copy.Normalize();
    return copy;
}

float Vector3f::AngleTo(const Vector3f& other) const
{
    const double la = LengthOf(*this);
    const double lb = LengthOf(other);
    if (la == 0.0 || lb == 0.0)
    {
        return 0.0f;
    }
    const double dot = double(x) * other.x + double(y) * other.y + double(z) * other.z;
    // Rounding can push the quotient just past 1 for parallel vectors, where acos would give NaN.
    return static_cast<float>(std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)));
}

float Vector3f::SignedAngle(const Vector3f& to, const Vector3f& normal) const
{
    return std::atan2(normal.Dot(Cross(to)), Dot(to));
}

int Vector3f::Compare(const Vector3f& other, float tolerance) const
{
    // Written as a negated less-than so that a NaN difference counts as outside the tolerance.
    if (!(std::fabs(x - other.x) < tolerance))
    {
        return x < other.x ? -1 : 1;
    }
    if (!(std::fabs(y - other.y) < tolerance))
    {
        return y < other.y ? -1 : 1;
    }
    if (std::fabs(z - other.z) < tolerance)
    {
        return 0;
    }
    return z < other.z ? -1 : 1;
}

void Vector3f::RotateAround(const Vector3f& axis, float angle, const Vector3f& centre)
{
    const Vector3f unit = axis.GetNormalized();
    if (unit == Vector3f())
    {
        return;
    }
    const Vector3f relative = *this - centre;
    // Only the part at right angles to the axis turns; the part along it is added back unchanged.
    const Vector3f along = unit * relative.Dot(unit);
    const Vector3f across = relative - along;
    const float radius = across.Length();
    if (radius == 0.0f)
    {
        return;
    }
    const Vector3f direction = across / radius;
    // A quarter turn about (0, 0, 1) takes direction (1, 0, 0) to (0, 1, 0).
    const Vector3f turned = (direction * std::cos(angle) + unit.Cross(direction) * std::sin(angle)) * radius;
    *this = centre + along + turned;
}

Vector3f Vector3f::ClosestPointOnSegment(const Vector3f& a, const Vector3f& b) const
{
    const Vector3f d = b - a;
    const float lengthSquared = d.Dot(d);
    if (lengthSquared == 0.0f)
    {
        return a;
    }
    // Keeps the result between the ends: for a = (0, 0, 0), b = (4, 0, 0) and the point (6, 1, 0),
    // t is 24 / 16 = 1.5, limited to 1, which gives b.
    const float t = std::clamp((*this - a).Dot(d) / lengthSquared, 0.0f, 1.0f);
    return a + d * t;
}

void Vector3f::Transform(const Matrix4f& m)
{
    *this = Matrix4f::TransformPoint(m, *this);
}

} // namespace Core::Types::Composite
