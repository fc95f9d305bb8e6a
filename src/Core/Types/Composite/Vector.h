#pragma once

#include <cstdint>
#include <type_traits>

namespace Core::Types::Composite
{

class Matrix4f;

// Two floats. Division by 0 gives the zero vector (an average over no points is the origin), never an
// infinity or NaN.
struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    friend constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2f operator*(const Vector2f& a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2f operator*(float s, const Vector2f& a) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2f operator/(const Vector2f& a, float s)
    {
        return s == 0.0f ? Vector2f() : Vector2f(a.x / s, a.y / s);
    }
    constexpr Vector2f operator-() const { return {-x, -y}; }
    constexpr Vector2f& operator+=(const Vector2f& o) { return *this = *this + o; }
    constexpr Vector2f& operator-=(const Vector2f& o) { return *this = *this - o; }
    constexpr Vector2f& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2f& operator/=(float s) { return *this = *this / s; }
    friend constexpr bool operator==(const Vector2f&, const Vector2f&) = default;
};

// Two signed 32-bit integers (sizes and positions in pixels).
struct Vector2i
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Vector2i() = default;
    constexpr Vector2i(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Vector2i&, const Vector2i&) = default;
};

// Three floats: a point or a direction in metres. Lengths are taken in double precision, so vectors with
// very small or very large components still normalise correctly instead of underflowing to length 0 or
// overflowing to infinity.
struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    friend constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b)
    {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b)
    {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3f operator*(const Vector3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3f operator*(float s, const Vector3f& a) { return {a.x * s, a.y * s, a.z * s}; }
    // Division by 0 gives the zero vector.
    friend constexpr Vector3f operator/(const Vector3f& a, float s)
    {
        return s == 0.0f ? Vector3f() : Vector3f(a.x / s, a.y / s, a.z / s);
    }
    constexpr Vector3f operator-() const { return {-x, -y, -z}; }
    constexpr Vector3f& operator+=(const Vector3f& o) { return *this = *this + o; }
    constexpr Vector3f& operator-=(const Vector3f& o) { return *this = *this - o; }
    constexpr Vector3f& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3f& operator/=(float s) { return *this = *this / s; }
    friend constexpr bool operator==(const Vector3f&, const Vector3f&) = default;

    constexpr float Dot(const Vector3f& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3f Cross(const Vector3f& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float Length() const;

    // Scales to length 1; a vector of length 0 (or with a non-finite length) is left as it is.
    void Normalize();
    Vector3f GetNormalized() const;

    // Angle in radians (0 to pi) between the two directions; 0 when either has length 0.
    float AngleTo(const Vector3f& other) const;
    static float AngleTo(const Vector3f& a, const Vector3f& b) { return a.AngleTo(b); }

    // Angle from this direction to `to`, seen along `normal`: atan2(normal . (this x to), this . to).
    float SignedAngle(const Vector3f& to, const Vector3f& normal) const;

    // -1, 0 or 1: x decides unless it is within the tolerance, then y, then z.
    int Compare(const Vector3f& other, float tolerance) const;
    static int Compare(const Vector3f& a, const Vector3f& b, float tolerance) { return a.Compare(b, tolerance); }

    // Right-handed rotation of this point by `angle` radians about the axis through `centre`. The axis is
    // normalised here; a zero axis, or a point on the axis, leaves the point where it is.
    void RotateAround(const Vector3f& axis, float angle, const Vector3f& centre);
    static void RotateAround(Vector3f& point, const Vector3f& axis, float angle, const Vector3f& centre)
    {
        point.RotateAround(axis, angle, centre);
    }

    // The point of the segment a-b nearest to this point; a for a segment of length 0.
    Vector3f ClosestPointOnSegment(const Vector3f& a, const Vector3f& b) const;

    // Takes this point through the matrix as (x, y, z, 1), without division.
    void Transform(const Matrix4f& m);
};

// Stored as they lie in memory (block trees, binary streams, vertex buffers).
static_assert(sizeof(Vector2f) == 8 && std::is_trivially_copyable_v<Vector2f>);
static_assert(sizeof(Vector2i) == 8 && std::is_trivially_copyable_v<Vector2i>);
static_assert(sizeof(Vector3f) == 12 && std::is_trivially_copyable_v<Vector3f>);

} // namespace Core::Types::Composite
