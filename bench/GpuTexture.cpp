// Uploading a 1920 x 1080 BGRA8 sRGB picture into a new texture and reading it back, through the renderer
// (CreateTexture with the pixels as initial data, ReadTexture, ReleaseTexture) beside the same OpenGL calls made
// directly on the same context (create, storage, filters, upload, read, delete), in the same run. Both hold the
// device's lock throughout, as a frame does. The ratio at the end, the renderer's over the direct calls', comes from
// rounds that alternate the two.
#include "AlternatingRounds.h"
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr std::uint32_t Width = 1920;
constexpr std::uint32_t Height = 1080;

UI::Gx::D3D11Renderer* Renderer()
{
    static std::unique_ptr<UI::Gx::D3D11Renderer> renderer = UI::Gx::D3D11Renderer::Create();
    return renderer.get();
}

const std::vector<std::uint32_t>& Picture()
{
    static const std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> made(std::size_t(Width) * Height);
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
        return made;
    }();
    return pixels;
}

UI::Gx::TextureDescription PictureDescription()
{
    UI::Gx::TextureDescription description;
    description.flags = UI::Gx::TextureCpuReadable;
    description.format = UI::Gx::TextureFormat::Bgra8Srgb;
    description.width = Width;
    description.height = Height;
    return description;
}

// One upload and read-back each way; false when the renderer could not make or read the texture.
bool UploadAndReadThroughTheRenderer(UI::Gx::D3D11Renderer& renderer, std::vector<std::uint32_t>& read)
{
    UI::Gx::Texture* texture = renderer.CreateTexture(PictureDescription(), Picture().data());
    const bool done = texture && renderer.ReadTexture(texture, read.data(), 0, 0, Width, Height);
    renderer.ReleaseTexture(texture);
    benchmark::DoNotOptimize(read.data());
    return done;
}

void UploadAndReadDirectly(std::vector<std::uint32_t>& read)
{
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureStorage2D(name, 1, GL_SRGB8_ALPHA8, Width, Height);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTextureSubImage2D(name, 0, 0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Picture().data());
    glGetTextureSubImage(name, 0, 0, 0, 0, Width, Height, 1, GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(read.size() * 4),
                         read.data());
    glDeleteTextures(1, &name);
    benchmark::DoNotOptimize(read.data());
}

// Runs one way of uploading and reading back under the device's lock for as long as the benchmark asks.
template <typename Step> void Measure(benchmark::State& state, Step step)
{
    UI::Gx::D3D11Renderer* renderer = Renderer();
    if (!renderer)
    {
        state.SkipWithError("no OpenGL 4.5 device");
        return;
    }
    std::vector<std::uint32_t> read(Picture().size());
    Platform::Gpu::ContextLock lock(renderer->GetDevice());
    for (auto _ : state)
        if (!step(*renderer, read))
            state.SkipWithError("the texture could not be made or read");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Width * Height * 4 * 2);
}

void ThroughTheRenderer(benchmark::State& state)
{
    Measure(state, UploadAndReadThroughTheRenderer);
}

void DirectCalls(benchmark::State& state)
{
    Measure(state, [](UI::Gx::D3D11Renderer&, std::vector<std::uint32_t>& read) {
        UploadAndReadDirectly(read);
        return true;
    });
}

// The ratio from alternating rounds.
void PrintRatio()
{
    UI::Gx::D3D11Renderer* renderer = Renderer();
    if (!renderer)
        return;
    constexpr int Rounds = 200;
    std::vector<std::uint32_t> read(Picture().size());
    Platform::Gpu::ContextLock lock(renderer->GetDevice());
    const RoundMedians medians = MedianOfAlternatingRounds(
        Rounds, [&] { UploadAndReadThroughTheRenderer(*renderer, read); }, [&] { UploadAndReadDirectly(read); });
    const double ours = medians.first, theirs = medians.second;
    std::printf("1920 x 1080 BGRA8 upload and read-back, median of %d alternating rounds: renderer %.2f ms, direct "
                "OpenGL %.2f ms, ratio %.3f\n",
                Rounds, ours * 1000, theirs * 1000, ours / theirs);
}

} // namespace

BENCHMARK(DirectCalls)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ThroughTheRenderer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The device's start and the picture's first touch stay out of both measurements.
    Renderer();
    Picture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio();
    return 0;
}
