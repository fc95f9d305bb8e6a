/*
 * Sorts lights into categories by the properties that fix the shape of their GPU resources, so
 * that the lights of a group can share texture arrays and one light list. A beam's key comes from
 * GetBeamCategoryKey; a LightCategory owns groups for one key, and each group creates its arrays
 * with one layer per light. CreateResources hands out the slots that tie a light to its layer and
 * its record, and ReleaseResources takes the indices back. Groups keep plain pointers to their
 * lights, which must therefore outlive them.
 */
#include "UI/Gx/LightCategories.h"

#include "UI/Gx/LightInstances.h"

#include <algorithm>

namespace UI::Gx
{

// Rounds the aperture count up to a class, so that small changes keep a beam in its category: 8
// and 19 both give class 2, while going from 7 to 8 changes the class. The bounds must match the
// table in GetApertureEntriesPerLight, or a light could have more apertures than reserved entries.
std::uint32_t GetApertureCountClass(std::uint32_t apertures)
{
    if (apertures <= 1)
        return 0;
    if (apertures <= 7)
        return 1;
    if (apertures <= 19)
        return 2;
    if (apertures <= 63)
        return 3;
    return 4;
}

std::uint32_t GetApertureEntriesPerLight(std::uint32_t countClass)
{
    static constexpr std::uint32_t Entries[5] = {1, 7, 19, 63, MaximumAperturesPerLight};
    // Classes above 4 are clamped to the last entry instead of reading past the table.
    return Entries[std::min<std::uint32_t>(countClass, 4)];
}

// The key uses the aperture class, not the count, and derives the light type from the beam kind:
// NoBeam means glow only. It is a snapshot, so a beam whose sizes, mode or class change needs a
// new key.
LightCategoryKey GetBeamCategoryKey(const LightBeamInstance& beam)
{
    LightCategoryKey key;
    key.beamKind = beam.beam.GetKind();
    key.lightType = key.beamKind == Model::Base::LightBeam::NoBeam ? LightTypeGlowOnly : LightTypeBeam;
    key.beamImageSize = beam.beamImageSize;
    key.shadowMapSize = beam.shadowMapSize;
    key.apertureMode = beam.apertureMode;
    key.apertureCountClass = GetApertureCountClass(beam.GetApertureCount());
    return key;
}

namespace
{

std::uint32_t MipCount(std::int32_t size)
{
    std::uint32_t log = 0;
    while (size > 1)
    {
        size >>= 1;
        ++log;
    }
    // Drops the four smallest halvings but keeps at least one level. Size 256 gives log 8 and 4
    // levels (256, 128, 64, 32); size 16 gives log 4 and 1 level.
    return log > 4 ? log - 4 : 1;
}

} // namespace

// Copies the sizes out of the category key but creates nothing on the GPU; that waits for
// CreateResources.
LightCategoryGroup::LightCategoryGroup(Renderer* renderer, LightCategory& category)
    : renderer(renderer), category(category), lightType(category.key.lightType),
      beamImageSize(category.key.beamImageSize), beamImageMipCount(MipCount(category.key.beamImageSize)),
      shadowMapSize(category.key.shadowMapSize)
{
}

LightCategoryGroup::~LightCategoryGroup()
{
    ReleaseResources();
}

// Overwrites the texture and list handles without releasing them, so resources from an earlier
// call must go through ReleaseResources first. Without a renderer or lights only the size and the
// free slots are set.
void LightCategoryGroup::CreateResources(std::int32_t size)
{
    shadowMapSize = size;
    const std::uint32_t n = GetLightCount();
    freeSlots.clear();
    // Filled from high to low because slots are taken from the back: with n = 3 the list is 2, 1,
    // 0 and the first light gets slot 0.
    for (std::uint32_t i = n; i > 0; --i)
        freeSlots.push_back(std::int32_t(i - 1));
    if (!renderer || n == 0)
        return;

    const bool beamsOfLight = lightType == LightTypeBeam;
    const bool laser = category.key.beamKind == Model::Base::LightBeam::LaserKind;
    // One description serves all three arrays in turn. Depth and sample count are shared; each
    // block has to set the other fields again, or it would inherit those of the array before.
    TextureDescription description;
    description.depth = 1;
    description.sampleCount = 1;
    // Laser beams and glow-only lights get no intensity array, so the handle passed to the light
    // list may be null.
    if (beamsOfLight && !laser)
    {
        description.kind = TextureKind2DArray;
        description.flags = TextureShaderReadable | TextureTarget | TextureMipMapped;
        description.format = TextureFormat::R8;
        description.width = description.height = 128;
        description.mipLevels = 4;
        description.layers = n;
        description.debugName = "Beam Intensity Array";
        intensityArray = renderer->CreateTexture(description, nullptr);
    }
    if (lightType != LightTypeSphere)
    {
        description.kind = TextureKind2DArray;
        description.flags = TextureShaderReadable | TextureTarget | TextureMipMapped;
        description.format = TextureFormat::R11G11B10F;
        description.width = description.height = std::uint32_t(beamImageSize);
        description.mipLevels = beamImageMipCount;
        description.layers = n;
        description.debugName = "Beam Image Array";
        imageArray = renderer->CreateTexture(description, nullptr);
    }
    // Glow-only lights stop at the image array: they have neither shadow maps nor a light list.
    if (lightType != LightTypeGlowOnly)
    {
        const bool sphere = lightType == LightTypeSphere;
        description.kind = sphere ? TextureKindCubeArray : TextureKind2DArray;
        description.flags = TextureShaderReadable | TextureTarget;
        description.format = !sphere && laser ? TextureFormat::R32F : TextureFormat::Rg32F;
        description.width = description.height = std::uint32_t(shadowMapSize);
        description.mipLevels = 1;
        description.layers = n;
        description.debugName = "Shadow Map Array";
        shadowMapArray = renderer->CreateTexture(description, nullptr);

        // Built after the arrays because it takes their handles. The capacity is capped at the
        // list's maximum, while the arrays keep a layer for each of the n lights.
        LightListDescription list;
        list.kind = sphere ? LightListSpheres : LightListBeams;
        list.capacity = std::min(n, MaximumLightListCapacity);
        list.apertureEntriesPerLight = sphere ? 0 : GetApertureEntriesPerLight(category.key.apertureCountClass);
        list.intensityArray = intensityArray;
        list.beamImageArray = imageArray;
        list.shadowMapArray = shadowMapArray;
        lightList = renderer->CreateLightList(list);
    }

    for (LightBeamInstance* beam : beams)
    {
        // The same number serves as texture layer and as index in the light list, so both must
        // come from this one slot.
        beam->gpuSlot = beam->indexInGroup = freeSlots.back();
        freeSlots.pop_back();
        // A new light list knows no apertures yet, so those of each beam are passed in again. The
        // pointers refer to the beam's own arrays.
        if (beamsOfLight && lightList)
        {
            LightApertures apertures;
            apertures.count = beam->GetApertureCount();
            apertures.centres = beam->apertureCentres.Data();
            apertures.sizes = beam->apertureSizes.Data();
            renderer->SetLightApertures(lightList, std::uint32_t(beam->indexInGroup), apertures);
        }
    }
    for (LightSphereInstance* sphere : spheres)
    {
        sphere->gpuSlot = sphere->indexInGroup = freeSlots.back();
        freeSlots.pop_back();
    }
}

// May run twice, as when the destructor follows an explicit call: the handles are cleared at the
// end, so nothing is released again. The lights lose their index even without a renderer.
void LightCategoryGroup::ReleaseResources()
{
    for (LightBeamInstance* beam : beams)
        beam->indexInGroup = -1;
    for (LightSphereInstance* sphere : spheres)
        sphere->indexInGroup = -1;
    if (!renderer)
        return;
    if (lightList)
        renderer->ReleaseLightList(lightList);
    for (Texture** texture : {&intensityArray, &imageArray, &shadowMapArray})
        if (*texture)
            renderer->ReleaseTexture(*texture);
    lightList = nullptr;
    intensityArray = imageArray = shadowMapArray = nullptr;
}

// Only clears the flags that mark a light's results as current; nothing is computed or uploaded
// here.
void LightCategoryGroup::InvalidateLights()
{
    for (LightBeamInstance* beam : beams)
    {
        beam->geometryValid = false;
        beam->apertureImagesValid = false;
        beam->apertureColorsUploaded = false;
    }
    for (LightSphereInstance* sphere : spheres)
    {
        sphere->parametersValid = false;
        sphere->recordUploaded = false;
    }
}

void LightCategoryGroup::FreeSlot(std::int32_t slot)
{
    // A light that never got a slot carries -1 and is skipped. The returned slot is the next one
    // handed out, and there is no check for duplicates, so each must come back once.
    if (slot >= 0)
        freeSlots.push_back(slot);
}

bool LightCategoryGroup::Counts(const LightBeamInstance& beam) const
{
    const Core::Types::AcesCgColor& c = beam.lightColor;
    // A beam counts only if it is not culled, throws light, has a colour other than black and has
    // a lit aperture. The aperture test comes last, so it is skipped for beams already ruled out.
    return !beam.culled && beam.GetLive().ThrowsLight && (c.red != 0.0f || c.green != 0.0f || c.blue != 0.0f) &&
           beam.AnyApertureLit();
}

// Gives the same answer as CountActiveLights() > 0 but stops at the first lit light. Both treat a
// glow-only group as dark, so a change to one must be made in the other.
bool LightCategoryGroup::AnyLit() const
{
    if (lightType == LightTypeGlowOnly)
        return false;
    return std::any_of(beams.begin(), beams.end(), [this](const LightBeamInstance* beam) { return Counts(*beam); }) ||
           std::any_of(spheres.begin(), spheres.end(),
                       [](const LightSphereInstance* sphere) { return sphere->IsLit(); });
}

std::uint32_t LightCategoryGroup::CountActiveLights() const
{
    if (lightType == LightTypeGlowOnly)
        return 0;
    std::uint32_t count = 0;
    for (const LightBeamInstance* beam : beams)
        count += Counts(*beam);
    for (const LightSphereInstance* sphere : spheres)
        count += sphere->IsLit();
    return count;
}

LightCategory::LightCategory(Renderer* renderer, const LightCategoryKey& key, std::uint32_t groupCapacity)
    : renderer(renderer), key(key), capacity(std::max<std::uint32_t>(groupCapacity, 1))
{
    // Spheres all share one key: whatever the caller passed is replaced by defaults and a shadow
    // map size of 128. The capacity is a sixth of the beam value, at least 1: 11 gives 1, 12 gives
    // 2, 30 gives 5.
    if (key.lightType == LightTypeSphere)
    {
        this->key = LightCategoryKey{};
        this->key.lightType = LightTypeSphere;
        this->key.shadowMapSize = 128;
        capacity = groupCapacity < 12 ? 1 : groupCapacity / 6;
    }
}

LightCategory::~LightCategory()
{
    // The lights stay with their instances; they no longer belong to a group.
    for (const auto& group : groups)
    {
        for (LightBeamInstance* beam : group->beams)
            beam->group = nullptr;
        for (LightSphereInstance* sphere : group->spheres)
            sphere->group = nullptr;
    }
}

LightCategoryGroup* LightCategory::AddGroup()
{
    // Groups are held by pointer, so the returned address stays valid when the vector grows. It
    // ends with RemoveGroup or with the category.
    groups.push_back(std::make_unique<LightCategoryGroup>(renderer, *this));
    return groups.back().get();
}

void LightCategory::RemoveGroup(LightCategoryGroup* group)
{
    const auto found =
        std::find_if(groups.begin(), groups.end(), [group](const auto& owned) { return owned.get() == group; });
    // Erasing destroys the group and so releases its GPU resources. The group pointers of its
    // lights are not cleared here, unlike in the destructor, so the caller must move them first.
    // An unknown group is ignored.
    if (found != groups.end())
        groups.erase(found);
}

} // namespace UI::Gx
