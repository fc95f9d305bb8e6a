/*
 * Checks the operations that grow or replace a selection, by layer, fixture type, drawing block,
 * motion fixture, labels or trusses, and the locator that finds the truss nearest to a fixture.
 * Each selection test places nodes, selects a few as the seed, runs the operation on the project
 * and reads back which nodes are selected. The truss tests take connection points and lines from
 * the truss model itself and derive their positions from them, so they do not depend on how the
 * model lies in its own frame. The locator test also follows how changes to the project invalidate
 * its cache.
 */
#include "Core/Types/Uuid.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Operations/ObjectLocator.h"
#include "Model/Operations/SelectionOperations.h"
#include "OperationsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using namespace OperationsTesting;
using Model::Operations::GetTrussModel;
using Model::Operations::ObjectLocator;
using Model::Operations::ObjectLocatorHandler;
using Model::Operations::SelectAdjacentTrussOperation;
using Model::Operations::SelectByDrawingBlockNameOperation;
using Model::Operations::SelectByFixtureTypeOperation;
using Model::Operations::SelectByLayerOperation;
using Model::Operations::SelectByTrussOperation;
using Model::Operations::SelectMotionControlledOperation;
using Model::Operations::SelectOnlyAnnotationsOperation;

// Only Data1 is set and the rest keeps its default, so two identifiers are equal exactly when
// their n is.
Core::Types::Uuid TypeIdentifier(std::uint8_t n)
{
    Core::Types::Uuid id;
    id.Data1 = n;
    return id;
}

TEST(SelectByLayerTest, EveryObjectOnTheLayerAlsoInGroupsAndFullGroupsFollow)
{
    Venue venue;
    Layer* stage = venue.AddLayer();
    Layer* house = venue.AddLayer();
    Box* picked = venue.Add("picked");
    Group* group = venue.AddGroup();
    Box* inGroup = venue.Add("in group", {}, group);
    Group* nested = venue.AddGroup(group);
    Box* deep = venue.Add("deep", {}, nested);
    Box* other = venue.Add("other");
    Box* bare = venue.Add("bare");
    for (Box* box : {picked, inGroup, deep})
        box->Layer.Set(stage, false);
    other->Layer.Set(house, false);
    venue.Select({picked, bare});
    // Both numbers are read before the operation runs, since the checks below compare against the
    // state it started from.
    const std::int32_t before = picked->GetSelectionOrder();
    const std::size_t groups = venue.project.GetUndo().GetUndoGroupCount();

    SelectByLayerOperation::Execute(venue.project);
    EXPECT_TRUE(inGroup->IsSelected());
    EXPECT_TRUE(deep->IsSelected());
    EXPECT_FALSE(other->IsSelected());
    EXPECT_TRUE(bare->IsSelected()) << "an object without a layer adds nothing and keeps its selection";
    // Groups settle from the inside out: deep is the only member of nested, so nested becomes
    // selected, and only then are both direct members of group, inGroup and nested, selected as
    // well.
    EXPECT_TRUE(nested->IsSelected());
    EXPECT_TRUE(group->IsSelected()) << "all its direct members ended up selected";
    EXPECT_GT(picked->GetSelectionOrder(), before) << "selected again: a new selection number";
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), groups) << "selection records no undo";
}

TEST(SelectByFixtureTypeTest, SameTypesAreSelectedANilTypeNeitherGivesNorTakes)
{
    Venue venue;
    // Type 0 stands for a fixture with the default identifier. plainA and plainB both have it, yet
    // equal nil identifiers must not count as the same type.
    auto fixture = [&](std::uint8_t type) {
        auto* f = venue.Place(new BoxedFixture(&venue.project, 0.1f));
        f->LibraryIdentifier = type ? TypeIdentifier(type) : Core::Types::Uuid();
        return f;
    };
    BoxedFixture* spotA = fixture(1);
    BoxedFixture* spotB = fixture(1);
    BoxedFixture* wash = fixture(2);
    BoxedFixture* plainA = fixture(0);
    BoxedFixture* plainB = fixture(0);
    venue.Select({spotA, plainA});
    SelectByFixtureTypeOperation::Execute(venue.project);
    EXPECT_TRUE(spotB->IsSelected());
    EXPECT_FALSE(wash->IsSelected());
    EXPECT_FALSE(plainB->IsSelected());
}

TEST(SelectByDrawingBlockNameTest, BlocksMatchWithoutCaseNamelessStaticsNeverMatch)
{
    Venue venue;
    // Places a static with the given block name, directly in the venue or in a group when one is
    // passed.
    auto drawing = [&](const char16_t* block, Group* into = nullptr) {
        Static* made = venue.Place(Static::Create(&venue.project), into);
        made->DrawingBlock.Set(Core::Types::String(block), false);
        return made;
    };
    Static* picked = drawing(u"Chair");
    Static* nameless = drawing(u"");
    Static* pickedAgain = drawing(u"TABLE");
    struct Row
    {
        const char* what;
        const char16_t* block;
        bool selected;
    };
    // The names collected from the selection are Chair and TABLE. A row matches when its whole
    // name equals one of them without regard to case, so Chairs fails although it starts with
    // Chair.
    const Row rows[] = {
        {"the same name", u"Chair", true},
        {"another case", u"cHAIR", true},
        {"the second collected name", u"table", true},
        {"a longer name", u"Chairs", false},
        {"another block", u"Desk", false},
        {"no name", u"", false},
    };
    // Entry i belongs to rows[i]; the check after the operation pairs them by index, so nothing
    // else may be added to this vector.
    std::vector<Static*> statics;
    for (const Row& row : rows)
        statics.push_back(drawing(row.block));
    // A group of two matching statics follows its members; a group with a non-matching one does not.
    Group* full = venue.AddGroup();
    Static* fullA = drawing(u"CHAIR", full);
    Static* fullB = drawing(u"chair", full);
    // The Desk static added below stays unselected, and that one member is enough to keep this
    // group from following.
    Group* mixed = venue.AddGroup();
    Static* mixedA = drawing(u"Chair", mixed);
    drawing(u"Desk", mixed);
    Box* box = venue.Add("box");
    venue.Select({picked, nameless, pickedAgain});
    // Unlike the selection by layer, which gives the picked object a new number, this operation
    // must leave the order of a static that is already selected as it was.
    const std::int32_t order = picked->GetSelectionOrder();

    SelectByDrawingBlockNameOperation::Execute(venue.project);
    for (std::size_t i = 0; i < statics.size(); ++i)
        EXPECT_EQ(statics[i]->IsSelected(), rows[i].selected) << rows[i].what;
    EXPECT_TRUE(fullA->IsSelected());
    EXPECT_TRUE(fullB->IsSelected());
    EXPECT_TRUE(full->IsSelected());
    EXPECT_TRUE(mixedA->IsSelected());
    EXPECT_FALSE(mixed->IsSelected());
    EXPECT_FALSE(box->IsSelected());
    EXPECT_TRUE(nameless->IsSelected()) << "a selection it gave nothing to stays";
    EXPECT_EQ(picked->GetSelectionOrder(), order) << "a static selected already is left alone";
}

TEST(SelectMotionControlledTest, WhatASelectedMotionFixtureMoves)
{
    Venue venue;
    auto* lift = venue.Place(new MotionFixture(&venue.project));
    auto* winch = venue.Place(new MotionFixture(&venue.project));
    Box* riser = venue.Add("riser");
    Box* flown = venue.Add("flown");
    Box* fixed = venue.Add("fixed");
    riser->MotionFixture.Set(lift, false);
    flown->MotionFixture.Set(winch, false);
    // A motion fixture that follows a selected one is moved by it too.
    winch->Object::MotionFixture.Set(lift, false);
    // Only one step is followed. riser and winch hang on lift and are taken, while flown hangs on
    // winch, which becomes selected only through this very run.
    venue.Select({lift});
    SelectMotionControlledOperation::Execute(venue.project);
    EXPECT_TRUE(riser->IsSelected());
    EXPECT_TRUE(winch->IsSelected());
    EXPECT_FALSE(flown->IsSelected()) << "the winch was not selected when the motion fixtures were collected";
    EXPECT_FALSE(fixed->IsSelected());
}

TEST(SelectOnlyAnnotationsTest, TheSelectionTurnsIntoTheLabelsOfWhatWasSelected)
{
    Venue venue;
    auto* sign = venue.Place(new Sign(&venue.project, "sign"));
    auto* other = venue.Place(new Sign(&venue.project, "other"));
    Box* box = venue.Add("box");
    // The seed mixes three kinds of node: a sign, which is replaced by its two labels, a box,
    // which has none and just drops out, and a single label. That label does not bring in its
    // sibling, so the first label of other stays unselected.
    venue.Select({sign, box, other->second.Get()});
    SelectOnlyAnnotationsOperation::Execute(venue.project);
    EXPECT_FALSE(sign->IsSelected());
    EXPECT_FALSE(box->IsSelected());
    EXPECT_TRUE(sign->first.Get()->IsSelected());
    EXPECT_TRUE(sign->second.Get()->IsSelected());
    EXPECT_FALSE(other->first.Get()->IsSelected());
    EXPECT_TRUE(other->second.Get()->IsSelected()) << "a label selected already stays";
}

// Straight box trusses of 2 m; a truss's two connection points sit at its ends, pointing out of it.
struct Rig : Venue
{
    // The type and the placement are both set before the truss joins the project, so it is never
    // listed there at a wrong position.
    Truss* AddTruss(const Matrix4f& placement)
    {
        Truss* truss = Truss::Create(&project);
        truss->Type.Set(Truss::TypeRectangularSection, false);
        *truss->Transformation.GetValuePointer() = placement;
        return Place(truss);
    }
    // The vector from a truss's first connection point to its second, in its own frame.
    Vector3f Span(const Truss& truss)
    {
        const BodyModel* model = GetTrussModel(truss);
        // These are EXPECT checks because the ASSERT macros return without a value and so cannot
        // be used in a function that returns a vector.
        EXPECT_NE(model, nullptr);
        EXPECT_EQ(model->GetAssemblyPoints().Count(), 2u);
        return model->GetAssemblyPoints()[1].Position - model->GetAssemblyPoints()[0].Position;
    }
};

TEST(SelectAdjacentTrussTest, ThreeInARowAreReachedThroughEachOther)
{
    Rig rig;
    Truss* first = rig.AddTruss(Matrix4f::Identity);
    // Moving a truss by this vector puts its start exactly on the end of the unmoved one, which
    // makes it the pitch of the row.
    const Vector3f span = rig.Span(*first);
    ASSERT_NEAR(span.Length(), 2.0f, 0.01f);
    // Listed so that one round of the search cannot reach the far end alone.
    Truss* third = rig.AddTruss(Matrix4f::Translation(span * 2.0f));
    Truss* second = rig.AddTruss(Matrix4f::Translation(span));
    // Without the offset this one would continue the row at the end of third. One centimetre is
    // well beyond the gap that still counts as joined.
    Truss* apart = rig.AddTruss(Matrix4f::Translation(span * 3.0f + Vector3f(0, 0, 0.01f)));
    rig.Select({first});
    // first touches second only, so third has to be found from second after that one has been
    // added.
    SelectAdjacentTrussOperation::Execute(rig.project);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_TRUE(third->IsSelected());
    EXPECT_FALSE(apart->IsSelected()) << "a centimetre off the third one's end";
}

TEST(SelectAdjacentTrussTest, ConnectionPointsMustPointAgainstEachOther)
{
    Rig rig;
    Truss* a = rig.AddTruss(Matrix4f::Identity);
    const Vector3f span = rig.Span(*a);
    // The first connection point is the pivot of the turned back case: the rightmost matrix moves
    // it to the origin, the half turn reverses the span, and the leftmost matrix sets it down on
    // the end of a. The second point then lands on the start of a. The turn has to be about an
    // axis across the span, since a turn about the span itself would reverse nothing.
    const Vector3f start = GetTrussModel(*a)->GetAssemblyPoints()[0].Position;
    // A half turn about an axis across the span.
    const Matrix4f halfTurn = std::abs(span.z) < 0.5f ? Matrix4f::RotationZ(std::numbers::pi_v<float>)
                                                      : Matrix4f::RotationX(std::numbers::pi_v<float>);
    struct Case
    {
        const char* name;
        Matrix4f placement;
        bool connected;
    };
    // Being joined takes two things: points that coincide and directions that oppose each other.
    // The last two rows bracket the distance limit with gaps of 0.5 mm and 2 mm.
    const Case cases[] = {
        {"end to start", Matrix4f::Translation(span), true},
        // The same place: both ends meet but point the same way.
        {"on top", Matrix4f::Identity, false},
        // Turned back onto our length from our end: its start meets our end, pointing the same way.
        {"turned back", Matrix4f::Translation(start + span) * halfTurn * Matrix4f::Translation(-start), false},
        {"within a millimetre", Matrix4f::Translation(span + Vector3f(0, 0.0005f, 0)), true},
        {"beyond a millimetre", Matrix4f::Translation(span + Vector3f(0, 0.002f, 0)), false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Truss* b = rig.AddTruss(k.placement);
        // Asked both ways round, because the answer must not depend on which truss comes first.
        EXPECT_EQ(SelectAdjacentTrussOperation::AreConnected(*a, *b), k.connected);
        EXPECT_EQ(SelectAdjacentTrussOperation::AreConnected(*b, *a), k.connected);
        // b was placed last, so the last index is its own. It is removed so that each case starts
        // with a alone, and b must not be used after this.
        rig.project.Objects.DeleteAt(rig.project.Objects.GetCount() - 1);
    }
}

TEST(SelectByTrussTest, AFixtureIsTakenByItsNearestTrussWithinItsReach)
{
    struct Case
    {
        float distance;
        float half; // the box's half size; its diagonal is 2 sqrt(3) times that
        bool selected;
    };
    // The rows fit a reach that is the larger of 0.5 and the box's diagonal. A half size of 0.1
    // gives a diagonal of about 0.35, so 0.5 holds and 0.6 is too far; 0.18 gives about 0.62,
    // which takes in 0.6.
    const Case cases[] = {
        {0.3f, 0.1f, true},   // reach 0.5
        {0.6f, 0.1f, false},  // reach 0.5
        {0.6f, 0.18f, true},  // diagonal 0.62
        {0.6f, -1.0f, false}, // no box: reach 0.5
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.distance << " " << k.half);
        Rig rig;
        Truss* truss = rig.AddTruss(Matrix4f::Identity);
        const Vector3f span = rig.Span(*truss);
        // Five metres off along z, and not part of the seed: it must neither take the fixture nor
        // become selected itself.
        Truss* other = rig.AddTruss(Matrix4f::Translation(0, 0, 5));
        rig.Select({truss});
        // Out from the middle of a chord's first bay, away from the truss's centre line: that chord is the
        // nearest segment, at the distance.
        const BodyModel* model = GetTrussModel(*truss);
        // The truss stands at the identity, so the coordinates of its model are also those of the
        // venue and need no conversion.
        const auto& chord = model->GetAssemblyLines()[0];
        const Vector3f start = model->GetAssemblyPoints()[0].Position;
        // Scaled to length 1, so that the dot product below is a length along the truss.
        const Vector3f axis = span * (1.0f / span.Length());
        const Vector3f middle = (chord.Start + chord.End) * 0.5f;
        // The point of the centre line level with the middle of the chord. From there to the chord
        // is straight outwards, so a fixture moved on by k.distance along that direction has
        // exactly this distance from the chord.
        const Vector3f foot = start + axis * (middle - start).Dot(axis);
        const Vector3f out = (middle - foot) * (1.0f / (middle - foot).Length());
        auto* fixture = rig.Place(new BoxedFixture(&rig.project, k.half));
        *fixture->Transformation.GetValuePointer() = Matrix4f::Translation(middle + out * k.distance);
        SelectByTrussOperation::Execute(rig.project);
        EXPECT_EQ(fixture->IsSelected(), k.selected);
        EXPECT_FALSE(other->IsSelected());
    }
}

TEST(ObjectLocatorTest, NamedOnlyTiesAndTheCacheFollowTheTrusses)
{
    Rig rig;
    // Both trusses share one place, so any fixture is equally far from the two. The fixture is set
    // on the start of a line of the model, at distance zero, and thus within reach without having
    // a box.
    Truss* a = rig.AddTruss(Matrix4f::Identity);
    Truss* b = rig.AddTruss(Matrix4f::Identity);
    auto* fixture = rig.Place(new BoxedFixture(&rig.project, -1.0f));
    const auto& line = GetTrussModel(*a)->GetAssemblyLines()[0];
    *fixture->Transformation.GetValuePointer() = Matrix4f::Translation(line.Start);

    struct Counter : ObjectLocatorHandler
    {
        void HandleObjectLocatorInvalidated(ObjectLocator*) override { ++count; }
        int count = 0;
    } counter;
    // Created before the changes below, so that it gets to see them as they happen.
    Core::Types::Ref<ObjectLocator> locator = ObjectLocator::Create(rig.project);
    locator->AddHandler(&counter);
    EXPECT_EQ(locator->FindNearestTruss(fixture, false), b) << "equal distances: the later truss wins";
    EXPECT_EQ(locator->FindNearestTruss(fixture, true), nullptr) << "neither has a unit name";

    // Recorded as an undo step, unlike the changes made while building the scene. This single
    // change must call the handler exactly once.
    a->Unit.Set(Core::Types::String(u"T1"), true);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(locator->FindNearestTruss(fixture, true), a);

    // Moving the named truss away takes it out of reach; a new truss joins the cache.
    a->Transformation.Set(Matrix4f::Translation(0, 0, 10), true);
    // b is still within reach, but it has no unit name and so does not count here.
    EXPECT_EQ(locator->FindNearestTruss(fixture, true), nullptr);
    Truss* c = rig.AddTruss(Matrix4f::Identity);
    // c ties with b, as a did before, and wins as the later one. This also shows that the cache
    // was rebuilt after the new truss was added.
    EXPECT_EQ(locator->FindNearestTruss(fixture, false), c);
    // The unit name, the move and the new truss account for three calls. It is a lower bound, so
    // adding a truss may call more than once.
    EXPECT_GE(counter.count, 3);
    // The handler was registered by address, so it is taken off while the local counter still
    // exists.
    locator->RemoveHandler(&counter);

    // A predicate that defers every trigger keeps the cache and notes that one is pending.
    Core::Types::Ref<ObjectLocator> deferring =
        ObjectLocator::Create(rig.project, [](const DocumentTrigger*, bool) { return true; });
    // The same move reaches both locators: the one with the predicate keeps its cache and turns
    // pending, the one without drops its cache at once.
    c->Transformation.Set(Matrix4f::Translation(0, 0, 10), true);
    EXPECT_TRUE(deferring->IsPending());
    EXPECT_TRUE(deferring->IsCacheValid());
    EXPECT_FALSE(locator->IsCacheValid());
}

} // namespace
