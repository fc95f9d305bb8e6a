/*
 * Records GPU work as one ordered list of commands for the renderer to walk later. The Add methods
 * append to that list, and those that name textures or vertex buffers also retain them, once per
 * mention. Empty is the counterpart: it deletes the commands, hands the vertex-data blocks back
 * and releases every held resource. The two copy helpers at the end fill a freshly acquired buffer
 * and block in CommitAndWait until its callback has fired.
 */
#include "UI/Gx/CommandBuffer.h"

#include "Core/Imaging/Image.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/System/Time.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace UI::Gx
{

OutputDescription::OutputDescription()
{
    // Depth shares the ColorAttachment type, whose default clear colour starts with 0, so the
    // clear depth needs its own start value here.
    depth.clearColor[0] = 1.0f;
}

SetVertexBufferDataCommand::SetVertexBufferDataCommand(VertexBuffer* buffer, const void* source, std::int32_t bytes)
    : CommandBufferCommand(CommandSetVertexBufferData), buffer(buffer)
{
    // With a null source or a size of 0 or less, data stays null and size 0, and execution then
    // uploads nothing.
    if (source && bytes > 0)
    {
        data = new std::uint8_t[std::size_t(bytes)];
        std::memcpy(data, source, std::size_t(bytes));
        size = bytes;
    }
}

SetVertexBufferDataCommand::~SetVertexBufferDataCommand()
{
    delete[] data;
}

SetTextureDataCommand::SetTextureDataCommand(Texture* texture, Core::Imaging::Image* image)
    : CommandBufferCommand(CommandSetTextureData), texture(texture), image(image)
{
}

// Defined here because the header only declares Image; destroying the reference to it can need the
// complete type.
SetTextureDataCommand::~SetTextureDataCommand() = default;

CommandBuffer::~CommandBuffer()
{
    // Needs the renderer alive, since blocks and held resources go back to it.
    Empty();
}

void CommandBuffer::Reset()
{
    completionCallback = nullptr;
    timed = false;
    flushAfterExecution = false;
}

void CommandBuffer::Empty()
{
    // Each list is swapped into a local before its entries are destroyed, so the member is already
    // empty if a release comes back to this buffer, and a second call finds nothing to do.
    // Commands go first because they carry plain pointers to the resources released below.
    std::vector<CommandBufferCommand*> recorded;
    recorded.swap(commands);
    for (CommandBufferCommand* command : recorded)
        delete command;
    for (VertexDataBlock& block : vertexDataBlocks)
        renderer->ReturnVertexDataBlock(block);
    vertexDataBlocks.clear();
    std::vector<Texture*> textures;
    textures.swap(heldTextures);
    for (Texture* texture : textures)
        renderer->ReleaseTexture(texture);
    std::vector<VertexBuffer*> buffers;
    buffers.swap(heldVertexBuffers);
    for (VertexBuffer* buffer : buffers)
        renderer->ReleaseVertexBuffer(buffer);
}

void CommandBuffer::ReleaseCommands()
{
    Empty();
}

void CommandBuffer::HoldTexture(Texture* texture)
{
    if (!texture)
        return;
    // No check for duplicates: a texture named twice is retained twice and listed twice, so Empty
    // releases it twice and the counts balance.
    RetainTexture(texture);
    heldTextures.push_back(texture);
}

void CommandBuffer::HoldVertexBuffer(VertexBuffer* buffer)
{
    if (!buffer)
        return;
    RetainVertexBuffer(buffer);
    heldVertexBuffers.push_back(buffer);
}

void CommandBuffer::AddCommand(CommandBufferCommand* command)
{
    // Holds nothing the command names; a caller that comes this way has to keep those resources
    // alive by other means.
    if (command)
        commands.push_back(command);
}

DrawListCommand* CommandBuffer::AddDrawListCommand()
{
    auto* list = new DrawListCommand;
    list->items = renderer->TakeDrawItemBlock();
    commands.push_back(list);
    return list;
}

VertexDataBlock CommandBuffer::AllocateVertexDataBlock()
{
    // The caller gets a copy that shares the data pointer with the recorded entry. A used count
    // advanced in one does not show in the other.
    VertexDataBlock block = renderer->TakeVertexDataBlock();
    vertexDataBlocks.push_back(block);
    return block;
}

InsertTimestampCommand* CommandBuffer::AddInsertTimestampCommand()
{
    auto* command = new InsertTimestampCommand;
    commands.push_back(command);
    return command;
}

SetOutputCommand* CommandBuffer::AddSetOutput(const OutputDescription& output)
{
    auto* command = new SetOutputCommand(output);
    // At most 4 * 2 + 2 + 2 = 12 textures are held; HoldTexture skips the empty attachments.
    for (const ColorAttachment& colour : output.colors)
    {
        HoldTexture(colour.texture);
        HoldTexture(colour.resolveTexture);
    }
    HoldTexture(output.depth.texture);
    HoldTexture(output.stencil.texture);
    for (const UnorderedAccessAttachment& attachment : output.unorderedAccess)
        HoldTexture(attachment.texture);
    commands.push_back(command);
    return command;
}

void CommandBuffer::AddSetVertexBufferData(VertexBuffer* buffer, const void* data, std::int32_t size)
{
    HoldVertexBuffer(buffer);
    commands.push_back(new SetVertexBufferDataCommand(buffer, data, size));
}

void CommandBuffer::AddSetTextureData(Texture* texture, Core::Imaging::Image* image)
{
    HoldTexture(texture);
    commands.push_back(new SetTextureDataCommand(texture, image));
}

void CommandBuffer::AddCopyTexture(Texture* source, Texture* destination)
{
    HoldTexture(source);
    HoldTexture(destination);
    commands.push_back(new CopyTextureCommand(source, destination));
}

void CommandBuffer::AddCopyTextureRegion(Texture* source, Texture* destination, std::int32_t sourceX,
                                         std::int32_t sourceY, std::int32_t width, std::int32_t height,
                                         std::int32_t destinationX, std::int32_t destinationY)
{
    HoldTexture(source);
    HoldTexture(destination);
    commands.push_back(
        new CopyTextureRegionCommand(source, destination, sourceX, sourceY, width, height, destinationX, destinationY));
}

void CommandBuffer::AddSynchronizeTexture(Texture* texture)
{
    HoldTexture(texture);
    commands.push_back(new SynchronizeTextureCommand(texture));
}

void CommitAndWait(CommandBuffer* buffer)
{
    if (!buffer)
        return;
    // The flag is shared between this function and the callback, so it outlives whichever of the
    // two is finished first.
    auto done = std::make_shared<std::atomic<std::uint8_t>>(0);
    buffer->completionCallback = [done] { done->exchange(1); };
    buffer->Commit();
    // Only the flag is read from here on: Commit has given the buffer away, so it must not be
    // touched.
    while (done->load() == 0)
        Platform::System::Sleep(5);
}

void CopyTextureAndWait(Renderer* renderer, Texture* source, Texture* destination)
{
    if (!renderer)
        return;
    Core::Windows::Direct3D11::Adapter* adapter = renderer->GetAdapter();
    if (!adapter || !adapter->IsErrorReportPending())
        return;
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    if (!buffer)
        return;
    buffer->AddCopyTexture(source, destination);
    // Has to accompany the copy: it makes execution wait for the device before the callback fires,
    // so the destination can be read on return.
    buffer->AddSynchronizeTexture(destination);
    CommitAndWait(buffer);
}

void CopyTextureRegionAndWait(Renderer* renderer, Texture* source, Texture* destination, std::int32_t width,
                              std::int32_t height)
{
    if (!renderer)
        return;
    CommandBuffer* buffer = renderer->AcquireCommandBuffer();
    if (!buffer)
        return;
    buffer->AddCopyTextureRegion(source, destination, 0, 0, width, height, 0, 0);
    buffer->AddSynchronizeTexture(destination);
    CommitAndWait(buffer);
}

} // namespace UI::Gx
