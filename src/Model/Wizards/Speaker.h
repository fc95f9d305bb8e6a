#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// A loudspeaker cabinet centred on its origin, front towards +z: a box wider at the front than at the back (a
// trapezoid seen from above) whose front is open, and a separate front face with a material of its own (a grille
// picture). Tree keys "FrontWidth", "BackWidth", "Height", "Depth", then "CabinetColor" and "FrontColor"; the
// stream stores the four floats in that order, then the two material records (from 240000018) or two colour
// words.
class Speaker : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x290000;
    static constexpr std::uint32_t CabinetId = TypeId + 1;
    static constexpr std::uint32_t FrontId = TypeId + 2;
    static constexpr std::uint32_t BackWidthId = TypeId + 3;
    static constexpr std::uint32_t FrontWidthId = TypeId + 4;
    static constexpr std::uint32_t HeightId = TypeId + 5;
    static constexpr std::uint32_t DepthId = TypeId + 6;
    static constexpr std::int32_t CabinetPart = 0x290001;
    static constexpr std::int32_t FrontPart = 0x290002;

    explicit Speaker(Model::Base::Document* document);
    ~Speaker() override;

    // The length of a side seen from above, from the back corner to the front corner.
    static float SideLength(float backWidth, float frontWidth, float depth);

    // Per part, the hash over the type id, back width, front width, height, depth and the part identifier: the
    // cabinet's top, bottom, back and two sides refined at 0.1 degree; the front face as it is made.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Cabinet{this, CabinetId};
    Model::Base::DocumentNodeProperty<WizardPart> Front{this, FrontId};
    Model::Base::DocumentProperty<float> BackWidth{this, BackWidthId, 0.34f};
    Model::Base::DocumentProperty<float> FrontWidth{this, FrontWidthId, 0.54f};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 0.91f};
    Model::Base::DocumentProperty<float> Depth{this, DepthId, 0.76f};

protected:
    MaterialForm GetMaterialForm() const override { return MaterialForm::PartColours; }
    std::vector<const char16_t*> GetColourKeys() const override { return {u"CabinetColor", u"FrontColor"}; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Speaker(document); }
};

} // namespace Model::Wizards
