/*
 * Builds project files in memory from a record, writes them to a temporary folder and checks what
 * Project makes of them: the fields it reads, the error code it gives, and how it treats a backup
 * file. Most tests follow one path: FullRecord fills a record, the test alters one part,
 * TestFiles::ProjectFile turns it into bytes, and ReadBytes saves and reads them back. The later
 * tests swap the video player readers, which are global state, so guard objects put the defaults
 * back when a scope ends. The two counters those readers raise are also global and have to be
 * cleared before a read that is measured.
 */
#include "Model/Base/Project/Project.h"
#include "Model/Base/Library/VideoPlayerReaders.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;
using TestSupport::TemporaryFolder;

const char* const UniverseId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
// FullRecord uses this id for the current scene and in a level record but adds no scene carrying
// it, so the tests that read its records also rely on such an id not stopping the read.
const char* const SceneId = "12345678-9ABC-DEF0-1234-56789ABCDEF0";

// Gives each call a fresh record, so a test may change its copy freely. The values are picked up
// again by the checks, and several differ from what a project holds when the field is absent: the
// channel gap is 9 here but reads as 0 from versions that lack it. Changing a number here means
// changing the matching expectations.
ProjectFileRecord FullRecord(std::uint32_t version, bool tree = false)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    record.projectName = "Arena Tour";
    record.clientName = "Client";
    record.uiSettings = {{"Window", Bytes{1, 2, 3}}};
    TestFiles::UniverseRecord universe;
    universe.identifier = UniverseId;
    universe.name = "Stage";
    universe.patchBase = 3;
    record.universes = {universe};
    TestFiles::SnapshotRecord snapshot;
    snapshot.name = "Cue 1";
    snapshot.duration = 1000;
    TestFiles::SnapshotFrameRecord frame;
    frame.timeOffset = 20;
    frame.levels.push_back({UniverseId, SceneId, Bytes{10, 20, 30}});
    snapshot.frames = {frame};
    record.snapshots = {snapshot};
    record.patchChannel = 7;
    // The same id as the universe added above, so the reader can turn it into a pointer to that
    // very object.
    record.patchUniverse = UniverseId;
    record.patchFixtureOverlap = 4;
    record.patchChannelGap = 9;
    record.currentScene = SceneId;
    return record;
}

// Holds either a project, or null together with the code that says why.
struct ReadResult
{
    std::unique_ptr<Project> contents;
    std::int32_t error = 0;
};

// The context is local, so the returned project outlives it and must not depend on it. The name
// matters only to tests where the file extension decides something.
ReadResult ReadBytes(const Bytes& bytes, const std::string& name = "show.k4p")
{
    TemporaryFolder folder;
    const std::string path = folder / name;
    // A fatal ASSERT needs a function returning void, so a failed write is only recorded here and
    // the read still goes ahead.
    EXPECT_TRUE(TestFiles::WriteFile(path, bytes));
    ProjectDeserializationContext context;
    ReadResult result;
    result.contents = Project::ReadFile(context, String::FromUtf8(path), &result.error);
    return result;
}

TEST(ProjectFileTests, EveryFormReadsTheSameProject)
{
    struct Case
    {
        std::uint32_t version;
        bool tree;
    };
    const Case cases[] = {
        {1090000, true},
        {2019000002, false},
        {2020000021, false},
    };
    for (const Case& c : cases)
    {
        // Adds the version to each failure message in this pass, as the checks below don't name
        // it.
        SCOPED_TRACE(c.version);
        ReadResult result = ReadBytes(TestFiles::ProjectFile(FullRecord(c.version, c.tree)));
        // Fatal, because the next line dereferences the pointer.
        ASSERT_TRUE(result.contents) << result.error;
        const Project& contents = *result.contents;
        EXPECT_EQ(contents.GetFileVersion(), c.version);
        EXPECT_EQ(contents.ProjectName.Get().ToUtf8String(), "Arena Tour");
        EXPECT_EQ(contents.ClientName.Get().ToUtf8String(), "Client");
        EXPECT_EQ(contents.GetUISettings().GetCount(), 1u);
        ASSERT_EQ(contents.Universes.GetCount(), 1u);
        EXPECT_EQ(contents.Universes[0]->Name.Get().ToUtf8String(), "Stage");
        EXPECT_EQ(contents.Universes[0]->PatchBase.Get(), 3);
        ASSERT_EQ(contents.Snapshots.GetCount(), 1u);
        const Snapshot& snapshot = *contents.Snapshots[0];
        EXPECT_EQ(snapshot.Name.Get().ToUtf8String(), "Cue 1");
        EXPECT_EQ(snapshot.GetDuration(), 1000u);
        ASSERT_EQ(snapshot.GetFrames().Count(), 1u);
        ASSERT_EQ(snapshot.GetFrames()[0]->GetDmxLevelsRecords().Count(), 1u);
        EXPECT_EQ(snapshot.GetFrames()[0]->GetDmxLevelsRecords()[0]->Levels.Count(), 3u);
        EXPECT_EQ(contents.PatchStartAddress.channel.Get(), 7u);
        // Compares pointers, not ids: the stored identifier must have been resolved to the
        // universe object this project owns in its list.
        EXPECT_EQ(contents.PatchStartAddress.universe.Get(), contents.Universes[0]);
        EXPECT_EQ(contents.PatchFixtureOverlap.Get(), 4);
        EXPECT_NE(contents.GetFile(), nullptr);
    }
}

// Each case breaks one thing and leaves the rest sound, so that no earlier check answers with a
// different code. Damage deep in the file, for example, needs a correct stated size to be reached
// at all.
TEST(ProjectFileTests, EachErrorCodeComesFromAFileThatCausesIt)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::int32_t code;
    };
    ProjectFileRecord sizeOneMore = FullRecord(2020000021);
    // The file is built once to learn its real length, and the record then states one byte more
    // than that.
    sizeOneMore.statedSize = static_cast<std::uint32_t>(TestFiles::ProjectFile(sizeOneMore).size() + 1);
    ProjectFileRecord otherRoot = FullRecord(2020000021);
    otherRoot.rootName = "Library";
    // One above 2020000021, the highest version the other tests read successfully.
    ProjectFileRecord newer = FullRecord(2020000022);
    ProjectFileRecord trailing = FullRecord(2019000002);
    trailing.trailingBytes = {0};
    ProjectFileRecord trailingCompressed = FullRecord(2020000021);
    trailingCompressed.trailingBytes = {0};
    Bytes cut = TestFiles::ProjectFile(FullRecord(2019000002));
    cut.erase(cut.end() - 5, cut.end());
    // The size is stored low byte first in the first four bytes. It is restated after the cut so
    // that the read gets past the size check and fails in the stream. Only the two low bytes are
    // rewritten: 300 bytes (0x012C) would give 0x2C, 0x01. That is enough while the cut leaves the
    // upper half of the size unchanged.
    cut[0] = static_cast<std::uint8_t>(cut.size());
    cut[1] = static_cast<std::uint8_t>(cut.size() >> 8);
    // Nine bytes in all, as the first four state, so the size check passes and the root element is
    // what fails.
    Bytes brokenRoot = {9, 0, 0, 0, 'P', 'r', 'o', 0, 0xFF};
    const Case cases[] = {
        {"size one more", TestFiles::ProjectFile(sizeOneMore), Project::WrongFileSize},
        {"empty file", Bytes{}, Project::WrongFileSize},
        {"other root name", TestFiles::ProjectFile(otherRoot), Project::NotAProject},
        {"newer stream", TestFiles::ProjectFile(newer), Project::NewerVersion},
        {"bytes after the last field", TestFiles::ProjectFile(trailing), Project::ReadFailed},
        {"inflated bytes after the last field", TestFiles::ProjectFile(trailingCompressed), Project::ReadFailed},
        {"stream cut short", cut, Project::ReadFailed},
        {"root cut short", brokenRoot, Project::ReadFailed},
    };
    for (const Case& c : cases)
    {
        ReadResult result = ReadBytes(c.bytes);
        EXPECT_FALSE(result.contents) << c.what;
        EXPECT_EQ(result.error, c.code) << c.what;
    }

    TemporaryFolder folder;
    ProjectDeserializationContext context;
    std::int32_t error = 0;
    EXPECT_FALSE(Project::ReadFile(context, String::FromUtf8(folder / "missing.k4p"), &error));
    EXPECT_EQ(error, Project::FileNotFound);
    // A socket exists as a file but cannot be opened for reading, whoever runs the test.
    const std::string unreadable = folder / "unreadable.k4p";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The socket path is a fixed array. Strictly less leaves room for the terminating zero that
    // the copy below includes.
    ASSERT_LT(unreadable.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, unreadable.c_str(), unreadable.size() + 1);
    // Binding is what creates the socket file at that path.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Clears the code left by the missing file, so the next check sees only what this read
    // reports.
    error = 0;
    EXPECT_FALSE(Project::ReadFile(context, String::FromUtf8(unreadable), &error));
    EXPECT_EQ(error, Project::CannotOpen);
    ::close(socket);
}

TEST(ProjectFileTests, EveryCutAndFlippedByteGivesAResultOrACode)
{
    // Cuts of a zlib project (its stated size kept right; every cut within the zlib trailer) and bytes flipped in
    // an uncompressed one. A cut file never reads.
    TemporaryFolder folder;
    const std::string path = folder / "damaged.k4p";
    const Bytes compressed = TestFiles::ProjectFile(FullRecord(2020000021));
    const Bytes plain = TestFiles::ProjectFile(FullRecord(2019000002));
    // The codes for a missing or unopenable file are left out, because the damaged file is there
    // and can be opened.
    const std::int32_t codes[] = {Project::WrongFileSize, Project::ReadFailed, Project::NotAProject,
                                  Project::NewerVersion};
    // Accepts a project as well as a listed code, since a flipped byte may land in a plain value,
    // such as a level, where nothing can notice it. A failed ASSERT in here leaves only the
    // lambda, not the test.
    auto check = [&](const Bytes& bytes, const char* what, std::size_t at) {
        ASSERT_TRUE(TestFiles::WriteFile(path, bytes));
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        std::unique_ptr<Project> contents = Project::ReadFile(context, String::FromUtf8(path), &error);
        if (!contents)
        {
            EXPECT_NE(std::find(std::begin(codes), std::end(codes), error), std::end(codes)) << what << at;
        }
    };
    // Starts at 4 so the size field is whole. The step is 11 until fewer than 17 bytes remain,
    // then 1. With 300 bytes it goes 4, 15, up to 279, then 290, and from there 291 to 299 singly.
    // The last long step lands at least 6 bytes before the end, so each cut inside the 4-byte zlib
    // checksum is tried.
    for (std::size_t cut = 4; cut < compressed.size(); cut += cut + 16 < compressed.size() ? 11 : 1)
    {
        Bytes bytes(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::uint32_t size = static_cast<std::uint32_t>(cut);
        std::memcpy(bytes.data(), &size, 4);
        check(bytes, "cut at ", cut);
        // Reads again the file that check has just written, because check would also accept a
        // project, while a cut file has to fail.
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        EXPECT_FALSE(Project::ReadFile(context, String::FromUtf8(path), &error)) << cut;
    }
    // Skips the size field, as damage there would only repeat the size check, and samples every
    // ninth byte.
    for (std::size_t position = 4; position < plain.size(); position += 9)
    {
        Bytes bytes = plain;
        // Inverts all eight bits, so the byte is sure to change: 0x03 becomes 0xFC.
        bytes[position] ^= 0xFF;
        check(bytes, "flip at ", position);
    }
}

TEST(ProjectFileTests, ListsOfClassesNotReadYetMustBeEmpty)
{
    // Each of the lists the records leave empty, filled with one element the reader cannot take; the file of
    // 2019000002 has no mapping regions and no fixture groups.
    struct Case
    {
        std::uint32_t version;
        int lists;
        int videoCaptures; // read since video input nodes are (VideoCaptureTests)
    };
    // The numbers are the count of lists and the position of the video capture list. The newer
    // version has two more lists, one of them ahead of the video captures, which moves their
    // position from 4 to 5.
    for (const Case& c : {Case{2019000002u, 13, 4}, Case{2020000021u, 15, 5}})
    {
        for (int list = 0; list < c.lists; ++list)
        {
            // This list is readable, so its element would not cause the failure expected below.
            if (list == c.videoCaptures)
                continue;
            ProjectFileRecord record = FullRecord(c.version);
            // The video player list is among those filled here. It fails only while no stream
            // reader is registered for it, so this test depends on the default readers being in
            // place.
            record.filledListIndex = list;
            ReadResult result = ReadBytes(TestFiles::ProjectFile(record));
            EXPECT_FALSE(result.contents) << c.version << " list " << list;
            EXPECT_EQ(result.error, Project::ReadFailed) << c.version << " list " << list;
        }
    }
}

TEST(ProjectFileTests, VersionGatesOnBothSidesOfTheirBoundaries)
{
    // Each pair names the last version without a field and the first with it; every version must read.
    const std::uint32_t versions[] = {
        220000003,  220000004,  229999999,  230000001,  230000013,  230000014,  239999999,  240000003,
        240000004,  2019000002, 2019000003, 2019000007, 2019000008, 2019001999, 2019002000, 2020000000,
        2020000001, 2020000005, 2020000006, 2020000013, 2020000014, 2020000021,
    };
    for (std::uint32_t version : versions)
    {
        ProjectFileRecord record = FullRecord(version);
        // Differs from the 1920 a project has when the file carries no width, so the result tells
        // whether the field was read.
        record.resolutionWidth = 1280;
        record.resolutionHeight = 720;
        ReadResult result = ReadBytes(TestFiles::ProjectFile(record));
        ASSERT_TRUE(result.contents) << version << " error " << result.error;
        const Project& contents = *result.contents;
        EXPECT_EQ(contents.GetFileVersion(), version);
        // Plain number order works across both styles of version, as 2019000002 is greater than
        // 240000004. So 240000003 gives 1920, while 240000004 and all later entries give 1280.
        EXPECT_EQ(contents.ResolutionWidth.Get(), version >= 240000004 ? 1280 : 1920) << version;
        // The 9 comes from FullRecord: 2019000007 still gives 0, and 2019000008 is the first to
        // give 9.
        EXPECT_EQ(contents.PatchChannelGap.Get(), version >= 2019000008 ? 9 : 0) << version;
        EXPECT_EQ(contents.Snapshots.GetCount(), 1u) << version;
    }
}

// The version in the root decides the form: 219999999 is read from the tree itself, while
// 220000000 makes the reader look for a stream. The record stays in tree form for both reads.
TEST(ProjectFileTests, TreeFormAtTheStreamBoundaryAsksForTheStream)
{
    ProjectFileRecord record = FullRecord(219999999, true);
    ReadResult old = ReadBytes(TestFiles::ProjectFile(record));
    ASSERT_TRUE(old.contents) << old.error;
    EXPECT_EQ(old.contents->GetFileVersion(), 219999999u);

    // A root that says 220000000 with no stream after it: the stream read fails.
    record.version = 220000000;
    ReadResult stream = ReadBytes(TestFiles::ProjectFile(record));
    EXPECT_FALSE(stream.contents);
    EXPECT_EQ(stream.error, Project::ReadFailed);
}

// The same bytes are read under three names, so only the name can make the difference. The match
// is case sensitive: .K4O doesn't count.
TEST(ProjectFileTests, LibraryObjectsAreKnownByTheirExtension)
{
    const Bytes bytes = TestFiles::ProjectFile(FullRecord(1090000, true));
    EXPECT_TRUE(ReadBytes(bytes, "object.k4o").contents->IsLibraryObject());
    EXPECT_FALSE(ReadBytes(bytes, "object.K4O").contents->IsLibraryObject());
    EXPECT_FALSE(ReadBytes(bytes, "show.k4p").contents->IsLibraryObject());
}

TEST(ProjectFileTests, BackupPathSitsBesideTheProject)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* backup;
    };
    // The folder is kept as written and joined with a forward slash, even after backslashes. An
    // extension is dropped whatever its length, so a.k4 loses three characters, but abcde, which
    // has no dot, loses its last four and becomes a.
    const Case cases[] = {
        {u"C:\\Shows\\Arena.k4p", u"C:\\Shows/~Arena.tmp"},
        {u"/shows/Arena.k4p", u"/shows/~Arena.tmp"},
        {u"/shows/a.k4", u"/shows/~a.tmp"},
        {u"/shows/abcde", u"/shows/~a.tmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Project::GetBackupPath(c.path).ToUtf8String(), String(c.backup).ToUtf8String());
}

TEST(ProjectFileTests, TheBackupFileSurvivesEveryLoad)
{
    TemporaryFolder folder;
    const std::string project = folder / "Arena.k4p";
    // Has to be the name GetBackupPath derives from Arena.k4p, or Load would find no backup to ask
    // about.
    const std::string backup = folder / "~Arena.tmp";
    const Bytes backupBytes = TestFiles::ProjectFile(FullRecord(2020000021));
    ASSERT_TRUE(TestFiles::WriteFile(backup, backupBytes));

    // A good load leaves the backup alone and does not ask.
    ASSERT_TRUE(TestFiles::WriteFile(project, TestFiles::ProjectFile(FullRecord(2019000002))));
    // Counts the questions and answers each with no. The backup holds a readable project, so the
    // null result of the failed load below shows that a refusal leaves it unused.
    int asked = 0;
    auto ask = [&asked] {
        ++asked;
        return false;
    };
    {
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        EXPECT_TRUE(Project::Load(context, String::FromUtf8(project), ask, &error));
        EXPECT_EQ(asked, 0);
    }
    // A failed load asks once, keeps the first code and touches neither file.
    ProjectFileRecord damaged = FullRecord(2019000002);
    // The file is far longer than one byte, so the load fails at the size check and gives a code
    // that is easy to tell apart.
    damaged.statedSize = 1;
    const Bytes damagedBytes = TestFiles::ProjectFile(damaged);
    ASSERT_TRUE(TestFiles::WriteFile(project, damagedBytes));
    {
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        EXPECT_FALSE(Project::Load(context, String::FromUtf8(project), ask, &error));
        EXPECT_EQ(error, Project::WrongFileSize);
        EXPECT_EQ(asked, 1);
    }
    // Reads the raw bytes. Binary mode and stream buffer iterators keep line ends and white space
    // as they are, which the exact comparison needs.
    auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(contents(backup), backupBytes);
    EXPECT_EQ(contents(project), damagedBytes);
}

TEST(ProjectFileTests, HostileCountsInTheStreamFailWithoutAllocating)
{
    // A snapshot level count forged to far more than the file holds: the only levels record has one marker
    // level, found by its count 1 followed by the marker, and its count is patched.
    ProjectFileRecord record = FullRecord(2019000002);
    // A single level with a distinctive value makes the count findable as the bytes 1, 0, 0, 0,
    // 0xA5. This works on the file's bytes because this version is stored uncompressed.
    record.snapshots[0].frames[0].levels[0].levels = {0xA5};
    Bytes file = TestFiles::ProjectFile(record);
    bool patched = false;
    // Stopping at i + 5 keeps the marker at i + 4 inside the file.
    for (std::size_t i = 0; i + 5 <= file.size(); ++i)
    {
        if (file[i] == 1 && file[i + 1] == 0 && file[i + 2] == 0 && file[i + 3] == 0 && file[i + 4] == 0xA5)
        {
            // Low byte first, the four bytes make 0x7FFFFFF0, or 2147483632, just under the
            // largest signed 32-bit number. The file keeps its length, so the stated size stays
            // right and the read gets as far as the count.
            file[i] = 0xF0;
            file[i + 1] = 0xFF;
            file[i + 2] = 0xFF;
            file[i + 3] = 0x7F;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    ReadResult result = ReadBytes(file);
    EXPECT_FALSE(result.contents);
    EXPECT_EQ(result.error, Project::ReadFailed);
}

} // namespace

namespace
{

using namespace Model::Base;

int streamRecordsRead = 0;
int treeElementsRead = 0;

// A stand-in tree reader that counts the elements it takes.
VideoPlayer* ReadPlayerTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                            Document* document)
{
    // Leaves the real work to the class's own reader and counts only elements that gave a player.
    VideoPlayer* player = VideoPlayer::ReadTree(context, element, document);
    if (player)
        ++treeElementsRead;
    return player;
}

// Records of this stand-in player hold no bytes.
VideoPlayer* ReadPlayerStream(Core::IO::StreamingContext&, Core::IO::StreamReader&, Document* document)
{
    ++streamRecordsRead;
    // Nothing here keeps the new player, so ownership goes with the returned pointer.
    return new VideoPlayer(document);
}

// Registers the counting readers for one scope. The destructor also runs when an ASSERT leaves the
// test early, so later tests find the defaults. It restores the defaults and not whatever was
// registered before, so these guards are not suited to nesting.
struct RegisteredPlayerReaders
{
    RegisteredPlayerReaders() { VideoPlayerReaders::Register(&ReadPlayerTree, &ReadPlayerStream); }
    ~RegisteredPlayerReaders() { VideoPlayerReaders::RegisterDefaults(); }
};

// Takes both readers away for one scope, in which video player elements of a tree are passed over.
struct NoPlayerReaders
{
    NoPlayerReaders() { VideoPlayerReaders::Register(nullptr, nullptr); }
    ~NoPlayerReaders() { VideoPlayerReaders::RegisterDefaults(); }
};

TEST(ProjectFileTests, VideoPlayersGoToTheRegisteredReaders)
{
    // The video player list is the sixth of the unfilled lists at 2019000002 and the seventh at 2020000021.
    for (const auto& [version, list] : {std::pair{2019000002u, 5}, std::pair{2020000021u, 6}})
    {
        ProjectFileRecord record = FullRecord(version);
        record.filledListIndex = list;
        const Bytes bytes = TestFiles::ProjectFile(record);
        // Has to come before the guard below, while the default readers still apply.
        EXPECT_EQ(ReadBytes(bytes).error, Project::ReadFailed) << version << ": no stream reader by default";
        // Lives until the end of this pass, so the next version again starts with the defaults.
        RegisteredPlayerReaders registered;
        streamRecordsRead = 0;
        ReadResult result = ReadBytes(bytes);
        ASSERT_TRUE(result.contents) << version << " error " << result.error;
        EXPECT_EQ(result.contents->VideoPlayers.GetCount(), 1u);
        EXPECT_EQ(streamRecordsRead, 1);
        EXPECT_EQ(result.contents->Snapshots.GetCount(), 1u); // the rows after it still line up
    }

    // Two players and one element of an unknown name, which the reads below must pass over without
    // failing. The parsed tree is used for all three reads, each with its own context.
    TestFiles::TreeNode root("Project");
    root.Dword("SoftwareVersion", 1090000);
    root.Child("VideoPlayer");
    root.Child("VideoPlayer");
    root.Child("Unknown");
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(root);
    ASSERT_TRUE(tree);
    {
        NoPlayerReaders none;
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        // With no reader the project still loads and its list stays empty, unlike the stream form,
        // where a missing reader makes the whole read fail.
        auto skipped = Project::ReadTree(context, tree.get(), false, &error);
        ASSERT_TRUE(skipped);
        EXPECT_EQ(skipped->VideoPlayers.GetCount(), 0u);
    }
    {
        ProjectDeserializationContext context;
        std::int32_t error = 0;
        // The guard of the block above has ended and put the defaults back, and those include a
        // tree reader for players.
        auto read = Project::ReadTree(context, tree.get(), false, &error);
        ASSERT_TRUE(read) << "the video player class reads its own elements";
        EXPECT_EQ(read->VideoPlayers.GetCount(), 2u);
    }
    RegisteredPlayerReaders registered;
    treeElementsRead = 0;
    ProjectDeserializationContext context;
    std::int32_t error = 0;
    auto read = Project::ReadTree(context, tree.get(), false, &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->VideoPlayers.GetCount(), 2u);
    // The list count alone would be 2 with the default reader as well. This count shows that the
    // registered function was the one called.
    EXPECT_EQ(treeElementsRead, 2);
}

} // namespace
