#include "testfiles/ProjectFileWriter.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

struct ToolRun
{
    int exitCode = -1; // -1 when the tool did not exit normally (a crash)
    std::string output;
};

// Runs the tool of this build (tests run in the build folder) with its error output joined to its output.
ToolRun Info(const std::string& arguments)
{
    ToolRun run;
    std::string command = "tools/project-info/project-info " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TestFiles::ProjectFileRecord Record(std::uint32_t version, bool tree)
{
    TestFiles::ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    record.projectName = "Arena";
    record.uiSettings = {{"A", {1}}, {"B", {2}}};
    TestFiles::UniverseRecord universe;
    universe.identifier = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    universe.name = "U1";
    record.universes = {universe};
    TestFiles::SnapshotRecord snapshot;
    snapshot.name = "S";
    snapshot.frames.resize(3);
    record.snapshots = {snapshot, snapshot};
    TestFiles::SceneRecord scene;
    scene.identifier = "12345678-9ABC-4EF0-8234-56789ABCDEF0";
    scene.name = "Act 1";
    record.scenes = {scene, TestFiles::SceneRecord{}};
    record.currentScene = scene.identifier;
    TestFiles::FilterRecord filter;
    filter.head.name = "Red";
    TestFiles::GoboRecord gobo;
    gobo.head.name = "Breakup";
    record.filters = {filter, filter};
    record.gobos = {gobo, gobo, gobo};
    TestFiles::PlotStyleRecord style;
    style.name = "Plot";
    record.plotStyles = {style, style, style};
    // Written in the tree form only: a stream holds no video player records.
    TestFiles::VideoPlayerRecord player;
    player.name = "Backdrop";
    player.entries.resize(2);
    record.videoPlayers = {player};
    TestFiles::FrameListRecord list;
    list.name = "Colour wheel";
    list.frames = {TestFiles::FrameRecord{filter, std::nullopt, std::nullopt}, TestFiles::FrameRecord{}};
    record.frameLists = {list, list};
    TestFiles::MappingRegionRecord region;
    region.name = "Screen";
    record.mappingRegions = {region, region};
    TestFiles::GroupRecord group;
    group.members = {TestFiles::GroupRecord{}};
    record.groups = {group};
    // Cameras in the object list are read from streams only.
    record.cameras = {TestFiles::CameraRecord{}, TestFiles::CameraRecord{}};
    return record;
}

} // namespace

TEST(ProjectInfo, PrintsVersionFormNameAndCountsOfEachForm)
{
    struct Case
    {
        std::uint32_t version;
        bool tree;
        const char* form;
        // Trees and streams before 240000003 number their unnumbered universes.
        const char* numbered;
        const char* players;
        // Mapping regions from stream version 2020000014 on; cameras of the object list only in streams.
        std::vector<std::string> objects;
    };
    const Case cases[] = {
        {1090000,
         true,
         "form: block tree",
         "numbered universes: 1\n",
         "video players: 1\nplaylist entries: 2\n",
         {"mapping regions: 0\n", "groups: 2\n", "objects: 0\n"}},
        {2019000002,
         false,
         "form: stream",
         "numbered universes: 0\n",
         "video players: 0\nplaylist entries: 0\n",
         {"mapping regions: 0\n", "groups: 2\n", "objects: 2\n", "objects Camera: 2\n"}},
        {2020000021,
         false,
         "form: zlib stream",
         "numbered universes: 0\n",
         "video players: 0\nplaylist entries: 0\n",
         {"mapping regions: 2\n", "groups: 2\n", "objects: 2\n", "objects Camera: 2\n"}},
    };
    TestSupport::TemporaryFolder folder;
    for (const Case& c : cases)
    {
        const std::string path = folder / ("project-" + std::to_string(c.version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(Record(c.version, c.tree))));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& expected :
             {"version: " + std::to_string(c.version) + "\n", std::string(c.form) + "\n", std::string("name: Arena\n"),
              std::string("ui settings: 2\n"), std::string("universes: 1\n"), std::string("snapshots: 2\n"),
              std::string("snapshot frames: 6\n"), std::string("scenes: 2\n"), std::string("current scene: Act 1\n"),
              std::string("filters: 2\n"), std::string("gobos: 3\n"), std::string("plot styles: 3\n"),
              std::string("frame lists: 2\n"), std::string(c.numbered), std::string(c.players)})
        {
            EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " in\n" << run.output;
        }
        for (const std::string& expected : c.objects)
            EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " in\n" << run.output;
        if (c.tree)
        {
            EXPECT_EQ(run.output.find("objects Camera"), std::string::npos) << run.output;
        }
    }
}

TEST(ProjectInfo, FailedReadsPrintTheirCodeAndExitNonZero)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::ProjectFileRecord wrongSize = Record(2020000021, false);
    wrongSize.statedSize = 12;
    TestFiles::ProjectFileRecord otherRoot = Record(2020000021, false);
    otherRoot.rootName = "Other";
    TestFiles::ProjectFileRecord newer = Record(2020000022, false);
    TestFiles::ProjectFileRecord filled = Record(2019000002, false);
    filled.filledListIndex = 0;
    struct Case
    {
        const char* name;
        TestFiles::Bytes bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"size.k4p", TestFiles::ProjectFile(wrongSize), "error: 3\n"},
        {"root.k4p", TestFiles::ProjectFile(otherRoot), "error: 7\n"},
        {"newer.k4p", TestFiles::ProjectFile(newer), "error: 8\n"},
        {"filled.k4p", TestFiles::ProjectFile(filled), "error: 5\n"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(TestFiles::WriteFile(folder / c.name, c.bytes));
        ToolRun run = Info(folder / c.name);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.output, c.expected) << c.name;
    }
    ToolRun missing = Info(folder / "missing.k4p");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "error: 1\n");
    EXPECT_NE(Info("").exitCode, 0);
}

TEST(ProjectInfo, NeverCrashesOnAFlippedByte)
{
    // A flipped byte in the root, in the stream header, early in the body and near its end, with the stated size
    // kept right so the reader gets past the size check and meets the damage itself.
    TestSupport::TemporaryFolder folder;
    const TestFiles::Bytes original = TestFiles::ProjectFile(Record(2019000002, false));
    for (std::size_t position : {std::size_t(6), std::size_t(40), std::size_t(80), original.size() - 20})
    {
        TestFiles::Bytes damaged = original;
        damaged[position] ^= 0x5A;
        ASSERT_TRUE(TestFiles::WriteFile(folder / "damaged.k4p", damaged));
        ToolRun run = Info(folder / "damaged.k4p");
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << position << ": " << run.output;
        if (run.exitCode == 1)
        {
            EXPECT_EQ(run.output.rfind("error: ", 0), 0u) << position;
        }
    }
}
