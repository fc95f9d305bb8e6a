// Reading 2,000 fixture parts from one stream, each with a controller of three modes of 24 parameters (the DMX
// layouts of a moving light: 16-bit pan and tilt, dimmer, shutter, colour, optics, wheels, flags and generic
// channels, two or three commands a channel): every part is read into a new fixture of a project, as the
// project reader does for each fixture record. Beside it, the same bytes are read from the same kind of stream
// into a scratch buffer. After the table both are timed in alternating rounds and the median is printed against
// the 50 ms target, with the ratio of the two. The fixtures of a round are freed before the next, untimed, and the
// allocator is made to merge the freed blocks then too, so that a round does not pay for the one before (a project
// read does not free a project while it reads).

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Project/Project.h"

#include "AlternatingRounds.h"
#include "BenchFixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Model::RealTime::MechanicalCommand;

constexpr int FixtureCount = 2000;
constexpr int ModeCount = 3;
constexpr int ParametersPerMode = 24;
constexpr std::uint32_t Version = 2020000021;

FixtureControllerCommand Command(std::uint32_t kind, std::uint16_t low, std::uint16_t high, float from, float to,
                                 std::uint16_t element = 1, MechanicalCommand::Mode mode = MechanicalCommand::None)
{
    return BenchCommand(kind, low, high, from, to, element, mode);
}

// One mode of 24 channels; the modes differ in their names and identifiers only.
FixtureControllerMode* Mode(int index)
{
    auto* mode = new FixtureControllerMode;
    mode->LibraryIdentifier = Core::Types::Uuid::Create();
    mode->Name = Core::Types::String(u"Extended {0}").Format(index);
    const std::uint32_t kinds[ParametersPerMode] = {10, 10, 11, 11, 1,  2,  100, 101, 102, 103, 20, 21,
                                                    22, 23, 30, 31, 40, 41, 42,  43,  50,  51,  200, 201};
    for (int i = 0; i < ParametersPerMode; ++i)
    {
        auto* parameter = new FixtureControllerParameter;
        parameter->Name = Core::Types::String(u"Channel {0}").Format(i + 1);
        const bool coarse = (i == 0 || i == 2);
        parameter->Width = coarse ? FixtureControllerParameter::Width16 : FixtureControllerParameter::Width8;
        parameter->OSBPI = coarse ? static_cast<std::int16_t>(i + 1) : -1;
        parameter->Commands.Add(Command(kinds[i], 0, 127, 0.0f, 0.5f, 1, static_cast<MechanicalCommand::Mode>(2)));
        parameter->Commands.Add(Command(kinds[i], 128, 255, 0.5f, 1.0f));
        if (i % 3 == 0)
            parameter->Commands.Add(Command(190, 250, 255, 0.0f, 0.0f, 0));
        mode->Parameters.AddOwned(parameter);
    }
    mode->BuildCellModes();
    mode->UpdateCoarseAxisFlag();
    return mode;
}

struct Bench
{
    Bench() : project(Project::Create(nullptr))
    {
        BenchFixture fixture(project.get());
        *fixture.Make.GetValuePointer() = Core::Types::String(u"Maker");
        *fixture.Name.GetValuePointer() = Core::Types::String(u"Spot 700");
        auto* controller = new FixtureController(&fixture, project.get());
        for (int m = 0; m < ModeCount; ++m)
            controller->Modes.AddOwned(Mode(m));
        *controller->ActiveMode.GetValuePointer() = 1;
        fixture.Controllers.AddWithoutUndo(controller);
        Core::IO::MemoryStreamWriter writer(&bytes);
        Core::IO::StreamingContext context(Version);
        for (int f = 0; f < FixtureCount; ++f)
            fixture.WriteStreamFields(writer, context, true);
        scratch.resize(bytes.Count());
    }

    // What a round read goes before the next, and the allocator merges what it freed.
    void Forget()
    {
        read.clear();
        malloc_trim(0);
    }
    // The fixtures read, kept until the next round so that freeing them is not timed.
    void ReadFixtures()
    {
        Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
        Core::IO::StreamingContext context(Version);
        for (int f = 0; f < FixtureCount; ++f)
        {
            auto fixture = std::make_unique<BenchFixture>(project.get());
            if (!fixture->ReadStreamFields(context, reader))
            {
                std::fprintf(stderr, "fixture %d could not be read\n", f);
                std::abort();
            }
            read.push_back(std::move(fixture));
        }
        benchmark::DoNotOptimize(read.back().get());
    }
    void ReadBytes()
    {
        Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
        reader.ReadExactly(scratch.data(), bytes.Count());
        benchmark::DoNotOptimize(scratch.data());
        benchmark::ClobberMemory();
    }

    std::unique_ptr<Project> project;
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    std::vector<std::uint8_t> scratch;
    std::vector<std::unique_ptr<BenchFixture>> read;
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void BM_ReadFixtureParts(benchmark::State& state)
{
    Bench& bench = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.Forget();
        state.ResumeTiming();
        bench.ReadFixtures();
    }
    state.SetItemsProcessed(state.iterations() * FixtureCount);
    state.SetBytesProcessed(state.iterations() * bench.bytes.Count());
}

void BM_ReadIntoScratch(benchmark::State& state)
{
    Bench& bench = Shared();
    for (auto _ : state)
        bench.ReadBytes();
    state.SetBytesProcessed(state.iterations() * bench.bytes.Count());
}

BENCHMARK(BM_ReadFixtureParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoScratch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Bench& bench = Shared();
    constexpr int Rounds = 30;
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { bench.Forget(); }, [&] { bench.ReadFixtures(); }, [&] { bench.ReadBytes(); });
    std::printf("%d fixture parts of %d modes x %d parameters (%u bytes), median of %d alternating rounds: "
                "%.3f ms (target under 50 ms), scratch copy %.3f ms, ratio %.0f\n",
                FixtureCount, ModeCount, ParametersPerMode, static_cast<unsigned>(bench.bytes.Count()), Rounds,
                medians.first * 1000, medians.second * 1000, medians.first / medians.second);
    bench.read.clear();
    return 0;
}
