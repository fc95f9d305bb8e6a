#include "Model/Base/Project/Project.h"

#include "Model/Base/ProjectTesting.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using ProjectTesting::ReadProjectBytes;
using ProjectTesting::ReadResult;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;

const char* const FirstImage = "A1A2A3A4-B1B2-4C1C-8D1D-E1E2E3E4E5E6";
const char* const StoreImage = "F1F2F3F4-0102-4304-8506-070809101112";
const char* const SharedGobo = "3C3C3C3C-4D4D-4E4E-8F8F-505050505050";

TestFiles::ImageRecord Image(const char* identity, std::uint8_t red)
{
    TestFiles::ImageRecord image;
    image.identity = identity;
    image.width = 2;
    image.height = 1;
    image.pixels = {{red, 20, 30, 255}, {40, 50, 60, 255}};
    return image;
}

// Two filters (an old library filter with an 8-bit colour and one of scheme 2 with xyY) and three gobos: one with
// its image, one whose image is held elsewhere in the file, one without.
ProjectFileRecord LibraryRecord(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    TestFiles::FilterRecord red;
    red.head.code = "106";
    red.head.schemeRevision = 1;
    red.rgba = {255, 0, 0, 255};
    // Not read by the tree at scheme 1; the stream holds the colour as floats from 230000006.
    red.xyy = {0.640075f, 0.329970f, 0.2126f};
    TestFiles::FilterRecord amber;
    amber.head.name = "Amber";
    amber.head.schemeRevision = 2;
    amber.xyy = {0.5f, 0.4f, 0.3f};
    amber.referenceTemperature = 3200.0f;
    amber.horizontalFrost = 0.25f;
    record.filters = {red, amber};

    TestFiles::GoboRecord first;
    first.head.identifier = SharedGobo;
    first.head.name = "Breakup";
    first.image = Image(FirstImage, 10);
    TestFiles::GoboRecord second;
    second.head.identifier = SharedGobo;
    second.head.name = "Breakup";
    TestFiles::GoboRecord prism;
    prism.head.name = "Prism";
    prism.type = 17;
    if (tree)
    {
        // The tree's image store holds the image the second gobo names.
        record.imageStore = {Image(StoreImage, 99)};
        second.image = Image(StoreImage, 99);
    }
    else
    {
        // The stream names the image the first gobo carried.
        second.image = Image(FirstImage, 10);
    }
    second.image->referenceOnly = true;
    record.gobos = {first, second, prism};
    return record;
}

// Records the library nodes a walk reaches, with their indexes.
class LibraryVisitor : public ProjectVisitor
{
public:
    using ProjectVisitor::ProjectVisitor;
    void VisitGobo(Gobo* gobo, std::uint32_t index) override { gobos.emplace_back(gobo, index); }
    void VisitFilter(Filter* filter, std::uint32_t) override { filters.push_back(filter); }

    std::vector<std::pair<Gobo*, std::uint32_t>> gobos;
    std::vector<Filter*> filters;
};

} // namespace

TEST(ProjectLibraryTest, FiltersAndGobosLoadFromEachForm)
{
    struct Case
    {
        std::uint32_t version;
        bool tree;
    };
    // The tree, a stream that packs filter colours into 32 bits (before 230000006) and a compressed stream.
    for (const Case& c : {Case{1090000, true}, Case{229999999, false}, Case{2020000021, false}})
    {
        SCOPED_TRACE(c.version);
        ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(LibraryRecord(c.version, c.tree)));
        ASSERT_TRUE(result.project) << result.error;
        Project& project = *result.project;

        ASSERT_EQ(project.Filters.GetCount(), 2u);
        const Filter& red = *project.Filters[0];
        EXPECT_TRUE(red.IsAttached());
        EXPECT_EQ(red.GetDisplayName().ToUtf8String(), "106");
        EXPECT_NEAR(red.Color.Get().x, 0.640075f, 2e-6f);
        EXPECT_NEAR(red.Color.Get().y, 0.329970f, 2e-6f);
        const Filter& amber = *project.Filters[1];
        EXPECT_EQ(amber.GetDisplayName().ToUtf8String(), "Amber");
        EXPECT_EQ(amber.HorizontalFrost.Get(), 0.25f);
        if (c.tree || c.version >= Filter::VersionXyyColor)
        {
            EXPECT_EQ(amber.Color.Get().x, 0.5f);
            EXPECT_EQ(amber.Color.Get().ReferenceTemperature, 3200.0f);
        }
        else
        {
            // The packed form holds the white of the test-file record.
            EXPECT_NEAR(amber.Color.Get().x, 0.312716f, 2e-6f);
            EXPECT_EQ(amber.Color.Get().ReferenceTemperature, 6504.0f);
        }

        ASSERT_EQ(project.Gobos.GetCount(), 3u);
        const Gobo& first = *project.Gobos[0];
        const Gobo& second = *project.Gobos[1];
        const Gobo& prism = *project.Gobos[2];
        EXPECT_TRUE(first.GetIdentifier() == second.GetIdentifier()) << "copies keep their shared identifier";
        ASSERT_TRUE(first.Image.Get());
        ASSERT_TRUE(second.Image.Get());
        EXPECT_EQ(first.Image.Get()->GetStore(), &project.GetImageStore());
        EXPECT_EQ(second.Image.Get()->GetStore(), &project.GetImageStore());
        EXPECT_TRUE(first.Image.Get()->GetIdentity() == Uuid::FromString(String::FromUtf8(FirstImage)));
        const char* const secondImage = c.tree ? StoreImage : FirstImage;
        EXPECT_TRUE(second.Image.Get()->GetIdentity() == Uuid::FromString(String::FromUtf8(secondImage)));
        EXPECT_EQ(second.Image.Get()->GetImage()->GetPixels()[0] & 0xFF0000u, (c.tree ? 99u : 10u) << 16);
        EXPECT_EQ(project.GetImageStore().GetUseCount(Uuid::FromString(String::FromUtf8(FirstImage))), c.tree ? 1 : 2);
        EXPECT_FALSE(prism.Image.Get());
        EXPECT_EQ(prism.Type.Get(), 17);
    }
}

TEST(ProjectLibraryTest, BadFiltersAndGobosFailTheWholeRead)
{
    struct Case
    {
        const char* what;
        std::uint32_t version;
        bool tree;
        void (*damage)(ProjectFileRecord&);
    };
    const Case cases[] = {
        {"tree filter block of the wrong size", 1090000, true,
         [](ProjectFileRecord& r) {
             r.filters[1].head.rawChildren = {{"XyyColor", Bytes(8, 0)}};
         }},
        {"tree gobo block of the wrong size", 1090000, true,
         [](ProjectFileRecord& r) {
             r.gobos[2].head.rawChildren = {{"Type", Bytes(1, 0)}};
         }},
        // Counts one beyond the filters and gobos written: the next rows are taken for one more.
        {"stream filter count", 2020000021, false, [](ProjectFileRecord& r) { r.filledListIndex = 10; }},
        {"stream gobo count", 2020000021, false, [](ProjectFileRecord& r) { r.filledListIndex = 11; }},
        {"old stream filter count", 229999999, false, [](ProjectFileRecord& r) { r.filledListIndex = 6; }},
    };
    for (const Case& c : cases)
    {
        ProjectFileRecord record = LibraryRecord(c.version, c.tree);
        c.damage(record);
        ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(record));
        EXPECT_FALSE(result.project) << c.what;
        EXPECT_EQ(result.error, Project::ReadFailed) << c.what;
    }
    // A stream cut anywhere in the library rows fails too.
    ProjectFileRecord record = LibraryRecord(229999999, false);
    const Bytes whole = TestFiles::ProjectFile(record);
    for (std::size_t cut = whole.size() - 40; cut < whole.size(); ++cut)
    {
        Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::uint32_t size = static_cast<std::uint32_t>(cut);
        std::memcpy(bytes.data(), &size, 4);
        EXPECT_FALSE(ReadProjectBytes(bytes).project) << cut;
    }
}

TEST(ProjectLibraryTest, AcceptVisitsTheGobosButNotTheProjectsFilters)
{
    ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(LibraryRecord(2020000021, false)));
    ASSERT_TRUE(result.project) << result.error;
    Project& project = *result.project;

    LibraryVisitor all(ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject);
    project.Accept(all, false);
    ASSERT_EQ(all.gobos.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(all.gobos[i].first, project.Gobos[i]);
        EXPECT_EQ(all.gobos[i].second, i);
    }
    EXPECT_TRUE(all.filters.empty()) << "filters are reached only through frames";

    // Gobos are not selectable: a selection filter does not keep them out of a walk of the whole project.
    LibraryVisitor selected(ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject);
    project.Accept(selected, false);
    EXPECT_EQ(selected.gobos.size(), 3u);

    struct Case
    {
        std::int32_t scope;
        bool objectsOnly;
    };
    for (const Case& c : {Case{ProjectVisitor::ScopeProject, true}, Case{ProjectVisitor::ScopeObjectsAndViews, false},
                          Case{ProjectVisitor::ScopeObjects, false}})
    {
        LibraryVisitor none(ProjectVisitor::FilterAll, c.scope);
        project.Accept(none, c.objectsOnly);
        EXPECT_TRUE(none.gobos.empty()) << c.scope << " " << c.objectsOnly;
    }

    // A visitor that removes each gobo it visits still visits every gobo once.
    class Remover : public LibraryVisitor
    {
    public:
        Remover(Project& project) : LibraryVisitor(FilterAll, ScopeProject), project(project) {}
        void VisitGobo(Gobo* gobo, std::uint32_t index) override
        {
            LibraryVisitor::VisitGobo(gobo, index);
            project.Gobos.RemoveAt(static_cast<std::size_t>(project.Gobos.IndexOf(gobo)));
        }
        Project& project;
    };
    Remover remover(project);
    project.Accept(remover, false);
    EXPECT_EQ(remover.gobos.size(), 3u);
    EXPECT_EQ(project.Gobos.GetCount(), 0u);
}

TEST(ProjectLibraryTest, RemovedGobosKeptForUndoGoBeforeTheImageStore)
{
    // The undo step of a removal keeps the gobo and so its stored image; the project must give both back while
    // its image store still stands (AddressSanitizer reports the use after free otherwise).
    for (bool undone : {false, true})
    {
        ReadResult result = ReadProjectBytes(TestFiles::ProjectFile(LibraryRecord(2020000021, false)));
        ASSERT_TRUE(result.project) << result.error;
        Project& project = *result.project;
        project.Gobos.RemoveAt(0);
        project.Gobos.RemoveAt(0);
        ASSERT_EQ(project.GetUndo().GetUndoGroupCount(), 2u);
        if (undone)
            project.GetUndo().Undo(); // one removal moves to the redo list
        EXPECT_EQ(project.GetImageStore().GetUseCount(Uuid::FromString(String::FromUtf8(FirstImage))), 2);
        result.project.reset();
    }
}
