/*
 * Makes a block from a single part: the constructor registers the part and three sizes, and Build
 * has the builder draw a box of those sizes under a key made from them.
 */
#include "Model/Wizards/Box.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Wizards
{

Box::Box(Model::Base::Document* document) : Wizard(document, TypeId, BoxKind)
{
    Part.Set(new WizardPart(document, WizardPart::CommonPart,
                            WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
             false);
    AddPart(Part.Get());
    AddParameter(u"Width", Width);
    AddParameter(u"Height", Height);
    AddParameter(u"Depth", Depth);
}

Box::~Box() = default;

void Box::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float w = Width.Get(), h = Height.Get(), d = Depth.Get();
    // The type id seeds the key, so a curtain with the same three floats does not share it. The
    // sizes go in whole, not halved.
    ObtainBody(*part, BodyHash(TypeId).Add(w).Add(h).Add(d), true, [&](Model::Base::BodyModelBuilder& builder) {
        builder.AddBox({w, h, d});
    });
}

bool Box::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitBox);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitBox(Model::Wizards::Box* box)
{
    VisitWizard(box);
}
