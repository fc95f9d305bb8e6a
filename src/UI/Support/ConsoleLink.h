#pragma once

#include "Communication/Base/Manager.h"
#include "Core/Concurrency/CriticalSection.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"
#include "UI/Support/ProjectCoordinator.h"

namespace Communication::Base
{
class UserSession;
}
namespace Model::Base
{
class Project;
class UniverseFeedbackBuffer;
} // namespace Model::Base

namespace UI::Support
{

// A listener of the console link.
class ConsoleLinkHandler
{
public:
    virtual ~ConsoleLinkHandler() = default;
    // The linked console session changed (linked, replaced or gone); called under the link's lock, on the thread
    // that changed it: note or post, never wait for another thread.
    virtual void HandleSessionChanged() = 0;
};

// The link between the project and the console session it is in step with. It holds the linked session (one of the
// communication manager's user sessions, or none), hands level feedback of the in-view control pane to it and tells
// its handlers when the session changes. A session is linked by whoever runs the session (a provider, or a test);
// the link lets it go by itself once the manager no longer lists it.
//
// Locks, in this order: the project's read lock, the link's lock, the manager's lock. SendFeedback reads the
// project before it takes the link's lock, and a caller that holds the link's lock (to read the session) must
// already hold any read lock it wants. Handlers are added, removed and told under the link's lock.
//
// The link is made for a project that outlives it; releasing the last reference takes it out of the manager's and
// the coordinator's handler lists.
class ConsoleLink : public Core::ReferenceCounted,
                    public Communication::Base::Manager::Handler,
                    public ProjectCoordinatorHandler
{
public:
    // What the link knows of its session, read in one hold of its lock.
    struct Session
    {
        Core::Types::Uuid identifier; // nil: no console is linked
        bool wantsChannelLevels = false;
    };

    // A link for the project that registers with the manager and adds itself to the coordinator's handlers (each
    // when given). Null when memory runs out.
    static Core::Types::Ref<ConsoleLink> Create(Communication::Base::Manager* manager, Model::Base::Project* project,
                                                ProjectCoordinator* coordinator);
    ~ConsoleLink() override;
    ConsoleLink(const ConsoleLink&) = delete;
    ConsoleLink& operator=(const ConsoleLink&) = delete;

    // Links the session (null: unlinks). A session the manager does not list is refused (false, nothing
    // changes). The handlers are told once when the linked session is another than before.
    //
    // The link calls the session it holds, so a session stays alive while it is linked: whoever removes it from
    // the manager unlinks it (UnlinkSession) before deleting it, or waits for the manager's handlers to have heard
    // of the removal.
    bool LinkSession(Communication::Base::UserSession* session);
    // Unlinks the session when it is the linked one.
    void UnlinkSession(const Communication::Base::UserSession* session);
    // The linked session's identifier (nil for none) and whether it takes channel levels, under the lock.
    Session GetSession() const;

    // For each project universe that is a key of the buffer's level entries (in the order they first occur), hands
    // its (channel, level) pairs with the identifier of the external universe it follows to the linked session,
    // then releases the buffer. Keys that are no universe of the project are dropped; without a linked session
    // nothing is sent.
    void SendFeedback(Core::Types::Ref<Model::Base::UniverseFeedbackBuffer> buffer);

    // Handlers, not owned (null and one already listed are ignored).
    void AddHandler(ConsoleLinkHandler* handler);
    void RemoveHandler(ConsoleLinkHandler* handler);

    // The link's lock, for a caller that reads the session and acts on it in one hold.
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // The manager's user sessions changed (on its thread): a linked session that it no longer lists is unlinked.
    void HandleUserSessionsChanged() override;
    // A navigation in a view ended. No console protocol follows the camera yet, so nothing is sent.
    void HandleNavigationEnded() override;

private:
    ConsoleLink(Communication::Base::Manager* manager, Model::Base::Project* project, ProjectCoordinator* coordinator);
    // Under the lock.
    bool IsListedLocked(const Communication::Base::UserSession* session) const;
    void SetSessionLocked(Communication::Base::UserSession* session);

    Communication::Base::Manager* const manager;
    Model::Base::Project* const project;
    ProjectCoordinator* const coordinator;

    mutable Core::Concurrency::CriticalSection lock;
    Communication::Base::UserSession* session = nullptr;
    Core::Types::Collections::PtrList<ConsoleLinkHandler> handlers;
};

} // namespace UI::Support
