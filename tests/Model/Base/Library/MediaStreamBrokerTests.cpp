/*
 * Checks how a media stream broker turns a stored binding of path, identifier and name into a live
 * connection, and which frames it then hands out. SetStream stores the binding and tries to
 * connect at once; Connect tries again with the binding still stored. The tests watch a connection
 * from both ends, through the broker's queries and through the consumer counts of the fake
 * streams. Frames go into a stream's conduit and are read back through the broker, unless snapshot
 * frames stand before them. They are mostly compared by pointer, and reference counts show who
 * still holds one.
 */
#include "Model/Base/BrokerTesting.h"
#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/LaserImage.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/MediaStreamBroker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace
{

using namespace CommunicationFakes;
using Communication::Base::LaserImage;
using Core::Imaging::Image;
using Core::Types::Ref;
using Model::Base::MediaStreamBinding;
using Model::Base::MediaStreamBroker;

MediaStreamBinding Binding(const char16_t* path, const Uuid& identifier = Uuid::Nil(), const char16_t* name = u"")
{
    return BrokerTesting::Bind<MediaStreamBinding>(path, identifier, name);
}

// The height is fixed at 2; the width only tells pictures apart for the reader, since most checks
// compare pointers.
Ref<Image> Picture(std::uint32_t width)
{
    return Ref<Image>(Image::Create(width, 2, false));
}

// Each test on a manager of its own with the two announced streams.
struct Streams : testing::Test, TwoAnnouncedStreams
{
    // A fatal assertion here keeps the test body from running, so the tests may use the manager
    // and both streams without checking them.
    void SetUp() override { ASSERT_TRUE(manager); }
};

using MediaStreamBrokers = Streams;

TEST_F(MediaStreamBrokers, ABindingConnectsByPathAndTakesTheStreamsIdentifierAndName)
{
    MediaStreamBroker broker(manager.get());
    // The stored name differs from the stream's on purpose: the check for "Server - B" below shows
    // that connecting overwrites it.
    broker.SetStream(Binding(u"Fake/B", Uuid::Nil(), u"stored name"));
    ASSERT_TRUE(broker.IsConnected());
    EXPECT_EQ(broker.GetConnectedIdentifier(), b->GetIdentifier());
    const MediaStreamBinding bound = broker.GetBinding();
    EXPECT_EQ(bound.identifier, b->GetIdentifier());
    EXPECT_EQ(bound.path.ToUtf8String(), "Fake/B");
    EXPECT_EQ(bound.displayName.ToUtf8String(), "Server - B");
    EXPECT_EQ(b->GetConsumerCount(0), 1u);
    EXPECT_EQ(a->GetConsumerCount(0), 0u);

    // A stored identifier wins over the path.
    MediaStreamBroker byIdentifier(manager.get());
    byIdentifier.SetStream(Binding(u"Fake/B", a->GetIdentifier()));
    EXPECT_EQ(byIdentifier.GetConnectedIdentifier(), a->GetIdentifier());
}

TEST_F(MediaStreamBrokers, RebindingFromAConnectedStream)
{
    // From a broker connected to A through the binding "Fake/A".
    struct Case
    {
        const char* name;
        // Called inside the loop with the fixture, so that a case can put the identifier of a live
        // stream into its binding.
        std::function<MediaStreamBinding(Streams&)> binding;
        std::optional<int> connectedTo; // 0 A, 1 B, none: not connected
        const char* path;
        const char* displayName;
        // 1 only where the connection to A is kept; 0 shows that rebinding also took the broker
        // off A's list of consumers.
        std::uint32_t consumersOfA;
    };
    const Case cases[] = {
        // A reconnect would find B by the identifier; the same path keeps A, and the stored name too.
        {"the same path with another identifier and name",
         [](Streams& s) { return Binding(u"Fake/A", s.b->GetIdentifier(), u"Other"); }, 0, "Fake/A", "Server - A",
         1},
        {"another path", [](Streams&) { return Binding(u"Fake/B"); }, 1, "Fake/B", "Server - B", 0},
        {"a path of no stream", [](Streams&) { return Binding(u"Fake/None", Uuid::Nil(), u"Kept"); },
         std::nullopt, "Fake/None", "Kept", 0},
        {"an empty binding", [](Streams&) { return MediaStreamBinding{}; }, std::nullopt, "", "", 0},
        // Without a path there is no connection, even to a stream the identifier names.
        {"an identifier without a path", [](Streams& s) { return Binding(u"", s.b->GetIdentifier()); },
         std::nullopt, "", "", 0},
    };
    for (const Case& c : cases)
    {
        // A new broker for each case: the previous one has left its stream by then, so the
        // consumer counts start again from 0.
        MediaStreamBroker broker(manager.get());
        broker.SetStream(Binding(u"Fake/A"));
        ASSERT_EQ(broker.GetConnectedIdentifier(), a->GetIdentifier()) << c.name;
        broker.SetStream(c.binding(*this));
        // A broker that is not connected must report the nil identifier, whatever identifier its
        // binding carries.
        const Uuid expected =
            !c.connectedTo ? Uuid::Nil() : (*c.connectedTo == 0 ? a->GetIdentifier() : b->GetIdentifier());
        EXPECT_EQ(broker.GetConnectedIdentifier(), expected) << c.name;
        EXPECT_EQ(broker.IsConnected(), c.connectedTo.has_value()) << c.name;
        EXPECT_EQ(broker.GetBinding().path.ToUtf8String(), c.path) << c.name;
        EXPECT_EQ(broker.GetBinding().displayName.ToUtf8String(), c.displayName) << c.name;
        EXPECT_EQ(a->GetConsumerCount(0), c.consumersOfA) << c.name;
        // Comparing an empty optional with 1 gives false, so the cases without a connection expect
        // 0 consumers here.
        EXPECT_EQ(b->GetConsumerCount(0), c.connectedTo == 1 ? 1u : 0u) << c.name;
        // Neither conduit was given a frame, so the result is null for the connected cases too.
        EXPECT_EQ(broker.GetVideoFrame().IsNull(), true) << c.name;
    }
}

TEST_F(MediaStreamBrokers, DisconnectKeepsTheBindingAndConnectFindsTheStreamAgain)
{
    MediaStreamBroker broker(manager.get());
    broker.SetStream(Binding(u"Fake/A"));
    broker.Disconnect();
    EXPECT_FALSE(broker.IsConnected());
    EXPECT_EQ(a->GetConsumerCount(0), 0u);
    EXPECT_EQ(broker.GetBinding().path.ToUtf8String(), "Fake/A");
    broker.Connect();
    EXPECT_EQ(broker.GetConnectedIdentifier(), a->GetIdentifier());
    // Connecting a connected broker does nothing.
    broker.Connect();
    // A second registration by the repeated Connect would make this 2.
    EXPECT_EQ(a->GetConsumerCount(0), 1u);
}

TEST_F(MediaStreamBrokers, AStreamThatAppearsLaterIsConnectedByTheNextConnect)
{
    MediaStreamBroker broker(manager.get());
    broker.SetStream(Binding(u"Fake/Later"));
    EXPECT_FALSE(broker.IsConnected());
    // Declared after the broker and so destroyed before it. Until Announce the manager does not
    // offer the stream, and even then the broker connects only when Connect is called.
    FakeMediaStream later(*server, u"Later", u"Fake/Later");
    later.Announce();
    broker.Connect();
    EXPECT_EQ(broker.GetConnectedIdentifier(), later.GetIdentifier());
    EXPECT_EQ(broker.GetBinding().displayName.ToUtf8String(), "Server - Later");
    // An empty binding is the way to leave a stream for good: unlike Disconnect, it also clears
    // the stored path.
    broker.SetStream(MediaStreamBinding{});
    EXPECT_EQ(later.GetConsumerCount(0), 0u);
}

TEST_F(MediaStreamBrokers, AStreamThatGoesLeavesTheBrokerBoundAndItsLastFrameWithTheHolder)
{
    MediaStreamBroker broker(manager.get());
    broker.SetStream(Binding(u"Fake/A"));
    // Copied now because the stream is destroyed below, while the binding has to keep its
    // identifier.
    const Uuid identifier = a->GetIdentifier();
    a->GetConduit()->SetVideoFrame(Picture(8));
    Ref<Image> held = broker.GetVideoFrame();
    ASSERT_TRUE(held);

    // Destroys the stream while the broker is connected to it. The broker has to drop both the
    // connection and the frame it kept: a reference left in it would make the count checked below
    // 2 instead of 1.
    a.reset();
    EXPECT_FALSE(broker.IsConnected());
    EXPECT_TRUE(broker.GetVideoFrame().IsNull());
    const MediaStreamBinding bound = broker.GetBinding();
    EXPECT_EQ(bound.path.ToUtf8String(), "Fake/A");
    EXPECT_EQ(bound.identifier, identifier);
    // The reference taken before is still the whole frame.
    EXPECT_EQ(held->ReferenceCount(), 1u);
    EXPECT_EQ(held->GetWidth(), 8u);

    // A withdrawn stream tells its consumers as well; announced again, Connect finds it.
    broker.SetStream(Binding(u"Fake/B"));
    // Here the stream object lives on and is only withdrawn, so its consumer count can still be
    // read: it must have let the broker go by itself.
    b->Withdraw();
    EXPECT_FALSE(broker.IsConnected());
    EXPECT_EQ(b->GetConsumerCount(0), 0u);
    b->Announce();
    broker.Connect();
    EXPECT_EQ(broker.GetConnectedIdentifier(), b->GetIdentifier());
}

TEST_F(MediaStreamBrokers, ABrokerThatWentIsNotToldWhenItsStreamGoes)
{
    // Under AddressSanitizer a call into the deleted broker fails the test.
    {
        MediaStreamBroker broker(manager.get());
        broker.SetStream(Binding(u"Fake/A"));
        ASSERT_EQ(a->GetConsumerCount(0), 1u);
    }
    // The broker's destructor has to remove it from the stream; otherwise the reset that follows
    // would notify an object that no longer exists.
    EXPECT_EQ(a->GetConsumerCount(0), 0u);
    a.reset();
}

TEST_F(MediaStreamBrokers, SnapshotFramesComeBeforeTheStreamsUntilCleared)
{
    MediaStreamBroker broker(manager.get());
    broker.SetStream(Binding(u"Fake/A"));
    const Ref<Image> live = Picture(4);
    const Ref<LaserImage> liveLaser = LaserImage::Create(3);
    a->GetConduit()->SetVideoFrame(live);
    a->GetConduit()->SetLaserFrame(liveLaser);
    const Ref<Image> played = Picture(6);
    const Ref<LaserImage> playedLaser = LaserImage::Create(5);

    struct Case
    {
        const char* name;
        bool video;
        bool laser;
    };
    for (const Case& c : {Case{"both", true, true}, Case{"video only", true, false}, Case{"laser only", false, true},
                          Case{"neither", false, false}})
    {
        // Null for one kind leaves that kind live. Each call replaces the whole pair: "laser only"
        // follows "video only", so the video must return to the live frame without a call to
        // ClearSnapshotFrames.
        broker.SetSnapshotFrames(c.video ? played : nullptr, c.laser ? playedLaser : nullptr);
        EXPECT_EQ(broker.GetVideoFrame().Get(), c.video ? played.Get() : live.Get()) << c.name;
        EXPECT_EQ(broker.GetLaserFrame().Get(), c.laser ? playedLaser.Get() : liveLaser.Get()) << c.name;
        // A new live frame does not replace a snapshot frame.
        const Ref<Image> newer = Picture(10);
        a->GetConduit()->SetVideoFrame(newer);
        EXPECT_EQ(broker.GetVideoFrame().Get(), c.video ? played.Get() : newer.Get()) << c.name;
        // Puts back the frame that the next case expects as the live one.
        a->GetConduit()->SetVideoFrame(live);
    }
    // The last case of the loop left no snapshot set, so both are set again to give
    // ClearSnapshotFrames something to clear.
    broker.SetSnapshotFrames(played, playedLaser);
    broker.ClearSnapshotFrames();
    EXPECT_EQ(broker.GetVideoFrame().Get(), live.Get());
    EXPECT_EQ(broker.GetLaserFrame().Get(), liveLaser.Get());
    // The one reference left is the test's own; the frame never went into a conduit.
    EXPECT_EQ(played->ReferenceCount(), 1u) << "the broker let the snapshot frame go";

    // Snapshot frames show on a broker without a stream, too.
    MediaStreamBroker unbound(manager.get());
    unbound.SetSnapshotFrames(played, nullptr);
    EXPECT_EQ(unbound.GetVideoFrame().Get(), played.Get());
    EXPECT_TRUE(unbound.GetLaserFrame().IsNull());
}

TEST_F(MediaStreamBrokers, TheLiveFramesFollowEveryChangeOfTheConduit)
{
    // The broker keeps what it took last; each replacement of either kind must still reach it.
    MediaStreamBroker broker(manager.get());
    broker.SetStream(Binding(u"Fake/A"));
    const Ref<Image> first = Picture(3);
    const Ref<Image> second = Picture(5);
    const Ref<LaserImage> laser = LaserImage::Create(2);
    // Plain pointers, valid because the references above own the frames for the whole test. The
    // steps set, replace and clear each kind, partly with the other unchanged: from the second to
    // the third only the laser frame arrives, from the third to the fourth only the video frame
    // goes.
    const struct
    {
        Image* video;
        LaserImage* laser;
    } steps[] = {{first.Get(), nullptr}, {second.Get(), nullptr}, {second.Get(), laser.Get()},
                 {nullptr, laser.Get()}, {first.Get(), nullptr}, {nullptr, nullptr}};
    for (const auto& step : steps)
    {
        a->GetConduit()->SetVideoFrame(Ref<Image>(step.video));
        a->GetConduit()->SetLaserFrame(Ref<LaserImage>(step.laser));
        EXPECT_EQ(broker.GetVideoFrame().Get(), step.video);
        EXPECT_EQ(broker.GetLaserFrame().Get(), step.laser);
        // A repeated read without a change in between must give the same frame, also after the
        // laser frame was read.
        EXPECT_EQ(broker.GetVideoFrame().Get(), step.video) << "asked again";
    }
    // Connected to another stream, the broker shows that stream's frames, not the ones it kept.
    a->GetConduit()->SetVideoFrame(first);
    // This read makes the broker take A's frame, so that the switch to B has a kept frame to
    // discard.
    EXPECT_EQ(broker.GetVideoFrame().Get(), first.Get());
    broker.SetStream(Binding(u"Fake/B"));
    // B has no frame yet. Null is the right answer here; A's frame would mean that the kept one
    // survived the change of stream.
    EXPECT_TRUE(broker.GetVideoFrame().IsNull());
    b->GetConduit()->SetVideoFrame(second);
    EXPECT_EQ(broker.GetVideoFrame().Get(), second.Get());
    // The two holders are the test and A's conduit, which still has the frame; a reference kept by
    // the broker would make it 3.
    EXPECT_EQ(first->ReferenceCount(), 2u) << "the broker let A's frame go";
}

TEST_F(MediaStreamBrokers, WithoutAManagerNothingConnects)
{
    // The fixture's manager does have a stream "Fake/A", but this broker cannot reach it.
    // SetStream and Connect must cope with the null manager, and the binding is stored all the
    // same.
    MediaStreamBroker broker(nullptr);
    broker.SetStream(Binding(u"Fake/A"));
    broker.Connect();
    EXPECT_FALSE(broker.IsConnected());
    EXPECT_EQ(broker.GetBinding().path.ToUtf8String(), "Fake/A");
    EXPECT_EQ(a->GetConsumerCount(0), 0u);
}

} // namespace
