#include "Core/Imaging/Video/VideoFrameConverters.h"

#include "Platform/Media/SourceReader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace Core::Imaging::Video;

namespace
{
std::vector<std::uint32_t> Convert(FrameConverter converter, const std::vector<std::uint8_t>& source,
                                   std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height,
                                   std::size_t firstRowOffset = 0)
{
    std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0x12345678u);
    converter(reinterpret_cast<std::uint8_t*>(pixels.data()), std::int32_t(width * 4), source.data() + firstRowOffset,
              sourcePitch, width, height);
    return pixels;
}
} // namespace

TEST(VideoFrameConverters, Bt601IntegerPixels)
{
    // Worked by hand from R = (298C + 409E + 128) >> 8, G = (298C - 100D - 208E + 128) >> 8,
    // B = (298C + 516D + 128) >> 8 with C = Y - 16, D = U - 128, E = V - 128, each clamped to 0..255.
    const struct
    {
        int y, u, v;
        std::uint32_t pixel;
    } cases[] = {
        {235, 128, 128, 0xFFFFFFFFu}, // white
        {16, 128, 128, 0xFF000000u},  // black
        {126, 128, 128, 0xFF808080u}, // (298 * 110 + 128) >> 8 = 128
        {81, 90, 240, 0xFFFF0000u},   // red: G sum 2 -> 0, B sum -110 -> -1 -> 0
        {255, 255, 255, 0xFFFF7DFFu}, // R 481 and B 534 clamp to 255, G 125
        {0, 0, 0, 0xFF008700u},       // R and B below 0, G (34784 >> 8) = 135
        {145, 54, 34, 0xFF00FF01u},   // green: R sum 124 -> 0, G 65522 -> 255, B 386 -> 1
        {16, 90, 240, 0xFFB30000u},   // R 45936 -> 179, G and B below 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(YuvToPixel(c.y, c.u, c.v), c.pixel) << c.y << " " << c.u << " " << c.v;
}

TEST(VideoFrameConverters, Yuy2PairsShareChroma)
{
    // 235 128 16 128: a white pixel, then a black one. The second pair carries red's chroma for two lumas.
    const std::vector<std::uint8_t> source = {235, 128, 16, 128, 81, 90, 235, 240};
    const auto pixels = Convert(&ConvertYuy2Frame, source, 8, 4, 1);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFFFFB3B2u}));
}

TEST(VideoFrameConverters, Yuy2OddWidthWritesOnlyItsPixels)
{
    const std::vector<std::uint8_t> source = {235, 128, 16,  128, 16,  128, 235, 128, //
                                              16,  128, 235, 128, 235, 128, 16,  128};
    const auto pixels = Convert(&ConvertYuy2Frame, source, 8, 3, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, //
                                                  0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(VideoFrameConverters, Nv12BlocksOfTwoByTwoShareOnePair)
{
    // 4 x 2 luma at pitch 4 (all 16, one 235 per block), then one chroma row: grey for the left block, red's
    // chroma for the right one.
    const std::vector<std::uint8_t> source = {16,  235, 16, 16, //
                                              16,  16,  16, 81, //
                                              128, 128, 90, 240};
    const auto pixels = Convert(&ConvertNv12Frame, source, 4, 4, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0xFFB30000u, 0xFFB30000u, //
                                                  0xFF000000u, 0xFF000000u, 0xFFB30000u, 0xFFFF0000u}));
}

TEST(VideoFrameConverters, Nv12OddHeightAndWidthStayInsideTheFrame)
{
    // 3 x 3 at pitch 4: three luma rows, then two chroma rows (the second one for the odd last row).
    const std::vector<std::uint8_t> source = {16, 16, 235, 0,   16,  16,  16,  0,   235, 16,
                                              16, 0,  128, 128, 128, 128, 128, 128, 81,  81};
    const auto pixels = Convert(&ConvertNv12Frame, source, 4, 3, 3);
    EXPECT_EQ(pixels[2], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[4], 0xFF000000u);
    EXPECT_EQ(pixels[6], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[7], 0xFF000000u);
    EXPECT_EQ(pixels[8], 0xFF003900u) << "the odd last row takes the second chroma row: U = V = 81 gives G 57";
}

TEST(VideoFrameConverters, Rgb24BytesBecomeOpaquePixels)
{
    const std::vector<std::uint8_t> source = {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80, 0xAA, 0xBB};
    const auto pixels = Convert(&ConvertRgb24Frame, source, 3, 2, 1);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF302010u, 0xFF8000FFu}));
}

TEST(VideoFrameConverters, NegativePitchWalksRowsUpwards)
{
    // Three rows stored bottom-up (last row first in memory), read from the last stored row with a negative pitch.
    const std::vector<std::uint8_t> rgb32 = {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1};
    EXPECT_EQ(Convert(&CopyRgb32Frame, rgb32, -4, 1, 3, 8),
              (std::vector<std::uint32_t>{0x01010101u, 0x02020202u, 0x03030303u}));
    const std::vector<std::uint8_t> rgb24 = {3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0};
    EXPECT_EQ(Convert(&ConvertRgb24Frame, rgb24, -4, 1, 3, 8),
              (std::vector<std::uint32_t>{0xFF010101u, 0xFF020202u, 0xFF030303u}));
}

TEST(VideoFrameConverters, TableInOrderOfPreference)
{
    using namespace Platform::Media;
    ASSERT_EQ(FrameConverterCount, 4u);
    EXPECT_EQ(FrameConverters[0].subtype, 0x00000016u);
    EXPECT_EQ(FrameConverters[1].subtype, 0x00000014u);
    EXPECT_EQ(FrameConverters[2].subtype, 0x32595559u);
    EXPECT_EQ(FrameConverters[3].subtype, 0x3231564Eu);
    EXPECT_EQ(FindFrameConverter(Subtypes::Rgb32), &CopyRgb32Frame);
    EXPECT_EQ(FindFrameConverter(Subtypes::Rgb24), &ConvertRgb24Frame);
    EXPECT_EQ(FindFrameConverter(Subtypes::Yuy2), &ConvertYuy2Frame);
    EXPECT_EQ(FindFrameConverter(Subtypes::Nv12), &ConvertNv12Frame);
    EXPECT_EQ(FindFrameConverter(Subtypes::I420), nullptr);
    EXPECT_EQ(FindFrameConverter(Subtypes::Mjpg), nullptr);
}

namespace
{
// BT.601 studio range written out plainly, one pixel at a time.
std::uint32_t ReferencePixel(int y, int u, int v)
{
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    auto clamp = [](int value) { return std::uint32_t(value < 0 ? 0 : value > 255 ? 255 : value); };
    const std::uint32_t red = clamp((298 * c + 409 * e + 128) >> 8);
    const std::uint32_t green = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    const std::uint32_t blue = clamp((298 * c + 516 * d + 128) >> 8);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The pixels of an NV12 frame that differ from a conversion of each pixel apart (by default the reference).
std::size_t WrongNv12Pixels(const std::vector<std::uint8_t>& source, std::uint32_t pitch, std::uint32_t width,
                            std::uint32_t height, std::uint32_t (*pixelOf)(int, int, int) = ReferencePixel)
{
    const auto pixels = Convert(&ConvertNv12Frame, source, std::int32_t(pitch), width, height);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* chroma = source.data() + std::size_t(pitch) * (height + y / 2);
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t expected =
                pixelOf(source[std::size_t(pitch) * y + x], chroma[x & ~1u], chroma[(x & ~1u) + 1]);
            wrong += pixels[std::size_t(width) * y + x] != expected ? 1 : 0;
        }
    }
    return wrong;
}
} // namespace

TEST(VideoFrameConverters, Nv12FramesGiveYuvToPixelOfEveryPixel)
{
    // Random luma and chroma, the whole range of each, at even and odd sizes and a pitch wider than the row:
    // every pixel is YuvToPixel of its luma and its block's pair.
    std::uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return std::uint8_t(state >> 24);
    };
    for (const auto& [width, height] : {std::pair{64u, 32u}, std::pair{33u, 17u}, std::pair{1u, 1u}, std::pair{2u, 5u}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::uint32_t pitch = ((width + 1) & ~1u) + 6;
        const std::uint32_t chromaRows = (height + 1) / 2;
        std::vector<std::uint8_t> source(std::size_t(pitch) * (height + chromaRows));
        for (std::uint8_t& byte : source)
            byte = next();
        EXPECT_EQ(WrongNv12Pixels(source, pitch, width, height, &YuvToPixel), 0u);
    }
}

TEST(VideoFrameConverters, Nv12EdgeValuesMatchTheFormulaAtEverySize)
{
    // Luma at and beside the ends of the studio range and of the byte, chroma at its extremes, at sizes around
    // the widths that rows are processed in (16 pixels) and odd heights whose last row has its own chroma row.
    const std::uint8_t lumas[] = {0, 16, 235, 255, 15, 17, 234, 236, 1, 254, 128};
    const std::uint8_t chromas[] = {0, 255, 128, 16, 240, 1, 254, 127, 129};
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1},  {2, 2},  {3, 3},   {15, 1},  {16, 2},
                                                             {17, 3}, {31, 5}, {32, 4},  {33, 7},  {47, 2},
                                                             {48, 1}, {65, 9}, {99, 11}, {130, 3}, {1921, 3}};
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::uint32_t pitch = ((width + 1) & ~1u) + 2;
        std::vector<std::uint8_t> source(std::size_t(pitch) * (height + (height + 1) / 2), 0x5A);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                source[std::size_t(pitch) * y + x] = lumas[(x * 3 + y * 7) % std::size(lumas)];
        // U and V walk the extremes at different rates, so that each U meets each V.
        for (std::uint32_t row = 0; row < (height + 1) / 2; ++row)
            for (std::uint32_t pair = 0; pair < (width + 1) / 2; ++pair)
            {
                std::uint8_t* uv = source.data() + std::size_t(pitch) * (height + row) + 2 * pair;
                uv[0] = chromas[(pair + row) % std::size(chromas)];
                uv[1] = chromas[(pair / std::size(chromas) + pair * 2 + row) % std::size(chromas)];
            }
        EXPECT_EQ(WrongNv12Pixels(source, pitch, width, height), 0u);
    }
}

TEST(VideoFrameConverters, Nv12EveryLumaAndChromaCombination)
{
    // Frames of 512 x 2: pair p carries U = p, the frame one V, the four pixels of a pair four lumas in turn; 256
    // V by 64 luma groups reach every combination once.
    constexpr std::uint32_t Width = 512;
    std::vector<std::uint8_t> source(Width * 3);
    std::size_t wrong = 0;
    for (int v = 0; v < 256; ++v)
        for (int group = 0; group < 64; ++group)
        {
            for (std::uint32_t pair = 0; pair < 256; ++pair)
            {
                source[2 * pair] = std::uint8_t(group * 4);
                source[2 * pair + 1] = std::uint8_t(group * 4 + 1);
                source[Width + 2 * pair] = std::uint8_t(group * 4 + 2);
                source[Width + 2 * pair + 1] = std::uint8_t(group * 4 + 3);
                source[2 * Width + 2 * pair] = std::uint8_t(pair);
                source[2 * Width + 2 * pair + 1] = std::uint8_t(v);
            }
            wrong += WrongNv12Pixels(source, Width, Width, 2);
        }
    EXPECT_EQ(wrong, 0u);
}
