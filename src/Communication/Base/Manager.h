#pragma once

#include "Communication/Base/MediaConduit.h"
#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/EventManager.h"
#include "Core/RegistryKey.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Core/WindowThread.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace Platform::Ftdi
{
class Driver;
}

namespace Communication::Base
{

class MediaServer;
class MediaStream;
class MediaStreamConsumer;
class MotionConstruct;
class MotionConstructHandler;
class Provider;
class Universe;
class UniverseHandler;
class UserSession;

// The communication manager: owns the providers and the event manager "Communication Manager", and keeps the
// lists of what the providers offer (universes, user sessions, media servers and streams, motion constructs) for
// the rest of the program to find and follow.
//
// Locks: the manager's lock guards the universe, user-session, media-stream and motion-construct lists; the
// media-server list has a lock of its own; the handler list has the handler lock. A lookup that goes on into a
// universe, stream or construct takes the manager's lock first and that object's lock second. A stream or
// construct that leaves its list tells its consumers or handlers inside both locks, so those callbacks must not
// call the manager (they may only note the loss under a lock of their own).
//
// The handlers hear about list changes on the manager's own thread (the event manager's), in the order the
// changes were announced, whichever thread announced them.
class Manager : public Core::Destructable
{
public:
    // Listener of the manager; every operation runs on the manager's thread.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void HandleUserSessionsChanged() {}
        virtual void HandleUniversesChanged() {}
        virtual void HandleCueRecordersChanged() {}
        virtual void HandleMediaServersChanged() {}
        virtual void HandleMediaStreamsChanged() {}
        virtual void HandleMotionConstructsChanged() {}
        // Requests of a console for the live view; true when the handler answered.
        virtual bool HandleLiveViewStatusRequest() { return false; }
        virtual bool HandleLiveViewImageRequest() { return false; }
    };

    // The settings key of a provider, from its name (Application::Configuration::CreateProviderKey).
    using ProviderKeyFunction = Core::RegistryKey (*)(const Core::Types::String& providerName);

    // Starts the event manager "Communication Manager", then makes the providers of the mode (0: all registered
    // kinds) and, for each, reads its settings from its key and initialises it, logging the outcome. A provider
    // that fails stays in the list and does not fail the manager. With loadFtdiDriver (the configuration's
    // "SupportFTDIDevices") it loads the FTDI driver; a driver that is not installed is logged and leaves the
    // manager without one. Null when the event manager cannot start.
    static Manager* Create(ProviderKeyFunction createProviderKey, std::uint32_t providerMode,
                           bool loadFtdiDriver = false);

    // Writes each provider's settings to its key, cleans it up and deletes it, then stops the event manager.
    ~Manager() override;

    Core::EventManager& GetEventManager() const { return *eventManager; }
    // The FTDI driver, or null when it was not asked for or is not installed.
    Platform::Ftdi::Driver* GetFtdiDriver() const { return ftdiDriver.get(); }
    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // Handlers (not owned): false for null or one already registered.
    bool AddHandler(Handler* handler);
    void RemoveHandler(Handler* handler);

    // Universes, in the order they were announced. GetUniverses needs the manager's lock held.
    const Core::Types::Collections::PtrList<Universe>& GetUniverses() const { return universes; }
    std::uint32_t GetUniverseCount() const;
    // The identifier of the universe at a position of the list; nil when there is none.
    Core::Types::Uuid GetUniverseIdentifierAt(std::uint32_t index) const;
    // The display name of the universe with the identifier; empty when there is none.
    Core::Types::String GetUniverseDisplayName(const Core::Types::Uuid& identifier) const;
    // The identifier of the first universe whose path equals the text; nil when none does.
    Core::Types::Uuid FindUniverseByPath(const Core::Types::String& path) const;
    // Adds the handler to the universe with the identifier and at once calls its HandleUniverseChanged with all
    // four bits (15), so that it takes the levels held; false when no universe has the identifier.
    bool AddUniverseHandler(const Core::Types::Uuid& identifier, UniverseHandler* handler);
    void RemoveUniverseHandler(const Core::Types::Uuid& identifier, UniverseHandler* handler);
    // Called by Universe::Announce and Universe::Withdraw.
    void AddUniverse(Universe* universe);
    void RemoveUniverse(Universe* universe);

    // Providers, in the order they were made.
    const Core::Types::Collections::PtrArrayList<Provider>& GetProviders() const { return providers; }
    Provider* FindProvider(const Core::Types::String& name) const;

    // User sessions (not owned), in the order they were added; GetUserSessions needs the manager's lock held.
    void AddUserSession(UserSession* session);
    void RemoveUserSession(UserSession* session);
    const Core::Types::Collections::PtrList<UserSession>& GetUserSessions() const { return userSessions; }

    // Media servers (not owned) under the media-server lock: adding and removing tell the handlers.
    Core::Concurrency::CriticalSection& GetMediaServerLock() const { return mediaServerLock; }
    const Core::Types::Collections::PtrList<MediaServer>& GetMediaServers() const { return mediaServers; }
    std::uint32_t GetMediaServerCount() const;
    void AddMediaServer(MediaServer* server);
    void RemoveMediaServer(MediaServer* server);

    // Media streams; called by MediaStream::Announce and MediaStream::Withdraw. GetMediaStreams needs the
    // manager's lock held.
    void AddMediaStream(MediaStream* stream);
    void RemoveMediaStream(MediaStream* stream);
    const Core::Types::Collections::PtrList<MediaStream>& GetMediaStreams() const { return mediaStreams; }
    // Finds the stream by identifier, else by path (first match), adds the consumer to it and returns its
    // conduit with its identifier and display name; null (outputs unchanged) when there is no such stream or the
    // consumer is null.
    Core::Types::Ref<MediaConduit> ConnectMediaStream(const Core::Types::Uuid& identifier,
                                                      const Core::Types::String& path, MediaStreamConsumer* consumer,
                                                      Core::Types::Uuid& connectedIdentifier,
                                                      Core::Types::String& displayName);
    // Removes the consumer from the stream with the identifier, if there is one. Once it returns, the stream
    // calls the consumer no more: a stream leaving the list tells its consumers under the manager's lock.
    void DisconnectMediaStream(const Core::Types::Uuid& identifier, MediaStreamConsumer* consumer);

    // Motion constructs; called by MotionConstruct::Announce and MotionConstruct::Withdraw. GetMotionConstructs
    // needs the manager's lock held.
    void AddMotionConstruct(MotionConstruct* construct);
    void RemoveMotionConstruct(MotionConstruct* construct);
    const Core::Types::Collections::PtrList<MotionConstruct>& GetMotionConstructs() const { return motionConstructs; }
    // Finds the construct by identifier, else by path, adds the handler and returns its identifier and display
    // name; false (outputs unchanged) when there is none or the handler is null.
    bool ConnectMotionConstruct(const Core::Types::Uuid& identifier, const Core::Types::String& path,
                                MotionConstructHandler* handler, Core::Types::Uuid& connectedIdentifier,
                                Core::Types::String& displayName);
    // Removes the handler from the construct with the identifier, if there is one; afterwards the construct
    // calls the handler no more (as for streams).
    void DisconnectMotionConstruct(const Core::Types::Uuid& identifier, MotionConstructHandler* handler);

    // Tell every handler, on the manager's thread, that a list changed.
    void NotifyUserSessionsChanged() { Notify(Change::UserSessions); }
    void NotifyUniversesChanged() { Notify(Change::Universes); }
    void NotifyCueRecordersChanged() { Notify(Change::CueRecorders); }
    void NotifyMediaServersChanged() { Notify(Change::MediaServers); }
    void NotifyMediaStreamsChanged() { Notify(Change::MediaStreams); }
    void NotifyMotionConstructsChanged() { Notify(Change::MotionConstructs); }

private:
    enum class Change : std::uint8_t
    {
        UserSessions,
        Universes,
        CueRecorders,
        MediaServers,
        MediaStreams,
        MotionConstructs,
    };

    // Runs on the manager's thread and hands the queued changes to the handlers in order.
    class Dispatcher : public Core::WindowThread::Action
    {
    public:
        explicit Dispatcher(Manager& manager) : manager(manager) {}
        void Run() override;

    private:
        Manager& manager;
    };

    explicit Manager(ProviderKeyFunction createProviderKey);
    void Notify(Change change);
    void Deliver(Change change);
    Universe* FindUniverseLocked(const Core::Types::Uuid& identifier) const;
    MediaStream* FindMediaStreamLocked(const Core::Types::Uuid& identifier) const;

    ProviderKeyFunction createProviderKey;
    Core::EventManager* eventManager = nullptr;
    std::unique_ptr<Platform::Ftdi::Driver> ftdiDriver;

    mutable Core::Concurrency::CriticalSection handlerLock;
    Core::Types::Collections::PtrList<Handler> handlers;

    mutable Core::Concurrency::CriticalSection lock;
    Core::Types::Collections::PtrList<Universe> universes;
    Core::Types::Collections::PtrList<UserSession> userSessions;
    Core::Types::Collections::PtrList<MediaStream> mediaStreams;
    Core::Types::Collections::PtrList<MotionConstruct> motionConstructs;

    mutable Core::Concurrency::CriticalSection mediaServerLock;
    Core::Types::Collections::PtrList<MediaServer> mediaServers;

    Core::Types::Collections::PtrArrayList<Provider> providers;

    // Changes waiting for the manager's thread; one dispatch message is queued while the list is not empty.
    std::mutex pendingMutex;
    std::deque<Change> pending;
    bool dispatchQueued = false;
    bool accepting = false;
    Dispatcher dispatcher{*this};
};

} // namespace Communication::Base
