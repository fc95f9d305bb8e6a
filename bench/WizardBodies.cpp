// Attaching 10,000 boxes of 100 distinct sizes to a project, which builds 100 meshes and finds the other 9,900
// in the project's store, beside building the 100 meshes alone with the builder in the same run (the ratio says
// what attaching, hashing, looking up and sharing add; target within 1.5x). Each round starts from a new project
// with detached boxes.

#include "AlternatingRounds.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Project/Project.h"
#include "Model/Wizards/Box.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Model::Base::BodyModelBuilder;
using Model::Base::Project;
using Model::Wizards::Box;

// Measures what sharing meshes through a project's store adds to building them. A Venue prepares a
// project with detached boxes, Attach is the timed step, and Shares confirms afterwards that the
// store holds one mesh per size. BuildMeshes makes the same hundred meshes without a project as
// the yardstick. A venue can be attached only once, so each timed round needs a new one.
constexpr int BoxCount = 10000;
constexpr int SizeCount = 100;
constexpr int Rounds = 15;

// Sizes run from 0.5 to 10.4 and repeat every hundred boxes: box 237 gets 0.5 + 0.1 * 37 = 4.2,
// the same float as box 37, which lets their meshes match.
float SizeOf(int i)
{
    return 0.5f + 0.1f * static_cast<float>(i % SizeCount);
}

// A project and its boxes, made but not attached.
struct Venue
{
    Venue()
    {
        boxes.reserve(BoxCount);
        for (int i = 0; i < BoxCount; ++i)
        {
            auto* box = new Box(project.get());
            *box->Width.GetValuePointer() = SizeOf(i);
            boxes.push_back(box);
        }
    }
    ~Venue()
    {
        // Boxes that were never attached belong to nobody.
        if (!attached)
            for (Box* box : boxes)
                delete box;
    }
    void Attach()
    {
        // The scope closes when Attach returns, so any work done on closing it counts towards the
        // measured time.
        Model::Base::Document::ChangeScope scope(project.get());
        for (Box* box : boxes)
            project->Objects.AddWithoutUndo(box);
        attached = true;
    }
    bool Shares() const
    {
        // Exactly one entry per size means no duplicates were stored; the last box also has to
        // have received a model.
        return project->GetBodyModelStore().GetEntryCount() == SizeCount &&
               boxes.back()->Part.Get()->GetModel() != nullptr;
    }

    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<Box*> boxes;
    bool attached = false;
};

std::uint32_t BuildMeshes()
{
    std::uint32_t sum = 0;
    for (int i = 0; i < SizeCount; ++i)
    {
        BodyModelBuilder builder(nullptr);
        builder.AddBox({SizeOf(i), 2.0f, 2.0f});
        // Edge refinement is part of the yardstick, so the ratio does not charge it to attaching.
        BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, false);
        sum += builder.Build()->GetPositions().Count();
    }
    return sum;
}

void BM_AttachBoxes(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Making, checking and destroying the venue happen with the clock stopped.
        state.PauseTiming();
        auto venue = std::make_unique<Venue>();
        state.ResumeTiming();
        venue->Attach();
        state.PauseTiming();
        if (!venue->Shares())
            state.SkipWithError("the boxes do not share their meshes");
        venue.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BoxCount);
}

void BM_BuildMeshesAlone(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildMeshes());
    state.SetItemsProcessed(state.iterations() * SizeCount);
}

} // namespace

// A fixed count, because the library would otherwise choose it from the timed part alone and
// repeat the untimed set-up just as often.
BENCHMARK(BM_AttachBoxes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BuildMeshesAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::unique_ptr<Venue> venue;
    std::uint32_t sink = 0;
    bool shared = true;
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds,
        [&] {
            // Checks the previous round's venue before replacing it; in the first round there is
            // none. The last venue is checked after the rounds.
            if (venue)
                shared = shared && venue->Shares();
            venue = std::make_unique<Venue>();
        },
        [&] { venue->Attach(); }, [&] { sink += BuildMeshes(); });
    if (!shared || !venue->Shares())
    {
        std::printf("the boxes do not share their meshes\n");
        return 1;
    }
    // The sink takes part in the output, so the yardstick's meshes count as used.
    std::printf("%d boxes of %d sizes attached (%d meshes built, %d found in the store), median of %d alternating "
                "rounds: %.2f ms; the %d meshes built alone: %.2f ms; ratio %.2f (target within 1.5x)%s\n",
                BoxCount, SizeCount, SizeCount, BoxCount - SizeCount, Rounds, medians.first * 1e3, SizeCount,
                medians.second * 1e3, medians.first / medians.second, sink == 1 ? " " : "");
    return 0;
}
