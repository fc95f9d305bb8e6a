// Light clustering of a beam list on the renderer (a null device: no uploads reach a GPU): UpdateLightClusters of
// 128 active beams that all cover the screen, re-clustered every frame as moving lights are (one light moves), on
// the worker pool of 8. Beside it, in the same run, the same 409,600 volume-frustum tests in the plainest form: one
// thread, a loop over the 3,200 clusters and the 128 lights, each cluster's frustum made once, no candidate lists,
// no packing. The ratio comes from alternating rounds (target: under 1.5 ms and at most half the plain loop).
// A second scene, a row of 128 narrow beams across the view, shows what the tiles' candidate lists save when
// each light reaches few tiles.

#include "UI/Gx/LightClusters.h"
#include "Core/Concurrency/WorkerThread.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"

#include "../tests/UI/Gx/LightTesting.h"
#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace UI::Gx;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr std::uint32_t LightCount = 128;

// Every beam from above the camera straight down over the whole view, each from a slightly different place.
std::vector<BeamLight> CoveringBeams()
{
    std::vector<BeamLight> beams;
    for (std::uint32_t i = 0; i < LightCount; ++i)
        beams.push_back(
            TestSupport::MakeBeam(Vector3f(-6.4f + 0.1f * float(i), 40, 9), Vector3f(0, -1, -0.2f), 3.0f, 2000.0f));
    return beams;
}

// Narrow beams along a row across the view, each reaching a few tiles.
std::vector<BeamLight> RowOfNarrowBeams()
{
    std::vector<BeamLight> beams;
    for (std::uint32_t i = 0; i < LightCount; ++i)
        beams.push_back(
            TestSupport::MakeBeam(Vector3f(-32.0f + 0.5f * float(i), 8, -20), Vector3f(0, -1, 0), 0.08f, 12.0f));
    return beams;
}

// A renderer on a null device with one beam list of the scene's lights.
struct Scene
{
    explicit Scene(const std::vector<BeamLight>& beams)
        : device(Platform::Gpu::Device::CreateNull()),
          renderer(D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device))), beams(beams)
    {
        LightListDescription description;
        description.kind = LightListBeams;
        description.capacity = LightCount;
        description.apertureEntriesPerLight = 1;
        list = renderer->CreateLightList(description);
        for (std::uint32_t i = 0; i < LightCount; ++i)
            renderer->SetBeamLight(list, i, beams[i]);
        renderer->UpdateLightClusters(list, camera.view.m, camera.projection.m);
        for (std::uint32_t i = 0; i < LightCount; ++i)
            BuildBeamLightVolume(beams[i], volumes[i]);
    }
    ~Scene() { renderer->ReleaseLightList(list); }

    // One frame of a moving light: it changes, the list re-clusters and repacks.
    void Update()
    {
        moved = !moved;
        BeamLight light = beams[0];
        light.position.x += moved ? 0.001f : 0.0f;
        renderer->SetBeamLight(list, 0, light);
        renderer->UpdateLightClusters(list, camera.view.m, camera.projection.m);
    }

    // The plain form: every cluster's frustum against every light.
    std::uint32_t PlainLoop() const
    {
        const Matrix4f viewProjection = camera.projection * camera.view;
        std::uint32_t pairs = 0;
        for (std::uint32_t cluster = 0; cluster < ClusterCount; ++cluster)
        {
            const std::uint32_t tile = cluster % ClusterTiles;
            const Matrix4f projection =
                cluster >= SliceClusterCount
                    ? viewProjection
                    : GetSliceProjection(camera.projection, cluster / ClusterTiles) * camera.view;
            ClusterFrustum frustum;
            if (!MakeClusterFrustum(GetTileMatrix(tile % ClusterColumns, tile / ClusterColumns) * projection, frustum))
                continue;
            for (const LightVolume& volume : volumes)
                pairs += LightVolumeIntersectsFrustum(volume, frustum) ? 1 : 0;
        }
        return pairs;
    }

    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<D3D11Renderer> renderer;
    TestSupport::TestCamera camera;
    std::vector<BeamLight> beams;
    LightVolume volumes[LightCount];
    LightList* list = nullptr;
    bool moved = false;
};

void Clustering(benchmark::State& state, std::vector<BeamLight> (*scene)())
{
    Scene lights(scene());
    for (auto _ : state)
        lights.Update();
    state.counters["pairs"] = lights.renderer->GetClusteredLightCount(lights.list);
}

void PlainLoop(benchmark::State& state, std::vector<BeamLight> (*scene)())
{
    const Scene lights(scene());
    for (auto _ : state)
        benchmark::DoNotOptimize(lights.PlainLoop());
}

void PrintRatio(const char* what, const std::vector<BeamLight>& beams)
{
    constexpr int Rounds = 201;
    Scene scene(beams);
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { scene.Update(); }, [&] { benchmark::DoNotOptimize(scene.PlainLoop()); });
    double load[1] = {0.0};
    getloadavg(load, 1);
    std::printf("%s, median of %d alternating rounds (%u workers, load %.1f): UpdateLightClusters %.3f ms, plain "
                "loop %.3f ms, ratio %.3f; %u tile-light pairs\n",
                what, Rounds, Core::Concurrency::GetWorkerPoolState().workers, load[0], medians.first * 1000,
                medians.second * 1000, medians.first / medians.second,
                scene.renderer->GetClusteredLightCount(scene.list));
}

} // namespace

BENCHMARK_CAPTURE(Clustering, Covering, CoveringBeams)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLoop, Covering, CoveringBeams)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Clustering, NarrowRow, RowOfNarrowBeams)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainLoop, NarrowRow, RowOfNarrowBeams)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Core::Concurrency::StartWorkers(8);
    {
        Scene check(CoveringBeams());
        // Every tile holds every light, and both forms find the same pairs.
        if (check.renderer->GetClusteredLightCount(check.list) != LightCount * ClusterTiles ||
            check.PlainLoop() != check.list->usedIndices)
        {
            std::fprintf(stderr, "the covering beams do not cover every tile, or the forms disagree; not "
                                 "benchmarking\n");
            Core::Concurrency::StopWorkers();
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio("128 beams over the whole screen (409,600 tests)", CoveringBeams());
    PrintRatio("A row of 128 narrow beams", RowOfNarrowBeams());
    Core::Concurrency::StopWorkers();
    return 0;
}
