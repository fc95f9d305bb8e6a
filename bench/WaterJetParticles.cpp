// What a water jet's hand-over of its drops costs at the source's full 14,000: the copy the particle thread makes
// under the fixture's lock (records, bounds, generation). Beside it a memcpy of the same 280,000 bytes, the least
// such a copy can cost; the ratio comes from alternating rounds of one run. Target: within 1.5 times the memcpy.

#include "AlternatingRounds.h"

#include "Model/Base/Project/Project.h"
#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/RealTime/Manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Model::RealTime::WaterSource;

constexpr std::uint32_t Drops = WaterSource::Capacity;

// A jet whose source is filled: a thin nozzle shoots fast and the floor lies far below, so every slot holds a
// drop after a few steps of the frozen clock.
struct Rig
{
    Rig()
    {
        realTime.FreezeTime(1000);
        project = Project::Create(nullptr, &realTime);
        jet = new WaterJetFixture(project.get());
        project->Objects.AddWithoutUndo(jet);
        source = jet->GetWaterSource();
        source->SetDiameter(0.0005f);
        source->SetFloorLevel(-100000.0f);
        source->SetEmissionStartTime(1000);
        source->SetVelocity({0.0f, 10.0f, 0.0f});
        for (std::uint32_t time = 1000; time < 5000 && source->GetParticleCount() < Drops; time += 100)
        {
            realTime.FreezeTime(time + 100);
            source->Process(time + 100);
        }
    }

    void HandOver() { jet->HandleParticles(*source); }
    bool Full() const
    {
        WaterJetFixture::ParticleState drop;
        return jet->CopyParticles(&drop, 1).count == 1 && source->GetParticleCount() == Drops;
    }

    Model::RealTime::Manager realTime;
    std::unique_ptr<Project> project;
    WaterJetFixture* jet = nullptr;
    WaterSource* source = nullptr;
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

struct Plain
{
    std::vector<WaterSource::ParticleState> from = std::vector<WaterSource::ParticleState>(Drops, {1, 2, 3, 4, 5});
    std::vector<WaterSource::ParticleState> to = std::vector<WaterSource::ParticleState>(Drops);
    void Copy()
    {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), Drops * sizeof(WaterSource::ParticleState));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};

void HandleParticles(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state)
        rig.HandOver();
    if (!rig.Full())
        state.SkipWithError("the source was not full");
}
BENCHMARK(HandleParticles);

void PlainMemcpy(benchmark::State& state)
{
    Plain plain;
    for (auto _ : state)
        plain.Copy();
}
BENCHMARK(PlainMemcpy);

void PrintRatio()
{
    Rig& rig = TheRig();
    Plain plain;
    constexpr int Rounds = 300;
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { rig.HandOver(); }, [&] { plain.Copy(); });
    const double ours = medians.first * 1e6, reference = medians.second * 1e6;
    std::printf("hand-over of %u drops, median of %d alternating rounds: %.1f us; memcpy of %zu bytes %.1f us; "
                "ratio %.2f; %s\n",
                Drops, Rounds, ours, std::size_t(Drops) * sizeof(WaterSource::ParticleState), reference,
                ours / reference, rig.Full() ? "the source was full" : "THE SOURCE WAS NOT FULL");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
