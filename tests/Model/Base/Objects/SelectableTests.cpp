/*
 * Checks the life of selectable nodes, leaves and groups, inside a small test project: their
 * flags, how visitors and list walks reach them, and how they are written, read, cloned and
 * destroyed. Nodes are created with new and handed to a list, which owns them from then on;
 * joining the project's list, directly or through a group, attaches them, and removal detaches
 * them and clears their flags. A removed node stays alive in its undo step, which is why many
 * tests go on using its pointer after RemoveAt. Readers return null for what they cannot read, and
 * in streams they also mark the context as failed. A failed context stops later reads, so tests of
 * broken input use a new one for each case.
 */
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Document/NodeListWalk.h"
#include "Model/Base/SelectableTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace SelectableTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;

// The returned pointer is only borrowed, since the project's list owns the leaf. Adding without
// undo keeps the undo stack empty, so tests can count just the groups made by the step they look
// at.
Leaf* AddLeaf(TestProject& project, const char* name)
{
    auto* leaf = new Leaf(&project, name);
    project.objects.AddWithoutUndo(leaf);
    return leaf;
}

TEST(SelectableTest, NewSelectableIsNeitherSelectedHighlightedNorMarked)
{
    TestProject project;
    Leaf leaf(&project, "a");
    Group group(&project);
    EXPECT_EQ(leaf.GetSelectableKind(), Selectable::ObjectKind);
    EXPECT_EQ(group.GetSelectableKind(), Selectable::GroupKind);
    EXPECT_EQ(group.GetTypeId(), 0x20000);
    // The casts give both pointers one common type, without which the braced list could not be
    // deduced.
    for (const Selectable* node : {static_cast<const Selectable*>(&leaf), static_cast<const Selectable*>(&group)})
    {
        EXPECT_FALSE(node->IsSelected());
        EXPECT_FALSE(node->IsHighlighted());
        EXPECT_FALSE(node->IsMarked());
    }
}

TEST(SelectableTest, SelectingStampsTheProjectsNextNumberAndRecordsNoUndo)
{
    TestProject project;
    Leaf* a = AddLeaf(project, "a");
    Leaf* b = AddLeaf(project, "b");
    // Starting at 7 tells the stamped numbers apart from the 0 of a node that never took one. The
    // first selection gets 7 and the second gets 8, in the order of the calls and not of the list.
    project.nextSelectionOrder = 7;
    b->SetSelected(true);
    a->SetSelected(true);
    EXPECT_EQ(b->GetSelectionOrder(), 7);
    EXPECT_EQ(a->GetSelectionOrder(), 8);
    // Deselecting takes no number and keeps the old one.
    b->SetSelected(false);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(b->GetSelectionOrder(), 7);
    // Two selections moved the counter from 7 to 9, and the deselection left it there.
    EXPECT_EQ(project.nextSelectionOrder, 9u);
    // Selecting again takes a new number.
    b->SetSelected(true);
    EXPECT_EQ(b->GetSelectionOrder(), 9);
    // Three selections and one deselection have run by now, and none of them may be undoable.
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u);
}

// The counter belongs to the project. In a plain document the flag is still set, but the order
// stays at 0.
TEST(SelectableTest, SelectingInADocumentThatIsNoProjectTakesNoNumber)
{
    Document document;
    Leaf leaf(&document, "a");
    leaf.SetSelected(true);
    EXPECT_TRUE(leaf.IsSelected());
    EXPECT_EQ(leaf.GetSelectionOrder(), 0);
}

TEST(SelectableTest, DetachClearsTheThreeFlagsWithoutUndoSteps)
{
    TestProject project;
    Leaf* leaf = AddLeaf(project, "a");
    leaf->SetSelected(true);
    // Set directly with false, so no undo step is recorded and the count after the removal covers
    // the removal alone.
    leaf->Highlighted.Set(true, false);
    leaf->Marked.Set(true, false);
    ASSERT_TRUE(leaf->IsAttached());

    // The leaf is not deleted here. The undo step keeps it, so the checks that follow may still
    // use the pointer.
    project.objects.RemoveAt(0);
    EXPECT_FALSE(leaf->IsAttached());
    EXPECT_FALSE(leaf->IsSelected());
    EXPECT_FALSE(leaf->IsHighlighted());
    EXPECT_FALSE(leaf->IsMarked());

    // The removal is one undo group with one step; undoing it brings the node back unselected.
    ASSERT_EQ(project.GetUndo().GetUndoGroupCount(), 1u);
    // Undo puts the same object back, so the old pointer is valid and attached again. The flags
    // cleared by the detach are not restored, as they were never part of the step.
    project.GetUndo().Undo();
    ASSERT_EQ(project.objects.GetCount(), 1u);
    EXPECT_TRUE(leaf->IsAttached());
    EXPECT_FALSE(leaf->IsSelected());
    EXPECT_FALSE(leaf->IsMarked());
}

TEST(SelectableTest, DetachingAGroupClearsTheFlagsOfItsMembersToo)
{
    TestProject project;
    auto* group = new Group(&project);
    auto* inner = new Leaf(&project, "a");
    // The member joins the group before the group joins the project, so attaching has to travel
    // down from the group to its members, just as the detach does below.
    group->Members.AddWithoutUndo(inner);
    project.objects.AddWithoutUndo(group);
    group->SetSelected(true);
    inner->SetSelected(true);
    inner->Marked.Set(true, false);
    // Only the group is removed from a list. The member stays inside it, yet loses its own flags.
    project.objects.RemoveAt(0);
    EXPECT_FALSE(group->IsSelected());
    EXPECT_FALSE(inner->IsSelected());
    EXPECT_FALSE(inner->IsMarked());
}

struct FilterCase
{
    // The rows are filled by position, so the order of these fields is also the order of the
    // columns in the table.
    std::int32_t filter;
    bool selected, highlighted, marked;
    bool passes;
};

// In these rows filter 1 follows the selected flag, 2 and 3 follow the highlighted flag and 4 the
// marked flag. Filter 5 passes a node that is selected and highlighted and rejects one that is
// only marked. Filter 0 lets everything through, and 6 and -1 pass a node without flags, so an
// unknown value does not hold nodes back.
TEST(ProjectVisitorTest, PassesFilterByEachFilterValue)
{
    const FilterCase cases[] = {
        {0, false, false, false, true}, {0, true, true, true, true},     {1, true, false, false, true},
        {1, false, true, true, false},  {2, false, true, true, true},    {2, true, false, false, false},
        {3, false, true, false, true},  {3, true, false, true, false},   {4, false, false, true, true},
        {4, true, true, false, false},  {5, true, true, false, true},    {5, false, false, true, false},
        {6, false, false, false, true}, {-1, false, false, false, true},
    };
    TestProject project;
    for (const FilterCase& c : cases)
    {
        Leaf leaf(&project, "a");
        // Sets the flag itself instead of calling SetSelected, so the case takes no selection
        // number.
        leaf.Selected.Set(c.selected, false);
        leaf.Highlighted.Set(c.highlighted, false);
        leaf.Marked.Set(c.marked, false);
        RecordingVisitor visitor(c.filter, ProjectVisitor::ScopeProject);
        EXPECT_EQ(visitor.PassesFilter(&leaf), c.passes) << "filter " << c.filter;
    }
}

TEST(ProjectVisitorTest, TheBaseOperationsLetEverythingThrough)
{
    // A visitor that overrides nothing: the enter operations answer true, the rest do nothing.
    struct Plain : ProjectVisitor
    {
    } plain;
    TestProject project;
    Group group(&project);
    EXPECT_TRUE(plain.EnterGroup(&group));
    EXPECT_TRUE(plain.EnterSelectable(&group));
    // Filter 0 is the one that passes every node, so a visitor that sets nothing is not
    // restricted.
    EXPECT_EQ(plain.filter, 0);
    EXPECT_EQ(plain.scope, 0);
    EXPECT_TRUE(group.EnterVisitor(plain));
}

// Each node is enclosed by its own EnterSelectable and LeaveSelectable. A group adds EnterGroup
// and LeaveGroup around its members and is itself visited before the first of them, so G comes
// before H, and H is left completely before p is entered.
TEST(ProjectVisitorTest, NestedGroupsAreEnteredVisitedAndLeftInOrder)
{
    TestProject project;
    auto* outer = new Group(&project);
    auto* inner = new Group(&project);
    inner->Members.AddWithoutUndo(new Leaf(&project, "o"));
    outer->Members.AddWithoutUndo(inner);
    outer->Members.AddWithoutUndo(new Leaf(&project, "p"));
    project.objects.AddWithoutUndo(outer);

    RecordingVisitor visitor;
    // Groups have no name of their own, so the visitor is told how to label each one in its log.
    visitor.groupNames = {{outer, "G"}, {inner, "H"}};
    TraverseSelectables(project.objects, visitor);
    const std::vector<std::string> expected = {
        "EnterSelectable G", "EnterGroup G",      "VisitGroup G",      "EnterSelectable H",
        "EnterGroup H",      "VisitGroup H",      "EnterSelectable o", "Visit o",
        "LeaveSelectable o", "LeaveGroup H",      "LeaveSelectable H", "EnterSelectable p",
        "Visit p",           "LeaveSelectable p", "LeaveGroup G",      "LeaveSelectable G",
    };
    EXPECT_EQ(visitor.log, expected);
}

// The filter decides only about the visits. The unselected group and the unselected leaf are still
// entered and left, but the log holds no VisitGroup G and no Visit other. Skipping the whole group
// instead would lose the selected member in it.
TEST(ProjectVisitorTest, SelectedFilterSkipsAnUnselectedGroupButVisitsItsSelectedMember)
{
    TestProject project;
    auto* group = new Group(&project);
    auto* chosen = new Leaf(&project, "chosen");
    group->Members.AddWithoutUndo(chosen);
    group->Members.AddWithoutUndo(new Leaf(&project, "other"));
    project.objects.AddWithoutUndo(group);
    chosen->SetSelected(true);

    RecordingVisitor visitor(ProjectVisitor::FilterSelected, ProjectVisitor::ScopeObjects);
    visitor.groupNames = {{group, "G"}};
    EXPECT_FALSE(group->Accept(visitor));
    // Drops whatever Accept has logged, so the expected list covers the traversal alone.
    visitor.log.clear();
    group->Traverse(visitor);
    const std::vector<std::string> expected = {
        "EnterSelectable G",     "EnterGroup G",           "EnterSelectable chosen",
        "Visit chosen",          "LeaveSelectable chosen", "EnterSelectable other",
        "LeaveSelectable other", "LeaveGroup G",           "LeaveSelectable G",
    };
    EXPECT_EQ(visitor.log, expected);
    // The group's children pass answers the group's own filter result.
    EXPECT_FALSE(group->AcceptChildren(visitor));
    // The same call now answers true, although the members have not changed.
    group->SetSelected(true);
    EXPECT_TRUE(group->AcceptChildren(visitor));
}

// Each removal moves the following nodes down one place. A plain index loop would remove a, step
// to index 1 and find c there, missing b.
TEST(ProjectVisitorTest, AVisitorThatRemovesEachNodeItVisitsVisitsEveryNodeOnce)
{
    TestProject project;
    for (const char* name : {"a", "b", "c", "d"})
        AddLeaf(project, name);
    RecordingVisitor visitor;
    visitor.onLeaf = [&](Leaf* leaf) {
        // The leaf is still in the list when its visit runs, so IndexOf finds it and the cast is
        // valid. RemoveAt keeps the leaf in an undo step, so the traversal can still leave it
        // after the visit.
        project.objects.RemoveAt(static_cast<std::size_t>(project.objects.IndexOf(leaf)));
    };
    TraverseSelectables(project.objects, visitor);
    EXPECT_EQ(visitor.log,
              (std::vector<std::string>{"EnterSelectable a", "Visit a", "LeaveSelectable a", "EnterSelectable b",
                                        "Visit b", "LeaveSelectable b", "EnterSelectable c", "Visit c",
                                        "LeaveSelectable c", "EnterSelectable d", "Visit d", "LeaveSelectable d"}));
    EXPECT_EQ(project.objects.GetCount(), 0u);
}

// The same demand as for the project's list, now for the members of a group: once a is gone, b
// takes index 0 and must still be visited.
TEST(ProjectVisitorTest, AMemberThatRemovesItselfFromItsGroupStillLetsTheNextOneBeVisited)
{
    TestProject project;
    auto* group = new Group(&project);
    for (const char* name : {"a", "b", "c"})
        group->Members.AddWithoutUndo(new Leaf(&project, name));
    project.objects.AddWithoutUndo(group);
    std::vector<std::string> visited;
    RecordingVisitor visitor;
    visitor.onLeaf = [&](Leaf* leaf) {
        visited.push_back(leaf->name);
        // Only the first member removes itself, and it sits at index 0 at that moment. The name
        // has been noted before, so the removal does not affect it.
        if (leaf->name == "a")
            group->Members.RemoveAt(0);
    };
    group->Traverse(visitor);
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c"}));
}

// The walk over a list of test leaves, with an edit made on the visit of one node.
struct WalkCase
{
    // Printed when a case fails, to tell the rows apart.
    const char* name;
    // Index visited when the edit runs, and the edit.
    std::size_t at;
    std::function<void(TestProject&)> edit;
    std::vector<std::string> visited;
};

// Removing the visited node, or one node before it, makes the walk neither skip nor repeat a node.
// Removing two nodes before c leaves c, d in the list, and the walk ends without d. Inserting x in
// front of b moves b from index 1 to 2, and the walk ends after b. A change to the walk has to
// keep these results or alter the table on purpose.
TEST(NodeListWalkTest, EditsDuringTheWalk)
{
    // The first row uses 9 because four nodes give the visits 0 to 3, so its edit never runs.
    const WalkCase cases[] = {
        {"no edit", 9, [](TestProject&) {}, {"a", "b", "c", "d"}},
        {"remove the visited node", 1, [](TestProject& p) { p.objects.RemoveAt(1); }, {"a", "b", "c", "d"}},
        {"remove the node before it", 2, [](TestProject& p) { p.objects.RemoveAt(1); }, {"a", "b", "c", "d"}},
        {"remove a node after it", 1, [](TestProject& p) { p.objects.RemoveAt(2); }, {"a", "b", "d"}},
        {"append a node",
         3,
         [](TestProject& p) { p.objects.AddWithoutUndo(new Leaf(&p, "e")); },
         {"a", "b", "c", "d", "e"}},
        {"remove two nodes before it",
         2,
         [](TestProject& p) {
             // Both calls use index 0: the first removes a, which moves b into its place for the
             // second.
             p.objects.RemoveAt(0);
             p.objects.RemoveAt(0);
         },
         {"a", "b", "c"}},
        {"insert before it", 1, [](TestProject& p) { p.objects.InsertAt(new Leaf(&p, "x"), 0); }, {"a", "b"}},
        {"remove the last visited node", 3, [](TestProject& p) { p.objects.RemoveAt(3); }, {"a", "b", "c", "d"}},
        {"clear the list", 1, [](TestProject& p) { p.objects.Clear(); }, {"a", "b"}},
    };
    for (const WalkCase& c : cases)
    {
        TestProject project;
        for (const char* name : {"a", "b", "c", "d"})
            AddLeaf(project, name);
        std::vector<std::string> visited;
        std::size_t index = 0;
        WalkNodeList(project.objects, [&](Selectable* node) {
            // The name is taken before the edit, because clearing the list deletes the node.
            visited.push_back(NameOf(node));
            // The index counts visits and not places in the list, so the edit runs at most once
            // even when nodes move.
            if (index++ == c.at)
                c.edit(project);
        });
        EXPECT_EQ(visited, c.visited) << c.name;
    }
}

// Stream records of groups and objects.

std::unique_ptr<Selectable> ReadStream(const Bytes& bytes, StreamingContext& context, Document* document)
{
    auto reader = bytes.Reader();
    // ReadStream hands over a raw pointer that the caller owns. Wrapping it at once frees the node
    // also when a check ends the test early.
    return std::unique_ptr<Selectable>(Selectable::ReadStream(context, reader, document));
}

TEST(SelectableStreamTest, ReadsNestedGroups)
{
    TestProject project;
    // A group is a 32-bit kind of 1, a 32-bit member count and then the members in the same form.
    // The pairs below read as (1, 2) for the outer group, (1, 0) for its first member, (1, 1) for
    // its second and (1, 0) for the group inside that.
    Bytes bytes;
    // A group of two: an empty group and a group holding an empty group.
    bytes.I32(1).U32(2).I32(1).U32(0).I32(1).U32(1).I32(1).U32(0);
    StreamingContext context;
    auto node = ReadStream(bytes, context, &project);
    ASSERT_FALSE(context.HasFailed());
    auto* group = dynamic_cast<Group*>(node.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Members.GetCount(), 2u);
    auto* first = dynamic_cast<Group*>(group->Members[0]);
    auto* second = dynamic_cast<Group*>(group->Members[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Members.GetCount(), 0u);
    ASSERT_EQ(second->Members.GetCount(), 1u);
    EXPECT_NE(dynamic_cast<Group*>(second->Members[0]), nullptr);
    // Filling the groups while reading must not be undoable.
    EXPECT_EQ(project.GetUndo().GetUndoGroupCount(), 0u);
}

// A fault anywhere fails the whole record, so the caller gets null and not a half-filled group,
// even when earlier members were read without trouble.
TEST(SelectableStreamTest, BrokenRecordsFailTheContextAndGiveNull)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    Bytes deep;
    // The bound is inclusive, so the loop writes MaxStreamDepth + 1 groups of one member, and the
    // empty group after it closes the chain. The record is complete and its counts are right,
    // which leaves the depth as the only reason to fail.
    for (std::uint32_t i = 0; i <= Selectable::MaxStreamDepth; ++i)
        deep.I32(1).U32(1);
    deep.I32(1).U32(0);
    // The rows break one thing each. A 16-bit value gives only two of the four bytes of a kind, a
    // count of 3 is followed by two members, and a huge count must fail although almost no data
    // follows. Kind 0 is an object record, which no reader takes here.
    const Case cases[] = {
        {"empty", Bytes{}},
        {"kind cut short", Bytes{}.U16(1)},
        {"count missing", Bytes{}.I32(1)},
        {"forged count", Bytes{}.I32(1).U32(0xFFFFFFFF).I32(1).U32(0)},
        {"count one more than there is", Bytes{}.I32(1).U32(3).I32(1).U32(0).I32(1).U32(0)},
        {"forged count of a nested group", Bytes{}.I32(1).U32(1).I32(1).U32(0x40000000)},
        {"object record without a reader", Bytes{}.I32(0).I32(4).U32(0)},
        {"object inside a group", Bytes{}.I32(1).U32(2).I32(1).U32(0).I32(0).I32(4)},
        {"unknown kind", Bytes{}.I32(7).U32(0)},
        {"unknown kind inside a group", Bytes{}.I32(1).U32(1).I32(-1)},
        {"groups nested too deep", deep},
    };
    for (const Case& c : cases)
    {
        TestProject project;
        // A new context for each case is essential: one that had failed before would make every
        // later row pass without reading anything.
        StreamingContext context;
        auto node = ReadStream(c.bytes, context, &project);
        EXPECT_EQ(node, nullptr) << c.name;
        EXPECT_TRUE(context.HasFailed()) << c.name;
    }
}

TEST(SelectableStreamTest, EveryCutOfAGroupRecordFails)
{
    Bytes whole;
    // The same record that ReadsNestedGroups reads with success. It has eight 32-bit values, 32
    // bytes, so the cuts run from 0 to 31 and the whole record is left out.
    whole.I32(1).U32(2).I32(1).U32(0).I32(1).U32(1).I32(1).U32(0);
    for (std::size_t size = 0; size < whole.data.size(); ++size)
    {
        Bytes cut;
        cut.data.assign(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(size));
        TestProject project;
        StreamingContext context;
        EXPECT_EQ(ReadStream(cut, context, &project), nullptr) << size;
        EXPECT_TRUE(context.HasFailed()) << size;
    }
}

// The bytes are a valid empty group, so only the failed context can be the cause of the null.
TEST(SelectableStreamTest, AnAlreadyFailedContextReadsNothing)
{
    TestProject project;
    StreamingContext context;
    context.SetFailed();
    EXPECT_EQ(ReadStream(Bytes{}.I32(1).U32(0), context, &project), nullptr);
}

TEST(GroupTest, WritesOnlyTheMembersTheVersionSupports)
{
    TestProject project;
    Group group(&project);
    auto* a = new Leaf(&project, "a");
    auto* b = new Leaf(&project, "b");
    auto* c = new Leaf(&project, "c");
    a->marker = 0xA;
    b->marker = 0xB;
    // The unsupported leaf stands between the other two, so leaving it out must not disturb the
    // order or the count.
    b->supported = false;
    c->marker = 0xC;
    group.Members.AddWithoutUndo(a);
    group.Members.AddWithoutUndo(b);
    group.Members.AddWithoutUndo(c);
    StreamingContext context(2020000021);
    // One supported member is enough for the group to be supported.
    EXPECT_TRUE(group.IsSupportedByVersion(context));

    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    EXPECT_TRUE(group.WriteStream(context, writer));
    Bytes expected;
    // Kind 1, then a count of 2 and not 3, then the markers of a and c. The count has to match the
    // members really written, or a reader would run past the end of the group.
    expected.I32(1).I32(2).U32(0xA).U32(0xC);
    // Must stop the test on a difference, because std::equal reads as many bytes from the output
    // as the expected record has.
    ASSERT_EQ(out.Count(), expected.data.size());
    EXPECT_TRUE(std::equal(expected.data.begin(), expected.data.end(), out.Data()));
}

// Support is decided through the members, at every level. The leaf is unsupported and the inner
// group is empty and so unsupported as well, which leaves the outer group nothing to write.
TEST(GroupTest, AGroupWithoutSupportedMembersIsLeftOutOfTheStream)
{
    TestProject project;
    Group group(&project);
    auto* old = new Leaf(&project, "new kind");
    old->supported = false;
    group.Members.AddWithoutUndo(old);
    auto* inner = new Group(&project);
    group.Members.AddWithoutUndo(inner);
    StreamingContext context(230000000);
    EXPECT_FALSE(group.IsSupportedByVersion(context));
    EXPECT_FALSE(Group(&project).IsSupportedByVersion(context));
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    // Leaving the group out counts as success: the call answers true with no byte written.
    EXPECT_TRUE(group.WriteStream(context, writer));
    EXPECT_EQ(out.Count(), 0u);
}

// Block-tree elements of groups.

struct TreeDeleter
{
    // For roots created with a null parent. Elements created under a parent are not put into a
    // Tree here, as they belong to the parent's tree.
    void operator()(BlockTree* node) const { delete node; }
};
using Tree = std::unique_ptr<BlockTree, TreeDeleter>;

// An element without children is enough to make a group, so an empty group survives being written
// and read.
TEST(GroupTreeTest, AnEmptySelectableElementIsAnEmptyGroup)
{
    TestProject project;
    Tree element(BlockTree::Create(u"Selectable", nullptr));
    StreamingContext context;
    std::unique_ptr<Selectable> node(Selectable::ReadTree(context, element.get(), &project));
    auto* group = dynamic_cast<Group*>(node.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Members.GetCount(), 0u);
    EXPECT_FALSE(context.HasFailed());
}

TEST(GroupTreeTest, WrittenNestedGroupsReadBack)
{
    TestProject project;
    Group group(&project);
    auto* inner = new Group(&project);
    inner->Members.AddWithoutUndo(new Group(&project));
    group.Members.AddWithoutUndo(inner);
    group.Members.AddWithoutUndo(new Group(&project));

    StreamingContext context;
    Tree root(BlockTree::Create(u"Project", nullptr));
    // The returned element hangs under the root, as the child count shows, so it is not held in a
    // Tree of its own.
    BlockTree* element = group.WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_TRUE(element->GetName() == u"Selectable");
    // One child element for each direct member. The group nested one level deeper sits inside the
    // first child and is not counted here.
    ASSERT_EQ(element->GetChildCount(), 2u);

    std::unique_ptr<Selectable> node(Selectable::ReadTree(context, element, &project));
    auto* read = dynamic_cast<Group*>(node.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Members.GetCount(), 2u);
    auto* readInner = dynamic_cast<Group*>(read->Members[0]);
    ASSERT_NE(readInner, nullptr);
    EXPECT_EQ(readInner->Members.GetCount(), 1u);
    EXPECT_FALSE(context.HasFailed());
}

// An element of another sort gives null without failing the context, so the caller can still offer
// it to another reader. One context serves all four calls, and the check at the end covers them
// together.
TEST(GroupTreeTest, ElementsThatAreNoGroupLeaveTheContextUntouched)
{
    TestProject project;
    StreamingContext context;
    // Another name.
    Tree layer(BlockTree::Create(u"Layer", nullptr));
    EXPECT_EQ(Group::ReadTree(context, layer.get(), &project), nullptr);
    EXPECT_EQ(Selectable::ReadTree(context, layer.get(), &project), nullptr);
    // A "Selectable" element holding an object's element first: no group, and no object reader takes it.
    Tree object(BlockTree::Create(u"Selectable", nullptr));
    // The result can be dropped because the new element is attached to its parent.
    BlockTree::Create(u"SomeObject", object.get());
    EXPECT_EQ(Group::ReadTree(context, object.get(), &project), nullptr);
    EXPECT_EQ(Selectable::ReadTree(context, object.get(), &project), nullptr);
    EXPECT_FALSE(context.HasFailed());
}

// The first child is an empty group and is kept. The second holds an element that no reader knows
// and is dropped, leaving one member. This differs from the stream, where one unreadable member
// fails the whole group.
TEST(GroupTreeTest, MembersThatNoReaderTakesAreLeftOut)
{
    TestProject project;
    Tree element(BlockTree::Create(u"Selectable", nullptr));
    BlockTree::Create(u"Selectable", element.get());
    BlockTree* object = BlockTree::Create(u"Selectable", element.get());
    BlockTree::Create(u"UnknownObject", object);
    StreamingContext context;
    std::unique_ptr<Selectable> node(Selectable::ReadTree(context, element.get(), &project));
    auto* group = dynamic_cast<Group*>(node.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Members.GetCount(), 1u);
    EXPECT_FALSE(context.HasFailed());
}

TEST(GroupTreeTest, AFailedContextGivesNull)
{
    TestProject project;
    Tree element(BlockTree::Create(u"Selectable", nullptr));
    BlockTree::Create(u"Selectable", element.get());
    StreamingContext context;
    // The element itself could be read as a group with one member, so the null comes from the
    // failed context.
    context.SetFailed();
    EXPECT_EQ(Selectable::ReadTree(context, element.get(), &project), nullptr);
}

TEST(GroupTest, CloneCopiesTheMembersIntoTheTargetWithNewIdentifiers)
{
    TestProject source;
    TestProject target;
    Group group(&source);
    group.Members.AddWithoutUndo(new Leaf(&source, "a"));
    group.Members.AddWithoutUndo(new Group(&source));
    // Selected on purpose, to show that the clone starts unselected.
    group.SetSelected(true);
    std::unique_ptr<Selectable> copy(group.Clone(&target));
    auto* clone = dynamic_cast<Group*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDocument(), &target);
    EXPECT_FALSE(clone->IsSelected());
    EXPECT_FALSE(clone->GetIdentifier() == group.GetIdentifier());
    ASSERT_EQ(clone->Members.GetCount(), 2u);
    EXPECT_EQ(NameOf(clone->Members[0]), "a");
    // The members must belong to the target document too, not only the group that holds them.
    EXPECT_EQ(clone->Members[0]->GetDocument(), &target);
    EXPECT_NE(dynamic_cast<Group*>(clone->Members[1]), nullptr);
}

TEST(GroupTest, DestroyingAGroupDetachesAndDeletesItsMembers)
{
    TestProject project;
    // Each leaf that gets its address adds to this counter when it is destroyed.
    int destroyed = 0;
    auto* group = new Group(&project);
    auto* inner = new Group(&project);
    auto* leaf = new Leaf(&project, "a", &destroyed);
    inner->Members.AddWithoutUndo(leaf);
    group->Members.AddWithoutUndo(inner);
    group->Members.AddWithoutUndo(new Leaf(&project, "b", &destroyed));
    project.objects.AddWithoutUndo(group);
    // The leaf is two groups below the project's list, so attaching has passed through both.
    ASSERT_TRUE(leaf->IsAttached());
    leaf->SetSelected(true);
    // Clear deletes the nodes at once, while the project still lives, and does not park them in an
    // undo step as RemoveAt does. The group, inner and leaf pointers are dead from here on.
    project.objects.Clear();
    EXPECT_EQ(destroyed, 2);
}

} // namespace

namespace
{

using namespace SelectableTesting;

TEST(GroupTest, ARemovedGroupLivesInItsUndoStepAndGoesWithTheDocument)
{
    // Declared outside the inner block because the leaf still writes to it when the project is
    // destroyed at the end of that block.
    int destroyed = 0;
    {
        TestProject project;
        auto* group = new Group(&project);
        group->Members.AddWithoutUndo(new Leaf(&project, "a", &destroyed));
        project.objects.AddWithoutUndo(group);
        project.objects.RemoveAt(0);
        // The group has left the list but belongs to the undo step now, so its leaf is alive and
        // still among its members.
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(group->Members.GetCount(), 1u);
        project.GetUndo().Undo();
        ASSERT_EQ(project.objects.GetCount(), 1u);
        EXPECT_TRUE(group->Members[0]->IsAttached());
        // Redo takes the same group out again and its member is detached with it. The block then
        // ends with the group outside the list, so the document's undo history has to free it.
        project.GetUndo().Redo();
        EXPECT_FALSE(group->Members[0]->IsAttached());
    }
    // Exactly one: the leaf must be neither leaked by the history nor deleted twice after its
    // moves between list and undo step.
    EXPECT_EQ(destroyed, 1);
}

} // namespace
