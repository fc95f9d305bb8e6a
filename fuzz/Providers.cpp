// Drives the Art-Net and sACN receivers (not only their packet readers) with sequences of datagrams from many
// source addresses while their clock moves: the providers' universes, arbitration, source tables and poll replies
// must hold up, and the replies to polls must stay within their allowance for the time that passed.
//
// Input: records of one head byte, a u16 length (little-endian) and that many datagram bytes. Head bit 0 picks
// the receiver (Art-Net, sACN), bits 1 to 3 the source host 127.0.0.1 to 127.0.0.8, bits 4 to 7 how far the
// clock moves first (in steps of 100 ms). Each datagram is handed to the receiver on its own event thread, as
// the socket would.

#include "Communication/Base/Manager.h"
#include "Communication/Providers/ArtNetProvider.h"
#include "Communication/Providers/SacnProvider.h"
#include "Core/WindowThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using Communication::Providers::ArtNetPollLimiter;
using Communication::Providers::ArtNetProvider;
using Communication::Providers::NetworkProvider;
using Communication::Providers::SacnProvider;

// A provider mode nothing is registered with: the manager makes no providers of its own.
constexpr std::uint32_t NoProviders = 0x7fff0001;
constexpr std::uint32_t Loopback = 0x7f000001;
// Replies go to a port nothing listens on.
constexpr std::uint16_t ReplyPort = 9;

std::atomic<NetworkProvider::Clock::time_point> now{NetworkProvider::Clock::time_point() + std::chrono::hours(1)};
const NetworkProvider::Clock::time_point start = now.load();

class Deliver : public Core::WindowThread::Action
{
public:
    Deliver(Core::Networking::UDPSocket::Handler& receiver, std::uint32_t address, const std::uint8_t* data,
            std::uint32_t length)
        : receiver(receiver), address(address), data(data), length(length)
    {
    }
    void Run() override { receiver.HandleDataReceived(nullptr, address, ReplyPort, data, length); }

private:
    Core::Networking::UDPSocket::Handler& receiver;
    std::uint32_t address;
    const std::uint8_t* data;
    std::uint32_t length;
};

struct Receivers
{
    Receivers()
    {
        manager.reset(Communication::Base::Manager::Create(nullptr, NoProviders));
        if (!manager)
            std::abort();
        artNet = std::make_unique<ArtNetProvider>(*manager);
        sacn = std::make_unique<SacnProvider>(*manager);
        for (NetworkProvider* provider : {static_cast<NetworkProvider*>(artNet.get()),
                                          static_cast<NetworkProvider*>(sacn.get())})
        {
            provider->SetListenPort(0);
            provider->SetClock([] { return now.load(); });
        }
        sacn->GetFirstUniverseSetting().SetValue(1, false);
        sacn->GetLastUniverseSetting().SetValue(4, false);
        if (!artNet->Initialize() || !sacn->Initialize())
            std::abort();
    }

    std::unique_ptr<Communication::Base::Manager> manager;
    std::unique_ptr<ArtNetProvider> artNet;
    std::unique_ptr<SacnProvider> sacn;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once and kept: the providers live for the whole run, as they do in the program.
    static Receivers* receivers = new Receivers();
    std::size_t at = 0;
    while (at + 3 <= size)
    {
        const std::uint8_t head = data[at];
        const std::uint32_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const std::uint8_t* datagram = data + at + 3;
        at += 3 + length;

        now = now.load() + std::chrono::milliseconds(100) * (head >> 4);
        const std::uint32_t address = Loopback + ((head >> 1) & 7);
        NetworkProvider* provider = (head & 1) ? static_cast<NetworkProvider*>(receivers->sacn.get())
                                               : static_cast<NetworkProvider*>(receivers->artNet.get());
        Core::Networking::UDPSocket::Handler& receiver =
            (head & 1) ? static_cast<Core::Networking::UDPSocket::Handler&>(*receivers->sacn)
                       : static_cast<Core::Networking::UDPSocket::Handler&>(*receivers->artNet);
        Deliver deliver(receiver, address, datagram, length);
        if (!provider->GetEventManager()->RunAction(deliver))
            std::abort();
    }

    // Replies stay within their allowance: a burst, and so many a second of the time that passed.
    const double seconds = std::chrono::duration<double>(now.load() - start).count();
    const double allowed = ArtNetPollLimiter::ReplyBurst + ArtNetPollLimiter::RepliesPerSecond * seconds;
    if (static_cast<double>(receivers->artNet->GetReplyCount()) > allowed + 1)
        std::abort();
    if (receivers->sacn->GetUniverseCount() > receivers->sacn->GetJoinedCount())
        std::abort();
    return 0;
}
