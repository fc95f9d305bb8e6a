#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Types/Collections/PtrList.h"

#include <atomic>
#include <cstdint>

namespace UI::Support
{

// A listener of the project coordinator: the views and panes that show one project hear of project-wide events
// through it. An implementer answers what it needs; the others do nothing.
class ProjectCoordinatorHandler
{
public:
    virtual ~ProjectCoordinatorHandler() = default;
    // A navigation or zoom gesture in a view ended (on the "Simulator views" thread).
    virtual void HandleNavigationEnded() {}
    // Snapshot playback started or stopped (on the thread that did it).
    virtual void HandleSnapshotPlaybackChanged(bool playing) { static_cast<void>(playing); }
    // A table pane should store its view state now (on the main thread).
    virtual void SaveTableViewState() {}
};

// The meeting point through which the windows that show one project tell each other of project-wide events. The
// main window holds one and hands its address to what it creates; those add themselves when their windows are made
// and remove themselves when they go.
//
// Threads: handlers come and go on their own windows' threads while other threads tell them, so the list has a
// lock. Telling holds it for the whole walk over a copy of the list: a handler may remove itself (or another) while
// it is told, and one removed meanwhile is not told any more; a removal on another thread waits until the walk is
// over, so no handler is told after its removal returned. Handlers therefore only note or post what they hear
// (to their own window's thread); they must not wait there for another thread.
class ProjectCoordinator
{
public:
    ProjectCoordinator() = default;
    ProjectCoordinator(const ProjectCoordinator&) = delete;
    ProjectCoordinator& operator=(const ProjectCoordinator&) = delete;

    // Appends the handler (null is ignored; one added twice is told twice).
    void AddHandler(ProjectCoordinatorHandler* handler);
    // Removes the first entry of the handler; nothing when it is not there.
    void RemoveHandler(ProjectCoordinatorHandler* handler);
    std::uint32_t GetHandlerCount() const;

    // Ends the preview of a navigation (PreviewActive goes off), then tells every handler in list order.
    void NotifyNavigationEnded();
    void NotifySnapshotPlaybackChanged(bool playing);
    void NotifySaveTableViewState();

    // Set while a view runs a navigation or zoom gesture; views hold back some reactions to changes meanwhile.
    std::atomic<bool> PreviewActive{false};

private:
    template <typename Call> void Tell(const Call& call);

    mutable Core::Concurrency::CriticalSection lock;
    Core::Types::Collections::PtrList<ProjectCoordinatorHandler> handlers; // not owned
};

} // namespace UI::Support
