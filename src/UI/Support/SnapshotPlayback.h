#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/DocumentTrigger.h"
#include "Model/Operations/PlaySnapshotOperation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Model::Base
{
class Project;
class Snapshot;
} // namespace Model::Base

namespace UI::Support
{

class ProjectCoordinator;
class SnapshotPlayback;

// A listener of the played snapshot: told after it changed, on the thread that changed it, outside every lock.
class SnapshotPlaybackHandler
{
public:
    virtual void HandlePlaybackChanged(SnapshotPlayback& playback) = 0;

protected:
    ~SnapshotPlaybackHandler() = default;
};

// Plays one snapshot of a project at a time: a thread of its own ("Snapshot Execution") ticks 25 times a second
// and applies each frame once its time offset has passed (PlaySnapshotOperation), frame 0 at the start of every
// pass; a snapshot with a duration starts a new pass after it (the passes keep their cadence: the new start is the
// old one plus the duration), one without plays once and stays on its last frame. A frame that falls due is never
// skipped, frames play strictly in list order, and switching or stopping takes the overrides back with the run
// without a frame, but only when a pass had started. Removing the played snapshot from the project stops playback.
//
// Threads and locks: Play, Stop and SetSnapshot run on the caller's thread (the main thread, or the thread whose
// change detaches the snapshot), the tick on the playback's thread. Both take the document's read lock before the
// playback's own lock, and walk the project under both; a DMX-patched camera moved by a frame is moved in a change
// of its own only after both are let go. So a change that detaches the snapshot (its trigger fires under the write
// lock and stops the playback there) never waits for a tick that waits for that change. A switch sets a flag before
// it waits for the lock, so a tick that is applying frames stops after the one it is on. Handlers and the
// coordinator are told outside the lock. Elapsed times are unsigned millisecond differences, safe across the
// clock's wrap.
class SnapshotPlayback : public Core::ReferenceCounted, public Model::Base::DocumentTriggerHandler
{
public:
    static constexpr unsigned TickRate = 25;
    // Milliseconds of a free-running clock; Platform::System::GetMilliseconds unless a test gives its own.
    using Clock = std::function<std::uint32_t()>;

    // With startThread false nothing ticks by itself: the caller calls PlaybackTick (tests with their own clock).
    // Null when the thread cannot be started.
    static Core::Types::Ref<SnapshotPlayback> Create(Model::Base::Project* project, ProjectCoordinator* coordinator,
                                                     Clock clock = {}, bool startThread = true);
    // Stops playing (telling the coordinator that playback stopped), then stops the thread.
    ~SnapshotPlayback() override;

    // Switches to the snapshot and tells the coordinator's handlers that playback runs.
    void Play(Model::Base::Snapshot* snapshot);
    // Switches to none and tells the coordinator's handlers that playback stopped.
    void Stop();
    // Switches the played snapshot (null: none), resetting the project when a pass of the old one had started;
    // the playback handlers are told when the snapshot differs from the old one.
    void SetSnapshot(Model::Base::Snapshot* snapshot);

    Model::Base::Snapshot* GetCurrentSnapshot() const;
    // The last frame applied in the current pass; -1 before the pass started.
    std::int32_t GetFrameIndex() const;

    // Handlers are not owned; one removed while handlers are told is not told any more.
    void AddHandler(SnapshotPlaybackHandler* handler);
    void RemoveHandler(SnapshotPlaybackHandler* handler);

    // The played snapshot was attached or detached: playback stops.
    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;

    // One step of the playback thread (or of a test that ticks by hand).
    void PlaybackTick();

private:
    class ExecutionThread;

    SnapshotPlayback(Model::Base::Project* project, ProjectCoordinator* coordinator, Clock clock);

    // Under the read lock and the playback lock: frames that are due, with camera moves left for the caller.
    void ApplyDueFrames(Model::Operations::PlaySnapshotOperation::CameraMoves& moves);
    void TellHandlers();

    Model::Base::Project* const project;
    ProjectCoordinator* const coordinator;
    const Clock clock;
    const Core::Types::Ref<Model::Operations::PlaySnapshotOperationContext> context;
    const Core::Types::Ref<Model::Base::DocumentTrigger> trigger;

    mutable std::mutex lock;
    Model::Base::Snapshot* current = nullptr;
    std::int32_t frameIndex = -1;
    std::uint32_t startTime = 0;
    // A mirror of current != null, read by the tick without any lock so that an idle playback costs no read lock.
    std::atomic<bool> playing{false};
    std::atomic<bool> switching{false};

    mutable std::mutex handlerLock;
    Core::Types::Collections::PtrList<SnapshotPlaybackHandler> handlers;

    std::unique_ptr<ExecutionThread> thread;
};

} // namespace UI::Support
