// The motion an object inherits from the chain of motion fixtures it follows, the binding of the motion-fixture
// identifiers that files store, and the copy of the reference.

#include "Model/Base/Project/Project.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/SelectableTesting.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using namespace SelectableTesting;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using ObjectTesting::TestMotionFixture;
using ObjectTesting::TestObject;

// A turn and a shift do not commute, so a chain composed in the wrong order fails the comparison:
// TurnA * MoveB takes the origin to (1, 2, 3) and then to (3, 2, -1), while MoveB * TurnA takes it
// to (1, 2, 3).
const Matrix4f TurnA = Matrix4f::RotationY(std::numbers::pi_v<float> / 2);
const Matrix4f MoveB = Matrix4f::Translation(1, 2, 3);
const Matrix4f MoveC = Matrix4f::Translation(0, 0, -5);

// Compares with a tolerance because the cosine of a quarter turn in float is close to zero but not
// exactly zero. The text in what tells the cases of a table apart when one fails.
void ExpectNear(const Matrix4f& actual, const Matrix4f& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
}

// The live transformation is set before the fixture joins the project, so it is in place when a
// follower is bound. Adding without undo keeps the undo group count at zero, which several tests
// compare against.
TestMotionFixture* AddFixture(TestProject& project, const Matrix4f& live)
{
    auto* fixture = new TestMotionFixture(&project);
    fixture->SetLiveTransformation(live);
    project.objects.AddWithoutUndo(fixture);
    return fixture;
}

TestObject* AddObject(TestProject& project)
{
    auto* object = new TestObject(&project);
    project.objects.AddWithoutUndo(object);
    return object;
}

// Each further fixture multiplies on the left of what the object has so far. A loop anywhere along
// the chain makes the whole result the identity, not the product of the part before it.
TEST(MotionChainTest, TheMotionFollowsTheChainAndIsTheIdentityForAnyLoop)
{
    // Fixtures 0 to n - 1 with their live transformations; fixture i follows fixture follows[i] (-1: none), the
    // object follows fixture 0 when there is one.
    struct Case
    {
        const char* name;
        std::vector<Matrix4f> lives;
        // Needs one entry for each entry of lives, since the set-up loop reads follows[i] for
        // every fixture it created.
        std::vector<int> follows;
        Matrix4f expected;
    };
    // With three fixtures the object follows 0, 0 follows 1 and 1 follows 2. The origin goes to
    // (1, 2, 3) by MoveB, to (3, 2, -1) by TurnA and to (3, 2, -6) by MoveC. In the last case the
    // chain runs 0, 1, 2, 1: it never comes back to fixture 0, so checking for a return to the
    // start would not find the loop.
    const Case cases[] = {
        {"no fixture", {}, {}, Matrix4f::Identity},
        {"one fixture", {MoveB}, {-1}, MoveB},
        {"two fixtures compose, the inner motion first", {MoveB, TurnA}, {1, -1}, TurnA * MoveB},
        {"three fixtures", {MoveB, TurnA, MoveC}, {1, 2, -1}, MoveC * TurnA * MoveB},
        {"a fixture that follows itself", {MoveB}, {0}, Matrix4f::Identity},
        {"a loop of three", {MoveB, TurnA, MoveC}, {1, 2, 0}, Matrix4f::Identity},
        {"a chain that runs into a loop further on", {MoveB, TurnA, MoveC}, {1, 2, 1}, Matrix4f::Identity},
    };
    for (const Case& c : cases)
    {
        TestProject project;
        TestObject* object = AddObject(project);
        // A leftover motion is planted first, so an expected identity proves that setting the
        // reference wrote the motion. This holds even for the first case, which sets null where
        // the reference was null already.
        object->MotionTransformation.SetWithoutUndo(Matrix4f::Translation(9, 9, 9));
        std::vector<TestMotionFixture*> fixtures;
        // The fixtures all exist before the first link is made, because follows may name a fixture
        // with a higher index.
        for (const Matrix4f& live : c.lives)
            fixtures.push_back(AddFixture(project, live));
        for (std::size_t i = 0; i < fixtures.size(); ++i)
        {
            if (c.follows[i] >= 0)
                fixtures[i]->MotionFixture.Set(fixtures[static_cast<std::size_t>(c.follows[i])], false);
        }
        // The object is bound last, when the chain is complete. A loop closed after binding gives
        // another result, as the test of the noticed loop shows.
        object->MotionFixture.Set(fixtures.empty() ? nullptr : fixtures[0], false);
        ExpectNear(object->MotionTransformation.Get(), c.expected, c.name);
        // Without undo steps: the motion is derived, never edited.
        EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u) << c.name;
    }

    // An object that is no motion fixture moves nothing.
    TestProject project;
    TestObject* object = AddObject(project);
    object->MotionTransformation.SetWithoutUndo(MoveB);
    // The reference takes a plain object without complaint; it is the derivation that finds no
    // motion in it and replaces the planted MoveB by the identity.
    object->MotionFixture.Set(AddObject(project), false);
    ExpectNear(object->MotionTransformation.Get(), Matrix4f::Identity, "a plain object");
}

// The project's childCodes collects the events that reach it from its objects. It is cleared
// before each step, so what it holds afterwards belongs to that step alone.
TEST(MotionChainTest, ChangesAlongTheChainReachTheFollowersOnlyWhenTheMotionChanges)
{
    TestProject project;
    TestMotionFixture* outer = AddFixture(project, Matrix4f::Identity);
    TestMotionFixture* inner = AddFixture(project, MoveB);
    inner->MotionFixture.Set(outer, false);
    TestObject* object = AddObject(project);
    object->MotionFixture.Set(inner, false);
    ExpectNear(object->MotionTransformation.Get(), MoveB, "start");

    // The outer fixture moves: the inner one's motion changes, and the object follows both.
    project.childCodes.clear();
    // The inner fixture's own motion comes from the outer one and does not contain its live
    // transformation, so it becomes TurnA. The object follows the inner fixture and gets both,
    // TurnA * MoveB.
    outer->SetLiveTransformation(TurnA);
    ExpectNear(inner->MotionTransformation.Get(), TurnA, "inner");
    ExpectNear(object->MotionTransformation.Get(), TurnA * MoveB, "object");
    // One event comes from the inner fixture and one from the object; the outer fixture follows
    // nothing, so its motion stays. The code is counted, not the whole list compared, because this
    // step may announce other changes too.
    const auto motionChanges =
        std::count(project.childCodes.begin(), project.childCodes.end(), Object::MotionTransformationId);
    EXPECT_EQ(motionChanges, 2);

    // The same live transformation again changes nothing and announces nothing.
    project.childCodes.clear();
    inner->SetLiveTransformation(MoveB);
    outer->SetLiveTransformation(TurnA);
    EXPECT_TRUE(project.childCodes.empty());

    // Setting the same fixture again derives the same motion: the reference is announced, the motion is not.
    project.childCodes.clear();
    object->MotionFixture.Set(inner, false);
    EXPECT_EQ(project.childCodes, std::vector<std::uint32_t>{Object::MotionFixtureId});
}

// There are two ways to derive the motion, and they treat a loop differently: setting the
// reference starts from scratch and yields the identity, while news from the followed fixture
// leaves the stored motion as it was.
TEST(MotionChainTest, ALoopNoticedThroughTheFixtureKeepsTheMotionAndANewReferenceClearsIt)
{
    TestProject project;
    TestMotionFixture* fixture = AddFixture(project, MoveB);
    TestObject* object = AddObject(project);
    object->MotionFixture.Set(fixture, false);
    // The fixture now follows itself; its own motion stays the identity, so the object hears nothing yet.
    fixture->MotionFixture.Set(fixture, false);
    ExpectNear(object->MotionTransformation.Get(), MoveB, "before the fixture moves");
    // Its live transformation changes: the object notices the loop and keeps the motion it had.
    fixture->SetLiveTransformation(MoveC);
    // MoveB tells the outcomes apart: MoveC would mean the new live transformation was taken in
    // spite of the loop, the identity that the motion was cleared.
    ExpectNear(object->MotionTransformation.Get(), MoveB, "after the fixture moved");
    // Setting the reference derives the motion from scratch: a loop is the identity.
    object->MotionFixture.Set(fixture, false);
    ExpectNear(object->MotionTransformation.Get(), Matrix4f::Identity, "reference set again");
}

TEST(MotionChainTest, AFixtureThatLeavesTheProjectTakesItsMotionWithIt)
{
    TestProject project;
    TestMotionFixture* fixture = AddFixture(project, MoveB);
    TestObject* object = AddObject(project);
    object->MotionFixture.Set(fixture, false);
    // The fixture was added first, so it stands at index 0. RemoveAt records an undo step, unlike
    // the additions above, and this is the step that Undo takes back.
    project.objects.RemoveAt(0);
    EXPECT_EQ(object->MotionFixture.Get(), nullptr);
    ExpectNear(object->MotionTransformation.Get(), Matrix4f::Identity, "fixture removed");
    // Undo brings the fixture and the reference back, and the motion with them.
    project.GetUndo().Undo();
    // Comparing with the old pointer requires that the removed fixture is kept alive for the undo
    // step and not built anew.
    EXPECT_EQ(object->MotionFixture.Get(), fixture);
    ExpectNear(object->MotionTransformation.Get(), MoveB, "undone");
}

TEST(MotionChainTest, ADetachedObjectDerivesNothing)
{
    TestProject project;
    TestMotionFixture* fixture = AddFixture(project, MoveB);
    // The object knows the project as its document but is in none of its lists, which is what
    // makes it detached. Declared after the project, it is destroyed before it.
    TestObject object(&project);
    object.MotionFixture.Set(fixture, false);
    ExpectNear(object.MotionTransformation.Get(), Matrix4f::Identity, "detached");
}

TEST(MotionFixtureReferenceTest, OnlyAMotionFixtureOfTheProjectIsBound)
{
    TestProject project;
    TestMotionFixture* fixture = new TestMotionFixture(&project);
    fixture->SetLiveTransformation(MoveB);
    // The fixture is a member of a group, so binding it by identifier needs a search that goes
    // into groups and not just along the top-level list.
    auto* group = new Group(&project);
    group->Members.AddWithoutUndo(fixture);
    project.objects.AddWithoutUndo(group);
    TestObject* plain = AddObject(project);
    TestObject* object = AddObject(project);

    struct Case
    {
        const char* name;
        Uuid identifier;
        bool resolved;
        const Object* bound;
    };
    // An empty pending identifier counts as resolved, since there is nothing to bind. The plain
    // object and the group do exist in the project, yet they give the same result as an identifier
    // nobody has.
    const Case cases[] = {
        {"nothing pending", Uuid(), true, nullptr},
        {"a motion fixture inside a group", fixture->GetIdentifier(), true, fixture},
        {"an object that is no motion fixture", plain->GetIdentifier(), false, nullptr},
        {"a group", group->GetIdentifier(), false, nullptr},
        {"no node at all", Uuid::Create(), false, nullptr},
    };
    for (const Case& c : cases)
    {
        // Clears what the case before has bound; without this the plain object's case would still
        // find the fixture of the case above it.
        object->MotionFixture.Set(nullptr, false);
        object->SetPendingMotionFixtureIdentifier(c.identifier);
        EXPECT_EQ(object->ResolveMotionFixtureReference(), c.resolved) << c.name;
        EXPECT_EQ(object->MotionFixture.Get(), c.bound) << c.name;
        // The pending identifier is dropped after a failure as well, so an unresolvable reference
        // is reported once and not again.
        EXPECT_TRUE(object->GetPendingMotionFixtureIdentifier().IsNil()) << c.name;
        // Binding derives the motion at once.
        ExpectNear(object->MotionTransformation.Get(), c.bound ? MoveB : Matrix4f::Identity, c.name);
    }
}

TEST(MotionFixtureReferenceTest, CopiesKeepTheFixtureWithinTheProjectOnly)
{
    TestProject project;
    TestMotionFixture* fixture = AddFixture(project, MoveB);
    TestObject* source = AddObject(project);
    source->MotionFixture.Set(fixture, false);

    TestObject* copy = AddObject(project);
    copy->CopyObjectProperties(*source);
    EXPECT_EQ(copy->MotionFixture.Get(), fixture);
    ExpectNear(copy->MotionTransformation.Get(), MoveB, "same project");
    // The copy sets several properties and the reference, and none of this may leave an undo step.
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u);

    // The fixture belongs to the first project, so a copy that lands in a second one must not keep
    // pointing at it; both the reference and the motion derived from it stay behind.
    TestProject other;
    TestObject* across = AddObject(other);
    across->CopyObjectProperties(*source);
    EXPECT_EQ(across->MotionFixture.Get(), nullptr);
    ExpectNear(across->MotionTransformation.Get(), Matrix4f::Identity, "other project");
}

// Project files: both readers bind the stored identifiers once every object is read, wherever the fixture
// stands in the file.

constexpr const char* FixtureIdentifier = "3C3C3C3C-0000-4000-8000-000000000001";
// Names an object that is in the file but is no motion fixture, so the lookup succeeds and the
// binding must still refuse.
constexpr const char* PlainIdentifier = "3C3C3C3C-0000-4000-8000-000000000002";

// The marker is how a test finds the object again after reading, because the reader creates the
// objects and their pointers are not known beforehand.
TestFiles::TestObjectRecord Following(const char* identifier, std::uint32_t marker)
{
    TestFiles::TestObjectRecord record;
    record.object.motionFixture = identifier;
    record.marker = marker;
    return record;
}

// The result is indexed by marker. A slot stays null when no object has that marker, markers of 8
// and above are skipped, and the later of two equal markers wins.
std::vector<const TestObject*> ObjectsByMarker(const Project& project)
{
    std::vector<const TestObject*> found(8, nullptr);
    // A local class cannot use the function's local variables, so the result vector is passed in
    // through a pointer that must be set before the visit.
    struct Collect : ProjectVisitor
    {
        void VisitObject(Object* object) override
        {
            if (auto* test = dynamic_cast<TestObject*>(object); test && test->marker < found->size())
                (*found)[test->marker] = test;
        }
        std::vector<const TestObject*>* found = nullptr;
    } collect;
    collect.found = &found;
    // Accept is not const, hence the cast; this visitor stores pointers and changes nothing in the
    // project.
    const_cast<Project&>(project).Accept(collect, true);
    return found;
}

TEST(MotionFixtureReferenceTest, BothProjectReadersBindTheReferencesAfterReading)
{
    ObjectTesting::TestReadersScope readers;
    // One version is written in tree form and two are not. The expectations are the same for all
    // three, and the version is printed to tell which one failed.
    for (const auto& [version, tree] :
         {std::pair{1090000u, true}, std::pair{2019000002u, false}, std::pair{2020000021u, false}})
    {
        TestFiles::ProjectFileRecord record;
        record.version = version;
        record.treeForm = tree;
        // The followers come before the fixture in the file, one of them inside a group.
        TestFiles::GroupRecord group;
        group.objects = {Following(FixtureIdentifier, 1)};
        record.groups = {group};
        // Following fills in neither an identifier nor a class name, so both are set here. The
        // identifier is the one that markers 0 and 1 refer to.
        TestFiles::TestObjectRecord fixture = Following(TestFiles::NilGuid, 2);
        fixture.kind = 1;
        fixture.className = "TestMotionFixture";
        fixture.object.identifier = FixtureIdentifier;
        TestFiles::TestObjectRecord plain = Following(TestFiles::NilGuid, 3);
        plain.object.identifier = PlainIdentifier;
        // Marker 0 comes before the fixture it follows, marker 4 names the plain object, and
        // marker 5 names an identifier that no record here was given.
        record.objects = {Following(FixtureIdentifier, 0), fixture, plain, Following(PlainIdentifier, 4),
                          Following("3C3C3C3C-0000-4000-8000-0000000000FF", 5)};

        TestSupport::TemporaryFolder folder;
        const std::string path = folder / "motion.k4p";
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        std::unique_ptr<Project> project = Project::ReadFile(context, String::FromUtf8(path), &error);
        ASSERT_TRUE(project) << version << " error " << error;
        const std::vector<const TestObject*> objects = ObjectsByMarker(*project);
        // Asserts instead of expecting, because the checks below dereference these pointers.
        for (std::uint32_t marker = 0; marker < 6; ++marker)
            ASSERT_NE(objects[marker], nullptr) << version << " marker " << marker;
        const Object* motionFixture = objects[2];
        EXPECT_NE(dynamic_cast<const MotionSource*>(motionFixture), nullptr);
        EXPECT_EQ(objects[0]->MotionFixture.Get(), motionFixture) << version;
        EXPECT_EQ(objects[1]->MotionFixture.Get(), motionFixture) << version;
        // Markers 2 and 3 stored no reference, 4 and 5 one that cannot be bound. All four end
        // alike: no fixture and no identifier left pending.
        for (std::uint32_t marker : {2u, 3u, 4u, 5u})
        {
            EXPECT_EQ(objects[marker]->MotionFixture.Get(), nullptr) << version << " marker " << marker;
            EXPECT_TRUE(objects[marker]->GetPendingMotionFixtureIdentifier().IsNil()) << version;
        }
    }
}

} // namespace

namespace
{

TEST(MotionFixtureReferenceTest, TheResolverCountsWhatStaysUnresolvedAndTakesTheFirstOfEqualIdentifiers)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    project->AddDefaultSimulatorViews();
    const Uuid shared = Uuid::Create();
    // Two nodes with one identifier: the plain object comes first in visiting order, so it is the one found.
    auto* twin = new TestObject(project.get());
    twin->SetIdentifier(shared);
    project->Objects.AddWithoutUndo(twin);
    // This one would be a valid target, but the search stops at the twin and does not go on to a
    // later node with the same identifier that would fit.
    auto* hiddenFixture = new TestMotionFixture(project.get());
    hiddenFixture->SetIdentifier(shared);
    project->Objects.AddWithoutUndo(hiddenFixture);
    auto* fixture = new TestMotionFixture(project.get());
    fixture->SetLiveTransformation(MoveB);
    project->Objects.AddWithoutUndo(fixture);

    auto* follower = new TestObject(project.get());
    follower->SetPendingMotionFixtureIdentifier(fixture->GetIdentifier());
    project->Objects.AddWithoutUndo(follower);
    auto* ofTwin = new TestObject(project.get());
    ofTwin->SetPendingMotionFixtureIdentifier(shared);
    project->Objects.AddWithoutUndo(ofTwin);
    auto* lost = new TestObject(project.get());
    lost->SetPendingMotionFixtureIdentifier(Uuid::Create());
    project->Objects.AddWithoutUndo(lost);
    // A view's camera follows a fixture too.
    Camera* camera = project->SimulatorViews[0]->ViewCamera.Get();
    camera->SetPendingMotionFixtureIdentifier(fixture->GetIdentifier());

    // The two are ofTwin, whose identifier leads to a plain object, and lost, whose identifier
    // belongs to no node. The follower and the camera are bound and not counted.
    EXPECT_EQ(project->ResolveUnresolvedReferences(), 2u);
    EXPECT_EQ(follower->MotionFixture.Get(), fixture);
    ExpectNear(follower->MotionTransformation.Get(), MoveB, "follower");
    EXPECT_EQ(camera->MotionFixture.Get(), fixture);
    EXPECT_EQ(ofTwin->MotionFixture.Get(), nullptr);
    EXPECT_EQ(lost->MotionFixture.Get(), nullptr);
    // Everything pending was handled: a second pass has nothing left to resolve, and lookups work without the index.
    EXPECT_EQ(project->ResolveUnresolvedReferences(), 0u);
    // A direct lookup settles equal identifiers as the resolver does: the first node in visiting
    // order.
    EXPECT_EQ(project->FindSelectable(shared), twin);
    EXPECT_EQ(project->FindSelectable(fixture->GetIdentifier()), fixture);
    EXPECT_EQ(project->FindSelectable(Uuid::Create()), nullptr);
}

} // namespace
