// A 170-cell RGB texture generator (17 x 10 cells, 510 channels) refreshed for one changed DMX frame: the levels
// taken from the project universe, compared with the last ones, and all 170 cells painted into the image. Beside
// it, the least a frame costs: memcmp and memcpy of the 512 bytes. Both are timed in alternating rounds, each
// after the universe got the next frame, and the medians are printed with their ratio against the 20 us target.
//
// The generator is patched but not attached, so the universe's announcements do not refresh it: only the timed
// call does.

#include "Model/Base/Project/Project.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Model/Base/Settings/Universe.h"

#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

using namespace Model::Base;

struct Rig
{
    Rig()
    {
        project = Project::Create(nullptr);
        universe = new Universe(project.get());
        universe->BlindMode.Set(Universe::Never, false);
        project->Universes.AddWithoutUndo(universe);
        generator = std::make_unique<TextureGenerator>(project.get());
        generator->MatrixColumns.Set(17, false);
        generator->MatrixRows.Set(10, false);
        generator->Patch.universe.Set(universe, false);
        for (int i = 0; i < 512; ++i)
        {
            frames[0][i] = static_cast<std::uint8_t>(i);
            frames[1][i] = static_cast<std::uint8_t>(255 - i);
        }
        generator->RefreshTexture();
    }
    ~Rig() { generator.reset(); }

    // The universe's next frame, every level changed.
    const std::uint8_t* NextFrame()
    {
        const std::uint8_t* frame = frames[n++ & 1].data();
        universe->SetLiveLevels(0, 512, frame);
        return frame;
    }

    std::unique_ptr<Project> project;
    Universe* universe = nullptr;
    std::unique_ptr<TextureGenerator> generator;
    std::array<std::array<std::uint8_t, 512>, 2> frames{};
    std::size_t n = 0;
};

void RefreshForAChangedFrame(benchmark::State& state)
{
    Rig rig;
    const std::uint32_t before = rig.generator->GetImage()->GetRevision();
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.NextFrame();
        state.ResumeTiming();
        rig.generator->RefreshTexture();
    }
    if (rig.generator->GetImage()->GetRevision() - before != state.iterations())
        state.SkipWithError("a refresh did not repaint");
}
BENCHMARK(RefreshForAChangedFrame);

void PlainCompareAndCopy(benchmark::State& state)
{
    Rig rig;
    std::array<std::uint8_t, 512> held{};
    for (auto _ : state)
    {
        const std::uint8_t* frame = rig.frames[rig.n++ & 1].data();
        if (std::memcmp(held.data(), frame, 512) != 0)
            std::memcpy(held.data(), frame, 512);
        benchmark::DoNotOptimize(held.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainCompareAndCopy);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Rig rig;
    std::array<std::uint8_t, 512> held{};
    const std::uint8_t* frame = nullptr;
    constexpr int Rounds = 20000;
    const std::uint32_t before = rig.generator->GetImage()->GetRevision();
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { frame = rig.NextFrame(); }, [&] { rig.generator->RefreshTexture(); },
        [&] {
            if (std::memcmp(held.data(), frame, 512) != 0)
                std::memcpy(held.data(), frame, 512);
            benchmark::DoNotOptimize(held.data());
            benchmark::ClobberMemory();
        });
    if (rig.generator->GetImage()->GetRevision() - before != static_cast<std::uint32_t>(Rounds))
    {
        std::printf("a refresh did not repaint\n");
        return 1;
    }
    std::printf("170-cell RGB generator refreshed for a changed frame, median of %d alternating rounds: %.3f us "
                "(target under 20 us), memcmp + memcpy of 512 bytes %.3f us, ratio %.1f\n",
                Rounds, medians.first * 1e6, medians.second * 1e6, medians.first / medians.second);
    return 0;
}
