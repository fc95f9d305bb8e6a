// What one change of a motion fixture's applied motion costs when 1,000 objects follow it: the recompute on the
// document thread, inside a change, and each follower deriving its motion again. Beside it 1,000 plain products
// of 4x4 matrices, the least the followers' own work can cost; the ratio comes from alternating rounds of one run.
// Target: within 10 times the products.

#include "AlternatingRounds.h"

#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/RealTime/Manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;

constexpr int Followers = 1000;

struct Rig
{
    Rig()
    {
        project = Project::Create(nullptr, &realTime);
        fixture = new MotionFixture(project.get());
        project->Objects.AddWithoutUndo(fixture);
        // Channel x at 0.5, taken by one pass of the (not running) mechanical thread.
        fixture->SetControlValue(Fixture::MotionX, 0, 0.5f, 0, nullptr);
        realTime.ProcessMechanics();
        project->GetDeferralQueue()->Drain();
        for (int i = 0; i < Followers; ++i)
        {
            auto* symbol = new Symbol(project.get());
            *symbol->Transformation.GetValuePointer() = Matrix4f::Translation(float(i), 0.0f, 0.0f);
            project->Objects.AddWithoutUndo(symbol);
            symbol->MotionFixture.Set(fixture, false);
            symbols.push_back(symbol);
        }
    }

    // One change: the range flips between two values and the motion is recomputed from the last channels.
    void Change()
    {
        flip = !flip;
        *fixture->XRange.GetValuePointer() = flip ? 2.0f : 3.0f;
        Document::ChangeScope scope(project.get());
        fixture->RecomputeAppliedMotion();
    }

    // Every follower took the fixture's motion.
    bool Followed() const
    {
        for (const Symbol* symbol : symbols)
            if (!(symbol->MotionTransformation.Get() == fixture->AppliedMotion.Get()))
                return false;
        return true;
    }

    Model::RealTime::Manager realTime;
    std::unique_ptr<Project> project;
    MotionFixture* fixture = nullptr;
    std::vector<Symbol*> symbols;
    bool flip = false;
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

struct Plain
{
    std::vector<Matrix4f> placements = std::vector<Matrix4f>(Followers, Matrix4f::Translation(1.0f, 2.0f, 3.0f));
    std::vector<Matrix4f> results = std::vector<Matrix4f>(Followers);
    Matrix4f motion = Matrix4f::RotationY(0.5f);
    void Products()
    {
        benchmark::DoNotOptimize(motion);
        for (int i = 0; i < Followers; ++i)
            results[std::size_t(i)] = motion * placements[std::size_t(i)];
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
};

void AppliedMotionWithFollowers(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state)
        rig.Change();
    if (!rig.Followed())
        state.SkipWithError("a follower missed the change");
}
BENCHMARK(AppliedMotionWithFollowers);

void PlainProducts(benchmark::State& state)
{
    Plain plain;
    for (auto _ : state)
        plain.Products();
}
BENCHMARK(PlainProducts);

void PrintRatio()
{
    Rig& rig = TheRig();
    Plain plain;
    constexpr int Rounds = 200;
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { rig.Change(); }, [&] { plain.Products(); });
    const double ours = medians.first * 1e6, reference = medians.second * 1e6;
    std::printf("one applied-motion change with %d followers, median of %d alternating rounds: %.1f us; %d matrix "
                "products %.1f us; ratio %.1f; %s\n",
                Followers, Rounds, ours, Followers, reference, ours / reference,
                rig.Followed() ? "every follower followed" : "A FOLLOWER MISSED THE CHANGE");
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
