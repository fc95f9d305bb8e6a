// Importing a 1,000,000-triangle OBJ model (a grid written by showdeck-objgen) into a mesh through the OBJ reader
// and the mesh conveyor, beside merely reading the same file's lines with std::getline. The ratio of the two,
// printed at the end, is what parsing and building the mesh cost on top of reading the text.
//
// The generator is found beside this program's build folder (tools/objgen/showdeck-objgen) or at the path in
// SHOWDECK_OBJGEN.

#include "Core/Types/Composite/Mesh.h"
#include "Interoperability/WaveFront/MeshImporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

constexpr long Triangles = 1000000;

std::string ModelPath()
{
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("showdeck-objimport-" + std::to_string(::getpid()) + ".obj"))
                .string();
        std::string tool;
        if (const char* given = std::getenv("SHOWDECK_OBJGEN"))
            tool = given;
        else
            tool = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "objgen" /
                    "showdeck-objgen")
                       .string();
        const std::string command = "'" + tool + "' grid " + std::to_string(Triangles) + " > '" + file + "'";
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "could not write the model with %s\n", tool.c_str());
            std::exit(1);
        }
        return file;
    }();
    return path;
}

void ImportThroughReaderAndConveyor(benchmark::State& state)
{
    const Core::Types::String path = Core::Types::String::FromUtf8(ModelPath());
    for (auto _ : state)
    {
        Core::Types::Ref<Core::Types::Composite::Mesh> mesh(new Core::Types::Composite::Mesh());
        Interoperability::WaveFront::MeshImportConveyor conveyor(*mesh);
        Interoperability::WaveFront::MeshImporter importer;
        if (!importer.ImportModelFile(Interoperability::WaveFront::Importer::Source::File, path, conveyor) ||
            mesh->Polygons.Count() != Triangles)
        {
            state.SkipWithError("the model did not import");
            return;
        }
        benchmark::DoNotOptimize(mesh->Polygons.Data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(ModelPath())));
}

void ReadLinesWithGetline(benchmark::State& state)
{
    const std::string path = ModelPath();
    for (auto _ : state)
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::size_t lines = 0, characters = 0;
        while (std::getline(in, line))
        {
            ++lines;
            characters += line.size();
        }
        benchmark::DoNotOptimize(characters);
        if (lines == 0)
        {
            state.SkipWithError("no lines");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The console output, then the ratio of the two runs' mean times.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const
    {
        const auto import = times.find("ImportThroughReaderAndConveyor");
        const auto lines = times.find("ReadLinesWithGetline");
        if (import != times.end() && lines != times.end() && lines->second > 0)
            std::printf("import / getline = %.2f\n", import->second / lines->second);
    }

private:
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(ImportThroughReaderAndConveyor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadLinesWithGetline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove(ModelPath(), ignored);
    return 0;
}
