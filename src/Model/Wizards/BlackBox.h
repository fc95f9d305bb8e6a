#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// The masking room of a stage: a floor of width x depth at y = 0 and four walls up to the height, no ceiling,
// standing on the object's origin. Two parts, floor and walls, each with its own material. Tree keys "Width",
// "Height", "Depth", then "FloorColor" and "WallColor" (the tree form keeps colours, not materials); the stream
// stores the three floats, then the two material records (from 240000018) or two colour words.
class BlackBox : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x210000;
    static constexpr std::uint32_t FloorId = TypeId + 1;
    static constexpr std::uint32_t WallsId = TypeId + 2;
    static constexpr std::uint32_t WidthId = TypeId + 3;
    static constexpr std::uint32_t HeightId = TypeId + 4;
    static constexpr std::uint32_t DepthId = TypeId + 5;
    static constexpr std::int32_t FloorPart = 0x210001;
    static constexpr std::int32_t WallsPart = 0x210002;

    explicit BlackBox(Model::Base::Document* document);
    ~BlackBox() override;

    // Per part, the hash over the type id, width, height, depth and the part identifier: the floor one quad, the
    // walls four quads refined at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Floor{this, FloorId};
    Model::Base::DocumentNodeProperty<WizardPart> Walls{this, WallsId};
    Model::Base::DocumentProperty<float> Width{this, WidthId, 15.0f};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 7.0f};
    Model::Base::DocumentProperty<float> Depth{this, DepthId, 15.0f};

protected:
    MaterialForm GetMaterialForm() const override { return MaterialForm::PartColours; }
    std::vector<const char16_t*> GetColourKeys() const override { return {u"FloorColor", u"WallColor"}; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new BlackBox(document); }
};

} // namespace Model::Wizards
