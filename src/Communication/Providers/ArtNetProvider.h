#pragma once

#include "Communication/Base/Universe.h"
#include "Communication/Providers/ArtNetPacket.h"
#include "Communication/Providers/NetworkProvider.h"
#include "Core/Networking/UDPSocket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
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

// The Art-Net receiver: listens on UDP port 6454 (broadcast and unicast) on its own event manager "ArtNet",
// makes a universe for each port address the first time an ArtDmx arrives for it and announces it to the
// manager, writes the levels of every ArtDmx into it (a short frame leaves the rest of the universe at zero), and
// answers each ArtPoll with ArtPollReply datagrams that show the universes received, so that consoles find the
// visualiser. Datagrams that are not Art-Net, or are malformed, are dropped and counted.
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

    // What arrived so far: ArtDmx frames written, ArtPolls answered, replies sent, datagrams of other operations,
    // and datagrams dropped as malformed (in all, or of one kind).
    std::uint64_t GetFrameCount() const { return frames.load(std::memory_order_relaxed); }
    std::uint64_t GetPollCount() const { return polls.load(std::memory_order_relaxed); }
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
    std::uint32_t ReplyAddressFor(std::uint32_t pollerAddress) const;

    Core::Networking::UDPSocket socket;
    // Indexed by port address; written only on the event manager's thread, under the mutex, so that thread reads
    // it without the mutex and other threads with it.
    mutable std::mutex universesMutex;
    std::vector<ArtNetUniverse*> universes;
    std::vector<std::uint16_t> order; // port addresses in the order their universes were made

    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> polls{0};
    std::atomic<std::uint64_t> replies{0};
    std::atomic<std::uint64_t> others{0};
    std::array<std::atomic<std::uint64_t>, KindCount> dropped{};
};

} // namespace Communication::Providers
