// Datagrams per second through an event manager: a UDP socket registered with Core::EventManager hands each
// 512-byte datagram to a handler that copies it, while another thread sends over loopback. The baseline is a bare
// thread in a blocking recvfrom loop doing the same copy on the same traffic. Both receivers are held to the same
// window of datagrams in flight, so none is lost to a full socket buffer. Besides the rate, each run reports the
// processor time of the receiving thread per second of wall time ("core"), and after the table the rate ratio
// and the share of one core the event manager needs at 45,000 datagrams per second.

#include "Core/EventManager.h"
#include "Core/Networking/UDPSocket.h"
#include "Platform/Net/UdpSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr std::size_t DatagramSize = 512;
constexpr std::uint64_t Batch = 20000;
constexpr std::uint64_t InFlight = 48;
constexpr double TargetRate = 45000.0;

struct Result
{
    double rate = 0;
    double core = 0;
};
Result eventManagerResult, baselineResult;

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What both receivers share: a count of datagrams taken, the copy target, and the receiving thread's clock.
struct Receiver
{
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> clockKnown{false};
    clockid_t clock{};
    unsigned char copy[DatagramSize];

    void Take(const void* data, std::size_t length)
    {
        if (!clockKnown.load(std::memory_order_relaxed))
        {
            pthread_getcpuclockid(pthread_self(), &clock);
            clockKnown.store(true);
        }
        std::memcpy(copy, data, length < DatagramSize ? length : DatagramSize);
        benchmark::DoNotOptimize(copy);
        received.fetch_add(1, std::memory_order_release);
    }
};

struct CopyingHandler : Core::Networking::UDPSocket::Handler
{
    Receiver& receiver;
    explicit CopyingHandler(Receiver& receiver) : receiver(receiver) {}
    void HandleDataReceived(Core::Networking::UDPSocket*, std::uint32_t, std::uint16_t, const std::uint8_t* data,
                            std::uint32_t length) override
    {
        receiver.Take(data, length);
    }
};

// Sends `count` datagrams to the port, keeping at most InFlight of them ahead of the receiver.
void SendBatch(Platform::Net::UdpSocket& sender, std::uint16_t port, Receiver& receiver, std::uint64_t count)
{
    unsigned char payload[DatagramSize];
    std::memset(payload, 0x5A, sizeof payload);
    std::uint64_t start = receiver.received.load();
    for (std::uint64_t sent = 0; sent < count;)
    {
        if (sent - (receiver.received.load(std::memory_order_acquire) - start) >= InFlight)
        {
            std::this_thread::yield();
            continue;
        }
        if (sender.SendTo(Platform::Net::LoopbackAddress, port, payload, sizeof payload).status ==
            Platform::Net::IoStatus::Done)
            ++sent;
    }
    while (receiver.received.load(std::memory_order_acquire) - start < count)
        std::this_thread::yield();
}

// Runs batches and reports datagrams per second and the receiving thread's share of one core.
template <typename Warm>
void Measure(benchmark::State& state, Platform::Net::UdpSocket& sender, std::uint16_t port, Receiver& receiver,
             Result& result, Warm warm)
{
    warm();
    double wall = 0, cpu = 0;
    for (auto _ : state)
    {
        double cpuBefore = CpuSeconds(receiver.clock);
        auto begin = std::chrono::steady_clock::now();
        SendBatch(sender, port, receiver, Batch);
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        cpu += CpuSeconds(receiver.clock) - cpuBefore;
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Batch));
    result.rate = static_cast<double>(state.iterations() * Batch) / wall;
    result.core = cpu / wall;
    state.counters["datagrams/s"] = result.rate;
    state.counters["core"] = result.core;
}

void EventManagerDispatch(benchmark::State& state)
{
    std::unique_ptr<Core::EventManager> manager(Core::EventManager::Create(Core::Types::String(u"Bench")));
    Receiver receiver;
    CopyingHandler handler(receiver);
    Core::Networking::UDPSocket socket;
    Platform::Net::UdpSocket sender;
    if (!manager || !socket.Open(manager.get(), &handler, Platform::Net::LoopbackAddress, 0, 0, 0) ||
        !sender.Open(Platform::Net::LoopbackAddress, 0))
    {
        state.SkipWithError("cannot open the sockets");
        return;
    }
    std::uint16_t port = socket.GetLocalPort();
    Measure(state, sender, port, receiver, eventManagerResult, [&] { SendBatch(sender, port, receiver, 1000); });
    socket.Close();
}

void BareRecvfromLoop(benchmark::State& state)
{
    int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(Platform::Net::LoopbackAddress);
    socklen_t length = sizeof local;
    Platform::Net::UdpSocket sender;
    if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        !sender.Open(Platform::Net::LoopbackAddress, 0))
    {
        state.SkipWithError("cannot open the sockets");
        return;
    }
    std::uint16_t port = ntohs(local.sin_port);
    Receiver receiver;
    std::thread loop([&] {
        unsigned char buffer[65536];
        for (;;)
        {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            ssize_t got = ::recvfrom(handle, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got == 1)
                break; // the end marker
            if (got > 0)
                receiver.Take(buffer, static_cast<std::size_t>(got));
        }
    });
    Measure(state, sender, port, receiver, baselineResult, [&] { SendBatch(sender, port, receiver, 1000); });
    while (sender.SendTo(Platform::Net::LoopbackAddress, port, "x", 1).status != Platform::Net::IoStatus::Done)
    {
    }
    loop.join();
    ::close(handle);
}

BENCHMARK(EventManagerDispatch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BareRecvfromLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (eventManagerResult.rate > 0 && baselineResult.rate > 0)
    {
        std::printf("\nevent manager: %.0f datagrams/s at %.2f core; bare recvfrom: %.0f datagrams/s at %.2f core\n",
                    eventManagerResult.rate, eventManagerResult.core, baselineResult.rate, baselineResult.core);
        std::printf("event manager / recvfrom rate: %.2f\n", eventManagerResult.rate / baselineResult.rate);
        // Processor time per datagram times the target rate: the share of one core 45,000 datagrams/s need.
        double share = eventManagerResult.core / eventManagerResult.rate * TargetRate;
        std::printf("event manager at %.0f datagrams/s: %.2f of one core (%s)\n", TargetRate, share,
                    eventManagerResult.rate >= TargetRate && share < 1.0 ? "target met" : "target missed");
    }
    return 0;
}
