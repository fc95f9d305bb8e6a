#pragma once

#include "Core/Types/Composite/Vector.h"

#include <cstring>
#include <type_traits>

namespace Core::Types::Composite
{

// A 4x4 float transformation, stored column by column: element index = column * 4 + row. Points are column
// vectors (p' = M p), so the images of the x, y and z axes are elements 0-2, 4-6 and 8-10, the translation is
// elements 12-14 and the bottom row is elements 3, 7, 11, 15. The product a * b applies b first, then a.
// Angles are in radians; rotations built by RotationX/Y/Z are right-handed.
class Matrix4f
{
public:
    float m[16];

    // The identity.
    constexpr Matrix4f() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    static const Matrix4f Identity;

    constexpr float& operator[](int index) { return m[index]; }
    constexpr float operator[](int index) const { return m[index]; }
    // Element of the given row and column.
    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }

    friend bool operator==(const Matrix4f& a, const Matrix4f& b);
    // Whether the bytes are exactly those of the identity (a cheap test before a product that may be left out).
    bool IsIdentity() const { return std::memcmp(m, Identity.m, sizeof m) == 0; }

    // a * b applies b first.
    friend Matrix4f operator*(const Matrix4f& a, const Matrix4f& b);
    // this = this * other: other is applied first.
    Matrix4f& operator*=(const Matrix4f& other);
    // this = other * this: other is applied after this.
    void PreMultiply(const Matrix4f& other);

    // (x, y, z, 1) through m, without division.
    static Vector3f TransformPoint(const Matrix4f& m, const Vector3f& p);
    // (x, y, z) through the upper-left 3x3 part only: directions and normals, no translation.
    static Vector3f TransformDirection(const Matrix4f& m, const Vector3f& v);
    // (x, y, z, w) through this matrix, then x, y and z divided by the resulting w. A resulting w of 0 gives
    // the point at infinity in the direction of the undivided (x, y, z): each non-zero component becomes an
    // infinity of its sign, each zero component stays 0.
    Vector3f TransformProjective(const Vector3f& p, float w = 1.0f) const;

    float Determinant() const;
    // Inverts in place by cofactors. Returns false and leaves the matrix unchanged when it cannot be inverted:
    // a determinant of exactly 0, a non-finite determinant, or an inverse too large to represent.
    bool Invert();
    // True when all elements and the determinant are finite and the three axis lengths are normal numbers.
    bool IsValid() const;

    // A copy with each of the three axis columns scaled to length 1 (a zero column stays zero).
    Matrix4f GetUnscaled() const;
    // The lengths of the three axis columns.
    Vector3f GetAxisLengths() const;
    // Elements 0-11 become those of the identity; the translation is kept.
    void ClearRotation();
    static Matrix4f ClearRotation(const Matrix4f& m);

    // m * Translation(t), worked out from m's columns (for finite elements the same as the product).
    static Matrix4f Translated(const Matrix4f& m, const Vector3f& t);
    static Matrix4f Translation(float x, float y, float z);
    static Matrix4f Translation(const Vector3f& v) { return Translation(v.x, v.y, v.z); }
    static Matrix4f Scaling(float x, float y, float z);
    static Matrix4f Scale(float x, float y, float z) { return Scaling(x, y, z); }

    // Right-handed: a positive angle turns y towards z (X), z towards x (Y), x towards y (Z).
    static Matrix4f RotationX(float angle);
    static Matrix4f RotationY(float angle);
    static Matrix4f RotationZ(float angle);
    // Axis-angle rotation about a unit axis (not normalised here) that turns the opposite way to RotationX/Y/Z:
    // Rotation((0, 0, 1), a) equals RotationZ(-a).
    static Matrix4f Rotation(const Vector3f& axis, float angle);

    // RotationX(a.x) * RotationY(a.y) * RotationZ(a.z): z is applied first.
    static Matrix4f FromEulerAngles(const Vector3f& angles);
    // The angles that FromEulerAngles turns into this rotation, each in [-pi, pi).
    Vector3f GetEulerAngles() const;
    // Rotation about one axis read from the image of the down vector (0, -1, 0), in [0, 2pi), measured in the
    // sense of Rotation (so GetRotationZ of RotationZ(0.3) is 2pi - 0.3).
    float GetRotationX() const;
    float GetRotationY() const;
    float GetRotationZ() const;

    // View matrix of a camera at eye looking at target: rotation with rows s, u, -f (f = normalised
    // target - eye, s = f x up, u = s x f) times Translation(-eye). The caller's up vector is normalised in
    // place; the const overload works on a copy.
    static Matrix4f LookAt(const Vector3f& eye, const Vector3f& target, Vector3f& up);
    static Matrix4f LookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up);
};

// Stored as its 16 elements in order (block trees, binary streams, shader constants).
static_assert(sizeof(Matrix4f) == 64 && std::is_trivially_copyable_v<Matrix4f> && std::is_standard_layout_v<Matrix4f>);

} // namespace Core::Types::Composite
