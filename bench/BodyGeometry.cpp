// Building the GPU geometry of a 200,000-triangle body model, beside the same meshoptimizer calls alone on the
// same corners. BuildGeometry welds, reorders for the vertex cache (two passes), against overdraw and for fetch
// order, builds the shadow indices and hands the planar vertex buffer, the index buffers and the edge buffers to
// the renderer (the null device: no GPU, the buffers' bytes are taken as a device would). The reference runs only
// the library steps on an interleaved copy. Their ratio is what our copies, the planar layout and the edges cost.

#include "AlternatingRounds.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/D3D11Renderer.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

constexpr std::uint32_t Columns = 500;
constexpr std::uint32_t Rows = 200;
constexpr std::uint32_t Triangles = 2 * Columns * Rows;

// A rolling height field as a plain triangle list (each cell's two triangles repeat the shared corners, as a body
// model stores them), with one edge pair along every cell's bottom side.
struct Model
{
    Model()
    {
        auto corner = [&](std::uint32_t x, std::uint32_t y) {
            const float fx = float(x) * 0.02f, fy = float(y) * 0.02f;
            positions.push_back({fx, fy, 0.1f * std::sin(fx * 7.0f) * std::cos(fy * 5.0f)});
            normals.push_back(Vector3f{-0.1f * std::cos(fx * 7.0f), 0.1f * std::sin(fy * 5.0f), 1.0f}.GetNormalized());
            coordinates.push_back({float(x) / Columns, float(y) / Rows});
        };
        for (std::uint32_t y = 0; y < Rows; ++y)
            for (std::uint32_t x = 0; x < Columns; ++x)
            {
                const auto first = std::uint32_t(positions.size());
                corner(x, y);
                corner(x + 1, y);
                corner(x + 1, y + 1);
                corner(x, y);
                corner(x + 1, y + 1);
                corner(x, y + 1);
                edges.push_back(first);
                edges.push_back(first + 1);
            }
    }
    UI::Gx::BodyRenderer::Mesh View() const
    {
        UI::Gx::BodyRenderer::Mesh mesh;
        mesh.positions = positions.data();
        mesh.normals = normals.data();
        mesh.textureCoordinates = coordinates.data();
        mesh.cornerCount = std::uint32_t(positions.size());
        mesh.edgeIndices = edges.data();
        mesh.edgeIndexCount = std::uint32_t(edges.size());
        return mesh;
    }

    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> coordinates;
    std::vector<std::uint32_t> edges;
};

const Model& TheModel()
{
    static const Model model;
    return model;
}

struct Build
{
    Build()
        : device(Platform::Gpu::Device::CreateNull()),
          renderer(UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device)))
    {
        bodies.Setup(renderer.get());
    }
    bool Ready() const { return renderer != nullptr; }

    void Ours()
    {
        UI::Gx::BodyRenderer::Geometry geometry;
        bodies.BuildGeometry(geometry, TheModel().View());
        benchmark::DoNotOptimize(geometry.vertexCount);
        for (UI::Gx::VertexBuffer* b : {geometry.vertexBuffer, geometry.edgeBuffer, geometry.wideEdgeBuffer})
            if (b)
                renderer->ReleaseVertexBuffer(b);
        for (UI::Gx::IndexBuffer* b : {geometry.indexBuffer, geometry.shadowIndexBuffer})
            if (b)
                renderer->ReleaseIndexBuffer(b);
    }

    // The library's steps alone, on the same corners.
    void LibraryAlone()
    {
        const Model& model = TheModel();
        struct Vertex
        {
            Vector3f position, normal;
            Vector2f coordinate;
        };
        const std::size_t n0 = model.positions.size();
        std::vector<Vertex> corners(n0);
        for (std::size_t i = 0; i < n0; ++i)
            corners[i] = {model.positions[i], model.normals[i], model.coordinates[i]};
        std::vector<unsigned> indices(n0);
        const std::size_t n = meshopt_generateVertexRemap(indices.data(), nullptr, n0, corners.data(), n0, 32);
        std::vector<Vertex> vertices(n);
        meshopt_remapVertexBuffer(vertices.data(), corners.data(), n0, 32, indices.data());
        meshopt_optimizeVertexCache(indices.data(), indices.data(), n0, n);
        meshopt_optimizeVertexCacheFifo(indices.data(), indices.data(), n0, n, 16);
        meshopt_optimizeOverdraw(indices.data(), indices.data(), n0, &vertices[0].position.x, n, 32, 3.0f);
        meshopt_optimizeVertexFetch(vertices.data(), indices.data(), n0, vertices.data(), n, 32);
        std::vector<unsigned> shadow(n0);
        meshopt_generateShadowIndexBuffer(shadow.data(), indices.data(), n0, vertices.data(), n, 12, 32);
        meshopt_optimizeVertexCache(shadow.data(), shadow.data(), n0, n);
        benchmark::DoNotOptimize(shadow.data());
        benchmark::ClobberMemory();
    }

    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    UI::Gx::BodyRenderer bodies;
};

Build& TheBuild()
{
    static Build build;
    return build;
}

void BuildGeometry(benchmark::State& state)
{
    Build& build = TheBuild();
    if (!build.Ready())
    {
        state.SkipWithError("the renderer could not be set up");
        return;
    }
    for (auto _ : state)
        build.Ours();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Triangles);
}

void MeshOptimizerAlone(benchmark::State& state)
{
    for (auto _ : state)
        TheBuild().LibraryAlone();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Triangles);
}

void PrintRatio()
{
    Build& build = TheBuild();
    if (!build.Ready())
        return;
    constexpr int Rounds = 15;
    const RoundMedians medians = MedianOfAlternatingRounds(Rounds, [&] { build.Ours(); }, [&] { build.LibraryAlone(); });
    std::printf("%u triangles, median of %d alternating rounds: BuildGeometry %.2f ms, the meshoptimizer calls alone "
                "%.2f ms, ratio %.3f\n",
                Triangles, Rounds, medians.first * 1000, medians.second * 1000, medians.first / medians.second);
}

} // namespace

BENCHMARK(MeshOptimizerAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BuildGeometry)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
