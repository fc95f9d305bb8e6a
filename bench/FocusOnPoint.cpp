// Aiming a rig at one point: 2,000 selected moving heads (a base, a panning yoke and a tilting head with one light
// source) told to focus on a point in one document change, each solving its angles, picking the nearest position
// and setting pan and tilt through its controls; beside it, in alternating rounds of the same run, the bare angle
// solutions of the same heads. Target: the whole aim under 100 ms.

#include "AlternatingRounds.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"
#include "MovingHeads.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

constexpr int HeadCount = 2000;
constexpr int Rounds = 30;

struct Rig
{
    Rig()
    {
        for (int i = 0; i < HeadCount; ++i)
        {
            auto* head = MakeBenchMovingHead(project.get(), true);
            // A truss of heads along x, every other one hung the other way round.
            const Matrix4f placement = Matrix4f::Translation(0.5f * float(i % 100), 6.0f, 2.0f * float(i / 100)) *
                                       Matrix4f::RotationY(i % 2 ? 3.1415927f : 0.0f);
            head->Transformation.Set(placement, false);
            head->BuildBeams();
            head->UpdateRestTransformations();
            project->Objects.AddWithoutUndo(head);
            head->Selected.Set(true, false);
            heads.push_back(head);
        }
        manager.ProcessMechanics();
    }
    ~Rig() { project.reset(); }

    // One point after another, so that each round aims somewhere new.
    Vector3f NextPoint() { return Vector3f(float(round++ % 7) * 3.0f - 9.0f, 0.0f, 10.0f); }

    void Focus(const Vector3f& point)
    {
        Document::ChangeScope scope(project.get());
        for (LightingFixture* head : heads)
            head->FocusOnPoint(point, nullptr, true);
    }
    float Angles(const Vector3f& point) const
    {
        float sum = 0.0f;
        for (const LightingFixture* head : heads)
        {
            float pan = 0.0f;
            float tilt = 0.0f;
            if (head->ComputeFocusAngles(point, pan, tilt))
                sum += pan + tilt;
        }
        return sum;
    }
    bool Aimed() const
    {
        float pan = 0.0f;
        return heads.back()->GetControlValue(Fixture::Pan, 0, pan) && pan != 0.0f;
    }

    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    std::vector<LightingFixture*> heads;
    int round = 0;
};

void BM_FocusOnPoint(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        rig.Focus(rig.NextPoint());
    state.SetItemsProcessed(state.iterations() * HeadCount);
}

void BM_ComputeFocusAngles(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Angles(rig.NextPoint()));
    state.SetItemsProcessed(state.iterations() * HeadCount);
}

} // namespace

BENCHMARK(BM_FocusOnPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeFocusAngles)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    Rig rig;
    rig.Focus(rig.NextPoint());
    if (!rig.Aimed())
    {
        std::printf("the heads were not aimed\n");
        return 1;
    }
    Vector3f point;
    float sink = 0.0f;
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { point = rig.NextPoint(); }, [&] { rig.Focus(point); }, [&] { sink += rig.Angles(point); });
    benchmark::DoNotOptimize(sink);
    std::printf("focusing %d moving heads on a point in one change, median of %d alternating rounds: %.2f ms "
                "(target under 100 ms); %d bare angle solutions: %.2f ms; ratio %.1f\n",
                HeadCount, Rounds, medians.first * 1e3, HeadCount, medians.second * 1e3,
                medians.first / medians.second);
    return 0;
}
