/*
 * Makes a tube or cone by handing the builder's pipe a vertical axis, two diameters and a set of
 * options. The constructor registers the part and the six values; Build reads them once, so that
 * the key and the shape rest on the same numbers.
 */
#include "Model/Wizards/Cylinder.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Wizards/Segments.h"

namespace Model::Wizards
{

Cylinder::Cylinder(Model::Base::Document* document) : MixedWizard(document, TypeId, CylinderKind)
{
    // The values follow in the order in which the stream stores them.
    AddPart(Part, WizardPart::CommonPart, WizardPart::MaterialAssignable | WizardPart::MappingAdjustable);
    AddValue(u"StartDiameter", StartDiameter);
    AddValue(u"EndDiameter", EndDiameter);
    AddValue(u"Length", Length);
    AddValue(u"Sections", Sections);
    AddValue(u"Ovality", Ovality);
    AddValue(u"CutAway", CutAway);
}

Cylinder::~Cylinder() = default;

void Cylinder::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float d0 = StartDiameter.Get(), d1 = EndDiameter.Get(), length = Length.Get();
    const float ovality = Ovality.Get(), cut = CutAway.Get();
    const std::int32_t sections = Sections.Get();
    // Sections enters the key as set, before Segments::Of limits it, so two counts above the
    // maximum have separate keys for the same shape.
    const BodyHash hash = BodyHash(TypeId).Add(d0).Add(d1).Add(length).Add(sections).Add(ovality).Add(cut);
    ObtainBody(*part, hash, true, [&](Model::Base::BodyModelBuilder& builder) {
        Model::Base::BodyModelBuilder::PipeOptions options;
        options.OpenFraction = cut;
        options.Flattening = ovality;
        options.Segments = Segments::Of(sections);
        options.CloseCut = true;
        // The axis starts at the bottom, which puts d0 there: a length of 2 runs from y = -1 to y
        // = 1.
        builder.AddPipe({0, -length / 2, 0}, {0, length / 2, 0}, d0, d1, options);
    });
}

bool Cylinder::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitCylinder);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitCylinder(Model::Wizards::Cylinder* cylinder)
{
    VisitWizard(cylinder);
}
