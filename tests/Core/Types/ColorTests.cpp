/*
 * Fixes the memory layout of a colour, its scaling and multiplication, and the conversions from
 * hue-based models to RGB. The arithmetic works on 8-bit channels, rounds to the nearest value and
 * leaves the first operand's alpha alone. The hue conversions work on floats, with hue in degrees
 * and the other inputs from 0 to 1, and are compared with reference tables.
 */
#include "Core/Types/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using Core::Types::Color;

TEST(ColorTests, BytesLieBlueGreenRedAlpha)
{
    const Color c(0x11, 0x22, 0x33, 0x44); // red, green, blue, alpha
    std::uint8_t bytes[4];
    // Copying the raw bytes tests the layout itself, which accessors would hide. Alpha in the top
    // byte of 0x44112233 matches blue coming first on a little-endian machine.
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(c.ToArgb(), 0x44112233u);
    EXPECT_EQ(Color::FromArgb(0x44112233u), c);
    EXPECT_EQ(Color::White.ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(Color::Black.ToArgb(), 0xFF000000u);
}

TEST(ColorTests, ScaleClampsAndRounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        Color in;
        float factor;
        Color out;
    };
    // Each channel but alpha is multiplied, then limited to 0 to 255: 200 * 1.5 = 300 becomes 255.
    // In the last row 0 times infinity is not a number and gives 0, while 10 times infinity gives
    // 255.
    const Row rows[] = {
        {{200, 100, 50, 7}, 1.5f, {255, 150, 75, 7}},
        {{1, 3, 5, 9}, 0.5f, {1, 2, 3, 9}}, // 0.5, 1.5 and 2.5 round up
        {{255, 255, 255, 0}, 1.0f, {255, 255, 255, 0}},
        {{10, 20, 30, 40}, 0.0f, {0, 0, 0, 40}},
        {{10, 20, 30, 40}, -2.0f, {0, 0, 0, 40}},
        {{10, 20, 30, 40}, 1e30f, {255, 255, 255, 40}},
        // Factors without a finite product still give defined bytes: not-a-number gives 0.
        {{10, 20, 30, 40}, nan, {0, 0, 0, 40}},
        {{10, 0, 30, 40}, infinity, {255, 0, 255, 40}},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Color::Scale(row.in, row.factor), row.out) << row.factor;
    }
}

TEST(ColorTests, ModulateMultipliesChannels)
{
    struct Row
    {
        Color a;
        Color b;
        Color out;
    };
    // Channels multiply as fractions of 255: 128 * 128 / 255 = 64.25 gives 64, and 200 * 200 / 255
    // = 156.9 gives 157, which truncation would miss. Alpha comes from a, so swapping the operands
    // changes the result.
    const Row rows[] = {
        {{255, 128, 0, 9}, {128, 128, 128, 1}, {128, 64, 0, 9}},
        {{255, 255, 255, 255}, {12, 34, 56, 0}, {12, 34, 56, 255}},
        {{100, 200, 51, 0}, {100, 200, 5, 255}, {39, 157, 1, 0}}, // 39.2, 156.9 and 1.0
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Color::Modulate(row.a, row.b), row.out);
    }
}

TEST(ColorTests, HueConversionsMatchPythonColorsys)
{
    struct Row
    {
        // The third input is lightness in the first table and value in the second.
        float hue, saturation, third, red, green, blue;
    };
    // colorsys.hls_to_rgb(h / 360, l, s)
    const Row hsl[] = {
        {0, 1, 0.5, 1.000000, 0.000000, 0.000000},      {120, 1, 0.5, 0.000000, 1.000000, 0.000000},
        {240, 1, 0.5, 0.000000, 0.000000, 1.000000},    {60, 1, 0.25, 0.500000, 0.500000, 0.000000},
        {210, 0.5, 0.75, 0.625000, 0.750000, 0.875000}, {330, 0.8, 0.4, 0.720000, 0.080000, 0.400000},
        {0, 0, 0.3, 0.300000, 0.300000, 0.300000},      {359, 1, 0.5, 1.000000, 0.000000, 0.016667},
        {180, 0.25, 0.5, 0.375000, 0.625000, 0.625000},
    };
    for (const Row& row : hsl)
    {
        float r, g, b;
        // For hue 210, saturation 0.5, lightness 0.75 the channel spread is (1 - |2 * 0.75 - 1|) *
        // 0.5 = 0.25 around 0.75. That makes blue 0.875, red 0.625 and green, halfway between
        // them, 0.75.
        Color::HSLToRGB(row.hue, row.saturation, row.third, r, g, b);
        EXPECT_NEAR(r, row.red, 1e-5) << "hsl " << row.hue;
        EXPECT_NEAR(g, row.green, 1e-5) << "hsl " << row.hue;
        EXPECT_NEAR(b, row.blue, 1e-5) << "hsl " << row.hue;
    }
    // colorsys.hsv_to_rgb(h / 360, s, v)
    const Row hsv[] = {
        {0, 1, 1, 1.000000, 0.000000, 0.000000},       {120, 1, 1, 0.000000, 1.000000, 0.000000},
        {240, 1, 1, 0.000000, 0.000000, 1.000000},     {30, 1, 1, 1.000000, 0.500000, 0.000000},
        {90, 0.5, 0.8, 0.600000, 0.800000, 0.400000},  {150, 1, 0.5, 0.000000, 0.500000, 0.250000},
        {200, 0.3, 0.9, 0.630000, 0.810000, 0.900000}, {270, 0.6, 0.7, 0.490000, 0.280000, 0.700000},
        {315, 1, 1, 1.000000, 0.000000, 0.750000},     {359, 0.5, 1, 1.000000, 0.500000, 0.508333},
        {0, 0, 0.4, 0.400000, 0.400000, 0.400000},
    };
    for (const Row& row : hsv)
    {
        float r, g, b;
        // Hue 359 at saturation 0.5 lies a sixtieth of a sector before red, so blue is 0.5 + 0.5 /
        // 60 = 0.508333.
        Color::HSVToRGB(row.hue, row.saturation, row.third, r, g, b);
        EXPECT_NEAR(r, row.red, 1e-5) << "hsv " << row.hue;
        EXPECT_NEAR(g, row.green, 1e-5) << "hsv " << row.hue;
        EXPECT_NEAR(b, row.blue, 1e-5) << "hsv " << row.hue;
    }
}
