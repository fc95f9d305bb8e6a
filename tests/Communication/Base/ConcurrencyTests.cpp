// Levels, laser points and list changes shared between a writing thread and reading threads. Every copy a reader
// takes must be one whole frame; under ThreadSanitizer (tools/ci.d/tsan-communication) these tests also fail on
// any data race.

#include "Communication/Base/CommunicationFakes.h"
#include "Communication/Base/LaserImage.h"
#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using namespace CommunicationFakes;
using Communication::Base::LaserImage;
using Communication::Base::Manager;
using Communication::Base::Universe;

// The least number of frames a writer sends; the loops run longer when the other side has not yet
// done its share.
constexpr int Frames = 2000;

// True when all 512 levels are equal: frames are written as one value on every channel, so a torn copy shows.
bool Whole(const std::uint8_t (&levels)[512])
{
    // A copy with 300 channels at 7 and 212 at 8 gives false. Levels that are all zero count as
    // whole.
    return std::all_of(levels, levels + 512, [&](std::uint8_t level) { return level == levels[0]; });
}

// A handler on the writing thread that reads the universe inside every notification.
class CheckingHandler : public Communication::Base::UniverseHandler
{
public:
    void HandleUniverseRemoved(Universe&) override {}
    // Runs on the thread that writes, so it reads back a universe whose write call has not yet
    // returned.
    void HandleUniverseChanged(Universe& universe, std::uint8_t flags) override
    {
        std::uint8_t levels[512];
        universe.CopyPrimaryLevels(levels);
        if (!Whole(levels))
            ++torn;
        // Counts only notifications that report the primary levels, so that the total can be
        // compared with the number of frames written.
        if (flags & Universe::PrimaryChanged)
            ++changes;
    }
    // Plain integers are enough, since the writing thread alone raises them and the test reads
    // them after joining it.
    int torn = 0;
    int changes = 0;
};

TEST(CommunicationConcurrency, ReadersAlwaysCopyWholeFramesWhileAProviderWrites)
{
    Manager* manager = Manager::Create(nullptr, 0);
    ASSERT_NE(manager, nullptr);
    {
        // Declared before the universe, so it still exists while the universe is torn down. The
        // inner block ends both before the manager is deleted.
        CheckingHandler handler;
        FakeUniverse universe(*manager, u"1", u"Fake/1");
        universe.Announce();
        ASSERT_TRUE(universe.AddHandler(&handler));

        std::atomic<bool> done{false};
        std::atomic<int> tornReads{0};
        std::atomic<int> reads{0};
        int written = 0;
        // The provider writes until the readers have read a good many times while it wrote, so the two overlap
        // however the threads are scheduled; the readers read until it is done.
        std::thread provider([&] {
            std::uint8_t frame[512];
            for (int index = 1; index <= Frames || reads < 400; ++index)
            {
                // The value wraps at 256, so frame 255 is followed by 0, yet neighbouring frames
                // still differ. Starting at 1 keeps the first frame from being all zeros.
                std::fill(frame, frame + 512, static_cast<std::uint8_t>(index));
                // Frames 3, 6, 9 and so on also carry secondary levels; the others pass null for
                // them.
                universe.WriteLevels(frame, index % 3 == 0 ? frame : nullptr, 512);
                written = index;
            }
            done = true;
        });
        std::vector<std::thread> readers;
        for (int reader = 0; reader < 2; ++reader)
            readers.emplace_back([&] {
                std::uint8_t primary[512];
                std::uint8_t secondary[512];
                while (!done)
                {
                    universe.CopyPrimaryLevels(primary);
                    universe.CopySecondaryLevels(secondary);
                    (void)universe.GetSecondaryTime();
                    // Each array is checked by itself. The two are copied by separate calls,
                    // between which the provider may write, so they may come from different
                    // frames.
                    if (!Whole(primary) || !Whole(secondary))
                        ++tornReads;
                    // The provider waits for this count, so it is raised only after a full round
                    // of copies.
                    ++reads;
                }
            });
        // The join also makes written and the handler's counters readable here without a lock.
        provider.join();
        for (std::thread& reader : readers)
            reader.join();

        EXPECT_EQ(tornReads.load(), 0);
        EXPECT_GE(reads.load(), 400);
        EXPECT_EQ(handler.torn, 0);
        // Every frame differed from the one before.
        EXPECT_EQ(handler.changes, written);
        std::uint8_t last[512];
        universe.CopyPrimaryLevels(last);
        // For 2000 frames the last level is 208, which is 2000 less seven times 256.
        EXPECT_EQ(last[0], static_cast<std::uint8_t>(written));
        universe.RemoveHandler(&handler);
    }
    // Comes after the block, when the universe has withdrawn from the manager.
    delete manager;
}

// Each handler lives for one turn of the loop, so it goes out of scope right after its removal
// while the provider keeps writing. A notification still running on it after RemoveUniverseHandler
// returned would touch a dead object.
TEST(CommunicationConcurrency, HandlersComeAndGoWhileLevelsArrive)
{
    Manager* manager = Manager::Create(nullptr, 0);
    ASSERT_NE(manager, nullptr);
    {
        FakeUniverse universe(*manager, u"1", u"Fake/1");
        universe.Announce();
        const Uuid identifier = universe.GetIdentifier();
        std::atomic<bool> done{false};
        std::atomic<int> added{0};
        // These frames hold different values on different channels, so the handler's count of torn
        // copies means nothing here and is not looked at.
        std::thread provider([&] {
            std::uint8_t frame[512] = {};
            for (int index = 0; index < Frames || added < 200; ++index)
            {
                frame[index % 512] = static_cast<std::uint8_t>(index);
                universe.WritePrimaryLevels(frame, 512);
            }
            done = true;
        });
        while (!done)
        {
            CheckingHandler handler;
            // Only additions that succeeded count towards the 200 the provider waits for.
            if (manager->AddUniverseHandler(identifier, &handler))
                ++added;
            manager->RemoveUniverseHandler(identifier, &handler);
        }
        provider.join();
        EXPECT_GE(added.load(), 200);
        // Each addition was followed by a removal, so nothing may be left over.
        EXPECT_EQ(universe.GetHandlerCount(), 0u);
    }
    delete manager;
}

TEST(CommunicationConcurrency, LaserPointsAreReadWholeUnderTheImageLock)
{
    Core::Types::Ref<LaserImage> image = LaserImage::Create(64);
    ASSERT_TRUE(image);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<std::uint32_t> changes{0};
    std::thread feed([&] {
        std::vector<LaserImage::RawVertex> vertices(64);
        for (int index = 0; index < Frames || reads < 200; ++index)
        {
            // All vertices of a frame get the same red, so two reds in one read show a mixture of
            // frames.
            for (LaserImage::RawVertex& vertex : vertices)
                vertex.red = static_cast<std::uint8_t>(index);
            // Runs from 1 to 64 points and starts again: index 63 gives 64, index 64 gives 1. It
            // is never 0 and never above the capacity.
            image->SetVertices(vertices.data(), static_cast<std::uint32_t>(1 + index % 64));
            ++changes;
        }
        done = true;
    });
    int torn = 0;
    std::uint32_t lastVersion = 0;
    bool versionWentBack = false;
    for (; !done; ++reads)
    {
        // Read before the lock is taken, so the feed may already be further on; the test only asks
        // that the number never falls.
        const std::uint32_t version = image->GetVersion();
        versionWentBack |= version < lastVersion;
        lastVersion = version;
        // Held to the end of the turn, so that the pointer and the count belong to the same frame.
        // WriteBytes below also runs with it held, so any locking of its own has to allow the same
        // thread in again.
        Core::Concurrency::ScopedCriticalSection guard(image->GetLock());
        const LaserImage::Point* points = image->GetPoints();
        const std::uint32_t count = image->GetPointCount();
        for (std::uint32_t index = 1; index < count; ++index)
            torn += points[index].red != points[0].red;
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        EXPECT_TRUE(image->WriteBytes(bytes));
    }
    feed.join();
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(versionWentBack);
    EXPECT_GE(reads.load(), 200);
    // Holds only if a new image starts at version 0 and each SetVertices call raises it by exactly
    // one.
    EXPECT_EQ(image->GetVersion(), changes.load());
}

TEST(CommunicationConcurrency, ListChangesFromManyThreadsAllArrive)
{
    Manager* manager = Manager::Create(nullptr, 0);
    ASSERT_NE(manager, nullptr);
    RecordingManagerHandler handler;
    manager->AddHandler(&handler);
    std::vector<std::thread> providers;
    for (int thread = 0; thread < 4; ++thread)
        providers.emplace_back([&] {
            for (int round = 0; round < 25; ++round)
            {
                // Lives for one round, so its destructor withdraws it while the other threads work
                // with universes of the same path. What the search finds depends on the timing,
                // hence its result is dropped.
                FakeUniverse universe(*manager, u"1", u"Fake/1");
                universe.Announce();
                (void)manager->FindUniverseByPath(String(u"Fake/1"));
            }
        });
    for (std::thread& thread : providers)
        thread.join();
    // Each universe announced itself and withdrew: two changes each.
    EXPECT_TRUE(handler.WaitFor(4 * 25 * 2));
    // WaitFor is content with 200 or more; this also catches a surplus that has already arrived.
    EXPECT_EQ(handler.Events().size(), 4u * 25u * 2u);
    // The handler lives on this stack frame, so it is taken off the manager before either goes
    // away.
    manager->RemoveHandler(&handler);
    delete manager;
}

} // namespace
