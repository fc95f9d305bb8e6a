// Streams and constructs changed and removed on a provider's thread while the document thread binds, unbinds,
// makes and deletes brokers and a renderer asks for frames. Run under ThreadSanitizer (tools/ci.d/tsan-brokers),
// which fails on a data race or a lock-order inversion; under AddressSanitizer a callback into a deleted broker
// fails the run.

#include "Communication/Base/CommunicationFakes.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/Base/Library/MotionConstructBroker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

using namespace CommunicationFakes;
using Core::Imaging::Image;
using Core::Types::Composite::Matrix4f;
using Core::Types::Ref;
using Model::Base::MediaStreamBinding;
using Model::Base::MediaStreamBroker;
using Model::Base::MotionConstructBinding;
using Model::Base::MotionConstructBroker;

constexpr auto RunTime = std::chrono::milliseconds(400);

// Counts what reaches it; a transform must be one the provider thread sent (x from 1 to 50).
class CountingOwner : public Model::Base::MotionConstructBrokerHandler
{
public:
    void HandleConstructTransform(MotionConstructBroker&, const Matrix4f& transform, bool absolute) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++transforms;
        const float x = transform.m[12];
        if (!absolute || x < 1.0f || x > 50.0f)
            ++strange;
    }
    void HandleConstructLost(MotionConstructBroker&) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++lost;
    }

    std::mutex mutex;
    int transforms = 0;
    int lost = 0;
    int strange = 0;
};

TEST(BrokerConcurrency, StreamsComeAndGoWhileTheDocumentThreadBindsAndTheRendererReads)
{
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(nullptr, 0x7FFF));
    ASSERT_TRUE(manager);
    FakeMediaServer server(*manager, u"Server");
    MediaStreamBroker steady(manager.get());
    MediaStreamBinding feed;
    feed.path = String(u"Fake/Feed");
    steady.SetStream(feed);

    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread provider([&] {
        while (!stop.load())
        {
            FakeMediaStream stream(server, u"Feed", u"Fake/Feed");
            stream.Announce();
            for (int frame = 0; frame < 5; ++frame)
                stream.GetConduit()->SetVideoFrame(Ref<Image>(Image::Create(4 + frame, 2, false)));
            if (cycles.fetch_add(1) % 2 == 0)
                stream.Withdraw();
        }
    });
    std::atomic<int> frames{0};
    std::atomic<int> broken{0};
    std::thread renderer([&] {
        while (!stop.load())
        {
            Ref<Image> frame = steady.GetVideoFrame();
            if (frame)
            {
                frames.fetch_add(1);
                if (frame->GetHeight() != 2 || frame->GetWidth() < 4 || frame->GetWidth() > 8)
                    broken.fetch_add(1);
            }
        }
    });
    std::thread player([&] {
        const Ref<Image> still(Image::Create(8, 2, false));
        while (!stop.load())
        {
            steady.SetSnapshotFrames(still, nullptr);
            steady.ClearSnapshotFrames();
        }
    });

    // The document thread: rebinding, the re-resolution's Connect, and brokers made and deleted while connected.
    const auto end = std::chrono::steady_clock::now() + RunTime;
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        steady.Connect();
        MediaStreamBroker passing(manager.get());
        passing.SetStream(feed);
        passing.GetVideoFrame();
        if (++rounds % 3 == 0)
            steady.SetStream(MediaStreamBinding{});
        steady.SetStream(feed);
    }
    stop.store(true);
    provider.join();
    renderer.join();
    player.join();

    EXPECT_GT(cycles.load(), 1);
    EXPECT_EQ(broken.load(), 0);
    // No stream is left: the broker is bound and not connected, and connects to the next one.
    EXPECT_FALSE(steady.IsConnected());
    EXPECT_EQ(steady.GetBinding().path.ToUtf8String(), "Fake/Feed");
    FakeMediaStream last(server, u"Feed", u"Fake/Feed");
    last.Announce();
    steady.Connect();
    EXPECT_EQ(steady.GetConnectedIdentifier(), last.GetIdentifier());
    EXPECT_EQ(last.GetConsumerCount(0), 1u);
}

TEST(BrokerConcurrency, ConstructsMoveAndGoWhileTheDocumentThreadBindsAndUnbinds)
{
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(nullptr, 0x7FFF));
    ASSERT_TRUE(manager);
    CountingOwner owner;
    CountingOwner passingOwner;
    MotionConstructBinding tracked;
    tracked.path = String(u"PSN/1");

    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread provider([&] {
        while (!stop.load())
        {
            FakeMotionConstruct construct(*manager, u"Body", u"PSN/1", true);
            construct.Announce();
            for (int step = 1; step <= 50; ++step)
                construct.SetTransform(Matrix4f::Translation(float(step), 0.0f, 0.0f));
            if (cycles.fetch_add(1) % 2 == 0)
                construct.Withdraw();
        }
    });

    int connections = 0;
    int rounds = 0;
    {
        MotionConstructBroker broker(manager.get(), owner);
        const auto end = std::chrono::steady_clock::now() + RunTime;
        while (std::chrono::steady_clock::now() < end)
        {
            ++rounds;
            broker.SetBinding(tracked);
            connections += broker.IsConnected() ? 1 : 0;
            broker.SetBinding(MotionConstructBinding{});
            // A broker of its own, deleted while it may still be connected.
            MotionConstructBroker passing(manager.get(), passingOwner);
            passing.SetBinding(tracked);
        }
    }
    stop.store(true);
    provider.join();

    std::lock_guard<std::mutex> guard(owner.mutex);
    EXPECT_GT(cycles.load(), 1);
    EXPECT_EQ(owner.strange + passingOwner.strange, 0);
    // Each round connects the broker at most once and ends that connection once (the unbinding or the construct's
    // removal, which may come before the broker is asked): between the connections seen and the rounds.
    EXPECT_GE(owner.lost, connections);
    EXPECT_LE(owner.lost, rounds);
}

} // namespace
