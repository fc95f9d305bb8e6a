#pragma once

// Light categories and their groups: the batches the light passes draw with one shader variant, one light list
// and one set of texture arrays.
//
// Every beam falls into the category of its six-field key (light type, beam image size, shadow map size,
// aperture mode, beam kind, aperture-count class); all spheres share one category. Inside a category lights are
// held by groups of at most the category's capacity. A group owns the GPU side of its lights: the light list of
// their records and the texture arrays in which each light has one layer (its slot). The light instances are
// owned by their light-source instances; groups only list them.
//
// Threads: the rendering thread, under the render lock; a group that loses its last light is deleted on the
// thread that changes the document (its releases never wait for the device).

#include "Core/Destructable.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI::Gx
{

class LightBeamInstance;
class LightSphereInstance;
class LightCategory;

// Light types of a category: beams without a beam of light (kind 0), beams of any other kind, spheres.
inline constexpr std::int32_t LightTypeGlowOnly = 0;
inline constexpr std::int32_t LightTypeBeam = 1;
inline constexpr std::int32_t LightTypeSphere = 2;

// 0 for one aperture (or none), 1 for 2 to 7, 2 for 8 to 19, 3 for 20 to 63, 4 for 64 and more.
std::uint32_t GetApertureCountClass(std::uint32_t apertures);
// The light list's aperture entries per light of a class: 1, 7, 19, 63 or 512.
std::uint32_t GetApertureEntriesPerLight(std::uint32_t countClass);

// What two beams must share to be drawn together.
struct LightCategoryKey
{
    std::int32_t lightType = LightTypeBeam;
    std::int32_t beamImageSize = 128;
    std::int32_t shadowMapSize = 128;
    std::int32_t apertureMode = 0;
    std::int32_t beamKind = 1;
    std::uint32_t apertureCountClass = 0;
    friend bool operator==(const LightCategoryKey&, const LightCategoryKey&) = default;
};
LightCategoryKey GetBeamCategoryKey(const LightBeamInstance& beam);

class LightCategoryGroup : public Core::Destructable
{
public:
    LightCategoryGroup(Renderer* renderer, LightCategory& category);
    // Releases the resources.
    ~LightCategoryGroup() override;
    LightCategoryGroup(const LightCategoryGroup&) = delete;
    LightCategoryGroup& operator=(const LightCategoryGroup&) = delete;

    // Slots 0, 1, 2, ... to the beams, then the spheres, in list order, after new texture arrays and (for beams
    // with a beam of light and spheres) a new light list sized for them. A resource the renderer refuses stays
    // absent: the lights then draw nothing from it.
    void CreateResources(std::int32_t shadowMapSize);
    // Every light's index back to -1; the light list and the arrays released.
    void ReleaseResources();
    // Every light recomputes its geometry and images and sends its records again.
    void InvalidateLights();
    // Whether a light of the group emits in this frame, and how many do (none in a group of light type 0).
    bool AnyLit() const;
    std::uint32_t CountActiveLights() const;

    // The slot a light gives back when it leaves.
    void FreeSlot(std::int32_t slot);
    std::uint32_t GetLightCount() const { return std::uint32_t(beams.size() + spheres.size()); }

    Renderer* renderer;
    LightCategory& category;
    const std::int32_t lightType;
    LightList* lightList = nullptr;
    // Clear: the next update releases and re-creates the resources.
    bool valid = false;
    const std::int32_t beamImageSize;
    const std::uint32_t beamImageMipCount; // log2(size) - 4
    std::int32_t shadowMapSize;
    // The volumetric sample count of the last beam record written.
    std::uint32_t passSampleCount = 0;
    Texture* intensityArray = nullptr;
    Texture* imageArray = nullptr;
    Texture* shadowMapArray = nullptr;
    // Taken from the back: the next free slot is the last entry.
    std::vector<std::int32_t> freeSlots;
    std::vector<LightBeamInstance*> beams;
    std::vector<LightSphereInstance*> spheres;

private:
    bool Counts(const LightBeamInstance& beam) const;
};

class LightCategory : public Core::Destructable
{
public:
    // A beam category of the key, or (light type 2) the sphere category, whose shadow maps are 128 texels. The
    // capacity is the group capacity for beams; a sphere takes six layers of the cube array, so a sphere group
    // holds capacity / 6 (1 below 12).
    LightCategory(Renderer* renderer, const LightCategoryKey& key, std::uint32_t groupCapacity);
    ~LightCategory() override;

    // A new empty group, appended.
    LightCategoryGroup* AddGroup();
    // Deletes the group.
    void RemoveGroup(LightCategoryGroup* group);

    Renderer* renderer;
    LightCategoryKey key;
    std::uint32_t capacity;
    std::vector<std::unique_ptr<LightCategoryGroup>> groups;
};

} // namespace UI::Gx
