/*
 * Receives Art-Net datagrams, turns their levels into universes and answers polls within set
 * limits. Initialize starts the event manager and opens the socket; HandleDataReceived then parses
 * each datagram, counts it by kind, and hands DMX to WriteLevels, which makes and announces a
 * universe when its address is first seen, and polls to ReplyToPoll. That method asks the limiter,
 * groups the known universes with ReplyChunks and sends one reply for each chunk. The universe
 * table and the order list change together under the mutex, and Cleanup ends reception before it
 * empties both.
 */
#include "Communication/Providers/ArtNetProvider.h"

#include "Communication/Base/Manager.h"
#include "Core/Log.h"
#include "Core/Networking/Network.h"
#include "Core/Types/Collections/PtrList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace Communication::Providers
{

namespace
{

// The namespace of the identifiers of Art-Net universes.
constexpr Core::Types::Uuid UniverseNamespace(0x3b1f7c52, 0x8e0d, 0x4a6b, 0x9c, 0x41, 0x5d, 0x27, 0xe8, 0x90, 0x13,
                                              0xa6);

constexpr std::uint32_t LoopbackAddress = 0x7f000001;

// Port address 0x0123 with ':' gives "1:2:3": net from bit 8 up, sub-net from bits 4 to 7,
// universe from bits 0 to 3.
std::string Triple(std::uint16_t portAddress, char separator)
{
    return std::to_string(portAddress >> 8) + separator + std::to_string((portAddress >> 4) & 0x0f) + separator +
           std::to_string(portAddress & 0x0f);
}

} // namespace

std::size_t ArtNetPollLimiter::IndexOf(std::uint32_t address) const
{
    for (std::size_t i = 0; i < pollers.size(); ++i)
    {
        if (pollers[i].used && pollers[i].address == address)
            return i;
    }
    return pollers.size();
}

bool ArtNetPollLimiter::MayAnswer(std::uint32_t address, TimePoint now) const
{
    const std::size_t index = IndexOf(address);
    return index == pollers.size() || now - pollers[index].answered >= PollerInterval;
}

bool ArtNetPollLimiter::Take(std::uint32_t address, std::uint32_t replies, TimePoint now)
{
    if (!started)
    {
        started = true;
        refilled = now;
    }
    if (now > refilled)
    {
        const double seconds = std::chrono::duration<double>(now - refilled).count();
        // Tokens are fractional so that short gaps count too: 0.25 s adds 16. The cap of 128 lets
        // two full answers of 64 replies go out together after a quiet spell.
        tokens = std::min<double>(ReplyBurst, tokens + seconds * RepliesPerSecond);
        refilled = now;
    }
    // With 10 tokens left, an answer of 12 replies is refused. The poller's entry stays as it was,
    // so it may be answered as soon as enough tokens have come back.
    if (!MayAnswer(address, now) || tokens < replies)
        return false;
    tokens -= replies;
    // The poller's own entry, else a free one, else the one answered longest ago.
    std::size_t index = IndexOf(address);
    if (index == pollers.size())
    {
        const auto free = std::find_if(pollers.begin(), pollers.end(), [](const Poller& p) { return !p.used; });
        const auto oldest = std::min_element(pollers.begin(), pollers.end(), [](const Poller& a, const Poller& b) {
            return a.answered < b.answered;
        });
        index = static_cast<std::size_t>((free != pollers.end() ? free : oldest) - pollers.begin());
    }
    pollers[index] = Poller{address, now, true};
    return true;
}

ArtNetUniverse::ArtNetUniverse(Base::Manager& manager, std::uint16_t portAddress)
    : Base::Universe(manager, IdentifierOf(portAddress)), portAddress(portAddress)
{
}

Core::Types::String ArtNetUniverse::GetDisplayName() const
{
    return Core::Types::String::FromUtf8("Art-Net " + Triple(portAddress, ':'));
}

Core::Types::String ArtNetUniverse::GetShortName() const
{
    return GetDisplayName();
}

Core::Types::String ArtNetUniverse::GetPath() const
{
    return Core::Types::String::FromUtf8("ArtNet/" + Triple(portAddress, '/'));
}

// The identifier depends on nothing but the namespace and the port address. Changing
// UniverseNamespace would give the universes other identifiers, and stored ones would no longer
// match.
Core::Types::Uuid ArtNetUniverse::IdentifierOf(std::uint16_t portAddress)
{
    return Core::Types::Uuid::FromName(UniverseNamespace, portAddress);
}

ArtNetProvider::ArtNetProvider(Base::Manager& manager)
    : NetworkProvider(manager, Core::Types::String(ProviderName), ArtNetPacket::Port),
      universes(ArtNetPacket::MaximumPortAddress + 1, nullptr)
{
}

ArtNetProvider::~ArtNetProvider()
{
    // Runs while the base class still exists. After an earlier Cleanup the order list is empty, so
    // no universe is deleted twice.
    Cleanup();
}

Base::Provider* ArtNetProvider::Create(Base::Manager& manager)
{
    return new ArtNetProvider(manager);
}

bool ArtNetProvider::Initialize()
{
    if (!IsEnabled())
        return true;
    if (!StartEventManager(Core::Types::String(u"ArtNet")))
        return false;
    const std::uint32_t local = GetAdapterAddress();
    if (!socket.Open(GetEventManager(), this, local, 0xffffffff, listenPort, ArtNetPacket::Port))
    {
        Core::Log(5, Core::Types::String(u"Communication::Providers::ArtNetProvider::Initialize"),
                  Core::Types::String::FromUtf8("Could not listen on UDP port " + std::to_string(listenPort)));
        StopEventManager();
        return false;
    }
    // A console sends every universe some 44 times a second; room for a few tens of milliseconds of that keeps a
    // busy moment of the event manager's thread from losing frames.
    socket.SetReceiveBufferSize(ReceiveBufferSize);
    return true;
}

void ArtNetProvider::Cleanup()
{
    // Reception ends first, because WriteLevels reads the table without the mutex.
    socket.Close();
    StopEventManager();
    std::vector<ArtNetUniverse*> gone;
    {
        std::lock_guard<std::mutex> guard(universesMutex);
        for (std::uint16_t portAddress : order)
        {
            gone.push_back(universes[portAddress]);
            universes[portAddress] = nullptr;
        }
        order.clear();
    }
    // Done outside universesMutex: Withdraw tells the manager's handlers, and one that calls
    // FindUniverse would deadlock on a mutex that is not recursive. The table entries are already
    // null, so such a lookup finds nothing.
    for (ArtNetUniverse* universe : gone)
    {
        universe->Withdraw();
        delete universe;
    }
}

ArtNetUniverse* ArtNetProvider::FindUniverse(std::uint16_t portAddress) const
{
    if (portAddress > ArtNetPacket::MaximumPortAddress)
        return nullptr;
    std::lock_guard<std::mutex> guard(universesMutex);
    return universes[portAddress];
}

std::size_t ArtNetProvider::GetUniverseCount() const
{
    std::lock_guard<std::mutex> guard(universesMutex);
    return order.size();
}

std::uint64_t ArtNetProvider::GetDroppedCount() const
{
    std::uint64_t total = 0;
    // The slots of Dmx, Poll and Other stay 0, as HandleDataReceived counts those kinds in their
    // own counters.
    for (const auto& count : dropped)
        total += count.load(std::memory_order_relaxed);
    return total;
}

std::uint64_t ArtNetProvider::GetDroppedCount(ArtNetPacket::Kind kind) const
{
    const auto index = static_cast<std::size_t>(kind);
    return index < dropped.size() ? dropped[index].load(std::memory_order_relaxed) : 0;
}

void ArtNetProvider::HandleDataReceived(Core::Networking::UDPSocket*, std::uint32_t address, std::uint16_t port,
                                        const std::uint8_t* data, std::uint32_t length)
{
    const ArtNetPacket::Parsed parsed = ArtNetPacket::Parse(data, length);
    switch (parsed.kind)
    {
    case ArtNetPacket::Kind::Dmx:
        frames.fetch_add(1, std::memory_order_relaxed);
        WriteLevels(parsed.dmx);
        break;
    case ArtNetPacket::Kind::Poll:
        polls.fetch_add(1, std::memory_order_relaxed);
        ReplyToPoll(address, port);
        break;
    case ArtNetPacket::Kind::Other:
        others.fetch_add(1, std::memory_order_relaxed);
        break;
    default:
        dropped[static_cast<std::size_t>(parsed.kind)].fetch_add(1, std::memory_order_relaxed);
        break;
    }
}

void ArtNetProvider::WriteLevels(const ArtNetPacket::Dmx& dmx)
{
    ArtNetUniverse* universe = universes[dmx.portAddress];
    if (universe == nullptr)
    {
        universe = new ArtNetUniverse(GetManager(), dmx.portAddress);
        {
            std::lock_guard<std::mutex> guard(universesMutex);
            universes[dmx.portAddress] = universe;
            order.push_back(dmx.portAddress);
        }
        // The table holds the universe before this call, so a handler told of it can find it. The
        // levels are written afterwards, so a handler registered during the announcement hears the
        // first frame.
        universe->Announce();
    }
    // A full frame is written as it lies in the datagram; a shorter one sets the channels after it to zero.
    if (dmx.count >= Base::Universe::ChannelCount)
    {
        universe->WritePrimaryLevels(dmx.levels, Base::Universe::ChannelCount);
        return;
    }
    // A frame of 100 slots gives 100 levels and 412 zeros. All 512 are passed on, since a smaller
    // count would leave the later channels as they were.
    std::uint8_t levels[Base::Universe::ChannelCount] = {};
    std::memcpy(levels, dmx.levels, dmx.count);
    universe->WritePrimaryLevels(levels, Base::Universe::ChannelCount);
}

std::uint32_t ArtNetProvider::ReplyAddressFor(std::uint32_t pollerAddress) const
{
    if (GetAdapterAddress() != 0)
        return GetAdapterAddress();
    if ((pollerAddress >> 24) == 127)
        return LoopbackAddress;
    Core::Types::Collections::PtrList<Core::Networking::Network::HostIPAddress> addresses;
    Core::Networking::Network::GetHostIPAddresses(addresses);
    std::uint32_t first = 0;
    for (const auto* host : addresses)
    {
        // Compares the network parts under the host address's own mask, which finds an address on
        // the poller's subnet. Without a match the first non-zero address serves, and without
        // addresses the result is 0.
        if ((host->address & host->netmask) == (pollerAddress & host->netmask))
            return host->address;
        if (first == 0)
            first = host->address;
    }
    return first;
}

std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> ArtNetProvider::ReplyChunks() const
{
    // The universes received, four to a reply, each reply for one net and sub-net.
    std::map<std::uint16_t, std::vector<std::uint8_t>> groups;
    // 0x0123 goes to group 0x012 as port 3. The order list is read without the mutex because this
    // runs on the thread that appends to it.
    for (std::uint16_t portAddress : order)
        groups[static_cast<std::uint16_t>(portAddress >> 4)].push_back(static_cast<std::uint8_t>(portAddress & 0x0f));
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> chunks;
    for (auto& [netSub, list] : groups)
    {
        // The list is in order of arrival until here. Ports 5, 0, 1, 2, 4, 3 become the chunks 0
        // to 3 and 4 to 5.
        std::sort(list.begin(), list.end());
        for (std::size_t i = 0; i < list.size(); i += 4)
            chunks.emplace_back(netSub, std::vector<std::uint8_t>(
                                            list.begin() + static_cast<std::ptrdiff_t>(i),
                                            list.begin() + static_cast<std::ptrdiff_t>(std::min(i + 4, list.size()))));
    }
    // Before the first universe exists a poll still gets one reply, without ports, so that a
    // console can find this node.
    if (chunks.empty())
        chunks.emplace_back(0, std::vector<std::uint8_t>());
    // The map keeps groups ascending, so the highest addresses are the ones cut. MaximumReplies
    // must not exceed ReplyBurst (64 against 128), or Take would refuse the largest answer however
    // long the poller waits.
    if (chunks.size() > MaximumReplies)
        chunks.resize(MaximumReplies);
    return chunks;
}

void ArtNetProvider::ReplyToPoll(std::uint32_t address, std::uint16_t port)
{
    // A poll the limits leave unanswered costs nothing more than its parse.
    const auto now = Now();
    if (!pollLimiter.MayAnswer(address, now))
    {
        unanswered.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const auto chunks = ReplyChunks();
    // Tokens are taken for the whole answer, so the chunks must be counted first. They stay spent
    // even when a send below fails.
    if (!pollLimiter.Take(address, static_cast<std::uint32_t>(chunks.size()), now))
    {
        unanswered.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    ArtNetPacket::PollReplyInfo info;
    info.address = ReplyAddressFor(address);
    info.firmwareVersion = 1;
    info.shortName = "Showdeck";
    info.longName = "Showdeck";
    std::uint8_t mac[6] = {};
    if (Core::Networking::Network::GetEthernetAddress(mac))
        std::copy(std::begin(mac), std::end(mac), info.mac.begin());

    std::uint8_t bindIndex = 1;
    for (const auto& [netSub, ports] : chunks)
    {
        // "#code [replies sent] text", code 0x0001: powered up, working.
        char report[64];
        std::snprintf(report, sizeof report, "#0001 [%04u] Showdeck receiving %zu universes",
                      static_cast<unsigned>((replies.load(std::memory_order_relaxed) + 1) % 10000), order.size());
        // info keeps a view of report, not a copy, so the reply must be built before this pass of
        // the loop ends.
        info.nodeReport = report;
        info.net = static_cast<std::uint8_t>(netSub >> 4);
        info.subNet = static_cast<std::uint8_t>(netSub & 0x0f);
        // Counts up from 1 to tell apart replies that carry the same address; with at most 64
        // chunks it fits in a byte.
        info.bindIndex = bindIndex++;
        info.portCount = static_cast<std::uint8_t>(ports.size());
        for (std::size_t i = 0; i < 4; ++i)
        {
            info.universes[i] = i < ports.size() ? ports[i] : 0;
            // A universe is made when a frame arrives for it, so each listed port is shown as
            // receiving, even after its console falls silent.
            info.receiving[i] = i < ports.size();
        }
        const auto reply = ArtNetPacket::BuildPollReply(info);
        if (socket.Send(address, port, reply.data(), static_cast<std::uint32_t>(reply.size())))
            replies.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace Communication::Providers
