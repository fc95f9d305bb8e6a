// The draw state of one item: shaders, topology, vertex streams and input layout, index buffer, material, scissor,
// the fixed-function states and the item's textures, each bound only when it differs from what is bound.

#include "Core/SuperFastHash.h"
#include "UI/Gx/D3D11Renderer.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace UI::Gx
{

namespace
{

using Platform::Gpu::BlendDescription;
using Platform::Gpu::BlendFactor;
using Platform::Gpu::BlendOperation;
using Platform::Gpu::Comparison;
using Platform::Gpu::DepthStencilDescription;
using Platform::Gpu::RasterizerDescription;

// The one draw type that picks a program's instanced entry and adds the per-instance matrix to the
// input layout; any other value takes the plain path.
constexpr std::uint32_t DrawInstancedType = 1;

// The integer depth bias of a float one: truncated, and 0 for a value no integer holds (NaN included).
std::int32_t TruncatedBias(float bias)
{
    // 2147483520 is the largest float below 2^31, and the next one up no longer fits the integer.
    // The test is written as a negated less-than because a comparison with NaN is false, so NaN
    // also ends in 0. A bias of 2.9 becomes 2 and -2.9 becomes -2.
    if (!(std::fabs(bias) < 2147483520.0f))
        return 0;
    return std::int32_t(bias);
}

// Infinity and NaN become 0. A NaN left in a description would also compare unequal to itself, so
// the state would be bound again for every item.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Hashes the raw bytes, so a record must have no padding: indeterminate bytes would give equal
// records different keys. The callers meet this with structs made of four-byte members alone.
template <typename Record> std::uint32_t HashOf(const Record& record)
{
    return Core::SuperFastHash(&record, std::ptrdiff_t(sizeof(record)), 0x5e81c8ed);
}

RasterizerDescription RasterizerOf(const DrawItem& item, bool multisampled)
{
    RasterizerDescription r;
    // Bit 0 alone decides: a winding of 2 counts as 0, and 3 counts as 1.
    r.frontCounterClockwise = (item.winding & 1) != 0;
    r.depthBias = TruncatedBias(item.depthBias);
    r.depthBiasClamp = Finite(item.depthBiasClamp);
    r.slopeScaledDepthBias = Finite(item.slopeScaledDepthBias);
    r.scissorEnable = item.scissorEnable != 0;
    r.multisampleEnable = multisampled;
    r.antialiasedLineEnable = multisampled;
    return r;
}

// Covers the fields RasterizerOf varies. Line antialiasing is left out because it is set from the
// same flag as multisampling; a field that starts to vary by itself needs a member here before it
// can influence the key.
std::uint32_t RasterizerKey(const RasterizerDescription& r)
{
    struct
    {
        std::uint32_t scissor;
        std::int32_t bias;
        float slope;
        float clamp;
        std::uint32_t winding;
        std::uint32_t multisample;
    } fields{r.scissorEnable ? 1u : 0u,
             r.depthBias,
             r.slopeScaledDepthBias,
             r.depthBiasClamp,
             r.frontCounterClockwise ? 1u : 0u,
             r.multisampleEnable ? 1u : 0u};
    return HashOf(fields);
}

bool BlendOperationOf(std::uint32_t code, BlendOperation& operation)
{
    // The accepted codes are cast unchanged, so they must match the numbering of BlendOperation. 0
    // fails here; for the colour operation BlendOf has already taken 0 to mean no blending.
    if (code < 1 || code > 5)
        return false;
    operation = BlendOperation(code);
    return true;
}

bool BlendFactorOf(std::uint32_t code, BlendFactor& factor)
{
    // Codes 0 to 10 are cast unchanged and so must match the numbering of BlendFactor.
    if (code > 10)
        return false;
    factor = BlendFactor(code);
    return true;
}

// False for codes the device has no state for: such a state is bound as none (blending off).
bool BlendOf(const DrawItem& item, BlendDescription& description)
{
    // The reset clears what the caller passed in, so targets that are skipped below keep their
    // default values.
    description = {};
    for (int i = 1; i < 4; ++i)
        if (!(item.blend[i] == item.blend[0]))
            description.independentBlendEnable = true;
    // With independent blending off, Direct3D 11 applies target 0's settings to all targets, so
    // one description is enough. If only entry 2 differs from entry 0, all four are described.
    const int described = description.independentBlendEnable ? 4 : 1;
    for (int i = 0; i < described; ++i)
    {
        const BlendEntry& entry = item.blend[i];
        Platform::Gpu::RenderTargetBlendDescription& target = description.targets[i];
        target.blendEnable = entry.colorOperation != 0;
        if (!target.blendEnable)
            continue; // the factors of a target without blending take no part
        // One unknown code rejects the whole state, not just its target. An entry with a colour
        // operation of 1 and an alpha operation of 0 fails here, since alpha has no code for
        // "off". The description is then half filled and must not be used.
        if (!BlendOperationOf(entry.colorOperation, target.colorOperation) ||
            !BlendOperationOf(entry.alphaOperation, target.alphaOperation) ||
            !BlendFactorOf(entry.colorSource, target.sourceColor) ||
            !BlendFactorOf(entry.alphaSource, target.sourceAlpha) ||
            !BlendFactorOf(entry.colorDestination, target.destinationColor) ||
            !BlendFactorOf(entry.alphaDestination, target.destinationAlpha))
            return false;
    }
    return true;
}

Comparison DepthComparisonOf(std::uint32_t code)
{
    switch (code)
    {
    case DepthNotEqual:
        return Comparison::NotEqual;
    case DepthLess:
        return Comparison::Less;
    case DepthLessEqual:
        return Comparison::LessEqual;
    case DepthGreater:
        return Comparison::Greater;
    case DepthGreaterEqual:
        return Comparison::GreaterEqual;
    default:
        return Comparison::Always; // 0 (a test that passes when writing) and 1
    }
}

bool IsKnownFace(const StencilFace& face)
{
    using Platform::Gpu::StencilOperation;
    return face.stencilFail != StencilOperation::Unknown && face.depthFail != StencilOperation::Unknown &&
           face.pass != StencilOperation::Unknown && face.comparison != Comparison::Unknown;
}

// False for a stencil state of values the device does not know: such a state is bound as none.
bool DepthStencilOf(const DrawItem& item, DepthStencilDescription& d)
{
    d = {};
    const bool write = (item.depthWrite & 1) != 0;
    // Direct3D writes no depth while the depth test is disabled, so an item that writes without
    // comparing still needs it enabled. With DepthNone and the write bit set, the result is an
    // enabled test with Always that writes; with the bit clear, the test is off.
    d.depthEnable = item.depthComparison != DepthNone || write;
    d.depthWrite = write;
    d.depthComparison = DepthComparisonOf(item.depthComparison);
    d.stencilEnable = false;
    // Fixed masks for items without stencil make their descriptions equal whenever the depth part
    // is, so they share one key and are not bound again.
    d.stencilReadMask = d.stencilWriteMask = 0xFF;
    if (const StencilState* stencil = item.stencilState)
    {
        // On this exit the description already holds the depth part with stencil off, exactly like
        // that of an item without a stencil state. The return value is what tells the two apart,
        // so the caller has to keep it beside the description.
        if (!IsKnownFace(stencil->front) || !IsKnownFace(stencil->back))
            return false;
        d.stencilEnable = true;
        d.stencilReadMask = stencil->readMask;
        d.stencilWriteMask = stencil->writeMask;
        d.front = {stencil->front.stencilFail, stencil->front.depthFail, stencil->front.pass,
                   stencil->front.comparison};
        d.back = {stencil->back.stencilFail, stencil->back.depthFail, stencil->back.pass, stencil->back.comparison};
    }
    return true;
}

std::uint32_t DepthStencilKey(const DepthStencilDescription& d)
{
    // Each member is 32 bits wide, which leaves no padding for HashOf to read. The masks share one
    // word: a read mask of 0x0F and a write mask of 0xFF give 0xFF0F.
    struct
    {
        std::uint32_t write;
        std::uint32_t comparison;
        std::uint32_t enable;
        std::uint32_t stencil;
        std::uint32_t masks;
        std::uint32_t faces[8];
    } fields{d.depthWrite ? 1u : 0u,
             std::uint32_t(d.depthComparison),
             d.depthEnable ? 1u : 0u,
             d.stencilEnable ? 1u : 0u,
             std::uint32_t(d.stencilReadMask) | std::uint32_t(d.stencilWriteMask) << 8,
             {std::uint32_t(d.front.failOperation), std::uint32_t(d.front.depthFailOperation),
              std::uint32_t(d.front.passOperation), std::uint32_t(d.front.comparison),
              std::uint32_t(d.back.failOperation), std::uint32_t(d.back.depthFailOperation),
              std::uint32_t(d.back.passOperation), std::uint32_t(d.back.comparison)}};
    return HashOf(fields);
}

} // namespace

// Returns false when the item cannot be drawn, and the caller must then issue no draw. The program
// and count checks come before any device call; a failure in the vertex streams comes after
// shaders and topology are set, but the cache already records those, so the next item still
// compares against the true state. The item is not const because uploading inline vertices
// releases its data.
bool D3D11Renderer::ApplyDrawState(DrawItem& item, std::uint32_t drawType)
{
    const VertexProgram* program = item.vertexProgram;
    if (!program)
        return false;
    const ShaderEntry& entry = drawType == DrawInstancedType ? program->instanced : program->plain;
    if (!entry)
        return false;
    // A nonzero index count makes the draw indexed and requires an index buffer; otherwise the
    // vertex range must be usable. A negative index count is rejected here and does not fall
    // through to the vertex path.
    if (item.indexCount != 0)
    {
        if (item.indexCount < 0 || item.firstIndex < 0 || !item.indexBuffer || !item.indexBuffer->buffer)
            return false;
    }
    else if (item.vertexCount <= 0 || item.firstVertex < 0)
        return false;

    // 1 and 2: the shaders; a changed draw type counts as a changed vertex program.
    bool programChanged = false;
    if (executionCache.vertexProgram != program || executionCache.drawType != drawType)
    {
        context->SetVertexShader(entry.shader.get());
        executionCache.vertexProgram = program;
        executionCache.drawType = drawType;
        programChanged = true;
    }
    // An item without a fragment shader unbinds the pixel shader, and the null is cached like any
    // other value.
    if (executionCache.fragmentShader != item.fragmentShader)
    {
        context->SetPixelShader(item.fragmentShader ? item.fragmentShader->entry.shader.get() : nullptr);
        executionCache.fragmentShader = item.fragmentShader;
    }
    // 3: a kind the table lacks leaves the topology as it is.
    if (item.primitive != executionCache.topology && item.primitive >= PrimitiveTriangleList &&
        item.primitive <= PrimitiveLineList)
    {
        // The cast relies on the item's primitive codes having the device's numbering. The cache
        // is updated only here, so after an unknown kind it still names the topology that is
        // really set.
        context->SetPrimitiveTopology(Platform::Gpu::PrimitiveTopology(item.primitive));
        executionCache.topology = item.primitive;
    }
    // 4 and 5: the streams and the layout that reads them.
    bool streamsChanged = false, drawable = true;
    BindVertexStreams(item, streamsChanged, drawable);
    if (!drawable)
        return false;
    // The layout depends on the shader's hash, the draw type and the vertex format, so it is
    // looked up again only when one of these may have changed or no layout has been set yet. This
    // must follow the streams, which report their change.
    if (programChanged || streamsChanged || !executionCache.layoutBound)
        BindInputLayout(item, drawType, entry);
    // 6.
    if (item.indexBuffer != executionCache.indexBuffer)
    {
        if (item.indexBuffer)
            context->SetIndexBuffer(item.indexBuffer->buffer.get(),
                                    item.indexBuffer->indexKind == IndexKind32 ? Platform::Gpu::IndexFormat::UInt32
                                                                               : Platform::Gpu::IndexFormat::UInt16,
                                    0);
        // A null is recorded without unbinding the device's buffer. An item that later uses the
        // earlier buffer therefore binds it again, which costs a call but is correct.
        executionCache.indexBuffer = item.indexBuffer;
    }
    // 7.
    if (item.material.material && item.material.material != executionCache.material)
        BindMaterial(item.material);
    // 8: the rectangle as the device takes it, only while scissoring is on.
    if (item.scissorEnable)
    {
        // The cached rectangle counts only if the previous item also scissored; the first item
        // after an unscissored one sends its rectangle even when the numbers match.
        if (!executionCache.scissorEnable || std::memcmp(item.scissor, executionCache.scissor, sizeof(item.scissor)))
        {
            // The item stores left, top, width and height, while the device takes edges: {10, 20,
            // 100, 50} becomes 10, 20, 110, 70. The sums are made in 64 bits because a huge width
            // added to a positive left would overflow 32, and are then clamped.
            const std::int64_t right = std::int64_t(item.scissor[0]) + item.scissor[2];
            const std::int64_t bottom = std::int64_t(item.scissor[1]) + item.scissor[3];
            auto clampToInt = [](std::int64_t value) {
                return std::int32_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
            };
            context->SetScissorRect(item.scissor[0], item.scissor[1], clampToInt(right), clampToInt(bottom));
            std::memcpy(executionCache.scissor, item.scissor, sizeof(item.scissor));
        }
    }
    // Stored for unscissored items too, since the test above depends on what the previous item
    // had.
    executionCache.scissorEnable = item.scissorEnable;
    // 9 and 10.
    BindFixedStates(item);
    // The item's five textures take slots 5 to 9; slot 10 belongs to the material.
    BindTextures(5, 5, item.textures);
    return true;
}

void D3D11Renderer::BindVertexStreams(DrawItem& item, bool& changed, bool& drawable)
{
    InlineVertexData& inlineData = item.inlineVertices;
    // A nonzero content key selects inline vertices, which replace stream 0 and leave streams 1
    // and 2 as they are.
    if (inlineData.contentKey != 0)
    {
        // The same key means this content is already uploaded and bound to stream 0, so the item's
        // data pointer is not needed and may be null.
        if (inlineData.contentKey == executionCache.inlineVertexKey)
            return;
        if (!inlineData.data || inlineData.size == 0 || !inlineData.format)
        {
            drawable = false;
            return;
        }
        const Platform::Gpu::Buffer* target = nullptr;
        // Takes the first existing buffer in array order that is large enough. With sizes of 1024
        // and 4096, 2000 bytes go to the second.
        for (std::size_t i = 0; i < vertexDataBuffers.sizes.size() && !target; ++i)
            if (vertexDataBuffers.sizes[i] >= inlineData.size && vertexDataBuffers.buffers[i])
                target = vertexDataBuffers.buffers[i].get();
        if (!target)
        {
            drawable = false; // larger than the largest buffer: not drawn
            return;
        }
        context->UpdateSubresource(target, inlineData.data, inlineData.size);
        context->SetVertexBuffer(0, target, inlineData.format->strides[0], 0);
        // The item owns the array until it is uploaded; clearing the pointer prevents a second
        // delete. After this the item can be drawn again only while its key is still the cached
        // one, or once it is given new data.
        delete[] std::exchange(inlineData.data, nullptr);
        executionCache.inlineVertexKey = inlineData.contentKey;
        // Stream 0 now holds a shared buffer that belongs to no VertexBuffer, so the cache names
        // none and the inline key marks the slot as taken.
        executionCache.vertexBuffers[0] = nullptr;
        executionCache.vertexOffsets[0] = 0;
        changed = true;
        return;
    }
    const VertexBuffer* first = item.vertexBuffers[0];
    for (std::uint32_t stream = 0; stream < 3; ++stream)
    {
        VertexBuffer* buffer = item.vertexBuffers[stream];
        const std::uint32_t offset = item.vertexOffsets[stream];
        // After inline vertices the cache shows a null buffer at offset 0, which would match an
        // item without stream 0. The extra condition on the key makes stream 0 count as changed in
        // that case.
        if (buffer == executionCache.vertexBuffers[stream] && offset == executionCache.vertexOffsets[stream] &&
            (stream != 0 || executionCache.inlineVertexKey == 0))
            continue;
        changed = true;
        if (buffer && buffer->buffer)
        {
            // One format describes every stream: the one stream 0's buffer keeps.
            const VertexFormat& format = first ? first->format : buffer->format;
            context->SetVertexBuffer(stream, buffer->buffer.get(), format.strides[stream], offset);
        }
        // A missing buffer is cached as null although the device keeps the old stream, so the next
        // real buffer differs and is bound.
        executionCache.vertexBuffers[stream] = buffer;
        executionCache.vertexOffsets[stream] = offset;
        if (stream == 0)
            executionCache.inlineVertexKey = 0;
    }
}

void D3D11Renderer::BindInputLayout(const DrawItem& item, std::uint32_t drawType, const ShaderEntry& entry)
{
    // The format comes from the inline data or from stream 0's buffer. With neither, the layout is
    // null, and that null is bound as well.
    const VertexFormat* format = item.inlineVertices.contentKey != 0 ? item.inlineVertices.format
                                 : item.vertexBuffers[0]             ? &item.vertexBuffers[0]->format
                                                                     : nullptr;
    const Platform::Gpu::InputLayout* layout = nullptr;
    if (format)
    {
        // The three calls chain through the key, so their order is part of it. The entry also
        // stores the hash, draw type and format themselves, and Find is given the same values
        // beside the key.
        std::uint32_t key = 0x5e81c8ed;
        Core::SuperFastHash(key, &entry.hash, sizeof(entry.hash));
        Core::SuperFastHash(key, &drawType, sizeof(drawType));
        Core::SuperFastHash(key, &format->hash, sizeof(format->hash));
        InputLayoutCache::Entry* found = inputLayouts.Find(key, entry.hash, drawType, *format);
        if (!found)
        {
            auto made = std::make_unique<InputLayoutCache::Entry>();
            made->shaderHash = entry.hash;
            made->drawType = drawType;
            made->format = *format;
            std::vector<Platform::Gpu::InputElement> elements;
            bool known = true;
            for (int stream = 0; stream < VertexFormat::StreamCount; ++stream)
                for (int slot = 0; slot < format->GetAttributeCount(stream); ++slot)
                {
                    const VertexFormat::Attribute& attribute = format->attributes[stream][slot];
                    // Only floats of 1 to 4 components with the four semantics have a device format.
                    if (attribute.type != 0 || attribute.componentCount < 1 || attribute.componentCount > 4 ||
                        attribute.semantic > 3)
                        known = false;
                    elements.push_back({Platform::Gpu::VertexSemantic(attribute.semantic), 0, attribute.componentCount,
                                        std::uint32_t(stream), attribute.offset, false});
                }
            // The instance matrix comes from stream 4 as four vectors of four floats, at offsets
            // 0, 16, 32 and 48, so one instance takes 64 bytes.
            if (drawType == DrawInstancedType)
                for (std::uint32_t column = 0; column < 4; ++column)
                    elements.push_back({Platform::Gpu::VertexSemantic::Transform, column, 4, 4, 16 * column, true});
            // A layout that cannot be made is kept as none.
            if (known)
                made->layout = context->CreateInputLayout(elements.data(), std::uint32_t(elements.size()));
            // Adding the entry even when its layout is null means a format that cannot work is
            // tried once, not at every draw.
            found = inputLayouts.Add(key, std::move(made));
        }
        layout = found->layout.get();
    }
    // Null is a valid cached layout, so a separate flag is needed to tell "none bound" from
    // "nothing set yet".
    if (!executionCache.layoutBound || executionCache.inputLayout != layout)
    {
        context->SetInputLayout(layout);
        executionCache.inputLayout = layout;
        executionCache.layoutBound = true;
    }
}

// The handle's material must not be null; ApplyDrawState checks that and skips a material that is
// already bound.
void D3D11Renderer::BindMaterial(const MaterialHandle& handle)
{
    const Material* material = handle.material;
    const Platform::Gpu::Buffer* constants = material->constants.get();
    context->SetVertexConstantBuffer(2, constants, 0, 0);
    context->SetPixelConstantBuffer(1, constants, 0, 0);
    Texture* const texture[1] = {material->texture};
    BindTextures(10, 1, texture);
    // The material's own mode 1 wins over the renderer's filter mode. The filter mode is read only
    // here, so a change of it reaches the device with the next material that is bound.
    const Platform::Gpu::Sampler* sampler = material->samplerMode == 1 ? samplers[9].get()
                                            : materialFilterMode == 1  ? samplers[8].get()
                                                                       : samplers[7].get();
    if (sampler != executionCache.materialSampler)
    {
        context->SetPixelShaderSampler(7, sampler);
        executionCache.materialSampler = sampler;
    }
    executionCache.material = material;
}

void D3D11Renderer::BindFixedStates(const DrawItem& item)
{
    // The output's multisampling is part of the state, so the same item may need a different one
    // after the output changes.
    const RasterizerDescription rasterizer = RasterizerOf(item, output.multisampled);
    if (!executionCache.rasterizerBound || !(rasterizer == executionCache.rasterizer))
    {
        context->SetRasterizerState(rasterizerStates.Get(RasterizerKey(rasterizer), rasterizer));
        executionCache.rasterizer = rasterizer;
        executionCache.rasterizerBound = true;
    }
    // Unlike the other two states, the blend key comes with the item. The entries are compared as
    // well, so two different blends under one key are still bound separately.
    bool sameBlend = executionCache.blendBound && executionCache.blendKey == item.blendKey;
    for (int i = 0; i < 4 && sameBlend; ++i)
        sameBlend = executionCache.blend[i] == item.blend[i];
    if (!sameBlend)
    {
        BlendDescription blend;
        // A null state is Direct3D's default, with blending off.
        context->SetBlendState(BlendOf(item, blend) ? blendStates.Get(item.blendKey, blend) : nullptr);
        executionCache.blendKey = item.blendKey;
        std::memcpy(executionCache.blend, item.blend, sizeof(item.blend));
        executionCache.blendBound = true;
    }
    DepthStencilDescription depthStencil;
    // Validity is compared along with the description, because a rejected stencil state can leave
    // a description equal to a valid one. A rejected state binds null, which drops the item's
    // depth settings too. The reference value is passed in the same call, so a change of it alone
    // also binds again.
    const bool valid = DepthStencilOf(item, depthStencil);
    if (!executionCache.depthStencilBound || valid != executionCache.depthStencilValid ||
        !(depthStencil == executionCache.depthStencil) || item.stencilReference != executionCache.stencilReference)
    {
        context->SetDepthStencilState(valid ? depthStencilStates.Get(DepthStencilKey(depthStencil), depthStencil)
                                            : nullptr,
                                      item.stencilReference);
        executionCache.depthStencil = depthStencil;
        executionCache.depthStencilValid = valid;
        executionCache.stencilReference = item.stencilReference;
        executionCache.depthStencilBound = true;
    }
}

// Binds textures[0] to textures[count - 1] from slot first on, in a single call that covers the
// changed range. Slots beyond the cache's size are ignored.
void D3D11Renderer::BindTextures(std::uint32_t first, std::uint32_t count, Texture* const* textures)
{
    const Texture* wanted[ExecutionCache::PixelShaderTextureSlots];
    std::int32_t lowest = -1, highest = -1;
    for (std::uint32_t k = 0; k < count && first + k < ExecutionCache::PixelShaderTextureSlots; ++k)
    {
        const Texture* texture = textures[k];
        // What the output draws into cannot be read meanwhile: it binds as nothing.
        if (texture && output.IsAttached(texture))
            texture = nullptr;
        wanted[k] = texture;
        // The cache holds what was really bound, so a texture dropped for being attached is stored
        // as null. Once it is detached, the comparison differs and it is bound again.
        if (executionCache.pixelShaderTextures[first + k] != texture)
        {
            if (lowest < 0)
                lowest = std::int32_t(k);
            highest = std::int32_t(k);
        }
    }
    if (lowest < 0)
        return;
    const Platform::Gpu::Texture* bound[ExecutionCache::PixelShaderTextureSlots];
    for (std::int32_t k = lowest; k <= highest; ++k)
    {
        bound[k - lowest] = wanted[k] ? wanted[k]->texture.get() : nullptr;
        executionCache.pixelShaderTextures[first + std::uint32_t(k)] = wanted[k];
    }
    // Unchanged slots inside the range are sent again to keep it to one call. With first at 5 and
    // changes at k = 1 and k = 3, lowest is 1 and highest 3, so three slots starting at 6 are set.
    context->SetPixelShaderResources(first + std::uint32_t(lowest), std::uint32_t(highest - lowest + 1), bound);
}

} // namespace UI::Gx
