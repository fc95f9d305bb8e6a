/*
 * Checks how an Extent starts, grows by points and by other extents, and widens by a margin. The
 * cases turn on Valid: corners count only while it is true, so an invalid extent adds nothing and
 * is replaced by the first valid thing included.
 */
#include "Core/Types/Composite/Extent.h"

#include <gtest/gtest.h>

using Core::Types::Composite::Extent;
using Core::Types::Composite::Vector3f;

namespace
{

void ExpectExtent(const Extent& e, const Vector3f& min, const Vector3f& max)
{
    EXPECT_TRUE(e.Valid);
    EXPECT_EQ(e.Min, min);
    EXPECT_EQ(e.Max, max);
}

} // namespace

TEST(ExtentTest, StartsEmpty)
{
    const Extent e;
    EXPECT_FALSE(e.Valid);
    EXPECT_EQ(e.Min, Vector3f());
    EXPECT_EQ(e.Max, Vector3f());
}

TEST(ExtentTest, IncludePointsGrowsFromTheFirstPoint)
{
    Extent e;
    // The first point makes the extent, even one far from the meaningless zero corners.
    e.Include(Vector3f(5, 6, 7));
    ExpectExtent(e, {5, 6, 7}, {5, 6, 7});
    e.Include(Vector3f(-1, 8, 7));
    e.Include(Vector3f(6, 6.5f, -2));
    ExpectExtent(e, {-1, 6, -2}, {6, 8, 7});
    // A point inside changes nothing.
    e.Include(Vector3f(0, 7, 0));
    ExpectExtent(e, {-1, 6, -2}, {6, 8, 7});
}

TEST(ExtentTest, IncludeExtents)
{
    Extent box;
    box.Include(Vector3f(0, 0, 0));
    box.Include(Vector3f(1, 2, 3));
    Extent other;
    other.Include(Vector3f(-4, 1, 1));
    other.Include(Vector3f(0.5f, 5, 2));
    // Assigning the corners directly leaves Valid false. An Include that looked only at the
    // numbers would return a box from -100 to 100.
    Extent emptyWithNumbers;
    emptyWithNumbers.Min = {-100, -100, -100};
    emptyWithNumbers.Max = {100, 100, 100};

    struct Case
    {
        Extent target;
        Extent added;
        Extent expected;
    };
    // box spans (0, 0, 0) to (1, 2, 3) and other (-4, 1, 1) to (0.5, 5, 2); the smaller minimum
    // and larger maximum on each axis give (-4, 0, 0) to (1, 5, 3).
    Extent joined;
    joined.Include(Vector3f(-4, 0, 0));
    joined.Include(Vector3f(1, 5, 3));
    const Case cases[] = {
        {box, Extent(), box},           {box, emptyWithNumbers, box}, {Extent(), box, box},
        {emptyWithNumbers, box, box},   {box, other, joined},         {other, box, joined},
        {Extent(), Extent(), Extent()},
    };
    for (const Case& k : cases)
    {
        Extent e = k.target;
        e.Include(k.added);
        EXPECT_EQ(e.Valid, k.expected.Valid);
        if (k.expected.Valid)
        {
            EXPECT_EQ(e.Min, k.expected.Min);
            EXPECT_EQ(e.Max, k.expected.Max);
        }
    }
}

TEST(ExtentTest, InflateWidensOnlyValidExtents)
{
    Extent e;
    e.Include(Vector3f(1, 2, 3));
    e.Include(Vector3f(4, 5, 6));
    e.Inflate(0.5f);
    ExpectExtent(e, {0.5f, 1.5f, 2.5f}, {4.5f, 5.5f, 6.5f});

    // Without a check of Valid, the zero corners would become -2 and 2.
    Extent empty;
    empty.Inflate(2);
    EXPECT_FALSE(empty.Valid);
    EXPECT_EQ(empty.Min, Vector3f());
    EXPECT_EQ(empty.Max, Vector3f());
}
