// The field profiles of a rig whose fixtures are alike: 2,000 light sources, each holding a copy of one optics
// without tables, update their two profiles from the project's image cache (the images are made once, every
// later request is a cache hit: a key and a lookup for each of the two images), beside 2,000 bare computations
// of the image key, in alternating rounds of the same run (target within 3x). Also shown: the same with a
// measured table at both ends (four images a light source).

#include "AlternatingRounds.h"
#include "Model/Base/Library/FieldProfile.h"
#include "Model/Base/Library/IesData.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"
#include "Model/Base/Library/PhotometricDataImage.h"
#include "Model/Base/Project/Project.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Model::Base::FieldProfile;
using Model::Base::IesData;
using Model::Base::LightingFixtureLightSource;
using Model::Base::LightingFixtureOptics;
using Model::Base::PhotometricDataImage;
using Model::Base::Project;

constexpr int LightCount = 2000;
constexpr int Rounds = 200;
constexpr std::int32_t ApertureType = 2;

Core::Types::Ref<IesData> MeasuredTable()
{
    IesData::Floats vertical, horizontal, samples;
    for (int v = 0; v <= 90; ++v)
    {
        vertical.Add(float(v));
        samples.Add(float(1000 * std::exp(-double(v) * v / 200)));
    }
    horizontal.Add(0);
    return Core::Types::Ref<IesData>(new IesData(1, vertical, horizontal, samples));
}

// 2,000 light sources of one fixture type, each with its own copy of the optics, and their profiles.
struct Rig
{
    explicit Rig(bool tables)
    {
        LightingFixtureOptics optics(project.get());
        optics.MinFieldHorizontalAngle = optics.MinFieldVerticalAngle = 12;
        optics.MaxFieldHorizontalAngle = optics.MaxFieldVerticalAngle = 40;
        optics.MinFieldLumen = 9000;
        optics.MaxFieldLumen = 12000;
        if (tables)
            optics.MinFieldIesData = optics.MaxFieldIesData = MeasuredTable();
        for (int i = 0; i < LightCount; ++i)
        {
            auto& light = lights.emplace_back(LightingFixtureLightSource::CreateConverted(
                project.get(), ApertureType, {}, 1, 0, LightingFixtureLightSource::DefaultWhiteColor(), {}, 0));
            light->Optics.AddWithoutUndo(optics.Clone(project.get()));
            light->ActiveOptics.Set(0, false);
        }
        profiles.resize(LightCount);
        Update();
    }
    void Update()
    {
        for (int i = 0; i < LightCount; ++i)
        {
            if (const LightingFixtureOptics* optics = lights[std::size_t(i)]->GetActiveOptics())
                optics->UpdateFieldProfiles(lights[std::size_t(i)]->ApertureType, profiles[std::size_t(i)][0],
                                            profiles[std::size_t(i)][1]);
        }
    }
    // Every light source holds the same two images, and the cache made only those.
    bool SharesImages(std::uint32_t images) const
    {
        for (const auto& p : profiles)
        {
            if (!p[0].Image || p[0].Image != profiles[0][0].Image || p[1].OuterImage != profiles[0][1].OuterImage)
                return false;
        }
        return project->GetPhotometricDataImageCache()->GetCount() == images;
    }

    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::vector<std::unique_ptr<LightingFixtureLightSource>> lights;
    std::vector<std::array<FieldProfile, 2>> profiles;
};

std::uint32_t Keys()
{
    std::uint32_t sum = 0;
    float aspect = 1.0f;
    for (int i = 0; i < LightCount; ++i)
    {
        benchmark::DoNotOptimize(aspect);
        sum += PhotometricDataImage::MakeApertureKey(ApertureType, aspect, false).Data1;
    }
    return sum;
}

void BM_UpdateSharedOptics(benchmark::State& state)
{
    Rig rig(false);
    for (auto _ : state)
        rig.Update();
    if (!rig.SharesImages(2))
        state.SkipWithError("the light sources do not share the cached images");
    state.SetItemsProcessed(state.iterations() * LightCount);
}

void BM_UpdateSharedMeasuredOptics(benchmark::State& state)
{
    Rig rig(true);
    for (auto _ : state)
        rig.Update();
    state.SetItemsProcessed(state.iterations() * LightCount);
}

void BM_BareImageKeys(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Keys());
    state.SetItemsProcessed(state.iterations() * LightCount);
}

} // namespace

BENCHMARK(BM_UpdateSharedOptics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateSharedMeasuredOptics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareImageKeys)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    Rig rig(false);
    if (!rig.SharesImages(2))
    {
        std::printf("the light sources do not share the cached images\n");
        return 1;
    }
    std::uint32_t sink = 0;
    const RoundMedians medians = MedianOfAlternatingRounds(Rounds, [&] { rig.Update(); }, [&] { sink += Keys(); });
    std::printf("%d light sources sharing one optics, field profiles updated from the cache (2 hits each), median "
                "of %d alternating rounds: %.1f us; %d bare image keys: %.1f us; ratio %.2f (target within 3x)%s\n",
                LightCount, Rounds, medians.first * 1e6, LightCount, medians.second * 1e6,
                medians.first / medians.second, sink == 1 ? " " : "");
    const double measured = reporter.TimeOf("BM_UpdateSharedMeasuredOptics");
    const double bare = reporter.TimeOf("BM_BareImageKeys");
    if (measured > 0 && bare > 0)
        std::printf("with a measured table at both ends (4 hits each): %.1f us, ratio to the bare keys %.2f\n",
                    measured, measured / bare);
    return 0;
}
