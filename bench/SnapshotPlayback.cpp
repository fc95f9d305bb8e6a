// One tick of snapshot playback that applies a frame holding the levels of 2,000 fixtures (16 channels each, on 63
// universes) and one 1920 x 1080 JPEG shown on a material, beside the same work done plainly: the same 2,000
// SetOverrideLevels calls and one Image::Decode of the JPEG in a loop. The ratio comes from alternating rounds of
// one run. Target: within 1.5x, under 15 ms.

#include "AlternatingRounds.h"
#include "BenchFixture.h"

#include "Core/Imaging/Image.h"
#include "Core/Imaging/ImageCodecs.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Snapshot.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Manager.h"
#include "UI/Support/SnapshotPlayback.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;

// FixturesPerUniverse is 512 / 16 = 32 and UniverseCount rounds up: (2000 + 31) / 32 = 63. The
// first 62 universes are full and the last takes the remaining 16 fixtures.
constexpr int FixtureCount = 2000;
constexpr int ChannelsPerFixture = 16;
constexpr int FixturesPerUniverse = 512 / ChannelsPerFixture;
constexpr int UniverseCount = (FixtureCount + FixturesPerUniverse - 1) / FixturesPerUniverse;

// Builds a new mode of 16 one-byte parameters with one command each; the command's last argument
// cycles through 1, 2, 3. The caller must take ownership of the returned pointer, as the rig does
// with AddOwned.
FixtureControllerMode* SixteenChannels(const Core::Types::Uuid& identifier)
{
    auto* mode = new FixtureControllerMode;
    mode->LibraryIdentifier = identifier;
    for (int i = 0; i < ChannelsPerFixture; ++i)
    {
        auto* parameter = new FixtureControllerParameter;
        parameter->Width = FixtureControllerParameter::Width8;
        parameter->OSBPI = -1;
        parameter->Commands.Add(BenchCommand(200, 0, 255, 0, 1, static_cast<std::uint16_t>(i % 3 + 1)));
        mode->Parameters.AddOwned(parameter);
    }
    // Both calls come after the loop, so they see the complete parameter list.
    mode->BuildCellModes();
    mode->UpdateCoarseAxisFlag();
    return mode;
}

// Holds both sides of the comparison over the same data: a project with a one-frame snapshot for
// the playback, and raw pointers to that frame's records for the plain loop. The playback's clock
// captures this, so a rig must stay at one address.
struct Rig
{
    Rig() : project(Project::Create(nullptr, &manager))
    {
        // Each controller gets its own mode object, but all carry this one identifier, and each
        // levels record names it too.
        const Core::Types::Uuid modeId = Core::Types::Uuid::Create();
        for (int u = 0; u < UniverseCount; ++u)
        {
            auto* universe = new Universe(project.get());
            universe->SetIdentifier(Core::Types::Uuid::Create());
            project->Universes.AddWithoutUndo(universe);
            universes.push_back(universe);
        }
        auto* frame = new Snapshot::Frame;
        for (int f = 0; f < FixtureCount; ++f)
        {
            auto* fixture = new BenchFixture(project.get(), Model::RealTime::MechanicalParameters(1, 1, 2, 1, 3));
            fixture->SetIdentifier(Core::Types::Uuid::Create());
            auto* controller = new FixtureController(fixture, project.get());
            controller->Modes.AddOwned(SixteenChannels(modeId));
            *controller->ActiveMode.GetValuePointer() = 0;
            // Fixtures are packed without gaps: fixture 33 goes to universe 1 at channel 16. The
            // highest start is 31 * 16 = 496, so a block ends exactly at 512.
            const auto start = static_cast<std::uint16_t>((f % FixturesPerUniverse) * ChannelsPerFixture);
            Universe* universe = universes[static_cast<std::size_t>(f / FixturesPerUniverse)];
            *controller->Patch.channel.GetValuePointer() = start;
            controller->Patch.universe.Set(universe, false);
            fixture->Controllers.AddWithoutUndo(controller);
            project->Objects.AddWithoutUndo(fixture);
            // The cast below keeps the low byte, so levels wrap: fixture 250, channel 1 gives 263,
            // stored as 7.
            auto* record = new Snapshot::DmxLevelsRecord(fixture->GetIdentifier(), modeId);
            for (int c = 0; c < ChannelsPerFixture; ++c)
                record->Levels.Add(static_cast<std::uint8_t>(f + c * 13));
            frame->AddDmxLevelsRecord(record);
            // The entry borrows the record that was just added to the frame, so the plain loop
            // sends the very bytes the playback applies.
            plain.push_back({universe, start, record});
        }
        // A 1920 x 1080 picture with detail everywhere, as a camera still would have.
        Core::Types::Ref<Core::Imaging::Image> picture(Core::Imaging::Image::Create(1920, 1080, false));
        std::uint32_t* pixels = picture->GetPixels();
        // The multiplication wraps at 32 bits and scatters up to 0x3F into each of the lower three
        // bytes. A left-to-right ramp is ORed into bits 16 to 23: 0 at column 0, 127 at column
        // 960, 254 at the last.
        for (std::uint32_t i = 0; i < 1920u * 1080u; ++i)
            pixels[i] = 0xFF000000u | ((i * 2654435761u) >> 8 & 0x3F3F3Fu) | ((i % 1920) * 255 / 1920) << 16;
        auto* media = new Snapshot::MediaStreamRecord(Core::Types::String(u"Server/Stream"), picture, nullptr);
        // Points into the media record, so the plain side decodes the same bytes the frame
        // carries.
        jpeg = &media->VideoFrameData;
        frame->AddMediaStreamRecord(media);
        auto* material = new Material(project.get());
        material->SetIdentifier(Core::Types::Uuid::Create());
        MediaStreamBinding binding;
        // The same path as the media record's, which ties the material to that stream; Shows()
        // checks that a picture arrived.
        binding.path = Core::Types::String(u"Server/Stream");
        material->VideoStream.Set(binding, false);
        project->Materials.AddWithoutUndo(material);
        this->material = material;

        snapshot = Snapshot::Create(project.get());
        snapshot->AddFrame(frame);
        project->Snapshots.AddWithoutUndo(snapshot);
        playback = UI::Support::SnapshotPlayback::Create(project.get(), nullptr, [this] { return now; }, false);
    }

    // Applies the frame as the first tick of a pass does.
    void Tick()
    {
        // The playback reads time only through the lambda over this counter, so time moves by one
        // per tick, whatever the real clock does.
        ++now;
        playback->PlaybackTick();
    }
    // Arms a new pass (the reset of the old one is not timed).
    void Arm() { playback->Play(snapshot); }

    // The floor: overrides straight from the records, then one decode. Each record holds
    // ChannelsPerFixture levels, the count passed here.
    void Plain()
    {
        for (const Entry& entry : plain)
            entry.universe->SetOverrideLevels(entry.start, ChannelsPerFixture, entry.record->Levels.Data());
        Core::Types::Ref<Core::Imaging::Image> decoded(Core::Imaging::Image::Decode(jpeg->Data(), jpeg->Count()));
        // Keeps the otherwise unused decode from being optimised away.
        benchmark::DoNotOptimize(decoded.Get());
    }

    bool Shows() const { return bool(material->GetVideoStreamBroker().GetVideoFrame()); }

    struct Entry
    {
        Universe* universe;
        std::uint16_t start;
        const Snapshot::DmxLevelsRecord* record;
    };
    // Declared before the project, whose initialiser takes its address; it is therefore built
    // first and destroyed last.
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project;
    std::vector<Universe*> universes;
    std::vector<Entry> plain;
    const Snapshot::Bytes* jpeg = nullptr;
    Material* material = nullptr;
    Snapshot* snapshot = nullptr;
    Core::Types::Ref<UI::Support::SnapshotPlayback> playback;
    std::uint32_t now = 0;
};

// Built on first use and shared by both benchmarks and the ratio, so the setup happens once,
// outside the timed loops.
Rig& TheRig()
{
    static Rig rig;
    return rig;
}

void TickApplyingAFrame(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each iteration needs a fresh pass, otherwise Tick() would not be the first tick that
        // applies the frame.
        rig.Arm();
        state.ResumeTiming();
        rig.Tick();
    }
    if (!rig.Shows())
        state.SkipWithError("the frame's picture was not shown");
}
BENCHMARK(TickApplyingAFrame)->Unit(benchmark::kMillisecond);

void PlainOverridesAndDecode(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state)
        rig.Plain();
}
BENCHMARK(PlainOverridesAndDecode)->Unit(benchmark::kMillisecond);

void PrintRatio()
{
    Rig& rig = TheRig();
    constexpr int Rounds = 30;
    // Arm() runs as the untimed preparation; first is the tick's median and second the plain
    // work's, in seconds, hence the factor 1e3.
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { rig.Arm(); }, [&] { rig.Tick(); }, [&] { rig.Plain(); });
    std::printf("a frame of %d fixtures on %d universes and one 1920 x 1080 JPEG, median of %d alternating rounds: "
                "playback tick %.2f ms, plain overrides and decode %.2f ms, ratio %.2f; %s\n",
                FixtureCount, UniverseCount, Rounds, medians.first * 1e3, medians.second * 1e3,
                medians.first / medians.second, rig.Shows() ? "picture shown" : "PICTURE NOT SHOWN");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Printed after the table on the same rig, even when a filter leaves out the benchmarks.
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
