/*
 * Keeps free lists of command buffers and of the draw-item and vertex-data blocks, so that
 * recording reuses memory instead of allocating it each time. Each list is used as a stack: taking
 * pops the last entry or allocates when none is left, and returning pushes it back.
 */
#include "UI/Gx/Renderer.h"

#include "UI/Gx/RenderCommandEncoder.h"

namespace UI::Gx
{

Renderer::~Renderer()
{
    // Has to come before the loops, since deleted command buffers push their blocks onto the two
    // lists freed below.
    DeleteFreeCommandBuffers();
    for (DrawItem* block : freeDrawItemBlocks)
        delete[] block;
    for (VertexDataBlock& block : freeVertexDataBlocks)
        delete[] block.data;
}

void Renderer::DeleteFreeCommandBuffers()
{
    // A buffer's destructor gives its blocks back to the lists, which are freed after.
    std::vector<CommandBuffer*> buffers;
    // Leaves the member list empty before anything is deleted, so a second call does nothing.
    buffers.swap(freeCommandBuffers);
    for (CommandBuffer* buffer : buffers)
        delete buffer;
}

CommandBuffer* Renderer::AcquireCommandBuffer()
{
    CommandBuffer* buffer = nullptr;
    if (!freeCommandBuffers.empty())
    {
        buffer = freeCommandBuffers.back();
        freeCommandBuffers.pop_back();
    }
    else
        buffer = CreateCommandBuffer();
    // Applies to pooled and new buffers alike, so nothing recorded earlier reaches the caller.
    if (buffer)
        buffer->Reset();
    return buffer;
}

void Renderer::ReturnCommandBuffer(CommandBuffer* buffer)
{
    if (buffer)
        freeCommandBuffers.push_back(buffer);
}

DrawItem* Renderer::TakeDrawItemBlock()
{
    if (freeDrawItemBlocks.empty())
        return new DrawItem[DrawItemBlockSize];
    DrawItem* block = freeDrawItemBlocks.back();
    freeDrawItemBlocks.pop_back();
    return block;
}

void Renderer::ReturnDrawItemBlock(DrawItem* block)
{
    if (!block)
        return;
    // With a limit of 2 and two blocks waiting, a third is deleted.
    if (freeDrawItemBlocks.size() < freeDrawItemBlockLimit)
        freeDrawItemBlocks.push_back(block);
    else
        delete[] block;
}

VertexDataBlock Renderer::TakeVertexDataBlock()
{
    if (freeVertexDataBlocks.empty())
        return {new std::uint8_t[VertexDataBlock::Size](), 0};
    VertexDataBlock block = freeVertexDataBlocks.back();
    freeVertexDataBlocks.pop_back();
    block.used = 0;
    return block;
}

void Renderer::ReturnVertexDataBlock(VertexDataBlock block)
{
    if (!block.data)
        return;
    block.used = 0;
    freeVertexDataBlocks.push_back(block);
}

// The timer calls do nothing unless a derived renderer overrides them.
void Renderer::BeginGpuTimer(GpuTimer*) {}

void Renderer::EndGpuTimer(GpuTimer*) {}

bool Renderer::Reserved36()
{
    return false;
}

void Renderer::Reserved37() {}

void Renderer::Reserved38() {}

} // namespace UI::Gx
