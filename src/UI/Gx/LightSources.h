#pragma once

// The project's lighting fixtures and lighting shapes as GPU light sources. The project renderer owns one
// LightSources; its synchronisation adds a light-source instance for every fixture and shape that has none yet.
// Each lit frame calls CopyLiveState (the live state of every beam and sphere, marking what changed), then
// Update: the categories and their GPU resources, the records that went stale, and the shadow maps and images to
// render, handed to the LightRenders that draw them.
//
// Threads: the rendering thread under the render lock, except that instances are added on it during
// synchronisation and removed on the thread that changes the document, under its write lock (which never
// overlaps a frame). A group's releases never wait for the device.

#include "Core/ReferenceCounted.h"
#include "UI/Gx/LightCategories.h"
#include "UI/Gx/LightInstances.h"
#include "UI/Gx/LightRecords.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Model::Base
{
class LightingFixture;
class LightingShape;
} // namespace Model::Base

namespace UI::Gx
{

class BodyRenderer;
class CommandBuffer;
class ProjectRenderer;
class RenderResources;
class RenderingContext;
struct CameraView;

// Whoever draws the shadow maps, beam intensity images and aperture images into a group's arrays, at the light's
// slot, recording into the command buffer given.
class LightRenders
{
public:
    virtual ~LightRenders() = default;
    virtual void RenderShadowMap(CommandBuffer& commands, LightBeamInstance& beam) = 0;
    virtual void RenderIntensityImage(CommandBuffer& commands, LightBeamInstance& beam) = 0;
    virtual void RenderApertureImages(CommandBuffer& commands, LightBeamInstance& beam) = 0;
    virtual void RenderSphereShadowMap(CommandBuffer& commands, LightSphereInstance& sphere) = 0;
};

class LightSources : public Core::ReferenceCounted
{
public:
    // Lights re-rendered into one command buffer before it is committed and a new one taken.
    static constexpr std::uint32_t MaxRendersPerCommandBuffer = 17;

    LightSources() = default;
    // Deletes the categories (releasing their resources) and the instances.
    ~LightSources() override;
    LightSources(const LightSources&) = delete;
    LightSources& operator=(const LightSources&) = delete;

    // From the project renderer's first synchronisation. The project renderer may be null (its body renderer
    // then gives no shadow casters and its scene-changed flag is not read).
    void Setup(Renderer* renderer, RenderResources* resources, ProjectRenderer* projectRenderer);
    // The bodies whose hash tells a light that its shadow casters changed (the project renderer's by default).
    void SetShadowCasters(const BodyRenderer* value) { bodies = value; }
    // What renders the requested shadow maps and images; without it requests wait.
    void SetRenders(LightRenders* value) { renders = value; }

    void AddLightingFixture(Model::Base::LightingFixture& fixture);
    void AddLightingShape(Model::Base::LightingShape& shape);
    // Removes and deletes the instance (its lights leave their groups).
    void RemoveInstance(LightSourceInstance* instance);

    void CopyLiveState();
    void Update(const RenderingContext& context, const CameraView& cameraView);

    LightCategoryGroup* FindBeamGroup(const LightBeamInstance& beam);
    LightCategoryGroup* FindSphereGroup();
    void RebuildCategories();

    // 128 lights of a category share a group; 1 for still images. A change rebuilds the categories.
    void SetGroupCapacity(std::uint32_t capacity);
    std::uint32_t GetGroupCapacity() const { return groupCapacity; }

    // Whether the fixture is left out of the context's view: hidden, on a layer the view does not show, or
    // patched only to universes the view does not show.
    static bool IsCulled(const Model::Base::Object& node, const RenderingContext& context);

    const std::vector<std::unique_ptr<LightCategory>>& GetCategories() const { return categories; }
    const std::vector<std::unique_ptr<LightSourceInstance>>& GetInstances() const { return instances; }
    // The fixtures the fill lights cluster, and whether they must re-cluster.
    const std::vector<LightSourceInstance*>& GetFillList() const { return fillList; }
    bool IsFillDirty() const { return fillDirty; }
    // The flag, cleared: the fill step re-clusters when it was set.
    bool TakeFillDirty() { return std::exchange(fillDirty, false); }
    void SetFillDirty() { fillDirty = true; }
    bool AreCategoriesValid() const { return categoriesValid; }
    void InvalidateCategories() { categoriesValid = false; }
    void SetSceneChanged() { sceneChanged = true; }
    bool IsSceneChanged() const { return sceneChanged; }
    // The volumetric and glow programs are define variants (clear on feature level 10_1).
    bool useVariants = true;

    // Frame settings last seen by Update.
    std::int32_t GetQualityLevel() const { return qualityLevel; }
    float GetQualityFactor() const { return qualityFactor; }

private:
    void AddToGroup(LightBeamInstance& beam);
    void AddToGroup(LightSphereInstance& sphere);
    LightCategory* AddCategory(const LightCategoryKey& key);
    // The open command buffer, committed and replaced once it holds the most re-renders.
    CommandBuffer* TakeCommandBuffer();

    Renderer* renderer = nullptr;
    RenderResources* resources = nullptr;
    ProjectRenderer* projectRenderer = nullptr;
    LightRenders* renders = nullptr;
    const BodyRenderer* bodies = nullptr;
    std::vector<std::unique_ptr<LightSourceInstance>> instances;
    std::vector<std::unique_ptr<LightCategory>> categories;
    std::vector<LightSourceInstance*> fillList;
    bool fillDirty = true;
    bool categoriesValid = true;
    std::int32_t qualityLevel = 2;
    float qualityFactor = 0.0f;
    float roundedQualityFactor = 0.0f;
    std::uint32_t groupCapacity = 128;
    bool sceneChanged = true;
    CommandBuffer* openCommands = nullptr;
    std::uint32_t rendersInCommands = 0;
};

} // namespace UI::Gx
