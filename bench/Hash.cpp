// SuperFastHash beside std::hash<std::string_view> over the same bytes (64 B, 4 KB, 1 MB), in one run; the
// "ratio" line gives how many times faster SuperFastHash is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "Core/SuperFastHash.h"

namespace
{
// Times two hash functions over identical bytes, first as Google Benchmark cases and then in a
// hand-timed loop that prints one ratio line per size. MakeBytes starts from a fixed seed, so
// equal sizes give equal contents in every case and every run. Results go through DoNotOptimize,
// without which the compiler could drop the hashing as unused.
std::vector<char> MakeBytes(std::size_t size)
{
    std::vector<char> bytes(size);
    std::uint32_t x = 12345;
    for (char& b : bytes)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The top byte is
        // kept because the low bits of such a generator repeat quickly: the lowest eight have a
        // period of at most 256.
        x = x * 1664525u + 1013904223u;
        b = char(x >> 24);
    }
    return bytes;
}

void BM_SuperFastHash(benchmark::State& state)
{
    const std::vector<char> bytes = MakeBytes(std::size_t(state.range(0)));
    for (auto _ : state)
    {
        // Set again on each pass, so every pass starts from the same value and not from the
        // previous result.
        std::uint32_t hash = 0x5E81C8ED;
        Core::SuperFastHash(hash, bytes.data(), std::ptrdiff_t(bytes.size()));
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_StdHash(benchmark::State& state)
{
    const std::vector<char> bytes = MakeBytes(std::size_t(state.range(0)));
    const std::string_view view(bytes.data(), bytes.size());
    for (auto _ : state)
    {
        std::size_t hash = std::hash<std::string_view>{}(view);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_SuperFastHash)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_StdHash)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Times both over the same bytes for the ratio line.
template <typename F> double NanosecondsPerCall(F&& call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
    {
        call();
    }
    // The clock is read once at each end, so its cost is spread over all calls; calls must not be
    // zero.
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

void PrintRatios()
{
    for (std::size_t size : {std::size_t(64), std::size_t(4096), std::size_t(1) << 20})
    {
        const std::vector<char> bytes = MakeBytes(size);
        const std::string_view view(bytes.data(), bytes.size());
        // Hashes about 64 MB per size: 1,048,576 calls at 64 bytes, 16,384 at 4 KB, 64 at 1 MB.
        // The floor of 20 would take over only above roughly 3.2 MB.
        const int calls = int(std::max<std::size_t>(20, (std::size_t(64) << 20) / size));
        const double ours = NanosecondsPerCall(
            [&] {
                std::uint32_t hash = 0x5E81C8ED;
                Core::SuperFastHash(hash, bytes.data(), std::ptrdiff_t(bytes.size()));
                benchmark::DoNotOptimize(hash);
            },
            calls);
        const double theirs = NanosecondsPerCall(
            [&] {
                std::size_t hash = std::hash<std::string_view>{}(view);
                benchmark::DoNotOptimize(hash);
            },
            calls);
        std::printf("ratio %8zu bytes: SuperFastHash %10.1f ns, std::hash<std::string_view> %10.1f ns, "
                    "std::hash time / SuperFastHash time = %.2f\n",
                    size, ours, theirs, theirs / ours);
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
