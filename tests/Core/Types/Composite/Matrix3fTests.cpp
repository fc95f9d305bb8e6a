/*
 * Checks storage order, products and inversion of Matrix3f against values worked by hand and
 * against Little CMS. Matrices cross to the library and are compared with its results by row and
 * column, so the two storage layouts need not agree. The same samples feed the product and the
 * inverse comparisons.
 */
#include "Core/Types/Composite/Matrix3f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <lcms2.h>
#include <lcms2_plugin.h>

using Core::Types::Composite::Matrix3f;
using Core::Types::Composite::Vector3f;

namespace
{
// Expected values are in storage order, column after column, so a matrix written as rows appears
// transposed here.
void ExpectElements(const Matrix3f& m, const float (&expected)[9], float tolerance, const char* what)
{
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(m[i], expected[i], tolerance) << what << " element " << i;
    }
}

// Little CMS keeps matrices as rows of doubles: v[row].n[column].
cmsMAT3 ToLcms(const Matrix3f& m)
{
    cmsMAT3 r;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            r.v[row].n[column] = m.At(row, column);
        }
    }
    return r;
}

// The added 1 keeps the tolerance from shrinking to nothing near zero: with relative 1e-5, an
// element of 0 may be off by 1e-5 and one of 1000 by about 0.01.
void ExpectSameAsLcms(const Matrix3f& m, const cmsMAT3& reference, double relative, const char* what)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const double expected = reference.v[row].n[column];
            EXPECT_NEAR(m.At(row, column), expected, relative * (1.0 + std::fabs(expected)))
                << what << " row " << row << " column " << column;
        }
    }
}

// Each entry must be invertible, because the inverse test asserts success on all of them. The
// third has a zero diagonal, which elimination without row swaps could not handle.
const Matrix3f Samples[] = {
    Matrix3f::FromRows(0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f, 0.0367f, 0.0389f, -0.0685f, 1.0296f),
    Matrix3f::FromRows(2, -1, 0, -1, 2, -1, 0, -1, 2),
    Matrix3f::FromRows(0, 1, 0, 0, 0, 1, 1, 0, 0),
    Matrix3f::FromRows(1e3f, 2, 3, 4, 5e-3f, 6, 7, 8, 9),
    Matrix3f::FromRows(-3, 0.5f, 7, 1, -2, 0.25f, 4, 4, -1),
};
} // namespace

TEST(Matrix3fTests, StoresColumnMajorAndMapsColumnVectors)
{
    const Matrix3f identity;
    ExpectElements(identity, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0f, "new matrix");
    const Matrix3f m = Matrix3f::FromRows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    ExpectElements(m, {1, 4, 7, 2, 5, 8, 3, 6, 9}, 0.0f, "rows");
    const Vector3f image = m * Vector3f(1, 0, 0);
    EXPECT_EQ(image, Vector3f(1, 4, 7)); // the first column
    EXPECT_EQ(m * Vector3f(1, 1, 1), Vector3f(6, 15, 24));
}

TEST(Matrix3fTests, ProductAppliesTheRightOperandFirst)
{
    const Matrix3f a = Matrix3f::FromRows(1, 1, 0, 0, 1, 0, 0, 0, 1);
    const Matrix3f b = Matrix3f::Diagonal(2, 3, 4);
    // As rows, a x b is (2, 3, 0), (0, 3, 0), (0, 0, 4). Swapping the operands turns the 3 in the
    // first row into 2, which exposes a reversed product.
    ExpectElements(a * b, {2, 0, 0, 3, 3, 0, 0, 0, 4}, 0.0f, "a x b");
    ExpectElements(b * a, {2, 0, 0, 2, 3, 0, 0, 0, 4}, 0.0f, "b x a");
    const Vector3f v(1, 2, 3);
    EXPECT_EQ((a * b) * v, a * (b * v));

    for (const Matrix3f& x : Samples)
    {
        for (const Matrix3f& y : Samples)
        {
            cmsMAT3 lx = ToLcms(x), ly = ToLcms(y), product;
            _cmsMAT3per(&product, &lx, &ly);
            ExpectSameAsLcms(x * y, product, 1e-5, "product");
        }
    }
}

TEST(Matrix3fTests, InvertsLikeLittleCms)
{
    for (const Matrix3f& sample : Samples)
    {
        Matrix3f m = sample;
        ASSERT_TRUE(m.Invert());
        cmsMAT3 reference = ToLcms(sample), inverse;
        ASSERT_TRUE(_cmsMAT3inverse(&reference, &inverse));
        ExpectSameAsLcms(m, inverse, 1e-5, "inverse");
        // This check does not depend on Little CMS. Invert overwrites m, so the untouched sample
        // serves as the other factor.
        ExpectElements(m * sample, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-4f, "inverse x matrix");
    }
}

TEST(Matrix3fTests, InvertDividesByAnyDeterminantButZero)
{
    // A refused inversion must leave the matrix unchanged, so rows with a false result repeat the
    // input in out. The 1e-4 diagonal has determinant 1e-12 and must still invert, which rules out
    // a small cut-off in place of the test for zero.
    struct Row
    {
        Matrix3f in;
        bool result;
        Matrix3f out;
    };
    const Row rows[] = {
        {Matrix3f::FromRows(1, 2, 3, 4, 5, 6, 7, 8, 9), false, Matrix3f::FromRows(1, 2, 3, 4, 5, 6, 7, 8, 9)},
        // The determinant 1e-60 underflows to 0 in single precision.
        {Matrix3f::Diagonal(1e-20f, 1e-20f, 1e-20f), false, Matrix3f::Diagonal(1e-20f, 1e-20f, 1e-20f)},
        {Matrix3f::Diagonal(1e-4f, 1e-4f, 1e-4f), true, Matrix3f::Diagonal(1e4f, 1e4f, 1e4f)},
        {Matrix3f::Diagonal(-1, 2, 1), true, Matrix3f::Diagonal(-1, 0.5f, 1)},
        // A negative zero determinant is still zero.
        {Matrix3f::FromRows(-1, 0, 0, 0, 1, 0, 0, 0, 0), false, Matrix3f::FromRows(-1, 0, 0, 0, 1, 0, 0, 0, 0)},
    };
    for (const Row& row : rows)
    {
        Matrix3f m = row.in;
        EXPECT_EQ(m.Invert(), row.result);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_NEAR(m[i], row.out[i], 1e-6f * (1.0f + std::fabs(row.out[i]))) << "element " << i;
        }
    }

    // A NaN determinant does not compare equal to zero, so Invert goes ahead and the division
    // spreads NaN to all nine elements. A true result therefore does not promise finite values.
    Matrix3f withNan = Matrix3f::Diagonal(1, 2, 3);
    withNan[4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(withNan.Invert());
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_TRUE(std::isnan(withNan[i])) << "element " << i;
    }
}
