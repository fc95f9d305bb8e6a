// Reading a stream project of 5,000 statics, each with a body model of its own of 1,000 triangles written in full,
// one in ten with four polygon blocks that the reader splits into a group of four one-block statics (each block's
// mesh stored, each static given a material converted from its block), beside reading the same 5,000 body models
// alone with the body-model stream reader, in the same run. Both read a file through the file stream reader (the
// models alone: their stream forms one after another), so the ratio says what the project, the statics, the store
// and the conversions add to reading the meshes themselves (target within 1.3x). The project is written in the
// uncompressed stream form, so that inflating is not part of the comparison. Each round frees what the side before
// it made, untimed, so that both sides find the same free memory.

#include <algorithm>
#include <chrono>
#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "testfiles/ProjectFileWriter.h"
#include "testfiles/StaticRecords.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Core::Types::Ref;
using Model::Base::BodyModel;
using Model::Base::Project;

constexpr std::uint32_t StaticCount = 5000;
constexpr std::uint32_t Triangles = 1000;
constexpr std::uint32_t SplitEvery = 10;
constexpr std::uint32_t Blocks = 4;
constexpr std::uint32_t Version = 2019000002;
constexpr int Rounds = 5;

// A strip of triangles that no other static has: shifted by its index.
TestFiles::BodyModelContent Mesh(std::uint32_t index)
{
    TestFiles::BodyModelContent content;
    content.triangles.reserve(Triangles);
    const float shift = static_cast<float>(index) * 0.001f;
    for (std::uint32_t t = 0; t < Triangles; ++t)
    {
        const float x = static_cast<float>(t) * 0.01f + shift;
        TestFiles::TriangleRecord triangle;
        triangle.Positions = {{{x, 0, 0}, {x + 0.01f, 0, 0}, {x, 0.5f, 0.1f}}};
        triangle.Normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
        triangle.Coordinates = {{{x, 0}, {x + 0.01f, 0}, {x, 1}}};
        triangle.EdgeBits = 0b101;
        content.triangles.push_back(triangle);
    }
    if (index % SplitEvery == 0)
    {
        for (std::uint32_t b = 0; b < Blocks; ++b)
            content.blocks.push_back({static_cast<std::uint8_t>(40 * b), 100, 200, 255, 0.2f, 0.0f, Triangles / Blocks});
    }
    return content;
}

struct Venue
{
    Venue()
    {
        TestFiles::ProjectFileRecord record;
        record.version = Version;
        record.objectRecords.reserve(StaticCount);
        models.reserve(StaticCount);
        for (std::uint32_t i = 0; i < StaticCount; ++i)
        {
            TestFiles::StaticRecord drawing;
            drawing.object.transformation = TestFiles::TranslationMatrix(static_cast<float>(i % 100), 0,
                                                                         static_cast<float>(i / 100));
            drawing.drawingUnit = 0.001f;
            drawing.drawingName = "Hall";
            drawing.drawingBlock = "Block " + std::to_string(i);
            drawing.body.model = Mesh(i);
            models.push_back(TestFiles::BodyModelStream(TestFiles::BodyModelStreamOf(*drawing.body.model)));
            record.objectRecords.push_back(TestFiles::StaticStream(drawing, Version));
        }
        char folder[] = "/tmp/showdeck-statics-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        directory = folder;
        path = directory + "/statics.k4p";
        modelsPath = directory + "/models.bin";
        TestFiles::Bytes all;
        for (const TestFiles::Bytes& model : models)
            all.insert(all.end(), model.begin(), model.end());
        if (!TestFiles::WriteFile(path, TestFiles::ProjectFile(record)) || !TestFiles::WriteFile(modelsPath, all))
            std::abort();
    }
    ~Venue()
    {
        unlink(path.c_str());
        unlink(modelsPath.c_str());
        rmdir(directory.c_str());
    }

    std::unique_ptr<Project> ReadProject() const
    {
        Model::Base::ProjectDeserializationContext context;
        std::int32_t error = 0;
        std::unique_ptr<Project> project = Project::ReadFile(context, Core::Types::String::FromUtf8(path), &error);
        if (!project)
            std::fprintf(stderr, "the project did not read: error %d\n", static_cast<int>(error));
        return project;
    }

    std::vector<Ref<BodyModel>> ReadModels() const
    {
        std::vector<Ref<BodyModel>> read;
        read.reserve(models.size());
        Core::Types::Ref<Core::IO::File> file(new Core::IO::File(Core::Types::String::FromUtf8(modelsPath)));
        if (!file->OpenForReading())
            return read;
        Core::IO::FileStreamReader reader(file.Get());
        Core::IO::StreamingContext context(Version);
        for (std::size_t i = 0; i < models.size(); ++i)
            read.push_back(BodyModel::ReadStream(context, reader, nullptr));
        return read;
    }

    // The project holds a group of four for each split static and the others as they are.
    static bool Whole(const Project* project)
    {
        const std::uint32_t splits = (StaticCount + SplitEvery - 1) / SplitEvery;
        return project && project->Objects.GetCount() == StaticCount &&
               project->GetBodyModelStore().GetEntryCount() == StaticCount - splits + splits * Blocks;
    }

    std::vector<TestFiles::Bytes> models;
    std::string directory;
    std::string path;
    std::string modelsPath;
};

const Venue& TheVenue()
{
    static const Venue venue;
    return venue;
}

void BM_ReadProjectOfStatics(benchmark::State& state)
{
    const Venue& venue = TheVenue();
    for (auto _ : state)
    {
        std::unique_ptr<Project> project = venue.ReadProject();
        state.PauseTiming();
        if (!Venue::Whole(project.get()))
            state.SkipWithError("the project does not hold what was written");
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * StaticCount);
}

void BM_ReadBodyModelsAlone(benchmark::State& state)
{
    const Venue& venue = TheVenue();
    for (auto _ : state)
    {
        std::vector<Ref<BodyModel>> models = venue.ReadModels();
        state.PauseTiming();
        models.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * StaticCount);
}

} // namespace

BENCHMARK(BM_ReadProjectOfStatics)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadBodyModelsAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Venue& venue = TheVenue();
    bool whole = true;
    std::vector<double> projects, alone;
    for (int round = 0; round < Rounds; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Project> project = venue.ReadProject();
        const auto read = std::chrono::steady_clock::now();
        whole = whole && Venue::Whole(project.get());
        project.reset();
        const auto middle = std::chrono::steady_clock::now();
        std::vector<Ref<BodyModel>> models = venue.ReadModels();
        const auto end = std::chrono::steady_clock::now();
        whole = whole && models.size() == StaticCount && models.back();
        projects.push_back(std::chrono::duration<double>(read - start).count());
        alone.push_back(std::chrono::duration<double>(end - middle).count());
    }
    if (!whole)
    {
        std::printf("the project or the models did not read whole\n");
        return 1;
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    struct
    {
        double first, second;
    } medians{median(projects), median(alone)};
    std::printf("a stream project of %u statics of %u triangles (one in %u split into %u) read, median of %d "
                "alternating rounds: %.1f ms; the %u body models read alone: %.1f ms; ratio %.2f (target within "
                "1.3x)\n",
                StaticCount, Triangles, SplitEvery, Blocks, Rounds, medians.first * 1e3, StaticCount,
                medians.second * 1e3, medians.first / medians.second);
    return 0;
}
