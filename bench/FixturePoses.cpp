// Live poses of a rig of moving heads, as the mechanical thread computes them on every tick: 2,000 three-part
// heads (a base, a panning yoke and a tilting head) posed from an evaluated state whose pan and tilt change every
// round, so that every part's matrix changes and notifies, beside 6,000 bare products of the same form
// (parent x T(o) x R(d, a) x T(-o)) in alternating rounds of the same run. Target: within 3x.

#include "AlternatingRounds.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/MechanicalState.h"
#include "MovingHeads.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::LightingFixture;
using Model::Base::LightingFixtureBody;
using Model::Base::LightingFixturePart;
using Model::Base::Project;
using Model::RealTime::MechanicalState;

constexpr int HeadCount = 2000;
constexpr int Products = 3 * HeadCount;
constexpr int Rounds = 100;

struct Rig
{
    Rig()
    {
        for (int i = 0; i < HeadCount; ++i)
        {
            auto* head = MakeBenchMovingHead(project.get(), false);
            project->Objects.AddWithoutUndo(head);
            heads.push_back(head);
        }
        for (MechanicalState& state : states)
            state.Axes.resize(1);
        states[0].Axes[0] = {0.25f, -0.5f, 0};
        states[1].Axes[0] = {-0.75f, 0.5f, 0};
    }
    void Pose()
    {
        const MechanicalState& state = states[round++ % 2];
        for (LightingFixture* head : heads)
            head->UpdateLiveTransformations(state);
    }
    bool Moved() const
    {
        const Vector3f front =
            Matrix4f::TransformPoint(heads.back()->Parts[2]->LiveTransformation.Get(), Vector3f(0, -0.9f, 0));
        return front.z != 0.0f;
    }

    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<LightingFixture*> heads;
    MechanicalState states[2];
    int round = 0;
};

// The same form without a fixture: each product from its own origin, direction and angle.
struct BareProducts
{
    BareProducts()
    {
        for (int i = 0; i < Products; ++i)
        {
            origins.push_back(Vector3f(0, -0.2f * float(i % 3), 0));
            directions.push_back(i % 2 ? Vector3f(0, -1, 0) : Vector3f(1, 0, 0));
            angles.push_back(0.001f * float(i));
        }
        results.resize(Products);
    }
    void Multiply()
    {
        for (int i = 0; i < Products; ++i)
        {
            const Matrix4f& parent = i % 3 ? results[std::size_t(i - 1)] : Matrix4f::Identity;
            results[std::size_t(i)] = parent * Matrix4f::Translation(origins[std::size_t(i)]) *
                                      Matrix4f::Rotation(directions[std::size_t(i)], angles[std::size_t(i)]) *
                                      Matrix4f::Translation(-origins[std::size_t(i)]);
        }
        angles[0] += 1e-6f;
        benchmark::DoNotOptimize(results.data());
    }

    std::vector<Vector3f> origins;
    std::vector<Vector3f> directions;
    std::vector<float> angles;
    std::vector<Matrix4f> results;
};

void BM_LivePoses(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        rig.Pose();
    state.SetItemsProcessed(state.iterations() * HeadCount);
}

void BM_BareProducts(benchmark::State& state)
{
    BareProducts bare;
    for (auto _ : state)
        bare.Multiply();
    state.SetItemsProcessed(state.iterations() * Products);
}

} // namespace

BENCHMARK(BM_LivePoses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareProducts)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    Rig rig;
    BareProducts bare;
    rig.Pose();
    if (!rig.Moved())
    {
        std::printf("the heads did not move\n");
        return 1;
    }
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { rig.Pose(); }, [&] { bare.Multiply(); });
    std::printf("live poses of %d three-part moving heads, median of %d alternating rounds: %.1f us; %d bare "
                "products of the same form: %.1f us; ratio %.2f (target within 3x)\n",
                HeadCount, Rounds, medians.first * 1e6, Products, medians.second * 1e6, medians.first / medians.second);
    return 0;
}
