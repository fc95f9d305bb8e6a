/*
 * Checks how nodes become selected and deselected, through Selection's own calls and through its
 * visitors, which TraverseSelectables leads over the project's objects. Venue builds a small tree
 * of named pieces and groups, and its SelectedInOrder turns the state of that tree into a list of
 * names the tests can compare. The picking tests hand ApplyPick a list of hits, a view matrix, a
 * mode and two switches, and check both the returned "changed" flag and the resulting order.
 * Selection numbers matter throughout, since they record the order in which nodes were selected.
 * Selecting leaves no trace in the undo history, which several tests check by counting steps.
 */
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Selection/Selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Kind = Object::Kind;

// A placeable object of any kind.
class Scenery : public Object
{
public:
    static constexpr std::int32_t Type = 0x7D0000;
    // Inside the initialiser, the name being moved is the parameter, which hides the member. Code
    // added to the constructor body would see that same parameter, by then moved from, unless it
    // writes this->name.
    Scenery(Document* document, Kind kind, std::string name)
        : Object(kind, false, document, Type), name(std::move(name))
    {
    }
    std::string name;
};

// A venue: a project-like document with its selection and helpers that place objects and groups.
class Venue
{
public:
    // Builds a piece, places it and puts it into the given group, or at the top level when into is
    // null. Both the placement and the insertion bypass undo, so a new venue starts with an empty
    // history. Tests that expect exact step or group counts depend on that.
    Scenery* Add(const std::string& name, Kind kind = Kind::Static, Group* into = nullptr, Vector3f at = {})
    {
        auto* piece = new Scenery(&project, kind, name);
        Matrix4f placement;
        // Elements 12, 13 and 14 hold the translation, the same layout the view matrices in these
        // tests use.
        placement[12] = at.x;
        placement[13] = at.y;
        placement[14] = at.z;
        *piece->Transformation.GetValuePointer() = placement;
        if (into)
            into->Members.AddWithoutUndo(piece);
        else
            project.Objects.AddWithoutUndo(piece);
        return piece;
    }
    // Adds an empty group at the top level or inside another group, again without undo. Nesting is
    // built from the outside in, since the parent has to exist first.
    Group* AddGroup(Group* into = nullptr)
    {
        auto* group = new Group(&project);
        if (into)
            into->Members.AddWithoutUndo(group);
        else
            project.Objects.AddWithoutUndo(group);
        return group;
    }
    // The names of the selected pieces in the order of their selection numbers, then "group" per selected group.
    std::vector<std::string> SelectedInOrder()
    {
        // Each pair starts with the selection number, so the plain sort below puts the pieces into
        // selection order.
        std::vector<std::pair<std::int32_t, std::string>> found;
        std::int32_t groups = 0;
        Collect(project.Objects, found, groups);
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (const auto& [order, name] : found)
            names.push_back(name);
        // Groups carry no name here, so they are reported by count at the end. Their own place in
        // the selection order is lost, and a test that needs it has to ask GetSelectionOrder.
        for (std::int32_t i = 0; i < groups; ++i)
            names.push_back("group");
        return names;
    }

    // The order of these three members matters. The reference is taken from owner and selection is
    // built on the reference, so each needs the one before it. Destruction runs the other way, so
    // selection goes while the project still exists.
    std::unique_ptr<Project> owner = Project::Create(nullptr);
    Project& project = *owner;
    Selection selection{project};

private:
    // Walks the tree depth first. It goes into a group whether or not the group itself is
    // selected, so a selected piece inside an unselected group is still found.
    static void Collect(const DocumentNodeList<Selectable>& list,
                        std::vector<std::pair<std::int32_t, std::string>>& out, std::int32_t& groups)
    {
        for (Selectable* node : list)
        {
            if (auto* group = dynamic_cast<Group*>(node))
            {
                groups += group->IsSelected() ? 1 : 0;
                Collect(group->Members, out, groups);
            }
            else if (node->IsSelected())
            {
                // The cast is unchecked. It holds because a venue places nothing but groups,
                // handled above, and Scenery. Another node type added to Venue would need a branch
                // of its own.
                out.emplace_back(node->GetSelectionOrder(), static_cast<Scenery*>(node)->name);
            }
        }
    }
};

using Names = std::vector<std::string>;

// Wraps a node as a pick result. The depth can stay at its default except where the nearest hit is
// asked for, because otherwise the order comes from the node's position in the view.
Selection::PickedNode Hit(Selectable* node, float depth = 0.0f)
{
    return {node, depth};
}

TEST(SelectionTests, ClearDeselectsEveryKindInGroupsToo)
{
    Venue venue;
    Group* group = venue.AddGroup();
    Scenery* camera = venue.Add("camera", Kind::Camera, group);
    Scenery* plane = venue.Add("plane", Kind::FocusPlane);
    Scenery* chair = venue.Add("chair");
    // Every node is flagged directly, including the one inside the group, so Clear has to reach
    // into the group to undo it.
    for (Selectable* node : std::initializer_list<Selectable*>{group, camera, plane, chair})
        node->SetSelected(true);
    const std::size_t steps = venue.project.GetUndo().GetUndoStepCount();

    venue.selection.Clear();
    EXPECT_EQ(venue.SelectedInOrder(), Names{});
    EXPECT_FALSE(group->IsSelected());
    // Selection is never undone: nothing was recorded.
    EXPECT_EQ(venue.project.GetUndo().GetUndoStepCount(), steps);
}

TEST(SelectionTests, SelectingAGroupNumbersItsMembersInVisitingOrder)
{
    Venue venue;
    Scenery* before = venue.Add("before");
    Group* outer = venue.AddGroup();
    venue.Add("a", Kind::Static, outer);
    Group* inner = venue.AddGroup(outer);
    venue.Add("b", Kind::Camera, inner);
    venue.Add("c", Kind::Truss, outer);
    before->SetSelected(true);

    // The numbers follow the visit: if before has n, then outer gets n + 1, a n + 2, inner n + 3,
    // b n + 4 and c n + 5.
    venue.selection.SelectNode(outer, true);
    EXPECT_TRUE(outer->IsSelected());
    EXPECT_TRUE(inner->IsSelected());
    EXPECT_EQ(venue.SelectedInOrder(), (Names{"before", "a", "b", "c", "group", "group"}));
    // outer, a, inner, b, c took consecutive numbers after "before".
    EXPECT_EQ(outer->GetSelectionOrder(), before->GetSelectionOrder() + 1);
    EXPECT_EQ(inner->GetSelectionOrder(), outer->GetSelectionOrder() + 2);

    // Deselecting goes down through the nested group as well and leaves the piece outside
    // untouched.
    venue.selection.SelectNode(outer, false);
    EXPECT_EQ(venue.SelectedInOrder(), Names{"before"});
}

TEST(SelectionTests, SetVisitorWithoutSpecialKindsDeselectsThem)
{
    Venue venue;
    std::vector<Scenery*> pieces;
    for (std::int32_t kind = 0; kind <= 12; ++kind)
    {
        pieces.push_back(venue.Add(std::to_string(kind), static_cast<Kind>(kind)));
        // All start out selected. A visitor that merely skipped the special kinds would leave them
        // selected, so the check below tells skipping from deselecting.
        pieces.back()->SetSelected(true);
    }
    // The visitor selects, but the second argument excludes the special kinds.
    Selection::SetVisitor visitor(true, false);
    TraverseSelectables(venue.project.Objects, visitor);
    for (std::int32_t kind = 0; kind <= 12; ++kind)
    {
        const bool special = kind == 0 || kind == 8 || kind == 9 || kind == 10 || kind == 12;
        EXPECT_EQ(pieces[kind]->IsSelected(), !special) << kind;
    }
}

TEST(SelectionTests, PicksOfOneNodeFollowTheirMode)
{
    // One pick on a known starting state. The mode is a plain integer so that values outside the
    // defined modes can be tried too, and these must change nothing.
    struct Case
    {
        const char* what;
        std::int32_t mode;
        bool pickSelected; // pick "b" (selected) instead of "c" (not selected)
        // The value ApplyPick has to return: whether the selection is different afterwards.
        bool changed;
        Names after;
    };
    // Before each pick "a" and "b" are selected, in this order; "c" is not.
    const Case cases[] = {
        {"replace on a selected node keeps the selection", Selection::ModeReplace, true, false, {"a", "b"}},
        {"replace on another node", Selection::ModeReplace, false, true, {"c"}},
        {"replace with the node alone", Selection::ModeReplaceWithNode, true, true, {"b"}},
        {"add", Selection::ModeAdd, false, true, {"a", "b", "c"}},
        {"add a selected node", Selection::ModeAdd, true, false, {"a", "b"}},
        {"toggle off", Selection::ModeToggle, true, true, {"a"}},
        {"toggle on", Selection::ModeToggle, false, true, {"a", "b", "c"}},
        {"unknown mode", 4, false, false, {"a", "b"}},
        {"negative mode", -1, true, false, {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        // A new venue for each case, because a pick changes the state the next case starts from.
        Venue venue;
        Scenery* a = venue.Add("a");
        Scenery* b = venue.Add("b");
        Scenery* other = venue.Add("c");
        a->SetSelected(true);
        b->SetSelected(true);
        // One hit with nearestOnly and selectGroups off, so neither depth nor grouping has a say
        // and the mode alone decides.
        const bool changed =
            venue.selection.ApplyPick({Hit(c.pickSelected ? b : other)}, Matrix4f::Identity, c.mode, 1, false, false);
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(venue.SelectedInOrder(), c.after) << c.what;
    }
}

TEST(SelectionTests, AnEmptyPickClearsOnlyInReplaceMode)
{
    // Mode 0 is the replacing one. In the other three an empty pick returns false and keeps "a"
    // selected.
    for (std::int32_t mode = 0; mode <= 3; ++mode)
    {
        Venue venue;
        venue.Add("a")->SetSelected(true);
        EXPECT_EQ(venue.selection.ApplyPick({}, Matrix4f::Identity, mode, 1, false, true), mode == 0) << mode;
        EXPECT_EQ(venue.SelectedInOrder().empty(), mode == 0) << mode;
    }
    // Null entries count as no pick.
    Venue venue;
    venue.Add("a")->SetSelected(true);
    // A hit without a node behaves like an empty list: in mode 0 the selection is cleared and a
    // change is reported.
    EXPECT_TRUE(venue.selection.ApplyPick({Hit(nullptr)}, Matrix4f::Identity, 0, 1, false, false));
    EXPECT_EQ(venue.SelectedInOrder(), Names{});
}

TEST(SelectionTests, ReplacingWithAGroupNodeAloneLeavesItsMembersOut)
{
    Venue venue;
    Group* group = venue.AddGroup();
    venue.Add("member", Kind::Static, group);
    // Unlike SelectNode, which takes the members along, this mode flags the group itself and
    // nothing below it.
    EXPECT_TRUE(
        venue.selection.ApplyPick({Hit(group)}, Matrix4f::Identity, Selection::ModeReplaceWithNode, 1, false, false));
    EXPECT_TRUE(group->IsSelected());
    EXPECT_EQ(venue.SelectedInOrder(), Names{"group"});
}

TEST(SelectionTests, SelectGroupsTogglesTheOutermostGroupButACameraItself)
{
    Venue venue;
    Group* outer = venue.AddGroup();
    Group* inner = venue.AddGroup(outer);
    Scenery* deep = venue.Add("deep", Kind::Static, inner);
    venue.Add("side", Kind::Static, outer);
    Scenery* camera = venue.Add("camera", Kind::Camera, inner);

    // The hit is on a piece two levels down, and the switch raises it to the outermost group,
    // which is then selected with everything in it.
    EXPECT_TRUE(venue.selection.ApplyPick({Hit(deep)}, Matrix4f::Identity, Selection::ModeToggle, 1, false, true));
    EXPECT_TRUE(outer->IsSelected());
    // Visiting order decides here: inner comes before side in outer, so its members deep and
    // camera are numbered first. The camera is selected as a member, although a direct pick on it
    // would not be raised to the group.
    EXPECT_EQ(venue.SelectedInOrder(), (Names{"deep", "camera", "side", "group", "group"}));
    // Toggling again takes the whole group out, members included.
    EXPECT_TRUE(venue.selection.ApplyPick({Hit(deep)}, Matrix4f::Identity, Selection::ModeToggle, 1, false, true));
    EXPECT_EQ(venue.SelectedInOrder(), Names{});

    // A camera inside the group is picked as itself.
    EXPECT_TRUE(venue.selection.ApplyPick({Hit(camera)}, Matrix4f::Identity, Selection::ModeReplace, 1, false, true));
    // The hit stays on the camera, so neither of the groups around it is selected.
    EXPECT_EQ(venue.SelectedInOrder(), Names{"camera"});
    EXPECT_FALSE(outer->IsSelected());
}

TEST(SelectionTests, SeveralHitsOnOneGroupSelectItOnce)
{
    Venue venue;
    Group* group = venue.AddGroup();
    Scenery* a = venue.Add("a", Kind::Static, group);
    Scenery* b = venue.Add("b", Kind::Static, group);
    // Placed at x 5, while a and b stand at the origin. Its hit is passed between theirs, so the
    // repeated group is not next to its first entry in the list given.
    Scenery* loose = venue.Add("loose", Kind::Static, nullptr, {5, 0, 0});
    // Toggle would undo a second selection of the same group; with one entry per node the group ends selected.
    EXPECT_TRUE(venue.selection.ApplyPick({Hit(a), Hit(loose), Hit(b)}, Matrix4f::Identity, Selection::ModeToggle, 1,
                                          false, true));
    EXPECT_TRUE(group->IsSelected());
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(loose->IsSelected());
}

// A quarter turn about z: the view's x of a point is -y, its y is x.
Matrix4f QuarterTurnView()
{
    Matrix4f view;
    // Elements 0, 4 and 12 make the view's x, and 1, 5 and 13 its y. The point (1, 2, 3) thus gets
    // x = -2 + 7 = 5 and y = 1 - 3 = -2. Its z plays no part.
    view[0] = 0;
    view[1] = 1;
    view[4] = -1;
    view[5] = 0;
    view[12] = 7;  // moves every depth of kind 1 alike
    view[13] = -3; // and of the other kinds
    return view;
}

TEST(SelectionTests, ViewDepthTakesTheXRowOrTheNegatedYRow)
{
    const Matrix4f view = QuarterTurnView();
    // Kind 1 takes the view's x, here 5. The other kinds take the negated y, here -(-2) = 2.
    EXPECT_FLOAT_EQ(Selection::GetViewDepth({1, 2, 3}, view, 1), -2.0f + 7.0f);
    EXPECT_FLOAT_EQ(Selection::GetViewDepth({1, 2, 3}, view, 0), -(1.0f - 3.0f));
    EXPECT_FLOAT_EQ(Selection::GetViewDepth({1, 2, 3}, view, 2), -(1.0f - 3.0f));
}

TEST(SelectionTests, SeveralPicksAreTakenInTheOrderOfTheirDepthInTheView)
{
    // The same three hits under two projection kinds, with the order in which they have to be
    // selected, smallest view depth first.
    struct Case
    {
        std::int32_t projectionKind;
        Names order;
    };
    // Depths with kind 1: a 0, b -1, c -2; with kind 0: a -1, b 0, c -2 (picked depths are not used).
    const Case cases[] = {{1, {"c", "b", "a"}}, {0, {"c", "a", "b"}}};
    for (const Case& c : cases)
    {
        Venue venue;
        Scenery* a = venue.Add("a", Kind::Static, nullptr, {1, 0, 0});
        Scenery* b = venue.Add("b", Kind::Static, nullptr, {0, 1, 0});
        Scenery* pc = venue.Add("c", Kind::Static, nullptr, {2, 2, 0});
        venue.Add("d")->SetSelected(true);
        // The depths given with the hits are 1, 2 and 3. Sorting by them would give a, b, c, which
        // neither case expects.
        EXPECT_TRUE(venue.selection.ApplyPick({Hit(a, 1), Hit(b, 2), Hit(pc, 3)}, QuarterTurnView(),
                                              Selection::ModeReplace, c.projectionKind, false, false));
        EXPECT_EQ(venue.SelectedInOrder(), c.order) << c.projectionKind;
    }
}

TEST(SelectionTests, SeveralPicksAddToggleOrChangeNothing)
{
    Venue venue;
    // With the identity view and kind 1 the depth is simply x, so b at 1 comes before a at 3
    // although a is passed first.
    Scenery* a = venue.Add("a", Kind::Static, nullptr, {3, 0, 0});
    Scenery* b = venue.Add("b", Kind::Static, nullptr, {1, 0, 0});
    venue.Add("c")->SetSelected(true);
    const std::vector<Selection::PickedNode> both{Hit(a), Hit(b)};
    // Replacing with the node alone needs a single node. With two hits it changes nothing, and "c"
    // stays selected.
    EXPECT_FALSE(venue.selection.ApplyPick(both, Matrix4f::Identity, Selection::ModeReplaceWithNode, 1, false, false));
    EXPECT_EQ(venue.SelectedInOrder(), Names{"c"});
    EXPECT_TRUE(venue.selection.ApplyPick(both, Matrix4f::Identity, Selection::ModeAdd, 1, false, false));
    EXPECT_EQ(venue.SelectedInOrder(), (Names{"c", "b", "a"}));
    // Both are already selected, so adding them again reports no change.
    EXPECT_FALSE(venue.selection.ApplyPick(both, Matrix4f::Identity, Selection::ModeAdd, 1, false, false));
    // Each hit is inverted on its own. Both were selected, so both go, and "c", which was not hit,
    // remains.
    EXPECT_TRUE(venue.selection.ApplyPick(both, Matrix4f::Identity, Selection::ModeToggle, 1, false, false));
    EXPECT_EQ(venue.SelectedInOrder(), Names{"c"});
}

TEST(SelectionTests, NearestOnlyTakesTheSmallestPickedDepth)
{
    Venue venue;
    // All three stand at the origin, so their depth in the view is equal and just the picked
    // depths 9, 1 and 4 can tell them apart.
    Scenery* far = venue.Add("far");
    Scenery* near = venue.Add("near");
    Scenery* middle = venue.Add("middle");
    const std::vector<Selection::PickedNode> hits{Hit(far, 9), Hit(near, 1), Hit(middle, 4)};
    EXPECT_TRUE(venue.selection.ApplyPick(hits, Matrix4f::Identity, Selection::ModeReplace, 1, true, false));
    EXPECT_EQ(venue.SelectedInOrder(), Names{"near"});
    // Adding goes to the nearest node that is not selected yet, one at a time.
    EXPECT_TRUE(venue.selection.ApplyPick(hits, Matrix4f::Identity, Selection::ModeAdd, 1, true, false));
    EXPECT_EQ(venue.SelectedInOrder(), (Names{"near", "middle"}));
    EXPECT_TRUE(venue.selection.ApplyPick(hits, Matrix4f::Identity, Selection::ModeAdd, 1, true, false));
    EXPECT_FALSE(venue.selection.ApplyPick(hits, Matrix4f::Identity, Selection::ModeAdd, 1, true, false));
    EXPECT_EQ(venue.SelectedInOrder(), (Names{"near", "middle", "far"}));
    // Toggle inverts the nearest only.
    EXPECT_TRUE(venue.selection.ApplyPick(hits, Matrix4f::Identity, Selection::ModeToggle, 1, true, false));
    // Near is the nearest hit whether selected or not, and since it was selected, toggling takes
    // it out.
    EXPECT_EQ(venue.SelectedInOrder(), (Names{"middle", "far"}));
}

TEST(SelectionTests, APickJoinsTheRunningChange)
{
    Venue venue;
    Scenery* a = venue.Add("a");
    // Opens a change that the pick has to live inside. If ApplyPick committed it or began a group
    // of its own, the count at the end would not be 1.
    venue.project.BeginChange(Document::BeginNewGroup);
    // The true second argument records this step. It is the one step expected below.
    a->Hidden.Set(true, true);
    EXPECT_TRUE(venue.selection.ApplyPick({Hit(a)}, Matrix4f::Identity, Selection::ModeReplace, 1, false, false));
    venue.project.EndChange(Document::EndCommit);
    // One group: the recorded step; the selection added none.
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), 1u);
    EXPECT_EQ(venue.project.GetUndo().GetUndoStepCount(), 1u);
    EXPECT_TRUE(a->IsSelected());
}

TEST(SelectionTests, ExistsVisitorCountsSelectionAndFocusPlanes)
{
    Venue venue;
    Group* group = venue.AddGroup();
    venue.Add("inner", Kind::Static, group)->SetSelected(true);
    venue.Add("plane", Kind::FocusPlane, group)->SetSelected(true);
    venue.Add("plane2", Kind::FocusPlane);
    venue.Add("top")->SetSelected(true);
    venue.Add("unselected");
    group->SetSelected(true);
    // The visitor fills its counters while it is led over the tree, so they are read after the
    // traversal.
    Selection::ExistsVisitor visitor;
    TraverseSelectables(venue.project.Objects, visitor);
    // Inner, plane, top and the group itself. A selected focus plane counts here as well as in its
    // own counter.
    EXPECT_EQ(visitor.selectedCount, 4);
    EXPECT_EQ(visitor.selectedTopLevelCount, 2); // the group and "top"
    EXPECT_EQ(visitor.selectedFocusPlaneCount, 1);
    EXPECT_EQ(visitor.focusPlaneCount, 2);
    // Back at zero, so each step into a group was matched by a step out. Otherwise later nodes
    // would be taken for nested ones.
    EXPECT_EQ(visitor.depth, 0);
}

TEST(SelectionTests, CopyToHighlightMirrorsSelectedWithoutUndo)
{
    Venue venue;
    Scenery* a = venue.Add("a");
    Scenery* b = venue.Add("b");
    a->SetSelected(true);
    // Highlighted but not selected: the copy has to switch this off, not just switch the selected
    // one on.
    b->Highlighted.Set(true, false);
    Selection::CopyToHighlightVisitor visitor;
    TraverseSelectables(venue.project.Objects, visitor);
    EXPECT_TRUE(a->IsHighlighted());
    EXPECT_FALSE(b->IsHighlighted());
    EXPECT_EQ(venue.project.GetUndo().GetUndoStepCount(), 0u);
}

TEST(SelectionTests, RootGroupsCollectorTakesTopLevelGroupsThatPassTheFilter)
{
    Venue venue;
    Group* first = venue.AddGroup();
    venue.AddGroup(first); // nested: not a root group
    venue.Add("loose");
    Group* second = venue.AddGroup();
    Group* unselected = venue.AddGroup();
    first->SetSelected(true);
    second->SetSelected(true);

    // Without arguments the collector applies no selection filter, so the unselected group is
    // included too.
    Selection::RootGroupsCollector all;
    TraverseSelectables(venue.project.Objects, all);
    EXPECT_EQ(all.groups, (std::vector<Group*>{first, second, unselected}));

    Selection::RootGroupsCollector selected(ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject);
    TraverseSelectables(venue.project.Objects, selected);
    // The groups come in the order of the project's list.
    EXPECT_EQ(selected.groups, (std::vector<Group*>{first, second}));
}

} // namespace
