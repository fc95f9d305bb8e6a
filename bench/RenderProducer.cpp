// Stills of the test venue (tests/UI/Gx/TestVenue.h) at 3840 x 2160 on llvmpipe.
//
// Render: RenderProducer::Render of a live still (the viewport renderer's frame, the title block, the copy into
// the read-back texture and its read) beside the same frame drawn by the viewport renderer straight into a target
// of that size and read with one ReadTexture of the whole target (one glGetTextureImage). Target: within 1.3x.
//
// PNG: the save of that still (Image::Save, our encoder over libpng and the file write) beside libpng writing
// the same rows with the same settings (RGB, 8 bits, no interlacing, default compression and filters) to a file
// through stdio. Target: within 1.2x.
//
// The ratios at the end come from rounds that alternate the two ways, so that both see the same load.

#include "AlternatingRounds.h"
#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Document/Document.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Gx/ViewportRenderer.h"
#include "UI/Support/RenderProducer.h"
#include "UI/Support/ViewDrawing.h"

#include "UI/Gx/TestVenue.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace UI::Gx;
using Core::Types::String;
using UI::Support::RenderProducer;

constexpr std::int32_t Preset = 5;
constexpr std::uint32_t Width = 3840;
constexpr std::uint32_t Height = 2160;

struct Bench
{
    Bench()
    {
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("EGL_PLATFORM", "surfaceless", 1);
        ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        renderer = D3D11Renderer::Create();
        if (!renderer)
            return;
        resources = RenderResources::Create(renderer.get());
        if (!resources)
            return;
        venue = std::make_unique<TestVenue::Venue>();
        venue->view->Type.Set(Model::Base::SimulatorView::Types(2), false);
        venue->view->ProjectInformation.Set(true, false);
        venue->project->ProjectName.Set(String(u"Showdeck Arena"), false);
        venue->project->ProjectDate.Set(String(u"12 May 2026"), false);
        drawing = UI::Support::ViewDrawing::CreateViewport(*venue->project, renderer.get(), resources.get());
        {
            RenderLock lock(*resources);
            reference.reset(ViewportRenderer::Create(*venue->project, renderer.get(), resources.get()));
            TextureDescription description;
            description.format = TextureFormat::Bgra8Srgb;
            description.flags = TextureTarget | TextureCpuReadable;
            description.width = Width;
            description.height = Height;
            description.debugName = "Benchmark Output";
            output = renderer->CreateTexture(description, nullptr);
        }
        if (!drawing || !reference || !output)
            return;
        RenderProducer::Sources sources;
        sources.drawing = drawing.get();
        sources.renderer = renderer.get();
        sources.resources = resources.get();
        sources.project = venue->project.get();
        sources.node = venue->view;
        producer = RenderProducer::Create(sources, Preset, false);
        image = Core::Imaging::Image::Create(Width, Height, false);
        pixels.resize(std::size_t(Width) * Height * 4);
        char folder[] = "/tmp/showdeck-bench-XXXXXX";
        if (::mkdtemp(folder) != nullptr)
            directory = folder;
    }
    ~Bench()
    {
        if (!directory.empty())
        {
            std::remove((directory + "/ours.png").c_str());
            std::remove((directory + "/libpng.png").c_str());
            ::rmdir(directory.c_str());
        }
        if (!resources)
            return;
        RenderLock lock(*resources);
        producer.reset();
        drawing.reset();
        reference.reset();
        if (output)
            renderer->ReleaseTexture(output);
        venue.reset();
    }
    bool Ready() const { return producer && producer->GetTarget() && image && !directory.empty(); }

    bool Still() { return producer->Render(0, image->GetPixels()); }

    // The same frame by hand: the context the producer builds, the viewport renderer into a target of the size,
    // one read of the whole target.
    bool Frame()
    {
        RenderLock lock(*resources);
        Model::Base::Document::ReadScope read(venue->project.get());
        RenderingContext context(0, 0, std::int32_t(Width), std::int32_t(Height), 1.0f, 4.0f / 3.0f);
        RenderProducer::FillContext(context, *venue->view, *venue->project, Height, false, 0);
        const CameraView camera(*venue->view->ViewCamera.Get());
        reference->Render(output, context, camera, 10, [](RenderCommandEncoder*) {});
        return renderer->ReadTexture(output, pixels.data(), 0, 0, Width, Height);
    }

    bool SavePng() { return image->Save(String::FromUtf8(directory + "/ours.png")); }

    // libpng on its own: the same rows (blue, green, red, alpha pixels turned into RGB) with the same settings.
    bool LibpngPng()
    {
        FILE* file = std::fopen((directory + "/libpng.png").c_str(), "wb");
        if (!file)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        std::vector<std::uint8_t> row(std::size_t(Width) * 3);
        bool ok = png && info;
        if (ok && setjmp(png_jmpbuf(png)) == 0)
        {
            png_init_io(png, file);
            png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            const std::uint32_t* source = image->GetPixels();
            for (std::uint32_t y = 0; y < Height; ++y)
            {
                for (std::uint32_t x = 0; x < Width; ++x)
                {
                    const std::uint32_t p = source[std::size_t(y) * Width + x];
                    row[3 * x] = std::uint8_t(p >> 16);
                    row[3 * x + 1] = std::uint8_t(p >> 8);
                    row[3 * x + 2] = std::uint8_t(p);
                }
                png_write_row(png, row.data());
            }
            png_write_end(png, nullptr);
        }
        else
            ok = false;
        png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
        return std::fclose(file) == 0 && ok;
    }

    std::unique_ptr<D3D11Renderer> renderer;
    std::unique_ptr<RenderResources> resources;
    std::unique_ptr<TestVenue::Venue> venue;
    std::unique_ptr<UI::Support::ViewDrawing> drawing;
    std::unique_ptr<ViewportRenderer> reference;
    std::unique_ptr<RenderProducer> producer;
    Texture* output = nullptr;
    Core::Types::Ref<Core::Imaging::Image> image;
    std::vector<std::uint8_t> pixels;
    std::string directory;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

template <typename Step> void Repeat(benchmark::State& state, Step step)
{
    Bench& bench = TheBench();
    if (!bench.Ready())
    {
        state.SkipWithError("no renderer on llvmpipe");
        return;
    }
    for (auto _ : state)
        if (!step(bench))
        {
            state.SkipWithError("the step failed");
            return;
        }
}

void ProducerRender(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { return bench.Still(); });
}

void ViewportFrameAndRead(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { return bench.Frame(); });
}

void ImageSavePng(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { return bench.SavePng(); });
}

void LibpngWrite(benchmark::State& state)
{
    Repeat(state, [](Bench& bench) { return bench.LibpngPng(); });
}

void PrintRatios()
{
    Bench& bench = TheBench();
    if (!bench.Ready())
        return;
    constexpr int Rounds = 10;
    const RoundMedians frames =
        MedianOfAlternatingRounds(Rounds, [&] { bench.Still(); }, [&] { bench.Frame(); });
    std::printf("RenderProducer::Render at %u x %u, median of %d alternating rounds: %.1f ms; viewport renderer frame "
                "and one read %.1f ms; ratio %.2f (target 1.3)\n",
                Width, Height, Rounds, frames.first * 1000, frames.second * 1000, frames.first / frames.second);
    const RoundMedians pngs =
        MedianOfAlternatingRounds(Rounds, [&] { bench.SavePng(); }, [&] { bench.LibpngPng(); });
    std::printf("PNG save of the still, median of %d alternating rounds: %.1f ms; libpng with the same rows and "
                "settings %.1f ms; ratio %.2f (target 1.2)\n",
                Rounds, pngs.first * 1000, pngs.second * 1000, pngs.first / pngs.second);
}

} // namespace

BENCHMARK(ProducerRender)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(ViewportFrameAndRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(ImageSavePng)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(LibpngWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The set-up, the first synchronisation and the shaders' first compilation stay out of the measurements.
    if (TheBench().Ready())
    {
        TheBench().Still();
        TheBench().Frame();
    }
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
