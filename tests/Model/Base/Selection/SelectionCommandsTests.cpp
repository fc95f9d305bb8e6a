/*
 * Runs the commands that change a project through its selection: grouping, ungrouping, numbering,
 * duplicating and deleting. Each test builds a fresh venue with its own undo history, selects
 * nodes, calls a command and compares the project's object list and the nodes' properties with the
 * expected state. Most then undo and compare again, because a command has to come back as one undo
 * group. Setup values are written with a false second argument, which keeps them out of the undo
 * history that the tests count. ObjectList supplies the snapshots for the comparisons before and
 * after a command.
 */
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Selection/Selection.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Operations/OperationsTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace OperationsTesting;
using Core::Types::String;

// Copies the top-level pointers in list order, so a comparison checks both the identity and the
// position of each node. The copy does not follow later changes to the project, which is what lets
// a snapshot taken before a command be compared after its undo. Members of groups and attached
// accessories do not show up here.
std::vector<Selectable*> ObjectList(const Project& project)
{
    return std::vector<Selectable*>(project.Objects.begin(), project.Objects.end());
}

TEST(SelectionCommandsTest, GroupingMovesTheSelectionIntoANewGroupOneUndoRestoresIt)
{
    Venue venue;
    Selection selection(venue.project);
    Box* a = venue.Add("a");
    Box* b = venue.Add("b");
    Box* c = venue.Add("c");
    const std::vector<Selectable*> before = ObjectList(venue.project);
    // The reverse of the list order, so the member check below can tell the two orders apart.
    venue.Select({c, a});
    DocumentUndo& undo = venue.project.GetUndo();

    Group* group = selection.GroupSelected();
    ASSERT_NE(group, nullptr);
    // The new group goes to the end of the list: a, b, c becomes b, group once a and c have moved
    // into it.
    EXPECT_EQ(ObjectList(venue.project), (std::vector<Selectable*>{b, group}));
    // List order, not selection order.
    EXPECT_EQ(std::vector<Selectable*>(group->Members.begin(), group->Members.end()), (std::vector<Selectable*>{a, c}));
    EXPECT_TRUE(group->IsSelected());
    EXPECT_TRUE(a->IsAttached());
    // Creating the group, moving two members and changing the list count as one undo group, so a
    // single Undo has to reverse them all.
    EXPECT_EQ(undo.GetUndoGroupCount(), 1u);

    undo.Undo();
    EXPECT_EQ(ObjectList(venue.project), before);
    EXPECT_TRUE(a->IsAttached());
    EXPECT_TRUE(c->IsAttached());
    // Redo puts back the same Group object, not a new one, so the pointer obtained before the undo
    // still compares equal.
    undo.Redo();
    EXPECT_EQ(ObjectList(venue.project), (std::vector<Selectable*>{b, group}));

    selection.Clear();
    // With an empty selection the command returns null and records nothing. The undo group count
    // checked next would rise if an empty change were committed.
    EXPECT_EQ(selection.GroupSelected(), nullptr) << "nothing selected, nothing grouped";
    EXPECT_EQ(undo.GetUndoGroupCount(), 1u);
}

TEST(SelectionCommandsTest, UngroupingMovesTheMembersOutAndRemovesTheGroup)
{
    Venue venue;
    Selection selection(venue.project);
    Box* first = venue.Add("first");
    Group* group = venue.AddGroup();
    Box* a = venue.Add("a", {}, group);
    Group* inner = venue.AddGroup(group);
    Box* deep = venue.Add("deep", {}, inner);
    // A second group that stays unselected, to show that ungrouping touches selected groups and
    // leaves this one with its member.
    Group* kept = venue.AddGroup();
    Box* other = venue.Add("other", {}, kept);
    // Selecting the group also selects what is inside it, so inner is selected too when the
    // command runs. It must nevertheless stay a group, because it is not at the top level.
    selection.SelectNode(group, true);
    const std::vector<Selectable*> before = ObjectList(venue.project);

    selection.UngroupSelected();
    // The members are appended at the end, in member order, rather than put in the group's old
    // place: first, group, kept becomes first, kept, a, inner.
    EXPECT_EQ(ObjectList(venue.project), (std::vector<Selectable*>{first, kept, a, inner}));
    // The removed group is still read here and returns as the same pointer after Undo, so it has
    // to stay alive while the undo history can bring it back.
    EXPECT_FALSE(group->IsAttached());
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(inner->IsSelected());
    EXPECT_EQ(inner->Members.Get(0), deep) << "only the outermost level is taken apart";
    EXPECT_FALSE(other->IsSelected());

    venue.project.GetUndo().Undo();
    EXPECT_EQ(ObjectList(venue.project), before);
    EXPECT_EQ(group->Members.Get(0), a);
    EXPECT_EQ(group->Members.Get(1), inner);
}

// One setting of the channel numbering and its result for four fixtures. Overlap is how many
// fixtures in a row share a number, and gap is how many numbers are left out between two such
// runs. With start 10, overlap 3 and gap 2, three fixtures get 10 and the next gets 10 + 1 + 2 =
// 13. The run at 13 is not full, so the next start is 14 without a gap. With overlap 1 and gap 1
// the last run, at 7, is full, and the next start is 7 + 1 + 1 = 9.
struct NumberingCase
{
    std::int32_t start;
    std::int32_t overlap;
    std::int32_t gap;
    std::vector<std::int32_t> numbers;
    std::int32_t nextStart;
};

TEST(SelectionCommandsTest, ChannelsAreNumberedInSelectionOrderWithOverlapAndGap)
{
    const NumberingCase cases[] = {
        {1, 2, 0, {1, 1, 2, 2}, 3},
        {1, 1, 1, {1, 3, 5, 7}, 9},
        {10, 3, 2, {10, 10, 10, 13}, 14},
        {1, 1, 0, {1, 2, 3, 4}, 5},
        // An overlap below 1 numbers like 1.
        {5, 0, 0, {5, 6, 7, 8}, 9},
    };
    for (const NumberingCase& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.overlap << " " << k.gap);
        Venue venue;
        Selection selection(venue.project);
        std::vector<BoxedFixture*> fixtures;
        for (int i = 0; i < 4; ++i)
            fixtures.push_back(venue.Place(new BoxedFixture(&venue.project, 0.1f)));
        // Selected back to front: numbered in that order.
        for (int i = 3; i >= 0; --i)
            fixtures[i]->SetSelected(true);
        // This fixture is not selected, and its channel of 77 must have no influence on the
        // numbers or on the next start.
        venue.Place(new BoxedFixture(&venue.project, 0.1f))->Channel.Set(77, false);
        venue.project.SequentialChannelStart.Set(k.start, false);
        venue.project.SequentialChannelOverlap.Set(k.overlap, false);
        venue.project.SequentialChannelGap.Set(k.gap, false);

        selection.NumberSelected(Selection::NumberChannel);
        std::vector<std::int32_t> numbers;
        // Read back in the order of selection, last fixture first, so that the result lines up
        // with the expected list.
        for (int i = 3; i >= 0; --i)
            numbers.push_back(fixtures[i]->Channel.Get());
        EXPECT_EQ(numbers, k.numbers);
        EXPECT_EQ(venue.project.SequentialChannelStart.Get(), k.nextStart);

        // The advanced start is part of the same undo group as the channels. If it were stored
        // outside, undoing and numbering again would begin at the wrong number.
        venue.project.GetUndo().Undo();
        EXPECT_EQ(fixtures[0]->Channel.Get(), 0);
        EXPECT_EQ(venue.project.SequentialChannelStart.Get(), k.start);
    }
}

TEST(SelectionCommandsTest, UnitsAndCircuitsAreTextsWithPrefixAndPostfix)
{
    Venue venue;
    Selection selection(venue.project);
    Box* a = venue.Add("a");
    auto* fixture = venue.Place(new BoxedFixture(&venue.project, 0.1f));
    auto* sign = venue.Place(new Sign(&venue.project, "sign"));
    venue.Select({a, fixture, sign, sign->first.Get()});
    venue.project.SequentialUnitPrefix.Set(String(u"U"), false);
    venue.project.SequentialUnitPostfix.Set(String(u"-a"), false);
    venue.project.SequentialCircuitStart.Set(4, false);
    *venue.project.SequentialCircuitPrefix.GetValuePointer() = String();

    // The four nodes are taken in selection order. Three of them get prefix, number and postfix,
    // while the sign's label is passed over without using up a number, so the start goes from 1 to
    // 4.
    selection.NumberSelected(Selection::NumberUnit);
    EXPECT_EQ(a->Unit.Get().ToUtf8String(), "U1-a");
    EXPECT_EQ(fixture->Unit.Get().ToUtf8String(), "U2-a");
    EXPECT_EQ(sign->Unit.Get().ToUtf8String(), "U3-a");
    EXPECT_EQ(sign->first.Get()->Unit.Get().ToUtf8String(), "") << "labels are not numbered";
    EXPECT_EQ(venue.project.SequentialUnitStart.Get(), 4);

    // Only fixtures have circuits; a null prefix writes nothing.
    selection.NumberSelected(Selection::NumberCircuit);
    // Of the four selected nodes just the fixture takes a circuit, so the start moves by one, from
    // 4 to 5.
    EXPECT_EQ(fixture->Circuit.Get().ToUtf8String(), "4");
    EXPECT_EQ(venue.project.SequentialCircuitStart.Get(), 5);

    // Nothing selected: nothing numbered and the start stays.
    selection.Clear();
    selection.NumberSelected(Selection::NumberUnit);
    EXPECT_EQ(venue.project.SequentialUnitStart.Get(), 4);
}

TEST(SelectionCommandsTest, ThreeDuplicatesStandOneTwoAndThreeOffsetsAway)
{
    Venue venue;
    Selection selection(venue.project);
    Box* source = venue.Add("source", {2, 0, 5});
    Group* group = venue.AddGroup();
    Box* member = venue.Add("member", {0, 4, 0}, group);
    selection.SelectNode(source, true);
    selection.SelectNode(group, true);
    // Two top-level nodes at this point, source and group. Member does not count, as it is inside
    // the group.
    const std::size_t count = venue.project.Objects.GetCount();

    selection.DuplicateSelected({1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 3);
    // Three rounds of two copies each. Member is selected along with its group but is copied as
    // part of it, so it adds no top-level copy of its own.
    ASSERT_EQ(venue.project.Objects.GetCount(), count + 6);
    EXPECT_FALSE(source->IsSelected());
    EXPECT_FALSE(group->IsSelected());
    EXPECT_FALSE(member->IsSelected());
    for (int k = 1; k <= 3; ++k)
    {
        // Copies are appended round by round, source before group. With count 2, round 1 stands at
        // indices 2 and 3, round 2 at 4 and 5, and round 3 at 6 and 7.
        auto* copy = dynamic_cast<Box*>(venue.project.Objects.Get(count + 2 * (k - 1)));
        auto* groupCopy = dynamic_cast<Group*>(venue.project.Objects.Get(count + 2 * (k - 1) + 1));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(groupCopy, nullptr);
        ExpectNear(PositionOf(*copy), {2.0f + k, 0, 5});
        // The offset reaches the members of a copied group: member at (0, 4, 0) appears at (1, 4,
        // 0), (2, 4, 0) and (3, 4, 0).
        ExpectNear(PositionOf(*static_cast<Object*>(groupCopy->Members.Get(0))), {float(k), 4, 0});
        EXPECT_TRUE(copy->IsSelected());
        EXPECT_TRUE(groupCopy->IsSelected());
        EXPECT_TRUE(groupCopy->Members.Get(0)->IsSelected());
    }
    ExpectNear(PositionOf(*source), {2, 0, 5});
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), 1u);
    venue.project.GetUndo().Undo();
    EXPECT_EQ(venue.project.Objects.GetCount(), count);
}

// The [row][column] entries of the duplicate's turns are read with the row as four consecutive elements of the
// stored matrix: a turned copy lands where the header says.
TEST(SelectionCommandsTest, ATurnedDuplicateLandsWhereTheMatrixReadingSays)
{
    // A source position, the turn in degrees about x, y and z, the pivot, and the position where
    // the single copy has to land.
    struct Case
    {
        Vector3f from;
        Vector3f angles;
        Vector3f pivot;
        Vector3f to;
    };
    const Case cases[] = {
        {{0, 1, 0}, {90, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 90, 0}, {0, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 0, 90}, {0, 0, 0}, {0, -1, 0}},
        // About a pivot: the point 1 to the side of it turns round it.
        {{3, 0, 0}, {0, 0, 90}, {2, 0, 0}, {2, -1, 0}},
        // The turns compose with x applied last: z first takes x to -y, then x takes -y to -z.
        {{1, 0, 0}, {90, 0, 90}, {0, 0, 0}, {0, 0, -1}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.angles.x << " " << k.angles.y << " " << k.angles.z);
        Venue venue;
        Selection selection(venue.project);
        Box* source = venue.Add("source", k.from);
        source->SetSelected(true);
        // The zero offset and the count of 1 leave the turn about the pivot as the only thing that
        // moves the copy.
        selection.DuplicateSelected({0, 0, 0}, k.angles, k.pivot, 1);
        auto* copy = static_cast<Box*>(venue.project.Objects.Get(1));
        ExpectNear(PositionOf(*copy), k.to);
        // The copy turned as a whole: its own x axis went where the point's direction from the pivot went.
        const Matrix4f turn = Selection::DuplicateMatrix(1, {}, k.angles, {});
        const Matrix4f& placement = copy->Transformation.Get();
        // These nine elements are the turning part of the matrix. The position in elements 12 to
        // 14 is left out, because it was checked above and because turn is built without the
        // pivot, which changes the position but not the orientation.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            EXPECT_NEAR(placement[i], turn[i], 1e-5f) << i;
    }
    // The second copy turns twice as far.
    ExpectNear(Matrix4f::TransformPoint(Selection::DuplicateMatrix(2, {1, 0, 0}, {0, 0, 90}, {}), {1, 0, 0}),
               {1, 0, 0});
}

TEST(SelectionCommandsTest, DeletingTakesTopLevelItemsAndSelectedAccessoriesOneUndoRestoresAll)
{
    Venue venue;
    Selection selection(venue.project);
    auto* host = venue.Place(new BoxedFixture(&venue.project, 0.5f));
    auto* mount = new BoxedFixture(&venue.project, 0.1f, LightingFixture::FrontMountAccessory);
    // The accessory hangs on its host and is not an entry of the project's object list, so its
    // removal has to be checked through the host's FrontMount.
    host->AttachAccessory(mount, false);
    Box* doomed = venue.Add("doomed");
    Box* kept = venue.Add("kept");
    Group* group = venue.AddGroup();
    Box* member = venue.Add("member", {}, group);
    Layer* layer = venue.AddLayer();
    doomed->Layer.Set(layer, false);
    kept->MotionFixture.Set(doomed, false);
    // Member is selected together with the group that holds it. It goes and returns with the
    // group, as the last check after Undo shows.
    venue.Select({mount, doomed, group, member});
    ASSERT_TRUE(mount->IsAttached());

    selection.DeleteSelected();
    // A selected accessory is removed without taking its unselected host along.
    EXPECT_EQ(ObjectList(venue.project), (std::vector<Selectable*>{host, kept}));
    EXPECT_EQ(host->FrontMount.Get(), nullptr);
    EXPECT_FALSE(mount->IsAttached());
    EXPECT_EQ(kept->MotionFixture.Get(), nullptr) << "references to deleted nodes clear";
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), 1u);

    venue.project.GetUndo().Undo();
    // The nodes return to their old positions, doomed between host and kept, and not to the end of
    // the list.
    EXPECT_EQ(ObjectList(venue.project), (std::vector<Selectable*>{host, doomed, kept, group}));
    EXPECT_EQ(host->FrontMount.Get(), mount);
    EXPECT_EQ(mount->HostFixture.Get(), host);
    EXPECT_TRUE(mount->IsAttached());
    EXPECT_EQ(kept->MotionFixture.Get(), doomed);
    EXPECT_EQ(group->Members.Get(0), member);
}

} // namespace
