// A zlib project stream with 2,000 moving heads (three parts, a light source with optics, two wheels of filters,
// a patched controller each), read by the project reader to finished fixtures (beams built, rest poses, accessory
// bodies), beside zlib's uncompress of the same body in the same run. Prints the ratio; the target is a read
// under one second.

#include "Core/Types/String.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"
#include "testfiles/ProjectFileWriter.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Both benchmarks take their input from one rig that TheRig builds on first use: a project record
// is serialised to a plain body, compressed in memory for zlib, and written as a project file for
// the reader. The main function runs them through a reporter that records times by name, then
// picks out the two times, prints their ratio and deletes the file. TheRig has to be called ahead
// of a timing loop, as both benchmarks do, or the building would be timed.
constexpr std::size_t Heads = 2000;
constexpr std::size_t Universes = 40;

struct Rig
{
    TestFiles::Bytes body;
    std::size_t inflatedSize = 0;
    std::string path;
};

const Rig& TheRig()
{
    static const Rig rig = [] {
        TestFiles::ProjectFileRecord record;
        record.version = 2020000021;
        for (std::size_t u = 0; u < Universes; ++u)
        {
            TestFiles::UniverseRecord universe;
            // Five digits from 10000 + u complete the 36 characters of an identifier; u = 39 ends
            // in 10039. The heads' endings start at 100000, so the two sets do not meet.
            universe.identifier = "5D0E0000-0000-4000-8000-0000000" + std::to_string(10000 + u);
            universe.name = "U" + std::to_string(u);
            record.universes.push_back(universe);
        }
        for (std::size_t i = 0; i < Heads; ++i)
        {
            TestFiles::LightingFixtureRecord head =
                TestFiles::DemoMovingHead(record.universes[i % Universes].identifier, static_cast<float>(i) * 0.5f);
            char identifier[40];
            std::snprintf(identifier, sizeof identifier, "5D0E0000-0000-4000-8000-%012zX", 0x100000 + i);
            head.base.object.identifier = identifier;
            // Heads go round the 40 universes in turn, so i / Universes is a head's place within
            // its universe. Heads 0 to 39 get channel 0, heads 40 to 79 channel 5, and head 1999
            // gets 49 * 5 = 245.
            head.base.controllers.front().channel = static_cast<std::uint16_t>((i / Universes) * 5);
            record.lightingFixtures.push_back(head);
        }
        Rig made;
        const TestFiles::Bytes plain = TestFiles::ProjectStreamBody(record);
        made.inflatedSize = plain.size();
        made.body = TestFiles::ZlibCompress(plain);
        made.path = (std::filesystem::temp_directory_path() / "showdeck-bench-rig.k4p").string();
        TestFiles::WriteFile(made.path, TestFiles::ProjectFile(record));
        return made;
    }();
    return rig;
}

void ZlibUncompress(benchmark::State& state)
{
    const Rig& rig = TheRig();
    std::vector<std::uint8_t> out(rig.inflatedSize);
    for (auto _ : state)
    {
        // uncompress takes the room available in size and overwrites it with the bytes written, so
        // it is set afresh for each pass.
        uLongf size = static_cast<uLongf>(out.size());
        const int result = uncompress(out.data(), &size, rig.body.data(), static_cast<uLong>(rig.body.size()));
        benchmark::DoNotOptimize(out.data());
        if (result != Z_OK || size != rig.inflatedSize)
            state.SkipWithError("zlib did not inflate the whole body");
    }
    state.counters["body MB"] = static_cast<double>(rig.inflatedSize) / 1e6;
}

void ReadRig(benchmark::State& state)
{
    const Rig& rig = TheRig();
    const Core::Types::String path = Core::Types::String::FromUtf8(rig.path);
    for (auto _ : state)
    {
        Model::Base::ProjectDeserializationContext context;
        std::int32_t error = 0;
        std::unique_ptr<Model::Base::Project> read = Model::Base::Project::ReadFile(context, path, &error);
        // The order matters: the null test guards the count, and the count guarantees that index
        // Heads - 1 exists before the last head's beam is checked.
        if (!read || read->Objects.GetCount() != Heads ||
            Model::Base::LightingFixture::AsLightingFixture(read->Objects[Heads - 1])->GetBeamCount() != 1)
        {
            state.SkipWithError("the rig did not read");
            break;
        }
        benchmark::DoNotOptimize(read.get());
        // Freeing 2,000 fixtures is kept out of the measured read.
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
    state.counters["fixtures"] = static_cast<double>(Heads);
}

BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReadRig)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double read = 0, zlib = 0;
    for (const auto& [name, time] : reporter.times)
    {
        // Names are matched by prefix because the library appends settings such as the minimum
        // time to them. A benchmark left out by a filter keeps its time at 0, and no ratio is
        // printed.
        if (name.rfind("ReadRig", 0) == 0)
            read = time;
        if (name.rfind("ZlibUncompress", 0) == 0)
            zlib = time;
    }
    if (read > 0 && zlib > 0)
        std::printf("\n%zu moving heads, %.1f MB body: read %.1f ms (target under 1000), zlib %.2f ms, ratio %.1f\n",
                    Heads, static_cast<double>(TheRig().inflatedSize) / 1e6, read, zlib, read / zlib);
    benchmark::Shutdown();
    std::filesystem::remove(TheRig().path);
    return 0;
}
