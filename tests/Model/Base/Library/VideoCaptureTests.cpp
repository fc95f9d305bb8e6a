// Video input nodes read from project streams and published as streams of the media server "Video Players", and
// the project's re-resolution of its fixtures' brokers when the stream list changes.

#include "Communication/Base/Manager.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Library/VideoCapture.h"
#include "Model/RealTime/Video.h"
#include "Model/RealTime/VideoTesting.h"
#include "Model/Base/FixtureTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaitFor.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using TestFiles::ProjectFileRecord;
using TestFiles::VideoCaptureRecord;

// Only the path is filled in; the other fields keep their defaults, so a broker given this binding
// has nothing but the path to find its stream by.
MediaStreamBinding Bound(const char16_t* path)
{
    MediaStreamBinding binding;
    binding.path = String(path);
    return binding;
}

// A fixture showing one stream, as a lighting fixture's light source does: attaching binds, detaching unbinds,
// the project's re-resolution connects.
class StreamFixture : public FixtureTesting::TestFixture
{
public:
    // The path is stored but not bound yet: a fixture that has not been attached has a broker
    // without a stream. The broker is declared before the binding and so is initialised first,
    // which is why the list has this order.
    StreamFixture(Document* document, const char16_t* path)
        : TestFixture(document), broker(ProjectServices::CommunicationManagerOf(this)), binding(Bound(path))
    {
    }
    // Setting an empty binding here lets the stream go in the destructor's body, while the broker
    // and the document are still there, also for a fixture that was never detached.
    ~StreamFixture() override { broker.SetStream(MediaStreamBinding{}); }
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override
    {
        // The base attaches first, so the fixture has its place in the document before its broker
        // looks for a stream. If the stream is already published, the broker is connected when
        // this returns; otherwise it waits with the path set.
        TestFixture::Attach(parent, undoRedo, silent);
        broker.SetStream(binding);
    }
    void Detach(bool undoRedo) override
    {
        // The binding member is left alone here and only the broker is emptied, so a later Attach
        // can bind the same path again.
        TestFixture::Detach(undoRedo);
        broker.SetStream(MediaStreamBinding{});
    }
    // The project calls this when the stream list has changed. Connect works on the binding set by
    // Attach, so a broker that found nothing then gets a second try without being told its path
    // again.
    void ResolveMediaStream() override { broker.Connect(); }

    MediaStreamBroker broker;

private:
    MediaStreamBinding binding;
};

// The managers of the video tests and a project made, or read from a stream, with them. The project goes first.
struct Captures : VideoTesting::VideoFixture
{
    // The project was given plain pointers to the managers, which belong to the base, so it has to
    // end while they still exist.
    ~Captures() { project.reset(); }

    // The stream file of the record read with the managers; the reader's code.
    std::int32_t Read(const ProjectFileRecord& record)
    {
        const std::string path = folder / "captures.k4p";
        // An expectation, not an assertion: an assertion returns without a value, which this
        // method cannot do. If writing fails, the read still runs and its code is returned.
        EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
        ProjectDeserializationContext context;
        // Both managers must be in the context before the read, because the nodes are published
        // while the project is read and not by a later call.
        context.SetCommunicationManager(communication.get());
        context.SetRealTimeManager(&manager);
        // Starts at 0, the value the tests take for success. After a failed read it holds the
        // reader's code and project is null.
        std::int32_t error = 0;
        project = Project::ReadFile(context, String::FromUtf8(path), &error);
        return error;
    }
    void Make() { project = Project::Create(communication.get(), &manager); }
    VideoCapture* Add(const char16_t* name, const char16_t* link = u"")
    {
        // The test never deletes the node; once added it belongs to the project's list. Name and
        // link are written straight to the stored values, since there is no stream yet that a
        // change would have to reach.
        auto* capture = new VideoCapture(project.get());
        *capture->Name.GetValuePointer() = String(name);
        *capture->DeviceLink.GetValuePointer() = String(link);
        // Adding attaches the node, and attaching publishes its stream under the name it has at
        // that moment. Name and link must therefore be set before this line. No undo step is
        // recorded, so a test's first undo reverts the test's own change.
        project->VideoCaptures.AddWithoutUndo(capture);
        return capture;
    }
    std::uint32_t StreamCount()
    {
        // The communication manager has a thread of its own that deals with the stream list, so
        // the list is counted under the manager's lock. The guard lives until the count has been
        // returned.
        Core::Concurrency::ScopedCriticalSection guard(communication->GetLock());
        return communication->GetMediaStreams().Count();
    }

    std::unique_ptr<Project> project;
};

// An absent value and an empty one stay different in the record, so that a test can write both
// forms; a reader is expected to give an empty string for either.
VideoCaptureRecord Capture(std::optional<std::string> name, std::optional<std::string> link,
                           std::optional<std::string> description)
{
    VideoCaptureRecord record;
    record.name = std::move(name);
    record.deviceLink = std::move(link);
    record.description = std::move(description);
    return record;
}

std::string Utf8(const String& text)
{
    return text.ToUtf8String();
}

TEST(VideoCaptures, ReadNodesPublishTheirStreamsWithABlankFrame)
{
    Captures show;
    ProjectFileRecord record;
    // The three records cover a link left out, a name and description left out, and text beyond
    // ASCII. None has a device to open, which is what gives them the blank frame checked below.
    record.videoCaptures = {Capture("Stage left", std::nullopt, "front"), Capture(std::nullopt, "", std::nullopt),
                            Capture("Ünïcode", "", "€")};
    ASSERT_EQ(show.Read(record), 0);
    ASSERT_EQ(show.project->VideoCaptures.GetCount(), 3u);
    struct Expected
    {
        const char* name;
        const char* description;
    };
    const Expected expected[] = {{"Stage left", "front"}, {"", ""}, {"Ünïcode", "€"}};
    std::vector<Uuid> identifiers;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const VideoCapture& capture = *show.project->VideoCaptures[i];
        EXPECT_EQ(Utf8(capture.Name.Get()), expected[i].name);
        EXPECT_EQ(Utf8(capture.DeviceLink.Get()), "");
        EXPECT_EQ(Utf8(capture.Description.Get()), expected[i].description);
        Model::RealTime::Video* video = capture.GetVideo();
        ASSERT_NE(video, nullptr) << i;
        // The path is the fixed prefix and the node's name: "Stage left" gives "VideoPlayers/Stage
        // left", and the node without a name gives just "VideoPlayers/". An empty name does not
        // keep a node from being published.
        EXPECT_EQ(Utf8(video->GetPath()), std::string("VideoPlayers/") + expected[i].name);
        EXPECT_EQ(Utf8(video->GetDisplayName()), std::string("Video Players - ") + expected[i].name);
        // The stream carries the node's own identifier. Connections are compared by it in the
        // tests below, since it stays the same when a name and with it the path changes.
        EXPECT_EQ(video->GetIdentifier(), capture.GetIdentifier());
        EXPECT_EQ(video->GetCurrentWidth(), 640u);
        EXPECT_EQ(video->GetCurrentHeight(), 360u);
        Core::Types::Ref<Core::Imaging::Image> frame = video->GetConduit()->GetVideoFrame();
        // Stops the test here if there is no frame, because the next lines dereference it.
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->GetWidth(), 640u);
        EXPECT_EQ(frame->GetHeight(), 360u);
        EXPECT_EQ(frame->GetPixels()[0], 0u);
        identifiers.push_back(capture.GetIdentifier());
    }
    // The records state no identifiers, so each node must have been given one of its own; two
    // equal ones would make their streams indistinguishable to consumers.
    EXPECT_NE(identifiers[0], identifiers[1]);
    // The blank frames look alike but are separate images, not one image shared by the streams.
    EXPECT_NE(show.project->VideoCaptures[0]->GetVideo()->GetConduit()->GetVideoFrame()->GetIdentity(),
              show.project->VideoCaptures[1]->GetVideo()->GetConduit()->GetVideoFrame()->GetIdentity());
    EXPECT_EQ(show.manager.GetVideoCount(), 3u);
    // Three nodes give three videos in the real-time manager and three streams in the media
    // server; the two lists are filled together and are checked separately.
    EXPECT_EQ(show.StreamCount(), 3u);
    // Nothing to open: the video passes leave the blank frames.
    show.Pump(std::chrono::milliseconds(30));
    EXPECT_TRUE(show.project->VideoCaptures[1]->GetVideo()->GetConduit()->GetVideoFrame());
}

TEST(VideoCaptures, AnUnknownDeviceGivesAStreamWithoutFrames)
{
    Captures show;
    ProjectFileRecord record;
    // A link that is not empty counts as a device to open, even if opening fails. Such a stream
    // has no frame at all, unlike the blank one of a node with an empty link.
    record.videoCaptures = {Capture("Ghost", "/dev/no-such-video-device", "")};
    ASSERT_EQ(show.Read(record), 0);
    Model::RealTime::Video* video = show.project->VideoCaptures[0]->GetVideo();
    ASSERT_NE(video, nullptr);
    // The source is the link as written, whether or not it can be opened, and is set before any
    // video pass has run.
    EXPECT_EQ(Utf8(video->GetSource()), "/dev/no-such-video-device");
    // Gives the video passes time to try the device, so the null frame and the width of 0 below
    // are the result of a failed opening and not just of a pass that has not come yet.
    show.Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(video->GetConduit()->GetVideoFrame().IsNull());
    EXPECT_EQ(video->GetCurrentWidth(), 0u);

    // Another link reopens; an empty one opens nothing.
    show.project->VideoCaptures[0]->DeviceLink.Set(String(u"/dev/other-missing-device"), false);
    EXPECT_EQ(Utf8(video->GetSource()), "/dev/other-missing-device");
    show.project->VideoCaptures[0]->DeviceLink.Set(String(u""), false);
    EXPECT_EQ(Utf8(video->GetSource()), "");
    show.Pump(std::chrono::milliseconds(20));
    // The stream stays published through a missing device, a second one and an empty link. The
    // link decides about frames, not about whether the stream exists.
    EXPECT_EQ(show.StreamCount(), 1u);
}

TEST(VideoCaptures, TwoNodesOfOneNameShareAPathAndABrokerTakesTheFirst)
{
    Captures show;
    show.Make();
    VideoCapture* first = show.Add(u"Cam");
    VideoCapture* second = show.Add(u"Cam");
    ASSERT_TRUE(first->GetVideo() && second->GetVideo());
    // Paths need not be unique: both nodes publish "VideoPlayers/Cam". Only the identifiers tell
    // the streams apart, so a binding by path alone is ambiguous here.
    EXPECT_EQ(Utf8(first->GetVideo()->GetPath()), Utf8(second->GetVideo()->GetPath()));
    EXPECT_NE(first->GetVideo()->GetIdentifier(), second->GetVideo()->GetIdentifier());
    MediaStreamBroker broker(show.communication.get());
    broker.SetStream(Bound(u"VideoPlayers/Cam"));
    // With two streams on the path, the one published first wins. A consumer that wants the second
    // would need its identifier.
    EXPECT_EQ(broker.GetConnectedIdentifier(), first->GetIdentifier());
}

TEST(VideoCaptures, ARenameKeepsConnectionsAndMovesThePath)
{
    Captures show;
    show.Make();
    VideoCapture* capture = show.Add(u"Old");
    MediaStreamBroker connected(show.communication.get());
    // Binding connects straight away when the stream exists, so the assertion below needs no
    // waiting.
    connected.SetStream(Bound(u"VideoPlayers/Old"));
    ASSERT_TRUE(connected.IsConnected());
    MediaStreamBroker waiting(show.communication.get());
    waiting.SetStream(Bound(u"VideoPlayers/Missing"));

    // Set goes through the node, unlike the direct write in Add, and so renames the stream that is
    // already published.
    capture->Name.Set(String(u"New"), false);
    EXPECT_EQ(Utf8(capture->GetVideo()->GetPath()), "VideoPlayers/New");
    // The connection holds on to the stream's identifier, which a rename does not touch. The path
    // matters when a connection is made, not while it lasts.
    EXPECT_EQ(connected.GetConnectedIdentifier(), capture->GetIdentifier());
    EXPECT_TRUE(connected.GetVideoFrame()) << "still the stream's blank frame";

    MediaStreamBroker byOldPath(show.communication.get());
    // A rename leaves no alias behind: a broker that comes afterwards with the old path finds
    // nothing.
    byOldPath.SetStream(Bound(u"VideoPlayers/Old"));
    EXPECT_FALSE(byOldPath.IsConnected());
    MediaStreamBroker byNewPath(show.communication.get());
    byNewPath.SetStream(Bound(u"VideoPlayers/New"));
    EXPECT_EQ(byNewPath.GetConnectedIdentifier(), capture->GetIdentifier());
    // The test gave the path alone; connecting filled the display name into the broker's binding
    // from the stream, already with the new name.
    EXPECT_EQ(Utf8(byNewPath.GetBinding().displayName), "Video Players - New");
}

TEST(VideoCaptures, DetachingReleasesTheStreamAndItsConsumersAreToldAttachingPublishesAgain)
{
    Captures show;
    show.Make();
    show.Add(u"Cam");
    // Copied before the node is removed, to show afterwards that the stream that comes back has
    // the same identifier.
    const Uuid identifier = show.project->VideoCaptures[0]->GetIdentifier();
    MediaStreamBroker broker(show.communication.get());
    broker.SetStream(Bound(u"VideoPlayers/Cam"));
    ASSERT_TRUE(broker.IsConnected());

    // This removal is recorded for undo, and it is the only recorded step because Add records
    // none. The Undo below therefore brings back exactly this node.
    show.project->VideoCaptures.RemoveAt(0);
    // The broker is told during the removal itself, so no wait is needed before the checks.
    EXPECT_FALSE(broker.IsConnected());
    EXPECT_EQ(show.manager.GetVideoCount(), 0u);
    EXPECT_EQ(show.StreamCount(), 0u);

    // Undoing the removal attaches the node again: a new stream of the same identifier and path.
    show.project->GetUndo().Undo();
    ASSERT_EQ(show.project->VideoCaptures.GetCount(), 1u);
    ASSERT_NE(show.project->VideoCaptures[0]->GetVideo(), nullptr);
    EXPECT_EQ(show.project->VideoCaptures[0]->GetVideo()->GetIdentifier(), identifier);
    // This broker belongs to no fixture of the project, so nothing re-resolves it; the test calls
    // Connect itself. The path set before the removal is still in the broker.
    broker.Connect();
    EXPECT_EQ(broker.GetConnectedIdentifier(), identifier);
}

TEST(VideoCaptures, AStreamThatAppearsLaterIsConnectedByTheProjectsReResolution)
{
    Captures show;
    show.Make();
    // Published before the fixtures are attached, so of the three brokers only the one for
    // "VideoPlayers/Early" can connect on attaching. The other two show a stream that comes later
    // and one that never comes.
    show.Add(u"Early");
    auto* late = new StreamFixture(show.project.get(), u"VideoPlayers/Late");
    auto* early = new StreamFixture(show.project.get(), u"VideoPlayers/Early");
    auto* none = new StreamFixture(show.project.get(), u"VideoPlayers/Never");
    show.project->Objects.AddWithoutUndo(late);
    show.project->Objects.AddWithoutUndo(early);
    show.project->Objects.AddWithoutUndo(none);
    EXPECT_FALSE(late->broker.IsConnected());
    ASSERT_TRUE(early->broker.IsConnected());
    // Kept to show that the re-resolution, which reaches connected brokers too, does not move them
    // to another stream.
    const Uuid earlyStream = early->broker.GetConnectedIdentifier();

    // Nothing is called on the fixture from here on; the new stream alone has to set off the
    // connection.
    VideoCapture* capture = show.Add(u"Late");
    // The manager's thread hears of the new stream and the project connects the waiting broker.
    EXPECT_TRUE(TestSupport::WaitFor([&] { return late->broker.IsConnected(); }));
    EXPECT_EQ(late->broker.GetConnectedIdentifier(), capture->GetIdentifier());
    EXPECT_EQ(early->broker.GetConnectedIdentifier(), earlyStream);
    EXPECT_FALSE(none->broker.IsConnected());
    // One consumer, the late fixture's broker: it was connected once and not once for each change
    // of the list.
    EXPECT_EQ(capture->GetVideo()->GetConsumerCount(0), 1u);
}

// Records the video input nodes a visitor meets.
class CaptureVisitor : public ProjectVisitor
{
public:
    CaptureVisitor(std::int32_t filter, std::int32_t scope) : ProjectVisitor(filter, scope) {}
    // Nodes are kept in the order of the visits, repeats included, so comparing the vectors checks
    // order and number as well.
    void VisitVideoCapture(VideoCapture* capture) override { seen.push_back(capture); }
    std::vector<VideoCapture*> seen;
};

TEST(VideoCaptures, TheProjectVisitsThemOnlyWholeAndWithoutAFilter)
{
    Captures show;
    show.Make();
    VideoCapture* first = show.Add(u"One");
    VideoCapture* second = show.Add(u"Two");
    struct Case
    {
        std::int32_t filter;
        std::int32_t scope;
        bool objectsOnly;
        bool visited;
    };
    // The first case is the one that visits. Each other case differs from it in a single value,
    // the filter, the scope or the objects flag, so each of these is shown to keep the nodes out
    // by itself.
    const Case cases[] = {
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject, false, true},
        {ProjectVisitor::FilterSelected, ProjectVisitor::ScopeProject, false, false},
        {ProjectVisitor::FilterNotMarked, ProjectVisitor::ScopeProject, false, false},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeObjectsAndViews, false, false},
        {ProjectVisitor::FilterAll, ProjectVisitor::ScopeProject, true, false},
    };
    for (const Case& c : cases)
    {
        // A new visitor for each case, so that nodes seen in one case cannot count in the next.
        CaptureVisitor visitor(c.filter, c.scope);
        show.project->Accept(visitor, c.objectsOnly);
        const std::vector<VideoCapture*> expected =
            c.visited ? std::vector<VideoCapture*>{first, second} : std::vector<VideoCapture*>{};
        EXPECT_EQ(visitor.seen, expected) << c.filter << " " << c.scope << " " << c.objectsOnly;
    }
}

TEST(VideoCaptures, TheSectionStandsInStreamsAfterVersion230000000)
{
    struct Case
    {
        std::uint32_t version;
        std::size_t captures;
    };
    // The first two cases stand on either side of the limit: 230000000 has no section and gives 0
    // nodes, 230000001 has it and gives 2. The others are plain numbers above it, so 2019000002
    // counts as later than 230000000.
    for (const Case& c : {Case{230000000, 0}, Case{230000001, 2}, Case{2019000002, 2}, Case{2020000021, 2}})
    {
        Captures show;
        ProjectFileRecord record;
        record.version = c.version;
        // Written only where the format has the section.
        record.videoCaptures = {Capture("A", "", ""), Capture("B", "", "")};
        // The scene follows the captures in the stream. If the reader took the section for present
        // where it is absent, or the reverse, it would start on the scene at the wrong place and
        // the name would not come out as "After".
        TestFiles::SceneRecord scene;
        scene.name = "After";
        record.scenes = {scene};
        ASSERT_EQ(show.Read(record), 0) << c.version;
        EXPECT_EQ(show.project->VideoCaptures.GetCount(), c.captures) << c.version;
        ASSERT_EQ(show.project->Scenes.GetCount(), 1u) << c.version;
        EXPECT_EQ(Utf8(show.project->Scenes[0]->Name.Get()), "After") << c.version << ": the rows still line up";
    }
}

TEST(VideoCaptures, ARecordThatCannotBeReadFailsTheRead)
{
    struct Case
    {
        const char* name;
        // Changes an otherwise valid record before it is written, so that each case has one damage
        // and the failure can be put down to it.
        std::function<void(ProjectFileRecord&)> damage;
    };
    const Case cases[] = {
        {"a name longer than the file", [](ProjectFileRecord& r) { r.videoCaptures[0].statedNameCount = 0x7FFFFFF0; }},
        {"a name running into the next record",
         [](ProjectFileRecord& r) { r.videoCaptures[1].statedNameCount = 5000; }},
        // One more node than written: the rest of the body is read as its strings, and the body ends early.
        {"one node more than written", [](ProjectFileRecord& r) { r.filledListIndex = 5; }},
    };
    for (const Case& c : cases)
    {
        Captures show;
        ProjectFileRecord record;
        record.videoCaptures = {Capture("A", "", ""), Capture("B", "", "")};
        c.damage(record);
        // Each damage gives the same code; a caller cannot tell from it which record was at fault.
        EXPECT_EQ(show.Read(record), Project::ReadFailed) << c.name;
        EXPECT_EQ(show.project, nullptr) << c.name;
        // In the second case the first node is intact and the damage comes after it, so a node may
        // already have been read when the read fails. It must not leave its video or stream behind
        // in the managers, which outlive the failed project.
        EXPECT_EQ(show.manager.GetVideoCount(), 0u) << c.name << ": nothing of the read stays published";
        EXPECT_EQ(show.StreamCount(), 0u) << c.name;
    }
}

} // namespace
