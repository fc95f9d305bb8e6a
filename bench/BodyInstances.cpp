// The per-frame update of 10,000 body instances, all of whose transforms changed since the last frame (live
// motion everywhere): half are fixture parts whose matrix goes through their two callbacks, half plain bodies.
// The reference is a plain loop of the same matrix products over arrays of the same matrices (R x T, the two
// part matrices, the centre through the result), so the ratio is what the instance walk, the node reads and
// the light membership cost on top of the arithmetic.

#include "AlternatingRounds.h"
#include "BenchFixture.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/D3D11Renderer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using namespace Model::Base;

// Split into two halves by Count / 2, so it has to stay even for the scene to hold this many
// bodies.
constexpr std::uint32_t Count = 10000;

// Holds the scene and, beside it, flat copies of the matrices the scene is updated from, so that
// both timed sides work on the same values.
struct Venue
{
    Venue()
        : device(Platform::Gpu::Device::CreateNull()),
          renderer(UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device)))
    {
        // Leaves the project, the instances and the arrays empty; callers check Ready() before
        // they touch the instances.
        if (!renderer)
            return;
        bodies.Setup(renderer.get());
        project = Project::Create(nullptr);
        const std::uint8_t grey[4] = {128, 128, 128, 255};
        Ref model;
        for (std::uint32_t i = 0; i < Count / 2; ++i)
        {
            // Integer division picks the row: plane 250 stands at (50, 0, 2), and the 5,000 planes
            // fill a grid of 100 by 50.
            auto* plane = new FocusPlane(project.get());
            plane->Body.Set(new Body(project.get()), false);
            plane->BuildBody();
            *plane->Transformation.GetValuePointer() = Matrix4f::Translation(float(i % 100), 0, float(i / 100));
            *plane->AffectsLight.GetValuePointer() = true;
            project->Objects.AddWithoutUndo(plane);
            bodies.AddColoredBody(*plane, plane->Body.Get(), grey, 0, 0);
            // Keeps the first plane's model for the housings of the next loop, which therefore has
            // to run after this one.
            if (!model)
                model = plane->Body.Get()->BodyModel.Get();
        }
        for (std::uint32_t i = 0; i < Count / 2; ++i)
        {
            auto* fixture = new BenchFixture(project.get());
            *fixture->Transformation.GetValuePointer() = Matrix4f::Translation(float(i % 100), 8, float(i / 100));
            *fixture->AffectsLight.GetValuePointer() = true;
            project->Objects.AddWithoutUndo(fixture);
            auto* housing = new LightingFixtureBody(project.get(), false, Vector3f(), 0, LightingFixtureBody::Values());
            *housing->BodyModel.GetValuePointer() = model;
            // Each part has its own heap allocation, so the pointer given to the renderer below
            // stays valid when the vector grows.
            parts.push_back(
                std::make_unique<LightingFixturePart>(project.get(), housing, LightingFixturePart::Joint()));
            LightingFixturePart& part = *parts.back();
            *part.MountTransformation.GetValuePointer() = Matrix4f::Translation(0, -0.3f, 0);
            *part.PublishedTransformation.GetValuePointer() = Matrix4f::RotationX(0.01f * float(i));
            UI::Gx::BodyRenderer::FixtureBodies made;
            made.parts = {&part};
            // The removal below takes the last instance in the list, so it depends on the
            // fixture's own instance being added after its part's.
            bodies.AddFixtureBodies(*fixture, made);
            // The fixture's own housing instance (it has none here) leaves: one instance per part.
            bodies.RemoveInstance(bodies.GetInstances().back().get());
        }
        // Index i of every array describes instance i. The callbacks are called here once, outside
        // any timing, which leaves PlainLoop with arithmetic alone. A body without callbacks gets
        // placeholder matrices that PlainLoop skips through hasParts.
        for (const auto& instance : bodies.GetInstances())
        {
            motions.push_back(instance->node->LiveMotionTransformation.Get());
            placements.push_back(instance->node->Transformation.Get());
            firsts.push_back(instance->firstTransform ? instance->firstTransform() : Matrix4f());
            seconds.push_back(instance->secondTransform ? instance->secondTransform() : Matrix4f());
            hasParts.push_back(instance->firstTransform != nullptr);
        }
        results.resize(motions.size());
        centres.resize(motions.size());
    }
    bool Ready() const { return renderer != nullptr; }

    // Reports a live motion change to every instance without altering any matrix, so each update
    // has work to do while the copied arrays still match the scene.
    void Invalidate()
    {
        for (const auto& instance : bodies.GetInstances())
            instance->OnNodeNotified(instance->node, Change::Live(Object::LiveMotionTransformationId));
    }
    void Update()
    {
        bodies.UpdateInstances();
        // Reading back one computed centre keeps the result observable; back() needs at least one
        // instance.
        benchmark::DoNotOptimize(bodies.GetInstances().back()->worldCenter);
    }
    void PlainLoop()
    {
        const Vector3f centre(0, 0, 0);
        for (std::size_t i = 0; i < motions.size(); ++i)
        {
            // The order of the factors matters, as matrix products do not commute: motion,
            // placement, then first and second part matrix. A plain body costs one product and a
            // part three, so 5,000 of each make 20,000 products a pass.
            Matrix4f m = motions[i] * placements[i];
            if (hasParts[i])
            {
                m *= firsts[i];
                m *= seconds[i];
            }
            results[i] = m;
            centres[i] = Matrix4f::TransformPoint(m, centre);
        }
        // Makes the compiler treat the written arrays as used, so it cannot drop the loop's
        // stores.
        benchmark::DoNotOptimize(centres.data());
        benchmark::ClobberMemory();
    }

    using Ref = Core::Types::Ref<StoredBodyModel>;
    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<Project> project;
    std::vector<std::unique_ptr<LightingFixturePart>> parts;
    // Declared after the renderer, the project and the parts, so it is destroyed before the
    // objects its instances point to.
    UI::Gx::BodyRenderer bodies;
    std::vector<Matrix4f> motions, placements, firsts, seconds, results;
    std::vector<Vector3f> centres;
    std::vector<bool> hasParts;
};

Venue& TheVenue()
{
    // Built on first use and shared by both benchmarks and PrintRatio. Callers fetch it ahead of
    // their timed loops, so the construction is not measured.
    static Venue venue;
    return venue;
}

void UpdateInstances(benchmark::State& state)
{
    Venue& venue = TheVenue();
    if (!venue.Ready())
    {
        state.SkipWithError("the renderer could not be set up");
        return;
    }
    for (auto _ : state)
    {
        // Keeps the notifications out of the measured time; only the update that follows them
        // counts.
        state.PauseTiming();
        venue.Invalidate();
        state.ResumeTiming();
        venue.Update();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(venue.bodies.GetInstances().size()));
}

void PlainMatrixLoop(benchmark::State& state)
{
    Venue& venue = TheVenue();
    // Without a renderer the arrays are empty and each pass handles no items.
    for (auto _ : state)
        venue.PlainLoop();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(venue.motions.size()));
}

void PrintRatio()
{
    Venue& venue = TheVenue();
    if (!venue.Ready())
        return;
    constexpr int Rounds = 41;
    // Invalidate is handed over separately from the two compared functions, so it is not part of
    // Update's own work. In the result, first belongs to Update and second to PlainLoop, both in
    // seconds, hence the factor 1000 for milliseconds.
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { venue.Invalidate(); }, [&] { venue.Update(); }, [&] { venue.PlainLoop(); });
    std::printf("%zu instances (%u fixture parts), median of %d alternating rounds: UpdateInstances %.3f ms, the "
                "plain matrix loop %.3f ms, ratio %.2f\n",
                venue.bodies.GetInstances().size(), Count / 2, Rounds, medians.first * 1000, medians.second * 1000,
                medians.first / medians.second);
}

} // namespace

BENCHMARK(PlainMatrixLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(UpdateInstances)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Needs no benchmark to have run before it: with a filter that selects none, TheVenue builds
    // the scene here.
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
