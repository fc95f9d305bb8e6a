// Encoding a 3840 x 2160 RGBA still (a rendered frame) to PNG and to JPEG through the program's codecs, beside the
// simplest encode of the same pixels straight through each library: libpng's simplified writer from the BGRA
// pixels, and libjpeg-turbo into its memory destination from the BGRA pixels at the same quality. Decoding that
// JPEG into an image, beside libjpeg-turbo's decode of the same bytes from memory straight to BGRA rows of one
// block. After the Google Benchmark table, each "ratio" line gives our time divided by the library's (the best of
// several runs of each, taken in turns).

#include "Core/Imaging/ImageCodecs.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

using Core::Imaging::Image;

constexpr std::uint32_t Width = 3840;
constexpr std::uint32_t Height = 2160;

// Gradients, a few soft discs of light and a little grain, like a rendered stage picture.
Core::Types::Ref<Image> MakeStill()
{
    Core::Types::Ref<Image> image(Image::Create(Width, Height, true));
    std::uint32_t grain = 12345;
    struct Disc
    {
        float x, y, radius, r, g, b;
    };
    const Disc discs[] = {
        {900, 700, 420, 1.0f, 0.3f, 0.1f}, {2400, 1100, 600, 0.2f, 0.5f, 1.0f}, {3200, 400, 300, 0.9f, 0.9f, 0.4f}};
    for (std::uint32_t y = 0; y < Height; ++y)
    {
        for (std::uint32_t x = 0; x < Width; ++x)
        {
            float r = 0.05f + 0.1f * x / Width, g = 0.04f, b = 0.08f + 0.15f * y / Height;
            for (const Disc& d : discs)
            {
                const float dx = x - d.x, dy = y - d.y;
                const float light = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / d.radius);
                r += light * d.r, g += light * d.g, b += light * d.b;
            }
            grain = grain * 1664525u + 1013904223u;
            const float noise = float((grain >> 24) & 7) - 3.5f;
            auto byte = [noise](float v) {
                return std::uint32_t(std::clamp(std::pow(std::min(v, 1.0f), 1 / 2.2f) * 255.0f + noise, 0.0f, 255.0f));
            };
            image->GetPixels()[y * Width + x] = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
        }
    }
    return image;
}

const Image& Still()
{
    static Core::Types::Ref<Image> still = MakeStill();
    return *still;
}

std::size_t OurPng()
{
    Core::Imaging::ByteBuffer out;
    Core::Imaging::EncodePng(Still(), out);
    return out.Count();
}

std::size_t OurJpeg()
{
    Core::Imaging::ByteBuffer out;
    Core::Imaging::EncodeJpeg(Still(), out);
    return out.Count();
}

std::size_t LibpngSimplest()
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = Width;
    image.height = Height;
    image.format = PNG_FORMAT_BGRA;
    // One pass into a block of the largest size the image can take.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    void* memory = std::malloc(size);
    if (!png_image_write_to_memory(&image, memory, &size, 0, Still().GetPixels(), 0, nullptr))
        size = 0;
    std::free(memory);
    return size;
}

std::size_t LibjpegSimplest()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = Width;
    info.image_height = Height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_start_compress(&info, TRUE);
    auto* pixels = reinterpret_cast<JSAMPLE*>(const_cast<std::uint32_t*>(Still().GetPixels()));
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = pixels + std::size_t(info.next_scanline) * Width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return size;
}

// The still as our JPEG encoder writes it: what a project's pictures and gobo images are.
const Core::Imaging::ByteBuffer& StillJpeg()
{
    static const Core::Imaging::ByteBuffer encoded = [] {
        Core::Imaging::ByteBuffer out;
        Core::Imaging::EncodeJpeg(Still(), out);
        return out;
    }();
    return encoded;
}

std::size_t OurJpegDecode()
{
    const Core::Imaging::ByteBuffer& jpeg = StillJpeg();
    Core::Types::Ref<Image> image(Core::Imaging::DecodeJpeg(Core::Types::Uuid(), jpeg.Data(), jpeg.Count()));
    return image ? std::size_t(image->GetPixelCount()) : 0;
}

std::size_t LibjpegDecodeToBgra()
{
    const Core::Imaging::ByteBuffer& jpeg = StillJpeg();
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.Data(), jpeg.Count());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::size_t pitch = std::size_t(info.output_width) * 4;
    auto* pixels = static_cast<JSAMPLE*>(std::malloc(pitch * info.output_height));
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels + pitch * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const std::size_t count = std::size_t(info.output_width) * info.output_height;
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    return count;
}

template <std::size_t (*Work)()> void Run(benchmark::State& state)
{
    Still();
    std::size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = Work());
    state.counters["output_bytes"] = double(bytes);
}

BENCHMARK(Run<OurPng>)->Name("EncodePng 3840x2160 RGBA")->Unit(benchmark::kMillisecond);
BENCHMARK(Run<LibpngSimplest>)->Name("libpng png_image_write_to_memory BGRA")->Unit(benchmark::kMillisecond);
BENCHMARK(Run<OurJpeg>)->Name("EncodeJpeg 3840x2160 (Exif, ICC)")->Unit(benchmark::kMillisecond);
BENCHMARK(Run<LibjpegSimplest>)->Name("libjpeg jpeg_mem_dest BGRA q80")->Unit(benchmark::kMillisecond);
BENCHMARK(Run<OurJpegDecode>)->Name("DecodeJpeg 3840x2160")->Unit(benchmark::kMillisecond);
BENCHMARK(Run<LibjpegDecodeToBgra>)->Name("libjpeg jpeg_mem_src to BGRA")->Unit(benchmark::kMillisecond);

double Milliseconds(std::size_t (*work)())
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PrintRatio(const char* what, std::size_t (*ours)(), std::size_t (*library)(), double target = 1.20)
{
    double a = 1e300, b = 1e300;
    for (int round = 0; round < 5; ++round)
    {
        a = std::min(a, Milliseconds(ours));
        b = std::min(b, Milliseconds(library));
    }
    std::printf("ratio %-11s ours %8.1f ms, library %8.1f ms, ours/library %5.2f (target %.2f or less)\n", what, a,
                b, a / b, target);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Still();
    PrintRatio("PNG", OurPng, LibpngSimplest);
    PrintRatio("JPEG", OurJpeg, LibjpegSimplest);
    StillJpeg();
    PrintRatio("JPEG decode", OurJpegDecode, LibjpegDecodeToBgra, 1.10);
    return 0;
}
