// One frame of in-view drawing: 50,000 rectangles under 200 states plus 2,000 characters of text (40 labels of 50)
// appended to a primitive buffer and emptied again, as a view does every frame, beside a memcpy of the same number
// of record bytes (the 104,000 triangles the frame makes). Two fills: the states taken in runs of 250 rectangles,
// and alternating with every rectangle (each rectangle a draw call of its own, the worst case). The "ratio" lines
// after the table give each fill's time divided by the copy's.

#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "Core/Types/String.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Core::Types::Composite::Matrix4f;
using UI::Support::PrimitiveBuffer;
using UI::Support::PrimitiveFont;

// Rectangles / States is the run length that FillInRuns uses, 250. Keep the division exact and
// each state gets one run of equal length.
constexpr int Rectangles = 50000;
constexpr int States = 200;
constexpr int Labels = 40;
constexpr int LabelLength = 50;

struct Frame
{
    // Both are used by Fill. The font can come back null, which is why main tests it before the
    // first Draw.
    PrimitiveBuffer buffer{false};
    Core::Types::Ref<PrimitiveFont> font = PrimitiveFont::Create(Core::Types::String(u"Verdana"), 26, false, true);
    std::vector<PrimitiveBuffer::State> states;
    std::vector<Core::Types::String> labels;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> target;

    Frame()
    {
        for (int i = 0; i < States; ++i)
        {
            PrimitiveBuffer::State state;
            // The third component wraps at 256 (state 37 gives 259, stored as 3), but the first
            // two already make the 200 colours distinct.
            state.Color = Core::Types::Color(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), 255);
            state.Layer = std::uint32_t(i % 4);
            state.ModelTransform = Matrix4f::Translation(float(i), 0, 0);
            states.push_back(state);
        }
        const std::u16string alphabet = u"Truss 12 Spot Wash Beam Profile 0123456789 ABCDEFGHIJ";
        // The labels start at offset 0, 1 or 2 of a 53-character text, so the furthest one ends at
        // character 52 and still has its full 50 characters. A shorter alphabet would cut labels
        // short and fail the triangle check in main.
        for (int i = 0; i < Labels; ++i)
            labels.emplace_back(alphabet.substr(i % 3, LabelLength).c_str());
        // Writing both arrays here touches their memory before the timing starts, so the first
        // timed copy does not pay for that.
        source.assign(RecordBytes(), 1);
        target.assign(RecordBytes(), 0);
    }

    // Two triangles for a rectangle and two for a character, spaces included: 100,000 + 4,000 =
    // 104,000 records. main checks a real frame against the same sum, so the copy moves as many
    // records as the fill makes.
    static std::size_t RecordBytes()
    {
        return std::size_t(Rectangles * 2 + Labels * LabelLength * 2) * sizeof(PrimitiveBuffer::Triangle);
    }

    // run is the number of neighbouring rectangles that share a state, and must be above zero.
    // With 250, rectangles 0 to 249 take state 0, 250 to 499 state 1, and the last one, 49,999,
    // takes state 199. With 1 the state changes at each rectangle and state 0 comes back at
    // rectangle 200.
    void Fill(int run)
    {
        for (int i = 0; i < Rectangles; ++i)
        {
            const PrimitiveBuffer::State& state = states[(i / run) % States];
            buffer.AddRectangle(state, float(i % 1000), float(i / 1000), 8, 6);
        }
        // The labels share one default state and come after the rectangles, so text adds the same
        // work to both fills.
        PrimitiveBuffer::State text;
        for (int i = 0; i < Labels; ++i)
            font->DrawText(buffer, text, labels[i], {10.0f, 20.0f * float(i)}, 0.5f);
    }

    // Fills the buffer and empties it; returns the number of triangles it held.
    long Draw(int run)
    {
        Fill(run);
        // Read before Empty, which would leave nothing to count.
        const long triangles = long(buffer.GetTriangles().Count());
        benchmark::DoNotOptimize(buffer.GetTriangles().Data());
        buffer.Empty();
        return triangles;
    }

    long Copy()
    {
        std::memcpy(target.data(), source.data(), target.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the memcpy
        // whose result nobody uses.
        benchmark::ClobberMemory();
        return long(target.size());
    }
};

// Built on the first call and shared from then on. main makes that call before any benchmark runs,
// so building the font, states and labels is never timed.
Frame& TheFrame()
{
    static Frame frame;
    return frame;
}

void FillInRuns(benchmark::State& state)
{
    Frame& frame = TheFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.Draw(Rectangles / States));
    // Items are rectangles plus characters, 52,000 an iteration, not triangles.
    state.SetItemsProcessed(state.iterations() * (Rectangles + Labels * LabelLength));
}

void FillAlternating(benchmark::State& state)
{
    Frame& frame = TheFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.Draw(1));
    state.SetItemsProcessed(state.iterations() * (Rectangles + Labels * LabelLength));
}

void CopyRecordBytes(benchmark::State& state)
{
    Frame& frame = TheFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.Copy());
    state.SetBytesProcessed(state.iterations() * long(Frame::RecordBytes()));
}

BENCHMARK(FillInRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(FillAlternating)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRecordBytes)->Unit(benchmark::kMillisecond);

// Mean time of 200 calls. The work has to return a value, because the result is handed to
// DoNotOptimize; this is why Draw and Copy return counts.
template <typename Work> double MillisecondsPerCall(Work work)
{
    constexpr int calls = 200;
    // One call outside the clock, so that growth or cache misses of a first call do not enter the
    // mean.
    work(); // warm
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / calls;
}

} // namespace

int main(int argc, char** argv)
{
    Frame& frame = TheFrame();
    // The font is tested first because Draw uses it. The trial frame must hold 104,000 triangles;
    // otherwise the memcpy would be compared with a different amount of data, and the program ends
    // with 1 before timing anything.
    if (!frame.font || frame.Draw(1) != Rectangles * 2 + Labels * LabelLength * 2)
    {
        std::fprintf(stderr, "the frame does not hold the triangles it should; not benchmarking\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // One copy time is the divisor of both ratios, so the two lines can be compared with each
    // other.
    const double copy = MillisecondsPerCall([&] { return frame.Copy(); });
    const double runs = MillisecondsPerCall([&] { return frame.Draw(Rectangles / States); });
    const double alternating = MillisecondsPerCall([&] { return frame.Draw(1); });
    std::printf("ratio %-38s fill %7.3f ms, memcpy %7.3f ms, fill/memcpy %5.2f\n", "states in runs of 250", runs, copy,
                runs / copy);
    std::printf("ratio %-38s fill %7.3f ms, memcpy %7.3f ms, fill/memcpy %5.2f\n", "states alternating", alternating,
                copy, alternating / copy);
    return 0;
}
