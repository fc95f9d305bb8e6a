#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/MixedWizard.h"

namespace Model::Wizards
{

// A vertical tube or cone with capped ends, centred on its origin along y: StartDiameter at the bottom,
// EndDiameter at the top, Length high, faceted into Sections facets, its section flattened along z by Ovality
// (the depth is (1 - Ovality) x the diameter) and a fraction CutAway of its circumference left open and closed by
// two walls from the axis. One part that takes a material. Tree keys "StartDiameter", "EndDiameter", "Length",
// "Sections" (int32), "Ovality", "CutAway" and "Material"; the stream stores the values in that order and the
// material record. A Sections below 1 gives an empty body; more than Segments::MaximumSegments are held to that.
class Cylinder : public MixedWizard
{
public:
    static constexpr std::int32_t TypeId = 0x240000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t StartDiameterId = TypeId + 2;
    static constexpr std::uint32_t EndDiameterId = TypeId + 3;
    static constexpr std::uint32_t LengthId = TypeId + 4;
    static constexpr std::uint32_t SectionsId = TypeId + 5;
    static constexpr std::uint32_t OvalityId = TypeId + 6;
    static constexpr std::uint32_t CutAwayId = TypeId + 7;

    explicit Cylinder(Model::Base::Document* document);
    ~Cylinder() override;

    // Hash over the type id and the six values; the builder's pipe with both caps and the cut closed, refined at
    // 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> StartDiameter{this, StartDiameterId, 1.0f};
    Model::Base::DocumentProperty<float> EndDiameter{this, EndDiameterId, 1.0f};
    Model::Base::DocumentProperty<float> Length{this, LengthId, 2.0f};
    Model::Base::DocumentProperty<std::int32_t> Sections{this, SectionsId, 10};
    Model::Base::DocumentProperty<float> Ovality{this, OvalityId, 0.0f};
    Model::Base::DocumentProperty<float> CutAway{this, CutAwayId, 0.0f};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Cylinder(document); }
};

} // namespace Model::Wizards
