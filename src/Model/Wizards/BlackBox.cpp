/*
 * Draws a room open at the top, its floor and walls as separate bodies. The constructor registers
 * the two parts and three sizes; Build then passes ObtainBody, for each part, a key made from the
 * sizes and a function that adds the quads.
 */
#include "Model/Wizards/BlackBox.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

BlackBox::BlackBox(Model::Base::Document* document) : Wizard(document, TypeId, BlackBoxKind)
{
    Floor.Set(new WizardPart(document, FloorPart, WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
              false);
    Walls.Set(new WizardPart(document, WallsPart, WizardPart::MaterialAssignable), false);
    // Floor goes before Walls, the order in which GetColourKeys names their colours.
    AddPart(Floor.Get());
    AddPart(Walls.Get());
    AddParameter(u"Width", Width);
    AddParameter(u"Height", Height);
    AddParameter(u"Depth", Depth);
}

BlackBox::~BlackBox() = default;

void BlackBox::Build()
{
    // Width and depth are halved but the height is not: 15 x 7 x 15 spans -7.5 to 7.5 in x and z,
    // and 0 to 7 in y.
    const float w = Width.Get() / 2, h = Height.Get(), d = Depth.Get() / 2;
    if (WizardPart* floor = Floor.Get())
        ObtainBody(*floor, BodyHash(TypeId).Add(Width.Get()).Add(h).Add(Depth.Get()).Add(FloorPart), false,
                   [&](Model::Base::BodyModelBuilder& builder) {
                       AddQuad(builder, {{w, 0, -d}, {w, 0, d}, {-w, 0, d}, {-w, 0, -d}},
                               [](const Vector3f& p) { return Vector2f(p.x, -p.z); });
                   });
    // Both keys hold the same sizes, so the part identifier at the end is what tells walls from
    // floor.
    if (WizardPart* walls = Walls.Get())
        ObtainBody(*walls, BodyHash(TypeId).Add(Width.Get()).Add(h).Add(Depth.Get()).Add(WallsPart), true,
                   [&](Model::Base::BodyModelBuilder& builder) {
                       // The first texture coordinate is -x, x, -z and z in turn, so that it grows
                       // in one direction round the room: along +d towards -x, along -w towards
                       // -z, along -d towards +x, along +w towards +z.
                       AddQuad(builder, {{w, 0, d}, {-w, 0, d}, {-w, h, d}, {w, h, d}},
                               [](const Vector3f& p) { return Vector2f(-p.x, p.y); });
                       AddQuad(builder, {{w, 0, -d}, {-w, 0, -d}, {-w, h, -d}, {w, h, -d}},
                               [](const Vector3f& p) { return Vector2f(p.x, p.y); });
                       AddQuad(builder, {{-w, 0, -d}, {-w, 0, d}, {-w, h, d}, {-w, h, -d}},
                               [](const Vector3f& p) { return Vector2f(-p.z, p.y); });
                       AddQuad(builder, {{w, 0, -d}, {w, 0, d}, {w, h, d}, {w, h, -d}},
                               [](const Vector3f& p) { return Vector2f(p.z, p.y); });
                   });
}

bool BlackBox::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitBlackBox);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitBlackBox(Model::Wizards::BlackBox* blackBox)
{
    VisitWizard(blackBox);
}
