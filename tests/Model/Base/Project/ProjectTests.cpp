/*
 * Exercises a project as the root of its document: initial values, numbering and list positions,
 * notifications condensed at the end of a change, binding of universes to a communication manager,
 * scene switching, and the images that undo steps hold. Tests outside the ProjectBinding fixture
 * create the project without a manager. Nodes are put in with AddWithoutUndo, so setting up leaves
 * the undo history empty and a later Undo reverts just the step under test. The fixture owns a
 * manager and fake external universes, which have to outlive the project bound to them. Where the
 * number of notifications matters, a CodeRecorder is added as a handler and its codes are cleared
 * before the step to be counted.
 */
#include "Model/Base/Project/Project.h"

#include "Model/Base/Objects/Group.h"
#include "Model/Base/Objects/Object.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/Manager.h"
#include "Core/Imaging/Image.h"
#include "Platform/System/Time.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Model::Base;
using CommunicationFakes::FakeUniverse;
using CommunicationFakes::RecordingManagerHandler;
using Core::Types::String;

namespace
{

// Hears the project's own notifications.
class CodeRecorder : public DocumentNodeHandler
{
public:
    // Keeps the codes in order of arrival, repeats included, because the tests ask how often a
    // code came and not merely whether it came.
    void OnNodeNotified(DocumentNode*, const Change& change) override { codes.push_back(change.code); }
    void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>&) override {}
    void OnNodeReplaced(DocumentNode*, DocumentNode*, bool) override {}
    void OnNodeDetached(DocumentNode*, bool) override {}
    void OnNodeDestroyed(DocumentNode*) override {}

    std::size_t Count(std::uint32_t code) const
    {
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }

    std::vector<std::uint32_t> codes;
};

// Makes a universe with a fresh identifier and puts it into the project's list. The returned
// pointer is borrowed: callers never delete it. A number of 0 stands for a universe that has no
// number yet, which is what NumberUnnumberedUniverses looks for.
Universe* AddUniverse(Project& project, const char16_t* name, std::int32_t number)
{
    auto* universe = new Universe(&project);
    universe->SetIdentifier(Core::Types::Uuid::Create());
    *universe->Name.GetValuePointer() = String(name);
    *universe->PatchBase.GetValuePointer() = number;
    // Comes last because joining the list already binds the universe by its number when the
    // project has a manager. Name and number are therefore written beforehand, straight through
    // their value pointers.
    project.Universes.AddWithoutUndo(universe);
    return universe;
}

TEST(ProjectTests, ANewProjectHoldsTheInitialValuesAndIsAnAttachedRoot)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->IsAttached());
    EXPECT_EQ(project->GetParent(), nullptr);
    EXPECT_EQ(project->GetTypeId(), 0x60000);
    EXPECT_TRUE(project->ProjectName.Get().IsEmpty());
    // The initial name is empty but not null, two states that the string type tells apart.
    EXPECT_TRUE(project->ProjectName.Get().IsNotNull());
    EXPECT_FALSE(project->DrawingLogo.Get());
    ASSERT_NE(project->Rendering.Get(), nullptr);
    EXPECT_TRUE(project->Rendering.Get()->IsAttached());
    EXPECT_EQ(project->Rendering.Get()->GetParent(), project.get());
    EXPECT_EQ(project->CloneCount.Get(), 1);
    EXPECT_EQ(project->PatchFixtureOverlap.Get(), 1);
    EXPECT_EQ(project->PatchChannelGap.Get(), 0);
    EXPECT_EQ(project->SequentialUnitStart.Get(), 1);
    EXPECT_EQ(project->SequentialCircuitOverlap.Get(), 1);
    EXPECT_EQ(project->SequentialChannelGap.Get(), 0);
    EXPECT_EQ(project->ResolutionWidth.Get(), 1920);
    EXPECT_EQ(project->ResolutionHeight.Get(), 1080);
    EXPECT_EQ(project->PatchStartAddress.universe.Get(), nullptr);
    EXPECT_EQ(project->GetFileVersion(), 0u);
    EXPECT_FALSE(project->GetFile());
    EXPECT_EQ(project->GetImageStore().GetEntryCount(), 0u);
    EXPECT_FALSE(project->IsSelectionSynchronized());
    EXPECT_EQ(project->GetNextSelectionOrder(), 0u);
    // Making the project left nothing to undo.
    EXPECT_FALSE(project->GetUndo().CanUndo());

    // A node added later is attached at once.
    Universe* universe = AddUniverse(*project, u"A", 1);
    EXPECT_TRUE(universe->IsAttached());
    EXPECT_EQ(universe->GetParent(), project.get());
    // Being attached also means that the project can find the node by its identifier, so the
    // identifier has to be set before the node is added.
    EXPECT_EQ(project->FindNode(universe->GetIdentifier()), universe);
}

// Taking a number returns the present one and then advances, while getting it leaves it alone:
// after 0 and 1 have been taken, the next is 2 and stays 2 until it is taken.
TEST(ProjectTests, SelectionOrderNumbersOnlyGrow)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    EXPECT_EQ(project->TakeNextSelectionOrder(), 0u);
    EXPECT_EQ(project->TakeNextSelectionOrder(), 1u);
    EXPECT_EQ(project->GetNextSelectionOrder(), 2u);
}

// Natural order compares the digits in names as numbers, so U2 comes before U10, where a plain
// text comparison would put U10 first. With 2 already used, U1 gets 1, U2 skips to 3 and U10 gets
// 4. The order of adding, which was U10, U2, U1, plays no part.
TEST(ProjectTests, UnnumberedUniversesGetTheLowestFreeNumbersInNaturalOrder)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Universe* u10 = AddUniverse(*project, u"U10", 0);
    Universe* u2 = AddUniverse(*project, u"U2", 0);
    Universe* numbered = AddUniverse(*project, u"Numbered", 2);
    Universe* u1 = AddUniverse(*project, u"U1", 0);
    project->NumberUnnumberedUniverses();
    EXPECT_EQ(u1->PatchBase.Get(), 1);
    EXPECT_EQ(u2->PatchBase.Get(), 3);
    EXPECT_EQ(u10->PatchBase.Get(), 4);
    EXPECT_EQ(numbered->PatchBase.Get(), 2);
    // Numbering records no undo step.
    EXPECT_FALSE(project->GetUndo().CanUndo());

    // Used numbers above the given ones are skipped too; a second pass changes nothing.
    std::unique_ptr<Project> other = Project::Create(nullptr);
    // B is added before A but sorted after it. With 1 and 3 used, A takes 2 and B takes 4.
    Universe* b = AddUniverse(*other, u"B", 0);
    AddUniverse(*other, u"Used1", 1);
    AddUniverse(*other, u"Used3", 3);
    Universe* a = AddUniverse(*other, u"A", 0);
    other->NumberUnnumberedUniverses();
    // By now no universe has the number 0, so this pass finds nothing to number.
    other->NumberUnnumberedUniverses();
    EXPECT_EQ(a->PatchBase.Get(), 2);
    EXPECT_EQ(b->PatchBase.Get(), 4);
}

TEST(ProjectTests, UniverseListPositionsFollowTheList)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Universe* a = AddUniverse(*project, u"A", 1);
    Universe* b = AddUniverse(*project, u"B", 2);
    Universe* c = AddUniverse(*project, u"C", 3);
    EXPECT_EQ(a->GetListPosition(), 0);
    EXPECT_EQ(b->GetListPosition(), 1);
    EXPECT_EQ(c->GetListPosition(), 2);
    // Unlike the adding, this removal is recorded. The undo step keeps the removed universe alive,
    // which is why the pointer a may still be used after the undo below.
    project->Universes.RemoveAt(0);
    EXPECT_EQ(b->GetListPosition(), 0);
    EXPECT_EQ(c->GetListPosition(), 1);
    // Undo puts the first one back and renumbers again.
    project->GetUndo().Undo();
    EXPECT_EQ(a->GetListPosition(), 0);
    EXPECT_EQ(b->GetListPosition(), 1);
    EXPECT_EQ(c->GetListPosition(), 2);
}

// Calls NotifyParent by hand, as a child node would, to test how the project condenses geometry
// changes. The project remembers during a change that an object moved and sends a single
// GeometryChangedCode when the change ends. The type id of the notifying node decides whether it
// counts: cameras, focus planes, reflection planes and smoke do not.
TEST(ProjectTests, OneGeometryNotificationPerChangeThatMovedAnObject)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    CodeRecorder recorder;
    project->AddHandler(&recorder);
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> movedTypes;
        std::size_t expected;
    };
    // A type id outside the four that are left out, so a node of this type counts as geometry.
    const std::int32_t object = 0x40000;
    const Case cases[] = {
        {"ten objects", std::vector<std::int32_t>(10, object), 1},
        {"cameras, focus planes, reflection planes, smoke",
         {Project::CameraTypeId, Project::FocusPlaneTypeId, Project::ReflectionPlaneTypeId, Project::SmokeTypeId},
         0},
        {"a camera and an object", {Project::CameraTypeId, object}, 1},
        {"nothing moved", {}, 0},
    };
    for (const Case& c : cases)
    {
        // Holds the nodes until the end of the round, so they are still alive when EndChange sends
        // what was gathered. They are never put into one of the project's lists; the notification
        // needs just the node and its type.
        std::vector<std::unique_ptr<DocumentNode>> nodes;
        recorder.codes.clear();
        project->BeginChange(Document::BeginNewGroup);
        for (std::int32_t type : c.movedTypes)
        {
            nodes.push_back(std::make_unique<DocumentNode>(project.get(), type));
            project->NotifyParent(nodes.back().get(), Change::Recorded(Project::ObjectGeometryChangedCode));
        }
        EXPECT_EQ(recorder.Count(Project::GeometryChangedCode), 0u) << c.what; // only at the end of the change
        project->EndChange(Document::EndCommit);
        EXPECT_EQ(recorder.Count(Project::GeometryChangedCode), c.expected) << c.what;
    }
    // The next change starts afresh.
    recorder.codes.clear();
    project->BeginChange(Document::BeginNewGroup);
    project->EndChange(Document::EndCommit);
    EXPECT_EQ(recorder.Count(Project::GeometryChangedCode), 0u);
    // The recorder was declared after the project and is therefore destroyed before it. Taking it
    // out first keeps the project from calling a handler that is gone.
    project->RemoveHandler(0);
}

// The flag says that the selection is in step, so a highlight, which is not a selection, must
// leave it set. The child is a bare node with a selectable's type id, handed to NotifyParent
// without being in a list.
TEST(ProjectTests, OnlyASelectedChangeClearsSelectionSynchronized)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    DocumentNode child(project.get(), Selectable::TypeId);
    project->SetSelectionSynchronized(true);
    project->NotifyParent(&child, Change::Unrecorded(Selectable::HighlightedId));
    EXPECT_TRUE(project->IsSelectionSynchronized());
    project->NotifyParent(&child, Change::Unrecorded(Project::SelectedChangedCode));
    EXPECT_FALSE(project->IsSelectionSynchronized());
}

// In these calls UpdateOutput(0) is the local update and UpdateOutput(1) the external one. The
// stamp is 0 until the first local update.
TEST(ProjectTests, ALocalOutputUpdateOfAUniverseStampsThePatchChangeTime)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Universe* universe = AddUniverse(*project, u"A", 1);
    EXPECT_EQ(project->GetPatchChangeTime(), 0u);
    const std::uint32_t before = Platform::System::GetMilliseconds();
    universe->UpdateOutput(0);
    const std::uint32_t after = Platform::System::GetMilliseconds();
    const std::uint32_t stamp = project->GetPatchChangeTime();
    // Compares distances from the start rather than the times themselves, so the check holds when
    // the unsigned millisecond counter wraps. With before = 0xFFFFFFFE, stamp = 1 and after = 3
    // the distances are 3 and 5, and 3 <= 5 is true although stamp is smaller than before.
    EXPECT_LE(stamp - before, after - before);
    // An external update does not stamp.
    project = Project::Create(nullptr);
    // Assigning the new project destroyed the old one along with its universe, so the pointer has
    // to be taken anew. The fresh project starts with a stamp of 0 again.
    universe = AddUniverse(*project, u"A", 1);
    universe->UpdateOutput(1);
    EXPECT_EQ(project->GetPatchChangeTime(), 0u);
}

// Gives each test a manager, the fake universes announced to it and room for a project. TearDown
// drops the project first, while the manager and the fakes it may be bound to still exist. A null
// manager fails SetUp, and then the test body does not run.
class ProjectBinding : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(manager, nullptr); }
    void TearDown() override
    {
        project.reset();
        externals.clear();
    }

    // The name carries the number that a universe's PatchBase is matched with, as text, and the
    // path is what recreation data is matched with. The returned reference stays valid when more
    // fakes are announced, because the vector moves the owning pointers and not the fakes
    // themselves.
    FakeUniverse& Announce(const char16_t* name, const char16_t* path)
    {
        externals.push_back(std::make_unique<FakeUniverse>(*manager, name, path));
        externals.back()->Announce();
        return *externals.back();
    }

    // Declared first and so destroyed last, after the fakes and the project that refer to it.
    std::unique_ptr<Communication::Base::Manager> manager{Communication::Base::Manager::Create(nullptr, 0)};
    std::vector<std::unique_ptr<FakeUniverse>> externals;
    std::unique_ptr<Project> project;
};

TEST_F(ProjectBinding, UniversesFollowTheManagersUniverseOfTheirNumberAndRebindWhenItChanges)
{
    FakeUniverse& first = Announce(u"1", u"Fake/1");
    FakeUniverse& second = Announce(u"2", u"Fake/2");
    project = Project::Create(manager.get());
    Universe* universe = AddUniverse(*project, u"A", 1);
    // Adding it to the list bound it by its number.
    EXPECT_EQ(universe->GetExternalUniverse(), first.GetIdentifier());
    EXPECT_EQ(universe->GetCommunicationManager(), manager.get());

    // A new number, a blocked auto-connection and a new name each rebind at once.
    universe->PatchBase.Set(2, false);
    // Number 2 matches the fake named 2. The number 5 set next matches none, and the universe then
    // holds the nil identifier instead of keeping its last binding.
    EXPECT_EQ(universe->GetExternalUniverse(), second.GetIdentifier());
    universe->PatchBase.Set(5, false);
    EXPECT_TRUE(universe->GetExternalUniverse().IsNil());
    *universe->PatchBase.GetValuePointer() = 1;
    // The number 1 was written through the value pointer, so it is the renaming that has to bring
    // about the rebinding, and it picks up the number as it now stands.
    universe->Name.Set(String(u"B"), false);
    EXPECT_EQ(universe->GetExternalUniverse(), first.GetIdentifier());
    // From here on the number no longer decides: it becomes 2 and the universe is renamed, yet the
    // binding to the first fake stays.
    universe->BlockAutoConnection.Set(true, false);
    *universe->PatchBase.GetValuePointer() = 2;
    universe->Name.Set(String(u"C"), false);
    EXPECT_EQ(universe->GetExternalUniverse(), first.GetIdentifier());
}

// Here the universes exist before the manager knows a matching external one, so the binding has to
// come from the manager's announcements. These arrive on another thread, which is why the test
// waits before it looks.
TEST_F(ProjectBinding, AChangeOfTheManagersUniversesBindsOnItsThread)
{
    project = Project::Create(manager.get());
    // Registered after the project, this handler hears each change after the project did.
    RecordingManagerHandler after;
    ASSERT_TRUE(manager->AddHandler(&after));
    Universe* byNumber = AddUniverse(*project, u"A", 2);
    // The number pass would drop a binding by path of a universe that does not block auto-connection.
    Universe* byPath = AddUniverse(*project, u"B", 1);
    // Its number 1 would match the first fake announced below. Ending up on Fake/Path instead
    // shows that a universe with auto-connection blocked goes by its recreation data.
    byPath->BlockAutoConnection.Set(true, false);
    byPath->SetRecreationData(String(u"Fake/Path"));
    EXPECT_TRUE(byNumber->GetExternalUniverse().IsNil());

    Announce(u"1", u"Fake/1");
    FakeUniverse& second = Announce(u"2", u"Fake/2");
    FakeUniverse& path = Announce(u"3", u"Fake/Path");
    // One for each announcement above. This handler is called after the project, so once it has
    // heard the third, the project has dealt with all three.
    ASSERT_TRUE(after.WaitFor(3));
    {
        // Bindings are written on the manager's thread, so the test reads them under the
        // document's read lock.
        Document::ReadScope read(project.get());
        EXPECT_EQ(byNumber->GetExternalUniverse(), second.GetIdentifier());
        EXPECT_EQ(byPath->GetExternalUniverse(), path.GetIdentifier());
    }
    manager->RemoveHandler(&after);
}

// Runs the same content through both file forms, the tree and the stream. The manager already
// knows the external universes when the file is read, so the bindings must be in place as soon as
// Load returns.
TEST_F(ProjectBinding, AProjectReadFromAFileFollowsTheManagersUniversesOfItsNumbersAndPaths)
{
    FakeUniverse& first = Announce(u"1", u"Fake/1");
    FakeUniverse& second = Announce(u"2", u"Fake/2");
    FakeUniverse& byPath = Announce(u"3", u"Fake/Path");
    for (const auto& [version, tree] : {std::pair{1090000u, true}, std::pair{2020000021u, false}})
    {
        TestFiles::ProjectFileRecord record;
        record.version = version;
        record.treeForm = tree;
        // The file order differs from the numbers on purpose: position 0 has number 2 and position
        // 1 has number 1, so binding by position would give the wrong external universes. Number 9
        // matches nothing announced, which leaves the third universe to its path.
        for (const auto& [name, number] : {std::pair{"B", 2}, std::pair{"A", 1}, std::pair{"Unknown", 9}})
        {
            TestFiles::UniverseRecord universe;
            universe.identifier = Core::Types::Uuid::Create().ToString().ToUtf8String();
            universe.name = name;
            universe.patchBase = number;
            record.universes.push_back(universe);
        }
        record.universes[2].blockAutoConnection = true;
        record.universes[2].recreationData = "Fake/Path";
        TestSupport::TemporaryFolder folder;
        ASSERT_TRUE(TestFiles::WriteFile(folder / "show.k4p", TestFiles::ProjectFile(record)));
        ProjectDeserializationContext context;
        // Has to be set before Load, because the context is how the project being read gets its
        // manager.
        context.SetCommunicationManager(manager.get());
        std::int32_t error = 0;
        project = Project::Load(context, String::FromUtf8(folder / "show.k4p"), nullptr, &error);
        ASSERT_TRUE(project) << error;
        EXPECT_EQ(project->Universes[0]->GetExternalUniverse(), second.GetIdentifier()) << version;
        EXPECT_EQ(project->Universes[1]->GetExternalUniverse(), first.GetIdentifier()) << version;
        EXPECT_EQ(project->Universes[2]->GetExternalUniverse(), byPath.GetIdentifier()) << version;
        EXPECT_EQ(project->Universes[2]->GetListPosition(), 2) << version;
        // Once read, the project rebinds at once again.
        project->Universes[0]->PatchBase.Set(1, false);
        // The second universe has number 1 as well, so two universes of a project can be bound to
        // the same external one.
        EXPECT_EQ(project->Universes[0]->GetExternalUniverse(), first.GetIdentifier()) << version;
        project.reset();
    }
}

// The project listens to the manager, so its destruction must end that. Otherwise the announcement
// below would call a handler that no longer exists. Waiting for the second handler makes sure the
// announcement has really been delivered before the test ends.
TEST_F(ProjectBinding, AProjectGoneFromTheManagerHearsNothing)
{
    project = Project::Create(manager.get());
    project.reset();
    RecordingManagerHandler after;
    ASSERT_TRUE(manager->AddHandler(&after));
    Announce(u"1", u"Fake/1");
    ASSERT_TRUE(after.WaitFor(1));
    manager->RemoveHandler(&after);
}

} // namespace

namespace
{

// A placeable object of any node type.
class PlacedObject : public Object
{
public:
    // Passing the type on lets one class stand in for an ordinary object, a camera or smoke, since
    // the project judges a moved object by its type id.
    PlacedObject(Document* document, std::int32_t type) : Object(Kind::Static, true, document, type) {}
};

// The same rule as in the test with handmade notifications, now driven by real objects in the
// project's list whose transformations are set.
TEST(ProjectTests, MovingTenObjectsInOneChangeAnnouncesTheGeometryOnce)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    CodeRecorder recorder;
    project->AddHandler(&recorder);
    std::vector<PlacedObject*> objects;
    for (int i = 0; i < 10; ++i)
    {
        objects.push_back(new PlacedObject(project.get(), 0x40000));
        project->Objects.AddWithoutUndo(objects.back());
    }
    auto* camera = new PlacedObject(project.get(), Project::CameraTypeId);
    auto* smoke = new PlacedObject(project.get(), Project::SmokeTypeId);
    project->Objects.AddWithoutUndo(camera);
    project->Objects.AddWithoutUndo(smoke);
    Core::Types::Composite::Matrix4f moved;
    moved[12] = 3.0f;

    recorder.codes.clear();
    {
        // Gathers the ten recorded moves into one change, which ends with the closing brace. The
        // count is read after that, because the geometry notification is sent at the end of the
        // change.
        Document::ChangeScope change(project.get());
        for (PlacedObject* object : objects)
            object->Transformation.Set(moved, true);
    }
    EXPECT_EQ(recorder.Count(Project::GeometryChangedCode), 1u);

    // Cameras and smoke move without changing the venue's geometry.
    recorder.codes.clear();
    {
        Document::ChangeScope change(project.get());
        camera->Transformation.Set(moved, true);
        smoke->Transformation.Set(moved, true);
    }
    EXPECT_EQ(recorder.Count(Project::GeometryChangedCode), 0u);
    // Undoing the move is a change of its own that moved objects.
    recorder.codes.clear();
    // The first undo takes back the camera and smoke moves and announces nothing; the second takes
    // back the ten objects and announces once. The total over both is therefore 1.
    project->GetUndo().Undo();
    project->GetUndo().Undo();
    EXPECT_EQ(recorder.Count(Project::GeometryChangedCode), 1u);
    project->RemoveHandler(0);
}

TEST(ProjectTests, SelectingAnObjectClearsSelectionSynchronizedAndTakesTheNextNumber)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    auto* group = new Group(project.get());
    project->Objects.AddWithoutUndo(group);
    project->SetSelectionSynchronized(true);
    group->Highlighted.Set(true, false);
    EXPECT_TRUE(project->IsSelectionSynchronized());
    // Selecting takes order number 0 for the group, so the project's next one is 1. Highlighting
    // took none.
    group->SetSelected(true);
    EXPECT_FALSE(project->IsSelectionSynchronized());
    EXPECT_EQ(project->GetNextSelectionOrder(), 1u);
}

// Positions count from 0 and are renumbered on removal: without the first layer, the remaining two
// move from 1 and 2 to 0 and 1.
TEST(ProjectTests, LayerListPositionsFollowTheList)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<Layer*> layers;
    for (int i = 0; i < 3; ++i)
    {
        layers.push_back(new Layer(project.get()));
        project->Layers.AddWithoutUndo(layers.back());
    }
    EXPECT_EQ(layers[2]->GetListIndex(), 2u);
    project->Layers.RemoveAt(0);
    EXPECT_EQ(layers[1]->GetListIndex(), 0u);
    EXPECT_EQ(layers[2]->GetListIndex(), 1u);
    // The current drawing layer is what the nodes are told, and it clears when its layer goes.
    project->CurrentDrawingLayer.Set(layers[2], false);
    EXPECT_EQ(ProjectServices::Of(layers[1])->GetCurrentDrawingLayer(), layers[2]);
    EXPECT_EQ(project->FindLayer(layers[1]->GetIdentifier()), layers[1]);
    // The list now holds layers[1] and layers[2], so position 1 is the current drawing layer. The
    // project must let go of it here, or its nodes would be told of a layer that is no longer in
    // the list.
    project->Layers.RemoveAt(1);
    EXPECT_EQ(project->GetCurrentDrawingLayer(), nullptr);
}

class CountingVisitor : public ProjectVisitor
{
public:
    void VisitGroup(Group* group) override { visited.push_back(group); }
    std::vector<Group*> visited;
};

// The visit goes depth first: the member of the first group comes before the second group,
// although it is not in the project's own list. With the second argument true, the groups and the
// member are still visited.
TEST(ProjectTests, AcceptVisitsTheObjectsInListOrderWithTheirMembers)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    auto* first = new Group(project.get());
    auto* inner = new Group(project.get());
    first->Members.AddWithoutUndo(inner);
    auto* second = new Group(project.get());
    project->Objects.AddWithoutUndo(first);
    project->Objects.AddWithoutUndo(second);
    CountingVisitor visitor;
    project->Accept(visitor, false);
    EXPECT_EQ(visitor.visited, (std::vector<Group*>{first, inner, second}));
    CountingVisitor objectsOnly;
    project->Accept(objectsOnly, true);
    EXPECT_EQ(objectsOnly.visited.size(), 3u);
}

} // namespace

namespace
{

class SceneObject : public Object
{
public:
    explicit SceneObject(Document* document) : Object(Kind::Static, true, document, 0x40000) {}
};

// Sets one element, so a test can tell where an object stands by comparing a single float.
Core::Types::Composite::Matrix4f At(float x)
{
    Core::Types::Composite::Matrix4f matrix;
    matrix[12] = x;
    return matrix;
}

// SetCurrentScene works in two steps: it stores the present arrangement in the scene being left,
// then applies what the new scene holds. The object's element 12 is 1 under A and 2 under B, which
// makes a missed store or a missed apply visible as the wrong number.
TEST(ProjectTests, ChangingTheCurrentSceneStoresTheSceneLeftAndAppliesTheNewOne)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    auto* object = new SceneObject(project.get());
    *object->IncludeInScenes.GetValuePointer() = true;
    project->Objects.AddWithoutUndo(object);
    auto* a = new Scene(project.get());
    auto* b = new Scene(project.get());
    project->Scenes.AddWithoutUndo(a);
    project->Scenes.AddWithoutUndo(b);

    object->Transformation.Set(At(1), false);
    project->SetCurrentScene(a, false);
    EXPECT_EQ(project->CurrentScene.Get(), a);
    // A new scene is empty: choosing it leaves the object where it stands.
    project->SetCurrentScene(b, false);
    EXPECT_EQ(object->Transformation.Get()[12], 1.0f);
    object->Transformation.Set(At(2), false);
    // Back to A: B keeps the move made while it was current, A puts the object where it stood in A.
    project->SetCurrentScene(a, false);
    EXPECT_EQ(object->Transformation.Get()[12], 1.0f);
    project->SetCurrentScene(b, false);
    EXPECT_EQ(object->Transformation.Get()[12], 2.0f);
    // Choosing the current scene again captures the present arrangement first.
    object->Transformation.Set(At(3), false);
    // B last stored 2. Were that applied without storing the present arrangement first, the object
    // would jump from 3 back to 2.
    project->SetCurrentScene(b, false);
    EXPECT_EQ(object->Transformation.Get()[12], 3.0f);

    // A recorded change is one undo group: undo restores the object and the scene before it.
    project->SetCurrentScene(a, true);
    EXPECT_EQ(object->Transformation.Get()[12], 1.0f);
    // A single undo has to bring back both the scene pointer and the object: from A with 1 to B
    // with 3.
    project->GetUndo().Undo();
    EXPECT_EQ(project->CurrentScene.Get(), b);
    EXPECT_EQ(object->Transformation.Get()[12], 3.0f);
}

} // namespace

TEST(ProjectTests, UndoStepsHoldingStoredImagesGoBeforeTheImageStore)
{
    // Each recorded logo change keeps the logo it replaced; the steps must give them back while the store that
    // counts them is still there (AddressSanitizer reports the use after free otherwise).
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<Core::Types::Uuid> identities;
    // The first change replaces no logo, the second step keeps the first logo and the third step
    // keeps the second.
    for (std::uint32_t colour : {0xFF112233u, 0xFF445566u, 0xFF778899u})
    {
        Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(1, 1, false));
        image->GetPixels()[0] = colour;
        // The store counts uses under this identity, so it is noted before the image is handed
        // over.
        identities.push_back(image->GetIdentity());
        project->DrawingLogo.Set(
            ImageStoredImage::CopyToStore(Core::Types::Ref<ImageStoredImage>(new ImageStoredImage(nullptr, image)),
                                          &project->GetImageStore()),
            true);
    }
    EXPECT_EQ(project->GetImageStore().GetUseCount(identities[0]), 1) << "held by an undo step";
    // Makes the second logo current again and moves the third into the redo step. Undo and redo
    // steps then both hold stored images.
    project->GetUndo().Undo();
    EXPECT_EQ(project->GetImageStore().GetUseCount(identities[2]), 1) << "held by a redo step";
    // Destroying the project is the step under test: it happens while the undo and redo steps
    // still hold images counted by its store.
    project.reset();
}
