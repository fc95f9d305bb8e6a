#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// A rectangular block of width (x), height (y) and depth (z) centred on its origin, with one part that takes a
// material. Unlike most kinds it builds its body when it is attached (and detached), not when it is read or
// cloned. Tree keys "Width", "Height", "Depth" and "Material"; the stream stores the three floats and the part's
// material record.
class Box : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x220000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t WidthId = TypeId + 2;
    static constexpr std::uint32_t HeightId = TypeId + 3;
    static constexpr std::uint32_t DepthId = TypeId + 4;

    explicit Box(Model::Base::Document* document);
    ~Box() override;

    // Hash over the type id, width, height and depth; the builder's box with edge refinement.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> Width{this, WidthId, 2.0f};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 2.0f};
    Model::Base::DocumentProperty<float> Depth{this, DepthId, 2.0f};

protected:
    bool BuildsWhenAttached() const override { return true; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Box(document); }
};

} // namespace Model::Wizards
