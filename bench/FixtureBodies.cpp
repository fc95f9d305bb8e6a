// Building the housings of a rig whose fixtures are alike: 2,000 housings of equal values in one project, which
// is one mesh built and 1,999 found in the project's store by their geometry key, beside 2,000 bare computations
// of that key (target within 3x). Each round starts from a store without the mesh. Also shown: the same 2,000
// housings made whole (node, key, lookup, reference points), and 2,000 accessory rebuilds with unchanged fields
// (one hash and one lookup each) beside their bare keys.

#include "AlternatingRounds.h"
#include "Model/Base/Geometry/LightingFixtureAccessoryBody.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Project/Project.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Vector3f;
using Model::Base::LightingFixtureAccessoryBody;
using Model::Base::LightingFixtureBody;
using Model::Base::Project;

constexpr int BodyCount = 2000;
constexpr int Rounds = 200;

// Returns the same values on every call. The sharing rests on that: a field that varied from
// housing to housing could give a second key and so a second mesh.
LightingFixtureBody::Values HeadValues()
{
    LightingFixtureBody::Values values;
    values.Shape = 101;
    values.Color = Core::Types::Color(40, 40, 44, 255);
    values.Width = 0.32f;
    values.Height = 0.28f;
    values.Length = 0.45f;
    values.ApertureWidth = 0.16f;
    return values;
}

const Vector3f HeadOrigin(0.0f, 0.05f, 0.21f);

// 2,000 housings not built yet, as readers hold them between making and building.
struct Rig
{
    // The members' initializers have run by now, so project is already set when the housings take
    // its pointer.
    Rig()
    {
        for (int i = 0; i < BodyCount; ++i)
            bodies.emplace_back(new LightingFixtureBody(project.get(), false, HeadOrigin, 0, HeadValues()));
    }
    // Lets every mesh go, so that the store is empty again.
    void Release()
    {
        // Empties only the mesh handles. The housings themselves stay, so a later Build times no
        // node creation.
        for (auto& body : bodies)
            body->BodyModel.GetValuePointer()->Reset();
    }
    void Build()
    {
        for (auto& body : bodies)
            body->BuildGeometry();
    }
    // Holds only between a Build and the next Release. The entry count rules out a second mesh,
    // and the use count rules out housings that hold none: 1,999 users of a single entry would
    // still fail.
    bool SharesOneMesh() const
    {
        const auto key = static_cast<std::int32_t>(bodies.front()->GetGeometryKey());
        return project->GetBodyModelStore().GetEntryCount() == 1 &&
               project->GetBodyModelStore().GetUseCount(key) == BodyCount;
    }

    // Has to stay declared before bodies: members are destroyed in reverse order, so the housings
    // go while the project they point to still exists.
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<std::unique_ptr<LightingFixtureBody>> bodies;
};

std::uint32_t Keys()
{
    const LightingFixtureBody::Values values = HeadValues();
    std::uint32_t sum = 0;
    for (int i = 0; i < BodyCount; ++i)
    {
        benchmark::DoNotOptimize(values);
        // The sum makes every key count towards the result; being unsigned, it may wrap without
        // harm.
        sum += LightingFixtureBody::ComputeGeometryKey(HeadOrigin, 0, values);
    }
    return sum;
}

void BM_BuildEqualBodies(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        // Letting 2,000 handles go is not part of building, so the clock stands still meanwhile.
        // In the first iteration there is nothing to let go yet.
        state.PauseTiming();
        rig.Release();
        state.ResumeTiming();
        rig.Build();
    }
    // Checked after the loop, while the housings still hold the mesh of the last Build. On failure
    // the benchmark is reported as an error.
    if (!rig.SharesOneMesh())
        state.SkipWithError("the housings do not share one stored mesh");
    state.SetItemsProcessed(state.iterations() * BodyCount);
}

void BM_BareKeys(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Keys());
    state.SetItemsProcessed(state.iterations() * BodyCount);
}

void BM_CreateEqualBodies(benchmark::State& state)
{
    auto project = Project::Create(nullptr);
    std::vector<std::unique_ptr<LightingFixtureBody>> bodies;
    // Together with clear(), which keeps the capacity, this keeps the vector's growth out of the
    // timed loop.
    bodies.reserve(BodyCount);
    for (auto _ : state)
    {
        for (int i = 0; i < BodyCount; ++i)
            bodies.emplace_back(LightingFixtureBody::Create(project.get(), nullptr, HeadOrigin, 0, HeadValues()));
        state.PauseTiming();
        // Destroys the housings untimed, so that each iteration starts with none and measures
        // creation alone.
        bodies.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BodyCount);
}

void BM_RebuildUnchangedAccessories(benchmark::State& state)
{
    auto project = Project::Create(nullptr);
    std::vector<std::unique_ptr<LightingFixtureAccessoryBody>> accessories;
    for (int i = 0; i < BodyCount; ++i)
    {
        // The reference is used only within this pass, because the next emplace_back may move the
        // vector's elements.
        auto& doors = accessories.emplace_back(new LightingFixtureAccessoryBody(project.get()));
        doors->AccessoryKind = LightingFixtureAccessoryBody::Barndoors;
        doors->AttachmentPoint = Vector3f(0, -0.3f, 0.21f);
        doors->Width = doors->Height = 0.16f;
        doors->LeafDepths = {0.1f, 0.2f, 0.3f, 0.4f};
        // The first build happens here, outside the timing, so the loop below meets only
        // accessories that are already built.
        doors->BuildGeometry();
    }
    for (auto _ : state)
        for (auto& doors : accessories)
            doors->BuildGeometry();
    // The project holds nothing but these accessories, so one entry means that all their builds
    // led to the same key.
    if (project->GetBodyModelStore().GetEntryCount() != 1)
        state.SkipWithError("the accessories do not share one stored mesh");
    state.SetItemsProcessed(state.iterations() * BodyCount);
}

void BM_BareAccessoryKeys(benchmark::State& state)
{
    LightingFixtureAccessoryBody doors(nullptr);
    doors.AccessoryKind = LightingFixtureAccessoryBody::Barndoors;
    // Hashes one accessory 2,000 times an iteration, so that the time stands beside one pass over
    // all the accessories above.
    for (auto _ : state)
        for (int i = 0; i < BodyCount; ++i)
            benchmark::DoNotOptimize(doors.ComputeKey());
    state.SetItemsProcessed(state.iterations() * BodyCount);
}

} // namespace

BENCHMARK(BM_BuildEqualBodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateEqualBodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildUnchangedAccessories)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareAccessoryKeys)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    // A rig of its own, apart from those the benchmarks made and destroyed.
    Rig rig;
    std::uint32_t sink = 0;
    // The first function prepares a round; the medians then follow the order of the other two,
    // first for Build and second for Keys. They are in seconds, hence the factor 1e6 in the
    // output.
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { rig.Release(); }, [&] { rig.Build(); }, [&] { sink += Keys(); });
    // Release runs ahead of a build and not after it, so the last round's mesh is still held here.
    if (!rig.SharesOneMesh())
    {
        std::printf("the housings do not share one stored mesh\n");
        return 1;
    }
    // The closing %s takes a value that depends on sink, so the keys summed in the rounds are used
    // and cannot be dropped as dead work.
    std::printf("%d equal housings built in one project (one build, %d lookups), median of %d alternating rounds: "
                "%.1f us; %d bare geometry keys: %.1f us; ratio %.2f (target within 3x)%s\n",
                BodyCount, BodyCount - 1, Rounds, medians.first * 1e6, BodyCount, medians.second * 1e6,
                medians.first / medians.second, sink == 1 ? " " : "");
    // These times are printed as microseconds without a factor, in line with the unit both
    // benchmarks are registered with. Changing that unit means changing the text too.
    const double rebuild = reporter.TimeOf("BM_RebuildUnchangedAccessories");
    const double bare = reporter.TimeOf("BM_BareAccessoryKeys");
    // Without a time above zero for both, the line is left out, which also keeps the division from
    // a zero divisor.
    if (rebuild > 0 && bare > 0)
        std::printf("%d unchanged accessory rebuilds: %.1f us, their bare keys %.1f us, ratio %.2f\n", BodyCount,
                    rebuild, bare, rebuild / bare);
    return 0;
}
