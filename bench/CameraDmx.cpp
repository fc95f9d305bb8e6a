// What every patched camera does with every DMX frame that leaves its channels as they were: read its 20 levels
// from the universe, compare them with the ones it saw last and find nothing to do (no document lock, nothing
// posted). Beside it a memcmp of 20 bytes, the least such a check can cost; the ratio comes from alternating
// rounds of one run. Target: under 200 ns per check.

#include "AlternatingRounds.h"

#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

using namespace Model::Base;

// A project with one universe holding a frame and one camera patched to it in the 20-channel layout, the frame
// applied already; the checks run under a read lock, as the universe announces its frames.
struct Rig
{
    Rig()
    {
        project = Project::Create(nullptr);
        universe = new Universe(project.get());
        universe->SetIdentifier(Core::Types::Uuid::Create());
        project->Universes.AddWithoutUndo(universe);
        std::array<std::uint8_t, 512> levels;
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = static_cast<std::uint8_t>(i * 7);
        universe->SetLiveLevels(0, 512, levels.data());
        camera = Camera::Create(project.get());
        *camera->PatchMode.GetValuePointer() = Camera::Extended;
        camera->Patch.channel.Set(100, false);
        camera->Patch.universe.Set(universe, false);
        project->Objects.AddWithoutUndo(camera);
        project->GetDeferralQueue()->Drain();
    }

    void Check() { camera->OnNodeNotification(universe, Change::Unrecorded(Universe::OutputUpdatedExternallyCode)); }

    // True when nothing was queued and nothing changed.
    bool Quiet() const
    {
        return project->GetDeferralQueue()->GetCount() == 0 && !camera->IsDmxPending() &&
               project->GetUndo().GetUndoGroupCount() == 0;
    }

    std::unique_ptr<Project> project;
    Universe* universe = nullptr;
    Camera* camera = nullptr;
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

// The 20 bytes a plain check compares.
struct Plain
{
    std::array<std::uint8_t, Camera::MaxChannelCount> seen{};
    std::array<std::uint8_t, Camera::MaxChannelCount> frame{};
    bool Check()
    {
        benchmark::DoNotOptimize(frame.data());
        const bool differs = std::memcmp(seen.data(), frame.data(), frame.size()) != 0;
        benchmark::DoNotOptimize(differs);
        return differs;
    }
};

void UnchangedFrameCheck(benchmark::State& state)
{
    Rig& rig = TheRig();
    Document::ReadScope read(rig.project.get());
    for (auto _ : state)
        rig.Check();
    if (!rig.Quiet())
        state.SkipWithError("an unchanged frame queued or changed something");
}
BENCHMARK(UnchangedFrameCheck);

void PlainMemcmp(benchmark::State& state)
{
    Plain plain;
    for (auto _ : state)
        plain.Check();
}
BENCHMARK(PlainMemcmp);

void PrintRatio()
{
    Rig& rig = TheRig();
    Plain plain;
    constexpr int Rounds = 300;
    constexpr int Checks = 2000;
    RoundMedians medians;
    {
        Document::ReadScope read(rig.project.get());
        medians = MedianOfAlternatingRounds(
            Rounds,
            [&] {
                for (int i = 0; i < Checks; ++i)
                    rig.Check();
            },
            [&] {
                for (int i = 0; i < Checks; ++i)
                    plain.Check();
            });
    }
    const double ours = medians.first / Checks * 1e9, reference = medians.second / Checks * 1e9;
    std::printf("unchanged 20-channel frame, median of %d alternating rounds of %d checks: camera check %.1f ns, "
                "memcmp of 20 bytes %.1f ns, ratio %.1f; %s\n",
                Rounds, Checks, ours, reference, ours / reference,
                rig.Quiet() ? "nothing queued, nothing changed" : "SOMETHING WAS QUEUED OR CHANGED");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
