#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/MixedWizard.h"

namespace Model::Wizards
{

// A dome or shell: a thin ellipsoidal shell centred on its origin, Width (x) by Height (y) by Depth (z), its
// inner surface Thickness / 2 inside the outer one, cut to the azimuths 0 to Rotation (0 on +z, positive towards
// -x) and to the band of polar angles from HeightRotationOffset (0 at the top) over HeightRotation degrees (held
// to 1 at least and to the bottom pole at most). The outer and inner surfaces are smooth; flat rims close the
// band where it does not reach a pole, and flat sides close the sweep unless Rotation is exactly 360 or -360.
// One part that takes a material. Tree keys "Height", "Width", "Depth", "Thickness", "Rotation",
// "HeightRotation", "HeightRotationOffset", "RotationSections", "HeightRotationSections" (int32 both) and
// "Material"; the stream stores them in that order and the material record.
//
// RotationSections below 1 gives an empty body; HeightRotationSections below 1 gives only the rims, both at the
// offset angle. Either count is held to Segments::MaximumSegments, and their product to MaximumCells (the polar
// count is lowered to fit), so that no file makes a shell of more than about a million triangles.
class SphereHull : public MixedWizard
{
public:
    static constexpr std::int32_t TypeId = 0x2A0000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t HeightId = TypeId + 2;
    static constexpr std::uint32_t WidthId = TypeId + 3;
    static constexpr std::uint32_t DepthId = TypeId + 4;
    static constexpr std::uint32_t ThicknessId = TypeId + 5;
    static constexpr std::uint32_t RotationId = TypeId + 6;
    static constexpr std::uint32_t HeightRotationId = TypeId + 7;
    static constexpr std::uint32_t HeightRotationOffsetId = TypeId + 8;
    static constexpr std::uint32_t RotationSectionsId = TypeId + 9;
    static constexpr std::uint32_t HeightRotationSectionsId = TypeId + 10;

    static constexpr std::uint32_t MaximumCells = 4096 * 64;

    explicit SphereHull(Model::Base::Document* document);
    ~SphereHull() override;

    // The azimuth and polar segment counts the shell is built with.
    struct Grid
    {
        std::uint32_t azimuths = 0, polars = 0;
    };
    static Grid GridOf(std::int32_t rotationSections, std::int32_t heightRotationSections);

    // Hash over the type id, the seven floats and the two counts; the shell, refined at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 2.0f};
    Model::Base::DocumentProperty<float> Width{this, WidthId, 2.0f};
    Model::Base::DocumentProperty<float> Depth{this, DepthId, 2.0f};
    Model::Base::DocumentProperty<float> Thickness{this, ThicknessId, 0.01f};
    Model::Base::DocumentProperty<float> Rotation{this, RotationId, 90.0f};
    Model::Base::DocumentProperty<float> HeightRotation{this, HeightRotationId, 90.0f};
    Model::Base::DocumentProperty<float> HeightRotationOffset{this, HeightRotationOffsetId, 0.0f};
    Model::Base::DocumentProperty<std::int32_t> RotationSections{this, RotationSectionsId, 15};
    Model::Base::DocumentProperty<std::int32_t> HeightRotationSections{this, HeightRotationSectionsId, 15};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new SphereHull(document); }
};

} // namespace Model::Wizards
