/*
 * Checks how a Manager keeps its lists of universes, media servers, media streams, motion
 * constructs and sessions, how it tells its handlers when a list changes, and how consumers and
 * construct handlers are connected to listed sources. The fakes are built on the fixture's Manager
 * and are locals of the test bodies, so they are destroyed before TearDown deletes it. List
 * notifications arrive on the manager's own thread, so the tests wait with WaitFor before they
 * read what was recorded. Consumer and construct callbacks have already run when the call that
 * causes them returns, and are checked without waiting.
 */
#include "Communication/Base/Manager.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/UserSession.h"
#include "Platform/System/Thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace CommunicationFakes;
using Communication::Base::Manager;

// The least a session needs to be listed: a fresh identifier and a fixed name. Levels sent to it
// are dropped, since only its arrival in and departure from the list count here.
class FakeSession : public Communication::Base::UserSession
{
public:
    FakeSession() : UserSession(Uuid::Create()) {}
    String GetDisplayName() const override { return String(u"Console"); }
    void SendFixturePanTilt(const Core::Types::Collections::ValBuffer<FixturePanTilt>&) override {}
    void SendChannelLevels(const Uuid&, const Core::Types::Collections::ValBuffer<ChannelLevel>&) override {}
};

// googletest builds a new fixture object for each test, so lists and handlers never carry over
// from one test to the next.
class Managers : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies use the pointer without
    // checking it. TearDown still runs, and deleting a null pointer does nothing.
    void SetUp() override { ASSERT_NE(manager, nullptr); }
    void TearDown() override { delete manager; }

    Manager* manager = Manager::Create(nullptr, 0);
};

TEST_F(Managers, HandlersHearEveryListChangeInOrderOnTheManagersThread)
{
    RecordingManagerHandler handler;
    ASSERT_TRUE(manager->AddHandler(&handler));
    // A handler is held at most once and null is refused. Were the second add accepted, each
    // change below would be recorded twice.
    EXPECT_FALSE(manager->AddHandler(&handler));
    EXPECT_FALSE(manager->AddHandler(nullptr));

    // The server and the session live outside the lambda, so they are still listed when its other
    // fakes are gone. They are removed by hand at the end of the test.
    FakeMediaServer server(*manager, u"Server");
    FakeSession session;
    // Announced from another thread, as a provider's thread would.
    std::thread provider([&] {
        FakeUniverse universe(*manager, u"1", u"Fake/1");
        universe.Announce();
        manager->AddMediaServer(&server);
        FakeMediaStream stream(server, u"Stream", u"Fake/Stream");
        stream.Announce();
        FakeMotionConstruct construct(*manager, u"Truss", u"Fake/Truss", true);
        construct.Announce();
        manager->AddUserSession(&session);
        manager->NotifyCueRecordersChanged();
        // Leaving the scope withdraws the construct, the stream and the universe.
    });
    // After the join all changes have been made, but their notifications may still be on the way
    // to the manager's thread, which is why WaitFor comes before the comparison.
    provider.join();

    // Six changes follow the order of the calls. The last three come from locals destroyed in
    // reverse order of construction: the construct, then the stream, then the universe.
    const std::vector<std::string> expected = {"universes",         "media servers", "media streams",
                                               "motion constructs", "sessions",      "cue recorders",
                                               "motion constructs", "media streams", "universes"};
    ASSERT_TRUE(handler.WaitFor(expected.size()));
    EXPECT_EQ(handler.Names(), expected);
    // This only rules out the test's own thread. NotificationsRunOnTheEventManagersThread compares
    // with the id of the event manager's thread itself.
    for (const RecordingManagerHandler::Event& event : handler.Events())
        EXPECT_NE(event.thread, std::this_thread::get_id()) << event.what;
    manager->RemoveUserSession(&session);
    manager->RemoveMediaServer(&server);
    // WaitFor counts from the start, so 9 + 2 = 11 covers both removals. Without the wait the
    // handler could leave its scope while calls to it are still due.
    ASSERT_TRUE(handler.WaitFor(expected.size() + 2));
}

// Runs on the manager's thread and records the thread it ran on.
class ThreadProbe : public Core::WindowThread::Action
{
public:
    void Run() override { thread = std::this_thread::get_id(); }
    // A default id stands for no thread, so a probe that never ran would match no event.
    std::thread::id thread;
};

TEST_F(Managers, NotificationsRunOnTheEventManagersThread)
{
    RecordingManagerHandler handler;
    manager->AddHandler(&handler);
    ThreadProbe probe;
    // The probe is a local passed by reference, so it has to stay alive until its Run has
    // finished.
    ASSERT_TRUE(manager->GetEventManager().RunAction(probe));
    manager->NotifyUniversesChanged();
    manager->NotifyMediaStreamsChanged();
    ASSERT_TRUE(handler.WaitFor(2));
    for (const RecordingManagerHandler::Event& event : handler.Events())
        EXPECT_EQ(event.thread, probe.thread) << event.what;
}

TEST_F(Managers, RemovedHandlersHearNothingMore)
{
    RecordingManagerHandler kept;
    RecordingManagerHandler removed;
    // The order of the two adds matters. Because removed stands ahead of kept, a notification that
    // has reached kept would already have reached removed. The other way round, the check on
    // removed could come too early to notice a call.
    manager->AddHandler(&removed);
    manager->AddHandler(&kept);
    manager->NotifyUniversesChanged();
    // Waiting here makes sure the first notification is delivered before the handler is taken out.
    // Otherwise the removal could overtake it and removed would have heard nothing at all.
    ASSERT_TRUE(kept.WaitFor(1));
    manager->RemoveHandler(&removed);
    manager->NotifyMediaServersChanged();
    ASSERT_TRUE(kept.WaitFor(2));
    // Both notifications reach the handlers in one walk each, so the second one has passed the removed handler.
    EXPECT_EQ(removed.Names(), std::vector<std::string>{"universes"});
    EXPECT_EQ(kept.Names(), (std::vector<std::string>{"universes", "media servers"}));
}

TEST_F(Managers, MediaStreamsConnectByIdentifierElseByPath)
{
    FakeMediaServer server(*manager, u"Video Players");
    FakeMediaStream first(server, u"Intro", u"VideoPlayers/Intro");
    FakeMediaStream second(server, u"Loop", u"VideoPlayers/Loop");
    // Shares its path with second, so a search for that path has two candidates, and the one
    // announced earlier is expected.
    FakeMediaStream samePath(server, u"Loop 2", u"VideoPlayers/Loop");
    first.Announce();
    second.Announce();
    samePath.Announce();

    struct Row
    {
        const char* what;
        Uuid identifier;
        const char16_t* path;
        const FakeMediaStream* expected;
    };
    // In the first row the identifier names second while the path names first, so the result shows
    // which is tried first. A nil identifier, or a fresh one, matches no stream and leaves the
    // choice to the path.
    const Row rows[] = {
        {"identifier wins over path", second.GetIdentifier(), u"VideoPlayers/Intro", &second},
        {"unknown identifier falls back to path", Uuid::Create(), u"VideoPlayers/Intro", &first},
        {"nil identifier, first of two equal paths", Uuid::Nil(), u"VideoPlayers/Loop", &second},
        {"nothing matches", Uuid::Create(), u"VideoPlayers/None", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RecordingConsumer consumer;
        Uuid connected = Uuid::Nil();
        // The text is there so that a failed connect can be seen to leave the name alone. In the
        // same way connected starts as nil and has to stay nil.
        String name(u"unchanged");
        Core::Types::Ref<Communication::Base::MediaConduit> conduit =
            manager->ConnectMediaStream(row.identifier, String(row.path), &consumer, connected, name);
        if (row.expected == nullptr)
        {
            EXPECT_TRUE(conduit.IsNull());
            EXPECT_EQ(connected, Uuid::Nil());
            EXPECT_EQ(name.ToUtf8String(), "unchanged");
            continue;
        }
        // Pointers are compared: the consumer gets the stream's own conduit and not one made for
        // it.
        EXPECT_EQ(conduit.Get(), row.expected->GetConduit().Get());
        EXPECT_EQ(connected, row.expected->GetIdentifier());
        // The reported name joins the server's name and the stream's, for example "Video Players -
        // Intro".
        EXPECT_EQ(name.ToUtf8String(), "Video Players - " + row.expected->GetName().ToUtf8String());
        EXPECT_EQ(row.expected->GetConsumerCount(0), 1u);
        // Disconnecting takes the identifier that the connect wrote into connected. The one asked
        // for would not do, since in the rows that fall back to the path it names no stream.
        manager->DisconnectMediaStream(connected, &consumer);
        EXPECT_EQ(row.expected->GetConsumerCount(0), 0u);
    }
}

TEST_F(Managers, ConsumersAreCountedByCategoryAndToldWhenTheStreamGoes)
{
    FakeMediaServer server(*manager, u"Server");
    // The numbers given to the consumers are not the indexes of GetConsumerCount: 0 is counted at
    // index 0, but 2 is counted at index 1.
    RecordingConsumer video(0);
    RecordingConsumer other(2);
    Uuid identifier;
    {
        FakeMediaStream stream(server, u"Feed", u"Fake/Feed");
        stream.Announce();
        identifier = stream.GetIdentifier();
        Uuid connected;
        String name;
        ASSERT_TRUE(manager->ConnectMediaStream(identifier, String(), &video, connected, name));
        ASSERT_TRUE(manager->ConnectMediaStream(identifier, String(), &other, connected, name));
        EXPECT_EQ(stream.GetConsumerCount(0), 1u);
        EXPECT_EQ(stream.GetConsumerCount(1), 1u);
        manager->DisconnectMediaStream(identifier, &other);
        manager->DisconnectMediaStream(identifier, &other); // a second time lowers nothing
        EXPECT_EQ(stream.GetConsumerCount(0), 1u);
        EXPECT_EQ(stream.GetConsumerCount(1), 0u);

        // Frames set on the stream's conduit reach what the consumer holds.
        Core::Types::Ref<Communication::Base::LaserImage> frame = Communication::Base::LaserImage::Create(4);
        stream.GetConduit()->SetLaserFrame(frame);
        EXPECT_EQ(stream.GetConduit()->GetLaserFrame().Get(), frame.Get());
        Core::Types::Ref<Core::Imaging::Image> picture(Core::Imaging::Image::Create(4, 2, false));
        ASSERT_TRUE(picture);
        stream.GetConduit()->SetVideoFrame(picture);
        EXPECT_EQ(stream.GetConduit()->GetVideoFrame().Get(), picture.Get());
        // There are two owners, the local reference and the conduit. The reference returned by
        // GetVideoFrame was a temporary and is already gone. Setting a null frame makes the
        // conduit let go, so the count falls from 2 to 1.
        EXPECT_EQ(picture->ReferenceCount(), 2u);
        stream.GetConduit()->SetVideoFrame(nullptr);
        EXPECT_TRUE(stream.GetConduit()->GetVideoFrame().IsNull());
        EXPECT_EQ(picture->ReferenceCount(), 1u);
    }
    // The stream was destroyed at the end of the block. Only video was still connected then,
    // because other had left before, so only video is told.
    EXPECT_EQ(video.removed, std::vector<Uuid>{identifier});
    EXPECT_TRUE(other.removed.empty());
    Uuid connected;
    String name;
    // The path is passed as well, so the null result shows that a destroyed stream is found
    // neither by its identifier nor by its path.
    EXPECT_TRUE(manager->ConnectMediaStream(identifier, String(u"Fake/Feed"), &video, connected, name).IsNull());
}

TEST_F(Managers, MotionConstructsConnectAndFollowTheirTransform)
{
    FakeMotionConstruct tracker(*manager, u"Body 1", u"BlackTrax/1", true);
    FakeMotionConstruct hoist(*manager, u"Hoist", u"Kinesys/Hoist", false);
    tracker.Announce();
    hoist.Announce();
    EXPECT_TRUE(tracker.IsAbsolutePlacement());
    EXPECT_FALSE(hoist.IsAbsolutePlacement());
    EXPECT_EQ(hoist.GetTransform(), Core::Types::Composite::Matrix4f::Identity);

    RecordingConstructHandler handler;
    Uuid connected;
    String name;
    // A connect fails when nothing matches, and also when the handler is null, even though the
    // hoist named in the second call is listed.
    EXPECT_FALSE(manager->ConnectMotionConstruct(Uuid::Create(), String(u"Nowhere"), &handler, connected, name));
    EXPECT_FALSE(manager->ConnectMotionConstruct(hoist.GetIdentifier(), String(), nullptr, connected, name));
    ASSERT_TRUE(manager->ConnectMotionConstruct(Uuid::Nil(), String(u"Kinesys/Hoist"), &handler, connected, name));
    EXPECT_EQ(connected, hoist.GetIdentifier());
    EXPECT_EQ(name.ToUtf8String(), "Hoist");
    // The identifier names the tracker and the path names the hoist, and the identifier wins. The
    // handler is now registered with both constructs.
    ASSERT_TRUE(
        manager->ConnectMotionConstruct(tracker.GetIdentifier(), String(u"Kinesys/Hoist"), &handler, connected, name));
    EXPECT_EQ(connected, tracker.GetIdentifier());

    Core::Types::Composite::Matrix4f moved;
    moved(0, 3) = 2.5f;
    // The handlers are called before SetTransform returns, so the count can be read at once.
    hoist.SetTransform(moved);
    hoist.SetTransform(moved); // unchanged: no call
    ASSERT_EQ(handler.transforms.size(), 1u);
    EXPECT_EQ(handler.transforms[0], moved);

    // Leaving a construct goes through the manager's list and the construct's own handler list.
    {
        // The manager's lock is held for the whole walk, because another thread could announce or
        // withdraw a construct and change the list under the loop.
        Core::Concurrency::ScopedCriticalSection guard(manager->GetLock());
        for (Communication::Base::MotionConstruct* construct : manager->GetMotionConstructs())
            construct->RemoveHandler(&handler);
    }
    EXPECT_EQ(hoist.GetHandlerCount(), 0u);
    EXPECT_EQ(tracker.GetHandlerCount(), 0u);
}

TEST_F(Managers, RemovedConstructsTellTheirHandlers)
{
    RecordingConstructHandler handler;
    // Copied out of the construct, which no longer exists when the handler's record is compared.
    Uuid identifier;
    {
        FakeMotionConstruct construct(*manager, u"Body", u"PSN/1", true);
        construct.Announce();
        identifier = construct.GetIdentifier();
        Uuid connected;
        String name;
        ASSERT_TRUE(manager->ConnectMotionConstruct(identifier, String(), &handler, connected, name));
    }
    EXPECT_EQ(handler.removed, std::vector<Uuid>{identifier});
    // The guard is a local of the test body, so the lock is released before TearDown deletes the
    // manager it belongs to.
    Core::Concurrency::ScopedCriticalSection guard(manager->GetLock());
    EXPECT_TRUE(manager->GetMotionConstructs().IsEmpty());
}

TEST_F(Managers, MediaServersAreListedUnderTheirOwnLock)
{
    FakeMediaServer first(*manager, u"One");
    FakeMediaServer second(*manager, u"Two");
    EXPECT_NE(first.GetIdentifier(), second.GetIdentifier());
    EXPECT_EQ(&first.GetManager(), manager);
    manager->AddMediaServer(&first);
    manager->AddMediaServer(&second);
    manager->AddMediaServer(&first);
    // Adding the first server again changed nothing, so three calls give a count of 2.
    EXPECT_EQ(manager->GetMediaServerCount(), 2u);
    manager->RemoveMediaServer(&first);
    EXPECT_EQ(manager->GetMediaServerCount(), 1u);
    // Media servers are guarded by GetMediaServerLock, whereas the motion constructs are read
    // under GetLock. Holding one does not stand in for the other.
    Core::Concurrency::ScopedCriticalSection guard(manager->GetMediaServerLock());
    EXPECT_EQ(manager->GetMediaServers().Head()->Item(), &second);
    // Runs while this thread still holds the media server lock, so the removal must not block on a
    // lock that its own caller holds.
    manager->RemoveMediaServer(&second);
}

} // namespace

TEST_F(Managers, LeavingTheListTellsConsumersAndHandlersAndForgetsThem)
{
    // Withdrawn (not deleted) sources tell their listeners at once, so a listener that leaves through the
    // manager afterwards, when the manager no longer finds the source, is not called later by it.
    FakeMediaServer server(*manager, u"Server");
    FakeMediaStream stream(server, u"Feed", u"Fake/Feed");
    FakeMotionConstruct construct(*manager, u"Body", u"PSN/1", true);
    stream.Announce();
    construct.Announce();
    RecordingConsumer consumer;
    RecordingConstructHandler handler;
    Uuid connected;
    String name;
    ASSERT_TRUE(manager->ConnectMediaStream(Uuid::Nil(), String(u"Fake/Feed"), &consumer, connected, name));
    ASSERT_TRUE(manager->ConnectMotionConstruct(Uuid::Nil(), String(u"PSN/1"), &handler, connected, name));

    stream.Withdraw();
    construct.Withdraw();
    // Both sources are still alive after Withdraw, so their identifiers and counts can be read
    // directly from them.
    EXPECT_EQ(consumer.removed, std::vector<Uuid>{stream.GetIdentifier()});
    EXPECT_EQ(handler.removed, std::vector<Uuid>{construct.GetIdentifier()});
    EXPECT_EQ(stream.GetConsumerCount(0), 0u);
    EXPECT_EQ(construct.GetHandlerCount(), 0u);
    // A second withdrawal tells nobody again.
    stream.Withdraw();
    construct.Withdraw();
    EXPECT_EQ(consumer.removed.size(), 1u);
    EXPECT_EQ(handler.removed.size(), 1u);
}

TEST_F(Managers, DisconnectingFromAConstructRemovesOnlyThatHandlerFromIt)
{
    // The handlers are declared before the constructs and so outlive them. Each construct still
    // has a handler at the end and tells it of the removal while being destroyed.
    RecordingConstructHandler kept;
    RecordingConstructHandler leaving;
    FakeMotionConstruct first(*manager, u"One", u"PSN/1", true);
    FakeMotionConstruct second(*manager, u"Two", u"PSN/2", true);
    first.Announce();
    second.Announce();
    Uuid connected;
    String name;
    ASSERT_TRUE(manager->ConnectMotionConstruct(first.GetIdentifier(), String(), &kept, connected, name));
    ASSERT_TRUE(manager->ConnectMotionConstruct(first.GetIdentifier(), String(), &leaving, connected, name));
    ASSERT_TRUE(manager->ConnectMotionConstruct(second.GetIdentifier(), String(), &leaving, connected, name));

    // The handler leaving is registered with both constructs but is disconnected from the first
    // only. That leaves kept on the first and leaving on the second, one handler each.
    manager->DisconnectMotionConstruct(first.GetIdentifier(), &leaving);
    manager->DisconnectMotionConstruct(Uuid::Create(), &kept); // no such construct: nothing
    EXPECT_EQ(first.GetHandlerCount(), 1u);
    EXPECT_EQ(second.GetHandlerCount(), 1u);
    // Only the first construct moves, so kept hears it once, and leaving, which now follows just
    // the second, hears nothing.
    first.SetTransform(Core::Types::Composite::Matrix4f::Translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(kept.transforms.size(), 1u);
    EXPECT_TRUE(leaving.transforms.empty());
}
