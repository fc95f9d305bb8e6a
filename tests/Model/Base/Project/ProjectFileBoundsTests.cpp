// The project reader against files made to exhaust it: counts forged in a compressed body, allocations that
// fail in the middle of a read, fix-ups that grow with the square of what a file holds, and sizes beyond 32 bits.

#include "Model/Base/Project/Project.h"

#include "Model/Base/AllocationFailures.h"
#include "HeapProbe/HeapProbe.h"
#include "Support/TemporaryFolder.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "testfiles/LargeProject.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using TestFiles::BodyList;
using TestFiles::ByteWriter;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;
using TestSupport::TemporaryFolder;

const char* const Nil = "00000000-0000-0000-0000-000000000000";
const char* const UniverseId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
const char* const SceneId = "12345678-9ABC-DEF0-1234-56789ABCDEF0";

// Writes the bytes to a file of a folder that lives as long as the object.
class ProjectOnDisk
{
public:
    explicit ProjectOnDisk(const Bytes& bytes, const std::string& name = "show.k4p") : path(folder / name)
    {
        EXPECT_TRUE(TestFiles::WriteFile(path, bytes));
    }

    TemporaryFolder folder;
    std::string path;
};

struct Result
{
    std::unique_ptr<Project> project;
    std::int32_t error = 0;
};

Result Read(const std::string& path, std::uint64_t memoryLimit = 0)
{
    ProjectDeserializationContext context;
    if (memoryLimit != 0)
        context.SetMemoryLimit(memoryLimit);
    Result result;
    result.project = Project::ReadFile(context, String::FromUtf8(path), &result.error);
    return result;
}

Bytes U32(std::uint32_t value)
{
    return ByteWriter().U32(value).Data();
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TEST(ProjectFileBounds, ACountForgedInACompressedBodyEndsWithinTheMemoryBudget)
{
    // A compressed body cannot tell how much is left, so a count of 0xFFFFFFFF followed by many small elements
    // passes every check against the data; deflate packs such repeats about 1000:1, and each element becomes a
    // node or record far larger than its bytes. The read must end with code 5 before it takes much more memory
    // than its budget, whichever list is forged (for the lists inside an element, the element's head leads to
    // the forged inner count).
    constexpr std::uint64_t Budget = 4u << 20;
    constexpr std::uint32_t Forged = 0xFFFFFFFF;
    const Bytes matrix = ByteWriter().Raw(std::vector<float>(16, 1.0f).data(), 64).Data();
    const Bytes setHead = ByteWriter().Guid(Nil).CountedString(std::string()).I32(0).Data();
    const Bytes snapshotHead = ByteWriter().CountedString(std::string("Cue")).U8(0).Data();
    const Bytes listHead =
        ByteWriter().Guid(Nil).Guid(Nil).U32(0).CountedString(std::string()).CountedString(std::string()).Data();
    // A symbol whose plot symbol states a forged shape count (the label's visibility byte and plot adjustments
    // come first).
    ByteWriter symbolHead;
    symbolHead.U32(1).I32(0).I32(5);
    TestFiles::WriteObjectPart(symbolHead, {});
    symbolHead.U8(1);
    for (int i = 0; i < 3; ++i)
        symbolHead.Raw(std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}.data(), 64);
    symbolHead.I32(0).CountedString(std::string()).Guid(Nil).U32(Forged);
    ByteWriter customised;
    customised.Guid(Nil).U16(0xFFFF);
    for (int i = 0; i < 0xFFFF; ++i)
        customised.Guid(Nil).U32(0);
    customised.Raw(matrix).F32(1.0f);

    struct Row
    {
        const char* list;
        BodyList where;
        Bytes head;
        Bytes element;
    };
    const std::vector<Row> rows = {
        {"ui settings", BodyList::UiSettings, U32(Forged), ByteWriter().CountedString(std::string()).U32(0).Data()},
        {"layers", BodyList::Layers, U32(Forged), TestFiles::LayerStream({}, 2020000021)},
        {"layer sets", BodyList::LayerSets, U32(Forged), TestFiles::LayerSetStream({})},
        {"layer set records", BodyList::LayerSets, Join({U32(1), setHead, U32(Forged)}), TestFiles::GuidBytes(Nil)},
        {"universes", BodyList::Universes, U32(Forged), TestFiles::UniverseStream({}, 2020000021)},
        {"plot styles", BodyList::PlotStyles, U32(Forged), TestFiles::PlotStyleStream({}, 2020000021)},
        {"simulator views", BodyList::SimulatorViews, U32(Forged), TestFiles::SimulatorViewStream({}, 2020000021)},
        {"camera positions", BodyList::CameraPositions, U32(Forged), TestFiles::CameraPositionStream({})},
        {"custom properties", BodyList::CameraPositions, U32(Forged), customised.Data()},
        {"scenes", BodyList::Scenes, U32(Forged), TestFiles::SceneStream({})},
        {"scene records", BodyList::Scenes, Join({U32(1), setHead, U32(Forged)}),
         ByteWriter().Guid(Nil).Raw(matrix).U8(0).Data()},
        {"groups", BodyList::Objects, U32(Forged), TestFiles::GroupStream({})},
        {"group members", BodyList::Objects, ByteWriter().U32(1).I32(1).U32(Forged).Data(), TestFiles::GroupStream({})},
        {"plot symbol shapes", BodyList::Objects, symbolHead.Data(), ByteWriter().I32(0).U32(0).Data()},
        {"filters", BodyList::Filters, U32(Forged), TestFiles::FilterStream({}, 2020000021)},
        {"gobos", BodyList::Gobos, U32(Forged), TestFiles::GoboStream({})},
        {"frame lists", BodyList::FrameLists, U32(Forged), TestFiles::FrameListStream({}, 2020000021)},
        {"frames", BodyList::FrameLists, Join({U32(1), listHead, U32(Forged)}), Bytes{2}},
        {"snapshots", BodyList::Snapshots, U32(Forged), TestFiles::SnapshotStream({})},
        {"snapshot frames", BodyList::Snapshots, Join({U32(1), snapshotHead, U32(Forged)}),
         ByteWriter().U32(0).U32(0).U32(0).U32(0).Data()},
        {"camera records", BodyList::Snapshots, Join({U32(1), snapshotHead, U32(1), U32(0), U32(Forged)}),
         Join({TestFiles::GuidBytes(Nil), matrix})},
        {"levels records", BodyList::Snapshots, Join({U32(1), snapshotHead, U32(1), U32(0), U32(0), U32(Forged)}),
         ByteWriter().Guid(Nil).Guid(Nil).U32(0).Data()},
        {"media records",
         BodyList::Snapshots,
         Join({U32(1), snapshotHead, U32(1), U32(0), U32(0), U32(0), U32(Forged)}),
         ByteWriter().CountedString(std::string()).U32(0).U32(0).Data()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.list);
        ProjectFileRecord record;
        // Three budgets' worth of elements: read to the end, they would take several times the budget.
        record.forgedList = TestFiles::ForgedListRecord{row.where, row.head, row.element,
                                                        std::size_t(3 * Budget / row.element.size()) + 1};
        const ProjectOnDisk file(TestFiles::ProjectFile(record));
        const std::size_t before = HeapProbe::InUse();
        std::size_t peak = 0;
        Result result;
        {
            HeapProbe::Armed probe;
            result = Read(file.path, Budget);
            peak = probe.Peak();
        }
        EXPECT_FALSE(result.project);
        EXPECT_EQ(result.error, Project::ReadFailed);
        EXPECT_LE(peak - before, 2 * Budget);
    }
}

TEST(ProjectFileBounds, AnyBodyBeyondTheBudgetFails)
{
    // The inflated body is bounded too: a project name of more bytes than the budget (a string is no node and
    // is not charged) ends the read with code 5. Within the budget the same file reads.
    ProjectFileRecord record;
    record.projectName = std::string(3u << 20, 'x');
    const ProjectOnDisk file(TestFiles::ProjectFile(record));
    Result tight = Read(file.path, 2u << 20);
    EXPECT_FALSE(tight.project);
    EXPECT_EQ(tight.error, Project::ReadFailed);
    Result ample = Read(file.path, 64u << 20);
    ASSERT_TRUE(ample.project) << ample.error;
    EXPECT_EQ(ample.project->ProjectName.Get().Length(), 3 << 20);
}

// What a project holds, as counts.
std::uint64_t Summary(const Project& project)
{
    std::uint64_t summary = 0;
    auto add = [&summary](std::uint64_t value) { summary = summary * 131 + value; };
    add(static_cast<std::uint64_t>(project.ProjectName.Get().Length()));
    add(project.GetUISettings().GetCount());
    add(project.Universes.GetCount());
    add(project.Layers.GetCount());
    for (const FilterSet* set : project.FilterSets)
        add(set->Items.GetCount());
    for (const Scene* scene : project.Scenes)
        add(scene->ObjectRecords.GetCount());
    add(project.Objects.GetCount());
    add(project.SimulatorViews.GetCount());
    add(project.CameraPositions.GetCount());
    add(project.PlotStyles.GetCount());
    add(project.Filters.GetCount());
    add(project.Gobos.GetCount());
    for (const FrameList* list : project.FrameLists)
        add(list->Frames.GetCount() + 3 * list->HasGobo());
    for (const Snapshot* snapshot : project.Snapshots)
    {
        add(snapshot->GetFrames().Count());
        for (const Snapshot::Frame* frame : snapshot->GetFrames())
            add(frame->GetDmxLevelsRecords().Count() + 7 * frame->GetCameraRecords().Count());
    }
    add(project.PatchStartAddress.universe.Get() != nullptr);
    add(project.CurrentScene.Get() != nullptr);
    return summary;
}

ProjectFileRecord RichRecord(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    record.projectName = "Arena Tour";
    record.uiSettings = {{"Window", Bytes{1, 2, 3}}, {"Pane", Bytes{4}}};
    TestFiles::UniverseRecord universe;
    universe.identifier = UniverseId;
    universe.name = "Stage";
    record.universes = {universe, TestFiles::UniverseRecord{}};
    record.layers = {TestFiles::LayerRecord{}, TestFiles::LayerRecord{}};
    record.layerSets = {TestFiles::LayerSetRecord{}};
    record.layerSets[0].items = {UniverseId};
    TestFiles::SceneRecord scene;
    scene.identifier = SceneId;
    scene.name = std::string("Show");
    scene.records = {TestFiles::SceneObjectRecord{Nil}, TestFiles::SceneObjectRecord{UniverseId}};
    record.scenes = {scene};
    record.groups = {TestFiles::GroupRecord{{TestFiles::GroupRecord{}, TestFiles::GroupRecord{}}}};
    record.simulatorViews = {TestFiles::SimulatorViewRecord{}};
    record.cameraPositions = {TestFiles::CameraPositionRecord{}};
    record.plotStyles = {TestFiles::PlotStyleRecord{}};
    record.filters = {TestFiles::FilterRecord{}};
    record.gobos = {TestFiles::GoboRecord{}};
    TestFiles::FrameListRecord wheel;
    wheel.frames = {{TestFiles::FilterRecord{}, std::nullopt, std::nullopt},
                    {std::nullopt, TestFiles::GoboRecord{}, std::nullopt},
                    {}};
    record.frameLists = {wheel};
    TestFiles::SnapshotRecord snapshot;
    snapshot.name = "Cue 1";
    TestFiles::SnapshotFrameRecord frame;
    frame.levels = {{UniverseId, SceneId, Bytes{10, 20, 30}}, {UniverseId, Nil, Bytes{1}}};
    frame.cameras = {{Nil, {}}};
    frame.media = {{"Screen", Bytes{0xFF, 0xD8}, {}}};
    snapshot.frames = {frame, frame};
    record.snapshots = {snapshot};
    record.patchUniverse = UniverseId;
    record.currentScene = SceneId;
    return record;
}

TEST(ProjectFileBounds, EveryFailedAllocationOfAReadGivesACodeAndLeavesNothing)
{
    // Each allocation of a whole read, in each form, fails once: the read ends with a code (the project and all
    // it held are gone, nothing leaks) or, where the failure did no harm, reads the same project.
    struct Form
    {
        const char* name;
        std::uint32_t version;
        bool tree;
    };
    const Form forms[] = {{"tree", 1090000, true}, {"stream", 230000022, false}, {"zlib stream", 2020000021, false}};
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.name);
        const ProjectOnDisk file(TestFiles::ProjectFile(RichRecord(form.version, form.tree)));
        AllocationFailures::FailEachAllocation(
            [&] {
                Result result = Read(file.path);
                AllocationFailures::Outcome outcome;
                outcome.read = result.project != nullptr;
                outcome.code = result.error;
                outcome.summary = result.project ? Summary(*result.project) : 0;
                return outcome;
            },
            [](std::int32_t code) {
                return code == Project::CannotOpen || code == Project::WrongFileSize || code == Project::ReadFailed;
            });
    }
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The body of a stream-form file read by a reader that tells how much is left (inflated in one pass) or by one
// that hides it (inflated as it streams).
class HiddenEndReader : public Core::IO::MemoryStreamReader
{
public:
    using MemoryStreamReader::MemoryStreamReader;
    std::uint32_t GetRemaining() override { return MemoryStreamReader::GetRemaining() == 0 ? 0 : UnknownRemaining; }
};

Result ReadBody(const Bytes& file, bool tellsRemaining, std::uint64_t memoryLimit = 0)
{
    Core::IO::MemoryStreamReader told(file.data(), static_cast<std::uint32_t>(file.size()));
    HiddenEndReader hidden(file.data(), static_cast<std::uint32_t>(file.size()));
    Core::IO::StreamReader& reader = tellsRemaining ? static_cast<Core::IO::StreamReader&>(told) : hidden;
    Result result;
    reader.ReadUInt32();
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Read(nullptr, 1, reader));
    if (!root)
    {
        result.error = -1;
        return result;
    }
    ProjectDeserializationContext context;
    if (memoryLimit != 0)
        context.SetMemoryLimit(memoryLimit);
    result.project = Project::ReadStream(context, reader, &result.error);
    return result;
}

// What a project holds, down to the names and the levels of every snapshot frame.
std::string Contents(const Project& project)
{
    std::string contents = std::to_string(Summary(project)) + project.ProjectName.Get().ToUtf8String();
    for (const auto* universe : project.Universes)
        contents += "|" + universe->Name.Get().ToUtf8String() + ":" + std::to_string(universe->PatchBase.Get());
    for (const Snapshot* snapshot : project.Snapshots)
    {
        contents += "|" + snapshot->Name.Get().ToUtf8String();
        for (const Snapshot::Frame* frame : snapshot->GetFrames())
        {
            for (const auto* levels : frame->GetDmxLevelsRecords())
                contents.append(reinterpret_cast<const char*>(levels->Levels.begin()), levels->Levels.Count());
        }
    }
    return contents;
}

TEST(ProjectFileBounds, BothInflatersMakeTheSameProjectOrTheSameCode)
{
    TestFiles::LargeProjectShape shape;
    shape.universes = 40;
    shape.snapshots = 3;
    shape.framesPerSnapshot = 20;
    ProjectFileRecord large = TestFiles::LargeProject(shape);
    large.version = Project::NewestStreamVersion;
    const Bytes files[] = {TestFiles::ProjectFile(RichRecord(Project::NewestStreamVersion, false)),
                           TestFiles::ProjectFile(large)};
    for (const Bytes& file : files)
    {
        const Result whole = ReadBody(file, true);
        const Result streamed = ReadBody(file, false);
        ASSERT_TRUE(whole.project) << whole.error;
        ASSERT_TRUE(streamed.project) << streamed.error;
        EXPECT_EQ(Contents(*whole.project), Contents(*streamed.project));
        EXPECT_GT(whole.project->Snapshots.GetCount(), 0u);

        // A body beyond the budget fails alike.
        EXPECT_EQ(ReadBody(file, true, 4096).error, Project::ReadFailed);
        EXPECT_EQ(ReadBody(file, false, 4096).error, Project::ReadFailed);

        // Cut and flipped bytes of the compressed body: the same project or the same code from both.
        auto same = [&](const Bytes& damaged, const std::string& what) {
            const Result a = ReadBody(damaged, true);
            const Result b = ReadBody(damaged, false);
            EXPECT_EQ(a.error, b.error) << what;
            ASSERT_EQ(!a.project, !b.project) << what;
            if (a.project)
            {
                EXPECT_EQ(Contents(*a.project), Contents(*b.project)) << what;
            }
        };
        const std::size_t step = file.size() / 97 + 1;
        for (std::size_t at = 8; at < file.size(); at += step)
        {
            Bytes flipped = file;
            flipped[at] ^= 0x21;
            same(flipped, "flip at " + std::to_string(at));
            same(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)), "cut at " + std::to_string(at));
        }
        Bytes followed = file;
        followed.insert(followed.end(), {0, 1, 2});
        same(followed, "bytes after the stream");
    }
}

TEST(ProjectFileBounds, LayerSetsOfOldFilesJoinTheirUniversesInLinearTime)
{
    // In files from before universes belonged to layer sets, every set gets a record of every universe. Ten
    // sets and ten times the universes must take about ten times as long, not a hundred (the processor time of
    // the reading thread, best of a few reads, so that a busy machine does not decide it).
    auto file = [](std::size_t universes, bool tree) {
        ProjectFileRecord record;
        record.version = tree ? 1090000 : 230000022;
        record.treeForm = tree;
        record.layerSets.resize(10);
        record.universes.resize(universes);
        for (std::size_t i = 0; i < universes; ++i)
        {
            char identifier[40];
            std::snprintf(identifier, sizeof identifier, "%08zX-0000-4000-8000-000000000000", i + 1);
            record.universes[i].identifier = identifier;
        }
        return TestFiles::ProjectFile(record);
    };
    for (const bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "tree" : "stream");
        const ProjectOnDisk few(file(2000, tree));
        const ProjectOnDisk many(file(20000, tree));
        auto fastest = [](const std::string& path, std::size_t universes, int runs) {
            double best = 1e9;
            for (int run = 0; run < runs; ++run)
            {
                const double start = ThreadSeconds();
                Result result = Read(path);
                best = std::min(best, ThreadSeconds() - start);
                EXPECT_TRUE(result.project) << result.error;
                if (!result.project)
                    return best;
                EXPECT_EQ(result.project->Universes.GetCount(), universes);
                for (const FilterSet* set : result.project->FilterSets)
                    EXPECT_EQ(set->Items.GetCount(), universes);
            }
            return best;
        };
        const double small = fastest(few.path, 2000, 3);
        const double large = fastest(many.path, 20000, 2);
        EXPECT_LT(large / small, 30.0) << small << " s for 2,000 universes, " << large << " s for 20,000";
    }
}

TEST(ProjectFileBounds, AFileBeyondFourGigabytesIsRefusedByItsSize)
{
    // A sparse file of 4 GiB + n bytes whose leading u32 states n: taken to 32 bits, its size would match, and
    // the first n bytes would read as a project.
    const Bytes project = TestFiles::ProjectFile(RichRecord(2020000021, false));
    const ProjectOnDisk file(project);
    const int descriptor = ::open(file.path.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    const bool grown = ::ftruncate(descriptor, static_cast<off_t>((std::uint64_t(1) << 32) + project.size())) == 0;
    ::close(descriptor);
    if (!grown)
        GTEST_SKIP() << "the temporary folder holds no file of that size";
    Result result = Read(file.path);
    EXPECT_FALSE(result.project);
    EXPECT_EQ(result.error, Project::WrongFileSize);
}

} // namespace
