// One particle pass of the real-time manager over ten water jets of 14,000 live drops each, beside a flat
// structure-of-arrays ballistic loop over the same 140,000 drops (move, fall, grow; no floor, no list, no locks).
// The jets are filled first and held in a steady state: their nozzles are off and the floor far below, so every
// pass moves all drops and none ends. After the table the pass time is printed against its 2 ms target, with the
// pass/flat ratio (target within 2x): the price of the list and source locks, the floor and age tests that end
// drops, the compaction of the slots and the hand-over to each owner.

#include "Model/RealTime/Manager.h"
#include "Model/RealTime/WaterSource.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Vector3f;
using Model::RealTime::WaterSource;

constexpr int Jets = 10;
constexpr std::uint32_t Drops = WaterSource::Capacity;
// Passes a millisecond apart: the cost of a pass does not depend on its length, and no drop comes near the
// age at which drops end within the run.
constexpr float Step = 0.001f;

class QuietHandler final : public Model::RealTime::WaterSourceHandler
{
public:
    void HandleParticles(WaterSource&) override {}
};

void BM_ParticlePass(benchmark::State& state)
{
    Model::RealTime::Manager manager;
    QuietHandler handler;
    std::vector<std::unique_ptr<WaterSource>> jets;
    std::uint32_t time = 1000000;
    manager.FreezeTime(time);
    for (int index = 0; index < Jets; ++index)
    {
        auto jet = std::make_unique<WaterSource>(&manager, &handler);
        jet->SetPosition(Vector3f(float(index), 0.0f, 0.0f));
        // Thin and fast: the slots fill within a few passes.
        jet->SetDiameter(0.0005f);
        jet->SetFloorLevel(-1.0e6f);
        jet->SetEmissionStartTime(time);
        jet->SetVelocity(Vector3f(0.5f, 20.0f, 0.0f));
        jets.push_back(std::move(jet));
    }
    while (jets.front()->GetParticleCount() < Drops)
    {
        time += 16;
        manager.FreezeTime(time);
        manager.ProcessParticles();
    }
    for (const auto& jet : jets)
        jet->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    std::uint64_t live = 0;
    for (auto _ : state)
    {
        time += 1;
        manager.FreezeTime(time);
        benchmark::DoNotOptimize(manager.ProcessParticles());
        live = jets.back()->GetParticleCount();
    }
    if (live != Drops)
        state.SkipWithError("drops ended during the run");
    state.SetItemsProcessed(state.iterations() * Jets * Drops);
}

void BM_FlatBallisticLoop(benchmark::State& state)
{
    const std::size_t count = std::size_t(Jets) * Drops;
    std::vector<float> x(count, 0.0f), y(count, 0.0f), z(count, 0.0f);
    std::vector<float> vx(count, 0.5f), vy(count, 20.0f), vz(count, 0.0f);
    std::vector<float> size(count, 0.0005f), start(count, 0.0005f);
    const float fall = -0.5f * WaterSource::Gravity * Step * Step;
    const float gain = -WaterSource::Gravity * Step;
    const float growth = WaterSource::SpreadRate * Step;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            x[i] += vx[i] * Step;
            y[i] += vy[i] * Step + fall;
            z[i] += vz[i] * Step;
            vy[i] += gain;
            size[i] += start[i] * growth;
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(count));
}

BENCHMARK(BM_ParticlePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatBallisticLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.TimeOf("BM_ParticlePass");
    const double flat = reporter.TimeOf("BM_FlatBallisticLoop");
    if (pass > 0 && flat > 0)
        std::printf("pass over %d jets of %u drops: %.3f ms (target under 2 ms); pass / flat loop: %.2f (target within "
                    "2)\n",
                    Jets, static_cast<unsigned>(Drops), pass / 1000.0, pass / flat);
    benchmark::Shutdown();
    return 0;
}
