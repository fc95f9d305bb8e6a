/*
 * Gives tests concrete universes, media servers, streams and motion constructs with fixed names,
 * and handlers that keep what they were told for a later comparison. The constructors here don't
 * announce anything: a test calls Announce itself, and the universe, stream and construct fakes
 * withdraw in their own destructors. A manager therefore has to outlive the fakes built on it, and
 * a server its streams. Only the manager's recorder locks its data and can be waited on; the
 * others append to plain vectors, so a test must not read those while a notification may still be
 * running.
 */
#pragma once

// Small stand-ins for what providers offer: a universe, a media server and stream, a motion construct, and
// listeners that record what reaches them, with the thread it reached them on.

#include "Communication/Base/Manager.h"
#include "Communication/Base/MediaServer.h"
#include "Communication/Base/MediaStream.h"
#include "Communication/Base/MotionConstruct.h"
#include "Communication/Base/Universe.h"
#include "Core/Types/String.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CommunicationFakes
{

using Core::Types::String;
using Core::Types::Uuid;

class FakeUniverse : public Communication::Base::Universe
{
public:
    // The default identifier is made anew for each call, so two fakes with equal names and paths
    // still differ in identity. A test passes its own when it needs to know it beforehand.
    FakeUniverse(Communication::Base::Manager& manager, const char16_t* name, const char16_t* path,
                 const Uuid& identifier = Uuid::Create())
        : Universe(manager, identifier), name(name), path(path)
    {
    }
    // Withdrawing here rather than leaving it to the base matters: name and path still exist, and
    // virtual calls still reach this class. Once the base destructor runs, both are gone.
    ~FakeUniverse() override { Withdraw(); }

    String GetDisplayName() const override
    {
        // Differs from the short name on purpose of comparison: for the name "1" this gives "Fake
        // 1", so a check can tell which of the two was used.
        String text(u"Fake {0}");
        return text.Format(name);
    }
    String GetShortName() const override { return name; }
    String GetPath() const override { return path; }

private:
    String name;
    String path;
};

// One call a universe handler received: the flags, the levels it could read at that moment, its thread.
struct UniverseCall
{
    // Tells the records apart when several handlers append to the same vector.
    std::string handler;
    std::uint8_t flags = 0;
    // A copy of its own, so later writes to the universe leave the record as it was.
    std::uint8_t primary[512] = {};
    std::uint8_t secondary[512] = {};
    std::thread::id thread;
};

// Handlers given the same vector leave their calls in one sequence, which also shows the order in
// which they were called.
class RecordingUniverseHandler : public Communication::Base::UniverseHandler
{
public:
    // The vector is held by reference and must outlive the handler.
    RecordingUniverseHandler(std::string name, std::vector<UniverseCall>& calls) : name(std::move(name)), calls(calls)
    {
    }

    void HandleUniverseChanged(Communication::Base::Universe& universe, std::uint8_t flags) override
    {
        UniverseCall call;
        call.handler = name;
        call.flags = flags;
        // Read inside the notification, so the record shows what a handler can see at that moment
        // and not the levels at the end of the test.
        universe.CopyPrimaryLevels(call.primary);
        universe.CopySecondaryLevels(call.secondary);
        call.thread = std::this_thread::get_id();
        calls.push_back(call);
    }
    void HandleUniverseRemoved(Communication::Base::Universe& universe) override
    {
        // Keeps the identifier and not the universe, since a removal can come from the destructor
        // of a universe about to vanish.
        removed.push_back(universe.GetIdentifier());
    }

    std::vector<Uuid> removed;

private:
    std::string name;
    std::vector<UniverseCall>& calls;
};

// Records the manager's notifications in arrival order; WaitFor fails after a deadline instead of hanging.
class RecordingManagerHandler : public Communication::Base::Manager::Handler
{
public:
    struct Event
    {
        std::string what;
        std::thread::id thread;
    };

    void HandleUserSessionsChanged() override { Add("sessions"); }
    void HandleUniversesChanged() override { Add("universes"); }
    void HandleCueRecordersChanged() override { Add("cue recorders"); }
    void HandleMediaServersChanged() override { Add("media servers"); }
    void HandleMediaStreamsChanged() override { Add("media streams"); }
    void HandleMotionConstructsChanged() override { Add("motion constructs"); }

    // True once count events have arrived (within five seconds).
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The predicate is tested before the first wait, so events that came earlier count too,
        // and the mutex is released while waiting so that Add can get in. More events than asked
        // for also give true; a test that needs the exact number compares it afterwards.
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return events.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can walk it while further events arrive.
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return events;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        // Walks one copy from Events, so the lock is not held while the names are gathered.
        for (const Event& event : Events())
            names.push_back(event.what);
        return names;
    }

private:
    void Add(const char* what)
    {
        std::lock_guard<std::mutex> guard(mutex);
        // The thread noted is the one that delivers the notification, which need not be the one
        // that caused it.
        events.push_back({what, std::this_thread::get_id()});
        changed.notify_all();
    }

    // Guards events; changed is waited on with it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
};

class FakeMediaServer : public Communication::Base::MediaServer
{
public:
    FakeMediaServer(Communication::Base::Manager& manager, const char16_t* name) : MediaServer(manager), name(name) {}
    String GetName() const override { return name; }

private:
    String name;
};

class FakeMediaStream : public Communication::Base::MediaStream
{
public:
    FakeMediaStream(FakeMediaServer& server, const char16_t* name, const char16_t* path,
                    const Uuid& identifier = Uuid::Create())
        : MediaStream(server, identifier), name(name), path(path)
    {
    }
    // Runs while the server still has to exist, because the stream was built on a reference to it.
    ~FakeMediaStream() override { Withdraw(); }
    String GetName() const override { return name; }
    String GetPath() const override { return path; }

private:
    String name;
    String path;
};

// A manager without providers that knows a server with two announced streams, "Fake/A" and "Fake/B"; manager is
// null when it could not be made. What a test builds on them goes before them.
struct TwoAnnouncedStreams
{
    TwoAnnouncedStreams()
    {
        manager.reset(Communication::Base::Manager::Create(nullptr, 0x7FFF));
        // Leaves the server and both streams null as well, so a test checks manager before it uses
        // the others.
        if (!manager)
            return;
        server = std::make_unique<FakeMediaServer>(*manager, u"Server");
        a = std::make_unique<FakeMediaStream>(*server, u"A", u"Fake/A");
        b = std::make_unique<FakeMediaStream>(*server, u"B", u"Fake/B");
        a->Announce();
        b->Announce();
    }

    // The order of these members matters: they are destroyed from the last to the first, so both
    // streams withdraw while the server and the manager are still there.
    std::unique_ptr<Communication::Base::Manager> manager;
    std::unique_ptr<FakeMediaServer> server;
    std::unique_ptr<FakeMediaStream> a;
    std::unique_ptr<FakeMediaStream> b;
};

class RecordingConsumer : public Communication::Base::MediaStreamConsumer
{
public:
    explicit RecordingConsumer(std::uint8_t category = 0) : MediaStreamConsumer(category) {}
    void HandleMediaStreamRemoved(Communication::Base::MediaStream& stream) override
    {
        removed.push_back(stream.GetIdentifier());
    }
    std::vector<Uuid> removed;
};

class FakeMotionConstruct : public Communication::Base::MotionConstruct
{
public:
    FakeMotionConstruct(Communication::Base::Manager& manager, const char16_t* name, const char16_t* path,
                        bool absolute, const Uuid& identifier = Uuid::Create())
        : MotionConstruct(manager, identifier, absolute), name(name), path(path)
    {
    }
    ~FakeMotionConstruct() override { Withdraw(); }
    String GetDisplayName() const override { return name; }
    String GetPath() const override { return path; }

private:
    String name;
    String path;
};

class RecordingConstructHandler : public Communication::Base::MotionConstructHandler
{
public:
    void HandleMotionConstructRemoved(Communication::Base::MotionConstruct& construct) override
    {
        removed.push_back(construct.GetIdentifier());
    }
    void HandleMotionConstructChanged(Communication::Base::MotionConstruct& construct) override
    {
        // Keeps the transform of each change, so a test sees the whole sequence and not just the
        // last value.
        transforms.push_back(construct.GetTransform());
    }
    std::vector<Uuid> removed;
    std::vector<Core::Types::Composite::Matrix4f> transforms;
};

} // namespace CommunicationFakes
