#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/MixedWizard.h"

namespace Model::Wizards
{

// A flight of Sections steps rising from the floor to Height: straight (Rotation 0) from z = Length / 2 towards
// -z, centred on x = 0, or turning by Rotation degrees about the y axis with its inner edge starting on a circle
// of CenterRadius; its width goes from StartWidth at the first step to EndWidth at the end of the last. Open
// treads, or with Sides a closed block (treads, undersides, risers, inner and outer walls and a back). One part
// that takes a material (its mapping stays). Tree keys "Height", "StartWidth", "EndWidth", "Length", "Rotation",
// "CenterRadius", "Sections" (int32), "Sides" (int32) and "Color" (the part's colour; a missing key reads as
// 0, 0, 0, 0); the stream stores the six floats, Sections, Sides (a byte from 220000009 on, an int32 before), then
// a colour word (before 240000018) or the material record. A Sections below 1 gives an empty body; more than
// Segments::MaximumSegments are held to that.
class Staircase : public MixedWizard
{
public:
    static constexpr std::int32_t TypeId = 0x2C0000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t HeightId = TypeId + 2;
    static constexpr std::uint32_t StartWidthId = TypeId + 3;
    static constexpr std::uint32_t EndWidthId = TypeId + 4;
    static constexpr std::uint32_t LengthId = TypeId + 5;
    static constexpr std::uint32_t RotationId = TypeId + 6;
    static constexpr std::uint32_t CenterRadiusId = TypeId + 7;
    static constexpr std::uint32_t SectionsId = TypeId + 8;
    static constexpr std::uint32_t SidesId = TypeId + 9;

    explicit Staircase(Model::Base::Document* document);
    ~Staircase() override;

    // Hash over the type id, the six floats, Sections and Sides (one byte); the faces of every step, refined at
    // 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 3.0f};
    Model::Base::DocumentProperty<float> StartWidth{this, StartWidthId, 2.0f};
    Model::Base::DocumentProperty<float> EndWidth{this, EndWidthId, 2.0f};
    Model::Base::DocumentProperty<float> Length{this, LengthId, 5.0f};
    Model::Base::DocumentProperty<float> Rotation{this, RotationId, 0.0f};
    Model::Base::DocumentProperty<float> CenterRadius{this, CenterRadiusId, 0.5f};
    Model::Base::DocumentProperty<std::int32_t> Sections{this, SectionsId, 15};
    Model::Base::DocumentProperty<bool> Sides{this, SidesId, true};

protected:
    MaterialForm GetMaterialForm() const override { return MaterialForm::PartColours; }
    std::vector<const char16_t*> GetColourKeys() const override { return {u"Color"}; }
    Core::Types::Color GetAbsentColour() const override { return Core::Types::Color(0, 0, 0, 0); }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Staircase(document); }
};

} // namespace Model::Wizards
