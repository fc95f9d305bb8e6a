#pragma once

// The immediate context a renderer draws through: one list of device operations, with the meanings and names of
// the immediate context the renderer's drawing code was written for (set the render targets, bind shaders,
// buffers, textures and states, draw, copy, present). Three contexts implement it: OpenGL (GlDeviceContext), one
// that does nothing (NoOpDeviceContext), and one that records every call with its arguments
// (RecordingDeviceContext), so which device calls a frame makes can be seen without OpenGL.
//
// Contexts bind what they are given and keep only pointers: whoever binds an object keeps it alive while it is
// bound, and tells the context when a buffer or shader goes (ForgetBuffer, ForgetShader). Every call needs the
// device's lock.

#include "Platform/Gpu/Buffer.h"
#include "Platform/Gpu/Framebuffer.h"
#include "Platform/Gpu/Sampler.h"
#include "Platform/Gpu/Shader.h"
#include "Platform/Gpu/States.h"
#include "Platform/Gpu/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Gpu
{

class SwapChain;
class TimestampQueries;

// Uniform-block binding points of the constant-buffer slots: the vertex stage's slots 0 to 4 and the pixel stage's
// slots 0, 1, 3, 4 and 5 share OpenGL's one set of points, so each slot has a point of its own, except slot 0 of
// both stages (the view constants) and vertex slot 2 with pixel slot 1 (the material), which are always bound
// together. Shaders declare their blocks at these points.
namespace UniformBinding
{
inline constexpr std::uint32_t ViewData = 0;            // vertex and pixel slot 0
inline constexpr std::uint32_t Instance = 1;            // vertex slot 1
inline constexpr std::uint32_t Material = 2;            // vertex slot 2, pixel slot 1
inline constexpr std::uint32_t VertexParameters1 = 3;   // vertex slot 3
inline constexpr std::uint32_t VertexParameters2 = 4;   // vertex slot 4
inline constexpr std::uint32_t FragmentParameters1 = 5; // pixel slot 3
inline constexpr std::uint32_t FragmentParameters2 = 6; // pixel slot 4
inline constexpr std::uint32_t FragmentGlobal = 7;      // pixel slot 5
inline constexpr std::uint32_t None = 0xFFFFFFFFu;      // a slot no shader reads
} // namespace UniformBinding

// The point of a constant-buffer slot (UniformBinding::None for one that has none).
std::uint32_t GetVertexUniformBinding(std::uint32_t slot);
std::uint32_t GetPixelUniformBinding(std::uint32_t slot);

// Attribute locations of the vertex semantics; the four columns of an instance transform take 4 to 7.
enum class VertexSemantic : std::uint32_t
{
    Position = 0,
    Normal = 1,
    TextureCoordinate = 2,
    Color = 3,
    Transform = 4,
};

// Buffers a pixel shader reads as arrays of records: shader-storage blocks at these binding points (the light
// records, too large for a uniform block, the light clusters and the beams' aperture entries and colours, which
// the shaders read as raw words). Five of the eight storage blocks OpenGL guarantees a fragment shader.
enum class PixelShaderBuffer : std::uint32_t
{
    LightSources = 0,
    ClusteredLightingData = 1,
    ClusteredLightIndexList = 2,
    ApertureData = 3,
    ApertureColorData = 4,
};

// Pixel-shader texture slots map one to one to texture units 0 to 13; unit 15 is the contexts' own. Unordered-access
// slots map one to one to image units.
inline constexpr std::uint32_t PixelShaderTextureSlots = 14;
inline constexpr std::uint32_t PixelShaderSamplerSlots = 8;
inline constexpr std::uint32_t VertexBufferSlots = 5; // streams 0 to 2, 3 unused, 4 the instance transforms

// One element of an input layout: a float attribute of 1 to 4 components.
struct InputElement
{
    VertexSemantic semantic = VertexSemantic::Position;
    std::uint32_t semanticIndex = 0; // the column of a transform, else 0
    std::uint32_t components = 0;    // 1 to 4
    std::uint32_t slot = 0;          // the vertex buffer slot it reads
    std::uint32_t offset = 0;        // bytes into the vertex
    bool perInstance = false;        // advances once per instance (step rate 1) instead of once per vertex
    bool operator==(const InputElement&) const = default;
};

// How vertex buffers feed a vertex shader (an OpenGL vertex array object). Made by a context; deleting it never
// waits for the device's lock.
class InputLayout
{
public:
    InputLayout(Device& device, std::vector<InputElement> elements, std::uint32_t name)
        : device(device), elements(std::move(elements)), name(name)
    {
    }
    ~InputLayout() { device.DeleteVertexArray(name); }
    InputLayout(const InputLayout&) = delete;
    InputLayout& operator=(const InputLayout&) = delete;

    const std::vector<InputElement>& GetElements() const { return elements; }
    std::uint32_t GetName() const { return name; }

private:
    Device& device;
    std::vector<InputElement> elements;
    std::uint32_t name;
};

enum class PrimitiveTopology : std::uint32_t
{
    Undefined = 0,
    TriangleList = 1,
    TriangleStrip = 2,
    LineList = 3,
};

enum class IndexFormat : std::uint32_t
{
    UInt16,
    UInt32,
};

struct Viewport
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// Which parts of a depth image ClearDepthStencilView clears.
inline constexpr std::uint32_t ClearDepthFlag = 1;
inline constexpr std::uint32_t ClearStencilFlag = 2;

class DeviceContext
{
public:
    virtual ~DeviceContext() = default;

    // The images drawn into: count colour images (those without texture take nothing) and the depth image (none
    // without texture). With unordered-access textures, those bind at slots start to start + count - 1 (null ones
    // take nothing), for shader stores.
    virtual void SetRenderTargets(const TargetImage* colours, std::uint32_t count, TargetImage depth) = 0;
    virtual void SetRenderTargetsAndUnorderedAccessViews(const TargetImage* colours, std::uint32_t count,
                                                         TargetImage depth, std::uint32_t start,
                                                         const Texture* const* unorderedAccess,
                                                         std::uint32_t unorderedAccessCount) = 0;
    // Clears that ignore the scissor rectangle and write masks of the states bound.
    virtual void ClearRenderTargetView(TargetImage image, const float colour[4]) = 0;
    virtual void ClearDepthStencilView(TargetImage image, std::uint32_t flags, float depth, std::uint8_t stencil) = 0;
    virtual void ClearView(const Texture* texture, const float values[4]) = 0; // an unordered-access texture

    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual void SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) = 0;
    virtual void SetRasterizerState(const RasterizerDescription* state) = 0; // null: the default description
    virtual void SetBlendState(const BlendDescription* state) = 0;
    virtual void SetDepthStencilState(const DepthStencilDescription* state, std::uint32_t stencilReference) = 0;

    virtual void SetVertexShader(const Shader* shader) = 0;
    virtual void SetPixelShader(const Shader* shader) = 0; // null: no colour is written
    virtual void SetPrimitiveTopology(PrimitiveTopology topology) = 0;
    virtual void SetVertexBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t stride,
                                 std::uint32_t offset) = 0;
    virtual void SetInputLayout(const InputLayout* layout) = 0; // null: no vertex attributes
    virtual void SetIndexBuffer(const Buffer* buffer, IndexFormat format, std::uint32_t offset) = 0;
    // A range of a uniform buffer (size 0: the whole buffer) for a slot of one stage.
    virtual void SetVertexConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                         std::uint32_t size) = 0;
    virtual void SetPixelConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                        std::uint32_t size) = 0;
    // Textures for slots start to start + count - 1 (null: none), in one call.
    virtual void SetPixelShaderResources(std::uint32_t start, std::uint32_t count, const Texture* const* textures) = 0;
    virtual void SetPixelShaderBuffer(PixelShaderBuffer which, const Buffer* buffer) = 0;
    virtual void SetPixelShaderSampler(std::uint32_t slot, const Sampler* sampler) = 0;

    // Writes buffers: Map with discard replaces the whole contents with the size bytes given (the device's code when
    // that fails), UpdateSubresource the first size bytes, UpdateSubresource1 the same, discarding the rest.
    virtual ErrorCode Map(const Buffer* buffer, const void* data, std::uint32_t size) = 0;
    virtual void UpdateSubresource(const Buffer* buffer, const void* data, std::uint32_t size) = 0;
    virtual void UpdateSubresource1(const Buffer* buffer, const void* data, std::uint32_t size) = 0;
    // Writes width x height texels of level 0 at (0, 0) from rows of rowLength texels.
    virtual void UpdateSubresource(const Texture* texture, const void* data, std::uint32_t rowLength,
                                   std::uint32_t width, std::uint32_t height) = 0;
    // Copies every level and layer between textures of one size and compatible formats (depth into a 32-bit float
    // colour texture too).
    virtual void CopyResource(const Texture* destination, const Texture* source) = 0;
    // Copies width x height texels of level 0 from (sourceX, sourceY) to (x, y); nothing when either area leaves
    // its texture.
    virtual void CopySubresourceRegion(const Texture* destination, std::uint32_t x, std::uint32_t y,
                                       const Texture* source, std::uint32_t sourceX, std::uint32_t sourceY,
                                       std::uint32_t width, std::uint32_t height) = 0;
    // Copies size bytes from sourceOffset of one buffer to destinationOffset of another; nothing when either range
    // leaves its buffer.
    virtual void CopyBufferRegion(const Buffer* destination, std::uint32_t destinationOffset, const Buffer* source,
                                  std::uint32_t sourceOffset, std::uint32_t size) = 0;
    // Averages the samples of a multisampled colour texture into a texture of one sample and its size.
    virtual void ResolveSubresource(const Texture* destination, const Texture* source, TextureFormat format) = 0;
    // Fills the levels above 0 of the texture (with layer >= 0, of that layer only).
    virtual void GenerateMips(const Texture* texture, std::int32_t layer) = 0;

    virtual void Draw(std::uint32_t vertexCount, std::uint32_t startVertex) = 0;
    virtual void DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex) = 0;
    virtual void DrawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                               std::uint32_t startInstance) = 0;
    virtual void DrawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount, std::uint32_t startIndex,
                                      std::int32_t baseVertex, std::uint32_t startInstance) = 0;

    // Records timestamp query index once what was issued before has run.
    virtual void End(TimestampQueries* queries, std::uint32_t index) = 0;
    virtual ErrorCode Present(SwapChain* chain) = 0;
    virtual void Flush() = 0;
    // Waits (on a fence) until everything issued so far has run.
    virtual void WaitForCompletion() = 0;

    // Makes the layout of the elements; null when the device cannot.
    virtual std::unique_ptr<InputLayout> CreateInputLayout(const InputElement* elements, std::uint32_t count) = 0;

    // The object is about to go: the context forgets it wherever it holds it.
    virtual void ForgetBuffer(const Buffer* buffer) = 0;
    virtual void ForgetShader(const Shader* shader) = 0;
};

// Does nothing, succeeds, and makes layouts without OpenGL objects.
class NoOpDeviceContext : public DeviceContext
{
public:
    explicit NoOpDeviceContext(Device& device) : device(device) {}

    void SetRenderTargets(const TargetImage*, std::uint32_t, TargetImage) override {}
    void SetRenderTargetsAndUnorderedAccessViews(const TargetImage*, std::uint32_t, TargetImage, std::uint32_t,
                                                 const Texture* const*, std::uint32_t) override
    {
    }
    void ClearRenderTargetView(TargetImage, const float[4]) override {}
    void ClearDepthStencilView(TargetImage, std::uint32_t, float, std::uint8_t) override {}
    void ClearView(const Texture*, const float[4]) override {}
    void SetViewport(const Viewport&) override {}
    void SetScissorRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetRasterizerState(const RasterizerDescription*) override {}
    void SetBlendState(const BlendDescription*) override {}
    void SetDepthStencilState(const DepthStencilDescription*, std::uint32_t) override {}
    void SetVertexShader(const Shader*) override {}
    void SetPixelShader(const Shader*) override {}
    void SetPrimitiveTopology(PrimitiveTopology) override {}
    void SetVertexBuffer(std::uint32_t, const Buffer*, std::uint32_t, std::uint32_t) override {}
    void SetInputLayout(const InputLayout*) override {}
    void SetIndexBuffer(const Buffer*, IndexFormat, std::uint32_t) override {}
    void SetVertexConstantBuffer(std::uint32_t, const Buffer*, std::uint32_t, std::uint32_t) override {}
    void SetPixelConstantBuffer(std::uint32_t, const Buffer*, std::uint32_t, std::uint32_t) override {}
    void SetPixelShaderResources(std::uint32_t, std::uint32_t, const Texture* const*) override {}
    void SetPixelShaderBuffer(PixelShaderBuffer, const Buffer*) override {}
    void SetPixelShaderSampler(std::uint32_t, const Sampler*) override {}
    ErrorCode Map(const Buffer*, const void*, std::uint32_t) override { return Success; }
    void UpdateSubresource(const Buffer*, const void*, std::uint32_t) override {}
    void UpdateSubresource1(const Buffer*, const void*, std::uint32_t) override {}
    void UpdateSubresource(const Texture*, const void*, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void CopyResource(const Texture*, const Texture*) override {}
    void CopySubresourceRegion(const Texture*, std::uint32_t, std::uint32_t, const Texture*, std::uint32_t,
                               std::uint32_t, std::uint32_t, std::uint32_t) override
    {
    }
    void CopyBufferRegion(const Buffer*, std::uint32_t, const Buffer*, std::uint32_t, std::uint32_t) override {}
    void ResolveSubresource(const Texture*, const Texture*, TextureFormat) override {}
    void GenerateMips(const Texture*, std::int32_t) override {}
    void Draw(std::uint32_t, std::uint32_t) override {}
    void DrawIndexed(std::uint32_t, std::uint32_t, std::int32_t) override {}
    void DrawInstanced(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void DrawIndexedInstanced(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t) override {}
    void End(TimestampQueries*, std::uint32_t) override {}
    ErrorCode Present(SwapChain*) override { return Success; }
    void Flush() override {}
    void WaitForCompletion() override {}
    std::unique_ptr<InputLayout> CreateInputLayout(const InputElement* elements, std::uint32_t count) override
    {
        return std::make_unique<InputLayout>(device, std::vector<InputElement>(elements, elements + count), 0);
    }
    void ForgetBuffer(const Buffer*) override {}
    void ForgetShader(const Shader*) override {}

private:
    Device& device;
};

} // namespace Platform::Gpu
