/*
 * Multiplies and inverts 3×3 matrices stored column by column. Results are built in a separate
 * matrix and copied out at the end, so an operand may also be the destination, and a failed
 * inversion changes nothing.
 */
#include "Core/Types/Composite/Matrix3f.h"

namespace Core::Types::Composite
{

Matrix3f operator*(const Matrix3f& a, const Matrix3f& b)
{
    Matrix3f r;
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                // A step of 3 walks along a row of a, a step of 1 down a column of b. Element 3
                // (row 0, column 1) is a.m[0]*b.m[3] + a.m[3]*b.m[4] + a.m[6]*b.m[5].
                sum += a.m[k * 3 + row] * b.m[c * 3 + k];
            }
            r.m[c * 3 + row] = sum;
        }
    }
    return r;
}

Vector3f operator*(const Matrix3f& a, const Vector3f& v)
{
    return Vector3f(a.m[0] * v.x + a.m[3] * v.y + a.m[6] * v.z, a.m[1] * v.x + a.m[4] * v.y + a.m[7] * v.z,
                    a.m[2] * v.x + a.m[5] * v.y + a.m[8] * v.z);
}

float Matrix3f::Determinant() const
{
    const float* e = m;
    return e[0] * e[4] * e[8] + e[1] * e[5] * e[6] + e[2] * e[3] * e[7] - e[0] * e[5] * e[7] - e[2] * e[4] * e[6] -
           e[1] * e[3] * e[8];
}

bool Matrix3f::Invert()
{
    const float det = Determinant();
    if (det == 0.0f)
    {
        return false;
    }
    const float* e = m;
    // Element (column c, row r) of the inverse is the cofactor of element (column r, row c), over det.
    Matrix3f r;
    // For Diagonal(2, 4, 5) the determinant is 40 and this element is 20 / 40 = 0.5.
    r.m[0] = (e[4] * e[8] - e[7] * e[5]) / det;
    r.m[3] = (e[6] * e[5] - e[3] * e[8]) / det;
    r.m[6] = (e[3] * e[7] - e[6] * e[4]) / det;
    r.m[1] = (e[7] * e[2] - e[1] * e[8]) / det;
    r.m[4] = (e[0] * e[8] - e[6] * e[2]) / det;
    r.m[7] = (e[6] * e[1] - e[0] * e[7]) / det;
    r.m[2] = (e[1] * e[5] - e[4] * e[2]) / det;
    r.m[5] = (e[3] * e[2] - e[0] * e[5]) / det;
    r.m[8] = (e[0] * e[4] - e[3] * e[1]) / det;
    *this = r;
    return true;
}

} // namespace Core::Types::Composite
