#include "UI/Gx/RenderCommandEncoder.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Colorimetry.h"

#include <atomic>
#include <cstring>

namespace UI::Gx
{

namespace
{

std::atomic<std::uint32_t> parameterKeyCounter{1};

constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

std::uint32_t NextParameterKey()
{
    std::uint32_t key = parameterKeyCounter.fetch_add(1, std::memory_order_relaxed);
    if (key == 0)
        key = parameterKeyCounter.fetch_add(1, std::memory_order_relaxed);
    return key;
}

void SetNextParameterKey(std::uint32_t value)
{
    parameterKeyCounter.store(value == 0 ? 1 : value, std::memory_order_relaxed);
}

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* commandBuffer, const OutputDescription& output)
    : commandBuffer(commandBuffer)
{
    commandBuffer->AddSetOutput(output);
    Start();
}

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* commandBuffer) : commandBuffer(commandBuffer)
{
    Start();
}

void RenderCommandEncoder::Start()
{
    drawList = commandBuffer->AddDrawListCommand();
    hasVertexData = false;
    vertexData = {};
    storedScissorEnable = 0;
    std::memset(storedScissor, 0, sizeof(storedScissor));
    passGlobalBlock = {};
    ResetState();
}

RenderCommandEncoder::~RenderCommandEncoder()
{
    drawList = nullptr;
}

void RenderCommandEncoder::ResetState()
{
    state = DrawItem{};
    std::memset(state.model, 0, sizeof(state.model));
    std::memcpy(state.model, Identity, sizeof(Identity));
    if (storedScissorEnable)
    {
        state.scissorEnable = storedScissorEnable;
        std::memcpy(state.scissor, storedScissor, sizeof(storedScissor));
    }
}

void RenderCommandEncoder::SetStoredScissor(bool enabled, std::int32_t x, std::int32_t y, std::int32_t width,
                                            std::int32_t height)
{
    storedScissorEnable = enabled ? 1 : 0;
    storedScissor[0] = enabled ? x : 0;
    storedScissor[1] = enabled ? y : 0;
    storedScissor[2] = enabled ? width : 0;
    storedScissor[3] = enabled ? height : 0;
}

void RenderCommandEncoder::SetBlendMode(std::uint32_t colorSource, std::uint32_t alphaSource,
                                        std::uint32_t colorDestination, std::uint32_t alphaDestination)
{
    for (BlendEntry& entry : state.blend)
        entry = {1, 1, colorSource, alphaSource, colorDestination, alphaDestination};
    UpdateBlendStateHash();
}

void RenderCommandEncoder::DisableBlending()
{
    for (BlendEntry& entry : state.blend)
        entry.colorOperation = entry.alphaOperation = 0;
    state.blendKey = 0;
}

void RenderCommandEncoder::UpdateBlendStateHash()
{
    std::uint32_t key = 0x5e81c8ed;
    for (const BlendEntry& entry : state.blend)
        for (std::uint32_t value : {entry.colorOperation, entry.alphaOperation, entry.colorSource, entry.alphaSource,
                                    entry.colorDestination, entry.alphaDestination})
            Core::SuperFastHash(key, &value, sizeof(value));
    state.blendKey = key;
}

DrawListCommand* RenderCommandEncoder::StartNewDrawList()
{
    DrawListCommand* previous = drawList;
    drawList = commandBuffer->AddDrawListCommand();
    drawList->sorted = previous->sorted;
    drawList->instancing = previous->instancing;
    drawList->lightList = previous->lightList;
    std::memcpy(drawList->view, previous->view, sizeof(drawList->view));
    std::memcpy(drawList->projection, previous->projection, sizeof(drawList->projection));
    return previous;
}

void RenderCommandEncoder::SetViewport(float x, float y, float width, float height)
{
    commandBuffer->AddCommand(new SetViewportCommand(x, y, width, height));
    StartNewDrawList();
}

void RenderCommandEncoder::SetViewProjection(const float view[16], const float projection[16])
{
    if (drawList->itemCount > 0)
        StartNewDrawList();
    std::memcpy(drawList->view, view, sizeof(drawList->view));
    std::memcpy(drawList->projection, projection, sizeof(drawList->projection));
}

void RenderCommandEncoder::SetVertexBufferData(VertexBuffer* buffer, const void* data, std::int32_t size)
{
    commandBuffer->AddSetVertexBufferData(buffer, data, size);
    StartNewDrawList();
}

void RenderCommandEncoder::GenerateMipmaps(Texture* texture, std::int32_t layer)
{
    if (!texture)
        return;
    commandBuffer->AddCommand(new GenerateMipmapsCommand(texture, layer));
    commandBuffer->RetainTexture(texture);
    StartNewDrawList();
}

void RenderCommandEncoder::RetainDrawResources(DrawItem& item)
{
    if (item.material.referenceCount)
        item.material.referenceCount->fetch_add(1);
    for (VertexBuffer* buffer : item.vertexBuffers)
        if (buffer)
            commandBuffer->RetainVertexBuffer(buffer);
    if (item.indexBuffer)
        commandBuffer->RetainIndexBuffer(item.indexBuffer);
    for (Texture* texture : item.textures)
        if (texture)
            commandBuffer->RetainTexture(texture);
    if (drawList->lightList)
        commandBuffer->RetainLightList(drawList->lightList);
}

void RenderCommandEncoder::UpdateOwnParametersFlag(DrawItem& item)
{
    item.ownParameters = item.vertexParameters[0].contentKey != 0 || item.vertexParameters[1].contentKey != 0 ||
                                 item.fragmentParameters[0].contentKey != 0 ||
                                 item.fragmentParameters[1].contentKey != 0 || item.fragmentGlobal.contentKey != 0 ||
                                 item.inlineVertices.contentKey != 0
                             ? 1
                             : 0;
}

DrawItem& RenderCommandEncoder::AppendItem()
{
    if (drawList->itemCount >= DrawItemBlockSize)
    {
        StartNewDrawList();
        drawList->continues = true;
    }
    DrawItem& item = drawList->items[drawList->itemCount++];
    item = state;
    // The inline data belongs to this draw alone: the next one takes none unless given its own.
    state.inlineVertices = {};
    item.fragmentGlobal = passGlobalBlock;
    RetainDrawResources(item);
    UpdateOwnParametersFlag(item);
    return item;
}

void RenderCommandEncoder::Draw(std::uint32_t primitive, std::int32_t vertexCount, std::int32_t firstVertex)
{
    DrawItem& item = AppendItem();
    item.vertexCount = vertexCount;
    item.firstVertex = firstVertex;
    item.indexCount = 0;
    item.firstIndex = 0;
    item.primitive = primitive;
}

void RenderCommandEncoder::DrawIndexed(std::int32_t indexCount)
{
    DrawItem& item = AppendItem();
    item.primitive = PrimitiveTriangleList;
    item.indexCount = indexCount;
    item.firstIndex = 0;
    item.firstVertex = 0;
}

ParameterBlock RenderCommandEncoder::AllocateParameterBlock(std::uint32_t size)
{
    const std::uint32_t rounded = (size + 15u) & ~15u;
    if (size == 0 || rounded > VertexDataBlock::Size || rounded < size)
        return {};
    if (!hasVertexData || vertexData.used + rounded > VertexDataBlock::Size)
    {
        vertexData = commandBuffer->AllocateVertexDataBlock();
        hasVertexData = true;
    }
    std::uint8_t* piece = vertexData.data + vertexData.used;
    // Cleared: what a setter leaves unwritten reads as zero, never as an earlier frame's bytes.
    std::memset(piece, 0, rounded);
    vertexData.used += rounded;
    return {piece, size, NextParameterKey()};
}

namespace
{

void* Bytes(const ParameterBlock& block)
{
    return const_cast<void*>(block.data);
}

} // namespace

void RenderCommandEncoder::SetColorParameter(std::uint32_t color, std::uint8_t alpha)
{
    const ParameterBlock block = AllocateParameterBlock(16);
    if (!block.data)
        return;
    using Core::Types::Colorimetry;
    const float values[4] = {Colorimetry::SRGBToLinear(float((color >> 16) & 0xFF) / 255.0f),
                             Colorimetry::SRGBToLinear(float((color >> 8) & 0xFF) / 255.0f),
                             Colorimetry::SRGBToLinear(float(color & 0xFF) / 255.0f), float(alpha) / 255.0f};
    std::memcpy(Bytes(block), values, sizeof(values));
    state.fragmentParameters[0] = block;
}

void RenderCommandEncoder::SetVertexFloatParameter(float value)
{
    const ParameterBlock block = AllocateParameterBlock(16);
    if (!block.data)
        return;
    std::memcpy(Bytes(block), &value, sizeof(value));
    state.vertexParameters[0] = block;
}

void RenderCommandEncoder::SetScaleParameters(const float scale[2], float value)
{
    const ParameterBlock block = AllocateParameterBlock(80);
    if (!block.data)
        return;
    float values[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, value, 0, 0, 0};
    if (scale[0] != 0.0f && scale[1] != 0.0f)
    {
        values[0] = 1.0f / scale[0];
        values[5] = -1.0f / scale[1];
    }
    std::memcpy(Bytes(block), values, sizeof(values));
    state.vertexParameters[0] = block;
    state.fragmentParameters[0] = block;
}

void RenderCommandEncoder::SetIdParameter(std::uint32_t identifier)
{
    const ParameterBlock block = AllocateParameterBlock(16);
    if (!block.data)
        return;
    std::memcpy(Bytes(block), &identifier, sizeof(identifier));
    state.fragmentParameters[0] = block;
}

void RenderCommandEncoder::SetIdGridParameters(std::uint32_t columns, std::uint32_t identifier)
{
    const ParameterBlock block = AllocateParameterBlock(16);
    if (!block.data)
        return;
    // Without columns there is no grid: the identifier is its own column of row 0.
    const std::uint32_t column = columns != 0 ? identifier % columns : identifier;
    const std::uint32_t row = columns != 0 ? identifier / columns : 0;
    const std::uint32_t values[4] = {column, row, row + columns, identifier};
    std::memcpy(Bytes(block), values, sizeof(values));
    state.fragmentParameters[0] = block;
}

} // namespace UI::Gx
