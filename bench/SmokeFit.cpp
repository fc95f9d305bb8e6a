// Fitting a haze volume to the rig (Smoke::FitToProject) over a project of 10,000 objects whose bodies hold their
// extents in the cache already: the walk over the project, one extent question per object (a cache hit of its
// body) and the four sets of the fitted box. While AutoSize is on this runs on every geometry change of the
// project, so on every drag. Beside it, the floor: Extent::Include over the same 10,000 world extents,
// precomputed in a std::vector. The "ratio" line gives how many times longer the fit takes; the targets are under
// 5 ms and within 5x.

#include "AlternatingRounds.h"

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Smoke.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::Object;

constexpr int ObjectCount = 10000;

// A placed object with a body, measured as the body's box under its placement (as statics and trusses are).
class BodyObject : public Object
{
public:
    explicit BodyObject(Model::Base::Document* document) : Object(Kind::Static, true, document, 0x7D0000) {}
    Model::Base::Selectable* Clone(Model::Base::Document*) const override { return nullptr; }
    Extent GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t, const Model::Plots::PlotStyle*,
                     const Model::Base::TextMetrics*) const override
    {
        const Model::Base::Body* body = Body.Get();
        return body ? body->GetExtent(matrix * Transformation.Get()) : Extent();
    }

    Model::Base::DocumentNodeProperty<Model::Base::Body> Body{this, 0x7D0001};
};

struct Rig
{
    Rig()
    {
        project = Model::Base::Project::Create(nullptr);
        Model::Base::Document::ChangeScope change(project.get());
        // One shared mesh: a 1 m box of 12 triangles.
        Model::Base::BodyModelBuilder builder(&project->GetImageStore());
        builder.AddGrid(Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0, 1, 0), Vector3f(1, 0, 0), 1, 1);
        builder.AddGrid(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0, 1, 0), Vector3f(1, 0, 0), 1, 1);
        builder.AddGrid(Vector3f(-0.5f, 0.5f, 0.5f), Vector3f(0, 0, -1), Vector3f(1, 0, 0), 1, 1);
        builder.AddGrid(Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0, 0, -1), Vector3f(1, 0, 0), 1, 1);
        builder.AddGrid(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 1, 1);
        builder.AddGrid(Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 1, 1);
        const auto shape = Model::Base::StoredBodyModel::Insert(0x5EED, builder.Build(), &project->GetBodyModelStore());
        for (int i = 0; i < ObjectCount; ++i)
        {
            auto* object = new BodyObject(project.get());
            object->Body.Set(new Model::Base::Body(project.get()), false);
            object->Body.Get()->BodyModel.Set(shape, false);
            object->Transformation.Set(
                Matrix4f::Translation(float(i % 100) * 0.7f, float(i % 7), float(i / 100) * 0.9f), false);
            project->Objects.AddWithoutUndo(object);
            // The world extent, asked as the fit asks: now in the body's cache, and kept for the floor.
            extents.push_back(object->GetExtent(3, Matrix4f::Identity, 0, 1, nullptr, nullptr));
        }
        smoke = Model::Base::Smoke::Create(project.get());
        project->Objects.AddWithoutUndo(smoke);
    }

    float Fit()
    {
        smoke->FitToProject(false);
        return smoke->Width.Get();
    }

    float Include() const
    {
        Extent extent;
        for (const Extent& e : extents)
            extent.Include(e);
        return extent.Max.x - extent.Min.x;
    }

    std::unique_ptr<Model::Base::Project> project;
    Model::Base::Smoke* smoke = nullptr;
    std::vector<Extent> extents;
};

void BM_SmokeFitToProject(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Fit());
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

void BM_ExtentIncludePrecomputed(benchmark::State& state)
{
    const Rig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Include());
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

// The ratio from one rig, the two taken in turn, medians of the rounds.
void PrintRatio()
{
    Rig rig;
    float sink = 0;
    const RoundMedians medians = MedianOfAlternatingRounds(
        31, [&] { sink += rig.Fit(); }, [&] { sink += rig.Include(); });
    benchmark::DoNotOptimize(sink);
    const double fit = medians.first * 1e6, include = medians.second * 1e6;
    std::printf("FitToProject over %d objects with cached extents: %.0f us (target under 5000); Extent::Include "
                "over the same extents, precomputed: %.0f us; ratio %.2f (target within 5)\n",
                ObjectCount, fit, include, fit / include);
}

} // namespace

BENCHMARK(BM_SmokeFitToProject)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtentIncludePrecomputed)->Unit(benchmark::kMicrosecond);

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
