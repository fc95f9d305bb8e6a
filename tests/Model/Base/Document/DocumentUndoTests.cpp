/*
 * Checks the undo store with steps that log what they do instead of changing anything. Tests open
 * and close changes, largely through RunChange, and compare the logged order of undo, redo and
 * delete, the group counts and the notifications. A group collects steps until it is committed or
 * rolled back, and a release leaves it open for a later change to continue. Log::Take hands out
 * the entries so far and empties the log, so each comparison covers what happened since the last
 * one.
 */
#include "Model/Base/DocumentTesting.h"

#include <gtest/gtest.h>

using namespace DocumentTesting;

namespace
{

// A step that logs what it does and when it is deleted.
class LoggingStep : public DocumentUndo::Step
{
public:
    // The log is kept by reference and written to even by the destructor, so it must outlive the
    // document that holds the step. Tests therefore declare the log first.
    LoggingStep(Log& log, std::string name) : log(log), name(std::move(name)) {}
    ~LoggingStep() override { log.Add("delete " + name); }
    void Undo() override { log.Add("undo " + name); }
    void Redo() override { log.Add("redo " + name); }

private:
    Log& log;
    std::string name;
};

// Counts the document-modified notifications and whether they came from undo or redo.
struct ModifiedWatch
{
    // The document is watched like a node. handler and codes stand above trigger because its
    // initialiser uses them, and the watch has to go before the document, since its destructor
    // detaches.
    explicit ModifiedWatch(Document& document) : document(document) { trigger->Attach(&document); }
    ~ModifiedWatch() { trigger->Detach(&document); }
    Document& document;
    CountingHandler handler;
    const std::uint32_t codes[1] = {NotifyCode::DocumentModified};
    Core::Types::Ref<DocumentNodePropertiesTrigger> trigger{new DocumentNodePropertiesTrigger(&handler, codes)};
};

// Runs one whole change on the calling thread. An empty step list gives a change that records
// nothing; other begin and end kinds continue, release or roll back a group.
void RunChange(Document& document, Log& log, std::initializer_list<const char*> steps,
               std::int32_t end = Document::EndCommit, std::uint8_t begin = Document::BeginNewGroup)
{
    document.BeginChange(begin);
    for (const char* step : steps)
        document.GetUndo().AddStep(std::make_unique<LoggingStep>(log, step));
    document.EndChange(end);
}

} // namespace

TEST(DocumentUndo, AGroupIsUndoneNewestFirstAndRedoneInItsFirstOrder)
{
    Log log;
    TestDocument document;
    ModifiedWatch modified(document);
    RunChange(document, log, {"a", "b"});
    RunChange(document, log, {"c"});
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 2u);
    EXPECT_EQ(modified.handler.count, 2);

    document.GetUndo().Undo();
    document.GetUndo().Undo();
    // Groups are undone newest first, and so are the steps within one. Redo runs a before b again,
    // since a later step may build on an earlier one.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"undo c", "undo b", "undo a"}));
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 0u);
    EXPECT_EQ(document.GetUndo().GetRedoGroupCount(), 2u);
    EXPECT_EQ(modified.handler.count, 4);
    EXPECT_TRUE(modified.handler.lastUndoRedo);

    document.GetUndo().Redo();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"redo a", "redo b"}));
    document.GetUndo().Redo();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"redo c"}));
    // Nothing left to redo: nothing happens.
    document.GetUndo().Redo();
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 2u);
}

TEST(DocumentUndo, AnEditAfterAnUndoDeletesTheRedoSteps)
{
    Log log;
    TestDocument document;
    RunChange(document, log, {"a"});
    RunChange(document, log, {"b", "c"});
    document.GetUndo().Undo();
    log.Take();
    RunChange(document, log, {"d"});
    const std::vector<std::string> deleted = log.Take();
    EXPECT_EQ(deleted.size(), 2u);
    // The order in which dropped steps are deleted is left open, so the test searches for each
    // name.
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), "delete b"), deleted.end());
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), "delete c"), deleted.end());
    EXPECT_FALSE(document.GetUndo().CanRedo());
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 2u);
}

TEST(DocumentUndo, AChangeThatRecordsNothingMakesNoGroupAndKeepsTheRedoList)
{
    Log log;
    TestDocument document;
    ModifiedWatch modified(document);
    RunChange(document, log, {"a"});
    document.GetUndo().Undo();
    const int notifications = modified.handler.count;
    RunChange(document, log, {});
    EXPECT_EQ(modified.handler.count, notifications) << "no 0x101 for an empty commit";
    EXPECT_TRUE(document.GetUndo().CanRedo());
    EXPECT_FALSE(document.GetUndo().CanUndo());
}

TEST(DocumentUndo, AnEditOutsideAChangeIsAGroupOfItsOwn)
{
    Log log;
    TestDocument document;
    ModifiedWatch modified(document);
    document.GetUndo().AddStep(std::make_unique<LoggingStep>(log, "alone"));
    EXPECT_EQ(modified.handler.count, 1) << "notified at once";
    EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 1u);
    document.GetUndo().AddStep(std::make_unique<LoggingStep>(log, "second"));
    // Takes back second and nothing else; had the two steps shared a group, the log would also
    // show alone.
    document.GetUndo().Undo();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"undo second"}));
}

TEST(DocumentUndo, EndKindsAndContinuations)
{
    struct Case
    {
        const char* name;
        std::function<void(Document&, Log&)> run;
        std::uint32_t undoGroups;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"a rolled back change takes its steps back, newest first",
         [](Document& d, Log& l) {
             // Each step is undone and deleted before the next older one is touched, and no group
             // remains.
             RunChange(d, l, {"a", "b"}, Document::EndRollBack);
         },
         0,
         {"undo b", "delete b", "undo a", "delete a"}},
        {"a nested roll back rolls nothing back",
         [](Document& d, Log& l) {
             d.BeginChange(Document::BeginNewGroup);
             // Inside another change this end kind takes nothing back: the outer commit decides,
             // and a stays.
             RunChange(d, l, {"a"}, Document::EndRollBack);
             d.EndChange(Document::EndCommit);
         },
         1,
         {}},
        {"a nested commit does not close the group",
         [](Document& d, Log& l) {
             d.BeginChange(Document::BeginNewGroup);
             RunChange(d, l, {"a"});
             // Still 0, because a group counts once the outermost change has closed it.
             EXPECT_EQ(d.GetUndo().GetUndoGroupCount(), 0u);
             RunChange(d, l, {"b"});
             d.EndChange(Document::EndCommit);
         },
         1,
         {}},
        {"a continuation with an empty store acts as a new change",
         [](Document& d, Log& l) { RunChange(d, l, {"a"}, Document::EndCommit, Document::BeginContinue); },
         1,
         {}},
        {"a continuation after a commit joins that group, and its roll back takes the whole group",
         [](Document& d, Log& l) {
             RunChange(d, l, {"a"});
             RunChange(d, l, {"b"});
             // Reopens the group of b and adds c. The roll back takes c and the already committed
             // b, while the group of a stays.
             RunChange(d, l, {"c"}, Document::EndRollBack, Document::BeginContinue);
         },
         1,
         {"undo c", "delete c", "undo b", "delete b"}},
        {"a continuation after a commit that is committed again stays one group",
         [](Document& d, Log& l) {
             RunChange(d, l, {"a"});
             RunChange(d, l, {"b"}, Document::EndCommit, Document::BeginContinue);
             d.GetUndo().Undo();
         },
         0,
         {"undo b", "undo a"}},
        {"a continuation after an empty commit keeps the reopened group counted",
         [](Document& d, Log& l) {
             RunChange(d, l, {"a"});
             RunChange(d, l, {});
             // The empty change before made no group, so this reopens the group of a and closes it
             // with no new step. The count must come out at 1 again.
             RunChange(d, l, {}, Document::EndCommit, Document::BeginContinue);
             EXPECT_EQ(d.GetUndo().GetUndoGroupCount(), 1u);
             RunChange(d, l, {"b"});
             d.GetUndo().Undo();
         },
         1,
         {"undo b"}},
        {"a released group stays open across lock periods (a drag) and commits as one",
         [](Document& d, Log& l) {
             RunChange(d, l, {"enter"}, Document::EndRelease);
             EXPECT_TRUE(d.GetUndo().IsGroupOpen());
             // Another thread may carry on a released group. The join ends its change before the
             // next one begins, which fixes the order of the steps.
             std::thread([&] { RunChange(d, l, {"over"}, Document::EndRelease, Document::BeginContinue); }).join();
             RunChange(d, l, {}, Document::EndRollBack, Document::BeginContinue);
             RunChange(d, l, {"drop"});
         },
         1,
         {"undo over", "delete over", "undo enter", "delete enter"}},
    };
    for (const Case& c : cases)
    {
        // One case hands its open group to another thread.
        RunWithTimeout([&c] {
            // A trace belongs to the thread that sets it, so it is set inside the lambda, on
            // whichever thread runs it.
            SCOPED_TRACE(c.name);
            Log log;
            TestDocument document;
            c.run(document, log);
            EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), c.undoGroups);
            EXPECT_FALSE(document.GetUndo().IsGroupOpen());
            // Read while the document is alive: its destruction deletes the remaining steps and
            // would log entries the cases do not list.
            EXPECT_EQ(log.Take(), c.log);
        });
    }
}

TEST(DocumentUndo, UndoAndRedoRunInAChangeWithTheUndoFlag)
{
    struct Recording : TestDocument
    {
        void OnChangeEnd(bool committed, bool undoRedoFlag) override { ends.push_back({committed, undoRedoFlag}); }
        std::vector<std::pair<bool, bool>> ends;
    };
    Log log;
    Recording document;
    RunChange(document, log, {"a"});
    document.GetUndo().Undo();
    document.GetUndo().Redo();
    // The edit ends as committed without the flag. Undo and redo each run as a committed change
    // with it, so OnChangeEnd is called three times.
    EXPECT_EQ(document.ends, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, true}}));
}
