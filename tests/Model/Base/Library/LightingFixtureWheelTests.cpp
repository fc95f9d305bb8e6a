/*
 * Exercises a fixture wheel made of a type, four time values and an optional frame list: defaults,
 * tree and stream reading and writing, cloning, the gobo check and the visitor walk. Input comes
 * mostly from records that helpers build and turn into tree nodes or bytes, and the wheels read
 * from them are compared with literal expected values. Wheels for the gobo check and the walk are
 * assembled directly from frames instead. Each test makes its own project and passes it as the
 * document, and that project has to outlive the wheels created in it.
 */
#include "Model/Base/Library/LightingFixtureWheel.h"
#include "Model/Base/Project/Project.h"

#include "Model/Base/FrameListTesting.h"
#include "Model/Base/LibraryTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/FrameListRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace FrameListTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;
using LibraryTesting::ChildNames;
using TestFiles::Bytes;

// The two identifiers only have to be valid and different. FirstList marks the list a wheel is
// expected to hold, SecondList a value that must be told apart from it.
const char* const FirstList = "A1A2A3A4-B1B2-4C1C-8D1D-E1E2E3E4E5E6";
const char* const SecondList = "F1F2F3F4-0102-4304-8506-070809101112";

// Expected values are written as positional braces, so the order of these members matters: {2,
// 0.5f, 90.0f, 0.25f, 12.0f} means type 2, times 0.5 to 90 and frame times 0.25 to 12.
struct Values
{
    std::int32_t type;
    float minTime;
    float maxTime;
    float minFrameTime;
    float maxFrameTime;
};

// The floats are compared exactly. That works because the tests expect values to be stored and
// copied, never calculated, so 0.2f has to come back as the very same float.
void ExpectValues(const LightingFixtureWheel& wheel, const Values& values)
{
    EXPECT_EQ(wheel.Type.Get(), values.type);
    EXPECT_EQ(wheel.MinTime.Get(), values.minTime);
    EXPECT_EQ(wheel.MaxTime.Get(), values.maxTime);
    EXPECT_EQ(wheel.MinFrameTime.Get(), values.minFrameTime);
    EXPECT_EQ(wheel.MaxFrameTime.Get(), values.maxFrameTime);
}

// What a wheel holds when nothing was set: also expected of an element without value children and
// of the clone of a fresh wheel.
const Values Defaults{0, 0.2f, 360.0f, 120.0f, 1800.0f};

// Builds a list record whose frames are identical, each with just the middle of its three optional
// parts filled in. The gobo's type 1 is what makes a wheel read from such a record pass
// HasOnlyType1Gobos, and its name "Effect" shows up in the text from Describe.
TestFiles::FrameListRecord ListRecord(const char* identifier, const char* name, std::size_t frames)
{
    TestFiles::FrameListRecord record;
    record.identifier = identifier;
    record.name = name;
    TestFiles::GoboRecord gobo;
    gobo.head.name = "Effect";
    gobo.head.recognizedAtSave = Gobo::RecognizedSchemeRevision;
    gobo.type = 1;
    for (std::size_t i = 0; i < frames; ++i)
        record.frames.push_back({std::nullopt, gobo, std::nullopt});
    return record;
}

// Each value differs from its default and from the other values, so a field that is skipped or
// swapped with another shows up in ExpectValues. The times are also exact binary fractions.
TestFiles::WheelRecord FullRecord()
{
    TestFiles::WheelRecord record;
    record.type = 2;
    record.minTime = 0.5f;
    record.maxTime = 90.0f;
    record.minFrameTime = 0.25f;
    record.maxFrameTime = 12.0f;
    record.frameLists = {ListRecord(FirstList, "Gobo wheel", 3)};
    return record;
}

// The parsed tree is destroyed on return, so the wheel handed back must not depend on it. A null
// result becomes an empty pointer, and the caller keeps the context to tell an ignored element
// from a failed one.
std::unique_ptr<LightingFixtureWheel> ReadTree(const TestFiles::TreeNode& node, Document* document,
                                               StreamingContext& context)
{
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(node);
    EXPECT_TRUE(tree);
    return std::unique_ptr<LightingFixtureWheel>(LightingFixtureWheel::ReadTree(context, tree.get(), document));
}

// Besides reading, this checks that a successful read uses up the whole record. Without a wheel
// the check is skipped, because a failed read may stop anywhere.
std::unique_ptr<LightingFixtureWheel> ReadStream(const Bytes& bytes, Document* document, StreamingContext& context)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<LightingFixtureWheel> wheel(LightingFixtureWheel::ReadStream(context, reader, document));
    if (wheel)
    {
        // Bytes left over would mean that reader and record disagree about the length, which would
        // shift whatever follows in a longer stream.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
    return wheel;
}

// A wheel whose frames are gobos of the given types (-1: an open frame, -2: a filter).
std::unique_ptr<LightingFixtureWheel> GoboWheel(Document* document, const std::vector<int>& kinds)
{
    auto wheel = std::make_unique<LightingFixtureWheel>(document);
    auto* list = new FrameList(document, false);
    for (int kind : kinds)
    {
        // The two negative markers are sorted out first, so only real gobo type numbers reach the
        // cast. {1, -1, -2} gives a gobo, an open frame and a filter, in that order.
        FrameList::Frame* frame = kind == -1   ? OpenFrame(document)
                                  : kind == -2 ? FilterFrame(document, "106")
                                               : GoboFrame(document, "G", static_cast<Gobo::Types>(kind));
        list->Frames.AddWithoutUndo(frame);
    }
    wheel->WheelFrameList.Set(list, false);
    return wheel;
}

} // namespace

TEST(LightingFixtureWheelTest, DefaultsOfANewWheelAndOfAnElementWithoutValues)
{
    auto project = Project::Create(nullptr);
    LightingFixtureWheel wheel(project.get());
    ExpectValues(wheel, Defaults);
    EXPECT_EQ(wheel.WheelFrameList.Get(), nullptr);

    // The second pass adds a list but still no values, which shows that the defaults do not depend
    // on whether a list is present.
    for (bool withList : {false, true})
    {
        TestFiles::WheelRecord record;
        if (withList)
            record.frameLists = {ListRecord(FirstList, "Colours", 2)};
        StreamingContext context;
        std::unique_ptr<LightingFixtureWheel> read = ReadTree(TestFiles::WheelTree(record), project.get(), context);
        ASSERT_TRUE(read);
        EXPECT_FALSE(context.HasFailed());
        ExpectValues(*read, Defaults);
        EXPECT_EQ(read->WheelFrameList.Get() != nullptr, withList);
    }
}

TEST(LightingFixtureWheelTest, TheFirstFrameListChildIsTheWheelsList)
{
    auto project = Project::Create(nullptr);
    TestFiles::WheelRecord record = FullRecord();
    // The extra list has another identifier and 5 frames instead of 3, so a reader that let the
    // last child win would fail both the identifier and the count below.
    record.frameLists.push_back(ListRecord(SecondList, "Second", 5));
    StreamingContext context;
    std::unique_ptr<LightingFixtureWheel> wheel = ReadTree(TestFiles::WheelTree(record), project.get(), context);
    ASSERT_TRUE(wheel);
    ExpectValues(*wheel, {2, 0.5f, 90.0f, 0.25f, 12.0f});
    const FrameList* list = wheel->WheelFrameList.Get();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->GetIdentifier() == Id(FirstList));
    EXPECT_EQ(list->Frames.GetCount(), 3u);
    EXPECT_FALSE(list->IsSlotFrames());
    EXPECT_EQ(list->OriginalFrameCount, 3u) << "the tree's count of the frames read";
}

TEST(LightingFixtureWheelTest, TheGoboCheck)
{
    auto project = Project::Create(nullptr);
    Project* p = project.get();
    struct Case
    {
        const char* what;
        std::vector<int> kinds;
        bool only;
    };
    // The odd frame stands first, in the middle or last, depending on the case, so a check that
    // looks at one end only is caught. The empty list expects false, which a plain loop searching
    // for a wrong frame would not give by itself.
    const Case cases[] = {
        {"one animation gobo", {1}, true},
        {"animation gobos only", {1, 1, 1}, true},
        {"an empty list", {}, false},
        {"an open frame among animation gobos", {1, -1, 1}, false},
        {"an image gobo among animation gobos", {1, 0, 1}, false},
        {"a prism among animation gobos", {1, 1, 17}, false},
        {"a filter among animation gobos", {-2, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoboWheel(p, c.kinds)->HasOnlyType1Gobos(), c.only) << c.what;
    EXPECT_FALSE(LightingFixtureWheel(p).HasOnlyType1Gobos()) << "a wheel without a frame list";
    // A frame holding a filter and an animation gobo has a gobo of type 1.
    std::unique_ptr<LightingFixtureWheel> both = GoboWheel(p, {1});
    // The filter is added to the frame that already has its gobo. A filter therefore does not
    // disqualify a frame; the filter case in the table fails because its frame has no gobo.
    both->WheelFrameList.Get()->Frames[0]->FrameFilter.Set(MakeFilter(p, "106"), false);
    EXPECT_TRUE(both->HasOnlyType1Gobos());
}

TEST(LightingFixtureWheelTest, StreamRecordsOfTheTestFileWriterAndTheProgramAgree)
{
    auto project = Project::Create(nullptr);
    struct Case
    {
        const char* what;
        TestFiles::WheelRecord record;
        bool hasList;
    };
    // Same values as the full record, so the two cases differ only in the list and its flag byte.
    TestFiles::WheelRecord bare = FullRecord();
    bare.frameLists.clear();
    const Case cases[] = {{"with a frame list", FullRecord(), true}, {"flag byte 0", bare, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes written = TestFiles::WheelStream(c.record, 2020000021);
        StreamingContext context(2020000021);
        std::unique_ptr<LightingFixtureWheel> wheel = ReadStream(written, project.get(), context);
        ASSERT_TRUE(wheel);
        ExpectValues(*wheel, {2, 0.5f, 90.0f, 0.25f, 12.0f});
        // Has to be an ASSERT, since the block below dereferences the list.
        ASSERT_EQ(wheel->WheelFrameList.Get() != nullptr, c.hasList);
        if (c.hasList)
        {
            EXPECT_EQ(Describe(*wheel->WheelFrameList.Get()), "Gobo wheel|G:Effect G:Effect G:Effect");
            EXPECT_EQ(wheel->WheelFrameList.Get()->OriginalFrameCount, 0u) << "the stream keeps its 0";
            EXPECT_TRUE(wheel->HasOnlyType1Gobos());
        }
        // Comparing with the independently written bytes catches a field order that the program's
        // reader and writer both got wrong in the same way; the round trip below would not notice
        // it.
        EXPECT_EQ(LibraryTesting::StreamBytes(*wheel), written);
        StreamingContext again(2020000021);
        std::unique_ptr<LightingFixtureWheel> back =
            ReadStream(LibraryTesting::StreamBytes(*wheel), project.get(), again);
        ASSERT_TRUE(back);
        ExpectValues(*back, {2, 0.5f, 90.0f, 0.25f, 12.0f});
        EXPECT_EQ(back->WheelFrameList.Get() != nullptr, c.hasList);
    }
}

TEST(LightingFixtureWheelTest, TreeRoundTrip)
{
    auto project = Project::Create(nullptr);
    StreamingContext context;
    std::unique_ptr<LightingFixtureWheel> wheel = ReadTree(TestFiles::WheelTree(FullRecord()), project.get(), context);
    ASSERT_TRUE(wheel);
    // The written elements are placed under this root and used through plain pointers, so it has
    // to stay alive until the last check.
    std::unique_ptr<BlockTree> root(BlockTree::Create(u"LightingFixture", nullptr));
    BlockTree* element = wheel->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    // The comparison covers order as well as names: the five values come first and the list last.
    EXPECT_EQ(ChildNames(element),
              (std::vector<std::string>{"Type", "MinTime", "MaxTime", "MinFrameTime", "MaxFrameTime", "FrameList"}));
    std::unique_ptr<LightingFixtureWheel> back(LightingFixtureWheel::ReadTree(context, element, project.get()));
    ASSERT_TRUE(back);
    ExpectValues(*back, {2, 0.5f, 90.0f, 0.25f, 12.0f});
    EXPECT_EQ(Describe(*back->WheelFrameList.Get()), Describe(*wheel->WheelFrameList.Get()));

    // Without a frame list the element holds the values only.
    LightingFixtureWheel plain(project.get());
    // Written under the same root as the first wheel; the count is taken from the new element, so
    // the earlier one does not affect it.
    BlockTree* values = plain.WriteTree(context, root.get());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetChildCount(), 5u);
    // One context served the read, both writes and the second read, so this covers them all.
    EXPECT_FALSE(context.HasFailed());
}

TEST(LightingFixtureWheelTest, BadInputFailsWithoutAWheel)
{
    auto project = Project::Create(nullptr);
    // An element of another name is left alone.
    TestFiles::TreeNode other("Wheel");
    // A null result alone is ambiguous: here the context must stay clean, while the malformed
    // elements below must also mark it as failed.
    StreamingContext untouched;
    EXPECT_FALSE(ReadTree(other, project.get(), untouched));
    EXPECT_FALSE(untouched.HasFailed());

    struct TreeCase
    {
        const char* what;
        std::function<TestFiles::TreeNode()> element;
    };
    // The first two elements hold a single child of the wrong size, one too short and one too long
    // for a 4-byte value. The children they lack are not the cause of the failure, since absent
    // values simply give the defaults.
    const TreeCase trees[] = {
        {"a type of 2 bytes",
         [] {
             TestFiles::TreeNode node("FixtureWheel");
             node.Data("Type", Bytes(2));
             return node;
         }},
        {"a time of 8 bytes",
         [] {
             TestFiles::TreeNode node("FixtureWheel");
             node.Data("MaxFrameTime", Bytes(8));
             return node;
         }},
        {"a frame list that fails",
         [] {
             TestFiles::WheelRecord record = FullRecord();
             // The one-byte count breaks the nested list while the wheel's own values stay good,
             // so the failure has to travel up and discard the whole wheel.
             record.frameLists[0].rawChildren = {{"OriginalFrameCount", Bytes(1)}};
             return TestFiles::WheelTree(record);
         }},
    };
    for (const TreeCase& c : trees)
    {
        StreamingContext context;
        EXPECT_FALSE(ReadTree(c.element(), project.get(), context)) << c.what;
        EXPECT_TRUE(context.HasFailed()) << c.what;
    }

    // A stream cut anywhere, and a frame list whose count the record cannot hold.
    const Bytes whole = TestFiles::WheelStream(FullRecord(), 2020000021);
    TestSupport::ExpectEveryCutFails(whole, 2020000021, [&](const Bytes& cut, StreamingContext& context) {
        return ReadStream(cut, project.get(), context);
    });
    TestFiles::WheelRecord forged = FullRecord();
    // The record still carries 3 frames but claims 1000, so reading must end without a wheel once
    // the data does not bear out the count.
    forged.frameLists[0].statedFrameCount = 1000;
    StreamingContext context(2020000021);
    EXPECT_FALSE(ReadStream(TestFiles::WheelStream(forged, 2020000021), project.get(), context));
}

TEST(LightingFixtureWheelTest, CloneCopiesValuesAndTheListWithoutUndoSteps)
{
    // Both projects are declared before the wheels and so are destroyed after them. Using two
    // shows that the clone belongs to the target and not to the source.
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    StreamingContext context;
    std::unique_ptr<LightingFixtureWheel> wheel = ReadTree(TestFiles::WheelTree(FullRecord()), source.get(), context);
    ASSERT_TRUE(wheel);
    // Makes the original identifier differ from the list's own, so a clone that filled one from
    // the other would be noticed.
    wheel->WheelFrameList.Get()->OriginalIdentifier = Id(SecondList);

    std::unique_ptr<LightingFixtureWheel> copy(wheel->Clone(target.get()));
    EXPECT_EQ(copy->GetDocument(), target.get());
    ExpectValues(*copy, {2, 0.5f, 90.0f, 0.25f, 12.0f});
    const FrameList* list = copy->WheelFrameList.Get();
    ASSERT_TRUE(list);
    EXPECT_NE(list, wheel->WheelFrameList.Get());
    EXPECT_EQ(list->GetDocument(), target.get());
    EXPECT_TRUE(list->GetIdentifier() == wheel->WheelFrameList.Get()->GetIdentifier());
    EXPECT_TRUE(list->OriginalIdentifier == Id(SecondList));
    EXPECT_EQ(Describe(*list), "Gobo wheel|G:Effect G:Effect G:Effect");
    // The target starts as a new project, so any step or group counted here would come from
    // cloning.
    EXPECT_EQ(target->GetUndo().GetUndoStepCount(), 0u);
    EXPECT_EQ(target->GetUndo().GetUndoGroupCount(), 0u);

    LightingFixtureWheel empty(source.get());
    std::unique_ptr<LightingFixtureWheel> emptyCopy(empty.Clone(target.get()));
    EXPECT_EQ(emptyCopy->WheelFrameList.Get(), nullptr);
    ExpectValues(*emptyCopy, Defaults);
}

TEST(LightingFixtureWheelTest, AcceptVisitsTheWheelAndThenItsFrames)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<LightingFixtureWheel> wheel = GoboWheel(project.get(), {1, -1, -2});
    // Each callback appends a letter, and for filters and gobos the index too, so one string
    // records both the order and the arguments of the calls.
    struct Recorder : ProjectVisitor
    {
        void VisitLightingFixtureWheel(LightingFixtureWheel*) override { walk += "W "; }
        void VisitFrameList(FrameList*) override { walk += "L "; }
        void VisitFilter(Filter*, std::uint32_t index) override { walk += "F" + std::to_string(index) + " "; }
        void VisitGobo(Gobo*, std::uint32_t index) override { walk += "G" + std::to_string(index) + " "; }
        std::string walk;
    } recorder;
    wheel->Accept(recorder);
    // The numbers are frame positions, not running counts: the open frame at 1 causes no call, so
    // the filter is reported as 2.
    EXPECT_EQ(recorder.walk, "W L G0 F2 ");
    Recorder bare;
    LightingFixtureWheel(project.get()).Accept(bare);
    EXPECT_EQ(bare.walk, "W ");
}
