// The lamp colour of a colour filter (Filter::GetAcesColor) per call, beside the bare three matrix products it
// ends in (adaptation, XYZ to AP1, the renderer's mix, with the matrices made beforehand), in one run; the "ratio"
// line gives how many times longer a whole call takes. A call works out both whites and the Bradford matrix
// afresh; it runs only when a wheel moves, so no target is set.

#include "Core/Types/Colorimetry.h"
#include "Model/Base/Library/Filter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

using Core::Types::Colorimetry;
using Core::Types::Composite::Matrix3f;
using Core::Types::Composite::Vector3f;
using Model::Base::Filter;
using Model::Base::FilterColor;

namespace
{

constexpr int Count = 64;

struct Case
{
    FilterColor colour;
    float lamp;
};

std::vector<Case> MakeCases()
{
    std::vector<Case> cases;
    for (int i = 0; i < Count; ++i)
    {
        // The cast comes before the division, since as integers i / Count would be 0 for every
        // case. Thus t runs from 0 to 63/64: case 32 has t = 0.5, colour arguments 0.4, 0.35, 0.5
        // and 4700 and, being even, a lamp of 3200 + 3200 = 6400.
        const float t = float(i) / Count;
        cases.push_back({FilterColor(0.2f + 0.4f * t, 0.25f + 0.2f * (1 - t), 0.1f + 0.8f * t, 2700.0f + 4000.0f * t),
                         i % 2 ? 6003.0f : 3200.0f + 100.0f * float(i)});
    }
    return cases;
}

// The three products with matrices made once per case.
struct Products
{
    Vector3f xyz;
    Matrix3f adaptation;
};

const Matrix3f XYZToAP1 = Matrix3f::FromRows(1.6410234f, -0.3248033f, -0.2364247f, -0.66366285f, 1.6153316f,
                                             0.016756348f, 0.011721894f, -0.008284442f, 0.98839486f);
// The rows do not sum to one, so equal components do not stay equal: (1, 1, 1) becomes about
// (0.993, 1.041, 0.966).
const Matrix3f Mix = Matrix3f::FromRows(0.97088915f, 0.010889155f, 0.010889155f, 0.026963284f, 0.9869633f, 0.026963284f,
                                        0.002147582f, 0.002147582f, 0.96214753f);

// Keeps the order of the cases, so that one index names the same colour and lamp here and in
// MakeFilters. The adaptation leads from the white of the colour's reference temperature to the
// lamp's; the argument order sets that direction.
std::vector<Products> MakeProducts(const std::vector<Case>& cases)
{
    std::vector<Products> products;
    for (const Case& c : cases)
        products.push_back(
            {c.colour.ToXYZ(), Colorimetry::BradfordAdaptation(FilterColor::WhiteOf(c.colour.ReferenceTemperature),
                                                               FilterColor::WhiteOf(c.lamp))});
    return products;
}

Vector3f Bare(const Products& p)
{
    // The brackets make each step a matrix times a vector, 27 multiplications in all. Without them
    // two matrix pairs would be multiplied first, and the count would be 27 + 27 + 9 = 63.
    return Mix * (XYZToAP1 * (p.adaptation * p.xyz));
}

// The caller owns the filters and has to delete each one.
std::vector<Filter*> MakeFilters(const std::vector<Case>& cases)
{
    std::vector<Filter*> filters;
    for (const Case& c : cases)
    {
        auto* filter = new Filter(nullptr);
        *filter->Color.GetValuePointer() = c.colour;
        filters.push_back(filter);
    }
    return filters;
}

void GetAcesColor(benchmark::State& state)
{
    const std::vector<Case> cases = MakeCases();
    const std::vector<Filter*> filters = MakeFilters(cases);
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(filters[i]->GetAcesColor(cases[i].lamp));
        i = (i + 1) % Count;
    }
    state.SetItemsProcessed(state.iterations());
    for (Filter* filter : filters)
        delete filter;
}

void ThreeMatrixProducts(benchmark::State& state)
{
    const std::vector<Products> products = MakeProducts(MakeCases());
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Bare(products[i]));
        i = (i + 1) % Count;
    }
    state.SetItemsProcessed(state.iterations());
}

// Reads the clock only before and after the whole loop, so that its cost is spread over all calls.
// The loop and the remainder stay in the result.
template <typename F> double NanosecondsPerCall(F&& call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call(i % Count);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

void PrintRatio()
{
    const std::vector<Case> cases = MakeCases();
    const std::vector<Filter*> filters = MakeFilters(cases);
    const std::vector<Products> products = MakeProducts(cases);
    // 2,000,000 / 64 = 31,250 whole passes, so each case weighs the same in both averages.
    constexpr int calls = 2000000;
    const double call =
        NanosecondsPerCall([&](int i) { benchmark::DoNotOptimize(filters[i]->GetAcesColor(cases[i].lamp)); }, calls);
    const double bare = NanosecondsPerCall([&](int i) { benchmark::DoNotOptimize(Bare(products[i])); }, calls);
    std::printf("GetAcesColor %.1f ns, three matrix products %.1f ns: ratio %.1f\n", call, bare, call / bare);
    for (Filter* filter : filters)
        delete filter;
}

} // namespace

BENCHMARK(GetAcesColor);
BENCHMARK(ThreeMatrixProducts);

// PrintRatio does its own timing, so its line appears even when a benchmark filter leaves out both
// registered benchmarks.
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
