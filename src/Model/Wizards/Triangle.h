#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// A triangular prism: a triangle of three side lengths lying in the object's floor plane (x, z), extruded along
// y and centred on the origin, with one part that takes a material. The lengths are made a triangle before the
// shape is worked out, so any three numbers give one (possibly flat). Tree keys "LeftSide", "RightSide",
// "BottomSide", "Extrusion" and "Material"; the stream stores the four floats and the part's material record.
class Triangle : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x2D0000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t LeftSideId = TypeId + 2;
    static constexpr std::uint32_t RightSideId = TypeId + 3;
    static constexpr std::uint32_t BottomSideId = TypeId + 4;
    static constexpr std::uint32_t ExtrusionId = TypeId + 5;

    // The triangle of three lengths, as the body lays it out.
    struct Shape
    {
        // The lengths after they were made a triangle.
        float left = 0.0f, right = 0.0f, bottom = 0.0f;
        // The angle at the left end of the bottom side (radians) and the triangle's height.
        float alpha = 0.0f, height = 0.0f;
        // The corners in the floor plane as (x, z): the bottom side's ends and the apex.
        Core::Types::Composite::Vector2f leftCorner, rightCorner, apex;
    };
    // The bottom side is cut to the sum of the others when it is longer; else the left side; else the right
    // side at most the sum of the others. The angle comes from the law of cosines with its cosine held in
    // [-1, 1] (rounding can leave it), 0 when the left or bottom side is 0.
    static Shape LayOut(float left, float right, float bottom);

    explicit Triangle(Model::Base::Document* document);
    ~Triangle() override;

    // Hash over the type id and the four floats; eight triangles with flat normals (two caps, two per side with
    // their diagonals hidden), no edge refinement.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> LeftSide{this, LeftSideId, 2.0f};
    Model::Base::DocumentProperty<float> RightSide{this, RightSideId, 2.0f};
    Model::Base::DocumentProperty<float> BottomSide{this, BottomSideId, 2.0f};
    Model::Base::DocumentProperty<float> Extrusion{this, ExtrusionId, 1.0f};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Triangle(document); }
};

} // namespace Model::Wizards
