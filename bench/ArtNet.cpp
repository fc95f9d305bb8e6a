// 1,024 Art-Net universes at 44 Hz into the Art-Net provider: a sender thread sends every universe one full
// 512-slot ArtDmx per frame period over loopback, spread evenly over the period (as a console's output is), with
// levels that change every frame. The provider parses each datagram, finds its universe and writes the levels,
// and a handler on every universe counts what arrives. The baseline is a bare thread in a blocking recvfrom loop
// on the same traffic (with the same receive buffer), which only copies the datagram. Each run prints frames sent and
// delivered per second and the processor time of the receiving threads (the provider's event manager and the
// communication manager) per second of wall time; the target is every frame delivered using less than one core.

#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"
#include "Communication/Providers/ArtNetPacket.h"
#include "Communication/Providers/ArtNetProvider.h"
#include "Core/RegistryKey.h"
#include "Platform/Net/UdpSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Communication::Providers::ArtNetPacket;
using Communication::Providers::ArtNetProvider;

namespace
{
constexpr std::uint16_t UniverseCount = 1024;
constexpr int FrameRate = 44;
constexpr int Seconds = 3;

struct Result
{
    double sentPerSecond = 0;
    double deliveredPerSecond = 0;
    double core = 0;
    std::uint64_t lost = 0;
};
Result providerResult, baselineResult;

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

// The datagrams of one frame of every universe; the levels of frame f, universe u are all (f + u) mod 256.
std::vector<std::vector<std::uint8_t>> MakeFrame(int frame)
{
    std::vector<std::vector<std::uint8_t>> datagrams;
    std::uint8_t levels[512];
    for (std::uint16_t universe = 0; universe < UniverseCount; ++universe)
    {
        std::memset(levels, (frame + universe) & 0xff, sizeof levels);
        datagrams.push_back(ArtNetPacket::BuildDmx(universe, static_cast<std::uint8_t>(frame), levels, 512));
    }
    return datagrams;
}

// Sends count frames at FrameRate, each frame's datagrams evenly spread over its period. Datagrams sent.
std::uint64_t SendFrames(std::uint16_t port, const std::vector<std::vector<std::vector<std::uint8_t>>>& frames,
                         int count = FrameRate * Seconds)
{
    Platform::Net::UdpSocket sender;
    if (!sender.Open(Platform::Net::LoopbackAddress, 0))
        return 0;
    const auto period = std::chrono::nanoseconds(1000000000 / FrameRate);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sent = 0;
    for (int frame = 0; frame < count; ++frame)
    {
        const auto& datagrams = frames[static_cast<std::size_t>(frame) % frames.size()];
        for (std::size_t i = 0; i < datagrams.size(); ++i)
        {
            const auto due = start + period * frame + period * static_cast<long>(i) / UniverseCount;
            while (std::chrono::steady_clock::now() < due)
                std::this_thread::yield();
            while (
                sender.SendTo(Platform::Net::LoopbackAddress, port, datagrams[i].data(), datagrams[i].size()).status ==
                Platform::Net::IoStatus::WouldBlock)
                std::this_thread::yield();
            ++sent;
        }
    }
    return sent;
}

// Counts the frames that reach its universes and learns the thread they arrive on.
class CountingHandler : public Communication::Base::UniverseHandler
{
public:
    void HandleUniverseChanged(Communication::Base::Universe&, std::uint8_t flags) override
    {
        if (!clockKnown.load(std::memory_order_relaxed))
        {
            pthread_getcpuclockid(pthread_self(), &clock);
            clockKnown.store(true);
        }
        if (flags & Communication::Base::Universe::PrimaryReceived)
            delivered.fetch_add(1, std::memory_order_relaxed);
    }
    void HandleUniverseRemoved(Communication::Base::Universe&) override {}

    std::atomic<std::uint64_t> delivered{0};
    std::atomic<bool> clockKnown{false};
    clockid_t clock{};
};

// Counts the manager's notices and learns its thread, whose time is part of the receiving cost.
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

void Report(benchmark::State& state, Result& result, std::uint64_t sent, std::uint64_t delivered, double wall,
            double cpu)
{
    result.sentPerSecond = static_cast<double>(sent) / wall;
    result.deliveredPerSecond = static_cast<double>(delivered) / wall;
    result.core = cpu / wall;
    result.lost = sent > delivered ? sent - delivered : 0;
    state.counters["sent/s"] = result.sentPerSecond;
    state.counters["delivered/s"] = result.deliveredPerSecond;
    state.counters["lost"] = static_cast<double>(result.lost);
    state.counters["core"] = result.core;
}

void ArtNetProviderReceive(benchmark::State& state)
{
    char folder[] = "/tmp/showdeck-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    std::unique_ptr<Communication::Base::Manager> manager(Communication::Base::Manager::Create(&BenchKey, 0x7fff0001));
    ManagerThreadClock managerClock;
    CountingHandler counter;
    if (!manager)
    {
        state.SkipWithError("no communication manager");
        return;
    }
    manager->AddHandler(&managerClock);
    {
        ArtNetProvider provider(*manager);
        provider.SetListenPort(0);
        if (!provider.Initialize())
        {
            state.SkipWithError("the provider cannot listen");
            return;
        }
        const std::uint16_t port = provider.GetLocalPort();
        std::vector<std::vector<std::vector<std::uint8_t>>> frames;
        for (int frame = 0; frame < 8; ++frame)
            frames.push_back(MakeFrame(frame));
        // The first frames make the universes; then the counter follows each.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (provider.GetUniverseCount() < UniverseCount && std::chrono::steady_clock::now() < deadline)
            SendFrames(port, frames, 1);
        if (provider.GetUniverseCount() < UniverseCount)
        {
            state.SkipWithError("the universes were not all made");
            return;
        }
        for (std::uint16_t universe = 0; universe < UniverseCount; ++universe)
            manager->AddUniverseHandler(provider.FindUniverse(universe)->GetIdentifier(), &counter);
        while (!managerClock.known.load())
            std::this_thread::yield();

        for (auto _ : state)
        {
            const std::uint64_t before = counter.delivered.load();
            const double cpuBefore = CpuSeconds(counter.clock) + CpuSeconds(managerClock.clock);
            const auto begin = std::chrono::steady_clock::now();
            const std::uint64_t sent = SendFrames(port, frames);
            // Let the last datagrams in flight arrive.
            const std::uint64_t expected = before + sent;
            const auto drain = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (counter.delivered.load() < expected && std::chrono::steady_clock::now() < drain)
                std::this_thread::yield();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const double cpu = CpuSeconds(counter.clock) + CpuSeconds(managerClock.clock) - cpuBefore;
            state.SetIterationTime(wall);
            Report(state, providerResult, sent, counter.delivered.load() - before, wall, cpu);
        }
        for (std::uint16_t universe = 0; universe < UniverseCount; ++universe)
            manager->RemoveUniverseHandler(provider.FindUniverse(universe)->GetIdentifier(), &counter);
        provider.Cleanup();
    }
    manager->RemoveHandler(&managerClock);
    manager.reset();
    std::system((std::string("rm -rf ") + folder).c_str());
}

void BareRecvfromLoop(benchmark::State& state)
{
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
    const int bufferSize = ArtNetProvider::ReceiveBufferSize;
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    const std::uint16_t port = ntohs(local.sin_port);
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> clockKnown{false};
    clockid_t clock{};
    std::thread loop([&] {
        pthread_getcpuclockid(pthread_self(), &clock);
        clockKnown.store(true);
        unsigned char buffer[65536];
        unsigned char copy[512];
        for (;;)
        {
            const ssize_t got = ::recv(handle, buffer, sizeof buffer, 0);
            if (got == 1)
                break; // the end marker
            if (got > 0)
            {
                std::memcpy(copy, buffer, got < 512 ? static_cast<std::size_t>(got) : sizeof copy);
                benchmark::DoNotOptimize(copy);
                received.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    while (!clockKnown.load())
        std::this_thread::yield();
    std::vector<std::vector<std::vector<std::uint8_t>>> frames;
    for (int frame = 0; frame < 8; ++frame)
        frames.push_back(MakeFrame(frame));
    for (auto _ : state)
    {
        const std::uint64_t before = received.load();
        const double cpuBefore = CpuSeconds(clock);
        const auto begin = std::chrono::steady_clock::now();
        const std::uint64_t sent = SendFrames(port, frames);
        const auto drain = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (received.load() < before + sent && std::chrono::steady_clock::now() < drain)
            std::this_thread::yield();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(wall);
        Report(state, baselineResult, sent, received.load() - before, wall, CpuSeconds(clock) - cpuBefore);
    }
    Platform::Net::UdpSocket sender;
    sender.Open(Platform::Net::LoopbackAddress, 0);
    while (sender.SendTo(Platform::Net::LoopbackAddress, port, "x", 1).status != Platform::Net::IoStatus::Done)
    {
    }
    loop.join();
    ::close(handle);
}

BENCHMARK(ArtNetProviderReceive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareRecvfromLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double target = static_cast<double>(UniverseCount) * FrameRate;
    std::printf("\n%u universes at %d Hz: %.0f frames/s wanted\n", UniverseCount, FrameRate, target);
    std::printf("Art-Net provider: %.0f frames/s sent, %.0f delivered, %llu lost, receiving threads %.2f core\n",
                providerResult.sentPerSecond, providerResult.deliveredPerSecond,
                static_cast<unsigned long long>(providerResult.lost), providerResult.core);
    std::printf("bare recvfrom:    %.0f frames/s sent, %.0f delivered, %llu lost, receiving thread %.2f core\n",
                baselineResult.sentPerSecond, baselineResult.deliveredPerSecond,
                static_cast<unsigned long long>(baselineResult.lost), baselineResult.core);
    std::printf("target (every frame delivered, under one core): %s\n",
                providerResult.deliveredPerSecond > 0 && providerResult.lost == 0 && providerResult.core < 1.0
                    ? "met"
                    : "missed");
    return 0;
}
