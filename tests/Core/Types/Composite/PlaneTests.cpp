#include "Core/Types/Composite/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

using Core::Types::Composite::Plane;
using Core::Types::Composite::Vector3f;

TEST(PlaneTest, FromPointsGivesTheUnitNormalAndOffset)
{
    const float third = 1.0f / std::sqrt(3.0f);
    struct Case
    {
        Vector3f p0, p1, p2;
        Plane expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
        // Clockwise seen from +z: the normal points down; z = 2 gives -z + 2 = 0.
        {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {0, 0, -1, 2}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {third, third, third, -third}},
        {{0, 5, 0}, {0, 5, 3}, {4, 5, 0}, {0, 1, 0, -5}},
        // Three points on one line, or one point three times.
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0, 0}},
        {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        const Plane p = Plane::FromPoints(k.p0, k.p1, k.p2);
        EXPECT_NEAR(p.a, k.expected.a, 1e-6f);
        EXPECT_NEAR(p.b, k.expected.b, 1e-6f);
        EXPECT_NEAR(p.c, k.expected.c, 1e-6f);
        EXPECT_NEAR(p.d, k.expected.d, 1e-6f);
        for (const Vector3f& v : {k.p0, k.p1, k.p2})
        {
            EXPECT_NEAR(p.Distance(v), 0.0f, 1e-6f);
        }
    }
    // The signed distance of a point off the plane.
    EXPECT_NEAR(Plane::FromPoints({0, 0, 2}, {0, 1, 2}, {1, 0, 2}).Distance({7, -3, -1}), 3.0f, 1e-6f);
}
