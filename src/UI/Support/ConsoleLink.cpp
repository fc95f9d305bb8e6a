/*
 * Holds at most one console session for a project and passes level feedback on to it. LinkSession,
 * UnlinkSession and the manager's change notice all end in SetSessionLocked, which stores the
 * session and tells the handlers. Functions ending in Locked expect the caller to hold the link's
 * lock already. SendFeedback also reads the project: it copies what it needs into groups first,
 * and sends them only after the project has been let go.
 */
#include "UI/Support/ConsoleLink.h"

#include "Communication/Base/UserSession.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "UI/Support/HandlerWalk.h"

#include <new>
#include <vector>

namespace UI::Support
{

using Communication::Base::UserSession;
using Core::Concurrency::ScopedCriticalSection;

Core::Types::Ref<ConsoleLink> ConsoleLink::Create(Communication::Base::Manager* manager, Model::Base::Project* project,
                                                  ProjectCoordinator* coordinator)
{
    Core::Types::Ref<ConsoleLink> link(new (std::nothrow) ConsoleLink(manager, project, coordinator));
    if (!link)
        return link;
    // Registration waits until the constructor has finished and a reference is held, so a notice
    // can reach only a complete link.
    if (manager != nullptr)
        manager->AddHandler(link.Get());
    if (coordinator != nullptr)
        coordinator->AddHandler(link.Get());
    return link;
}

ConsoleLink::ConsoleLink(Communication::Base::Manager* manager, Model::Base::Project* project,
                         ProjectCoordinator* coordinator)
    : manager(manager), project(project), coordinator(coordinator)
{
}

ConsoleLink::~ConsoleLink()
{
    // A delivery in progress ends before the manager lets the handler go.
    if (manager != nullptr)
        manager->RemoveHandler(this);
    if (coordinator != nullptr)
        coordinator->RemoveHandler(this);
}

// Looks the candidate up by address without calling it, so a pointer to a session already gone can
// be tested. Without a manager nothing counts as listed, and LinkSession then refuses every
// session but null.
bool ConsoleLink::IsListedLocked(const UserSession* candidate) const
{
    if (manager == nullptr)
        return false;
    ScopedCriticalSection guard(manager->GetLock());
    return manager->GetUserSessions().FindNode(candidate) != nullptr;
}

void ConsoleLink::SetSessionLocked(UserSession* value)
{
    if (value == session)
        return;
    // Stored before the handlers are told, so what they hear of is already in place.
    session = value;
    TellHandlers(handlers, [](ConsoleLinkHandler& handler) { handler.HandleSessionChanged(); });
}

bool ConsoleLink::LinkSession(UserSession* value)
{
    // One hold covers both the check and the change: HandleUserSessionsChanged takes the same
    // lock, so it cannot run between them and miss the new session.
    ScopedCriticalSection guard(lock);
    if (value != nullptr && !IsListedLocked(value))
        return false;
    SetSessionLocked(value);
    return true;
}

void ConsoleLink::UnlinkSession(const UserSession* value)
{
    ScopedCriticalSection guard(lock);
    // A late call for a session that has since been replaced leaves its successor linked.
    if (value != nullptr && value == session)
        SetSessionLocked(nullptr);
}

ConsoleLink::Session ConsoleLink::GetSession() const
{
    ScopedCriticalSection guard(lock);
    Session result;
    if (session != nullptr)
    {
        result.identifier = session->GetIdentifier();
        result.wantsChannelLevels = session->WantsChannelLevels();
    }
    return result;
}

void ConsoleLink::HandleUserSessionsChanged()
{
    ScopedCriticalSection guard(lock);
    if (session != nullptr && !IsListedLocked(session))
        SetSessionLocked(nullptr);
}

void ConsoleLink::HandleNavigationEnded() {}

void ConsoleLink::AddHandler(ConsoleLinkHandler* handler)
{
    if (handler == nullptr)
        return;
    ScopedCriticalSection guard(lock);
    if (handlers.FindNode(handler) == nullptr)
        handlers.Append(handler);
}

void ConsoleLink::RemoveHandler(ConsoleLinkHandler* handler)
{
    ScopedCriticalSection guard(lock);
    handlers.Remove(handler);
}

void ConsoleLink::SendFeedback(Core::Types::Ref<Model::Base::UniverseFeedbackBuffer> buffer)
{
    if (!buffer || project == nullptr)
        return;

    // One group per project universe keyed in the buffer, in the order its key first occurs. Keys are compared with
    // the project's own universes and never followed as pointers.
    struct Group
    {
        std::uint64_t key = 0;
        Core::Types::Uuid external;
        Core::Types::Collections::ValBuffer<UserSession::ChannelLevel> levels;
    };
    // Declared outside the read scope because the groups outlive it. Entries keyed A, B, A give
    // two groups: A with two levels, then B with one.
    std::vector<Group> groups;
    {
        Model::Base::Document::ReadScope read(project);
        std::vector<std::pair<std::uint64_t, const Model::Base::Universe*>> universes;
        for (std::size_t i = 0; i < project->Universes.GetCount(); ++i)
            if (const Model::Base::Universe* universe = project->Universes[i])
                universes.emplace_back(reinterpret_cast<std::uint64_t>(universe), universe);
        for (const Model::Base::UniverseFeedbackBuffer::DmxLevel& entry : buffer->GetDmxLevels())
        {
            // Searched for anew with every entry, since push_back may move the groups and leave an
            // older pointer dangling.
            Group* group = nullptr;
            for (Group& existing : groups)
                if (existing.key == entry.key)
                    group = &existing;
            if (group == nullptr)
            {
                const Model::Base::Universe* universe = nullptr;
                for (const auto& [key, candidate] : universes)
                    if (key == entry.key)
                        universe = candidate;
                if (universe == nullptr)
                    continue;
                // The external identifier is copied here, so the universe is no longer needed once
                // the read scope closes.
                groups.push_back(Group{entry.key, universe->GetExternalUniverse(), {}});
                group = &groups.back();
            }
            group->levels.Add(UserSession::ChannelLevel{entry.channel, entry.level});
        }
    }

    // Taken after the read scope has ended and kept through the loop, so the session cannot be
    // unlinked between two sends.
    ScopedCriticalSection guard(lock);
    if (session == nullptr)
        return;
    for (const Group& group : groups)
        session->SendChannelLevels(group.external, group.levels);
}

} // namespace UI::Support
