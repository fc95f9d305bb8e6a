// The simulator view's own work per frame of a 1280 x 720 live view, with the project's drawing stubbed out: the
// tick, the overlay callback with a selected truss (the indicator and both strips of the navigator), the title
// block, the view cube and the widgets. Beside it, putting the same primitives straight into a buffer
// (PrimitiveReplay: one add per draw call), captured from one frame and checked before timing. The "ratio" line
// after the table gives the view's frame over the replay, timed in alternating rounds; the "tick" line the 60 Hz
// tick's median and 99th percentile over 600 frames.

#include "Core/EmbeddedFiles.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Objects/Truss.h"
#include "Platform/Windowing/Window.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Windows/SimulatorView.h"

#include "AlternatingRounds.h"
#include "PrimitiveReplay.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Core::Types::String;
using UI::Windows::SimulatorView;

// The project's drawing stubbed out: the overlay callback runs as a frame runs it, and each draw of the primitive
// buffer empties it, kept for the replay while capturing.
class StubDrawing : public SimulatorView::Drawing
{
public:
    void SetLiveView(bool) override {}
    void Render(UI::Gx::Texture*, UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera, std::int32_t,
                UI::Gx::ViewportRenderer::Overlay overlay) override
    {
        context.SetCamera(camera);
        if (overlay)
            overlay(nullptr);
    }
    void PickAt(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float*,
                UI::Gx::ViewportRenderer::PickResult&) override
    {
    }
    void PickInRectangle(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float*,
                         UI::Gx::ViewportRenderer::PickResult&) override
    {
    }
    void DrawPrimitives(UI::Gx::RenderCommandEncoder*, UI::Support::PrimitiveBuffer& buffer) override
    {
        if (capture != nullptr)
        {
            capture->emplace_back();
            capture->back().Capture(buffer);
        }
        primitives += buffer.GetTriangles().Count() + buffer.GetLines().Count();
        buffer.Empty();
    }

    std::vector<PrimitiveReplay>* capture = nullptr;
    std::size_t primitives = 0;
};

struct Scene
{
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<Model::Base::Project> project;
    Model::Base::SimulatorView* node = nullptr;
    Model::Base::Truss* truss = nullptr;
    Core::Windows::Window* host = nullptr; // the top-level window the view is a child of
    SimulatorView* view = nullptr;
    StubDrawing* drawing = nullptr;
    std::vector<PrimitiveReplay> replays;
    UI::Support::PrimitiveBuffer buffer{false};

    Scene()
    {
        // The system's device on Mesa's rasteriser: the view's window needs a swap chain, though nothing is drawn.
        ::setenv("EGL_PLATFORM", "surfaceless", 1);
        ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        renderer = UI::Gx::D3D11Renderer::Create();
        if (renderer)
            resources = UI::Gx::RenderResources::Create(renderer.get());
        project = Model::Base::Project::Create(nullptr);
        project->ProjectName.Set(String(u"Northern Provinces Arena, main stage"), false);
        project->ProjectDate.Set(String(u"12 May 2026"), false);
        project->ProjectLocation.Set(String(u"Hall 3, Gate B"), false);
        truss = Model::Base::Truss::Create(project.get());
        *truss->Transformation.GetValuePointer() = Matrix4f::Translation(-1.5f, 3.5f, -2);
        *truss->Type.GetValuePointer() = Model::Base::Truss::TypeTriangularSection;
        *truss->SectionLength.GetValuePointer() = 3.0f;
        project->Objects.AddWithoutUndo(truss);
        truss->BuildGeometry();
        node = Model::Base::SimulatorView::CreateSimulatorView(project.get(), 1, Vector3f(2, 4, 10), Vector3f(0, 2, 0));
        node->Type.Set(Model::Base::SimulatorView::Types(SimulatorView::Live), false);
        project->SimulatorViews.AddWithoutUndo(node);
        if (!resources)
            return;
        SimulatorView::Parameters parameters;
        parameters.renderer = renderer.get();
        parameters.resources = resources.get();
        parameters.project = project.get();
        parameters.node = node;
        parameters.drawing = [this](Model::Base::Project&, UI::Gx::Renderer*, UI::Gx::RenderResources*) {
            auto made = std::make_unique<StubDrawing>();
            drawing = made.get();
            return made;
        };
        host = new Core::Windows::Window;
        if (!host->Create(Core::Windows::WindowHandle(), String(u"Host"), 0, 0, 0, 1300, 740))
        {
            host = nullptr;
            return;
        }
        view = SimulatorView::Create(Core::Windows::WindowHandle(host->handle), parameters);
        if (view == nullptr)
            return;
        view->AlwaysShowProjectInformation = true;
        Platform::Windowing::SetWindowPos(view->handle, 0, 0, 1280, 720, Platform::Windowing::PositionFlags::NoZOrder);
        Platform::Windowing::ShowWindow(view->handle, Platform::Windowing::ShowCommands::Show);
        {
            Model::Base::Document::ChangeScope change(project.get());
            truss->SetSelected(true);
        }
        view->UpdateSelectionExtent();
    }
    ~Scene() { Close(); }
    // The view goes before the project it shows, and both before the renderer; called before the program's end,
    // while the window layer still stands.
    void Close()
    {
        if (view != nullptr)
            view->Destroy();
        view = nullptr;
        drawing = nullptr;
        if (host != nullptr)
            host->Destroy();
        host = nullptr;
        project.reset();
        resources.reset();
        renderer.reset();
    }
    bool Ready() const
    {
        return view != nullptr && drawing != nullptr && view->GetNavigator() != nullptr &&
               view->GetNavigator()->HasSelection();
    }

    // One tick of the live view: a frame, overlays and all.
    std::size_t Tick()
    {
        drawing->primitives = 0;
        view->OnTick();
        return drawing->primitives;
    }
    std::size_t Replay()
    {
        std::size_t count = 0;
        for (const PrimitiveReplay& replay : replays)
        {
            replay.Fill(buffer);
            count += buffer.GetTriangles().Count() + buffer.GetLines().Count();
            benchmark::DoNotOptimize(buffer.GetTriangles().Data());
            buffer.Empty();
        }
        return count;
    }
    // Captures one frame's draws; whether the replay gives each back exactly.
    bool Capture()
    {
        replays.clear();
        drawing->capture = &replays;
        const std::size_t drawn = Tick();
        drawing->capture = nullptr;
        if (drawn == 0 || replays.size() != 4)
            return false;
        for (const PrimitiveReplay& replay : replays)
        {
            replay.Fill(buffer);
            const bool same = replay.Same(buffer);
            buffer.Empty();
            if (!same)
                return false;
        }
        return Replay() == drawn;
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void ViewFrameWithTheDrawingStubbed(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Tick());
}

void ReplayTheSamePrimitives(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Replay());
}

BENCHMARK(ViewFrameWithTheDrawingStubbed)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReplayTheSamePrimitives)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Scene& scene = TheScene();
    if (!scene.Ready() || !scene.Capture())
    {
        std::fprintf(stderr, "the view could not be made, shows no selection, or its replay differs; not benchmarking\n");
        scene.Close();
        return 1;
    }
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
    {
        scene.Close();
        return 1;
    }
    const RoundMedians medians = MedianOfAlternatingRounds(
        2000, [&] { benchmark::DoNotOptimize(scene.Tick()); }, [&] { benchmark::DoNotOptimize(scene.Replay()); });
    std::size_t primitives = 0, calls = 0;
    for (const PrimitiveReplay& replay : scene.replays)
    {
        primitives += replay.Primitives();
        calls += replay.DrawCalls();
    }
    std::printf("ratio %-34s view %7.4f ms, replay %7.4f ms, view/replay %5.2f (%zu primitives, %zu calls)\n",
                "view frame, drawing stubbed", medians.first * 1e3, medians.second * 1e3,
                medians.first / medians.second, primitives, calls);
    // The tick as the view's thread runs it, 600 frames in a row.
    std::vector<double> ticks;
    for (int frame = 0; frame < 600; ++frame)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scene.Tick());
        ticks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ticks.begin(), ticks.end());
    std::printf("tick  60 Hz live view over 600 frames: p50 %7.4f ms, p99 %7.4f ms\n", ticks[300] * 1e3,
                ticks[594] * 1e3);
    scene.Close();
    return 0;
}
