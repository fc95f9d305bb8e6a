// Building 1,000 sphere hulls and 1,000 curtains of distinct sizes (each mesh worked out from its parameters,
// hashed and edge-refined), beside appending the same triangles from arrays prepared beforehand through the
// builder in the same run. The first ratio sets the whole building against only appending and finishing the
// triangles (target within 3x); the second against appending, refining and finishing them, which shows what the
// geometry itself costs.

#include "AlternatingRounds.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Wizards/Curtain.h"
#include "Model/Wizards/SphereHull.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Model::Base::BodyModel;
using Model::Base::BodyModelBuilder;
using Model::Wizards::Curtain;
using Model::Wizards::SphereHull;
using Model::Wizards::Wizard;

// Compares working out curved meshes from their parameters with feeding finished triangles to the
// builder. MakeWizards creates unbuilt pieces and BuildAll builds them; Prepared does both once
// and copies the resulting triangles out, and AppendAll replays those copies with or without edge
// refinement. Triangle totals travel back through the return values, so main can refuse to print
// ratios when the three paths disagree.
constexpr int Count = 1000;
constexpr int Rounds = 9;

// The set pieces of one round, made but not built; no project, so that every one builds its own mesh.
std::vector<std::unique_ptr<Wizard>> MakeWizards()
{
    std::vector<std::unique_ptr<Wizard>> wizards;
    wizards.reserve(2 * Count);
    for (int i = 0; i < Count; ++i)
    {
        // Widths grow by 0.001, from 2.0 to 2.999 for hulls and from 4.0 to 4.999 for curtains, so
        // no two pieces of a kind are equal. The kinds alternate, giving 2,000 pieces.
        auto hull = std::make_unique<SphereHull>(nullptr);
        *hull->Width.GetValuePointer() = 2.0f + 0.001f * float(i);
        wizards.push_back(std::move(hull));
        auto curtain = std::make_unique<Curtain>(nullptr);
        *curtain->Width.GetValuePointer() = 4.0f + 0.001f * float(i);
        wizards.push_back(std::move(curtain));
    }
    return wizards;
}

// Changes the pieces it is given, so a repeat measurement needs a new set. Triangles are counted
// from the first part of each piece.
std::uint32_t BuildAll(std::vector<std::unique_ptr<Wizard>>& wizards)
{
    std::uint32_t triangles = 0;
    for (auto& wizard : wizards)
    {
        wizard->Build();
        triangles += wizard->GetParts().front()->GetModel()->TriangleCount();
    }
    return triangles;
}

// The triangles of every mesh, as the builder takes them.
std::vector<std::vector<BodyModel::TexturedPolygon>> Prepared()
{
    auto wizards = MakeWizards();
    BuildAll(wizards);
    std::vector<std::vector<BodyModel::TexturedPolygon>> meshes;
    for (const auto& wizard : wizards)
    {
        const BodyModel& model = *wizard->GetParts().front()->GetModel();
        // The elements are value-initialised, which the edge bits need because they are only or-ed
        // in below.
        std::vector<BodyModel::TexturedPolygon> polygons(model.TriangleCount());
        for (std::uint32_t t = 0; t < model.TriangleCount(); ++t)
        {
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                // Three consecutive vertices form a triangle, without an index list: corner 2 of
                // triangle 7 is vertex 3 * 7 + 2 = 23.
                polygons[t].Positions[k] = model.GetPositions()[3 * t + k];
                polygons[t].Normals[k] = model.GetNormals()[3 * t + k];
                polygons[t].TextureCoordinates[k] = model.GetTextureCoordinates()[3 * t + k];
                // Corner k sets bit k, so flags of 1, 0, 1 give 1 + 4 = 5.
                polygons[t].EdgeBits |= std::uint8_t(model.GetEdgeFlags()[3 * t + k] ? 1u << k : 0u);
            }
        }
        meshes.push_back(std::move(polygons));
    }
    return meshes;
}

std::uint32_t AppendAll(const std::vector<std::vector<BodyModel::TexturedPolygon>>& meshes, bool refine)
{
    std::uint32_t triangles = 0;
    for (const auto& polygons : meshes)
    {
        BodyModelBuilder builder(nullptr);
        for (const BodyModel::TexturedPolygon& polygon : polygons)
            builder.AddTriangle(polygon);
        // Refinement works on the builder's model and so has to come before Build finishes it.
        if (refine)
            BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false);
        triangles += builder.Build()->TriangleCount();
    }
    return triangles;
}

void BM_BuildHullsAndCurtains(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto wizards = MakeWizards();
        state.ResumeTiming();
        benchmark::DoNotOptimize(BuildAll(wizards));
        // Destroying the pieces stays off the clock, like making them.
        state.PauseTiming();
        wizards.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * Count);
}

void BM_AppendPreparedTriangles(benchmark::State& state)
{
    // Done before the loop, so building the source triangles is not timed.
    const auto meshes = Prepared();
    for (auto _ : state)
        benchmark::DoNotOptimize(AppendAll(meshes, state.range(0) != 0));
    state.SetItemsProcessed(state.iterations() * 2 * Count);
}

} // namespace

BENCHMARK(BM_BuildHullsAndCurtains)->Unit(benchmark::kMillisecond)->Iterations(3);
// Argument 0 appends only; argument 1 also refines the edges.
BENCHMARK(BM_AppendPreparedTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Prepared once and only read afterwards, so both measurements replay the same triangles.
    const auto meshes = Prepared();
    std::vector<std::unique_ptr<Wizard>> wizards;
    std::uint32_t built = 0, appended = 0, refined = 0;
    // Assigning a new set also destroys the pieces built in the round before, which keeps that
    // cost in the preparation step and out of the build step.
    const RoundMedians plain = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { wizards = MakeWizards(); }, [&] { built = BuildAll(wizards); },
        [&] { appended = AppendAll(meshes, false); });
    // Builds the pieces again instead of reusing the first median, so both sides of the second
    // ratio come from the same rounds.
    const RoundMedians withRefinement = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { wizards = MakeWizards(); }, [&] { built = BuildAll(wizards); },
        [&] { refined = AppendAll(meshes, true); });
    // Equal, non-zero totals from the last rounds show that the three paths handled the same
    // number of triangles; without that the ratios would compare different work.
    if (built != appended || built != refined || built == 0)
    {
        std::printf("the meshes differ: %u built, %u appended, %u refined\n", built, appended, refined);
        return 1;
    }
    std::printf("%d sphere hulls and %d curtains of distinct sizes built (%u triangles), median of %d alternating "
                "rounds: %.2f ms; the same triangles appended and finished: %.2f ms, ratio %.2f (target within 3x); "
                "appended, refined and finished: %.2f ms, ratio %.2f\n",
                Count, Count, built, Rounds, plain.first * 1e3, plain.second * 1e3, plain.first / plain.second,
                withRefinement.second * 1e3, withRefinement.first / withRefinement.second);
    return 0;
}
