#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Project/Project.h"

#include "Model/Base/FrameListTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;
using namespace FrameListTesting;
using Core::Types::String;
using Core::Types::Uuid;

const char* const Original = "Colour wheel|F:R1 F:G2 G:Breakup O F:B3";

// Three copies of one five-frame list in the project's list, and a list with the same content but an identifier
// of its own after them.
struct Copies
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    // A list of the project in none of its lists (it goes first; the project's undo steps that name it are never
    // undone, and going they do not touch it).
    std::unique_ptr<FrameList> loose;
    FrameList* copies[3] = {};
    FrameList* other = nullptr;
    Uuid shared;

    Copies()
    {
        Project* p = project.get();
        auto* first = new FrameList(p, false);
        *first->Name.GetValuePointer() = u"Colour wheel";
        *first->Make.GetValuePointer() = u"Maker";
        for (FrameList::Frame* frame : {FilterFrame(p, "R1", 0.6f), FilterFrame(p, "G2", 0.3f), GoboFrame(p, "Breakup"),
                                        OpenFrame(p), FilterFrame(p, "B3", 0.2f)})
            first->Frames.AddWithoutUndo(frame);
        copies[0] = first;
        copies[1] = first->Clone(p, true, true);
        copies[2] = first->Clone(p, true, true);
        other = first->Clone(p, true, true);
        other->SetIdentifier(Uuid::Create());
        for (FrameList* list : {copies[0], copies[1], copies[2], other})
            project->FrameLists.AddWithoutUndo(list);
        shared = first->GetIdentifier();
    }

    // Every copy shows the text and has the identifier; the other list keeps its identifier and shows its own
    // text (by default what it was made with).
    void Expect(const std::string& text, const Uuid& identifier, const char* when,
                const std::string& otherText = Original) const
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Describe(*copies[i]), text) << when << ", copy " << i;
            EXPECT_TRUE(copies[i]->GetIdentifier() == identifier) << when << ", copy " << i;
        }
        EXPECT_EQ(Describe(*other), otherText) << when;
        EXPECT_FALSE(other->GetIdentifier() == identifier) << when;
    }
};

struct ListChange
{
    const char* what;
    std::function<void(Copies&)> apply;
    const char* after;
};

// The user changes of a list that travel to its copies, each made on the first copy with undo steps.
const ListChange Changes[] = {
    {"remove the third of five frames", [](Copies& c) { c.copies[0]->Frames.RemoveAt(2); },
     "Colour wheel|F:R1 F:G2 O F:B3"},
    {"remove the last frame", [](Copies& c) { c.copies[0]->Frames.RemoveAt(4); }, "Colour wheel|F:R1 F:G2 G:Breakup O"},
    {"insert a frame", [](Copies& c) { c.copies[0]->Frames.InsertAt(FilterFrame(c.project.get(), "Y4"), 1); },
     "Colour wheel|F:R1 F:Y4 F:G2 G:Breakup O F:B3"},
    {"append an open frame", [](Copies& c) { c.copies[0]->Frames.Append(OpenFrame(c.project.get())); },
     "Colour wheel|F:R1 F:G2 G:Breakup O F:B3 O"},
    {"rename", [](Copies& c) { c.copies[0]->Name.Set(u"Wheel 2", true); }, "Wheel 2|F:R1 F:G2 G:Breakup O F:B3"},
    {"replace a filter",
     [](Copies& c) { c.copies[0]->Frames[1]->FrameFilter.Set(MakeFilter(c.project.get(), "L200"), true); },
     "Colour wheel|F:R1 F:L200 G:Breakup O F:B3"},
    {"replace a gobo",
     [](Copies& c) { c.copies[0]->Frames[2]->FrameGobo.Set(MakeGobo(c.project.get(), "Dots"), true); },
     "Colour wheel|F:R1 F:G2 G:Dots O F:B3"},
    {"take a frame's filter out", [](Copies& c) { c.copies[0]->Frames[0]->FrameFilter.Set(nullptr, true); },
     "Colour wheel|O F:G2 G:Breakup O F:B3"},
    {"put a gobo into an open frame",
     [](Copies& c) { c.copies[0]->Frames[3]->FrameGobo.Set(MakeGobo(c.project.get(), "Stars"), true); },
     "Colour wheel|F:R1 F:G2 G:Breakup G:Stars F:B3"},
};

} // namespace

TEST(FrameListSynchronizationTest, EachChangeReachesEveryCopyAndUndoesCopyByCopy)
{
    for (const ListChange& change : Changes)
    {
        SCOPED_TRACE(change.what);
        Copies c;
        DocumentUndo& undo = c.project->GetUndo();
        change.apply(c);
        const Uuid changed = c.copies[0]->GetIdentifier();
        EXPECT_FALSE(changed == c.shared) << "a change gives the list a new identifier";
        c.Expect(change.after, changed, "after the change");
        ASSERT_EQ(undo.GetUndoGroupCount(), 1u) << "the copies change inside the one change";
        EXPECT_EQ(undo.GetUndoStepCount(), 3u) << "each copy records its own step";

        // Undo and redo replay each copy's steps and start nothing: the identifiers stay.
        undo.Undo();
        c.Expect(Original, changed, "after the undo");
        undo.Redo();
        c.Expect(change.after, changed, "after the redo");
        EXPECT_EQ(undo.GetUndoStepCount(), 3u);
    }
}

TEST(FrameListSynchronizationTest, RemovedFramesLiveInTheirStepsUntilTheStepsGo)
{
    Copies c;
    c.copies[0]->Frames.RemoveAt(2);
    ASSERT_EQ(Describe(*c.copies[2]), "Colour wheel|F:R1 F:G2 O F:B3");
    c.project->GetUndo().Undo();
    // The frames put back are attached again, with their gobos.
    for (FrameList* list : c.copies)
    {
        ASSERT_EQ(list->Frames.GetCount(), 5u);
        EXPECT_TRUE(list->Frames[2]->IsAttached());
        EXPECT_TRUE(list->Frames[2]->FrameGobo.Get()->IsAttached());
    }
    // A new change throws the redo steps and the frames they hold away (AddressSanitizer checks the rest).
    c.copies[1]->Name.Set(u"Renamed", true);
    EXPECT_EQ(c.project->GetUndo().GetRedoStepCount(), 0u);
    c.Expect("Renamed|F:R1 F:G2 G:Breakup O F:B3", c.copies[1]->GetIdentifier(), "after a rename of another copy");
}

TEST(FrameListSynchronizationTest, ChangesWithoutUndoStepsRecordNoneInTheCopies)
{
    const ListChange changes[] = {
        {"rename", [](Copies& c) { c.copies[0]->Name.Set(u"Quiet", false); }, "Quiet|F:R1 F:G2 G:Breakup O F:B3"},
        {"delete a frame", [](Copies& c) { c.copies[0]->Frames.DeleteAt(0); }, "Colour wheel|F:G2 G:Breakup O F:B3"},
        {"insert a frame",
         [](Copies& c) { c.copies[0]->Frames.InsertWithoutUndo(GoboFrame(c.project.get(), "Dots"), 3); },
         "Colour wheel|F:R1 F:G2 G:Breakup G:Dots O F:B3"},
        {"replace a filter",
         [](Copies& c) { c.copies[0]->Frames[4]->FrameFilter.Set(MakeFilter(c.project.get(), "L201"), false); },
         "Colour wheel|F:R1 F:G2 G:Breakup O F:L201"},
    };
    for (const ListChange& change : changes)
    {
        SCOPED_TRACE(change.what);
        Copies c;
        change.apply(c);
        c.Expect(change.after, c.copies[0]->GetIdentifier(), "after the change");
        // An undo could not bring the source back, so it must not bring the copies back either.
        EXPECT_EQ(c.project->GetUndo().GetUndoStepCount(), 0u);
    }
}

TEST(FrameListSynchronizationTest, AMovedFrameMovesInEveryCopy)
{
    // A move is a removal and an insertion of the same frame inside one change: each step travels on its own.
    Copies c;
    {
        Document::ChangeScope change(c.project.get());
        FrameList::Frame* gobo = c.copies[0]->Frames[2];
        c.copies[0]->Frames.RemoveAt(2, true);
        c.copies[0]->Frames.InsertAt(gobo, 0, true, true);
    }
    const Uuid moved = c.copies[0]->GetIdentifier();
    c.Expect("Colour wheel|G:Breakup F:R1 F:G2 O F:B3", moved, "after the move");
    ASSERT_EQ(c.project->GetUndo().GetUndoGroupCount(), 1u);
    c.project->GetUndo().Undo();
    c.Expect(Original, moved, "after the undo");
}

TEST(FrameListSynchronizationTest, CopiesWhoseCountsNoLongerFitKeepTheirFrames)
{
    // Two more lists with the copies' identifier that already differ in count (as files may hold them, and made
    // so before they join the project): after the source loses a frame, one has the source's count and the
    // other two frames more. Neither can be matched frame by frame, so both keep their frames; they still take
    // the new identifier.
    Copies c;
    Project* p = c.project.get();
    FrameList* shorter = c.copies[0]->Clone(p, true, true);
    shorter->Frames.DeleteAt(0);
    FrameList* longer = c.copies[0]->Clone(p, true, true);
    longer->Frames.AddWithoutUndo(OpenFrame(p));
    longer->Frames.AddWithoutUndo(OpenFrame(p));
    c.project->FrameLists.AddWithoutUndo(shorter);
    c.project->FrameLists.AddWithoutUndo(longer);

    c.copies[0]->Frames.RemoveAt(1);
    const Uuid changed = c.copies[0]->GetIdentifier();
    c.Expect("Colour wheel|F:R1 G:Breakup O F:B3", changed, "after the removal");
    EXPECT_EQ(Describe(*shorter), "Colour wheel|F:G2 G:Breakup O F:B3");
    EXPECT_EQ(Describe(*longer), "Colour wheel|F:R1 F:G2 G:Breakup O F:B3 O O");
    EXPECT_TRUE(shorter->GetIdentifier() == changed);
    EXPECT_TRUE(longer->GetIdentifier() == changed);
    EXPECT_EQ(c.project->GetUndo().GetUndoStepCount(), 3u) << "only the source and the two copies recorded steps";

    // A copy too short for the frame whose filter is replaced keeps its frames and takes the identifier.
    FrameList* tooShort = c.copies[0]->Clone(p, true, true);
    tooShort->Frames.DeleteAt(3);
    tooShort->Frames.DeleteAt(2);
    c.project->FrameLists.AddWithoutUndo(tooShort);
    c.copies[0]->Frames[3]->FrameFilter.Set(MakeFilter(p, "L202"), true);
    c.Expect("Colour wheel|F:R1 G:Breakup O F:L202", c.copies[0]->GetIdentifier(), "after the replacement");
    EXPECT_EQ(Describe(*tooShort), "Colour wheel|F:R1 G:Breakup");
    EXPECT_TRUE(tooShort->GetIdentifier() == c.copies[0]->GetIdentifier());
}

TEST(FrameListSynchronizationTest, AFrameRemovedAtTheFirstFrameWhereTheCopyDiffers)
{
    // A copy whose frame 1 differs from the source's (its filter was edited outside the synchronisation): after
    // the source loses frame 3, the copy loses the first frame at which the two lists differ, frame 1.
    Copies c;
    *c.copies[1]->Frames[1]->FrameFilter.Get()->Code.GetValuePointer() = u"G2b";
    c.copies[0]->Frames.RemoveAt(3);
    EXPECT_EQ(Describe(*c.copies[1]), "Colour wheel|F:R1 G:Breakup O F:B3");
    EXPECT_EQ(Describe(*c.copies[2]), "Colour wheel|F:R1 F:G2 G:Breakup F:B3");
    // The inserted frame is a clone of the source's (its own filter node, a filter equal to it).
    c.copies[0]->Frames.InsertAt(FilterFrame(c.project.get(), "Y5"), 0);
    const FrameList::Frame* inserted = c.copies[2]->Frames[0];
    EXPECT_NE(inserted, c.copies[0]->Frames[0]);
    EXPECT_TRUE(inserted->Equals(*c.copies[0]->Frames[0]));
    EXPECT_TRUE(inserted->IsAttached());
}

TEST(FrameListSynchronizationTest, ChangesThatStartNothing)
{
    // A document that is not a project, holding a list with the copies' identifier.
    struct PlainDocument : Document
    {
        PlainDocument() { Attach(nullptr, false, false); }
        DocumentNodeList<FrameList> lists{this, TypeId + 1};
    };
    struct Case
    {
        const char* what;
        // Changes a list with the copies' identifier (not one of them, or the first) and returns it.
        std::function<FrameList*(Copies&)> change;
    };
    const Case cases[] = {
        {"a change of Make",
         [](Copies& c) {
             c.copies[0]->Make.Set(u"Other maker", true);
             return c.copies[0];
         }},
        {"slot frames gaining a frame and a name",
         [](Copies& c) {
             auto* slots = new FrameList(c.project.get(), true);
             slots->SetIdentifier(c.shared);
             c.project->FrameLists.AddWithoutUndo(slots);
             slots->Frames.Append(FilterFrame(c.project.get(), "Slot"));
             slots->Name.Set(u"Slots", true);
             return slots;
         }},
        {"a list outside the project's tree",
         [](Copies& c) {
             c.loose.reset(c.copies[0]->Clone(c.project.get(), true, true));
             c.loose->Frames.RemoveAt(0);
             c.loose->Name.Set(u"Loose", true);
             return c.loose.get();
         }},
        {"a list of another document",
         [](Copies& c) {
             auto plain = std::make_unique<PlainDocument>();
             FrameList* foreign = c.copies[0]->Clone(plain.get(), true, true);
             plain->lists.AddWithoutUndo(foreign);
             foreign->Frames.RemoveAt(0);
             foreign->Name.Set(u"Foreign", true);
             EXPECT_TRUE(foreign->GetIdentifier() == c.shared);
             return nullptr;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Copies copies;
        if (FrameList* changed = c.change(copies))
        {
            EXPECT_TRUE(changed->GetIdentifier() == copies.shared);
        }
        for (int i = 1; i < 3; ++i)
        {
            EXPECT_EQ(Describe(*copies.copies[i]), Original) << i;
            EXPECT_TRUE(copies.copies[i]->GetIdentifier() == copies.shared) << i;
        }
    }
}

TEST(FrameListSynchronizationTest, AGoboChangeReachesTheGobosOfEveryFrame)
{
    // The project's gobo and the gobos in the frames of every list (the other list's too, a copy of the same
    // gobo) share one identifier: renaming the project's gobo renames them all, and no frame list changes its
    // identifier for it.
    Copies c;
    Gobo* library = c.copies[0]->Frames[2]->FrameGobo.Get()->Clone(c.project.get());
    c.project->Gobos.AddWithoutUndo(library);
    library->Name.Set(u"Breakup 2", true);
    const char* const renamed = "Colour wheel|F:R1 F:G2 G:Breakup 2 O F:B3";
    c.Expect(renamed, c.shared, "after renaming the project's gobo", renamed);
    EXPECT_TRUE(c.copies[2]->Frames[2]->FrameGobo.Get()->GetIdentifier() == library->GetIdentifier());
    c.project->GetUndo().Undo();
    c.Expect(Original, c.shared, "after the undo");

    // The same from a frame's gobo: the project's gobo and the other frames follow.
    c.copies[1]->Frames[2]->FrameGobo.Get()->Name.Set(u"Breakup 3", true);
    const char* const again = "Colour wheel|F:R1 F:G2 G:Breakup 3 O F:B3";
    c.Expect(again, c.shared, "after renaming a frame's gobo", again);
    EXPECT_EQ(library->Name.Get().ToUtf8String(), "Breakup 3");
}
