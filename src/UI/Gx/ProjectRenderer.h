#pragma once

#include "Core/Types/Ref.h"
#include "Model/Base/Document/DocumentNode.h"
#include "UI/Gx/BillboardRenderer.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/LightSources.h"
#include "UI/Gx/MaterialCache.h"
#include "UI/Gx/TextureCache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Model::Base
{
class FilterSet;
class Project;
class ReflectionPlane;
} // namespace Model::Base

namespace UI::Support
{
class PrimitiveBuffer;
}

namespace UI::Gx
{

class PrimitiveRenderer;
class RenderCommandEncoder;
class RenderResources;
class RenderingContext;
class Renderer;
struct RenderingConfiguration;

// The renderer's mirror of one open project, attached to the project node (kind 3), so that all views of the
// project share it: the per-project renderers, the shared texture and material caches, the reflection planes,
// the viewport renderers that draw it and the layer set that governs lighting.
//
// Synchronize builds the GPU side once and then, whenever nodes were attached or detached, walks the project
// and gives each drawable node its instances (extensions of the node, which leave with it). DrawScene records a
// pass; DrawGrid the ground grid of orthographic views.
//
// Threads: Synchronize and the drawing run on the rendering thread under the document's read lock and the
// render lock. Notifications arrive on the thread that changes the document under its write lock, and from the
// mechanical thread (0x4F002, under a read lock) while a frame may run: the flags they set are atomics. The
// viewport list has its own lock, since views come and go outside frames while a frame counts them.
class ProjectRenderer : public Model::Base::DocumentNodeExtension
{
public:
    // What the project renderer knows of a viewport renderer that draws the project.
    struct Viewport
    {
        std::atomic<bool> active{false};
    };

    // A reflection plane of the project (kind 9), listed for the viewport renderer's reflection views.
    class ReflectionPlaneInstance : public Model::Base::DocumentNodeExtension
    {
    public:
        ReflectionPlaneInstance(ProjectRenderer& owner, Model::Base::ReflectionPlane& plane);
        ~ReflectionPlaneInstance() override;
        void OnNodeDetached(Model::Base::DocumentNode* node) override;
        void OnNodeNotified(Model::Base::DocumentNode*, const Model::Base::Change&) override {}
        void OnChildNotified(Model::Base::DocumentNode*, const Model::Base::Change&) override {}

        Model::Base::ReflectionPlane* plane;
        ProjectRenderer& owner;
    };

    class SynchronizationVisitor;

    // What a pass of DrawScene records, by bits.
    static constexpr std::uint32_t StepBodies = 1;
    static constexpr std::uint32_t StepPlotSymbols = 2;
    static constexpr std::uint32_t StepAnnotations = 4;
    static constexpr std::uint32_t StepApertureGlow = 8;
    static std::uint32_t GetPassSteps(std::int32_t passId);

    // No GPU resource yet; synchronisation is needed.
    explicit ProjectRenderer(Model::Base::Project& project);
    ~ProjectRenderer() override;
    ProjectRenderer(const ProjectRenderer&) = delete;
    ProjectRenderer& operator=(const ProjectRenderer&) = delete;

    // The project's renderer, made, attached and given its lighting filter set when it has none yet.
    static ProjectRenderer* Obtain(Model::Base::Project& project);

    // Deletes the project renderer.
    void OnNodeDetached(Model::Base::DocumentNode* node) override;
    void OnNodeNotified(Model::Base::DocumentNode*, const Model::Base::Change&) override {}
    void OnChildNotified(Model::Base::DocumentNode* child, const Model::Base::Change& change) override;

    void Synchronize(Renderer* renderer, RenderResources* resources);
    void DrawScene(RenderCommandEncoder& encoder, const RenderingContext& context);
    void DrawGrid(RenderCommandEncoder& encoder, const RenderingContext& context);
    // The grid's lines into a wide-line buffer; false (nothing added) when the context shows no grid.
    static bool BuildGrid(UI::Support::PrimitiveBuffer& buffer, const RenderingContext& context,
                          const RenderingConfiguration& configuration);

    // The first Live view, or Custom view with solid faces in live space, that has a layer set governs lighting.
    void UpdateLightingFilterSet();
    void RegisterViewport(Viewport* viewport);
    void UnregisterViewport(Viewport* viewport);
    std::uint32_t CountActiveViewportRenderers() const;

    // The light sources' scene-changed flag: something that lighting or shadows depend on changed. The light
    // sources take it (reading clears it).
    bool TakeSceneChanged() { return sceneChanged.exchange(false, std::memory_order_acq_rel); }
    bool IsSynchronizationNeeded() const { return needsSynchronization.load(std::memory_order_acquire); }

    LightSources& GetLightSources() { return *lightSources; }
    BillboardRenderer& GetBillboardRenderer() { return *billboardRenderer; }
    BodyRenderer& GetBodyRenderer() { return *bodyRenderer; }
    const std::vector<std::unique_ptr<ReflectionPlaneInstance>>& GetReflectionPlanes() const
    {
        return reflectionPlanes;
    }
    const Model::Base::FilterSet* GetLightingFilterSet() const { return lightingFilterSet; }
    TextureCache& GetTextureCache() { return textureCache; }
    MaterialCache& GetMaterialCache() { return materialCache; }
    Model::Base::Project& GetProject() { return project; }
    bool IsGpuSideCreated() const { return gpuSideCreated; }

private:
    void RemoveReflectionPlane(ReflectionPlaneInstance* instance);

    Core::Types::Ref<LightSources> lightSources;
    Core::Types::Ref<BillboardRenderer> billboardRenderer;
    std::unique_ptr<BodyRenderer> bodyRenderer;
    Model::Base::Project& project;
    bool gpuSideCreated = false;
    Renderer* renderer = nullptr;
    std::atomic<bool> needsSynchronization{true};
    std::atomic<bool> sceneChanged{false};
    std::vector<Viewport*> viewports;
    mutable std::mutex viewportLock;
    const Model::Base::FilterSet* lightingFilterSet = nullptr;
    std::vector<std::unique_ptr<ReflectionPlaneInstance>> reflectionPlanes;
    Core::Types::Ref<UI::Support::PrimitiveBuffer> gridBuffer;
    Core::Types::Ref<PrimitiveRenderer> gridRenderer;
    TextureCache textureCache;
    MaterialCache materialCache;
};

} // namespace UI::Gx
