// One frame of the renderer asking the media brokers of a venue for their video frames: 2,000 brokers connected to
// ten streams, each asked once for its frame (a counted reference taken under the broker's and the conduit's
// locks), beside the plainest form of the same hand-over: 2,000 rounds of a std::mutex lock, a std::shared_ptr
// copy and the unlock. The two run in alternating rounds of one process; the median times and their ratio
// (target: within 2x) are printed after the Google Benchmark runs.

#include "AlternatingRounds.h"
#include "Communication/Base/Manager.h"
#include "Communication/Base/MediaServer.h"
#include "Communication/Base/MediaStream.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/MediaStreamBroker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using Core::Types::String;

constexpr int BrokerCount = 2000;
constexpr int StreamCount = 10;

class BenchServer : public Communication::Base::MediaServer
{
public:
    explicit BenchServer(Communication::Base::Manager& manager) : MediaServer(manager) {}
    String GetName() const override { return String(u"Bench"); }
};

class BenchStream : public Communication::Base::MediaStream
{
public:
    BenchStream(BenchServer& server, const String& name)
        : MediaStream(server, Core::Types::Uuid::Create()), name(name)
    {
    }
    // Withdrawing here, in the most derived destructor, means the name and the overrides of
    // GetName and GetPath still exist while it runs; a base destructor could no longer reach them.
    ~BenchStream() override { Withdraw(); }
    String GetName() const override { return name; }
    String GetPath() const override { return String(u"Bench/{0}").Format(name); }

private:
    String name;
};

// Owns all that both loops touch. A manager that could not be created leaves the lists empty and
// the connected count at 0, which the checks against BrokerCount then catch.
struct Venue
{
    Venue() : manager(Communication::Base::Manager::Create(nullptr, 0x7FFF))
    {
        if (!manager)
            return;
        server = std::make_unique<BenchServer>(*manager);
        for (int i = 0; i < StreamCount; ++i)
        {
            // Stream 7 is named "7", so its GetPath gives "Bench/7", the same text the brokers'
            // bindings build below; the two forms must stay in step.
            auto stream = std::make_unique<BenchStream>(*server, String::FromUtf8(std::to_string(i)));
            stream->Announce();
            stream->GetConduit()->SetVideoFrame(Core::Types::Ref<Core::Imaging::Image>(
                Core::Imaging::Image::Create(64, 36, false)));
            streams.push_back(std::move(stream));
        }
        for (int i = 0; i < BrokerCount; ++i)
        {
            auto broker = std::make_unique<Model::Base::MediaStreamBroker>(manager.get());
            Model::Base::MediaStreamBinding binding;
            // The remainder spreads the brokers evenly: broker 1,237 binds to "Bench/7", and each
            // stream serves 200 brokers.
            binding.path = String::FromUtf8("Bench/" + std::to_string(i % StreamCount));
            broker->SetStream(binding);
            // Read straight after SetStream, so a broker that connected later would not be
            // counted.
            connected += broker->IsConnected() ? 1 : 0;
            brokers.push_back(std::move(broker));
        }
        // Every entry has a mutex and a counted integer of its own, so no lock is contended. The
        // mutex sits on the heap because a std::mutex cannot be moved when the vector grows.
        for (int i = 0; i < BrokerCount; ++i)
            plain.push_back({std::make_unique<std::mutex>(), std::make_shared<int>(i)});
    }
    ~Venue()
    {
        // Brokers go before the streams they are bound to. The members then fall in reverse order
        // of declaration, so the server goes before the manager it refers to.
        brokers.clear();
        streams.clear();
    }

    struct Plain
    {
        std::unique_ptr<std::mutex> lock;
        std::shared_ptr<int> frame;
    };

    std::unique_ptr<Communication::Base::Manager> manager;
    std::unique_ptr<BenchServer> server;
    std::vector<std::unique_ptr<BenchStream>> streams;
    std::vector<std::unique_ptr<Model::Base::MediaStreamBroker>> brokers;
    std::vector<Plain> plain;
    int connected = 0;
};

// Built on the first call and kept until the process ends, so both benchmarks and the alternating
// rounds use the same brokers and setup stays outside the timed loops.
Venue& Shared()
{
    static Venue venue;
    return venue;
}

// The renderer's frame: every broker's frame, each reference dropped after its use.
std::size_t AskBrokers(const Venue& venue)
{
    std::size_t pixels = 0;
    for (const auto& broker : venue.brokers)
    {
        // The reference is dropped at the end of each turn, so the time covers the release as well
        // as the taking. A null frame adds 0 to the sum.
        Core::Types::Ref<Core::Imaging::Image> frame = broker->GetVideoFrame();
        pixels += frame ? frame->GetWidth() : 0;
    }
    return pixels;
}

std::size_t PlainRounds(const Venue& venue)
{
    std::size_t sum = 0;
    for (const Venue::Plain& entry : venue.plain)
    {
        // Declared outside the guarded block, so the mutex is already unlocked when the copy is
        // destroyed and its count goes down.
        std::shared_ptr<int> copy;
        {
            std::lock_guard<std::mutex> guard(*entry.lock);
            copy = entry.frame;
        }
        sum += static_cast<std::size_t>(*copy);
    }
    return sum;
}

void BM_BrokerVideoFrames(benchmark::State& state)
{
    Venue& venue = Shared();
    // Unconnected brokers could answer without the work being measured, so the run is reported as
    // an error instead of giving a time.
    if (venue.connected != BrokerCount)
    {
        state.SkipWithError("the brokers did not connect");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AskBrokers(venue));
    state.SetItemsProcessed(state.iterations() * BrokerCount);
}

void BM_MutexSharedPointerCopies(benchmark::State& state)
{
    Venue& venue = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRounds(venue));
    state.SetItemsProcessed(state.iterations() * BrokerCount);
}

BENCHMARK(BM_BrokerVideoFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MutexSharedPointerCopies)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Venue& venue = Shared();
    if (venue.connected != BrokerCount)
    {
        std::printf("only %d of %d brokers connected\n", venue.connected, BrokerCount);
        return 1;
    }
    constexpr int Rounds = 200;
    // Both results flow into the printed line, so the calls cannot be dropped as unused. Both sums
    // are multiples of 10 (the plain one is 0 + 1 + ... + 1,999 = 1,999,000), so the bracket shows
    // 0.
    std::size_t sink = 0;
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { sink += AskBrokers(venue); }, [&] { sink += PlainRounds(venue); });
    std::printf("GetVideoFrame on %d brokers, median of %d alternating rounds: %.1f us; %d rounds of std::mutex "
                "lock, std::shared_ptr copy and unlock: %.1f us; ratio %.2f (target within 2x) [%zu]\n",
                BrokerCount, Rounds, medians.first * 1e6, BrokerCount, medians.second * 1e6,
                medians.first / medians.second, sink % 10);
    return 0;
}
