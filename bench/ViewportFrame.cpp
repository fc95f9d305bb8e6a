// The simple frame path of a 5,000-body venue at 640 x 360 on llvmpipe (a solid unlit view and a wireframe one,
// each through ViewportRenderer::Render into an output that is then read, one pixel, so that the frame has
// finished), beside a minimal reference pass of the same size in the same run: clear, one full-screen triangle,
// finish. Later frame benchmarks reuse the reference. The ratios at the end come from rounds that alternate the
// frame and the reference.
//
// Picking: PickAt and PickInRectangle (a drag over a quarter of the view, both ways) on the same venue at
// 1920 x 1080, beside the reference pass at that size.
#include "AlternatingRounds.h"
#include "Core/EmbeddedFiles.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Gx/ViewportRenderer.h"
#include "UI/Support/Primitives/ObjectSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace UI::Gx;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// Times drawing and picking of a grid of boxes on a software rasteriser, each beside a trivial
// pass of the same size. Two benches, one per resolution, are built on first use and own a
// renderer, resources, project and viewport of their own. Blocks lend their shared meshes to the
// viewport, which draws them into a texture or fills a set of picked objects; reading a pixel back
// ends each drawn frame. The registered benchmarks and the ratio printers call the same bench
// methods. Those methods need Ready to have returned true, and main warms both benches up before
// the first timing.
constexpr int FrameWidth = 640;
constexpr int FrameHeight = 360;
constexpr int PickWidth = 1920;
constexpr int PickHeight = 1080;
constexpr int Columns = 100;
constexpr int Rows = 50;
constexpr int BodyCount = Columns * Rows;

// A placed object of one body part, as a set piece shows itself.
class Block : public Model::Base::Object, public Model::Base::BodyPartSource
{
public:
    // The body is created here, so Shape.Get() can be dereferenced as soon as the block exists;
    // the set-up relies on that to put the shared mesh in.
    explicit Block(Model::Base::Document* document) : Object(Kind::Wizard, true, document, 0x7E1000)
    {
        Shape.Set(new Model::Base::Body(document), false);
    }
    // A block lives for one run only: it yields no clone, and both writers report false.
    Model::Base::Selectable* Clone(Model::Base::Document*) const override { return nullptr; }
    bool WriteTreeContent(Core::IO::StreamingContext&, Core::IO::BlockTree*) const override { return false; }
    bool WriteStream(Core::IO::StreamingContext&, Core::IO::StreamWriter&) const override { return false; }
    std::uint32_t GetBodyPartCount() const override { return 1; }
    bool GetBodyPart(std::uint32_t index, Part& out) const override
    {
        // With a single part only index 0 is valid; for other indices the caller's part stays
        // untouched.
        if (index != 0)
            return false;
        // Resets the whole part first, because only the body is filled in and a part reused by the
        // caller could still hold values from another object.
        out = Part();
        out.body = Shape.Get();
        return true;
    }

    // The box about the origin of the block, placed: what a rectangle pick culls by.
    Core::Types::Composite::Extent GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                                             const Model::Plots::PlotStyle*,
                                             const Model::Base::TextMetrics*) const override
    {
        Core::Types::Composite::Extent extent;
        const Matrix4f placed = matrix * Transformation.Get();
        // The three low bits of the counter pick the signs, so 0 to 7 visits each corner once: 5
        // is binary 101 and gives +x, -y, +z. Eight corners are needed because after a rotation a
        // different one may lie outermost.
        for (int corner = 0; corner < 8; ++corner)
            extent.Include(Matrix4f::TransformPoint(placed, Vector3f(corner & 1 ? half.x : -half.x,
                                                                     corner & 2 ? half.y : -half.y,
                                                                     corner & 4 ? half.z : -half.z)));
        return extent;
    }

    Model::Base::DocumentNodeProperty<Model::Base::Body> Shape{this, 0x7E1002};
    // Half the sizes handed to the box builder. Nothing derives it from the mesh, so whoever
    // changes the shape must change this too, or rectangle picks cull by the wrong box.
    Vector3f half;
};

struct Bench
{
    // The environment is set before the renderer is created, since Mesa reads these variables
    // while it opens the display and chooses a driver. The final 1 overwrites values inherited
    // from the shell.
    Bench(int width, int height) : Width(width), Height(height)
    {
        // Mesa's CPU rasteriser without a display, as the tests draw.
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("EGL_PLATFORM", "surfaceless", 1);
        ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        // If this or the next creation fails, the constructor returns early; the viewport and both
        // textures stay null, which is how Ready recognises the failure.
        renderer = D3D11Renderer::Create();
        if (!renderer)
            return;
        resources = RenderResources::Create(renderer.get());
        if (!resources)
            return;
        project = Model::Base::Project::Create(nullptr);
        // Ten box shapes shared over a grid of 100 x 50 blocks on a 0.8 m pitch, seen from a high corner.
        Ref<Model::Base::StoredBodyModel> shapes[10];
        for (int k = 0; k < 10; ++k)
        {
            Model::Base::BodyModelBuilder builder(nullptr);
            // Only the height varies, from 0.3 for k = 0 to 1.2 for k = 9. Block i takes shape i %
            // 10, so 500 blocks share each model.
            builder.AddBox(Vector3f(0.5f, 0.3f + 0.1f * float(k), 0.5f));
            shapes[k] = new Model::Base::StoredBodyModel(nullptr, 900 + k, builder.Build());
        }
        // The remainder gives the column and the quotient the row. Block 257 stands in column 57
        // of row 2, at x = 0.8 * (57 - 50) = 5.6 and z = -1.6, and takes shape 7, which is 1.0
        // high.
        for (int i = 0; i < BodyCount; ++i)
        {
            auto* block = new Block(project.get());
            *block->Shape.Get()->BodyModel.GetValuePointer() = shapes[i % 10];
            // Repeats the size formula of the shapes with i % 10 in place of k; the two must stay
            // in step.
            block->half = Vector3f(0.25f, 0.5f * (0.3f + 0.1f * float(i % 10)), 0.25f);
            *block->Transformation.GetValuePointer() =
                Matrix4f::Translation(0.8f * float(i % Columns - Columns / 2), 0.0f, -0.8f * float(i / Columns));
            // Added last, when mesh, half size and placement are set. The project holds the block
            // from here on, and nothing in this bench deletes it.
            project->Objects.AddWithoutUndo(block);
        }
        // One description serves both textures, so the measured frame and the reference write the
        // same number of pixels in the same format.
        TextureDescription description;
        description.format = TextureFormat::Bgra8Srgb;
        description.flags = TextureShaderReadable | TextureTarget;
        description.width = Width;
        description.height = Height;
        description.debugName = "Benchmark Output";
        // Held to the end of the constructor, over the creation of the textures and the viewport.
        RenderLock lock(*resources);
        output = renderer->CreateTexture(description, nullptr);
        reference = renderer->CreateTexture(description, nullptr);
        viewport.reset(ViewportRenderer::Create(*project, renderer.get(), resources.get()));
        // The rows run from z = 0 to z = -39.2, so the target lies near the middle of the grid.
        // The farthest blocks are about 76 units from the eye, well inside the far distance of
        // 200.
        camera.eye = {0, 25, 20};
        camera.target = {0, 0, -20};
        camera.up = {0, 1, 0};
        camera.verticalFieldOfView = 45.0f;
        camera.farDistance = 200.0f;
    }
    // Without resources there is no lock to take and nothing below was created. Otherwise the
    // viewport goes before the project it was made from, and the textures are released by hand
    // while the renderer still exists. The lock is a local, so it is let go before the members,
    // resources included, are destroyed.
    ~Bench()
    {
        if (!resources)
            return;
        RenderLock lock(*resources);
        viewport.reset();
        project.reset();
        if (output)
            renderer->ReleaseTexture(output);
        if (reference)
            renderer->ReleaseTexture(reference);
    }
    // These three are set last, so when they are non-null the renderer, resources and project
    // exist as well.
    bool Ready() const { return viewport && output && reference; }

    // The same settings as a solid frame, so a pick sees the scene as Frame(true) draws it.
    RenderingContext PickContext() const
    {
        RenderingContext context(0, 0, Width, Height, 1.0f, 1.0f);
        context.viewDirectionKind = ViewPerspective;
        context.modelSpace = ModelSpaceScreen;
        context.solidFaces = 1;
        return context;
    }

    // A click on the middle of the view; what it found is checked once, so that a pick that finds nothing shows.
    std::uint32_t PickAt()
    {
        RenderingContext context = PickContext();
        // The result writes into the set shared by all picks of this bench, so the count has to be
        // read before the next pick.
        ViewportRenderer::PickResult result(objects);
        const float point[2] = {float(Width) / 2, float(Height) / 2};
        RenderLock lock(*resources);
        viewport->PickAt(context, camera, point, 0, result);
        return objects.Count;
    }

    // A drag over the middle quarter of the view, left to right (window) or right to left (crossing).
    std::uint32_t PickInRectangle(bool crossing)
    {
        RenderingContext context = PickContext();
        ViewportRenderer::PickResult result(objects);
        const float x0 = float(Width) * 0.25f, x1 = float(Width) * 0.75f;
        // Only the x values swap; the drag runs downwards both ways. At 1920 x 1080 a window drag
        // goes from (480, 270) to (1440, 810) and a crossing one from (1440, 270) to (480, 810),
        // covering the same area.
        const float corners[4] = {crossing ? x1 : x0, float(Height) * 0.25f, crossing ? x0 : x1,
                                  float(Height) * 0.75f};
        RenderLock lock(*resources);
        viewport->PickInRectangle(context, camera, corners, 0, result);
        return objects.Count;
    }

    // One frame of the view, finished.
    void Frame(bool solid)
    {
        RenderingContext context(0, 0, Width, Height, 1.0f, 1.0f);
        context.viewDirectionKind = ViewPerspective;
        context.modelSpace = ModelSpaceScreen;
        context.solidFaces = solid ? 1 : 0;
        {
            // The inner block drops the lock before the pixel is read back.
            RenderLock lock(*resources);
            viewport->Render(output, context, camera, 2, [](RenderCommandEncoder*) {});
        }
        Finish(output);
    }

    // The reference: clear, one full-screen triangle in one colour, finish.
    void Reference()
    {
        {
            RenderLock lock(*resources);
            CommandBuffer* commands = renderer->AcquireCommandBuffer();
            {
                // This scope destroys the encoder before Commit, so the pass is closed by the time
                // its commands are handed over.
                OutputDescription description;
                description.colors[0].texture = reference;
                RenderCommandEncoder encoder(commands, description);
                encoder.SetViewport(0, 0, Width, Height);
                encoder.state.vertexProgram = resources->programs.ScreenspaceVS;
                encoder.state.fragmentShader = resources->programs.ViewportColorFS;
                encoder.SetColorParameter(0x336699, 255);
                // No vertex buffer is set here; the vertex program gets nothing but the three
                // vertex numbers to place the triangle.
                encoder.Draw(PrimitiveTriangleList, 3, 0);
            }
            commands->Commit();
        }
        Finish(reference);
    }

    // The centre pixel cannot be delivered until the drawing into the texture is done, so the read
    // waits for it, while copying a single pixel adds little. Its four bytes fill the integer
    // exactly, and DoNotOptimize keeps the value in use.
    void Finish(Texture* texture)
    {
        std::uint32_t pixel = 0;
        renderer->ReadTexture(texture, &pixel, Width / 2, Height / 2, 1, 1);
        benchmark::DoNotOptimize(pixel);
    }

    // Declaration order matters: members are destroyed in reverse, so the renderer outlives the
    // resources created from it.
    std::unique_ptr<D3D11Renderer> renderer;
    std::unique_ptr<RenderResources> resources;
    std::unique_ptr<Model::Base::Project> project;
    std::unique_ptr<ViewportRenderer> viewport;
    Texture* output = nullptr;
    Texture* reference = nullptr;
    CameraView camera;
    const int Width;
    const int Height;
    // Must be declared before the set below, which is built on its data pointer, and must not be
    // resized afterwards. Its 65536 entries leave ample room for 5,000 bodies.
    std::vector<UI::Support::ObjectSet::Entry> storage = std::vector<UI::Support::ObjectSet::Entry>(65536);
    UI::Support::ObjectSet objects{storage.data()};
};

// Built by the first call, so that caller pays for the whole set-up; main makes sure this happens
// outside the timings.
Bench& TheBench()
{
    static Bench bench(FrameWidth, FrameHeight);
    return bench;
}

Bench& ThePickBench()
{
    static Bench bench(PickWidth, PickHeight);
    return bench;
}

// The default argument is evaluated only when a caller leaves the bench out, so the pick
// benchmarks do not build the frame bench through it. A bench that is not ready is reported as an
// error instead of being dereferenced.
template <typename Step> void Repeat(benchmark::State& state, Step step, Bench& bench = TheBench())
{
    if (!bench.Ready())
    {
        state.SkipWithError("no renderer on llvmpipe");
        return;
    }
    for (auto _ : state)
        step(bench);
}

void SolidUnlitFrame(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { bench.Frame(true); });
}

void WireframeFrame(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { bench.Frame(false); });
}

void ReferencePass(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { bench.Reference(); });
}

void PickAtCentre(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { benchmark::DoNotOptimize(bench.PickAt()); }, ThePickBench());
}

void PickInRectangleWindow(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { benchmark::DoNotOptimize(bench.PickInRectangle(false)); }, ThePickBench());
}

void PickInRectangleCrossing(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { benchmark::DoNotOptimize(bench.PickInRectangle(true)); }, ThePickBench());
}

void PickReferencePass(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { bench.Reference(); }, ThePickBench());
}

void PrintPickRatios()
{
    Bench& bench = ThePickBench();
    if (!bench.Ready())
        return;
    // Each call returns its count by value, so the unspecified order in which the arguments are
    // evaluated cannot mix the numbers up. A zero here would show that a timing below measured a
    // pick that hit nothing.
    std::printf("at %d x %d: a click finds %u node(s), a window drag %u, a crossing drag %u\n", PickWidth, PickHeight,
                bench.PickAt(), bench.PickInRectangle(false), bench.PickInRectangle(true));
    constexpr int Rounds = 20;
    const struct
    {
        const char* name;
        // 0 is a click, 1 a window drag, 2 a crossing drag; comparing with 2 below yields the
        // crossing flag.
        int kind;
    } picks[] = {{"PickAt", 0}, {"PickInRectangle (window)", 1}, {"PickInRectangle (crossing)", 2}};
    for (const auto& pick : picks)
    {
        const RoundMedians medians = MedianOfAlternatingRounds(
            Rounds,
            [&] {
                if (pick.kind == 0)
                    bench.PickAt();
                else
                    bench.PickInRectangle(pick.kind == 2);
            },
            [&] { bench.Reference(); });
        std::printf("%s of %d bodies at %d x %d, median of %d alternating rounds: %.3f ms; reference pass %.3f ms; "
                    "ratio %.1f\n",
                    pick.name, BodyCount, PickWidth, PickHeight, Rounds, medians.first * 1000, medians.second * 1000,
                    medians.first / medians.second);
    }
}

void PrintRatios()
{
    Bench& bench = TheBench();
    if (!bench.Ready())
        return;
    constexpr int Rounds = 40;
    for (bool solid : {true, false})
    {
        // Both medians come from the same interleaved rounds, so a slow spell of the machine tends
        // to hit both sides of the ratio.
        const RoundMedians medians =
            MedianOfAlternatingRounds(Rounds, [&] { bench.Frame(solid); }, [&] { bench.Reference(); });
        std::printf("%s frame of %d bodies at %d x %d, median of %d alternating rounds: %.3f ms; reference pass "
                    "(clear, one full-screen triangle, finish) %.3f ms; ratio %.1f\n",
                    solid ? "solid unlit" : "wireframe", BodyCount, FrameWidth, FrameHeight, Rounds,
                    medians.first * 1000, medians.second * 1000, medians.first / medians.second);
    }
}

} // namespace

BENCHMARK(ReferencePass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SolidUnlitFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WireframeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PickReferencePass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PickAtCentre)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PickInRectangleWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PickInRectangleCrossing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so whatever remains is a mistake and ends
    // the run before any costly set-up.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The set-up, the first synchronisation and the shaders' first compilation stay out of the measurements.
    if (TheBench().Ready())
    {
        TheBench().Frame(true);
        TheBench().Frame(false);
        TheBench().Reference();
    }
    if (ThePickBench().Ready())
    {
        ThePickBench().PickAt();
        ThePickBench().PickInRectangle(false);
        ThePickBench().Reference();
    }
    benchmark::RunSpecifiedBenchmarks();
    // The ratios use rounds of their own and are printed whichever benchmarks a filter selected.
    PrintRatios();
    PrintPickRatios();
    benchmark::Shutdown();
    return 0;
}
