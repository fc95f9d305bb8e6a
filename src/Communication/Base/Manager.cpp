#include "Communication/Base/Manager.h"

#include "Communication/Base/MediaServer.h"
#include "Communication/Base/MediaStream.h"
#include "Communication/Base/MotionConstruct.h"
#include "Communication/Base/Provider.h"
#include "Communication/Base/Universe.h"
#include "Communication/Base/UserSession.h"
#include "Core/Log.h"
#include "Platform/Ftdi/Driver.h"
#include "Platform/Windowing/MessageWindow.h"

namespace Communication::Base
{

using Core::Concurrency::ScopedCriticalSection;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{
const char16_t* const CreateSource = u"Communication::Base::Manager::Create";

// Appends the item unless the list holds it; true when it was appended.
template <typename T> bool AppendOnce(Core::Types::Collections::PtrList<T>& list, T* item)
{
    if (item == nullptr || list.FindNode(item) != nullptr)
        return false;
    list.Append(item);
    return true;
}
} // namespace

Manager::Manager(ProviderKeyFunction createProviderKey) : createProviderKey(createProviderKey) {}

Manager* Manager::Create(ProviderKeyFunction createProviderKey, std::uint32_t providerMode, bool loadFtdiDriver)
{
    auto* manager = new Manager(createProviderKey);
    manager->eventManager = Core::EventManager::Create(String(u"Communication Manager"));
    if (manager->eventManager == nullptr)
    {
        delete manager;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(manager->pendingMutex);
        manager->accepting = true;
    }

    for (Provider::Factory factory : Provider::GetFactories(providerMode))
    {
        Provider* provider = factory(*manager);
        if (provider == nullptr)
            continue;
        // The list takes the provider: when it cannot add it, it has deleted it.
        if (!manager->providers.AddOwned(provider))
            continue;
        if (createProviderKey != nullptr)
            provider->ReadSettings(createProviderKey(provider->GetName()));
        const bool initialized = provider->Initialize();
        String message(initialized ? u"Successfully initialized '{0}' support" : u"Failed to initialize '{0}' support");
        message.Format(provider->GetName());
        Core::Log(initialized ? Core::LogInformation : Core::LogError, String(CreateSource), message);
    }
    if (loadFtdiDriver)
    {
        manager->ftdiDriver = Platform::Ftdi::Driver::Load();
        String message(manager->ftdiDriver ? u"Loaded the FTDI driver {0}"
                                           : u"The FTDI driver {0} is not installed: FTDI devices are not supported");
        message.Format(String::FromUtf8(Platform::Ftdi::Driver::LibraryName));
        Core::Log(Core::LogInformation, String(CreateSource), message);
    }
    return manager;
}

Manager::~Manager()
{
    // One provider after the other: its settings, its clean-up, its deletion.
    while (!providers.IsEmpty())
    {
        if (Provider* provider = providers[0])
        {
            if (createProviderKey != nullptr)
                provider->WriteSettings(createProviderKey(provider->GetName()));
            provider->Cleanup();
        }
        providers.RemoveAt(0);
    }

    {
        std::lock_guard<std::mutex> guard(pendingMutex);
        accepting = false;
        pending.clear();
    }
    // Stopping the event manager ends its thread; a dispatch still queued for it is dropped with its queue.
    delete eventManager;
    eventManager = nullptr;
}

bool Manager::AddHandler(Handler* handler)
{
    ScopedCriticalSection guard(handlerLock);
    return AppendOnce(handlers, handler);
}

void Manager::RemoveHandler(Handler* handler)
{
    ScopedCriticalSection guard(handlerLock);
    handlers.Remove(handler);
}

std::uint32_t Manager::GetUniverseCount() const
{
    ScopedCriticalSection guard(lock);
    return universes.Count();
}

Universe* Manager::FindUniverseLocked(const Uuid& identifier) const
{
    for (Universe* universe : universes)
        if (universe->GetIdentifier() == identifier)
            return universe;
    return nullptr;
}

Uuid Manager::GetUniverseIdentifierAt(std::uint32_t index) const
{
    ScopedCriticalSection guard(lock);
    std::uint32_t position = 0;
    for (Universe* universe : universes)
        if (position++ == index)
            return universe->GetIdentifier();
    return Uuid::Nil();
}

String Manager::GetUniverseDisplayName(const Uuid& identifier) const
{
    ScopedCriticalSection guard(lock);
    Universe* universe = FindUniverseLocked(identifier);
    return universe != nullptr ? universe->GetDisplayName() : String(u"");
}

Uuid Manager::FindUniverseByPath(const String& path) const
{
    ScopedCriticalSection guard(lock);
    for (Universe* universe : universes)
        if (universe->GetPath() == path)
            return universe->GetIdentifier();
    return Uuid::Nil();
}

bool Manager::AddUniverseHandler(const Uuid& identifier, UniverseHandler* handler)
{
    if (handler == nullptr)
        return false;
    ScopedCriticalSection guard(lock);
    Universe* universe = FindUniverseLocked(identifier);
    if (universe == nullptr)
        return false;
    ScopedCriticalSection universeGuard(universe->GetLock());
    universe->AddHandler(handler);
    handler->HandleUniverseChanged(*universe, Universe::AllChanges);
    return true;
}

void Manager::RemoveUniverseHandler(const Uuid& identifier, UniverseHandler* handler)
{
    ScopedCriticalSection guard(lock);
    if (Universe* universe = FindUniverseLocked(identifier))
        universe->RemoveHandler(handler);
}

void Manager::AddUniverse(Universe* universe)
{
    bool added;
    {
        ScopedCriticalSection guard(lock);
        added = AppendOnce(universes, universe);
    }
    if (added)
        NotifyUniversesChanged();
}

void Manager::RemoveUniverse(Universe* universe)
{
    bool removed;
    {
        ScopedCriticalSection guard(lock);
        removed = universes.Remove(universe);
    }
    if (removed)
        NotifyUniversesChanged();
}

Provider* Manager::FindProvider(const String& name) const
{
    for (Provider* provider : providers)
        if (provider != nullptr && provider->GetName() == name)
            return provider;
    return nullptr;
}

void Manager::AddUserSession(UserSession* session)
{
    bool added;
    {
        ScopedCriticalSection guard(lock);
        added = AppendOnce(userSessions, session);
    }
    if (added)
        NotifyUserSessionsChanged();
}

void Manager::RemoveUserSession(UserSession* session)
{
    bool removed;
    {
        ScopedCriticalSection guard(lock);
        removed = userSessions.Remove(session);
    }
    if (removed)
        NotifyUserSessionsChanged();
}

std::uint32_t Manager::GetMediaServerCount() const
{
    ScopedCriticalSection guard(mediaServerLock);
    return mediaServers.Count();
}

void Manager::AddMediaServer(MediaServer* server)
{
    bool added;
    {
        ScopedCriticalSection guard(mediaServerLock);
        added = AppendOnce(mediaServers, server);
    }
    if (added)
        NotifyMediaServersChanged();
}

void Manager::RemoveMediaServer(MediaServer* server)
{
    bool removed;
    {
        ScopedCriticalSection guard(mediaServerLock);
        removed = mediaServers.Remove(server);
    }
    if (removed)
        NotifyMediaServersChanged();
}

void Manager::AddMediaStream(MediaStream* stream)
{
    bool added;
    {
        ScopedCriticalSection guard(lock);
        added = AppendOnce(mediaStreams, stream);
    }
    if (added)
        NotifyMediaStreamsChanged();
}

void Manager::RemoveMediaStream(MediaStream* stream)
{
    bool removed;
    {
        // The consumers are told while the lock is held: a consumer that leaves the stream through
        // DisconnectMediaStream either finds it listed or has heard that it left, never neither.
        ScopedCriticalSection guard(lock);
        removed = mediaStreams.Remove(stream);
        if (removed)
            stream->DropConsumers();
    }
    if (removed)
        NotifyMediaStreamsChanged();
}

MediaStream* Manager::FindMediaStreamLocked(const Uuid& identifier) const
{
    for (MediaStream* stream : mediaStreams)
        if (stream->GetIdentifier() == identifier)
            return stream;
    return nullptr;
}

Core::Types::Ref<MediaConduit> Manager::ConnectMediaStream(const Uuid& identifier, const String& path,
                                                           MediaStreamConsumer* consumer, Uuid& connectedIdentifier,
                                                           String& displayName)
{
    if (consumer == nullptr)
        return nullptr;
    ScopedCriticalSection guard(lock);
    MediaStream* stream = identifier.IsNil() ? nullptr : FindMediaStreamLocked(identifier);
    if (stream == nullptr)
        for (MediaStream* candidate : mediaStreams)
            if (candidate->GetPath() == path)
            {
                stream = candidate;
                break;
            }
    if (stream == nullptr)
        return nullptr;
    stream->AddConsumer(consumer);
    connectedIdentifier = stream->GetIdentifier();
    displayName = stream->GetDisplayName();
    return stream->GetConduit();
}

void Manager::DisconnectMediaStream(const Uuid& identifier, MediaStreamConsumer* consumer)
{
    ScopedCriticalSection guard(lock);
    if (MediaStream* stream = FindMediaStreamLocked(identifier))
        stream->RemoveConsumer(consumer);
}

void Manager::AddMotionConstruct(MotionConstruct* construct)
{
    bool added;
    {
        ScopedCriticalSection guard(lock);
        added = AppendOnce(motionConstructs, construct);
    }
    if (added)
        NotifyMotionConstructsChanged();
}

void Manager::RemoveMotionConstruct(MotionConstruct* construct)
{
    bool removed;
    {
        // As for streams: the handlers hear of it under the lock, so DisconnectMotionConstruct never misses it.
        ScopedCriticalSection guard(lock);
        removed = motionConstructs.Remove(construct);
        if (removed)
            construct->DropHandlers();
    }
    if (removed)
        NotifyMotionConstructsChanged();
}

bool Manager::ConnectMotionConstruct(const Uuid& identifier, const String& path, MotionConstructHandler* handler,
                                     Uuid& connectedIdentifier, String& displayName)
{
    if (handler == nullptr)
        return false;
    ScopedCriticalSection guard(lock);
    MotionConstruct* found = nullptr;
    if (!identifier.IsNil())
        for (MotionConstruct* construct : motionConstructs)
            if (construct->GetIdentifier() == identifier)
            {
                found = construct;
                break;
            }
    if (found == nullptr)
        for (MotionConstruct* construct : motionConstructs)
            if (construct->GetPath() == path)
            {
                found = construct;
                break;
            }
    if (found == nullptr)
        return false;
    found->AddHandler(handler);
    connectedIdentifier = found->GetIdentifier();
    displayName = found->GetDisplayName();
    return true;
}

void Manager::DisconnectMotionConstruct(const Uuid& identifier, MotionConstructHandler* handler)
{
    ScopedCriticalSection guard(lock);
    for (MotionConstruct* construct : motionConstructs)
        if (construct->GetIdentifier() == identifier)
        {
            construct->RemoveHandler(handler);
            return;
        }
}

void Manager::Notify(Change change)
{
    std::lock_guard<std::mutex> guard(pendingMutex);
    if (!accepting)
        return;
    pending.push_back(change);
    if (dispatchQueued)
        return;
    dispatchQueued =
        Platform::Windowing::PostMessage(eventManager->GetHiddenWindow(), Core::WindowThread::RunActionMessage, 0,
                                         reinterpret_cast<std::intptr_t>(&dispatcher));
    if (!dispatchQueued)
        pending.clear();
}

void Manager::Dispatcher::Run()
{
    for (;;)
    {
        Change change;
        {
            std::lock_guard<std::mutex> guard(manager.pendingMutex);
            if (manager.pending.empty())
            {
                manager.dispatchQueued = false;
                return;
            }
            change = manager.pending.front();
            manager.pending.pop_front();
        }
        manager.Deliver(change);
    }
}

void Manager::Deliver(Change change)
{
    ScopedCriticalSection guard(handlerLock);
    for (Handler* handler : handlers)
    {
        switch (change)
        {
        case Change::UserSessions:
            handler->HandleUserSessionsChanged();
            break;
        case Change::Universes:
            handler->HandleUniversesChanged();
            break;
        case Change::CueRecorders:
            handler->HandleCueRecordersChanged();
            break;
        case Change::MediaServers:
            handler->HandleMediaServersChanged();
            break;
        case Change::MediaStreams:
            handler->HandleMediaStreamsChanged();
            break;
        case Change::MotionConstructs:
            handler->HandleMotionConstructsChanged();
            break;
        }
    }
}

} // namespace Communication::Base
