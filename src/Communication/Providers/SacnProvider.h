#pragma once

#include "Communication/Base/Universe.h"
#include "Communication/Providers/E131Packet.h"
#include "Communication/Providers/NetworkProvider.h"
#include "Communication/Providers/SacnArbiter.h"
#include "Core/Networking/UDPSocket.h"
#include "Core/Types/IntProperty.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Communication::Providers
{

// One sACN universe number as a universe of the communication manager, shown as "sACN 1" and found again by
// the path "sACN/1". Its identifier is derived from the number, so it is the same at every start.
class SacnUniverse : public Base::Universe
{
public:
    SacnUniverse(Base::Manager& manager, std::uint16_t number);

    std::uint16_t GetNumber() const { return number; }

    Core::Types::String GetDisplayName() const override;
    Core::Types::String GetShortName() const override;
    Core::Types::String GetPath() const override;

    static Core::Types::Uuid IdentifierOf(std::uint16_t number);

private:
    const std::uint16_t number;
};

// The sACN (E1.31) receiver: on its own event manager "sACN" it joins the multicast groups 239.255.{hi}.{lo} of
// the universes from "First universe" to "Last universe" on UDP port 5568 (unicast to this machine is taken as
// well), validates every packet, and arbitrates between sources per universe (SacnArbiter): the winner's levels
// go to the universe's primary levels, and preview streams, arbitrated apart, to its secondary levels. A universe
// is made and announced to the manager when its first levels arrive. A timer removes sources silent for 2.5 s.
class SacnProvider : public NetworkProvider,
                     public Core::Networking::UDPSocket::Handler,
                     public Core::EventManager::TimerHandler
{
public:
    static constexpr const char16_t* ProviderName = u"sACN";
    // Groups joined by one socket: the system's default limit of memberships per socket.
    static constexpr std::size_t GroupsPerSocket = 20;
    // Universes joined at most; a wider range is cut to this many from its first universe.
    static constexpr std::int32_t MaximumUniverseCount = 512;
    static constexpr unsigned ExpiryIntervalMs = 250;
    // The receive buffer asked of the system for each socket.
    static constexpr int ReceiveBufferSize = 1024 * 1024;

    explicit SacnProvider(Base::Manager& manager);
    ~SacnProvider() override;

    static Base::Provider* Create(Base::Manager& manager);

    Core::Types::IntProperty& GetFirstUniverseSetting() { return firstUniverse; }
    Core::Types::IntProperty& GetLastUniverseSetting() { return lastUniverse; }

    // Does nothing but succeed when the provider is disabled; otherwise starts the event manager, opens the
    // sockets and joins the groups of the range. False when the event manager or a socket cannot be made; a
    // group that cannot be joined is logged and counted (its universe still arrives by unicast).
    bool Initialize() override;
    // Closes the sockets, stops the event manager, then withdraws and deletes the universes.
    void Cleanup() override;

    // The bound port while initialised, else 0.
    std::uint16_t GetLocalPort() const;
    // The universes joined: first and count (0 when not initialised).
    std::uint16_t GetJoinedFirst() const { return joinedFirst; }
    std::uint16_t GetJoinedCount() const { return joinedCount; }

    // The universe with the number, or null; it lives until Cleanup. Any thread.
    SacnUniverse* FindUniverse(std::uint16_t number) const;
    std::size_t GetUniverseCount() const;

    // Packets whose levels were written, kept for a winner of higher priority, dropped out of order, ending a
    // stream, refused for a source too many; packets of universes outside the range and valid packets without
    // levels; malformed datagrams (in all, or of one kind).
    std::uint64_t GetFrameCount() const { return frames.load(std::memory_order_relaxed); }
    std::uint64_t GetOutrankedCount() const { return outranked.load(std::memory_order_relaxed); }
    std::uint64_t GetOutOfOrderCount() const { return outOfOrder.load(std::memory_order_relaxed); }
    std::uint64_t GetTerminatedCount() const { return terminated.load(std::memory_order_relaxed); }
    std::uint64_t GetRefusedSourceCount() const { return refusedSources.load(std::memory_order_relaxed); }
    std::uint64_t GetIgnoredCount() const { return ignored.load(std::memory_order_relaxed); }
    std::uint64_t GetOtherCount() const { return others.load(std::memory_order_relaxed); }
    std::uint64_t GetFailedJoinCount() const { return failedJoins.load(std::memory_order_relaxed); }
    std::uint64_t GetDroppedCount() const;
    std::uint64_t GetDroppedCount(E131Packet::Kind kind) const;

    void HandleDataReceived(Core::Networking::UDPSocket* socket, std::uint32_t address, std::uint16_t port,
                            const std::uint8_t* data, std::uint32_t length) override;
    // Removes silent sources.
    void OnTimer(int id) override;

private:
    static constexpr std::size_t KindCount = static_cast<std::size_t>(E131Packet::Kind::UniverseOutOfRange) + 1;

    struct State
    {
        SacnArbiter live;
        SacnArbiter preview;
        std::uint64_t liveRevision = 0;
        std::uint64_t previewRevision = 0;
        SacnUniverse* universe = nullptr;
    };

    // Writes whichever of the state's level sets changed since last written, making the universe first.
    void Publish(State& state, std::uint16_t number);
    void CountOutcome(SacnArbiter::Outcome outcome);

    Core::Types::IntProperty firstUniverse;
    Core::Types::IntProperty lastUniverse;

    std::vector<std::unique_ptr<Core::Networking::UDPSocket>> sockets;
    std::uint16_t joinedFirst = 0;
    std::uint16_t joinedCount = 0;
    bool timerAdded = false;

    // Indexed by universe number - joinedFirst; states are made and universes set only on the event manager's
    // thread, under the mutex.
    mutable std::mutex statesMutex;
    std::vector<std::unique_ptr<State>> states;

    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> outranked{0};
    std::atomic<std::uint64_t> outOfOrder{0};
    std::atomic<std::uint64_t> terminated{0};
    std::atomic<std::uint64_t> refusedSources{0};
    std::atomic<std::uint64_t> ignored{0};
    std::atomic<std::uint64_t> others{0};
    std::atomic<std::uint64_t> failedJoins{0};
    std::array<std::atomic<std::uint64_t>, KindCount> dropped{};
};

} // namespace Communication::Providers
