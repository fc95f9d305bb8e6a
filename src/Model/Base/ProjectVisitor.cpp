/*
 * Supplies the default behaviour of a visitor over a project's nodes, so that a derived visitor
 * overrides just the levels it cares about. A call for a concrete class is passed on to the call
 * for its broader kind, wizards to VisitWizard and fixtures to VisitFixture, and both end in
 * VisitObject, which does nothing. Nodes that are not handled as objects, such as materials and
 * gobos, have empty defaults of their own. PassesFilter stands outside this chain:
 * ReflectionPlane::Accept, for one, asks it before making the visit call.
 */
#include "Model/Base/ProjectVisitor.h"

#include "Model/Base/Annotation.h"
#include "Model/Base/Camera.h"
#include "Model/Base/Fixture.h"
#include "Model/Base/FocusPlane.h"
#include "Model/Base/LightingFixture.h"
#include "Model/Base/LightingShape.h"
#include "Model/Base/Measure.h"
#include "Model/Base/MotionFixture.h"
#include "Model/Base/ReflectionPlane.h"
#include "Model/Base/ReportItem.h"
#include "Model/Base/Smoke.h"
#include "Model/Base/Snapper.h"
#include "Model/Base/Selectable.h"
#include "Model/Base/Static.h"
#include "Model/Base/Symbol.h"
#include "Model/Base/Truss.h"
#include "Model/Base/WaterJetFixture.h"
#include "Model/Wizards/Actor.h"
#include "Model/Wizards/Arch.h"
#include "Model/Wizards/BlackBox.h"
#include "Model/Wizards/Box.h"
#include "Model/Wizards/Curtain.h"
#include "Model/Wizards/Cylinder.h"
#include "Model/Wizards/CylinderHull.h"
#include "Model/Wizards/FlatScreen.h"
#include "Model/Wizards/Panel.h"
#include "Model/Wizards/Proscenium.h"
#include "Model/Wizards/Speaker.h"
#include "Model/Wizards/SphereHull.h"
#include "Model/Wizards/StageDeck.h"
#include "Model/Wizards/Staircase.h"
#include "Model/Wizards/Triangle.h"

namespace Model::Base
{

// Answers true without looking at the group, so a visitor that does not override this never turns
// one down.
bool ProjectVisitor::EnterGroup(Group*)
{
    return true;
}

bool ProjectVisitor::EnterSelectable(Selectable*)
{
    return true;
}

// The leave calls do nothing by default, so a visitor that keeps state per nesting level has to
// override them together with the enter calls.
void ProjectVisitor::LeaveGroup(Group*) {}

void ProjectVisitor::LeaveSelectable(Selectable*) {}

// An override replaces the forwarding: unless it calls VisitWizard itself or the base version, the
// visitor's VisitWizard and VisitObject no longer hear of triangles. The same holds for every
// forwarding call below.
void ProjectVisitor::VisitTriangle(Model::Wizards::Triangle* triangle)
{
    VisitWizard(triangle);
}

void ProjectVisitor::VisitStaircase(Model::Wizards::Staircase* staircase)
{
    VisitWizard(staircase);
}

void ProjectVisitor::VisitStageDeck(Model::Wizards::StageDeck* stageDeck)
{
    VisitWizard(stageDeck);
}

void ProjectVisitor::VisitSphereHull(Model::Wizards::SphereHull* sphereHull)
{
    VisitWizard(sphereHull);
}

void ProjectVisitor::VisitSpeaker(Model::Wizards::Speaker* speaker)
{
    VisitWizard(speaker);
}

void ProjectVisitor::VisitProscenium(Model::Wizards::Proscenium* proscenium)
{
    VisitWizard(proscenium);
}

void ProjectVisitor::VisitCylinderHull(Model::Wizards::CylinderHull* cylinderHull)
{
    VisitWizard(cylinderHull);
}

void ProjectVisitor::VisitCylinder(Model::Wizards::Cylinder* cylinder)
{
    VisitWizard(cylinder);
}

void ProjectVisitor::VisitCurtain(Model::Wizards::Curtain* curtain)
{
    VisitWizard(curtain);
}

void ProjectVisitor::VisitBox(Model::Wizards::Box* box)
{
    VisitWizard(box);
}

void ProjectVisitor::VisitActor(Model::Wizards::Actor* actor)
{
    VisitWizard(actor);
}

void ProjectVisitor::VisitPanel(Model::Wizards::Panel* panel)
{
    VisitWizard(panel);
}

void ProjectVisitor::VisitFlatScreen(Model::Wizards::FlatScreen* screen)
{
    VisitWizard(screen);
}

void ProjectVisitor::VisitBlackBox(Model::Wizards::BlackBox* blackBox)
{
    VisitWizard(blackBox);
}

void ProjectVisitor::VisitArch(Model::Wizards::Arch* arch)
{
    VisitWizard(arch);
}

// Second step for wizard objects: a Triangle arrives in VisitTriangle, then here, then in
// VisitObject.
void ProjectVisitor::VisitWizard(Model::Wizards::Wizard* wizard)
{
    VisitObject(wizard);
}

// Not forwarded to VisitObject, so a visitor interested in these nodes must override the specific
// call.
void ProjectVisitor::VisitSimulatorView(SimulatorView*) {}

void ProjectVisitor::VisitVideoPlayer(VideoPlayer*) {}

void ProjectVisitor::VisitVideoCapture(VideoCapture*) {}

void ProjectVisitor::VisitGobo(Gobo*, std::uint32_t) {}

void ProjectVisitor::VisitFilter(Filter*, std::uint32_t) {}

void ProjectVisitor::VisitFrameList(FrameList*) {}

void ProjectVisitor::VisitTruss(Truss* truss)
{
    VisitObject(truss);
}

void ProjectVisitor::VisitSymbol(Symbol* symbol)
{
    VisitObject(symbol);
}

void ProjectVisitor::VisitSnapper(Snapper* snapper)
{
    VisitObject(snapper);
}

void ProjectVisitor::VisitSmoke(Smoke* smoke)
{
    VisitObject(smoke);
}

void ProjectVisitor::VisitReportItem(ReportItem* item)
{
    VisitObject(item);
}

void ProjectVisitor::VisitReflectionPlane(ReflectionPlane* plane)
{
    VisitObject(plane);
}

void ProjectVisitor::VisitMaterial(Material*) {}

void ProjectVisitor::VisitTextureGenerator(TextureGenerator*) {}

void ProjectVisitor::VisitWaterJetFixture(WaterJetFixture* fixture)
{
    VisitFixture(fixture);
}

void ProjectVisitor::VisitMotionFixture(MotionFixture* fixture)
{
    VisitFixture(fixture);
}

void ProjectVisitor::VisitMeasure(Measure* measure)
{
    VisitObject(measure);
}

// Shapes are treated as fixtures, so a VisitFixture override receives them too.
void ProjectVisitor::VisitLightingShape(LightingShape* shape)
{
    VisitFixture(shape);
}

void ProjectVisitor::VisitLightingFixtureWheel(LightingFixtureWheel*) {}

void ProjectVisitor::VisitLightingFixture(LightingFixture* fixture)
{
    VisitFixture(fixture);
}

void ProjectVisitor::VisitFocusPlane(FocusPlane* plane)
{
    VisitObject(plane);
}

void ProjectVisitor::VisitFixture(Fixture* fixture)
{
    VisitObject(fixture);
}

void ProjectVisitor::VisitStatic(Static* drawing)
{
    VisitObject(drawing);
}

void ProjectVisitor::VisitCamera(Camera* camera)
{
    VisitObject(camera);
}

void ProjectVisitor::VisitAnnotation(Annotation* annotation)
{
    VisitObject(annotation);
}

// End of the chain for wizards, fixtures and the other objects; overriding this alone catches
// whatever the more specific calls still forward.
void ProjectVisitor::VisitObject(Object*) {}

// Groups do not go through VisitObject, so objects counted there exclude the groups themselves.
void ProjectVisitor::VisitGroup(Group*) {}

bool ProjectVisitor::PassesFilter(const Selectable* selectable) const
{
    // Tested before the filter because the cases dereference the pointer, and so that null is
    // refused even when the filter admits everything.
    if (!selectable)
        return false;
    switch (filter)
    {
    case FilterSelected:
        return selectable->IsSelected();
    case FilterNotSelected:
        return !selectable->IsSelected();
    case FilterHighlighted:
        return selectable->IsHighlighted();
    case FilterMarked:
        return selectable->IsMarked();
    case FilterNotMarked:
        return !selectable->IsMarked();
    // A filter value without a case of its own lets every selectable through.
    default:
        return true;
    }
}

} // namespace Model::Base
