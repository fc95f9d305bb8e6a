/*
 * Builds a project, ties it to its two optional managers and keeps derived state in step while its
 * nodes change. Notices arrive through Notify and NotifyParent, which renumber lists, rebind
 * universes or raise a flag; OnChangeEnd turns that flag into one geometry notice for the whole
 * change. While the project is being read, the renumbering and rebinding are skipped, and separate
 * methods do them in one pass. References by identifier are likewise bound in a pass of their own,
 * with a temporary index. The destructor takes everything down in a deliberate order.
 */
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Smoke.h"

#include "Core/Log.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Document/NodeListWalk.h"
#include "Model/Base/Objects/Object.h"
#include "Model/RealTime/Manager.h"
#include "Platform/System/Time.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

namespace Model::Base
{

// These values are repeated in Project, and the asserts stop the build if a copy drifts from its
// source.
static_assert(Project::ObjectGeometryChangedCode == Object::GeometryChanged);
static_assert(Project::SmokeTypeId == Smoke::TypeId);

Project::Project(Communication::Base::Manager* manager, Model::RealTime::Manager* realTimeManager)
    : manager(manager), realTimeManager(realTimeManager)
{
    Rendering.Set(new RenderingSettings(this), false);
    // A root: attached from the start, so nodes added to its lists later are attached at once.
    Attach(nullptr, false, false);
    // The result is kept because the destructor must undo only a registration that took place. The
    // same holds for served.
    if (manager)
        registered = manager->AddHandler(this);
    if (realTimeManager)
        served = realTimeManager->AddDocument(this);
}

// Gives null when memory runs out; other exceptions pass through. The pointer is declared outside
// the try, so a project that was already constructed is destroyed on that path and leaves its
// managers again.
std::unique_ptr<Project> Project::Create(Communication::Base::Manager* manager,
                                         Model::RealTime::Manager* realTimeManager)
{
    std::unique_ptr<Project> project;
    try
    {
        project.reset(new Project(manager, realTimeManager));
        project->bodyModelStore = std::make_unique<BodyModelStore>();
        project->imageStore = std::make_unique<ImageStore>();
        project->photometricDataImageCache = new PhotometricDataImageCache();
        project->panelMaskTextureCache = new Model::Wizards::PanelMaskTextureCache();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    return project;
}

Project::~Project()
{
    // The manager's thread must not reach a project that is going, nor the mechanical thread its fixtures.
    if (registered)
        manager->RemoveHandler(this);
    if (served)
        realTimeManager->RemoveDocument(this);
    // Removed nodes kept by undo steps hold stored images: they go while the image store is still there.
    DeleteUndoSteps();
    // The lists are cleared by hand because members would otherwise be destroyed in reverse order
    // of declaration, which need not fit the dependencies between them.
    SimulatorViews.Clear();
    // The groups refer to fixtures of the objects.
    FixtureGroups.Clear();
    Objects.Clear();
    MappingRegions.Clear();
    // The generators leave their universes before those go.
    Materials.Clear();
    TextureGenerators.Clear();
    VideoPlayers.Clear();
    Universes.Clear();
    Snapshots.Clear();
    Filters.Clear();
    Gobos.Clear();
    FrameLists.Clear();
    Scenes.Clear();
    FilterSets.Clear();
    Layers.Clear();
    PlotStyles.Clear();
    VideoCaptures.Clear();
    DrawingLogo.Set(Core::Types::Ref<ImageStoredImage>(), false);
    // The meshes hold stored images: the body-model stores go first.
    bodyModelStore.reset();
    replacedBodyModelStores.clear();
    imageStore.reset();
    photometricDataImageCache.Reset();
    panelMaskTextureCache.Reset();
}

// Numbers layers and universes from 0 in list order. Notify does the same after a list change but
// not while reading is set, so lists filled in that state need this pass.
void Project::NumberListPositions()
{
    std::uint32_t layerPosition = 0;
    for (Layer* layer : Layers)
        layer->SetListIndex(layerPosition++);
    std::int32_t universePosition = 0;
    for (Universe* universe : Universes)
        universe->SetListPosition(universePosition++);
}

void Project::Notify(const Change& change)
{
    // The whole list is renumbered, since one removal moves everything behind it: without the
    // layer at 1, the one at 2 becomes 1. This happens before Document::Notify, so the positions
    // are right by the time the base class handles the change.
    if (change.code == LayersId && !reading)
    {
        std::uint32_t position = 0;
        for (Layer* layer : Layers)
            layer->SetListIndex(position++);
    }
    else if (change.code == UniversesId && !reading)
    {
        BindUniversesByNumber();
        std::int32_t position = 0;
        for (Universe* universe : Universes)
            universe->SetListPosition(position++);
    }
    Document::Notify(change);
}

void Project::NotifyParent(DocumentNode* child, const Change& change)
{
    switch (change.code)
    {
    case ObjectGeometryChangedCode: {
        const std::int32_t type = child ? child->GetTypeId() : 0;
        // Changes to these four kinds do not count as changed geometry. For others the flag is
        // only raised, and OnChangeEnd sends the notice.
        if (type != CameraTypeId && type != FocusPlaneTypeId && type != ReflectionPlaneTypeId && type != SmokeTypeId)
            geometryChanged = true;
        break;
    }
    case Universe::NameId:
    case Universe::PatchBaseId:
    case Universe::BlockAutoConnectionId:
        // The whole list is bound again, not just the child, because one universe's new number can
        // affect which match the others get.
        if (!reading)
            BindUniversesByNumber();
        break;
    case Universe::OutputUpdatedLocallyCode:
        // Relaxed order is enough for a time stamp that publishes no other data.
        patchChangeTime.store(Platform::System::GetMilliseconds(), std::memory_order_relaxed);
        break;
    case SelectedChangedCode:
        SetSelectionSynchronized(false);
        break;
    default:
        break;
    }
    // Every change goes on to the base class, including those handled above.
    Document::NotifyParent(child, change);
}

void Project::OnChangeBegin()
{
    // Starts clear, so that the notice at the end speaks of this change alone.
    geometryChanged = false;
    Document::OnChangeBegin();
}

void Project::OnChangeEnd(bool committed, bool undoRedo)
{
    Document::OnChangeEnd(committed, undoRedo);
    if (geometryChanged)
    {
        // Cleared before the notice goes out, so a change that a listener starts in response does
        // not find the old flag and repeat it. Moving a hundred objects in one change thus gives
        // one notice.
        geometryChanged = false;
        Notify(Change{GeometryChangedCode, Change::OriginOf(committed, undoRedo)});
    }
}

void Project::HandleUniversesChanged()
{
    ReadScope read(this);
    // Binding by path comes first, so binding by number starts from the state it leaves. One read
    // scope covers both.
    ResolveUniverseBindings();
    BindUniversesByNumber();
}

void Project::HandleMediaStreamsChanged()
{
    RecreateVideoStreams();
}

void Project::RecreateVideoStreams()
{
    ReadScope read(this);
    RecreateVideoStreamsVisitor visitor;
    // The false matters: with objectsOnly set, Accept would return before it reaches the material
    // list.
    Accept(visitor, false);
}

void Project::RecreateVideoStreamsVisitor::VisitFixture(Fixture* fixture)
{
    fixture->ResolveMediaStream();
}

void Project::RecreateVideoStreamsVisitor::VisitMaterial(Material* material)
{
    material->ConnectVideoStream();
}

// Gives each universe whose number is 0 the lowest free number from 1 up. Numbers already in use
// are left alone.
void Project::NumberUnnumberedUniverses()
{
    std::set<std::int32_t> used;
    std::vector<Universe*> unnumbered;
    for (Universe* universe : Universes)
    {
        if (universe->PatchBase.Get() != 0)
            used.insert(universe->PatchBase.Get());
        else
            unnumbered.push_back(universe);
    }
    if (unnumbered.empty())
        return;
    const Universe::ListSortComparer comparer;
    // Sorts a separate vector of pointers, so the project's list keeps its order. Being stable,
    // the sort leaves universes that compare equal in list order.
    std::stable_sort(unnumbered.begin(), unnumbered.end(),
                     [&comparer](Universe* a, Universe* b) { return comparer.Compare(a, b) < 0; });
    std::int32_t next = 1;
    for (Universe* universe : unnumbered)
    {
        // With 1 and 3 in use, three unnumbered universes get 2, 4 and 5. The new numbers need not
        // enter the set, because next moves past each one after it is given.
        while (used.count(next) != 0)
            ++next;
        universe->PatchBase.Set(next, false);
        ++next;
    }
}

void Project::ResolveUniverseBindings()
{
    if (manager)
        Universe::BindByPath(*manager, Universes);
}

void Project::BindUniversesByNumber()
{
    if (manager)
        Universe::BindByNumber(*manager, Universes);
}

void Project::SetCurrentScene(Scene* scene, bool record)
{
    ChangeScope change(this);
    // The old scene must record the objects before the new one is applied, or it would take over
    // the new scene's state. A null scene leaves the objects as they are and just ends the current
    // one.
    if (Scene* current = CurrentScene.Get())
        current->Record(Objects, false, record);
    if (scene)
        scene->Apply(Objects, false, record);
    CurrentScene.Set(scene, record);
}

// Objects are visited whatever the arguments say, and the visitor's scope decides about the views.
// The objectsOnly argument does not hold the views back, since it is tested after them; it cuts
// off the lists that follow.
void Project::Accept(ProjectVisitor& visitor, bool objectsOnly)
{
    TraverseSelectables(Objects, visitor);
    if (visitor.scope == ProjectVisitor::ScopeProject || visitor.scope == ProjectVisitor::ScopeObjectsAndViews)
    {
        WalkNodeList(SimulatorViews, [&visitor](SimulatorView* view) {
            visitor.VisitSimulatorView(view);
            if (Camera* camera = view->ViewCamera.Get())
                camera->Traverse(visitor);
        });
    }
    if (objectsOnly || visitor.scope != ProjectVisitor::ScopeProject)
        return;
    // The reports and plots come after the gobos, once those kinds are held here.
    if (visitor.filter == ProjectVisitor::FilterAll)
    {
        // Captures and players are offered only to a visitor without a filter, while the lists
        // below are walked for any filter.
        WalkNodeList(VideoCaptures, [&visitor](VideoCapture* capture) { capture->Accept(visitor); });
        WalkNodeList(VideoPlayers, [&visitor](VideoPlayer* player) { player->Accept(visitor); });
    }
    WalkNodeList(TextureGenerators, [&visitor](TextureGenerator* generator) { generator->Accept(visitor); });
    WalkNodeList(Materials, [&visitor](Material* material) { material->Accept(visitor); });
    WalkNodeList(FrameLists, [&visitor](FrameList* list) { list->Accept(visitor); });
    WalkNodeList(Gobos, [&visitor](Gobo* gobo, std::size_t index) {
        visitor.VisitGobo(gobo, static_cast<std::uint32_t>(index));
    });
}

namespace
{

// Every selectable the visitor protocol reaches, in visiting order.
class SelectableCollector : public ProjectVisitor
{
public:
    explicit SelectableCollector(std::function<bool(Selectable*)> take)
        : ProjectVisitor(FilterAll, ScopeObjects), take(std::move(take))
    {
    }
    bool EnterSelectable(Selectable* selectable) override
    {
        // Once take has answered true it is not called again. The traversal itself runs on, so the
        // first match stays the result.
        if (!done)
            done = take(selectable);
        return true;
    }

private:
    std::function<bool(Selectable*)> take;
    bool done = false;
};

bool IdentifierBefore(const std::pair<Core::Types::Uuid, Selectable*>& a,
                      const std::pair<Core::Types::Uuid, Selectable*>& b)
{
    // Only identifiers are compared, so a search key can carry a null pointer and entries with
    // equal identifiers count as equivalent.
    return Core::Types::Uuid::Compare(a.first, b.first) < 0;
}

} // namespace

// Finds the first selectable with the identifier in visiting order, or null. Normally it walks the
// objects; during ResolveUnresolvedReferences it makes a sorted index on the first call and
// searches that, which spares a full walk for each reference.
Selectable* Project::FindSelectable(const Core::Types::Uuid& identifier) const
{
    if (resolvingReferences)
    {
        if (!selectableIndexMade)
        {
            SelectableCollector collect([this](Selectable* s) {
                selectableIndex.emplace_back(s->GetIdentifier(), s);
                // False asks for more, so every selectable enters the index.
                return false;
            });
            TraverseSelectables(Objects, collect);
            // The stable sort keeps duplicates in visiting order and lower_bound finds the first
            // of them, so the index gives the same answer as the walk.
            std::stable_sort(selectableIndex.begin(), selectableIndex.end(), IdentifierBefore);
            selectableIndexMade = true;
        }
        const std::pair<Core::Types::Uuid, Selectable*> key(identifier, nullptr);
        const auto found = std::lower_bound(selectableIndex.begin(), selectableIndex.end(), key, IdentifierBefore);
        // lower_bound stops at the first entry not below the key, which may have another
        // identifier, hence the second test.
        return found != selectableIndex.end() && found->first == identifier ? found->second : nullptr;
    }
    Selectable* result = nullptr;
    SelectableCollector find([&](Selectable* s) {
        if (!(s->GetIdentifier() == identifier))
            return false;
        result = s;
        return true;
    });
    TraverseSelectables(Objects, find);
    return result;
}

void Project::UnresolvedReferencesResolverVisitor::VisitObject(Object* object)
{
    if (!object->ResolveMotionFixtureReference())
        ++unresolved;
}

std::uint32_t Project::ResolveUnresolvedReferences()
{
    UnresolvedReferencesResolverVisitor resolver;
    {
        // The index lives for this pass only: binding a reference changes no list.
        struct Pass
        {
            explicit Pass(Project& project) : project(project) { project.resolvingReferences = true; }
            // Runs on an exception too, so no index outlives the pass and points at selectables
            // that have since gone.
            ~Pass()
            {
                project.resolvingReferences = false;
                project.selectableIndexMade = false;
                // Swapping with an empty vector gives the memory back, whereas clear would keep
                // the capacity.
                std::vector<std::pair<Core::Types::Uuid, Selectable*>>().swap(project.selectableIndex);
            }
            Project& project;
        } pass(*this);
        Accept(resolver, false);
    }
    const std::uint32_t unresolved = resolver.GetUnresolvedCount();
    if (unresolved != 0)
    {
        Core::Types::String message(u"{0} motion fixture references named no motion fixture of the project");
        Core::Log(Core::LogInformation,
                  Core::Types::String(u"Model::Base::Project::UnresolvedReferencesResolverVisitor"),
                  message.Format(static_cast<std::uint32_t>(unresolved)));
    }
    return unresolved;
}

void Project::AddDefaultSimulatorViews(const SimulatorView::Translate& translate)
{
    using Core::Types::Composite::Vector3f;
    // The three positions lie 20 units from this point: up the y axis, along z and along negative
    // x.
    const Vector3f origin(0.0f, 0.0f, 0.0f);
    SimulatorViews.AddWithoutUndo(
        SimulatorView::CreateSimulatorView(this, 1, Vector3f(0.0f, 20.0f, 0.0f), origin, translate));
    SimulatorViews.AddWithoutUndo(
        SimulatorView::CreateSimulatorView(this, 2, Vector3f(0.0f, 0.0f, 20.0f), origin, translate));
    SimulatorViews.AddWithoutUndo(
        SimulatorView::CreateSimulatorView(this, 3, Vector3f(-20.0f, 0.0f, 0.0f), origin, translate));
}

void Project::AddDefaultSmoke()
{
    Smoke* smoke = Smoke::Create(this);
    smoke->AutoSize.Set(true, false);
    Objects.AddWithoutUndo(smoke);
    // Size and placement are set after the smoke has joined the list, so they come last and
    // replace any values it had before. The shift of 10 along y is half the height of 20.
    smoke->Width.Set(40.0f, false);
    smoke->Height.Set(20.0f, false);
    smoke->Depth.Set(30.0f, false);
    smoke->Transformation.Set(Core::Types::Composite::Matrix4f::Translation(0.0f, 10.0f, 0.0f), false);
}

void Project::StampFixtureChange()
{
    fixtureChangeTime.store(Platform::System::GetMilliseconds(), std::memory_order_relaxed);
}

bool Project::ChooseSceneByDmxValue(std::int32_t value)
{
    return Scene::ChooseByDmxValue(*this, value);
}

} // namespace Model::Base
