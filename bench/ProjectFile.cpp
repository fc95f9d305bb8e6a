// Reading a project in the zlib stream form (many universes, snapshots with many frames of DMX levels and camera
// records) through Project::Load, beside zlib's uncompress and libdeflate's decompression of the same body into
// one buffer, at about 24 MB and 384 MB of inflated body. Prints the ratio of the load to each decompression
// (the target: 1.3 or less against libdeflate) and the load's peak of resident memory per inflated byte.

#include "Communication/Base/Manager.h"
#include "Core/Types/String.h"
#include "Model/Base/Project/Project.h"
#include "testfiles/LargeProject.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct TestProject
{
    std::size_t universes = 0;
    std::size_t snapshots = 0;
    std::size_t fileSize = 0;
    // The zlib body after the stream header, and its size inflated.
    TestFiles::Bytes body;
    std::size_t inflatedSize = 0;
    std::string path;
};

// Scale 1 is about 24 MB of body, scale 16 about 384 MB; each is made once, when first asked for.
std::map<int, std::unique_ptr<TestProject>> made;

const TestProject& Project(int scale)
{
    std::unique_ptr<TestProject>& entry = made[scale];
    if (!entry)
    {
        TestFiles::LargeProjectShape shape;
        shape.snapshots *= static_cast<std::size_t>(scale);
        entry = std::make_unique<TestProject>();
        entry->universes = shape.universes;
        entry->snapshots = shape.snapshots;
        const TestFiles::ProjectFileRecord record = TestFiles::LargeProject(shape);
        {
            const TestFiles::Bytes plain = TestFiles::ProjectStreamBody(record);
            entry->inflatedSize = plain.size();
            entry->body = TestFiles::ZlibCompress(plain);
        }
        const TestFiles::Bytes file = TestFiles::ProjectFile(record);
        entry->fileSize = file.size();
        entry->path = (std::filesystem::temp_directory_path() /
                       ("showdeck-bench-project-" + std::to_string(scale) + ".k4p"))
                          .string();
        TestFiles::WriteFile(entry->path, file);
    }
    return *entry;
}

// Resident memory of the process: now, and its peak since the last reset (Linux's VmRSS and VmHWM, in bytes).
std::uint64_t StatusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line))
    {
        if (line.compare(0, length, name) == 0)
            return std::stoull(line.substr(length + 1)) * 1024;
    }
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void SetCounters(benchmark::State& state, const TestProject& project)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project.inflatedSize));
    state.counters["file MB"] = static_cast<double>(project.fileSize) / 1e6;
    state.counters["body MB"] = static_cast<double>(project.inflatedSize) / 1e6;
}

void ZlibUncompress(benchmark::State& state)
{
    const TestProject& project = Project(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(project.inflatedSize);
    for (auto _ : state)
    {
        uLongf size = static_cast<uLongf>(out.size());
        const int result = uncompress(out.data(), &size, project.body.data(), static_cast<uLong>(project.body.size()));
        benchmark::DoNotOptimize(out.data());
        if (result != Z_OK || size != project.inflatedSize)
            state.SkipWithError("zlib did not inflate the whole body");
    }
    SetCounters(state, project);
}

void LibdeflateDecompress(benchmark::State& state)
{
    const TestProject& project = Project(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(project.inflatedSize);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state)
    {
        std::size_t size = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(
            decompressor, project.body.data(), project.body.size(), out.data(), out.size(), &size);
        benchmark::DoNotOptimize(out.data());
        if (result != LIBDEFLATE_SUCCESS || size != project.inflatedSize)
            state.SkipWithError("libdeflate did not inflate the whole body");
    }
    libdeflate_free_decompressor(decompressor);
    SetCounters(state, project);
}

void ProjectLoad(benchmark::State& state)
{
    const TestProject& project = Project(static_cast<int>(state.range(0)));
    const Core::Types::String path = Core::Types::String::FromUtf8(project.path);
    // The second case reads as the program does: with a communication manager whose universes the project's
    // universes follow.
    std::unique_ptr<Communication::Base::Manager> manager;
    if (state.range(1) != 0)
        manager.reset(Communication::Base::Manager::Create(nullptr, 0));
    double peak = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::uint64_t before = StatusField("VmRSS:");
        ResetPeakMemory();
        state.ResumeTiming();
        Model::Base::ProjectDeserializationContext context;
        context.SetCommunicationManager(manager.get());
        std::int32_t error = 0;
        std::unique_ptr<Model::Base::Project> read = Model::Base::Project::Load(context, path, nullptr, &error);
        if (!read || read->Universes.GetCount() != project.universes || read->Snapshots.GetCount() != project.snapshots)
        {
            state.SkipWithError("the project did not read");
            break;
        }
        benchmark::DoNotOptimize(read.get());
        // Taking the project apart is not reading it.
        state.PauseTiming();
        peak = std::max(peak, static_cast<double>(StatusField("VmHWM:") - before));
        read.reset();
        state.ResumeTiming();
    }
    SetCounters(state, project);
    state.counters["peak bytes/byte"] = peak / static_cast<double>(project.inflatedSize);
}

BENCHMARK(ZlibUncompress)->Arg(1)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LibdeflateDecompress)->Arg(1)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ProjectLoad)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({16, 0})
    ->ArgNames({"scale", "manager"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The time of the run whose name begins with the prefix (the names end in the minimum time).
    auto timeOf = [&reporter](const std::string& prefix) {
        for (const auto& [name, time] : reporter.times)
        {
            if (name.compare(0, prefix.size(), prefix) == 0)
                return time;
        }
        return 0.0;
    };
    std::printf("\nProject load beside decompression of the same body (target: 1.30 or less against libdeflate):\n");
    for (int scale : {1, 16})
    {
        const std::string suffix = "/scale:" + std::to_string(scale);
        const double load = timeOf("ProjectLoad" + suffix + "/manager:0");
        const double zlib = timeOf("ZlibUncompress" + suffix + "/");
        const double deflate = timeOf("LibdeflateDecompress" + suffix + "/");
        if (load <= 0 || zlib <= 0 || deflate <= 0 || !made.count(scale))
            continue;
        std::printf("%3d MB body: load %.1f ms, zlib %.1f ms (ratio %.2f), libdeflate %.1f ms (ratio %.2f)\n",
                    static_cast<int>(Project(scale).inflatedSize / 1000000), load, zlib, load / zlib, deflate,
                    load / deflate);
    }
    benchmark::Shutdown();
    for (const auto& [scale, project] : made)
        std::filesystem::remove(project->path);
    return 0;
}
