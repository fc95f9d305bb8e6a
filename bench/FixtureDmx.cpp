// One DMX frame into 2,000 fixtures of a 24-channel mode (16-bit pan and tilt, dimmer, shutter, colour, optics,
// wheels, flags and generic channels), 21 to a universe on 96 project universes: each universe receives a frame
// in which every level changed, as from its communication universe, and announces it; the patched controllers
// take the frame and fire their commands into the fixtures' Mechanicals. Beside it, a flat loop maps the same
// levels through the same command tables into an array of floats. After the table both are timed in alternating
// rounds and the median frame time is printed against the 5 ms target, with the road/flat ratio.
//
// 2,000 footprints of 24 channels fill 93.75 universes of 512 channels, but a footprint never straddles two
// universes: 21 fit into one, so the frame takes 96.

#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Manager.h"

#include "AlternatingRounds.h"
#include "BenchFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Model::RealTime::MechanicalCommand;

constexpr int FixtureCount = 2000;
constexpr int ChannelsPerFixture = 24;
constexpr int FixturesPerUniverse = 512 / ChannelsPerFixture;
constexpr int UniverseCount = (FixtureCount + FixturesPerUniverse - 1) / FixturesPerUniverse;

FixtureControllerCommand Command(std::uint32_t kind, std::uint16_t low, std::uint16_t high, float from, float to,
                                 std::uint16_t element = 1, MechanicalCommand::Mode mode = MechanicalCommand::None)
{
    return BenchCommand(kind, low, high, from, to, element, mode);
}

FixtureControllerParameter* Parameter(std::int32_t width, std::int16_t fine,
                                      std::initializer_list<FixtureControllerCommand> commands)
{
    auto* parameter = new FixtureControllerParameter;
    parameter->Width = width;
    parameter->OSBPI = fine;
    for (const FixtureControllerCommand& command : commands)
        parameter->Commands.Add(command);
    return parameter;
}

// Pan and tilt on 16 bits, dimmer, shutter (closed, open, strobe), red, green, blue, white, zoom, focus, iris,
// frost, gobo wheel slots and rotation, colour wheel slots, cyan, magenta, yellow, blinder and three generic
// channels.
FixtureControllerMode* TwentyFourChannels()
{
    constexpr std::int32_t W8 = FixtureControllerParameter::Width8;
    constexpr std::int32_t W16 = FixtureControllerParameter::Width16;
    auto* mode = new FixtureControllerMode;
    mode->Name = Core::Types::String(u"Extended");
    for (FixtureControllerParameter* parameter : {
             Parameter(W16, 1, {Command(10, 0, 65535, 0, 1, 1, MechanicalCommand::Position)}),
             Parameter(W8, -1, {}),
             Parameter(W16, 3, {Command(11, 0, 65535, 0, 1, 1, MechanicalCommand::Position)}),
             Parameter(W8, -1, {}),
             Parameter(W8, -1, {Command(1, 0, 255, 0, 1)}),
             Parameter(W8, -1,
                       {Command(3, 0, 31, 0, 0, 1, MechanicalCommand::ShutterClose),
                        Command(3, 32, 63, 0, 0, 1, MechanicalCommand::ShutterOpen),
                        Command(3, 64, 255, 0, 1, 1, MechanicalCommand::ShutterStrobe)}),
             Parameter(W8, -1, {Command(100, 0, 255, 0, 1, 1, MechanicalCommand::EmitterMix)}),
             Parameter(W8, -1, {Command(101, 0, 255, 0, 1, 1, MechanicalCommand::EmitterMix)}),
             Parameter(W8, -1, {Command(102, 0, 255, 0, 1, 1, MechanicalCommand::EmitterMix)}),
             Parameter(W8, -1, {Command(103, 0, 255, 0, 1, 1, MechanicalCommand::EmitterMix)}),
             Parameter(W8, -1, {Command(5, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(8, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(4, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(6, 0, 255, 0, 1)}),
             Parameter(W8, -1,
                       {Command(31, 0, 63, 1, 1, 1, MechanicalCommand::Position),
                        Command(31, 64, 127, 2, 2, 1, MechanicalCommand::Position),
                        Command(31, 128, 191, 3, 3, 1, MechanicalCommand::Position),
                        Command(31, 192, 255, 4, 4, 1, MechanicalCommand::Position)}),
             Parameter(W8, -1, {Command(34, 0, 255, -1, 1)}),
             Parameter(W8, -1,
                       {Command(31, 0, 127, 1, 1, 2, MechanicalCommand::Position),
                        Command(31, 128, 255, 2, 2, 2, MechanicalCommand::Position)}),
             Parameter(W8, -1, {Command(20, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(21, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(22, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(2, 0, 255, 0, 1)}),
             Parameter(W8, -1, {Command(200, 0, 255, 0, 1, 1)}),
             Parameter(W8, -1, {Command(200, 0, 255, 0, 1, 2)}),
             Parameter(W8, -1, {Command(200, 0, 255, 0, 1, 3)}),
         })
        mode->Parameters.AddOwned(parameter);
    mode->BuildCellModes();
    mode->UpdateCoarseAxisFlag();
    return mode;
}

// Two frames in turn, every level different between them.
struct Frames
{
    Frames()
    {
        for (int channel = 0; channel < 512; ++channel)
        {
            sets[0][channel] = static_cast<std::uint8_t>(channel * 3);
            sets[1][channel] = static_cast<std::uint8_t>(channel * 3 + 128);
        }
    }
    std::uint8_t sets[2][512];
    unsigned next = 0;
    const std::uint8_t* Next() { return sets[next++ & 1]; }
};

struct Venue
{
    Venue() : project(Project::Create(nullptr, &manager))
    {
        for (int u = 0; u < UniverseCount; ++u)
        {
            auto* universe = new Universe(project.get());
            universe->SetIdentifier(Core::Types::Uuid::Create());
            project->Universes.AddWithoutUndo(universe);
            universes.push_back(universe);
        }
        for (int f = 0; f < FixtureCount; ++f)
        {
            auto* fixture = new BenchFixture(project.get(), Model::RealTime::MechanicalParameters(1, 1, 2, 1, 3));
            auto* controller = new FixtureController(fixture, project.get());
            controller->Modes.AddOwned(TwentyFourChannels());
            *controller->ActiveMode.GetValuePointer() = 0;
            *controller->Patch.channel.GetValuePointer() =
                static_cast<std::uint16_t>((f % FixturesPerUniverse) * ChannelsPerFixture);
            controller->Patch.universe.Set(universes[static_cast<std::size_t>(f / FixturesPerUniverse)], false);
            fixture->Controllers.AddWithoutUndo(controller);
            project->Objects.AddWithoutUndo(fixture);
            fixtures.push_back(fixture);
        }
    }
    ~Venue() { project.reset(); }

    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project;
    std::vector<Universe*> universes;
    std::vector<BenchFixture*> fixtures;
    // Each side alternates its own two frames, so that every frame of each changes every level.
    Frames frames;
    Frames flatFrames;
};

Venue& Shared()
{
    static Venue venue;
    return venue;
}

// One frame through every universe's announcement into the fixtures.
void FrameIntoFixtures(Venue& venue)
{
    constexpr std::uint8_t flags = Universe::PrimaryChanged | Universe::PrimaryReceived;
    const std::uint8_t* frame = venue.frames.Next();
    for (Universe* universe : venue.universes)
        universe->ReceiveLevels(flags, frame, nullptr, 0);
    // As after the pass the raised flag would start, so that every frame pays for raising it.
    venue.manager.GetMechanicalWorkFlag().store(0);
}

// The same frame mapped through the same commands into plain floats: the value of each parameter, then each
// command whose range holds it, its value range applied.
void FlatMapping(Venue& venue, std::vector<float>& values)
{
    const FixtureControllerMode& mode = *venue.fixtures.front()->GetFirstController()->GetActiveMode();
    const std::uint8_t* frame = venue.flatFrames.Next();
    float* out = values.data();
    for (int f = 0; f < FixtureCount; ++f)
    {
        const std::uint8_t* levels = frame + (f % FixturesPerUniverse) * ChannelsPerFixture;
        for (std::uint32_t i = 0; i < mode.Parameters.Count(); ++i)
        {
            const FixtureControllerParameter& parameter = *mode.Parameters[i];
            std::uint32_t value = levels[i];
            if (parameter.Width == FixtureControllerParameter::Width16)
                value = value * 256 + levels[parameter.OSBPI];
            for (const FixtureControllerCommand& command : parameter.Commands)
            {
                if (value < command.DmxLow || value > command.DmxHigh)
                    continue;
                const float t = command.DmxHigh == command.DmxLow
                                    ? 0.0f
                                    : float(value - command.DmxLow) / float(command.DmxHigh - command.DmxLow);
                *out = command.From + (command.To - command.From) * t;
            }
            ++out;
        }
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
}

void BM_FrameIntoFixtures(benchmark::State& state)
{
    Venue& venue = Shared();
    for (auto _ : state)
        FrameIntoFixtures(venue);
    float pan = 0;
    venue.fixtures.back()->GetControlValue(Fixture::Pan, 0, pan);
    benchmark::DoNotOptimize(pan);
    state.SetItemsProcessed(state.iterations() * FixtureCount);
}

void BM_FlatMapping(benchmark::State& state)
{
    Venue& venue = Shared();
    std::vector<float> values(static_cast<std::size_t>(FixtureCount) * ChannelsPerFixture);
    for (auto _ : state)
        FlatMapping(venue, values);
    state.SetItemsProcessed(state.iterations() * FixtureCount);
}

BENCHMARK(BM_FrameIntoFixtures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatMapping)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Venue& venue = Shared();
    std::vector<float> values(static_cast<std::size_t>(FixtureCount) * ChannelsPerFixture);
    constexpr int Rounds = 100;
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { FrameIntoFixtures(venue); }, [&] { FlatMapping(venue, values); });
    std::printf("frame into %d fixtures on %d universes, median of %d alternating rounds: %.3f ms (target under "
                "5 ms), flat mapping %.3f ms, ratio %.1f\n",
                FixtureCount, UniverseCount, Rounds, medians.first * 1000, medians.second * 1000,
                medians.first / medians.second);
    return 0;
}
