/*
 * Checks the parts that the operations share, on venues of simple boxes, groups and layers. It
 * covers measuring extents and centres, the mask that tells which operations fit a selection, the
 * joining of runs into undo groups, and the matching of groups to their members after a selecting
 * pass. A box reaches its half size to either side of its position, 0.5 unless a test gives
 * another, and the expected corners follow from that.
 */
#include "Model/Base/Document/Document.h"
#include "Model/Base/Selection/Selection.h"
#include "Model/Operations/ExtentOperations.h"
#include "Model/Operations/GeometricOperations.h"
#include "Model/Operations/SelectionOperations.h"
#include "OperationsTesting.h"

#include <gtest/gtest.h>

namespace
{

using namespace OperationsTesting;
using Model::Operations::GetCenterOperation;
using Model::Operations::GetExtentOperation;
using Model::Operations::SelectByLayerOperation;
using Model::Operations::TransformOperation;

TEST(ExtentOperationTest, AProjectWithoutObjectsHasNoExtent)
{
    Venue venue;
    EXPECT_FALSE(GetExtentOperation::Execute(venue.project, {}, false).Valid);
    EXPECT_FALSE(GetExtentOperation::Execute(venue.project, {}, true).Valid);
    // A group without members has no box of its own, so the extent remains not valid.
    venue.AddGroup();
    EXPECT_FALSE(GetExtentOperation::Execute(venue.project, {}, false).Valid);
}

TEST(ExtentOperationTest, TheWholeVenueLeavesOutAFarCameraTheSelectionCountsIt)
{
    Venue venue;
    Box* chair = venue.Add("chair", {1, 0, 0});
    Box* camera = venue.Add("camera", {90, 0, 0}, nullptr, 0.5f, Object::Kind::Camera);
    Box* haze = venue.Add("haze", {0, 60, 0}, nullptr, 0.5f, Object::Kind::Smoke);

    // Neither the camera at x = 90 nor the smoke object at y = 60 is counted here. The result is
    // the chair's box alone, from 0.5 to 1.5 in x.
    const Extent whole = GetExtentOperation::Execute(venue.project, {}, false);
    ASSERT_TRUE(whole.Valid);
    ExpectNear(whole.Min, {0.5f, -0.5f, -0.5f});
    ExpectNear(whole.Max, {1.5f, 0.5f, 0.5f});

    venue.Select({camera});
    const Extent selected = GetExtentOperation::Execute(venue.project, {}, true);
    ASSERT_TRUE(selected.Valid);
    ExpectNear(selected.Min, {89.5f, -0.5f, -0.5f});
    ExpectNear(selected.Max, {90.5f, 0.5f, 0.5f});

    // The view arguments reach every object: a matrix applied last moves the box.
    venue.Select({chair, haze});
    GetExtentOperation::ViewArguments shifted;
    shifted.matrix = Matrix4f::Translation(0, 0, 10);
    const Extent moved = GetExtentOperation::Execute(venue.project, shifted, true);
    ExpectNear(moved.Min, {-0.5f, -0.5f, 9.5f});
    ExpectNear(moved.Max, {90.5f, 60.5f, 10.5f});
}

TEST(ExtentOperationTest, OneSelectableCountsOnlyItsSelectedObjects)
{
    Venue venue;
    Group* group = venue.AddGroup();
    Box* a = venue.Add("a", {0, 0, 0}, group);
    venue.Add("b", {10, 0, 0}, group);
    venue.Select({a});
    const Extent extent = GetExtentOperation::ExecuteOnSelectable(group, {});
    // Only the selected member counts, so the box ends at 0.5. The list form below also takes in
    // the member at x = 10 and ends at 10.5.
    ASSERT_TRUE(extent.Valid);
    ExpectNear(extent.Max, {0.5f, 0.5f, 0.5f});
    // The list form counts everything it is given.
    Selectable* list[] = {group};
    ExpectNear(GetExtentOperation::ExecuteOnList(list).Max, {10.5f, 0.5f, 0.5f});
}

TEST(CenterOperationTest, TheMeanOfThePositionsNotTheBoxCentre)
{
    Venue venue;
    Group* group = venue.AddGroup();
    venue.Add("a", {0, 0, 0}, group);
    venue.Add("b", {1, 0, 0}, group);
    // The large half size of 4 pulls the box centre away from the mean. In x the mean is (0 + 1 +
    // 8) / 3 = 3, while the box from -0.5 to 12 has its centre at 5.75.
    venue.Add("c", {8, 3, 0}, group, 4.0f);
    Vector3f center(-1, -1, -1);
    ASSERT_TRUE(GetCenterOperation::Execute(group, center));
    ExpectNear(center, {3, 1, 0});

    Group* empty = venue.AddGroup();
    // With nothing to average, Execute returns false and must leave the caller's vector as it was.
    Vector3f untouched(7, 7, 7);
    EXPECT_FALSE(GetCenterOperation::Execute(empty, untouched));
    ExpectNear(untouched, {7, 7, 7});
}

TEST(OperationsMaskTest, TopLevelItemsAndGroups)
{
    Venue venue;
    Selection selection(venue.project);
    Group* group = venue.AddGroup();
    Box* a = venue.Add("a", {}, group);
    Box* b = venue.Add("b", {}, group);
    Box* c = venue.Add("c");
    venue.Select({group, a, b});

    OperationsMask mask;
    selection.GetOperationsMask(ProjectVisitor::FilterSelected, mask, OperationsMask::View3D);
    // The two boxes are selected too, but they are inside the selected group, so the group is the
    // one top-level item.
    EXPECT_FALSE(mask.IsSet(16)) << "one top-level item";
    EXPECT_TRUE(mask.IsSet(18)) << "a group among the top-level items";
    EXPECT_FALSE(mask.IsSet(73));
    EXPECT_TRUE(mask.IsSet(78)) << "the first object gave the reference orientation";
    EXPECT_FALSE(mask.IsSet(79));
    EXPECT_TRUE(mask.orientation == Matrix4f::Identity);

    // A second top-level object, turned: more than one item, and the orientations differ.
    *c->Transformation.GetValuePointer() = Matrix4f::Translation(5, 0, 0) * Matrix4f::RotationZ(0.5f);
    // The group and its boxes stay selected, so this makes two top-level items. The turn of 0.5
    // differs from the identity taken as reference, which sets 79.
    venue.Select({c});
    selection.GetOperationsMask(ProjectVisitor::FilterSelected, mask, OperationsMask::View3D);
    EXPECT_TRUE(mask.IsSet(16));
    EXPECT_TRUE(mask.IsSet(79));

    // The mask starts afresh: with nothing selected nothing is set.
    selection.Clear();
    selection.GetOperationsMask(ProjectVisitor::FilterSelected, mask, OperationsMask::ViewTop, 3, 4);
    for (int byte = 0; byte < OperationsMask::FlagCount; ++byte)
        EXPECT_FALSE(mask.IsSet(byte)) << byte;
    // The view kind and the two context values are passed on even when no flag is set.
    EXPECT_EQ(mask.viewKind, OperationsMask::ViewTop);
    EXPECT_EQ(mask.context[0], 3u);
    EXPECT_EQ(mask.context[1], 4u);
}

TEST(OperationsMaskTest, AGroupWithSomeButNotAllMembersSelected)
{
    struct Case
    {
        int selected;
        bool partly;
    };
    // Out of three members, 0 and 3 are the cases that are not partly selected. One and two both
    // are, so the flags must not depend on a particular count between.
    for (const Case& k : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}})
    {
        SCOPED_TRACE(k.selected);
        Venue venue;
        Selection selection(venue.project);
        Group* group = venue.AddGroup();
        Box* members[] = {venue.Add("a", {}, group), venue.Add("b", {}, group), venue.Add("c", {}, group)};
        // Only the members are marked, not the group, so the flags have to come from looking
        // inside it.
        for (int i = 0; i < k.selected; ++i)
            members[i]->SetSelected(true);
        OperationsMask mask;
        selection.GetOperationsMask(ProjectVisitor::FilterSelected, mask, OperationsMask::View3D);
        EXPECT_EQ(mask.IsSet(73), k.partly);
        EXPECT_EQ(mask.IsSet(77), k.partly);
        // Members inside a group are no top-level items.
        EXPECT_FALSE(mask.IsSet(16));
    }
}

TEST(OperationRunTest, ARunInsideAChangeJoinsItsGroupAloneItIsOneGroup)
{
    Venue venue;
    Box* a = venue.Add("a");
    Box* b = venue.Add("b");
    venue.Select({a, b});
    DocumentUndo& undo = venue.project.GetUndo();
    const std::size_t before = undo.GetUndoGroupCount();

    TransformOperation::Execute(venue.project, Object::TargetWorld, Matrix4f::Translation(1, 0, 0), 0, 1, true);
    EXPECT_EQ(undo.GetUndoGroupCount(), before + 1);
    {
        // The name change and the second run are both made while this scope is open and must form
        // one group, so the count goes up by one and not by two.
        Document::ChangeScope outer(&venue.project);
        venue.project.ProjectName.Set(Core::Types::String(u"Venue"), true);
        TransformOperation::Execute(venue.project, Object::TargetWorld, Matrix4f::Translation(0, 1, 0), 0, 1, true);
    }
    EXPECT_EQ(undo.GetUndoGroupCount(), before + 2) << "the second run joined the outer change";
    ExpectNear(PositionOf(*a), {1, 1, 0});

    // The first Undo takes back the name and the move along y together, leaving the move along x.
    // The second takes that back as well.
    undo.Undo();
    ExpectNear(PositionOf(*a), {1, 0, 0});
    ExpectNear(PositionOf(*b), {1, 0, 0});
    EXPECT_TRUE(venue.project.ProjectName.Get() == Core::Types::String(u""));
    undo.Undo();
    ExpectNear(PositionOf(*a), {0, 0, 0});
}

TEST(GroupSynchronizationTest, ASelectingPassBringsGroupsInLineWithTheirMembers)
{
    Venue venue;
    Layer* layer = venue.AddLayer();
    // A group whose members all end up selected; a group with none selected that was selected; an empty group
    // that was not selected and one that was.
    Group* full = venue.AddGroup();
    Box* a = venue.Add("a", {}, full);
    Box* b = venue.Add("b", {}, full);
    Group* stale = venue.AddGroup();
    venue.Add("c", {}, stale);
    Group* emptyOff = venue.AddGroup();
    Group* emptyOn = venue.AddGroup();
    a->Layer.Set(layer, false);
    b->Layer.Set(layer, false);
    // Box b is left out on purpose: it shares the layer with a, so the operation has to select it,
    // and only then are all members of its group selected.
    venue.Select({a, stale, emptyOn});

    SelectByLayerOperation::Execute(venue.project);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(full->IsSelected());
    EXPECT_FALSE(stale->IsSelected());
    // With no members, "all selected" and "none selected" both hold, so an empty group changes
    // over: one that was off goes on and one that was on goes off.
    EXPECT_TRUE(emptyOff->IsSelected()) << "an empty group meets the all-selected test";
    EXPECT_FALSE(emptyOn->IsSelected()) << "and the none-selected test";
}

} // namespace
