// Building and hashing a 100,000-triangle body model, beside a plain copy of the vertex and index arrays it is
// built from. The input is a welded terrain mesh (meshoptimizer's vertex remap over its corners): the builder
// takes every triangle through its transformation into the model, and Build hashes it, merges its blocks and
// computes its bounds and edge indices. The ratio of the two is the cost of making a model over moving its data.

#include "Model/Base/Geometry/BodyModelBuilder.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

constexpr std::uint32_t Columns = 250;
constexpr std::uint32_t Rows = 200;
constexpr std::uint32_t Triangles = 2 * Columns * Rows;

struct Vertex
{
    Vector3f Position;
    Vector3f Normal;
    Vector2f Coordinate;
};

struct Mesh
{
    std::vector<Vertex> Vertices;
    std::vector<std::uint32_t> Indices;
};

// A rolling height field, two triangles per cell, welded into shared vertices.
const Mesh& Terrain()
{
    static const Mesh mesh = [] {
        const auto at = [](std::uint32_t i, std::uint32_t j) {
            const float x = float(j) * 0.1f;
            const float z = float(i) * 0.1f;
            Vertex v;
            v.Position = Vector3f(x, 0.3f * std::sin(x) * std::cos(z), z);
            v.Normal =
                Vector3f(-0.3f * std::cos(x) * std::cos(z), 1.0f, 0.3f * std::sin(x) * std::sin(z)).GetNormalized();
            v.Coordinate = Vector2f(x, z);
            return v;
        };
        std::vector<Vertex> corners;
        corners.reserve(3 * Triangles);
        for (std::uint32_t i = 0; i < Rows; ++i)
        {
            for (std::uint32_t j = 0; j < Columns; ++j)
            {
                for (const auto& [a, b] :
                     {std::pair{i, j}, {i + 1, j + 1}, {i, j + 1}, {i, j}, {i + 1, j}, {i + 1, j + 1}})
                    corners.push_back(at(a, b));
            }
        }
        Mesh welded;
        std::vector<unsigned int> remap(corners.size());
        const std::size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(),
                                                               corners.size(), sizeof(Vertex));
        welded.Vertices.resize(unique);
        meshopt_remapVertexBuffer(welded.Vertices.data(), corners.data(), corners.size(), sizeof(Vertex), remap.data());
        welded.Indices.assign(remap.begin(), remap.end());
        return welded;
    }();
    return mesh;
}

void PlainCopyOfTheArrays(benchmark::State& state)
{
    const Mesh& mesh = Terrain();
    for (auto _ : state)
    {
        std::vector<Vertex> vertices(mesh.Vertices);
        std::vector<std::uint32_t> indices(mesh.Indices);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(mesh.Indices.size() / 3);
}

void BuildAndHashModel(benchmark::State& state)
{
    const Mesh& mesh = Terrain();
    std::uint32_t hash = 0;
    for (auto _ : state)
    {
        Model::Base::BodyModelBuilder builder(nullptr);
        for (std::size_t t = 0; t < mesh.Indices.size(); t += 3)
        {
            Model::Base::BodyModel::TexturedPolygon polygon;
            for (int k = 0; k < 3; ++k)
            {
                const Vertex& v = mesh.Vertices[mesh.Indices[t + std::size_t(k)]];
                polygon.Positions[k] = v.Position;
                polygon.Normals[k] = v.Normal;
                polygon.TextureCoordinates[k] = v.Coordinate;
            }
            polygon.EdgeBits = 3;
            builder.AddTriangle(polygon);
        }
        Core::Types::Ref<Model::Base::BodyModel> model = builder.Build();
        if (!model || model->TriangleCount() != Triangles)
        {
            state.SkipWithError("the model does not hold every triangle");
            break;
        }
        hash ^= model->GetContentHash();
        benchmark::DoNotOptimize(hash);
    }
    state.counters["triangles"] = double(Triangles);
}

} // namespace

BENCHMARK(PlainCopyOfTheArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BuildAndHashModel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
