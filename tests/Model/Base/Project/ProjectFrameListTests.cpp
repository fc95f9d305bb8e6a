#include "Model/Base/Project/Project.h"

#include "Model/Base/FrameListTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using FrameListTesting::Describe;
using FrameListTesting::Id;
using ProjectTesting::ReadProjectBytes;
using ProjectTesting::ReadResult;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;

const char* const WheelList = "5A5B5C5D-6E6F-4071-8293-A4B5C6D7E8F9";
const char* const OtherList = "0A0B0C0D-1E1F-4021-8223-242526272829";
const char* const Breakup = "3C3C3C3C-4D4D-4E4E-8F8F-505050505050";

TestFiles::FrameListRecord WheelRecord(const char* identifier, const char* name)
{
    TestFiles::FrameListRecord list;
    list.identifier = identifier;
    list.originalIdentifier = OtherList;
    list.name = name;
    TestFiles::FilterRecord red;
    red.head.code = "106";
    red.head.schemeRevision = 2;
    red.xyy = {0.6f, 0.3f, 0.2f};
    TestFiles::GoboRecord gobo;
    gobo.head.identifier = Breakup;
    gobo.head.name = "Breakup";
    list.frames = {{red, std::nullopt, std::nullopt}, {}, {std::nullopt, gobo, std::nullopt}};
    return list;
}

// Two copies of one wheel list (no "OriginalFrameCount") and a list of its own with a count, beside one filter and
// one gobo of the project.
ProjectFileRecord FrameListRecord(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    TestFiles::FilterRecord filter;
    filter.head.name = "Lee";
    record.filters = {filter};
    TestFiles::GoboRecord gobo;
    gobo.head.identifier = Breakup;
    gobo.head.name = "Breakup";
    record.gobos = {gobo};
    TestFiles::FrameListRecord other = WheelRecord(OtherList, "Other");
    other.originalFrameCount = 8;
    other.frames.pop_back();
    record.frameLists = {WheelRecord(WheelList, "Wheel"), WheelRecord(WheelList, "Wheel"), other};
    return record;
}

// The library walk of a project as text: "L:<name>" per frame list, "F<i>"/"G<i>" for filters and gobos.
class LibraryWalk : public ProjectVisitor
{
public:
    using ProjectVisitor::ProjectVisitor;
    void VisitFrameList(FrameList* list) override { walk += "L:" + list->Name.Get().ToUtf8String() + " "; }
    void VisitFilter(Filter*, std::uint32_t index) override { walk += "F" + std::to_string(index) + " "; }
    void VisitGobo(Gobo*, std::uint32_t index) override { walk += "G" + std::to_string(index) + " "; }
    std::string walk;
};

} // namespace

TEST(ProjectFrameListTest, FrameListsLoadFromEachForm)
{
    struct Case
    {
        std::uint32_t version;
        bool tree;
    };
    for (const Case& c : {Case{Project::FirstFrameListTreeVersion, true}, Case{1090000, true}, Case{229999999, false},
                          Case{2020000021, false}})
    {
        SCOPED_TRACE(c.version);
        ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(FrameListRecord(c.version, c.tree)));
        ASSERT_TRUE(result.project) << result.error;
        Project& project = *result.project;
        ASSERT_EQ(project.FrameLists.GetCount(), 3u);
        EXPECT_EQ(project.Filters.GetCount(), 1u);
        EXPECT_EQ(project.Gobos.GetCount(), 1u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            const FrameList& list = *project.FrameLists[i];
            EXPECT_TRUE(list.IsAttached());
            EXPECT_FALSE(list.IsSlotFrames());
            EXPECT_TRUE(list.OriginalIdentifier == Id(OtherList));
            for (const FrameList::Frame* frame : list.Frames)
                EXPECT_TRUE(frame->IsAttached());
        }
        EXPECT_EQ(Describe(*project.FrameLists[0]), "Wheel|F:106 O G:Breakup");
        EXPECT_EQ(Describe(*project.FrameLists[2]), "Other|F:106 O");
        EXPECT_TRUE(project.FrameLists[0]->GetIdentifier() == Id(WheelList));
        EXPECT_TRUE(project.FrameLists[1]->GetIdentifier() == Id(WheelList));
        EXPECT_TRUE(project.FrameLists[0]->Frames[2]->FrameGobo.Get()->GetIdentifier() == Id(Breakup));
        // Without the key the tree counts the frames read; the stream keeps what it holds.
        EXPECT_EQ(project.FrameLists[0]->OriginalFrameCount, c.tree ? 3u : 0u);
        EXPECT_EQ(project.FrameLists[2]->OriginalFrameCount, 8u);
        EXPECT_EQ(project.GetUndo().GetUndoStepCount(), 0u);
    }
}

TEST(ProjectFrameListTest, TreesBeforeFrameListsSkipTheirElements)
{
    ReadResult result =
        ReadProjectBytes(TestFiles::ProjectFile(FrameListRecord(Project::FirstFrameListTreeVersion - 1, true)));
    ASSERT_TRUE(result.project) << result.error;
    EXPECT_EQ(result.project->FrameLists.GetCount(), 0u);
    EXPECT_EQ(result.project->Gobos.GetCount(), 1u);
}

TEST(ProjectFrameListTest, BadFrameListsFailTheWholeRead)
{
    struct Case
    {
        const char* what;
        std::uint32_t version;
        bool tree;
        std::function<void(ProjectFileRecord&)> damage;
    };
    const Case cases[] = {
        {"tree list block of the wrong size", 1090000, true,
         [](ProjectFileRecord& r) {
             r.frameLists[1].rawChildren = {{"OriginalIdentifier", Bytes(4)}};
         }},
        {"tree frame that fails", 1090000, true,
         [](ProjectFileRecord& r) {
             r.frameLists[2].frames[0].filter->head.rawChildren = {{"Name", Bytes(1)}};
         }},
        // One list more than written: the rows after it are taken for a list.
        {"stream list count", 2020000021, false, [](ProjectFileRecord& r) { r.filledListIndex = 12; }},
        {"old stream list count", 229999999, false, [](ProjectFileRecord& r) { r.filledListIndex = 8; }},
        {"stream frame count one too many", 2020000021, false,
         [](ProjectFileRecord& r) { r.frameLists[0].statedFrameCount = 4; }},
        {"stream frame count past the file", 2019000002, false,
         [](ProjectFileRecord& r) { r.frameLists[2].statedFrameCount = 0x7FFFFFFF; }},
        {"stream open frame read as a gobo", 2020000021, false,
         [](ProjectFileRecord& r) { r.frameLists[1].frames[1].streamKind = 1; }},
    };
    for (const Case& c : cases)
    {
        ProjectFileRecord record = FrameListRecord(c.version, c.tree);
        c.damage(record);
        ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(record));
        EXPECT_FALSE(result.project) << c.what;
        EXPECT_EQ(result.error, Project::ReadFailed) << c.what;
    }
}

TEST(ProjectFrameListTest, AcceptWalksTheFrameListsBeforeTheGobos)
{
    ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(FrameListRecord(2020000021, false)));
    ASSERT_TRUE(result.project) << result.error;
    Project& project = *result.project;

    // Frame lists are not selectable: a selection filter does not keep them out of a walk of the whole project.
    for (std::int32_t filter : {ProjectVisitor::FilterAll, ProjectVisitor::FilterSelected})
    {
        LibraryWalk walk(filter, ProjectVisitor::ScopeProject);
        project.Accept(walk, false);
        EXPECT_EQ(walk.walk, "L:Wheel F0 G2 L:Wheel F0 G2 L:Other F0 G0 ") << filter;
    }
    struct Case
    {
        std::int32_t scope;
        bool objectsOnly;
    };
    for (const Case& c : {Case{ProjectVisitor::ScopeProject, true}, Case{ProjectVisitor::ScopeObjectsAndViews, false},
                          Case{ProjectVisitor::ScopeObjects, false}})
    {
        LibraryWalk none(ProjectVisitor::FilterAll, c.scope);
        project.Accept(none, c.objectsOnly);
        EXPECT_EQ(none.walk, "") << c.scope << " " << c.objectsOnly;
    }
}

TEST(ProjectFrameListTest, AVisitorOfTheListsAloneIsNotWalkedIntoTheirFrames)
{
    ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(FrameListRecord(2020000021, false)));
    ASSERT_TRUE(result.project) << result.error;
    Project& project = *result.project;
    LibraryWalk lists(ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject);
    lists.frameContents = false;
    project.Accept(lists, false);
    // Every list, and the project's own gobos after them, but no filter or gobo of a frame.
    EXPECT_EQ(lists.walk, "L:Wheel L:Wheel L:Other G0 ");
    // A visitor that keeps the default is still walked into every frame.
    LibraryWalk all(ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject);
    project.Accept(all, false);
    EXPECT_EQ(all.walk, "L:Wheel F0 G2 L:Wheel F0 G2 L:Other F0 G0 ");
}

TEST(ProjectFrameListTest, ALoadedProjectKeepsItsCopiesInStep)
{
    for (bool tree : {true, false})
    {
        ReadResult result =
            ReadProjectBytes(TestFiles::ProjectFile(FrameListRecord(tree ? 1090000 : 2020000021, tree)));
        ASSERT_TRUE(result.project) << result.error;
        Project& project = *result.project;
        project.FrameLists[1]->Frames.RemoveAt(1);
        EXPECT_EQ(Describe(*project.FrameLists[0]), "Wheel|F:106 G:Breakup");
        EXPECT_TRUE(project.FrameLists[0]->GetIdentifier() == project.FrameLists[1]->GetIdentifier());
        EXPECT_FALSE(project.FrameLists[0]->GetIdentifier() == Id(WheelList));
        EXPECT_EQ(Describe(*project.FrameLists[2]), "Other|F:106 O");
        // The project's gobo and the gobos of the frames are copies too.
        project.Gobos[0]->Name.Set(u"Breakup 2", true);
        EXPECT_EQ(Describe(*project.FrameLists[0]), "Wheel|F:106 G:Breakup 2");
        project.GetUndo().Undo();
        project.GetUndo().Undo();
        EXPECT_EQ(Describe(*project.FrameLists[0]), "Wheel|F:106 O G:Breakup");
        EXPECT_EQ(Describe(*project.FrameLists[1]), "Wheel|F:106 O G:Breakup");
    }
}
