// Reading a project of about 20 MB in the zlib stream form (many universes, snapshots with many frames of DMX
// levels and camera records) through Project::Load, beside zlib's uncompress of the same body into one buffer.
// The ratio is what building the project costs over decompression alone.

#include "Communication/Base/Manager.h"
#include "Core/Types/String.h"
#include "Model/Base/Project.h"
#include "testfiles/LargeProject.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

const TestFiles::LargeProjectShape Shape;
const std::size_t UniverseCount = Shape.universes;
const std::size_t SnapshotCount = Shape.snapshots;

struct TestProject
{
    TestFiles::Bytes file;
    // The zlib body after the stream header, and its size inflated.
    TestFiles::Bytes body;
    std::size_t inflatedSize = 0;
    std::string path;
};

const TestProject& Project()
{
    static const TestProject project = [] {
        const TestFiles::ProjectFileRecord record = TestFiles::LargeProject(Shape);
        TestProject result;
        const TestFiles::Bytes plain = TestFiles::ProjectStreamBody(record);
        result.inflatedSize = plain.size();
        result.body = TestFiles::ZlibCompress(plain);
        result.file = TestFiles::ProjectFile(record);
        result.path = (std::filesystem::temp_directory_path() / "showdeck-bench-project.k4p").string();
        TestFiles::WriteFile(result.path, result.file);
        return result;
    }();
    return project;
}

void ZlibUncompress(benchmark::State& state)
{
    const TestProject& project = Project();
    std::vector<std::uint8_t> out(project.inflatedSize);
    for (auto _ : state)
    {
        uLongf size = static_cast<uLongf>(out.size());
        const int result = uncompress(out.data(), &size, project.body.data(), static_cast<uLong>(project.body.size()));
        benchmark::DoNotOptimize(out.data());
        if (result != Z_OK || size != project.inflatedSize)
            state.SkipWithError("zlib did not inflate the whole body");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project.inflatedSize));
    state.counters["file MB"] = static_cast<double>(project.file.size()) / 1e6;
    state.counters["body MB"] = static_cast<double>(project.inflatedSize) / 1e6;
}

void ProjectLoad(benchmark::State& state)
{
    const TestProject& project = Project();
    const Core::Types::String path = Core::Types::String::FromUtf8(project.path);
    // The second case reads as the program does: with a communication manager whose universes the project's
    // universes follow.
    std::unique_ptr<Communication::Base::Manager> manager;
    if (state.range(0) != 0)
        manager.reset(Communication::Base::Manager::Create(nullptr, 0));
    for (auto _ : state)
    {
        Model::Base::ProjectDeserializationContext context;
        context.SetCommunicationManager(manager.get());
        std::int32_t error = 0;
        std::unique_ptr<Model::Base::Project> read = Model::Base::Project::Load(context, path, nullptr, &error);
        if (!read || read->Universes.GetCount() != UniverseCount || read->Snapshots.GetCount() != SnapshotCount)
        {
            state.SkipWithError("the project did not read");
            break;
        }
        benchmark::DoNotOptimize(read.get());
        // Taking the project apart is not reading it.
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project.inflatedSize));
}

BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ProjectLoad)->Arg(0)->Arg(1)->ArgName("manager")->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
