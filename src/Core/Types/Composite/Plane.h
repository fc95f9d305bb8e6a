#pragma once

#include "Core/Types/Composite/Vector.h"

namespace Core::Types::Composite
{

// The plane a x + b y + c z + d = 0. When (a, b, c) has length 1, Distance is the signed distance of a point,
// positive on the side the normal points to.
struct Plane
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    friend constexpr bool operator==(const Plane&, const Plane&) = default;

    constexpr float Distance(const Vector3f& p) const { return a * p.x + b * p.y + c * p.z + d; }

    // The plane through three points with the unit normal (p1 - p0) x (p2 - p0); three points on one line
    // give (0, 0, 0, 0).
    static Plane FromPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2);
};

} // namespace Core::Types::Composite
