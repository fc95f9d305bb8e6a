// Recording 20,000 draws of one mesh with 1,000 materials into a command buffer and executing it on a device
// context that does nothing (the renderer on a null device), beside a plain copy of the same 20,000 draw items
// into preallocated draw-item blocks, in the same run. The list is sorted and instanced, as the body passes record
// theirs; the materials come in a scrambled order. The ratio at the end, recording and execution over the copy,
// comes from rounds that alternate the two.
#include "AlternatingRounds.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderCommandEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int DrawCount = 20000;
constexpr int MaterialCount = 1000;

struct Frame
{
    Frame()
        : device(Platform::Gpu::Device::CreateNull()),
          renderer(UI::Gx::D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(*device)))
    {
        format.attributeCounts[0] = 2;
        format.attributes[0][0] = {0, 3, 0, 0};
        format.attributes[0][1] = {0, 3, 1, 12};
        format.strides[0] = 24;
        format.UpdateHash();
        program = renderer->CompileVertexProgram("plain", "instanced");
        shader = renderer->CompileFragmentShader("pixel");
        vertices = renderer->CreateVertexBuffer({24 * 24, &format, UI::Gx::UsageStatic}, nullptr);
        indices = renderer->CreateIndexBuffer({36 * 2, UI::Gx::IndexKind16, UI::Gx::UsageStatic}, nullptr);
        UI::Gx::TextureDescription description;
        description.flags = UI::Gx::TextureShaderReadable | UI::Gx::TextureTarget;
        description.width = 1920;
        description.height = 1080;
        target = renderer->CreateTexture(description, nullptr);
        for (int i = 0; i < MaterialCount; ++i)
        {
            UI::Gx::MaterialDescription material;
            material.baseColor[0] = float(i) / MaterialCount;
            materials.push_back(renderer->CreateMaterial(material));
        }
        // The items as the encoder's state holds them at each draw.
        for (int i = 0; i < DrawCount; ++i)
        {
            UI::Gx::DrawItem item;
            SetUp(item, i);
            item.primitive = UI::Gx::PrimitiveTriangleList;
            item.indexCount = 36;
            items.push_back(item);
        }
        for (int i = 0; i < (DrawCount + UI::Gx::DrawItemBlockSize - 1) / UI::Gx::DrawItemBlockSize; ++i)
            blocks.push_back(std::make_unique<UI::Gx::DrawItem[]>(UI::Gx::DrawItemBlockSize));
    }
    ~Frame()
    {
        for (auto material : materials)
            renderer->ReleaseMaterial(material);
        renderer->ReleaseTexture(target);
        renderer->ReleaseVertexBuffer(vertices);
        renderer->ReleaseIndexBuffer(indices);
        renderer->ReleaseVertexProgram(program);
        renderer->ReleaseFragmentShader(shader);
        renderer.reset();
    }
    bool Ready() const { return renderer && program && shader && vertices && indices && target; }

    // The state of draw i: the mesh, a scrambled material and a transform of its own.
    void SetUp(UI::Gx::DrawItem& state, int i) const
    {
        state.vertexProgram = program;
        state.fragmentShader = shader;
        state.vertexBuffers[0] = vertices;
        state.indexBuffer = indices;
        state.depthComparison = UI::Gx::DepthLessEqual;
        state.depthWrite = 1;
        state.material = materials[std::size_t(i * 7919 % MaterialCount)];
        state.model[12] = float(i % 200);
        state.model[13] = float(i / 200);
    }

    void RecordAndExecute()
    {
        UI::Gx::CommandBuffer* buffer = renderer->AcquireCommandBuffer();
        {
            UI::Gx::OutputDescription output;
            output.colors[0].texture = target;
            UI::Gx::RenderCommandEncoder encoder(buffer, output);
            encoder.GetDrawList()->sorted = true;
            encoder.GetDrawList()->instancing = true;
            for (int i = 0; i < DrawCount; ++i)
            {
                SetUp(encoder.state, i);
                encoder.DrawIndexed(36);
            }
        }
        buffer->Commit();
    }

    void Copy()
    {
        for (int i = 0; i < DrawCount; ++i)
            blocks[std::size_t(i / UI::Gx::DrawItemBlockSize)][std::size_t(i % UI::Gx::DrawItemBlockSize)] =
                items[std::size_t(i)];
        benchmark::DoNotOptimize(blocks.back().get());
        benchmark::ClobberMemory();
    }

    std::unique_ptr<Platform::Gpu::Device> device;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    UI::Gx::VertexFormat format;
    UI::Gx::VertexProgram* program = nullptr;
    UI::Gx::FragmentShader* shader = nullptr;
    UI::Gx::VertexBuffer* vertices = nullptr;
    UI::Gx::IndexBuffer* indices = nullptr;
    UI::Gx::Texture* target = nullptr;
    std::vector<UI::Gx::MaterialHandle> materials;
    std::vector<UI::Gx::DrawItem> items;
    std::vector<std::unique_ptr<UI::Gx::DrawItem[]>> blocks;
};

Frame& TheFrame()
{
    static Frame frame;
    return frame;
}

void RecordAndExecute(benchmark::State& state)
{
    Frame& frame = TheFrame();
    if (!frame.Ready())
    {
        state.SkipWithError("the renderer could not be set up");
        return;
    }
    for (auto _ : state)
        frame.RecordAndExecute();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * DrawCount);
}

void CopyItems(benchmark::State& state)
{
    Frame& frame = TheFrame();
    for (auto _ : state)
        frame.Copy();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * DrawCount);
}

// The ratio from alternating rounds.
void PrintRatio()
{
    Frame& frame = TheFrame();
    if (!frame.Ready())
        return;
    constexpr int Rounds = 300;
    const RoundMedians medians =
        MedianOfAlternatingRounds(Rounds, [&] { frame.RecordAndExecute(); }, [&] { frame.Copy(); });
    const double ours = medians.first, copy = medians.second;
    std::printf("%d draws with %d materials, median of %d alternating rounds: recorded and executed on the no-op "
                "device context %.3f ms, plain copy of the items %.3f ms, ratio %.2f\n",
                DrawCount, MaterialCount, Rounds, ours * 1000, copy * 1000, ours / copy);
}

} // namespace

BENCHMARK(CopyItems)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RecordAndExecute)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The set-up and the first frame (which grows the pools) stay out of both measurements.
    TheFrame().RecordAndExecute();
    TheFrame().Copy();
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
