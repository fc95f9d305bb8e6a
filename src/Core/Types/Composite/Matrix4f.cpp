/*
 * Builds, combines, inverts and takes apart 4x4 transforms that act on column vectors, with the
 * translation in elements 12 to 14. Products go through one SIMD routine that tolerates an output
 * overlapping its inputs, which the in-place forms rely on. The determinant and the inverse share
 * one set of 2x2 minors. Angles are in radians; the builders and the extractors must agree on
 * element layout and turning direction, so a sign changed in one has to be followed through the
 * others.
 */
#include "Core/Types/Composite/Matrix4f.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace Core::Types::Composite
{

// Constant initialization means that static objects in other source files can read this during
// their own start-up, whatever the initialization order.
constinit const Matrix4f Matrix4f::Identity{};

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;

// Four floats handled as one SIMD register where the target has them (GCC and Clang vector extensions).
typedef float Lane __attribute__((vector_size(16)));

// Copying through memcpy puts no 16-byte alignment demand on the pointer, which a direct cast to
// Lane would.
Lane LoadColumn(const float* p)
{
    Lane lane;
    std::memcpy(&lane, p, sizeof lane);
    return lane;
}

void StoreColumn(float* p, Lane lane)
{
    std::memcpy(p, &lane, sizeof lane);
}

// Column j of a * b is the combination of a's columns weighted by column j of b.
void Multiply(const float* a, const float* b, float* out)
{
    const Lane a0 = LoadColumn(a);
    const Lane a1 = LoadColumn(a + 4);
    const Lane a2 = LoadColumn(a + 8);
    const Lane a3 = LoadColumn(a + 12);
    // The columns are collected here and stored only after all of b has been read. Writing them
    // straight to out would corrupt the later columns when out is also b, as in PreMultiply.
    Lane columns[4];
    for (int j = 0; j < 4; ++j)
    {
        const float* bj = b + 4 * j;
        columns[j] = a0 * bj[0] + a1 * bj[1] + a2 * bj[2] + a3 * bj[3];
    }
    for (int j = 0; j < 4; ++j)
    {
        StoreColumn(out + 4 * j, columns[j]);
    }
}

// Adds or subtracts 2 pi once so that the angle lies in [-pi, pi).
float WrapHalfTurn(float angle)
{
    if (angle >= Pi)
    {
        return angle - TwoPi;
    }
    if (angle < -Pi)
    {
        return angle + TwoPi;
    }
    return angle;
}

// Adds at most one turn, so the input must not lie below -2 pi; the rotation getters stay within
// that. For example, -pi/2 becomes 3 pi/2.
float WrapFullTurn(float angle)
{
    return angle < 0.0f ? angle + TwoPi : angle;
}

// Works in double because squaring a large float can overflow: 1e30 squared is beyond float but
// not beyond double.
double ColumnLength(const float* m, int column)
{
    const double x = m[column * 4];
    const double y = m[column * 4 + 1];
    const double z = m[column * 4 + 2];
    return std::sqrt(x * x + y * y + z * z);
}

// Sub-determinants of the upper two and the lower two rows, from which both the determinant and the adjugate
// of a 4x4 matrix follow (Laplace expansion along the first two rows).
struct Minors
{
    float s[6];
    float c[6];
};

Minors ComputeMinors(const Matrix4f& a)
{
    // Both arrays list the column pairs in the order 01, 02, 03, 12, 13, 23. The determinant and
    // the inverse index them by that order, so it cannot be changed here alone.
    Minors k;
    k.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    k.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    k.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    k.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    k.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    k.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    k.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    k.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    k.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    k.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    k.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    k.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    return k;
}

float DeterminantOf(const Minors& k)
{
    // Each upper minor is paired with the lower minor of the two remaining columns, which is why
    // the indices add up to 5. For the identity only s[0] * c[5] = 1 is nonzero.
    return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] + k.s[5] * k.c[0];
}

} // namespace

bool operator==(const Matrix4f& a, const Matrix4f& b)
{
    // Compares by float value, not by bits: 0 equals -0, and a matrix holding a NaN is unequal
    // even to itself.
    return std::equal(a.m, a.m + 16, b.m);
}

Matrix4f operator*(const Matrix4f& a, const Matrix4f& b)
{
    Matrix4f result;
    Multiply(a.m, b.m, result.m);
    return result;
}

Matrix4f& Matrix4f::operator*=(const Matrix4f& other)
{
    Multiply(m, other.m, m);
    return *this;
}

void Matrix4f::PreMultiply(const Matrix4f& other)
{
    Multiply(other.m, m, m);
}

Vector3f Matrix4f::TransformPoint(const Matrix4f& t, const Vector3f& p)
{
    // The bottom row is ignored and nothing is divided, so this suits affine matrices;
    // TransformProjective handles the perspective divide.
    const float* m = t.m;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vector3f Matrix4f::TransformDirection(const Matrix4f& t, const Vector3f& v)
{
    // Elements 12 to 14 are left out, so translation does not affect a direction. Scale does, and
    // the result is not renormalized.
    const float* m = t.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Vector3f Matrix4f::TransformProjective(const Vector3f& p, float w) const
{
    const Vector3f q = TransformPoint(*this, p);
    // The given w weighs only m[15]; the translation inside q is added in full whatever w is.
    const float wOut = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15] * w;
    if (wOut == 0.0f)
    {
        constexpr float infinity = std::numeric_limits<float>::infinity();
        // A zero component stays 0, where plain division would give 0 / 0, a NaN. The others
        // become infinite with the sign of the numerator alone, so a wOut of -0 does not flip
        // them.
        auto toInfinity = [](float v) { return v == 0.0f ? 0.0f : std::copysign(infinity, v); };
        return {toInfinity(q.x), toInfinity(q.y), toInfinity(q.z)};
    }
    return {q.x / wOut, q.y / wOut, q.z / wOut};
}

float Matrix4f::Determinant() const
{
    return DeterminantOf(ComputeMinors(*this));
}

bool Matrix4f::Invert()
{
    const Matrix4f& a = *this;
    const Minors k = ComputeMinors(a);
    const float det = DeterminantOf(k);
    if (det == 0.0f || !std::isfinite(det))
    {
        return false;
    }
    const float* s = k.s;
    const float* c = k.c;
    // The adjugate needs a separate matrix because a refers to this one, whose elements are read
    // until the last line. Columns 0 and 1 of the result use the lower minors c, columns 2 and 3
    // the upper minors s.
    Matrix4f r;
    r(0, 0) = a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3];
    r(0, 1) = -a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3];
    r(0, 2) = a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3];
    r(0, 3) = -a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3];
    r(1, 0) = -a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1];
    r(1, 1) = a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1];
    r(1, 2) = -a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1];
    r(1, 3) = a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1];
    r(2, 0) = a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0];
    r(2, 1) = -a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0];
    r(2, 2) = a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0];
    r(2, 3) = -a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0];
    r(3, 0) = -a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0];
    r(3, 1) = a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0];
    r(3, 2) = -a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0];
    r(3, 3) = a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0];
    // Dividing each element (rather than multiplying by 1 / det) keeps a tiny determinant usable as long as
    // the inverse itself fits in a float; an element that does not fit fails the whole inversion.
    bool finite = true;
    for (float& e : r.m)
    {
        // With a scale of 1e-13 on each axis the determinant is about 1e-39, whose reciprocal
        // overflows a float, yet 1e-26 / 1e-39 gives the correct 1e13.
        e /= det;
        // The comparison is false for NaN as well as for infinity, so both reject the inverse.
        finite &= std::fabs(e) <= std::numeric_limits<float>::max();
    }
    if (!finite)
    {
        return false;
    }
    *this = r;
    return true;
}

bool Matrix4f::IsValid() const
{
    for (float e : m)
    {
        if (!std::isfinite(e))
        {
            return false;
        }
    }
    // Finite elements can still overflow here, as entries of 1e20 do when multiplied. A
    // determinant of 0 passes, so a valid matrix is not necessarily invertible.
    if (!std::isfinite(Determinant()))
    {
        return false;
    }
    for (int column = 0; column < 3; ++column)
    {
        // Rejects an axis of length zero, one so short that it is subnormal as a float, and one
        // too long for a float.
        if (!std::isnormal(static_cast<float>(ColumnLength(m, column))))
        {
            return false;
        }
    }
    return true;
}

Matrix4f Matrix4f::GetUnscaled() const
{
    // Starting from a copy keeps the translation and the bottom row; only the three axis columns
    // are normalized.
    Matrix4f result = *this;
    for (int column = 0; column < 3; ++column)
    {
        Vector3f axis(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
        axis.Normalize();
        result.m[column * 4] = axis.x;
        result.m[column * 4 + 1] = axis.y;
        result.m[column * 4 + 2] = axis.z;
    }
    return result;
}

Vector3f Matrix4f::GetAxisLengths() const
{
    return {static_cast<float>(ColumnLength(m, 0)), static_cast<float>(ColumnLength(m, 1)),
            static_cast<float>(ColumnLength(m, 2))};
}

void Matrix4f::ClearRotation()
{
    const Matrix4f identity;
    // The first 12 floats are the three axis columns, so scale, shear and their bottom-row entries
    // are reset along with the rotation. The translation and m[15] remain.
    std::copy(identity.m, identity.m + 12, m);
}

Matrix4f Matrix4f::ClearRotation(const Matrix4f& source)
{
    Matrix4f result = source;
    result.ClearRotation();
    return result;
}

Matrix4f Matrix4f::Translation(float x, float y, float z)
{
    Matrix4f r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4f Matrix4f::Translated(const Matrix4f& m, const Vector3f& t)
{
    // Equals m * Translation(t) without the full product: t is measured along m's own axes, and
    // only the last column changes. All four rows are computed so that a projective bottom row is
    // also carried through.
    Matrix4f r = m;
    for (int row = 0; row < 4; ++row)
        r.m[12 + row] = m.m[row] * t.x + m.m[4 + row] * t.y + m.m[8 + row] * t.z + m.m[12 + row];
    return r;
}

Matrix4f Matrix4f::Scaling(float x, float y, float z)
{
    Matrix4f r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Matrix4f Matrix4f::RotationX(float angle)
{
    // A positive angle turns Y towards Z: a quarter turn takes (0, 1, 0) to (0, 0, 1).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4f r;
    r(1, 1) = c;
    r(1, 2) = -s;
    r(2, 1) = s;
    r(2, 2) = c;
    return r;
}

Matrix4f Matrix4f::RotationY(float angle)
{
    // A positive angle turns Z towards X, so the minus sign sits below the diagonal, unlike in the
    // other two axis rotations.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4f r;
    r(0, 0) = c;
    r(0, 2) = s;
    r(2, 0) = -s;
    r(2, 2) = c;
    return r;
}

Matrix4f Matrix4f::RotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4f r;
    r(0, 0) = c;
    r(0, 1) = -s;
    r(1, 0) = s;
    r(1, 1) = c;
    return r;
}

Matrix4f Matrix4f::Rotation(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The axis must have unit length, as it is not normalized here. The sine terms have the
    // opposite signs to RotationX, RotationY and RotationZ: about (0, 0, 1) the result is the
    // transpose of RotationZ(angle).
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    Matrix4f r;
    r(0, 0) = t * x * x + c;
    r(1, 1) = t * y * y + c;
    r(2, 2) = t * z * z + c;
    r(0, 1) = t * x * y + s * z;
    r(1, 0) = t * x * y - s * z;
    r(0, 2) = t * x * z - s * y;
    r(2, 0) = t * x * z + s * y;
    r(1, 2) = t * y * z + s * x;
    r(2, 1) = t * y * z - s * x;
    return r;
}

Matrix4f Matrix4f::FromEulerAngles(const Vector3f& angles)
{
    // With column vectors the rightmost factor acts first: Z, then Y, then X. GetEulerAngles
    // depends on this order.
    return RotationX(angles.x) * RotationY(angles.y) * RotationZ(angles.z);
}

Vector3f Matrix4f::GetEulerAngles() const
{
    const Matrix4f& a = *this;
    // In the product built by FromEulerAngles, element (0, 2) is sin(y). The clamp keeps a value
    // that rounding pushed slightly past 1 from making asin return NaN.
    const float ay = std::asin(std::clamp(a(0, 2), -1.0f, 1.0f));
    const float cy = std::cos(ay);
    float ax;
    float az;
    if (std::fabs(cy) > 0.005f)
    {
        ax = std::atan2(-a(1, 2) / cy, a(2, 2) / cy);
        // Element (0, 1) is -cos(y) sin(z), so atan2 yields -z, and the final wrap removes the
        // added turn. For z = 0.5 this is 2 pi + 0.5, wrapped to 0.5.
        az = TwoPi - std::atan2(a(0, 1) / cy, a(0, 0) / cy);
    }
    else
    {
        // Within about 0.3 degrees of y = ±90 degrees, X and Z turn about the same line and cannot
        // be told apart. X is set to 0 and Z takes the whole combined turn.
        ax = 0.0f;
        az = std::atan2(a(1, 0), a(1, 1));
    }
    return {WrapHalfTurn(ax), WrapHalfTurn(ay), WrapHalfTurn(az)};
}

float Matrix4f::GetRotationX() const
{
    // The negated Y axis serves as the pointer whose heading in the YZ plane is measured. The
    // identity gives 0, and Rotation about (1, 0, 0) by a quarter turn gives pi/2, whereas
    // RotationX by the same angle gives 3 pi/2.
    const Vector3f down(-m[4], -m[5], -m[6]);
    if (std::fabs(down.x) < 0.9999f)
    {
        return WrapFullTurn(std::atan2(down.y, down.z) + Pi / 2.0f);
    }
    return WrapFullTurn(std::atan2(m[5], m[6]));
}

float Matrix4f::GetRotationY() const
{
    const Vector3f down(-m[4], -m[5], -m[6]);
    if (std::fabs(down.y) < 0.9999f)
    {
        return WrapFullTurn(std::atan2(down.z, down.x) + Pi / 2.0f);
    }
    // When the Y axis is nearly vertical it has no usable heading in the XZ plane, so the X axis
    // is measured instead.
    return WrapFullTurn(std::atan2(m[2], m[0]));
}

float Matrix4f::GetRotationZ() const
{
    const Vector3f down(-m[4], -m[5], -m[6]);
    if (std::fabs(down.z) < 0.9999f)
    {
        // Subtracting pi makes the identity, whose pointer is (0, -1, 0), come out at 0 once
        // wrapped.
        return WrapFullTurn(std::atan2(down.x, down.y) - Pi);
    }
    return WrapFullTurn(std::atan2(m[8], m[9]));
}

Matrix4f Matrix4f::LookAt(const Vector3f& eye, const Vector3f& target, Vector3f& up)
{
    const Vector3f f = (target - eye).GetNormalized();
    // Normalizes the caller's vector in place, a side effect that the const overload avoids by
    // passing a copy.
    up.Normalize();
    const Vector3f s = f.Cross(up);
    const Vector3f u = s.Cross(f);
    Matrix4f rotation;
    rotation(0, 0) = s.x;
    rotation(0, 1) = s.y;
    rotation(0, 2) = s.z;
    rotation(1, 0) = u.x;
    rotation(1, 1) = u.y;
    rotation(1, 2) = u.z;
    // The view looks along its negative Z axis, so the third row is the reversed viewing
    // direction. With the eye at (0, 0, 5), the target at the origin and Y up, the rotation is the
    // identity and the target lands at (0, 0, -5).
    rotation(2, 0) = -f.x;
    rotation(2, 1) = -f.y;
    rotation(2, 2) = -f.z;
    // The translation acts first, moving the eye to the origin so that the rotation turns the
    // scene about it.
    return rotation * Translation(-eye);
}

Matrix4f Matrix4f::LookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up)
{
    Vector3f copy = up;
    return LookAt(eye, target, copy);
}

} // namespace Core::Types::Composite
