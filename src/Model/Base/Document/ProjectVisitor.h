#pragma once

#include <cstdint>

// The stored classes, each visited with an operation of its own.
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms)                                        \
    namespace Namespace                                                                                            \
    {                                                                                                              \
    class Name;                                                                                                   \
    }
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm)                                           \
    namespace Model::Base                                                                                          \
    {                                                                                                              \
    class Name;                                                                                                   \
    }
#define SHOWDECK_STORED_SET_PIECE(Name, Code)                                                                     \
    namespace Model::Wizards                                                                                       \
    {                                                                                                              \
    class Name;                                                                                                   \
    }
#include "Model/Base/Document/StoredClasses.inc"

namespace Model::Base
{

class Annotation;
class Filter;
class FrameList;
class Gobo;
class Group;
class LightingFixtureWheel;
class Material;
class Object;
class Selectable;
class SimulatorView;
class TextureGenerator;
class VideoCapture;
class VideoPlayer;

// The one way a project is walked: operations, selection queries, the renderer's synchronisation and load-time
// fix-ups are subclasses that override the few operations they care about. There is one operation per kind of
// project node; an operation a subclass does not override falls through to a more general one and hands on the
// very node it received, so a subclass that only overrides VisitObject sees every placeable object.
//
// The selection filter and the scope decide which selectables are visited and how much of the project is
// walked. A visitor is owned by whoever runs it (mostly a local of the running function) and is never deleted
// through this base, which therefore has no virtual destructor.
//
// A stored class gets its operation from its row of StoredClasses.inc; another node class that joins the model
// adds its operation here, with its fall-through default (plot views and layer keys to VisitPlotItem). A
// fall-through default is defined in the kind's own file, beside its Accept, where the kind is known to derive
// from the more general one; this header and its file know no kind, so that the document's room, which every
// other room builds on, can hold the visitor.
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
    // One operation per stored class (VisitCamera, VisitFixture, VisitLightingFixture, VisitActor, ...). Base:
    // VisitObject for an object class, VisitFixture for a fixture class (and VisitFixture itself for every fixture
    // kind), VisitWizard for a set-piece kind (and VisitWizard itself for every set piece, also one of a kind
    // without an operation of its own). A measure's handles fall to VisitObject, its label to VisitAnnotation.
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms)                                        \
    virtual void Visit##Name(Namespace::Name* node);
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm) virtual void Visit##Name(Name* node);
#define SHOWDECK_STORED_SET_PIECE(Name, Code) virtual void Visit##Name(Model::Wizards::Name* node);
#include "Model/Base/Document/StoredClasses.inc"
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
    // Base: nothing. The project's materials and those that objects own.
    virtual void VisitMaterial(Material* material);
    // Base: nothing.
    virtual void VisitTextureGenerator(TextureGenerator* generator);
    // Base: nothing. A wheel's walk goes on with the walk of its frame list.
    virtual void VisitLightingFixtureWheel(LightingFixtureWheel* wheel);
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
