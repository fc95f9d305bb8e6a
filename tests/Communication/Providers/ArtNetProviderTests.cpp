#include "Communication/Providers/ArtNetProvider.h"

#include "ProviderFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Communication::Providers::ArtNetPacket;
using Communication::Providers::ArtNetProvider;
using Communication::Providers::ArtNetUniverse;
using Communication::Providers::NetworkProvider;
using Core::Types::String;
using namespace ProviderTests;

namespace
{

// An ArtDmx as the protocol lays it out, slots copied from levels.
std::vector<std::uint8_t> Dmx(std::uint8_t net, std::uint8_t subUni, const std::vector<std::uint8_t>& levels)
{
    std::vector<std::uint8_t> bytes = {'A',
                                       'r',
                                       't',
                                       '-',
                                       'N',
                                       'e',
                                       't',
                                       0,
                                       0x00,
                                       0x50,
                                       0x00,
                                       0x0e,
                                       0x00,
                                       0x00,
                                       subUni,
                                       net,
                                       static_cast<std::uint8_t>(levels.size() >> 8),
                                       static_cast<std::uint8_t>(levels.size() & 0xff)};
    bytes.insert(bytes.end(), levels.begin(), levels.end());
    return bytes;
}

// A socket on an address of the loopback network of its own (127.0.0.2 and on), so that the provider sees
// pollers apart.
class AddressedPeer
{
public:
    explicit AddressedPeer(std::uint32_t address) : handle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        if (handle >= 0 && ::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        {
            ::close(handle);
            handle = -1;
        }
    }
    ~AddressedPeer()
    {
        if (handle >= 0)
            ::close(handle);
    }
    bool IsOpen() const { return handle >= 0; }
    void Send(std::uint16_t port, const std::vector<std::uint8_t>& bytes)
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(Loopback);
        target.sin_port = htons(port);
        EXPECT_EQ(::sendto(handle, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    int handle;
};

class ArtNet : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        provider = std::make_unique<ArtNetProvider>(*manager);
        provider->SetListenPort(0);
        // Time stands still unless a test moves it, so the limits on poll replies are exact.
        provider->SetClock([this] { return now.load(); });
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

    // Sends the frame and waits until the universe of the port address shows its first level.
    ArtNetUniverse* SendAndFollow(std::uint16_t portAddress, const std::vector<std::uint8_t>& levels)
    {
        peer.Send(port,
                  Dmx(static_cast<std::uint8_t>(portAddress >> 8), static_cast<std::uint8_t>(portAddress), levels));
        if (!waiting.WaitFor([&] { return provider->FindUniverse(portAddress) != nullptr; }))
            return nullptr;
        ArtNetUniverse* universe = provider->FindUniverse(portAddress);
        if (!Follow(universe->GetIdentifier(), recorder) || !recorder.WaitForPrimary(levels[0]))
            return nullptr;
        return universe;
    }

    // Sends a poll from each peer and waits until the provider has counted them all.
    template <typename P> void PollFrom(std::vector<std::unique_ptr<P>>& pollers)
    {
        const std::uint64_t before = provider->GetPollCount();
        for (auto& poller : pollers)
            poller->Send(port, ArtNetPacket::BuildPoll());
        ASSERT_TRUE(waiting.WaitFor([&] { return provider->GetPollCount() == before + pollers.size(); }));
    }

    Peer peer;
    LevelRecorder recorder{waiting};
    std::unique_ptr<ArtNetProvider> provider;
    std::uint16_t port = 0;
    std::atomic<NetworkProvider::Clock::time_point> now{NetworkProvider::Clock::now()};
};

} // namespace

TEST_F(ArtNet, FirstFrameMakesTheUniverseAndAnnouncesIt)
{
    ArtNetUniverse* universe = SendAndFollow(0x0123, {11, 22, 33});
    ASSERT_NE(universe, nullptr);
    EXPECT_TRUE(waiting.WaitFor([&] { return watcher.changes >= 1; }));
    EXPECT_EQ(manager->FindUniverseByPath(String(u"ArtNet/1/2/3")), universe->GetIdentifier());
    EXPECT_EQ(manager->GetUniverseDisplayName(universe->GetIdentifier()).ToUtf8String(), "Art-Net 1:2:3");
    // The identifier depends on the port address alone, so a project finds the universe after a restart.
    EXPECT_EQ(universe->GetIdentifier(), ArtNetUniverse::IdentifierOf(0x0123));
    EXPECT_NE(ArtNetUniverse::IdentifierOf(0x0123), ArtNetUniverse::IdentifierOf(0x0124));
    const auto frame = recorder.Last();
    EXPECT_EQ(frame.primary[0], 11);
    EXPECT_EQ(frame.primary[2], 33);
    EXPECT_EQ(frame.primary[3], 0);
    EXPECT_EQ(provider->GetUniverseCount(), 1u);
}

TEST_F(ArtNet, ShortFrameSetsTheRestToZeroAndUniversesStayApart)
{
    ASSERT_NE(SendAndFollow(1, std::vector<std::uint8_t>(512, 200)), nullptr);
    peer.Send(port, Dmx(0, 2, {99, 99})); // another universe, not followed
    peer.Send(port, Dmx(0, 1, {7, 8}));
    ASSERT_TRUE(recorder.WaitForPrimary(7));
    const auto frame = recorder.Last();
    EXPECT_EQ(frame.primary[1], 8);
    EXPECT_EQ(frame.primary[2], 0);
    EXPECT_EQ(frame.primary[511], 0);
    EXPECT_EQ(provider->GetUniverseCount(), 2u);
    EXPECT_EQ(provider->GetFrameCount(), 3u);
    // The highest port address names its universe with every field.
    peer.Send(port, Dmx(0x7f, 0xff, {1, 2}));
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->FindUniverse(0x7fff) != nullptr; }));
    EXPECT_EQ(provider->FindUniverse(0x7fff)->GetPath().ToUtf8String(), "ArtNet/127/15/15");
}

TEST_F(ArtNet, MalformedDatagramsAreCountedAndChangeNothing)
{
    struct Row
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        ArtNetPacket::Kind kind;
    };
    auto shortHeader = Dmx(0, 5, {1, 2});
    shortHeader.resize(12);
    auto wrongId = Dmx(0, 5, {1, 2});
    wrongId[0] = 'B';
    auto pastEnd = Dmx(0, 5, {1, 2, 3, 4});
    pastEnd[17] = 40;
    const std::vector<Row> rows = {
        {"short", shortHeader, ArtNetPacket::Kind::Short},
        {"wrong identifier", wrongId, ArtNetPacket::Kind::WrongIdentifier},
        {"length past the end", pastEnd, ArtNetPacket::Kind::BadLength},
        {"universe out of range", Dmx(0x80, 5, {1, 2}), ArtNetPacket::Kind::UniverseOutOfRange},
    };
    for (const auto& row : rows)
        peer.Send(port, row.bytes);
    // Datagrams from one socket over loopback arrive in order: once this frame is in, so are the others.
    ASSERT_NE(SendAndFollow(9, {42}), nullptr);
    for (const auto& row : rows)
        EXPECT_EQ(provider->GetDroppedCount(row.kind), 1u) << row.name;
    EXPECT_EQ(provider->GetDroppedCount(), rows.size());
    EXPECT_EQ(provider->GetFrameCount(), 1u);
    EXPECT_EQ(provider->GetUniverseCount(), 1u);
    EXPECT_EQ(provider->FindUniverse(5), nullptr);
}

TEST_F(ArtNet, PollIsAnsweredWithTheUniversesReceived)
{
    ASSERT_NE(SendAndFollow(0x0234, {5}), nullptr);
    peer.Send(port, Dmx(0x02, 0x31, {6}));
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->GetUniverseCount() == 2; }));
    peer.Send(port, {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0e, 0x00, 0x00});
    const auto reply = peer.Receive();
    ASSERT_EQ(reply.size(), 239u);
    const auto parsed = ArtNetPacket::Parse(reply.data(), reply.size());
    EXPECT_EQ(parsed.opCode, ArtNetPacket::OpPollReply);
    EXPECT_EQ((std::vector<std::uint8_t>(reply.begin() + 10, reply.begin() + 14)),
              (std::vector<std::uint8_t>{127, 0, 0, 1}));
    EXPECT_EQ(reply[18], 0x02); // net
    EXPECT_EQ(reply[19], 0x03); // sub-net
    EXPECT_EQ(reply[173], 2);   // two output ports
    EXPECT_EQ(reply[190], 0x01);
    EXPECT_EQ(reply[191], 0x04);
    EXPECT_EQ(reply[200], ArtNetPacket::StyleVisualiser);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 26)), "Showdeck");
    // The long name is what a console shows its operator: the product's own name, no other.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 44)), "Showdeck");
    EXPECT_EQ(provider->GetPollCount(), 1u);
    EXPECT_EQ(provider->GetReplyCount(), 1u);
}

TEST_F(ArtNet, PollOfUniversesOnSeveralSubNetsGetsOneReplyEach)
{
    ASSERT_NE(SendAndFollow(0x0001, {1}), nullptr);
    for (std::uint8_t subUni : {0x02, 0x03, 0x04, 0x05, 0x10})
        peer.Send(port, Dmx(0, subUni, {1}));
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->GetUniverseCount() == 6; }));
    peer.Send(port, ArtNetPacket::BuildPoll());
    // Sub-net 0 holds five universes (four and one), sub-net 1 one.
    std::vector<std::pair<int, int>> seen; // sub-net, port count
    for (int i = 0; i < 3; ++i)
    {
        const auto reply = peer.Receive();
        ASSERT_EQ(reply.size(), 239u) << i;
        seen.emplace_back(reply[19], reply[173]);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 4}, {0, 1}, {1, 1}}));
}

TEST_F(ArtNet, ABurstOfPollsGetsBoundedRepliesWhileDmxKeepsArriving)
{
    // Thousands of polls from one address (whose source anyone can forge) while a console sends DMX: the poller
    // is answered once per second of the provider's clock, every frame still arrives, and the unanswered polls
    // are counted.
    ASSERT_NE(SendAndFollow(1, {1}), nullptr);
    Peer flooder;
    // Some fifty thousand polls a second, in bursts that the socket's receive buffer holds.
    std::thread flood([&] {
        for (int burst = 0; burst < 100; ++burst)
        {
            for (int i = 0; i < 50; ++i)
                flooder.Send(port, ArtNetPacket::BuildPoll());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (std::uint8_t level = 2; level <= 101; ++level)
    {
        peer.Send(port, Dmx(0, 1, {level}));
        ASSERT_TRUE(recorder.WaitForPrimary(level)) << int(level);
    }
    flood.join();
    // A frame from the flooding socket arrives after its polls: once it is in, they are all taken.
    flooder.Send(port, Dmx(0, 2, {1}));
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->FindUniverse(2) != nullptr; }));
    EXPECT_EQ(provider->GetFrameCount(), 102u);
    const std::uint64_t polls = provider->GetPollCount();
    EXPECT_GT(polls, 1000u);
    EXPECT_EQ(provider->GetReplyCount(), 1u);
    EXPECT_EQ(provider->GetUnansweredPollCount(), polls - 1);
    // A second later the poller is answered again, once.
    now = now.load() + Communication::Providers::ArtNetPollLimiter::PollerInterval;
    std::vector<std::unique_ptr<Peer>> again;
    again.push_back(std::make_unique<Peer>());
    PollFrom(again);
    PollFrom(again);
    EXPECT_TRUE(waiting.WaitFor([&] { return provider->GetReplyCount() == 2; }));
    EXPECT_EQ(provider->GetUnansweredPollCount(), polls);
}

TEST_F(ArtNet, ManyPollersShareOneAllowanceOfReplies)
{
    // Thirty-two universes on as many sub-nets make an answer of 32 replies. Ten pollers on their own addresses
    // ask at once: the replies of all of them are bounded, so only the first answers fit; a second later the
    // allowance has grown by a second's worth, and two more fit.
    ASSERT_NE(SendAndFollow(0, {1}), nullptr);
    for (std::uint16_t subNet = 1; subNet < 32; ++subNet)
        peer.Send(port, Dmx(static_cast<std::uint8_t>(subNet >> 4), static_cast<std::uint8_t>(subNet << 4), {1}));
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->GetUniverseCount() == 32; }));
    std::vector<std::unique_ptr<AddressedPeer>> pollers;
    for (std::uint32_t host = 2; host < 12; ++host)
    {
        pollers.push_back(std::make_unique<AddressedPeer>(Loopback - 1 + host));
        ASSERT_TRUE(pollers.back()->IsOpen()) << host;
    }
    const std::uint32_t perAnswer = 32;
    const std::uint32_t burst = Communication::Providers::ArtNetPollLimiter::ReplyBurst / perAnswer;
    const std::uint32_t perSecond = Communication::Providers::ArtNetPollLimiter::RepliesPerSecond / perAnswer;
    ASSERT_LT(burst + perSecond, pollers.size());
    PollFrom(pollers);
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->GetReplyCount() == burst * perAnswer; }));
    EXPECT_EQ(provider->GetUnansweredPollCount(), pollers.size() - burst);
    now = now.load() + std::chrono::seconds(1);
    PollFrom(pollers);
    ASSERT_TRUE(waiting.WaitFor([&] { return provider->GetReplyCount() == (burst + perSecond) * perAnswer; }));
    EXPECT_EQ(provider->GetUnansweredPollCount(), 2 * pollers.size() - burst - perSecond);
}

TEST_F(ArtNet, CleanupWithdrawsTheUniverses)
{
    ASSERT_NE(SendAndFollow(3, {1}), nullptr);
    const auto identifier = provider->FindUniverse(3)->GetIdentifier();
    provider->Cleanup();
    EXPECT_EQ(recorder.removed, 1);
    EXPECT_TRUE(manager->FindUniverseByPath(String(u"ArtNet/0/0/3")).IsNil());
    EXPECT_FALSE(manager->AddUniverseHandler(identifier, &recorder));
    EXPECT_EQ(provider->GetLocalPort(), 0);
}

TEST(ArtNetSettings, AreWrittenToAndReadFromTheProviderKey)
{
    TestSupport::TemporaryFolder folder;
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(&TestKey, NoProviders));
    ASSERT_NE(manager, nullptr);
    const auto key = TestKey(String(ArtNetProvider::ProviderName));
    {
        ArtNetProvider provider(*manager);
        EXPECT_EQ(provider.GetName().ToUtf8String(), "Art-Net");
        Core::Types::Collections::PtrList<Core::Types::Property> list;
        provider.AddPropertyGroups(list);
        std::vector<std::string> names;
        for (auto* property : list)
            names.push_back(property->GetName().ToUtf8String());
        EXPECT_EQ(names, (std::vector<std::string>{"Enabled", "Network adapter"}));
        EXPECT_TRUE(provider.IsEnabled());
        EXPECT_EQ(provider.GetAdapterAddress(), 0u);
        provider.GetEnabledSetting().SetValue(NetworkProvider::No, true);
        provider.WriteSettings(key);
    }
    ArtNetProvider again(*manager);
    again.ReadSettings(key);
    EXPECT_FALSE(again.IsEnabled());
    // A disabled provider starts without opening anything.
    EXPECT_TRUE(again.Initialize());
    EXPECT_EQ(again.GetLocalPort(), 0);
    EXPECT_EQ(again.GetEventManager(), nullptr);
    again.Cleanup();
}
