/*
 * Checks vector arithmetic, normalising, angles, ordering, rotation and the closest point on a
 * segment against values worked out by hand. Most tests walk a table of cases, one property per
 * row. Results that are exact in binary are compared with EXPECT_EQ, and rounded ones go through a
 * tolerance. Where a function exists both as a member and as a static, both forms run on the same
 * row, so they cannot drift apart. The rotation test also ties its sense of turning to the matrix
 * functions.
 */
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;

// The tolerance is absolute and applies to each component by itself, so it suits results of about
// unit size. Larger or more rounded results need a wider one passed in.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(Vector3fTest, ArithmeticIsComponentWise)
{
    // These components are exact in binary, and so are the sums and products below, which is why
    // exact comparison works here.
    const Vector3f a(1, -2, 3.5f);
    const Vector3f b(0.5f, 4, -1);
    EXPECT_EQ(a + b, Vector3f(1.5f, 2, 2.5f));
    EXPECT_EQ(a - b, Vector3f(0.5f, -6, 4.5f));
    EXPECT_EQ(a * 2, Vector3f(2, -4, 7));
    EXPECT_EQ(a / 2, Vector3f(0.5f, -1, 1.75f));
    Vector3f c = a;
    c += b;
    c -= Vector3f(1, 1, 1);
    EXPECT_EQ(c, Vector3f(0.5f, 1, 1.5f));
    EXPECT_EQ(a.Dot(b), 0.5f - 8 - 3.5f);
    // (1, -2, 3.5) x (0.5, 4, -1) = (2 - 14, 1.75 + 1, 4 + 1).
    EXPECT_EQ(a.Cross(b), Vector3f(-12, 2.75f, 5));
}

TEST(Vector3fTest, DivisionByZeroGivesTheZeroVector)
{
    // Plain floating-point division would give infinities here, and NaN for a zero component. The
    // operators promise the zero vector instead, in the in-place form as well.
    EXPECT_EQ(Vector3f(3, -4, 5) / 0.0f, Vector3f());
    Vector3f v(1, 2, 3);
    v /= 0.0f;
    EXPECT_EQ(v, Vector3f());
    EXPECT_EQ(Vector2f(3, -4) / 0.0f, Vector2f());
    EXPECT_EQ(Vector2f(3, -4) / 2.0f, Vector2f(1.5f, -2));
    // (3, -4) + (1, 1) is (4, -3), and taking away (0.5, 0) * 2 = (1, 0) leaves (3, -3).
    EXPECT_EQ(Vector2f(3, -4) + Vector2f(1, 1) - Vector2f(0.5f, 0) * 2, Vector2f(3, -3));
}

TEST(Vector3fTest, NormalizeScalesToUnitLengthAndLeavesZeroAlone)
{
    struct Case
    {
        Vector3f input;
        Vector3f expected;
    };
    // Two components of equal size share the unit length, so each becomes 1 / sqrt 2, whatever
    // their scale was.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1, 2, 2}, {1.0f / 3, 2.0f / 3, 2.0f / 3}},
        {{0, 0, 0}, {0, 0, 0}},
        // The squares of these underflow or overflow in single precision.
        {{1e-30f, 0, -1e-30f}, {h, 0, -h}},
        {{1e30f, 1e30f, 0}, {h, h, 0}},
    };
    for (const Case& k : cases)
    {
        ExpectNear(k.input.GetNormalized(), k.expected);
        Vector3f inPlace = k.input;
        inPlace.Normalize();
        ExpectNear(inPlace, k.expected);
    }
    // The square of 1e-30 is 1e-60, below the smallest float, so a length summed in single
    // precision would come out as 0. The tolerance is a millionth of the length, because the usual
    // 1e-6 would accept that 0.
    EXPECT_NEAR(Vector3f(1e-30f, 0, 0).Length(), 1e-30f, 1e-36f);
    // An infinite vector has no direction to scale to; it stays as it is instead of turning into NaN.
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Vector3f(infinity, 0, 1).GetNormalized(), Vector3f(infinity, 0, 1));
}

TEST(Vector3fTest, AngleToIsTheUnsignedAngleBetweenDirections)
{
    struct Case
    {
        Vector3f a;
        Vector3f b;
        float expected;
    };
    // In the row with (1, 2, 3) and (-4, 5, 6) the dot product is -4 + 10 + 18 = 24 and the
    // squared lengths are 14 and 77. A zero vector on either side gives the angle 0 rather than
    // NaN.
    const Case cases[] = {
        {{1, 0, 0}, {0, 3, 0}, Pi / 2},
        {{1, 0, 0}, {-2, 0, 0}, Pi},
        {{1, 1, 0}, {1, 0, 0}, Pi / 4},
        // Parallel vectors whose single-precision cosine could round above 1.
        {{1, 1, 1}, {3, 3, 3}, 0},
        {{0.1f, 0.7f, 0.3f}, {0.1f, 0.7f, 0.3f}, 0},
        {{1, 2, 3}, {-4, 5, 6}, std::acos(24.0f / std::sqrt(14.0f * 77.0f))},
        {{0, 0, 0}, {1, 0, 0}, 0},
        {{1, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& k : cases)
    {
        EXPECT_NEAR(k.a.AngleTo(k.b), k.expected, 1e-6f);
        EXPECT_NEAR(Vector3f::AngleTo(k.a, k.b), k.expected, 1e-6f);
    }
}

TEST(Vector3fTest, SignedAngleFollowsTheNormal)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
        Vector3f normal;
        float expected;
    };
    // The sign is positive when from x to points along the normal: x to y gives +z, so turning the
    // normal to -z flips the sign. Opposite vectors have a zero cross product, and their half turn
    // is expected as +Pi.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Pi / 2}, {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -Pi / 2},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, Pi},    {{1, 0, 0}, {1, -1, 0}, {0, 0, 1}, -Pi / 4},
        {{2, 0, 0}, {5, 0, 0}, {0, 0, 1}, 0},
    };
    for (const Case& k : cases)
    {
        EXPECT_NEAR(k.from.SignedAngle(k.to, k.normal), k.expected, 1e-6f);
    }
}

TEST(Vector3fTest, CompareDecidesByTheFirstCoordinateOutsideTheTolerance)
{
    struct Case
    {
        Vector3f a;
        Vector3f b;
        float tolerance;
        int expected;
    };
    // In the first row x differs by 0.00001, less than 0.0001, so y decides and 0 < 5 gives -1. In
    // the third row x differs by 1 and decides alone, whatever y and z hold. The rows on the limit
    // use 0.5, which is exact in binary.
    const Case cases[] = {
        {{0, 0, 0}, {0.00001f, 5, 0}, 0.0001f, -1},
        {{0, 0, 0}, {0.00001f, -5, 0}, 0.0001f, 1},
        {{1, 0, 0}, {0, 9, 9}, 0.0001f, 1},
        {{0, 0, 0}, {1, -9, -9}, 0.0001f, -1},
        {{1, 2, 3}, {1.00001f, 2.00001f, 2.99999f}, 0.0001f, 0},
        {{1, 2, 3}, {1, 2, 3.5f}, 0.0001f, -1},
        {{1, 2, 3}, {1, 2, 2.5f}, 0.0001f, 1},
        // A difference equal to the tolerance is not within it.
        {{0, 0, 0}, {0, 0, 0.5f}, 0.5f, -1},
        {{0, 0, 0}, {0, 0.5f, 0}, 0.5f, -1},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(k.a.Compare(k.b, k.tolerance), k.expected);
        EXPECT_EQ(Vector3f::Compare(k.a, k.b, k.tolerance), k.expected);
    }
}

TEST(Vector3fTest, RotateAroundIsRightHandedAboutTheAxisThroughTheCentre)
{
    struct Case
    {
        Vector3f point;
        Vector3f axis;
        float angle;
        Vector3f centre;
        Vector3f expected;
    };
    // With a centre, the offset from it is what turns: (2, 1, 0) about (1, 1, 0) has the offset
    // (1, 0, 0), half a turn makes it (-1, 0, 0), and adding the centre gives (0, 1, 0).
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, Pi / 2, {0, 0, 0}, {0, 1, 0}},
        // The axis is normalised, and the part along it is kept.
        {{1, 0, 7}, {0, 0, 5}, Pi / 2, {0, 0, 0}, {0, 1, 7}},
        {{2, 1, 0}, {0, 0, 1}, Pi, {1, 1, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, Pi / 2, {0, 0, 0}, {0, 0, 1}},
        // A third of a turn about (1, 1, 1) cycles the axes x -> y -> z.
        {{1, 0, 0}, {1, 1, 1}, 2 * Pi / 3, {0, 0, 0}, {0, 1, 0}},
        {{0, 0, 3}, {2, 2, 2}, 2 * Pi / 3, {0, 0, 0}, {3, 0, 0}},
        // A point on the axis stays.
        {{0, 0, 4}, {0, 0, 1}, 1.0f, {0, 0, 0}, {0, 0, 4}},
        // A zero axis leaves the point where it is.
        {{1, 2, 3}, {0, 0, 0}, 1.0f, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& k : cases)
    {
        Vector3f p = k.point;
        p.RotateAround(k.axis, k.angle, k.centre);
        ExpectNear(p, k.expected, 1e-5f);
        Vector3f q = k.point;
        // The static form changes the point it is given, so it starts from a fresh copy and not
        // from the turned p.
        Vector3f::RotateAround(q, k.axis, k.angle, k.centre);
        ExpectNear(q, k.expected, 1e-5f);
    }
    // The opposite sense of Matrix4f::Rotation, the same as RotationZ.
    Vector3f p(1, 0, 0);
    // An angle of 0.4 shows the sense of turning: y becomes about +0.389 one way and -0.389 the
    // other, while half a turn would look the same both ways.
    p.RotateAround({0, 0, 1}, 0.4f, {0, 0, 0});
    ExpectNear(p, Matrix4f::TransformPoint(Matrix4f::RotationZ(0.4f), {1, 0, 0}));
    ExpectNear(p, Matrix4f::TransformPoint(Matrix4f::Rotation({0, 0, 1}, -0.4f), {1, 0, 0}));
}

TEST(Vector3fTest, ClosestPointOnSegmentIsClampedToTheEnds)
{
    struct Case
    {
        Vector3f point;
        Vector3f a;
        Vector3f b;
        Vector3f expected;
    };
    // The position along the segment is (point - a).(b - a) / |b - a|^2, kept within 0 to 1. For
    // (0, 2, 0) it is 4 / 8, the middle; for (9, -1, 2) it is 36 / 16 = 2.25, cut to the end b.
    // The last row has equal ends, where that division would be by zero, and gives the end itself.
    const Case cases[] = {
        {{1, 5, 0}, {0, 0, 0}, {4, 0, 0}, {1, 0, 0}},  {{-3, 1, 1}, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}},
        {{9, -1, 2}, {0, 0, 0}, {4, 0, 0}, {4, 0, 0}}, {{0, 2, 0}, {0, 0, 0}, {2, 2, 0}, {1, 1, 0}},
        {{5, 5, 5}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& k : cases)
    {
        ExpectNear(k.point.ClosestPointOnSegment(k.a, k.b), k.expected);
    }
}
