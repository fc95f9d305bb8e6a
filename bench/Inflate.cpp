// Reading a 50 MB zlib stream: InflateStreamReader with typed 4-byte reads, beside plain zlib inflate of the same
// bytes into a buffer of the same size as the reader's. The ratio of the two is what reading a project body costs
// over decompression alone.

#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace
{

// Builds one compressed stream of synthetic records and measures two ways of reading it back.
// Compressed makes the stream on first use and keeps it, and both benchmarks fetch it ahead of
// their loops, so compression is never timed. Each iteration starts a fresh decompressor at the
// first byte and checks that the whole stream was read. Both report inflated bytes, which makes
// their rates directly comparable.
constexpr std::uint32_t InflatedSize = 50u << 20;
// A record is four 4-byte fields, 16 bytes; 52,428,800 / 16 = 3,276,800 records fill the buffer
// with nothing left over.
constexpr std::uint32_t Records = InflatedSize / 16;

// Records of the kind a project body holds: an increasing index, two smooth coordinates and a small flag word.
const std::vector<std::uint8_t>& Compressed()
{
    static const std::vector<std::uint8_t> packed = [] {
        std::vector<std::uint8_t> plain(InflatedSize);
        std::uint8_t* at = plain.data();
        std::uint32_t state = 1;
        for (std::uint32_t i = 0; i < Records; ++i)
        {
            state = state * 1664525u + 1013904223u;
            float x = static_cast<float>(i % 1000) * 0.25f;
            // Six bits of the state give 0 to 31.5 in steps of 0.5, while x climbs from 0 to
            // 249.75 and starts again every 1000 records.
            float y = static_cast<float>((state >> 20) % 64) * 0.5f;
            std::uint32_t flags = (state >> 28) & 3;
            std::memcpy(at, &i, 4);
            std::memcpy(at + 4, &x, 4);
            std::memcpy(at + 8, &y, 4);
            std::memcpy(at + 12, &flags, 4);
            at += 16;
        }
        // size goes in as the capacity, the worst case for this input, and comes back as the
        // length written, to which the vector is then cut.
        uLongf size = compressBound(InflatedSize);
        std::vector<std::uint8_t> out(size);
        compress2(out.data(), &size, plain.data(), InflatedSize, 6);
        out.resize(size);
        return out;
    }();
    return packed;
}

void RawZlibInflate(benchmark::State& state)
{
    const std::vector<std::uint8_t>& packed = Compressed();
    std::vector<std::uint8_t> out(16384);
    for (auto _ : state)
    {
        // Zeroed so that zlib finds null allocator hooks and uses its own allocation functions.
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = const_cast<Bytef*>(packed.data());
        stream.avail_in = static_cast<uInt>(packed.size());
        std::uint64_t total = 0;
        int result = Z_OK;
        while (result == Z_OK)
        {
            // Every round overwrites the same 16 KB, so the output is only counted and never kept
            // whole.
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            result = inflate(&stream, Z_NO_FLUSH);
            total += out.size() - stream.avail_out;
            benchmark::DoNotOptimize(out.data());
        }
        inflateEnd(&stream);
        if (result != Z_STREAM_END || total != InflatedSize)
        {
            state.SkipWithError("zlib did not inflate the whole stream");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * InflatedSize);
}

void InflateStreamReaderTypedReads(benchmark::State& state)
{
    const std::vector<std::uint8_t>& packed = Compressed();
    for (auto _ : state)
    {
        Core::IO::MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
        Core::IO::InflateStreamReader reader(&source);
        std::uint32_t indexes = 0;
        float coordinates = 0;
        std::uint32_t flags = 0;
        for (std::uint32_t i = 0; i < Records; ++i)
        {
            // The reads must follow the order in which the record was written: index, x, y, flags.
            // The sum of the indexes may wrap, which does no harm as it only keeps the reads in
            // use.
            indexes += reader.ReadUInt32();
            coordinates += reader.ReadFloat();
            coordinates += reader.ReadFloat();
            flags ^= reader.ReadUInt32();
        }
        benchmark::DoNotOptimize(indexes);
        benchmark::DoNotOptimize(coordinates);
        benchmark::DoNotOptimize(flags);
        // Checked once after the last record, so the loop itself carries no error test.
        if (reader.HasFailed() || reader.GetRemaining() != 0)
        {
            state.SkipWithError("the reader did not read the whole stream");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * InflatedSize);
}

} // namespace

BENCHMARK(RawZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(InflateStreamReaderTypedReads)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
