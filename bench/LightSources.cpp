// The light sources' frame work for 500 beams among 2,000 light-affecting bodies, on the renderer's null device:
// CopyLiveState and Update when every beam moves each frame (each state copied, compared, its geometry, matrices
// and record rebuilt and sent), and when 10 of the 500 move (the other 490 cost one comparison each). Beside it, in
// the same run, the plainest form of the same work: each state copied under its lock and its record computed from
// scratch in a flat loop (look-at, both perspectives, the frustum planes, the intensity). The ratio comes from
// alternating rounds (target: at most 1.5 times the plain loop and under 4 ms with all beams moving).

#include "UI/Gx/LightSources.h"
#include "Core/Types/Composite/Frustum.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderingContext.h"

#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

using Core::Types::Composite::Frustum;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using namespace Model::Base;

// Sets up one scene of bodies and beams on a null device and times two ways of turning beam states
// into light records. The scene is a single Venue, built on first use and shared by both
// benchmarks and the ratio printout. Each measured round first pans some beams through Move, then
// runs either Frame, which goes through the renderer's light sources, or PlainLoop, which fills
// its own records array. Both read the same beam states, so neither may run while another caller
// is moving them.
constexpr std::uint32_t Beams = 500;
constexpr std::uint32_t Bodies = 2000;
constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// Builds a square perspective looking down negative z, from a full angle in degrees; 90 gives a
// scale of 1. With symmetric set, depth runs from -1 at n to 1 at f, otherwise from 0 to 1. n and
// f must differ, and the angle must lie strictly between 0 and 180.
Matrix4f Perspective(float angle, float n, float f, bool symmetric)
{
    Matrix4f p;
    for (float& value : p.m)
        value = 0.0f;
    const float s = 1.0f / std::tan(angle * 0.5f * DegreesToRadians);
    p.m[0] = p.m[5] = s;
    p.m[10] = symmetric ? (n + f) / (n - f) : f / (n - f);
    p.m[14] = symmetric ? 2.0f * n * f / (n - f) : n * f / (n - f);
    p.m[11] = -1.0f;
    return p;
}

// Maps clip coordinates to texture coordinates: after the divide by w, x from -1..1 becomes 0..1,
// and y is flipped, so y = 1 lands on 0. Without keepDepth the z row is zero and depth is lost.
Matrix4f Bias(bool keepDepth)
{
    Matrix4f b;
    for (float& value : b.m)
        value = 0.0f;
    b.m[0] = 0.5f;
    b.m[5] = -0.5f;
    b.m[10] = keepDepth ? 1.0f : 0.0f;
    b.m[12] = b.m[13] = 0.5f;
    b.m[15] = 1.0f;
    return b;
}

struct Venue
{
    Venue()
        : device(Platform::Gpu::Device::CreateNull()),
          renderer(UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device)))
    {
        // Leaves beams empty, so Ready returns false and the callers stop before using lights or
        // project.
        if (!renderer)
            return;
        project = Project::Create(nullptr);
        bodies.Setup(renderer.get());
        const std::uint8_t grey[4] = {128, 128, 128, 255};
        // Lays the planes out as a grid of 50 by 40, one unit apart: x from -25 to 24, z from -20
        // to 19.
        for (std::uint32_t i = 0; i < Bodies; ++i)
        {
            auto* plane = new FocusPlane(project.get());
            plane->Body.Set(new Body(project.get()), false);
            plane->BuildBody();
            *plane->Transformation.GetValuePointer() =
                Matrix4f::Translation(float(i % 50) - 25.0f, 0.0f, float(i / 50) - 20.0f);
            *plane->AffectsLight.GetValuePointer() = true;
            project->Objects.AddWithoutUndo(plane);
            bodies.AddColoredBody(*plane, plane->Body.Get(), grey, 0, 0);
        }
        bodies.UpdateInstances();
        lights = new UI::Gx::LightSources();
        lights->Setup(renderer.get(), nullptr, nullptr);
        lights->SetShadowCasters(&bodies);
        for (std::uint32_t i = 0; i < Beams; ++i)
        {
            LightingFixture* fixture = LightingFixture::Create(project.get(), LightingFixture::FixedFixture);
            auto* housing = new LightingFixtureBody(project.get(), false, Vector3f(), 0, LightingFixtureBody::Values());
            fixture->Parts.AddWithoutUndo(
                new LightingFixturePart(project.get(), housing, LightingFixturePart::Joint()));
            LightingFixtureLightSource::Apertures apertures;
            apertures.AppendOwned(new LightingFixtureLightSource::Aperture(1, {0, 0}, 0.15f, 0.15f, 0, 0));
            fixture->LightSources.AddWithoutUndo(LightingFixtureLightSource::CreateConverted(
                project.get(), 0, apertures, 1, 0, LightingFixtureLightSource::DefaultWhiteColor(), {}, 0));
            // Comes after the part and the light source are added, and before GetBeams is read
            // below.
            fixture->BuildBeams();
            project->Objects.AddWithoutUndo(fixture);
            for (LightBeam* beam : fixture->GetBeams())
            {
                // Held for the rest of this loop body, as the state is changed in place.
                LightBeam::ScopedLock lock(beam->GetLock());
                LightBeam::State& state = beam->GetState();
                state.ThrowsLight = true;
                auto& p = state.RealTimeParameters;
                // Both ends of the zoom range get the same values, so blending between them gives
                // 25 and 30 degrees and 20,000 lumens whatever the zoom is.
                for (auto* profile : {&p.MinFieldProfile, &p.MaxFieldProfile})
                {
                    profile->Angle = 25.0f;
                    profile->OuterAngle = 30.0f;
                    profile->Lumen = 20000.0f;
                }
                p.CellColorCount = 1;
                p.CellColors[0] = {1.0f, 0.8f, 0.6f};
                // Plain pointers that this vector does not delete; they can be used only while the
                // beams exist.
                beams.push_back(beam);
            }
            lights->AddLightingFixture(*fixture);
        }
        scratch = std::make_unique<LightBeam::State>(false);
        records.resize(beams.size());
        // Gives every beam a place and runs one frame here, so that first-frame work stays out of
        // the measurements.
        Move(beams.size());
        Frame();
    }
    ~Venue()
    {
        // The project goes first, then the lights, both while the renderer and the bodies still
        // exist, since members are destroyed only after this body has run.
        project.reset();
        lights = nullptr;
    }
    // Needs exactly one beam from each fixture, because the reported item counts and printed text
    // assume 500.
    bool Ready() const { return renderer && beams.size() == Beams; }

    // The simulation's side: the first count beams pan a little further (not timed).
    void Move(std::size_t count)
    {
        // A new tick gives the moved beams a new angle, so their states differ from the last
        // frame; beams from count onwards keep their old transformation.
        ++tick;
        for (std::size_t i = 0; i < count && i < beams.size(); ++i)
        {
            LightBeam::ScopedLock lock(beams[i]->GetLock());
            // Beams hang at height 8 in rows of 25, two units apart. Beam 30 has column 5 and row
            // 1, so x = 5 * 2 - 25 = -15 and z = 1 * 2 - 20 = -18.
            beams[i]->GetState().RealTimeParameters.Transformation =
                Matrix4f::Translation(float(i % 25) * 2.0f - 25.0f, 8.0f, float(i / 25) * 2.0f - 20.0f) *
                Matrix4f::RotationZ(0.3f * std::sin(0.01f * float(tick + i)));
        }
    }
    void Frame()
    {
        // The copy comes first, so that Update works with the states Move has just written.
        lights->CopyLiveState();
        lights->Update(context, camera);
    }
    // Every record from scratch.
    void PlainLoop()
    {
        for (std::size_t i = 0; i < beams.size(); ++i)
        {
            LightBeam& beam = *beams[i];
            // Everything below reads this copy, and the one scratch state is reused for all beams.
            beam.CopyState(*scratch);
            const LightBeam::State& s = *scratch;
            const auto& p = s.RealTimeParameters;
            const float t = p.Zoom;
            const auto& A = p.MinFieldProfile;
            const auto& B = p.MaxFieldProfile;
            // Zoom 0 gives the Max profile and zoom 1 the Min profile, linearly between.
            const float angle =
                s.UseFieldAngle ? B.OuterAngle - (B.OuterAngle - A.OuterAngle) * t : B.Angle - (B.Angle - A.Angle) * t;
            // Distance from the aperture back to the point where a cone of this angle would start.
            // An extent of 0.3 at 30 degrees gives 0.15 / tan(15°), about 0.56. The floor of 0.01
            // keeps it, and so the near plane, above zero.
            const float d = std::max(beam.GetMaxExtent(), 0.01f) * 0.5f / std::tan(angle * 0.5f * DegreesToRadians);
            const Matrix4f& M = p.Transformation;
            UI::Gx::BeamLight& r = records[i];
            r.position = Matrix4f::TransformPoint(M, s.Location - s.Direction * d);
            r.apertureCenter = Matrix4f::TransformPoint(M, s.Location);
            const Vector3f end = Matrix4f::TransformPoint(M, s.Location + s.Direction * 500.0f);
            const Vector3f up = Matrix4f::TransformDirection(M, s.Normal);
            r.direction = (end - r.apertureCenter).GetNormalized();
            const Matrix4f look = Matrix4f::LookAt(r.position, end, up);
            // With the eye d behind the aperture, a near plane at d falls on the aperture and the
            // far plane 500 units beyond it.
            r.viewProjection = Perspective(angle, d, d + 500.0f, false) * look;
            r.imageTextureMatrix = Bias(false) * r.viewProjection;
            r.shadowTextureMatrix = Bias(true) * r.viewProjection;
            // The planes come from the -1..1 depth form, unlike r.viewProjection, which uses 0..1;
            // the two must not be swapped.
            const Frustum planes = Frustum::FromMatrix(Perspective(angle, d, d + 500.0f, true) * look);
            for (int k = 0; k < 6; ++k)
                r.frustumPlanes[k] = planes.Planes[k];
            // Always the inner angle, even when UseFieldAngle chose the outer one for the
            // projection.
            const float a = B.Angle - (B.Angle - A.Angle) * t;
            const float sine = std::sin(a * 0.25f * DegreesToRadians);
            // Solid angle of a cone with full angle a, as 4π sin²(a / 4). For 25 degrees that is
            // about 0.149 steradians, so 20,000 lumens give about 134,000 candela before
            // IntensityScale. A zero angle gives intensity 0 and avoids the division.
            const float solid = 4.0f * std::numbers::pi_v<float> * sine * sine;
            r.intensity = solid > 0.0f ? (B.Lumen - (B.Lumen - A.Lumen) * t) * p.IntensityScale / solid : 0.0f;
            r.fieldAngle = angle * DegreesToRadians;
            r.active = 1;
        }
        // Exposes the array and then forces its pending writes to memory, so the compiler cannot
        // drop the stores.
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }

    // The declaration order matters: the renderer is created from the device, and members are
    // destroyed in reverse, so the device outlives it.
    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    UI::Gx::BodyRenderer bodies;
    Core::Types::Ref<UI::Gx::LightSources> lights;
    std::unique_ptr<Project> project;
    std::vector<LightBeam*> beams;
    std::unique_ptr<LightBeam::State> scratch;
    std::vector<UI::Gx::BeamLight> records;
    UI::Gx::RenderingContext context{0, 0, 1920, 1080, 1.0f, 1.0f};
    UI::Gx::CameraView camera;
    std::uint32_t tick = 0;
};

Venue& TheVenue()
{
    // Callers fetch it before their timed loops, so its construction is not measured.
    static Venue venue;
    return venue;
}

void LightSourcesFrame(benchmark::State& state)
{
    Venue& venue = TheVenue();
    if (!venue.Ready())
    {
        state.SkipWithError("the venue could not be set up");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // The argument is the number of beams that move, 500 or 10.
        venue.Move(std::size_t(state.range(0)));
        state.ResumeTiming();
        venue.Frame();
    }
    // Counts all beams even when only 10 move, so the rate is per beam in the scene.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Beams);
}

void PlainRecordLoop(benchmark::State& state)
{
    Venue& venue = TheVenue();
    if (!venue.Ready())
    {
        state.SkipWithError("the venue could not be set up");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        venue.Move(Beams);
        state.ResumeTiming();
        venue.PlainLoop();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * Beams);
}

void PrintRatios()
{
    Venue& venue = TheVenue();
    if (!venue.Ready())
        return;
    constexpr int Rounds = 41;
    // In the second pass the plain loop still recomputes all 500 records, so that ratio shows what
    // skipping unchanged beams saves.
    for (std::size_t moving : {std::size_t(Beams), std::size_t(10)})
    {
        const RoundMedians medians = MedianOfPreparedAlternatingRounds(
            Rounds, [&] { venue.Move(moving); }, [&] { venue.Frame(); }, [&] { venue.PlainLoop(); });
        std::printf("%u beams among %u bodies, %zu moving, median of %d alternating rounds: CopyLiveState + Update "
                    "%.3f ms, the plain record loop %.3f ms, ratio %.2f (target at most 1.5 and under 4 ms)\n",
                    Beams, Bodies, moving, Rounds, medians.first * 1000, medians.second * 1000,
                    medians.first / medians.second);
    }
}

} // namespace

BENCHMARK(PlainRecordLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(LightSourcesFrame)->Arg(Beams)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Returns before the venue is built, as nothing has asked for it yet.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
