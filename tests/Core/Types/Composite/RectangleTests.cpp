#include "Core/Types/Composite/Rectangle.h"

#include <gtest/gtest.h>

#include <limits>

using Core::Types::Composite::Rectangle;

TEST(RectangleTest, WidthAndHeightAreInclusive)
{
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    struct Case
    {
        Rectangle r;
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {
        {{10, 20, 109, 69, true}, 100, 50},
        {{-5, -5, -5, -5, true}, 1, 1},
        {{0, 0, 1919, 1079, true}, 1920, 1080},
        {{10, 20, 109, 69, false}, 0, 0},
        // Spans that do not fit in 32 bits are limited instead of overflowing.
        {{Min, 0, Max, 0, true}, Max, 1},
        {{Max, Max, Min, Min, true}, Min, Min},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(k.r.GetWidth(), k.width);
        EXPECT_EQ(k.r.GetHeight(), k.height);
    }
}
