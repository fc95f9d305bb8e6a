/*
 * Creates textures of several kinds and formats and checks that their storage, contents and
 * refusals are as described. Describe fills in a description and Pattern supplies upload bytes;
 * the contents then come from an upload, a clear, a draw or a compute shader, and are read back
 * directly or sampled into a small output texture. FramebufferCache provides the framebuffers for
 * clears and draws, and a texture that dies before the cache is forgotten there first. The last
 * two tests cover failures: each must give null with the right code and leave no OpenGL error
 * queued.
 */
#include "Platform/Gpu/Framebuffer.h"
#include "Platform/Gpu/Sampler.h"
#include "Platform/Gpu/Texture.h"

#include "Support/GlProgram.h"
#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Platform::Gpu;

namespace
{

// Bytes of level 0 of a texture of the format: values each format stores exactly (floats in 0..1, so that depth
// formats keep them; halves given as their bits).
std::vector<std::uint8_t> Pattern(TextureFormat format, std::size_t texels)
{
    const std::uint32_t size = GetBytesPerTexel(format);
    std::vector<std::uint8_t> bytes(texels * size);
    switch (format)
    {
    case TextureFormat::Depth32F:
    case TextureFormat::Rgba32F:
    case TextureFormat::Rg32F:
    case TextureFormat::R32F:
        // Multiples of 1/16 from 0 to 1 are exact in binary, so a read back can be compared bit
        // for bit. The remainder by 17 lets the value 16/16 = 1 occur too.
        for (std::size_t i = 0; i < bytes.size() / 4; ++i)
        {
            const float value = float(i % 17) / 16.0f;
            // memcpy stores the float's bytes without assuming that the byte buffer is aligned for
            // floats.
            std::memcpy(&bytes[i * 4], &value, 4);
        }
        break;
    case TextureFormat::Rgba16F:
        for (std::size_t i = 0; i < bytes.size() / 2; ++i)
        {
            // The bits run from 0x3000 (0.125) to 0x3000 + 0x40 * 30 = 0x3780 (0.46875). They are
            // all ordinary finite numbers, with no NaN whose bits a driver might change.
            const std::uint16_t half = std::uint16_t(0x3000 + 0x40 * (i % 31)); // 0.125 and up
            std::memcpy(&bytes[i * 2], &half, 2);
        }
        break;
    default:
        // The cast keeps the value modulo 256: 11, 48, 85 and so on, with byte 7 wrapping from 270
        // to 14. As 37 is odd, no value repeats within 256 bytes, so swapped rows or layers show
        // up.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 37 + 11);
        break;
    }
    return bytes;
}

// The formats that allow uploads and read backs in these tests. The clear test compares the length
// of its own table with this one, so a format added here needs an expected texel there.
const TextureFormat ReadableFormats[] = {TextureFormat::Depth32F, TextureFormat::Rgba32F,   TextureFormat::Rg32F,
                                         TextureFormat::R32F,     TextureFormat::R32U,      TextureFormat::Rgba16F,
                                         TextureFormat::Rgba8,    TextureFormat::Rgba8Srgb, TextureFormat::Bgra8Srgb,
                                         TextureFormat::R8,       TextureFormat::R8U};

// Fields not set here keep the defaults of TextureDescription. For a cube array the layers count
// whole cubes, not faces.
TextureDescription Describe(TextureKind kind, TextureFormat format, std::uint32_t width, std::uint32_t height,
                            std::uint32_t layers = 1)
{
    TextureDescription description;
    description.kind = kind;
    description.format = format;
    description.width = width;
    description.height = height;
    description.layers = layers;
    return description;
}

// Reads an RGBA8 image of a texture's level and layer as 0xAABBGGRR values.
std::vector<std::uint32_t> ReadRgba8(const Texture& texture, std::uint32_t level, std::uint32_t layer,
                                     std::uint32_t width, std::uint32_t height)
{
    // The filler makes texels that a failed or short read left alone easy to recognise.
    std::vector<std::uint32_t> texels(std::size_t(width) * height, 0xDEADBEEF);
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void. After a failure the caller gets the filler and its own comparison fails too.
    EXPECT_EQ(ReadTextureImage(texture, level, layer, 0, 0, width, height, texels.data()), Success);
    return texels;
}

bool NearRgba8(std::uint32_t value, std::uint32_t expected, int tolerance = 1)
{
    // Each byte is compared by itself, so a carry between channels cannot hide or exaggerate a
    // difference.
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((value >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// 0xAABBGGRR of a colour given as four bytes' worth of floats.
std::uint32_t Packed(const float colour[4])
{
    std::uint32_t packed = 0;
    // Component 0 goes into the lowest byte. Rounding to nearest turns 0.5 into 128 (from 127.5).
    // The components must lie in 0..1, as a larger one would spill into the next channel's byte.
    for (int i = 0; i < 4; ++i)
        packed |= std::uint32_t(std::lround(colour[i] * 255.0f)) << (8 * i);
    return packed;
}

} // namespace

TEST(GpuTextureKindsTests, EveryFormatWithATexelSizeReadsBackItsUploadAndItsClear)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    // An odd width: rows are packed tightly, not padded to four bytes.
    constexpr std::uint32_t width = 3, height = 2;
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float integers[4] = {3.75f, 200.0f, -4.0f, 0.0f}; // truncated and clamped at 0 for integer formats
    struct Cleared
    {
        TextureFormat format;
        std::vector<std::uint8_t> texel; // one texel in memory order
        int tolerance;
    };
    // Gives the floats as they lie in memory, to be compared byte by byte with what was read.
    auto floats = [](std::initializer_list<float> values) {
        std::vector<std::uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // The half floats are 0x3400, 0x3800, 0x3A00 and 0x3C00 for 0.25, 0.5, 0.75 and 1, low byte
    // first. Eight-bit channels are the colour times 255, so 0.25 gives 63.75 and is stored as 64;
    // they may be off by 1 for rounding. Float and integer formats must match exactly. For the
    // integer formats 3.75 becomes 3.
    const Cleared cleared[] = {
        {TextureFormat::Depth32F, floats({0.25f}), 0},
        {TextureFormat::Rgba32F, floats({0.25f, 0.5f, 0.75f, 1.0f}), 0},
        {TextureFormat::Rg32F, floats({0.25f, 0.5f}), 0},
        {TextureFormat::R32F, floats({0.25f}), 0},
        {TextureFormat::R32U, {3, 0, 0, 0}, 0},
        {TextureFormat::Rgba16F, {0x00, 0x34, 0x00, 0x38, 0x00, 0x3A, 0x00, 0x3C}, 0},
        {TextureFormat::Rgba8, {64, 128, 191, 255}, 1},
        // linear 0.25, 0.5, 0.75 stored sRGB-encoded; alpha stays linear
        {TextureFormat::Rgba8Srgb, {137, 188, 225, 255}, 1},
        {TextureFormat::Bgra8Srgb, {225, 188, 137, 255}, 1},
        {TextureFormat::R8, {64}, 1},
        {TextureFormat::R8U, {3}, 0},
    };
    // Stops the test when the two format lists differ in length.
    ASSERT_EQ(std::size(cleared), std::size(ReadableFormats));
    FramebufferCache framebuffers(*device);
    for (const Cleared& test : cleared)
    {
        SCOPED_TRACE(int(test.format));
        const std::uint32_t size = GetBytesPerTexel(test.format);
        ASSERT_EQ(test.texel.size(), size);
        const auto uploaded = Pattern(test.format, width * height);
        auto texture =
            Texture::Create(*device, Describe(TextureKind::Texture2D, test.format, width, height), uploaded.data());
        ASSERT_TRUE(texture);
        // Filled with 0xCD so that bytes the read skips do not pass for uploaded ones.
        std::vector<std::uint8_t> read(uploaded.size(), 0xCD);
        ASSERT_EQ(ReadTexture(*texture, 0, 0, width, height, read.data()), Success);
        EXPECT_EQ(read, uploaded);

        ContextLock lock(*device);
        // -1 stands for the texture as a whole rather than one of its layers; the cube and array
        // tests pass a layer index instead.
        const TargetImage image{texture.get(), -1};
        if (texture->IsDepth())
        {
            // A depth texture goes into the depth slot with no colour images; the other branch
            // passes the same image as the only colour target.
            const GLuint framebuffer = framebuffers.Get(nullptr, 0, image);
            ASSERT_NE(framebuffer, 0u);
            // The format has no stencil part, so no stencil value is given.
            ASSERT_EQ(ClearDepthImage(*device, framebuffer, 0.25f, std::nullopt), Success);
        }
        else
        {
            const GLuint framebuffer = framebuffers.Get(&image, 1, {});
            ASSERT_NE(framebuffer, 0u);
            ASSERT_EQ(
                ClearColorImage(*device, framebuffer, 0, test.format, IsIntegerFormat(test.format) ? integers : colour),
                Success);
        }
        ASSERT_EQ(ReadTexture(*texture, 0, 0, width, height, read.data()), Success);
        // The clear makes all texels equal, so byte i is compared with byte i % size of the one
        // expected texel.
        for (std::size_t i = 0; i < read.size(); ++i)
            ASSERT_LE(std::abs(int(read[i]) - int(test.texel[i % size])), test.tolerance) << "byte " << i;
        // The texture is destroyed at the end of this pass while the cache lives on, so its
        // framebuffers have to be dropped first.
        framebuffers.Forget(texture.get());
    }
}

TEST(GpuTextureKindsTests, LayersAndSlicesTakeTheirPartOfTheInitialData)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    struct Case
    {
        TextureKind kind;
        std::uint32_t layers, depth;
    };
    for (const Case& test : {Case{TextureKind::Array2D, 3, 1}, Case{TextureKind::Texture3D, 1, 4}})
    {
        SCOPED_TRACE(int(test.kind));
        auto description = Describe(test.kind, TextureFormat::Rgba8, 2, 3, test.layers);
        description.depth = test.depth;
        // One of the two factors is 1 in both cases, so the product is 3 layers for the array and
        // 4 slices for the volume.
        const std::uint32_t images = test.layers * test.depth, texels = 2 * 3;
        // The images follow one another without gaps, 24 bytes each, so image 2 starts at byte 48.
        // At most 96 bytes are used, within which Pattern does not repeat a value, so exchanged
        // images cannot compare equal.
        const auto data = Pattern(TextureFormat::Rgba8, texels * images);
        auto texture = Texture::Create(*device, description, data.data());
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->GetImageLayers(), images);
        for (std::uint32_t image = 0; image < images; ++image)
        {
            std::vector<std::uint8_t> read(texels * 4);
            ASSERT_EQ(ReadTextureImage(*texture, 0, image, 0, 0, 2, 3, read.data()), Success);
            EXPECT_TRUE(std::equal(read.begin(), read.end(), data.begin() + std::ptrdiff_t(image * texels * 4)))
                << "image " << image;
        }
        // The first image past the end and the first level past the end are both refused, and a
        // refused read must leave the caller's memory as it was.
        std::uint32_t untouched = 0xDEADBEEF;
        EXPECT_EQ(ReadTextureImage(*texture, 0, images, 0, 0, 1, 1, &untouched), ErrorCode(GL_INVALID_VALUE));
        EXPECT_EQ(ReadTextureImage(*texture, 1, 0, 0, 0, 1, 1, &untouched), ErrorCode(GL_INVALID_VALUE))
            << "one level only";
        EXPECT_EQ(untouched, 0xDEADBEEFu);
    }
}

// Depth written by a draw at z = 0.25 reads back as 0.25 and, sampled as a texture, gives 0.25 as its first
// component, for the depth format with stencil too.
TEST(GpuTextureKindsTests, DepthWrittenAtAQuarterReadsAndSamplesAsAQuarter)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    constexpr std::uint32_t size = 4;
    ContextLock lock(*device);
    FramebufferCache framebuffers(*device);
    // The empty fragment shader leaves the depth of the triangle as the draw's only result.
    const GLuint writer =
        TestSupport::CompileProgram(TestSupport::FullScreenVertexShader, "#version 450\nvoid main() {}\n");
    // texelFetch reads the stored texel by its integer position, so no filtering can alter the
    // depth.
    const GLuint sampler = TestSupport::CompileProgram(
        TestSupport::FullScreenVertexShader,
        "#version 450\n"
        "layout(binding = 0) uniform sampler2D depthTexture;\n"
        "layout(location = 0) out vec4 result;\n"
        "void main() { result = vec4(texelFetch(depthTexture, ivec2(gl_FragCoord.xy), 0).r); }\n");
    // A 32-bit float target keeps the sampled value exactly, which allows comparison without a
    // tolerance.
    auto sampled = Texture::Create2D(*device, TextureFormat::R32F, size, size);
    ASSERT_TRUE(sampled);
    const TargetImage sampledImage{sampled.get(), -1};
    for (TextureFormat format : {TextureFormat::Depth32F, TextureFormat::Depth32FStencil8})
    {
        SCOPED_TRACE(int(format));
        auto depth = Texture::Create2D(*device, format, size, size);
        ASSERT_TRUE(depth);
        const GLuint target = framebuffers.Get(nullptr, 0, {depth.get(), -1});
        ASSERT_NE(target, 0u);
        // Cleared to 1, the far end, so that a 0.25 found later must come from the draw. A stencil
        // value is passed only for the format that has a stencil part.
        ASSERT_EQ(
            ClearDepthImage(*device, target, 1.0f,
                            format == TextureFormat::Depth32FStencil8 ? std::optional<std::int32_t>(0) : std::nullopt),
            Success);
        TestSupport::DrawFullScreen(writer, target, size, size, 0.25f, true);
        // Only the pure depth format is read back directly. The one with stencil is checked
        // through the sampling below alone.
        if (format == TextureFormat::Depth32F)
        {
            // -1 lies outside the range of depth values, so texels that were not read stand out.
            std::vector<float> depths(size * size, -1.0f);
            ASSERT_EQ(ReadTexture(*depth, 0, 0, size, size, depths.data()), Success);
            for (float value : depths)
                EXPECT_EQ(value, 0.25f);
        }
        const GLuint output = framebuffers.Get(&sampledImage, 1, {});
        BindTexture(0, depth.get());
        TestSupport::DrawFullScreen(sampler, output, size, size);
        // Unbound before the texture is destroyed at the end of this pass.
        BindTexture(0, nullptr);
        std::vector<float> values(size * size, -1.0f);
        ASSERT_EQ(ReadTexture(*sampled, 0, 0, size, size, values.data()), Success);
        for (float value : values)
            EXPECT_EQ(value, 0.25f);
        // The depth texture dies with this pass but the cache does not. The output texture
        // outlives the loop, so its entry can stay.
        framebuffers.Forget(depth.get());
    }
    glDeleteProgram(writer);
    glDeleteProgram(sampler);
    EXPECT_EQ(device->TakeError(), Success);
}

// Face f of cube c is drawn through layer 6 c + f and sampled in direction f of cube c.
TEST(GpuTextureKindsTests, CubeArrayFacesAreLayersSixPerCubeInFaceOrder)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    // Two cubes of six faces give 12 image layers; the description itself is given the number of
    // cubes.
    constexpr std::uint32_t cubes = 2, faces = 6 * cubes;
    // Created without data, as the loop below clears all 12 faces.
    auto cube = Texture::Create(*device, Describe(TextureKind::CubeArray, TextureFormat::Rgba8, 4, 4, cubes), nullptr);
    ASSERT_TRUE(cube);
    ASSERT_EQ(cube->GetImageLayers(), faces);
    auto output = Texture::Create2D(*device, TextureFormat::Rgba8, faces, 1);
    ASSERT_TRUE(output);
    ContextLock lock(*device);
    FramebufferCache framebuffers(*device);
    std::vector<std::uint32_t> colours;
    for (std::uint32_t layer = 0; layer < faces; ++layer)
    {
        // Red alone tells the layers apart (20 to 240), green follows the face and blue the cube.
        // Layer 7 is face 1 of cube 1 and gets red 160, green 40, blue 200. The steps are far
        // larger than the tolerance of 1, so a wrong face cannot pass.
        const float colour[4] = {float(layer + 1) * 20.0f / 255.0f, float(layer % 6) * 40.0f / 255.0f,
                                 float(layer / 6) * 200.0f / 255.0f, 1.0f};
        colours.push_back(Packed(colour));
        // Naming the layer attaches just that face, so the clear leaves the other eleven alone.
        const TargetImage face{cube.get(), std::int32_t(layer)};
        const GLuint framebuffer = framebuffers.Get(&face, 1, {});
        ASSERT_NE(framebuffer, 0u);
        ASSERT_EQ(ClearColorImage(*device, framebuffer, 0, TextureFormat::Rgba8, colour), Success);
    }
    // Pixel i looks at the middle of face i % 6 of cube i / 6.
    const GLuint program = TestSupport::CompileProgram(
        TestSupport::FullScreenVertexShader,
        "#version 450\n"
        "layout(binding = 0) uniform samplerCubeArray cubes;\n"
        "layout(location = 0) out vec4 result;\n"
        "const vec3 directions[6] = vec3[6](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),\n"
        "                                   vec3(0, 0, 1), vec3(0, 0, -1));\n"
        "void main() {\n"
        "  int i = int(gl_FragCoord.x);\n"
        "  result = textureLod(cubes, vec4(directions[i % 6], float(i / 6)), 0.0);\n"
        "}\n");
    const TargetImage outputImage{output.get(), -1};
    BindTexture(0, cube.get());
    // One pixel per face: the pixel centre i + 0.5 is cut to i in the shader, which picks
    // direction i % 6 and cube i / 6.
    TestSupport::DrawFullScreen(program, framebuffers.Get(&outputImage, 1, {}), faces, 1);
    BindTexture(0, nullptr);
    glDeleteProgram(program);
    const auto shown = ReadRgba8(*output, 0, 0, faces, 1);
    for (std::uint32_t i = 0; i < faces; ++i)
        EXPECT_TRUE(NearRgba8(shown[i], colours[i]))
            << "face " << i % 6 << " of cube " << i / 6 << ": " << std::hex << shown[i] << " for " << colours[i];
}

// Each layer of an array gets its own mip chain from its own level 0, and the view of layer i samples layer i.
TEST(GpuTextureKindsTests, EachLayerMipMapsOnItsOwnAndItsViewSamplesIt)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    constexpr std::uint32_t layers = 3;
    auto description = Describe(TextureKind::Array2D, TextureFormat::Rgba8, 8, 8, layers);
    // 0 levels asks for the full chain: 8, 4, 2 and 1 texels wide, so four levels.
    description.levels = 0;
    description.mipGeneration = true;
    description.layerViews = true;
    auto array = Texture::Create(*device, description, nullptr);
    ASSERT_TRUE(array);
    ASSERT_EQ(array->GetLevels(), 4u) << "the full chain of 8 x 8";
    ASSERT_EQ(array->GetLayerViewCount(), layers);
    ContextLock lock(*device);
    FramebufferCache framebuffers(*device);
    const std::uint32_t colours[layers] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (std::uint32_t layer = 0; layer < layers; ++layer)
    {
        // Unpacks the expected colour into the floats a clear takes, so the colour is written down
        // in one place only.
        const float colour[4] = {float(colours[layer] & 0xFF) / 255.0f, float((colours[layer] >> 8) & 0xFF) / 255.0f,
                                 float((colours[layer] >> 16) & 0xFF) / 255.0f, 1.0f};
        const TargetImage image{array.get(), std::int32_t(layer)};
        ASSERT_EQ(ClearColorImage(*device, framebuffers.Get(&image, 1, {}), 0, TextureFormat::Rgba8, colour), Success);
    }
    // One call serves the whole array, so it has to come after all the layers have been cleared.
    // Averaging a single colour gives that colour again, while averaging across layers would give
    // a mixture.
    ASSERT_EQ(GenerateMipmaps(*array), Success);
    // Level 3 is a single texel, the last of the chain.
    for (std::uint32_t layer = 0; layer < layers; ++layer)
        EXPECT_TRUE(NearRgba8(ReadRgba8(*array, 3, layer, 1, 1)[0], colours[layer])) << "level 3 of layer " << layer;
    // Level 0 goes black again: a view that reads level 3 of its own layer still finds the layer's colour.
    for (std::uint32_t layer = 0; layer < layers; ++layer)
    {
        const float black[4] = {0, 0, 0, 1};
        const TargetImage image{array.get(), std::int32_t(layer)};
        // The framebuffer covers level 0, so the mip levels made before keep their colours. A view
        // that wrongly read level 0 would now show black.
        ASSERT_EQ(ClearColorImage(*device, framebuffers.Get(&image, 1, {}), 0, TextureFormat::Rgba8, black), Success);
    }

    // The shader asks for layer 0 throughout. In the view of layer i that is layer i of the array,
    // so the colour can differ between passes only through the view that is bound. The last
    // argument, 3.0, selects the 1 x 1 level.
    const GLuint program = TestSupport::CompileProgram(
        TestSupport::FullScreenVertexShader, "#version 450\n"
                                             "layout(binding = 0) uniform sampler2DArray layer;\n"
                                             "layout(location = 0) out vec4 result;\n"
                                             "void main() { result = textureLod(layer, vec3(0.5, 0.5, 0.0), 3.0); }\n");
    SamplerDescription nearestLevels;
    // With point filtering between levels too, the sample comes from level 3 alone, without a
    // share of a blackened or neighbouring level.
    nearestLevels.minFilter = nearestLevels.magFilter = nearestLevels.mipFilter = SamplerFilter::Point;
    auto sampler = Sampler::Create(*device, nearestLevels);
    ASSERT_TRUE(sampler);
    auto output = Texture::Create2D(*device, TextureFormat::Rgba8, 1, 1);
    ASSERT_TRUE(output);
    const TargetImage outputImage{output.get(), -1};
    glBindSampler(0, sampler->GetName());
    for (std::uint32_t layer = 0; layer < layers; ++layer)
    {
        // GetLayerView gives an OpenGL name, so it is bound directly instead of through
        // BindTexture.
        glBindTextureUnit(0, array->GetLayerView(layer));
        TestSupport::DrawFullScreen(program, framebuffers.Get(&outputImage, 1, {}), 1, 1);
        EXPECT_TRUE(NearRgba8(ReadRgba8(*output, 0, 0, 1, 1)[0], colours[layer])) << "view of layer " << layer;
    }
    // The sampler and the last view are taken off unit 0 before their owners go out of scope.
    glBindSampler(0, 0);
    glBindTextureUnit(0, 0);
    glDeleteProgram(program);
    EXPECT_EQ(device->TakeError(), Success);
}

TEST(GpuTextureKindsTests, AnImageUnitTextureTakesShaderStores)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto description = Describe(TextureKind::Texture2D, TextureFormat::R8U, 16, 4);
    // Asks for a texture that shaders can write to through an image unit.
    description.imageUnit = true;
    auto marks = Texture::Create(*device, description, nullptr);
    ASSERT_TRUE(marks);
    {
        ContextLock lock(*device);
        const GLuint program = TestSupport::CompileComputeProgram(
            "#version 450\n"
            "layout(local_size_x = 1) in;\n"
            "layout(binding = 0, r8ui) uniform writeonly uimage2D marks;\n"
            "void main() { ivec2 at = ivec2(gl_WorkGroupID.xy); imageStore(marks, at, uvec4(at.x + 16 * at.y)); }\n");
        glUseProgram(program);
        // The format given here has to agree with the shader's r8ui qualifier and with the
        // texture's R8U storage.
        glBindImageTexture(0, marks->GetName(), 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R8UI);
        // The local size is 1, so 16 x 4 groups make one invocation for each texel. It stores x +
        // 16 * y, which is the texel's index in the read back: column 3 of row 2 holds 35. The
        // largest value, 63, fits into a byte.
        glDispatchCompute(16, 4, 1);
        // Image stores are not ordered with later commands by themselves. This barrier makes them
        // visible to the texture transfer that reads them back.
        glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
        // A program in use would only be marked for deletion, so it is released first.
        glUseProgram(0);
        glDeleteProgram(program);
        ASSERT_EQ(device->TakeError(), Success);
    }
    std::vector<std::uint8_t> read(64);
    ASSERT_EQ(ReadTexture(*marks, 0, 0, 16, 4, read.data()), Success);
    for (std::uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(read[i], i) << i;
}

TEST(GpuTextureKindsTests, ValidDescriptionsGetTheStorageTheyDescribe)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    struct Case
    {
        TextureDescription description;
        std::uint32_t levels, imageLayers, samples;
        std::uint32_t target;
    };
    // Takes the description by value, so a change applies to the copy and the one passed in stays
    // as it was.
    auto with = [](TextureDescription d, auto change) {
        change(d);
        return d;
    };
    // 0 levels ask for the full chain, so 8 x 4 gives 8, 4, 2, 1: four levels. Image layers count
    // what can be read or attached singly: array layers, slices of a volume, or faces, so 3 cubes
    // give 18.
    const Case cases[] = {
        {with(Describe(TextureKind::Texture2D, TextureFormat::Rgba8, 8, 4), [](auto& d) { d.levels = 0; }), 4, 1, 1,
         GL_TEXTURE_2D},
        {with(Describe(TextureKind::Texture2D, TextureFormat::Bgra8Srgb, 8, 4), [](auto& d) { d.samples = 4; }), 1, 1,
         4, GL_TEXTURE_2D_MULTISAMPLE},
        {with(Describe(TextureKind::Array2D, TextureFormat::Depth32F, 8, 8, 2), [](auto& d) { d.samples = 4; }), 1, 2,
         4, GL_TEXTURE_2D_MULTISAMPLE_ARRAY},
        {with(Describe(TextureKind::Texture3D, TextureFormat::R8, 4, 4),
              [](auto& d) {
                  // The chain follows the largest side, here the depth: 16, 8, 4, 2, 1 make five
                  // levels although the width is only 4.
                  d.depth = 16;
                  d.levels = 0;
              }),
         5, 16, 1, GL_TEXTURE_3D},
        {with(Describe(TextureKind::CubeArray, TextureFormat::Rg32F, 16, 16, 3), [](auto& d) { d.levels = 2; }), 2, 18,
         1, GL_TEXTURE_CUBE_MAP_ARRAY},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.target);
        // Starts as a non-success value, so creation has to write Success itself.
        ErrorCode error = 1;
        auto texture = Texture::Create(*device, test.description, nullptr, &error);
        ASSERT_TRUE(texture);
        EXPECT_EQ(error, Success);
        EXPECT_EQ(texture->GetLevels(), test.levels);
        EXPECT_EQ(texture->GetImageLayers(), test.imageLayers);
        EXPECT_EQ(texture->GetSamples(), test.samples);
        ContextLock lock(*device);
        // Asks OpenGL itself, so the storage is checked independently of what the texture object
        // reports.
        GLint target = 0, samples = 0, levels = 0, lastWidth = 0;
        glGetTextureParameteriv(texture->GetName(), GL_TEXTURE_TARGET, &target);
        glGetTextureParameteriv(texture->GetName(), GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        glGetTextureLevelParameteriv(texture->GetName(), 0, GL_TEXTURE_SAMPLES, &samples);
        glGetTextureLevelParameteriv(texture->GetName(), GLint(test.levels - 1), GL_TEXTURE_WIDTH, &lastWidth);
        EXPECT_EQ(std::uint32_t(target), test.target);
        EXPECT_EQ(std::uint32_t(levels), test.levels);
        // OpenGL reports 0 samples for a texture that is not multisampled, where GetSamples says
        // 1.
        EXPECT_EQ(std::max(1, samples), int(test.samples));
        // Sides halve per level but stop at 1: the volume's width of 4 shifted right by 4 would be
        // 0, while its last level is 1 wide.
        EXPECT_EQ(std::uint32_t(lastWidth), std::max(1u, test.description.width >> (test.levels - 1)));
        // Multisampled contents cannot be read texel by texel: the read is refused and the
        // caller's value stays.
        if (test.samples > 1)
        {
            std::uint32_t untouched = 0xDEADBEEF;
            EXPECT_EQ(ReadTexture(*texture, 0, 0, 1, 1, &untouched), ErrorCode(GL_INVALID_OPERATION));
            EXPECT_EQ(untouched, 0xDEADBEEFu);
        }
    }
}

// Descriptions the device cannot or must not make: null with the code, nothing made, and no OpenGL error raised on
// the way (the test device fails the test on one).
TEST(GpuTextureKindsTests, BadDescriptionsAreRefusedBeforeTheDeviceSeesThem)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    const Capabilities& limits = device->GetCapabilities();
    struct Case
    {
        const char* what;
        TextureDescription description;
        bool withData;
        ErrorCode expected;
    };
    auto with = [](TextureDescription d, auto change) {
        change(d);
        return d;
    };
    // These four are meant to be valid as they stand, so the change made in a case is what gets it
    // refused.
    const auto plain = Describe(TextureKind::Texture2D, TextureFormat::Rgba8, 8, 8);
    const auto array = Describe(TextureKind::Array2D, TextureFormat::Rgba8, 8, 8, 4);
    const auto cube = Describe(TextureKind::CubeArray, TextureFormat::Rgba8, 8, 8, 1);
    const auto volume = with(Describe(TextureKind::Texture3D, TextureFormat::R8, 8, 8), [](auto& d) { d.depth = 8; });
    // Unknown formats and kinds give GL_INVALID_ENUM, sizes and combinations out of range
    // GL_INVALID_VALUE, and data that cannot be uploaded GL_INVALID_OPERATION. Limits are exceeded
    // by the smallest step where possible: with 2048 layers, 2048 / 6 + 1 = 342 cubes need 2052
    // faces. An 8 x 8 texture has four levels, so five are too many. The largest size comes with
    // data, so it must be refused before the small buffer is read.
    const Case cases[] = {
        {"format 0", with(plain, [](auto& d) { d.format = TextureFormat(0); }), false, GL_INVALID_ENUM},
        {"format 15", with(plain, [](auto& d) { d.format = TextureFormat(15); }), false, GL_INVALID_ENUM},
        {"kind 3", with(plain, [](auto& d) { d.kind = TextureKind(3); }), false, GL_INVALID_ENUM},
        {"kind 5", with(plain, [](auto& d) { d.kind = TextureKind(5); }), false, GL_INVALID_ENUM},
        {"width 0", with(plain, [](auto& d) { d.width = 0; }), false, GL_INVALID_VALUE},
        {"height 0", with(plain, [](auto& d) { d.height = 0; }), false, GL_INVALID_VALUE},
        {"past the size limit", with(plain, [&](auto& d) { d.width = limits.maxTextureSize + 1; }), false,
         GL_INVALID_VALUE},
        {"the largest size", with(plain, [](auto& d) { d.width = d.height = 0xFFFFFFFFu; }), true, GL_INVALID_VALUE},
        {"2D with two layers", with(plain, [](auto& d) { d.layers = 2; }), false, GL_INVALID_VALUE},
        {"array of 0 layers", with(array, [](auto& d) { d.layers = 0; }), false, GL_INVALID_VALUE},
        {"past the layer limit", with(array, [&](auto& d) { d.layers = limits.maxArrayLayers + 1; }), false,
         GL_INVALID_VALUE},
        {"3D of depth 0", with(volume, [](auto& d) { d.depth = 0; }), false, GL_INVALID_VALUE},
        {"3D past the limit", with(volume, [&](auto& d) { d.depth = limits.max3DTextureSize + 1; }), false,
         GL_INVALID_VALUE},
        {"3D depth format", with(volume, [](auto& d) { d.format = TextureFormat::Depth32F; }), false, GL_INVALID_VALUE},
        {"cube not square", with(cube, [](auto& d) { d.height = 4; }), false, GL_INVALID_VALUE},
        {"cube faces past the layer limit", with(cube, [&](auto& d) { d.layers = limits.maxArrayLayers / 6 + 1; }),
         false, GL_INVALID_VALUE},
        {"multisampled cube", with(cube, [](auto& d) { d.samples = 4; }), false, GL_INVALID_VALUE},
        {"levels past the chain", with(plain, [](auto& d) { d.levels = 5; }), false, GL_INVALID_VALUE},
        {"0 samples", with(plain, [](auto& d) { d.samples = 0; }), false, GL_INVALID_VALUE},
        {"multisampled levels",
         with(plain,
              [](auto& d) {
                  // Four samples or two levels can each be valid alone; the two together are
                  // refused, as a multisampled texture has a single level.
                  d.samples = 4;
                  d.levels = 2;
              }),
         false, GL_INVALID_VALUE},
        {"samples past the limit", with(plain, [&](auto& d) { d.samples = limits.maxColorSamples * 2; }), false,
         GL_INVALID_VALUE},
        {"multisampled data", with(plain, [](auto& d) { d.samples = 4; }), true, GL_INVALID_OPERATION},
        {"image unit on an array", with(array, [](auto& d) { d.imageUnit = true; }), false, GL_INVALID_VALUE},
        {"image unit on sRGB",
         with(plain,
              [](auto& d) {
                  d.format = TextureFormat::Bgra8Srgb;
                  d.imageUnit = true;
              }),
         false, GL_INVALID_VALUE},
        {"image unit on depth",
         with(plain,
              [](auto& d) {
                  d.format = TextureFormat::Depth32F;
                  d.imageUnit = true;
              }),
         false, GL_INVALID_VALUE},
        {"mip generation of integers",
         with(plain,
              [](auto& d) {
                  d.format = TextureFormat::R32U;
                  // The full chain is requested so that the integer format, and not a lack of
                  // levels, is what rules out mip generation.
                  d.levels = 0;
                  d.mipGeneration = true;
              }),
         false, GL_INVALID_VALUE},
        {"mip generation of depth",
         with(plain,
              [](auto& d) {
                  d.format = TextureFormat::Depth32F;
                  // As for integers, the chain itself is valid and the depth format is the reason
                  // for the refusal.
                  d.levels = 0;
                  d.mipGeneration = true;
              }),
         false, GL_INVALID_VALUE},
        {"layer views of a 2D texture", with(plain, [](auto& d) { d.layerViews = true; }), false, GL_INVALID_VALUE},
        {"data without texel size", with(plain, [](auto& d) { d.format = TextureFormat::R16F; }), true,
         GL_INVALID_OPERATION},
        {"data for packed floats", with(plain, [](auto& d) { d.format = TextureFormat::R11G11B10F; }), true,
         GL_INVALID_OPERATION},
        {"data for depth and stencil", with(plain, [](auto& d) { d.format = TextureFormat::Depth32FStencil8; }), true,
         GL_INVALID_OPERATION},
    };
    // 4096 zero bytes, enough for 8 x 8 texels of 16 bytes with four samples.
    const std::vector<std::uint8_t> data(8 * 8 * 16 * 4);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Reset for each case, so a refusal that forgets to write its code is caught and no code
        // carries over from the case before.
        ErrorCode error = Success;
        EXPECT_FALSE(Texture::Create(*device, test.description, test.withData ? data.data() : nullptr, &error));
        EXPECT_EQ(error, test.expected);
    }
    ContextLock lock(*device);
    EXPECT_EQ(device->TakeError(), Success) << "no OpenGL error left queued";
}

TEST(GpuTextureKindsTests, ATextureTooLargeForTheDeviceFailsWithItsOutOfMemoryCode)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    const Capabilities& limits = device->GetCapabilities();
    // Within every limit, yet terabytes.
    auto huge = Describe(TextureKind::Array2D, TextureFormat::Rgba32F, limits.maxTextureSize, limits.maxTextureSize,
                         limits.maxArrayLayers);
    ErrorCode error = Success;
    EXPECT_FALSE(Texture::Create(*device, huge, nullptr, &error));
    EXPECT_EQ(error, ErrorCode(GL_OUT_OF_MEMORY));
    // Running out of memory counts as a failure of the device, not as a mistake in the
    // description.
    EXPECT_TRUE(IsDeviceFailure(error));
    ContextLock lock(*device);
    // Creation must have taken the out-of-memory error off the queue, or a later, unrelated call
    // would seem to have failed.
    EXPECT_EQ(device->TakeError(), Success);
}
