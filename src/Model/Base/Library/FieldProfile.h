#pragma once

#include "Core/Types/Ref.h"
#include "Model/Base/Library/PhotometricDataImage.h"

namespace Model::Base
{

// One end of a beam's zoom range as the renderer draws it: the full angle (degrees) its field image covers, its
// luminous flux and the relative intensity at the edge of that angle, and a wider outer angle with its own image
// (the field image continued by its falloff) and edge level. A beam's live parameter block holds two, the
// minimum field first; the active optics of the beam's light source fill them
// (LightingFixtureOptics::UpdateFieldProfiles).
//
// A plain value: a copy shares the images (counts raised), and releasing a profile releases OuterImage, then
// Image. A new profile is all zero with null images.
struct FieldProfile
{
    float Angle = 0.0f;
    float Lumen = 0.0f;
    float EdgeLevel = 0.0f;
    Core::Types::Ref<PhotometricDataImage> Image;
    float OuterAngle = 0.0f;
    float OuterEdgeLevel = 0.0f;
    Core::Types::Ref<PhotometricDataImage> OuterImage;
};

} // namespace Model::Base
