// Snapshot playback: which frame plays when (a clock of the test's own), passes that restart at the duration and
// keep their cadence, a clock that wraps, switching and stopping with the project reset only after a pass began,
// the handlers told, the played snapshot removed from the project, and the playback thread beside a change that
// detaches the snapshot while frames move a DMX-patched camera.

#include "UI/Support/SnapshotPlayback.h"

#include "Model/Base/FixtureTesting.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Model/RealTime/Manager.h"
#include "Support/WaitFor.h"
#include "UI/Support/ProjectCoordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace FixtureTesting;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;
using UI::Support::SnapshotPlayback;

namespace
{

struct CoordinatorRecorder : UI::Support::ProjectCoordinatorHandler
{
    void HandleSnapshotPlaybackChanged(bool playing) override { told.push_back(playing); }
    std::vector<bool> told;
};

struct PlaybackRecorder : UI::Support::SnapshotPlaybackHandler
{
    void HandlePlaybackChanged(SnapshotPlayback& playback) override { seen.push_back(playback.GetCurrentSnapshot()); }
    std::vector<Snapshot*> seen;
};

class Playback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(project, nullptr);
        universe = AddUniverse(*project);
        fixture = new TestFixture(project.get());
        fixture->SetIdentifier(Uuid::Create());
        auto* mode = Mode({Channel8({})}, u"Mode", modeId);
        AddController(*fixture, {mode}, 0, universe, 0);
        project->Objects.AddWithoutUndo(fixture);
        coordinator.AddHandler(&coordinatorRecorder);
        playback = SnapshotPlayback::Create(project.get(), &coordinator, [this] { return now; }, false);
        ASSERT_TRUE(playback);
        playback->AddHandler(&playbackRecorder);
    }
    void TearDown() override
    {
        if (playback)
            playback->RemoveHandler(&playbackRecorder);
        playback = nullptr;
        coordinator.RemoveHandler(&coordinatorRecorder);
    }

    // A snapshot in the project whose frame i sets channel 1 to levels[i] at offsets[i].
    Snapshot* AddSnapshot(std::initializer_list<std::uint32_t> offsets, std::initializer_list<std::uint8_t> levels,
                          std::uint32_t duration, const char16_t* name = u"S")
    {
        Snapshot* snapshot = Snapshot::Create(project.get());
        *snapshot->Name.GetValuePointer() = String(name);
        auto level = levels.begin();
        for (std::uint32_t offset : offsets)
        {
            auto* frame = new Snapshot::Frame;
            frame->TimeOffset = offset;
            auto* record = new Snapshot::DmxLevelsRecord(fixture->GetIdentifier(), modeId);
            EXPECT_TRUE(record->Levels.Add(*level++));
            EXPECT_TRUE(frame->AddDmxLevelsRecord(record));
            EXPECT_TRUE(snapshot->AddFrame(frame));
        }
        snapshot->SetDuration(duration);
        project->Snapshots.AddWithoutUndo(snapshot);
        return snapshot;
    }
    int Level() const { return universe->GetOutputLevel(0); }
    // Ticks at the time and answers the level shown after it.
    int TickAt(std::uint32_t time)
    {
        now = time;
        playback->PlaybackTick();
        return Level();
    }

    const Uuid modeId = Uuid::Create();
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    Universe* universe = nullptr;
    TestFixture* fixture = nullptr;
    UI::Support::ProjectCoordinator coordinator;
    CoordinatorRecorder coordinatorRecorder;
    PlaybackRecorder playbackRecorder;
    std::uint32_t now = 0;
    Ref<SnapshotPlayback> playback;
};

} // namespace

TEST_F(Playback, FramesPlayWhenDueAndPassesRestartAfterTheDuration)
{
    const struct
    {
        const char* name;
        std::uint32_t start;
    } starts[] = {{"plain", 1000}, {"across the clock's wrap", 0xFFFFFC00u}};
    for (const auto& s : starts)
    {
        SCOPED_TRACE(s.name);
        Snapshot* snapshot = AddSnapshot({0, 500, 1000}, {10, 20, 30}, 2000);
        playback->Play(snapshot);
        const struct
        {
            std::uint32_t at;
            int level;
            std::int32_t index;
        } ticks[] = {
            {0, 10, 0},     // frame 0 opens the pass at once
            {499, 10, 0},   {500, 20, 1},  {999, 20, 1}, {1000, 30, 2},
            {2000, 30, 2},  // exactly the duration: no new pass yet
            {2001, 10, 0},  // the new pass starts at the old start plus the duration
            {2499, 10, 0},  {2500, 20, 1},
            {4100, 10, 0},  // 2100 into the second pass: the third begins; its frames wait for their time
            {4500, 20, 1},
        };
        for (const auto& t : ticks)
        {
            SCOPED_TRACE(t.at);
            EXPECT_EQ(TickAt(s.start + t.at), t.level);
            EXPECT_EQ(playback->GetFrameIndex(), t.index);
        }
        playback->Stop();
        project->Snapshots.DeleteAt(0);
    }
}

TEST_F(Playback, FramesDueTogetherAllPlayInListOrderAndADurationOfZeroPlaysOnce)
{
    // The third frame's offset is below the second's: it plays right after it.
    Snapshot* snapshot = AddSnapshot({0, 300, 100, 900}, {10, 20, 30, 40}, 0);
    playback->Play(snapshot);
    EXPECT_EQ(TickAt(50), 10);
    // 800 ms in: frames 1 and 2 are due, frame 3 is not.
    EXPECT_EQ(TickAt(850), 30);
    EXPECT_EQ(playback->GetFrameIndex(), 2);
    EXPECT_EQ(TickAt(950), 40);
    EXPECT_EQ(TickAt(100000), 40);
    EXPECT_EQ(playback->GetFrameIndex(), 3);
}

TEST_F(Playback, SwitchingResetsOnlyAPassThatStartedAndTellsWhoListens)
{
    Snapshot* first = AddSnapshot({0}, {10}, 0, u"A");
    Snapshot* second = AddSnapshot({0}, {50}, 0, u"B");
    const std::uint8_t live = 7;
    universe->SetLiveLevels(0, 1, &live);

    playback->Play(first);
    EXPECT_EQ(TickAt(10), 10);
    // The switch takes the override back at once; the new frame 0 comes with the next tick.
    playback->Play(second);
    EXPECT_EQ(Level(), 7);
    EXPECT_EQ(playback->GetFrameIndex(), -1);
    EXPECT_EQ(TickAt(20), 50);

    // Play of the current snapshot resets and restarts; the coordinator hears it, the playback handlers do not.
    playback->Play(second);
    EXPECT_EQ(Level(), 7);
    EXPECT_EQ(TickAt(30), 50);

    // Stop before the first tick of a pass leaves the project alone: nothing of that pass was applied.
    playback->Play(first);
    const std::uint8_t mark = 99;
    universe->SetOverrideLevels(0, 1, &mark);
    playback->Stop();
    EXPECT_EQ(Level(), 99);
    EXPECT_EQ(playback->GetCurrentSnapshot(), nullptr);

    EXPECT_EQ(coordinatorRecorder.told, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(playbackRecorder.seen, (std::vector<Snapshot*>{first, second, first, nullptr}));
}

TEST_F(Playback, ASnapshotWithoutFramesAppliesTheRunWithoutAFrame)
{
    Snapshot* empty = AddSnapshot({}, {}, 0);
    const std::uint8_t mark = 99;
    universe->SetOverrideLevels(0, 1, &mark);
    playback->Play(empty);
    EXPECT_EQ(TickAt(5), 0);
    EXPECT_EQ(playback->GetFrameIndex(), 0);
}

TEST_F(Playback, RemovingThePlayedSnapshotStopsPlayback)
{
    Snapshot* snapshot = AddSnapshot({0}, {10}, 0);
    playback->Play(snapshot);
    EXPECT_EQ(TickAt(5), 10);
    {
        Model::Base::Document::ChangeScope change(project->GetDocument());
        project->Snapshots.RemoveAt(0);
    }
    EXPECT_EQ(playback->GetCurrentSnapshot(), nullptr);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(coordinatorRecorder.told.back(), false);
    // Later ticks do nothing.
    EXPECT_EQ(TickAt(500), 0);
}

TEST(SnapshotPlaybackThreads, AChangeThatDetachesThePlayedSnapshotNeverWaitsForTheTick)
{
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    ASSERT_NE(project, nullptr);
    Universe* universe = AddUniverse(*project);
    Camera* camera = Camera::Create(project.get());
    camera->SetIdentifier(Uuid::Create());
    camera->SetPatch(universe, 0, false);
    project->Objects.AddWithoutUndo(camera);

    UI::Support::ProjectCoordinator coordinator;
    Ref<SnapshotPlayback> playback = SnapshotPlayback::Create(project.get(), &coordinator);
    ASSERT_TRUE(playback);

    // Each round plays a snapshot whose frames move the camera on every tick, waits until a frame moved it, then
    // removes the snapshot inside a change of this thread while the player keeps ticking.
    auto rounds = std::async(std::launch::async, [&] {
        for (int round = 0; round < 20; ++round)
        {
            Snapshot* snapshot = Snapshot::Create(project.get());
            for (std::uint32_t i = 0; i < 4; ++i)
            {
                auto* frame = new Snapshot::Frame;
                frame->TimeOffset = i;
                Core::Types::Composite::Matrix4f moved = Core::Types::Composite::Matrix4f::Identity;
                moved.m[12] = float(round * 10 + i + 1);
                frame->AddCameraRecord(new Snapshot::CameraRecord(camera->GetIdentifier(), moved));
                snapshot->AddFrame(frame);
            }
            snapshot->SetDuration(1);
            {
                Model::Base::Document::ChangeScope change(project->GetDocument());
                project->Snapshots.AddWithoutUndo(snapshot);
            }
            playback->Play(snapshot);
            const float floor = float(round * 10);
            if (!TestSupport::WaitFor([&] {
                    Model::Base::Document::ReadScope read(project->GetDocument());
                    return camera->Transformation.Get().m[12] > floor;
                }))
                return false;
            {
                Model::Base::Document::ChangeScope change(project->GetDocument());
                project->Snapshots.DeleteAt(0);
            }
            if (playback->GetCurrentSnapshot() != nullptr)
                return false;
        }
        return true;
    });
    if (rounds.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the change and the playback's tick wait for each other";
        std::_Exit(1);
    }
    EXPECT_TRUE(rounds.get());
    playback = nullptr;
}
