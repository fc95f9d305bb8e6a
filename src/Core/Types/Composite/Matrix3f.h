#pragma once
// A 3×3 colour matrix: 9 floats in column-major order (element index = column × 3 + row), acting on column
// vectors, so the first three floats are the image of (1, 0, 0). A new matrix is the identity.
#include "Core/Types/Composite/Vector.h"

namespace Core::Types::Composite
{

class Matrix3f
{
public:
    float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    constexpr Matrix3f() = default;

    // A matrix written row by row: (a, b, c; d, e, f; g, h, i).
    static constexpr Matrix3f FromRows(float a, float b, float c, float d, float e, float f, float g, float h, float i)
    {
        Matrix3f r;
        r.m[0] = a, r.m[3] = b, r.m[6] = c;
        r.m[1] = d, r.m[4] = e, r.m[7] = f;
        r.m[2] = g, r.m[5] = h, r.m[8] = i;
        return r;
    }
    static constexpr Matrix3f Diagonal(float a, float b, float c) { return FromRows(a, 0, 0, 0, b, 0, 0, 0, c); }

    constexpr float& operator[](int index) { return m[index]; }
    constexpr const float& operator[](int index) const { return m[index]; }
    // Element at row r, column c.
    constexpr float At(int row, int column) const { return m[column * 3 + row]; }

    // a × b, in which b is applied first.
    friend Matrix3f operator*(const Matrix3f& a, const Matrix3f& b);
    // M·v.
    friend Vector3f operator*(const Matrix3f& a, const Vector3f& v);

    // The determinant e0 e4 e8 + e1 e5 e6 + e2 e3 e7 − e0 e5 e7 − e2 e4 e6 − e1 e3 e8, summed in that order.
    float Determinant() const;
    // Inverts in place by the adjugate. A determinant of exactly 0 (of either sign) returns false and leaves the
    // matrix as it was; any other determinant, however small, is divided by.
    bool Invert();

    friend bool operator==(const Matrix3f&, const Matrix3f&) = default;
};

} // namespace Core::Types::Composite
