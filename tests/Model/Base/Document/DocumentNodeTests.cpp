/*
 * Notifications are sent through small trees of nodes, and the tests check which extensions,
 * handlers and triggers hear them, in what order and on which thread. Outside a change a trigger
 * fires at once; on the thread that owns a change it is queued, once however often it is hit, and
 * fires when the outermost change ends. Attach and detach notifications fire at once even there.
 * Handlers and stack extensions are registered by address, so they have to be detached or cleared
 * before they go. The last test checks how a change derives its origin and trigger setting.
 */
#include "Model/Base/DocumentTesting.h"

#include <gtest/gtest.h>

using namespace DocumentTesting;
using Core::Types::Ref;

namespace
{

// Writes what it hears to a shared log under its own name, so entries of extensions on different
// nodes can be told apart and their order compared. The optional counter outlives the extension
// and shows when an owned one was destroyed.
class LoggingExtension : public DocumentNodeExtension
{
public:
    LoggingExtension(Log& log, std::string name, std::int32_t kind = 3, std::atomic<int>* destroyed = nullptr)
        : DocumentNodeExtension(kind), log(log), name(std::move(name)), destroyed(destroyed)
    {
    }
    ~LoggingExtension() override
    {
        if (destroyed)
            ++*destroyed;
    }
    void OnNodeDetached(DocumentNode*) override { log.Add("detached " + name); }
    void OnNodeNotified(DocumentNode*, const Change& change) override
    {
        log.Add("extension " + name + " " + std::to_string(change.code));
    }
    void OnChildNotified(DocumentNode* child, const Change& change) override
    {
        log.Add("child of " + name + " " + static_cast<TestNode*>(child)->name + " " + std::to_string(change.code));
    }

private:
    Log& log;
    std::string name;
    std::atomic<int>* destroyed;
};

// A trigger on a node, detached again when the watch goes.
struct Watch
{
    Watch(DocumentNode* node, Ref<DocumentTrigger> trigger) : node(node), trigger(std::move(trigger))
    {
        this->trigger->Attach(node);
    }
    // Detaches before the reference to the trigger is dropped. The trigger is built on the
    // handler's address, so declare the handler first and the watch after it; destruction in
    // reverse order then ends the watch first.
    ~Watch() { trigger->Detach(node); }
    DocumentNode* node;
    Ref<DocumentTrigger> trigger;
};

const std::uint32_t ValueCodes[] = {TestNode::ValueId};
const std::uint32_t AttachCodes[] = {NotifyCode::AttachedOrDetached};
// A type of 0 matches a node of any type. Types and codes are paired by index, so this one entry
// goes with the one entry of ValueCodes.
const std::int32_t AnyType[] = {0};

// Listens to the node it is attached to: it fires on codes notified by that node itself, with the
// value code as the default.
Ref<DocumentTrigger> PropertyTrigger(DocumentTriggerHandler& handler, std::span<const std::uint32_t> codes = ValueCodes)
{
    return Ref<DocumentTrigger>(new DocumentNodePropertiesTrigger(&handler, codes));
}

// Fires for the value code of a node below the one it is attached to, or of a node that one refers
// to.
Ref<DocumentTrigger> DescendantTrigger(DocumentTriggerHandler& handler)
{
    return Ref<DocumentTrigger>(new DocumentPropertiesTrigger(&handler, AnyType, ValueCodes));
}

} // namespace

TEST(DocumentNode, ListenersHearANotificationInTheirFixedOrder)
{
    Log log;
    TestDocument document;
    TestNode* parent = new TestNode(&document, "parent");
    TestNode* node = new TestNode(&document, "node");
    TestNode* referrer = new TestNode(&document, "referrer");
    document.nodes.Add(parent);
    document.nodes.Add(referrer);
    parent->children.Add(node);
    // A reference makes the referrer a listener of node as well, although node is not below it in
    // the tree; this is why onReferrer has something to hear.
    referrer->reference.Set(node, false);

    LoggingExtension nodeExtension(log, "node");
    LoggingExtension parentExtension(log, "parent");
    LoggingExtension documentExtension(log, "document");
    node->AddExtension(&nodeExtension);
    parent->AddExtension(&parentExtension);
    document.AddExtension(&documentExtension);
    CountingHandler onNode(&log, "node"), onParent(&log, "parent"), onDocument(&log, "document"),
        onReferrer(&log, "referrer");
    Watch w1(node, PropertyTrigger(onNode));
    Watch w2(parent, DescendantTrigger(onParent));
    Watch w3(&document, DescendantTrigger(onDocument));
    Watch w4(referrer, DescendantTrigger(onReferrer));
    log.Take();

    // Outside a change every trigger fires at once, so the log shows the whole order.
    node->Notify(Change::Unrecorded(TestNode::ValueId));
    const std::string code = std::to_string(TestNode::ValueId);
    // The order is the node's own extension, the trigger reached through the reference, the
    // extensions of the ancestors going up, and then the triggers from the document down to the
    // node itself.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"extension node " + code, "trigger referrer",
                                                    "child of parent node " + code, "child of document node " + code,
                                                    "trigger document", "trigger parent", "trigger node"}));

    // Inside a change the triggers wait for its end and fire in the order they were queued.
    {
        Document::ChangeScope scope(&document);
        node->Notify(Change::Unrecorded(TestNode::ValueId));
        node->Notify(Change::Unrecorded(TestNode::ValueId));
        EXPECT_EQ(log.Take().size(), 6u) << "only the extensions have heard it yet";
    }
    // Two notifications hit four triggers each, yet there are four entries and not eight, because
    // a trigger already queued is not queued again.
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"trigger referrer", "trigger document", "trigger parent", "trigger node"}))
        << "each trigger fires once";
    // The extensions live on the stack and are destroyed before the document, so the nodes have to
    // forget them here.
    node->ClearExtensions();
    parent->ClearExtensions();
    document.ClearExtensions();
}

TEST(DocumentNode, ADetachedNodeReachesOnlyItsAttachTriggers)
{
    Log log;
    TestDocument document;
    TestNode* node = new TestNode(&document, "node");
    TestNode referrer(&document, "referrer");
    referrer.reference.Set(node, false);
    LoggingExtension extension(log, "node");
    node->AddExtension(&extension);
    CountingHandler onValue, onAttach, onReferrer;
    Watch w1(node, PropertyTrigger(onValue));
    Watch w2(node, PropertyTrigger(onAttach, AttachCodes));
    Watch w3(&referrer, DescendantTrigger(onReferrer));

    node->Notify(Change::Unrecorded(TestNode::ValueId));
    node->Notify(Change::Unrecorded(NotifyCode::AttachedOrDetached));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(onValue.count, 0);
    EXPECT_EQ(onReferrer.count, 0);
    EXPECT_EQ(onAttach.count, 1);
    node->ClearExtensions();
    document.nodes.AddWithoutUndo(node);
}

TEST(DocumentNode, AttachAndDetachFireAtOnceInsideAChange)
{
    TestDocument document;
    TestNode* node = new TestNode(&document);
    CountingHandler onAttach;
    Watch watch(node, PropertyTrigger(onAttach, AttachCodes));
    Document::ChangeScope scope(&document);
    // The add runs inside the open scope, where a value change would only queue its trigger. The
    // attach code does not wait, so the count goes to 1 here and to 2 with the removal, before the
    // scope ends.
    document.nodes.Add(node);
    EXPECT_EQ(onAttach.count, 1);
    EXPECT_TRUE(node->IsAttached());
    EXPECT_EQ(node->GetParent(), &document);
    document.nodes.RemoveAt(0);
    EXPECT_EQ(onAttach.count, 2);
    EXPECT_FALSE(node->IsAttached());
    EXPECT_EQ(node->GetParent(), nullptr);
}

TEST(DocumentNode, ATriggerFiresOnceAtTheEndOfTheOutermostChangeOnTheChangingThread)
{
    RunWithTimeout([] {
        TestDocument document;
        TestNode* node = new TestNode(&document);
        document.nodes.Add(node);
        CountingHandler handler;
        std::thread::id firedOn;
        handler.action = [&] { firedOn = std::this_thread::get_id(); };
        Watch watch(node, PropertyTrigger(handler));

        std::thread changer([&] {
            document.BeginChange(Document::BeginNewGroup);
            node->value.Set(1, true);
            document.BeginChange(Document::BeginNewGroup);
            node->value.Set(2, true);
            document.EndChange(Document::EndCommit);
            EXPECT_EQ(handler.count, 0) << "a nested end does not fire";
            EXPECT_EQ(document.GetQueuedTriggerCount(), 1u);
            document.EndChange(Document::EndCommit);
            EXPECT_EQ(handler.count, 1);
            EXPECT_EQ(firedOn, std::this_thread::get_id());

            // A released change keeps its queue for the end that closes the group.
            document.BeginChange(Document::BeginNewGroup);
            node->value.Set(3, true);
            document.EndChange(Document::EndRelease);
            EXPECT_EQ(handler.count, 1);
            // Continues the group that EndRelease left open, so the closing commit finds the
            // trigger queued by the set of 3 and raises the count from 1 to 2.
            document.BeginChange(Document::BeginContinue);
            document.EndChange(Document::EndCommit);
            EXPECT_EQ(handler.count, 2);
        });
        changer.join();
    });
}

TEST(DocumentNode, ANotificationFromAThreadThatDoesNotOwnTheChangeFiresAtOnce)
{
    RunWithTimeout([] {
        TestDocument document;
        TestNode* node = new TestNode(&document);
        document.nodes.Add(node);
        CountingHandler handler;
        std::thread::id firedOn;
        handler.action = [&] { firedOn = std::this_thread::get_id(); };
        Watch watch(node, PropertyTrigger(handler));

        document.BeginChange(Document::BeginNewGroup);
        std::thread::id other;
        // Uses Notify, because a recorded set would make a change of its own and wait for the one
        // held here, while the join waits for this thread.
        std::thread([&] {
            other = std::this_thread::get_id();
            node->Notify(Change::Unrecorded(TestNode::ValueId));
        }).join();
        EXPECT_EQ(handler.count, 1);
        EXPECT_EQ(firedOn, other);
        document.EndChange(Document::EndCommit);
        EXPECT_EQ(handler.count, 1);
    });
}

TEST(DocumentNode, ADetachedTriggerLeavesTheQueueAndDoesNotFire)
{
    TestDocument document;
    TestNode* node = new TestNode(&document);
    document.nodes.Add(node);
    CountingHandler handler;
    Ref<DocumentTrigger> trigger = PropertyTrigger(handler);
    trigger->Attach(node);
    {
        Document::ChangeScope scope(&document);
        node->value.Set(1, true);
        EXPECT_EQ(document.GetQueuedTriggerCount(), 1u);
        // Detaching takes the trigger off the node and out of the queue in one call; left in the
        // queue, it would still fire at the end of the scope.
        trigger->Detach(node);
        EXPECT_EQ(document.GetQueuedTriggerCount(), 0u);
    }
    EXPECT_EQ(handler.count, 0);
    EXPECT_FALSE(trigger->IsAttachedTo(node));
}

TEST(DocumentNode, ADestroyedNodeLeavesItsTriggers)
{
    TestDocument document;
    TestNode* node = new TestNode(&document);
    TestNode* other = new TestNode(&document);
    CountingHandler handler;
    Ref<DocumentTrigger> trigger = PropertyTrigger(handler);
    trigger->Attach(node);
    // One trigger may sit on several nodes. Deleting one of them below takes the count from 2 to 1
    // and leaves the other attachment alone.
    trigger->Attach(other);
    delete node;
    EXPECT_EQ(trigger->GetNodeCount(), 1u);
    EXPECT_TRUE(trigger->IsAttachedTo(other));
    // Detaching from the node that went is harmless.
    trigger->Detach(node);
    trigger->Detach(other);
    EXPECT_EQ(trigger->GetNodeCount(), 0u);
    delete other;
}

TEST(DocumentNode, PropertiesTriggerMatchesByTypeAndCode)
{
    // Types and codes form pairs by index: entry 0 is any type with 0x2F0001, entry 1 is 0x490000
    // with 0x490003, entry 2 is 0x10000 with 0x10005.
    const std::int32_t types[] = {0, 0x490000, 0x10000};
    const std::uint32_t codes[] = {0x2F0001, 0x490003, 0x10005};
    CountingHandler handler;
    Ref<DocumentPropertiesTrigger> trigger(new DocumentPropertiesTrigger(&handler, types, codes));
    struct Case
    {
        std::int32_t type;
        std::uint32_t code;
        bool matches;
    };
    // The third case has a listed type and a listed code, but from entries 2 and 1, so it must not
    // match. The last one has the type of entry 2 with a code that no entry lists.
    const Case cases[] = {
        {0x50000, 0x2F0001, true},  // any type
        {0x490000, 0x490003, true}, // two classes share this type id: both match
        {0x10000, 0x490003, false}, // the code of another entry
        {0x10000, 0x10005, true},   {0x10000, 0x10006, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trigger->MatchesNode(c.type, c.code), c.matches) << std::hex << c.type << " " << c.code;
    // The code is in the list, yet this kind of trigger matches through MatchesNode and not
    // through MatchesProperty. For the by-code trigger below it is the other way round, so 0x10005
    // fails its MatchesNode.
    EXPECT_FALSE(trigger->MatchesProperty(0x2F0001));

    Ref<DocumentNodePropertiesTrigger> byCode(new DocumentNodePropertiesTrigger(&handler, codes));
    EXPECT_TRUE(byCode->MatchesProperty(0x10005));
    EXPECT_FALSE(byCode->MatchesProperty(0x10006));
    EXPECT_FALSE(byCode->MatchesNode(0, 0x10005));
}

TEST(DocumentNode, FindAncestorReturnsTheMatchNearestTheRoot)
{
    TestDocument document;
    TestNode* outer = new TestNode(&document, "outer");
    TestNode* inner = new TestNode(&document, "inner");
    TestNode* leaf = new TestNode(&document, "leaf");
    document.nodes.Add(outer);
    outer->children.Add(inner);
    inner->children.Add(leaf);
    auto isTestNode = [](const DocumentNode* n) { return n->GetTypeId() == TestNode::Type; };
    // From leaf the way up passes inner, outer and the document. Both inner and outer satisfy the
    // test, and the one farther up wins.
    EXPECT_EQ(leaf->FindAncestor(isTestNode), outer);
    EXPECT_EQ(inner->FindAncestor(isTestNode), outer);
    EXPECT_EQ(outer->FindAncestor(isTestNode), nullptr) << "the node itself is not tested";
    EXPECT_EQ(leaf->FindAncestor([](const DocumentNode* n) { return n->GetTypeId() == Document::TypeId; }), &document);
}

TEST(DocumentNode, ExtensionsAreFoundByKindAndDroppedOnDetach)
{
    Log log;
    std::atomic<int> destroyed{0};
    TestDocument document;
    TestNode* node = new TestNode(&document);
    document.nodes.Add(node);
    LoggingExtension first(log, "first", 3);
    LoggingExtension second(log, "second", 3);
    node->AddExtension(&first);
    node->AddExtension(&second);
    // The first two extensions are only borrowed from the stack, while this one belongs to the
    // node, which has to delete it; the counter passed in shows when that happens.
    node->AddOwnedExtension(std::make_unique<LoggingExtension>(log, "owned", 7, &destroyed));
    EXPECT_EQ(node->FindExtension(3), &first);
    // Adding an extension again moves it to the end.
    node->AddExtension(&first);
    EXPECT_EQ(node->FindExtension(3), &second);
    EXPECT_NE(node->FindExtension(7), nullptr);
    EXPECT_EQ(node->FindExtension(8), nullptr);
    log.Take();

    document.nodes.RemoveAt(0);
    // Adding first again left the order second, owned, first, and the detach calls follow it.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"detached second", "detached owned", "detached first"}));
    EXPECT_EQ(node->FindExtension(3), nullptr);
    EXPECT_EQ(destroyed, 1);
}

TEST(DocumentNode, AHandlerThatChangesTheHandlerListDoesNotBreakTheWalk)
{
    // Handlers that register more handlers (growing the list under the walk) and one that leaves.
    struct Handler : DocumentNodeHandler
    {
        // Runs in the middle of the node's walk over its handlers. Each flag takes effect once:
        // grow is cleared before the loop, and leave takes this handler off the node, so it is not
        // called again.
        void OnNodeNotified(DocumentNode* node, const Change&) override
        {
            ++heard;
            if (grow)
            {
                grow = false;
                for (auto& extra : *extras)
                    extra.index = node->AddHandler(&extra);
            }
            if (leave)
            {
                node->RemoveHandler(index);
                index = -1;
            }
        }
        void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>&) override {}
        void OnNodeReplaced(DocumentNode*, DocumentNode*, bool) override {}
        void OnNodeDetached(DocumentNode*, bool) override {}
        void OnNodeDestroyed(DocumentNode*) override {}
        int heard = 0;
        bool grow = false;
        bool leave = false;
        std::int32_t index = -1;
        std::vector<Handler>* extras = nullptr;
    };
    TestDocument document;
    TestNode* node = new TestNode(&document);
    document.nodes.Add(node);
    // Sized in advance, because the node is given the addresses of the elements and growing the
    // vector would move them.
    std::vector<Handler> extras(64);
    Handler leaving, growing, last;
    leaving.leave = true;
    growing.grow = true;
    growing.extras = &extras;
    // The three are registered and heard in this order, so the slot of leaving, number 0, is
    // already free when growing adds its 64 handlers.
    leaving.index = node->AddHandler(&leaving);
    growing.index = node->AddHandler(&growing);
    last.index = node->AddHandler(&last);

    node->Notify(Change::Unrecorded(TestNode::ValueId));
    EXPECT_EQ(leaving.heard, 1);
    EXPECT_EQ(growing.heard, 1);
    EXPECT_EQ(last.heard, 1);
    // The first new handler took the slot that was freed; the others were appended and heard it too.
    EXPECT_EQ(extras.front().index, 0);
    int heard = 0;
    for (const Handler& extra : extras)
        heard += extra.heard;
    // Of the 64 new handlers, the one put in slot 0 came in behind the walk, which had already
    // passed that slot, so it missed this notification.
    EXPECT_EQ(heard, 63);
    // The 64 extras plus growing and last; leaving has removed itself.
    EXPECT_EQ(node->GetHandlerCount(), 66u);
    for (Handler& extra : extras)
        node->RemoveHandler(extra.index);
    node->RemoveHandler(growing.index);
    node->RemoveHandler(last.index);
    EXPECT_EQ(node->GetHandlerCount(), 0u);
}

TEST(DocumentNode, TriggerHandlersMayQueueDetachAndChangeWhileTheQueueFires)
{
    RunWithTimeout([] {
        TestDocument document;
        TestNode* a = new TestNode(&document, "a");
        TestNode* b = new TestNode(&document, "b");
        TestNode* c = new TestNode(&document, "c");
        document.nodes.Add(a);
        document.nodes.Add(b);
        document.nodes.Add(c);
        Log log;
        CountingHandler onA(&log, "a"), onB(&log, "b"), onC(&log, "c");
        Watch wa(a, PropertyTrigger(onA));
        Watch wb(b, PropertyTrigger(onB));
        Watch wc(c, PropertyTrigger(onC));
        // The first handler reads, takes the third trigger out of the queue and makes a change of its own, which
        // queues the second trigger again; the end of that change fires it at once.
        onA.action = [&] {
            // The end of the outer change is still running on this thread, so the read and the
            // change made by the set are granted at once instead of waiting for it.
            Document::ReadScope read(&document);
            wc.trigger->Detach(c);
            b->value.Set(10, true);
            log.Add("a changed b");
        };
        {
            Document::ChangeScope scope(&document);
            a->value.Set(1, true);
            b->value.Set(1, true);
            c->value.Set(1, true);
        }
        // Of the three, only a is fired directly by the outer end. Its handler takes c out, and
        // its set finds b already queued; the end of that inner change fires the queue, so b comes
        // before the handler's own log line.
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"trigger a", "trigger b", "a changed b"}));
        EXPECT_EQ(onB.count, 1) << "b was queued once and fired by the handler's change";
        EXPECT_EQ(onC.count, 0);
        EXPECT_EQ(document.GetQueuedTriggerCount(), 0u);
        wc.trigger->Attach(c);
    });
}

TEST(DocumentNode, NoOtherThreadReadsOrChangesWhileTheTriggersOfAChangeRun)
{
    // First a reader alone (no writer waits, so only the end phase holds it back), then a writer.
    for (const bool withWriter : {false, true})
    {
        SCOPED_TRACE(withWriter ? "reader and writer" : "reader");
        RunWithTimeout([withWriter] {
            TestDocument document;
            TestNode* node = new TestNode(&document);
            document.nodes.Add(node);
            CountingHandler handler;
            std::atomic<bool> firing{false};
            std::atomic<bool> readerIn{false};
            std::atomic<bool> writerIn{false};
            std::atomic<bool> readerSawFiring{false};
            const std::uint32_t waiting = withWriter ? 2 : 1;
            handler.action = [&] {
                // The set below fires this handler a second time. The count already includes the
                // running call, so the second run sees 2 and returns; otherwise it would set and
                // fire without end.
                if (handler.count > 1)
                    return;
                firing = true;
                // The other threads wait for this end phase; the handler still changes the document.
                EXPECT_TRUE(
                    WaitUntil([&] { return document.GetWaitingThreadCount() == waiting; }, std::chrono::seconds(3)));
                EXPECT_FALSE(readerIn);
                EXPECT_FALSE(writerIn);
                node->value.Set(5, true);
                // Lowered as the handler's last step, so a reader let in after the end phase reads
                // false, while one let in earlier could read true.
                firing = false;
            };
            Watch watch(node, PropertyTrigger(handler));
            std::thread changer([&] { node->value.Set(1, true); });
            // The reader must not start before the handler runs, or it could get its read ahead of
            // the change and never be among the waiting threads.
            ASSERT_TRUE(WaitUntil([&] { return firing.load(); }));
            std::thread reader([&] {
                Document::ReadScope scope(&document);
                readerSawFiring = firing.load();
                readerIn = true;
            });
            std::thread writer;
            if (withWriter)
            {
                writer = std::thread([&] {
                    Document::ChangeScope scope(&document);
                    writerIn = true;
                });
            }
            changer.join();
            reader.join();
            if (writer.joinable())
                writer.join();
            EXPECT_FALSE(readerSawFiring);
            EXPECT_EQ(node->value.Get(), 5);
            // The handler's own change queued the trigger again and fired it once more.
            EXPECT_EQ(handler.count, 2);
        });
    }
}

TEST(DocumentNode, FiringTriggersAndDetachingTriggersOnOtherThreadsDoNotDeadlock)
{
    // One thread changes nodes whose triggers run handlers that change the same nodes again (trigger section,
    // then node sections); other threads attach and detach triggers on those nodes and notify them outside any
    // change (node section, then the trigger section, and handlers that read the document).
    RunWithTimeout([] {
        TestDocument document;
        std::vector<TestNode*> nodes;
        for (int i = 0; i < 4; ++i)
        {
            nodes.push_back(new TestNode(&document));
            document.nodes.Add(nodes.back());
        }
        // The echo also fires on the other threads (their notifications run it at once), so its guard against
        // echoing its own echo is per thread, and it reads the values inside its change.
        CountingHandler echo;
        echo.action = [&] {
            static thread_local int depth = 0;
            if (depth > 0)
                return;
            ++depth;
            {
                // The scope must close before depth goes down. Its end fires the echo again on
                // this thread, and with depth still at 1 that run returns; after the decrement it
                // would start another round of changes.
                Document::ChangeScope scope(&document);
                for (TestNode* node : nodes)
                    node->value.Set(node->value.Get() + 1, false);
            }
            --depth;
        };
        std::vector<std::unique_ptr<Watch>> watches;
        for (TestNode* node : nodes)
            watches.push_back(std::make_unique<Watch>(node, PropertyTrigger(echo)));

        std::atomic<bool> done{false};
        CountingHandler reading;
        reading.action = [&] { Document::ReadScope scope(&document); };
        std::vector<std::thread> others;
        for (int t = 0; t < 3; ++t)
        {
            others.emplace_back([&, t] {
                while (!done)
                {
                    TestNode* node = nodes[static_cast<std::size_t>(t)];
                    Ref<DocumentTrigger> trigger = PropertyTrigger(reading);
                    trigger->Attach(node);
                    // Outside a change this fires at once, on this thread, both the trigger just
                    // attached and the echo already on the node, and the echo then opens a change.
                    node->Notify(Change::Unrecorded(TestNode::ValueId));
                    trigger->Detach(node);
                }
            });
        }
        for (int round = 0; round < 300; ++round)
            nodes[static_cast<std::size_t>(round % 4)]->value.Set(round, true);
        done = true;
        for (std::thread& other : others)
            other.join();
        // How often the echo runs depends on how the threads interleave, so only a lower bound can
        // be checked. The test rests mainly on the loops and joins above coming to an end.
        EXPECT_GT(echo.count, 0);
    });
}

TEST(DocumentNode, ReplaceWithPointsEveryReferenceAtTheReplacement)
{
    TestDocument document;
    TestNode* old = new TestNode(&document, "old");
    TestNode* replacement = new TestNode(&document, "new");
    TestNode* first = new TestNode(&document);
    TestNode* second = new TestNode(&document);
    for (TestNode* node : {old, replacement, first, second})
        document.nodes.Add(node);
    first->reference.Set(old, true);
    second->reference.Set(old, true);
    std::vector<std::uint32_t> links;
    // The callback gets the node that holds the reference and the id of the property it is held
    // in. The order of the two owners is left open, so either is accepted.
    old->EnumerateLinks([&](DocumentNode* owner, std::uint32_t id) {
        EXPECT_TRUE(owner == first || owner == second);
        links.push_back(id);
    });
    EXPECT_EQ(links, (std::vector<std::uint32_t>{TestNode::ReferenceId, TestNode::ReferenceId}));

    old->ReplaceWith(replacement);
    EXPECT_EQ(first->reference.Get(), replacement);
    EXPECT_EQ(second->reference.Get(), replacement);
    // A reference counts as one handler on its target, so moving two of them takes old from 2 to 0
    // and replacement from 0 to 2.
    EXPECT_EQ(old->GetHandlerCount(), 0u);
    EXPECT_EQ(replacement->GetHandlerCount(), 2u);
    // One undo brings both references back, so the whole replacement is a single undo group, and
    // the handler counts have to follow.
    document.GetUndo().Undo();
    EXPECT_EQ(first->reference.Get(), old);
    EXPECT_EQ(second->reference.Get(), old);
    EXPECT_EQ(replacement->GetHandlerCount(), 0u);
}

TEST(DocumentNode, ADetachThatWaitsForTheFiringOfAChangeHoldsNoNodeSection)
{
    // The firing thread holds the trigger section while its handler runs. Another thread detaches a trigger from
    // a node and so has to wait for that section to take the trigger out of the queue; the handler meanwhile
    // notifies that same node, which needs the node's section. Holding the node's section while waiting for the
    // trigger section would deadlock here.
    RunWithTimeout([] {
        TestDocument document;
        TestNode* fired = new TestNode(&document, "fired");
        TestNode* shared = new TestNode(&document, "shared");
        document.nodes.Add(fired);
        document.nodes.Add(shared);
        CountingHandler onShared;
        Ref<DocumentTrigger> leaving = PropertyTrigger(onShared);
        leaving->Attach(shared);
        // Shares the handler and the node with the leaving trigger, so a count of 1 at the end
        // means that just one of the two fired.
        Watch staying(shared, PropertyTrigger(onShared));

        // Declared outside the handler because it cannot be joined there: the detach waits for the
        // firing to finish, and the firing waits for the handler.
        std::thread detacher;
        CountingHandler onFired;
        onFired.action = [&] {
            detacher = std::thread([&] { leaving->Detach(shared); });
            // The detach has begun (the trigger no longer names the node) and now waits for the trigger section.
            EXPECT_TRUE(WaitUntil([&] { return !leaving->IsAttachedTo(shared); }));
            shared->Notify(Change::Unrecorded(TestNode::ValueId));
        };
        Watch watch(fired, PropertyTrigger(onFired));
        fired->value.Set(1, true);
        detacher.join();
        EXPECT_EQ(onFired.count, 1);
        EXPECT_EQ(onShared.count, 1) << "the trigger that stays fired; the detached one did not";
    });
}

TEST(Change, AnOriginStandsForWhatTheFlagsOfAChangeSaid)
{
    using Origin = Change::Origin;
    struct Case
    {
        bool recorded;
        bool undoRedo;
        Origin origin;
    };
    // A replay of the undo history is never recorded again: the commit of an undo is UndoRedo.
    for (const Case& c : {Case{false, false, Origin::Unrecorded}, Case{true, false, Origin::Recorded},
                          Case{false, true, Origin::UndoRedo}, Case{true, true, Origin::UndoRedo}})
    {
        SCOPED_TRACE(::testing::Message() << "recorded " << c.recorded << ", undo/redo " << c.undoRedo);
        // The undo flag wins over the recorded flag: true and true give UndoRedo, not Recorded. No
        // trigger setting is passed here, and a change fires triggers by default.
        const Change change{TestNode::ValueId, Change::OriginOf(c.recorded, c.undoRedo)};
        EXPECT_EQ(change.origin, c.origin);
        EXPECT_EQ(change.IsRecorded(), c.origin == Origin::Recorded);
        EXPECT_EQ(change.IsUndoRedo(), c.undoRedo);
        EXPECT_TRUE(change.FiresTriggers());
    }

    struct Made
    {
        const char* name;
        Change change;
        bool recorded, undoRedo, firesTriggers;
    };
    // Live is the one kind here that does not reach the triggers; by its other two answers it
    // looks the same as Unrecorded.
    for (const Made& m : {Made{"recorded", Change::Recorded(7), true, false, true},
                          Made{"unrecorded", Change::Unrecorded(7), false, false, true},
                          Made{"undo/redo", Change::UndoRedo(7), false, true, true},
                          Made{"live", Change::Live(7), false, false, false}})
    {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.change.code, 7u);
        EXPECT_EQ(m.change.IsRecorded(), m.recorded);
        EXPECT_EQ(m.change.IsUndoRedo(), m.undoRedo);
        EXPECT_EQ(m.change.FiresTriggers(), m.firesTriggers);
        // An event raised by the change keeps where it came from and whether it reaches the triggers.
        const Change raised = m.change.WithCode(9);
        EXPECT_EQ(raised.code, 9u);
        EXPECT_EQ(raised.origin, m.change.origin);
        EXPECT_EQ(raised.triggers, m.change.triggers);
    }
}
