// DMX input over loopback into the Art-Net and the sACN provider, beside a bare thread in a recvmmsg loop on the
// same traffic (with the same receive buffer), which only copies each datagram's levels. A sender sends 512-slot
// frames to 1, 64 or 1,024 universes in turn (sACN: at most the 512 universes it joins), with levels that change
// every frame, in two ways: backlogs of 600 datagrams that wait while the receiving thread is held and are then
// read at full speed (what it costs to take in a busy network's traffic), and 100,000 datagrams a second in bursts
// of 100 each millisecond (a wake-up for nearly every datagram). The provider parses each datagram, finds its
// universe and writes the levels, and a handler on every universe counts what arrives.
//
// The figure is the processor time of the receiving threads per datagram delivered: the provider's event manager
// thread (learnt from the first frame a universe handler hears on it) and the communication manager's, against
// the loop's own thread. Prints the ratio of each pair (the target: 2.0 or less) and what was lost.

#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"
#include "Communication/Providers/ArtNetPacket.h"
#include "Communication/Providers/ArtNetProvider.h"
#include "Communication/Providers/E131Packet.h"
#include "Communication/Providers/SacnProvider.h"
#include "Core/RegistryKey.h"
#include "Platform/Net/UdpSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using Communication::Providers::ArtNetPacket;
using Communication::Providers::ArtNetProvider;
using Communication::Providers::E131Packet;
using Communication::Providers::SacnProvider;

namespace
{
constexpr int DatagramsPerSecond = 100000;
constexpr int BurstsPerSecond = 1000;
constexpr int Seconds = 2;
constexpr int FramesKept = 8;
// Where an sACN data packet carries its sequence number.
constexpr std::size_t SacnSequenceOffset = 111;

enum Protocol
{
    ArtNet = 0,
    Sacn = 1
};

const char* NameOf(int protocol)
{
    return protocol == ArtNet ? "Art-Net" : "sACN";
}

struct Result
{
    double microsecondsPerDatagram = 0;
    std::uint64_t sent = 0;
    std::uint64_t delivered = 0;
};
// By protocol and universe count: the provider's and the loop's.
std::map<std::tuple<int, int, int>, Result> providerResults, loopResults;

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Core::RegistryKey BenchKey(const Core::Types::String& name)
{
    Core::Types::String section(u"Provider {0}");
    section.Format(name);
    return Core::RegistryKey(Core::Types::String(u"Showdeck Bench"), Core::Types::String(u"Providers"), 1, section);
}

// FramesKept frames of every universe, datagram by datagram; the levels of frame f, universe u are all
// (f + u) mod 256. sACN universes are numbered from 1 and count their own sequence.
std::vector<std::vector<std::uint8_t>> MakeTraffic(int protocol, int universes)
{
    std::vector<std::vector<std::uint8_t>> datagrams;
    std::uint8_t levels[512];
    for (int frame = 0; frame < FramesKept; ++frame)
    {
        for (int universe = 0; universe < universes; ++universe)
        {
            std::memset(levels, (frame + universe) & 0xff, sizeof levels);
            if (protocol == ArtNet)
            {
                datagrams.push_back(ArtNetPacket::BuildDmx(static_cast<std::uint16_t>(universe),
                                                           static_cast<std::uint8_t>(frame), levels, 512));
            }
            else
            {
                E131Packet::DataInfo info;
                info.cid = {0x51, 0x7a, 0x20, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
                info.sourceName = "bench";
                info.universe = static_cast<std::uint16_t>(universe + 1);
                info.sequence = 0x5A;
                datagrams.push_back(E131Packet::BuildData(info, levels, 512));
                if (datagrams.back().size() <= SacnSequenceOffset || datagrams.back()[SacnSequenceOffset] != 0x5A)
                    std::abort(); // the packet's layout is not the one the sender patches
            }
        }
    }
    return datagrams;
}

// Sends count datagrams going round the traffic: paced, DatagramsPerSecond in a burst every millisecond, else as
// fast as they go. sACN datagrams get the sequence number of the round they go out in, so that a source's
// sequence never runs back.
std::uint64_t Send(std::uint16_t port, std::vector<std::vector<std::uint8_t>>& traffic, int protocol, int universes,
                   std::uint64_t count, bool paced)
{
    Platform::Net::UdpSocket sender;
    if (!sender.Open(Platform::Net::LoopbackAddress, 0))
        return 0;
    const auto period = std::chrono::nanoseconds(1000000000 / BurstsPerSecond);
    const std::uint64_t perBurst = DatagramsPerSecond / BurstsPerSecond;
    const auto start = std::chrono::steady_clock::now();
    static std::uint64_t rounds = 0; // over all runs, as the provider's sources remember
    static std::size_t next = 0;
    next %= traffic.size();
    std::uint64_t sent = 0;
    for (; sent < count; ++sent)
    {
        while (paced && sent % perBurst == 0 && std::chrono::steady_clock::now() < start + period * (sent / perBurst))
            std::this_thread::yield();
        auto& datagram = traffic[next];
        if (protocol == Sacn)
            datagram[SacnSequenceOffset] = static_cast<std::uint8_t>(rounds + 1);
        next = (next + 1) % traffic.size();
        if (next % static_cast<std::size_t>(universes) == 0)
            ++rounds;
        while (sender.SendTo(Platform::Net::LoopbackAddress, port, datagram.data(), datagram.size()).status ==
               Platform::Net::IoStatus::WouldBlock)
            std::this_thread::yield();
    }
    return sent;
}

// Holds a receiving thread back while closed, so that a backlog of datagrams can wait in its socket.
class Gate
{
public:
    void Pass()
    {
        std::unique_lock lock(mutex);
        if (open)
            return;
        waiting = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        waiting = false;
    }
    void Close()
    {
        std::lock_guard lock(mutex);
        open = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(2), [this] { return waiting; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    bool waiting = false;
};

// The datagrams of one backlog: they fit the smaller (sACN) receive buffer.
constexpr std::uint64_t Backlog = 600;

// One run of a mode: paced, the whole second's traffic, timed as it comes; else backlogs, each sent while the
// receiver is held behind a datagram that reached it, and timed from its release until all are delivered.
// Returns the datagrams sent and the receiving threads' processor seconds.
template <typename Delivered, typename Cpu>
std::pair<std::uint64_t, double> Run(bool paced, Gate& gate, std::uint16_t port,
                                     std::vector<std::vector<std::uint8_t>>& traffic, int protocol, int universes,
                                     Delivered delivered, Cpu cpu)
{
    const std::uint64_t total = static_cast<std::uint64_t>(DatagramsPerSecond) * Seconds;
    auto drain = [&](std::uint64_t target) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (delivered() < target && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    if (paced)
    {
        const std::uint64_t before = delivered();
        const double cpuBefore = cpu();
        const std::uint64_t sent = Send(port, traffic, protocol, universes, total, true);
        drain(before + sent);
        return {sent, cpu() - cpuBefore};
    }
    std::uint64_t sent = 0;
    double seconds = 0;
    for (std::uint64_t burst = 0; burst < total / Backlog; ++burst)
    {
        gate.Close();
        sent += Send(port, traffic, protocol, universes, 1, false);
        if (!gate.WaitUntilHeld())
            break;
        sent += Send(port, traffic, protocol, universes, Backlog, false);
        const std::uint64_t target = delivered() + Backlog;
        const double cpuBefore = cpu();
        gate.Open();
        drain(target);
        seconds += cpu() - cpuBefore;
    }
    gate.Open();
    return {sent, seconds};
}

// Counts the frames that reach its universes and learns the thread they arrive on; the call that
// AddUniverseHandler makes at once, on the registering thread, is not one of them.
class CountingHandler : public Communication::Base::UniverseHandler
{
public:
    explicit CountingHandler(pthread_t registering) : registering(registering) {}

    void HandleUniverseChanged(Communication::Base::Universe&, std::uint8_t flags) override
    {
        if (pthread_equal(pthread_self(), registering))
            return;
        if (!clockKnown.load(std::memory_order_relaxed))
        {
            pthread_getcpuclockid(pthread_self(), &clock);
            clockKnown.store(true);
        }
        if (flags & Communication::Base::Universe::PrimaryReceived)
            delivered.fetch_add(1, std::memory_order_relaxed);
        gate.Pass();
    }
    void HandleUniverseRemoved(Communication::Base::Universe&) override {}

    const pthread_t registering;
    Gate gate;
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<bool> clockKnown{false};
    clockid_t clock{};
};

// Learns the manager's thread, whose time is part of the receiving cost.
class ManagerThreadClock : public Communication::Base::Manager::Handler
{
public:
    void HandleUniversesChanged() override
    {
        if (!known.load(std::memory_order_relaxed))
        {
            pthread_getcpuclockid(pthread_self(), &clock);
            known.store(true);
        }
    }
    std::atomic<bool> known{false};
    clockid_t clock{};
};

void Report(benchmark::State& state, Result& result, std::uint64_t sent, std::uint64_t delivered, double cpu)
{
    result.sent = sent;
    result.delivered = delivered;
    result.microsecondsPerDatagram = delivered != 0 ? cpu * 1e6 / static_cast<double>(delivered) : 0;
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["lost"] = static_cast<double>(sent > delivered ? sent - delivered : 0);
    state.counters["us cpu/datagram"] = result.microsecondsPerDatagram;
}

// The provider under test, made and started for the protocol; its universes are found by position.
struct ProviderUnderTest
{
    std::unique_ptr<ArtNetProvider> artNet;
    std::unique_ptr<SacnProvider> sacn;

    bool Start(Communication::Base::Manager& manager, int protocol, int universes)
    {
        if (protocol == ArtNet)
        {
            artNet = std::make_unique<ArtNetProvider>(manager);
            artNet->SetListenPort(0);
            return artNet->Initialize();
        }
        sacn = std::make_unique<SacnProvider>(manager);
        sacn->SetListenPort(0);
        sacn->GetFirstUniverseSetting().SetValue(1, true);
        sacn->GetLastUniverseSetting().SetValue(universes, true);
        return sacn->Initialize();
    }
    std::uint16_t Port() const { return artNet ? artNet->GetLocalPort() : sacn->GetLocalPort(); }
    std::size_t UniverseCount() const { return artNet ? artNet->GetUniverseCount() : sacn->GetUniverseCount(); }
    Communication::Base::Universe* Find(int index) const
    {
        if (artNet)
            return artNet->FindUniverse(static_cast<std::uint16_t>(index));
        return sacn->FindUniverse(static_cast<std::uint16_t>(index + 1));
    }
    void Cleanup()
    {
        if (artNet)
            artNet->Cleanup();
        if (sacn)
            sacn->Cleanup();
    }
};

void ProviderReceive(benchmark::State& state)
{
    const int protocol = static_cast<int>(state.range(0));
    const int universes = static_cast<int>(state.range(1));
    const bool paced = state.range(2) != 0;
    char folder[] = "/tmp/showdeck-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(&BenchKey, 0x7fff0001));
    if (!manager)
    {
        state.SkipWithError("no communication manager");
        return;
    }
    ManagerThreadClock managerClock;
    CountingHandler counter(pthread_self());
    manager->AddHandler(&managerClock);
    {
        ProviderUnderTest provider;
        if (!provider.Start(*manager, protocol, universes))
        {
            state.SkipWithError("the provider cannot listen");
            return;
        }
        auto traffic = MakeTraffic(protocol, universes);
        // The first frames make the universes; then the counter follows each.
        const std::vector<std::vector<std::uint8_t>> firstFrame(traffic.begin(), traffic.begin() + universes);
        Platform::Net::UdpSocket sender;
        sender.Open(Platform::Net::LoopbackAddress, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (provider.UniverseCount() < static_cast<std::size_t>(universes) &&
               std::chrono::steady_clock::now() < deadline)
        {
            for (const auto& datagram : firstFrame)
                sender.SendTo(Platform::Net::LoopbackAddress, provider.Port(), datagram.data(), datagram.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (provider.UniverseCount() < static_cast<std::size_t>(universes) || !managerClock.known.load())
        {
            state.SkipWithError("the universes were not all made");
            return;
        }
        for (int universe = 0; universe < universes; ++universe)
            manager->AddUniverseHandler(provider.Find(universe)->GetIdentifier(), &counter);
        // One more frame (sACN: with the next sequence number), so that the counter learns the receiving thread.
        for (auto datagram : firstFrame)
        {
            if (protocol == Sacn)
                ++datagram[SacnSequenceOffset];
            sender.SendTo(Platform::Net::LoopbackAddress, provider.Port(), datagram.data(), datagram.size());
        }
        while (!counter.clockKnown.load() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(1))
            std::this_thread::yield();
        if (!counter.clockKnown.load())
        {
            state.SkipWithError("no frame reached a universe handler");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

        for (auto _ : state)
        {
            const std::uint64_t before = counter.delivered.load();
            const auto begin = std::chrono::steady_clock::now();
            const auto [sent, cpu] = Run(
                paced, counter.gate, provider.Port(), traffic, protocol, universes,
                [&] { return counter.delivered.load(); },
                [&] { return CpuSeconds(counter.clock) + CpuSeconds(managerClock.clock); });
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            Report(state, providerResults[{paced, protocol, universes}], sent, counter.delivered.load() - before, cpu);
        }
        for (int universe = 0; universe < universes; ++universe)
            manager->RemoveUniverseHandler(provider.Find(universe)->GetIdentifier(), &counter);
        provider.Cleanup();
    }
    manager->RemoveHandler(&managerClock);
    manager.reset();
    std::system((std::string("rm -rf ") + folder).c_str());
}

void BareRecvmmsgLoop(benchmark::State& state)
{
    const int protocol = static_cast<int>(state.range(0));
    const int universes = static_cast<int>(state.range(1));
    const bool paced = state.range(2) != 0;
    int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(Platform::Net::LoopbackAddress);
    socklen_t length = sizeof local;
    if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        state.SkipWithError("cannot open the socket");
        return;
    }
    // The same receive buffer as the provider's socket, so that both compare in processing alone.
    const int bufferSize = protocol == ArtNet ? ArtNetProvider::ReceiveBufferSize : SacnProvider::ReceiveBufferSize;
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    const std::uint16_t port = ntohs(local.sin_port);
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> clockKnown{false};
    clockid_t clock{};
    Gate gate;
    std::thread loop([&] {
        pthread_getcpuclockid(pthread_self(), &clock);
        clockKnown.store(true);
        constexpr unsigned Batch = 64;
        static unsigned char buffers[Batch][2048];
        unsigned char copy[512];
        mmsghdr headers[Batch];
        iovec parts[Batch];
        for (;;)
        {
            gate.Pass();
            for (unsigned i = 0; i < Batch; ++i)
            {
                parts[i] = iovec{buffers[i], sizeof buffers[i]};
                headers[i] = mmsghdr{};
                headers[i].msg_hdr.msg_iov = &parts[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int got = ::recvmmsg(handle, headers, Batch, MSG_WAITFORONE, nullptr);
            bool end = false;
            for (int i = 0; i < got; ++i)
            {
                if (headers[i].msg_len == 1)
                {
                    end = true; // the end marker
                    continue;
                }
                std::memcpy(copy, buffers[i] + headers[i].msg_len - 512, sizeof copy);
                benchmark::DoNotOptimize(copy);
            }
            if (got > 0)
                received.fetch_add(static_cast<std::uint64_t>(got) - (end ? 1 : 0), std::memory_order_relaxed);
            if (end)
                break;
        }
    });
    while (!clockKnown.load())
        std::this_thread::yield();
    auto traffic = MakeTraffic(protocol, universes);
    for (auto _ : state)
    {
        const std::uint64_t before = received.load();
        const auto begin = std::chrono::steady_clock::now();
        const auto [sent, cpu] = Run(
            paced, gate, port, traffic, protocol, universes, [&] { return received.load(); },
            [&] { return CpuSeconds(clock); });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        Report(state, loopResults[{paced, protocol, universes}], sent, received.load() - before, cpu);
    }
    Platform::Net::UdpSocket sender;
    sender.Open(Platform::Net::LoopbackAddress, 0);
    while (sender.SendTo(Platform::Net::LoopbackAddress, port, "x", 1).status != Platform::Net::IoStatus::Done)
    {
    }
    loop.join();
    ::close(handle);
}

// Each provider case runs beside the loop on the same traffic, one after the other.
void Cases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"protocol", "universes", "paced"});
    for (int paced : {0, 1})
    {
        for (int universes : {1, 64, 1024})
            benchmark->Args({ArtNet, universes, paced});
        for (int universes : {1, 64, 512})
            benchmark->Args({Sacn, universes, paced});
    }
}

BENCHMARK(ProviderReceive)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareRecvmmsgLoop)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int paced : {0, 1})
    {
        std::printf("\nReceiving threads' processor time per datagram delivered, %s (target: ratio 2.0 or less):\n",
                    paced ? "100,000 datagrams/s in bursts of 100 a millisecond"
                          : "backlogs of 600 waiting while the receiver is held, then read at full speed");
        for (const auto& [key, provider] : providerResults)
        {
            const auto loop = loopResults.find(key);
            if (std::get<0>(key) != paced || loop == loopResults.end() || loop->second.microsecondsPerDatagram <= 0)
                continue;
            std::printf("%-8s %5d universes: provider %.2f us (%llu of %llu delivered), recvmmsg loop %.2f us (%llu "
                        "of %llu), ratio %.2f\n",
                        NameOf(std::get<1>(key)), std::get<2>(key), provider.microsecondsPerDatagram,
                        static_cast<unsigned long long>(provider.delivered),
                        static_cast<unsigned long long>(provider.sent), loop->second.microsecondsPerDatagram,
                        static_cast<unsigned long long>(loop->second.delivered),
                        static_cast<unsigned long long>(loop->second.sent),
                        provider.microsecondsPerDatagram / loop->second.microsecondsPerDatagram);
        }
    }
    return 0;
}
