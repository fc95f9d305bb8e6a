#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Operations/GeometricOperations.h"
#include "OperationsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using namespace OperationsTesting;
using Model::Operations::AlignOperation;
using Model::Operations::GetExtentOperation;
using Model::Operations::SpreadEvenOperation;
using Model::Operations::TransformOperation;

void Spread(Venue& venue, std::int32_t axis = 0)
{
    SpreadEvenOperation::Execute(venue.project, 0, 0, nullptr, nullptr, axis, Object::TargetWorld);
}

void AlignToMaximumX(Venue& venue, float x)
{
    AlignOperation align(ProjectVisitor::FilterSelected, {}, AlignOperation::Maximum, 0, Object::TargetWorld, x);
    align.Run(venue.project);
}

TEST(SpreadEvenTest, TwoItemsStayThreeMoveTheMiddleOne)
{
    {
        Venue venue;
        Box* a = venue.Add("a", {0, 0, 0});
        Box* b = venue.Add("b", {7, 1, 0});
        venue.Select({a, b});
        Spread(venue);
        ExpectNear(PositionOf(*a), {0, 0, 0});
        ExpectNear(PositionOf(*b), {7, 1, 0});
    }
    {
        Venue venue;
        // Listed out of order: the items are ordered by their centres along the axis first.
        Box* right = venue.Add("right", {10, 0, 0});
        Box* middle = venue.Add("middle", {2, 5, 1});
        Box* left = venue.Add("left", {0, 0, 0});
        venue.Select({right, middle, left});
        Spread(venue);
        ExpectNear(PositionOf(*left), {0, 0, 0});
        ExpectNear(PositionOf(*right), {10, 0, 0});
        ExpectNear(PositionOf(*middle), {5, 5, 1}); // only along the axis
        EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), 1u);
    }
}

TEST(SpreadEvenTest, FourItemsByTheirBoxCentresGroupsAsOne)
{
    Venue venue;
    // A group counts by the centre of its box (1.5 here, its members spanning 0..3), a wide box by its own.
    Group* group = venue.AddGroup();
    Box* g1 = venue.Add("g1", {0.5f, 0, 0}, group);
    Box* g2 = venue.Add("g2", {2.5f, 0, 0}, group);
    Box* a = venue.Add("a", {-3, 0, 0});
    Box* b = venue.Add("b", {4, 0, 0}, nullptr, 2.0f);
    Box* c = venue.Add("c", {9, 0, 0});
    venue.Select({group, g1, g2, a, b, c});
    Spread(venue);
    // Ends -3 and 9: centres at -3, 1, 5, 9.
    ExpectNear(PositionOf(*a), {-3, 0, 0});
    ExpectNear(PositionOf(*c), {9, 0, 0});
    ExpectNear(PositionOf(*g1), {0, 0, 0});
    ExpectNear(PositionOf(*g2), {2, 0, 0});
    ExpectNear(PositionOf(*b), {5, 0, 0});
}

TEST(SpreadEvenTest, MembersOfAGroupThatIsNotSelectedAreNotSpread)
{
    Venue venue;
    Group* group = venue.AddGroup();
    Box* inner = venue.Add("inner", {1, 0, 0}, group);
    Box* a = venue.Add("a", {0, 0, 0});
    Box* b = venue.Add("b", {10, 0, 0});
    venue.Select({inner, a, b});
    Spread(venue);
    ExpectNear(PositionOf(*inner), {1, 0, 0});
}

TEST(AlignTest, ThreeObjectsToTheMaximumOfTheirJointExtent)
{
    Venue venue;
    Box* small = venue.Add("small", {0, 0, 0}, nullptr, 0.5f);
    Box* large = venue.Add("large", {1, 2, 0}, nullptr, 2.0f);
    Box* far = venue.Add("far", {4, 0, 3}, nullptr, 1.0f);
    venue.Select({small, large, far});
    const Extent joint = GetExtentOperation::Execute(venue.project, {}, true);
    ASSERT_FLOAT_EQ(joint.Max.x, 5.0f);

    AlignToMaximumX(venue, joint.Max.x);
    ExpectNear(PositionOf(*small), {4.5f, 0, 0});
    ExpectNear(PositionOf(*large), {3, 2, 0});
    ExpectNear(PositionOf(*far), {4, 0, 3}); // it touched the maximum already
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), 1u);
}

TEST(AlignTest, ANestedGroupIsAlignedTwice)
{
    Venue venue;
    Group* outer = venue.AddGroup();
    Box* a = venue.Add("a", {0, 0, 0}, outer);
    Group* inner = venue.AddGroup(outer);
    Box* b = venue.Add("b", {-6, 0, 0}, inner);
    venue.Select({outer, a, inner, b});
    AlignToMaximumX(venue, 10.0f);
    // The outer group (maximum 0.5) moves by 9.5, carrying the nested one; then the nested group (maximum
    // -5.5 + 9.5 = 4) moves again by 6.
    ExpectNear(PositionOf(*a), {9.5f, 0, 0});
    ExpectNear(PositionOf(*b), {9.5f, 0, 0});
}

TEST(AlignAndSpreadTest, AHostedAccessoryIsNeitherAlignedNorSpreadOnItsOwn)
{
    Venue venue;
    auto* host = new BoxedFixture(&venue.project, 0.5f);
    auto* mount = new BoxedFixture(&venue.project, 0.5f, LightingFixture::FrontMountAccessory);
    host->AttachAccessory(mount, false);
    *host->Transformation.GetValuePointer() = Matrix4f::Translation(0, 8, 0);
    venue.Place(host);
    *mount->Transformation.GetValuePointer() = Matrix4f::Translation(1, 0, 0);
    Box* a = venue.Add("a", {0, 0, 0});
    Box* b = venue.Add("b", {6, 0, 0});
    venue.Select({mount, a, b});

    // Counted, the accessory would be the middle of three items and move to 3; without it two items remain.
    Spread(venue);
    ExpectNear(PositionOf(*mount), {1, 0, 0});
    ExpectNear(PositionOf(*a), {0, 0, 0});
    ExpectNear(PositionOf(*b), {6, 0, 0});
    // Aligned, it would move to 19.5 like the boxes.
    AlignToMaximumX(venue, 20.0f);
    ExpectNear(PositionOf(*mount), {1, 0, 0});
    ExpectNear(PositionOf(*a), {19.5f, 0, 0});
    // Its host is aligned like any object, measured with its selected accessory, which it carries along.
    venue.Select({host});
    AlignToMaximumX(venue, 20.0f);
    ExpectNear(PositionOf(*host), {18.5f, 8, 0});
    ExpectNear(PositionOf(*mount), {19.5f, 0, 0});
}

TEST(TransformTest, PivotModesOfAGroupTurnAboutTheMeanOfItsMembers)
{
    // Members at 0, 1 and 8 along x: their mean is 3, their box centre 4.
    const float quarter = std::numbers::pi_v<float> / 2;
    struct Case
    {
        std::int32_t pivotMode;
        Vector3f first;
        Vector3f last;
    };
    const Case cases[] = {
        // As it is: about the world's origin.
        {0, {0, 0, 0}, {0, 8, 0}},
        // About the mean (3, 0, 0).
        {1, {3, -3, 0}, {3, 5, 0}},
        // Only the displacement of the mean: (3, 0) goes to (0, 3).
        {2, {-3, 3, 0}, {5, 3, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.pivotMode);
        Venue venue;
        Group* group = venue.AddGroup();
        Box* first = venue.Add("first", {0, 0, 0}, group);
        venue.Add("middle", {1, 0, 0}, group);
        Box* last = venue.Add("last", {8, 0, 0}, group, 3.0f);
        group->SetSelected(true);
        for (Selectable* member : group->Members)
            member->SetSelected(true);
        TransformOperation::Execute(venue.project, Object::TargetWorld, Matrix4f::RotationZ(quarter), k.pivotMode,
                                    TransformOperation::KindSelected, true);
        ExpectNear(PositionOf(*first), k.first);
        ExpectNear(PositionOf(*last), k.last);
    }
}

TEST(TransformTest, TheSelectionKindChoosesWhatMoves)
{
    struct Case
    {
        std::int32_t kind;
        bool selectedMoves;
        bool markedMoves;
        bool otherMoves;
    };
    for (const Case& k : {Case{1, true, false, false}, Case{2, false, true, false}, Case{0, true, true, true}})
    {
        SCOPED_TRACE(k.kind);
        Venue venue;
        Box* selected = venue.Add("selected");
        Box* marked = venue.Add("marked");
        Box* other = venue.Add("other");
        selected->SetSelected(true);
        marked->Marked.Set(true, false);
        TransformOperation::Execute(venue.project, Object::TargetWorld, Matrix4f::Translation(0, 0, 2), 0, k.kind,
                                    true);
        EXPECT_EQ(PositionOf(*selected).z, k.selectedMoves ? 2.0f : 0.0f);
        EXPECT_EQ(PositionOf(*marked).z, k.markedMoves ? 2.0f : 0.0f);
        EXPECT_EQ(PositionOf(*other).z, k.otherMoves ? 2.0f : 0.0f);
    }
}

TEST(TransformTest, ALabelWhoseObjectStaysBehindMovesOnItsOwn)
{
    // Labels turn in plot views only: a turn of the top view about each item's own position. A label inside a
    // group whose sign is not selected turns about its own origin, like a top-level item; one whose sign takes
    // part turns with the group, about the group's centre.
    Venue venue;
    Group* group = venue.AddGroup();
    venue.Add("anchor", {10, 0, 0}, group);
    auto* sign = venue.Place(new Sign(&venue.project, "sign"), group);
    Label* label = sign->first.Get();
    label->SetSelected(true);
    const Matrix4f turn = Matrix4f::RotationY(0.5f);
    TransformOperation::Execute(venue.project, Object::TargetPlotTop, turn, Object::ModeAboutOrigin,
                                TransformOperation::KindSelected, true);
    const Matrix4f alone = label->PlotTopTransformation.Get();

    Venue other;
    Group* otherGroup = other.AddGroup();
    other.Add("anchor", {10, 0, 0}, otherGroup);
    auto* otherSign = other.Place(new Sign(&other.project, "sign"), otherGroup);
    otherSign->SetSelected(true);
    otherSign->first.Get()->SetSelected(true);
    TransformOperation::Execute(other.project, Object::TargetPlotTop, turn, Object::ModeAboutOrigin,
                                TransformOperation::KindSelected, true);
    const Matrix4f together = otherSign->first.Get()->PlotTopTransformation.Get();

    // The label that stayed behind turned about its own origin: its adjustment holds no offset; the other
    // turned about the group's centre (5, 0, 0) and so was carried off its origin.
    EXPECT_FALSE(alone == Matrix4f::Identity);
    EXPECT_NEAR(alone[12], 0.0f, 1e-5f);
    EXPECT_NEAR(alone[14], 0.0f, 1e-5f);
    EXPECT_GT(std::abs(together[12]) + std::abs(together[14]), 0.1f);
}

} // namespace
