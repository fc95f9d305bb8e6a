/*
 * Checks how node properties and node lists record edits, notify handlers and own nodes. Tests put
 * TestNode objects into a TestDocument, edit them, step through the undo store and compare values,
 * list order, handler counts and deletion counts. A recorded edit leaves a step that keeps what it
 * took out, so a removed node lives until the step holding it goes. An unrecorded edit leaves no
 * step, and an owned node it takes out is deleted at once. Watches and triggers are detached
 * before the document is destroyed.
 */
#include "Model/Base/DocumentTesting.h"

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/String.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DocumentTesting;
using Core::Types::Ref;

namespace
{

// Counts the owner's notifications of one property id and what they said.
std::span<const std::uint32_t> AttachCodes()
{
    static const std::uint32_t codes[] = {NotifyCode::AttachedOrDetached};
    return codes;
}

// Keeps a trigger for one property id attached to a node for its own lifetime and counts the
// firings. Declare it after the document that owns the node: locals are destroyed in reverse
// order, so the destructor still finds the node alive.
struct OwnerWatch : DocumentTriggerHandler
{
    OwnerWatch(DocumentNode* node, std::uint32_t id) : node(node), id(id) { trigger->Attach(node); }
    ~OwnerWatch() { trigger->Detach(node); }
    void HandleTrigger(const DocumentTrigger*, bool undoRedoFlag) override
    {
        ++fired;
        lastUndoRedo = undoRedoFlag;
    }
    DocumentNode* node;
    const std::uint32_t id;
    int fired = 0;
    bool lastUndoRedo = false;
    // The span points at the id member, so id has to be declared above it: members are initialised
    // in declaration order. The trigger thus exists before the constructor body attaches it.
    Ref<DocumentTrigger> trigger{new DocumentNodePropertiesTrigger(this, std::span<const std::uint32_t>(&id, 1))};
};

std::vector<std::string> Names(const DocumentNodeList<TestNode>& list)
{
    std::vector<std::string> names;
    for (TestNode* node : list)
        names.push_back(node->name);
    return names;
}

// Creates a node on the heap that is not attached yet; the caller hands it to a list or property
// that takes it over, or deletes it. The destroyed counter has to outlive the document, since
// nodes still held there are deleted with it.
TestNode* Make(TestDocument& document, const char* name, std::atomic<int>* destroyed = nullptr)
{
    return new TestNode(&document, name, destroyed);
}

} // namespace

TEST(DocumentProperty, ValueEditsUndoAndRedoAcrossGroups)
{
    TestDocument document;
    TestNode* node = Make(document, "n");
    document.nodes.Add(node);
    OwnerWatch watch(node, TestNode::ValueId);
    node->value.Set(1, true);
    {
        // Both edits inside the scope form one group and cause one firing, so undo goes from 3
        // straight back to 1 and skips 2.
        Document::ChangeScope scope(&document);
        node->value.Set(2, true);
        node->value.Set(3, true);
    }
    node->value.Set(4, true);
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 4u) << "the list add and three value groups";
    EXPECT_EQ(watch.fired, 3) << "one firing per change";

    // The groups are undone backwards: 4 to 3, then the scope's two edits together from 3 to 1,
    // then 1 to the initial 0. The list add stays done, so the node is still in the document.
    const int expectedAfterUndo[] = {3, 1, 0};
    for (int expected : expectedAfterUndo)
    {
        document.GetUndo().Undo();
        EXPECT_EQ(node->value.Get(), expected);
        EXPECT_TRUE(watch.lastUndoRedo);
    }
    const int expectedAfterRedo[] = {1, 3, 4};
    for (int expected : expectedAfterRedo)
    {
        document.GetUndo().Redo();
        EXPECT_EQ(node->value.Get(), expected);
    }
}

TEST(DocumentProperty, ASetWithoutRecordNotifiesAndFiresButLeavesNoStep)
{
    TestDocument document;
    TestNode* node = Make(document, "n");
    document.nodes.Add(node);
    node->value.Set(1, true);
    OwnerWatch watch(node, TestNode::ValueId);
    const std::size_t steps = document.GetUndo().GetUndoStepCount();
    node->value.Set(2, false);
    node->value.Set(2, false);
    EXPECT_EQ(document.GetUndo().GetUndoStepCount(), steps);
    EXPECT_EQ(watch.fired, 2) << "the same value notifies again";
    EXPECT_FALSE(watch.lastUndoRedo);
    // The one recorded step holds 0, the value before Set(1, true). Undo writes that over the
    // unrecorded 2 and does not go through the 1 in between.
    document.GetUndo().Undo();
    EXPECT_EQ(node->value.Get(), 0) << "undo restores what the recorded edit replaced";
}

TEST(DocumentProperty, SetWithoutUndoNotifiesOnlyOnADifferentValueAndFiresNoTrigger)
{
    struct Counting : TestNode
    {
        using TestNode::TestNode;
        void Notify(const Change& change) override
        {
            if (change.code == TestNode::ValueId)
                ++notified;
            TestNode::Notify(change);
        }
        int notified = 0;
    };
    TestDocument document;
    Counting* node = new Counting(&document);
    document.nodes.Add(node);
    OwnerWatch watch(node, TestNode::ValueId);
    // 0 is the initial value, so this call sends no notification. 7 differs and sends one, yet the
    // watch on the same id stays at 0.
    node->value.SetWithoutUndo(0);
    EXPECT_EQ(node->notified, 0);
    node->value.SetWithoutUndo(7);
    EXPECT_EQ(node->notified, 1);
    EXPECT_EQ(node->value.Get(), 7);
    EXPECT_EQ(watch.fired, 0);
    EXPECT_FALSE(document.GetUndo().IsGroupOpen());
}

TEST(DocumentProperty, AReferenceForwardsNotificationsAndClearsWhenItsTargetIsDetached)
{
    TestDocument document;
    TestNode* target = Make(document, "target");
    TestNode* owner = Make(document, "owner");
    document.nodes.Add(target);
    document.nodes.Add(owner);
    owner->reference.Set(target, true);
    // The handler count shows whether the link to the target is in place: 1 here, 0 after the
    // removal, 1 again after the undo.
    EXPECT_EQ(target->GetHandlerCount(), 1u);

    // The owner hears its target through OnNodeNotification (its triggers match the target's type).
    CountingHandler heard;
    const std::int32_t types[] = {TestNode::Type};
    const std::uint32_t codes[] = {TestNode::ValueId};
    Ref<DocumentTrigger> trigger(new DocumentPropertiesTrigger(&heard, types, codes));
    trigger->Attach(owner);
    target->value.Set(1, true);
    EXPECT_EQ(heard.count, 1);

    // Removing the target clears the reference with a step in the same group; undo brings both back.
    document.nodes.RemoveAt(0);
    EXPECT_EQ(owner->reference.Get(), nullptr);
    EXPECT_EQ(target->GetHandlerCount(), 0u);
    document.GetUndo().Undo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"target", "owner"}));
    EXPECT_EQ(owner->reference.Get(), target);
    EXPECT_EQ(target->GetHandlerCount(), 1u);
    // Not recorded, so the redo list stays.
    target->value.Set(2, false);
    EXPECT_EQ(heard.count, 2) << "the restored reference forwards again";
    document.GetUndo().Redo();
    EXPECT_EQ(owner->reference.Get(), nullptr);
    trigger->Detach(owner);
}

TEST(DocumentProperty, AReferenceClearsWithoutAStepWhenItsTargetIsDestroyed)
{
    TestDocument document;
    TestNode* owner = Make(document, "owner");
    document.nodes.Add(owner);
    // Created for the document but put in none of its lists, so the test owns it and may delete it
    // directly. With no removal involved, it is the destruction itself that has to clear the
    // reference.
    TestNode* target = Make(document, "outside");
    owner->reference.Set(target, false);
    const std::size_t steps = document.GetUndo().GetUndoStepCount();
    delete target;
    EXPECT_EQ(owner->reference.Get(), nullptr);
    EXPECT_EQ(document.GetUndo().GetUndoStepCount(), steps);

    // A reference that goes first leaves no handler behind.
    TestNode other(&document, "other");
    {
        TestNode referrer(&document, "referrer");
        referrer.reference.Set(&other, false);
        EXPECT_EQ(other.GetHandlerCount(), 1u);
    }
    EXPECT_EQ(other.GetHandlerCount(), 0u);
}

// An owned child has one holder at a time: the property while it is set, otherwise the step that
// took it out. The deletion counts follow from this: second dies with its redo step, first when an
// unrecorded Set replaces it.
TEST(DocumentProperty, ReplacingAnOwnedChild)
{
    std::atomic<int> destroyed{0};
    TestDocument document;
    TestNode* owner = Make(document, "owner");
    document.nodes.Add(owner);
    TestNode* first = Make(document, "first", &destroyed);
    owner->child.Set(first, true);
    EXPECT_TRUE(first->IsAttached());
    EXPECT_EQ(first->GetParent(), owner);

    // With record the old child lives on in the step, detached; undo puts it back.
    TestNode* second = Make(document, "second", &destroyed);
    owner->child.Set(second, true);
    EXPECT_FALSE(first->IsAttached());
    EXPECT_TRUE(second->IsAttached());
    EXPECT_EQ(destroyed, 0);
    document.GetUndo().Undo();
    EXPECT_EQ(owner->child.Get(), first);
    EXPECT_TRUE(first->IsAttached());
    EXPECT_FALSE(second->IsAttached());
    // A new edit drops the redo step, and with it the child it kept.
    owner->value.Set(1, true);
    EXPECT_EQ(destroyed, 1);

    // Without record the old child goes at once; setting the same child again keeps it.
    owner->child.Set(first, false);
    // Still 1, because the argument is the child already held. Deleting the old child without
    // comparing would leave the property with a dead node.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(owner->child.Get(), first);
    // The step recorded when first was set holds what it replaced, an empty child, and not first
    // itself. Nothing else keeps first alive, so the count goes to 2.
    owner->child.Set(Make(document, "third", &destroyed), false);
    EXPECT_EQ(destroyed, 2);

    // The child is found by its identifier through the owner's properties.
    const Core::Types::Uuid id = owner->child.Get()->GetIdentifier();
    EXPECT_EQ(document.FindNode(id), owner->child.Get());
}

namespace
{

// A document whose list holds the named nodes, in order.
void Fill(TestDocument& document, std::initializer_list<const char*> names, std::atomic<int>* destroyed = nullptr)
{
    // Each Add is a recorded change of its own, so three names leave three undo groups. Tests that
    // count groups or undo beyond their own edits have to reckon with them.
    for (const char* name : names)
        document.nodes.Add(Make(document, name, destroyed));
}

} // namespace

TEST(DocumentNodeList, UndoOfARemovalPutsTheNodeBackInItsPlace)
{
    // Covers the front, the middle and the end: the front has no predecessor to return behind, the
    // end no successor.
    struct Case
    {
        std::size_t index;
        std::vector<std::string> afterRemoval;
    };
    const Case cases[] = {{0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        std::atomic<int> destroyed{0};
        TestDocument document;
        Fill(document, {"a", "b", "c"}, &destroyed);
        // Taken before the removal, as the list no longer reaches the node afterwards. The pointer
        // stays valid while the step holds the node.
        TestNode* removed = document.nodes.Get(c.index);
        document.nodes.RemoveAt(c.index);
        EXPECT_EQ(Names(document.nodes), c.afterRemoval);
        EXPECT_FALSE(removed->IsAttached());
        EXPECT_EQ(destroyed, 0) << "the step keeps the removed node";
        document.GetUndo().Undo();
        EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_TRUE(removed->IsAttached());
        document.GetUndo().Redo();
        EXPECT_EQ(Names(document.nodes), c.afterRemoval);
        // A new edit deletes the redo list; the removal's step (undo list) still keeps the node.
        document.GetUndo().Undo();
        // The removed node is back in the list here, so dropping the redo step of its removal must
        // leave it alive. A dropped step deletes its node when that node is out of the list.
        document.nodes.Get(0)->value.Set(1, true);
        EXPECT_EQ(destroyed, 0);
    }
}

TEST(DocumentNodeList, ANodeWhosePredecessorIsGoneReturnsAtTheEnd)
{
    // The predecessor is a node the list does not own, so an unrecorded Clear takes it out without deleting it.
    TestDocument document;
    TestNode predecessor(&document, "p");
    document.nodes.Add(Make(document, "a"));
    document.nodes.Add(&predecessor, false);
    document.nodes.Add(Make(document, "x"));
    // Takes out x, whose step now waits in the redo list with p as the predecessor to return
    // behind.
    document.GetUndo().Undo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"a", "p"}));
    // Clear records nothing and so leaves the redo step of x in place, while p is no longer in the
    // list.
    document.nodes.Clear();
    EXPECT_FALSE(predecessor.IsAttached());
    document.nodes.AddWithoutUndo(Make(document, "d"));
    document.nodes.AddWithoutUndo(Make(document, "e"));
    EXPECT_TRUE(document.GetUndo().CanRedo()) << "unrecorded edits keep the redo list";
    document.GetUndo().Redo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"d", "e", "x"}));
    // The steps that still name the predecessor go before it does.
    document.GetUndo().Undo();
    document.nodes.Get(0)->value.Set(1, true);
}

TEST(DocumentNodeList, InsertionsUndoAndRedoInPlace)
{
    TestDocument document;
    Fill(document, {"a", "c"});
    TestNode* a = document.nodes.Get(0);
    // Inserting after a gives a, b, c. Index 0 then puts front ahead, and index 99 lies past the
    // four nodes present, so end is appended.
    document.nodes.InsertAfter(Make(document, "b"), a);
    document.nodes.InsertAt(Make(document, "front"), 0);
    document.nodes.InsertAt(Make(document, "end"), 99);
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"front", "a", "b", "c", "end"}));
    for (int i = 0; i < 3; ++i)
        document.GetUndo().Undo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"a", "c"}));
    for (int i = 0; i < 3; ++i)
        document.GetUndo().Redo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"front", "a", "b", "c", "end"}));
}

TEST(DocumentNodeList, UndoingAnInsertionDeletesTheNodeOnlyWhenItsStepGoes)
{
    std::atomic<int> destroyed{0};
    TestDocument document;
    document.nodes.Add(Make(document, "a", &destroyed));
    // The step keeps the node alive outside the list, because a redo would need it again.
    document.GetUndo().Undo();
    EXPECT_EQ(document.nodes.GetCount(), 0u);
    EXPECT_EQ(destroyed, 0);
    TestNode* other = Make(document, "b");
    document.nodes.AddWithoutUndo(other);
    EXPECT_TRUE(document.GetUndo().CanRedo());
    other->value.Set(3, true);
    EXPECT_EQ(destroyed, 1) << "the redo step held the node that was out of the list";
}

TEST(DocumentNodeList, MovingANodeBetweenListsSendsNoAttachNotifications)
{
    TestDocument document;
    TestNode* from = Make(document, "from");
    TestNode* to = Make(document, "to");
    document.nodes.Add(from);
    document.nodes.Add(to);
    TestNode* moving = Make(document, "moving");
    from->children.Add(moving);
    CountingHandler attach;
    Ref<DocumentTrigger> trigger(new DocumentNodePropertiesTrigger(&attach, AttachCodes()));
    // Attached after the first add, so the count starts at zero and would show a detach or attach
    // during the move.
    trigger->Attach(moving);
    {
        Document::ChangeScope scope(&document);
        // The trailing true on RemoveAt and on Add marks the two halves of a move, which keeps
        // attach notifications from being sent. The scope puts both in one group, so a single Undo
        // returns the node to its first parent.
        from->children.RemoveAt(0, true);
        to->children.Add(moving, true, true);
    }
    EXPECT_EQ(attach.count, 0);
    EXPECT_TRUE(moving->IsAttached());
    EXPECT_EQ(moving->GetParent(), to);
    document.GetUndo().Undo();
    EXPECT_EQ(attach.count, 0);
    EXPECT_EQ(moving->GetParent(), from);
    EXPECT_EQ(from->children.GetCount(), 1u);
    EXPECT_EQ(to->children.GetCount(), 0u);
    trigger->Detach(moving);
}

TEST(DocumentNodeList, ClearAndAddWithoutUndoRecordNothing)
{
    std::atomic<int> destroyed{0};
    TestDocument document;
    TestNode* owner = Make(document, "owner");
    document.nodes.Add(owner);
    const std::size_t steps = document.GetUndo().GetUndoStepCount();
    OwnerWatch watch(owner, TestNode::ChildrenId);
    TestNode* a = Make(document, "a", &destroyed);
    owner->children.AddWithoutUndo(a);
    owner->children.AddWithoutUndo(Make(document, "b", &destroyed));
    EXPECT_TRUE(a->IsAttached());
    // Outside a change each add fires at once. Clear adds a single firing, although it removes two
    // nodes.
    EXPECT_EQ(watch.fired, 2);
    owner->children.Clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(watch.fired, 3);
    EXPECT_EQ(document.GetUndo().GetUndoStepCount(), steps);
}

TEST(DocumentNodeList, LookupsByIdentifierAndPredicate)
{
    TestDocument document;
    Fill(document, {"a", "b"});
    TestNode* b = document.nodes.Get(1);
    TestNode* grandchild = Make(document, "grandchild");
    // The node sits one level down, in the child list of b. FindByIdentifier looks at the list's
    // own nodes and misses it, while FindNode goes down into children and finds it.
    b->children.Add(grandchild);
    EXPECT_EQ(document.nodes.FindByIdentifier(b->GetIdentifier()), b);
    EXPECT_EQ(document.nodes.FindByIdentifier(grandchild->GetIdentifier()), nullptr) << "no descent";
    EXPECT_EQ(document.nodes.FindNode(grandchild->GetIdentifier()), grandchild);
    EXPECT_EQ(document.FindNode(grandchild->GetIdentifier()), grandchild);
    EXPECT_EQ(document.FindNode(Core::Types::Uuid::Create()), nullptr);
    EXPECT_TRUE(document.nodes.Any([](const TestNode* n) { return n->name == "b"; }));
    EXPECT_FALSE(document.nodes.Any([](const TestNode* n) { return n->name == "z"; }));
    EXPECT_EQ(document.nodes.Count([](const TestNode* n) { return n->name.size() == 1; }), 2u);
}

TEST(DocumentNodeList, IterationSurvivesChangesMadeByTheCodeItCalls)
{
    // A walk by plain index would fail these cases. If a is removed during the visit to c, index 3
    // is past the end and d is missed; if a node is inserted at 0 during the visit to b, index 2
    // is b again.
    struct Case
    {
        const char* name;
        // Called for each visited node with the list; may change it.
        std::function<void(TestDocument&, TestNode*)> onVisit;
        std::vector<std::string> visited;
    };
    const std::vector<Case> cases = {
        {"removing an earlier node",
         [](TestDocument& d, TestNode* n) {
             if (n->name == "c")
                 d.nodes.RemoveAt(0);
         },
         {"a", "b", "c", "d"}},
        {"removing the next node",
         [](TestDocument& d, TestNode* n) {
             if (n->name == "b")
                 d.nodes.RemoveAt(2);
         },
         {"a", "b", "d"}},
        {"inserting before the current node",
         [](TestDocument& d, TestNode* n) {
             if (n->name == "b")
                 d.nodes.InsertAt(Make(d, "new"), 0);
         },
         {"a", "b", "c", "d"}},
        {"appending",
         [](TestDocument& d, TestNode* n) {
             // Done while visiting the last node, so the walk has to look for a successor after
             // the visit and not before it.
             if (n->name == "d")
                 d.nodes.Add(Make(d, "e"));
         },
         {"a", "b", "c", "d", "e"}},
        {"removing the current node stops the walk",
         [](TestDocument& d, TestNode* n) {
             // With b out of the list there is no position to go on from, so c and d are not
             // visited.
             if (n->name == "b")
                 d.nodes.RemoveAt(1);
         },
         {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDocument document;
        Fill(document, {"a", "b", "c", "d"});
        std::vector<std::string> visited;
        for (TestNode* node : document.nodes)
        {
            visited.push_back(node->name);
            c.onVisit(document, node);
        }
        EXPECT_EQ(visited, c.visited);
    }
}

TEST(DocumentNodeList, AListOutsideAnyDocumentDeletesWhatItRemoves)
{
    std::atomic<int> destroyed{0};
    // Without a document there is no undo store, so no step can take over a removed node and the
    // list deletes it itself.
    TestNode owner(nullptr, "owner");
    owner.children.Add(new TestNode(nullptr, "a", &destroyed));
    owner.children.Add(new TestNode(nullptr, "b", &destroyed));
    owner.children.RemoveAt(0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Names(owner.children), (std::vector<std::string>{"b"}));
}

namespace
{

// A counted value that a property can hold, reporting its own deletion.
class Counted : public Core::ReferenceCounted
{
public:
    explicit Counted(std::atomic<int>& destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++destroyed; }

private:
    std::atomic<int>& destroyed;
};

// A node with value properties of the kinds the document model uses beyond integers.
class ValueNode : public DocumentNode
{
public:
    static constexpr std::int32_t Type = 0x110000;
    explicit ValueNode(Document* document) : DocumentNode(document, Type) {}
    DocumentProperty<Core::Types::String> name{this, Type + 1};
    DocumentProperty<Core::Types::Composite::Matrix4f> transformation{this, Type + 2,
                                                                      Core::Types::Composite::Matrix4f::Identity};
    DocumentProperty<Ref<Counted>> image{this, Type + 3};
};

} // namespace

TEST(DocumentProperty, TextMatrixAndCountedValues)
{
    std::atomic<int> destroyed{0};
    TestDocument document;
    // The node is in no list; its document pointer is enough for its properties to record steps.
    ValueNode node(&document);
    node.name.Set(Core::Types::String::FromUtf8("Truss 1"), true);
    node.name.Set(Core::Types::String::FromUtf8("Truss 2"), true);
    document.GetUndo().Undo();
    EXPECT_TRUE(node.name.Get() == Core::Types::String::FromUtf8("Truss 1"));

    const auto moved = Core::Types::Composite::Matrix4f::Translation(1, 2, 3);
    node.transformation.SetWithoutUndo(moved);
    EXPECT_EQ(std::memcmp(&node.transformation.Get(), &moved, sizeof moved), 0);
    node.transformation.Set(Core::Types::Composite::Matrix4f::Identity, true);
    // The step saved the value current at the time of the edit, so it brings back moved although
    // moved was set without a record.
    document.GetUndo().Undo();
    EXPECT_EQ(std::memcmp(&node.transformation.Get(), &moved, sizeof moved), 0);

    // The step of a counted value holds a reference: the replaced value lives until its step goes.
    node.image.Set(Ref<Counted>(new Counted(destroyed)), true);
    // This step holds the first value as the one replaced. The test keeps no Ref of its own, so
    // the count shows exactly what the property and the steps hold.
    node.image.Set(Ref<Counted>(new Counted(destroyed)), true);
    EXPECT_EQ(destroyed, 0);
    document.GetUndo().Undo();
    EXPECT_EQ(destroyed, 0) << "the undone value waits in the redo step";
    // A recorded edit drops the redo list even when it concerns another property, and the second
    // value goes with it.
    node.name.Set(Core::Types::String::FromUtf8("Truss 3"), true);
    EXPECT_EQ(destroyed, 1) << "the redo step went and released its value";
    // The first value is held by the property alone (its own step holds what it replaced: nothing).
    node.image.Set(nullptr, false);
    EXPECT_EQ(destroyed, 2);
}

TEST(DocumentProperty, ValueAndListStepsUndoAndRedoTogetherAcrossGroups)
{
    TestDocument document;
    Fill(document, {"a", "b", "c"});
    TestNode* a = document.nodes.Get(0);
    TestNode* c = document.nodes.Get(2);
    c->reference.Set(a, true);
    // 4 at this point: three adds from Fill and the reference.
    const std::uint32_t base = document.GetUndo().GetUndoGroupCount();
    {
        Document::ChangeScope scope(&document);
        a->value.Set(1, true);
        // Index 0 is a, so this also clears the reference of c, as part of the same group.
        document.nodes.RemoveAt(0);
    }
    {
        Document::ChangeScope scope(&document);
        c->value.Set(2, true);
        document.nodes.Add(Make(document, "d"));
        // Index 0 is b by now. The list goes from b, c to b, c, d and then to c, d.
        document.nodes.RemoveAt(0);
    }
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), base + 2);
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(c->reference.Get(), nullptr);

    // The steps run newest first: b returns, d leaves, then the value of c goes back to 0.
    document.GetUndo().Undo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(c->value.Get(), 0);
    document.GetUndo().Undo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a->value.Get(), 0);
    // The same node comes back, not a copy, so the pointer taken at the start still compares
    // equal.
    EXPECT_EQ(c->reference.Get(), a);

    document.GetUndo().Redo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(a->value.Get(), 1);
    EXPECT_EQ(c->reference.Get(), nullptr);
    document.GetUndo().Redo();
    EXPECT_EQ(Names(document.nodes), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(c->value.Get(), 2);
}
