// Video players: their tree form through the project reader, the visitor, where their files are found, and what
// they play (entries selected by call, by DMX and at the main window's start) in a project that the real-time
// manager serves, with clips encoded by the tests.

#include "Core/Process.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Library/VideoPlayer.h"
#include "Model/RealTime/Video.h"
#include "Model/RealTime/VideoTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/VideoClip.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace VideoTesting;
using Core::Types::String;

// Written both as the universe's identifier and as the patch of a player. The reader finds the
// patched universe by this text, so the two must stay equal.
constexpr const char* UniverseId = "11111111-2222-4333-8444-555555555555";
constexpr const char* PlayerId = "22222222-3333-4444-8555-666666666666";

// Returns null if the file cannot be written or cannot be read. In the first case error keeps the
// caller's value, so a failed assertion that prints 0 points to the writing. A name with a folder
// in it needs that folder to exist already.
std::unique_ptr<Project> ReadProject(const TestFiles::ProjectFileRecord& record, TestSupport::TemporaryFolder& folder,
                                     std::int32_t& error, const char* name = "show.k4p")
{
    const std::string path = folder / name;
    if (!TestFiles::WriteFile(path, TestFiles::ProjectFile(record)))
        return nullptr;
    // The context gets no managers, so players read here have their data but publish no stream.
    ProjectDeserializationContext context;
    return Project::ReadFile(context, String::FromUtf8(path), &error);
}

// The smallest tree project the tests share: one universe that players can be patched to, and no
// players. Each test adds its own to the record.
TestFiles::ProjectFileRecord TreeProject()
{
    TestFiles::ProjectFileRecord record;
    record.treeForm = true;
    record.version = 1090000;
    TestFiles::UniverseRecord universe;
    universe.identifier = UniverseId;
    universe.name = "Video";
    universe.patchBase = 3;
    record.universes.push_back(universe);
    return record;
}

TEST(VideoPlayer, ATreeElementGivesNamePatchAndPlaylist)
{
    TestSupport::TemporaryFolder folder;
    TestFiles::ProjectFileRecord record = TreeProject();
    TestFiles::VideoPlayerRecord stage;
    stage.identifier = PlayerId;
    stage.name = "Stage";
    // The patch names the universe by identifier, not by its position or name.
    stage.patchUniverse = UniverseId;
    stage.patchChannel = 41;
    // An entry is an identifier, a file name and the loop flag. The two entries differ in all
    // three, so values mixed up between entries or taken from a default would show.
    stage.entries = {{"33333333-4444-4555-8666-777777777777", "C:\\Media\\intro.mp4", false},
                     {"00000000-0000-0000-0000-000000000000", "loop.mov", true}};
    // No identifier and no entries are given, and the patch names a universe that the project does
    // not have. The player must still be read, only without a universe.
    TestFiles::VideoPlayerRecord elsewhere;
    elsewhere.name = "Elsewhere";
    elsewhere.patchUniverse = "99999999-2222-4333-8444-555555555555";
    elsewhere.patchChannel = 7;
    record.videoPlayers = {stage, elsewhere};
    std::int32_t error = 0;
    auto project = ReadProject(record, folder, error);
    ASSERT_TRUE(project) << error;
    ASSERT_EQ(project->VideoPlayers.GetCount(), 2u);

    const VideoPlayer& first = *project->VideoPlayers[0];
    EXPECT_EQ(first.GetTypeId(), 0x330000);
    EXPECT_EQ(first.GetIdentifier().ToString().ToUtf8String(), PlayerId);
    EXPECT_EQ(first.Name.Get().ToUtf8String(), "Stage");
    // The very object in the project's list and not a copy, so levels that arrive at the universe
    // reach the player.
    EXPECT_EQ(first.Patch.universe.Get(), project->Universes[0]);
    EXPECT_EQ(first.Patch.channel.Get(), 41);
    ASSERT_EQ(first.GetPlaylistLength(), 2u);
    EXPECT_EQ(first.Playlist[0]->GetTypeId(), 0x3D0000);
    // The stored path comes back unchanged, drive and backslashes included. Finding the file on
    // this machine is left to ResolveMediaFile.
    EXPECT_EQ(first.Playlist[0]->FileName.Get().ToUtf8String(), "C:\\Media\\intro.mp4");
    EXPECT_FALSE(first.Playlist[0]->Loop.Get());
    EXPECT_EQ(first.Playlist[0]->GetIdentifier().ToString().ToUtf8String(), "33333333-4444-4555-8666-777777777777");
    EXPECT_EQ(first.Playlist[1]->FileName.Get().ToUtf8String(), "loop.mov");
    EXPECT_TRUE(first.Playlist[1]->Loop.Get());
    EXPECT_FALSE(first.HasCurrentMedia()) << "nothing plays after loading";
    EXPECT_EQ(first.GetVideo(), nullptr) << "a project without a real-time manager publishes nothing";

    const VideoPlayer& second = *project->VideoPlayers[1];
    EXPECT_EQ(second.Patch.universe.Get(), nullptr) << "an unknown universe leaves it unpatched";
    EXPECT_EQ(second.GetPlaylistLength(), 0u);
}

TEST(VideoPlayer, ABrokenElementFailsTheRead)
{
    // A playlist entry whose file name is no text (no terminating unit).
    TestFiles::TreeNode element("VideoPlayer");
    // The player itself is valid; only the entry inside it is damaged. The test thus shows that an
    // error in a child element fails the whole project and does not just drop the entry.
    element.String("Name", "Broken");
    // Three bytes make one 16-bit unit and half of another, so the data neither ends on a whole
    // unit nor holds a zero unit.
    element.Child("PlaylistEntry").Data("FileName", TestFiles::Bytes{'a', 0, 'b'});
    TestFiles::TreeNode project("Project");
    project.Dword("SoftwareVersion", 1090000);
    project.Adopt(std::move(element));
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(project);
    // The tree parses, so the failure below comes from reading the element and not from the tree's
    // own form. The tree must live until ReadTree has returned, as that works on a plain pointer
    // to it.
    ASSERT_TRUE(tree);
    ProjectDeserializationContext context;
    std::int32_t error = 0;
    EXPECT_FALSE(Project::ReadTree(context, tree.get(), false, &error));
    EXPECT_EQ(error, Project::ReadFailed);
}

TEST(VideoPlayer, AStreamListingVideoPlayersCannotBeRead)
{
    // No stream record of a video player is known: a non-empty list fails the read.
    TestSupport::TemporaryFolder folder;
    TestFiles::ProjectFileRecord record;
    record.version = 2020000021;
    // States an entry in the players' list although no record of one is written, so the reader
    // meets a count that is not zero.
    record.filledListIndex = 6;
    std::int32_t error = 0;
    EXPECT_FALSE(ReadProject(record, folder, error));
    EXPECT_EQ(error, Project::ReadFailed);
}

TEST(VideoPlayer, TheVisitorReachesPlayersOnlyOverTheWholeProjectUnfiltered)
{
    // Built without arguments, so filter and scope are set as members for each case below, before
    // the project accepts it.
    struct Counter : ProjectVisitor
    {
        void VisitVideoPlayer(VideoPlayer* player) override { visited.push_back(player); }
        std::vector<VideoPlayer*> visited;
    };
    struct Case
    {
        std::int32_t filter;
        std::int32_t scope;
        bool objectsOnly;
        bool visits;
    };
    // The first case is the only one that visits; each of the others changes one value of it. A
    // filter, a narrower scope or the objects flag is therefore enough by itself to leave the
    // players out.
    const Case cases[] = {{0, 0, false, true},  {1, 0, false, false}, {5, 0, false, false},
                          {0, 1, false, false}, {0, 2, false, false}, {0, 0, true, false}};
    // Players can be added and visited without a communication manager; this test needs no
    // streams.
    auto project = Project::Create(nullptr);
    auto* a = new VideoPlayer(project.get());
    auto* b = new VideoPlayer(project.get());
    project->VideoPlayers.AddWithoutUndo(a);
    project->VideoPlayers.AddWithoutUndo(b);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "filter " << c.filter << ", scope " << c.scope << ", objects only "
                                          << c.objectsOnly);
        Counter counter;
        counter.filter = c.filter;
        counter.scope = c.scope;
        project->Accept(counter, c.objectsOnly);
        // The players are expected in the order they were added.
        const std::vector<VideoPlayer*> expected = c.visits ? std::vector<VideoPlayer*>{a, b} : std::vector<VideoPlayer*>();
        EXPECT_EQ(counter.visited, expected);
    }
}

TEST(VideoPlayer, MediaFilesAreFoundAsStoredThenBesideTheProjectThenInTheProgramFolder)
{
    TestSupport::TemporaryFolder folder;
    const std::filesystem::path root(folder / "");
    std::filesystem::create_directories(root / "show");
    std::filesystem::create_directories(root / "program");
    std::filesystem::create_directories(root / "media");
    // Two names are there twice on purpose. "beside.mp4" lies in the project's and the program's
    // folder, "everywhere.mp4" in the media and the project's folder, so a search in the wrong
    // order would find the other copy. One byte is enough, as the files are looked up and not
    // played.
    for (const char* file : {"media/stored.mp4", "show/beside.mp4", "program/beside.mp4", "program/program.mp4",
                             "media/everywhere.mp4", "show/everywhere.mp4"})
        TestFiles::WriteFile((root / file).string(), TestFiles::Bytes{1});
    TestFiles::ProjectFileRecord record = TreeProject();
    std::int32_t error = 0;
    // The project is read from a file because the search beside the project needs to know where
    // that file is. Its folder "show" was created above.
    auto project = ReadProject(record, folder, error, "show/show.k4p");
    ASSERT_TRUE(project) << error;
    // The application directory belongs to the whole process, so it is put back at the end. The
    // checks between are expectations, which go on after a failure, so the last line is reached.
    const String previous = Core::Process::GetApplicationDirectory();
    Core::Process::SetApplicationDirectory(String::FromUtf8((root / "program").string()));
    // Never added to the project: resolving needs just the project the player was made with. Being
    // declared later, it is also destroyed before the project.
    VideoPlayer player(project.get());
    struct Case
    {
        std::string stored;
        std::string found;
    };
    const std::string media = (root / "media").string();
    // For "C:\\Shows\\beside.mp4" the stored path does not exist, so its last part, "beside.mp4",
    // is tried in "show" and found before "program" is looked at. "D:\\program.mp4" is found one
    // step later. A name found nowhere comes back as stored, not empty.
    const Case cases[] = {
        {media + "/stored.mp4", media + "/stored.mp4"},
        {media + "/everywhere.mp4", media + "/everywhere.mp4"},
        {"C:\\Shows\\beside.mp4", (root / "show/beside.mp4").string()},
        {"D:\\program.mp4", (root / "program/program.mp4").string()},
        {"nowhere.mp4", "nowhere.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(player.ResolveMediaFile(String::FromUtf8(c.stored)).ToUtf8String(), c.found) << c.stored;
    Core::Process::SetApplicationDirectory(previous);
}

// A project served by a real-time manager with the media server, and one player with a red and a blue clip.
struct PlayingProject : VideoFixture
{
    PlayingProject()
    {
        // The project keeps plain pointers to the managers of the base; the destructor therefore
        // ends it before they go.
        project = Project::Create(communication.get(), &manager);
        universe = new Universe(project.get());
        universe->Name.Set(String(u"Video"), false);
        project->Universes.AddWithoutUndo(universe);
        player = new VideoPlayer(project.get());
        player->Name.Set(String(u"Stage"), false);
        // The order matters to the tests: entry 0 is the red clip and entry 1 the blue one, and
        // they tell by the frame's colour which entry is playing.
        for (const auto& [name, colour] : {std::pair{"red.nut", Red}, std::pair{"blue.nut", Blue}})
        {
            auto* entry = new VideoPlayer::PlaylistEntry(project.get());
            entry->FileName.Set(String::FromUtf8(WriteClip(name, colour, 50)), false);
            // A looping clip does not come to its end while a test is still pumping for its
            // colour.
            entry->Loop.Set(true, false);
            player->Playlist.AddWithoutUndo(entry);
        }
        // Patched to channel 9 of the one universe; the DMX test sends its levels there and uses
        // channel 10 as one that must have no effect.
        player->Patch.universe.Set(universe, false);
        player->Patch.channel.Set(9, false);
        // The player is added last, with its name, playlist and patch complete, and is published
        // as it joins the project.
        project->VideoPlayers.AddWithoutUndo(player);
    }
    ~PlayingProject() { project.reset(); }

    // Goes through the player's video, so it may be called only while the player is in the project
    // and published.
    const Communication::Base::MediaConduit& Conduit() const { return *player->GetVideo()->GetConduit(); }

    std::unique_ptr<Project> project;
    // This pointer and the next are borrowed from the project's lists and are not to be deleted
    // here.
    Universe* universe = nullptr;
    VideoPlayer* player = nullptr;
};

TEST(VideoPlayer, APlayerPublishesItsStreamAndPlaysTheSelectedEntry)
{
    // Declared before the project and its media server, so it is destroyed after them. The server
    // holds a pointer to it from the connection on and calls it when the stream ends.
    RecordingConsumer consumer;
    PlayingProject show;
    ASSERT_NE(show.player->GetVideo(), nullptr);
    EXPECT_EQ(show.player->GetVideo()->GetPath().ToUtf8String(), "VideoPlayers/Stage");
    Core::Types::Uuid connected;
    String display;
    // The nil identifier leaves the path to find the stream by. The last two arguments are filled
    // in by the call; the identifier that comes back is the player's.
    Core::Types::Ref<Communication::Base::MediaConduit> conduit = show.communication->ConnectMediaStream(
        Core::Types::Uuid::Nil(), String(u"VideoPlayers/Stage"), &consumer, connected, display);
    ASSERT_TRUE(conduit) << "a consumer bound to the player's path finds it";
    EXPECT_TRUE(connected == show.player->GetIdentifier());

    show.player->SelectPlaylistEntry(0);
    // Selecting does not deliver a frame by itself; the manager has to run until the clip has been
    // opened and decoded, so the test pumps until the colour appears.
    ASSERT_TRUE(show.PumpUntil([&] { return FrameColour(*conduit) == Red; }));
    EXPECT_EQ(conduit->GetVideoFrame()->GetWidth(), VideoPlayer::FrameWidth);
    EXPECT_TRUE(show.player->HasCurrentMedia());
    // The reference keeps this image alive, so the comparison below cannot be fooled by a new
    // image at the same address.
    Core::Types::Ref<Core::Imaging::Image> frame = conduit->GetVideoFrame();
    show.player->SelectPlaylistEntry(0);
    show.Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(conduit->GetVideoFrame() == frame) << "selecting the current entry starts nothing anew";

    show.player->SelectPlaylistEntry(1);
    ASSERT_TRUE(show.PumpUntil([&] { return FrameColour(*conduit) == Blue; }));
    EXPECT_EQ(show.player->GetCurrentEntry(), 1);

    // A new name renames the stream; a new file name reaches it too.
    {
        // The edits made with true stand inside a change scope. The braces end it before the
        // checks, so these see the finished change.
        Document::ChangeScope change(show.project.get());
        show.player->Name.Set(String(u"Backdrop"), true);
    }
    EXPECT_EQ(show.player->GetVideo()->GetPath().ToUtf8String(), "VideoPlayers/Backdrop");
    {
        Document::ChangeScope change(show.project.get());
        // Entry 1 is the one playing, so the new file has to be opened in the middle of play. The
        // conduit is still the one connected at the start: neither the rename nor the new file
        // replaced it.
        show.player->Playlist[1]->FileName.Set(String::FromUtf8(show.WriteClip("green.nut", Green, 50)), true);
    }
    EXPECT_TRUE(show.PumpUntil([&] { return FrameColour(*conduit) == Green; }));

    // Leaving the project ends the stream and tells its consumers.
    {
        Document::ChangeScope change(show.project.get());
        show.project->VideoPlayers.RemoveAt(0);
    }
    // Told exactly once. The consumer does not disconnect itself; the removal of the player ends
    // the connection.
    EXPECT_EQ(consumer.removed, 1);
    EXPECT_EQ(show.manager.GetVideoCount(), 0u);
}

TEST(VideoPlayer, ANewDmxLevelSelectsTheEntryBelowIt)
{
    PlayingProject show;
    struct Step
    {
        std::uint8_t level;
        std::int32_t current;
    };
    // Level n > 0 plays entry n - 1; 0 keeps what plays; a level outside the playlist plays nothing.
    const Step steps[] = {{0, VideoPlayer::NoEntry}, {2, 1}, {1, 0}, {0, 0}, {9, 8}, {2, 1}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(int(step.level));
        const std::uint8_t level = step.level;
        // The arguments are the first channel, the number of levels and a pointer to them. The
        // selection is made within the call, so it is checked without pumping.
        show.universe->SetLiveLevels(9, 1, &level);
        EXPECT_EQ(show.player->GetCurrentEntry(), step.current);
    }
    // The last step left level 2, entry 1, so the blue clip must play, also after the selection
    // that was outside the playlist.
    EXPECT_TRUE(show.PumpUntil([&] { return FrameColour(show.Conduit()) == Blue; }));

    // Only a change of the level selects: the entry picked by another way stays while the level does.
    show.player->SelectPlaylistEntry(0);
    // The channel still holds 2 from the last step, so sending 2 again is no change. Were every
    // arriving level acted on, the entry picked by call would jump back to 1 at once.
    const std::uint8_t same = 2;
    show.universe->SetLiveLevels(9, 1, &same);
    EXPECT_EQ(show.player->GetCurrentEntry(), 0);
    const std::uint8_t elsewhere = 3;
    show.universe->SetLiveLevels(10, 1, &elsewhere);
    EXPECT_EQ(show.player->GetCurrentEntry(), 0) << "another channel is not the player's";
}

// A player read with its project plays the files beside the project file, which the project knows only once it has
// been read: a clip stored under another machine's folder, and one named without a folder.
TEST(VideoPlayer, APlayerReadFromAFilePlaysTheClipsBesideIt)
{
    // The managers alone, without the player that PlayingProject makes, since the player here has
    // to come from the file. Declared before the project, they outlive it.
    VideoFixture fixture;
    std::filesystem::create_directories(std::filesystem::path(fixture.folder / "show"));
    ASSERT_TRUE(TestSupport::WriteColourClip(fixture.folder / "show/red.nut", Red, 50));
    ASSERT_TRUE(TestSupport::WriteColourClip(fixture.folder / "show/blue.nut", Blue, 50));
    TestFiles::ProjectFileRecord record = TreeProject();
    TestFiles::VideoPlayerRecord stage;
    stage.identifier = PlayerId;
    stage.name = "Stage";
    // Neither name exists as stored. "C:\\Shows\\red.nut" has to be reduced to its last part and
    // found in "show"; "blue.nut" needs the project's folder put before it.
    stage.entries = {{"33333333-4444-4555-8666-777777777777", "C:\\Shows\\red.nut", true},
                     {"00000000-0000-0000-0000-000000000000", "blue.nut", true}};
    record.videoPlayers = {stage};
    const std::string path = fixture.folder / "show/show.k4p";
    ASSERT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ProjectDeserializationContext context;
    // With both managers in the context, the player is published during the read, before the test
    // selects anything.
    context.SetCommunicationManager(fixture.communication.get());
    context.SetRealTimeManager(&fixture.manager);
    std::int32_t error = 0;
    std::unique_ptr<Project> project = Project::ReadFile(context, String::FromUtf8(path), &error);
    ASSERT_TRUE(project) << error;
    ASSERT_EQ(project->VideoPlayers.GetCount(), 1u);
    VideoPlayer* player = project->VideoPlayers[0];
    ASSERT_NE(player->GetVideo(), nullptr);
    // One conduit serves both entries, so the reference is taken once, outside the loop. It is
    // valid as long as the player stays published.
    const Communication::Base::MediaConduit& conduit = *player->GetVideo()->GetConduit();
    for (const auto& [entry, colour] : {std::pair{0, Red}, std::pair{1, Blue}})
    {
        SCOPED_TRACE(entry);
        // Selected after the read, when the project knows its file. A search made earlier and kept
        // would have missed the folder, and the colour would never appear.
        player->SelectPlaylistEntry(entry);
        EXPECT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == colour; }));
    }
}

TEST(VideoPlayer, TheStartPlaysTheFirstEntryOfPlayersWithNothingCurrent)
{
    PlayingProject show;
    auto* empty = new VideoPlayer(show.project.get());
    show.project->VideoPlayers.AddWithoutUndo(empty);
    auto* chosen = new VideoPlayer(show.project.get());
    // Three entries without file names: which entry is current does not depend on a clip that can
    // be opened.
    for (int i = 0; i < 3; ++i)
        chosen->Playlist.AddWithoutUndo(new VideoPlayer::PlaylistEntry(show.project.get()));
    show.project->VideoPlayers.AddWithoutUndo(chosen);
    // Entry 2 is chosen before the start, so a start that ignored the current entry would show as
    // 0.
    chosen->SelectPlaylistEntry(2);

    // One call deals with the three kinds of player at once: one with nothing current, one with
    // nothing to play and one already playing.
    VideoPlayer::StartPlaylists(*show.project);
    EXPECT_EQ(show.player->GetCurrentEntry(), 0);
    EXPECT_EQ(empty->GetCurrentEntry(), VideoPlayer::NoEntry) << "an empty playlist has nothing to start";
    EXPECT_EQ(chosen->GetCurrentEntry(), 2) << "a player with current media goes on";
    // Being current is not all: the start also has the clip played, here the red one of entry 0.
    EXPECT_TRUE(show.PumpUntil([&] { return FrameColour(show.Conduit()) == Red; }));
}

} // namespace
