#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// One half of an arched opening in a wall: a block from the outer edge x = -(OpeningWidth + ExtraWidth) to the
// centre line x = 0, Depth thick about z = 0, from the floor to OpeningHeight + ExtraHeight, with an elliptic curve
// cut out of it from the springing point (-OpeningWidth, 0) to the crown (0, OpeningHeight) and a lintel band
// above the crown. One part that takes a material. Tree keys "OpeningWidth", "ExtraWidth", "OpeningHeight",
// "ExtraHeight", "ArchAngle", "Depth" and "Material"; the stream stores the six floats and the material record.
//
// The curve sweeps ArchAngle degrees in ArchAngle / 9 segments (rounded), scaled so that it always ends at the
// crown; an angle that gives no segment (below 4.5, or no number) leaves only the six flat faces, and the count is
// held to Segments::MaximumSegments.
class Arch : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x200000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t OpeningWidthId = TypeId + 2;
    static constexpr std::uint32_t ExtraWidthId = TypeId + 3;
    static constexpr std::uint32_t OpeningHeightId = TypeId + 4;
    static constexpr std::uint32_t ExtraHeightId = TypeId + 5;
    static constexpr std::uint32_t ArchAngleId = TypeId + 6;
    static constexpr std::uint32_t DepthId = TypeId + 7;

    explicit Arch(Model::Base::Document* document);
    ~Arch() override;

    // The number of curve segments of an angle in degrees.
    static std::uint32_t CurveSegments(float archAngle);

    // Hash over the type id and the six floats; six quads, then per curve segment the soffit (two triangles with
    // the curve's normals) and the infill behind the curve on both faces; edge refinement at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> OpeningWidth{this, OpeningWidthId, 3.0f};
    Model::Base::DocumentProperty<float> ExtraWidth{this, ExtraWidthId, 0.5f};
    Model::Base::DocumentProperty<float> OpeningHeight{this, OpeningHeightId, 5.0f};
    Model::Base::DocumentProperty<float> ExtraHeight{this, ExtraHeightId, 0.5f};
    Model::Base::DocumentProperty<float> ArchAngle{this, ArchAngleId, 90.0f};
    Model::Base::DocumentProperty<float> Depth{this, DepthId, 1.0f};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Arch(document); }
};

} // namespace Model::Wizards
