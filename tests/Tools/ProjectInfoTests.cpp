/*
 * Writes project files from records, runs the project-info tool on them and checks the lines it
 * prints, for the block tree form, the plain stream and the zlib stream. Apart from the demo
 * venue, the tests start from Record(), add or replace lists, write the file with ProjectFile()
 * and pass its path to Info(). The expected counts follow from what Record() holds, so changing it
 * shifts them. The last tests use damaged, forged or hostile content and look at the error line,
 * the exit code and the escaping of quoted text.
 */
#include "testfiles/PlacedObjectRecords.h"
#include "testfiles/ProjectFileWriter.h"

#include "Support/TemporaryFolder.h"
#include "Tools/ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using ToolTests::ToolRun;

// The tool of this build (tests run in the build folder).
ToolRun Info(const std::string& path)
{
    // Both the counts and the error line are expected on standard output; the exit code tells them
    // apart, 0 for a project that was read and 1 for a failed read.
    return ToolTests::Run("tools/project-info/project-info", {path});
}

// The content is filled the same way for every version and form, so a list set here can still be
// reported as 0 where the form does not carry it: the two video captures count as 2 in the streams
// tested and as 0 in the tree. The version and the form are stored independently, so the caller
// must pass a pair that belongs together.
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
    // Two snapshots of three frames each give "snapshot frames: 6".
    snapshot.frames.resize(3);
    record.snapshots = {snapshot, snapshot};
    TestFiles::SceneRecord scene;
    scene.identifier = "12345678-9ABC-4EF0-8234-56789ABCDEF0";
    scene.name = "Act 1";
    record.scenes = {scene, TestFiles::SceneRecord{}};
    // The current scene is referred to by identifier, while the tool prints its name, "Act 1". The
    // second scene keeps its defaults, so a lookup that took the wrong one would show.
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
    // The filter held by the first frame belongs to its frame list and is not counted with the
    // project's own: the tool still says "filters: 2".
    list.frames = {TestFiles::FrameRecord{filter, std::nullopt, std::nullopt}, TestFiles::FrameRecord{}};
    record.frameLists = {list, list};
    TestFiles::MappingRegionRecord region;
    region.name = "Screen";
    record.mappingRegions = {region, region};
    TestFiles::VideoCaptureRecord capture;
    capture.name = "Stage cam";
    record.videoCaptures = {capture, capture};
    TestFiles::GroupRecord group;
    // A group inside a group shows that groups are counted at every depth: the outer and the inner
    // one give "groups: 2". They are not added to the "objects" total.
    group.members = {TestFiles::GroupRecord{}};
    record.groups = {group};
    // Shared meshes: a store node of the tree form only (its repeated key is one entry).
    TestFiles::BodyModelContent mesh;
    mesh.triangles = {TestFiles::TriangleRecord{}};
    // Keys 1, 2 and 1 make two entries; with the mesh of the default haze volume a tree project
    // reports 3 shared body models.
    record.bodyModelStores = {{{1, mesh}, {2, mesh}, {1, mesh}}};
    // Cameras in the object list are read from streams only.
    record.cameras = {TestFiles::CameraRecord{}, TestFiles::CameraRecord{}};
    // Fixture groups are stored from stream version 2020000001 on; these name none of the (absent) fixtures.
    record.fixtureGroups = {TestFiles::FixtureGroupRecord{}, TestFiles::FixtureGroupRecord{}};
    // Generators are stored in streams only.
    record.textureGenerators = {TestFiles::TextureGeneratorRecord{}, TestFiles::TextureGeneratorRecord{}};
    record.materials = {TestFiles::MaterialRecord{}, TestFiles::MaterialRecord{}, TestFiles::MaterialRecord{}};
    return record;
}

// The file cut by some bytes at its end, its leading size made right again, so that the reader meets the cut
// itself.
TestFiles::Bytes Cut(TestFiles::Bytes bytes, std::size_t by)
{
    // The cut must leave at least the four bytes of the size, which are overwritten below. The
    // parameter is a copy, so the caller's bytes stay whole.
    bytes.resize(bytes.size() - by);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(bytes.data(), &size, 4);
    return bytes;
}

TestFiles::Bytes U32(std::uint32_t value)
{
    return TestFiles::ByteWriter().U32(value).Data();
}

// A path that exists and is no folder, but that no file can be opened at: a local socket.
bool MakeSocket(const std::string& path)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Binding is what creates the entry in the file system, and the entry stays after the
    // descriptor is closed. The path has to fit into sun_path with its terminating zero, so it
    // must be short.
    const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return bound;
}

} // namespace

// One record is written in three ways. The flag asks for the tree; the two streams differ by
// version alone, and 2020000021 comes out compressed. The counts in the common list must be equal
// in all three, while each Case carries those that depend on the form or the version.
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
        // Video input nodes exist only in streams.
        const char* captures;
        // Mapping regions from stream version 2020000014 on; cameras of the object list only in streams, where
        // their one shared mesh is the store's only entry; a tree project gains its default haze volume, whose
        // mesh is shared too.
        std::vector<std::string> objects;
    };
    // Versions compare as plain numbers: 2019000002 is above 240000003, so its universe stays
    // unnumbered, but below 2020000001, so its fixture groups are 0 where the third case has 2.
    const Case cases[] = {
        {1090000,
         true,
         "form: block tree",
         "numbered universes: 1\n",
         "video players: 1\nplaylist entries: 2\n",
         "video captures: 0\n",
         {"mapping regions: 0\n", "shared body models: 3\n", "groups: 2\n", "objects: 1\n", "objects Smoke: 1\n",
          "fixtures: 0\n", "fixture groups: 0\n", "texture generators: 0\n", "materials: 3\n"}},
        {2019000002,
         false,
         "form: stream",
         "numbered universes: 0\n",
         "video players: 0\nplaylist entries: 0\n",
         "video captures: 2\n",
         {"mapping regions: 0\n", "shared body models: 1\n", "groups: 2\n", "objects: 2\n", "objects Camera: 2\n",
          "fixture groups: 0\n", "texture generators: 2\n", "materials: 3\n"}},
        {2020000021,
         false,
         "form: zlib stream",
         "numbered universes: 0\n",
         "video players: 0\nplaylist entries: 0\n",
         "video captures: 2\n",
         {"mapping regions: 2\n", "shared body models: 1\n", "groups: 2\n", "objects: 2\n", "objects Camera: 2\n",
          "fixtures: 0\n", "fixture controllers: 0\n", "fixture groups: 2\n", "fixture group entries: 0\n",
          "texture generators: 2\n", "materials: 3\n"}},
    };
    TestSupport::TemporaryFolder folder;
    for (const Case& c : cases)
    {
        const std::string path = folder / ("project-" + std::to_string(c.version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(Record(c.version, c.tree))));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        EXPECT_EQ(run.err, "");
        // The elements are all made std::string because the type of the braced list is deduced and
        // must be a single one. The closing line break ends the number, so "filters: 2" does not
        // match "filters: 20".
        for (const std::string& expected :
             {"version: " + std::to_string(c.version) + "\n", std::string(c.form) + "\n", std::string("name: Arena\n"),
              std::string("ui settings: 2\n"), std::string("universes: 1\n"), std::string("snapshots: 2\n"),
              std::string("snapshot frames: 6\n"), std::string("scenes: 2\n"), std::string("current scene: Act 1\n"),
              std::string("filters: 2\n"), std::string("gobos: 3\n"), std::string("plot styles: 3\n"),
              std::string("frame lists: 2\n"), std::string(c.numbered), std::string(c.players),
              std::string(c.captures)})
        {
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
        }
        for (const std::string& expected : c.objects)
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
        if (c.tree)
        {
            EXPECT_EQ(run.out.find("objects Camera"), std::string::npos) << run.out;
        }
    }
}

// The same lists go into both versions. The two camera positions count as 2 at 2020000021 but as 0
// at 220000003, the number just below the first version that stores them, which pins the limit
// from below.
TEST(ProjectInfo, PrintsTheCountOfEveryListOfTheBodyOnce)
{
    // The lists that no other test here fills, in a stream of each era: camera positions from 220000004 on.
    TestSupport::TemporaryFolder folder;
    const struct
    {
        std::uint32_t version;
        const char* positions;
    } cases[] = {{220000003, "camera positions: 0\n"}, {2020000021, "camera positions: 2\n"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        TestFiles::ProjectFileRecord record = Record(c.version, false);
        record.layers = {TestFiles::LayerRecord{}, TestFiles::LayerRecord{}};
        record.layerSets = {TestFiles::LayerSetRecord{}};
        record.simulatorViews = {TestFiles::SimulatorViewRecord{}, TestFiles::SimulatorViewRecord{},
                                 TestFiles::SimulatorViewRecord{}};
        record.cameraPositions = {TestFiles::CameraPositionRecord{}, TestFiles::CameraPositionRecord{}};
        const std::string path = folder / ("lists-" + std::to_string(c.version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        // The line break in front ties the match to the start of a line, so a longer label that
        // ends in the same words does not count.
        for (const std::string expected : {std::string("\nlayers: 2\n"), std::string("\nlayer sets: 1\n"),
                                           std::string("\nsimulator views: 3\n"), "\n" + std::string(c.positions)})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
        // Every list once; the object list is counted at every depth, under "objects", by the walk alone.
        for (const char* once : {"\nuniverses: ", "\nscenes: ", "\nsnapshots: ", "\nmaterials: ", "\nobjects: ",
                                 "\nfixture groups: ", "\nlayers: "})
        {
            const std::size_t first = run.out.find(once);
            // The test must stop here on a failure: with npos, first + 1 below would wrap to 0 and
            // the second search would start from the beginning.
            ASSERT_NE(first, std::string::npos) << once << " in\n" << run.out;
            EXPECT_EQ(run.out.find(once, first + 1), std::string::npos) << once << " twice in\n" << run.out;
        }
    }
}

// Symbols are objects, so they enter the total. With the cameras of Record() cleared, a stream
// holds just the three symbols; with them it would report 5.
TEST(ProjectInfo, CountsTheSymbolsOfEachForm)
{
    TestSupport::TemporaryFolder folder;
    // The first pair spells out the type that the braced list deduces; the later one follows it.
    for (const auto& [version, tree] : {std::pair<std::uint32_t, bool>{1090000, true}, {2020000021, false}})
    {
        TestFiles::ProjectFileRecord record = Record(version, tree);
        record.cameras.clear();
        TestFiles::SymbolRecord symbol;
        symbol.plotSymbol->shapes = {TestFiles::PlotShapeRecord{1, {{0.0f, 0.0f}, {1.0f, 0.0f}}, {}}};
        record.symbols = {symbol, symbol, symbol};
        const std::string path = folder / ("symbols-" + std::to_string(version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        // The labels belong to their symbols and are not counted as objects of their own; a tree project gains
        // its default haze volume.
        for (const char* expected : {tree ? "objects: 4\n" : "objects: 3\n", "objects Symbol: 3\n"})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
}

// The general fixture count takes in kinds that also have a line of their own: 2 motion fixtures,
// of different types, and 3 water jets give "fixtures: 5".
TEST(ProjectInfo, CountsTheMotionAndWaterJetFixturesOfEachForm)
{
    TestSupport::TemporaryFolder folder;
    for (const auto& [version, tree] : {std::pair<std::uint32_t, bool>{1090000, true}, {2020000021, false}})
    {
        TestFiles::ProjectFileRecord record = Record(version, tree);
        record.cameras.clear();
        TestFiles::MotionFixtureRecord rotation;
        rotation.type = 1;
        record.motionFixtures = {TestFiles::MotionFixtureRecord{}, rotation};
        record.waterJets = {TestFiles::WaterJetRecord{}, TestFiles::WaterJetRecord{}, TestFiles::WaterJetRecord{}};
        const std::string path = folder / ("jets-" + std::to_string(version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        for (const char* expected : {"fixtures: 5\n", "motion fixtures: 2\n", "water-jet fixtures: 3\n"})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
}

TEST(ProjectInfo, CountsTheLightingShapesOfEachForm)
{
    TestSupport::TemporaryFolder folder;
    for (const auto& [version, tree] :
         {std::pair<std::uint32_t, bool>{20010000, true}, {230000008, false}, {2020000021, false}})
    {
        TestFiles::ProjectFileRecord record = Record(version, tree);
        record.cameras.clear();
        record.lightingShapes = {TestFiles::LightingShapeRecord{}, TestFiles::LightingShapeRecord{}};
        // The water jet makes the total differ from the number of shapes, 2 + 1 = 3; with shapes
        // alone both lines would say 2.
        record.waterJets = {TestFiles::WaterJetRecord{}};
        const std::string path = folder / ("shapes-" + std::to_string(version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        for (const char* expected : {"fixtures: 3\n", "lighting shapes: 2\n", "water-jet fixtures: 1\n"})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
}

// The rig comes ready made from DemoLightingFixtures(), so the numbers below must change with it.
// An accessory counts as a lighting fixture too, 5 + 3 = 8, but adds neither a light source nor a
// controller.
TEST(ProjectInfo, CountsTheLightingFixturesOfEachForm)
{
    TestSupport::TemporaryFolder folder;
    for (const auto& [version, tree] :
         {std::pair<std::uint32_t, bool>{20010000, true}, {240000015, false}, {2020000021, false}})
    {
        TestFiles::ProjectFileRecord record = Record(version, tree);
        record.cameras.clear();
        record.lightingFixtures = TestFiles::DemoLightingFixtures();
        const std::string path = folder / ("rig-" + std::to_string(version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        // Five fixtures of the rig and their three accessories; the accessories carry no light of their own.
        for (const char* expected : {"lighting fixtures: 8\n", "lighting fixture accessories: 3\n",
                                     "light sources: 5\n", "fixture controllers: 5\n"})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
}

TEST(ProjectInfo, CountsTheTrussesAndTheirSharedMeshes)
{
    TestSupport::TemporaryFolder folder;
    for (const auto& [version, tree] : {std::pair<std::uint32_t, bool>{1090000, true}, {2020000021, false}})
    {
        TestFiles::ProjectFileRecord record = Record(version, tree);
        record.cameras.clear();
        // Three equal boxes and one longer one: two meshes for four trusses.
        TestFiles::TrussRecord box;
        TestFiles::TrussRecord longer;
        longer.sectionLength = 3.0f;
        // The last box comes after the longer one, so two meshes are reached only if a truss can
        // share with an earlier mesh and not just with the one before it.
        record.trusses = {box, box, longer, box};
        const std::string path = folder / ("trusses-" + std::to_string(version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        for (const char* expected : {"objects Truss: 4\n", "truss meshes: 2\n"})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
}

// Three whole statics and the two halves of the split one give "objects Static: 5", from four
// records. The group made for the halves raises the 2 groups of Record() to 3.
TEST(ProjectInfo, CountsTheStaticsTheirMeshesAndTheMeasures)
{
    TestSupport::TemporaryFolder folder;
    for (const auto& [version, tree] : {std::pair<std::uint32_t, bool>{1090000, true}, {2020000021, false}})
    {
        TestFiles::ProjectFileRecord record = Record(version, tree);
        record.cameras.clear();
        TestFiles::TriangleRecord triangle;
        triangle.Positions = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
        TestFiles::TriangleRecord other = triangle;
        other.Positions[2] = {0, 2, 0};
        // Two statics of one mesh (written in full twice: one entry under its content hash), one of another and
        // one of two blocks, which becomes a group of two one-block statics (beside the record's two groups).
        TestFiles::StaticRecord first;
        first.body.model = TestFiles::BodyModelContent{{triangle}};
        TestFiles::StaticRecord second;
        second.body.model = TestFiles::BodyModelContent{{other}};
        TestFiles::StaticRecord split;
        // The split body is built from the two triangles already used by the other statics, so its
        // halves bring no new mesh and the count stays at 2.
        split.body.model = TestFiles::BodyModelContent{{triangle, other}};
        split.body.model->blocks = {{1, 2, 3, 255, 0.2f, 0.0f, 1}, {4, 5, 6, 255, 0.2f, 0.0f, 1}};
        record.statics = {first, first, second, split};
        TestFiles::MeasureRecord angle;
        angle.type = 30;
        record.measures = {TestFiles::MeasureRecord{}, angle};
        const std::string path = folder / ("statics-" + std::to_string(version) + ".k4p");
        ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ToolRun run = Info(path);
        EXPECT_EQ(run.exitCode, 0) << run.Both();
        for (const char* expected :
             {"groups: 3\n", "objects Static: 5\n", "objects Measure: 2\n", "static meshes: 2\n"})
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
    }
}

TEST(ProjectInfo, CountsTheSmallObjectsPlacedAroundTheRig)
{
    TestSupport::TemporaryFolder folder;
    // One constant serves the record and the object streams. Those are serialised before the file
    // is written, so nothing else here keeps their layout in step with the version of the file.
    const std::uint32_t version = 2020000021;
    TestFiles::ProjectFileRecord record = Record(version, false);
    // The cameras would add two objects and the mesh they share, giving 9 objects and 5 meshes
    // instead of 7 and 4.
    record.cameras.clear();
    TestFiles::PlaneRecord wide;
    wide.width = 20.0f;
    // Seven records of five kinds. A stream project gains no default haze volume, so the single
    // Smoke object reported is the one written here.
    record.objectRecords = {TestFiles::SmokeStream(TestFiles::SmokeRecord{}, version),
                            TestFiles::FocusPlaneStream(TestFiles::PlaneRecord{}),
                            TestFiles::FocusPlaneStream(wide),
                            TestFiles::SnapperStream(TestFiles::SnapperRecord{}, version),
                            TestFiles::ReportItemStream(TestFiles::ReportItemRecord{}, version),
                            TestFiles::ReportItemStream(TestFiles::ReportItemRecord{}, version),
                            TestFiles::ReflectionPlaneStream(TestFiles::PlaneRecord{})};
    const std::string path = folder / "placed.k4p";
    ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ToolRun run = Info(path);
    EXPECT_EQ(run.exitCode, 0) << run.Both();
    // The haze box, the two sizes of focus plane and the reflection plane each have a mesh of their own.
    for (const char* expected :
         {"objects: 7\n", "objects Smoke: 1\n", "objects Report Item: 2\n", "objects Focus Plane: 2\n",
          "objects Snapper: 1\n", "objects Reflection Plane: 1\n", "shared body models: 4\n"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
}

// Joins two tools: what the demo tool writes, project-info must be able to read. Only the number
// of decks is pinned, so other counts of the venue may change without touching this test.
TEST(ProjectInfo, TheDemoVenueStandsOnSixteenDecks)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "demo.bin";
    const ToolRun demo = ToolTests::Run("tools/demo/showdeck-demo", {path});
    ASSERT_EQ(demo.exitCode, 0) << demo.Both();
    ToolRun run = Info(path);
    EXPECT_EQ(run.exitCode, 0) << run.Both();
    EXPECT_NE(run.out.find("set pieces StageDeck: 16\n"), std::string::npos) << run.out;
}

// A table of files that cannot be read, then two paths that fail before any content is looked at.
// The codes met are 1 for a missing file, 2 for one that cannot be opened, 3 for a wrong size, 5
// for unreadable content, 7 for another root and 8 for a newer version. The exit code is 1 for all
// of them, so only the number in the text tells them apart.
TEST(ProjectInfo, AFailedReadSaysItsCodeWhatItMeansAndWhereTheReadStopped)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::ProjectFileRecord wrongSize = Record(2020000021, false);
    // The stated size is compared with the real length early on, which is why the other damaged
    // files below keep it right: they would otherwise end with code 3 and not reach their own
    // error.
    wrongSize.statedSize = 12;
    TestFiles::ProjectFileRecord otherRoot = Record(2020000021, false);
    otherRoot.rootName = "Other";
    const TestFiles::ProjectFileRecord newer = Record(2020000022, false);
    // One element more in the filter sets than the body holds.
    TestFiles::ProjectFileRecord filled = Record(2019000002, false);
    filled.filledListIndex = 0;
    // A plot, which no reader of this version takes; a material count one more than the materials written.
    TestFiles::ProjectFileRecord plot = Record(2020000021, false);
    plot.filledListIndex = 13;
    TestFiles::ProjectFileRecord material = Record(2020000021, false);
    // Record() has three materials, so the count in the file becomes 4 and the fourth one finds no
    // bytes: "element 4 of 4".
    material.filledListIndex = 8;
    // A layer count far beyond the bytes of an uncompressed body, and a group's member count inside the objects.
    TestFiles::ProjectFileRecord forgedLayers = Record(2019000002, false);
    // 0xFFFFFFFF is the 4294967295 of the message. In an uncompressed body the number of bytes
    // left is known, so the reader can measure the count against it.
    forgedLayers.forgedList = TestFiles::ForgedListRecord{TestFiles::BodyList::Layers, U32(0xFFFFFFFF),
                                                          TestFiles::LayerStream({}, 2019000002), 2};
    TestFiles::ProjectFileRecord forgedMembers = Record(2019000002, false);
    // One object, which the leading 1 makes a group, with a member count of 0x40000000, that is
    // 1073741824. The message must name both levels: the place in the object list and the count
    // inside the group.
    forgedMembers.forgedList = TestFiles::ForgedListRecord{
        TestFiles::BodyList::Objects, TestFiles::ByteWriter().U32(1).I32(1).U32(0x40000000).Data(), {}, 0};
    // An object record of a kind that is never stored on its own (a measure's handle), and a measure record
    // that ends after its type, in a compressed body.
    TestFiles::ProjectFileRecord handle = Record(2020000021, false);
    // The leading 0 stands where the group above has its 1, and the 3 after it is the kind that
    // the message repeats.
    handle.forgedList = TestFiles::ForgedListRecord{TestFiles::BodyList::Objects, U32(1),
                                                    TestFiles::ByteWriter().I32(0).I32(3).Data(), 1};
    TestFiles::ProjectFileRecord measure = Record(2020000021, false);
    measure.forgedList = TestFiles::ForgedListRecord{TestFiles::BodyList::Objects, U32(1),
                                                     TestFiles::ByteWriter().I32(0).I32(2).I32(10).Data(), 1};
    // A fixture of a kind that no fixture class has, and a lighting shape whose record ends inside its colours.
    TestFiles::ProjectFileRecord fixture = Record(2020000021, false);
    TestFiles::TestFixtureRecord unknownKind;
    // The one top group and the two cameras of Record() come first in the object list, so this
    // fixture is "element 4 of 4"; the nested group belongs to its parent and is no element. The
    // lighting shape below lands in the same place.
    unknownKind.fixtureKind = 4;
    fixture.fixtures = {unknownKind};
    TestFiles::ProjectFileRecord shape = Record(2020000021, false);
    TestFiles::LightingShapeRecord cutShape;
    // States 2147483632 bytes of colours. The reader must hold the number against what is left of
    // the record before relying on it.
    cutShape.statedColorBytes = 0x7FFFFFF0u;
    shape.lightingShapes = {cutShape};
    // Four bytes of size and eight of data make the stated 12, so the size check passes. After
    // "Proj" and its zero only three bytes remain, too few for the four-byte size that follows a
    // node's name. The length 8 is passed because the text has a zero inside.
    const TestFiles::Bytes brokenRoot = TestFiles::ByteWriter().U32(12).Raw("Proj\0\xFF\xFF\xFF", 8).Data();

    struct Case
    {
        const char* name;
        TestFiles::Bytes bytes;
        const char* code; // the start of the line
        std::vector<std::string> said;
    };
    // The two bytes of tiny.k4p are fewer than the leading size itself takes. The cut files go
    // through Cut(), so they fail inside the body with code 5 and not at the size with code 3.
    const Case cases[] = {
        {"size.k4p", TestFiles::ProjectFile(wrongSize), "error: 3 - wrong size: ", {"states 12 bytes"}},
        {"tiny.k4p", {1, 2}, "error: 3 - wrong size: ", {"holds 2 bytes"}},
        {"root.k4p", TestFiles::ProjectFile(otherRoot), "error: 7 - not a project: ", {"\"Other\""}},
        {"newer.k4p",
         TestFiles::ProjectFile(newer),
         "error: 8 - newer than this version: ",
         {"2020000022", "2020000021"}},
        {"tree.k4p", brokenRoot, "error: 5 - not readable: ", {"block tree", "breaks off at byte"}},
        {"filled.k4p",
         TestFiles::ProjectFile(filled),
         "error: 5 - not readable: ",
         {"layer sets, element 1 of 1", "the file ends early"}},
        {"cut-stream.k4p",
         Cut(TestFiles::ProjectFile(Record(2019000002, false)), 10),
         "error: 5 - not readable: ",
         {"the body, stopped at byte", "the file ends early"}},
        {"cut-zlib.k4p",
         Cut(TestFiles::ProjectFile(Record(2020000021, false)), 12),
         "error: 5 - not readable: ",
         {"of the inflated body", "the compressed body ends early"}},
        {"forged-layers.k4p",
         TestFiles::ProjectFile(forgedLayers),
         "error: 5 - not readable: ",
         {"layers: a count of 4294967295 at byte ", "bytes left hold at most"}},
        {"forged-members.k4p",
         TestFiles::ProjectFile(forgedMembers),
         "error: 5 - not readable: ",
         {"objects, element 1 of 1", "group members: a count of 1073741824"}},
        {"plot.k4p",
         TestFiles::ProjectFile(plot),
         "error: 5 - not readable: ",
         {"plots: 1 in the file", "cannot read them yet"}},
        {"material.k4p",
         TestFiles::ProjectFile(material),
         "error: 5 - not readable: ",
         {"materials, element 4 of 4", "the body ends early"}},
        {"handle.k4p",
         TestFiles::ProjectFile(handle),
         "error: 5 - not readable: ",
         {"objects, element 1 of 1", "kind 3 (an annotation or measure handle)", "never on its own"}},
        {"measure.k4p",
         TestFiles::ProjectFile(measure),
         "error: 5 - not readable: ",
         {"objects, element 1 of 1", "ends early"}},
        {"fixture.k4p",
         TestFiles::ProjectFile(fixture),
         "error: 5 - not readable: ",
         {"objects, element 4 of 4", "fixture: kind 4, which is no kind of fixture"}},
        {"shape.k4p",
         TestFiles::ProjectFile(shape),
         "error: 5 - not readable: ",
         {"objects, element 4 of 4", "lighting shape", "more than the record holds"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestFiles::WriteFile(folder / c.name, c.bytes));
        const ToolRun run = Info(folder / c.name);
        EXPECT_EQ(run.exitCode, 1);
        // One line on standard output, the code first: scripts read it from there.
        EXPECT_EQ(run.out.rfind(c.code, 0), 0u) << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        for (const std::string& words : c.said)
            EXPECT_NE(run.out.find(words), std::string::npos) << words << " in " << run.out;
        EXPECT_EQ(run.err, "");
    }

    const ToolRun missing = Info(folder / "missing.k4p");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "error: 1 - the file does not exist\n");
    ASSERT_TRUE(MakeSocket(folder / "socket.k4p"));
    const ToolRun unopened = Info(folder / "socket.k4p");
    EXPECT_EQ(unopened.exitCode, 1);
    EXPECT_EQ(unopened.out, "error: 2 - the file cannot be opened\n");
}

// Text from the file reaches the output in two ways, in the name line of a good read and inside an
// error message, and both have to be escaped.
TEST(ProjectInfo, WhatItQuotesOfTheFileComesOutEscaped)
{
    // A name and a root with control characters that would clear the terminal and ring its bell.
    TestSupport::TemporaryFolder folder;
    TestFiles::ProjectFileRecord named = Record(2020000021, false);
    // Printed raw, the line break would start a second line "name: forged" that a script could
    // take for the tool's own. Escaped, it stays within the one name line.
    named.projectName = "Show\x1b[2J\a\nname: forged";
    ASSERT_TRUE(TestFiles::WriteFile(folder / "named.k4p", TestFiles::ProjectFile(named)));
    const ToolRun read = Info(folder / "named.k4p");
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_NE(read.out.find("name: Show\\x1B[2J\\x07\\nname: forged\n"), std::string::npos) << read.out;

    TestFiles::ProjectFileRecord root = Record(2020000021, false);
    root.rootName = "Pro\x1bject";
    ASSERT_TRUE(TestFiles::WriteFile(folder / "root.k4p", TestFiles::ProjectFile(root)));
    const ToolRun refused = Info(folder / "root.k4p");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("\"Pro\\x1Bject\""), std::string::npos) << refused.out;
    for (const ToolRun* run : {&read, &refused})
    {
        for (char c : run->out)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    }
}

// A good read and a reported error are both accepted, since a flipped byte may land in a value
// that still reads. Any other exit code fails.
TEST(ProjectInfo, NeverCrashesOnAFlippedByte)
{
    // A flipped byte in the root, in the stream header, early in the body and near its end, with the stated size
    // kept right so the reader gets past the size check and meets the damage itself.
    TestSupport::TemporaryFolder folder;
    // This version is stored uncompressed, so a flip changes a field of the body itself; in
    // compressed data the decompressor would meet it first.
    const TestFiles::Bytes original = TestFiles::ProjectFile(Record(2019000002, false));
    // The first four bytes are the size, so position 6 is the third byte of what follows it, in
    // the root's name.
    for (std::size_t position : {std::size_t(6), std::size_t(40), std::size_t(80), original.size() - 20})
    {
        TestFiles::Bytes damaged = original;
        // XOR with a value other than zero changes the byte whatever it was: 0x6F, for example,
        // becomes 0x35.
        damaged[position] ^= 0x5A;
        ASSERT_TRUE(TestFiles::WriteFile(folder / "damaged.k4p", damaged));
        ToolRun run = Info(folder / "damaged.k4p");
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << position << ": " << run.Both();
        if (run.exitCode == 1)
        {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // for a prefix: a failure must come with the tool's own error line.
            EXPECT_EQ(run.out.rfind("error: ", 0), 0u) << position;
        }
    }
}
