#pragma once

// The records behind the renderer's resource handles on the OpenGL device. Only the renderer and its command
// execution read them; everybody else holds the handles.

#include "Platform/Gpu/Buffer.h"
#include "Platform/Gpu/DeviceContext.h"
#include "Platform/Gpu/Framebuffer.h"
#include "Platform/Gpu/Shader.h"
#include "Platform/Gpu/States.h"
#include "Platform/Gpu/Texture.h"
#include "Platform/Gpu/TimestampQueries.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/Renderer.h"
#include "UI/Gx/VertexFormat.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace UI::Gx
{

// Counts start at 1 (the creator's reference); a command buffer adds one per recorded use and gives it back after
// execution through the matching release. Counts are atomic: releases may come from any thread.
using ReferenceCount = std::atomic<std::int32_t>;

struct VertexBuffer
{
    std::unique_ptr<Platform::Gpu::Buffer> buffer;
    VertexFormat format; // a copy: draws derive their vertex layout from it
    ReferenceCount references{1};
};

struct IndexBuffer
{
    std::unique_ptr<Platform::Gpu::Buffer> buffer;
    std::uint32_t indexKind = IndexKind16; // 16- or 32-bit indices
    ReferenceCount references{1};
};

struct ConstantBuffer
{
    std::unique_ptr<Platform::Gpu::Buffer> buffer;
};

// One compiled shader and the 32-bit hash of what it was compiled from (SuperFastHash of the source from
// 0x5e81c8ed), which keys the input layouts made for it.
struct ShaderEntry
{
    std::unique_ptr<Platform::Gpu::Shader> shader;
    std::uint32_t hash = 0;
    explicit operator bool() const { return shader != nullptr; }
};

struct VertexProgram
{
    ShaderEntry plain;
    ShaderEntry instanced; // empty when the program has no instanced shader
};

struct FragmentShader
{
    ShaderEntry entry;
};

struct StencilFace
{
    Platform::Gpu::StencilOperation stencilFail = Platform::Gpu::StencilOperation::Unknown;
    Platform::Gpu::StencilOperation depthFail = Platform::Gpu::StencilOperation::Unknown;
    Platform::Gpu::StencilOperation pass = Platform::Gpu::StencilOperation::Unknown;
    Platform::Gpu::Comparison comparison = Platform::Gpu::Comparison::Unknown;
    bool operator==(const StencilFace&) const = default;
};

// A plain record, translated to the device's values; it owns nothing on the GPU.
struct StencilState
{
    std::uint8_t readMask = 0;
    std::uint8_t writeMask = 0;
    StencilFace front;
    StencilFace back;
};

struct GpuTimer
{
    static constexpr std::uint32_t TimestampCount = 8;
    static constexpr std::uint32_t ResultCount = 17;

    std::unique_ptr<Platform::Gpu::TimestampQueries> queries; // null when the device keeps no timestamps
    std::array<bool, TimestampCount> issued{};
    bool ended = false;
    std::uint64_t cpuFrequency = 0; // performance-counter ticks a second
    std::uint64_t cpuStart = 0;
    ReferenceCount useCount{1};
    double results[ResultCount] = {};
};

// The shading constants of a material, 112 bytes at the offsets the shaders read.
struct ShadingMaterial
{
    float baseColor[4];                       // 0; alpha = 1 - transparency
    float roughness;                          // 16; 1 - glossiness
    float metallic;                           // 20
    float emissivity;                         // 24
    std::uint32_t generateTextureCoordinates; // 28
    std::uint32_t useTexture;                 // 32
    float tint;                               // 36
    float frost;                              // 40
    std::uint32_t zero;                       // 44
    float textureMatrix[16];                  // 48
};
static_assert(sizeof(ShadingMaterial) == 112);

struct Material
{
    std::unique_ptr<Platform::Gpu::Buffer> constants; // an immutable uniform block; null when it could not be made
    Texture* texture = nullptr;                       // holds one reference
    std::uint32_t samplerMode = 0;
    ReferenceCount references{1};
};

// A light list (CreateLightList): the lights of one light category group, beams or spheres, their packed records
// and their clusters, on the CPU and as the buffers a draw list that uses the list binds (BindLightList):
// storage blocks 0 to 4 of the pixel shaders (Platform::Gpu::PixelShaderBuffer) hold the packed records
// (LightSources), the cluster grid (clusteredLightingData), the light index list (clusteredLightIndexList) and, for
// beam lists, aperture buffers A (apertureData, the aperture entries SetLightApertures writes) and B
// (apertureColorData, the aperture colours of SetBeamLightApertureData). The three texture arrays are the owner's
// (of the description); each draw that uses the list holds a reference to them until it has run.
struct LightList
{
    static constexpr std::uint32_t BeamLights = LightListBeams;
    static constexpr std::uint32_t SphereLights = LightListSpheres;
    // The packed records: 128 of 352 bytes for beams, 128 of 80 bytes for spheres.
    static constexpr std::uint32_t BeamRecordBytes = 45056;
    static constexpr std::uint32_t SphereRecordBytes = 10240;

    std::uint32_t kind = 0;
    std::uint32_t capacity = 0;                // n lights
    std::uint32_t apertureEntriesPerLight = 0; // m, beam lists
    std::vector<BeamLight> beams;              // n records, beam lists
    std::vector<SphereLight> spheres;          // n records, sphere lists
    // n x m aperture colours of 16 bytes (one float4 each), zero at creation, uploaded into B.
    std::vector<std::uint8_t> apertureColors;
    Texture* intensityArray = nullptr;
    Texture* beamImageArray = nullptr;
    Texture* shadowMapArray = nullptr;
    std::unique_ptr<Platform::Gpu::Buffer> lightSources;    // the packed records (LightSources)
    std::unique_ptr<Platform::Gpu::Buffer> apertureData[2]; // beam lists of n x m > 0 entries: A and B
    std::unique_ptr<Platform::Gpu::Buffer> clusterGrid;     // clusteredLightingData: 25,600 bytes
    std::unique_ptr<Platform::Gpu::Buffer> lightIndexList;  // clusteredLightIndexList: c x 4 bytes
    // CPU copies of the grid (6,400 words) and of the index list (c words), and the indices used.
    std::vector<std::uint32_t> grid;
    std::vector<std::uint32_t> indices;
    std::uint32_t usedIndices = 0;
    std::uint32_t indexCapacity = 0; // c = 128 x (n + 24 x max(n, 1))
    // Cleared by every change of a light (records) and of the aperture colours: the next update repacks, uploads.
    std::uint8_t lightsUploaded = 0;
    std::uint8_t apertureDataUploaded = 0;
    // The hash of the view and projection matrices clustered last (0 at creation).
    std::uint32_t viewKey = 0;
};

// The images a texture is drawn into.
struct TextureTargets
{
    Platform::Gpu::TargetImage renderTarget;              // 2D colour textures
    std::vector<Platform::Gpu::TargetImage> layerTargets; // one per layer of an array, per face of a cube array
    Platform::Gpu::TargetImage depthTarget;               // the depth formats
    // Set for window targets only: the window whose back buffer (as a colour attachment) or depth texture (as the
    // depth attachment) and client size stand for the texture when it is used.
    Core::Windows::GxWindow* window = nullptr;
};

struct Texture
{
    std::shared_ptr<Platform::Gpu::Texture> texture; // null for window targets
    TextureTargets targets;
    std::uint32_t kind = 0;
    TextureFormat format = TextureFormat(0);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t layers = 0;
    std::uint32_t sampleCount = 0;
    ReferenceCount references{1};
};

// What command execution last bound, so that it binds nothing twice. A released resource is forgotten here before
// it goes: the next resource may come back at its address, and a stale entry would skip binding it.
struct ExecutionCache
{
    static constexpr std::size_t VertexBufferSlots = 3;
    static constexpr std::size_t PixelShaderTextureSlots = 14;

    const VertexBuffer* vertexBuffers[VertexBufferSlots] = {};
    std::uint32_t vertexOffsets[VertexBufferSlots] = {};
    std::uint32_t inlineVertexKey = 0; // the inline data stream 0 holds, else 0
    const IndexBuffer* indexBuffer = nullptr;
    const Texture* pixelShaderTextures[PixelShaderTextureSlots] = {};
    const Material* material = nullptr;
    const Platform::Gpu::Sampler* materialSampler = nullptr;
    const VertexProgram* vertexProgram = nullptr;
    const FragmentShader* fragmentShader = nullptr;
    std::uint32_t drawType = 0; // 1 instanced, 2 single
    std::uint32_t topology = 0;
    bool layoutBound = false;
    const Platform::Gpu::InputLayout* inputLayout = nullptr;
    ParameterBlock vertexBlocks[2];
    ParameterBlock fragmentBlocks[2];
    ParameterBlock fragmentGlobal;
    std::uint8_t scissorEnable = 0;
    std::int32_t scissor[4] = {};
    bool rasterizerBound = false;
    Platform::Gpu::RasterizerDescription rasterizer;
    bool blendBound = false;
    std::uint32_t blendKey = 0;
    BlendEntry blend[4];
    bool depthStencilBound = false;
    Platform::Gpu::DepthStencilDescription depthStencil;
    bool depthStencilValid = false;
    std::uint32_t stencilReference = 0;
    // The light-list buffers bound (records, cluster grid, index list, aperture buffers A and B).
    static constexpr std::size_t LightBufferSlots = 5;
    const Platform::Gpu::Buffer* lightBuffers[LightBufferSlots] = {};
    bool viewConstantsBound = false;
    bool instanceTransformsBound = false;
};

} // namespace UI::Gx
