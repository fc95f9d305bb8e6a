/*
 * Relays project-wide events to a list of handlers: each Notify method wraps one handler call in a
 * lambda, and Tell runs it over the list under the lock.
 */
#include "UI/Support/ProjectCoordinator.h"

#include "UI/Support/HandlerWalk.h"

namespace UI::Support
{

void ProjectCoordinator::AddHandler(ProjectCoordinatorHandler* handler)
{
    if (handler == nullptr)
        return;
    Core::Concurrency::ScopedCriticalSection guard(lock);
    handlers.Append(handler);
}

void ProjectCoordinator::RemoveHandler(ProjectCoordinatorHandler* handler)
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    handlers.Remove(handler);
}

std::uint32_t ProjectCoordinator::GetHandlerCount() const
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    return handlers.Count();
}

template <typename Call> void ProjectCoordinator::Tell(const Call& call)
{
    // The lock must admit its own thread again, because a handler may call RemoveHandler during
    // the walk.
    Core::Concurrency::ScopedCriticalSection guard(lock);
    TellHandlers(handlers, call);
}

void ProjectCoordinator::NotifyNavigationEnded()
{
    // Goes off before the walk, so a handler that reads the flag while it is told finds the
    // preview over.
    PreviewActive = false;
    Tell([](ProjectCoordinatorHandler& handler) { handler.HandleNavigationEnded(); });
}

void ProjectCoordinator::NotifySnapshotPlaybackChanged(bool playing)
{
    Tell([playing](ProjectCoordinatorHandler& handler) { handler.HandleSnapshotPlaybackChanged(playing); });
}

void ProjectCoordinator::NotifySaveTableViewState()
{
    Tell([](ProjectCoordinatorHandler& handler) { handler.SaveTableViewState(); });
}

} // namespace UI::Support
