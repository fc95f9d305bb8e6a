// A busy plot view through the primitive renderer: 100,000 line segments and 20,000 triangles in 2,000 draw
// calls over four layers, drawn (sorted, uploaded and recorded) and executed on a device context that does
// nothing (the renderer on a null device), beside a plain copy of the same vertex arrays in the same run. The
// ratio at the end comes from rounds that alternate the two; refilling the buffer, which every frame's drawing
// code does, is left out of both.
#include "AlternatingRounds.h"
#include "Core/EmbeddedFiles.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using UI::Support::PrimitiveBuffer;

constexpr std::uint32_t SegmentCount = 100000;
constexpr std::uint32_t TriangleCount = 20000;
constexpr std::uint32_t LineCalls = 1500;
constexpr std::uint32_t TriangleCalls = 500;

// Construction can stop half way: each failed step returns early and leaves primitives null, which
// is what Ready reports. The fixed vertex and call lists are made once here; Refill copies them
// into the buffer for each draw.
struct View
{
    View()
        : device(Platform::Gpu::Device::CreateNull()),
          renderer(UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device))),
          buffer(false)
    {
        if (!renderer)
            return;
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        resources = UI::Gx::RenderResources::Create(renderer.get());
        if (!resources)
            return;
        primitives = new UI::Gx::PrimitiveRenderer(renderer.get(), resources.get(), 1);
        lines.resize(SegmentCount);
        for (std::uint32_t i = 0; i < SegmentCount; ++i)
        {
            // Short diagonal segments on a grid 1,000 wide and 100 high: segment 1,234 starts at
            // (234, 1) and ends at (234.5, 1.5).
            const float x = float(i % 1000), y = float(i / 1000);
            lines[i].Vertices[0].Position = {x, y, 0};
            lines[i].Vertices[1].Position = {x + 0.5f, y + 0.5f, 0};
        }
        triangles.resize(TriangleCount);
        for (std::uint32_t i = 0; i < TriangleCount; ++i)
            for (int k = 0; k < 3; ++k)
                triangles[i].Vertices[k].Position = {float(i % 500) + k, float(i / 500), 0};
        // Calls as a plot draws them: symbols of a few dozen colours and three widths on four layers, in the
        // order the objects come, not sorted.
        auto makeCalls = [](std::uint32_t calls, std::uint32_t primitives, std::uint32_t seed) {
            std::vector<PrimitiveBuffer::DrawCall> result(calls);
            // 66 segments for a line call and 40 triangles for a triangle call. The ranges follow
            // each other without overlap: line call 2 starts at segment 132.
            const std::uint32_t per = primitives / calls;
            for (std::uint32_t i = 0; i < calls; ++i)
            {
                PrimitiveBuffer::DrawCall& call = result[i];
                // 7919 shares no factor with 1,500 or 500, so each value below calls comes up
                // exactly once, in a scattered but repeatable order. For the line calls it starts
                // 11, 430, 849, which gives layers 3, 2, 1. A call count that is a multiple of
                // 7919 would make every value the same.
                const std::uint32_t scrambled = (i * 7919u + seed) % calls;
                call.Layer = scrambled % 4;
                // Evaluated from left to right: the remainder by 48 first, then times 5, so there
                // are 48 shades and the largest, 235, fits a byte. Value 11 gives 407, remainder
                // 23, shade 115.
                call.Color = Core::Types::Color(std::uint8_t(scrambled * 37 % 48 * 5), 80, 160);
                call.LineWidth = 0.5f + float(scrambled % 3);
                call.BlendMode = scrambled % 5 == 0 ? 1 : 0;
                call.First = i * per;
                call.Count = per;
            }
            return result;
        };
        lineCalls = makeCalls(LineCalls, SegmentCount, 11);
        triangleCalls = makeCalls(TriangleCalls, TriangleCount, 5);
        // Sized up front so that Copy never allocates while it is timed.
        copyLines.resize(lines.size());
        copyTriangles.resize(triangles.size());
    }
    ~View()
    {
        // Users go before what they were built on: the primitive renderer holds pointers given
        // from the resources and the renderer. The device, declared first, is destroyed last,
        // after this body has released the renderer.
        primitives = nullptr;
        resources.reset();
        renderer.reset();
    }
    // primitives is created only after the renderer and the resources succeeded, so testing it
    // alone covers them all.
    bool Ready() const { return primitives != nullptr; }

    // Puts the buffer back to the same unsorted calls before each draw, so no draw profits from
    // what an earlier one left behind. Empty comes first because the calls' First values count
    // from the start of the arrays; appending to old contents would point them at old primitives.
    void Refill()
    {
        buffer.Empty();
        buffer.GetLines().Append(lines.data(), std::uint32_t(lines.size()));
        buffer.GetTriangles().Append(triangles.data(), std::uint32_t(triangles.size()));
        buffer.GetLineDrawCalls().Append(lineCalls.data(), std::uint32_t(lineCalls.size()));
        buffer.GetTriangleDrawCalls().Append(triangleCalls.data(), std::uint32_t(triangleCalls.size()));
    }
    void Draw()
    {
        UI::Gx::CommandBuffer* commands = renderer->AcquireCommandBuffer();
        {
            // The inner block ends the encoder's life before Commit, so nothing can still record
            // through it once the commands are committed.
            UI::Gx::RenderCommandEncoder encoder(commands);
            primitives->Draw(encoder, buffer);
        }
        commands->Commit();
    }
    // Copies the vertex arrays only; the draw calls are left out, so the ratio charges their
    // handling to the renderer.
    void Copy()
    {
        std::memcpy(copyLines.data(), lines.data(), lines.size() * sizeof(PrimitiveBuffer::Line));
        std::memcpy(copyTriangles.data(), triangles.data(), triangles.size() * sizeof(PrimitiveBuffer::Triangle));
        benchmark::DoNotOptimize(copyLines.data());
        benchmark::DoNotOptimize(copyTriangles.data());
        benchmark::ClobberMemory();
    }

    // The order matters: members are initialised as declared, and the renderer's adapter is built
    // from *device.
    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    Core::Types::Ref<UI::Gx::PrimitiveRenderer> primitives;
    PrimitiveBuffer buffer;
    std::vector<PrimitiveBuffer::Line> lines, copyLines;
    std::vector<PrimitiveBuffer::Triangle> triangles, copyTriangles;
    std::vector<PrimitiveBuffer::DrawCall> lineCalls, triangleCalls;
};

View& TheView()
{
    static View view;
    return view;
}

void DrawPlotView(benchmark::State& state)
{
    View& view = TheView();
    if (!view.Ready())
    {
        state.SkipWithError("the renderer could not be set up");
        return;
    }
    for (auto _ : state)
    {
        // The clock stands still during Refill, which keeps the cost of appending the arrays out
        // of the draw time.
        state.PauseTiming();
        view.Refill();
        state.ResumeTiming();
        view.Draw();
    }
    // Items are draw calls, 2,000 an iteration, not segments or triangles.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * (LineCalls + TriangleCalls));
}

void CopyVertexArrays(benchmark::State& state)
{
    View& view = TheView();
    for (auto _ : state)
        view.Copy();
}

void PrintRatio()
{
    View& view = TheView();
    if (!view.Ready())
        return;
    constexpr int Rounds = 300;
    // Refill is passed as the preparation, Draw as the first timed work and Copy as the second, so
    // medians.first is the draw. Swapping the last two would turn the ratio upside down.
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { view.Refill(); }, [&] { view.Draw(); }, [&] { view.Copy(); });
    const double ours = medians.first, copy = medians.second;
    std::printf("%u segments, %u triangles, %u draw calls, median of %d alternating rounds: drawn and executed on "
                "the no-op device context %.3f ms, plain copy of the vertex arrays %.3f ms, ratio %.2f\n",
                SegmentCount, TriangleCount, LineCalls + TriangleCalls, Rounds, ours * 1000, copy * 1000,
                ours / copy);
}

} // namespace

BENCHMARK(CopyVertexArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DrawPlotView)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
