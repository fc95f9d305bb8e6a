/*
 * Sends hand-built E1.31 packets over loopback to a running sACN provider and checks which levels
 * reach the manager's universes. The fixture starts the provider on universes 3 to 5 with a clock
 * the tests move by hand, so a source can fall silent without real waiting. Packets are handled
 * asynchronously, so a test sends, waits for a level to show up in the recorder, and then reads
 * the counters. The last test sends nothing: it checks how the universe range is stored, ordered
 * and limited.
 */
#include "Communication/Providers/SacnProvider.h"

#include "ProviderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using Communication::Providers::E131Packet;
using Communication::Providers::SacnProvider;
using Communication::Providers::SacnUniverse;
using Core::Types::String;
using namespace ProviderTests;

namespace
{

// One source's stream towards the provider.
struct Source
{
    // Carries the stream's state from one packet to the next; a test may change its sequence
    // number to repeat or skip one.
    E131Packet::DataInfo info;
    explicit Source(std::uint8_t id, std::uint8_t priority = 100)
    {
        info.cid.fill(id);
        info.priority = priority;
        info.sourceName = "Test source";
    }
    // The number advances when a packet is built, not when it is sent, so a packet that is damaged
    // or held back still uses one up.
    std::vector<std::uint8_t> Packet(std::uint16_t universe, std::vector<std::uint8_t> levels, std::uint8_t options = 0)
    {
        info.universe = universe;
        info.options = options;
        auto bytes = E131Packet::BuildData(info, levels.data(), levels.size());
        ++info.sequence;
        return bytes;
    }
};

class Sacn : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        provider = std::make_unique<SacnProvider>(*manager);
        // Port 0 lets the system choose a free port, which is known after Initialize. Port, range
        // and clock are all set before that call.
        provider->SetListenPort(0);
        provider->GetFirstUniverseSetting().SetValue(3, true);
        provider->GetLastUniverseSetting().SetValue(5, true);
        // The provider may read the clock while the test thread moves it, hence the atomic.
        provider->SetClock(
            [this] { return SacnProvider::Clock::time_point(std::chrono::milliseconds(clockMs.load())); });
        ASSERT_TRUE(provider->Initialize());
        port = provider->GetLocalPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        if (provider)
            provider->Cleanup();
        ManagerFixture::TearDown();
    }

    // Sends a packet and waits until the universe exists and the recorder follows it.
    SacnUniverse* SendAndFollow(std::uint16_t number, const std::vector<std::uint8_t>& bytes)
    {
        // The packet goes out before the recorder can follow, because the universe does not exist
        // until levels arrive. Callers therefore still wait for the level itself.
        peer.Send(port, bytes);
        if (!waiting.WaitFor([&] { return provider->FindUniverse(number) != nullptr; }))
            return nullptr;
        SacnUniverse* universe = provider->FindUniverse(number);
        return Follow(universe->GetIdentifier(), recorder) ? universe : nullptr;
    }

    std::atomic<std::int64_t> clockMs{100000};
    Peer peer;
    LevelRecorder recorder{waiting};
    // Declared after the clock and the recorder, so it is destroyed before them.
    std::unique_ptr<SacnProvider> provider;
    std::uint16_t port = 0;
};

} // namespace

TEST_F(Sacn, FirstLevelsMakeTheUniverse)
{
    Source source(1);
    SacnUniverse* universe = SendAndFollow(4, source.Packet(4, {10, 20, 30}));
    ASSERT_NE(universe, nullptr);
    ASSERT_TRUE(recorder.WaitForPrimary(10));
    EXPECT_EQ(recorder.Last().primary[2], 30);
    EXPECT_EQ(recorder.Last().primary[3], 0);
    EXPECT_EQ(manager->FindUniverseByPath(String(u"sACN/4")), universe->GetIdentifier());
    EXPECT_EQ(manager->GetUniverseDisplayName(universe->GetIdentifier()).ToUtf8String(), "sACN 4");
    EXPECT_EQ(universe->GetIdentifier(), SacnUniverse::IdentifierOf(4));
    EXPECT_EQ(provider->GetJoinedFirst(), 3);
    // Both ends count: 3, 4 and 5.
    EXPECT_EQ(provider->GetJoinedCount(), 3);
}

TEST_F(Sacn, HigherPriorityWinsAndOutOfOrderIsDropped)
{
    Source low(1, 50), high(2, 150);
    ASSERT_NE(SendAndFollow(3, low.Packet(3, {1})), nullptr);
    ASSERT_TRUE(recorder.WaitForPrimary(1));
    peer.Send(port, high.Packet(3, {2}));
    ASSERT_TRUE(recorder.WaitForPrimary(2));
    peer.Send(port, low.Packet(3, {3})); // outranked
    // If high's first packet had number n, the counter is now n + 1. Stepping back sends n again
    // with level 4, and the packet with level 5 then takes n + 1 and is accepted.
    high.info.sequence = static_cast<std::uint8_t>(high.info.sequence - 1);
    peer.Send(port, high.Packet(3, {4})); // a repeated sequence number
    peer.Send(port, high.Packet(3, {5}));
    // Level 5 was sent last, so once it shows, the outranked and the repeated packet have been
    // dealt with and the counters can be checked.
    ASSERT_TRUE(recorder.WaitForPrimary(5));
    for (const auto& frame : recorder.frames)
    {
        EXPECT_NE(frame.primary[0], 3);
        EXPECT_NE(frame.primary[0], 4);
    }
    EXPECT_EQ(provider->GetOutrankedCount(), 1u);
    EXPECT_EQ(provider->GetOutOfOrderCount(), 1u);
}

TEST_F(Sacn, TerminatedAndSilentSourcesHandOver)
{
    Source low(1, 50), high(2, 150);
    ASSERT_NE(SendAndFollow(5, low.Packet(5, {1})), nullptr);
    peer.Send(port, high.Packet(5, {2}));
    ASSERT_TRUE(recorder.WaitForPrimary(2));
    peer.Send(port, high.Packet(5, {9}, E131Packet::OptionStreamTerminated));
    ASSERT_TRUE(recorder.WaitForPrimary(1)); // back to the lower source's last levels
    EXPECT_EQ(provider->GetTerminatedCount(), 1u);

    peer.Send(port, high.Packet(5, {3}));
    ASSERT_TRUE(recorder.WaitForPrimary(3));
    // High was last heard at 100000 ms. At 102600 it is past the 2500 ms limit, while low, heard
    // at 102000 or later, is not. Level 4 is outranked as long as high still counts.
    clockMs += 2000;
    peer.Send(port, low.Packet(5, {4})); // low is heard, high is not
    clockMs += 600;
    // The expiry timer finds high silent for 2.6 s.
    ASSERT_TRUE(recorder.WaitForPrimary(4));
}

TEST_F(Sacn, PreviewGoesToTheSecondaryLevels)
{
    Source live(1), preview(2);
    ASSERT_NE(SendAndFollow(3, live.Packet(3, {10})), nullptr);
    ASSERT_TRUE(recorder.WaitForPrimary(10));
    // Both sources have priority 100, so as live data this later packet would win and replace
    // level 10.
    peer.Send(port, preview.Packet(3, {77, 78}, E131Packet::OptionPreview));
    ASSERT_TRUE(waiting.WaitFor([&] { return !recorder.frames.empty() && recorder.frames.back().secondary[0] == 77; }));
    const auto frame = recorder.Last();
    EXPECT_EQ(frame.primary[0], 10);
    EXPECT_EQ(frame.secondary[1], 78);
    EXPECT_EQ(frame.flags & Communication::Base::Universe::PrimaryReceived, 0);
}

TEST_F(Sacn, BadAndForeignPacketsAreCountedAndChangeNothing)
{
    Source source(1);
    struct Row
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        E131Packet::Kind kind;
    };
    auto shortPacket = source.Packet(4, {1, 2});
    // An E1.31 data packet has 126 bytes before its first level, so this cut falls inside the
    // headers.
    shortPacket.resize(100);
    auto wrongId = source.Packet(4, {1, 2});
    wrongId[4] = 'X';
    auto pastEnd = source.Packet(4, {1, 2, 3, 4});
    // The length fields still announce four levels, but one is left.
    pastEnd.resize(pastEnd.size() - 3);
    auto universeZero = source.Packet(4, {1, 2});
    // Bytes 113 and 114 hold the universe number, high byte first.
    universeZero[113] = 0;
    universeZero[114] = 0;
    const std::vector<Row> rows = {
        {"short", shortPacket, E131Packet::Kind::Short},
        {"wrong identifier", wrongId, E131Packet::Kind::WrongIdentifier},
        {"length past the end", pastEnd, E131Packet::Kind::BadLength},
        {"universe out of range", universeZero, E131Packet::Kind::UniverseOutOfRange},
    };
    for (const auto& row : rows)
        peer.Send(port, row.bytes);
    peer.Send(port, source.Packet(9, {1})); // valid, but outside the range joined
    // This valid packet goes last and marks the end: when 42 arrives, the packets before it have
    // been counted.
    ASSERT_NE(SendAndFollow(4, source.Packet(4, {42})), nullptr);
    ASSERT_TRUE(recorder.WaitForPrimary(42));
    for (const auto& row : rows)
        EXPECT_EQ(provider->GetDroppedCount(row.kind), 1u) << row.name;
    // The total equals the number of rows, so the packet for universe 9 was ignored rather than
    // dropped.
    EXPECT_EQ(provider->GetDroppedCount(), rows.size());
    EXPECT_EQ(provider->GetIgnoredCount(), 1u);
    EXPECT_EQ(provider->GetFrameCount(), 1u);
    EXPECT_EQ(provider->GetUniverseCount(), 1u);
}

TEST(SacnSettings, RangeIsStoredAndAWideRangeIsCut)
{
    TestSupport::TemporaryFolder folder;
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(&TestKey, NoProviders));
    ASSERT_NE(manager, nullptr);
    const auto key = TestKey(String(SacnProvider::ProviderName));
    {
        // This provider is gone before the next one reads, so the values checked below can come
        // from nothing but the stored settings.
        SacnProvider provider(*manager);
        Core::Types::Collections::PtrList<Core::Types::Property> list;
        provider.AddPropertyGroups(list);
        std::vector<std::string> names;
        for (auto* property : list)
            names.push_back(property->GetName().ToUtf8String());
        EXPECT_EQ(names, (std::vector<std::string>{"Enabled", "Network adapter", "First universe", "Last universe"}));
        provider.GetFirstUniverseSetting().SetValue(63000, true);
        provider.GetLastUniverseSetting().SetValue(70000, true); // clamped to 63999
        provider.WriteSettings(key);
    }
    SacnProvider again(*manager);
    again.ReadSettings(key);
    EXPECT_EQ(again.GetFirstUniverseSetting().GetValue(), 63000);
    EXPECT_EQ(again.GetLastUniverseSetting().GetValue(), 63999);
    again.GetFirstUniverseSetting().SetValue(10, true);
    again.GetLastUniverseSetting().SetValue(1, true); // backwards: read from the lower end
    again.SetListenPort(0);
    ASSERT_TRUE(again.Initialize());
    // First 10 and last 1 are joined as 1 to 10, ten universes.
    EXPECT_EQ(again.GetJoinedFirst(), 1);
    EXPECT_EQ(again.GetJoinedCount(), 10);
    again.Cleanup();
    // The range is taken up by Initialize, so the provider is cleaned up and started again. It
    // asks for 2000 universes and joins no more than the maximum.
    again.GetFirstUniverseSetting().SetValue(1, true);
    again.GetLastUniverseSetting().SetValue(2000, true);
    ASSERT_TRUE(again.Initialize());
    EXPECT_EQ(again.GetJoinedCount(), SacnProvider::MaximumUniverseCount);
    again.Cleanup();
}
