// The copy of a beam's live parameter block, as the mechanical thread makes it twice a tick per beam and the
// renderer once a frame: a block with 1 cell in use and one with 512, assigned over a block that names the same
// images (the steady case), beside a memcpy of the block's fixed-size part (everything but the cell colour table),
// in alternating rounds of the same run. Target: the 1-cell assignment within 2x of that copy.

#include "AlternatingRounds.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Fixtures/LightBeamRealTimeParameters.h"
#include "Model/Base/Library/PhotometricDataImage.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Model::Base::LightBeamRealTimeParameters;
using Model::Base::PhotometricDataImage;
using SlotContent = LightBeamRealTimeParameters::SlotContent;

constexpr int Copies = 1000;
constexpr int Rounds = 300;
constexpr std::size_t FixedPartSize =
    sizeof(LightBeamRealTimeParameters) - sizeof(LightBeamRealTimeParameters::CellColors);

// A block as a moving head's first beam holds it: both profiles with their images, a colour and a gobo in the
// slot frames, and gobos and filters on its wheels.
struct Blocks
{
    explicit Blocks(std::uint32_t cells)
    {
        const Ref<PhotometricDataImage> narrow = PhotometricDataImage::CreateForAperture(2, 1, false);
        const Ref<PhotometricDataImage> wide = PhotometricDataImage::CreateForAperture(2, 1, true);
        const Ref<Image> gobo(Image::Create(64, 64, false));
        source.MinFieldProfile = {12, 9000, 0.5f, narrow, 16, 0.1f, wide};
        source.MaxFieldProfile = {40, 12000, 0.5f, narrow, 48, 0.1f, wide};
        source.CellColorCount = cells;
        for (std::uint32_t i = 0; i < cells; ++i)
            source.CellColors[i] = {0.5f, 0.25f, float(i) / 512};
        source.SlotFrames[0].Kind = SlotContent::ColorFilter;
        source.SlotFrames[1].Kind = SlotContent::GoboContent;
        source.SlotFrames[1].GoboImage = gobo;
        for (std::uint32_t w = 0; w < 4; ++w)
        {
            source.WheelCurrent[w].Kind = SlotContent::GoboContent;
            source.WheelCurrent[w].GoboImage = gobo;
            source.WheelNext[w].Kind = SlotContent::ColorFilter;
            source.WheelBlend[w] = 0.25f;
        }
        target = source;
    }
    void Assign()
    {
        for (int i = 0; i < Copies; ++i)
        {
            benchmark::DoNotOptimize(&source);
            target = source;
            benchmark::ClobberMemory();
        }
    }

    LightBeamRealTimeParameters source;
    LightBeamRealTimeParameters target;
};

struct FixedParts
{
    FixedParts() { std::memset(source.get(), 0x3c, FixedPartSize); }
    void Copy()
    {
        for (int i = 0; i < Copies; ++i)
        {
            benchmark::DoNotOptimize(source.get());
            std::memcpy(target.get(), source.get(), FixedPartSize);
            benchmark::ClobberMemory();
        }
    }

    std::unique_ptr<std::uint8_t[]> source = std::make_unique<std::uint8_t[]>(FixedPartSize);
    std::unique_ptr<std::uint8_t[]> target = std::make_unique<std::uint8_t[]>(FixedPartSize);
};

void BM_AssignOneCell(benchmark::State& state)
{
    Blocks blocks(1);
    for (auto _ : state)
        blocks.Assign();
    state.SetItemsProcessed(state.iterations() * Copies);
}

void BM_Assign512Cells(benchmark::State& state)
{
    Blocks blocks(512);
    for (auto _ : state)
        blocks.Assign();
    state.SetItemsProcessed(state.iterations() * Copies);
}

void BM_MemcpyFixedPart(benchmark::State& state)
{
    FixedParts parts;
    for (auto _ : state)
        parts.Copy();
    state.SetItemsProcessed(state.iterations() * Copies);
}

} // namespace

BENCHMARK(BM_AssignOneCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assign512Cells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFixedPart)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    Blocks one(1);
    Blocks all(512);
    FixedParts parts;
    if (one.target.CellColors[0].red != 0.5f || all.target.CellColorCount != 512)
    {
        std::printf("the blocks were not copied\n");
        return 1;
    }
    const RoundMedians oneCell = MedianOfAlternatingRounds(
        Rounds, [&] { one.Assign(); }, [&] { parts.Copy(); });
    const RoundMedians allCells = MedianOfAlternatingRounds(
        Rounds, [&] { all.Assign(); }, [&] { parts.Copy(); });
    std::printf("parameter block of %zu bytes, fixed part %zu bytes; %d copies, median of %d alternating rounds:\n",
                sizeof(LightBeamRealTimeParameters), FixedPartSize, Copies, Rounds);
    std::printf("  1 cell: %.1f ns a copy; memcpy of the fixed part: %.1f ns; ratio %.2f (target within 2x)\n",
                oneCell.first / Copies * 1e9, oneCell.second / Copies * 1e9, oneCell.first / oneCell.second);
    std::printf("  512 cells: %.1f ns a copy; memcpy of the fixed part: %.1f ns; ratio %.2f\n",
                allCells.first / Copies * 1e9, allCells.second / Copies * 1e9, allCells.first / allCells.second);
    return 0;
}
