// Building 200 actors of distinct heights and poses (every part's mesh: tubes through the posed skeleton and the
// body resources placed on it, edge refinement, the finished model and its place in the project's store), beside
// appending the same triangles from arrays through the builder, refining and finishing them, in the same run (the
// ratio says what generating the figure adds; target within 3x). Each round starts from a new project with new
// actors.

#include "AlternatingRounds.h"
#include "Core/EmbeddedFiles.h"
#include "Interoperability/WaveFront/ResourceImporter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/Wizards/Actor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Model::Base::BodyModel;
using Model::Base::BodyModelBuilder;
using Model::Base::Project;
using Model::Wizards::Actor;

constexpr int ActorCount = 200;
// An odd number of rounds makes the median a round that was really measured: nth_element takes
// index 9 / 2 = 4, with four values on either side.
constexpr int Rounds = 9;

void Distinguish(Actor& actor, int i)
{
    *actor.Height.GetValuePointer() = 1.5f + 0.0025f * float(i);
    *actor.ArmsPose.GetValuePointer() = Actor::ArmPoses(i % 9);
    *actor.LegsPose.GetValuePointer() = Actor::LegPoses(i % 6);
    *actor.ShoeType.GetValuePointer() = Actor::ShoeStyles(i % 2);
}

// The actors hold a raw pointer to the project, so the member order matters: project is
// initialised before the constructor body uses it, and the actors are destroyed before it.
struct Crowd
{
    Crowd()
    {
        for (int i = 0; i < ActorCount; ++i)
        {
            actors.push_back(std::make_unique<Actor>(project.get()));
            Distinguish(*actors.back(), i);
        }
    }
    std::uint64_t Build()
    {
        std::uint64_t triangles = 0;
        for (const auto& actor : actors)
        {
            actor->Build();
            // A part without a model counts as no triangles. The sum is compared in main with what
            // AppendArrays returns.
            for (const auto* part : actor->GetParts())
                triangles += part->GetModel() ? part->GetModel()->TriangleCount() : 0;
        }
        return triangles;
    }
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<std::unique_ptr<Actor>> actors;
};

// Every part's triangles of every actor, as arrays.
std::vector<std::vector<BodyModel::TexturedPolygon>> Triangles()
{
    // This crowd lives only for the call, so the triangles are copied out by value.
    Crowd crowd;
    crowd.Build();
    std::vector<std::vector<BodyModel::TexturedPolygon>> parts;
    for (const auto& actor : crowd.actors)
        for (const auto* part : actor->GetParts())
        {
            // A part without a model still gets its empty list, so AppendArrays runs one builder
            // for every part.
            parts.emplace_back();
            const BodyModel* model = part->GetModel();
            const std::uint32_t corners = model ? model->GetPositions().Count() : 0;
            // Three corners in a row make a triangle. Comparing c + 3 with the count leaves out an
            // incomplete tail, and unlike corners - 3 it cannot wrap round when the count is zero.
            for (std::uint32_t c = 0; c + 3 <= corners; c += 3)
            {
                BodyModel::TexturedPolygon t;
                for (std::uint32_t k = 0; k < 3; ++k)
                {
                    t.Positions[k] = model->GetPositions()[c + k];
                    t.Normals[k] = model->GetNormals()[c + k];
                    t.TextureCoordinates[k] = model->GetTextureCoordinates()[c + k];
                    // Corner k's flag becomes bit k: flags on corners 0 and 2 add 1 and 4, giving
                    // 5.
                    if (model->GetEdgeFlags()[c + k])
                        t.EdgeBits |= std::uint8_t(1u << k);
                }
                parts.back().push_back(t);
            }
        }
    return parts;
}

std::uint64_t AppendArrays(const std::vector<std::vector<BodyModel::TexturedPolygon>>& parts)
{
    std::uint64_t triangles = 0;
    for (const auto& part : parts)
    {
        BodyModelBuilder builder(nullptr);
        for (const BodyModel::TexturedPolygon& t : part)
            builder.AddTriangle(t);
        BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false);
        // The count comes from the finished model, not from the size of the list, so it can be
        // held against the actors' own finished models.
        triangles += builder.Build()->TriangleCount();
    }
    return triangles;
}

} // namespace

int main(int argc, char** argv)
{
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    Interoperability::WaveFront::ResourceImporter importer;
    const std::unique_ptr<Model::Base::Resources> resources(Model::Base::Resources::Create(importer));
    if (!resources)
    {
        std::printf("the built-in resources do not load\n");
        return 1;
    }
    // Install gets a plain pointer while the unique_ptr keeps ownership, so the resources must
    // outlive every actor built with them.
    Model::Base::Resources::Install(resources.get());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Made once, before anything is timed. The benchmark below captures it by reference, so it has
    // to live until the runs are over.
    const auto arrays = Triangles();
    benchmark::RegisterBenchmark("BM_BuildActors", [](benchmark::State& state) {
        for (auto _ : state)
        {
            state.PauseTiming();
            auto crowd = std::make_unique<Crowd>();
            state.ResumeTiming();
            benchmark::DoNotOptimize(crowd->Build());
            state.PauseTiming();
            // The crowd is destroyed while the clock is stopped, so that tearing down 200 actors
            // is not counted as building them.
            crowd.reset();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * ActorCount);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AppendTheSameTriangles", [&arrays](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(AppendArrays(arrays));
        state.SetItemsProcessed(state.iterations() * ActorCount);
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::unique_ptr<Crowd> crowd;
    std::uint64_t built = 0, appended = 0;
    // Replacing the crowd, which also destroys the previous round's, falls in the untimed step.
    // The two counts keep the values of the last round.
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { crowd = std::make_unique<Crowd>(); }, [&] { built = crowd->Build(); },
        [&] { appended = AppendArrays(arrays); });
    Model::Base::Resources::Install(nullptr);
    // Equal counts show that both sides produced the same amount of geometry, without which the
    // ratio would mean nothing; the zero test catches the case where both are empty.
    if (built != appended || built == 0)
    {
        std::printf("the actors built %llu triangles, the arrays %llu\n", static_cast<unsigned long long>(built),
                    static_cast<unsigned long long>(appended));
        return 1;
    }
    // The medians are in seconds: 0.030 and 0.012 would print as 30.00 ms, 12.00 ms and ratio
    // 2.50. The ratio is only printed and does not affect the exit code.
    std::printf("%d actors of distinct heights and poses built (%llu triangles), median of %d alternating rounds: "
                "%.2f ms; the same triangles appended from arrays, refined and finished: %.2f ms; ratio %.2f (target "
                "within 3x)\n",
                ActorCount, static_cast<unsigned long long>(built), Rounds, medians.first * 1e3, medians.second * 1e3,
                medians.first / medians.second);
    return 0;
}
