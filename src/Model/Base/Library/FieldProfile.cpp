// The two zoom ends of a beam made from its light source's active optics, and the numbers of the built-in beams
// of each aperture type that they use.
#include "Model/Base/Library/FieldProfile.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Document/ProjectServices.h"

namespace Model::Base
{

using Core::Types::Ref;

namespace
{

constexpr float WidestAngle = 179.0f;

// Caps a full angle at the widest a beam may be drawn.
float Capped(float angle)
{
    return angle > WidestAngle ? WidestAngle : angle;
}

// What a table's profiles take from the aperture type: the edge fraction that sets the field angle, the fraction
// that sets the outer angle, and the kind of falloff of the field image.
struct TableParameters
{
    float edge;
    float outer;
    std::int32_t imageKind;
};

TableParameters TableParametersOf(std::int32_t apertureType)
{
    switch (apertureType)
    {
    case 0:
    case 11:
        return {0.1f, 0.01f, PhotometricDataImage::SoftEdge};
    case 2:
    case 3:
    case 4:
    case 7:
        return {0.02f, 0.005f, PhotometricDataImage::WideSoftEdge};
    default:
        return {0.004f, 0.002f, PhotometricDataImage::NoFalloff};
    }
}

// Everything an update asks of the cache: none outside a project, and then no image is made.
class Images
{
public:
    explicit Images(PhotometricDataImageCache* cache) : cache(cache) {}

    Ref<PhotometricDataImage> Ies(const IesData& table, float a, float b, std::int32_t kind) const
    {
        return cache ? cache->GetIesImage(&table, a, b, kind) : nullptr;
    }
    Ref<PhotometricDataImage> Aperture(std::int32_t apertureType, float aspect, bool outer) const
    {
        return cache ? cache->GetApertureImage(apertureType, aspect, outer) : nullptr;
    }

private:
    PhotometricDataImageCache* cache;
};

// One end from a table, starting at angle g; true when both images were made.
bool FromTable(const Images& images, const IesData& table, float g, float lumen, const TableParameters& parameters,
               FieldProfile& profile)
{
    profile.Angle = g;
    profile.Lumen = lumen;
    profile.EdgeLevel = parameters.edge;
    profile.Image = images.Ies(table, g, g, parameters.imageKind);
    // The outer image reaches out to where the table falls to the outer fraction, but at most to twice the field;
    // cut there, its edge is the level the table has at that angle.
    const float cut = Capped(2 * g);
    const float outer = table.GetFieldAngle(parameters.outer);
    profile.OuterAngle = outer;
    profile.OuterEdgeLevel = parameters.outer;
    if (outer > cut)
    {
        profile.OuterAngle = cut;
        const float peak = table.GetMaxSample();
        profile.OuterEdgeLevel = peak != 0.0f ? table.Sample(0.0, cut / 2.0) / peak : 0.0f;
    }
    profile.OuterImage = images.Ies(table, g, profile.OuterAngle, PhotometricDataImage::FieldFalloff);
    return profile.Image && profile.OuterImage;
}

// The declared angle, unless the table's own angle at the edge fraction is wider.
float StartingAngle(const IesData& table, float declared, const TableParameters& parameters)
{
    const float own = Capped(table.GetFieldAngle(parameters.edge));
    return declared > own ? declared : own;
}

// A built-in end of the given full angle with the images given.
void BuiltIn(std::int32_t apertureType, float angle, float lumen, const Ref<PhotometricDataImage>& image,
             const Ref<PhotometricDataImage>& outerImage, FieldProfile& profile)
{
    const PhotometricDataImage::OuterParameters outer =
        PhotometricDataImage::GetApertureOuterParameters(apertureType, angle);
    profile.Angle = angle;
    profile.Lumen = lumen;
    profile.EdgeLevel = outer.EdgeLevel;
    profile.Image = image;
    profile.OuterAngle = outer.OuterAngle;
    profile.OuterEdgeLevel = outer.OuterEdgeLevel;
    profile.OuterImage = outerImage;
}

} // namespace

float PhotometricDataImage::GetApertureFieldFactor(std::int32_t apertureType)
{
    switch (apertureType)
    {
    case 0:
        return 1.01f;
    case 2:
        return 1.1132076f;
    case 3:
    case 10:
        return 1.3773584f;
    case 4:
        return 1.0769231f;
    case 5:
        return 1.1773279f;
    case 6:
        return 1.2455089f;
    case 7:
    case 8:
    case 9:
    case 12:
        return 1.2978723f;
    case 11:
        return 1.9473685f;
    default:
        return 1.0f;
    }
}

PhotometricDataImage::OuterParameters PhotometricDataImage::GetApertureOuterParameters(std::int32_t apertureType,
                                                                                       float angle)
{
    switch (apertureType)
    {
    case 2:
        return {0.02f, angle * 1.20113f, 0.005f};
    case 3:
    case 10:
        return {0.02f, Capped(angle * 1.7671233f), 0.005f};
    case 4:
        return {0.08f, angle * 2.2857144f, 0.02f};
    case 5:
    case 6:
        return {0.01f, angle, 0.01f};
    case 7:
    case 8:
    case 9:
    case 12:
        return {0.025f, angle * 1.3934426f, 0.005f};
    case 11:
        return {0.01f, angle * 1.108108f, 0.005f};
    default:
        return {0.1f, angle, 0.1f};
    }
}

void LightingFixtureOptics::UpdateFieldProfiles(std::int32_t apertureType, FieldProfile& minimum,
                                                FieldProfile& maximum) const
{
    const ProjectServices* project = ProjectServices::Of(this);
    const Images images(project ? project->GetPhotometricDataImageCache() : nullptr);
    const TableParameters parameters = TableParametersOf(apertureType);
    const float averageMin = GetAverageMinFieldAngle();
    const float averageMax = GetAverageMaxFieldAngle();

    if (MinFieldIesData && MaxFieldIesData)
    {
        FieldProfile narrow, wide;
        const bool narrowMade =
            FromTable(images, *MinFieldIesData, StartingAngle(*MinFieldIesData, averageMin, parameters),
                      MinFieldLumen, parameters, narrow);
        const bool wideMade =
            FromTable(images, *MaxFieldIesData, StartingAngle(*MaxFieldIesData, averageMax, parameters),
                      MaxFieldLumen, parameters, wide);
        if (narrowMade && wideMade)
        {
            minimum = narrow;
            maximum = wide;
            return;
        }
    }
    else if (const IesData* table = MinFieldIesData ? MinFieldIesData.Get() : MaxFieldIesData.Get())
    {
        if (averageMin == averageMax)
        {
            FieldProfile both;
            if (FromTable(images, *table, StartingAngle(*table, averageMin, parameters), MinFieldLumen, parameters,
                          both))
            {
                minimum = both;
                maximum = both;
                return;
            }
        }
        else
        {
            // The table's shape stretched to each declared angle: its 10 % angle becomes the declared one.
            const float tenPercent = Capped(table->GetFieldAngle(0.1f));
            const float edge = Capped(table->GetFieldAngle(parameters.edge));
            if (tenPercent == 0.0f || edge == 0.0f)
                return;
            FieldProfile narrow, wide;
            const bool narrowMade =
                FromTable(images, *table, averageMin * edge / tenPercent, MinFieldLumen, parameters, narrow);
            const bool wideMade =
                FromTable(images, *table, averageMax * edge / tenPercent, MaxFieldLumen, parameters, wide);
            if (narrowMade && wideMade)
            {
                minimum = narrow;
                maximum = wide;
                return;
            }
        }
    }

    // The built-in beams of the aperture type. The shaped types draw one elliptical beam when both ends are the
    // same beam with unequal axes; a vertical angle of 0 has no aspect, and such a beam is drawn round.
    const float factor = PhotometricDataImage::GetApertureFieldFactor(apertureType);
    const bool shaped = apertureType == 4 || apertureType == 7 || apertureType == 8;
    const bool oneEnd = MaxFieldHorizontalAngle == MinFieldHorizontalAngle &&
                        MaxFieldVerticalAngle == MinFieldVerticalAngle && MaxFieldLumen == MinFieldLumen;
    if (shaped && MinFieldHorizontalAngle != MinFieldVerticalAngle && oneEnd && MaxFieldVerticalAngle != 0.0f)
    {
        const float aspect = MinFieldHorizontalAngle / MaxFieldVerticalAngle;
        const float wider =
            MinFieldHorizontalAngle > MinFieldVerticalAngle ? MinFieldHorizontalAngle : MinFieldVerticalAngle;
        FieldProfile both;
        BuiltIn(apertureType, Capped(wider * factor), MinFieldLumen, images.Aperture(apertureType, aspect, false),
                images.Aperture(apertureType, aspect, true), both);
        minimum = both;
        maximum = both;
        return;
    }
    const Ref<PhotometricDataImage> image = images.Aperture(apertureType, 1.0f, false);
    const Ref<PhotometricDataImage> outerImage = images.Aperture(apertureType, 1.0f, true);
    BuiltIn(apertureType, Capped(averageMin * factor), MinFieldLumen, image, outerImage, minimum);
    BuiltIn(apertureType, Capped(averageMax * factor), MaxFieldLumen, image, outerImage, maximum);
}

} // namespace Model::Base
