#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/MixedWizard.h"

namespace Model::Wizards
{

// A curved wall standing on the floor: a segment of a thick cylindrical shell about the y axis, its centre line
// on a circle of CenterRadius, swept Rotation degrees from +x towards +z in Sections segments, its height and
// thickness changing linearly from the start values to the end values (the thickness symmetrically about the
// centre line). Each segment has a top, an inner and an outer face (smooth across the segments) and a bottom;
// the first segment also closes the start, the last the end, also when the sweep is a full turn. One part that
// takes a material. Tree keys "StartHeight", "EndHeight", "StartThickness", "EndThickness", "Rotation",
// "CenterRadius", "Sections" (int32) and "Material"; the stream stores them in that order and the material record.
// A Sections below 1 gives an empty body; more than Segments::MaximumSegments are held to that.
class CylinderHull : public MixedWizard
{
public:
    static constexpr std::int32_t TypeId = 0x250000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t StartHeightId = TypeId + 2;
    static constexpr std::uint32_t EndHeightId = TypeId + 3;
    static constexpr std::uint32_t StartThicknessId = TypeId + 4;
    static constexpr std::uint32_t EndThicknessId = TypeId + 5;
    static constexpr std::uint32_t RotationId = TypeId + 6;
    static constexpr std::uint32_t CenterRadiusId = TypeId + 7;
    static constexpr std::uint32_t SectionsId = TypeId + 8;

    explicit CylinderHull(Model::Base::Document* document);
    ~CylinderHull() override;

    // Hash over the type id, the six floats and Sections; the swept wall, refined at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> StartHeight{this, StartHeightId, 2.0f};
    Model::Base::DocumentProperty<float> EndHeight{this, EndHeightId, 2.0f};
    Model::Base::DocumentProperty<float> StartThickness{this, StartThicknessId, 0.5f};
    Model::Base::DocumentProperty<float> EndThickness{this, EndThicknessId, 0.5f};
    Model::Base::DocumentProperty<float> Rotation{this, RotationId, 90.0f};
    Model::Base::DocumentProperty<float> CenterRadius{this, CenterRadiusId, 2.0f};
    Model::Base::DocumentProperty<std::int32_t> Sections{this, SectionsId, 10};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new CylinderHull(document); }
};

} // namespace Model::Wizards
