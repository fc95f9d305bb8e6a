#include "Core/Types/Composite/Polygon3f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::PointInQuadrilateral;
using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Quadrilateral;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// The triangle x + y + z = 1 with its unit normal at every corner.
Polygon3f Slanted()
{
    const float n = 1.0f / std::sqrt(3.0f);
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{n, n, n}, {n, n, n}, {n, n, n}}};
}

} // namespace

TEST(Polygon3fTest, LiesInMemoryAsEighteenFloats)
{
    const Polygon3f p = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}};
    float floats[18];
    std::memcpy(floats, &p, sizeof floats);
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ(floats[i], float(i + 1));
    }
}

TEST(Polygon3fTest, ComputeFlatNormal)
{
    struct Case
    {
        Polygon3f polygon;
        Vector3f expected;
    };
    const Case cases[] = {
        {{{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {}}, {0, 0, 1}},
        // Clockwise from +z.
        {{{{0, 0, 0}, {0, 3, 0}, {2, 0, 0}}, {}}, {0, 0, -1}},
        // (-2, 1, 0) x (-2, 0, 1) = (1, 2, 2).
        {{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}}, {1.0f / 3, 2.0f / 3, 2.0f / 3}},
        // Degenerate: a line and a point.
        {{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}, {0, 0, 0}},
        {{{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}, {0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        Polygon3f p = k.polygon;
        p.ComputeFlatNormal();
        for (const Vector3f& n : p.Normals)
        {
            ExpectNear(n, k.expected);
        }
    }
}

TEST(Polygon3fTest, TransformWithFlatNormalsAfterNonUniformScale)
{
    // Doubling x: corners (7, 0, 0), (5, 1, 0), (5, 0, 1) after the shift; the exact face normal is
    // (-2, 1, 0) x (-2, 0, 1) = (1, 2, 2) / 3.
    Polygon3f p = Slanted();
    p.Transform(Matrix4f::Translation(5, 0, 0) * Matrix4f::Scaling(2, 1, 1), true);
    ExpectNear(p.Vertices[0], {7, 0, 0});
    ExpectNear(p.Vertices[1], {5, 1, 0});
    ExpectNear(p.Vertices[2], {5, 0, 1});
    for (const Vector3f& n : p.Normals)
    {
        ExpectNear(n, {1.0f / 3, 2.0f / 3, 2.0f / 3});
    }
}

TEST(Polygon3fTest, TransformWithoutFlatOnlyNormalisesTheScaledNormals)
{
    // (1, 1, 1) / sqrt 3 through the 3x3 part gives (2, 1, 1) / sqrt 3, normalised (2, 1, 1) / sqrt 6: not the
    // true face normal, and untouched by the translation.
    Polygon3f p = Slanted();
    p.Transform(Matrix4f::Translation(5, 0, 0) * Matrix4f::Scaling(2, 1, 1), false);
    ExpectNear(p.Vertices[0], {7, 0, 0});
    const float s = 1.0f / std::sqrt(6.0f);
    for (const Vector3f& n : p.Normals)
    {
        ExpectNear(n, {2 * s, s, s});
    }
    // A rotation turns the normals with the corners.
    Polygon3f q = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 0, 3}}};
    q.Transform(Matrix4f::RotationX(1.5707963f), false);
    ExpectNear(q.Vertices[2], {0, 0, 1});
    ExpectNear(q.Normals[0], {0, -1, 0});
    ExpectNear(q.Normals[1], {1, 0, 0});
    ExpectNear(q.Normals[2], {0, -1, 0});
}

TEST(PointInQuadrilateralTest, EvenOddRule)
{
    const Quadrilateral square = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const Quadrilateral diamond = {Vector2f(1, 0), Vector2f(2, 1), Vector2f(1, 2), Vector2f(0, 1)};
    // An arrowhead pointing to +x with its notch at (1, 1).
    const Quadrilateral arrow = {Vector2f(0, 0), Vector2f(2, 1), Vector2f(0, 2), Vector2f(1, 1)};
    struct Case
    {
        const Quadrilateral& quad;
        Vector2f point;
        bool inside;
    };
    const Case cases[] = {
        {square, {0.5f, 0.5f}, true},
        {square, {1.5f, 0.5f}, false},
        {square, {-0.5f, 0.5f}, false},
        {square, {0.5f, 2}, false},
        // Half-open in y: the top edge's level belongs to the square, the bottom edge's does not.
        {square, {0.5f, 1}, true},
        {square, {0.5f, 0}, false},
        // Level with the side corners: each corner is counted once, for its edge that goes down.
        {diamond, {3, 1}, false},
        {diamond, {1.5f, 1}, true},
        {diamond, {0.5f, 1}, true},
        {diamond, {-1, 1}, false},
        {diamond, {1, 0.5f}, true},
        {diamond, {1.9f, 0.2f}, false},
        {arrow, {0.5f, 1}, false},
        {arrow, {1.5f, 1}, true},
        {arrow, {0.5f, 0.4f}, true},
        {arrow, {0.2f, 0.3f}, false},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(PointInQuadrilateral(k.point, k.quad), k.inside) << k.point.x << "," << k.point.y;
    }
}
