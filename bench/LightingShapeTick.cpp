// One tick of the mechanical thread over 2,000 lighting shapes, every one dimmed to a new level and filtered by a
// new cyan amount before each tick, so that every pass evaluates each shape, colours it and fills its light
// sphere. Beside it, in alternating rounds of the same run, 2,000 bare copies of a sphere's parameters out and back
// in under its lock (the least a tick does per shape). Target: the tick within 3 times the copies.

#include "AlternatingRounds.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;

constexpr int ShapeCount = 2000;
constexpr int Rounds = 60;

FixtureControllerCommand Event(std::uint32_t kind, Model::RealTime::MechanicalCommand::Mode mode, std::uint16_t element)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.FirstCell = command.LastCell = element;
    return command;
}

struct Shapes
{
    Shapes()
    {
        for (int i = 0; i < ShapeCount; ++i)
        {
            LightingShape* shape = LightingShape::Create(project.get());
            *shape->Transformation.GetValuePointer() = Matrix4f::Translation(float(i % 50), 0.0f, float(i / 50));
            project->Objects.AddWithoutUndo(shape);
            shapes.push_back(shape);
        }
        Change();
        manager.ProcessMechanics();
    }
    ~Shapes() { project.reset(); }

    // Every shape to a new level and cyan amount, as a DMX frame would put them.
    void Change()
    {
        using Mode = Model::RealTime::MechanicalCommand;
        const float t = float(round++ % 16) / 16.0f;
        for (LightingShape* shape : shapes)
        {
            Model::RealTime::Mechanical& mechanical = shape->GetMechanicalSimulation();
            mechanical.ApplyEvent(Event(1, Mode::EmitterMix, 1), 0.5f + 0.5f * t);
            mechanical.ApplyEvent(Event(20, Mode::None, 0), t);
        }
    }
    void Tick() { manager.ProcessMechanics(); }
    bool Lit() const
    {
        const LightSphereRealTimeParameters live = shapes.back()->GetLightSphere()->GetRealTimeParameters().parameters;
        return live.color.red > 0.0f && live.worldMatrix[14] == float((ShapeCount - 1) / 50);
    }

    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    std::vector<LightingShape*> shapes;
    int round = 0;
};

// A sphere's parameters copied out and back in, under its lock each time.
struct SphereCopies
{
    SphereCopies()
    {
        for (int i = 0; i < ShapeCount; ++i)
            spheres.emplace_back(new LightSphere(true));
    }
    void Copy()
    {
        for (const Core::Types::Ref<LightSphere>& sphere : spheres)
        {
            LightSphereRealTimeParameters parameters = sphere->GetRealTimeParameters().parameters;
            parameters.intensity += 1e-3f;
            sphere->SetParameters(parameters);
        }
        benchmark::DoNotOptimize(spheres.data());
    }

    std::vector<Core::Types::Ref<LightSphere>> spheres;
};

void BM_LightingShapeTick(benchmark::State& state)
{
    Shapes shapes;
    for (auto _ : state)
    {
        state.PauseTiming();
        shapes.Change();
        state.ResumeTiming();
        shapes.Tick();
    }
    state.SetItemsProcessed(state.iterations() * ShapeCount);
}

void BM_SphereCopies(benchmark::State& state)
{
    SphereCopies copies;
    for (auto _ : state)
        copies.Copy();
    state.SetItemsProcessed(state.iterations() * ShapeCount);
}

} // namespace

BENCHMARK(BM_LightingShapeTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereCopies)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    Shapes shapes;
    SphereCopies copies;
    if (!shapes.Lit())
    {
        std::printf("the shapes did not light\n");
        return 1;
    }
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { shapes.Change(); }, [&] { shapes.Tick(); }, [&] { copies.Copy(); });
    std::printf("one tick of %d lighting shapes (dimmer and cyan changing), median of %d alternating rounds: %.3f ms; "
                "%d bare sphere parameter copies: %.3f ms; ratio %.2f (target within 3)\n",
                ShapeCount, Rounds, medians.first * 1e3, ShapeCount, medians.second * 1e3,
                medians.first / medians.second);
    return 0;
}
