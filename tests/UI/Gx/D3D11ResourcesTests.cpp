/*
 * Creates each kind of resource through the renderer and compares the result with OpenGL's own
 * view of it: buffer contents and storage flags, texture names, bindings and framebuffers.
 * Refusals matter as much as successes: a bad description must give null, without a log line and
 * without using up the adapter's one error report. Lifetime is checked through reference counts,
 * where a texture is shared by its creator, materials and recorded draws. Releasing a resource
 * must also clear it from the execution cache and the framebuffer cache. Queries made directly to
 * OpenGL take a ContextLock first, and that also runs deferred deletions.
 */
#include "UI/Gx/D3D11Renderer.h"

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "UI/Gx/VertexFormat.h"

#include "Support/GpuTestDevice.h"
#include "Support/LogRecorder.h"
#include "UI/Gx/RendererTest.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace UI::Gx;
using TestSupport::LogRecorder;

namespace
{

// Two attributes interleaved in stream 0, at offsets 0 and 12 with a stride of 28 bytes. The
// 56-byte buffers in the tests therefore hold exactly two vertices.
VertexFormat PositionsAndColours()
{
    VertexFormat format;
    format.attributeCounts[0] = 2;
    format.attributes[0][0] = {0, 3, 0, 0};
    format.attributes[0][1] = {0, 4, 3, 12};
    format.strides[0] = 28;
    // An arbitrary marker, so that a test can see whether the hash was copied along with the
    // layout.
    format.hash = 0x1234;
    return format;
}

// Reads the whole buffer back by name. The named call binds nothing, so it does not disturb the
// bindings that the renderer's execution cache describes.
std::vector<std::uint8_t> BufferContents(Platform::Gpu::Device& device, const Platform::Gpu::Buffer& buffer)
{
    std::vector<std::uint8_t> contents(buffer.GetSize());
    Platform::Gpu::ContextLock lock(device);
    glGetNamedBufferSubData(buffer.GetName(), 0, GLsizeiptr(contents.size()), contents.data());
    return contents;
}

// Gives the flags the buffer's immutable storage was created with. A result of 0 means the buffer
// can be neither mapped nor updated from client memory.
GLint StorageFlags(Platform::Gpu::Device& device, const Platform::Gpu::Buffer& buffer)
{
    GLint flags = 0;
    Platform::Gpu::ContextLock lock(device);
    glGetNamedBufferParameteriv(buffer.GetName(), GL_BUFFER_STORAGE_FLAGS, &flags);
    return flags;
}

// Sets the fields that most cases vary and leaves the rest, such as mipLevels, sampleCount and
// depth, at their defaults. Tests that need those change them on the returned copy.
TextureDescription Describe(std::uint32_t kind, std::uint32_t flags, TextureFormat format, std::uint32_t width,
                            std::uint32_t height, std::uint32_t layers = 1)
{
    TextureDescription description;
    description.kind = kind;
    description.flags = flags;
    description.format = format;
    description.width = width;
    description.height = height;
    description.layers = layers;
    return description;
}

} // namespace

TEST(GxD3D11ResourcesTests, BuffersTakeTheirContentsUsageAndKind)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Platform::Gpu::Device& device = renderer->GetDevice();
    VertexFormat format = PositionsAndColours();
    // Large enough for two vertices of 28 bytes or fourteen 32-bit indices; the constant buffer
    // takes the first 48 bytes. The pattern runs from 1 to 166 without repeating, so a shifted or
    // partial copy shows.
    std::vector<std::uint8_t> data(56);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 3 + 1);

    for (std::uint32_t usage : {UsageStatic, UsageDynamic})
    {
        SCOPED_TRACE(usage);
        VertexBuffer* vertices = renderer->CreateVertexBuffer({56, &format, usage, "vertices"}, data.data());
        IndexBuffer* indices = renderer->CreateIndexBuffer({56, IndexKind32, usage, "indices"}, data.data());
        ConstantBuffer* constants = renderer->CreateConstantBuffer({48, usage, "constants"}, data.data());
        ASSERT_TRUE(vertices && indices && constants);
        EXPECT_EQ(BufferContents(device, *vertices->buffer), data);
        EXPECT_EQ(BufferContents(device, *indices->buffer), data);
        EXPECT_EQ(BufferContents(device, *constants->buffer),
                  std::vector<std::uint8_t>(data.begin(), data.begin() + 48));
        // Dynamic buffers are written through a CPU mapping; static vertex and index buffers from the command
        // stream; static constants never change.
        const bool dynamic = usage == UsageDynamic;
        // Index buffers must accept updates from the command stream under both usages, so the next
        // check does not depend on the usage, while the map flag on vertex buffers and any flag at
        // all on constants do.
        EXPECT_EQ((StorageFlags(device, *vertices->buffer) & GL_MAP_WRITE_BIT) != 0, dynamic);
        EXPECT_TRUE(StorageFlags(device, *indices->buffer) & GL_DYNAMIC_STORAGE_BIT);
        EXPECT_EQ(StorageFlags(device, *constants->buffer) != 0, dynamic);
        EXPECT_EQ(indices->indexKind, IndexKind32);
        renderer->ReleaseVertexBuffer(vertices);
        renderer->ReleaseIndexBuffer(indices);
        renderer->ReleaseConstantBuffer(constants);
    }

    // The buffer keeps a copy of the format it was made with.
    VertexBuffer* vertices = renderer->CreateVertexBuffer({56, &format, UsageStatic}, nullptr);
    ASSERT_TRUE(vertices);
    // Changes the caller's format after creation. A buffer that kept the pointer would now report
    // a stride of 99.
    format.strides[0] = 99;
    EXPECT_EQ(vertices->format.strides[0], 28u);
    EXPECT_EQ(vertices->format.attributes[0][1].offset, 12u);
    EXPECT_EQ(vertices->format.hash, 0x1234u);
    renderer->ReleaseVertexBuffer(vertices);

    // Holds only whether creation succeeded, because success is already the failure here and the
    // pointer is not needed.
    struct Refused
    {
        const char* what;
        bool made;
    };
    // Each row breaks one rule and is otherwise a valid request, so a refusal can be put down to
    // that rule. Vertex and index buffers may be made without data, as the copy check above does,
    // but static constants may not, since they could not be filled later.
    const Refused refused[] = {
        {"vertex buffer of size 0", renderer->CreateVertexBuffer({0, &format, UsageStatic}, nullptr) != nullptr},
        {"vertex buffer without format", renderer->CreateVertexBuffer({16, nullptr, UsageStatic}, nullptr) != nullptr},
        {"vertex buffer of usage 2", renderer->CreateVertexBuffer({16, &format, 2}, nullptr) != nullptr},
        {"index kind 2", renderer->CreateIndexBuffer({16, 2, UsageStatic}, nullptr) != nullptr},
        {"index buffer of usage 7", renderer->CreateIndexBuffer({16, IndexKind16, 7}, nullptr) != nullptr},
        {"static constants without data", renderer->CreateConstantBuffer({16, UsageStatic}, nullptr) != nullptr},
        {"constants of usage 2", renderer->CreateConstantBuffer({16, 2}, data.data()) != nullptr},
    };
    for (const Refused& test : refused)
        EXPECT_FALSE(test.made) << test.what;
}

// The viewport renderer's two states and a state with values out of range, in the interface's own numbering
// (comparisons 1 Never, 2 Always, 3 NotEqual, 4 Equal, 5 Less, 6 LessEqual, 7 Greater, 8 GreaterEqual).
TEST(GxD3D11ResourcesTests, StencilStatesTranslateBothFacesAndTheirMasks)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    using Platform::Gpu::Comparison;
    using Platform::Gpu::StencilOperation;
    StencilStateDescription marking;
    // The order is stencil fail, depth fail, pass, comparison. So {1, 1, 3, 2} keeps on either
    // failure, replaces on pass and always compares true, while the back face never passes.
    marking.front = {1, 1, 3, 2};
    marking.back = {1, 1, 1, 1};
    StencilState* state = renderer->CreateStencilState(marking);
    ASSERT_NE(state, nullptr);
    // The description left both masks alone, so these are its defaults: all eight bits.
    EXPECT_EQ(state->readMask, 255);
    EXPECT_EQ(state->writeMask, 255);
    EXPECT_EQ(state->front, (StencilFace{StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Replace,
                                         Comparison::Always}));
    EXPECT_EQ(state->back,
              (StencilFace{StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep, Comparison::Never}));
    renderer->ReleaseStencilState(state);

    // Indexed by the interface's number. Entries 0 and 9 lie just outside the valid range on
    // either side and must give Unknown rather than a neighbouring value.
    const Comparison comparisons[] = {
        Comparison::Unknown, Comparison::Never,     Comparison::Always,  Comparison::NotEqual,     Comparison::Equal,
        Comparison::Less,    Comparison::LessEqual, Comparison::Greater, Comparison::GreaterEqual, Comparison::Unknown};
    // The same arrangement for the operations: 1 to 8 are valid and both ends are Unknown.
    const StencilOperation operations[] = {StencilOperation::Unknown,
                                           StencilOperation::Keep,
                                           StencilOperation::Zero,
                                           StencilOperation::Replace,
                                           StencilOperation::IncrementSaturate,
                                           StencilOperation::DecrementSaturate,
                                           StencilOperation::Invert,
                                           StencilOperation::Increment,
                                           StencilOperation::Decrement,
                                           StencilOperation::Unknown};
    // Runs from one below the valid numbers to one above, so each table entry is used.
    for (std::uint32_t value = 0; value <= 9; ++value)
    {
        StencilStateDescription description;
        // The varying value goes to stencil fail and pass on the front and to depth fail on the
        // back, which covers all three operation fields and shows a mix-up between them.
        description.front = {value, 1, value, value};
        // The back comparison counts down while the front one counts up. They are never equal, as
        // their sum is odd, so swapped faces fail: for value 2 the front is Always and the back is
        // number 7, Greater.
        description.back = {1, value, 1, 9 - value};
        // Bit 8 is set to be dropped: for value 5 the mask 0x1F5 becomes 0xF5.
        description.readMask = 0x1F0 | value; // eight bits are kept
        // Zero is a real mask that disables writing, and must not be taken for an unset field and
        // replaced by 255.
        description.writeMask = 0;
        StencilState* translated = renderer->CreateStencilState(description);
        EXPECT_EQ(translated->front.stencilFail, operations[value]) << value;
        EXPECT_EQ(translated->front.pass, operations[value]) << value;
        EXPECT_EQ(translated->back.depthFail, operations[value]) << value;
        EXPECT_EQ(translated->front.comparison, comparisons[value]) << value;
        EXPECT_EQ(translated->back.comparison, comparisons[9 - value]) << value;
        EXPECT_EQ(translated->readMask, std::uint8_t(0xF0 | value));
        EXPECT_EQ(translated->writeMask, 0);
        renderer->ReleaseStencilState(translated);
    }
}

TEST(GxD3D11ResourcesTests, AMaterialsBlockHoldsItsShadingConstantsAtTheShadersOffsets)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Texture* texture = renderer->CreateTexture(
        Describe(TextureKind2D, TextureShaderReadable, TextureFormat::Bgra8Srgb, 4, 4), nullptr);
    ASSERT_NE(texture, nullptr);
    MaterialDescription description;
    description.baseColor[0] = 0.1f;
    description.baseColor[1] = 0.2f;
    description.baseColor[2] = 0.3f;
    description.glossiness = 0.25f;
    description.metallic = 0.5f;
    description.emissivity = 2.0f;
    description.transparency = 0.75f;
    description.tint = 0.6f;
    description.frost = 0.7f;
    description.generateTextureCoordinates = 1;
    description.samplerMode = 1;
    for (int i = 0; i < 16; ++i)
        description.textureMatrix[i] = float(i) + 0.5f;
    // The same description is used twice, so the one word that depends on the texture can be
    // checked in both states.
    for (Texture* given : {texture, static_cast<Texture*>(nullptr)})
    {
        SCOPED_TRACE(given ? "with a texture" : "without a texture");
        description.texture = given;
        MaterialHandle material = renderer->CreateMaterial(description);
        ASSERT_TRUE(material);
        // The handle's counter is the one inside the material, not a second count that could drift
        // from it.
        EXPECT_EQ(material.referenceCount, &material.material->references);
        EXPECT_EQ(material.material->samplerMode, 1u);
        ASSERT_TRUE(material.material->constants);
        const auto bytes = BufferContents(renderer->GetDevice(), *material.material->constants);
        // Twelve words of parameters, 48 bytes, followed by a matrix of 16 floats, 64 bytes.
        ASSERT_EQ(bytes.size(), 112u);
        // The block is read as raw bytes, and copying four of them out is the defined way to see
        // them as another type.
        auto number = [&bytes](std::size_t offset) {
            float value;
            std::memcpy(&value, &bytes[offset], 4);
            return value;
        };
        auto word = [&bytes](std::size_t offset) {
            std::uint32_t value;
            std::memcpy(&value, &bytes[offset], 4);
            return value;
        };
        EXPECT_EQ(number(0), 0.1f);
        EXPECT_EQ(number(4), 0.2f);
        EXPECT_EQ(number(8), 0.3f);
        // 1 - 0.75 is exact in binary, as is 1 - 0.25 for the roughness, so plain equality works.
        // The other values are copied unchanged.
        EXPECT_EQ(number(12), 0.25f) << "alpha = 1 - transparency";
        EXPECT_EQ(number(16), 0.75f) << "roughness = 1 - glossiness";
        EXPECT_EQ(number(20), 0.5f);
        EXPECT_EQ(number(24), 2.0f);
        EXPECT_EQ(word(28), 1u);
        // Tells the shader whether there is a texture to sample; it follows the texture given, not
        // any other field.
        EXPECT_EQ(word(32), given ? 1u : 0u);
        EXPECT_EQ(number(36), 0.6f);
        EXPECT_EQ(number(40), 0.7f);
        // The last word before the matrix, which brings the parameters up to 48 bytes.
        EXPECT_EQ(word(44), 0u);
        // Elements keep their order, with no transposition: element 0 is at 48 and element 15 at
        // 108, ending at the block's 112 bytes.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(number(48 + 4 * std::size_t(i)), float(i) + 0.5f) << "matrix element " << i;
        // Starts at -1 so that a query that wrote nothing cannot pass for the expected 0.
        GLint flags = -1;
        {
            Platform::Gpu::ContextLock lock(renderer->GetDevice());
            glGetNamedBufferParameteriv(material.material->constants->GetName(), GL_BUFFER_STORAGE_FLAGS, &flags);
        }
        EXPECT_EQ(flags, 0) << "immutable";
        renderer->ReleaseMaterial(material);
    }
    // The creator's own reference; each material dropped its reference when it was released in the
    // loop.
    renderer->ReleaseTexture(texture);
}

// A material holds a reference to its texture, and so does a command buffer that recorded a use of it: released by
// its creator, a texture lives on until the last of them lets it go.
TEST(GxD3D11ResourcesTests, ATextureLivesUntilItsLastReferenceGoes)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Platform::Gpu::Device& device = renderer->GetDevice();
    // Asks OpenGL rather than the renderer, whose pointer may be dangling by then. Taking the lock
    // first also runs any deferred deletion, so the answer reflects the releases made so far.
    auto alive = [&device](GLuint name) {
        Platform::Gpu::ContextLock lock(device);
        return glIsTexture(name) == GL_TRUE;
    };
    const auto description = Describe(TextureKind2D, TextureShaderReadable, TextureFormat::Rgba8, 4, 4);

    Texture* texture = renderer->CreateTexture(description, nullptr);
    ASSERT_NE(texture, nullptr);
    // Kept because the texture object may not be touched once the last reference has gone.
    const GLuint name = texture->texture->GetName();
    MaterialDescription withTexture;
    withTexture.texture = texture;
    MaterialHandle material = renderer->CreateMaterial(withTexture);
    // Drops the creator's reference; the material's is now the last.
    renderer->ReleaseTexture(texture);
    EXPECT_TRUE(alive(name)) << "the material holds it";
    renderer->ReleaseMaterial(material);
    EXPECT_FALSE(alive(name));

    Texture* recorded = renderer->CreateTexture(description, nullptr);
    ASSERT_NE(recorded, nullptr);
    const GLuint recordedName = recorded->texture->GetName();
    // Raises the count by hand, just as recording a draw would, without needing a command buffer.
    ++recorded->references; // a recorded draw's reference, not yet executed
    renderer->ReleaseTexture(recorded);
    EXPECT_TRUE(alive(recordedName));
    std::uint32_t texel = 0;
    // The texture is still usable, not merely undeleted. One Rgba8 texel is four bytes, so a
    // single word is room enough.
    EXPECT_TRUE(renderer->ReadTexture(recorded, &texel, 0, 0, 1, 1));
    renderer->ReleaseTexture(recorded); // executed
    EXPECT_FALSE(alive(recordedName));
}

// The flags of a texture description decide which views it gets.
TEST(GxD3D11ResourcesTests, TextureFlagsGiveTheirViewsAndRefuseWhatHasNone)
{
    // The fields after the description are the expectations. They default to false and 0, so a row
    // for a refused texture can end at its false for made.
    struct Case
    {
        const char* what;
        TextureDescription description;
        bool baseDevice = false;
        bool made = false;
        bool renderTarget = false;
        std::size_t layerTargets = 0;
        bool depthTarget = false;
        std::size_t layerViews = 0;
        bool imageUnit = false;
        bool mipGeneration = false;
    };
    // Takes the description by value and returns the changed copy, so that a table row can set
    // fields Describe has no parameter for.
    auto with = [](TextureDescription d, auto change) {
        change(d);
        return d;
    };
    constexpr std::uint32_t Readable = TextureShaderReadable, Target = TextureTarget,
                            Unordered = TextureUnorderedAccess, Mips = TextureMipMapped;
    // After the description come base device, made, render target, layer targets, depth target,
    // layer views, image unit and mip generation. Two cubes have 2 * 6 = 12 faces, hence 12 layer
    // targets. Layer views come with the mip flag on arrays even for a single level, but mip
    // generation needs more than one. A depth array is accepted as a target only with one layer.
    const Case cases[] = {
        {"colour target", Describe(TextureKind2D, Readable | Target, TextureFormat::Rgba16F, 8, 8), false, true, true,
         0, false, 0, false, false},
        {"depth target", Describe(TextureKind2D, Readable | Target, TextureFormat::Depth32F, 8, 8), false, true, false,
         0, true, 0, false, false},
        {"depth and stencil target", Describe(TextureKind2D, Readable | Target, TextureFormat::Depth32FStencil8, 8, 8),
         false, true, false, 0, true, 0, false, false},
        {"array of targets", Describe(TextureKind2DArray, Readable | Target, TextureFormat::Rg32F, 8, 8, 3), false,
         true, false, 3, false, 0, false, false},
        {"cube faces", Describe(TextureKindCubeArray, Readable | Target, TextureFormat::Rg32F, 8, 8, 2), false, true,
         false, 12, false, 0, false, false},
        {"3D has no target",
         with(Describe(TextureKind3D, Readable | Target, TextureFormat::R8, 8, 8), [](auto& d) { d.depth = 8; }), false,
         true, false, 0, false, 0, false, false},
        {"mip-mapped array",
         with(Describe(TextureKind2DArray, Readable | Target | Mips, TextureFormat::R8, 128, 128, 5),
              [](auto& d) { d.mipLevels = 4; }),
         false, true, false, 5, false, 5, false, true},
        {"one level: no mip generation, still layer views",
         Describe(TextureKind2DArray, Readable | Mips, TextureFormat::R11G11B10F, 8, 8, 4), false, true, false, 0,
         false, 4, false, false},
        {"mip-mapped 2D",
         with(Describe(TextureKind2D, Readable | Mips, TextureFormat::Bgra8Srgb, 64, 32),
              [](auto& d) { d.mipLevels = 0; }),
         false, true, false, 0, false, 0, false, true},
        {"shader stores", Describe(TextureKind2D, Unordered, TextureFormat::R8U, 256, 512), false, true, false, 0,
         false, 0, true, false},
        {"shader stores without the 11.1 context are a target too",
         Describe(TextureKind2D, Unordered, TextureFormat::R8U, 256, 512), true, true, true, 0, false, 0, true, false},
        {"shader stores into an array", Describe(TextureKind2DArray, Unordered, TextureFormat::R8U, 8, 8, 2), false,
         false},
        {"shader stores into a cube", Describe(TextureKindCubeArray, Unordered, TextureFormat::R8U, 8, 8, 1), false,
         false},
        {"shader stores into sRGB", Describe(TextureKind2D, Unordered, TextureFormat::Bgra8Srgb, 8, 8), false, false},
        {"depth cube target", Describe(TextureKindCubeArray, Target, TextureFormat::Depth32F, 8, 8, 1), false, false},
        {"depth array target", Describe(TextureKind2DArray, Target, TextureFormat::Depth32F, 8, 8, 2), false, false},
        {"depth array of one layer", Describe(TextureKind2DArray, Target, TextureFormat::Depth32F, 8, 8, 1), false,
         true, false, 0, true, 0, false, false},
        {"multisampled colour",
         with(Describe(TextureKind2D, Target, TextureFormat::Bgra8Srgb, 8, 8), [](auto& d) { d.sampleCount = 4; }),
         false, true, true, 0, false, 0, false, false},
        {"multisampled depth",
         with(Describe(TextureKind2D, Target, TextureFormat::Depth32F, 8, 8), [](auto& d) { d.sampleCount = 4; }),
         false, true, false, 0, true, 0, false, false},
        {"CPU copy, bit 16 unread", Describe(TextureKind2D, TextureCpuReadable | 16, TextureFormat::R32U, 5, 5), false,
         true, false, 0, false, 0, false, false},
    };
    if (!TestSupport::GetGpuTestDevice())
        GPU_TEST_SKIP_WITHOUT_CONTEXT();
    // One renderer serves all the cases of its mode; the rows of the other mode are passed over.
    for (bool baseDevice : {false, true})
    {
        D3D11Renderer::Options options;
        options.baseDevice = baseDevice;
        GPU_TEST_RENDERER_OR_SKIP(renderer, options);
        for (const Case& test : cases)
        {
            if (test.baseDevice != baseDevice)
                continue;
            SCOPED_TRACE(test.what);
            Texture* texture = renderer->CreateTexture(test.description, nullptr);
            // Asserted, because going on with an unexpected null or an unexpected texture would
            // make the checks below meaningless.
            ASSERT_EQ(texture != nullptr, test.made);
            if (!texture)
                continue;
            const auto* made = texture->texture.get();
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(texture->targets.renderTarget.texture != nullptr, test.renderTarget);
            EXPECT_EQ(texture->targets.layerTargets.size(), test.layerTargets);
            // Target n must name this very texture and its layer n, so the order of the list is
            // part of what is promised.
            for (std::size_t layer = 0; layer < texture->targets.layerTargets.size(); ++layer)
                EXPECT_EQ(texture->targets.layerTargets[layer],
                          (Platform::Gpu::TargetImage{made, std::int32_t(layer)}));
            EXPECT_EQ(texture->targets.depthTarget.texture != nullptr, test.depthTarget);
            EXPECT_EQ(made->GetLayerViewCount(), test.layerViews);
            EXPECT_EQ(made->IsImageUnit(), test.imageUnit);
            EXPECT_EQ(made->HasMipGeneration(), test.mipGeneration);
            EXPECT_EQ(texture->targets.window, nullptr);
            // Every target a texture got can be drawn into.
            Platform::Gpu::ContextLock lock(renderer->GetDevice());
            auto& framebuffers = renderer->GetFramebufferCache();
            // Gathers the layer targets and the single colour target so that one loop can try them
            // all. The images point at the texture and are used before its release.
            std::vector<Platform::Gpu::TargetImage> colours = texture->targets.layerTargets;
            if (texture->targets.renderTarget.texture)
                colours.push_back(texture->targets.renderTarget);
            // One colour image and no depth. A result of 0 would mean that no framebuffer could be
            // made of it.
            for (const auto& image : colours)
                EXPECT_NE(framebuffers.Get(&image, 1, {}), 0u);
            const auto depth = texture->targets.depthTarget;
            // The reverse, depth without any colour. Textures with no depth target pass without a
            // call.
            EXPECT_TRUE(!depth.texture || framebuffers.Get(nullptr, 0, depth) != 0u);
            renderer->ReleaseTexture(texture);
            // A framebuffer left in the cache would still refer to the deleted texture, and a new
            // texture given the same name could then be matched with it.
            EXPECT_EQ(framebuffers.GetCount(), 0u) << "its framebuffers went with it";
        }
    }
}

// Initial data is level 0: of the one layer, of each layer of a single-level array, of each slice of a volume.
TEST(GxD3D11ResourcesTests, InitialDataFillsLevelZeroWhereTheDescriptionTakesIt)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    // Three images of 4 by 4 texels at 4 bytes, 64 bytes each. The 192 bytes are all different,
    // since multiplying by 7 does not repeat within 256, so a swapped layer or slice shows.
    std::vector<std::uint8_t> data(4 * 4 * 4 * 3);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7 + 3);
    struct Case
    {
        const char* what;
        TextureDescription description;
        std::uint32_t images; // filled from the data
    };
    auto with = [](TextureDescription d, auto change) {
        change(d);
        return d;
    };
    // The images lie one after another with no padding, so image 2 of the array or the volume
    // starts at byte 128. The case with a mip chain supplies level 0 only.
    const Case cases[] = {
        {"2D", Describe(TextureKind2D, TextureShaderReadable, TextureFormat::Rgba8, 4, 4), 1},
        {"2D with a chain",
         with(Describe(TextureKind2D, TextureShaderReadable | TextureMipMapped, TextureFormat::Rgba8, 4, 4),
              [](auto& d) { d.mipLevels = 0; }),
         1},
        {"array", Describe(TextureKind2DArray, TextureShaderReadable, TextureFormat::Rgba8, 4, 4, 3), 3},
        {"volume",
         with(Describe(TextureKind3D, TextureShaderReadable, TextureFormat::Rgba8, 4, 4), [](auto& d) { d.depth = 3; }),
         3},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Texture* texture = renderer->CreateTexture(test.description, data.data());
        ASSERT_NE(texture, nullptr);
        for (std::uint32_t image = 0; image < test.images; ++image)
        {
            std::vector<std::uint8_t> read(64);
            // Reads level 0; the image number selects the layer of an array or the slice of a
            // volume.
            ASSERT_EQ(Platform::Gpu::ReadTextureImage(*texture->texture, 0, image, 0, 0, 4, 4, read.data()),
                      Platform::Gpu::Success);
            EXPECT_TRUE(std::equal(read.begin(), read.end(), data.begin() + std::ptrdiff_t(image * 64))) << image;
        }
        renderer->ReleaseTexture(texture);
    }
    // Data the description does not take is left alone: the texture is made all the same.
    for (const auto& description :
         {Describe(TextureKindCubeArray, TextureShaderReadable, TextureFormat::Rgba8, 4, 4, 1),
          with(Describe(TextureKind2DArray, TextureShaderReadable | TextureMipMapped, TextureFormat::Rgba8, 4, 4, 3),
               [](auto& d) { d.mipLevels = 3; })})
    {
        // The data must not even be read here: a cube's level 0 would need 6 * 64 = 384 bytes and
        // the array only has 192.
        Texture* texture = renderer->CreateTexture(description, data.data());
        EXPECT_NE(texture, nullptr);
        renderer->ReleaseTexture(texture);
    }
}

TEST(GxD3D11ResourcesTests, ReadTextureCopiesTheAreaAndRefusesWhatItCannotReadWithoutALogLine)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    std::vector<std::uint32_t> data(16);
    // Each texel encodes its place: the low hex digit is the column and the next one the row.
    // Index 9 is column 1, row 2, and holds 0xFF000021.
    for (std::uint32_t i = 0; i < 16; ++i)
        data[i] = 0xFF000000u | (i % 4 + 16 * (i / 4));
    Texture* texture = renderer->CreateTexture(
        Describe(TextureKind2D, TextureCpuReadable, TextureFormat::Bgra8Srgb, 4, 4), data.data());
    ASSERT_NE(texture, nullptr);
    // Started after the source texture is made, so that it covers the reads and the three further
    // creations below.
    LogRecorder log;
    std::vector<std::uint32_t> area(4, 0xDEADBEEF);
    // Column 1, row 2, two by two. The rows arrive packed together, so the four words are texels 1
    // and 2 of row 2 and then of row 3.
    ASSERT_TRUE(renderer->ReadTexture(texture, area.data(), 1, 2, 2, 2));
    EXPECT_EQ(area, (std::vector<std::uint32_t>{0xFF000021, 0xFF000022, 0xFF000031, 0xFF000032}));

    Texture* multisampled = renderer->CreateTexture(
        [] {
            auto d = Describe(TextureKind2D, TextureTarget, TextureFormat::Rgba8, 4, 4);
            d.sampleCount = 4;
            return d;
        }(),
        nullptr);
    Texture* packed =
        renderer->CreateTexture(Describe(TextureKind2D, TextureTarget, TextureFormat::R16F, 4, 4), nullptr);
    // Declared before the texture that refers to it, and it stays alive until that texture has
    // been released at the end.
    Core::Windows::GxWindow window(renderer->GetAdapter(), false);
    Texture* windowTarget = renderer->CreateWindowColorTarget(&window);
    ASSERT_TRUE(multisampled && packed && windowTarget);
    struct Case
    {
        const char* what;
        Texture* texture;
        std::uint32_t x, y, width, rows;
    };
    // The wrapping case has 0xFFFFFFFF + 2 = 1 in 32 bits, which a check on the plain sum would
    // accept as inside a width of 4. The rows that name other textures ask for a valid area, so
    // that the refusal comes from the texture.
    const Case cases[] = {
        {"past the right edge", texture, 3, 0, 2, 1},
        {"past the bottom", texture, 0, 1, 4, 4},
        {"a column beyond", texture, 4, 0, 1, 1},
        {"a wrapping column", texture, 0xFFFFFFFFu, 0, 2, 1},
        {"a multisampled texture", multisampled, 0, 0, 1, 1},
        {"a format without texel size", packed, 0, 0, 1, 1},
        {"a window target", windowTarget, 0, 0, 1, 1},
        {"no texture", nullptr, 0, 0, 1, 1},
    };
    for (const Case& test : cases)
    {
        // Sixteen words hold the largest request in the table, 4 by 4, so a read that wrongly went
        // through would show as changed words, not as an overrun.
        std::vector<std::uint32_t> untouched(16, 0xDEADBEEF);
        EXPECT_FALSE(renderer->ReadTexture(test.texture, untouched.data(), test.x, test.y, test.width, test.rows))
            << test.what;
        EXPECT_EQ(untouched, std::vector<std::uint32_t>(16, 0xDEADBEEF)) << test.what;
    }
    // A null destination is refused as well, though the area and the texture are valid.
    EXPECT_FALSE(renderer->ReadTexture(texture, nullptr, 0, 0, 1, 1));
    EXPECT_TRUE(log.Lines().empty()) << "refusals are no device failures";
    // Still true, so the adapter has not spent its one report on a refusal and a later device
    // failure would be logged.
    EXPECT_TRUE(renderer->GetAdapter()->IsErrorReportPending());
    for (Texture* made : {texture, multisampled, packed, windowTarget})
        renderer->ReleaseTexture(made);
}

TEST(GxD3D11ResourcesTests, WindowTargetsAreRecordsOfTheirWindowOnly)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Core::Windows::GxWindow window(renderer->GetAdapter(), true);
    Texture* colour = renderer->CreateWindowColorTarget(&window);
    Texture* depth = renderer->CreateWindowDepthTarget(&window);
    ASSERT_TRUE(colour && depth);
    for (Texture* target : {colour, depth})
    {
        // The record points at the window it was made for and has no texture of its own. Code that
        // handles textures must look at this pointer before it uses the texture.
        EXPECT_EQ(target->targets.window, &window);
        EXPECT_EQ(target->texture, nullptr);
        EXPECT_EQ(target->kind, 0u);
        EXPECT_EQ(target->format, TextureFormat(0));
        // Size, kind and format stay 0 because the record describes no image; they must not be
        // taken for the window's size.
        EXPECT_EQ(target->width, 0u);
        EXPECT_EQ(target->height, 0u);
        // One reference from creation, so the single release below ends the record.
        EXPECT_EQ(target->references.load(), 1);
        renderer->ReleaseTexture(target);
    }
    EXPECT_EQ(renderer->CreateWindowColorTarget(nullptr), nullptr);
    EXPECT_EQ(renderer->CreateWindowDepthTarget(nullptr), nullptr);
}

// What execution bound is forgotten when it goes: a later resource may come back at the same address (or OpenGL
// hand out the same name), and must be bound then rather than skipped.
TEST(GxD3D11ResourcesTests, AReleasedBoundResourceIsForgottenSoWhatComesNextIsBound)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Platform::Gpu::Device& device = renderer->GetDevice();
    ExecutionCache& cache = renderer->GetExecutionCache();
    const auto description = Describe(TextureKind2D, TextureShaderReadable | TextureTarget, TextureFormat::Rgba8, 4, 4);
    // Reads the texture name bound to a given unit without changing the active unit. The initial
    // -1 keeps an unanswered query from looking like 0, which means nothing is bound.
    auto boundAt = [&device](GLuint unit) {
        Platform::Gpu::ContextLock lock(device);
        GLint name = -1;
        glGetIntegeri_v(GL_TEXTURE_BINDING_2D, unit, &name);
        return GLuint(name);
    };

    Texture* first = renderer->CreateTexture(description, nullptr);
    ASSERT_NE(first, nullptr);
    // Bound in two slots on purpose: forgetting a texture has to clear each slot that holds it,
    // not stop at the first.
    renderer->SetPixelShaderTexture(3, first);
    renderer->SetPixelShaderTexture(13, first);
    EXPECT_EQ(boundAt(3), first->texture->GetName());
    {
        Platform::Gpu::ContextLock lock(device);
        // Puts a framebuffer in the cache, so that the release has something to remove there too.
        ASSERT_NE(renderer->GetFramebufferCache().Get(&first->targets.renderTarget, 1, {}), 0u);
    }
    renderer->ReleaseTexture(first);
    // The released pointer may be compared with a later one at the same address, so the slot has
    // to be null rather than merely out of date.
    EXPECT_EQ(cache.pixelShaderTextures[3], nullptr);
    EXPECT_EQ(cache.pixelShaderTextures[13], nullptr);
    EXPECT_EQ(renderer->GetFramebufferCache().GetCount(), 0u);

    Texture* second = renderer->CreateTexture(description, nullptr);
    ASSERT_NE(second, nullptr);
    // The second texture may have the first one's address or name. If slot 3 still remembered the
    // first, this call could be skipped as already bound and the unit would stay without a
    // texture.
    renderer->SetPixelShaderTexture(3, second);
    EXPECT_EQ(boundAt(3), second->texture->GetName());
    EXPECT_EQ(cache.pixelShaderTextures[3], second);
    // The slot number is checked before it is used as an index, so slot 3 keeps its texture.
    renderer->SetPixelShaderTexture(99, second); // no such slot: nothing
    // Null is a real binding that clears the unit, not a request to leave it as it is.
    renderer->SetPixelShaderTexture(3, nullptr);
    EXPECT_EQ(boundAt(3), 0u);
    renderer->ReleaseTexture(second);

    // The same for the buffers and the material execution binds.
    VertexFormat format = PositionsAndColours();
    VertexBuffer* vertices = renderer->CreateVertexBuffer({56, &format, UsageStatic}, nullptr);
    IndexBuffer* indices = renderer->CreateIndexBuffer({12, IndexKind16, UsageStatic}, nullptr);
    MaterialHandle material = renderer->CreateMaterial({});
    ASSERT_TRUE(vertices && indices && material);
    // The cache is filled by hand, which saves recording and executing a draw. Slots 0 and 2 leave
    // an empty one between them, so clearing must not stop at the first null or the first match.
    cache.vertexBuffers[0] = cache.vertexBuffers[2] = vertices;
    cache.indexBuffer = indices;
    cache.material = material.material;
    renderer->ReleaseVertexBuffer(vertices);
    renderer->ReleaseIndexBuffer(indices);
    renderer->ReleaseMaterial(material);
    // Each slot is checked, including those that were empty to begin with.
    for (const VertexBuffer* bound : cache.vertexBuffers)
        EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(cache.indexBuffer, nullptr);
    EXPECT_EQ(cache.material, nullptr);
}

// Descriptions the device cannot make give null with nothing made, no OpenGL error (the test device fails the
// test on one), no log line and the adapter still healthy.
TEST(GxD3D11ResourcesTests, BadTextureDescriptionsGiveNullAndLeaveNothingBehind)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    const auto& limits = renderer->GetDevice().GetCapabilities();
    auto with = [](TextureDescription d, auto change) {
        change(d);
        return d;
    };
    // Valid as it stands, so that each refusal below comes from what its row changes.
    const auto plain = Describe(TextureKind2D, TextureShaderReadable, TextureFormat::Rgba8, 8, 8);
    struct Case
    {
        const char* what;
        TextureDescription description;
        bool withData;
    };
    // The overflow case multiplies 2^31 by 2^31 texels by 4 bytes, which is 2^64 and wraps to 0 in
    // 64 bits, so a size check done after the multiplication would pass it. The chain of an 8 by 8
    // texture has four levels, 8, 4, 2 and 1, so nine are too many. Rows marked true also pass
    // data, which their format or sample count cannot take.
    const Case cases[] = {
        {"format 0", with(plain, [](auto& d) { d.format = TextureFormat(0); }), false},
        {"format 15", with(plain, [](auto& d) { d.format = TextureFormat(15); }), false},
        {"kind 3", with(plain, [](auto& d) { d.kind = 3; }), false},
        {"kind 5", with(plain, [](auto& d) { d.kind = 5; }), false},
        {"width 0", with(plain, [](auto& d) { d.width = 0; }), false},
        {"height 0", with(plain, [](auto& d) { d.height = 0; }), false},
        {"0 layers", with(plain, [](auto& d) { d.layers = 0; }), false},
        {"0 samples", with(plain, [](auto& d) { d.sampleCount = 0; }), false},
        {"past the size limit", with(plain, [&](auto& d) { d.height = limits.maxTextureSize + 1; }), false},
        {"sizes whose bytes overflow", with(plain, [](auto& d) { d.width = d.height = 0x80000000u; }), true},
        {"levels past the chain", with(plain, [](auto& d) { d.mipLevels = 9; }), false},
        {"data for depth and stencil", with(plain, [](auto& d) { d.format = TextureFormat::Depth32FStencil8; }), true},
        {"data for R16F", with(plain, [](auto& d) { d.format = TextureFormat::R16F; }), true},
        {"data for packed floats", with(plain, [](auto& d) { d.format = TextureFormat::R11G11B10F; }), true},
        {"data for a multisampled texture", with(plain, [](auto& d) { d.sampleCount = 4; }), true},
        {"layers past the limit",
         with(plain,
              [&](auto& d) {
                  // The kind has to change too, so that it is the layer limit that is tested and
                  // not layers on a plain 2D texture.
                  d.kind = TextureKind2DArray;
                  d.layers = limits.maxArrayLayers + 1;
              }),
         false},
    };
    LogRecorder log;
    // Sixteen bytes for each of the 8 by 8 texels, more than the 256 bytes the plain description
    // would read.
    const std::vector<std::uint8_t> data(8 * 8 * 16);
    for (const Case& test : cases)
        EXPECT_EQ(renderer->CreateTexture(test.description, test.withData ? data.data() : nullptr), nullptr)
            << test.what;
    EXPECT_TRUE(log.Lines().empty());
    // With the empty log this shows the descriptions were refused before the device could fail on
    // them.
    EXPECT_TRUE(renderer->GetAdapter()->IsErrorReportPending());
    Platform::Gpu::ContextLock lock(renderer->GetDevice());
    // Success here means that no OpenGL error was left behind for a later call to pick up.
    EXPECT_EQ(renderer->GetDevice().TakeError(), Platform::Gpu::Success);
    EXPECT_EQ(renderer->GetDevice().GetPendingWorkCount(), 0u);
}

TEST(GxD3D11ResourcesTests, ClearEntryOffsetsZeroesTheThirdWordOfTheCountedEntriesOnly)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    // None, some, exactly all sixteen, and more than there are: a count of 40 has to stop at the
    // sixteenth entry instead of writing past the array.
    for (std::uint32_t count : {0u, 3u, 16u, 40u})
    {
        EntryOffsets offsets;
        // A value other than 0 in each word, so that both a missed word and one cleared by mistake
        // are visible.
        for (auto& entry : offsets.entries)
            entry[0] = entry[1] = entry[2] = 7;
        offsets.count = count;
        renderer->ClearEntryOffsets(offsets);
        for (std::uint32_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ(offsets.entries[i][0], 7u);
            EXPECT_EQ(offsets.entries[i][1], 7u);
            // With a count of 3, entries 0 to 2 lose their third word and entries 3 to 15 keep the
            // 7.
            EXPECT_EQ(offsets.entries[i][2], i < count ? 0u : 7u) << count << " entries, entry " << i;
        }
        // The count is left as given, even 40; clearing limits its own loop and does not correct
        // the caller's number.
        EXPECT_EQ(offsets.count, count);
    }
}
