#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "UI/Gx/ProjectRenderer.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Model::Base
{
class DocumentNode;
class Project;
} // namespace Model::Base

namespace UI::Support
{
class ObjectSet;
class PrimitiveBuffer;
} // namespace UI::Support

namespace UI::Gx
{

struct CameraView;
class PrimitiveRenderer;
class RenderCommandEncoder;
class RenderResources;
class RenderingContext;

// The frames of one simulator view: its render targets, its frame timing and GPU timers, its haze clock. Made by
// the view's window once its drawing surface exists; every viewport renderer of a project shares the project's
// ProjectRenderer, with which it registers (and which must outlive it: a view goes before its project).
//
// Render is the frame entry: it synchronises the project renderer, copies the live state of a live view, updates
// the body instances, makes the targets the frame needs and draws the view through the simple path (wireframe,
// plot, screen-space custom and wireframe live views) into the caller's output, then commits.
//
// Render targets come in four groups (ViewportTargets.cpp): the fixed group lives as long as the renderer; the
// native group follows the view's scaled size and its multisampling choice; the live group follows the live
// target size, the reflection planes and the quality level; the transparency group follows the frame's
// transparent bodies, the full-resolution flag and the quality. A texture that cannot be made stays null, and
// the passes that name it bind nothing.
//
// Threads: used on the view's rendering thread, always under the render lock of the shared resources; a frame
// then takes the project's read lock and, for the live-state copy only, the real-time manager's mechanical lock.
class ViewportRenderer : public Core::Destructable
{
public:
    using Overlay = std::function<void(RenderCommandEncoder*)>;

    // A timing record: the CPU seconds of the timed interval, per timestamp 0 to 7 the seconds from the first
    // issued one, per timestamp the seconds from the previous issued one; NaN for the ones not issued.
    struct TimingRecord
    {
        double values[17] = {};
    };

    // The named textures of the four groups.
    struct Targets
    {
        // Fixed.
        Texture* idBufferCpu = nullptr;
        Texture* activeIds = nullptr;
        Texture* activeIdsCpu = nullptr;
        std::uint32_t activeIdsWidth = 0;
        Texture* luminanceAdaptation[2] = {};
        bool luminanceAdaptationInitialised = false;
        // Native.
        Texture* nativeDepth = nullptr;
        Texture* depthResolve = nullptr;
        Texture* depthPixelCpu = nullptr;
        Texture* idBuffer = nullptr;
        Texture* msaaDepth = nullptr;
        Texture* msaaColor = nullptr;
        std::int32_t nativeSize[2] = {};
        bool multisampled = false;
        // Live.
        Texture* gBuffer0 = nullptr;
        Texture* gBuffer1 = nullptr;
        Texture* mainLiveOutput = nullptr;
        Texture* reflections = nullptr;
        Texture* liveDepth = nullptr;
        Texture* blurredOpaque = nullptr;
        Texture* halfDepth = nullptr;
        Texture* halfColor = nullptr;
        Texture* halfColor2 = nullptr;
        Texture* quarterDepth = nullptr;
        Texture* liveDepthRead = nullptr;    // the live depth itself without separate copies
        Texture* halfDepthRead = nullptr;    // likewise the half depth
        Texture* quarterDepthRead = nullptr; // likewise the quarter depth
        Texture* quarterColor = nullptr;
        Texture* quarterColor2 = nullptr;
        Texture* bloom4 = nullptr;
        Texture* bloom4Processing = nullptr;
        Texture* bloom8 = nullptr;
        Texture* bloom8Processing = nullptr;
        Texture* fxaa = nullptr;
        Texture* fxaaOutput = nullptr;
        Texture* ssao = nullptr;
        Texture* ssaoProcessing = nullptr;
        Texture* halfNormals = nullptr;
        Texture* luminance[4] = {};
        bool separateDepthCopies = false;
        bool ssaoTargetsPresent = false;
        bool ssaoActive = false;
        std::int32_t bloomSize4[2] = {};
        std::int32_t bloomSize8[2] = {};
        // Transparency.
        Texture* volumetricFullResolution = nullptr;
        Texture* transparentDepth1 = nullptr;
        Texture* transparentDepth2 = nullptr;
        Texture* transparentDepth4 = nullptr;
        std::int32_t transparencyQuality = -1;
        bool transparency = false;
        bool fullResolution = false;
    };

    // What a pick finds (ViewportPicking.cpp): the nodes the pick pass drew, in id order (id k is entry k - 1), the
    // indices of the entries hit, and the caller's object set, which receives every node hit once. A pick empties
    // all three before it draws.
    struct PickResult
    {
        explicit PickResult(UI::Support::ObjectSet& objects) : objects(objects) {}
        void Clear();

        std::vector<const Model::Base::DocumentNode*> nodes;
        std::vector<std::uint32_t> hits;
        UI::Support::ObjectSet& objects;
    };
    static constexpr std::uint32_t MaxPickHits = 65536;

    // Copies what the render instances read of the live state: each object's motion transformation into its
    // live copy (stored and notified only when it differs).
    class ModelLiveStateSynchronizationVisitor : public Model::Base::ProjectVisitor
    {
    public:
        ModelLiveStateSynchronizationVisitor() : ProjectVisitor(FilterAll, ScopeObjects) {}
        void VisitObject(Model::Base::Object* object) override;
        void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;
        // The lighting fixtures met, prepared for drawing once the walk has given the mechanical lock back:
        // their preparation takes the media brokers' locks first and then the mechanical lock itself.
        std::vector<Model::Base::LightingFixture*> fixtures;
    };

    // A new viewport renderer registered with the project's project renderer (made and attached first when the
    // project has none).
    static ViewportRenderer* Create(Model::Base::Project& project, Renderer* renderer, RenderResources* resources);
    ViewportRenderer(Model::Base::Project* project, Renderer* renderer, RenderResources* resources,
                     ProjectRenderer* projectRenderer);
    // Unregisters, then releases the stencil states, the timers and every target.
    ~ViewportRenderer() override;
    ViewportRenderer(const ViewportRenderer&) = delete;
    ViewportRenderer& operator=(const ViewportRenderer&) = delete;

    // One frame into output, under the render lock the caller holds. The overlay is called once with an encoder
    // on the finished frame (identity matrices) for the caller's widgets, and destroyed before Render returns.
    void Render(Texture* output, RenderingContext& context, const CameraView& cameraView, std::int32_t qualityLevel,
                Overlay overlay);
    // The simple path: no lighting, no post-processing, no timing; records and does not commit.
    void RenderSimpleFrame(CommandBuffer* commandBuffer, Texture* output, RenderingContext& context,
                           const CameraView& cameraView, Overlay overlay);
    // Grey bars outside the camera's aspect ratio, when it constrains one.
    void DrawCameraFrameMask(RenderCommandEncoder& encoder, const RenderingContext& context,
                             const CameraView& cameraView);
    static void DrawScreenRectangle(RenderCommandEncoder& encoder, RenderResources& resources, float x, float y,
                                    float width, float height);

    // Picking and depth read-back (ViewportPicking.cpp), under the render lock the caller holds. RenderIdBuffer
    // draws the context's pass (2, 3 or 4) into "ID Buffer" and "Native Depth Buffer" and commits it. PickAt finds
    // the node nearest the point within a 5 x 5 window around it; PickInRectangle the nodes inside the rectangle
    // (x0, y0, x1, y1): wholly inside when x0 < x1, touching it otherwise. Points are device pixels of the view; a
    // point outside the view, a coordinate that is not a number, or a view below 5 pixels both ways picks nothing.
    // The pick flag lets the pick take nodes on selection-locked layers.
    void RenderIdBuffer(RenderingContext& context, const CameraView& cameraView);
    void PickAt(RenderingContext& context, const CameraView& cameraView, const float point[2], std::uint8_t pickFlag,
                PickResult& result);
    void PickInRectangle(RenderingContext& context, const CameraView& cameraView, const float corners[4],
                         std::uint8_t pickFlag, PickResult& result);
    // The world point of the bodies or focus planes under the pixel (window pixels, scaled by the context's pixel
    // scale); false over the background, outside the view or when the read fails.
    bool ReadDepthAt(RenderingContext& context, const CameraView& cameraView, const std::int32_t pixel[2],
                     float point[3]);
    // The culling frustum of the matrix (a projection times a view) into the context.
    static void SetCullingFrustum(RenderingContext& context, const Core::Types::Composite::Matrix4f& matrix);
    // The pick matrix of PickInRectangle for the normalised rectangle in a device viewport (x, y, width, height).
    static Core::Types::Composite::Matrix4f ComputePickMatrix(float xmin, float ymin, float xmax, float ymax,
                                                              const std::int32_t viewport[4]);

    // The targets (ViewportTargets.cpp).
    void CreateFixedTargets();
    // Rebuilds the native group (dropping the live and transparency groups) when the scaled viewport or the
    // multisampling choice changed.
    void EnsureNativeTargets(const RenderingContext& context);
    void CreateNativeTargets(bool multisample);
    void ReleaseNativeTargets();
    // For the live size, reflection flags and quality stored before (the live check stores them; so does
    // StoreLiveTargetSize, for a size no viewport gives).
    void CreateLiveTargets(TextureFormat colorFormat);
    void StoreLiveTargetSize(std::int32_t width, std::int32_t height)
    {
        liveSize[0] = width;
        liveSize[1] = height;
    }
    void ReleaseLiveTargets();
    void EnsureTransparencyTargets(bool transparency, bool fullResolution, std::int32_t quality);
    void ReleaseTransparencyTargets();
    // The live check of a frame: the live size of the context's viewport at the level, the reflection flags, and
    // the live group rebuilt when any of them (or the level) differs from what it was made for.
    void EnsureLiveTargets(const RenderingContext& context, std::int32_t qualityLevel);

    // Multisampling: output mode not 2 and a pixel scale below 1.95.
    static bool WantsMultisampling(const RenderingContext& context);
    // The level's minimum live height (1080, 720, 540, 240; 720 for the others).
    static std::int32_t MinimumLiveHeight(std::int32_t qualityLevel);
    // The live target size of a viewport: at most 2160 high, at least the level's minimum, multiples of 8.
    static void ComputeLiveTargetSize(std::int32_t width, std::int32_t height, std::int32_t qualityLevel,
                                      std::int32_t size[2]);

    // The final colour target: "MSAA Color" when the native group is multisampled, else the output.
    Texture* GetFinalColorTarget(Texture* output) const;
    Texture* GetFinalDepthTarget() const;

    const Targets& GetTargets() const { return targets; }
    const std::int32_t* GetLiveTargetSize() const { return liveSize; }
    std::int32_t GetLiveQualityLevel() const { return liveQualityLevel; }
    bool AreReflectionsPresent() const { return reflectionsPresent; }
    float GetHazeClock() const { return hazeClock; }
    void SetHazeClock(float value) { hazeClock = value; }
    float GetSimulationDelta() const { return simulationDelta; }
    float GetQualityFactor() const { return qualityFactor; }
    const TimingRecord* GetTimingHistory() const { return timingHistory; }
    std::int32_t GetHistoryIndex() const { return historyIndex; }
    std::int32_t GetFrameNumber() const { return frameNumber; }
    std::int32_t GetTimerIndex() const { return timerIndex; }
    std::int32_t GetStallCountdown() const { return stallCountdown; }
    const std::int32_t* GetFrameCounts() const { return frameCounts; }
    ProjectRenderer* GetProjectRenderer() const { return projectRenderer; }
    GpuTimer* GetGpuTimer(std::int32_t index) const { return index >= 0 && index < 3 ? timers[index] : nullptr; }
    // Set by the owning window before each frame: whether its view is a Live one.
    void SetLiveView(bool live) { viewport.active.store(live, std::memory_order_release); }
    bool IsLiveView() const { return viewport.active.load(std::memory_order_acquire); }

private:
    void ReleaseFixedTargets();
    Texture* MakeTarget(const char* name, TextureFormat format, std::int32_t width, std::int32_t height,
                        std::uint32_t flags, std::uint32_t samples = 1);
    void Release(Texture*& texture);
    void InsertTimestamp(CommandBuffer* commandBuffer, std::int32_t index);
    void FinishGpuTiming();
    void CountFrame();
    // The id pass culled to the pixel rectangle (x0, y0, x1, y1) when one is given.
    void RenderIdBuffer(RenderingContext& context, const CameraView& cameraView, const float* cullingRectangle);
    // Under the read lock: the project renderer synchronised, the body instances updated, the camera set and the
    // native targets checked.
    void PrepareIdPass(RenderingContext& context, const CameraView& cameraView);
    // The id pass into a command buffer, with the marks texture attached and the rectangle given to the
    // multi-selection program when there is one.
    void RecordIdPass(CommandBuffer* commandBuffer, RenderingContext& context, Texture* activeIds,
                      const float rectangle[4]);

    Model::Base::Project* project;
    Renderer* renderer;
    RenderResources* resources;
    ProjectRenderer* projectRenderer;
    ProjectRenderer::Viewport viewport;
    Core::Types::Ref<UI::Support::PrimitiveBuffer> primitiveBuffer;
    Core::Types::Ref<PrimitiveRenderer> primitiveRenderer;
    Targets targets;
    std::int32_t liveQualityLevel = -1;
    bool reflectionsPresent = false;
    bool reflectionCopy = false;
    bool liveSizeIsViewport = false;
    std::int32_t liveSize[2] = {};
    std::int32_t timerIndex = 0;
    std::int32_t frameNumber = 0;
    bool reflectionCopySwitch = false;
    StencilState* writeReferenceStencil = nullptr;
    StencilState* equalReferenceStencil = nullptr;
    std::int32_t frameCounts[5] = {};
    std::uint32_t windowNumber = 0;
    float hazeClock = 0.0f;
    float simulationDelta = 1.0f / 60.0f;
    std::uint32_t clockReading = 0;
    float frameInterval = 0.0f;
    std::uint32_t frameTime = 0;
    float qualityFactor = 0.25f;
    float qualityCeiling = 0.25f;
    GpuTimer* timers[3] = {};
    TimingRecord timingHistory[8];
    std::int32_t historyIndex = 0;
    std::int32_t holdOff = 8;
    std::int32_t stallCountSeen = 0;
    std::int32_t stallCountdown = 0;
    // The marks of the last rectangle pick, 256 x 512 bytes.
    std::vector<std::uint8_t> activeIdMarks;
};

} // namespace UI::Gx
