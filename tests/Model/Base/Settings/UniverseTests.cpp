/*
 * Checks how a universe turns received, local and overridden levels into output, when it announces
 * that output, and how it is stored. A fake provider hands over primary levels and secondary
 * (blind) levels with a time stamp; the universe picks a set by its blind mode and the stamp's
 * age, then lays overrides on top. A node patched to channel 7 collects the announced codes and
 * the level it read at each of them. Taking these collections empties them, so tests drain them
 * before the step they measure. The stored-form tests compare universes read from streams and
 * trees with the records behind them.
 */
#include "Model/Base/DocumentTesting.h"
#include "Model/Base/ProjectTesting.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Settings/Universe.h"
#include "testfiles/ProjectRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using namespace Model::Base;
using namespace ProjectTesting;
using Levels = Universe::Levels;

namespace
{

// The clock is a plain function without a context argument, so its time has to be global; the
// fixture resets it for each of its tests. It is atomic because a frame may be delivered from a
// provider thread.
std::atomic<std::uint32_t> fakeNow{0};
std::uint32_t FakeClock()
{
    return fakeNow.load();
}

Levels Filled(std::uint8_t value)
{
    Levels levels;
    levels.fill(value);
    return levels;
}

// Stands for a provider's universe: keeps its two level sets and the time stamp of the last secondary levels,
// and reports each arrival with the flags the communication layer uses (received always, changed when the
// levels differ from the ones held).
class FakeExternalUniverse
{
public:
    // Keeps a reference only, so the universe must outlive this object.
    explicit FakeExternalUniverse(Universe& follower) : follower(follower) {}

    void SendPrimary(const Levels& levels)
    {
        std::uint8_t flags = Universe::PrimaryReceived;
        // The comparison has to come before the new levels are stored, or no frame would ever
        // count as changed.
        if (levels != primary)
            flags |= Universe::PrimaryChanged;
        primary = levels;
        // Both sets and the stamp go along with each call; the flags alone tell which set has just
        // arrived.
        follower.ReceiveLevels(flags, primary.data(), secondary.data(), secondaryTime);
    }
    void SendSecondary(const Levels& levels)
    {
        std::uint8_t flags = Universe::SecondaryReceived;
        if (levels != secondary)
            flags |= Universe::SecondaryChanged;
        secondary = levels;
        // The stamp is renewed even when the levels are unchanged, so repeated secondary frames
        // keep the blind window open.
        secondaryTime = fakeNow.load();
        follower.ReceiveLevels(flags, primary.data(), secondary.data(), secondaryTime);
    }
    // What registering a handler does: everything counts as changed and received.
    void Register() { follower.ReceiveLevels(15, primary.data(), secondary.data(), secondaryTime); }

private:
    Universe& follower;
    Levels primary{};
    Levels secondary{};
    std::uint32_t secondaryTime = 0;
};

class UniverseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Far enough from 0 that a stamp of 0 lies well outside the 1500 ms blind window.
        fakeNow = 100000;
        universe = document.AddUniverse(u"A", 1, Universe::Contiguous);
        universe->SetClock(&FakeClock);
        node = std::make_unique<PatchedNode>(&document);
        node->patch.universe.Set(universe, false);
        node->patch.channel.Set(7, false);
        // Drops what patching the node announced, so tests start with an empty list.
        node->TakeCodes();
    }

    // The output codes the patched node heard since the last call.
    int Announcements()
    {
        // Taking the codes also discards those not counted here, so a call whose result is ignored
        // serves as a reset.
        int count = 0;
        for (std::uint32_t code : node->TakeCodes())
        {
            if (code == Universe::OutputUpdatedExternallyCode || code == Universe::OutputUpdatedLocallyCode)
                ++count;
        }
        return count;
    }

    Levels Output()
    {
        Levels out;
        universe->GetOutputLevels(out);
        return out;
    }

    UniverseDocument document;
    Universe* universe = nullptr;
    std::unique_ptr<PatchedNode> node;
};

TEST_F(UniverseTest, OutputsFollowTheExternalUniverseAndAnnounceAfterTheCopy)
{
    FakeExternalUniverse external(*universe);
    // Registering flags the secondary set as received too, but its stamp of 0 is 100000 ms old by
    // now, so the primary frames below are the ones shown.
    external.Register();
    node->TakeCodes();
    node->TakeLevels();

    external.SendPrimary(Filled(40));
    EXPECT_EQ(Output(), Filled(40));
    // Comparing the whole list proves that one frame makes exactly one announcement and no other
    // code.
    EXPECT_EQ(node->TakeCodes(), (std::vector<std::uint32_t>{Universe::OutputUpdatedExternallyCode}));
    // The listener read its level during the announcement: the new frame was already there.
    EXPECT_EQ(node->TakeLevels(), (std::vector<std::uint8_t>{40}));

    // The same levels again are received but unchanged: nothing to recompute.
    external.SendPrimary(Filled(40));
    EXPECT_EQ(Announcements(), 0);

    Levels live;
    // The live levels are the received primary set, before blind levels or overrides are applied.
    universe->GetLiveLevels(live);
    EXPECT_EQ(live, Filled(40));
}

TEST_F(UniverseTest, BlindLevelsWinOnlyInsideTheWindowAndInTheModesThatAllowIt)
{
    struct Case
    {
        Universe::BlindModes mode;
        std::uint32_t sentAt;
        std::uint32_t elapsed; // from the blind levels to the next primary frame
        bool blindShown;
    };
    // The window is open while the age is below 1500 ms: 1499 still shows the blind levels, 1500
    // no longer does. Only and Never ignore the age, which is why Only shows them after 60000 ms
    // and Never hides them at 0.
    const Case cases[] = {
        {Universe::Automatic, 5000, 0, true},
        {Universe::Automatic, 5000, 1499, true},
        {Universe::Automatic, 5000, 1500, false},
        {Universe::Automatic, 5000, 60000, false},
        // Across the wrap of the millisecond clock.
        {Universe::Automatic, 0xFFFFFF00u, 1499, true},
        {Universe::Automatic, 0xFFFFFF00u, 1500, false},
        {Universe::Automatic, 0xFFFFFFFFu, 1, true},
        {Universe::Never, 5000, 0, false},
        {Universe::Only, 5000, 60000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.sentAt << " +" << c.elapsed);
        // A new universe for each case, so no blind state carries over from the case before.
        UniverseDocument doc;
        Universe* u = doc.AddUniverse(u"B", 1, Universe::Contiguous);
        u->SetClock(&FakeClock);
        u->BlindMode.Set(c.mode, false);
        FakeExternalUniverse external(*u);
        // The three frames carry 1, 2 and 3, so the output tells the blind set from the newest
        // primary frame, and that one from a stale one.
        fakeNow = c.sentAt - 10;
        external.SendPrimary(Filled(1));
        fakeNow = c.sentAt;
        external.SendSecondary(Filled(2));
        // The sum wraps in 32 bits: 0xFFFFFF00 + 1499 reads 1243 on the clock, and the unsigned
        // difference 1243 - 0xFFFFFF00 is 1499 again. A signed or widened comparison would get the
        // age wrong.
        fakeNow = c.sentAt + c.elapsed;
        external.SendPrimary(Filled(3));
        Levels out;
        u->GetOutputLevels(out);
        EXPECT_EQ(out, Filled(c.blindShown ? 2 : 3));
        EXPECT_EQ(u->IsBlindActive(), c.blindShown);
    }
}

TEST_F(UniverseTest, NoBlindLevelsEverMeansNoBlindWindowEvenAtTheClockStart)
{
    fakeNow = 10; // a time stamp of 0 would look fresh here
    FakeExternalUniverse external(*universe);
    // The stamp is still 0, so its age would be 10 ms, inside the window, and the secondary set of
    // zeros would replace the 9s. The universe must therefore know whether secondary levels ever
    // came.
    external.SendPrimary(Filled(9));
    EXPECT_EQ(Output(), Filled(9));
    EXPECT_FALSE(universe->IsBlindActive());
}

TEST_F(UniverseTest, AnExpiredWindowDoesNotReopenWhenTheClockComesRound)
{
    FakeExternalUniverse external(*universe);
    fakeNow = 1000;
    external.SendSecondary(Filled(2));
    fakeNow = 5000;
    // The age is 4000 ms here, so this frame closes the window. The universe has to remember that,
    // because at clock 1010 the age computed from the old stamp is only 10 ms.
    external.SendPrimary(Filled(3));
    ASSERT_EQ(Output(), Filled(3));
    // 2^32 ms later the difference to the old time stamp is small again.
    fakeNow = 1000 + 10;
    external.SendPrimary(Filled(4));
    EXPECT_EQ(Output(), Filled(4));
}

TEST_F(UniverseTest, LevelsOfTheHiddenSetCauseNoRecomputation)
{
    // Never: secondary levels alone announce nothing.
    universe->BlindMode.Set(Universe::Never, false);
    FakeExternalUniverse external(*universe);
    external.SendPrimary(Filled(5));
    Announcements();
    // Hidden levels cause no announcement but must still be kept: the later change to Only shows
    // the 7s without a new frame.
    external.SendSecondary(Filled(6));
    external.SendSecondary(Filled(7));
    EXPECT_EQ(Announcements(), 0);
    EXPECT_EQ(Output(), Filled(5));

    // Only: primary frames alone announce nothing.
    universe->BlindMode.Set(Universe::Only, false);
    EXPECT_EQ(Output(), Filled(7)); // the mode change recomputed
    Announcements();
    // The same rule the other way round: the 8s arrive and change the primary set, yet the output
    // stays at the 7s.
    external.SendPrimary(Filled(8));
    EXPECT_EQ(Announcements(), 0);
    EXPECT_EQ(Output(), Filled(7));
    external.SendSecondary(Filled(9));
    EXPECT_EQ(Announcements(), 1);
    EXPECT_EQ(Output(), Filled(9));
}

TEST_F(UniverseTest, AutomaticWindowSwitchesBackOnTheNextFrameOfEitherSetOnceItHasPassed)
{
    FakeExternalUniverse external(*universe);
    external.SendPrimary(Filled(1));
    fakeNow = 2000;
    external.SendSecondary(Filled(2));
    ASSERT_EQ(Output(), Filled(2));
    Announcements();
    // Inside the window primary frames are hidden.
    fakeNow = 3000;
    // The blind levels are 1000 ms old, so these changed primary levels are taken in without
    // touching the output.
    external.SendPrimary(Filled(3));
    EXPECT_EQ(Announcements(), 0);
    // After it, the next frame flips the state, even one whose levels did not change.
    fakeNow = 3600;
    // The age is now 1600 ms. This frame carries the same 3s as the one before and so lacks the
    // changed flag; the universe must check the window on received frames too, or the blind levels
    // would stay on the output.
    external.SendPrimary(Filled(3));
    EXPECT_EQ(Announcements(), 1);
    EXPECT_EQ(Output(), Filled(3));
}

TEST_F(UniverseTest, OverriddenChannelsShowTheirLevelInEveryMode)
{
    FakeExternalUniverse external(*universe);
    external.SendPrimary(Filled(10));
    external.SendSecondary(Filled(20));
    const std::uint8_t forced[5] = {201, 202, 203, 204, 205};
    for (Universe::BlindModes mode : {Universe::Never, Universe::Automatic, Universe::Only})
    {
        SCOPED_TRACE(mode);
        universe->BlindMode.Set(mode, false);
        // Five levels from channel 510 reach past the end: 510 and 511 take 201 and 202, and the
        // other three are dropped.
        universe->SetOverrideLevels(510, 5, forced);
        Levels out = Output();
        // The clock stands still in this test, so the secondary levels are 0 ms old and Automatic
        // shows them just as Only does.
        const std::uint8_t source = mode == Universe::Never ? 10 : 20;
        EXPECT_EQ(out[509], source);
        EXPECT_EQ(out[510], 201);
        EXPECT_EQ(out[511], 202);
        EXPECT_TRUE(universe->IsOverridden(511));
        // Clearing is cut at the last channel in the same way, and the output falls back to the
        // selected set without a new frame.
        universe->ClearOverrideLevels(510, 5);
        out = Output();
        EXPECT_EQ(out[510], source);
        EXPECT_EQ(out[511], source);
        EXPECT_FALSE(universe->IsOverridden(510));
    }
    // A first index beyond the universe does nothing, announces nothing.
    Announcements();
    universe->SetOverrideLevels(512, 5, forced);
    EXPECT_EQ(Announcements(), 0);
    for (std::uint32_t i = 0; i < Universe::ChannelCount; ++i)
        EXPECT_FALSE(universe->IsOverridden(i)) << i;
}

TEST_F(UniverseTest, OverridesOfWholeAndPartialGroupsOfChannels)
{
    FakeExternalUniverse external(*universe);
    external.SendPrimary(Filled(10));
    std::uint8_t forced[13];
    for (std::uint8_t i = 0; i < 13; ++i)
        forced[i] = static_cast<std::uint8_t>(100 + i);
    universe->SetOverrideLevels(3, 13, forced); // channels 3..15: part of one group of eight, all of the next
    const std::uint8_t single = 250;
    universe->SetOverrideLevels(20, 1, &single);
    const Levels out = Output();
    for (std::uint32_t i = 0; i < 24; ++i)
    {
        // Channels 3 to 15 show 100 to 112, channel 20 shows 250, and the gaps at 0 to 2, 16 to 19
        // and 21 to 23 must keep the received 10.
        const std::uint8_t expected = i >= 3 && i < 16 ? static_cast<std::uint8_t>(100 + i - 3) : i == 20 ? 250 : 10;
        EXPECT_EQ(out[i], expected) << i;
        EXPECT_EQ(universe->GetOutputLevel(i), expected) << i;
    }
    // Removes exactly the whole group 8 to 15. Channel 7 in the group before keeps its override of
    // 100 + 7 - 3 = 104.
    universe->ClearOverrideLevels(8, 8);
    EXPECT_EQ(universe->GetOutputLevel(7), 104);
    EXPECT_EQ(universe->GetOutputLevel(8), 10);
    EXPECT_EQ(universe->GetOutputLevel(15), 10);
}

TEST_F(UniverseTest, ABlindModeChangeRecomputesBeforeItIsAnnounced)
{
    FakeExternalUniverse external(*universe);
    external.SendPrimary(Filled(1));
    external.SendSecondary(Filled(2));
    universe->BlindMode.Set(Universe::Never, false);
    node->TakeCodes();
    node->TakeLevels();
    universe->BlindMode.Set(Universe::Only, true);
    // The output code must come before the property's own code, so a listener reacting to the mode
    // change already finds the new output.
    EXPECT_EQ(node->TakeCodes(),
              (std::vector<std::uint32_t>{Universe::OutputUpdatedLocallyCode, Universe::BlindModeId}));
    // The node read its level once for each of the two codes. A 1 in first place would mean the
    // output was announced before it was recomputed.
    EXPECT_EQ(node->TakeLevels(), (std::vector<std::uint8_t>{2, 2}));
    // Undoing restores the mode and must recompute the output as well, not just the stored value.
    document.GetUndo().Undo();
    EXPECT_EQ(universe->BlindMode.Get(), Universe::Never);
    EXPECT_EQ(Output(), Filled(1));
}

TEST_F(UniverseTest, LocalLevelWritesAnnounceLocally)
{
    const std::uint8_t levels[3] = {7, 8, 9};
    // Writes channels 6, 7 and 8, so the node's channel 7 gets the second value, 8.
    universe->SetLiveLevels(6, 3, levels);
    EXPECT_EQ(node->TakeCodes(), (std::vector<std::uint32_t>{Universe::OutputUpdatedLocallyCode}));
    EXPECT_EQ(universe->GetOutputLevel(7), 8);
    // An index beyond the last channel, 511, reads as 0.
    EXPECT_EQ(universe->GetOutputLevel(512), 0);
}

TEST_F(UniverseTest, AProviderThreadDoesNotWaitForARunningChangeAndItsAnnouncementFollowsLater)
{
    DocumentTesting::RunWithTimeout([&] {
        // This thread holds the change open until EndChange, while the frame arrives on another
        // one.
        document.BeginChange(Document::BeginNewGroup);
        // A provider thread that waited for the change here would never end: the run times out.
        std::thread provider([&] {
            FakeExternalUniverse external(*universe);
            external.SendPrimary(Filled(77));
        });
        // Joining inside the change is the point of the test: it returns only if delivering the
        // frame needs nothing that the change holds.
        provider.join();
        // The frame is there, its announcement is not made while the change runs on another thread.
        EXPECT_EQ(Output(), Filled(77));
        EXPECT_EQ(Announcements(), 0);
        document.EndChange(Document::EndCommit);
        // Pending announcements are made on the calling thread, after the change has ended. The
        // second call below finds nothing left, so the frame is announced once.
        universe->AnnouncePending();
        EXPECT_EQ(Announcements(), 1);
        universe->AnnouncePending();
        EXPECT_EQ(Announcements(), 0);
    });
}

TEST_F(UniverseTest, ReadersOnOtherThreadsAlwaysSeeWholeFrames)
{
    DocumentTesting::RunWithTimeout([&] {
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        std::thread reader([&] {
            Levels out;
            while (!done.load())
            {
                universe->GetOutputLevels(out);
                // Each frame holds one value on all channels, so a level that differs from the
                // first one shows a mix of two frames. Leaving the loop there counts such a read
                // once.
                for (std::uint8_t level : out)
                {
                    if (level != out[0])
                    {
                        ++torn;
                        break;
                    }
                }
            }
        });
        FakeExternalUniverse external(*universe);
        // The values run from 1 to 251 and start again, so neighbouring frames differ and each
        // counts as changed; frame 250 gives 251 and frame 251 gives 1.
        for (int frame = 0; frame < 3000; ++frame)
            external.SendPrimary(Filled(static_cast<std::uint8_t>(frame % 251 + 1)));
        // Has to be set before the join, or the reader would loop on and the join would never
        // return.
        done = true;
        reader.join();
        EXPECT_EQ(torn.load(), 0);
    });
}

TEST(UniverseTexts, RangeTexts)
{
    struct Case
    {
        std::int32_t number;
        Universe::PatchStyles style;
        const char16_t* text;
    };
    // Contiguous number 3 runs from (3 - 1) * 512 + 1 = 1025 to 3 * 512 = 1536. The indexed style
    // names the number and counts its own channels from 1.
    const Case cases[] = {
        {3, Universe::Contiguous, u"1025-1536"},
        {1, Universe::Contiguous, u"1-512"},
        {3, Universe::Indexed, u"3.1-512"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Universe::GetRangeText(c.number, c.style).ToUtf8String(), Core::Types::String(c.text).ToUtf8String());
}

TEST(UniverseTexts, ListSortComparerUsesNaturalOrder)
{
    UniverseDocument doc;
    Universe* a = doc.AddUniverse(u"Universe 2", 0, Universe::Indexed);
    Universe* b = doc.AddUniverse(u"universe 10", 0, Universe::Indexed);
    Universe::ListSortComparer comparer;
    // Runs of digits compare by value, so 2 comes before 10, where a digit-by-digit comparison
    // would put 1 before 2. Swapping the arguments must flip the sign, as sorting relies on it.
    EXPECT_EQ(comparer.Compare(a, b), -1);
    EXPECT_EQ(comparer.Compare(b, a), 1);
}

TEST(UniverseFeedback, SettingTheSameUniverseAndChannelReplacesTheLevel)
{
    UniverseFeedbackBuffer buffer;
    buffer.SetDmxLevel(1, 5, 10);
    buffer.SetDmxLevel(2, 5, 20);
    // Universe and channel together form the key. The third call overwrites the entry at position
    // 0 instead of adding one, and channel 5 of universe 2 keeps its 20.
    buffer.SetDmxLevel(1, 5, 30);
    ASSERT_EQ(buffer.GetDmxLevels().Count(), 2u);
    EXPECT_EQ(buffer.GetDmxLevels()[0].level, 30);
    EXPECT_EQ(buffer.GetDmxLevels()[1].level, 20);
}

// Stored forms.

TestFiles::UniverseRecord SampleRecord()
{
    TestFiles::UniverseRecord record;
    record.identifier = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    record.name = "Stage Left";
    record.patchBase = 4;
    record.patchStyle = 1;
    record.blockAutoConnection = true;
    record.showLevelsInDmx = true;
    record.recreationData = "ArtNet/0/0/4";
    // Stepping by 7 and wrapping at 256 gives neighbouring channels different levels, so shifted
    // data would be noticed: channel 36 holds 252 and channel 37 holds 3.
    for (std::size_t i = 0; i < record.liveLevels.size(); ++i)
        record.liveLevels[i] = static_cast<std::uint8_t>(i * 7);
    return record;
}

// The style is passed separately because the one in the record is not always what a reader must
// arrive at, as with versions that store none.
void ExpectMatches(const Universe& universe, const TestFiles::UniverseRecord& record, Universe::PatchStyles style)
{
    EXPECT_EQ(universe.GetIdentifier().ToString().ToUtf8String(), record.identifier);
    EXPECT_EQ(universe.Name.Get().ToUtf8String(), record.name);
    EXPECT_EQ(universe.PatchBase.Get(), record.patchBase);
    EXPECT_EQ(universe.PatchStyle.Get(), style);
    EXPECT_EQ(universe.BlockAutoConnection.Get(), record.blockAutoConnection);
    EXPECT_EQ(universe.ShowLevelsInDMX.Get(), record.showLevelsInDmx);
    // A record may have no recreation data at all; the universe then reports an empty text.
    EXPECT_EQ(universe.GetRecreationData().ToUtf8String(), record.recreationData.value_or(""));
    Levels live;
    universe.GetLiveLevels(live);
    EXPECT_TRUE(live == record.liveLevels);
    // Loading computes the output; blind mode and overrides are not stored.
    Levels out;
    universe.GetOutputLevels(out);
    // With no overrides and no secondary levels received, the output equals the live levels in
    // Automatic mode.
    EXPECT_TRUE(out == record.liveLevels);
    EXPECT_EQ(universe.BlindMode.Get(), Universe::Automatic);
    EXPECT_TRUE(universe.GetExternalUniverse().IsNil());
}

TEST(UniverseStoredForms, StreamRecordsOfBothVersionGates)
{
    struct Case
    {
        std::uint32_t version;
        std::int32_t storedStyle;
        std::int32_t patchBase;
        Universe::PatchStyles expected;
    };
    // The gate lies between the two versions. At 240000003, style 0 beats base 4 and gives
    // Indexed; at 240000002 the same pair gives Contiguous, because a base above 0 decides.
    const Case cases[] = {
        {240000003, 0, 4, Universe::Indexed}, // the stored style wins
        {240000003, 1, 4, Universe::Contiguous},
        {240000002, 0, 4, Universe::Contiguous}, // no style stored: from the patch base
        {240000002, 0, 0, Universe::Indexed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        TestFiles::UniverseRecord record = SampleRecord();
        record.patchStyle = c.storedStyle;
        record.patchBase = c.patchBase;
        const TestFiles::Bytes bytes = TestFiles::UniverseStream(record, c.version);
        UniverseDocument doc;
        Core::IO::StreamingContext context(c.version);
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The caller owns the returned universe. It is declared after the document it was read
        // for, so it is destroyed first.
        std::unique_ptr<Universe> universe(Universe::ReadStream(context, reader, &doc));
        ASSERT_NE(universe, nullptr);
        // The whole record must be consumed; a byte left over would shift whatever follows it in a
        // longer stream.
        EXPECT_EQ(reader.GetRemaining(), 0u);
        ExpectMatches(*universe, record, c.expected);

        // Written back, the record is the same bytes.
        Core::Types::Collections::ValBuffer<std::uint8_t> written;
        Core::IO::MemoryStreamWriter writer(&written);
        // Writing uses the version that was read, since the version decides whether the style is
        // part of the record.
        Core::IO::StreamingContext writeContext(c.version);
        ASSERT_TRUE(universe->WriteStream(writeContext, writer));
        EXPECT_EQ(TestFiles::Bytes(written.begin(), written.end()), bytes);
    }
}

TEST(UniverseStoredForms, TruncatedStreamFailsWithoutAUniverse)
{
    const TestFiles::Bytes bytes = TestFiles::UniverseStream(SampleRecord(), 240000003);
    // The cuts go from no data at all to a single missing byte. Each must give both a null result
    // and a failed context, never a partly filled universe.
    for (std::size_t cut : {std::size_t(0), std::size_t(17), std::size_t(40), bytes.size() - 1})
    {
        UniverseDocument doc;
        Core::IO::StreamingContext context(240000003);
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(cut));
        EXPECT_EQ(Universe::ReadStream(context, reader, &doc), nullptr) << cut;
        EXPECT_TRUE(context.HasFailed()) << cut;
    }
}

TEST(UniverseStoredForms, TreeElementRoundTrips)
{
    const TestFiles::UniverseRecord record = SampleRecord();
    Tree tree = ParseTree(TestFiles::UniverseTree(record));
    ASSERT_NE(tree, nullptr);
    UniverseDocument doc;
    Core::IO::StreamingContext context;
    std::unique_ptr<Universe> universe(Universe::ReadTree(context, tree.get(), &doc));
    ASSERT_NE(universe, nullptr);
    ExpectMatches(*universe, record, Universe::Contiguous);

    // Writing gives an element the reader turns into the same universe.
    Tree parent(Core::IO::BlockTree::Create(u"Universes", nullptr));
    // The element belongs to the parent tree, so it is used through a plain pointer and stays
    // valid only as long as the parent does.
    Core::IO::BlockTree* element = universe->WriteTree(context, parent.get());
    ASSERT_NE(element, nullptr);
    std::unique_ptr<Universe> again(Universe::ReadTree(context, element, &doc));
    ASSERT_NE(again, nullptr);
    ExpectMatches(*again, record, Universe::Contiguous);
    EXPECT_FALSE(context.HasFailed());
}

TEST(UniverseStoredForms, TreeFormsThatAreNoUniverse)
{
    // Another name: no universe, no failure.
    {
        TestFiles::TreeNode other("Universe");
        Tree tree = ParseTree(other);
        UniverseDocument doc;
        Core::IO::StreamingContext context;
        EXPECT_EQ(Universe::ReadTree(context, tree.get(), &doc), nullptr);
        EXPECT_FALSE(context.HasFailed());
    }
    // Live levels of the wrong size: the read fails.
    {
        TestFiles::TreeNode node("DMXUniverse");
        // One level short of the 512 a universe has.
        node.String("Name", "X").Data("LiveLevels", TestFiles::Bytes(511, 1));
        Tree tree = ParseTree(node);
        UniverseDocument doc;
        Core::IO::StreamingContext context;
        EXPECT_EQ(Universe::ReadTree(context, tree.get(), &doc), nullptr);
        EXPECT_TRUE(context.HasFailed());
    }
    // An indexed universe keeps no patch base in the tree and is read as indexed.
    {
        TestFiles::UniverseRecord record = SampleRecord();
        // The record keeps style 1 from the sample, so the Indexed result below comes from the
        // base of 0.
        record.patchBase = 0;
        record.recreationData.reset();
        Tree tree = ParseTree(TestFiles::UniverseTree(record));
        UniverseDocument doc;
        Core::IO::StreamingContext context;
        std::unique_ptr<Universe> universe(Universe::ReadTree(context, tree.get(), &doc));
        ASSERT_NE(universe, nullptr);
        EXPECT_EQ(universe->PatchStyle.Get(), Universe::Indexed);
        EXPECT_TRUE(universe->GetRecreationData().IsEmpty());
        Tree parent(Core::IO::BlockTree::Create(u"P", nullptr));
        Core::IO::BlockTree* element = universe->WriteTree(context, parent.get());
        ASSERT_NE(element, nullptr);
        // Empty recreation data is written as no child element, not as an empty one.
        EXPECT_EQ(element->FindChild(u"EDCUniverseRecreationData"), nullptr);
    }
}

} // namespace

TEST_F(UniverseTest, ARunOfOutputLevelsStopsAtTheLastChannel)
{
    std::uint8_t levels[512];
    // The pattern wraps at 256 and differs between neighbours, so a run copied from the wrong
    // start would not match.
    for (int channel = 0; channel < 512; ++channel)
        levels[channel] = static_cast<std::uint8_t>(channel * 5 + 1);
    universe->SetLiveLevels(0, 512, levels);
    struct Case
    {
        std::uint32_t first, count, copied;
    };
    // The copied count is the smaller of the requested count and 512 - first: from 505 a request
    // for 24 yields 512 - 505 = 7. A start at 512 and a count of 0 both yield 0.
    for (const Case c : {Case{0, 512, 512}, Case{5, 3, 3}, Case{7, 9, 9}, Case{505, 24, 7}, Case{511, 1, 1},
                         Case{512, 4, 0}, Case{100, 0, 0}})
    {
        // Longer than a universe, so there is still a byte to look at behind a full run of 512.
        std::uint8_t out[520];
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(universe->GetOutputLevels(c.first, c.count, out), c.copied) << c.first << "+" << c.count;
        for (std::uint32_t i = 0; i < c.copied; ++i)
            EXPECT_EQ(out[i], levels[c.first + i]) << c.first << "+" << i;
        // The first byte behind the run must keep its fill value, which shows that the copy wrote
        // no further than the count it returned.
        EXPECT_EQ(out[c.copied], 0xEE) << c.first << "+" << c.count;
    }
}
