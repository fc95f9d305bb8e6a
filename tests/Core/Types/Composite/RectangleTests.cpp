#include "Core/Types/Composite/Rectangle.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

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
        {{10, 20, 109, 69, true, 0}, 100, 50},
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

TEST(RectangleTest, ReadFromAStream)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        Rectangle expected;
        bool fails;
    };
    const Case cases[] = {
        // Version 1, valid, left 10, top -20 (0xFFFFFFEC), right 1929, bottom 1059, state 1 (maximised).
        {{1, 1, 10, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 0x89, 0x07, 0, 0, 0x23, 0x04, 0, 0, 1},
         {10, -20, 1929, 1059, true, 1},
         false},
        {{2, 1, 0, 0, 0, 0x80, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 2},
         {std::numeric_limits<std::int32_t>::min(), 1, std::numeric_limits<std::int32_t>::max(), 2, true, 2},
         false},
        // Not valid: no bounds follow, only the state byte.
        {{2, 0, 0}, {0, 0, 0, 0, false, 0}, false},
        // Any non-zero valid byte counts as valid.
        {{1, 7, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0}, {1, 2, 3, 4, true, 0}, false},
        // Unknown versions.
        {{3, 1, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0, 0}, {}, true},
        {{0, 0, 0}, {}, true},
        // Cut short: in the bounds, before the state byte, and an empty stream.
        {{1, 1, 10, 0, 0, 0, 20, 0}, {}, true},
        {{1, 1, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0}, {}, true},
        {{}, {}, true},
    };
    for (const Case& k : cases)
    {
        Core::IO::MemoryStreamReader reader(k.bytes.data(), static_cast<std::uint32_t>(k.bytes.size()));
        Core::IO::StreamingContext context;
        EXPECT_EQ(Rectangle::Read(reader, context), k.expected);
        EXPECT_EQ(context.HasFailed(), k.fails);
    }
}

TEST(RectangleTest, ReadTakesExactlyItsBytes)
{
    // Two records back to back: the second starts right after the first one's state byte.
    const std::uint8_t bytes[] = {2, 0, 1, 1, 1, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 0};
    Core::IO::MemoryStreamReader reader(bytes, sizeof bytes);
    Core::IO::StreamingContext context;
    EXPECT_EQ(Rectangle::Read(reader, context), (Rectangle{0, 0, 0, 0, false, 1}));
    EXPECT_EQ(Rectangle::Read(reader, context), (Rectangle{5, 6, 7, 8, true, 0}));
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(reader.GetRemaining(), 0u);
}
