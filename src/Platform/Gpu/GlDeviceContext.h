#pragma once

#include "Platform/Gpu/DeviceContext.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Platform::Gpu
{

// The device operations on OpenGL 4.5. Bindings are made when they are given; what OpenGL ties together
// differently is put together when a draw needs it:
// - a program is the link of the vertex and pixel shader bound, made on first use and kept by the pair (a pair
//   that does not link draws nothing); its sampler table says which slot's sampler each texture unit takes;
// - an input layout is a vertex array object: vertex and index buffers are attached to the one bound at the draw;
// - a null pixel shader masks colour writes (a depth-only draw);
// - front faces wind as described on the screen, row 0 at the top: OpenGL judges the winding in clip space's own
//   orientation even with the upper-left origin, so the description's clockwise is its GL_CW (a probe of
//   gl_FrontFacing on llvmpipe shows it);
// - clears, presents and the context's own copies switch the scissor test and write masks as they need and the
//   states bound are put back before the next draw;
// - the target images of an output come from the framebuffer cache; an output without images draws into a
//   framebuffer without attachments (shader stores only), one that cannot be made draws nothing;
// - a depth texture copied into a 32-bit float colour texture goes through a small shader of the context's own
//   (OpenGL copies depth only into depth); multisampled images resolve by a blit.
// Every call needs the device's lock; the context must go while the device exists.
class GlDeviceContext : public DeviceContext
{
public:
    GlDeviceContext(Device& device, FramebufferCache& framebuffers);
    ~GlDeviceContext() override;
    GlDeviceContext(const GlDeviceContext&) = delete;
    GlDeviceContext& operator=(const GlDeviceContext&) = delete;

    // Programs are linked from the bound pair of shaders at their first draw and kept per pair, a pair that does
    // not link too (its draws then do nothing). The handler hears the linker's messages of such a pair, once.
    void SetLinkFailureHandler(std::function<void(const std::string& log)> handler)
    {
        linkFailure = std::move(handler);
    }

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
    ErrorCode Map(const Buffer* buffer, const void* data, std::uint32_t size) override;
    void UpdateSubresource(const Buffer* buffer, const void* data, std::uint32_t size) override;
    void UpdateSubresource1(const Buffer* buffer, const void* data, std::uint32_t size) override;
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
    std::unique_ptr<InputLayout> CreateInputLayout(const InputElement* elements, std::uint32_t count) override;
    void ForgetBuffer(const Buffer* buffer) override;
    void ForgetShader(const Shader* shader) override;

    // Programs linked so far (refused pairs included).
    std::size_t GetProgramCount() const { return programs.size(); }

private:
    struct ProgramKey
    {
        const Shader* vertex = nullptr;
        const Shader* pixel = nullptr;
        bool operator==(const ProgramKey&) const = default;
    };
    struct ProgramKeyHash
    {
        std::size_t operator()(const ProgramKey& key) const;
    };
    struct Stream
    {
        const Buffer* buffer = nullptr;
        std::uint32_t stride = 0;
        std::uint32_t offset = 0;
    };

    bool PrepareDraw();
    std::uint32_t Mode() const;
    const Program* FindProgram();
    void ApplyRasterizer();
    void ApplyBlend();
    void ApplyDepthStencil();
    void ApplyViewport();
    // What clears, presents and copies switch: put back before the next draw.
    void InvalidateFixedState();
    void BarrierAfterShaderStores();
    void BindOutput(const TargetImage* colours, std::uint32_t count, TargetImage depth);
    // Draws the depth texture's texels of the rectangle into the colour texture at (x, y).
    void CopyDepthIntoColor(const Texture& destination, std::uint32_t x, std::uint32_t y, const Texture& source,
                            std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t width, std::uint32_t height);

    Device& device;
    FramebufferCache& framebuffers;
    std::uint32_t maxStride = 2048;
    std::uint32_t maxRelativeOffset = 2047;
    bool offsetClamp = false;

    const Shader* vertexShader = nullptr;
    const Shader* pixelShader = nullptr;
    const InputLayout* layout = nullptr;
    Stream streams[VertexBufferSlots];
    const Buffer* indexBuffer = nullptr;
    IndexFormat indexFormat = IndexFormat::UInt16;
    std::uint32_t indexOffset = 0;
    PrimitiveTopology topology = PrimitiveTopology::Undefined;
    const Sampler* samplers[PixelShaderSamplerSlots] = {};
    RasterizerDescription rasterizer;
    BlendDescription blend;
    DepthStencilDescription depthStencil;
    std::uint32_t stencilReference = 0;
    Viewport viewport;

    std::uint32_t framebuffer = 0;
    bool outputValid = false;
    std::uint32_t colourCount = 0;
    bool shaderStores = false; // image units bound since the last barrier

    std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs;
    std::function<void(const std::string&)> linkFailure;
    const Program* program = nullptr;
    std::uint32_t vertexArray = 0; // bound

    bool programDirty = true;
    bool samplersDirty = true;
    bool vertexArrayDirty = true;
    std::uint32_t streamsDirty = 0xFFFFFFFFu;
    bool indexDirty = true;
    bool rasterizerDirty = true;
    bool blendDirty = true;
    bool depthStencilDirty = true;

    std::uint32_t emptyVertexArray = 0;
    std::uint32_t emptyFramebuffer = 0;
    std::unique_ptr<Shader> copyVertexShader;
    std::unique_ptr<Program> depthCopy[2]; // one sample, several samples
};

} // namespace Platform::Gpu
