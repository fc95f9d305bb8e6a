/*
 * Follows a command buffer from the renderer's pool through recording and commit back into the
 * pool, along with the blocks it borrowed. Commit is where recorded commands run, so the tests
 * compare pool counts, reference counts and logged device calls before and after it. Once
 * committed, a buffer belongs to the pool again and the next acquisition may return the same
 * object. Some ownership rules have no assertion here and show only under a leak checker or a
 * sanitizer.
 */
#include "UI/Gx/CommandBuffer.h"

#include "Core/Imaging/Image.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "UI/Gx/D3D11CommandBuffer.h"
#include "UI/Gx/RenderCommandEncoder.h"

#include "UI/Gx/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <set>

using namespace UI::Gx;
using Platform::Gpu::DeviceCall;
using TestSupport::RecordingRenderer;

namespace
{

// Makes a 16 x 16 texture, by default one that can be both sampled and drawn into. The caller
// holds the reference and has to release it.
Texture* MakeTexture(D3D11Renderer& renderer, std::uint32_t flags = TextureShaderReadable | TextureTarget)
{
    TextureDescription description;
    description.flags = flags;
    description.width = description.height = 16;
    return renderer.CreateTexture(description, nullptr);
}

} // namespace

// Both buffers are held at once, so the second acquisition cannot reuse the first. Committing
// first and then second stacks them in that order, and the next two acquisitions give second, then
// first.
TEST(CommandBufferTests, ThePoolHandsOutTheBufferCommittedLast)
{
    RecordingRenderer renderer;
    ASSERT_TRUE(renderer);
    CommandBuffer* first = renderer->AcquireCommandBuffer();
    CommandBuffer* second = renderer->AcquireCommandBuffer();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "an empty pool makes a buffer each time";
    EXPECT_EQ(first->GetRenderer(), &*renderer);
    first->Commit();
    second->Commit();
    EXPECT_EQ(renderer->GetFreeCommandBufferCount(), 2u);
    EXPECT_EQ(renderer->AcquireCommandBuffer(), second);
    EXPECT_EQ(renderer->AcquireCommandBuffer(), first);
    EXPECT_EQ(renderer->GetFreeCommandBufferCount(), 0u);
    // Both were acquired again above, so they go back to the pool before the renderer is
    // destroyed.
    first->Commit();
    second->Commit();
}

// Acquiring resets what the last user left: the callback, the flags and the present output.
TEST(CommandBufferTests, AcquiringResetsCallbackFlagsAndPresentOutput)
{
    RecordingRenderer renderer;
    auto* buffer = static_cast<D3D11CommandBuffer*>(renderer->AcquireCommandBuffer());
    int called = 0;
    buffer->completionCallback = [&called] { ++called; };
    buffer->flushAfterExecution = true;
    buffer->Commit();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(renderer.Calls().Count(DeviceCall::Flush), 1u);

    auto* again = static_cast<D3D11CommandBuffer*>(renderer->AcquireCommandBuffer());
    // The checks below mean something only on the very object that was changed; a fresh buffer
    // would pass them without any reset.
    ASSERT_EQ(again, buffer);
    EXPECT_FALSE(again->completionCallback);
    EXPECT_FALSE(again->timed);
    EXPECT_FALSE(again->flushAfterExecution);
    EXPECT_EQ(again->GetPresentOutput(), nullptr);
    // Drops the flush of the first commit, so that the count below covers the second commit alone.
    renderer.Calls().Clear();
    again->Commit();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(renderer.Calls().Count(DeviceCall::Flush), 0u);
}

// Two commands are recorded, the draw list and the timestamp; the two vertex data blocks are
// storage and add none. After the commit the renderer's free lists hold those two blocks and the
// one block of draw items.
TEST(CommandBufferTests, CommitEmptiesTheCommandsAndGivesTheBlocksBackEmpty)
{
    RecordingRenderer renderer;
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    VertexDataBlock block = buffer->AllocateVertexDataBlock();
    // A mark to know this block's memory by when it comes round again.
    block.data[0] = 42;
    buffer->AllocateVertexDataBlock();
    buffer->AddDrawListCommand();
    buffer->AddInsertTimestampCommand()->timestampIndex = 3;
    EXPECT_EQ(buffer->GetCommands().size(), 2u);
    EXPECT_EQ(buffer->GetVertexDataBlocks().size(), 2u);
    buffer->Commit();
    EXPECT_TRUE(buffer->GetCommands().empty());
    EXPECT_TRUE(buffer->GetVertexDataBlocks().empty());
    EXPECT_EQ(renderer->GetFreeVertexDataBlockCount(), 2u);
    EXPECT_EQ(renderer->GetFreeDrawItemBlockCount(), 1u);

    // The blocks come back last in, first out, with their used count reset and their contents kept.
    CommandBuffer* next = renderer->AcquireCommandBuffer();
    // Takes the block that was given back last, which is the unmarked one. The allocation after it
    // therefore gets the block marked 42.
    next->AllocateVertexDataBlock();
    VertexDataBlock reused = next->AllocateVertexDataBlock();
    EXPECT_EQ(reused.data, block.data);
    EXPECT_EQ(reused.used, 0u);
    EXPECT_EQ(reused.data[0], 42);
    next->Commit();
}

// First one block goes round through the free list, then the limit is lowered to 3. Five lists
// give back five blocks, of which three are kept and two are freed.
TEST(CommandBufferTests, ADrawListsBlockIsReusedAndBlocksPastTheLimitAreFreed)
{
    RecordingRenderer renderer;
    EXPECT_EQ(renderer->GetFreeDrawItemBlockLimit(), 4096u);
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    DrawItem* block = buffer->AddDrawListCommand()->items;
    buffer->Commit();
    buffer = renderer->AcquireCommandBuffer();
    EXPECT_EQ(buffer->AddDrawListCommand()->items, block) << "the executed list's block serves the next list";
    buffer->Commit();

    // Filling the list to its limit keeps that many; the leak checker sees that the rest are freed.
    renderer->SetFreeDrawItemBlockLimit(3);
    buffer = renderer->AcquireCommandBuffer();
    std::set<DrawItem*> blocks;
    for (int i = 0; i < 5; ++i)
        blocks.insert(buffer->AddDrawListCommand()->items);
    // Five different pointers show that no two lists of a buffer share a block. One of them came
    // from the free list and the other four are new.
    EXPECT_EQ(blocks.size(), 5u);
    buffer->Commit();
    EXPECT_EQ(renderer->GetFreeDrawItemBlockCount(), 3u);
}

// The commands are made and deleted by hand, without a buffer or a destination, so only their
// destructors can give back the copied bytes and the image reference.
TEST(CommandBufferTests, CommandsFreeWhatTheyOwnWhenDeletedUnexecuted)
{
    const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
    auto* upload = new SetVertexBufferDataCommand(nullptr, bytes, 5);
    ASSERT_NE(upload->data, nullptr);
    EXPECT_NE(upload->data, bytes) << "a copy";
    EXPECT_EQ(std::vector<std::uint8_t>(upload->data, upload->data + 5), std::vector<std::uint8_t>(bytes, bytes + 5));
    delete upload; // the leak checker sees the copy go

    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(2, 2, true));
    ASSERT_TRUE(image);
    auto* set = new SetTextureDataCommand(nullptr, image.Get());
    // One reference is the local Ref's and one the command's; deleting the command brings the
    // count back to 1.
    EXPECT_EQ(image->ReferenceCount(), 2u);
    delete set;
    EXPECT_EQ(image->ReferenceCount(), 1u);
}

// Whatever a recorded command names stays alive until it has run, however early its owner lets go: draws,
// outputs, copies and uploads alike. The leak checker sees that each goes after the commit, and the sanitizer that
// nothing is read after it went.
TEST(CommandBufferTests, ResourcesReleasedWhileRecordedLiveUntilExecution)
{
    RecordingRenderer renderer;
    Texture* sampled = MakeTexture(*renderer);
    Texture* target = MakeTexture(*renderer);
    Texture* copied = MakeTexture(*renderer);
    VertexFormat format = TestSupport::PositionFormat();
    // 36 bytes are three vertices of 12 bytes, exactly the nine floats uploaded below.
    VertexBuffer* vertices = renderer->CreateVertexBuffer({36, &format, UsageDynamic}, nullptr);
    VertexProgram* program = renderer->CompileVertexProgram("plain", nullptr);
    ASSERT_TRUE(sampled && target && copied && vertices && program);
    // The log names device objects by address, and the textures and the buffer may be gone once
    // the commands have run, so the addresses are taken while the test still holds its references.
    const void* sampledImage = sampled->texture.get();
    const void* targetImage = target->texture.get();
    const void* copiedImage = copied->texture.get();
    const void* vertexData = vertices->buffer.get();

    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    {
        OutputDescription output;
        output.colors[0].texture = target;
        RenderCommandEncoder encoder(buffer, output);
        encoder.state.vertexProgram = program;
        encoder.state.vertexBuffers[0] = vertices;
        encoder.state.textures[0] = sampled;
        encoder.Draw(PrimitiveTriangleList, 3, 0);
        const float data[9] = {};
        encoder.SetVertexBufferData(vertices, data, sizeof(data));
    }
    buffer->AddCopyTexture(sampled, copied);
    // From here on only the recorded commands keep these three textures and the vertex buffer
    // alive.
    renderer->ReleaseTexture(sampled);
    renderer->ReleaseTexture(target);
    renderer->ReleaseTexture(copied);
    renderer->ReleaseVertexBuffer(vertices);
    EXPECT_GT(sampled->references.load(), 0) << "held by the draw and the copy";

    buffer->Commit();
    const auto& calls = renderer.Calls();
    const auto targets = calls.Find(DeviceCall::SetRenderTargets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->objects[0], targetImage);
    const auto textures = calls.Find(DeviceCall::SetPixelShaderResources);
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(textures.back()->objects[0], sampledImage);
    const auto copies = calls.Find(DeviceCall::CopyResource);
    ASSERT_EQ(copies.size(), 1u);
    // The device call takes the destination first, the other way round from
    // AddCopyTexture(sampled, copied).
    EXPECT_EQ(copies[0]->objects, (std::vector<const void*>{copiedImage, sampledImage}));
    const auto maps = calls.Find(DeviceCall::Map);
    EXPECT_TRUE(
        std::any_of(maps.begin(), maps.end(), [&](const auto* call) { return call->objects[0] == vertexData; }));
    EXPECT_EQ(calls.Count(DeviceCall::Draw), 1u);
    // The vertex program is the one resource here that the test holds on to until after the
    // commit.
    renderer->ReleaseVertexProgram(program);
}

// A read-back copy on a device that has failed records nothing; the region copy of the save-image path records
// regardless. Either waits for the device before its callback.
TEST(CommandBufferTests, CopyAndWaitSkipsAFailedDeviceButTheRegionCopyDoesNot)
{
    RecordingRenderer renderer;
    Texture* source = MakeTexture(*renderer);
    Texture* destination = MakeTexture(*renderer, TextureCpuReadable);
    ASSERT_TRUE(source && destination);
    CopyTextureAndWait(&*renderer, source, destination);
    EXPECT_EQ(renderer.Calls().Count(DeviceCall::CopyResource), 1u);
    const auto& calls = renderer.Calls().GetCalls();
    ASSERT_FALSE(calls.empty());
    // The wait has to be the last call; a copy issued after it could still be running when the
    // function returns.
    EXPECT_EQ(calls.back().call, DeviceCall::WaitForCompletion);

    // Marks the adapter as failed. The null device goes on taking calls, as the region copy below
    // shows, so an empty log means that the copy was skipped before it got there.
    renderer->GetAdapter()->HandleError(0x505);
    renderer.Calls().Clear();
    CopyTextureAndWait(&*renderer, source, destination);
    EXPECT_TRUE(renderer.Calls().GetCalls().empty());
    CopyTextureRegionAndWait(&*renderer, source, destination, 4, 3);
    const auto regions = renderer.Calls().Find(DeviceCall::CopySubresourceRegion);
    ASSERT_EQ(regions.size(), 1u);
    // The copy starts at zero everywhere, and the 4 and 3 passed in come last.
    EXPECT_EQ(regions[0]->values, (std::vector<std::int64_t>{0, 0, 0, 0, 4, 3}));
    EXPECT_EQ(renderer.Calls().Count(DeviceCall::WaitForCompletion), 1u);
    renderer->ReleaseTexture(source);
    renderer->ReleaseTexture(destination);
}

// The callback runs once the device has finished what the buffer issued.
TEST(CommandBufferTests, TheCompletionCallbackRunsAfterTheWait)
{
    RecordingRenderer renderer;
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    std::vector<DeviceCall> seen;
    // Copies the log as it stands when the callback runs. If the callback came before the wait,
    // seen would be empty.
    buffer->completionCallback = [&] {
        for (const auto& call : renderer.Calls().GetCalls())
            seen.push_back(call.call);
    };
    buffer->Commit();
    // The buffer holds no commands, so the wait is the only call to expect.
    EXPECT_EQ(seen, (std::vector<DeviceCall>{DeviceCall::WaitForCompletion}));
}
