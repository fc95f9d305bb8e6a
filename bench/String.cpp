// String against std::u16string doing the same work: copying, UTF-8 in and out, and filling a pattern with three
// numbers. After the usual table it prints each String time over the std::u16string time of the same task.

#include "Core/Types/String.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using Core::Types::String;

namespace
{

// A text of about the given size in bytes of UTF-8, mixing one-, two-, three- and four-byte characters.
std::string MakeUtf8(std::size_t size)
{
    // The piece is 44 bytes long and ends on a character boundary, so repeating it never splits a
    // sequence.
    const std::string piece = "Truss 12 \xC3\xA9tage \xE7\x81\xAF\xE5\x85\x89 beam \xF0\x9F\x92\xA1 level 255, ";
    std::string text;
    text.reserve(size + piece.size());
    // Only whole pieces are appended and the rest is padded with one-byte letters, so the text has
    // exactly the asked size and stays well-formed. For 1024 that is 23 pieces (1012 bytes) and 12
    // letters.
    while (text.size() + piece.size() <= size)
        text += piece;
    while (text.size() < size)
        text += 'x';
    return text;
}

// The baseline decoder: well-formed UTF-8 to UTF-16, U+FFFD for each byte that does not fit.
std::u16string DecodeBaseline(const std::string& bytes)
{
    std::u16string out;
    // One UTF-16 unit per byte is the upper bound: even a four-byte sequence gives just two units,
    // so the loop never reallocates.
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at < size;)
    {
        const unsigned char lead = data[at];
        // Length 0 marks a byte that cannot start a sequence: 0x80 to 0xBF are continuation bytes,
        // and 0xC0 and 0xC1 could only begin overlong forms.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || at + length > size)
        {
            out.push_back(0xFFFD);
            ++at;
            continue;
        }
        // The mask drops the length bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. E7 81 AF starts as 7, becomes 0x1C1 and ends as 0x706F.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (std::size_t index = 1; index < length; ++index)
        {
            valid = valid && (data[at + index] & 0xC0) == 0x80;
            point = (point << 6) | (data[at + index] & 0x3F);
        }
        if (!valid)
        {
            out.push_back(0xFFFD);
            // Only the lead is given up; the bytes after it are looked at again, since one of them
            // may start a good sequence.
            ++at;
            continue;
        }
        if (point >= 0x10000)
        {
            // Points past 0xFFFF need a surrogate pair, ten bits in each half. 0x1F4A1 leaves
            // 0xF4A1, which gives 0xD83D and 0xDCA1.
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(point));
        at += length;
    }
    return out;
}

// Encodes UTF-16 as UTF-8. Three bytes per unit are enough to reserve, because a surrogate pair
// takes four bytes for its two units.
std::string EncodeBaseline(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        char32_t point = text[index];
        // The bounds test must come before the look at the next unit. When a pair is joined, the
        // increment inside the expression consumes its low half, so the loop does not meet it
        // again.
        if (point >= 0xD800 && point <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] <= 0xDFFF)
            point = 0x10000 + ((point - 0xD800) << 10) + (text[++index] - 0xDC00);
        if (point < 0x80)
            out.push_back(static_cast<char>(point));
        else if (point < 0x800)
        {
            // Eleven bits split as five and six: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
        else if (point < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

// Fills the lowest-numbered "{n}" of a pattern, as String::Format does.
void FillBaseline(std::u16string& text, int value)
{
    // The whole text is scanned before anything is replaced, because the lowest number may stand
    // anywhere in it.
    std::size_t best = std::u16string::npos, bestEnd = 0;
    unsigned lowest = 0;
    for (std::size_t at = text.find(u'{'); at != std::u16string::npos; at = text.find(u'{', at + 1))
    {
        std::size_t end = at + 1;
        unsigned number = 0;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
            number = number * 10 + (text[end++] - u'0');
        // Braces with no digits between them, or with no closing brace right after the digits, are
        // left as plain text.
        if (end == at + 1 || end >= text.size() || text[end] != u'}')
            continue;
        // The strict comparison keeps the first of two equal numbers; the other waits for a later
        // call.
        if (best == std::u16string::npos || number < lowest)
        {
            best = at;
            bestEnd = end;
            lowest = number;
        }
    }
    if (best == std::u16string::npos)
        return;
    // The longest int, -2147483648, takes 11 characters. to_chars writes no terminator, so the end
    // comes from result.ptr.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    // bestEnd is the index of the closing brace, hence the + 1: "{0}" at the start has best 0 and
    // bestEnd 2, so 3 units go.
    text.replace(best, bestEnd - best + 1, std::u16string(digits, result.ptr));
}

// Builds each size once and keeps it. Map nodes do not move on insertion, so a returned reference
// stays valid when other sizes are added.
const std::string& Text(std::size_t size)
{
    static std::map<std::size_t, std::string> texts;
    auto found = texts.find(size);
    if (found == texts.end())
        found = texts.emplace(size, MakeUtf8(size)).first;
    return found->second;
}

void Copy_String(benchmark::State& state)
{
    const String text = String::FromUtf8(Text(1024));
    for (auto _ : state)
    {
        String copy(text);
        benchmark::DoNotOptimize(copy);
    }
}
void Copy_u16string(benchmark::State& state)
{
    const std::u16string text = DecodeBaseline(Text(1024));
    for (auto _ : state)
    {
        std::u16string copy(text);
        benchmark::DoNotOptimize(copy);
    }
}

void FromUtf8_String(benchmark::State& state)
{
    const std::string& bytes = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        String text(bytes.data(), static_cast<int>(bytes.size()), String::Encoding::Utf8);
        benchmark::DoNotOptimize(text);
    }
    // The text has exactly range(0) bytes, so this gives the true throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void FromUtf8_u16string(benchmark::State& state)
{
    const std::string& bytes = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        std::u16string text = DecodeBaseline(bytes);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void ToUtf8_String(benchmark::State& state)
{
    const String text = String::FromUtf8(Text(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
    {
        int length = 0;
        char* bytes = text.ToUtf8(&length);
        benchmark::DoNotOptimize(bytes);
        // The buffer is the caller's to free. Freeing it inside the loop times allocation and
        // release, as the std::string of the baseline does.
        std::free(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void ToUtf8_u16string(benchmark::State& state)
{
    const std::u16string text = DecodeBaseline(Text(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
    {
        std::string bytes = EncodeBaseline(text);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Format3_String(benchmark::State& state)
{
    for (auto _ : state)
    {
        String text(u"{0} fps, {1} / {2} det", String::Constant);
        text.Format(60).Format(12000).Format(345);
        benchmark::DoNotOptimize(text);
    }
}
void Format3_u16string(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Filling changes the text in place, so each iteration needs a fresh pattern and its
        // construction is part of the time.
        std::u16string text(u"{0} fps, {1} / {2} det");
        FillBaseline(text, 60);
        FillBaseline(text, 12000);
        FillBaseline(text, 345);
        benchmark::DoNotOptimize(text);
    }
}

// The reporter pairs tasks by these names: a _String function needs a _u16string twin with the
// same prefix and arguments, or its ratio row is missing.
BENCHMARK(Copy_String);
BENCHMARK(Copy_u16string);
BENCHMARK(FromUtf8_String)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(FromUtf8_u16string)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(ToUtf8_String)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(ToUtf8_u16string)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Format3_String);
BENCHMARK(Format3_u16string);

// Collects the time per iteration of each run and prints String over std::u16string for every task.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Aggregates such as means are passed over. With repetitions, the last run of a name
            // overwrites the earlier ones.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %14s %14s %8s\n", "task", "String", "u16string", "ratio");
        for (const auto& [name, time] : times)
        {
            // Baseline names hold "_u16string" with a small s, so they do not match and get no row
            // of their own.
            const std::size_t mark = name.find("_String");
            if (mark == std::string::npos)
                continue;
            std::string baseline = name;
            // Seven is the length of "_String". Arguments after it survive: FromUtf8_String/1024
            // looks up FromUtf8_u16string/1024.
            baseline.replace(mark, 7, "_u16string");
            const auto other = times.find(baseline);
            // A filter on the command line can leave out the twin, and a zero time cannot be
            // divided by.
            if (other == times.end() || other->second <= 0)
                continue;
            std::string task = name;
            task.erase(mark, 7);
            std::printf("%-28s %14.1f %14.1f %8.3f\n", task.c_str(), time, other->second, time / other->second);
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes its own flags out of argv, so whatever remains is reported as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
