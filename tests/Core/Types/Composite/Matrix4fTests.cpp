#include "Core/Types/Composite/Matrix4f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

// Expected values come from MatrixReference.py (double precision, matrices written from the textbook
// formulas) or are derived by hand in the comments.

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectElements(const Matrix4f& actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    ASSERT_EQ(expected.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

void ExpectElements(const Matrix4f& actual, const Matrix4f& expected, float tolerance = 1e-5f)
{
    ExpectElements(actual, std::vector<float>(expected.m, expected.m + 16), tolerance);
}

// Builds a matrix from rows as they are written on paper.
Matrix4f FromRows(const float (&rows)[4][4])
{
    Matrix4f m;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            m(r, c) = rows[r][c];
        }
    }
    return m;
}

} // namespace

// Pins the storage and product conventions that every other transform relies on.
TEST(Matrix4fTest, ConventionColumnMajorColumnVectorsRightHanded)
{
    // Column-major: the image of the x axis is elements 0-2, so a right-handed quarter turn about z puts
    // (0, 1, 0) there; the translation lives in elements 12-14.
    const Matrix4f quarter = Matrix4f::RotationZ(Pi / 2);
    EXPECT_NEAR(quarter[0], 0.0f, 1e-7f);
    EXPECT_NEAR(quarter[1], 1.0f, 1e-7f);
    EXPECT_NEAR(quarter[4], -1.0f, 1e-7f);
    ExpectNear(Matrix4f::TransformPoint(quarter, {1, 0, 0}), {0, 1, 0});

    const Matrix4f move = Matrix4f::Translation(1, 2, 3);
    EXPECT_EQ(move[12], 1.0f);
    EXPECT_EQ(move[13], 2.0f);
    EXPECT_EQ(move[14], 3.0f);
    EXPECT_EQ(Matrix4f::TransformPoint(move, {0, 0, 0}), Vector3f(1, 2, 3));

    // a * b applies b first: scale then translate gives 2 + 1, translate then scale gives (1 + 1) * 2.
    const Matrix4f shift = Matrix4f::Translation(1, 0, 0);
    const Matrix4f twice = Matrix4f::Scaling(2, 2, 2);
    EXPECT_EQ(Matrix4f::TransformPoint(shift * twice, {1, 0, 0}), Vector3f(3, 0, 0));
    EXPECT_EQ(Matrix4f::TransformPoint(twice * shift, {1, 0, 0}), Vector3f(4, 0, 0));

    // The same with rotations: rotate (1, 0, 0) to (0, 1, 0) then shift by x gives (1, 1, 0); shift first
    // gives (2, 0, 0) rotated to (0, 2, 0).
    ExpectNear(Matrix4f::TransformPoint(shift * quarter, {1, 0, 0}), {1, 1, 0});
    ExpectNear(Matrix4f::TransformPoint(quarter * shift, {1, 0, 0}), {0, 2, 0});

    // *= applies its operand first, PreMultiply applies it last.
    Matrix4f inPlace = shift;
    inPlace *= twice;
    EXPECT_EQ(inPlace, shift * twice);
    Matrix4f pre = shift;
    pre.PreMultiply(twice);
    EXPECT_EQ(pre, twice * shift);
}

TEST(Matrix4fTest, AxisRotationsTurnEachAxisTowardsTheNext)
{
    struct Case
    {
        Matrix4f rotation;
        Vector3f from;
        Vector3f to;
    };
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    const Case cases[] = {
        {Matrix4f::RotationX(Pi / 2), {0, 1, 0}, {0, 0, 1}},
        {Matrix4f::RotationY(Pi / 2), {0, 0, 1}, {1, 0, 0}},
        {Matrix4f::RotationZ(Pi / 2), {1, 0, 0}, {0, 1, 0}},
        {Matrix4f::RotationX(0.5f), {0, 1, 0}, {0, c, s}},
        {Matrix4f::RotationY(0.5f), {0, 0, 1}, {s, 0, c}},
        {Matrix4f::RotationY(0.5f), {1, 0, 0}, {c, 0, -s}},
        {Matrix4f::RotationZ(0.5f), {1, 0, 0}, {c, s, 0}},
        // Axis-angle turns the other way: about +z it takes x to (c, -s), about -z to (c, s).
        {Matrix4f::Rotation({0, 0, 1}, Pi / 2), {1, 0, 0}, {0, -1, 0}},
        {Matrix4f::Rotation({0, 0, 1}, 0.5f), {1, 0, 0}, {c, -s, 0}},
        {Matrix4f::Rotation({0, 0, -1}, 0.5f), {1, 0, 0}, {c, s, 0}},
        {Matrix4f::Rotation({1, 0, 0}, 0.5f), {0, 1, 0}, {0, c, -s}},
    };
    for (const Case& k : cases)
    {
        ExpectNear(Matrix4f::TransformPoint(k.rotation, k.from), k.to);
    }
}

TEST(Matrix4fTest, AxisAngleRotationIsTheTransposeOfTheRightHandedOne)
{
    // Reference: right-handed rotation by 0.8 about (1, 2, 3) / sqrt(14), column-major; Rotation must hold
    // its transpose.
    const float r[16] = {0.718370516f,
                         0.618492052f,
                         -0.31845154f,
                         0,
                         -0.531836826f,
                         0.783361935f,
                         0.321704319f,
                         0,
                         0.448434379f,
                         -0.0617386409f,
                         0.891680968f,
                         0,
                         0,
                         0,
                         0,
                         1};
    const float n = 1.0f / std::sqrt(14.0f);
    const Matrix4f rotation = Matrix4f::Rotation({n, 2 * n, 3 * n}, 0.8f);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(rotation(row, column), r[row * 4 + column], 1e-6f) << row << "," << column;
        }
    }
    // Rotation about z by a equals RotationZ by -a.
    ExpectElements(Matrix4f::Rotation({0, 0, 1}, 1.2f), Matrix4f::RotationZ(-1.2f));
}

TEST(Matrix4fTest, CompositeTransformMatchesReference)
{
    // T(1, 2, 3) x RX(0.3) x RY(-0.7) x RZ(1.1) x S(2, 0.5, 3): the scale is applied first.
    const Matrix4f m = Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationX(0.3f) * Matrix4f::RotationY(-0.7f) *
                       Matrix4f::RotationZ(1.1f) * Matrix4f::Scaling(2, 0.5f, 3);
    struct Case
    {
        Vector3f point;
        Vector3f expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, 3}},
        {{1, 0, 0}, {1.6938589f, 3.53009516f, 4.08506619f}},
        {{0, 1, 0}, {0.659183507f, 2.3015022f, 2.792779f}},
        {{0, 0, 1}, {-0.932653062f, 1.32192104f, 5.19204495f}},
        {{-2.5f, 4, 0.75f}, {-3.54740302f, -1.12778832f, 1.10248425f}},
    };
    for (const Case& k : cases)
    {
        ExpectNear(Matrix4f::TransformPoint(m, k.point), k.expected);
        Vector3f inPlace = k.point;
        inPlace.Transform(m);
        ExpectNear(inPlace, k.expected);
    }
}

TEST(Matrix4fTest, DeterminantMatchesExactValues)
{
    struct Case
    {
        Matrix4f m;
        float expected;
    };
    const Case cases[] = {
        {FromRows({{2, 0, 1, 3}, {1, -1, 4, 0}, {0, 5, -2, 1}, {3, 1, 0, 2}}), 98},
        {FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}), 0},
        {FromRows({{4, -2, 0, 1}, {3, 7, -1, 2}, {0, 1, 5, -3}, {2, 0, 3, 6}}), 1265},
        {Matrix4f::Scaling(-1, 1, 1) * Matrix4f::RotationZ(Pi / 2), -1},
        {Matrix4f::Scaling(2, 3, 4) * Matrix4f::Translation(5, 6, 7), 24},
        {Matrix4f::Rotation({0.6f, 0, 0.8f}, 2.0f), 1},
    };
    for (const Case& k : cases)
    {
        EXPECT_NEAR(k.m.Determinant(), k.expected, 1e-5f * std::fabs(k.expected) + 1e-6f);
    }
}

TEST(Matrix4fTest, InvertMatchesReferenceInverses)
{
    struct Case
    {
        Matrix4f m;
        std::vector<float> inverse;
    };
    const Case cases[] = {
        {FromRows({{2, 0, 1, 3}, {1, -1, 4, 0}, {0, 5, -2, 1}, {3, 1, 0, 2}}),
         {-0.326530612f, -0.0816326531f, 0.0612244898f, 0.530612245f, 0.0306122449f, 0.132653061f, 0.275510204f,
          -0.112244898f, -0.102040816f, 0.224489796f, 0.0816326531f, 0.0408163265f, 0.540816327f, 0.0102040816f,
          -0.132653061f, -0.316326531f}},
        {FromRows({{4, -2, 0, 1}, {3, 7, -1, 2}, {0, 1, 5, -3}, {2, 0, 3, 6}}),
         {0.225296443f, -0.0814229249f, -0.0221343874f, -0.0640316206f, 0.0592885375f, 0.11541502f, -0.0268774704f,
          -0.00632411067f, 0.0355731225f, 0.0292490119f, 0.143873518f, -0.0837944664f, -0.0395256917f, -0.0102766798f,
          0.0845849802f, 0.137549407f}},
        // A perspective projection (non-affine bottom row).
        {FromRows({{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}}),
         {0.666666667f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, -0.454545455f, 0, 0, -1, 0.545454545f}},
        // Translation and scale: the inverse scales by 1/2, 1/4, 1/5 and moves back.
        {Matrix4f::Translation(1, -2, 3) * Matrix4f::Scaling(2, 4, 5),
         {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, -0.5f, 0.5f, -0.6f, 1}},
    };
    for (const Case& k : cases)
    {
        Matrix4f inverse = k.m;
        ASSERT_TRUE(inverse.Invert());
        ExpectElements(inverse, k.inverse);
        ExpectElements(inverse * k.m, Matrix4f::Identity);
    }
}

TEST(Matrix4fTest, InvertRefusesSingularAndUnrepresentableMatrices)
{
    Matrix4f zeroColumn = Matrix4f::Translation(1, 2, 3);
    zeroColumn[4] = zeroColumn[5] = zeroColumn[6] = 0;
    Matrix4f withNaN = Matrix4f::Scaling(2, 2, 2);
    withNaN[13] = NaN;
    Matrix4f withInfinity = Matrix4f::Scaling(2, 2, 2);
    withInfinity[0] = Infinity;
    const Matrix4f cases[] = {
        zeroColumn,
        // Rank 2: every float product is an exact integer, so the determinant is exactly 0.
        FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}),
        // The determinant 1e-60 underflows to 0 in single precision.
        Matrix4f::Scaling(1e-20f, 1e-20f, 1e-20f),
        // Determinant 1e-39 is not 0, but its inverse 1e39 does not fit in a float.
        Matrix4f::Scaling(1e-39f, 1, 1),
        withNaN,
        withInfinity,
    };
    for (const Matrix4f& m : cases)
    {
        Matrix4f copy = m;
        EXPECT_FALSE(copy.Invert());
        for (int i = 0; i < 16; ++i)
        {
            // Compares bit patterns so that the NaN element also counts as unchanged.
            EXPECT_TRUE(copy[i] == m[i] || (std::isnan(copy[i]) && std::isnan(m[i]))) << "element " << i;
        }
    }
}

TEST(Matrix4fTest, IsValidNeedsFiniteElementsAndNormalAxisLengths)
{
    Matrix4f nanElement;
    nanElement[7] = NaN;
    Matrix4f infiniteTranslation = Matrix4f::Translation(Infinity, 0, 0);
    Matrix4f zeroAxis = Matrix4f::RotationX(0.3f);
    zeroAxis[8] = zeroAxis[9] = zeroAxis[10] = 0;
    struct Case
    {
        Matrix4f m;
        bool valid;
    };
    const Case cases[] = {
        {Matrix4f::Identity, true},
        {Matrix4f::Translation(1e6f, -3, 2) * Matrix4f::RotationY(2.0f) * Matrix4f::Scaling(0.01f, 5, 300), true},
        {Matrix4f::Scaling(-1, 1, 1), true},
        // 1e-30 is a tiny but normal length; its square would underflow in single precision.
        {Matrix4f::Scaling(1e-30f, 1, 1), true},
        {nanElement, false},
        {infiniteTranslation, false},
        {zeroAxis, false},
        // Length 1e-39 is a denormal number.
        {Matrix4f::Scaling(1e-39f, 1, 1), false},
        // Finite elements, but the determinant 1e90 overflows.
        {Matrix4f::Scaling(1e30f, 1e30f, 1e30f), false},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(k.m.IsValid(), k.valid);
    }
}

TEST(Matrix4fTest, TransformProjectiveDividesByTheResultingW)
{
    // The perspective projection of the reference: w' = -z.
    const Matrix4f projection = FromRows({{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}});
    struct Case
    {
        Vector3f point;
        float w;
        Vector3f expected;
    };
    const Case cases[] = {
        {{0.5f, -1, -2}, 1, {0.375f, -1, 0.1f}},
        {{3, 2, -10}, 1, {0.45f, 0.4f, 0.98f}},
        {{0, 0, -1}, 1, {0, 0, -1}},
        // x, y, z take the translation once (as a point); only w' sees w.
        {{1, 2, -4}, 0.5f, {0.375f, 1, 0.65f}},
    };
    for (const Case& k : cases)
    {
        ExpectNear(projection.TransformProjective(k.point, k.w), k.expected);
    }
    // The translation is added once, whatever w: with the identity bottom row w' = w.
    ExpectNear(Matrix4f::Translation(1, 2, 3).TransformProjective({1, 1, 1}, 2), {1, 1.5f, 2});
}

TEST(Matrix4fTest, TransformProjectiveOfAPointOnTheEyePlaneGoesToInfinity)
{
    const Matrix4f projection = FromRows({{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}});
    // z = 0 gives w' = 0 with undivided (1.5, -4, -2.2) and (0, 0, -2.2).
    const Vector3f far = projection.TransformProjective({1, -2, 0});
    EXPECT_EQ(far.x, Infinity);
    EXPECT_EQ(far.y, -Infinity);
    EXPECT_EQ(far.z, -Infinity);
    const Vector3f onAxis = projection.TransformProjective({0, 0, 0});
    EXPECT_EQ(onAxis.x, 0.0f);
    EXPECT_EQ(onAxis.y, 0.0f);
    EXPECT_EQ(onAxis.z, -Infinity);
}

TEST(Matrix4fTest, FromEulerAnglesAppliesZThenYThenX)
{
    // Reference RX(0.1) x RY(0.2) x RZ(0.3), column-major.
    ExpectElements(Matrix4f::FromEulerAngles({0.1f, 0.2f, 0.3f}),
                   {0.936293364f, 0.312991826f, -0.159345079f, 0, -0.289629478f, 0.944702486f, 0.153791998f, 0,
                    0.198669331f, -0.097843395f, 0.975170327f, 0, 0, 0, 0, 1},
                   1e-6f);
}

TEST(Matrix4fTest, GetEulerAnglesInvertsFromEulerAngles)
{
    const Vector3f cases[] = {
        {0.1f, 0.2f, 0.3f}, {-1.0f, 0.5f, 2.0f}, {3.0f, -1.2f, -3.0f}, {0, 0, 0}, {0.7f, 1.5f, -0.4f},
    };
    for (const Vector3f& angles : cases)
    {
        ExpectNear(Matrix4f::FromEulerAngles(angles).GetEulerAngles(), angles, 1e-4f);
    }
    // Angles outside [-pi, pi) come back wrapped into it.
    ExpectNear(Matrix4f::FromEulerAngles({4.0f, 0.2f, -4.0f}).GetEulerAngles(), {4.0f - 2 * Pi, 0.2f, 2 * Pi - 4.0f},
               1e-4f);
}

TEST(Matrix4fTest, GetEulerAnglesInGimbalLockPutsTheTurnIntoZ)
{
    // With ay = pi/2 only ax + az is determined; the reader reports ax = 0 and az = atan2(m10, m11) = 0.6.
    const Vector3f angles = Matrix4f::FromEulerAngles({0.4f, Pi / 2, 0.2f}).GetEulerAngles();
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_NEAR(angles.y, Pi / 2, 1e-5f);
    EXPECT_NEAR(angles.z, 0.6f, 1e-5f);
}

TEST(Matrix4fTest, SingleAxisReadersMeasureInTheSenseOfRotation)
{
    // For a right-handed turn by t about one axis the reader gives 2 pi - t, wrapped into [0, 2 pi):
    // worked by hand from the image of (0, -1, 0); e.g. RotationX(2.5): atan2(0.801, -0.598) + pi/2 = 3.783.
    struct Case
    {
        Matrix4f m;
        int axis;
        float expected;
    };
    const Case cases[] = {
        {Matrix4f::RotationX(0.3f), 0, 2 * Pi - 0.3f},
        {Matrix4f::RotationX(2.5f), 0, 2 * Pi - 2.5f},
        {Matrix4f::RotationX(-1.0f), 0, 1.0f},
        {Matrix4f::RotationY(0.3f), 1, 2 * Pi - 0.3f},
        {Matrix4f::RotationY(-2.0f), 1, 2.0f},
        {Matrix4f::RotationZ(0.3f), 2, 2 * Pi - 0.3f},
        {Matrix4f::RotationZ(-1.5f), 2, 1.5f},
        {Matrix4f::Rotation({0, 0, 1}, 0.7f) * Matrix4f::Translation(4, 5, 6), 2, 0.7f},
        // The down vector along z: Z is read from the image of the z axis, (0, -1, 0), giving atan2(0, -1).
        {Matrix4f::RotationX(Pi / 2), 2, Pi},
        {Matrix4f::Identity, 0, 0.0f},
        {Matrix4f::Identity, 2, 0.0f},
    };
    for (const Case& k : cases)
    {
        const float actual = k.axis == 0 ? k.m.GetRotationX() : k.axis == 1 ? k.m.GetRotationY() : k.m.GetRotationZ();
        EXPECT_NEAR(actual, k.expected, 1e-5f) << "axis " << k.axis;
        EXPECT_GE(actual, 0.0f);
        EXPECT_LT(actual, 2 * Pi);
    }
}

TEST(Matrix4fTest, LookAtMapsTheEyeToTheOriginLookingDownMinusZ)
{
    const Vector3f eye(1, 2, 3);
    const Vector3f target(4, 6, 3);
    Vector3f up(0, 0, 2);
    const Matrix4f view = Matrix4f::LookAt(eye, target, up);
    EXPECT_EQ(up, Vector3f(0, 0, 1));
    // f = (0.6, 0.8, 0), s = f x up = (0.8, -0.6, 0), u = s x f = (0, 0, 1).
    ExpectNear(Matrix4f::TransformPoint(view, eye), {0, 0, 0});
    ExpectNear(Matrix4f::TransformPoint(view, target), {0, 0, -5});
    ExpectNear(Matrix4f::TransformPoint(view, {1.8f, 1.4f, 3}), {1, 0, 0});
    ExpectNear(Matrix4f::TransformPoint(view, {1, 2, 5}), {0, 2, 0});

    // An up vector that is not perpendicular to the view direction: s = f x up keeps the length
    // sin 45 degrees, it is not normalised. f = (0, 0, -1), up -> (0, 0.7071, 0.7071), s = (0.7071, 0, 0),
    // u = s x f = (0, 0.7071, 0).
    const float h = std::sqrt(0.5f);
    const Matrix4f tilted = Matrix4f::LookAt({0, 0, 0}, {0, 0, -1}, Vector3f(0, 1, 1));
    ExpectNear(Matrix4f::TransformPoint(tilted, {1, 0, 0}), {h, 0, 0});
    ExpectNear(Matrix4f::TransformPoint(tilted, {0, 1, 0}), {0, h, 0});
    ExpectNear(Matrix4f::TransformPoint(tilted, {0, 0, -1}), {0, 0, -1});

    // For an orthonormal camera pose the view matrix is the inverse of the pose.
    const Matrix4f pose = Matrix4f::Translation(-3, 1, 7) * Matrix4f::RotationY(0.9f) * Matrix4f::RotationX(-0.4f);
    const Vector3f position = Matrix4f::TransformPoint(pose, {0, 0, 0});
    const Vector3f ahead = Matrix4f::TransformPoint(pose, {0, 0, -1});
    const Vector3f poseUp = Matrix4f::TransformDirection(pose, {0, 1, 0});
    ExpectElements(Matrix4f::LookAt(position, ahead, poseUp) * pose, Matrix4f::Identity);
}

TEST(Matrix4fTest, AxisLengthsUnscaledAndClearedRotation)
{
    const Matrix4f m = Matrix4f::Translation(4, 5, 6) * Matrix4f::RotationZ(0.6f) * Matrix4f::RotationX(1.1f) *
                       Matrix4f::Scaling(2, 3, 0.5f);
    ExpectNear(m.GetAxisLengths(), {2, 3, 0.5f});
    ExpectElements(m.GetUnscaled(),
                   Matrix4f::Translation(4, 5, 6) * Matrix4f::RotationZ(0.6f) * Matrix4f::RotationX(1.1f));
    EXPECT_EQ(Matrix4f::ClearRotation(m), Matrix4f::Translation(4, 5, 6));
    Matrix4f inPlace = m;
    inPlace.ClearRotation();
    EXPECT_EQ(inPlace, Matrix4f::Translation(4, 5, 6));

    Matrix4f flat = Matrix4f::Scaling(3, 0, 2);
    ExpectNear(flat.GetAxisLengths(), {3, 0, 2});
    EXPECT_EQ(flat.GetUnscaled(), Matrix4f::Scaling(1, 0, 1));
}
