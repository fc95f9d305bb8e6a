#pragma once

#include <cstdint>

namespace Model::Wizards
{
class Actor;
class Arch;
class BlackBox;
class Box;
class Curtain;
class Cylinder;
class CylinderHull;
class FlatScreen;
class Panel;
class Proscenium;
class Speaker;
class SphereHull;
class StageDeck;
class Staircase;
class Triangle;
class Wizard;
} // namespace Model::Wizards

namespace Model::Base
{

class Annotation;
class Camera;
class Filter;
class Fixture;
class FocusPlane;
class FrameList;
class Gobo;
class Group;
class LightingFixture;
class LightingFixtureWheel;
class LightingShape;
class Material;
class Measure;
class MotionFixture;
class Object;
class ReflectionPlane;
class ReportItem;
class Selectable;
class SimulatorView;
class Smoke;
class Snapper;
class Static;
class Symbol;
class TextureGenerator;
class Truss;
class VideoCapture;
class VideoPlayer;
class WaterJetFixture;

// The one way a project is walked: operations, selection queries, the renderer's synchronisation and load-time
// fix-ups are subclasses that override the few operations they care about. There is one operation per kind of
// project node; an operation a subclass does not override falls through to a more general one and hands on the
// very node it received, so a subclass that only overrides VisitObject sees every placeable object.
//
// The selection filter and the scope decide which selectables are visited and how much of the project is
// walked. A visitor is owned by whoever runs it (mostly a local of the running function) and is never deleted
// through this base, which therefore has no virtual destructor.
//
// The operations stand in a fixed order. A node class that joins the model adds its operation at its place in
// that order, with its fall-through default (a fixture kind falls to VisitFixture, a set-piece kind to
// VisitWizard, both of those and every other object kind to VisitObject, plot views and layer keys to
// VisitPlotItem). A fall-through default is defined in the kind's own file, beside its Accept, where the kind
// is known to derive from the more general one; this header and its file know no kind, so that the document's
// room, which every other room builds on, can hold the visitor.
class ProjectVisitor
{
public:
    // Selection filter values.
    static constexpr std::int32_t FilterAll = 0;
    static constexpr std::int32_t FilterSelected = 1;
    static constexpr std::int32_t FilterNotSelected = 2;
    static constexpr std::int32_t FilterHighlighted = 3;
    static constexpr std::int32_t FilterMarked = 4;
    static constexpr std::int32_t FilterNotMarked = 5;

    // Scope values.
    static constexpr std::int32_t ScopeProject = 0;
    static constexpr std::int32_t ScopeObjectsAndViews = 1;
    static constexpr std::int32_t ScopeObjects = 2;

    ProjectVisitor() = default;
    ProjectVisitor(std::int32_t filter, std::int32_t scope) : filter(filter), scope(scope) {}

    // The results of the enter operations are handed back to whoever called the node's enter operation; the
    // walks of the model do not read them.
    virtual bool EnterGroup(Group* group);
    virtual bool EnterSelectable(Selectable* selectable);
    virtual void LeaveGroup(Group* group);
    virtual void LeaveSelectable(Selectable* selectable);
    // The set-piece kinds. Base: VisitWizard.
    virtual void VisitTriangle(Model::Wizards::Triangle* triangle);
    virtual void VisitStaircase(Model::Wizards::Staircase* staircase);
    virtual void VisitStageDeck(Model::Wizards::StageDeck* stageDeck);
    virtual void VisitSphereHull(Model::Wizards::SphereHull* sphereHull);
    virtual void VisitSpeaker(Model::Wizards::Speaker* speaker);
    virtual void VisitProscenium(Model::Wizards::Proscenium* proscenium);
    virtual void VisitCylinderHull(Model::Wizards::CylinderHull* cylinderHull);
    virtual void VisitCylinder(Model::Wizards::Cylinder* cylinder);
    virtual void VisitCurtain(Model::Wizards::Curtain* curtain);
    virtual void VisitBox(Model::Wizards::Box* box);
    virtual void VisitBlackBox(Model::Wizards::BlackBox* blackBox);
    virtual void VisitArch(Model::Wizards::Arch* arch);
    virtual void VisitActor(Model::Wizards::Actor* actor);
    virtual void VisitPanel(Model::Wizards::Panel* panel);
    virtual void VisitFlatScreen(Model::Wizards::FlatScreen* screen);
    // Every set piece, also one of a kind without an operation of its own. Base: VisitObject.
    virtual void VisitWizard(Model::Wizards::Wizard* wizard);
    // Base: nothing.
    virtual void VisitSimulatorView(SimulatorView* view);
    // Base: nothing.
    virtual void VisitVideoPlayer(VideoPlayer* player);
    // Base: nothing.
    virtual void VisitVideoCapture(VideoCapture* capture);
    // Base: nothing. The index is the node's position in the list that holds it (the project's list, or the
    // frames of a frame list).
    virtual void VisitGobo(Gobo* gobo, std::uint32_t index);
    virtual void VisitFilter(Filter* filter, std::uint32_t index);
    // Base: nothing. A frame list's own walk goes on with VisitFilter and VisitGobo for its frames, unless the
    // visitor has cleared frameContents.
    virtual void VisitFrameList(FrameList* list);
    // Base: VisitObject.
    virtual void VisitTruss(Truss* truss);
    // Base: VisitObject.
    virtual void VisitSymbol(Symbol* symbol);
    virtual void VisitSnapper(Snapper* snapper);
    virtual void VisitSmoke(Smoke* smoke);
    virtual void VisitReportItem(ReportItem* item);
    virtual void VisitReflectionPlane(ReflectionPlane* plane);
    // Base: nothing. The project's materials and those that objects own.
    virtual void VisitMaterial(Material* material);
    // Base: nothing.
    virtual void VisitTextureGenerator(TextureGenerator* generator);
    // Base: VisitFixture.
    virtual void VisitWaterJetFixture(WaterJetFixture* fixture);
    virtual void VisitMotionFixture(MotionFixture* fixture);
    // Base: VisitObject. A measure's handles fall to VisitObject, its label to VisitAnnotation.
    virtual void VisitMeasure(Measure* measure);
    // Base: VisitFixture.
    virtual void VisitLightingShape(LightingShape* shape);
    // Base: nothing. A wheel's walk goes on with the walk of its frame list.
    virtual void VisitLightingFixtureWheel(LightingFixtureWheel* wheel);
    // Base: VisitFixture.
    virtual void VisitLightingFixture(LightingFixture* fixture);
    // Base: VisitObject.
    virtual void VisitFocusPlane(FocusPlane* plane);
    // Base: VisitObject. Every fixture kind falls to VisitFixture.
    virtual void VisitFixture(Fixture* fixture);
    // Base: VisitObject.
    virtual void VisitStatic(Static* drawing);
    // Base: VisitObject.
    virtual void VisitCamera(Camera* camera);
    // Every kind of label. Base: VisitObject.
    virtual void VisitAnnotation(Annotation* annotation);
    virtual void VisitObject(Object* object);
    virtual void VisitGroup(Group* group);

    // By the filter: 1 selected, 2 not selected, 3 highlighted, 4 marked, 5 not marked; any other value
    // (0 included) passes everything.
    bool PassesFilter(const Selectable* selectable) const;

    // 0 all, 1 selected, 2 not selected, 3 highlighted, 4 marked, 5 not marked; other values act as 0.
    std::int32_t filter = FilterAll;
    // 0 the whole project, 1 objects and simulator views, 2 objects only.
    std::int32_t scope = ScopeProject;
    // Whether the walk of a frame list goes on into its frames (VisitFilter and VisitGobo). A visitor that looks
    // at the lists alone clears it and is spared two calls and a visit of every frame of every list.
    bool frameContents = true;

protected:
    ~ProjectVisitor() = default;
    ProjectVisitor(const ProjectVisitor&) = default;
    ProjectVisitor& operator=(const ProjectVisitor&) = default;
};

} // namespace Model::Base
