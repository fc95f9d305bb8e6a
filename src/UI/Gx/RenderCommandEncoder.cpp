/*
 * Records a render pass as draw lists and other commands in a command buffer. Setters change the
 * current state, and each draw copies that state into the current list, holds the resources it
 * names, then gets a sort key and a state class. Anything that must happen between draws, such as
 * a viewport change or an upload, is added as a command and followed by a fresh list, so recorded
 * order is kept. Shader parameters are cut from vertex-data blocks and stay in the state until
 * replaced or reset. Classes last as long as the encoder, so equal ids mean equal draws across its
 * lists.
 */
#include "UI/Gx/RenderCommandEncoder.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Colorimetry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
    // Relaxed order is enough: callers need distinct values, and the counter publishes no other
    // data.
    std::uint32_t key = parameterKeyCounter.fetch_add(1, std::memory_order_relaxed);
    // fetch_add returns the old value, so the call after 0xFFFFFFFF sees 0, advances once more and
    // returns 1.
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
    // The output command has to precede the first draw list, which Start adds, or the first draws
    // would go to the output set before.
    commandBuffer->AddSetOutput(output);
    Start();
}

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* commandBuffer) : commandBuffer(commandBuffer)
{
    Start();
}

// Shared by both constructors. The stored scissor is cleared before ResetState runs, because
// ResetState copies it into the state when it is enabled.
void RenderCommandEncoder::Start()
{
    drawList = commandBuffer->AddDrawListCommand();
    hasVertexData = false;
    vertexData = {};
    storedScissorEnable = 0;
    std::memset(storedScissor, 0, sizeof(storedScissor));
    passGlobalBlock = {};
    classes.clear();
    classSlots.clear();
    lastClass = 0;
    ResetState();
}

RenderCommandEncoder::~RenderCommandEncoder()
{
    // Nothing is flushed or closed here: the recorded lists stay with the command buffer.
    drawList = nullptr;
}

void RenderCommandEncoder::ResetState()
{
    state = DrawItem{};
    std::memcpy(state.model, Identity, sizeof(Identity));
    // With no stored scissor the fresh state keeps its scissor off, so a rectangle set directly on
    // the state does not survive a reset.
    if (storedScissorEnable)
    {
        state.scissorEnable = storedScissorEnable;
        std::memcpy(state.scissor, storedScissor, sizeof(storedScissor));
    }
}

// Leaves the current state alone: the rectangle reaches draws only after the next ResetState.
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
    // Operation 1 is add, for colour and alpha alike, and all four entries get the same factors.
    for (BlendEntry& entry : state.blend)
        entry = {1, 1, colorSource, alphaSource, colorDestination, alphaDestination};
    UpdateBlendStateHash();
}

void RenderCommandEncoder::DisableBlending()
{
    for (BlendEntry& entry : state.blend)
        entry.colorOperation = entry.alphaOperation = 0;
    // Zero stands for blending off, so the key is set directly instead of hashing the entries,
    // whose factors are still there.
    state.blendKey = 0;
}

void RenderCommandEncoder::UpdateBlendStateHash()
{
    // Each value is hashed into the running key, so the result depends on the order of entries and
    // fields as well as on their values.
    std::uint32_t key = 0x5e81c8ed;
    for (const BlendEntry& entry : state.blend)
        for (std::uint32_t value : {entry.colorOperation, entry.alphaOperation, entry.colorSource, entry.alphaSource,
                                    entry.colorDestination, entry.alphaDestination})
            Core::SuperFastHash(key, &value, sizeof(value));
    state.blendKey = key;
}

// The settings of a list apply to all its draws, so they are carried over for the pass to go on
// unchanged. The continues flag is not carried over; AppendItem sets it when a list was merely
// full.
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
    // Later draws need a list behind the viewport command; added to the old list, they would run
    // before it.
    StartNewDrawList();
}

void RenderCommandEncoder::SetViewProjection(const float view[16], const float projection[16])
{
    // The matrices belong to the list, so changing them under recorded draws would move those
    // draws too. An empty list is simply reused, which avoids a needless one right after
    // SetViewport or an upload.
    if (drawList->itemCount > 0)
        StartNewDrawList();
    std::memcpy(drawList->view, view, sizeof(drawList->view));
    std::memcpy(drawList->projection, projection, sizeof(drawList->projection));
}

void RenderCommandEncoder::SetVertexBufferData(VertexBuffer* buffer, const void* data, std::int32_t size)
{
    commandBuffer->AddSetVertexBufferData(buffer, data, size);
    // Draws recorded so far stay ahead of the upload and read the buffer's earlier contents; those
    // that follow read the new data.
    StartNewDrawList();
}

void RenderCommandEncoder::GenerateMipmaps(Texture* texture, std::int32_t layer)
{
    if (!texture)
        return;
    commandBuffer->AddCommand(new GenerateMipmapsCommand(texture, layer));
    // The texture is held because the command runs later, when the caller may have let go of it.
    commandBuffer->RetainTexture(texture);
    StartNewDrawList();
}

void RenderCommandEncoder::RetainDrawResources(DrawItem& item)
{
    // One reference is added per draw, not per distinct material: three draws with one material
    // add three.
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

// Must run after the global block is put into the item. A pass global block with a key therefore
// marks every draw of the pass, and ClassOf gives them all class 0.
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
    // A list holds at most DrawItemBlockSize items. The draw after that becomes item 0 of a new
    // list, marked as continuing the one before.
    if (drawList->itemCount >= DrawItemBlockSize)
    {
        StartNewDrawList();
        drawList->continues = true;
    }
    DrawItem& item = drawList->items[drawList->itemCount++];
    item = state;
    // The inline data belongs to this draw alone: the next one takes none unless given its own.
    state.inlineVertices = {};
    // The pass block replaces whatever the state holds in this slot, even when the pass block is
    // empty.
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
    // Key and class come last, since the class compares the draw range set above.
    item.sortKey = DrawSortKey(item);
    item.stateClass = ClassOf(item);
}

void RenderCommandEncoder::DrawIndexed(std::int32_t indexCount)
{
    DrawItem& item = AppendItem();
    item.primitive = PrimitiveTriangleList;
    item.indexCount = indexCount;
    item.firstIndex = 0;
    item.firstVertex = 0;
    // The vertex count copied from the state is part of the class too, so indexed draws that
    // differ only in it do not share one.
    item.sortKey = DrawSortKey(item);
    item.stateClass = ClassOf(item);
}

namespace
{

std::uint16_t Fold(const void* pointer)
{
    const auto value = std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer));
    // For example, 0x00007F1234560010 has the parts 0000, 7F12, 3456 and 0010 and folds to 0x4B54.
    // Null folds to 0. Different addresses can fold alike, so the result serves for ordering and
    // never proves two objects equal.
    return std::uint16_t(value ^ (value >> 16) ^ (value >> 32) ^ (value >> 48));
}

// Bits of a bias as it compares: +0 and -0 are one value (NaN never gets here).
std::uint32_t BiasBits(float value)
{
    std::uint32_t bits = 0;
    if (value != 0.0f)
        std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

std::uint64_t DrawSortKey(const DrawItem& item)
{
    return std::uint64_t(Fold(item.material.material)) << 48 | std::uint64_t(Fold(item.vertexBuffers[0])) << 32 |
           std::uint64_t(Fold(item.vertexBuffers[1])) << 16 | std::uint64_t(Fold(item.vertexBuffers[2]));
}

// Every member is written, unused ones with zero, because operator== and Hash read the raw bytes.
// Shader parameters are left out: ClassOf turns away items that have their own before it builds a
// summary.
DrawStateSummary::DrawStateSummary(const DrawItem& item)
{
    const void* const from[] = {item.vertexProgram,    item.fragmentShader,   item.material.material,
                                item.vertexBuffers[0], item.vertexBuffers[1], item.vertexBuffers[2],
                                item.indexBuffer,      item.stencilState,     item.textures[0],
                                item.textures[1],      item.textures[2],      item.textures[3],
                                item.textures[4]};
    std::copy(std::begin(from), std::end(from), objects);
    counts[0] = item.vertexCount;
    counts[1] = item.firstVertex;
    counts[2] = item.indexCount;
    counts[3] = item.firstIndex;
    std::copy(std::begin(item.vertexOffsets), std::end(item.vertexOffsets), offsets);
    primitive = item.primitive;
    blendKey = item.blendKey;
    depthComparison = item.depthComparison;
    stencilReference = item.stencilReference;
    // Bit 0 is depth writing, bit 1 the winding, bit 2 the scissor: depth writing with
    // counter-clockwise fronts and no scissor gives 3. The masks keep stray higher bits of the
    // first two from spilling over.
    flags = (item.depthWrite & 1u) | (item.winding & 1u) << 1 | (item.scissorEnable ? 4u : 0u);
    biases[0] = BiasBits(item.depthBias);
    biases[1] = BiasBits(item.slopeScaledDepthBias);
    biases[2] = BiasBits(item.depthBiasClamp);
    // A rectangle left behind by a disabled scissor has no effect on the draw, so it must not
    // separate two classes.
    for (int i = 0; i < 4; ++i)
        scissor[i] = item.scissorEnable ? item.scissor[i] : 0;
    std::copy(std::begin(item.blend), std::end(item.blend), blend);
    zero = 0;
}

bool DrawStateSummary::operator==(const DrawStateSummary& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

std::uint64_t DrawStateSummary::Hash() const
{
    // Four lanes of the words, mixed at the end: quick, and a collision only costs a comparison.
    constexpr std::size_t Words = sizeof(DrawStateSummary) / 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(this);
    auto word = [bytes](std::size_t i) {
        std::uint64_t value;
        std::memcpy(&value, bytes + 8 * i, 8);
        return value;
    };
    constexpr std::uint64_t K = 0xff51afd7ed558ccdull;
    std::uint64_t a = 0x5e81c8ed, b = 0x9e3779b97f4a7c15ull, c = 0xc2b2ae3d27d4eb4full, d = 0x165667b19e3779f9ull;
    std::size_t i = 0;
    // With 8-byte pointers the record is 280 bytes, or 35 words: eight rounds of four, and the
    // last three words go into lane a.
    for (; i + 4 <= Words; i += 4)
    {
        a = (a ^ word(i)) * K;
        b = (b ^ word(i + 1)) * K;
        c = (c ^ word(i + 2)) * K;
        d = (d ^ word(i + 3)) * K;
    }
    for (; i < Words; ++i)
        a = (a ^ word(i)) * K;
    std::uint64_t hash = a ^ (b >> 17) ^ (c << 23) ^ (d >> 41);
    // Multiplying carries differences only towards the high bits. The shifts bring them down
    // again, which matters because ClassOf picks the slot from the low bits.
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

std::uint32_t RenderCommandEncoder::ClassOf(const DrawItem& item)
{
    // lastClass is left as it is, so one such draw between two alike ones does not cost the second
    // its quick match.
    if (item.ownParameters || std::isnan(item.depthBias) || std::isnan(item.slopeScaledDepthBias) ||
        std::isnan(item.depthBiasClamp))
        return 0;
    const DrawStateSummary summary(item);
    // Most draws follow one that draws alike.
    if (lastClass != 0 && summary == classes[lastClass - 1])
        return lastClass;
    // Keeps at least half the slots free, so probing always meets a free one and ends. The first
    // class makes 64 slots; with 32 classes stored, 2 * 33 exceeds 64 and the table grows to 128.
    // Sizes stay powers of two, as the masks require.
    if (2 * (classes.size() + 1) > classSlots.size())
    {
        std::vector<ClassSlot> grown(std::max<std::size_t>(64, 2 * classSlots.size()));
        // Entries are placed anew from their stored hash, since the larger mask changes their
        // slots. Ids stay the same, so items already recorded keep valid classes.
        for (const ClassSlot& entry : classSlots)
            if (entry.id != 0)
                for (std::size_t slot = entry.hash & (grown.size() - 1);; slot = (slot + 1) & (grown.size() - 1))
                    if (grown[slot].id == 0)
                    {
                        grown[slot] = entry;
                        break;
                    }
        classSlots.swap(grown);
    }
    const std::uint64_t hash = summary.Hash();
    // Computed after any growth, because the mask depends on the table's size.
    std::size_t slot = hash & (classSlots.size() - 1);
    // The hash is compared first as a cheap filter; the full comparison then keeps two states with
    // colliding hashes apart. When nothing matches, slot is left at the free place where the new
    // class goes.
    for (; classSlots[slot].id != 0; slot = (slot + 1) & (classSlots.size() - 1))
        if (classSlots[slot].hash == hash && classes[classSlots[slot].id - 1] == summary)
            return lastClass = classSlots[slot].id;
    classes.push_back(summary);
    // The id is the size after the push, so the first class is 1 and 0 remains free for items that
    // never merge.
    classSlots[slot] = {hash, std::uint32_t(classes.size())};
    return lastClass = std::uint32_t(classes.size());
}

ParameterBlock RenderCommandEncoder::AllocateParameterBlock(std::uint32_t size)
{
    // A size of 20 takes 32 bytes. Near the 32-bit limit the addition wraps and rounded falls
    // below size, which the next test catches.
    const std::uint32_t rounded = (size + 15u) & ~15u;
    if (size == 0 || rounded > VertexDataBlock::Size || rounded < size)
        return {};
    // A piece never spans two blocks: if the rest of this one is too short, it is left unused and
    // a new block is taken.
    if (!hasVertexData || vertexData.used + rounded > VertexDataBlock::Size)
    {
        vertexData = commandBuffer->AllocateVertexDataBlock();
        hasVertexData = true;
    }
    std::uint8_t* piece = vertexData.data + vertexData.used;
    // Cleared: what a setter leaves unwritten reads as zero, never as an earlier frame's bytes.
    std::memset(piece, 0, rounded);
    vertexData.used += rounded;
    // The block reports the size asked for, not the rounded one.
    return {piece, size, NextParameterKey()};
}

namespace
{

void* Bytes(const ParameterBlock& block)
{
    // Meant for blocks fresh from AllocateParameterBlock, whose memory is writable; const in
    // ParameterBlock only guards them afterwards.
    return const_cast<void*>(block.data);
}

} // namespace

void RenderCommandEncoder::SetColorParameter(std::uint32_t color, std::uint8_t alpha)
{
    const ParameterBlock block = AllocateParameterBlock(16);
    if (!block.data)
        return;
    using Core::Types::Colorimetry;
    // Colour is packed as 0xRRGGBB. Alpha is a coverage value rather than a light level, so it is
    // only scaled to 0..1.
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
    // The last four floats hold the value and its padding, which makes 80 bytes.
    float values[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, value, 0, 0, 0};
    if (scale[0] != 0.0f && scale[1] != 0.0f)
    {
        // A scale of {2, 4} gives 0.5 and -0.25, the minus sign flipping the y axis. If either
        // scale is 0, both entries keep their identity values, so nothing is divided by zero.
        values[0] = 1.0f / scale[0];
        values[5] = -1.0f / scale[1];
    }
    std::memcpy(Bytes(block), values, sizeof(values));
    // Both stages share one block and one content key.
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
    // With 8 columns, identifier 19 lies in column 3 of row 2, giving {3, 2, 10, 19}.
    const std::uint32_t values[4] = {column, row, row + columns, identifier};
    std::memcpy(Bytes(block), values, sizeof(values));
    state.fragmentParameters[0] = block;
}

} // namespace UI::Gx
