#pragma once

#include "Platform/Gpu/Buffer.h"
#include "Platform/Gpu/DeviceContext.h"
#include "Platform/Gpu/Framebuffer.h"
#include "Platform/Gpu/RecordingDeviceContext.h"
#include "Platform/Gpu/Sampler.h"
#include "UI/Gx/D3D11Execution.h"
#include "UI/Gx/D3D11Resources.h"
#include "UI/Gx/LightClusters.h"
#include "UI/Gx/Renderer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core::Windows::Direct3D11
{
class Adapter;
}

namespace UI::Gx
{

class D3D11CommandBuffer;

struct D3D11RendererOptions
{
    // Runs as on a device without the 11.1 context and without the compute option, for tests of those paths:
    // constant-buffer mode 1 without the offset constant buffer, textures with flag 2 also render targets, and the
    // start's information line about the compute option.
    bool baseDevice = false;
    // Records every device call command execution makes (GetRecording), then makes it as without.
    bool recordDeviceCalls = false;
};

// The renderer on the OpenGL 4.5 device (the system's only one; the name is the renderer's own).
//
// Everything command execution needs per draw is made once at set-up: the view and instance constant blocks, the
// parameter pools, the aperture staging buffer, the offset constant buffer (constant-buffer mode 0), the instance
// transform buffer, the scratch memory and the ten samplers, so that a frame allocates no buffers and no samplers.
//
// Command execution walks each committed buffer's commands and makes its device calls through a device context:
// the OpenGL one, or on a null device (Platform::Gpu::Device::CreateNull) one that does nothing, so that the whole
// renderer runs without OpenGL; either can be recorded call by call (Options::recordDeviceCalls).
//
// Locking: creating and reading operations take the device's lock themselves (it nests), so they may be called from
// any thread. Releases never wait for it: a release on a thread that holds another lock (a document's write lock)
// while the lock's holder waits for that lock must not wait in turn. A count drops at once; what reaches 0 goes
// right away when the calling thread holds the device's lock or can take it without waiting, else when the lock's
// next holder takes it.
class D3D11Renderer : public Renderer
{
public:
    using Options = D3D11RendererOptions;

    // The program's renderer: opens the adapter on the running window system (see Adapter::Create) and sets up.
    // Null when there is no OpenGL 4.5 device or set-up fails; nothing of it remains then.
    static std::unique_ptr<D3D11Renderer> Create();
    // The same on an adapter of the caller's, which the renderer takes over (it goes with a failure too).
    static std::unique_ptr<D3D11Renderer> Create(std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter,
                                                 const Options& options = {});
    ~D3D11Renderer() override;

    Core::Windows::Direct3D11::Adapter* GetAdapter() override;
    int GetFeatureLevel() override;
    VertexBuffer* CreateVertexBuffer(const VertexBufferDescription& description, const void* data) override;
    void ReleaseVertexBuffer(VertexBuffer* buffer) override;
    IndexBuffer* CreateIndexBuffer(const IndexBufferDescription& description, const void* data) override;
    void ReleaseIndexBuffer(IndexBuffer* buffer) override;
    ConstantBuffer* CreateConstantBuffer(const ConstantBufferDescription& description, const void* data) override;
    void ReleaseConstantBuffer(ConstantBuffer* buffer) override;
    void ClearEntryOffsets(EntryOffsets& offsets) override;
    // Shaders by name from the embedded library (ShaderSources.h): the variant of the define list is assembled and
    // compiled, with the sampler table its source names. A vertex program needs both its shaders when it names an
    // instanced one. Null, with the log lines, when a shader is missing, damaged or does not compile.
    VertexProgram* CreateVertexProgram(const VertexProgramDescription& description) override;
    void ReleaseVertexProgram(VertexProgram* program) override;
    FragmentShader* CreateFragmentShader(const FragmentShaderDescription& description) override;
    void ReleaseFragmentShader(FragmentShader* shader) override;
    StencilState* CreateStencilState(const StencilStateDescription& description) override;
    void ReleaseStencilState(StencilState* state) override;
    GpuTimer* CreateGpuTimer() override;
    void ReleaseGpuTimer(GpuTimer* timer) override;
    const double* ReadGpuTimer(GpuTimer* timer) override;
    MaterialHandle CreateMaterial(const MaterialDescription& description) override;
    void ReleaseMaterial(MaterialHandle material) override;
    Texture* CreateTexture(const TextureDescription& description, const void* data) override;
    Texture* CreateWindowColorTarget(Core::Windows::GxWindow* window) override;
    Texture* CreateWindowDepthTarget(Core::Windows::GxWindow* window) override;
    void ReleaseTexture(Texture* texture) override;
    bool ReadTexture(Texture* texture, void* destination, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                     std::uint32_t rows) override;
    // Light lists (D3D11LightLists.cpp). A list is made with its records, CPU copies and buffers (null for a kind
    // other than 1 and 2, a capacity past MaximumLightListCapacity, more than 512 aperture entries per light, or a
    // buffer that cannot be made) and released with them; its textures stay with their owner.
    //
    // The setters change one record (an index past the capacity, or a list of the other kind, is ignored) and mark
    // what changed: SetBeamLight and SetSphereLight copy the record (a beam keeps its aperture list index and
    // count), SetLightApertures writes the light's entries (at most 512 per call, never more than m) through the
    // aperture staging buffer into aperture buffer A at its m entries and sets its aperture list, and
    // SetBeamLightApertureData copies the light's aperture list count of colours (16 bytes each) into the CPU
    // colours.
    //
    // UpdateLightClusters (view and projection may be null: the identity, left out of the view key) re-clusters when
    // a light changed or the key of both matrices differs from the one clustered last, then uploads the grid, the
    // used part of the index list and, when a light changed, the packed records of the first 128 active lights;
    // changed aperture colours go into buffer B first. Beam lists are culled by eight row jobs on the worker pool
    // (Core::Concurrency::RunJob with one group counter, then WaitForJobs), which read the frame's light volumes
    // and write only their own row of the clustering workspace; without workers, or on a worker, they run on the
    // caller. Sphere lists are culled on the caller. Nothing is allocated. GetClusteredLightCount is the number of
    // (tile, light) pairs of the last clustering.
    LightList* CreateLightList(const LightListDescription& description) override;
    void ReleaseLightList(LightList* list) override;
    void UpdateLightClusters(LightList* list, const float* view, const float* projection) override;
    std::uint32_t GetClusteredLightCount(LightList* list) override;
    void SetLightApertures(LightList* list, std::uint32_t index, const LightApertures& apertures) override;
    void SetBeamLight(LightList* list, std::uint32_t index, const BeamLight& light) override;
    void SetBeamLightApertureData(LightList* list, std::uint32_t index, const void* data) override;
    void SetSphereLight(LightList* list, std::uint32_t index, const SphereLight& light) override;
    void BeginGpuTimer(GpuTimer* timer) override;
    void EndGpuTimer(GpuTimer* timer) override;
    CommandBuffer* CreateCommandBuffer() override;

    // A vertex program from GLSL sources of its plain and instanced shaders (the instanced one may be null or
    // empty); null when the plain one does not compile (an instanced one that does not is left out).
    VertexProgram* CompileVertexProgram(const char* plainSource, const char* instancedSource);
    // A fragment shader from its GLSL source and sampler table; null when it does not compile.
    FragmentShader* CompileFragmentShader(const char* source, const Platform::Gpu::SamplerTable& samplers = {});

    // Executes every command of the buffer in recording order, then the end-of-buffer steps. Called by its Commit,
    // on the committing thread; takes the device's lock for the whole buffer.
    void ExecuteCommandBuffer(D3D11CommandBuffer& buffer);
    // The device calls execution made, when the options asked for them; else null.
    Platform::Gpu::RecordingDeviceContext* GetRecording() const { return recording; }
    Platform::Gpu::DeviceContext& GetDeviceContext() const { return *context; }
    // State objects and input layouts made so far.
    std::size_t GetStateObjectCount() const
    {
        return rasterizerStates.GetCount() + blendStates.GetCount() + depthStencilStates.GetCount();
    }
    std::size_t GetInputLayoutCount() const { return inputLayouts.GetCount(); }

    // What command execution reads of the set-up.
    Platform::Gpu::Device& GetDevice() const;
    // 0: per-draw constants go into one large buffer, bound with offsets; 1: they go through the parameter pools.
    std::uint32_t GetConstantBufferMode() const { return constantBufferMode; }
    bool HasDeviceContext1() const { return deviceContext1; }

    // A pool of constant or vertex buffers of fixed sizes, each made once.
    struct ParameterPool
    {
        std::string name;
        Platform::Gpu::BufferUsage usage = Platform::Gpu::BufferUsage::Dynamic;
        std::vector<std::uint32_t> sizes;                            // ascending
        std::vector<std::unique_ptr<Platform::Gpu::Buffer>> buffers; // null where creation failed
    };
    const ParameterPool& GetVsParameters(int copy) const { return vsParameters[copy & 1]; }
    const ParameterPool& GetFsParameters(int copy) const { return fsParameters[copy & 1]; }
    const ParameterPool& GetFsGlobalParameters() const { return fsGlobalParameters; }
    const ParameterPool& GetVertexDataBuffers() const { return vertexDataBuffers; }
    const Platform::Gpu::Buffer* GetViewConstants() const { return viewConstants.get(); }
    const Platform::Gpu::Buffer* GetInstanceConstants() const { return instanceConstants.get(); }
    const Platform::Gpu::Buffer* GetApertureStaging() const { return apertureStaging.get(); }
    const Platform::Gpu::Buffer* GetOffsetConstants() const { return offsetConstants.get(); }
    const Platform::Gpu::Buffer* GetInstanceTransforms() const { return instanceTransforms.get(); }
    std::uint8_t* GetScratch() { return scratch.data(); }
    std::size_t GetScratchSize() const { return scratch.size(); }

    // The samplers in set-up order: 0 linear clamp (also the default), 1 linear wrap, 2 point clamp, 3 anisotropic
    // clamp, 4 the mask sampler, 5 linear border 0, 6 anisotropic border 0, 7 to 9 the material samplers (linear,
    // anisotropic, point mip levels). Null where creation failed.
    static constexpr std::size_t SamplerCount = 10;
    const Platform::Gpu::Sampler* GetSampler(std::size_t index) const
    {
        return index < SamplerCount ? samplers[index].get() : nullptr;
    }

    // Command execution's part of the GPU timers: timestamp index of the current timer issued where execution has
    // got to (an index past 7, or no current timer, does nothing), and the end of one use of the current timer when
    // a command buffer marked as timed has run.
    GpuTimer* GetCurrentGpuTimer() const { return currentTimer; }
    void InsertTimestamp(std::int32_t index);
    void EndTimedUse();

    ExecutionCache& GetExecutionCache() { return executionCache; }
    Platform::Gpu::FramebufferCache& GetFramebufferCache() { return framebuffers; }
    // Binds the texture (null: none) to a pixel-shader slot unless it is bound there already. Needs the lock.
    void SetPixelShaderTexture(std::uint32_t slot, Texture* texture);

private:
    // Command execution (D3D11CommandExecution.cpp and D3D11DrawState.cpp).
    void ExecuteCommands(D3D11CommandBuffer& buffer);
    void SetOutput(const OutputDescription& output);
    void ResolveOutput(const OutputDescription& output);
    void SetViewport(const SetViewportCommand& command);
    // A draw list with the lists that continue it, as one list.
    void ExecuteDrawLists(DrawListCommand* const* lists, std::size_t count);
    void BindLightList(const LightList& list);
    void DrawInstancedRuns(DrawItem** items, std::size_t count);
    void DrawWithOffsets(DrawItem** items, std::size_t count, bool sorted);
    void FlushOffsetBatch(std::int32_t entries, std::uint32_t used);
    void DrawWithPools(DrawItem& item);
    // False when the item cannot be drawn: no program for the draw type, no index buffer for an indexed draw,
    // inline data no buffer takes.
    bool ApplyDrawState(DrawItem& item, std::uint32_t drawType);
    void BindVertexStreams(DrawItem& item, bool& changed, bool& drawable);
    void BindInputLayout(const DrawItem& item, std::uint32_t drawType, const ShaderEntry& entry);
    void BindMaterial(const MaterialHandle& material);
    void BindFixedStates(const DrawItem& item);
    // Binds textures[0..count) to the slots from first on, as one call over the slots that change; a texture the
    // current output draws into binds as nothing.
    void BindTextures(std::uint32_t first, std::uint32_t count, Texture* const* textures);
    // Pool parameter blocks; false when a block fits no buffer of its pool.
    bool BindParameterBlock(const ParameterBlock& block, ParameterBlock& cached, const ParameterPool& pool,
                            bool vertexStage, std::uint32_t slot);
    void DrawItemCall(const DrawItem& item);
    // Gives back what the command buffer retained for the item, times over (the items of an instanced run hold
    // the same).
    void ReleaseDrawReferences(DrawItem& item, std::int32_t times = 1);
    void ReleaseVertexBuffer(VertexBuffer* buffer, std::int32_t count);
    void ReleaseIndexBuffer(IndexBuffer* buffer, std::int32_t count);
    void ReleaseMaterial(MaterialHandle material, std::int32_t count);
    void ReleaseTexture(Texture* texture, std::int32_t count);
    // Releases what the list's draws hold without drawing (a device that cannot be made current).
    void ReleaseDrawList(DrawListCommand& list);
    Platform::Gpu::TargetImage ColorImage(const Texture* texture, std::uint32_t layer, std::uint32_t& width,
                                          std::uint32_t& height, std::uint32_t& samples) const;
    Platform::Gpu::TargetImage DepthImage(const Texture* texture, std::uint32_t& width, std::uint32_t& height) const;

    D3D11Renderer(std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter, const Options& options);
    bool Setup();
    void MakePool(ParameterPool& pool, const char* name, Platform::Gpu::BufferUsage usage,
                  std::initializer_list<std::uint32_t> sizes);
    // A creation that OpenGL refused: device failures go to the adapter, refused calls only fail.
    void ReportFailure(Platform::Gpu::ErrorCode code);
    // A buffer of the resource operations; null, the failure reported, when it cannot be made.
    std::unique_ptr<Platform::Gpu::Buffer> MakeBuffer(std::uint32_t size, Platform::Gpu::BufferUsage usage,
                                                      const void* data, const char* debugName);
    // Runs the destruction of something whose count reached 0 with the context current (see the class).
    void WhenCurrent(std::function<void()> work);
    void DestroyTexture(Texture* texture);
    // Light clustering of one update: the frame's light volumes, the row jobs or the sphere culling, the packing.
    void ClusterLights(LightList& list, const float* view, const float* projection);
    // The packed records of the list's first 128 active lights into the light record staging; their bytes.
    std::uint32_t PackLightRecords(const LightList& list);
    void DestroyMaterial(Material* material);

    std::unique_ptr<Core::Windows::Direct3D11::Adapter> adapter;
    bool deviceContext1 = false;
    bool computeOption = false;
    std::int32_t featureLevel = 0;
    std::uint32_t constantBufferMode = 1;
    std::unique_ptr<Platform::Gpu::Buffer> viewConstants;     // 288 bytes
    std::unique_ptr<Platform::Gpu::Buffer> instanceConstants; // 64 bytes
    ParameterPool vsParameters[2];
    ParameterPool fsParameters[2];
    ParameterPool fsGlobalParameters;
    ParameterPool vertexDataBuffers;
    std::unique_ptr<Platform::Gpu::Buffer> apertureStaging; // 8192 bytes
    // Light clustering, made once at set-up: the workspace of the 128 tiles, the frame the row jobs read, the jobs,
    // and the packed records before they are uploaded.
    std::unique_ptr<ClusterWorkspace> clusterWorkspace;
    std::unique_ptr<ClusterFrame> clusterFrame;
    ClusterJob clusterJobs[ClusterRows];
    std::vector<std::uint8_t> lightRecords;                    // 45,056 bytes
    std::unique_ptr<Platform::Gpu::Buffer> offsetConstants;    // 1 MB, mode 0 only
    std::unique_ptr<Platform::Gpu::Buffer> instanceTransforms; // 1 MB
    std::vector<std::uint8_t> scratch;                         // 1 MB
    std::array<std::unique_ptr<Platform::Gpu::Sampler>, SamplerCount> samplers;
    GpuTimer* currentTimer = nullptr;
    ExecutionCache executionCache;
    Platform::Gpu::FramebufferCache framebuffers;
    std::unique_ptr<Platform::Gpu::DeviceContext> context;
    Platform::Gpu::RecordingDeviceContext* recording = nullptr; // the context when recording
    bool recordDeviceCalls = false;
    StateCache<Platform::Gpu::RasterizerDescription> rasterizerStates;
    StateCache<Platform::Gpu::BlendDescription> blendStates;
    StateCache<Platform::Gpu::DepthStencilDescription> depthStencilStates;
    InputLayoutCache inputLayouts;
    OutputState output;
    const LightList* currentLightList = nullptr; // of the draw list being executed
    std::vector<DrawItem*> batch;                // the offset batch's items
    std::vector<DrawItem*> remaining;            // what the instanced runs left, in order
    std::vector<DrawItem*> leftovers;            // a sorted list's draws with parameters of their own
    std::vector<DrawItem*> listItems;            // the items of the lists executed, in drawing order
    std::vector<DrawListCommand*> listRun;       // a list and those continuing it
    struct SortEntry
    {
        std::uint64_t key;
        std::uint32_t stateClass;
        DrawItem* item;
    };
    std::vector<SortEntry> sortEntries;
    std::vector<SortEntry> sortScratch;
};

} // namespace UI::Gx
