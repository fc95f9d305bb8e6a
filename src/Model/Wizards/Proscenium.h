#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// A theatre's stage front, all single-sided quads at y = 0 and above: the stage floor behind a portal wall in
// the plane z = -ThrustDepth, the opening through the portal with its floor, reveals and soffit, and a trapezoidal
// apron reaching out towards +z. Two parts, floor and wall. Tree keys: the eight floats in their order, then
// "FloorColor" and "WallColor"; the stream stores the eight floats, then the two material records (from
// 240000018) or two colour words.
class Proscenium : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x280000;
    static constexpr std::uint32_t FloorId = TypeId + 1;
    static constexpr std::uint32_t WallId = TypeId + 2;
    static constexpr std::uint32_t StageWidthId = TypeId + 3;
    static constexpr std::uint32_t StageDepthId = TypeId + 4;
    static constexpr std::uint32_t StageHeightId = TypeId + 5;
    static constexpr std::uint32_t ThrustWidthId = TypeId + 6;
    static constexpr std::uint32_t ThrustDepthId = TypeId + 7;
    static constexpr std::uint32_t ThrustHeightId = TypeId + 8;
    static constexpr std::uint32_t ApronWidthId = TypeId + 9;
    static constexpr std::uint32_t ApronDepthId = TypeId + 10;
    static constexpr std::int32_t FloorPart = 0x280001;
    static constexpr std::int32_t WallPart = 0x280002;

    explicit Proscenium(Model::Base::Document* document);
    ~Proscenium() override;

    // Per part, the hash over the type id, the eight floats and the part identifier: three floor quads and six
    // wall quads (none left out, even without area), each part refined at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Floor{this, FloorId};
    Model::Base::DocumentNodeProperty<WizardPart> Wall{this, WallId};
    // Width of the stage floor and the portal wall, depth of the floor behind the wall, height of the wall.
    Model::Base::DocumentProperty<float> StageWidth{this, StageWidthId, 20.0f};
    Model::Base::DocumentProperty<float> StageDepth{this, StageDepthId, 20.0f};
    Model::Base::DocumentProperty<float> StageHeight{this, StageHeightId, 8.0f};
    // Width, depth (the portal's thickness) and height of the opening.
    Model::Base::DocumentProperty<float> ThrustWidth{this, ThrustWidthId, 16.0f};
    Model::Base::DocumentProperty<float> ThrustDepth{this, ThrustDepthId, 2.0f};
    Model::Base::DocumentProperty<float> ThrustHeight{this, ThrustHeightId, 6.0f};
    // Width of the apron's front edge and how far it reaches out in front of the opening.
    Model::Base::DocumentProperty<float> ApronWidth{this, ApronWidthId, 12.0f};
    Model::Base::DocumentProperty<float> ApronDepth{this, ApronDepthId, 4.0f};

protected:
    MaterialForm GetMaterialForm() const override { return MaterialForm::PartColours; }
    std::vector<const char16_t*> GetColourKeys() const override { return {u"FloorColor", u"WallColor"}; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Proscenium(document); }
};

} // namespace Model::Wizards
