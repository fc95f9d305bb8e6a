// Video streams of the media server "Video Players": how they are listed and found, what their end tells, and what
// the video passes make of files and devices, good and bad. The clips are encoded by the tests themselves.

#include "Core/Imaging/Video/WMFVideoFramework.h"
#include "Model/RealTime/Video.h"
#include "Platform/Windowing/MessageWindow.h"
#include "RealTimeTesting.h"
#include "Support/WaitFor.h"
#include "VideoTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace
{

using namespace VideoTesting;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;
using Model::RealTime::Video;

// Each call draws a fresh identifier, so streams sharing a name still differ by it. A refused
// stream comes back as an empty Ref, which the caller has to test. The default 64 x 36 serves the
// tests that look only at a frame's first pixel.
Ref<Video> MakeVideo(VideoFixture& fixture, const char16_t* name, std::uint32_t width = 64, std::uint32_t height = 36)
{
    return Video::Create(fixture.manager, Uuid::Create(), String(name), width, height);
}

// Tells only whether a stream was found: the conduit, the identifier and the display name are
// dropped. The consumer of a successful call stays registered with the stream even so, and has to
// live as long as the stream does.
bool Connects(Communication::Base::Manager& manager, const Uuid& identifier, const char16_t* path,
              Communication::Base::MediaStreamConsumer& consumer)
{
    Uuid connected;
    String display;
    return bool(manager.ConnectMediaStream(identifier, String(path), &consumer, connected, display));
}

TEST(RealTimeVideo, AStreamIsListedUnderItsNameAndFollowsARename)
{
    VideoFixture fixture;
    // The fixture's constructor puts up with a missing communication manager, but this test
    // dereferences it.
    ASSERT_TRUE(fixture.communication);
    // Consumers outlive the stream, which tells them of its end.
    RecordingConsumer byPath, byIdentifier, late;
    // Declared after the fixture, so its reference is released before the manager and the media
    // server are destroyed.
    Ref<Video> video = MakeVideo(fixture, u"Intro");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetPath().ToUtf8String(), "VideoPlayers/Intro");
    EXPECT_EQ(video->GetDisplayName().ToUtf8String(), "Video Players - Intro");
    EXPECT_EQ(fixture.manager.GetVideoCount(), 1u);
    {
        Core::Concurrency::ScopedCriticalSection guard(fixture.communication->GetLock());
        EXPECT_NE(fixture.communication->GetMediaStreams().FindNode(video.Get()), nullptr);
    }
    EXPECT_TRUE(fixture.manager.ProcessVideos()) << "a new stream raises the video work flag";

    Uuid connected;
    String display;
    // With a nil identifier only the path can find the stream; the call then fills in the
    // identifier of the stream it found.
    Ref<Communication::Base::MediaConduit> conduit = fixture.communication->ConnectMediaStream(
        Uuid::Nil(), String(u"VideoPlayers/Intro"), &byPath, connected, display);
    EXPECT_TRUE(conduit == video->GetConduit());
    EXPECT_TRUE(connected == video->GetIdentifier());

    video->SetName(String(u"Finale"));
    EXPECT_EQ(video->GetPath().ToUtf8String(), "VideoPlayers/Finale");
    // The old path stops working at once, without a video pass in between. The refused consumer is
    // not registered, so it can be used again on the next line.
    EXPECT_FALSE(Connects(*fixture.communication, Uuid::Nil(), u"VideoPlayers/Intro", late));
    EXPECT_TRUE(Connects(*fixture.communication, Uuid::Nil(), u"VideoPlayers/Finale", late));
    // The path given here is stale, so only the identifier can make this succeed.
    EXPECT_TRUE(Connects(*fixture.communication, video->GetIdentifier(), u"VideoPlayers/Intro", byIdentifier))
        << "the identifier still finds it";
    // The three are byPath, late and byIdentifier. The refused attempt of late adds nothing, and
    // the rename keeps byPath, which connected under the old name.
    EXPECT_EQ(video->GetConsumerCount(0), 3u);
}

TEST(RealTimeVideo, StreamsAreMadeOnlyWithAServerAndAFrameSize)
{
    VideoFixture fixture;
    // A manager of its own that is never given a media server, unlike the one in the fixture.
    Model::RealTime::Manager bare;
    EXPECT_FALSE(Video::Create(bare, Uuid::Create(), String(u"A"), 64, 36)) << "no video media server";
    EXPECT_FALSE(MakeVideo(fixture, u"A", 0, 36));
    EXPECT_FALSE(MakeVideo(fixture, u"A", 64, 0));
    // Neither side is zero here, but the product is 10,000,000,000 pixels, more than 32 bits can
    // count.
    EXPECT_FALSE(MakeVideo(fixture, u"A", 100000, 100000));
    // A refused stream must leave no entry behind in the manager's list.
    EXPECT_EQ(fixture.manager.GetVideoCount(), 0u);
    EXPECT_EQ(fixture.communication->GetMediaServerCount(), 1u);
}

TEST(RealTimeVideo, TheLastReferenceWithdrawsTheStreamAndTellsItsConsumers)
{
    VideoFixture fixture;
    Ref<Video> video = MakeVideo(fixture, u"Intro");
    ASSERT_TRUE(video);
    // Declared after the stream and so destroyed before it would be; both references are therefore
    // reset within the body, while the consumer can still be told.
    RecordingConsumer consumer;
    Uuid connected;
    String display;
    Ref<Communication::Base::MediaConduit> conduit = fixture.communication->ConnectMediaStream(
        Uuid::Nil(), String(u"VideoPlayers/Intro"), &consumer, connected, display);
    ASSERT_TRUE(conduit);
    Ref<Video> second = video;
    video.Reset();
    EXPECT_EQ(consumer.removed, 0) << "another reference keeps it";
    second.Reset();
    EXPECT_EQ(consumer.removed, 1);
    EXPECT_EQ(fixture.manager.GetVideoCount(), 0u);
    // Both the remembered identifier and the path are tried, so neither may still lead to the
    // withdrawn stream.
    EXPECT_FALSE(Connects(*fixture.communication, connected, u"VideoPlayers/Intro", consumer));
    EXPECT_FALSE(conduit->GetVideoFrame()) << "the consumer's conduit outlives the stream";
}

TEST(RealTimeVideo, APlaylistPlaysItsFilesInTurnAtTheRequestedSize)
{
    VideoFixture fixture;
    const std::string red = fixture.WriteClip("red.nut", Red);
    const std::string blue = fixture.WriteClip("blue.nut", Blue);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    Ref<Video> video = MakeVideo(fixture, u"Show", 32, 16);
    // A plain reference takes no share in the conduit, so video has to stay alive for as long as
    // it is used.
    const auto& conduit = *video->GetConduit();
    // The flag beside each path tells whether the file loops; with false, the end of the file
    // hands over to the next entry.
    video->SetFiles({{String::FromUtf8(red), false}, {String::FromUtf8(blue), false}});
    // That nothing appears can only be checked by running passes for a while: 50 ms is longer than
    // one frame of 40 ms.
    fixture.Pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(conduit.GetVideoFrame()) << "nothing plays before an entry is chosen";

    video->PlayFile(0);
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Red; }));
    // The manager is not started in this test, so passes run only inside Pump and PumpUntil on
    // this same thread. That is why the frame can be read here without the conduit's lock.
    Ref<Core::Imaging::Image> frame = conduit.GetVideoFrame();
    EXPECT_EQ(frame->GetWidth(), 32u);
    EXPECT_EQ(frame->GetHeight(), 16u);
    // The 8 x 4 clip is enlarged to 32 x 16, so the last pixel has index 511. The first pixel was
    // already seen to be red by FrameColour.
    EXPECT_EQ(frame->GetPixels()[32 * 16 - 1], Red) << "the whole frame is scaled";
    EXPECT_EQ(video->GetCurrentWidth(), 32u);
    const std::uint32_t revision = frame->GetRevision();
    EXPECT_GE(revision, 1u);
    // The Ref taken earlier is watched, not a newly fetched frame: later frames are written into
    // the same image and raise its revision.
    ASSERT_TRUE(fixture.PumpUntil([&] { return frame->GetRevision() > revision; })) << "one revision a frame";

    // The red clip ends, the blue one follows, then the red one again.
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Blue; }));
    EXPECT_EQ(video->GetPlayingFile(), 1);
    // Neither entry loops, yet after the last one the playlist returns to its first.
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Red; }));
    EXPECT_EQ(video->GetPlayingFile(), 0);
}

TEST(RealTimeVideo, ALoopingFileStartsAgainInsteadOfHandingOver)
{
    VideoFixture fixture;
    Ref<Video> video = MakeVideo(fixture, u"Loop");
    const auto& conduit = *video->GetConduit();
    video->SetFiles({{String::FromUtf8(fixture.WriteClip("green.nut", Green)), true},
                     {String::FromUtf8(fixture.WriteClip("blue.nut", Blue)), false}});
    video->PlayFile(0);
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Green; }));
    Ref<Core::Imaging::Image> frame = conduit.GetVideoFrame();
    // The clip lasts 120 ms: after four times that it still plays, with frames coming.
    const std::uint32_t revision = frame->GetRevision();
    fixture.Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(video->GetPlayingFile(), 0);
    EXPECT_EQ(FrameColour(conduit), Green);
    // The clip has three frames and at least one was counted before the revision was read, so at
    // most two were left in that run. Three more can only come from a restart. At 25 frames a
    // second 500 ms would give about twelve, which leaves room for a slow machine.
    EXPECT_GE(frame->GetRevision(), revision + 3);
    EXPECT_TRUE(conduit.GetVideoFrame() == frame) << "a loop keeps its image";
}

TEST(RealTimeVideo, NothingPlaysForAnEntryOutsideThePlaylist)
{
    VideoFixture fixture;
    Ref<Video> video = MakeVideo(fixture, u"Show");
    const auto& conduit = *video->GetConduit();
    video->SetFiles({{String::FromUtf8(fixture.WriteClip("red.nut", Red)), true}});
    // The playlist has one entry, so 0 is the only valid index: 1 lies just past the end, 100 far
    // past it, and the other two are negative.
    for (std::int32_t index : {1, 100, -1, -7})
    {
        SCOPED_TRACE(index);
        // Every round starts from a playing file; otherwise the frame would already be gone after
        // the first index and the later ones would prove nothing.
        video->PlayFile(0);
        ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Red; }));
        video->PlayFile(index);
        // No pass runs between the two calls, so PlayFile itself has to clear the frame. The
        // passes below then show that it does not come back.
        EXPECT_FALSE(conduit.GetVideoFrame()) << "the frame is dropped at once";
        fixture.Pump(std::chrono::milliseconds(100));
        EXPECT_FALSE(conduit.GetVideoFrame());
        EXPECT_EQ(video->GetCurrentWidth(), 0u);
        EXPECT_FALSE(fixture.manager.ProcessVideos()) << "with nothing to play the stream rests";
    }
}

TEST(RealTimeVideo, BrokenFilesGiveNoFrame)
{
    VideoFixture fixture;
    const std::string clip = fixture.WriteClip("whole.nut", Red, 10);
    std::ifstream in(clip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cases below cut at 40 and 120 bytes; a clip longer than 200 makes sure that both really
    // lose data.
    ASSERT_GT(bytes.size(), 200u);
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing", fixture.folder / "missing.nut"},
        {"empty", fixture.WriteBytes("empty.nut", "")},
        {"not video", fixture.WriteBytes("text.nut", "this is no video at all, only words")},
        {"cut in its header", fixture.WriteBytes("header.nut", bytes.substr(0, 40))},
        {"cut before its first frame", fixture.WriteBytes("first.nut", bytes.substr(0, 120))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stream of the previous round was released at the end of its scope, so each case
        // starts with a new one that has no playlist or failure behind it.
        Ref<Video> video = MakeVideo(fixture, u"Broken");
        video->SetFiles({{String::FromUtf8(c.path), false}});
        video->PlayFile(0);
        fixture.Pump(std::chrono::milliseconds(300));
        EXPECT_FALSE(video->GetConduit()->GetVideoFrame());
        EXPECT_FALSE(fixture.manager.ProcessVideos()) << "a file that gave nothing is not opened again and again";
    }
}

TEST(RealTimeVideo, AFileCutShortPlaysWhatItHasAndHandsOver)
{
    VideoFixture fixture;
    const std::string clip = fixture.WriteClip("long.nut", Red, 10);
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The multiplication comes first, since 2 / 3 alone would be 0 in integers: 3000 bytes give
    // 2000. The header and the early frames remain, the end is missing.
    const std::string cut = fixture.WriteBytes("cut.nut", bytes.substr(0, bytes.size() * 2 / 3));
    Ref<Video> video = MakeVideo(fixture, u"Cut");
    const auto& conduit = *video->GetConduit();
    video->SetFiles({{String::FromUtf8(cut), false}, {String::FromUtf8(fixture.WriteClip("blue.nut", Blue)), false}});
    video->PlayFile(0);
    // Red has to be seen first; waiting for blue alone would also pass if the cut file were
    // skipped unplayed.
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Red; }));
    EXPECT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Blue; }));
}

TEST(RealTimeVideo, AMissingDeviceGivesNoFrameUntilItAppears)
{
    VideoFixture fixture;
    using Core::Imaging::Video::WMFVideoFramework;
    const char* const link = "/dev/v4l/by-id/usb-Showdeck_Stage_Camera-video-index0";
    // A looping clip stands in for the camera; the device list is the test's.
    const std::string camera = fixture.WriteClip("camera.nut", Green, 200);
    std::mutex mutex;
    std::vector<Platform::Media::CaptureDevice> present;
    // The lambda refers to the local mutex and list, so the end of the test puts an empty source
    // in its place before they go.
    WMFVideoFramework::SetDeviceListSource([&] {
        std::lock_guard<std::mutex> guard(mutex);
        return present;
    });
    ASSERT_TRUE(WMFVideoFramework::Startup());

    Ref<Video> video = MakeVideo(fixture, u"Camera");
    const auto& conduit = *video->GetConduit();
    video->SetSource(String::FromUtf8(link));
    fixture.Pump(std::chrono::milliseconds(100));
    EXPECT_FALSE(conduit.GetVideoFrame());
    // Unlike an entry outside the playlist or a broken file, a missing device leaves work pending,
    // so the stream can start once the device is there.
    EXPECT_TRUE(fixture.manager.ProcessVideos()) << "the stream waits for its device";

    {
        std::lock_guard<std::mutex> guard(mutex);
        // The first field matches the source set on the stream; the second is what gets opened,
        // here the clip.
        present.push_back({link, camera, "Showdeck Stage Camera", ""});
    }
    // The system reports a video device coming: the notification window has the sessions look again.
    ASSERT_TRUE(Platform::Windowing::PostMessage(WMFVideoFramework::NotificationWindow.load(),
                                                 WMFVideoFramework::DeviceChangeMessage,
                                                 WMFVideoFramework::DeviceArrival,
                                                 WMFVideoFramework::DeviceTypeInterface));
    Platform::Windowing::Message message;
    // A posted message only waits in the queue until it is dispatched, and no other loop runs in
    // this test. The last argument takes each message off the queue, so the loop ends when it is
    // empty.
    while (Platform::Windowing::PeekMessage(message, Platform::Windowing::NoWindow, 0, 0, true))
        Platform::Windowing::DispatchMessage(message);
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Green; }));
    Ref<Core::Imaging::Image> frame = conduit.GetVideoFrame();

    video->SetSource(String::FromUtf8(link));
    EXPECT_TRUE(conduit.GetVideoFrame() == frame) << "the same device changes nothing";
    video->SetSource(String(u"/dev/v4l/by-id/usb-Gone-video-index0"));
    EXPECT_FALSE(conduit.GetVideoFrame()) << "another device drops the frame";
    fixture.Pump(std::chrono::milliseconds(100));
    EXPECT_FALSE(conduit.GetVideoFrame());

    // The stream goes before the framework that serves its device is shut down, and the list
    // source is replaced last.
    video.Reset();
    WMFVideoFramework::Shutdown();
    WMFVideoFramework::SetDeviceListSource({});
}

TEST(RealTimeVideo, AFrozenClockTakesNoNewFrames)
{
    VideoFixture fixture;
    Ref<Video> video = MakeVideo(fixture, u"Still");
    const auto& conduit = *video->GetConduit();
    // Looping matters: a clip of 120 ms played once would end by itself, and a still revision
    // would then prove nothing about the clock.
    video->SetFiles({{String::FromUtf8(fixture.WriteClip("red.nut", Red)), true}});
    video->PlayFile(0);
    ASSERT_TRUE(fixture.PumpUntil([&] { return FrameColour(conduit) == Red; }));
    Ref<Core::Imaging::Image> frame = conduit.GetVideoFrame();
    fixture.manager.FreezeTime(1000);
    const std::uint32_t revision = frame->GetRevision();
    // Five frames would fall due in 200 ms if the clock ran.
    fixture.Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(frame->GetRevision(), revision);
    fixture.manager.UnfreezeTime();
    EXPECT_TRUE(fixture.PumpUntil([&] { return frame->GetRevision() > revision; }));
}

TEST(RealTimeVideo, TheVideoThreadPublishesFramesOnItsOwn)
{
    VideoFixture fixture;
    Ref<Video> video = MakeVideo(fixture, u"Threaded");
    video->SetFiles({{String::FromUtf8(fixture.WriteClip("blue.nut", Blue)), true}});
    ASSERT_TRUE(fixture.manager.Start());
    EXPECT_EQ(fixture.manager.GetVideoThread().GetName().ToUtf8String(), "Video processing");
    video->PlayFile(0);
    // Here the video thread writes the frames, so the lock that FrameColour takes is needed. No
    // pass is run by the test itself; the check after the wait decides the result.
    TestSupport::WaitFor([&] { return FrameColour(*video->GetConduit()) == Blue; }, nullptr, std::chrono::seconds(5));
    EXPECT_EQ(FrameColour(*video->GetConduit()), Blue);
    // Ends the video thread while the stream still exists. The fixture's destructor calls Stop
    // once more.
    fixture.manager.Stop();
}

} // namespace
