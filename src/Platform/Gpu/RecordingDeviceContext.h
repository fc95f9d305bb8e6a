/*
 * Declares a log of device calls and the context that fills it while forwarding to another
 * context. Code issues calls through the DeviceContext interface as usual, then inspects the
 * entries by kind, in order or as text. Entries hold objects as bare addresses, useful for telling
 * which object was passed but not for reaching into it later. The log grows with each recorded
 * call until Clear empties it, and nothing here locks, so recording and reading from several
 * threads need outside synchronisation.
 */
#pragma once

#include "Platform/Gpu/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Gpu
{

// The device operations by name.
enum class DeviceCall : std::uint32_t
{
    // The values start at zero and run without gaps because they index the table of names in the
    // source file. A new operation needs its name at the same position there.
    SetRenderTargets,
    SetRenderTargetsAndUnorderedAccessViews,
    ClearRenderTargetView,
    ClearDepthStencilView,
    ClearView,
    SetViewport,
    SetScissorRect,
    SetRasterizerState,
    SetBlendState,
    SetDepthStencilState,
    SetVertexShader,
    SetPixelShader,
    SetPrimitiveTopology,
    SetVertexBuffer,
    SetInputLayout,
    SetIndexBuffer,
    SetVertexConstantBuffer,
    SetPixelConstantBuffer,
    SetPixelShaderResources,
    SetPixelShaderBuffer,
    SetPixelShaderSampler,
    Map,
    UpdateSubresource,
    UpdateSubresource1,
    CopyResource,
    CopySubresourceRegion,
    CopyBufferRegion,
    ResolveSubresource,
    GenerateMips,
    Draw,
    DrawIndexed,
    DrawInstanced,
    DrawIndexedInstanced,
    End,
    Present,
    Flush,
    WaitForCompletion,
    // Must stay last: the check on the table of names derives the expected number of entries from
    // it.
    CreateInputLayout,
};

// "SetRenderTargets", "DrawIndexedInstanced", ...
const char* GetDeviceCallName(DeviceCall call);

// One call with its arguments in the order of the operation: the objects (buffers, textures, shaders, states,
// layouts, swap chains; a target image gives its texture, and its layer among the values), the integers, the
// floats, and the bytes written by Map and UpdateSubresource.
struct RecordedCall
{
    // Tells how to read the lists below, since the meaning of each position depends on the
    // operation.
    DeviceCall call;
    // Not owned and without type. Compare these addresses with known objects; the object may be
    // gone by the time the log is read, and a later one may have the same address.
    std::vector<const void*> objects;
    // Counts, slots, offsets, layers, flags and enumerators alike, widened to 64 bits so that
    // signed and unsigned 32-bit arguments both keep their value.
    std::vector<std::int64_t> values;
    std::vector<float> floats;
    // A copy owned by the entry. Large uploads therefore cost their full size in memory until the
    // log is cleared.
    std::vector<std::uint8_t> bytes;

    // "DrawIndexedInstanced(36, 16384, 0, 0, 0)": the name with the integers (and the floats after them).
    std::string ToString() const;
};

// Appends every call it is given, then passes it on to the context it wraps (a no-op one unless given another).
// What the wrapped context answers is the answer.
class RecordingDeviceContext : public DeviceContext
{
public:
    // Takes ownership of the wrapped context. When it is left out, calls are recorded and go to a
    // no-op context made for the device.
    RecordingDeviceContext(Device& device, std::unique_ptr<DeviceContext> wrapped = nullptr);

    // Gives the live log, not a snapshot: it changes with later calls, and references to single
    // entries can be lost when it grows.
    const std::vector<RecordedCall>& GetCalls() const { return calls; }
    // Empties the log only; the wrapped context keeps its state. Useful to record just the calls
    // of one step, but it ends the life of pointers that Find returned.
    void Clear() { calls.clear(); }
    std::size_t Count(DeviceCall call) const;
    // The calls of one kind in order.
    std::vector<const RecordedCall*> Find(DeviceCall call) const;
    // Every call as ToString gives it, a line each.
    std::string ToString() const;

    void SetRenderTargets(const TargetImage* colours, std::uint32_t count, TargetImage depth) override;
    void SetRenderTargetsAndUnorderedAccessViews(const TargetImage* colours, std::uint32_t count, TargetImage depth,
                                                 std::uint32_t start, const Texture* const* unorderedAccess,
                                                 std::uint32_t unorderedAccessCount) override;
    void ClearRenderTargetView(TargetImage image, const float colour[4]) override;
    void ClearDepthStencilView(TargetImage image, std::uint32_t flags, float depth, std::uint8_t stencil) override;
    void ClearView(const Texture* texture, const float values[4]) override;
    void SetViewport(const Viewport& viewport) override;
    void SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void SetRasterizerState(const RasterizerDescription* state) override;
    void SetBlendState(const BlendDescription* state) override;
    void SetDepthStencilState(const DepthStencilDescription* state, std::uint32_t stencilReference) override;
    void SetVertexShader(const Shader* shader) override;
    void SetPixelShader(const Shader* shader) override;
    void SetPrimitiveTopology(PrimitiveTopology topology) override;
    void SetVertexBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t stride, std::uint32_t offset) override;
    void SetInputLayout(const InputLayout* layout) override;
    void SetIndexBuffer(const Buffer* buffer, IndexFormat format, std::uint32_t offset) override;
    void SetVertexConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                 std::uint32_t size) override;
    void SetPixelConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                std::uint32_t size) override;
    void SetPixelShaderResources(std::uint32_t start, std::uint32_t count, const Texture* const* textures) override;
    void SetPixelShaderBuffer(PixelShaderBuffer which, const Buffer* buffer) override;
    void SetPixelShaderSampler(std::uint32_t slot, const Sampler* sampler) override;
    // Records the data as well as the size, so the written contents can be checked byte by byte
    // afterwards.
    ErrorCode Map(const Buffer* buffer, const void* data, std::uint32_t size) override;
    void UpdateSubresource(const Buffer* buffer, const void* data, std::uint32_t size) override;
    void UpdateSubresource1(const Buffer* buffer, const void* data, std::uint32_t size) override;
    // Shares its DeviceCall with the buffer overload above and records the row length, width and
    // height without the data.
    void UpdateSubresource(const Texture* texture, const void* data, std::uint32_t rowLength, std::uint32_t width,
                           std::uint32_t height) override;
    void CopyResource(const Texture* destination, const Texture* source) override;
    void CopySubresourceRegion(const Texture* destination, std::uint32_t x, std::uint32_t y, const Texture* source,
                               std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t width,
                               std::uint32_t height) override;
    void CopyBufferRegion(const Buffer* destination, std::uint32_t destinationOffset, const Buffer* source,
                          std::uint32_t sourceOffset, std::uint32_t size) override;
    void ResolveSubresource(const Texture* destination, const Texture* source, TextureFormat format) override;
    void GenerateMips(const Texture* texture, std::int32_t layer) override;
    void Draw(std::uint32_t vertexCount, std::uint32_t startVertex) override;
    void DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) override;
    void DrawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                       std::uint32_t startInstance) override;
    void DrawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount, std::uint32_t startIndex,
                              std::int32_t baseVertex, std::uint32_t startInstance) override;
    void End(TimestampQueries* queries, std::uint32_t index) override;
    ErrorCode Present(SwapChain* chain) override;
    void Flush() override;
    void WaitForCompletion() override;
    // The wrapped context makes the layout first and the entry is added afterwards, so any calls
    // it made back into this one would be logged earlier.
    std::unique_ptr<InputLayout> CreateInputLayout(const InputElement* elements, std::uint32_t count) override;
    // Neither this nor ForgetShader has a DeviceCall: both reach the wrapped context without
    // leaving an entry, so they do not show in Count or in the text.
    void ForgetBuffer(const Buffer* buffer) override;
    void ForgetShader(const Shader* shader) override;

private:
    // Appends an entry with empty lists for the caller to fill; the reference is good until the
    // next entry is added.
    RecordedCall& Add(DeviceCall call);

    // Not null after construction unless a caller's own context was moved out elsewhere, so the
    // methods forward without testing it.
    std::unique_ptr<DeviceContext> wrapped;
    // In the order the entries were added, which Find and ToString keep.
    std::vector<RecordedCall> calls;
};

} // namespace Platform::Gpu
