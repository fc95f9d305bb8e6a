// The programs of the shared render resources on OpenGL: their interfaces as the drawing code fills them, and
// what the programs written in full draw, probed pixel by pixel.

#include "UI/Gx/RenderResources.h"

#include "Core/EmbeddedFiles.h"
#include "UI/Gx/D3D11Resources.h"

#include "RendererTest.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace UI::Gx;

// Width and height of the targets. At computes its row offsets from this value, so it fits only
// textures of this width.
constexpr int Size = 64;
// Passed as both view and projection, it lets a test give its vertices directly in clip
// coordinates.
const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The unit square onto the whole target.
const float UnitToClip[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

struct Rgba
{
    int r, g, b, a;
};

// Compares channel by channel with a little room for rounding: 0.5 of full scale is 127.5, which
// may be stored as 127 or 128. Used as the predicate of EXPECT_PRED2.
bool Near(Rgba pixel, Rgba expected)
{
    constexpr int tolerance = 3;
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance && std::abs(pixel.a - expected.a) <= tolerance;
}

// Lets the checks print the pixel they found when they fail.
std::ostream& operator<<(std::ostream& stream, const Rgba& p)
{
    return stream << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// One renderer and one set of shared resources for the suite (the resources build the noise volume).
class GxRenderProgramsTests : public testing::Test
{
protected:
    // Runs once before the first test. Without a device it leaves both pointers null, and SetUp
    // then skips each test.
    static void SetUpTestSuite()
    {
        if (!TestSupport::GetGpuTestDevice())
            return;
        previousTable = Core::EmbeddedFiles::GetTable();
        // The built-in table goes in before the renderer and the resources are made; the table
        // found here is kept so that the teardown can put it back.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        // Held as plain pointers, not smart ones, so that TearDownTestSuite decides when and in
        // which order they are destroyed, and not the end of the program.
        renderer = TestSupport::CreateTestRenderer().release();
        if (renderer)
            resources = RenderResources::Create(renderer).release();
    }
    static void TearDownTestSuite()
    {
        // The resources were created from the renderer, so they go first.
        delete resources;
        delete renderer;
        resources = nullptr;
        renderer = nullptr;
        Core::EmbeddedFiles::SetTable(previousTable);
    }
    // Keeps two cases apart: a machine without a device skips the test, while a device on which
    // the renderer or the resources could not be made is a failure.
    void SetUp() override
    {
        if (!TestSupport::GetGpuTestDevice())
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        ASSERT_TRUE(renderer && resources) << "the renderer or the shared resources could not be made";
    }
    // Releases what the test created, also when an assertion ended it early. After a skip both
    // lists are empty, so the null renderer is not touched.
    void TearDown() override
    {
        for (Texture* texture : textures)
            renderer->ReleaseTexture(texture);
        for (VertexBuffer* buffer : buffers)
            renderer->ReleaseVertexBuffer(buffer);
    }

    // Creates a texture and notes it for release in TearDown. A failure is reported here but does
    // not stop the test, and the result is then null, so the callers assert on it before use.
    Texture* MakeTexture(TextureFormat format, std::uint32_t flags, const void* data = nullptr,
                         std::uint32_t width = Size, std::uint32_t height = Size)
    {
        TextureDescription description;
        description.format = format;
        description.flags = flags;
        description.width = width;
        description.height = height;
        Texture* texture = renderer->CreateTexture(description, data);
        EXPECT_NE(texture, nullptr);
        if (texture)
            textures.push_back(texture);
        return texture;
    }
    // Readable by shaders as well as drawable, so that a result can also serve as the source of a
    // later draw.
    Texture* Target(TextureFormat format = TextureFormat::Rgba8)
    {
        return MakeTexture(format, TextureShaderReadable | TextureTarget);
    }
    // The size is passed in bytes, four for each float. A null result is neither reported nor
    // noted for release; callers have to check it.
    VertexBuffer* Vertices(const std::vector<float>& data, const VertexFormat& format)
    {
        VertexBuffer* buffer =
            renderer->CreateVertexBuffer({std::uint32_t(data.size() * 4), &format, UsageStatic}, data.data());
        if (buffer)
            buffers.push_back(buffer);
        return buffer;
    }
    // Everything but the first colour texture keeps its default, so the target is cleared to
    // opaque black when the commands run. A test can thus reuse one target for several cases.
    static OutputDescription Output(Texture* target)
    {
        OutputDescription output;
        output.colors[0].texture = target;
        return output;
    }
    // Records one pass and commits it. The encoder lives in an inner scope because it has to end
    // before its buffer is committed.
    static void Run(const OutputDescription& output, const std::function<void(RenderCommandEncoder&)>& record)
    {
        CommandBuffer* buffer = renderer->AcquireCommandBuffer();
        {
            RenderCommandEncoder encoder(buffer, output);
            // Identity matrices are the starting point. The callback may set others before its
            // first draw, which changes the still empty list in place.
            encoder.SetViewProjection(Identity, Identity);
            record(encoder);
        }
        buffer->Commit();
    }
    // A fragment (or vertex) parameter block with the bytes given.
    static ParameterBlock Block(RenderCommandEncoder& encoder, const void* data, std::uint32_t size)
    {
        // The size must lie between 1 and the size of a vertex-data block: outside that range the
        // block comes back without data, and the copy below would write through null.
        ParameterBlock block = encoder.AllocateParameterBlock(size);
        // The block exposes its memory as const; the cast is for filling it once, before a draw
        // uses it.
        std::memcpy(const_cast<void*>(block.data), data, size);
        return block;
    }
    // Reads the whole texture into rows without padding. The texel size must match the format: the
    // default of 4 fits Rgba8, R32F and R32U, while the R8U marks need 1.
    static std::vector<std::uint8_t> Read(Texture* texture, std::uint32_t bytesPerTexel = 4)
    {
        std::vector<std::uint8_t> pixels(std::size_t(texture->width) * texture->height * bytesPerTexel);
        EXPECT_TRUE(renderer->ReadTexture(texture, pixels.data(), 0, 0, texture->width, texture->height));
        return pixels;
    }
    // For textures of four bytes a texel, with row 0 at the top. Pixel (48, 16) starts at byte 4 *
    // (16 * 64 + 48) = 4288.
    static Rgba At(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        const std::uint8_t* p = pixels.data() + 4 * (y * Size + x);
        return {p[0], p[1], p[2], p[3]};
    }
    // Draws the full-screen triangle with the fragment shader, the source in texture slot 5 and the parameters
    // (when given) in fragment block 1.
    void Blit(Texture* target, FragmentShader* shader, Texture* source, const void* parameters = nullptr,
              std::uint32_t size = 0)
    {
        // No vertex buffer is bound: the vertex program has to produce the three corners by
        // itself.
        Run(Output(target), [&](RenderCommandEncoder& encoder) {
            encoder.state.vertexProgram = resources->programs.ScreenspaceVS;
            encoder.state.fragmentShader = shader;
            // Entry 0 of the encoder's texture array is the first of the slots that begin at 5.
            encoder.state.textures[0] = source;
            if (parameters)
                encoder.state.fragmentParameters[0] = Block(encoder, parameters, size);
            encoder.Draw(PrimitiveTriangleList, 3, 0);
        });
    }

    // The static members are shared by all tests of the suite. The two lists further down belong
    // to the fixture object, which is new for each test, so they start out empty.
    static inline const Core::EmbeddedFiles::Record* previousTable = nullptr;
    static inline D3D11Renderer* renderer = nullptr;
    static inline RenderResources* resources = nullptr;
    std::vector<Texture*> textures;
    std::vector<VertexBuffer*> buffers;
};

// Quadrants: red at the top left, green at the top right, blue at the bottom left, white at the bottom right.
std::vector<std::uint8_t> Quadrants()
{
    std::vector<std::uint8_t> texels(Size * Size * 4);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
        {
            // Row 0 is the top row, so bottom means the larger y.
            const bool right = x >= Size / 2, bottom = y >= Size / 2;
            std::uint8_t* t = texels.data() + 4 * (y * Size + x);
            // Red is set where right and bottom agree, top left and bottom right. Green follows
            // right and blue follows bottom, which makes the bottom right white.
            t[0] = std::uint8_t(!bottom || right ? (right && !bottom ? 0 : 255) : 0);
            t[1] = std::uint8_t(right ? 255 : 0);
            t[2] = std::uint8_t(bottom ? 255 : 0);
            t[3] = 255;
        }
    return texels;
}

TEST_F(GxRenderProgramsTests, UniformBlocksSitAtTheBindingsAndOffsetsTheDrawingCodeFills)
{
    const auto& p = resources->programs;
    // One row names a member of a uniform block, the binding its block must have and the member's
    // byte offset. The bindings match the encoder's fields as the tests below fill them:
    // vertexParameters[0] is read at 3, fragmentParameters[0] at 5 and passGlobalBlock at 7.
    struct Case
    {
        VertexProgram* vertex;
        FragmentShader* fragment;
        const char* block;
        GLint binding;
        const char* member;
        GLint offset;
    };
    // The offsets mirror what is written on the CPU side. View and projection are 64 bytes each,
    // which puts the next matrix at 128. The four members of the multi-selection block sit at 0,
    // 4, 8 and 12, in the order of the words from SetIdGridParameters: for 10 columns and id 37
    // these are 7, 3, 13 and 37. A member moved in a shader would make it read another word with
    // no error from the linker.
    const Case cases[] = {
        {p.UIColorVS, p.UIColorFS, "ViewDataConstantBuffer", 0, "view", 0},
        {p.UIColorVS, p.UIColorFS, "ViewDataConstantBuffer", 0, "projection", 64},
        {p.UIColorVS, p.UIColorFS, "InstanceConstantBuffer", 1, "model", 0},
        {p.UIColorVS, p.UIColorFS, "UIColorFSParameters", 5, "Color", 0},
        {p.UITextureVS, p.UITextureFS, "UIColorFSParameters", 5, "Color", 0},
        {p.VolumetricLightingVS, p.VolumetricBeamLightingFS, "ViewDataConstantBuffer", 0, "viewProjectionInverse", 128},
        {p.ViewportColorLineVS, p.ViewportColorLineFS, "ViewDataConstantBuffer", 0, "viewportSize", 272},
        {p.ViewportColorLineVS, p.ViewportColorLineFS, "LineVSParameters", 3, "lineWidth", 0},
        {p.ViewportColorLineVS, p.ViewportColorLineFS, "ColorFSParameters", 5, "color", 0},
        {p.ViewportColorVS, p.ViewportColorFS, "ColorFSParameters", 5, "color", 0},
        {p.LineStipplingVS, p.LineStipplingFS, "ColorFSParameters", 5, "color", 0},
        {p.ViewportSelectionVS, p.ViewportSelectionFS, "IdBufferFSParameters", 5, "Id", 0},
        {p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS, "IdBufferFSParameters", 5, "id2DX", 0},
        {p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS, "IdBufferFSParameters", 5, "id2DInsideY", 4},
        {p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS, "IdBufferFSParameters", 5, "id2DOutsideY", 8},
        {p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS, "IdBufferFSParameters", 5, "id", 12},
        {p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS, "IdBufferViewFSParameters", 7, "minView", 0},
        {p.ViewportMultiSelectionVS, p.ViewportMultiSelectionFS, "IdBufferViewFSParameters", 7, "maxView", 8},
        {p.ScreenspaceVS, p.BilinearInterpolationMADFS, "MultiplyAndAddParameters", 5, "multiply", 0},
        {p.ScreenspaceVS, p.BilinearInterpolationMADFS, "MultiplyAndAddParameters", 5, "add", 16},
        {p.ScreenspaceVS, p.BilinearScalingFS, "BilinearScalingFSParameters", 5, "Scaling", 0},
        {p.ScreenspaceVS, p.BilinearDepthInterpolationFS, "BilinearDepthInterpolationFSParameters", 5, "Scaling", 0},
    };
    // The test calls OpenGL itself from here on, so it holds the device's context for the whole
    // loop.
    Platform::Gpu::ContextLock lock(renderer->GetDevice());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.block) + "." + c.member);
        ASSERT_TRUE(c.vertex && c.fragment);
        // The interface can be queried once a program is linked, so each pair of shaders is linked
        // into a temporary program that exists for the queries alone.
        const GLuint program = glCreateProgram();
        glAttachShader(program, c.vertex->plain.shader->GetName());
        glAttachShader(program, c.fragment->entry.shader->GetName());
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        const GLuint block = glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, c.block);
        // OpenGL reports an invalid index for an unknown name and also for a block that the linked
        // program does not use, so either one fails here.
        ASSERT_NE(block, GL_INVALID_INDEX);
        const GLenum blockProperty = GL_BUFFER_BINDING;
        // Starts at -1 so that a query which writes nothing cannot pass for binding 0.
        GLint binding = -1;
        glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &blockProperty, 1, nullptr, &binding);
        EXPECT_EQ(binding, c.binding);
        // The member is looked up without its block's name in front, which in OpenGL works for
        // blocks declared without an instance name.
        const GLuint member = glGetProgramResourceIndex(program, GL_UNIFORM, c.member);
        ASSERT_NE(member, GL_INVALID_INDEX);
        const GLenum memberProperties[2] = {GL_OFFSET, GL_BLOCK_INDEX};
        GLint values[2] = {-1, -1};
        glGetProgramResourceiv(program, GL_UNIFORM, member, 2, memberProperties, 2, nullptr, values);
        EXPECT_EQ(values[0], c.offset);
        // Ties the member to the block looked up above; an equal offset in some other block would
        // not be enough.
        EXPECT_EQ(GLuint(values[1]), block);
        glDeleteProgram(program);
    }
}

TEST_F(GxRenderProgramsTests, TheBlitsSampleTheSourceTheWayTheirParametersSay)
{
    const std::vector<std::uint8_t> texels = Quadrants();
    Texture* source = MakeTexture(TextureFormat::Rgba8, TextureShaderReadable, texels.data());
    Texture* target = Target();
    ASSERT_TRUE(source && target);
    // As a scale of the texture coordinates, 0.5 takes pixel (48, 48) to about texel (24, 24),
    // still inside the red quadrant.
    const float half[2] = {0.5f, 0.5f};
    // Four factors, then four summands, matching the offsets 0 and 16 of the block. A red of 1
    // becomes 0.5 + 0.25 = 0.75, or 191; a red of 0 becomes 0.25, or 64; a green or blue of 1
    // becomes 0.5, or 128. Alpha keeps its value.
    const float mad[8] = {0.5f, 0.5f, 0.5f, 1.0f, 0.25f, 0.0f, 0.0f, 0.0f};
    const auto& p = resources->programs;
    // The four probes are the centres of the quadrants, 16 pixels from the nearest colour change,
    // so filtering between neighbouring texels cannot reach them.
    struct Case
    {
        const char* what;
        FragmentShader* shader;
        const void* parameters;
        std::uint32_t size;
        Rgba topLeft, topRight, bottomLeft, bottomRight; // at pixels (16, 16), (48, 16), (16, 48), (48, 48)
    };
    const Case cases[] = {
        {"plain",
         p.BilinearInterpolationFS,
         nullptr,
         0,
         {255, 0, 0, 255},
         {0, 255, 0, 255},
         {0, 0, 255, 255},
         {255, 255, 255, 255}},
        // Half the coordinates: the top-left quadrant over the whole target.
        {"scaled",
         p.BilinearScalingFS,
         half,
         8,
         {255, 0, 0, 255},
         {255, 0, 0, 255},
         {255, 0, 0, 255},
         {255, 0, 0, 255}},
        {"multiply and add",
         p.BilinearInterpolationMADFS,
         mad,
         32,
         {191, 0, 0, 255},
         {64, 128, 0, 255},
         {64, 0, 128, 255},
         {191, 128, 128, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The target is the same for all cases; the clear at the start of each pass removes the
        // picture of the case before.
        Blit(target, c.shader, source, c.parameters, c.size);
        const auto pixels = Read(target);
        EXPECT_PRED2(Near, At(pixels, 16, 16), c.topLeft) << At(pixels, 16, 16);
        EXPECT_PRED2(Near, At(pixels, 48, 16), c.topRight) << At(pixels, 48, 16);
        EXPECT_PRED2(Near, At(pixels, 16, 48), c.bottomLeft) << At(pixels, 16, 48);
        EXPECT_PRED2(Near, At(pixels, 48, 48), c.bottomRight) << At(pixels, 48, 48);
    }
}

TEST_F(GxRenderProgramsTests, TheDepthBlitWritesTheSampledValueAsDepth)
{
    // Depths of 0.25 on the left half and 0.75 on the right half of a float texture; drawn at half scale, the
    // whole target takes the left half's depth.
    std::vector<float> depths(Size * Size);
    // The index modulo the width is the column, so each row gets the same two halves.
    for (int i = 0; i < Size * Size; ++i)
        depths[std::size_t(i)] = (i % Size) < Size / 2 ? 0.25f : 0.75f;
    Texture* source = MakeTexture(TextureFormat::R32F, TextureShaderReadable, depths.data());
    Texture* depth = MakeTexture(TextureFormat::Depth32F, TextureShaderReadable | TextureTarget);
    Texture* copy = MakeTexture(TextureFormat::R32F, TextureShaderReadable | TextureTarget);
    ASSERT_TRUE(source && depth && copy);
    // Each pair is a scale and the depth then expected at the right-hand probe. At scale 1 column
    // 56 reads itself, 0.75; at 0.5 it reads about column 28, in the left half, 0.25.
    for (auto [scale, right] : {std::pair{1.0f, 0.75f}, std::pair{0.5f, 0.25f}})
    {
        SCOPED_TRACE(scale);
        const float scaling[2] = {scale, scale};
        OutputDescription output;
        // Only a depth texture is attached: the pass has no colour target, and what it writes is
        // the depth from the fragment shader.
        output.depth.texture = depth;
        Run(output, [&](RenderCommandEncoder& encoder) {
            encoder.state.vertexProgram = resources->programs.ScreenspaceVS;
            encoder.state.fragmentShader = resources->programs.BilinearDepthInterpolationFS;
            encoder.state.textures[0] = source;
            encoder.state.fragmentParameters[0] = Block(encoder, scaling, 8);
            // Accepts the shader's depth whatever the cleared texture holds, so the result does
            // not depend on a comparison.
            encoder.state.depthComparison = DepthAlways;
            // Depth writing is off in a fresh state; without this line the texture would keep its
            // clear value of 1.
            encoder.state.depthWrite = 1;
            encoder.Draw(PrimitiveTriangleList, 3, 0);
        });
        // The depth, copied into a float colour texture by the plain blit, read back.
        Blit(copy, resources->programs.BilinearInterpolationFS, depth);
        const auto pixels = Read(copy);
        float left = 0, at = 0;
        // Each texel is one float of four bytes. The probes are columns 8 and 56 of row 32, well
        // inside the two halves; the left one expects 0.25 at both scales.
        std::memcpy(&left, pixels.data() + 4 * (32 * Size + 8), 4);
        std::memcpy(&at, pixels.data() + 4 * (32 * Size + 56), 4);
        EXPECT_NEAR(left, 0.25f, 1e-4);
        EXPECT_NEAR(at, right, 1e-4);
    }
}

TEST_F(GxRenderProgramsTests, TexturedPrimitivesMultiplyTheColourAndDropTransparentTexels)
{
    // Top row: red, then white with alpha 0; bottom row: green, blue.
    const std::uint8_t texels[16] = {255, 0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 0, 255, 255};
    // Spread over 64 pixels, the two columns and rows have their texel centres at pixels 16 and
    // 48. The probes below lie closer to the corners, away from the middle, where neighbouring
    // texels could blend.
    Texture* image = MakeTexture(TextureFormat::Rgba8, TextureShaderReadable, texels, 2, 2);
    Texture* target = Target();
    ASSERT_TRUE(image && target && resources->quadXY);
    // Only green is halved, so the green texel comes out as 128 while red and blue pass through
    // unchanged.
    const float colour[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    Run(Output(target), [&](RenderCommandEncoder& encoder) {
        // Replaces the identity projection that Run sets: the quad spans 0 to 1, and 2 * x - 1
        // stretches it over the whole target.
        encoder.SetViewProjection(Identity, UnitToClip);
        encoder.state.vertexProgram = resources->programs.UITextureVS;
        encoder.state.fragmentShader = resources->programs.UITextureFS;
        encoder.state.vertexBuffers[0] = resources->quadXY;
        encoder.state.textures[0] = image;
        encoder.state.fragmentParameters[0] = Block(encoder, colour, 16);
        encoder.Draw(PrimitiveTriangleStrip, 4, 0);
    });
    const auto pixels = Read(target);
    // The quad's v runs opposite to y: the image's first row is on top. The transparent texel leaves the clear
    // colour (opaque black) where it would have written (1, 0.5, 1, 0).
    EXPECT_PRED2(Near, At(pixels, 3, 3), (Rgba{255, 0, 0, 255})) << At(pixels, 3, 3);
    // Black is the clear colour showing through. Had the texel been written, this pixel would be
    // (255, 128, 255, 0).
    EXPECT_PRED2(Near, At(pixels, 60, 3), (Rgba{0, 0, 0, 255})) << At(pixels, 60, 3);
    EXPECT_PRED2(Near, At(pixels, 3, 60), (Rgba{0, 128, 0, 255})) << At(pixels, 3, 60);
    EXPECT_PRED2(Near, At(pixels, 60, 60), (Rgba{0, 0, 255, 255})) << At(pixels, 60, 60);
}

// A draw of the unit quad in one colour into the top-right quadrant (identity matrices), on the calling thread,
// under the render lock.
void DrawQuadrant(RenderResources& resources, Texture* target, const float colour[4])
{
    // Declared first and so released last: the lock covers the acquiring of the buffer, the
    // recording and the commit.
    RenderLock lock(resources);
    CommandBuffer* buffer = resources.renderer->AcquireCommandBuffer();
    {
        OutputDescription output;
        output.colors[0].texture = target;
        RenderCommandEncoder encoder(buffer, output);
        // With the identity, the quad from 0 to 1 in clip space covers columns 32 to 63 and rows 0
        // to 31. The caller therefore probes (48, 16) for the colour and (16, 48) for the
        // background.
        encoder.SetViewProjection(Identity, Identity);
        encoder.state.vertexProgram = resources.programs.UIColorVS;
        encoder.state.fragmentShader = resources.programs.UIColorFS;
        encoder.state.vertexBuffers[0] = resources.quadXY;
        ParameterBlock block = encoder.AllocateParameterBlock(16);
        std::memcpy(const_cast<void*>(block.data), colour, 16);
        encoder.state.fragmentParameters[0] = block;
        encoder.Draw(PrimitiveTriangleStrip, 4, 0);
    }
    buffer->Commit();
}

TEST_F(GxRenderProgramsTests, AFrameDrawsUnderTheLockOnOneThreadThenOnAnother)
{
    Texture* target = Target();
    ASSERT_TRUE(target);
    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    // The second colour differs from the first, so finding blue in the second round proves that
    // the second thread's frame arrived and green was not left over.
    for (const float* colour : {green, blue})
    {
        std::thread painter([&] { DrawQuadrant(*resources, target, colour); });
        // The painter has finished before the read below, so the two never compete for the lock;
        // what is tried here is handing the work over from one thread to another.
        painter.join();
        std::vector<std::uint8_t> pixels;
        {
            // The main thread takes the same lock for reading back, in a scope of its own so that
            // the next painter can get it.
            RenderLock lock(*resources);
            pixels = Read(target);
        }
        const Rgba expected{0, colour[1] > 0 ? 255 : 0, colour[2] > 0 ? 255 : 0, 255};
        EXPECT_PRED2(Near, At(pixels, 48, 16), expected) << At(pixels, 48, 16);
        EXPECT_PRED2(Near, At(pixels, 16, 48), (Rgba{0, 0, 0, 255})) << At(pixels, 16, 48);
    }
    // The lock nests on its holder's thread, and a holder keeps other threads out.
    RenderLock outer(*resources);
    // Succeeds although this thread already holds the lock. The Unlock after it gives back just
    // this inner hold, and the outer one goes on.
    EXPECT_TRUE(resources->TryLock());
    resources->Unlock();
    // Starts as true, so the check at the end passes only if the other thread really tried and was
    // refused.
    bool taken = true;
    std::thread other([&] {
        taken = resources->TryLock();
        // Should the attempt succeed after all, the thread gives the lock back before it ends, so
        // a failure here does not block whatever comes next.
        if (taken)
            resources->Unlock();
    });
    other.join();
    EXPECT_FALSE(taken);
}

// The vertex of a wide line: two positions of three floats, the first at byte 0 and the second at
// byte 12, 24 bytes together. The first is the vertex's own end of the segment and the second the
// opposite end.
VertexFormat LineFormat()
{
    VertexFormat format;
    format.attributeCounts[0] = 2;
    format.attributes[0][0] = {0, 3, 0, 0};
    format.attributes[0][1] = {0, 3, 1, 12};
    format.strides[0] = 24;
    // Comes after the last change to the fields, so that the hash describes the finished format.
    format.UpdateHash();
    return format;
}

TEST_F(GxRenderProgramsTests, WideLinesAreBandsOfTheLineWidthInPixels)
{
    Texture* target = Target();
    ASSERT_TRUE(target);
    const VertexFormat format = LineFormat();
    // The ends are given in clip coordinates. The reversed case is the horizontal one with its
    // ends swapped and must give the same band.
    struct Case
    {
        const char* what;
        float ax, ay, bx, by;
        bool horizontal;
    };
    // Through the middle of the target (the boundary between pixel rows or columns 31 and 32).
    for (const Case& c :
         {Case{"horizontal", -0.5f, 0.0f, 0.5f, 0.0f, true}, Case{"vertical", 0.0f, 0.5f, 0.0f, -0.5f, false},
          Case{"reversed", 0.5f, 0.0f, -0.5f, 0.0f, true}})
    {
        SCOPED_TRACE(c.what);
        // A segment as a wide-line buffer writes it: (a, b), (b, a), (b, a), (b, a), (a, b), (a, b).
        const std::vector<float> a = {c.ax, c.ay, 0, c.bx, c.by, 0}, b = {c.bx, c.by, 0, c.ax, c.ay, 0};
        // Six vertices of six floats each: the two triangles that make up the band.
        std::vector<float> vertices;
        for (const auto* v : {&a, &b, &b, &b, &a, &a})
            vertices.insert(vertices.end(), v->begin(), v->end());
        VertexBuffer* line = Vertices(vertices, format);
        ASSERT_TRUE(line);
        const float width = 8.0f;
        const float white[4] = {1, 1, 1, 1};
        Run(Output(target), [&](RenderCommandEncoder& encoder) {
            encoder.state.vertexProgram = resources->programs.ViewportColorLineVS;
            encoder.state.fragmentShader = resources->programs.ViewportColorLineFS;
            encoder.state.vertexBuffers[0] = line;
            // The width travels in the first vertex block, which the line program reads at binding
            // 3.
            encoder.state.vertexParameters[0] = Block(encoder, &width, 4);
            encoder.state.fragmentParameters[0] = Block(encoder, white, 16);
            encoder.Draw(PrimitiveTriangleList, 6, 0);
        });
        const auto pixels = Read(target);
        // Across the line at its middle: 8 pixels drawn, from 28 to 35.
        int first = -1, last = -1;
        // Walks along the middle of the target at right angles to the line, through the rows for a
        // horizontal line and through the columns for a vertical one, and notes the first and last
        // lit pixel.
        for (int n = 0; n < Size; ++n)
            if (At(pixels, c.horizontal ? 32 : n, c.horizontal ? n : 32).r > 128)
            {
                if (first < 0)
                    first = n;
                last = n;
            }
        // A width of 8 around the boundary at 32 reaches from 28 up to 36, so 28 and 35 are the
        // outermost lit pixels.
        EXPECT_EQ(first, 28);
        EXPECT_EQ(last, 35);
        // Along the line: from a quarter to three quarters of the target.
        const Rgba end = At(pixels, c.horizontal ? 17 : 30, c.horizontal ? 30 : 17);
        // Clip coordinates -0.5 and 0.5 are the pixel boundaries 16 and 48. Pixel 17 is thus just
        // inside the line and 14 outside it, both taken at 30, within the band's width.
        const Rgba beyond = At(pixels, c.horizontal ? 14 : 30, c.horizontal ? 30 : 14);
        EXPECT_GT(end.r, 128) << end;
        EXPECT_LT(beyond.r, 128) << beyond;
    }
}

TEST_F(GxRenderProgramsTests, StippledLinesAreDashesOf15Pixels)
{
    Texture* target = Target();
    ASSERT_TRUE(target);
    VertexFormat format;
    format.attributeCounts[0] = 1;
    format.attributes[0][0] = {0, 3, 0, 0};
    format.strides[0] = 12;
    format.UpdateHash();
    // Along the centres of row 16, across the whole target.
    const float y = 1.0f - 16.5f / 32.0f;
    // The centre of row 16 lies 16.5 pixels below the top edge, which is 1 - 16.5 / 32 = 0.484375
    // in clip space. On a centre the line falls clearly into one row and does not waver between
    // two.
    VertexBuffer* line = Vertices({-1.0f, y, 0.0f, 1.0f, y, 0.0f}, format);
    ASSERT_TRUE(line);
    const float white[4] = {1, 1, 1, 1};
    Run(Output(target), [&](RenderCommandEncoder& encoder) {
        encoder.state.vertexProgram = resources->programs.LineStipplingVS;
        encoder.state.fragmentShader = resources->programs.LineStipplingFS;
        encoder.state.vertexBuffers[0] = line;
        encoder.state.fragmentParameters[0] = Block(encoder, white, 16);
        encoder.Draw(PrimitiveLineList, 2, 0);
    });
    const auto pixels = Read(target);
    std::vector<int> runs; // lengths of the drawn and the empty runs in turn, from the first change on
    // The state of the first pixel opens the first run, so the loop records a run only where drawn
    // and empty really change.
    bool drawn = At(pixels, 0, 16).r > 128;
    int length = 0, drawnPixels = 0;
    for (int x = 0; x < Size; ++x)
    {
        const bool here = At(pixels, x, 16).r > 128;
        drawnPixels += here;
        // A run is stored when the next one begins. The run that reaches the right edge is
        // therefore never stored, and its length does not count below.
        if (here != drawn)
        {
            runs.push_back(length);
            length = 0;
            drawn = here;
        }
        ++length;
    }
    // Leave out the cut runs at both ends.
    ASSERT_GE(runs.size(), 5u);
    // Starts at 1 because the first run may be cut by the left edge. A period of 15 pixels is 7.5
    // drawn and 7.5 empty, so whole-pixel runs of 7 or 8 are expected.
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_NEAR(runs[i], 7.5, 1.0) << "run " << i;
    // About half the row is drawn; the room of 4 pixels is for the cut runs at the two ends, which
    // need not balance.
    EXPECT_NEAR(drawnPixels, Size / 2, 4);
}

TEST_F(GxRenderProgramsTests, PickProgramsWriteTheIdAndTheRectangleMarks)
{
    Texture* ids = Target(TextureFormat::R32U);
    // One byte for each id and kind of mark, 256 ids to a row. Rows 0 to 255 are for "inside" and
    // rows 256 to 511 for "outside", so one id owns two texels that lie 256 rows apart.
    Texture* marks = MakeTexture(TextureFormat::R8U, TextureUnorderedAccess | TextureShaderReadable, nullptr, 256, 512);
    ASSERT_TRUE(ids && marks && resources->quadXY);
    // Point pick.
    const std::uint32_t id = 0x12345678u;
    Run(Output(ids), [&](RenderCommandEncoder& encoder) {
        encoder.SetViewProjection(Identity, UnitToClip);
        encoder.state.vertexProgram = resources->programs.ViewportSelectionVS;
        encoder.state.fragmentShader = resources->programs.ViewportSelectionFS;
        encoder.state.vertexBuffers[0] = resources->quadXY;
        encoder.SetIdParameter(id);
        encoder.Draw(PrimitiveTriangleStrip, 4, 0);
    });
    auto read = Read(ids);
    std::uint32_t written = 0;
    // Pixel (50, 10) stands for the whole target, which the quad covers. The id is compared as a
    // full 32-bit integer, since a colour format would not keep all its bits.
    std::memcpy(&written, read.data() + 4 * (10 * Size + 50), 4);
    EXPECT_EQ(written, id);

    // Rectangle pick of id 300 (column 44, inside row 1, outside row 257) over the whole target.
    struct Case
    {
        const char* what;
        float rectangle[4]; // minimum and maximum corner in pixels
        bool inside, outside;
    };
    // The quad covers the target in each case, and only the rectangle moves. Pixels on both sides
    // of its edge must set both marks, as in the last case.
    const Case cases[] = {
        {"the rectangle covers the target", {0, 0, 64, 64}, true, false},
        {"the rectangle lies beside it", {70, 0, 80, 64}, false, true},
        {"the rectangle covers its left half", {0, 0, 32, 64}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OutputDescription output = Output(ids);
        // The marks are written through unordered access, beside the colour target and not in
        // place of it.
        output.unorderedAccess[0].texture = marks;
        Run(output, [&](RenderCommandEncoder& encoder) {
            encoder.SetViewProjection(Identity, UnitToClip);
            encoder.state.vertexProgram = resources->programs.ViewportMultiSelectionVS;
            encoder.state.fragmentShader = resources->programs.ViewportMultiSelectionFS;
            encoder.state.vertexBuffers[0] = resources->quadXY;
            // Four floats: the minimum corner at offset 0 and the maximum at 8, as the block at
            // binding 7 expects them. The block is set on the encoder itself and not in its state.
            encoder.passGlobalBlock = Block(encoder, c.rectangle, 16); // the encoder-wide record
            // Writes 300 % 256 = 44, 300 / 256 = 1, 1 + 256 = 257 and the id 300: the column and
            // the two rows that the checks below look up.
            encoder.SetIdGridParameters(256, 300);
            encoder.state.depthWrite = 1;
            encoder.Draw(PrimitiveTriangleStrip, 4, 0);
        });
        // One byte a texel here, so the index is simply row * 256 + column.
        const auto bytes = Read(marks, 1);
        std::size_t set = 0;
        for (std::uint8_t b : bytes)
            set += b != 0;
        EXPECT_EQ(bytes[1 * 256 + 44] != 0, c.inside);
        EXPECT_EQ(bytes[257 * 256 + 44] != 0, c.outside);
        // Counts the marks in the whole texture, so a mark at any other place fails, and so does
        // one left from the case before.
        EXPECT_EQ(set, std::size_t(c.inside) + std::size_t(c.outside));
    }
}

} // namespace
