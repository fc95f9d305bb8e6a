// One beam image of a measured table (16,384 directions sampled from a 37 × 181 table: planes every 10 degrees
// round the axis, vertical angles every degree to 180), beside the same work over a flat array: the same directions,
// the same bilinear blend of four samples, sum and square-root bytes, but with the grid cells found by dividing by
// the known steps instead of searching the table's angles. The "ratio" line gives table image time / flat time.
#include "Model/Base/Library/IesData.h"
#include "Model/Base/Library/PhotometricDataImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

using Model::Base::IesData;
using Model::Base::PhotometricDataImage;

constexpr std::uint32_t Planes = 37;
constexpr std::uint32_t Verticals = 181;
constexpr float FieldAngle = 30;
constexpr float ImageAngle = 60;
constexpr double Pi = 3.14159265358979323846;

// An uneven beam: its width changes round the axis.
float Intensity(std::uint32_t plane, std::uint32_t vertical)
{
    const double sigma = 12 + 6 * std::sin(plane * 10 * Pi / 180 * 2);
    return static_cast<float>(1000 * std::exp(-double(vertical) * vertical / (2 * sigma * sigma)));
}

const std::vector<float>& FlatSamples()
{
    static const std::vector<float> samples = [] {
        std::vector<float> s;
        for (std::uint32_t h = 0; h < Planes; ++h)
            for (std::uint32_t v = 0; v < Verticals; ++v)
                s.push_back(Intensity(h, v));
        return s;
    }();
    return samples;
}

const IesData& Table()
{
    static const Core::Types::Ref<IesData> table = [] {
        IesData::Floats vertical, horizontal, samples;
        for (std::uint32_t v = 0; v < Verticals; ++v)
            vertical.Add(static_cast<float>(v));
        for (std::uint32_t h = 0; h < Planes; ++h)
            horizontal.Add(static_cast<float>(h * 10));
        samples.Append(FlatSamples().data(), static_cast<std::uint32_t>(FlatSamples().size()));
        return Core::Types::Ref<IesData>(new IesData(1, vertical, horizontal, samples));
    }();
    return *table;
}

// The same directions and blend over the flat array; returns the mean so that nothing is left out.
float FlatImage(std::uint8_t* pixels)
{
    const std::vector<float>& s = FlatSamples();
    const double peak = *std::max_element(s.begin(), s.end());
    const double T = std::tan(double(ImageAngle / 2) * Pi / 180);
    double sum = 0;
    for (std::uint32_t j = 0; j < 128; ++j)
    {
        for (std::uint32_t i = 0; i < 128; ++i)
        {
            const double x = (double(i) - 63.5) / 63.5;
            const double y = (double(j) - 63.5) / -63.5;
            const double r = std::sqrt(x * x + y * y);
            double C = std::atan2(y, x) * 180 / Pi - 90;
            if (C < 0)
                C += 360;
            const double theta = std::atan(T * r) * 180 / Pi;
            const double hc = C / 10, vc = theta;
            const auto h0 = std::min(static_cast<std::uint32_t>(hc), Planes - 2);
            const auto v0 = std::min(static_cast<std::uint32_t>(vc), Verticals - 2);
            const double m = hc - h0, t = vc - v0;
            const float* a = &s[h0 * Verticals + v0];
            const float* b = a + Verticals;
            const double value = a[0] * (1 - m) * (1 - t) + b[0] * m * (1 - t) + a[1] * (1 - m) * t + b[1] * m * t;
            const double A = std::min(value, peak) / peak;
            pixels[j * 128 + i] = static_cast<std::uint8_t>(255 * std::sqrt(A));
            sum += A;
        }
    }
    return static_cast<float>(sum / 16384);
}

void BM_TableImage(benchmark::State& state)
{
    const IesData& table = Table();
    for (auto _ : state)
    {
        auto image = PhotometricDataImage::CreateForIesData(table, FieldAngle, ImageAngle, 0);
        benchmark::DoNotOptimize(image.Get());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 16384);
}

void BM_FlatBilinear(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(16384);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FlatImage(pixels.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 16384);
}

BENCHMARK(BM_TableImage);
BENCHMARK(BM_FlatBilinear);

template <typename F> double MicrosecondsPerCall(F&& call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / calls;
}

void PrintRatio()
{
    std::vector<std::uint8_t> pixels(16384);
    // Both images agree, so the two measure the same work.
    auto image = PhotometricDataImage::CreateForIesData(Table(), FieldAngle, ImageAngle, 0);
    const float flatMean = FlatImage(pixels.data());
    int largest = 0;
    for (std::uint32_t k = 0; k < 16384; ++k)
        largest = std::max(largest, std::abs(int(image->GetPixels()[k]) - int(pixels[k])));
    const int calls = 200;
    const double ours = MicrosecondsPerCall(
        [&] {
            auto made = PhotometricDataImage::CreateForIesData(Table(), FieldAngle, ImageAngle, 0);
            benchmark::DoNotOptimize(made.Get());
        },
        calls);
    const double flat = MicrosecondsPerCall([&] { benchmark::DoNotOptimize(FlatImage(pixels.data())); }, calls);
    std::printf("ratio: table image %.1f us, flat bilinear %.1f us, table image time / flat time = %.2f "
                "(means %.5f and %.5f, pixels differ by at most %d)\n",
                ours, flat, ours / flat, image->GetMeanIntensity(), flatMean, largest);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio();
    return 0;
}
