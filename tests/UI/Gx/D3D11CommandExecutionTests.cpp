// Command execution on OpenGL (llvmpipe): what frames draw, probed pixel by pixel with tolerances. Positions are
// given in clip space with identity view and projection: x -1 is the left column, y +1 the top row.

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Windowing/Window.h"
#include "UI/Gx/D3D11CommandBuffer.h"
#include "UI/Gx/RenderCommandEncoder.h"

#include "Support/GpuTestDevice.h"
#include "UI/Gx/RendererTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace UI::Gx;
using Platform::Gpu::DeviceCall;

namespace
{

// Shared by both vertex shaders so that they agree on one layout. Under std140 the four matrices
// take bytes 0 to 255, cameraPosition starts at 256, viewportSize at 272 and viewportScale at 280,
// which makes 288 bytes in all. Only view and projection are read here, but the members between
// and after them must stay for the offsets to match the data.
constexpr const char* ViewBlock = "layout(std140, binding = 0) uniform ViewDataConstantBuffer {\n"
                                  "  mat4 view; mat4 projection; mat4 viewProjectionInverse; mat4 projectionInverse;\n"
                                  "  vec4 cameraPosition; vec2 viewportSize; vec2 viewportScale;\n"
                                  "};\n";

// Matrices multiply column vectors from the left, so a translation sits in elements 12 to 14 of
// the model matrix. The position must stay at location 0, where the scene's vertex format puts its
// only attribute.
const std::string PlainVertexShader =
    std::string("#version 450 core\n") + ViewBlock +
    "layout(std140, binding = 1) uniform InstanceConstantBuffer { mat4 model; };\n"
    "layout(location = 0) in vec3 position;\n"
    "void main() { gl_Position = projection * view * model * vec4(position, 1.0); }\n";

// Does the same sum as the plain shader, with the matrix taken from a vertex attribute instead of
// a uniform block. A mat4 attribute fills four locations, here 4 to 7, so no other attribute may
// use them. The two shaders must change together, because a test compares their pictures byte for
// byte.
const std::string InstancedVertexShader =
    std::string("#version 450 core\n") + ViewBlock +
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 4) in mat4 transform;\n"
    "void main() { gl_Position = projection * view * transform * vec4(position, 1.0); }\n";

// The colour of fragment parameter block 1.
constexpr const char* ParameterColourShader = "#version 450 core\n"
                                              "layout(std140, binding = 5) uniform ParameterBuffer { vec4 color; };\n"
                                              "layout(location = 0) out vec4 result;\n"
                                              "void main() { result = color; }\n";

// The material's base colour.
constexpr const char* MaterialColourShader = "#version 450 core\n"
                                             "layout(std140, binding = 2) uniform MaterialBuffer { vec4 baseColor; };\n"
                                             "layout(location = 0) out vec4 result;\n"
                                             "void main() { result = baseColor; }\n";

// Green for front faces, red for back faces.
constexpr const char* FacingShader = "#version 450 core\n"
                                     "layout(location = 0) out vec4 result;\n"
                                     "void main() { result = gl_FrontFacing ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1); }\n";

struct Rgba
{
    int r, g, b, a;
};

// All four channels must agree, alpha included. The default of 2 steps out of 255 absorbs
// rounding: 126 passes for 128, 125 does not.
bool Near(Rgba pixel, Rgba expected, int tolerance = 2)
{
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance && std::abs(pixel.a - expected.a) <= tolerance;
}

// Lets a failed expectation print the pixel it found as numbers.
std::ostream& operator<<(std::ostream& stream, const Rgba& pixel)
{
    return stream << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ", " << pixel.a << ")";
}

// Width and height of the scene's textures, on which the probe positions in the tests rest. The
// centre of column x lies at (x + 0.5) / 32 - 1 in clip space and that of row y at 1 - (y + 0.5) /
// 32, so clip x 0 is the border between columns 31 and 32.
constexpr int Size = 64;

// The common stage of the drawing tests: it compiles the shaders, makes a colour target and owns
// what its helpers create. A test checks Ready, builds geometry, records draws through Run and
// probes the bytes from Read. It keeps a reference to the renderer and uses it in its destructor,
// so the renderer must be declared before it.
struct GlScene
{
    // A constructor cannot end a test with a fatal assertion, so failures stay behind as null
    // members for Ready to find.
    explicit GlScene(D3D11Renderer& renderer) : renderer(renderer)
    {
        program = renderer.CompileVertexProgram(PlainVertexShader.c_str(), InstancedVertexShader.c_str());
        parameterColour = renderer.CompileFragmentShader(ParameterColourShader);
        materialColour = renderer.CompileFragmentShader(MaterialColourShader);
        facing = renderer.CompileFragmentShader(FacingShader);
        target = MakeTexture(TextureFormat::Rgba8, TextureShaderReadable | TextureTarget);
    }
    // The target is not named here because MakeTexture has put it in the texture list; releasing
    // it separately would release it twice.
    ~GlScene()
    {
        for (VertexBuffer* buffer : buffers)
            renderer.ReleaseVertexBuffer(buffer);
        for (Texture* texture : textures)
            renderer.ReleaseTexture(texture);
        for (MaterialHandle material : materials)
            renderer.ReleaseMaterial(material);
        renderer.ReleaseVertexProgram(program);
        for (FragmentShader* shader : {parameterColour, materialColour, facing})
            renderer.ReleaseFragmentShader(shader);
    }
    // Also asks for the program's instanced half, so that a failed compile of it shows up here and
    // not later as a wrong picture.
    bool Ready() const
    {
        return program && program->instanced && parameterColour && materialColour && facing && target;
    }

    // The texture starts without data and belongs to the scene, so callers must not release it. A
    // failed creation returns null and is not listed, which is why tests assert on the result
    // before using it.
    Texture* MakeTexture(TextureFormat format, std::uint32_t flags, std::uint32_t samples = 1)
    {
        TextureDescription description;
        description.format = format;
        description.flags = flags;
        description.width = description.height = Size;
        description.sampleCount = samples;
        Texture* texture = renderer.CreateTexture(description, nullptr);
        if (texture)
            textures.push_back(texture);
        return texture;
    }
    // Positions (x, y, z) in clip space.
    VertexBuffer* Vertices(const std::vector<float>& positions)
    {
        // The size is in bytes: a triangle has 9 floats, so 36 bytes, which the 12-byte stride of
        // the format divides into 3 vertices.
        VertexBuffer* buffer =
            renderer.CreateVertexBuffer({std::uint32_t(positions.size() * 4), &format, UsageStatic}, positions.data());
        if (buffer)
            buffers.push_back(buffer);
        return buffer;
    }
    // A rectangle from (left, top) to (right, bottom) in clip space as two triangles, clockwise on the screen.
    VertexBuffer* Rectangle(float left, float top, float right, float bottom, float z = 0.0f)
    {
        // The first triangle takes top left, top right and bottom left, the second top right,
        // bottom right and bottom left. Both run clockwise, so they face the same way under either
        // winding. The corners are written out without indices, hence the 6 vertices in every draw
        // of a rectangle.
        return Vertices(
            {left, top, z, right, top, z, left, bottom, z, right, top, z, right, bottom, z, left, bottom, z});
    }
    MaterialHandle Material(float red, float green, float blue)
    {
        // Only red, green and blue are set; the fourth component keeps the value the description
        // starts with.
        MaterialDescription description;
        description.baseColor[0] = red;
        description.baseColor[1] = green;
        description.baseColor[2] = blue;
        MaterialHandle material = renderer.CreateMaterial(description);
        materials.push_back(material);
        return material;
    }
    // Describes drawing into the scene's target, with everything not set here left at the defaults
    // of the description. The four clear floats are copied, so the caller's array need not live
    // on.
    OutputDescription Output(const float clear[4] = nullptr) const
    {
        OutputDescription output;
        output.colors[0].texture = target;
        if (clear)
            std::copy(clear, clear + 4, output.colors[0].clearColor);
        return output;
    }
    // Exact colour floats in fragment block 1.
    static void Colour(RenderCommandEncoder& encoder, float r, float g, float b, float a)
    {
        // Takes a new block at each call instead of writing over the last one, so a second colour
        // in the same encoder leaves the block of an earlier draw alone. The 16 bytes are the one
        // vec4 the shader declares. The state exposes the block as read-only, hence the cast for
        // filling it.
        encoder.state.fragmentParameters[0] = encoder.AllocateParameterBlock(16);
        const float values[4] = {r, g, b, a};
        std::memcpy(const_cast<void*>(encoder.state.fragmentParameters[0].data), values, sizeof(values));
    }
    void Run(const OutputDescription& output, const std::function<void(RenderCommandEncoder&)>& record)
    {
        // Records one encoder into one command buffer and commits it. The program and the
        // parameter colour shader are set before the callback runs, so a test only overrides what
        // it wants different.
        CommandBuffer* buffer = renderer.AcquireCommandBuffer();
        {
            RenderCommandEncoder encoder(buffer, output);
            encoder.state.vertexProgram = program;
            encoder.state.fragmentShader = parameterColour;
            record(encoder);
        }
        // Stands outside the inner braces on purpose: the encoder must be destroyed, and so
        // finished with the buffer, before the buffer is committed.
        buffer->Commit();
    }
    std::vector<std::uint8_t> Read(Texture* texture)
    {
        // Four bytes per pixel, so this fits only the 8-bit RGBA textures; float textures are read
        // separately. A fatal assertion is not allowed in a function that returns a value, so a
        // failed read is reported and the vector is returned all the same.
        std::vector<std::uint8_t> pixels(Size * Size * 4);
        EXPECT_TRUE(renderer.ReadTexture(texture, pixels.data(), 0, 0, Size, Size));
        return pixels;
    }
    static Rgba At(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        // Rows are stored from the top without padding: pixel (8, 20) starts at byte 4 * (20 * 64
        // + 8) = 5152. Nothing checks the range, so x and y must lie in 0 to 63.
        const std::uint8_t* p = pixels.data() + 4 * (y * Size + x);
        return {p[0], p[1], p[2], p[3]};
    }

    D3D11Renderer& renderer;
    // One attribute in stream 0 with 12 bytes per vertex, three floats. The hash is computed from
    // the fields and so must be updated last; changing a field afterwards would leave it stale.
    VertexFormat format = [] {
        VertexFormat made;
        made.attributeCounts[0] = 1;
        made.attributes[0][0] = {0, 3, 0, 0};
        made.strides[0] = 12;
        made.UpdateHash();
        return made;
    }();
    VertexProgram* program = nullptr;
    FragmentShader* parameterColour = nullptr;
    FragmentShader* materialColour = nullptr;
    FragmentShader* facing = nullptr;
    Texture* target = nullptr;
    // What stands in these three lists is released by the destructor. Objects a test creates
    // directly on the renderer are not in them, and the test must release those itself.
    std::vector<VertexBuffer*> buffers;
    std::vector<Texture*> textures;
    std::vector<MaterialHandle> materials;
};

// Alpha is 1, so untouched pixels read back as (0, 0, 0, 255).
const float Black[4] = {0, 0, 0, 1};

} // namespace

TEST(GxCommandExecutionTests, TheThreeTopologiesDrawWhereTheirVerticesAre)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    // A line through the centres of row 16.
    const float lineY = 1.0f - 16.5f / 32.0f;
    // The probes in drawn must be white and those in empty must still have the clear colour, so
    // both missing and surplus coverage are caught.
    struct Case
    {
        const char* what;
        std::uint32_t primitive;
        std::vector<float> positions;
        std::vector<std::pair<int, int>> drawn, empty;
    };
    // The list triangle covers the pixels with x + y below 32: (20, 8) gives 28 and is inside,
    // (28, 28) gives 56 and is not. The strip covers columns 32 to 63 with two triangles from four
    // vertices. Its probe (40, 4) lies in the first and (60, 60) in the second, so a strip drawn
    // as a list would fail.
    const Case cases[] = {
        {"triangle list",
         PrimitiveTriangleList,
         {-1, 1, 0, 0, 1, 0, -1, 0, 0},
         {{4, 4}, {20, 8}},
         {{28, 28}, {50, 50}}},
        {"triangle strip",
         PrimitiveTriangleStrip,
         {0, 1, 0, 1, 1, 0, 0, -1, 0, 1, -1, 0},
         {{40, 4}, {60, 60}},
         {{16, 32}, {30, 60}}},
        {"line list", PrimitiveLineList, {-1, lineY, 0, 1, lineY, 0}, {{10, 16}, {50, 16}}, {{10, 12}, {10, 20}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        VertexBuffer* vertices = scene.Vertices(test.positions);
        scene.Run(scene.Output(Black), [&](RenderCommandEncoder& encoder) {
            encoder.state.vertexBuffers[0] = vertices;
            GlScene::Colour(encoder, 1, 1, 1, 1);
            // Counts vertices, not primitives: the strip has 12 floats, so 4 vertices.
            encoder.Draw(test.primitive, std::int32_t(test.positions.size() / 3), 0);
        });
        const auto pixels = scene.Read(scene.target);
        for (auto [x, y] : test.drawn)
            EXPECT_TRUE(Near(GlScene::At(pixels, x, y), {255, 255, 255, 255})) << x << ", " << y;
        for (auto [x, y] : test.empty)
            EXPECT_TRUE(Near(GlScene::At(pixels, x, y), {0, 0, 0, 255})) << x << ", " << y;
    }
}

// Winding bit 0: clockwise triangles on the screen face the viewer; bit 1: counter-clockwise ones do.
TEST(GxCommandExecutionTests, TheWindingBitDecidesWhichTrianglesFaceTheViewer)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    // Top-left, top-right, bottom-left: clockwise as seen; the reverse order counter-clockwise.
    VertexBuffer* clockwise = scene.Vertices({-1, 1, 0, 1, 1, 0, -1, -1, 0});
    // The same three corners in another order, so both triangles cover the same pixels and only
    // the facing can differ.
    VertexBuffer* counterClockwise = scene.Vertices({-1, 1, 0, -1, -1, 0, 1, 1, 0});
    struct Case
    {
        std::uint32_t winding;
        VertexBuffer* triangle;
        bool front;
    };
    // All four pairings of bit and order. A back face is expected to be red, not black, so it must
    // still be drawn: the test also needs the encoder's initial state not to cull.
    const Case cases[] = {
        {0, clockwise, true}, {0, counterClockwise, false}, {1, clockwise, false}, {1, counterClockwise, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.winding) + (test.triangle == clockwise ? " clockwise" : " counter-clockwise"));
        scene.Run(scene.Output(Black), [&](RenderCommandEncoder& encoder) {
            encoder.state.fragmentShader = scene.facing;
            encoder.state.vertexBuffers[0] = test.triangle;
            encoder.state.winding = test.winding;
            encoder.Draw(PrimitiveTriangleList, 3, 0);
        });
        const Rgba expected = test.front ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
        // Pixel (8, 8) is well inside both triangles. The second read runs only on failure, for
        // the message.
        EXPECT_TRUE(Near(GlScene::At(scene.Read(scene.target), 8, 8), expected))
            << GlScene::At(scene.Read(scene.target), 8, 8);
    }
}

// Each blend operation and factor over a known destination, computed by hand.
TEST(GxCommandExecutionTests, BlendOperationsAndFactorsComputeAsTheirNamesSay)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    VertexBuffer* screen = scene.Rectangle(-1, 1, 1, -1);
    // Serves as the clear colour, which puts a known value under each blended draw.
    const float destination[4] = {0.8f, 0.4f, 0.2f, 0.6f};
    const float source[4] = {0.5f, 0.25f, 1.0f, 0.3f};
    // The destination as the 8-bit target holds it.
    float d[4];
    // The four values chosen are already whole steps (204, 102, 51 and 153 of 255), so rounding
    // barely moves them. It matters as soon as someone picks others, for then the blend starts
    // from the rounded value.
    for (int i = 0; i < 4; ++i)
        d[i] = std::round(destination[i] * 255.0f) / 255.0f;
    const float* s = source;
    struct Case
    {
        const char* what;
        BlendEntry entry;
        float expected[4];
    };
    // With these numbers min(0.3, 1 - 0.6) is 0.3, so the source alpha wins over the free
    // destination alpha. The red of that case is 0.5 * 0.3 + 0.8 = 0.95.
    const float saturate = std::min(s[3], 1.0f - d[3]);
    // In each entry the two operations come first, then the source factors for colour and alpha,
    // then the destination factors for colour and alpha. For "source alpha over", red is 0.5 * 0.3
    // + 0.8 * 0.7 = 0.71, or 181 of 255. Minimum and maximum carry factors of 0 although the
    // results are not 0, because these operations ignore the factors.
    const Case cases[] = {
        {"off", {0, 0, 1, 1, 1, 1}, {s[0], s[1], s[2], s[3]}},
        {"add one one", {1, 1, 1, 1, 1, 1}, {1.0f, s[1] + d[1], 1.0f, s[3] + d[3]}},
        {"subtract", {2, 2, 1, 1, 1, 1}, {0.0f, 0.0f, s[2] - d[2], 0.0f}},
        {"reverse subtract", {3, 3, 1, 1, 1, 1}, {d[0] - s[0], d[1] - s[1], 0.0f, d[3] - s[3]}},
        {"minimum", {4, 4, 0, 0, 0, 0}, {s[0], s[1], d[2], s[3]}},
        {"maximum", {5, 5, 0, 0, 0, 0}, {d[0], d[1], s[2], d[3]}},
        {"source alpha over",
         {1, 1, 4, 1, 5, 0},
         {s[0] * s[3] + d[0] * (1 - s[3]), s[1] * s[3] + d[1] * (1 - s[3]), s[2] * s[3] + d[2] * (1 - s[3]), s[3]}},
        {"destination colour", {1, 1, 8, 1, 0, 0}, {s[0] * d[0], s[1] * d[1], s[2] * d[2], s[3]}},
        {"inverse destination colour",
         {1, 1, 9, 1, 0, 0},
         {s[0] * (1 - d[0]), s[1] * (1 - d[1]), s[2] * (1 - d[2]), s[3]}},
        {"source colour and its inverse",
         {1, 1, 2, 2, 3, 3},
         {s[0] * s[0] + d[0] * (1 - s[0]), s[1] * s[1] + d[1] * (1 - s[1]), s[2] * s[2] + d[2] * (1 - s[2]),
          s[3] * s[3] + d[3] * (1 - s[3])}},
        {"destination alpha and its inverse",
         {1, 1, 6, 6, 7, 7},
         {s[0] * d[3] + d[0] * (1 - d[3]), s[1] * d[3] + d[1] * (1 - d[3]), s[2] * d[3] + d[2] * (1 - d[3]),
          s[3] * d[3] + d[3] * (1 - d[3])}},
        {"source alpha saturated",
         {1, 1, 10, 1, 1, 0},
         {std::min(1.0f, s[0] * saturate + d[0]), std::min(1.0f, s[1] * saturate + d[1]),
          std::min(1.0f, s[2] * saturate + d[2]), s[3]}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        scene.Run(scene.Output(destination), [&](RenderCommandEncoder& encoder) {
            encoder.state.vertexBuffers[0] = screen;
            // All entries get the same values, though only the first colour target is attached.
            for (BlendEntry& entry : encoder.state.blend)
                entry = test.entry;
            // The hash stands for the entries and has to be renewed after they are written and
            // before the draw.
            encoder.UpdateBlendStateHash();
            if (test.entry.colorOperation == 0)
                encoder.DisableBlending();
            GlScene::Colour(encoder, s[0], s[1], s[2], s[3]);
            encoder.Draw(PrimitiveTriangleList, 6, 0);
        });
        // The rectangle's diagonal runs along x + y = 64, and the centre of this pixel gives 65.
        // It therefore lies in one triangle only and is blended once, which the expected sums
        // assume.
        const Rgba pixel = GlScene::At(scene.Read(scene.target), 32, 32);
        // Clamped before scaling, as the 8-bit target does: subtracting gives 0.5 - 0.8 = -0.3 for
        // red, which is stored as 0.
        const Rgba expected = {int(std::lround(std::clamp(test.expected[0], 0.0f, 1.0f) * 255)),
                               int(std::lround(std::clamp(test.expected[1], 0.0f, 1.0f) * 255)),
                               int(std::lround(std::clamp(test.expected[2], 0.0f, 1.0f) * 255)),
                               int(std::lround(std::clamp(test.expected[3], 0.0f, 1.0f) * 255))};
        EXPECT_TRUE(Near(pixel, expected, 2)) << pixel << " for " << expected;
    }
}

// The marking state writes the reference where its draw goes; the testing state draws only there.
TEST(GxCommandExecutionTests, AStencilMarkThenTestDrawsOnlyWhereMarked)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    Texture* stencil = scene.MakeTexture(TextureFormat::Depth32FStencil8, TextureTarget);
    ASSERT_TRUE(stencil);
    // The rectangles are clockwise and so use the front entry. With the facing reversed, the back
    // entry would reject the marking draw, nothing would be marked, and the left probe would stay
    // black.
    StencilStateDescription marking;
    marking.front = {1, 1, 3, 2}; // keep, keep, replace, always
    marking.back = {1, 1, 1, 1};  // keep, keep, keep, never
    StencilStateDescription testing;
    testing.front = testing.back = {1, 1, 1, 4}; // keep, keep, keep, equal
    // The testing draw only looks at the stencil and must not alter it.
    testing.writeMask = 0;
    StencilState* mark = renderer->CreateStencilState(marking);
    StencilState* test = renderer->CreateStencilState(testing);
    VertexBuffer* left = scene.Rectangle(-1, 1, 0, -1);
    VertexBuffer* screen = scene.Rectangle(-1, 1, 1, -1);
    OutputDescription output = scene.Output(Black);
    // One texture holds both depth and stencil, so it is attached in both places.
    output.depth.texture = stencil;
    output.stencil.texture = stencil;
    // Both draws share one encoder, so the marks are still there for the second. The reference is
    // set once and stays 1: the first draw writes it and the second compares against it.
    scene.Run(output, [&](RenderCommandEncoder& encoder) {
        encoder.state.stencilState = mark;
        encoder.state.stencilReference = 1;
        encoder.state.vertexBuffers[0] = left;
        GlScene::Colour(encoder, 1, 0, 0, 1);
        encoder.Draw(PrimitiveTriangleList, 6, 0);
        encoder.state.stencilState = test;
        encoder.state.vertexBuffers[0] = screen;
        GlScene::Colour(encoder, 0, 1, 0, 1);
        encoder.Draw(PrimitiveTriangleList, 6, 0);
    });
    const auto pixels = scene.Read(scene.target);
    // Green shows that the second draw passed over the mark; red here would mean that only the
    // marking draw arrived. Black at column 50 shows that unmarked pixels were rejected.
    EXPECT_TRUE(Near(GlScene::At(pixels, 10, 32), {0, 255, 0, 255})) << GlScene::At(pixels, 10, 32);
    EXPECT_TRUE(Near(GlScene::At(pixels, 50, 32), {0, 0, 0, 255})) << GlScene::At(pixels, 50, 32);
    // The scene does not know these states, so they are released by hand.
    renderer->ReleaseStencilState(mark);
    renderer->ReleaseStencilState(test);
}

// A clear after a scissored draw clears the whole target, and the next scissored draw is scissored again.
TEST(GxCommandExecutionTests, AClearIgnoresTheScissorAndTheScissorComesBack)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    Texture* first = scene.MakeTexture(TextureFormat::Rgba8, TextureShaderReadable | TextureTarget);
    VertexBuffer* screen = scene.Rectangle(-1, 1, 1, -1);
    const float blue[4] = {0, 0, 1, 1};
    // Both encoders go into one command buffer, so that the scissor of the first is still in force
    // when the second clears. Run makes a buffer for each encoder and is not used, hence the
    // lambda sets the program and the shader itself.
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    auto scissoredGreen = [&](RenderCommandEncoder& encoder) {
        encoder.state.vertexProgram = scene.program;
        encoder.state.fragmentShader = scene.parameterColour;
        encoder.state.vertexBuffers[0] = screen;
        encoder.state.scissorEnable = 1;
        const std::int32_t rectangle[4] = {0, 8, 16, 40};
        std::copy(rectangle, rectangle + 4, encoder.state.scissor);
        GlScene::Colour(encoder, 0, 1, 0, 1);
        encoder.Draw(PrimitiveTriangleList, 6, 0);
    };
    {
        // This pass is never read back; it is there to leave a scissor behind.
        OutputDescription output;
        output.colors[0].texture = first;
        RenderCommandEncoder encoder(buffer, output);
        scissoredGreen(encoder);
    }
    {
        RenderCommandEncoder encoder(buffer, scene.Output(blue));
        scissoredGreen(encoder);
    }
    buffer->Commit();
    // Pixel (8, 20) is inside the rectangle, the others lie above, below and to the right of it.
    // Blue there shows that the clear reached the whole target and that the second draw was cut
    // off. Row 52 would be green if the rectangle were flipped top to bottom.
    const auto pixels = scene.Read(scene.target);
    for (auto [x, y, green] :
         {std::tuple{8, 20, true}, {8, 4, false}, {8, 52, false}, {20, 20, false}, {60, 60, false}})
        EXPECT_TRUE(Near(GlScene::At(pixels, x, y), green ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255}))
            << x << ", " << y << ": " << GlScene::At(pixels, x, y);
}

// A 4x multisampled target resolved into one sample: a pixel on a slanted edge is strictly between both colours.
TEST(GxCommandExecutionTests, AMultisampledEdgeResolvesBetweenBothColours)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    Texture* multisampled = scene.MakeTexture(TextureFormat::Rgba8, TextureTarget, 4);
    ASSERT_TRUE(multisampled);
    // The long edge runs from about column 61 in the top row to the lower left corner, so it
    // passes through pixels in every part of the picture's height.
    VertexBuffer* slanted = scene.Vertices({-1, 1, 0, 0.9f, 1, 0, -1, -1, 0});
    OutputDescription output;
    // Drawing goes to the 4x texture, and the store action resolves it into the scene's one-sample
    // target, the only one read back.
    output.colors[0] = {multisampled, scene.target, 0, LoadActionClear, StoreActionResolve, {0, 0, 0, 1}};
    scene.Run(output, [&](RenderCommandEncoder& encoder) {
        encoder.state.vertexBuffers[0] = slanted;
        GlScene::Colour(encoder, 1, 1, 1, 1);
        encoder.Draw(PrimitiveTriangleList, 3, 0);
    });
    const auto pixels = scene.Read(scene.target);
    EXPECT_TRUE(Near(GlScene::At(pixels, 2, 2), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(GlScene::At(pixels, 62, 62), {0, 0, 0, 255}));
    // With 4 samples an edge pixel comes out near 64, 128 or 191, all well between the limits 20
    // and 235. Without multisampling each pixel would be fully black or white and the count 0. The
    // edge crosses 64 rows, and half as many mixed pixels are enough.
    int between = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
        {
            const int red = GlScene::At(pixels, x, y).r;
            between += red > 20 && red < 235 ? 1 : 0;
        }
    EXPECT_GE(between, Size / 2) << "edge pixels covered in part";
}

// The same draws through instanced runs with offsets (mode 0) and one by one through the pools (mode 1, forced)
// give the same picture.
TEST(GxCommandExecutionTests, InstancedRunsAndSingleDrawsDrawTheSamePicture)
{
    std::vector<std::uint8_t> pictures[2];
    // Each pass has its own renderer, which ends with the pass, so the picture is kept as plain
    // bytes for the comparison. Index 0 holds the instanced runs and index 1 the pools.
    for (bool pools : {false, true})
    {
        SCOPED_TRACE(pools ? "pools" : "instanced runs");
        D3D11Renderer::Options options;
        options.baseDevice = pools;
        // The recording is what tells the two paths apart further down; the pictures alone could
        // not.
        options.recordDeviceCalls = true;
        GPU_TEST_RENDERER_OR_SKIP(renderer, options);
        GlScene scene(*renderer);
        ASSERT_TRUE(scene.Ready());
        VertexBuffer* square = scene.Rectangle(-0.1f, 0.1f, 0.1f, -0.1f);
        const MaterialHandle materials[3] = {scene.Material(1, 0, 0), scene.Material(0, 1, 0), scene.Material(0, 0, 1)};
        scene.Run(scene.Output(Black), [&](RenderCommandEncoder& encoder) {
            // Set before the first draw is recorded. The materials take turns, so in the order of
            // recording no two neighbours share one; only sorting can bring the 6 red, 5 green and
            // 5 blue squares together into runs.
            encoder.GetDrawList()->sorted = true;
            encoder.GetDrawList()->instancing = true;
            encoder.state.fragmentShader = scene.materialColour;
            encoder.state.vertexBuffers[0] = square;
            // A grid of 4 by 4 with centres 0.5 apart. Draw 6 is in column 2 and row 1, so its
            // centre is (0.25, 0.25) and its horizontal scale 0.7. The squares are 0.2 high and at
            // most 0.16 wide and never overlap, so sorting cannot change the picture.
            for (int i = 0; i < 16; ++i)
            {
                encoder.state.material = materials[i % 3];
                // Placed by the translation, squeezed by the scale: a matrix whose transpose draws elsewhere.
                encoder.state.model[0] = 0.5f + 0.1f * float(i % 4);
                encoder.state.model[12] = -0.75f + 0.5f * float(i % 4);
                encoder.state.model[13] = 0.75f - 0.5f * float(i / 4);
                encoder.Draw(PrimitiveTriangleList, 6, 0);
            }
        });
        // Instanced draws must appear in the first pass and must not in the second; otherwise both
        // passes could take one path and agree without proving anything.
        EXPECT_EQ(renderer->GetRecording()->Count(DeviceCall::DrawInstanced) > 0, !pools);
        pictures[pools ? 1 : 0] = scene.Read(scene.target);
        int coloured = 0;
        // Adds red, green and blue and leaves out alpha, which is 255 in the cleared background
        // too and would count every pixel. The narrowest squares are about 3 by 6 pixels, so 9 for
        // each leaves room.
        for (std::size_t i = 0; i < pictures[pools ? 1 : 0].size(); i += 4)
            coloured +=
                pictures[pools ? 1 : 0][i] + pictures[pools ? 1 : 0][i + 1] + pictures[pools ? 1 : 0][i + 2] > 0;
        EXPECT_GT(coloured, 16 * 9) << "every square drawn";
    }
    // The comparison that follows allows no tolerance: each byte has to match.
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Depth written without a test and without a fragment shader leaves colour alone; the read-back copy of the depth
// into a 32-bit float texture gives the depth.
TEST(GxCommandExecutionTests, DepthOnlyDrawsWriteDepthThatCopiesIntoAFloatTexture)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    Texture* depth = scene.MakeTexture(TextureFormat::Depth32F, TextureShaderReadable | TextureTarget);
    Texture* copy = scene.MakeTexture(TextureFormat::R32F, TextureShaderReadable | TextureTarget);
    Texture* pixel = scene.MakeTexture(TextureFormat::R32F, TextureCpuReadable);
    ASSERT_TRUE(depth && copy && pixel);
    // With identity matrices a z of 0.25 must be stored as 0.25, so clip depth has to run from 0
    // to 1. OpenGL's default range of -1 to 1 would store 0.625.
    VertexBuffer* left = scene.Rectangle(-1, 1, 0, -1, 0.25f);
    const float blue[4] = {0, 0, 1, 1};
    OutputDescription output = scene.Output(blue);
    output.depth.texture = depth;
    scene.Run(output, [&](RenderCommandEncoder& encoder) {
        encoder.state.fragmentShader = nullptr;
        encoder.state.vertexBuffers[0] = left;
        encoder.state.depthWrite = 1;
        // OpenGL writes no depth while its depth test is off, so writing without a comparison
        // needs the test switched on and passing everywhere.
        encoder.state.depthComparison = DepthNone;
        encoder.Draw(PrimitiveTriangleList, 6, 0);
    });
    EXPECT_TRUE(Near(GlScene::At(scene.Read(scene.target), 10, 10), {0, 0, 255, 255})) << "no colour written";

    CopyTextureAndWait(&*renderer, depth, copy);
    // The texels are floats, so the scene's byte reader does not fit.
    std::vector<float> depths(Size * Size);
    ASSERT_TRUE(renderer->ReadTexture(copy, depths.data(), 0, 0, Size, Size));
    // Column 10 is under the rectangle. Column 50 is not and keeps the cleared depth, which is
    // exactly 1.
    EXPECT_NEAR(depths[20 * Size + 10], 0.25f, 1e-6);
    EXPECT_EQ(depths[20 * Size + 50], 1.0f);
    // The region copy of a read-back: one texel of the depth at (10, 20) into (0, 0).
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    buffer->AddCopyTextureRegion(depth, pixel, 10, 20, 1, 1, 0, 0);
    // Has to follow the copy in the same buffer, so that the texel read by the CPU below is the
    // copied one.
    buffer->AddSynchronizeTexture(pixel);
    buffer->Commit();
    float value = 0.0f;
    ASSERT_TRUE(renderer->ReadTexture(pixel, &value, 0, 0, 1, 1));
    EXPECT_NEAR(value, 0.25f, 1e-6);
}

// Vertices given with the draw are drawn as from a buffer.
TEST(GxCommandExecutionTests, InlineVerticesDraw)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    // Covers the upper left half of the top right quarter: (36, 4) is inside, while (10, 4) lies
    // in the left half of the picture and stays black.
    const float triangle[9] = {0, 1, 0, 1, 1, 0, 0, 0, 0};
    scene.Run(scene.Output(Black), [&](RenderCommandEncoder& encoder) {
        auto* data = new std::uint8_t[sizeof(triangle)];
        std::memcpy(data, triangle, sizeof(triangle));
        // No vertex buffer is bound. The state itself carries the bytes, their size of 36, a new
        // key and the layout, which is the scene's own and outlives the run.
        encoder.state.inlineVertices = {data, sizeof(triangle), NextParameterKey(), &scene.format};
        GlScene::Colour(encoder, 1, 1, 0, 1);
        encoder.Draw(PrimitiveTriangleList, 3, 0);
    });
    const auto pixels = scene.Read(scene.target);
    EXPECT_TRUE(Near(GlScene::At(pixels, 36, 4), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(GlScene::At(pixels, 10, 4), {0, 0, 0, 255}));
}

// Timestamps of the current timer are taken where their commands are; those not issued read NaN.
TEST(GxCommandExecutionTests, TimestampCommandsGiveTimesAndTheRestReadNaN)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    GpuTimer* timer = renderer->CreateGpuTimer();
    ASSERT_TRUE(timer && timer->queries);
    VertexBuffer* screen = scene.Rectangle(-1, 1, 1, -1);
    renderer->BeginGpuTimer(timer);
    // Handled without Run, because the timestamps have to stand before and after the encoder in
    // the same buffer. The timer is begun before the buffer is acquired and ended after the
    // commit, so both stamps fall within it.
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    buffer->timed = true;
    buffer->AddInsertTimestampCommand()->timestampIndex = 1;
    {
        RenderCommandEncoder encoder(buffer, scene.Output(Black));
        encoder.state.vertexProgram = scene.program;
        encoder.state.fragmentShader = scene.parameterColour;
        encoder.state.vertexBuffers[0] = screen;
        GlScene::Colour(encoder, 1, 1, 1, 1);
        // Fifty full-screen draws put some work between the two stamps.
        for (int i = 0; i < 50; ++i)
            encoder.Draw(PrimitiveTriangleList, 6, 0);
    }
    buffer->AddInsertTimestampCommand()->timestampIndex = 3;
    buffer->Commit();
    renderer->EndGpuTimer(timer);
    // Read before the timer is released at the end of the test. Stamp i is found at results[1 +
    // i], and stamp 0 is the origin the others count from, so it must be exactly 0.
    const double* results = renderer->ReadGpuTimer(timer);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results[1], 0.0);
    for (int i : {1, 3})
    {
        EXPECT_TRUE(std::isfinite(results[1 + i]) && results[1 + i] >= 0.0) << i;
        // The upper bound catches a raw clock value given in place of a distance from stamp 0.
        EXPECT_LT(results[1 + i], 10.0) << i;
    }
    // Equality is allowed, since a coarse clock may give both stamps the same time.
    EXPECT_GE(results[1 + 3], results[1 + 1]);
    // Stamps 2, 4, 5, 6 and 7 were never issued, so they must be NaN in both groups of results,
    // the one starting at index 1 and the one starting at 9. A 0 would look like a real time.
    for (int i : {2, 4, 5, 6, 7})
        EXPECT_TRUE(std::isnan(results[1 + i]) && std::isnan(results[9 + i])) << i;
    renderer->ReleaseGpuTimer(timer);
}

// A window's frames present at its client size, and go on presenting when it is resized between two of them: the
// renderer keeps nothing that stops the swap chain from resizing.
TEST(GxCommandExecutionTests, AResizedWindowKeepsPresenting)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    auto* window = new Core::Windows::GxWindow(renderer->GetAdapter(), true);
    ASSERT_TRUE(window->Create(Core::Windows::WindowHandle(), Core::Types::String(u"View"), 0, 10, 10, 120, 90));
    // Both targets are made once and used for all three frames, so they have to follow the window
    // through its resizes.
    Texture* colour = renderer->CreateWindowColorTarget(window);
    Texture* depth = renderer->CreateWindowDepthTarget(window);
    struct Frame
    {
        int size;
        float clear[4];
        std::uint32_t expected;
    };
    // A size of 0 leaves the window as created; the next frames make it larger and then smaller.
    // The expected values are the clear colours written as alpha, red, green, blue.
    const Frame frames[] = {
        {0, {1, 0, 0, 1}, 0xFFFF0000}, {160, {0, 1, 0, 1}, 0xFF00FF00}, {70, {0, 0, 1, 1}, 0xFF0000FF}};
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.size);
        if (frame.size)
            Platform::Windowing::SetWindowPos(window->handle, 0, 0, frame.size, frame.size,
                                              Platform::Windowing::PositionFlags::NoMove);
        CommandBuffer* buffer = renderer->AcquireCommandBuffer();
        OutputDescription output;
        output.colors[0].texture = colour;
        std::copy(frame.clear, frame.clear + 4, output.colors[0].clearColor);
        output.depth.texture = depth;
        {
            // Records no draw at all: the clear alone gives the frame its colour.
            RenderCommandEncoder encoder(buffer, output);
        }
        // Has to be set before the commit that presents the frame.
        buffer->SetPresentOutput(colour);
        buffer->Commit();
        // The requested size is that of the whole window, so the client area is asked for after
        // the resize and not assumed.
        const auto client = Platform::Windowing::GetClientRect(window->handle);
        Core::Types::Ref<Core::Imaging::Image> image(
            renderer->GetAdapter()->ReadPresentedImage(*window->GetSwapChain()));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), std::uint32_t(client.Width()));
        EXPECT_EQ(image->GetHeight(), std::uint32_t(client.Height()));
        // For a height of 80 and a width of 100 this is index 4000 + 50, column 50 of row 40. With
        // an odd height it lands elsewhere in the image, which does no harm as the whole frame has
        // one colour.
        const std::uint32_t centre = image->GetPixels()[image->GetPixelCount() / 2 + image->GetWidth() / 2];
        // The mask drops alpha and compares only the three colour bytes.
        EXPECT_EQ(centre & 0xFFFFFFu, frame.expected & 0xFFFFFFu) << std::hex << centre;
    }
    EXPECT_TRUE(renderer->GetAdapter()->IsErrorReportPending()) << "no resize failed";
    // The targets were made for the window and are released before it is destroyed.
    renderer->ReleaseTexture(colour);
    renderer->ReleaseTexture(depth);
    EXPECT_TRUE(window->Destroy());
}

// Each program samples through the sampler slots its table names: the same texture read halfway between its two
// texels is their mean through the linear sampler of slot 0 and one of them through the point sampler of slot 2.
TEST(GxCommandExecutionTests, EachProgramSamplesThroughTheSamplersItsTableNames)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GlScene scene(*renderer);
    ASSERT_TRUE(scene.Ready());
    // The coordinate is constant, so every pixel gets the same value. In a texture 2 texels wide,
    // 0.5 is the border between them, as their centres are at 0.25 and 0.75.
    constexpr const char* Sampling = "#version 450 core\n"
                                     "layout(binding = 5) uniform sampler2D image;\n"
                                     "layout(location = 0) out vec4 result;\n"
                                     "void main() { result = texture(image, vec2(0.5, 0.5)); }\n";
    Platform::Gpu::SamplerTable linear, point;
    // The index is the binding in the shader, 5 for the image, and the value is the sampler slot
    // to use. Both programs share one source and differ only in this table.
    linear.slots[5] = 0;
    point.slots[5] = 2;
    FragmentShader* throughLinear = renderer->CompileFragmentShader(Sampling, linear);
    FragmentShader* throughPoint = renderer->CompileFragmentShader(Sampling, point);
    ASSERT_TRUE(throughLinear && throughPoint);
    TextureDescription description;
    description.flags = TextureShaderReadable;
    description.format = TextureFormat::Rgba8;
    description.width = 2;
    description.height = 1;
    const std::uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    Texture* image = renderer->CreateTexture(description, texels);
    ASSERT_TRUE(image);
    VertexBuffer* screen = scene.Rectangle(-1, 1, 1, -1);
    // The linear program runs again after the point one, so a sampler left bound from the draw
    // before would show.
    for (auto [shader, mean] :
         {std::pair{throughLinear, true}, std::pair{throughPoint, false}, std::pair{throughLinear, true}})
    {
        SCOPED_TRACE(mean ? "linear" : "point");
        scene.Run(scene.Output(Black), [&](RenderCommandEncoder& encoder) {
            encoder.state.fragmentShader = shader;
            encoder.state.vertexBuffers[0] = screen;
            encoder.state.textures[0] = image;
            encoder.Draw(PrimitiveTriangleList, 6, 0);
        });
        // The mean of 0 and 255 is 127.5, which the linear case must meet within 3. On the exact
        // border the point sampler may pick either texel, so both black and white are accepted and
        // only a mixture fails.
        const int red = GlScene::At(scene.Read(scene.target), 32, 32).r;
        if (mean)
            EXPECT_NEAR(red, 128, 3);
        else
            EXPECT_TRUE(red <= 2 || red >= 253) << red;
    }
    // Created directly on the renderer and so not in the scene's lists; the test releases them
    // itself.
    renderer->ReleaseTexture(image);
    renderer->ReleaseFragmentShader(throughLinear);
    renderer->ReleaseFragmentShader(throughPoint);
}
