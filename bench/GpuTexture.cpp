// Uploading a 1920 x 1080 BGRA8 sRGB picture into a new texture and reading it back, through the renderer
// (CreateTexture with the pixels as initial data, ReadTexture, ReleaseTexture) beside the same OpenGL calls made
// directly on the same context (create, storage, filters, upload, read, delete), in the same run. Both hold the device's
// lock throughout, as a frame does. The ratio at the end is the renderer's over the direct calls'.
#include "Platform/Gpu/Device.h"
#include "UI/Gx/D3D11Renderer.h"

#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>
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

double rendererSeconds = 0;
double directSeconds = 0;

void ThroughTheRenderer(benchmark::State& state)
{
    UI::Gx::D3D11Renderer* renderer = Renderer();
    if (!renderer)
    {
        state.SkipWithError("no OpenGL 4.5 device");
        return;
    }
    UI::Gx::TextureDescription description;
    description.flags = UI::Gx::TextureCpuReadable;
    description.format = UI::Gx::TextureFormat::Bgra8Srgb;
    description.width = Width;
    description.height = Height;
    std::vector<std::uint32_t> read(Picture().size());
    Platform::Gpu::ContextLock lock(renderer->GetDevice());
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        UI::Gx::Texture* texture = renderer->CreateTexture(description, Picture().data());
        if (!texture || !renderer->ReadTexture(texture, read.data(), 0, 0, Width, Height))
            state.SkipWithError("the texture could not be made or read");
        renderer->ReleaseTexture(texture);
        benchmark::DoNotOptimize(read.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    rendererSeconds = total / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Width * Height * 4 * 2);
}

void DirectCalls(benchmark::State& state)
{
    UI::Gx::D3D11Renderer* renderer = Renderer();
    if (!renderer)
    {
        state.SkipWithError("no OpenGL 4.5 device");
        return;
    }
    std::vector<std::uint32_t> read(Picture().size());
    Platform::Gpu::ContextLock lock(renderer->GetDevice());
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        GLuint name = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        glTextureStorage2D(name, 1, GL_SRGB8_ALPHA8, Width, Height);
        glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTextureSubImage2D(name, 0, 0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Picture().data());
        glGetTextureSubImage(name, 0, 0, 0, 0, Width, Height, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                             GLsizei(read.size() * 4), read.data());
        glDeleteTextures(1, &name);
        benchmark::DoNotOptimize(read.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    directSeconds = total / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * Width * Height * 4 * 2);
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
    if (rendererSeconds > 0 && directSeconds > 0)
        std::printf("1920 x 1080 BGRA8 upload and read-back: renderer %.2f ms, direct OpenGL %.2f ms, ratio %.3f\n",
                    rendererSeconds * 1000, directSeconds * 1000, rendererSeconds / directSeconds);
    return 0;
}
