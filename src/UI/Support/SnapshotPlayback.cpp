/*
 * Steps a project through the timed frames of one snapshot. SetSnapshot, which Play and Stop go
 * through, swaps the current snapshot and rewinds the frame index to -1; the next tick sees that
 * value, applies frame 0 and notes the start time, and later ticks apply frames whose offsets have
 * passed. The snapshot, index and start time are shared between callers and the ticking thread and
 * change only under the playback lock, taken after the document's read lock. Two atomic flags let
 * a tick skip idle work and give way to a switch.
 */
#include "UI/Support/SnapshotPlayback.h"

#include "Core/Thread.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Platform/System/Time.h"
#include "UI/Support/HandlerWalk.h"
#include "UI/Support/ProjectCoordinator.h"

#include <vector>

namespace UI::Support
{

using Model::Operations::PlaySnapshotOperation;
using Model::Operations::PlaySnapshotOperationContext;

namespace
{

// The played snapshot's own notification: attached or detached.
constexpr std::uint32_t AttachmentCodes[] = {1};

} // namespace

// Drives PlaybackTick at TickRate, 25 times a second or about every 40 ms, so a frame is applied
// at the first tick after its offset and not at the exact millisecond. It refers to the playback
// without owning it, so it must be stopped before the playback goes.
class SnapshotPlayback::ExecutionThread : public Core::Thread
{
public:
    explicit ExecutionThread(SnapshotPlayback& playback)
        : Core::Thread(Core::Types::String(u"Snapshot Execution")), playback(playback)
    {
    }

    void Stop() override
    {
        // The flag goes up before the base class stops the thread, so a loop that comes round
        // meanwhile sees it and starts no further tick.
        stopping.store(true, std::memory_order_release);
        Core::Thread::Stop();
    }

    unsigned Run() override
    {
        Core::Thread::RunAtFixedRate(TickRate, [this] {
            if (stopping.load(std::memory_order_acquire))
                return false;
            playback.PlaybackTick();
            return true;
        });
        return 0;
    }

private:
    SnapshotPlayback& playback;
    std::atomic<bool> stopping{false};
};

// An empty clock is replaced by the system one here, so ApplyDueFrames can call it without a
// check. The trigger reports back to this object but watches nothing until SetSnapshot attaches it
// to a snapshot.
SnapshotPlayback::SnapshotPlayback(Model::Base::Project* project, ProjectCoordinator* coordinator, Clock clock)
    : project(project), coordinator(coordinator),
      clock(clock ? std::move(clock) : Clock([] { return Platform::System::GetMilliseconds(); })),
      context(new PlaySnapshotOperationContext),
      trigger(new Model::Base::DocumentNodePropertiesTrigger(this, std::span<const std::uint32_t>(AttachmentCodes)))
{
}

Core::Types::Ref<SnapshotPlayback> SnapshotPlayback::Create(Model::Base::Project* project,
                                                            ProjectCoordinator* coordinator, Clock clock,
                                                            bool startThread)
{
    if (!project)
        return nullptr;
    Core::Types::Ref<SnapshotPlayback> playback(new SnapshotPlayback(project, coordinator, std::move(clock)));
    if (startThread)
    {
        playback->thread = std::make_unique<ExecutionThread>(*playback);
        if (!playback->thread->Start())
        {
            playback->thread.reset();
            return nullptr;
        }
    }
    return playback;
}

SnapshotPlayback::~SnapshotPlayback()
{
    SetSnapshot(nullptr);
    if (coordinator)
        coordinator->NotifySnapshotPlaybackChanged(false);
    // The thread is stopped while the members its ticks use (locks, context, clock) still exist.
    if (thread)
        thread->Stop();
    std::lock_guard<std::mutex> guard(handlerLock);
    handlers.RemoveAll();
}

void SnapshotPlayback::Play(Model::Base::Snapshot* snapshot)
{
    SetSnapshot(snapshot);
    if (coordinator)
        coordinator->NotifySnapshotPlaybackChanged(true);
}

void SnapshotPlayback::Stop()
{
    SetSnapshot(nullptr);
    if (coordinator)
        coordinator->NotifySnapshotPlaybackChanged(false);
}

void SnapshotPlayback::SetSnapshot(Model::Base::Snapshot* snapshot)
{
    // Raised before waiting for the locks: a tick in ApplyDueFrames may hold them, and it reads
    // this flag between frames to let go early.
    switching.store(true, std::memory_order_release);
    Model::Base::Snapshot* old = nullptr;
    {
        Model::Base::Document::ReadScope read(project->GetDocument());
        std::lock_guard<std::mutex> guard(lock);
        // Remembered for the comparison after the locks are released. Setting the snapshot that is
        // already playing still resets it and starts it again from frame 0, but the handlers are
        // not told.
        old = current;
        if (current)
        {
            trigger->Detach(current);
            // An index of -1 means no frame of this snapshot was applied, so there is nothing to
            // take back from the project.
            if (frameIndex != -1)
                PlaySnapshotOperation::ExecuteWithoutFrame(*project);
        }
        current = snapshot;
        frameIndex = -1;
        if (current)
            trigger->Attach(current);
        playing.store(current != nullptr, std::memory_order_release);
    }
    switching.store(false, std::memory_order_release);
    if (snapshot != old)
        TellHandlers();
}

Model::Base::Snapshot* SnapshotPlayback::GetCurrentSnapshot() const
{
    std::lock_guard<std::mutex> guard(lock);
    return current;
}

std::int32_t SnapshotPlayback::GetFrameIndex() const
{
    std::lock_guard<std::mutex> guard(lock);
    return frameIndex;
}

void SnapshotPlayback::AddHandler(SnapshotPlaybackHandler* handler)
{
    if (!handler)
        return;
    std::lock_guard<std::mutex> guard(handlerLock);
    handlers.Append(handler);
}

void SnapshotPlayback::RemoveHandler(SnapshotPlaybackHandler* handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    handlers.Remove(handler);
}

void SnapshotPlayback::TellHandlers()
{
    std::lock_guard<std::mutex> guard(handlerLock);
    UI::Support::TellHandlers(handlers, [this](SnapshotPlaybackHandler& handler) { handler.HandlePlaybackChanged(*this); });
}

void SnapshotPlayback::HandleTrigger(const Model::Base::DocumentTrigger* fired, bool undoRedo)
{
    static_cast<void>(undoRedo);
    if (fired == trigger.Get())
        Stop();
}

// The flag is read without a lock and may be out of date by the time the locks are held, so
// ApplyDueFrames tests the current snapshot again.
void SnapshotPlayback::PlaybackTick()
{
    if (!playing.load(std::memory_order_acquire))
        return;
    PlaySnapshotOperation::CameraMoves moves;
    {
        Model::Base::Document::ReadScope read(project->GetDocument());
        std::lock_guard<std::mutex> guard(lock);
        ApplyDueFrames(moves);
    }
    PlaySnapshotOperation::MoveCameras(*project, moves);
}

void SnapshotPlayback::ApplyDueFrames(PlaySnapshotOperation::CameraMoves& moves)
{
    if (!current)
        return;
    const auto& frames = current->GetFrames();
    const auto frameAt = [&frames](std::uint32_t index) { return index < frames.Count() ? frames.Get(index) : nullptr; };
    // Read once, so that the frames of one tick are all measured against the same moment.
    const std::uint32_t now = clock();
    if (frameIndex == -1)
    {
        // Frame 0 opens every pass whatever its offset; later frames wait for the next tick.
        frameIndex = 0;
        startTime = now;
        PlaySnapshotOperation::Execute(*project, frameAt(0), context.Get(), &moves);
        return;
    }
    const std::uint32_t duration = current->GetDuration();
    // The subtraction is unsigned: a start of 4294967290 and a now of 10 give 16 ms elapsed. With
    // a duration of 1000 and a start of 5000, a tick at 6030 opens a new pass with its start at
    // 6000, so the loop below goes on with 30 ms elapsed, not 0.
    if (duration != 0 && now - startTime > duration)
    {
        frameIndex = 0;
        startTime += duration;
        PlaySnapshotOperation::Execute(*project, frameAt(0), context.Get(), &moves);
    }
    while (!switching.load(std::memory_order_acquire))
    {
        const std::uint32_t next = static_cast<std::uint32_t>(frameIndex) + 1;
        if (next >= frames.Count())
            break;
        const Model::Base::Snapshot::Frame* frame = frames.Get(next);
        // Frames wait for those before them in the list: with offsets 0, 100 and 80, nothing new
        // happens at 90 ms, and at 100 ms the second and third are both applied, in that order. A
        // null entry has no offset to wait for and does not hold up the rest.
        if (frame && frame->TimeOffset > now - startTime)
            break;
        PlaySnapshotOperation::Execute(*project, frame, context.Get(), &moves);
        // Updated after each frame, so the index is right even when a switch ends the loop early.
        frameIndex = static_cast<std::int32_t>(next);
    }
}

} // namespace UI::Support
