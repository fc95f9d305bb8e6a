#pragma once

#include "Communication/Base/Universe.h"
#include "Communication/Providers/ArtNetPacket.h"
#include "Communication/Providers/NetworkProvider.h"
#include "Core/Networking/UDPSocket.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Communication::Providers
{

// One Art-Net port address (net, sub-net and universe) as a universe of the communication manager, shown as
// "Art-Net 0:0:1" and found again by the path "ArtNet/0/0/1". Its identifier is derived from the port address,
// so it is the same at every start.
class ArtNetUniverse : public Base::Universe
{
public:
    ArtNetUniverse(Base::Manager& manager, std::uint16_t portAddress);

    std::uint16_t GetPortAddress() const { return portAddress; }

    Core::Types::String GetDisplayName() const override;
    Core::Types::String GetShortName() const override;
    Core::Types::String GetPath() const override;

    static Core::Types::Uuid IdentifierOf(std::uint16_t portAddress);

private:
    const std::uint16_t portAddress;
};

// Decides which ArtPolls get an answer. A poll is 14 bytes from a source address anyone can forge, and its answer
// may be 64 replies of 239 bytes, so answering every poll would make the visualiser an amplifier and let a flood
// of polls crowd out DMX reception. A controller polls every 2.5 to 3 s: each poller (by address) is answered at
// most once per PollerInterval, and all pollers together get at most RepliesPerSecond reply datagrams a second
// (in bursts of up to ReplyBurst). An answer is given whole or not at all, so no answer hides universes.
class ArtNetPollLimiter
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds PollerInterval{1000};
    // Pollers remembered; beyond them the one answered longest ago is forgotten.
    static constexpr std::size_t RememberedPollers = 64;
    static constexpr std::uint32_t ReplyBurst = 128;
    static constexpr std::uint32_t RepliesPerSecond = 64;

    // Whether the poller may be answered at now (it was not answered within the interval).
    bool MayAnswer(std::uint32_t address, TimePoint now) const;
    // Takes an answer of `replies` datagrams for the poller at now; false (nothing taken) when the replies of all
    // pollers are used up for now.
    bool Take(std::uint32_t address, std::uint32_t replies, TimePoint now);

private:
    struct Poller
    {
        std::uint32_t address = 0;
        TimePoint answered{};
        bool used = false;
    };

    // The entry of the poller, or RememberedPollers when it has none.
    std::size_t IndexOf(std::uint32_t address) const;

    std::array<Poller, RememberedPollers> pollers{};
    double tokens = ReplyBurst;
    TimePoint refilled{};
    bool started = false;
};

// The Art-Net receiver: listens on UDP port 6454 (broadcast and unicast) on its own event manager "ArtNet",
// makes a universe for each port address the first time an ArtDmx arrives for it and announces it to the
// manager, writes the levels of every ArtDmx into it (a short frame leaves the rest of the universe at zero), and
// answers ArtPolls with ArtPollReply datagrams that show the universes received, so that consoles find the
// visualiser; how often is bounded (ArtNetPollLimiter), and polls beyond the bounds are counted and dropped.
// Datagrams that are not Art-Net, or are malformed, are dropped and counted.
class ArtNetProvider : public NetworkProvider, public Core::Networking::UDPSocket::Handler
{
public:
    static constexpr const char16_t* ProviderName = u"Art-Net";
    // At most this many replies answer one poll (four universes each).
    static constexpr std::size_t MaximumReplies = 64;
    // The receive buffer asked of the system for the socket.
    static constexpr int ReceiveBufferSize = 4 * 1024 * 1024;

    explicit ArtNetProvider(Base::Manager& manager);
    ~ArtNetProvider() override;

    // The factory registered for the manager.
    static Base::Provider* Create(Base::Manager& manager);

    // Does nothing but succeed when the provider is disabled; otherwise starts the event manager and opens the
    // socket on the chosen adapter. False when either cannot be done.
    bool Initialize() override;
    // Closes the socket, stops the event manager, then withdraws and deletes the universes.
    void Cleanup() override;

    // The bound port while initialised, else 0.
    std::uint16_t GetLocalPort() const { return socket.GetLocalPort(); }

    // The universe of a port address, or null; it lives until Cleanup. Any thread.
    ArtNetUniverse* FindUniverse(std::uint16_t portAddress) const;
    std::size_t GetUniverseCount() const;

    // What arrived so far: ArtDmx frames written, ArtPolls received, polls left unanswered by the limits, replies
    // sent, datagrams of other operations, and datagrams dropped as malformed (in all, or of one kind).
    std::uint64_t GetFrameCount() const { return frames.load(std::memory_order_relaxed); }
    std::uint64_t GetPollCount() const { return polls.load(std::memory_order_relaxed); }
    std::uint64_t GetUnansweredPollCount() const { return unanswered.load(std::memory_order_relaxed); }
    std::uint64_t GetReplyCount() const { return replies.load(std::memory_order_relaxed); }
    std::uint64_t GetOtherCount() const { return others.load(std::memory_order_relaxed); }
    std::uint64_t GetDroppedCount() const;
    std::uint64_t GetDroppedCount(ArtNetPacket::Kind kind) const;

    void HandleDataReceived(Core::Networking::UDPSocket* socket, std::uint32_t address, std::uint16_t port,
                            const std::uint8_t* data, std::uint32_t length) override;

private:
    static constexpr std::size_t KindCount = static_cast<std::size_t>(ArtNetPacket::Kind::UniverseOutOfRange) + 1;

    void WriteLevels(const ArtNetPacket::Dmx& dmx);
    void ReplyToPoll(std::uint32_t address, std::uint16_t port);
    // The replies that show the universes received: (net and sub-net, up to four universes) each, at most
    // MaximumReplies; one empty reply when there are none.
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> ReplyChunks() const;
    std::uint32_t ReplyAddressFor(std::uint32_t pollerAddress) const;

    Core::Networking::UDPSocket socket;
    // Indexed by port address; written only on the event manager's thread, under the mutex, so that thread reads
    // it without the mutex and other threads with it.
    mutable std::mutex universesMutex;
    std::vector<ArtNetUniverse*> universes;
    std::vector<std::uint16_t> order; // port addresses in the order their universes were made
    ArtNetPollLimiter pollLimiter;    // used on the event manager's thread only

    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> polls{0};
    std::atomic<std::uint64_t> unanswered{0};
    std::atomic<std::uint64_t> replies{0};
    std::atomic<std::uint64_t> others{0};
    std::array<std::atomic<std::uint64_t>, KindCount> dropped{};
};

} // namespace Communication::Providers
