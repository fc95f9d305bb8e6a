// Trusses, each measured beside a reference in the same run, in alternating rounds (medians), as a ratio:
// - building the meshes of 1,000 distinct box trusses (type 400) of 0.5 to 10 m, beside a plain loop that writes
//   the same number of triangles of 10-sided tubes (positions and normals) into a vector;
// - reading 10,000 trusses of 20 distinct parameter sets from one stream into a project (read, attach, which
//   builds or finds the mesh), beside reading the same bytes as 32-bit words plus building the 20 meshes.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Truss.h"

#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Vector3f;

// With 1,000 lengths from 0.5 to 10 m, neighbours lie 9.5 / 999, or about 0.0095 m, apart.
constexpr int BuildCount = 1000;
// Each of the 20 parameter sets is written 10,000 / 20 = 500 times, so a pass repeats far more
// trusses than it has shapes.
constexpr int ReadCount = 10000;
constexpr int DistinctCount = 20;
// The writing context and the reading context both take this number, so the trusses are read back
// under the version they were written with.
constexpr std::uint32_t Version = 2020000021;

// Everything but the type and the length keeps its default, so the length alone tells one mesh
// from another.
TrussGeometry::Parameters BoxOfLength(float length)
{
    TrussGeometry::Parameters p;
    p.type = 400;
    p.sectionLength = length;
    return p;
}

float LengthOf(int index, int count)
{
    // Both ends are included: for a count of 20 the step is 9.5 / 19 = 0.5, giving 0.5, 1.0 and so
    // on up to 10. The count must be above 1, because a count of 1 would divide zero by zero.
    return 0.5f + 9.5f * float(index) / float(count - 1);
}

// The constructor builds every box once just to learn the triangle total, which Reference then
// uses as its quota. The total must therefore be complete before Reference runs, and a change to
// the lengths in Build has to be made in the constructor too.
struct Building
{
    Building()
    {
        for (int i = 0; i < BuildCount; ++i)
        {
            const Core::Types::Ref<BodyModel> model = TrussGeometry::Build(BoxOfLength(LengthOf(i, BuildCount)), nullptr);
            triangles += model->TriangleCount();
        }
        // Three vertices a triangle. With the room reserved here, the push_back calls in Reference
        // never reallocate, so the loop is timed without growth of the vectors.
        positions.reserve(std::size_t(triangles) * 3);
        normals.reserve(std::size_t(triangles) * 3);
    }

    void Build()
    {
        // The temporary reference lives until the end of the statement, so giving up each model is
        // part of the measured time.
        for (int i = 0; i < BuildCount; ++i)
            benchmark::DoNotOptimize(TrussGeometry::Build(BoxOfLength(LengthOf(i, BuildCount)), nullptr).Get());
    }

    // Tubes of 10 sides along x, two triangles a side, until the count is written.
    void Reference()
    {
        // Clearing keeps the capacity, so the reservation made by the constructor serves every
        // pass.
        positions.clear();
        normals.clear();
        constexpr int sides = 10;
        std::uint32_t written = 0;
        for (std::uint32_t tube = 0; written < triangles; ++tube)
        {
            // The start wraps after 97 tubes: tube 96 begins at 9.6, tube 97 at 0 again, which
            // keeps the coordinates small however many tubes the quota needs.
            const float x0 = float(tube % 97) * 0.1f;
            const float x1 = x0 + 0.5f;
            for (int side = 0; side < sides && written < triangles; ++side)
            {
                // Each side spans a tenth of a turn, about 0.628 radians; for the last one side +
                // 1 is 10, a full turn, which closes the tube.
                const float a0 = 2 * std::numbers::pi_v<float> * float(side) / sides;
                const float a1 = 2 * std::numbers::pi_v<float> * float(side + 1) / sides;
                // The normals are unit vectors across the x axis, so scaling them by 0.025 gives
                // the points of a tube of that radius without another sine or cosine.
                const Vector3f n0(0, std::cos(a0), std::sin(a0)), n1(0, std::cos(a1), std::sin(a1));
                const Vector3f p00(x0, 0.025f * n0.y, 0.025f * n0.z), p01(x0, 0.025f * n1.y, 0.025f * n1.z);
                const Vector3f p10(x1, 0.025f * n0.y, 0.025f * n0.z), p11(x1, 0.025f * n1.y, 0.025f * n1.z);
                // The two triangles of a side share the diagonal from p00 to p11 and go round it
                // in the same direction, p00, p10, p11 and then p11, p01, p00.
                for (const Vector3f& p : {p00, p10, p11})
                    positions.push_back(p);
                for (const Vector3f& n : {n0, n0, n1})
                    normals.push_back(n);
                ++written;
                // An odd quota ends in the middle of a side: with 21 triangles the first tube
                // takes 20 and the second writes one, then stops here. The conditions of both
                // loops look at the same count.
                if (written == triangles)
                    break;
                for (const Vector3f& p : {p11, p01, p00})
                    positions.push_back(p);
                for (const Vector3f& n : {n1, n1, n0})
                    normals.push_back(n);
                ++written;
            }
        }
        // The compiler must assume that the vectors' memory is looked at, so it cannot drop the
        // writes above.
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::ClobberMemory();
    }

    std::uint32_t triangles = 0;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
};

// The constructor writes the stream once, and Read and Reference both go over those same bytes
// from the start. Fresh has to come before each Read, since Read adds its 10,000 trusses to
// whatever the project already holds.
struct Reading
{
    Reading()
    {
        // This local project hides the member of the same name and serves only for writing. It is
        // declared before the trusses created with it, so it is destroyed after them.
        auto project = Project::Create(nullptr);
        Core::IO::MemoryStreamWriter writer(&bytes);
        Core::IO::StreamingContext context(Version);
        std::vector<std::unique_ptr<Truss>> kinds;
        for (int k = 0; k < DistinctCount; ++k)
        {
            std::unique_ptr<Truss> truss(Truss::Create(project.get()));
            truss->Type.Set(Truss::TypeRectangularSection, false);
            // The same lengths are used for the 20 builds in Reference, so both sides shape the
            // same boxes.
            truss->SectionLength.Set(LengthOf(k, DistinctCount), false);
            truss->Make.Set(Core::Types::String(u"Generic"), false);
            truss->Name.Set(Core::Types::String(u"Box truss"), false);
            kinds.push_back(std::move(truss));
        }
        for (int i = 0; i < ReadCount; ++i)
        {
            // The sets take turns in the stream: set 0 is written as truss 0, 20, 40 and so on. A
            // failed write ends the program, because Read expects exactly ReadCount trusses.
            if (!kinds[std::size_t(i % DistinctCount)]->WriteStream(context, writer))
                std::abort();
        }
        Fresh();
    }

    void Fresh()
    {
        project = Project::Create(nullptr);
        // Returns free heap memory to the system, so that a pass gains less from what the previous
        // project left behind.
        malloc_trim(0);
    }

    void Read()
    {
        Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
        ProjectDeserializationContext context;
        context.SetFileVersion(Version);
        for (int i = 0; i < ReadCount; ++i)
        {
            Selectable* read = Selectable::ReadStream(context, reader, project.get());
            if (!read)
            {
                std::fprintf(stderr, "truss %d could not be read\n", i);
                std::abort();
            }
            // Attaching is where the mesh is built or found, so it belongs to the timed work.
            project->Objects.AddWithoutUndo(read);
        }
        benchmark::DoNotOptimize(project.get());
    }

    void Reference()
    {
        Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
        std::uint32_t sum = 0;
        // Only whole words are read: with 10 bytes it would take those at 0 and 4 and leave the
        // last two. The sum may wrap; it exists to keep the reads from being optimized away.
        for (std::uint32_t i = 0; i + 4 <= bytes.Count(); i += 4)
            sum += reader.ReadUInt32();
        benchmark::DoNotOptimize(sum);
        for (int k = 0; k < DistinctCount; ++k)
            benchmark::DoNotOptimize(TrussGeometry::Build(BoxOfLength(LengthOf(k, DistinctCount)), nullptr).Get());
    }

    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    std::unique_ptr<Project> project;
};

Building& SharedBuilding()
{
    static Building building;
    return building;
}

Reading& SharedReading()
{
    static Reading reading;
    return reading;
}

void BM_BuildDistinctBoxTrusses(benchmark::State& state)
{
    // The first call constructs the shared data, and it happens before the timed loop starts.
    Building& bench = SharedBuilding();
    for (auto _ : state)
        bench.Build();
    state.SetItemsProcessed(state.iterations() * BuildCount);
}

void BM_WriteTubeTriangles(benchmark::State& state)
{
    Building& bench = SharedBuilding();
    for (auto _ : state)
        bench.Reference();
    // Items are triangles here but trusses in BM_BuildDistinctBoxTrusses, so the two rates in the
    // table cannot be compared directly; the times can.
    state.SetItemsProcessed(state.iterations() * bench.triangles);
}

void BM_ReadSharedTrusses(benchmark::State& state)
{
    Reading& bench = SharedReading();
    for (auto _ : state)
    {
        // Destroying the last project with its 10,000 trusses and creating a new one stays out of
        // the measured time.
        state.PauseTiming();
        bench.Fresh();
        state.ResumeTiming();
        bench.Read();
    }
    state.SetItemsProcessed(state.iterations() * ReadCount);
}

void BM_ReadWordsAndBuildDistinct(benchmark::State& state)
{
    Reading& bench = SharedReading();
    for (auto _ : state)
        bench.Reference();
    state.SetBytesProcessed(state.iterations() * bench.bytes.Count());
}

BENCHMARK(BM_BuildDistinctBoxTrusses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTubeTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSharedTrusses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWordsAndBuildDistinct)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    constexpr int Rounds = 15;
    Building& building = SharedBuilding();
    // The medians are in seconds, hence the factor 1000 for the milliseconds printed.
    const RoundMedians built =
        MedianOfAlternatingRounds(Rounds, [&] { building.Build(); }, [&] { building.Reference(); });
    std::printf("%d distinct box trusses of 0.5 to 10 m (%u triangles), median of %d alternating rounds: %.3f ms, "
                "plain tube-triangle loop %.3f ms, ratio %.2f (target within 3)\n",
                BuildCount, static_cast<unsigned>(building.triangles), Rounds, built.first * 1000,
                built.second * 1000, built.first / built.second);
    Reading& reading = SharedReading();
    const RoundMedians read = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { reading.Fresh(); }, [&] { reading.Read(); }, [&] { reading.Reference(); });
    std::printf("%d trusses of %d parameter sets read, attached and shaped (%u bytes), median of %d alternating "
                "rounds: %.3f ms, word reads plus %d builds %.3f ms, ratio %.2f (target within 2)\n",
                ReadCount, DistinctCount, static_cast<unsigned>(reading.bytes.Count()), Rounds, read.first * 1000,
                DistinctCount, read.second * 1000, read.first / read.second);
    // The shared object is static and would otherwise keep its project until after main has
    // returned; this destroys the project while main is still running.
    reading.project.reset();
    return 0;
}
