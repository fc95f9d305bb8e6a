// The title block per frame of a 1920 x 1080 live view (a 400 x 120 logo, a name, a date and a location in the
// shared 128-pixel font), beside putting the same primitives straight into the buffer (PrimitiveReplay: one add per
// draw call). Both give the same records and draw calls (checked before timing). The "ratio" line after the table
// gives the painter's time divided by the replay's, timed in alternating rounds.

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/ViewOverlayPainter.h"

#include "AlternatingRounds.h"
#include "PrimitiveReplay.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
using Core::Types::Ref;
using Core::Types::String;

// The device, renderer and resources are each built on the one before, and the member order makes
// them go away in reverse. Capture must have run before Replay, and both painting methods need
// Ready to be true, since they dereference the resources.
struct Scene
{
    std::unique_ptr<Platform::Gpu::Device> device = Platform::Gpu::Device::CreateNull();
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    UI::Gx::RenderingContext context{0, 0, 1920, 1080, 1.0f, 4.0f / 3.0f};
    UI::Support::PrimitiveBuffer buffer{false};
    PrimitiveReplay replay;

    Scene()
    {
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        // Without a device the renderer stays null, and then the resources do too; Ready reports
        // this, so the constructor itself does not fail.
        if (device)
            renderer = UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device));
        if (renderer)
            resources = UI::Gx::RenderResources::Create(renderer.get());
        project->ProjectName.Set(String(u"Northern Provinces Arena, main stage"), false);
        project->ProjectDate.Set(String(u"12 May 2026"), false);
        project->ProjectLocation.Set(String(u"Hall 3, Gate B"), false);
        Ref<Core::Imaging::Image> logo(Core::Imaging::Image::Create(400, 120, true));
        project->DrawingLogo.Set(Ref<Model::Base::ImageStoredImage>(new Model::Base::ImageStoredImage(nullptr, logo)),
                                 false);
        context.modelSpace = UI::Gx::ModelSpaceLive;
        context.solidFaces = 1;
        context.projectInformation = 1;
    }
    bool Ready() const { return resources && resources->labelFont; }

    long Paint()
    {
        // A new painter is made for every frame, so its construction counts towards the painter's
        // time.
        UI::Support::ViewOverlayPainter painter(project.get());
        // The lock is held until the method returns, so Finish runs under it as well, which Replay
        // does without.
        UI::Gx::RenderLock lock(*resources);
        painter.Paint(*resources, buffer, context, false);
        return Finish();
    }
    long Replay()
    {
        // Puts in what Capture recorded; it does not involve the painter or the project.
        replay.Fill(buffer);
        return Finish();
    }
    long Finish()
    {
        const long count = long(buffer.GetTriangles().Count());
        benchmark::DoNotOptimize(buffer.GetTriangles().Data());
        // Emptied after every frame, so that the next one starts from nothing; otherwise the
        // records would pile up and each count would include the earlier frames. The count is
        // taken before this.
        buffer.Empty();
        return count;
    }
    // Captures one frame's title block for the replay; whether the replay gives it back exactly.
    bool Capture()
    {
        UI::Support::ViewOverlayPainter painter(project.get());
        UI::Gx::RenderLock lock(*resources);
        painter.Paint(*resources, buffer, context, false);
        replay.Capture(buffer);
        // Two empty buffers would also match, so a painter that drew nothing is ruled out first.
        const bool same = buffer.GetTriangles().Count() > 0 && replay.Same(buffer);
        buffer.Empty();
        return same;
    }
};

Scene& TheScene()
{
    // Constructed on the first call, which is the one at the start of main, so none of the setup
    // falls into a timed loop.
    static Scene scene;
    return scene;
}

void PaintTitleBlock(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Paint());
}

void ReplayTheSamePrimitives(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Replay());
}

BENCHMARK(PaintTitleBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReplayTheSamePrimitives)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Scene& scene = TheScene();
    // The order matters: Capture uses the resources and may run only once Ready has confirmed
    // them. It also fills the replay that the benchmarks and the rounds below depend on.
    if (!scene.Ready() || !scene.Capture())
    {
        std::fprintf(stderr, "the title block could not be painted, or its replay differs; not benchmarking\n");
        return 1;
    }
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;
    // The painter goes first and the replay second, so first / second below is the painter's share
    // over the replay's. The medians are in seconds and are scaled to milliseconds for printing.
    const RoundMedians medians = MedianOfAlternatingRounds(
        2000, [&] { benchmark::DoNotOptimize(scene.Paint()); }, [&] { benchmark::DoNotOptimize(scene.Replay()); });
    std::printf("ratio %-34s painter %7.4f ms, replay %7.4f ms, painter/replay %5.2f (%u primitives, %u calls)\n",
                "title block per frame", medians.first * 1e3, medians.second * 1e3, medians.first / medians.second,
                scene.replay.Primitives(), scene.replay.DrawCalls());
    return 0;
}
