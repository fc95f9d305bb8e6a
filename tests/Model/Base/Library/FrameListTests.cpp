/*
 * Checks how a frame list and its frames compare, clone, answer questions about colour and gobos,
 * pass a visitor along, and survive the tree and stream forms. MixedList builds the in-memory
 * sample and MixedRecord the matching input for the test-file writer, so reading is checked
 * against bytes and trees that the program did not produce itself. Table cases change a fresh copy
 * of the record, read it and compare the short text that Describe gives. In the tests the project
 * is created before the lists and frames made for it, so it is destroyed after them.
 */
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Project/Project.h"

#include "Model/Base/FrameListTesting.h"
#include "Model/Base/LibraryTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/FrameListRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace FrameListTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::AcesCgColor;
using Core::Types::String;
using Core::Types::Uuid;
using LibraryTesting::ChildNames;
using TestFiles::Bytes;

// The three identifiers differ from each other, so a read or clone that puts one in the place of
// another fails a comparison.
const char* const ListIdentifier = "11223344-5566-4778-899A-ABBCCDDEEFF0";
const char* const SourceIdentifier = "0FEDCBA9-8765-4432-A10F-EDCBA9876543";
const char* const GoboIdentifier = "3C3C3C3C-4D4D-4E4E-8F8F-505050505050";

// A list in the project: a filter, an open frame, a gobo, a frame holding both and another filter.
FrameList* MixedList(Project& project)
{
    // The list is not added to the project's own lists. The caller owns the result and has to
    // release it before the project goes.
    auto* list = new FrameList(&project, false);
    *list->Name.GetValuePointer() = u"Mixed";
    *list->Make.GetValuePointer() = u"Maker";
    // Deliberately not the real count of five: a clone or read that counted the frames instead of
    // keeping the stored number would give 5 and fail.
    list->OriginalFrameCount = 7;
    // Starts as a filter frame and gets its gobo afterwards; the false passed to Set makes the
    // change without an undo step.
    auto* both = FilterFrame(&project, "L201");
    both->FrameGobo.Set(MakeGobo(&project, "Dots"), false);
    // The order fixes the indices the tests rely on: 0 is filter 106, 1 is open, 2 is the gobo
    // Breakup, 3 holds L201 and Dots, 4 is Amber.
    for (FrameList::Frame* frame : {FilterFrame(&project, "106", 0.6f), OpenFrame(&project),
                                    GoboFrame(&project, "Breakup"), both, FilterFrame(&project, "Amber", 0.5f)})
        list->Frames.AddWithoutUndo(frame);
    return list;
}

// The test-file writer's form of a list like MixedList without the frame that holds both.
TestFiles::FrameListRecord MixedRecord()
{
    // Only the members set here are given; cases then reset, replace or add to them, so each case
    // differs from a good record in what it names.
    TestFiles::FrameListRecord record;
    record.identifier = ListIdentifier;
    record.originalIdentifier = SourceIdentifier;
    // Three frames are listed below, so a 9 read back can only be the stored number and not a
    // count of the frames.
    record.originalFrameCount = 9;
    record.make = "Maker";
    record.name = "Mixed";
    TestFiles::FilterRecord red;
    red.head.code = "106";
    red.head.schemeRevision = 2;
    // Taken from the program's constant, so the record follows when the constant changes.
    red.head.recognizedAtSave = Filter::RecognizedSchemeRevision;
    red.xyy = {0.6f, 0.3f, 0.2f};
    red.referenceTemperature = 5600.0f;
    TestFiles::GoboRecord gobo;
    gobo.head.identifier = GoboIdentifier;
    gobo.head.name = "Breakup";
    gobo.head.recognizedAtSave = Gobo::RecognizedSchemeRevision;
    gobo.type = 1;
    // Frame 0 has only a filter, frame 1 has nothing and is therefore open, frame 2 has only a
    // gobo. The edits in the cases address the frames by these positions, such as frames[2].gobo.
    record.frames = {{red, std::nullopt, std::nullopt}, {}, {std::nullopt, gobo, std::nullopt}};
    return record;
}

// MixedRecord changed by edit, in the tree form, read back in the context.
std::unique_ptr<FrameList> ReadTreeOf(const std::function<void(TestFiles::FrameListRecord&)>& edit, Document* document,
                                      StreamingContext& context)
{
    // Built anew for each call, so an edit never carries over into the next case.
    TestFiles::FrameListRecord record = MixedRecord();
    edit(record);
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::FrameListTree(record));
    // A record that does not parse also gives null. Reporting it here keeps a damage case, which
    // expects null, from passing without the list reader having run.
    EXPECT_TRUE(tree);
    return std::unique_ptr<FrameList>(tree ? FrameList::ReadTree(context, tree.get(), document, false) : nullptr);
}

// Records the walk of a list: "L" for the list, "F<i>" and "G<i>" for the frames' filters and gobos.
class Recorder : public ProjectVisitor
{
public:
    // Keeps the pointer as well as the name, because a derived visitor needs the list when the
    // filters are visited later. The list is not owned.
    void VisitFrameList(FrameList* list) override
    {
        walk += "L:" + list->Name.Get().ToUtf8String() + " ";
        lists.push_back(list);
    }
    // The index comes from the walk itself and is recorded unchanged, so the text shows which
    // position the list reported at the time of the visit.
    void VisitFilter(Filter* filter, std::uint32_t index) override
    {
        walk += "F" + std::to_string(index) + ":" + filter->GetDisplayName().ToUtf8String() + " ";
    }
    void VisitGobo(Gobo* gobo, std::uint32_t index) override
    {
        walk += "G" + std::to_string(index) + ":" + gobo->GetDisplayName().ToUtf8String() + " ";
    }

    std::string walk;
    std::vector<FrameList*> lists;
};

} // namespace

TEST(FrameListFrameTest, EqualsComparesFiltersByContentAndGobosByIdentifier)
{
    auto project = Project::Create(nullptr);
    Project* p = project.get();
    // Serves only as the source of clones, which share its identifier. It is never put into a
    // frame, so the test deletes it itself at the end.
    Gobo* breakup = MakeGobo(p, "Breakup");
    struct Case
    {
        const char* what;
        std::function<FrameList::Frame*()> a;
        std::function<FrameList::Frame*()> b;
        bool equal;
    };
    // The frame takes over the gobo it is given, so callers pass a new clone each time and not
    // breakup.
    const auto withGobo = [p](Gobo* gobo) {
        auto* frame = new FrameList::Frame(p);
        frame->FrameGobo.Set(gobo, false);
        return frame;
    };
    // Both sides are functions rather than frames, so the frames of a case are made when it runs
    // and freed before the next one.
    const Case cases[] = {
        {"two open frames", [p] { return OpenFrame(p); }, [p] { return OpenFrame(p); }, true},
        {"equal filters of their own identifiers", [p] { return FilterFrame(p, "106"); },
         [p] { return FilterFrame(p, "106"); }, true},
        {"filters of another colour", [p] { return FilterFrame(p, "106", 0.6f); },
         [p] { return FilterFrame(p, "106", 0.61f); }, false},
        {"filters of another code", [p] { return FilterFrame(p, "106"); }, [p] { return FilterFrame(p, "107"); },
         false},
        {"a filter and an open frame", [p] { return FilterFrame(p, "106"); }, [p] { return OpenFrame(p); }, false},
        {"copies of one gobo", [&] { return withGobo(breakup->Clone(p)); }, [&] { return withGobo(breakup->Clone(p)); },
         true},
        {"gobos alike but of two identifiers", [p] { return GoboFrame(p, "Breakup"); },
         [p] { return GoboFrame(p, "Breakup"); }, false},
        {"a gobo and an open frame", [&] { return withGobo(breakup->Clone(p)); }, [p] { return OpenFrame(p); }, false},
        {"a filter with a gobo and the filter alone",
         [&] {
             // Both sides hold equal filters here, so only the gobo can make the frames differ.
             FrameList::Frame* frame = FilterFrame(p, "106");
             frame->FrameGobo.Set(breakup->Clone(p), false);
             return frame;
         },
         [p] { return FilterFrame(p, "106"); }, false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<FrameList::Frame> a(c.a());
        std::unique_ptr<FrameList::Frame> b(c.b());
        EXPECT_EQ(a->Equals(*b), c.equal) << c.what;
        // Asked in both directions, because a comparison that looked only at what its own frame
        // holds would find the filter alone equal to the filter with a gobo.
        EXPECT_EQ(b->Equals(*a), c.equal) << c.what;
    }
    delete breakup;
}

TEST(FrameListFrameTest, CloneCarriesTheFilterOrElseTheGobo)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    std::unique_ptr<FrameList::Frame> both(FilterFrame(source.get(), "106"));
    both->FrameGobo.Set(MakeGobo(source.get(), "Dots"), false);
    std::unique_ptr<FrameList::Frame> gobo(GoboFrame(source.get(), "Breakup"));

    std::unique_ptr<FrameList::Frame> first(both->Clone(target.get()));
    // The source frame has a filter and a gobo; the filter takes precedence and the gobo is not
    // carried over.
    EXPECT_EQ(Describe(*first), "F:106");
    EXPECT_EQ(first->GetDocument(), target.get());
    EXPECT_EQ(first->FrameFilter.Get()->GetDocument(), target.get());
    // The clone has a filter node of its own with equal content, so the two frames can be changed
    // and released independently.
    EXPECT_NE(first->FrameFilter.Get(), both->FrameFilter.Get());
    EXPECT_TRUE(first->FrameFilter.Get()->Equals(*both->FrameFilter.Get()));

    std::unique_ptr<FrameList::Frame> second(gobo->Clone(target.get()));
    EXPECT_EQ(Describe(*second), "G:Breakup");
    // A cloned gobo keeps its identifier. The equality below depends on this, since gobos are
    // compared by identifier.
    EXPECT_TRUE(second->FrameGobo.Get()->GetIdentifier() == gobo->FrameGobo.Get()->GetIdentifier());
    EXPECT_TRUE(second->Equals(*gobo));
    // Cloning into a project is not a user change and must leave no step in the target's undo.
    EXPECT_EQ(target->GetUndo().GetUndoStepCount(), 0u);
}

TEST(FrameListTest, ANewListIsItsOwnOriginal)
{
    auto project = Project::Create(nullptr);
    for (bool slots : {false, true})
    {
        FrameList list(project.get(), slots);
        // Two nil identifiers would be equal as well, which is why the next check is needed beside
        // this one.
        EXPECT_TRUE(list.OriginalIdentifier == list.GetIdentifier());
        EXPECT_FALSE(list.OriginalIdentifier.IsNil());
        EXPECT_EQ(list.OriginalFrameCount, 0u);
        EXPECT_EQ(list.IsSlotFrames(), slots);
        EXPECT_EQ(list.Frames.GetCount(), 0u);
    }
}

TEST(FrameListTest, CloneKeepsIdentityAndTheChosenFrames)
{
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    std::unique_ptr<FrameList> list(MixedList(*source));
    // A new list has the same value in both identifiers. Giving the original one another value
    // shows whether the clone copies each from its own place.
    list->OriginalIdentifier = Id(SourceIdentifier);
    struct Case
    {
        bool filters;
        bool gobos;
        const char* frames;
    };
    // Open frames are always kept; the frame holding both goes with either kind left out.
    const Case cases[] = {
        {true, true, "Mixed|F:106 O G:Breakup F:L201 F:Amber"},
        {false, true, "Mixed|O G:Breakup"},
        {true, false, "Mixed|F:106 O F:Amber"},
        {false, false, "Mixed|O"},
    };
    for (const Case& c : cases)
    {
        // With gobos but no filters, frames 0, 3 and 4 go and "O G:Breakup" remains. With both
        // kinds asked for, frame 3 stays but shows as F:L201, because cloning a frame that holds
        // both carries only its filter.
        std::unique_ptr<FrameList> copy(list->Clone(target.get(), c.filters, c.gobos));
        EXPECT_EQ(Describe(*copy), c.frames) << c.filters << c.gobos;
        EXPECT_FALSE(copy->IsSlotFrames());
        EXPECT_TRUE(copy->GetIdentifier() == list->GetIdentifier());
        EXPECT_TRUE(copy->OriginalIdentifier == Id(SourceIdentifier));
        // The number belongs to the original list, so it stays 7 even when the clone keeps a
        // single frame.
        EXPECT_EQ(copy->OriginalFrameCount, 7u);
        EXPECT_EQ(copy->Make.Get().ToUtf8String(), "Maker");
        EXPECT_EQ(copy->GetDocument(), target.get());
        for (const FrameList::Frame* frame : copy->Frames)
            EXPECT_EQ(frame->GetDocument(), target.get());
    }
    // Clone has no argument for the slot kind; it has to come from the source, and the cases above
    // only cover a list that is not of that kind.
    FrameList slots(source.get(), true);
    std::unique_ptr<FrameList> slotsCopy(slots.Clone(target.get(), true, true));
    EXPECT_TRUE(slotsCopy->IsSlotFrames());
    EXPECT_TRUE(slotsCopy->OriginalIdentifier == slots.OriginalIdentifier);
    EXPECT_EQ(target->GetUndo().GetUndoStepCount(), 0u);
}

TEST(FrameListTest, AcceptVisitsTheListAndThenEachFramesFilterAndGobo)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<FrameList> list(MixedList(*project));
    Recorder recorder;
    list->Accept(recorder);
    // The number is the frame's position and not a running count: open frame 1 writes nothing but
    // still uses its index. In frame 3 the filter comes before the gobo.
    EXPECT_EQ(recorder.walk, "L:Mixed F0:106 G2:Breakup F3:L201 G3:Dots F4:Amber ");

    // A visitor that removes the frame whose filter it visits still reaches every frame once.
    struct Remover : Recorder
    {
        void VisitFilter(Filter* filter, std::uint32_t index) override
        {
            // Recorded first, while the filter is still in its frame.
            Recorder::VisitFilter(filter, index);
            // Relies on the list being visited before its filters; otherwise lists would still be
            // empty here.
            FrameList* frames = lists.front();
            for (std::size_t i = 0; i < frames->Frames.GetCount(); ++i)
            {
                // Finds the frame by the filter node itself, so the removal does not depend on the
                // index under test.
                if (frames->Frames[i]->FrameFilter.Get() == filter)
                {
                    frames->Frames.RemoveAt(i);
                    // A filter node sits in one frame, and after the removal the later frames have
                    // moved down by one, so the search ends here.
                    break;
                }
            }
        }
    } remover;
    std::unique_ptr<FrameList> again(MixedList(*project));
    again->Accept(remover);
    // Removing frame 0 moves Breakup from 2 to 1. The frame with L201 is then at 2; it goes too,
    // so its gobo Dots is not visited, and Amber moves into position 2. An index simply counted up
    // would have skipped frames.
    EXPECT_EQ(remover.walk, "L:Mixed F0:106 G1:Breakup F2:L201 F2:Amber ");
}

TEST(FrameListTest, ColourDescriptionAndGoboQuestions)
{
    auto project = Project::Create(nullptr);
    Project* p = project.get();
    std::unique_ptr<FrameList> mixed(MixedList(*project));

    // The product of the filters' lamp colours in frame order, from white.
    AcesCgColor expected{1.0f, 1.0f, 1.0f};
    for (const FrameList::Frame* frame : mixed->Frames)
    {
        if (const Filter* filter = frame->FrameFilter.Get())
        {
            const AcesCgColor c = filter->GetAcesColor(6504.0f);
            // A black filter would turn the expected product into 0, and the comparisons below
            // would then say little about the other filters.
            ASSERT_GT(c.red + c.green + c.blue, 0.0f);
            expected = {expected.red * c.red, expected.green * c.green, expected.blue * c.blue};
        }
    }
    const AcesCgColor colour = mixed->GetFilterColor(6504.0f);
    EXPECT_FLOAT_EQ(colour.red, expected.red);
    EXPECT_FLOAT_EQ(colour.green, expected.green);
    EXPECT_FLOAT_EQ(colour.blue, expected.blue);
    // Makes sure the sample's filters really take light away, so that the expected colour is not
    // just the white the product starts from.
    EXPECT_LT(colour.red, 1.0f);

    std::unique_ptr<FrameList> plain(new FrameList(p, false));
    plain->Frames.AddWithoutUndo(OpenFrame(p));
    plain->Frames.AddWithoutUndo(GoboFrame(p, "Breakup"));
    // With no filter in the list nothing is multiplied, so the result is exactly white and can be
    // compared without a tolerance. Open frames and gobos do not tint.
    EXPECT_EQ(plain->GetFilterColor(3200.0f), (AcesCgColor{1.0f, 1.0f, 1.0f}));

    std::unique_ptr<FrameList> filters(new FrameList(p, false));
    for (FrameList::Frame* frame : {FilterFrame(p, "106"), OpenFrame(p), FilterFrame(p, "Amber")})
        filters->Frames.AddWithoutUndo(frame);
    std::unique_ptr<FrameList> empty(new FrameList(p, false));

    struct Case
    {
        const FrameList* list;
        bool filters;
        bool gobos;
        const char* description;
        bool hasGobo;
    };
    // The two flags choose which kinds are named, and within a frame the filter comes before the
    // gobo: L201, then Dots. HasGobo does not depend on the flags, so the mixed list answers true
    // even where the gobos are left out of the text.
    const Case cases[] = {
        {filters.get(), true, true, "106, Amber", false},
        {filters.get(), false, true, "", false},
        {mixed.get(), true, false, "106, L201, Amber", true},
        {mixed.get(), false, true, "Breakup, Dots", true},
        {mixed.get(), true, true, "106, Breakup, L201, Dots, Amber", true},
        {plain.get(), true, true, "Breakup", true},
        {empty.get(), true, true, "", false},
    };
    for (const Case& c : cases)
    {
        const String text = c.list->GetDescription(c.filters, c.gobos);
        EXPECT_EQ(text.IsEmpty() ? std::string() : text.ToUtf8String(), c.description);
        EXPECT_EQ(c.list->HasGobo(), c.hasGobo) << c.description;
    }
    // A filter without any text has an empty display name, which still takes its place in the joined text.
    filters->Frames.InsertAt(new FrameList::Frame(p), 0);
    filters->Frames[0]->FrameFilter.Set(new Filter(p), false);
    // The nameless filter at index 0 adds an empty part, hence the leading separator. The open
    // frame between 106 and Amber adds no part at all.
    EXPECT_EQ(filters->GetDescription(true, false).ToUtf8String(), ", 106, Amber");
}

TEST(FrameListTreeTest, RoundTripKeepsEveryFieldAndTheFrameOrder)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<FrameList> list(MixedList(*project));
    list->OriginalIdentifier = Id(SourceIdentifier);
    // The list's element is written under this root, so the root has to stay until the last read
    // below.
    std::unique_ptr<BlockTree> root(BlockTree::Create(u"Project", nullptr));
    StreamingContext context;
    BlockTree* element = list->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    // The frame that holds both is stored by its filter.
    EXPECT_EQ(ChildNames(element),
              (std::vector<std::string>{"Identifier", "OriginalIdentifier", "OriginalFrameCount", "Make", "Name",
                                        "Filter", "OpenFrame", "Gobo", "Filter", "Filter"}));
    // The slot kind is not stored in the element but given by the reader's caller: the same
    // element reads as either kind.
    for (bool slots : {false, true})
    {
        std::unique_ptr<FrameList> back(FrameList::ReadTree(context, element, project.get(), slots));
        ASSERT_TRUE(back);
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(back->IsSlotFrames(), slots);
        EXPECT_EQ(Describe(*back), "Mixed|F:106 O G:Breakup F:L201 F:Amber");
        EXPECT_TRUE(back->GetIdentifier() == list->GetIdentifier());
        EXPECT_TRUE(back->OriginalIdentifier == Id(SourceIdentifier));
        EXPECT_EQ(back->OriginalFrameCount, 7u);
        EXPECT_EQ(back->Make.Get().ToUtf8String(), "Maker");
        for (std::size_t i = 0; i < back->Frames.GetCount(); ++i)
        {
            // Frame 3 was written by its filter alone and comes back without its gobo, so it is
            // rightly not equal to the source frame.
            if (i != 3)
            {
                EXPECT_TRUE(back->Frames[i]->Equals(*list->Frames[i])) << i;
            }
        }
    }
}

TEST(FrameListTreeTest, TheTestFileWritersListReads)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        const char* what;
        std::function<void(TestFiles::FrameListRecord&)> edit;
        std::function<void(const FrameList&)> check;
    };
    const Case cases[] = {
        {"every key", [](TestFiles::FrameListRecord&) {},
         [](const FrameList& list) {
             EXPECT_EQ(Describe(list), "Mixed|F:106 O G:Breakup");
             EXPECT_TRUE(list.GetIdentifier() == Id(ListIdentifier));
             EXPECT_TRUE(list.OriginalIdentifier == Id(SourceIdentifier));
             EXPECT_EQ(list.OriginalFrameCount, 9u);
             EXPECT_TRUE(list.Frames[2]->FrameGobo.Get()->GetIdentifier() == Id(GoboIdentifier));
             // The record's type 1 is this value, so a change in the numbering of the enumeration
             // would show here.
             EXPECT_EQ(list.Frames[2]->FrameGobo.Get()->Type.Get(), Gobo::AnimationWheel);
             EXPECT_FLOAT_EQ(list.Frames[0]->FrameFilter.Get()->Color.Get().x, 0.6f);
         }},
        {"no original frame count: the frames read",
         [](TestFiles::FrameListRecord& r) { r.originalFrameCount.reset(); },
         [](const FrameList& list) { EXPECT_EQ(list.OriginalFrameCount, 3u); }},
        {"an original frame count of 0: the frames read",
         [](TestFiles::FrameListRecord& r) { r.originalFrameCount = 0; },
         [](const FrameList& list) { EXPECT_EQ(list.OriginalFrameCount, 3u); }},
        {"no original identifier: the list's own first identifier",
         [](TestFiles::FrameListRecord& r) { r.originalIdentifier.reset(); },
         [](const FrameList& list) {
             // Reading replaces the list's identifier but not its original one. That one keeps the
             // identifier the list was given when it was made, which is neither nil nor the stored
             // one.
             EXPECT_FALSE(list.OriginalIdentifier == Id(ListIdentifier));
             EXPECT_FALSE(list.OriginalIdentifier.IsNil());
         }},
        {"no texts", [](TestFiles::FrameListRecord& r) { r.make.reset(), r.name.reset(); },
         [](const FrameList& list) {
             // A missing text becomes an empty string and not a null one, so both properties are
             // asked.
             EXPECT_TRUE(list.Make.Get().IsNotNull() && list.Make.Get().IsEmpty());
             EXPECT_EQ(Describe(list), "|F:106 O G:Breakup");
         }},
        {"foreign children are skipped",
         [](TestFiles::FrameListRecord& r) {
             r.rawChildren = {{"Material", {1, 2, 3}}, {"Frame", {}}};
         },
         [](const FrameList& list) { EXPECT_EQ(list.Frames.GetCount(), 3u); }},
        {"no frames", [](TestFiles::FrameListRecord& r) { r.frames.clear(), r.originalFrameCount.reset(); },
         [](const FrameList& list) {
             EXPECT_EQ(list.Frames.GetCount(), 0u);
             EXPECT_EQ(list.OriginalFrameCount, 0u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has its own context, since a failure stays in it and would make later reads
        // fail too.
        StreamingContext context;
        std::unique_ptr<FrameList> list = ReadTreeOf(c.edit, project.get(), context);
        ASSERT_TRUE(list);
        EXPECT_FALSE(context.HasFailed());
        c.check(*list);
    }
}

TEST(FrameListTreeTest, BadElementsFailOrAreLeftAlone)
{
    auto project = Project::Create(nullptr);
    // An element of another name: null, and the context stays as it was.
    TestFiles::TreeNode other("Framelist");
    other.Guid("Identifier", ListIdentifier);
    ProjectTesting::Tree otherTree = ProjectTesting::ParseTree(other);
    StreamingContext untouched;
    // Null alone does not mean damage: for an element that is not a frame list the context is left
    // without a failure, and HasFailed tells the two apart.
    EXPECT_EQ(FrameList::ReadTree(untouched, otherTree.get(), project.get(), false), nullptr);
    EXPECT_FALSE(untouched.HasFailed());

    struct Case
    {
        const char* what;
        std::function<void(TestFiles::FrameListRecord&)> damage;
    };
    const Case cases[] = {
        {"identifier of 15 bytes",
         [](TestFiles::FrameListRecord& r) {
             r.rawChildren = {{"Identifier", Bytes(15)}};
         }},
        {"original frame count of 2 bytes",
         [](TestFiles::FrameListRecord& r) {
             r.rawChildren = {{"OriginalFrameCount", Bytes(2)}};
         }},
        {"name without its terminator",
         [](TestFiles::FrameListRecord& r) {
             // These two bytes are a single UTF-16 character; a terminating zero would take two
             // more.
             r.rawChildren = {{"Name", Bytes{'A', 0}}};
         }},
        {"a filter with a bad block",
         [](TestFiles::FrameListRecord& r) {
             // The colour has three floats, which take 12 bytes, and the block has 8. The damage
             // sits inside one frame, yet the whole list is refused.
             r.frames[0].filter->head.rawChildren = {{"XyyColor", Bytes(8)}};
         }},
        {"a gobo with a bad block",
         [](TestFiles::FrameListRecord& r) {
             r.frames[2].gobo->head.rawChildren = {{"Type", Bytes(3)}};
         }},
    };
    for (const Case& c : cases)
    {
        StreamingContext context;
        EXPECT_FALSE(ReadTreeOf(c.damage, project.get(), context)) << c.what;
        EXPECT_TRUE(context.HasFailed()) << c.what;
    }
    // A context that failed before gives no list.
    StreamingContext failed;
    failed.SetFailed();
    // The record is undamaged, so only the earlier failure of the context can be the reason for
    // the null.
    EXPECT_FALSE(ReadTreeOf([](TestFiles::FrameListRecord&) {}, project.get(), failed));
}

TEST(FrameListStreamTest, ProgramAndTestFileWriterAgreeByteForByte)
{
    auto project = Project::Create(nullptr);
    for (std::uint32_t version : {229999999u, 2020000021u})
    {
        SCOPED_TRACE(version);
        // The bytes come from the test-file writer, so a mistake made alike in the program's own
        // writer and reader would still show.
        const Bytes written = TestFiles::FrameListStream(MixedRecord(), version);
        std::unique_ptr<FrameList> list = ReadStream(written, project.get(), version);
        ASSERT_TRUE(list);
        EXPECT_EQ(Describe(*list), "Mixed|F:106 O G:Breakup");
        EXPECT_TRUE(list->GetIdentifier() == Id(ListIdentifier));
        EXPECT_TRUE(list->OriginalIdentifier == Id(SourceIdentifier));
        EXPECT_EQ(list->OriginalFrameCount, 9u);
        // Identical bytes are asked for only from this version on. For an earlier one it is enough
        // that the program's own output reads back as the same list.
        if (version >= Filter::VersionXyyColor)
        {
            EXPECT_EQ(WriteStream(*list, version), written);
        }
        // Both kinds of frame content end where the next frame begins: a second read of the program's bytes
        // gives the same list.
        std::unique_ptr<FrameList> again = ReadStream(WriteStream(*list, version), project.get(), version);
        ASSERT_TRUE(again);
        EXPECT_EQ(Describe(*again), Describe(*list));
    }
}

TEST(FrameListStreamTest, KindsCountsAndTheOriginalFrameCount)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        const char* what;
        std::function<void(TestFiles::FrameListRecord&)> edit;
        const char* frames;
        // The stream keeps the stored number as it is, even 0, or 9 beside no frames. The tree
        // form differs: there a missing or zero count is replaced by the number of frames read.
        std::uint32_t originalFrameCount;
    };
    const Case cases[] = {
        {"as written", [](TestFiles::FrameListRecord&) {}, "Mixed|F:106 O G:Breakup", 9},
        {"an original frame count of 0 stays 0", [](TestFiles::FrameListRecord& r) { r.originalFrameCount = 0; },
         "Mixed|F:106 O G:Breakup", 0},
        {"a frame of kind 7 is open", [](TestFiles::FrameListRecord& r) { r.frames[1].streamKind = 7; },
         "Mixed|F:106 O G:Breakup", 9},
        {"a frame of kind 255 is open", [](TestFiles::FrameListRecord& r) { r.frames[1].streamKind = 255; },
         "Mixed|F:106 O G:Breakup", 9},
        {"no frames", [](TestFiles::FrameListRecord& r) { r.frames.clear(); }, "Mixed|", 9},
        {"null texts read as empty", [](TestFiles::FrameListRecord& r) { r.make.reset(), r.name.reset(); },
         "|F:106 O G:Breakup", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestFiles::FrameListRecord record = MixedRecord();
        c.edit(record);
        std::unique_ptr<FrameList> list = ReadStream(TestFiles::FrameListStream(record, 2020000021), project.get());
        ASSERT_TRUE(list);
        // Frame 1 is open already, so the kinds 7 and 255 change no text. The check is that the
        // reader takes no content for them: one byte too many and the gobo after it would be
        // misread.
        EXPECT_EQ(Describe(*list), c.frames);
        EXPECT_EQ(list->OriginalFrameCount, c.originalFrameCount);
        EXPECT_TRUE(list->Make.Get().IsNotNull());
    }
}

TEST(FrameListStreamTest, ForgedCountsAndCutStreamsFailWithoutAList)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        const char* what;
        std::function<void(TestFiles::FrameListRecord&)> damage;
    };
    const Case cases[] = {
        // Three frames written; every frame takes at least a byte, so a count beyond the bytes left is forged.
        {"one frame more than written", [](TestFiles::FrameListRecord& r) { r.statedFrameCount = 4; }},
        {"a count of four billion", [](TestFiles::FrameListRecord& r) { r.statedFrameCount = 0xFFFFFFFFu; }},
        // Kind 0 takes the bytes of the next frame for a filter, which then runs out.
        {"an open frame taken for a filter", [](TestFiles::FrameListRecord& r) { r.frames[1].streamKind = 0; }},
    };
    for (const Case& c : cases)
    {
        TestFiles::FrameListRecord record = MixedRecord();
        c.damage(record);
        EXPECT_FALSE(ReadStream(TestFiles::FrameListStream(record, 2020000021), project.get())) << c.what;
    }
    // A forged count stops the read before any frame is made: not one of the three open frames is taken.
    TestFiles::FrameListRecord open = MixedRecord();
    // An open frame has no content after its kind, so these three take one byte each, the least a
    // frame can take.
    open.frames = {{}, {}, {}};
    // One more than the three bytes that follow the count, the smallest number that cannot be
    // true.
    open.statedFrameCount = 4;
    const Bytes forged = TestFiles::FrameListStream(open, 2020000021);
    Core::IO::MemoryStreamReader reader(forged.data(), static_cast<std::uint32_t>(forged.size()));
    StreamingContext context(2020000021);
    // Called directly and not through the helper, because the reader's position is needed
    // afterwards.
    EXPECT_EQ(FrameList::ReadStream(context, reader, project.get(), false), nullptr);
    EXPECT_TRUE(context.HasFailed());
    // The count has been read and the three kind bytes are still ahead. Had the frames been read
    // until the data ran out, the position would be at the end.
    EXPECT_EQ(reader.GetPosition(), forged.size() - 3);

    const Bytes whole = TestFiles::FrameListStream(MixedRecord(), 2020000021);
    // Runs from the empty stream to one byte short of the whole, so the last byte is shown to be
    // needed as well.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
    {
        // The prefix is copied into a buffer of its own, so a read past the cut cannot find the
        // rest of the stream there.
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ReadStream(bytes, project.get())) << cut;
    }
}
