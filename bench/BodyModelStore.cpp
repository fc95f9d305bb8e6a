// The two questions of shared meshes that views and readers ask most, each beside its reference in the same run:
// - the box of a body of 300,000 corners under a matrix it was asked for before (a cache hit, target under 1 us)
//   beside one full computation of that box (every corner through the matrix);
// - Obtain of a key in a store of 20,000 entries (the store's lock, its index, a new handle and its release)
//   beside std::unordered_map::find of the same keys in the same order (target within 3x), and the store's count
//   taken and given back without a handle, which shows what the handle itself costs.
// The lines after the table give the hit's time and both ratios.

#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Project/Project.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{

using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::Body;
using Model::Base::BodyModel;
using Model::Base::BodyModelStore;
using Model::Base::StoredBodyModel;

constexpr std::uint32_t GridColumns = 250;
constexpr std::uint32_t GridRows = 200;
constexpr std::uint32_t Corners = GridColumns * GridRows * 6;
constexpr std::int32_t StoreEntries = 20000;

struct BodyFixture
{
    BodyFixture()
    {
        Model::Base::BodyModelBuilder builder(nullptr);
        builder.AddGrid(Vector3f(-5, 0, -4), Vector3f(10, 0, 0), Vector3f(0, 0.5f, 8), GridColumns, GridRows);
        Ref<BodyModel> model = builder.Build();
        body = std::make_unique<Body>(project.get());
        body->BodyModel.Set(StoredBodyModel::Insert(1, model, nullptr), false);
    }
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    std::unique_ptr<Body> body;
    const Matrix4f placement = Matrix4f::Translation(3, 1, 2) * Matrix4f::RotationY(0.7f);
};

void BM_BodyExtentCached(benchmark::State& state)
{
    BodyFixture f;
    if (f.body->BodyModel.Get()->GetModel()->GetPositions().Count() != Corners)
        state.SkipWithError("the model does not have the corners it should");
    f.body->GetExtent(f.placement);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.body->GetExtent(f.placement));
}

void BM_BodyExtentComputed(benchmark::State& state)
{
    BodyFixture f;
    for (auto _ : state)
    {
        f.body->ClearExtentCache();
        benchmark::DoNotOptimize(f.body->GetExtent(f.placement));
    }
    state.SetItemsProcessed(state.iterations() * Corners);
}

// The keys in a fixed shuffled order, so that neither side walks its table in storage order.
std::vector<std::int32_t> Keys()
{
    std::vector<std::int32_t> keys;
    for (std::int32_t i = 0; i < StoreEntries; ++i)
        keys.push_back(static_cast<std::int32_t>(0x9E3779B9u * static_cast<std::uint32_t>(i + 1)));
    std::mt19937 random(7);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

Ref<BodyModel> SmallModel()
{
    Model::Base::BodyModelBuilder builder(nullptr);
    builder.AddBox(Vector3f(1, 1, 1));
    return builder.Build();
}

void BM_StoreObtain(benchmark::State& state)
{
    const std::vector<std::int32_t> keys = Keys();
    const Ref<BodyModel> model = SmallModel();
    BodyModelStore store;
    // One handle per key held throughout, as objects hold theirs.
    std::vector<Ref<StoredBodyModel>> held;
    held.reserve(keys.size());
    for (std::int32_t key : keys)
        held.push_back(StoredBodyModel::Insert(key, model, &store));
    std::size_t next = 0;
    for (auto _ : state)
    {
        Ref<StoredBodyModel> handle = StoredBodyModel::Obtain(keys[next], model, &store);
        benchmark::DoNotOptimize(handle.Get());
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    if (store.GetEntryCount() != keys.size())
        state.SkipWithError("entries were lost");
}

// What the handle adds: the same keyed count taken and given back without a handle (two holds of the lock, two
// index lookups, no allocation).
void BM_StoreAcquireRelease(benchmark::State& state)
{
    const std::vector<std::int32_t> keys = Keys();
    const Ref<BodyModel> model = SmallModel();
    BodyModelStore store;
    for (std::int32_t key : keys)
        store.Add(key, model);
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(store.Acquire(keys[next]).Get());
        store.Release(keys[next]);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    if (store.GetEntryCount() != keys.size())
        state.SkipWithError("entries were lost");
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    const std::vector<std::int32_t> keys = Keys();
    const Ref<BodyModel> model = SmallModel();
    std::unordered_map<std::int32_t, Ref<BodyModel>> map;
    for (std::int32_t key : keys)
        map.emplace(key, model);
    std::size_t next = 0;
    for (auto _ : state)
    {
        auto found = map.find(keys[next]);
        benchmark::DoNotOptimize(found);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

} // namespace

BENCHMARK(BM_BodyExtentCached);
BENCHMARK(BM_BodyExtentComputed);
BENCHMARK(BM_StoreObtain);
BENCHMARK(BM_StoreAcquireRelease);
BENCHMARK(BM_UnorderedMapFind);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double cached = reporter.TimeOf("BM_BodyExtentCached");
    const double computed = reporter.TimeOf("BM_BodyExtentComputed");
    const double obtain = reporter.TimeOf("BM_StoreObtain");
    const double find = reporter.TimeOf("BM_UnorderedMapFind");
    const double counted = reporter.TimeOf("BM_StoreAcquireRelease");
    if (cached > 0 && computed > 0)
        std::printf("extent of %u corners: cached %.1f ns (target under 1000 ns), computed %.1f us, computed / cached: "
                    "%.0f\n",
                    Corners, cached, computed / 1000.0, computed / cached);
    if (obtain > 0 && find > 0)
        std::printf("Obtain in %d entries: %.1f ns, unordered_map::find: %.1f ns, ratio %.2f (target within 3x); "
                    "the count taken and given back without a handle: %.1f ns\n",
                    StoreEntries, obtain, find, obtain / find, counted);
    benchmark::Shutdown();
    return 0;
}
