// One 512-channel frame written into a provider's universe and copied out by the handler that follows it (the
// compare, the copy, the lock and one notification), beside a plain memcmp + memcpy of 512 bytes. Frames
// alternate between two level sets so that every write is a change. The "ratio" line after the table gives our
// time divided by the plain copy's.

#include "Communication/Base/Manager.h"
#include "Communication/Base/Universe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
using Communication::Base::Universe;

class BenchUniverse : public Universe
{
public:
    using Universe::Universe;
    ~BenchUniverse() override { Withdraw(); }
    Core::Types::String GetDisplayName() const override { return Core::Types::String(u"Bench"); }
    Core::Types::String GetShortName() const override { return Core::Types::String(u"Bench"); }
    Core::Types::String GetPath() const override { return Core::Types::String(u"Bench/1"); }
};

// Takes the primary levels when they changed, as a following universe does.
class CopyingHandler : public Communication::Base::UniverseHandler
{
public:
    void HandleUniverseRemoved(Universe&) override {}
    void HandleUniverseChanged(Universe& universe, std::uint8_t flags) override
    {
        if (flags & Universe::PrimaryChanged)
            universe.CopyPrimaryLevels(levels);
    }
    std::uint8_t levels[512] = {};
};

struct Frames
{
    Frames()
    {
        for (int channel = 0; channel < 512; ++channel)
        {
            sets[0][channel] = static_cast<std::uint8_t>(channel);
            sets[1][channel] = static_cast<std::uint8_t>(channel + 1);
        }
    }
    std::uint8_t sets[2][512];
    unsigned next = 0;
    const std::uint8_t* Next() { return sets[next++ & 1]; }
};

struct Fixture
{
    Fixture()
        : manager(Communication::Base::Manager::Create(nullptr, 0)), universe(*manager, Core::Types::Uuid::Create())
    {
        universe.AddHandler(&handler);
    }
    ~Fixture() { universe.RemoveHandler(&handler); }
    std::unique_ptr<Communication::Base::Manager> manager;
    BenchUniverse universe;
    CopyingHandler handler;
    Frames frames;
    std::uint8_t held[512] = {};
    std::uint8_t copy[512] = {};
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

long UniverseFrame()
{
    Fixture& fixture = Shared();
    fixture.universe.WritePrimaryLevels(fixture.frames.Next(), 512);
    return fixture.handler.levels[1];
}

long PlainFrame()
{
    Fixture& fixture = Shared();
    const std::uint8_t* frame = fixture.frames.Next();
    if (std::memcmp(fixture.held, frame, 512) != 0)
    {
        std::memcpy(fixture.held, frame, 512);
        std::memcpy(fixture.copy, fixture.held, 512);
    }
    benchmark::ClobberMemory();
    return fixture.copy[1];
}

template <long (*Work)()> void Run(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Work());
}

BENCHMARK(Run<UniverseFrame>)->Name("Universe::WritePrimaryLevels + handler copy, 512 channels");
BENCHMARK(Run<PlainFrame>)->Name("memcmp + memcpy (+ copy out), 512 bytes");

double NanosecondsPerCall(long (*work)())
{
    constexpr int calls = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = NanosecondsPerCall(UniverseFrame), plain = NanosecondsPerCall(PlainFrame);
    std::printf("ratio %-34s ours %10.1f ns, plain %10.1f ns, ours/plain %6.2f\n", "one 512-channel frame", ours, plain,
                ours / plain);
    return 0;
}
