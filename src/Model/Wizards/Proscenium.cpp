/*
 * Turns eight lengths into the two bodies of a stage front. The constructor creates and registers
 * parts and lengths. Build then reads the lengths twice, through the parameter list for the body
 * keys and by name for the corners. Texture coordinates come from the corner positions, so they
 * follow the dimensions.
 */
#include "Model/Wizards/Proscenium.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

// Floor is added before wall, the order GetColourKeys lists their colours in, so keep the two in
// step. The order of the AddParameter calls is also the order in which Build hashes the values.
Proscenium::Proscenium(Model::Base::Document* document) : Wizard(document, TypeId, ProsceniumKind)
{
    Floor.Set(new WizardPart(document, FloorPart, WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
              false);
    Wall.Set(new WizardPart(document, WallPart, WizardPart::MaterialAssignable), false);
    AddPart(Floor.Get());
    AddPart(Wall.Get());
    AddParameter(u"StageWidth", StageWidth);
    AddParameter(u"StageDepth", StageDepth);
    AddParameter(u"StageHeight", StageHeight);
    AddParameter(u"ThrustWidth", ThrustWidth);
    AddParameter(u"ThrustDepth", ThrustDepth);
    AddParameter(u"ThrustHeight", ThrustHeight);
    AddParameter(u"ApronWidth", ApronWidth);
    AddParameter(u"ApronDepth", ApronDepth);
}

Proscenium::~Proscenium() = default;

void Proscenium::Build()
{
    // Both parts hash the same eight lengths, so only the part identifier keeps their keys apart.
    const auto hash = [&](std::int32_t part) {
        BodyHash h(TypeId);
        for (const FloatParameter& parameter : GetParameters())
            h.Add(parameter.property->Get());
        return h.Add(part);
    };
    // Widths are halved because the stage is symmetrical about x = 0: the defaults 20, 16 and 12
    // give 10, 8 and 6.
    const float sw = StageWidth.Get() / 2, sd = StageDepth.Get(), sh = StageHeight.Get();
    const float tw = ThrustWidth.Get() / 2, td = ThrustDepth.Get(), th = ThrustHeight.Get();
    const float aw = ApronWidth.Get() / 2, ad = ApronDepth.Get();
    if (WizardPart* floor = Floor.Get())
        ObtainBody(*floor, hash(FloorPart), true, [&](Model::Base::BodyModelBuilder& builder) {
            const CornerCoordinate xz = [](const Vector3f& p) { return Vector2f(p.x, -p.z); };
            AddQuad(builder, {{-sw, 0, -td}, {-sw, 0, -(td + sd)}, {sw, 0, -(td + sd)}, {sw, 0, -td}}, xz);
            AddQuad(builder, {{-tw, 0, 0}, {-tw, 0, -td}, {tw, 0, -td}, {tw, 0, 0}}, xz);
            // The back edge is as wide as the opening, so the apron joins the opening's floor at z
            // = 0 without a gap.
            AddQuad(builder, {{-aw, 0, ad}, {-tw, 0, 0}, {tw, 0, 0}, {aw, 0, ad}}, xz);
        });
    if (WizardPart* wall = Wall.Get())
        ObtainBody(*wall, hash(WallPart), true, [&](Model::Base::BodyModelBuilder& builder) {
            const CornerCoordinate xy = [](const Vector3f& p) { return Vector2f(p.x, p.y); };
            // Three quads surround the opening and meet on slanted lines from (tw, th) to (sw,
            // sh), by default (8, 6) to (10, 8). A corner moved in one must move in its neighbour.
            AddQuad(builder, {{-tw, 0, -td}, {-sw, 0, -td}, {-sw, sh, -td}, {-tw, th, -td}}, xy);
            AddQuad(builder, {{tw, 0, -td}, {sw, 0, -td}, {sw, sh, -td}, {tw, th, -td}}, xy);
            AddQuad(builder, {{-tw, th, -td}, {-sw, sh, -td}, {sw, sh, -td}, {tw, th, -td}}, xy);
            AddQuad(builder, {{-tw, 0, -td}, {-tw, 0, 0}, {-tw, th, 0}, {-tw, th, -td}},
                    [](const Vector3f& p) { return Vector2f(-p.z, p.y); });
            AddQuad(builder, {{tw, 0, -td}, {tw, 0, 0}, {tw, th, 0}, {tw, th, -td}},
                    [](const Vector3f& p) { return Vector2f(p.z, p.y); });
            AddQuad(builder, {{-tw, th, -td}, {-tw, th, 0}, {tw, th, 0}, {tw, th, -td}},
                    [](const Vector3f& p) { return Vector2f(p.x, p.z); });
        });
}

bool Proscenium::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitProscenium);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitProscenium(Model::Wizards::Proscenium* proscenium)
{
    VisitWizard(proscenium);
}
