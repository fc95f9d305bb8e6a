// The primitive renderer's recording: what draws a primitive buffer turns into, read from the draw lists of the
// command buffer before it runs (on the null device).

#include "UI/Gx/PrimitiveRenderer.h"

#include "Core/EmbeddedFiles.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "CountingRenderer.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace UI::Gx;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using UI::Support::PrimitiveBuffer;

// The time handed to the texture cache through Clock. It sits at namespace scope because Clock
// takes no argument that could carry it. The fixture does not reset it, so a test that depends on
// time sets it before making cache entries.
std::uint32_t now = 0;
std::uint32_t Clock()
{
    return now;
}

// Sets up a primitive renderer with a command buffer that stays open for the whole test, so that
// Draws and Commands can read what was recorded. The resources and the primitive renderer are
// built on the counting renderer, which tallies or refuses their vertex buffers; command buffers
// come straight from the inner one.
struct Fixture
{
    explicit Fixture(std::int32_t mode = PrimitiveRenderer::ModeModel)
        : previousTable(Core::EmbeddedFiles::GetTable()), counting(*inner)
    {
        // The built-in table goes in before the resources are created and is replaced only after
        // they are destroyed, so they live entirely under one table.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        resources = RenderResources::Create(&counting);
        primitives = std::make_unique<PrimitiveRenderer>(&counting, resources.get(), mode);
        primitives->GetTextureCache().SetClock(&Clock);
        // The shared resources make buffers of their own.
        baseVertexBuffers = counting.liveVertexBuffers;
        // From here the list holds just the buffers a test's draws create. The live count is a
        // running total instead, so tests subtract baseVertexBuffers from it.
        counting.vertexBufferSizes.clear();
        Begin();
    }
    ~Fixture()
    {
        // Recording ends first, while the renderer and resources that the recorded draws refer to
        // still exist. The primitive renderer goes next, since it was given a raw pointer to the
        // resources.
        End();
        primitives.reset();
        resources.reset();
        Core::EmbeddedFiles::SetTable(previousTable);
    }
    void Begin()
    {
        buffer = inner->AcquireCommandBuffer();
        encoder = std::make_unique<RenderCommandEncoder>(buffer);
    }
    // The encoder is destroyed before the commit, so nothing can still record into a committed
    // buffer. Clearing the pointer makes a second call do nothing; Draws and Commands need an open
    // buffer and must not be called afterwards.
    void End()
    {
        if (!buffer)
            return;
        encoder.reset();
        buffer->Commit();
        buffer = nullptr;
    }

    // The draws recorded so far, in order.
    std::vector<const DrawItem*> Draws() const
    {
        // Flattens all draw lists into one sequence. The pointers lead into the lists themselves,
        // not to copies, so they are to be read while the command buffer is still open.
        std::vector<const DrawItem*> draws;
        for (const CommandBufferCommand* command : buffer->GetCommands())
            if (command->kind == CommandDrawList)
            {
                const auto* list = static_cast<const DrawListCommand*>(command);
                for (std::int32_t i = 0; i < list->itemCount; ++i)
                    draws.push_back(&list->items[i]);
            }
        return draws;
    }
    // Counts recorded commands of one kind; each comparison adds 1 or 0. With
    // CommandSetVertexBufferData it gives the number of uploads, with CommandDrawList the number
    // of lists, including empty ones.
    int Commands(std::int32_t kind) const
    {
        int n = 0;
        for (const CommandBufferCommand* command : buffer->GetCommands())
            n += command->kind == kind;
        return n;
    }
    // Without a pick setting this is ordinary drawing. The call empties the primitive buffer, so a
    // test that draws twice has to fill it again in between.
    void Draw(PrimitiveBuffer& primitivesBuffer, const PrimitivePickSetting* pick = nullptr)
    {
        primitives->Draw(*encoder, primitivesBuffer, pick);
    }

    const Core::EmbeddedFiles::Record* previousTable;
    // Declared before the counting renderer, whose constructor takes it: members are built in
    // declaration order and destroyed in reverse.
    TestSupport::RecordingRenderer inner;
    TestSupport::CountingRenderer counting;
    std::unique_ptr<RenderResources> resources;
    std::unique_ptr<PrimitiveRenderer> primitives;
    CommandBuffer* buffer = nullptr;
    std::unique_ptr<RenderCommandEncoder> encoder;
    int baseVertexBuffers = 0;
};

// Fields other than layer and colour keep their defaults, so two states made with the same
// arguments are equal and their primitives can share one draw call.
PrimitiveBuffer::State StateOf(std::uint32_t layer, Color color = Color::White)
{
    PrimitiveBuffer::State state;
    state.Layer = layer;
    state.Color = color;
    return state;
}

void AddTriangle(PrimitiveBuffer& buffer, const PrimitiveBuffer::State& state, float z = 0.0f)
{
    const Vector3f points[3] = {{0, 0, z}, {1, 0, z}, {0, 1, z}};
    buffer.AddTriangles(state, points, nullptr, 3);
}

// For colour draws the first fragment block starts with red, green, blue and alpha as floats. Pick
// draws keep integers there and must be read as such.
const float* FragmentFloats(const DrawItem* item)
{
    return static_cast<const float*>(item->fragmentParameters[0].data);
}

TEST(GxPrimitiveRendererTests, LayersFromTheLowestTrianglesBeforeLines)
{
    Fixture f;
    PrimitiveBuffer buffer(false);
    // Layer by the primitive's position: each call's first vertex tells which call a draw is.
    const std::uint32_t order[] = {3, 0, 7, PrimitiveRenderer::NeverDrawnLayer};
    for (std::uint32_t layer : order)
    {
        AddTriangle(buffer, StateOf(layer, Color(std::uint8_t(layer), 0, 0)));
        buffer.AddLine(StateOf(layer, Color(std::uint8_t(layer), 0, 0)), {0, 0, 0}, {1, 1, 0});
    }
    f.Draw(buffer);
    const auto draws = f.Draws();
    // Four layers with a triangle and a line each make eight draw calls; the never-drawn layer
    // takes two away.
    ASSERT_EQ(draws.size(), 6u) << "the never-drawn layer is left out";
    const std::uint32_t expectedLayers[] = {0, 0, 3, 3, 7, 7};
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        const bool triangle = i % 2 == 0;
        EXPECT_EQ(draws[i]->primitive, triangle ? PrimitiveTriangleList : PrimitiveLineList) << i;
        const float red = std::pow(float(expectedLayers[i]) / 255.0f, 2.2f);
        EXPECT_NEAR(FragmentFloats(draws[i])[0], red, 1e-6f) << i;
        EXPECT_EQ(draws[i]->vertexCount, triangle ? 3 : 2);
    }
    // Both the vertices and the draw calls must be gone, those of the skipped layer included, or
    // they would turn up in the next draw.
    EXPECT_TRUE(buffer.GetTriangles().IsEmpty() && buffer.GetLines().IsEmpty());
    EXPECT_TRUE(buffer.GetTriangleDrawCalls().IsEmpty() && buffer.GetLineDrawCalls().IsEmpty());
}

// Checks that parameter blocks are shared by content: draws whose state differs elsewhere still
// get the same key when their colours are equal.
TEST(GxPrimitiveRendererTests, EqualColoursShareOneParameterBlockByAPlainPower)
{
    Fixture f;
    PrimitiveBuffer buffer(false);
    const Color grey(128, 64, 32, 200);
    PrimitiveBuffer::State first = StateOf(1, grey);
    PrimitiveBuffer::State second = first;
    second.DepthTest = 1; // another draw call, the same colour
    PrimitiveBuffer::State other = StateOf(1, Color(10, 20, 30));
    AddTriangle(buffer, first);
    AddTriangle(buffer, other);
    AddTriangle(buffer, second);
    f.Draw(buffer);
    const auto draws = f.Draws();
    ASSERT_EQ(draws.size(), 3u);
    // Sorted by colour: (10, 20, 30) first, then the two greys sharing one block.
    EXPECT_NE(draws[0]->fragmentParameters[0].contentKey, draws[1]->fragmentParameters[0].contentKey);
    EXPECT_EQ(draws[1]->fragmentParameters[0].contentKey, draws[2]->fragmentParameters[0].contentKey);
    const float* c = FragmentFloats(draws[1]);
    // The power gives about 0.2195 for 128, close to the sRGB curve's value, so the tolerance has
    // to be this tight to tell them apart. Alpha is only divided by 255: 200 becomes about 0.784.
    EXPECT_NEAR(c[0], std::pow(128.0f / 255.0f, 2.2f), 1e-6f) << "not the sRGB curve (0.2158)";
    EXPECT_NEAR(c[1], std::pow(64.0f / 255.0f, 2.2f), 1e-6f);
    EXPECT_NEAR(c[2], std::pow(32.0f / 255.0f, 2.2f), 1e-6f);
    EXPECT_NEAR(c[3], 200.0f / 255.0f, 1e-6f);
    // The order of the two greys is left open. Exactly one of them must compare with
    // DepthLessEqual, whichever comes first, which shows that sharing a block did not merge their
    // depth states.
    EXPECT_EQ(draws[1]->depthComparison == DepthLessEqual, !(draws[2]->depthComparison == DepthLessEqual));
}

// Runs each kind of primitive through a fresh fixture, so the draws read back belong to that case
// alone. Wide lines become two triangles, hence six vertices per line and a triangle list.
TEST(GxPrimitiveRendererTests, ProgramsBlendingAndDrawRangesByKind)
{
    struct Case
    {
        const char* what;
        bool wide, triangle, stippled, image;
        std::uint32_t blend;
        const char* vertexShader;
        std::uint32_t primitive;
        std::int32_t verticesPerPrimitive;
    } cases[] = {
        {"triangle", false, true, false, false, 0, "UIColorVS", PrimitiveTriangleList, 3},
        {"textured triangle", false, true, false, true, 1, "UITextureVS", PrimitiveTriangleList, 3},
        {"plain line", false, false, false, false, 2, "UIColorVS", PrimitiveLineList, 2},
        {"stippled line", false, false, true, false, 0, "LineStipplingVS", PrimitiveLineList, 2},
        {"wide line", true, false, false, false, 1, "ViewportColorLineVS", PrimitiveTriangleList, 6},
        {"stippled wide line", true, false, true, false, 0, "ViewportColorLineVS", PrimitiveTriangleList, 6},
    };
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(4, 4, true));
    for (const Case& c : cases)
    {
        Fixture f;
        PrimitiveBuffer buffer(c.wide);
        PrimitiveBuffer::State state = StateOf(0);
        state.Stippled = c.stippled;
        state.BlendMode = c.blend;
        state.Texture = c.image ? image.Get() : nullptr;
        // Two primitives in a first call, then one in a second call of another colour: first and count scale.
        for (int k = 0; k < 2; ++k)
        {
            if (c.triangle)
                AddTriangle(buffer, state);
            else
                buffer.AddLine(state, {0, 0, 0}, {1, 0, 0});
        }
        // Black is added last but sorts first. Sorting reorders the draws and leaves the vertices
        // where they were: for wide lines, white covers 12 vertices from 0 and black 6 vertices
        // from 12.
        state.Color = Color::Black;
        if (c.triangle)
            AddTriangle(buffer, state);
        else
            buffer.AddLine(state, {0, 0, 0}, {1, 0, 0});
        f.Draw(buffer);
        const auto draws = f.Draws();
        ASSERT_EQ(draws.size(), 2u) << c.what;
        const DrawItem* black = draws[0]; // sorted first by colour
        const DrawItem* white = draws[1];
        EXPECT_EQ(white->vertexProgram, f.resources->FindVertexProgram(c.vertexShader)) << c.what;
        EXPECT_EQ(white->primitive, c.primitive) << c.what;
        EXPECT_EQ(white->vertexCount, 2 * c.verticesPerPrimitive) << c.what;
        EXPECT_EQ(white->firstVertex, 0) << c.what;
        EXPECT_EQ(black->vertexCount, c.verticesPerPrimitive) << c.what;
        EXPECT_EQ(black->firstVertex, 2 * c.verticesPerPrimitive) << c.what;
        // A zero key stands for no blending. The checks below then tell blend modes 1 and 2 apart
        // by their destination factor.
        EXPECT_EQ(white->blendKey != 0, c.blend != 0) << c.what;
        if (c.blend == 1)
        {
            EXPECT_EQ(white->blend[0].colorDestination, 5u) << c.what;
        }
        if (c.blend == 2)
        {
            EXPECT_EQ(white->blend[0].colorDestination, 1u) << c.what;
        }
        EXPECT_EQ(white->textures[0] != nullptr, c.image) << c.what;
        EXPECT_NE(white->vertexBuffers[0], nullptr);
        if (c.wide)
        {
            EXPECT_EQ(white->vertexParameters[0].contentKey, black->vertexParameters[0].contentKey)
                << "one width, set once";
            // The state never sets a width, so this is the default of one pixel.
            EXPECT_EQ(*static_cast<const float*>(white->vertexParameters[0].data), 1.0f);
        }
    }
}

// The selection variant decides both the programs and the layout of the fragment block: variant 0
// puts the identifier in word 0, variant 1 puts it in word 3 and its remainder in word 0.
TEST(GxPrimitiveRendererTests, PickSettingsDrawIdentifiersWithTheSelectionPrograms)
{
    for (std::uint8_t variant : {std::uint8_t(0), std::uint8_t(1)})
    {
        Fixture f;
        PrimitiveBuffer buffer(true);
        PrimitiveBuffer::State state = StateOf(0, Color(1, 2, 3));
        // Blending is requested on purpose: a pick draw must ignore it, since mixing two
        // identifiers would give a number that names neither primitive.
        state.BlendMode = 1;
        state.PickId = 77;
        // Test on and write off is the opposite of what variant 1 uses, so the checks below show
        // that variant 0 follows the state while variant 1 overrides it.
        state.DepthWrite = 0;
        state.DepthTest = 1;
        AddTriangle(buffer, state);
        state.PickId = 78;
        state.LineWidth = 4.0f;
        buffer.AddLine(state, {0, 0, 0}, {1, 0, 0});
        PrimitivePickSetting pick{1, variant, 256};
        f.Draw(buffer, &pick);
        const auto draws = f.Draws();
        ASSERT_EQ(draws.size(), 2u);
        const std::uint32_t ids[] = {77, 78};
        for (std::size_t i = 0; i < 2; ++i)
        {
            const DrawItem* d = draws[i];
            EXPECT_EQ(d->blendKey, 0u);
            // Identifiers are whole numbers, so the block is read as integers. With a modulus of
            // 256, 77 and 78 are their own remainders.
            const auto* words = static_cast<const std::uint32_t*>(d->fragmentParameters[0].data);
            if (variant == 0)
            {
                EXPECT_EQ(d->vertexProgram, f.resources->programs.ViewportSelectionVS);
                EXPECT_EQ(d->fragmentShader, f.resources->programs.ViewportSelectionFS);
                EXPECT_EQ(words[0], ids[i]);
                EXPECT_EQ(d->depthComparison, DepthLessEqual);
                EXPECT_EQ(d->depthWrite, 0);
            }
            else
            {
                EXPECT_EQ(d->vertexProgram, f.resources->programs.ViewportMultiSelectionVS);
                EXPECT_EQ(words[3], ids[i]);
                EXPECT_EQ(words[0], ids[i] % 256);
                EXPECT_EQ(d->depthComparison, DepthNone);
                EXPECT_EQ(d->depthWrite, 1);
            }
        }
        EXPECT_EQ(*static_cast<const float*>(draws[1]->vertexParameters[0].data), 4.0f)
            << "the width still goes to wide lines";
    }
}

TEST(GxPrimitiveRendererTests, MissingMultiSelectionProgramsDrawNothing)
{
    Fixture f;
    VertexProgram* const program = f.resources->programs.ViewportMultiSelectionVS;
    f.resources->programs.ViewportMultiSelectionVS = nullptr; // as on a device without them
    PrimitiveBuffer buffer(false);
    AddTriangle(buffer, StateOf(0));
    PrimitivePickSetting pick{1, 1, 256};
    f.Draw(buffer, &pick);
    EXPECT_TRUE(f.Draws().empty());
    // Put back before the fixture's destructor destroys the resources, so they are torn down with
    // the same contents they were created with.
    f.resources->programs.ViewportMultiSelectionVS = program;
}

// A primitive's own rectangle counts only when width and height are both positive, and then it
// wins over the stored one. Otherwise the stored rectangle applies, or the scissor is off if there
// is none.
TEST(GxPrimitiveRendererTests, ScissorOnlyWithAPositiveRectangleOrTheStoredOne)
{
    struct Case
    {
        std::int32_t width, height;
        bool stored;
        std::uint8_t enabled;
        std::int32_t x;
    } cases[] = {
        {10, 20, false, 1, 5}, {0, 20, false, 0, 0}, {10, -1, false, 0, 0}, {0, 0, true, 1, 99}, {10, 20, true, 1, 5},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        if (c.stored)
        {
            // The stored x of 99 differs from the primitive's 5, so the x found in the draw tells
            // which rectangle was used.
            f.encoder->SetStoredScissor(true, 99, 98, 97, 96);
            f.encoder->ResetState();
        }
        else
            f.encoder->state.scissorEnable = 1; // left over from an earlier draw
        PrimitiveBuffer buffer(false);
        PrimitiveBuffer::State state = StateOf(0);
        state.ScissorX = 5;
        state.ScissorY = 6;
        state.ScissorWidth = c.width;
        state.ScissorHeight = c.height;
        AddTriangle(buffer, state);
        f.Draw(buffer);
        const auto draws = f.Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->scissorEnable, c.enabled) << c.width << " " << c.height << " " << c.stored;
        // With the scissor off the rectangle has no effect, so its contents are not checked.
        if (c.enabled)
        {
            EXPECT_EQ(draws[0]->scissor[0], c.x) << c.width << " " << c.height << " " << c.stored;
        }
    }
}

TEST(GxPrimitiveRendererTests, EmptyBufferStillEvictsAndSplits)
{
    Fixture f;
    // Both textures enter the cache at time 100. At 30100 both are equally old, so finding one
    // entry left shows that a call evicts one at a time, even when there is nothing to draw.
    now = 100;
    std::uint32_t pixels[4] = {};
    for (std::uint32_t i = 1; i <= 2; ++i)
        f.primitives->GetTextureCache().GetTexture(*f.encoder, Core::Types::Uuid(i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1,
                                                   2, 2, pixels, TextureFormat::Bgra8Srgb, false);
    // One draw of the caller's in the current list.
    f.encoder->state.vertexProgram = f.resources->programs.UIColorVS;
    f.encoder->state.fragmentShader = f.resources->programs.UIColorFS;
    // Recorded straight through the encoder, this puts an item in the current list, which is what
    // makes the primitive renderer start another one.
    f.encoder->Draw(PrimitiveTriangleList, 3, 0);
    DrawListCommand* callers = f.encoder->GetDrawList();
    now += 30000;
    PrimitiveBuffer buffer(false);
    f.Draw(buffer);
    EXPECT_EQ(f.primitives->GetTextureCache().GetEntryCount(), 1u) << "one eviction per call";
    EXPECT_NE(f.encoder->GetDrawList(), callers) << "a new list after the caller's draws";
    EXPECT_FALSE(f.encoder->GetDrawList()->sorted);
    EXPECT_EQ(f.Draws().size(), 1u);
    // With no vertices there is neither an upload nor a new vertex buffer, and the single draw
    // counted above is still the caller's.
    EXPECT_EQ(f.Commands(CommandSetVertexBufferData), 0);
    EXPECT_EQ(f.counting.vertexBufferSizes.size(), 0u);
    const int lists = f.Commands(CommandDrawList);
    f.Draw(buffer);
    EXPECT_EQ(f.Commands(CommandDrawList), lists) << "an empty list is not split again";
}

TEST(GxPrimitiveRendererTests, BuffersStartAt1024VerticesAndOnlyGrow)
{
    Fixture f;
    PrimitiveBuffer buffer(false);
    AddTriangle(buffer, StateOf(0));
    buffer.AddLine(StateOf(0), {0, 0, 0}, {1, 0, 0});
    f.Draw(buffer);
    // A triangle vertex takes 32 bytes and a line vertex 24. Three vertices need just 96 bytes, so
    // the minimum of 1024 vertices decides: 32768 bytes for triangles, 24576 for lines.
    EXPECT_EQ(f.primitives->GetTriangleCapacity(), 1024u * 32);
    EXPECT_EQ(f.primitives->GetLineCapacity(), 1024u * 24);
    EXPECT_EQ(f.Commands(CommandSetVertexBufferData), 2) << "one upload per stream";
    // 6000 points of 32 bytes need 192000 bytes, more than the 32768 at hand, so the triangle
    // buffer grows to exactly that size, written below as 2000 triangles of 96 bytes.
    std::vector<Vector3f> points(3 * 2000, Vector3f{0, 0, 0});
    buffer.AddTriangles(StateOf(0), points.data(), nullptr, std::uint32_t(points.size()));
    f.Draw(buffer);
    EXPECT_EQ(f.primitives->GetTriangleCapacity(), 2000u * 96);
    EXPECT_EQ(f.primitives->GetLineCapacity(), 1024u * 24) << "an empty stream keeps its buffer";
    AddTriangle(buffer, StateOf(0));
    f.Draw(buffer);
    EXPECT_EQ(f.primitives->GetTriangleCapacity(), 2000u * 96) << "never shrinks";
    // Three creations in all: the two first buffers and the larger triangle buffer; the last draw
    // reuses what is there. Two remain live, so growing releases the buffer it replaces.
    EXPECT_EQ(f.counting.vertexBufferSizes.size(), 3u);
    EXPECT_EQ(f.counting.liveVertexBuffers - f.baseVertexBuffers, 2);
}

TEST(GxPrimitiveRendererTests, FailedVertexBufferSkipsThatStreamAndIsRetried)
{
    Fixture f;
    f.counting.refuseVertexBuffers = true;
    PrimitiveBuffer buffer(false);
    AddTriangle(buffer, StateOf(0));
    buffer.AddLine(StateOf(0), {0, 0, 0}, {1, 0, 0});
    f.Draw(buffer);
    EXPECT_TRUE(f.Draws().empty());
    EXPECT_EQ(f.Commands(CommandSetVertexBufferData), 0) << "no upload into a missing buffer";
    // The capacity stays at zero after a refusal, so the next draw sees too little room and asks
    // again.
    EXPECT_EQ(f.primitives->GetTriangleCapacity(), 0u);
    EXPECT_TRUE(buffer.GetTriangles().IsEmpty()) << "the buffer is emptied all the same";
    f.counting.refuseVertexBuffers = false;
    AddTriangle(buffer, StateOf(0));
    f.Draw(buffer);
    // Just the new triangle is drawn. What was lost during the refusal is not kept for later.
    EXPECT_EQ(f.Draws().size(), 1u);
    EXPECT_EQ(f.primitives->GetTriangleCapacity(), 1024u * 32);
}

// In the remapping mode the model matrix also takes depth from -1..1 to 0..1, as z * 0.5 + 0.5.
// The point (1, 1, 0) becomes (2, 1, 0.5): x doubled by the view transform, depth 0 moved to the
// middle.
TEST(GxPrimitiveRendererTests, ModeZeroRemapsDepthAfterTheTransform)
{
    for (std::int32_t mode : {PrimitiveRenderer::ModeDepthRemap, PrimitiveRenderer::ModeModel})
    {
        Fixture f(mode);
        PrimitiveBuffer buffer(false);
        PrimitiveBuffer::State state = StateOf(0);
        state.ViewTransform = Matrix4f::Scaling(2.0f, 1.0f, 1.0f);
        AddTriangle(buffer, state);
        f.Draw(buffer);
        const auto draws = f.Draws();
        ASSERT_EQ(draws.size(), 1u);
        Matrix4f model;
        // The draw holds the matrix as bare floats; copying them into a Matrix4f lets
        // TransformPoint apply it.
        std::memcpy(model.m, draws[0]->model, sizeof model.m);
        struct Point
        {
            Vector3f in;
            Vector3f remapped;
        } points[] = {{{0, 0, -1}, {0, 0, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {2, 1, 0.5f}}};
        for (const Point& p : points)
        {
            const Vector3f out = Matrix4f::TransformPoint(model, p.in);
            const Vector3f expected =
                mode == PrimitiveRenderer::ModeDepthRemap ? p.remapped : Vector3f{p.in.x * 2, p.in.y, p.in.z};
            EXPECT_NEAR(out.x, expected.x, 1e-6f) << mode;
            EXPECT_NEAR(out.z, expected.z, 1e-6f) << mode;
        }
    }
}

// Any ordered comparison with NaN is false, so sorting by plain float comparison would break the
// strict ordering std::sort requires, with undefined results. All 64 lines must come through,
// including those on the huge layer.
TEST(GxPrimitiveRendererTests, NaNWidthsAndHugeLayersSortWithoutHarm)
{
    Fixture f;
    PrimitiveBuffer buffer(true);
    for (int i = 0; i < 64; ++i)
    {
        PrimitiveBuffer::State state = StateOf(std::uint32_t(i % 3 == 0 ? 0xFFFFFFFEu : i % 5));
        // Widths alternate between a number and NaN, so no two neighbouring lines have equal
        // states and none are joined: 64 lines give 64 draws.
        state.LineWidth = i % 2 ? std::nanf("") : float(i);
        state.Color = Color(std::uint8_t(i % 4), 0, 0);
        buffer.AddLine(state, {0, 0, 0}, {1, 0, 0});
    }
    f.Draw(buffer);
    const auto draws = f.Draws();
    EXPECT_EQ(draws.size(), 64u);
}

// The results are measured from the viewport's own corner: the centre is 640 / 2 = 320 and 480 / 2
// = 240, without the offsets 100 and 200. Clip point (-1, 1) lands on (0, 0), so y runs downwards
// from the top.
TEST(GxPrimitiveRendererTests, ProjectToViewportIsRelativeToTheCorner)
{
    ViewportProjection viewport{100, 200, 640, 480, Matrix4f()};
    const Vector3f centre = ProjectToViewport(viewport, {0, 0, 0.5f});
    EXPECT_FLOAT_EQ(centre.x, 320.0f);
    EXPECT_FLOAT_EQ(centre.y, 240.0f);
    EXPECT_FLOAT_EQ(centre.z, -0.75f);
    const Vector3f corner = ProjectToViewport(viewport, {-1, 1, 0});
    EXPECT_FLOAT_EQ(corner.x, 0.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.0f);
}

} // namespace
