/*
 * Checks what the encoder records, not what gets drawn: the renderer sits on a null device, and
 * the tests read the command buffer, the draw lists in it and the encoder's public state directly.
 * Most tests make a RecordingRenderer, then a Recording on it, and call Start for the encoder.
 * Draws collect in the current draw list, while setters change the state that the next draw takes
 * along or write parameter blocks into memory of the command buffer. The checks have to come
 * before the Recording goes out of scope, because its destructor ends the encoder and commits the
 * buffer.
 */
#include "UI/Gx/RenderCommandEncoder.h"

#include "Core/Types/Colorimetry.h"

#include "UI/Gx/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

using namespace UI::Gx;
using TestSupport::RecordingRenderer;

namespace
{

// Returns the draw lists in recording order. The kind tag is compared first because the cast to
// DrawListCommand is unchecked. The pointers lead into the buffer's own commands, so they are of
// use only until the commit.
std::vector<DrawListCommand*> DrawLists(const CommandBuffer& buffer)
{
    std::vector<DrawListCommand*> lists;
    for (CommandBufferCommand* command : buffer.GetCommands())
        if (command->kind == CommandDrawList)
            lists.push_back(static_cast<DrawListCommand*>(command));
    return lists;
}

// Copies the values out with memcpy, so the block needs no particular alignment for Value. The
// caller makes sure that the block has data and holds at least count values; block.size is not
// consulted here.
template <typename Value> std::vector<Value> Read(const ParameterBlock& block, std::size_t count)
{
    std::vector<Value> values(count);
    std::memcpy(values.data(), block.data, count * sizeof(Value));
    return values;
}

// An encoder on a fresh buffer, committed (and so released) when the test is done with it.
struct Recording
{
    // Only the buffer is acquired here; the encoder stays null until Start, so a test can choose
    // the output first.
    explicit Recording(RecordingRenderer& renderer) : buffer(renderer->AcquireCommandBuffer()) {}
    ~Recording()
    {
        // The encoder goes first because it works on this buffer. Left to the member's own
        // destruction, it would end after the commit.
        encoder.reset();
        buffer->Commit();
    }
    // The default argument is still an output, so the buffer opens with a set-output command and
    // then a draw list. The reference returned lives as long as this Recording, or until Start is
    // called again.
    RenderCommandEncoder& Start(const OutputDescription& output = {})
    {
        encoder = std::make_unique<RenderCommandEncoder>(buffer, output);
        return *encoder;
    }
    CommandBuffer* buffer;
    std::unique_ptr<RenderCommandEncoder> encoder;
};

} // namespace

TEST(RenderCommandEncoderTests, TheEncoderOpensWithTheOutputAndAListOnlyOrAListAlone)
{
    RecordingRenderer renderer;
    {
        Recording recording(renderer);
        OutputDescription output;
        // Green differs from its default of 0, so finding 0.5 in the command shows that the
        // caller's description reached it.
        output.colors[0].clearColor[1] = 0.5f;
        recording.Start(output);
        const auto& commands = recording.buffer->GetCommands();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0]->kind, CommandSetOutput);
        EXPECT_EQ(static_cast<SetOutputCommand*>(commands[0])->output.colors[0].clearColor[1], 0.5f);
        EXPECT_EQ(commands[1]->kind, CommandDrawList);
    }
    // Done without Recording, whose Start passes an output in any case; here the encoder is built
    // from the buffer alone.
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    {
        // The inner scope ends the encoder before the commit below, the same order as in
        // Recording's destructor.
        RenderCommandEncoder encoder(buffer);
        ASSERT_EQ(buffer->GetCommands().size(), 1u);
        EXPECT_EQ(buffer->GetCommands()[0]->kind, CommandDrawList);
    }
    buffer->Commit();
}

TEST(RenderCommandEncoderTests, AnOutputStartsCleared)
{
    OutputDescription output;
    for (const auto& colour : output.colors)
    {
        EXPECT_EQ(colour.texture, nullptr);
        EXPECT_EQ(colour.loadAction, LoadActionClear);
        EXPECT_EQ(colour.storeAction, StoreActionStore);
        // Opaque black. The pixel tests count on this colour wherever nothing was drawn.
        EXPECT_EQ(std::vector<float>(colour.clearColor, colour.clearColor + 4), (std::vector<float>{0, 0, 0, 1}));
    }
    EXPECT_EQ(output.depth.clearColor[0], 1.0f);
    EXPECT_EQ(output.stencil.clearStencil, 0u);
    EXPECT_EQ(output.stencil.loadAction, LoadActionClear);
    for (const auto& attachment : output.unorderedAccess)
        EXPECT_EQ(attachment.clearValues[3], 0u);
}

// Draw 513 lands in a new list that goes on with the full one: the same flags, light list and matrices.
TEST(RenderCommandEncoderTests, TheDrawAfterAFullListOpensAListThatContinuesIt)
{
    RecordingRenderer renderer;
    // Declared before the recording and so destroyed after it: the draw lists point at this object
    // until the buffer is committed.
    LightList lights;
    lights.kind = LightList::SphereLights;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    DrawListCommand* first = encoder.GetDrawList();
    // These fields are set on the list itself, not through the encoder, so the second list can
    // have them only by copying them from the first.
    first->sorted = true;
    first->instancing = true;
    first->lightList = &lights;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float projection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The list holds no draws yet, so the matrices go into it in place and no further list appears
    // in the count below.
    encoder.SetViewProjection(view, projection);
    for (int i = 0; i < 513; ++i)
        encoder.Draw(PrimitiveTriangleList, 3, 0);
    const auto lists = DrawLists(*recording.buffer);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->itemCount, 512);
    EXPECT_EQ(lists[1]->itemCount, 1);
    // The flag tells a list that was split off because the one before was full from a list begun
    // for another reason, such as new matrices, which leaves it false.
    EXPECT_TRUE(lists[1]->continues);
    EXPECT_FALSE(lists[0]->continues);
    EXPECT_TRUE(lists[1]->sorted && lists[1]->instancing);
    EXPECT_EQ(0, std::memcmp(lists[1]->view, view, sizeof(view)));
    EXPECT_EQ(0, std::memcmp(lists[1]->projection, projection, sizeof(projection)));
    EXPECT_EQ(lists[1]->lightList, &lights);
}

TEST(RenderCommandEncoderTests, ViewAndProjectionStartANewListOnlyWhenTheListHoldsDraws)
{
    RecordingRenderer renderer;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float projection[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Comparing pointers is the test for a new list: the same address means that the current one
    // was kept.
    DrawListCommand* empty = encoder.GetDrawList();
    encoder.SetViewProjection(view, projection);
    EXPECT_EQ(encoder.GetDrawList(), empty) << "changed in place";
    EXPECT_EQ(empty->view[12], 1.0f);
    encoder.Draw(PrimitiveTriangleList, 3, 0);
    // Just the translation differs and the projection is passed again unchanged, so a new view
    // alone is enough to leave a list that holds a draw.
    const float other[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
    encoder.SetViewProjection(other, projection);
    ASSERT_NE(encoder.GetDrawList(), empty);
    EXPECT_EQ(empty->view[12], 1.0f) << "the drawn list keeps its matrices";
    EXPECT_EQ(encoder.GetDrawList()->view[12], 9.0f);
    EXPECT_FALSE(encoder.GetDrawList()->continues);
}

// Commands other than draws end the list, so everything runs in the order it was recorded; a null texture records
// no mip generation and keeps the list.
TEST(RenderCommandEncoderTests, OtherCommandsEndTheListAndANullMipTextureRecordsNothing)
{
    RecordingRenderer renderer;
    TextureDescription description;
    description.flags = TextureShaderReadable | TextureTarget | TextureMipMapped;
    description.width = description.height = 8;
    description.mipLevels = 0;
    Texture* texture = renderer->CreateTexture(description, nullptr);
    ASSERT_TRUE(texture);
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    DrawListCommand* list = encoder.GetDrawList();
    encoder.GenerateMipmaps(nullptr, 0);
    EXPECT_EQ(encoder.GetDrawList(), list);
    // The opening pair, set-output and draw list, with nothing added by the null texture.
    EXPECT_EQ(recording.buffer->GetCommands().size(), 2u);

    encoder.SetViewport(1, 2, 30, 40);
    encoder.GenerateMipmaps(texture, 0);
    // One reference is the test's from creation, the other belongs to the recorded command.
    EXPECT_EQ(texture->references.load(), 2) << "held until the command ran";
    std::vector<std::int32_t> kinds;
    for (const auto* command : recording.buffer->GetCommands())
        kinds.push_back(command->kind);
    // Each of the two commands is followed by a fresh list, even though none of the lists holds a
    // draw. The first list therefore stays in the buffer empty.
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{CommandSetOutput, CommandDrawList, CommandSetViewport, CommandDrawList,
                                                CommandGenerateMipmaps, CommandDrawList}));
    // Gives up the test's reference before the commit, which happens when the recording is
    // destroyed. The command's own reference keeps the texture until then.
    renderer->ReleaseTexture(texture);
}

TEST(RenderCommandEncoderTests, ResetStateClearsAllButTheStoredScissor)
{
    RecordingRenderer renderer;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    // Moves three kinds of state off their defaults: a depth setting, the scissor switch and the
    // model matrix, which has to return to the identity.
    encoder.state.depthWrite = 1;
    encoder.state.scissorEnable = 1;
    encoder.state.model[0] = 5.0f;
    encoder.ResetState();
    EXPECT_EQ(encoder.state.depthWrite, 0);
    EXPECT_EQ(encoder.state.scissorEnable, 0) << "no scissor stored: scissoring is off";
    EXPECT_EQ(encoder.state.model[0], 1.0f);
    EXPECT_EQ(encoder.state.model[15], 1.0f);
    EXPECT_EQ(encoder.state.vertexProgram, nullptr);

    // The stored rectangle lies outside the state that a reset clears; ResetState puts it back
    // into the state, switch included.
    encoder.SetStoredScissor(true, 4, 5, 60, 70);
    encoder.ResetState();
    EXPECT_EQ(encoder.state.scissorEnable, 1);
    EXPECT_EQ(std::vector<std::int32_t>(encoder.state.scissor, encoder.state.scissor + 4),
              (std::vector<std::int32_t>{4, 5, 60, 70}));
}

// 1,024 pieces of 16 bytes fill one vertex-data block: 1,700 take two.
TEST(RenderCommandEncoderTests, SeventeenHundredSmallBlocksTakeTwoVertexDataBlocks)
{
    RecordingRenderer renderer;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    std::set<std::uint32_t> keys;
    for (int i = 0; i < 1700; ++i)
    {
        // Each call takes a new 16-byte piece. The first 1,024 calls fill 16,384 bytes, and the
        // other 676 take 10,816 bytes of the second block.
        encoder.SetIdParameter(std::uint32_t(i));
        keys.insert(encoder.state.fragmentParameters[0].contentKey);
    }
    EXPECT_EQ(recording.buffer->GetVertexDataBlocks().size(), 2u);
    EXPECT_EQ(keys.size(), 1700u) << "a key for every block";
    // Key 0 stands for "no block", so a real block must not receive it.
    EXPECT_EQ(keys.count(0u), 0u);
    // This block is a matrix of 16 floats and 4 floats more, 80 bytes in one piece.
    encoder.SetScaleParameters(std::array<float, 2>{1, 1}.data(), 0.0f);
    EXPECT_EQ(recording.buffer->GetVertexDataBlocks().size(), 2u) << "the second block has room for 80 bytes";
}

// What the setters write, byte for byte, into pieces that start cleared even in a recycled block.
TEST(RenderCommandEncoderTests, ParameterSettersWriteTheirLayouts)
{
    RecordingRenderer renderer;
    {
        // Leave bytes in a block for the next buffer to find.
        CommandBuffer* dirty = renderer->AcquireCommandBuffer();
        // Takes a whole block directly, so that the fill reaches every byte a later piece could be
        // cut from.
        VertexDataBlock block = dirty->AllocateVertexDataBlock();
        std::memset(block.data, 0xAB, VertexDataBlock::Size);
        dirty->Commit();
    }
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    // The block is fetched through a function because it exists only after the setter has run. A
    // case fills either floats or words, and the check picks its comparison by whether floats is
    // empty.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        std::function<ParameterBlock()> block;
        std::vector<float> floats;        // when the block holds floats
        std::vector<std::uint32_t> words; // when it holds integers
    };
    const float noScale[2] = {0, 2};
    // The scales enter the matrix as reciprocals, with y negated: (2, 4) gives 1/2 = 0.5 and -1/4
    // = -0.25. With the 0 in noScale there is no division, and the whole matrix is the identity, y
    // included. The second argument follows the matrix as its own float.
    const float scale[2] = {2, 4};
    // The grid words are column, row, row plus column count, and id: for 10 columns and id 37 that
    // is 37 % 10 = 7, 37 / 10 = 3, 3 + 10 = 13, and 37. With 0 columns the id itself is the column
    // and both rows are 0. The colour 0x00FF8000 splits into red 255, green 128 and blue 0; green
    // is converted from sRGB to linear, while the alpha of 51 is merely divided by 255, giving
    // 0.2.
    const Case cases[] = {
        {"scale (0, 2)",
         [&] { encoder.SetScaleParameters(noScale, 7.0f); },
         [&] { return encoder.state.vertexParameters[0]; },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 7, 0, 0, 0},
         {}},
        {"scale (2, 4)",
         [&] { encoder.SetScaleParameters(scale, 0.5f); },
         [&] { return encoder.state.fragmentParameters[0]; },
         {0.5f, 0, 0, 0, 0, -0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0},
         {}},
        {"id grid (10, 37)",
         [&] { encoder.SetIdGridParameters(10, 37); },
         [&] { return encoder.state.fragmentParameters[0]; },
         {},
         {7, 3, 13, 37}},
        {"id grid without columns",
         [&] { encoder.SetIdGridParameters(0, 37); },
         [&] { return encoder.state.fragmentParameters[0]; },
         {},
         {37, 0, 0, 37}},
        {"id",
         [&] { encoder.SetIdParameter(0xDEADBEEF); },
         [&] { return encoder.state.fragmentParameters[0]; },
         {},
         {0xDEADBEEF, 0, 0, 0}},
        {"vertex float",
         [&] { encoder.SetVertexFloatParameter(2.5f); },
         [&] { return encoder.state.vertexParameters[0]; },
         {2.5f, 0, 0, 0},
         {}},
        {"colour",
         [&] { encoder.SetColorParameter(0x00FF8000, 51); },
         [&] { return encoder.state.fragmentParameters[0]; },
         {1.0f, Core::Types::Colorimetry::SRGBToLinear(128.0f / 255.0f), 0.0f, 51.0f / 255.0f},
         {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        test.set();
        const ParameterBlock block = test.block();
        ASSERT_NE(block.data, nullptr);
        EXPECT_NE(block.contentKey, 0u);
        if (!test.floats.empty())
        {
            EXPECT_EQ(block.size, test.floats.size() * 4);
            EXPECT_EQ(Read<float>(block, test.floats.size()), test.floats);
        }
        else
            EXPECT_EQ(Read<std::uint32_t>(block, 4), test.words);
    }
    // The scale block is the vertex and the fragment block at once.
    encoder.SetScaleParameters(scale, 1.0f);
    EXPECT_EQ(encoder.state.vertexParameters[0].data, encoder.state.fragmentParameters[0].data);
    EXPECT_EQ(encoder.state.vertexParameters[0].contentKey, encoder.state.fragmentParameters[0].contentKey);
}

TEST(RenderCommandEncoderTests, ABlockTooLargeForAVertexDataBlockIsEmpty)
{
    RecordingRenderer renderer;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    EXPECT_EQ(encoder.AllocateParameterBlock(0).contentKey, 0u);
    EXPECT_EQ(encoder.AllocateParameterBlock(VertexDataBlock::Size + 1).data, nullptr);
    // Exactly the block size is the largest request that is met; one byte more, above, is refused.
    const ParameterBlock whole = encoder.AllocateParameterBlock(VertexDataBlock::Size);
    EXPECT_NE(whole.data, nullptr);
    EXPECT_EQ(whole.size, VertexDataBlock::Size);
}

// A draw carries parameters of its own when any block or inline data has a key; such draws are never batched.
TEST(RenderCommandEncoderTests, AnyParameterBlockMakesTheDrawOwnItsParameters)
{
    RecordingRenderer renderer;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    // The fields are data, size and key. A key other than 0 is what makes the block count.
    const ParameterBlock block{"x", 1, 99};
    struct Case
    {
        const char* what;
        std::function<void(RenderCommandEncoder&)> set;
    };
    const Case cases[] = {
        {"vertex block 1", [&](RenderCommandEncoder& e) { e.state.vertexParameters[0] = block; }},
        {"vertex block 2", [&](RenderCommandEncoder& e) { e.state.vertexParameters[1] = block; }},
        {"fragment block 1", [&](RenderCommandEncoder& e) { e.state.fragmentParameters[0] = block; }},
        {"fragment block 2", [&](RenderCommandEncoder& e) { e.state.fragmentParameters[1] = block; }},
        {"pass-wide global block", [&](RenderCommandEncoder& e) { e.passGlobalBlock = block; }},
        {"inline vertices",
         [&](RenderCommandEncoder& e) {
             e.state.inlineVertices = {new std::uint8_t[4], 4, 99, nullptr};
         }},
    };
    encoder.Draw(PrimitiveTriangleList, 3, 0);
    // One pointer serves the whole test: its eight draws fit in a single list, and nothing
    // recorded between them ends it.
    DrawListCommand* list = encoder.GetDrawList();
    EXPECT_EQ(list->items[list->itemCount - 1].ownParameters, 0);
    for (const Case& test : cases)
    {
        encoder.ResetState();
        // The pass-wide block is a member of the encoder and not of its state, so it is cleared
        // separately; otherwise its key would mark the draws of the cases after it.
        encoder.passGlobalBlock = {};
        test.set(encoder);
        encoder.Draw(PrimitiveTriangleList, 3, 0);
        EXPECT_EQ(list->items[list->itemCount - 1].ownParameters, 1) << test.what;
    }
    // The draw's fragment global block is the pass-wide one, whatever the state holds; the inline data went to
    // the draw that took it.
    encoder.ResetState();
    encoder.passGlobalBlock = {};
    encoder.state.fragmentGlobal = block;
    encoder.Draw(PrimitiveTriangleList, 3, 0);
    EXPECT_EQ(list->items[list->itemCount - 1].ownParameters, 0);
    EXPECT_EQ(encoder.state.inlineVertices.data, nullptr);
}

// The key counter never hands out 0, the key of "no block", when it wraps.
TEST(RenderCommandEncoderTests, TheParameterKeyCounterSkipsZeroWhenItWraps)
{
    // The counter is reached through free functions, so this test needs no renderer. Starting two
    // below the wrap, it hands out the last two values, then passes over 0 to 1.
    SetNextParameterKey(0xFFFFFFFEu);
    EXPECT_EQ(NextParameterKey(), 0xFFFFFFFEu);
    EXPECT_EQ(NextParameterKey(), 0xFFFFFFFFu);
    EXPECT_EQ(NextParameterKey(), 1u);
    EXPECT_EQ(NextParameterKey(), 2u);
}

TEST(RenderCommandEncoderTests, BlendModesSetAllFourEntriesAndTheirKey)
{
    RecordingRenderer renderer;
    Recording recording(renderer);
    RenderCommandEncoder& encoder = recording.Start();
    encoder.SetBlendMode(4, 1, 5, 1);
    // The arguments fill the last four fields in their order; the first two are the ones
    // DisableBlending sets back to 0.
    for (const BlendEntry& entry : encoder.state.blend)
        EXPECT_EQ(entry, (BlendEntry{1, 1, 4, 1, 5, 1}));
    const std::uint32_t key = encoder.state.blendKey;
    EXPECT_NE(key, 0u);
    encoder.SetBlendMode(1, 1, 1, 1);
    EXPECT_NE(encoder.state.blendKey, key) << "another mode, another key";
    encoder.SetBlendMode(4, 1, 5, 1);
    // The key follows from the mode, not from a count of calls: returning to the first mode
    // returns its key. With blending off it is 0.
    EXPECT_EQ(encoder.state.blendKey, key);
    encoder.DisableBlending();
    EXPECT_EQ(encoder.state.blendKey, 0u);
    EXPECT_EQ(encoder.state.blend[2], (BlendEntry{0, 0, 4, 1, 5, 1})) << "the factors stay";
}
