#include "Core/Types/Composite/Frustum.h"

#include <gtest/gtest.h>

#include <limits>

using Core::Types::Composite::Frustum;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Plane;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

void ExpectPlanes(const Frustum& f, const Plane (&expected)[6])
{
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(f.Planes[i].a, expected[i].a, 1e-5f) << "plane " << i;
        EXPECT_NEAR(f.Planes[i].b, expected[i].b, 1e-5f) << "plane " << i;
        EXPECT_NEAR(f.Planes[i].c, expected[i].c, 1e-5f) << "plane " << i;
        EXPECT_NEAR(f.Planes[i].d, expected[i].d, 1e-5f) << "plane " << i;
    }
}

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

// Perspective projection with near 1, far 11, x scale 1.5, y scale 2, times a camera at (0, 0, 5) looking
// down -z. In view space (z' = z - 5) the volume is |1.5 x| <= -z', |2 y| <= -z' and 1 <= -z' <= 11, so
// world z runs from -6 to 4.
Frustum CameraFrustum()
{
    const Matrix4f projection = FromRows({{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}});
    const Matrix4f view = Matrix4f::LookAt({0, 0, 5}, {0, 0, 0}, Vector3f(0, 1, 0));
    return Frustum::FromMatrix(projection * view);
}

} // namespace

TEST(FrustumTest, IdentityGivesTheUnitCubeFacingInwards)
{
    ExpectPlanes(Frustum::FromMatrix(Matrix4f::Identity),
                 {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}});
}

TEST(FrustumTest, PerspectiveViewPlanesMatchHandDerivedValues)
{
    // Row 3 +/- rows 0-2 of projection * view, worked by hand, then divided by the normal's length
    // (sqrt(3.25), sqrt(5), 2.2 and 0.2).
    ExpectPlanes(CameraFrustum(), {{0.83205029f, 0, -0.55470020f, 2.77350098f},
                                   {-0.83205029f, 0, -0.55470020f, 2.77350098f},
                                   {0, 0.89442719f, -0.44721360f, 2.23606798f},
                                   {0, -0.89442719f, -0.44721360f, 2.23606798f},
                                   {0, 0, -1, 4},
                                   {0, 0, 1, 6}});
}

TEST(FrustumTest, ClassifySphereAgainstTheUnitCube)
{
    const Frustum cube = Frustum::FromMatrix(Matrix4f::Identity);
    struct Case
    {
        Vector3f centre;
        float radius;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, Frustum::Inside},
        {{0, 0, 0}, 0.5f, Frustum::Inside},
        {{1, 0, 0}, 0.5f, Frustum::Intersecting},
        {{2, 0, 0}, 0.5f, Frustum::Outside},
        {{0, -3, 0}, 1, Frustum::Outside},
        {{0, 0, 0.9f}, 0.5f, Frustum::Intersecting},
        // A sphere larger than the volume reaches across every plane.
        {{0, 0, 0}, 5, Frustum::Intersecting},
        // Distance exactly equal to the radius (touching from inside) or to minus the radius (touching from
        // outside) counts neither as outside nor as crossing.
        {{0.5f, 0, 0}, 0.5f, Frustum::Inside},
        {{1.5f, 0, 0}, 0.5f, Frustum::Inside},
        // A NaN sphere cannot be drawn.
        {{NaN, 0, 0}, 0.5f, Frustum::Outside},
        {{0, 0, 0}, NaN, Frustum::Outside},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(cube.ClassifySphere(k.centre, k.radius), k.expected)
            << k.centre.x << "," << k.centre.y << "," << k.centre.z << " r " << k.radius;
    }
}

TEST(FrustumTest, ClassifySphereAgainstACameraVolume)
{
    const Frustum f = CameraFrustum();
    struct Case
    {
        Vector3f centre;
        float radius;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, Frustum::Inside},
        // Between the camera and the near plane at z = 4.
        {{0, 0, 4.5f}, 0.2f, Frustum::Outside},
        {{0, 0, -6}, 0.5f, Frustum::Intersecting},
        {{0, 0, -7}, 0.5f, Frustum::Outside},
        // At view depth 5 the right plane is x = 10/3 and the top plane y = 2.5.
        {{3, 0, 0}, 0.5f, Frustum::Intersecting},
        {{5, 0, 0}, 0.5f, Frustum::Outside},
        {{0, 2, 0}, 0.1f, Frustum::Inside},
        {{0, 3, 0}, 0.5f, Frustum::Intersecting},
        {{0, 4, 0}, 0.5f, Frustum::Outside},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(f.ClassifySphere(k.centre, k.radius), k.expected)
            << k.centre.x << "," << k.centre.y << "," << k.centre.z << " r " << k.radius;
    }
}

TEST(FrustumTest, DegenerateMatrixGivesFinitePlanes)
{
    Matrix4f zero;
    zero[0] = zero[5] = zero[10] = zero[15] = 0;
    const Frustum f = Frustum::FromMatrix(zero);
    for (const Plane& p : f.Planes)
    {
        EXPECT_EQ(p, Plane());
    }
}
