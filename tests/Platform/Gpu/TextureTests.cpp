/*
 * Makes small textures on a test device, clears them through colour and depth views, and compares
 * what ReadTexture copies out with values worked out by hand. Texels are compared as bytes in
 * memory, so channel order and sRGB encoding are checked along with the clear itself. Raw GL
 * calls, used to disturb state or to upload a pattern, run inside a ContextLock scope that ends
 * before the next call that clears or reads. Refused calls are checked for their GL error code
 * and, for reads, for leaving the caller's buffer alone.
 */
#include "Platform/Gpu/Texture.h"

#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Platform::Gpu;

namespace
{

// Byte i of every texel is within tolerance of expected[i].
void ExpectTexels(const std::vector<std::uint32_t>& texels, const std::uint8_t expected[4], int tolerance)
{
    // A failed ASSERT returns from this helper only, so one bad byte is reported and the calling
    // test goes on to its next case.
    for (std::size_t i = 0; i < texels.size(); ++i)
    {
        // Looking at the texel as bytes keeps the comparison in memory order, whatever the
        // machine's byte order does to the 32-bit value.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&texels[i]);
        for (int b = 0; b < 4; ++b)
            ASSERT_LE(std::abs(int(bytes[b]) - int(expected[b])), tolerance)
                << "texel " << i << " byte " << b << " is " << int(bytes[b]) << ", expected " << int(expected[b]);
    }
}

} // namespace

TEST(GpuTextureTests, ClearedColourReadsBackInTheFormatsMemoryOrder)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    struct Case
    {
        TextureFormat format;
        // Given as red, green, blue, alpha for both memory orders: {1, 0, 0, 1} is red and lands
        // in byte 2 of a Bgra8Srgb texel.
        float color[4];
        std::uint8_t bytes[4]; // in memory order
    };
    const Case cases[] = {
        // blue, green, red, alpha in memory
        {TextureFormat::Bgra8Srgb, {1.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 255, 255}},
        {TextureFormat::Bgra8Srgb, {0.0f, 0.0f, 1.0f, 0.0f}, {255, 0, 0, 0}},
        // linear 0.5 and 0.2 stored sRGB-encoded (188 and 124); alpha stays linear
        {TextureFormat::Bgra8Srgb, {0.5f, 0.2f, 0.0f, 0.5f}, {0, 124, 188, 128}},
        {TextureFormat::Rgba8Srgb, {0.5f, 0.2f, 0.0f, 0.5f}, {188, 124, 0, 128}},
        // red, green, blue, alpha in memory, no encoding
        {TextureFormat::Rgba8, {0.5f, 0.25f, 1.0f, 0.0f}, {128, 64, 255, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(int(test.format));
        auto texture = Texture::Create2D(*device, test.format, 5, 3);
        ASSERT_TRUE(texture);
        auto view = RenderTargetView::Create(texture);
        ASSERT_TRUE(view);
        ASSERT_EQ(ClearRenderTarget(*view, test.color), Success);
        std::vector<std::uint32_t> texels(5 * 3);
        ASSERT_EQ(ReadTexture(*texture, 0, 0, 5, 3, texels.data()), Success);
        // One step of tolerance allows for rounding: 0.5 of 255 is 127.5, which may be stored as
        // 127 or 128.
        ExpectTexels(texels, test.bytes, 1);
    }
}

TEST(GpuTextureTests, ClearIgnoresTheScissorBoxAndWriteMasksLeftBehind)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto texture = Texture::Create2D(*device, TextureFormat::Rgba8, 6, 6);
    auto depth = Texture::Create2D(*device, TextureFormat::Depth32F, 6, 6);
    ASSERT_TRUE(texture && depth);
    auto view = RenderTargetView::Create(texture);
    auto depthView = DepthView::Create(depth);
    ASSERT_TRUE(view && depthView);
    const float white[4] = {1, 1, 1, 1};
    // Start from white and depth 1.0, so that any texel the later clears miss stands out.
    ASSERT_EQ(ClearRenderTarget(*view, white), Success);
    ASSERT_EQ(ClearDepth(*depthView, 1.0f), Success);
    {
        ContextLock lock(*device);
        // If the clears obeyed this state, only the green of the 4 texels with x and y from 1 to 2
        // would change, out of 36, and no depth at all.
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, 2, 2);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
    }
    const float black[4] = {0, 0, 0, 0};
    ASSERT_EQ(ClearRenderTarget(*view, black), Success);
    ASSERT_EQ(ClearDepth(*depthView, 0.5f), Success);
    std::vector<std::uint32_t> texels(36);
    std::vector<float> depths(36);
    ASSERT_EQ(ReadTexture(*texture, 0, 0, 6, 6, texels.data()), Success);
    ASSERT_EQ(ReadTexture(*depth, 0, 0, 6, 6, depths.data()), Success);
    for (int i = 0; i < 36; ++i)
    {
        // Exact comparison is right here, because 0 and 0.5 are stored without rounding in these
        // formats.
        EXPECT_EQ(texels[i], 0u) << i;
        EXPECT_EQ(depths[i], 0.5f) << i;
    }
}

TEST(GpuTextureTests, DepthClearValuesReadBackExactly)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto depth = Texture::Create2D(*device, TextureFormat::Depth32F, 4, 2);
    ASSERT_TRUE(depth);
    auto view = DepthView::Create(depth);
    ASSERT_TRUE(view);
    // 0.7 and 1.0e-7 tell a float depth buffer from a 24-bit integer one, whose steps of about
    // 6.0e-8 could not hold them exactly.
    for (float value : {1.0f, 0.0f, 0.25f, 0.7f, 1.0e-7f})
    {
        ASSERT_EQ(ClearDepth(*view, value), Success);
        // Filled with -1, which is none of the cleared values, so a read that writes nothing
        // cannot pass.
        std::vector<float> depths(8, -1.0f);
        ASSERT_EQ(ReadTexture(*depth, 0, 0, 4, 2, depths.data()), Success);
        for (float read : depths)
            EXPECT_EQ(read, value);
    }
}

TEST(GpuTextureTests, ReadTextureCopiesTheAskedAreaAndRejectsAreasOutside)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto texture = Texture::Create2D(*device, TextureFormat::Rgba8, 4, 4);
    ASSERT_TRUE(texture);
    // Texel (x, y) holds x + 16 y in its first byte.
    std::vector<std::uint32_t> source(16);
    // Texel 9 is (1, 2) and gets 1 + 16 * 2 = 33, or 0xFF000021, so each value names its own
    // position.
    for (std::uint32_t i = 0; i < 16; ++i)
        source[i] = 0xFF000000u | (i % 4 + 16 * (i / 4));
    {
        ContextLock lock(*device);
        glTextureSubImage2D(texture->GetName(), 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, source.data());
        ASSERT_EQ(device->TakeError(), Success);
    }
    std::vector<std::uint32_t> area(4, 0xDEADBEEF);
    ASSERT_EQ(ReadTexture(*texture, 1, 2, 2, 2, area.data()), Success);
    // Columns 1 and 2 of rows 2 and 3, packed with no gap between rows although the texture is 4
    // wide.
    EXPECT_EQ(area, (std::vector<std::uint32_t>{0xFF000021, 0xFF000022, 0xFF000031, 0xFF000032}));

    struct Case
    {
        std::uint32_t x, y, width, rows;
    };
    // In turn: 3 + 2 passes the right edge, row 4 is just past the last, 1 + 4 passes the bottom,
    // and 0xFFFFFFFF + 2 wraps round to 1 in 32 bits, which a plain check of the sum against the
    // width would accept.
    for (const Case& outside : {Case{3, 0, 2, 1}, Case{0, 4, 1, 1}, Case{0, 1, 4, 4}, Case{0xFFFFFFFF, 0, 2, 1}})
    {
        std::vector<std::uint32_t> untouched(16, 0xDEADBEEF);
        EXPECT_EQ(ReadTexture(*texture, outside.x, outside.y, outside.width, outside.rows, untouched.data()),
                  ErrorCode(GL_INVALID_VALUE));
        EXPECT_EQ(untouched, std::vector<std::uint32_t>(16, 0xDEADBEEF));
    }
}

TEST(GpuTextureTests, CreationAndViewsFailWithTheirCodes)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    ErrorCode error = Success;
    EXPECT_FALSE(Texture::Create2D(*device, TextureFormat::Rgba8, 0, 4, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE));
    EXPECT_FALSE(Texture::Create2D(*device, TextureFormat::Rgba8, 4, 1u << 30, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE));
    EXPECT_FALSE(Texture::Create2D(*device, TextureFormat(15), 4, 4, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_ENUM));

    auto color = Texture::Create2D(*device, TextureFormat::Bgra8Srgb, 2, 2);
    auto depth = Texture::Create2D(*device, TextureFormat::Depth32F, 2, 2);
    ASSERT_TRUE(color && depth);
    // A view takes only a texture of its own kind, and a null texture gets the same code instead
    // of a crash.
    EXPECT_FALSE(RenderTargetView::Create(depth, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_OPERATION));
    EXPECT_FALSE(DepthView::Create(color, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_OPERATION));
    EXPECT_FALSE(RenderTargetView::Create(nullptr, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_OPERATION));

    // A view keeps its texture alive after the creator lets go.
    std::weak_ptr<Texture> watched = color;
    // The move leaves the view with the only owning pointer this test knows of; the weak pointer
    // then shows both that the view holds the texture and that nothing else does.
    auto view = RenderTargetView::Create(std::move(color), &error);
    ASSERT_TRUE(view);
    // The variable still held the code of the failure before, so a successful call must write
    // Success as well.
    EXPECT_EQ(error, Success);
    EXPECT_FALSE(watched.expired());
    view.reset();
    EXPECT_TRUE(watched.expired());
}
