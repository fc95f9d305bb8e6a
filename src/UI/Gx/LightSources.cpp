/*
 * Holds the light instances of fixtures and shapes, sorts their lights into categories and groups
 * of limited size, and brings records, shadow maps and light images up to date in Update. The
 * instances own the lights, while the groups and the fill list only point to them, so those
 * pointers have to go before the lights do. Adding or removing a light marks its group as invalid,
 * and a new capacity or shadow map size marks the whole sorting. Update repairs the sorting first,
 * then the group resources, then the records, and draws last, because each step builds on the one
 * before.
 */
#include "UI/Gx/LightSources.h"

#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Settings/Universe.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/ProjectRenderer.h"
#include "UI/Gx/RenderingContext.h"

#include <algorithm>

namespace UI::Gx
{

namespace
{

// Takes the pointer out of the list without deleting the object; an item that is not in the list
// changes nothing.
template <typename T> void Erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// An index of -1, as for an entry that was not found, or one past the end of the table counts as
// not shown.
bool TableShows(const Core::Types::Collections::ValBuffer<bool>& table, std::ptrdiff_t index)
{
    return index >= 0 && std::size_t(index) < table.Count() && table.Data()[index];
}

} // namespace

LightSources::~LightSources()
{
    if (openCommands)
        openCommands->Commit();
    // The groups and the fill list hold plain pointers into the instances, so they are emptied
    // before the lights are destroyed.
    categories.clear();
    fillList.clear();
    instances.clear();
}

void LightSources::Setup(Renderer* value, RenderResources* shared, ProjectRenderer* owner)
{
    renderer = value;
    resources = shared;
    projectRenderer = owner;
    // Without an owner there are no bodies to hash, and the lights' caster hashes then stay at one
    // fixed value.
    bodies = owner ? &owner->GetBodyRenderer() : nullptr;
}

void LightSources::AddLightingFixture(Model::Base::LightingFixture& fixture)
{
    auto instance = std::make_unique<LightSourceInstance>(*this, fixture);
    fixture.AddExtension(instance.get());
    for (Model::Base::LightBeam* beam : fixture.GetBeams())
    {
        // A beam without apertures gets no light at all, so the instance's beams need not match
        // the fixture's by index.
        if (!beam || beam->GetApertures().Count() == 0)
            continue;
        auto light = std::make_unique<LightBeamInstance>(*beam, &fixture);
        // The group keeps the light's address. Moving the unique_ptr into the instance afterwards
        // does not change it.
        AddToGroup(*light);
        instance->beams.push_back(std::move(light));
    }
    fillList.push_back(instance.get());
    fillDirty = true;
    instances.push_back(std::move(instance));
}

void LightSources::AddLightingShape(Model::Base::LightingShape& shape)
{
    auto instance = std::make_unique<LightSourceInstance>(*this, shape);
    shape.AddExtension(instance.get());
    if (Model::Base::LightSphere* sphere = shape.GetLightSphere().Get())
    {
        auto light = std::make_unique<LightSphereInstance>(sphere, &shape);
        AddToGroup(*light);
        instance->spheres.push_back(std::move(light));
    }
    // Shapes do not join the fill list, so the dirty flag stays as it is here. A shape without a
    // sphere still gets its instance, just with no lights.
    instances.push_back(std::move(instance));
}

void LightSources::AddToGroup(LightBeamInstance& beam)
{
    LightCategoryGroup* group = FindBeamGroup(beam);
    beam.group = group;
    group->beams.push_back(&beam);
    group->valid = false;
}

void LightSources::AddToGroup(LightSphereInstance& sphere)
{
    LightCategoryGroup* group = FindSphereGroup();
    sphere.group = group;
    group->spheres.push_back(&sphere);
    group->valid = false;
}

void LightSources::RemoveInstance(LightSourceInstance* instance)
{
    const auto found = std::find_if(instances.begin(), instances.end(),
                                    [instance](const auto& owned) { return owned.get() == instance; });
    if (found == instances.end())
        return;
    const auto leave = [](auto& light, auto list) {
        LightCategoryGroup* group = light.group;
        if (!group)
            return;
        // The slot is returned and the light taken off the list while the group still exists,
        // since RemoveGroup may be called for it right after. A group that keeps other lights is
        // marked as invalid instead, so the next Update rebuilds its resources.
        group->FreeSlot(light.gpuSlot);
        light.indexInGroup = -1;
        light.group = nullptr;
        Erase(list(*group), &light);
        if (group->GetLightCount() == 0)
            group->category.RemoveGroup(group);
        else
            group->valid = false;
    };
    for (const auto& beam : instance->beams)
        leave(*beam, [](LightCategoryGroup& group) -> std::vector<LightBeamInstance*>& { return group.beams; });
    for (const auto& sphere : instance->spheres)
        leave(*sphere, [](LightCategoryGroup& group) -> std::vector<LightSphereInstance*>& { return group.spheres; });
    Erase(fillList, instance);
    fillDirty = true;
    // Must come last: it destroys the instance, whose lights and address the steps above still
    // use.
    instances.erase(found);
}

LightCategory* LightSources::AddCategory(const LightCategoryKey& key)
{
    // The category takes the capacity of this moment, so a later change of groupCapacity needs a
    // new sorting. The returned pointer outlives growth of the vector, which moves only the owning
    // pointers.
    categories.push_back(std::make_unique<LightCategory>(renderer, key, groupCapacity));
    return categories.back().get();
}

LightCategoryGroup* LightSources::FindBeamGroup(const LightBeamInstance& beam)
{
    const LightCategoryKey key = GetBeamCategoryKey(beam);
    LightCategory* category = nullptr;
    for (const auto& candidate : categories)
        if (candidate->key.lightType != LightTypeSphere && candidate->key == key)
        {
            category = candidate.get();
            break;
        }
    if (!category)
        category = AddCategory(key);
    // The first group with room wins. With a capacity of 4 and groups of 4 and 2 beams, the light
    // goes to the second; if both were full, a third would be added.
    for (const auto& group : category->groups)
        if (group->beams.size() < category->capacity)
            return group.get();
    return category->AddGroup();
}

LightCategoryGroup* LightSources::FindSphereGroup()
{
    LightCategory* category = nullptr;
    for (const auto& candidate : categories)
        if (candidate->key.lightType == LightTypeSphere)
        {
            category = candidate.get();
            break;
        }
    if (!category)
    {
        // All spheres share one category, recognised by its light type alone; the rest of the key
        // keeps its defaults.
        LightCategoryKey key;
        key.lightType = LightTypeSphere;
        category = AddCategory(key);
    }
    for (const auto& group : category->groups)
        if (group->spheres.size() < category->capacity)
            return group.get();
    return category->AddGroup();
}

void LightSources::RebuildCategories()
{
    // This leaves each light's group pointer dangling until AddToGroup sets it again, so nothing
    // may read it in between.
    categories.clear();
    for (const auto& instance : instances)
    {
        for (const auto& beam : instance->beams)
            AddToGroup(*beam);
        for (const auto& sphere : instance->spheres)
            AddToGroup(*sphere);
    }
}

void LightSources::SetGroupCapacity(std::uint32_t capacity)
{
    // With a capacity of 0 no group would ever have room, and each light would open a group of its
    // own.
    capacity = std::max<std::uint32_t>(capacity, 1);
    if (capacity == groupCapacity)
        return;
    groupCapacity = capacity;
    categoriesValid = false;
}

void LightSources::CopyLiveState()
{
    for (const auto& instance : instances)
    {
        for (const auto& beam : instance->beams)
        {
            beam->CopyLiveState();
            const std::int32_t size = beam->ChooseShadowMapSize();
            if (size != beam->shadowMapSize)
            {
                beam->shadowMapSize = size;
                // One changed size has all lights sorted again, but only in the next Update, so
                // several changes in a frame cost one rebuild.
                categoriesValid = false;
            }
        }
        for (const auto& sphere : instance->spheres)
            sphere->CopyLiveState();
    }
}

// An empty layer or universe table hides nothing. With a filled layer table, a layer unknown to
// the project counts as hidden, and so does any layer when there is no project.
bool LightSources::IsCulled(const Model::Base::Object& node, const RenderingContext& context)
{
    if (node.Hidden.Get() && !context.hiddenObjects)
        return true;
    const Model::Base::Layer* layer = node.Layer.Get();
    if (layer && !context.layerTable.IsEmpty() &&
        !TableShows(context.layerTable, context.project ? context.project->Layers.IndexOf(layer) : -1))
        return true;
    if (node.GetKind() != Model::Base::Object::Kind::Fixture)
        return false;
    const auto& controllers = static_cast<const Model::Base::Fixture&>(node).Controllers;
    if (controllers.GetCount() == 0)
        return false;
    // One visible controller is enough to keep a fixture. With controllers on universes 0 and 1
    // and a table of false, true, the fixture stays. A controller without a universe counts as
    // visible.
    return !controllers.Any([&context](const Model::Base::FixtureController* controller) {
        const Model::Base::Universe* universe = controller ? controller->Patch.universe.Get() : nullptr;
        if (!universe || context.universeTable.IsEmpty())
            return true;
        return TableShows(context.universeTable, context.project ? context.project->Universes.IndexOf(universe) : -1);
    });
}

// Returns the open buffer, or a new one once the open one has reached its limit. The result can be
// null, for instance without a renderer, so callers have to check it.
CommandBuffer* LightSources::TakeCommandBuffer()
{
    if (openCommands && rendersInCommands >= MaxRendersPerCommandBuffer)
    {
        openCommands->Commit();
        openCommands = nullptr;
    }
    if (!openCommands && renderer)
    {
        openCommands = renderer->AcquireCommandBuffer();
        rendersInCommands = 0;
    }
    return openCommands;
}

void LightSources::Update(const RenderingContext& context, const CameraView&)
{
    // The flag is only ever raised here, so a change noted earlier is not lost when the project
    // renderer reports none.
    if (projectRenderer && projectRenderer->TakeSceneChanged())
        sceneChanged = true;
    // 1. Categories.
    if (!categoriesValid)
    {
        RebuildCategories();
        categoriesValid = true;
    }
    // 2. Records carry values of the quality.
    if (context.qualityFactor != qualityFactor || context.qualityLevel != qualityLevel)
    {
        qualityLevel = context.qualityLevel;
        qualityFactor = context.qualityFactor;
        roundedQualityFactor = context.roundedQualityFactor;
        for (const auto& category : categories)
            for (const auto& group : category->groups)
            {
                // Only the uploads are repeated; the shadow maps and images already drawn stay
                // valid.
                for (LightBeamInstance* beam : group->beams)
                    beam->recordUploaded = beam->apertureColorsUploaded = false;
                for (LightSphereInstance* sphere : group->spheres)
                    sphere->recordUploaded = false;
            }
    }
    // 3. Group resources.
    for (const auto& category : categories)
        for (const auto& group : category->groups)
            if (!group->valid)
            {
                // New resources hold none of the earlier contents, so the group's lights are
                // invalidated before the loop below, which then serves them in this same update.
                group->ReleaseResources();
                group->CreateResources(group->shadowMapSize);
                group->InvalidateLights();
                group->valid = true;
            }
    // 4. Records and renders.
    LightFrame frame;
    frame.renderer = renderer;
    frame.bodies = bodies;
    frame.qualityLevel = qualityLevel;
    frame.qualityFactor = qualityFactor;
    for (const auto& instance : instances)
    {
        const bool culled = instance->node && IsCulled(*instance->node, context);
        for (const auto& beam : instance->beams)
        {
            UpdateBeam(frame, *beam, culled, sceneChanged);
            // A culled light keeps its requests, so its maps and images are drawn in the first
            // update that shows it. The same holds when no command buffer is available.
            if (culled || !renders || !(beam->needsShadowMap || beam->needsBeamImage || beam->needsApertureImages))
                continue;
            CommandBuffer* commands = TakeCommandBuffer();
            if (!commands)
                continue;
            bool handled = false;
            if (beam->needsShadowMap)
            {
                renders->RenderShadowMap(*commands, *beam);
                beam->needsShadowMap = false;
                handled = true;
            }
            if (beam->needsBeamImage)
            {
                // A laser's request is cleared without drawing anything, since its record refers
                // to no intensity image.
                if (beam->beam.GetKind() != Model::Base::LightBeam::LaserKind)
                    renders->RenderIntensityImage(*commands, *beam);
                beam->needsBeamImage = false;
                handled = true;
            }
            if (beam->needsApertureImages)
            {
                renders->RenderApertureImages(*commands, *beam);
                beam->needsApertureImages = false;
                handled = true;
            }
            // Counts lights rather than single renders: a beam that needs its shadow map, beam
            // image and aperture images adds 1, not 3, towards the buffer's limit.
            rendersInCommands += handled;
        }
        for (const auto& sphere : instance->spheres)
        {
            UpdateSphere(frame, *sphere, culled, sceneChanged);
            if (culled || !renders || !sphere->needsShadowMap)
                continue;
            CommandBuffer* commands = TakeCommandBuffer();
            if (!commands)
                continue;
            renders->RenderSphereShadowMap(*commands, *sphere);
            sphere->needsShadowMap = false;
            ++rendersInCommands;
        }
    }
    // 5.
    sceneChanged = false;
    if (openCommands)
    {
        openCommands->Commit();
        openCommands = nullptr;
    }
    // 6. The fill lights' clustering and colours join with the fill-light renderer; it reads the fill list and
    // the dirty flag kept here.
}

} // namespace UI::Gx
