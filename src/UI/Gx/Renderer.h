#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Plane.h"
#include "Core/Types/Composite/Vector.h"
#include "Platform/Gpu/Texture.h"
#include "UI/Gx/CommandBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Core::Windows
{
class GxWindow;
namespace Direct3D11
{
class Adapter;
}
} // namespace Core::Windows

namespace UI::Gx
{

struct VertexFormat;
struct DrawItem;

// Resource handles: records only the renderer that made them reads.
struct VertexBuffer;
struct IndexBuffer;
struct ConstantBuffer;
struct VertexProgram;
struct FragmentShader;
struct StencilState;
struct GpuTimer;
struct Material;
struct Texture;
struct LightList;
struct BeamLight;
struct SphereLight;
struct LightApertures;

// Texel formats 1 to 14 (1 Depth32F, 2 Depth32FStencil8, 3 RGBA32F, 4 RG32F, 5 R32F, 6 R32U, 7 RGBA16F, 8 R16F,
// 9 RGBA8, 10 RGBA8 sRGB, 11 BGRA8 sRGB, 12 R11G11B10F, 13 R8, 14 R8U): the device layer's numbers.
using TextureFormat = Platform::Gpu::TextureFormat;
// Bytes per texel for uploads and read-backs; 0 for formats 2, 8 and 12, which are never uploaded or read back.
using Platform::Gpu::GetBytesPerTexel;

inline constexpr std::uint32_t UsageStatic = 0;
inline constexpr std::uint32_t UsageDynamic = 1;

inline constexpr std::uint32_t IndexKind16 = 0;
inline constexpr std::uint32_t IndexKind32 = 1;

struct VertexBufferDescription
{
    std::uint32_t size = 0;
    const VertexFormat* vertexFormat = nullptr;
    std::uint32_t usage = UsageStatic; // UsageStatic or UsageDynamic
    const char* debugName = nullptr;
};

struct IndexBufferDescription
{
    std::uint32_t size = 0;
    std::uint32_t indexKind = IndexKind16;
    std::uint32_t usage = UsageStatic;
    const char* debugName = nullptr;
};

struct ConstantBufferDescription
{
    std::uint32_t size = 0;
    std::uint32_t usage = UsageStatic; // static contents are the initial data, which they need
    const char* debugName = nullptr;
};

struct VertexProgramDescription
{
    const char* name = nullptr;          // the plain vertex shader
    const char* instancedName = nullptr; // the instanced one; null or empty for none
};

struct FragmentShaderDescription
{
    const char* name = nullptr;
    const char* const* defines = nullptr;
    std::uint32_t defineCount = 0;
};

// Stencil operations 1 to 8: Keep, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, Increment,
// Decrement. Comparisons 1 to 8: Never, Always, NotEqual, Equal, Less, LessEqual, Greater, GreaterEqual.
struct StencilFaceDescription
{
    std::uint32_t stencilFailOperation = 1;
    std::uint32_t depthFailOperation = 1;
    std::uint32_t passOperation = 1;
    std::uint32_t comparison = 2;
};

struct StencilStateDescription
{
    StencilFaceDescription front;
    StencilFaceDescription back;
    std::uint32_t readMask = 0xFF;  // 8 bits used
    std::uint32_t writeMask = 0xFF; // 8 bits used
};

struct MaterialDescription
{
    float baseColor[3] = {1.0f, 1.0f, 1.0f};
    float glossiness = 0.0f;
    float metallic = 0.0f;
    float emissivity = 0.0f;
    float transparency = 0.0f;
    float tint = 0.0f;
    float frost = 0.0f;
    Texture* texture = nullptr;    // base colour; may be null
    std::uint32_t samplerMode = 0; // 0 default, 1 point-filtered mip levels
    std::uint8_t generateTextureCoordinates = 0;
    float textureMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // as the shader reads it
};

// A material: its record and the record's reference count.
struct MaterialHandle
{
    Material* material = nullptr;
    std::atomic<std::int32_t>* referenceCount = nullptr;
    explicit operator bool() const { return material != nullptr; }
};

// Texture kinds and flags of a description.
inline constexpr std::uint32_t TextureKind2D = 0;
inline constexpr std::uint32_t TextureKind2DArray = 1;
inline constexpr std::uint32_t TextureKind3D = 2;
inline constexpr std::uint32_t TextureKindCubeArray = 4; // layers count cubes

inline constexpr std::uint32_t TextureShaderReadable = 1;
inline constexpr std::uint32_t TextureUnorderedAccess = 2;
inline constexpr std::uint32_t TextureTarget = 4; // render target, or depth target for the depth formats
inline constexpr std::uint32_t TextureCpuReadable = 8;
inline constexpr std::uint32_t TextureMipMapped = 32; // automatic mip generation and per-layer views

struct TextureDescription
{
    std::uint32_t kind = TextureKind2D;
    std::uint32_t flags = 0;
    TextureFormat format = TextureFormat::Rgba8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 1;     // 3D only
    std::uint32_t mipLevels = 1; // 0: the full chain
    std::uint32_t layers = 1;    // array size; cubes of a cube array
    std::uint32_t sampleCount = 1;
    const char* debugName = nullptr;
};

// A light list: kind 1 (LightListBeams) or 2 (LightListSpheres), its capacity n in lights (at most
// MaximumLightListCapacity; of its active lights the first 128 reach the GPU) and, for beam lists, its aperture
// entries per light m (at most 512: 1, 7, 19, 63 or 512 by aperture-count class). The three texture arrays stay
// with their owner; the list only names them for the draws that use it.
inline constexpr std::uint32_t LightListBeams = 1;
inline constexpr std::uint32_t LightListSpheres = 2;
inline constexpr std::uint32_t MaximumLightListCapacity = 1024;
inline constexpr std::uint32_t MaximumAperturesPerLight = 512;

struct LightListDescription
{
    std::uint32_t kind = 0;                    // 1 beam lights, 2 sphere lights
    std::uint32_t capacity = 0;                // lights; at most 128 reach the GPU
    std::uint32_t apertureEntriesPerLight = 0; // beam lists
    Texture* intensityArray = nullptr;
    Texture* beamImageArray = nullptr;
    Texture* shadowMapArray = nullptr;
};

// One beam light of a beam list, as SetBeamLight takes it (the fields in this order). Matrices are stored as the
// renderer's matrices are (Core::Types::Composite::Matrix4f): translation in elements 12 to 14. Light clustering
// reads the position, the view-projection (its volume) and the active byte; the other fields are packed into the
// light's LightSource record for the shaders. A light whose position, direction, cone height or view-projection is
// not finite, or whose view-projection cannot be inverted, is in no cluster.
struct BeamLight
{
    std::uint8_t active = 0; // 0: left out of the packed records and the clusters
    Core::Types::Composite::Vector3f color;
    float intensity = 0.0f;
    Core::Types::Composite::Vector3f position; // the apex
    Core::Types::Composite::Vector3f apertureCenter;
    Core::Types::Composite::Vector3f direction;      // unit vector from the aperture centre along the beam
    float fieldAngle = 0.0f;                         // radians
    Core::Types::Composite::Matrix4f viewProjection; // the beam's projection from its apex: its light volume
    Core::Types::Composite::Matrix4f imageTextureMatrix;
    Core::Types::Composite::Matrix4f shadowTextureMatrix;
    std::uint8_t useMaskMap = 0;
    std::uint32_t beamImageIndex = 0;
    std::uint32_t intensityIndex = 0;    // 0xFFFFFFFF for none
    std::uint32_t apertureDataStart = 0; // in lights: the light's aperture entries start at this times m
    std::uint32_t apertureCount = 0;     // at most m reach the shaders
    float apertureModelSize = 0.0f;
    std::uint32_t apertureRound = 0; // non-zero: round apertures
    std::uint8_t canUseSingleIntensity = 0;
    Core::Types::Composite::Vector3f averageColor; // kept, never sent to the GPU
    std::uint8_t isConeShape = 0;
    float coneHeight = 0.0f;
    Core::Types::Composite::Plane frustumPlanes[6];
    std::uint32_t volumetricSampleCount = 0;
    std::uint32_t volumetricImageLod = 0;
    // Set by SetLightApertures, kept by SetBeamLight: where the light's aperture entries lie (in lights) and how
    // many there are.
    std::uint32_t apertureListIndex = 0;
    std::uint32_t apertureListCount = 0;
};

// One sphere light of a sphere list, as SetSphereLight takes it (the fields in this order). Light clustering reads
// the position and the max distance (the radius it is culled with) and the active byte. A sphere whose position or
// max distance is not finite is in no cluster.
struct SphereLight
{
    std::uint8_t active = 0;
    float color[4] = {};                              // red, green, blue, alpha
    Core::Types::Composite::Matrix4f volumeTransform; // kept, never sent to the GPU
    Core::Types::Composite::Matrix4f shapeTransform;  // kept, never sent to the GPU
    float position[4] = {};                           // x, y, z and the light radius, copied whole
    float shadowPosition[4] = {};                     // the same; its w is the shaders' LightRadius
    float maxDistance = 0.0f;
    float cutoffFadeStart = 0.0f;
    float cutoffFadeRange = 0.0f;
    std::uint32_t imageIndex = 0;
};

// The apertures of one beam light (SetLightApertures): count entries, each made of the raw bytes of a centre and
// a size (two 8-byte pairs, normalised to the light's largest aperture extent), which the shaders read as one
// 16-byte entry {centre x, centre y, size x, size y}.
struct LightApertures
{
    std::uint32_t count = 0;
    const Core::Types::Composite::Vector2f* centres = nullptr; // the first array
    const Core::Types::Composite::Vector2f* sizes = nullptr;   // the second array
};

// Up to 16 entries of three words, then the entry count (operation 9).
struct EntryOffsets
{
    std::uint32_t entries[16][3] = {};
    std::uint32_t count = 0;
};

// The rendering device every drawing part talks to. It makes and releases GPU resources, answers a few device
// queries and hands out command buffers into which all drawing is recorded. Creating operations never throw: null
// is failure. Every handle is released once, by its creator, through the matching operation; buffers, textures,
// materials and timers are reference counted, so a command buffer that recorded a use keeps them until it has run.
// The renderer takes no lock of its own: its users serialise their calls under the device's lock, except that a
// release may come from any thread at any time (it never waits for the lock; what it frees goes when the lock's
// next holder comes).
class Renderer : public Core::Destructable
{
public:
    // Frees the draw-item and vertex-data blocks of the free lists; the implementation deletes the command buffers
    // of its free list first (DeleteFreeCommandBuffers).
    ~Renderer() override; // 0

    virtual Core::Windows::Direct3D11::Adapter* GetAdapter() = 0; // 1
    virtual int GetFeatureLevel() = 0;                            // 2: 11_0, 1: 10_1
    virtual VertexBuffer* CreateVertexBuffer(const VertexBufferDescription& description, const void* data) = 0; // 3
    virtual void ReleaseVertexBuffer(VertexBuffer* buffer) = 0;                                                 // 4
    virtual IndexBuffer* CreateIndexBuffer(const IndexBufferDescription& description, const void* data) = 0;    // 5
    virtual void ReleaseIndexBuffer(IndexBuffer* buffer) = 0;                                                   // 6
    virtual ConstantBuffer* CreateConstantBuffer(const ConstantBufferDescription& description,
                                                 const void* data) = 0;                             // 7
    virtual void ReleaseConstantBuffer(ConstantBuffer* buffer) = 0;                                 // 8
    virtual void ClearEntryOffsets(EntryOffsets& offsets) = 0;                                      // 9
    virtual VertexProgram* CreateVertexProgram(const VertexProgramDescription& description) = 0;    // 10
    virtual void ReleaseVertexProgram(VertexProgram* program) = 0;                                  // 11
    virtual FragmentShader* CreateFragmentShader(const FragmentShaderDescription& description) = 0; // 12
    virtual void ReleaseFragmentShader(FragmentShader* shader) = 0;                                 // 13
    virtual StencilState* CreateStencilState(const StencilStateDescription& description) = 0;       // 14
    virtual void ReleaseStencilState(StencilState* state) = 0;                                      // 15
    virtual GpuTimer* CreateGpuTimer() = 0;                                                         // 16
    virtual void ReleaseGpuTimer(GpuTimer* timer) = 0;                                              // 17
    // Its 17 results (CPU seconds of the interval; per timestamp 0 to 7 the seconds since the first issued one;
    // per timestamp the seconds since the previous issued one; NaN for those not issued), or null.
    virtual const double* ReadGpuTimer(GpuTimer* timer) = 0;                                     // 18
    virtual MaterialHandle CreateMaterial(const MaterialDescription& description) = 0;           // 19
    virtual void ReleaseMaterial(MaterialHandle material) = 0;                                   // 20
    virtual Texture* CreateTexture(const TextureDescription& description, const void* data) = 0; // 21
    virtual Texture* CreateWindowColorTarget(Core::Windows::GxWindow* window) = 0;               // 22
    virtual Texture* CreateWindowDepthTarget(Core::Windows::GxWindow* window) = 0;               // 23
    virtual void ReleaseTexture(Texture* texture) = 0;                                           // 24
    virtual bool ReadTexture(Texture* texture, void* destination, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                             std::uint32_t rows) = 0;                                                          // 25
    virtual LightList* CreateLightList(const LightListDescription& description) = 0;                           // 26
    virtual void ReleaseLightList(LightList* list) = 0;                                                        // 27
    virtual void UpdateLightClusters(LightList* list, const float* view, const float* projection) = 0;         // 28
    virtual std::uint32_t GetClusteredLightCount(LightList* list) = 0;                                         // 29
    virtual void SetLightApertures(LightList* list, std::uint32_t index, const LightApertures& apertures) = 0; // 30
    virtual void SetBeamLight(LightList* list, std::uint32_t index, const BeamLight& light) = 0;               // 31
    virtual void SetBeamLightApertureData(LightList* list, std::uint32_t index, const void* data) = 0;         // 32
    virtual void SetSphereLight(LightList* list, std::uint32_t index, const SphereLight& light) = 0;           // 33
    virtual void BeginGpuTimer(GpuTimer* timer);                                                               // 34
    virtual void EndGpuTimer(GpuTimer* timer);                                                                 // 35
    virtual bool Reserved36();                                                                                 // 36
    virtual void Reserved37();                                                                                 // 37
    virtual void Reserved38();                                                                                 // 38
    virtual CommandBuffer* CreateCommandBuffer() = 0;                                                          // 39

    // The buffer committed last (the pool is last in, first out), or a new one when the pool is empty; Reset. The
    // caller owns it until it commits it.
    CommandBuffer* AcquireCommandBuffer();

    // The free lists of the command buffers and their blocks. They have no lock of their own: the render lock
    // guards them.
    void ReturnCommandBuffer(CommandBuffer* buffer);
    // The block given back last, or a new one (512 items).
    DrawItem* TakeDrawItemBlock();
    // Kept for reuse while fewer than the limit (MaxFreeDrawItemBlocks) wait, else freed.
    void ReturnDrawItemBlock(DrawItem* block);
    // The block given back last, or a new zero-filled one; used count 0.
    VertexDataBlock TakeVertexDataBlock();
    // Kept for reuse with used count 0 (the contents stay).
    void ReturnVertexDataBlock(VertexDataBlock block);
    static constexpr std::size_t MaxFreeDrawItemBlocks = 4096;
    std::size_t GetFreeDrawItemBlockLimit() const { return freeDrawItemBlockLimit; }
    // A lower limit, for tests that fill the list (a block holds 512 items, some 250 KB).
    void SetFreeDrawItemBlockLimit(std::size_t limit) { freeDrawItemBlockLimit = limit; }
    std::size_t GetFreeCommandBufferCount() const { return freeCommandBuffers.size(); }
    std::size_t GetFreeDrawItemBlockCount() const { return freeDrawItemBlocks.size(); }
    std::size_t GetFreeVertexDataBlockCount() const { return freeVertexDataBlocks.size(); }

    // 1 selects anisotropic filtering for materials of sampler mode 0; set by each view before its frame.
    std::uint32_t materialFilterMode = 0;

protected:
    // Deletes the command buffers waiting in the free list.
    void DeleteFreeCommandBuffers();

private:
    std::size_t freeDrawItemBlockLimit = MaxFreeDrawItemBlocks;
    std::vector<DrawItem*> freeDrawItemBlocks;
    std::vector<CommandBuffer*> freeCommandBuffers;
    std::vector<VertexDataBlock> freeVertexDataBlocks;
};

} // namespace UI::Gx
