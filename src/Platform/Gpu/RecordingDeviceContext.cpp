/*
 * Keeps a log of device calls in memory while a wrapped context still carries them out. A call
 * follows one path: Add appends an empty entry, the method fills in its objects, values, floats
 * and bytes, and the wrapped context then gets the unchanged arguments and supplies any result.
 * CreateInputLayout turns this order round, because the layout's address is known only once it has
 * been made, and the two Forget methods pass through unlogged. Count, Find and ToString read the
 * log back from the same vector that Add grows, so pointers taken from it do not outlast further
 * logging.
 */
#include "Platform/Gpu/RecordingDeviceContext.h"

#include <cstdio>

namespace Platform::Gpu
{

namespace
{

// Indexed by the value of DeviceCall, so the strings must stand in exactly the order of the
// enumerators.
const char* const CallNames[] = {
    "SetRenderTargets",
    "SetRenderTargetsAndUnorderedAccessViews",
    "ClearRenderTargetView",
    "ClearDepthStencilView",
    "ClearView",
    "SetViewport",
    "SetScissorRect",
    "SetRasterizerState",
    "SetBlendState",
    "SetDepthStencilState",
    "SetVertexShader",
    "SetPixelShader",
    "SetPrimitiveTopology",
    "SetVertexBuffer",
    "SetInputLayout",
    "SetIndexBuffer",
    "SetVertexConstantBuffer",
    "SetPixelConstantBuffer",
    "SetPixelShaderResources",
    "SetPixelShaderBuffer",
    "SetPixelShaderSampler",
    "Map",
    "UpdateSubresource",
    "UpdateSubresource1",
    "CopyResource",
    "CopySubresourceRegion",
    "CopyBufferRegion",
    "ResolveSubresource",
    "GenerateMips",
    "Draw",
    "DrawIndexed",
    "DrawInstanced",
    "DrawIndexedInstanced",
    "End",
    "Present",
    "Flush",
    "WaitForCompletion",
    "CreateInputLayout",
};
// Stops the build when an enumerator is added without its name or the other way round. It compares
// only the number of entries, so two names in swapped places would still compile. It also relies
// on CreateInputLayout being the last enumerator.
static_assert(sizeof(CallNames) / sizeof(CallNames[0]) == std::size_t(DeviceCall::CreateInputLayout) + 1);

// A target image is split over two lists, its texture into objects and its layer into values. The
// two pushes belong together: readers pair the textures with the layers by their order.
void AddImage(RecordedCall& call, const TargetImage& image)
{
    call.objects.push_back(image.texture);
    call.values.push_back(image.layer);
}

// Copies the data into the entry, so the log stays valid after the caller reuses or frees its
// memory. With null data or a size of zero the bytes stay empty; the size the caller gave is still
// found among the values.
void AddBytes(RecordedCall& call, const void* data, std::size_t size)
{
    if (data && size > 0)
        call.bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
}

} // namespace

// The bounds check lets a number cast to DeviceCall from outside the enumeration give "?" instead
// of reading past the table.
const char* GetDeviceCallName(DeviceCall call)
{
    const auto index = std::size_t(call);
    return index < sizeof(CallNames) / sizeof(CallNames[0]) ? CallNames[index] : "?";
}

// Prints the integers first and the floats after them, whatever the order of the parameters. A
// ClearDepthStencilView of layer 0 with flags 3, depth 1 and stencil 0 reads
// "ClearDepthStencilView(0, 3, 0, 1)", the depth coming last. Objects and bytes are left out,
// which keeps addresses that differ from run to run out of the text.
std::string RecordedCall::ToString() const
{
    std::string text = GetDeviceCallName(call);
    text += '(';
    bool first = true;
    // Shared by both loops through the captured flag, so a comma also comes between the last
    // integer and the first float, and none comes before the first argument of either kind.
    auto separate = [&] {
        if (!first)
            text += ", ";
        first = false;
    };
    for (std::int64_t value : values)
    {
        separate();
        text += std::to_string(value);
    }
    for (float value : floats)
    {
        separate();
        char number[32];
        // %g keeps six significant digits and drops trailing zeros: 1.0 prints as "1", 0.5 as
        // "0.5" and 1234567 as "1.23457e+06". Floats that differ only beyond that look the same in
        // the text; compare the floats list when the exact value matters.
        std::snprintf(number, sizeof(number), "%g", double(value));
        text += number;
    }
    text += ')';
    return text;
}

// Inside the initializer the name wrapped means the parameter, which hides the member. The device
// is used only to make the no-op context when no other is given; a given context is owned from
// here on.
RecordingDeviceContext::RecordingDeviceContext(Device& device, std::unique_ptr<DeviceContext> wrapped)
    : wrapped(wrapped ? std::move(wrapped) : std::make_unique<NoOpDeviceContext>(device))
{
}

// The reference points into the vector and holds only until the next Add, which may move the
// entries. Callers therefore fill the entry at once and do not touch it after passing the call on.
RecordedCall& RecordingDeviceContext::Add(DeviceCall call)
{
    calls.push_back(RecordedCall{call, {}, {}, {}, {}});
    return calls.back();
}

// Walks the whole log on each call. Both overloads of UpdateSubresource count under the same
// DeviceCall.
std::size_t RecordingDeviceContext::Count(DeviceCall call) const
{
    std::size_t count = 0;
    for (const RecordedCall& recorded : calls)
        count += recorded.call == call ? 1 : 0;
    return count;
}

// The pointers lead into the log itself, not to copies. Another recorded call or a Clear can leave
// them dangling, so read them before the context is used again.
std::vector<const RecordedCall*> RecordingDeviceContext::Find(DeviceCall call) const
{
    std::vector<const RecordedCall*> found;
    for (const RecordedCall& recorded : calls)
        if (recorded.call == call)
            found.push_back(&recorded);
    return found;
}

// Each line ends with a newline, the last one too, and an empty log gives an empty string.
std::string RecordingDeviceContext::ToString() const
{
    std::string text;
    for (const RecordedCall& recorded : calls)
        text += recorded.ToString() + "\n";
    return text;
}

// The values are the count, then a layer for each colour, then the depth's layer; the objects are
// the colour textures and then the depth texture. Two colours with layers 0 and 1 and a depth of
// layer 0 give {2, 0, 1, 0} and three objects. The depth is recorded even when its texture is
// null, so the last object is the depth.
void RecordingDeviceContext::SetRenderTargets(const TargetImage* colours, std::uint32_t count, TargetImage depth)
{
    RecordedCall& call = Add(DeviceCall::SetRenderTargets);
    call.values.push_back(count);
    for (std::uint32_t i = 0; i < count; ++i)
        AddImage(call, colours[i]);
    AddImage(call, depth);
    wrapped->SetRenderTargets(colours, count, depth);
}

// Begins like SetRenderTargets, so the position of the later values depends on the count: start is
// at index count + 2 and the number of unordered access textures at count + 3. With one colour
// these are indices 3 and 4. The unordered access textures follow the depth among the objects,
// from index count + 1.
void RecordingDeviceContext::SetRenderTargetsAndUnorderedAccessViews(const TargetImage* colours, std::uint32_t count,
                                                                     TargetImage depth, std::uint32_t start,
                                                                     const Texture* const* unorderedAccess,
                                                                     std::uint32_t unorderedAccessCount)
{
    RecordedCall& call = Add(DeviceCall::SetRenderTargetsAndUnorderedAccessViews);
    call.values.push_back(count);
    for (std::uint32_t i = 0; i < count; ++i)
        AddImage(call, colours[i]);
    AddImage(call, depth);
    call.values.push_back(start);
    call.values.push_back(unorderedAccessCount);
    for (std::uint32_t i = 0; i < unorderedAccessCount; ++i)
        call.objects.push_back(unorderedAccess[i]);
    wrapped->SetRenderTargetsAndUnorderedAccessViews(colours, count, depth, start, unorderedAccess,
                                                     unorderedAccessCount);
}

// The array parameter is really a pointer, so four readable floats are a precondition that the
// compiler does not check.
void RecordingDeviceContext::ClearRenderTargetView(TargetImage image, const float colour[4])
{
    RecordedCall& call = Add(DeviceCall::ClearRenderTargetView);
    AddImage(call, image);
    call.floats.assign(colour, colour + 4);
    wrapped->ClearRenderTargetView(image, colour);
}

// The stencil goes to the integers and the depth to the floats, so the stencil comes before the
// depth when printed, unlike in the parameters.
void RecordingDeviceContext::ClearDepthStencilView(TargetImage image, std::uint32_t flags, float depth,
                                                   std::uint8_t stencil)
{
    RecordedCall& call = Add(DeviceCall::ClearDepthStencilView);
    AddImage(call, image);
    call.values.push_back(flags);
    call.values.push_back(stencil);
    call.floats.push_back(depth);
    wrapped->ClearDepthStencilView(image, flags, depth, stencil);
}

void RecordingDeviceContext::ClearView(const Texture* texture, const float values[4])
{
    RecordedCall& call = Add(DeviceCall::ClearView);
    call.objects.push_back(texture);
    call.floats.assign(values, values + 4);
    wrapped->ClearView(texture, values);
}

// All six numbers are floats and the values stay empty. The order here is what readers index by: 0
// to 3 are the rectangle, 4 and 5 the depth range.
void RecordingDeviceContext::SetViewport(const Viewport& viewport)
{
    Add(DeviceCall::SetViewport).floats = {viewport.x,      viewport.y,        viewport.width,
                                           viewport.height, viewport.minDepth, viewport.maxDepth};
    wrapped->SetViewport(viewport);
}

void RecordingDeviceContext::SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                            std::int32_t bottom)
{
    Add(DeviceCall::SetScissorRect).values = {left, top, right, bottom};
    wrapped->SetScissorRect(left, top, right, bottom);
}

// Only the address of the description is kept, not its fields. Changing the description later does
// not show in the log, and a null state is recorded as a null object. The blend and depth-stencil
// states are handled the same way.
void RecordingDeviceContext::SetRasterizerState(const RasterizerDescription* state)
{
    Add(DeviceCall::SetRasterizerState).objects.push_back(state);
    wrapped->SetRasterizerState(state);
}

void RecordingDeviceContext::SetBlendState(const BlendDescription* state)
{
    Add(DeviceCall::SetBlendState).objects.push_back(state);
    wrapped->SetBlendState(state);
}

void RecordingDeviceContext::SetDepthStencilState(const DepthStencilDescription* state, std::uint32_t stencilReference)
{
    RecordedCall& call = Add(DeviceCall::SetDepthStencilState);
    call.objects.push_back(state);
    call.values.push_back(stencilReference);
    wrapped->SetDepthStencilState(state, stencilReference);
}

void RecordingDeviceContext::SetVertexShader(const Shader* shader)
{
    Add(DeviceCall::SetVertexShader).objects.push_back(shader);
    wrapped->SetVertexShader(shader);
}

void RecordingDeviceContext::SetPixelShader(const Shader* shader)
{
    Add(DeviceCall::SetPixelShader).objects.push_back(shader);
    wrapped->SetPixelShader(shader);
}

void RecordingDeviceContext::SetPrimitiveTopology(PrimitiveTopology topology)
{
    Add(DeviceCall::SetPrimitiveTopology).values.push_back(std::int64_t(topology));
    wrapped->SetPrimitiveTopology(topology);
}

// The slot comes first among the values, so a search for one slot tests values[0]. Binding slot 1
// with stride 32 and offset 0 gives {1, 32, 0}, and the buffer is objects[0].
void RecordingDeviceContext::SetVertexBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t stride,
                                             std::uint32_t offset)
{
    RecordedCall& call = Add(DeviceCall::SetVertexBuffer);
    call.objects.push_back(buffer);
    call.values = {slot, stride, offset};
    wrapped->SetVertexBuffer(slot, buffer, stride, offset);
}

void RecordingDeviceContext::SetInputLayout(const InputLayout* layout)
{
    Add(DeviceCall::SetInputLayout).objects.push_back(layout);
    wrapped->SetInputLayout(layout);
}

// The format is stored as the number of its enumerator, ahead of the offset.
void RecordingDeviceContext::SetIndexBuffer(const Buffer* buffer, IndexFormat format, std::uint32_t offset)
{
    RecordedCall& call = Add(DeviceCall::SetIndexBuffer);
    call.objects.push_back(buffer);
    call.values = {std::int64_t(format), offset};
    wrapped->SetIndexBuffer(buffer, format, offset);
}

void RecordingDeviceContext::SetVertexConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                                     std::uint32_t size)
{
    RecordedCall& call = Add(DeviceCall::SetVertexConstantBuffer);
    call.objects.push_back(buffer);
    call.values = {slot, offset, size};
    wrapped->SetVertexConstantBuffer(slot, buffer, offset, size);
}

void RecordingDeviceContext::SetPixelConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                                    std::uint32_t size)
{
    RecordedCall& call = Add(DeviceCall::SetPixelConstantBuffer);
    call.objects.push_back(buffer);
    call.values = {slot, offset, size};
    wrapped->SetPixelConstantBuffer(slot, buffer, offset, size);
}

// The array must hold count pointers. They are copied in order, so objects[i] is the texture for
// slot start + i, null entries included: with start 4, objects[2] belongs to slot 6.
void RecordingDeviceContext::SetPixelShaderResources(std::uint32_t start, std::uint32_t count,
                                                     const Texture* const* textures)
{
    RecordedCall& call = Add(DeviceCall::SetPixelShaderResources);
    call.values = {start, count};
    call.objects.assign(textures, textures + count);
    wrapped->SetPixelShaderResources(start, count, textures);
}

void RecordingDeviceContext::SetPixelShaderBuffer(PixelShaderBuffer which, const Buffer* buffer)
{
    RecordedCall& call = Add(DeviceCall::SetPixelShaderBuffer);
    call.objects.push_back(buffer);
    call.values.push_back(std::int64_t(which));
    wrapped->SetPixelShaderBuffer(which, buffer);
}

void RecordingDeviceContext::SetPixelShaderSampler(std::uint32_t slot, const Sampler* sampler)
{
    RecordedCall& call = Add(DeviceCall::SetPixelShaderSampler);
    call.objects.push_back(sampler);
    call.values.push_back(slot);
    wrapped->SetPixelShaderSampler(slot, sampler);
}

// The entry is made before the wrapped context answers, so a failed Map is in the log as well. The
// error code itself is not recorded, only returned.
ErrorCode RecordingDeviceContext::Map(const Buffer* buffer, const void* data, std::uint32_t size)
{
    RecordedCall& call = Add(DeviceCall::Map);
    call.objects.push_back(buffer);
    call.values.push_back(size);
    AddBytes(call, data, size);
    return wrapped->Map(buffer, data, size);
}

// This overload records one value, the size, and the bytes. The texture overload uses the same
// DeviceCall with three values, which is how a reader tells the two apart.
void RecordingDeviceContext::UpdateSubresource(const Buffer* buffer, const void* data, std::uint32_t size)
{
    RecordedCall& call = Add(DeviceCall::UpdateSubresource);
    call.objects.push_back(buffer);
    call.values.push_back(size);
    AddBytes(call, data, size);
    wrapped->UpdateSubresource(buffer, data, size);
}

void RecordingDeviceContext::UpdateSubresource1(const Buffer* buffer, const void* data, std::uint32_t size)
{
    RecordedCall& call = Add(DeviceCall::UpdateSubresource1);
    call.objects.push_back(buffer);
    call.values.push_back(size);
    AddBytes(call, data, size);
    wrapped->UpdateSubresource1(buffer, data, size);
}

// Records the shape of the update but not the texels, so bytes stays empty here.
void RecordingDeviceContext::UpdateSubresource(const Texture* texture, const void* data, std::uint32_t rowLength,
                                               std::uint32_t width, std::uint32_t height)
{
    RecordedCall& call = Add(DeviceCall::UpdateSubresource);
    call.objects.push_back(texture);
    call.values = {rowLength, width, height};
    wrapped->UpdateSubresource(texture, data, rowLength, width, height);
}

// The destination comes before the source among the objects, as in the parameters; the other
// copies and the resolve keep this order too.
void RecordingDeviceContext::CopyResource(const Texture* destination, const Texture* source)
{
    Add(DeviceCall::CopyResource).objects = {destination, source};
    wrapped->CopyResource(destination, source);
}

// Both corners come before the size. Copying 64 by 32 texels from (16, 8) to (0, 0) gives {0, 0,
// 16, 8, 64, 32}.
void RecordingDeviceContext::CopySubresourceRegion(const Texture* destination, std::uint32_t x, std::uint32_t y,
                                                   const Texture* source, std::uint32_t sourceX, std::uint32_t sourceY,
                                                   std::uint32_t width, std::uint32_t height)
{
    RecordedCall& call = Add(DeviceCall::CopySubresourceRegion);
    call.objects = {destination, source};
    call.values = {x, y, sourceX, sourceY, width, height};
    wrapped->CopySubresourceRegion(destination, x, y, source, sourceX, sourceY, width, height);
}

void RecordingDeviceContext::CopyBufferRegion(const Buffer* destination, std::uint32_t destinationOffset,
                                              const Buffer* source, std::uint32_t sourceOffset, std::uint32_t size)
{
    RecordedCall& call = Add(DeviceCall::CopyBufferRegion);
    call.objects = {destination, source};
    call.values = {destinationOffset, sourceOffset, size};
    wrapped->CopyBufferRegion(destination, destinationOffset, source, sourceOffset, size);
}

void RecordingDeviceContext::ResolveSubresource(const Texture* destination, const Texture* source, TextureFormat format)
{
    RecordedCall& call = Add(DeviceCall::ResolveSubresource);
    call.objects = {destination, source};
    call.values.push_back(std::int64_t(format));
    wrapped->ResolveSubresource(destination, source, format);
}

// The layer is signed and stays so in the 64-bit values: a -1 is recorded and printed as -1.
void RecordingDeviceContext::GenerateMips(const Texture* texture, std::int32_t layer)
{
    RecordedCall& call = Add(DeviceCall::GenerateMips);
    call.objects.push_back(texture);
    call.values.push_back(layer);
    wrapped->GenerateMips(texture, layer);
}

void RecordingDeviceContext::Draw(std::uint32_t vertexCount, std::uint32_t startVertex)
{
    Add(DeviceCall::Draw).values = {vertexCount, startVertex};
    wrapped->Draw(vertexCount, startVertex);
}

// The 64-bit values hold the unsigned counts and the signed base vertex without loss, so a base
// vertex of -4 stays -4 and an index count above 2^31 does not turn negative.
void RecordingDeviceContext::DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex)
{
    Add(DeviceCall::DrawIndexed).values = {indexCount, startIndex, baseVertex};
    wrapped->DrawIndexed(indexCount, startIndex, baseVertex);
}

void RecordingDeviceContext::DrawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount,
                                           std::uint32_t startVertex, std::uint32_t startInstance)
{
    Add(DeviceCall::DrawInstanced).values = {vertexCount, instanceCount, startVertex, startInstance};
    wrapped->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
}

void RecordingDeviceContext::DrawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount,
                                                  std::uint32_t startIndex, std::int32_t baseVertex,
                                                  std::uint32_t startInstance)
{
    Add(DeviceCall::DrawIndexedInstanced).values = {indexCount, instanceCount, startIndex, baseVertex, startInstance};
    wrapped->DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void RecordingDeviceContext::End(TimestampQueries* queries, std::uint32_t index)
{
    RecordedCall& call = Add(DeviceCall::End);
    call.objects.push_back(queries);
    call.values.push_back(index);
    wrapped->End(queries, index);
}

// As with Map, the call is logged whether or not it succeeds, and the wrapped context's code goes
// back untouched.
ErrorCode RecordingDeviceContext::Present(SwapChain* chain)
{
    Add(DeviceCall::Present).objects.push_back(chain);
    return wrapped->Present(chain);
}

void RecordingDeviceContext::Flush()
{
    Add(DeviceCall::Flush);
    wrapped->Flush();
}

void RecordingDeviceContext::WaitForCompletion()
{
    Add(DeviceCall::WaitForCompletion);
    wrapped->WaitForCompletion();
}

// The caller owns the returned layout while the log keeps its bare address. That address matches
// the one a later SetInputLayout records for the same layout, which ties the two entries together.
std::unique_ptr<InputLayout> RecordingDeviceContext::CreateInputLayout(const InputElement* elements,
                                                                       std::uint32_t count)
{
    auto layout = wrapped->CreateInputLayout(elements, count);
    RecordedCall& call = Add(DeviceCall::CreateInputLayout);
    call.objects.push_back(layout.get());
    call.values.push_back(count);
    // Six values per element follow the count, so element i starts at index 1 + 6 * i. Two
    // elements make 13 values, the second starting at index 7. A new field here shifts these
    // positions for readers.
    for (std::uint32_t i = 0; i < count; ++i)
        call.values.insert(call.values.end(),
                           {std::int64_t(elements[i].semantic), elements[i].semanticIndex, elements[i].components,
                            elements[i].slot, elements[i].offset, elements[i].perInstance ? 1 : 0});
    return layout;
}

// Passed on so that the wrapped context can drop what it holds about the buffer. Earlier entries
// keep the address, which may by then belong to nothing or to a newer object.
void RecordingDeviceContext::ForgetBuffer(const Buffer* buffer)
{
    wrapped->ForgetBuffer(buffer);
}

void RecordingDeviceContext::ForgetShader(const Shader* shader)
{
    wrapped->ForgetShader(shader);
}

} // namespace Platform::Gpu
