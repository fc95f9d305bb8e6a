#include "Core/Imaging/Video/VideoFrameConverters.h"

#include "Platform/Media/SourceReader.h"

#include <algorithm>
#include <cstring>

namespace Core::Imaging::Video
{

namespace
{
inline std::uint32_t Clamp(int value)
{
    return value < 0 ? 0u : value > 255 ? 255u : std::uint32_t(value);
}

// One pixel from its luma term 298 (y - 16) and the three chroma terms of its pair (rounding included): the sums
// of YuvToPixel, grouped so that a pair of pixels shares its chroma products.
[[gnu::always_inline]] inline std::uint32_t Pack(int luma, int red, int green, int blue)
{
    return 0xFF000000u | (Clamp((luma + red) >> 8) << 16) | (Clamp((luma + green) >> 8) << 8) |
           Clamp((luma + blue) >> 8);
}

// The chroma terms of one U, V pair.
struct Chroma
{
    int red;
    int green;
    int blue;
};

[[gnu::always_inline]] inline Chroma ChromaOf(int u, int v)
{
    const int d = u - 128;
    const int e = v - 128;
    return Chroma{409 * e + 128, -100 * d - 208 * e + 128, 516 * d + 128};
}

// The chroma terms of up to ChromaChunk pairs of a row, computed once for the two luma rows that share them.
constexpr std::uint32_t ChromaChunk = 256;
struct ChromaTerms
{
    int red[ChromaChunk];
    int green[ChromaChunk];
    int blue[ChromaChunk];
};

[[gnu::always_inline]] inline void ChromaTermsOf(ChromaTerms& terms, const std::uint8_t* chroma, std::uint32_t pairs)
{
    for (std::uint32_t pair = 0; pair < pairs; ++pair)
    {
        const Chroma one = ChromaOf(chroma[2 * pair], chroma[2 * pair + 1]);
        terms.red[pair] = one.red;
        terms.green[pair] = one.green;
        terms.blue[pair] = one.blue;
    }
}

// count pixels of one row, each pair of them with its chroma terms (an odd last pixel with the terms after).
[[gnu::always_inline]] inline void ConvertSharedChromaRow(std::uint32_t* target, const std::uint8_t* luma,
                                                          const ChromaTerms& terms, std::uint32_t count)
{
    const std::uint32_t pairs = count / 2;
    for (std::uint32_t pair = 0; pair < pairs; ++pair)
    {
        const int first = 298 * (luma[2 * pair] - 16);
        const int second = 298 * (luma[2 * pair + 1] - 16);
        target[2 * pair] = Pack(first, terms.red[pair], terms.green[pair], terms.blue[pair]);
        target[2 * pair + 1] = Pack(second, terms.red[pair], terms.green[pair], terms.blue[pair]);
    }
    if (count % 2 != 0)
        target[count - 1] = Pack(298 * (luma[count - 1] - 16), terms.red[pairs], terms.green[pairs], terms.blue[pairs]);
}
} // namespace

std::uint32_t YuvToPixel(int y, int u, int v)
{
    const Chroma terms = ChromaOf(u, v);
    return Pack(298 * (y - 16), terms.red, terms.green, terms.blue);
}

void CopyRgb32Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                    std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t row = 0; row < height; ++row)
    {
        std::memcpy(destination, source, std::size_t(width) * 4);
        destination += destinationPitch;
        source += sourcePitch;
    }
}

void ConvertRgb24Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                       std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t row = 0; row < height; ++row)
    {
        auto* target = reinterpret_cast<std::uint32_t*>(destination);
        const std::uint8_t* pixel = source;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3)
            target[x] = 0xFF000000u | (std::uint32_t(pixel[2]) << 16) | (std::uint32_t(pixel[1]) << 8) | pixel[0];
        destination += destinationPitch;
        source += sourcePitch;
    }
}

void ConvertYuy2Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                      std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t row = 0; row < height; ++row)
    {
        auto* target = reinterpret_cast<std::uint32_t*>(destination);
        const std::uint8_t* pair = source;
        for (std::uint32_t x = 0; x < width; x += 2, pair += 4)
        {
            target[x] = YuvToPixel(pair[0], pair[1], pair[3]);
            if (x + 1 < width)
                target[x + 1] = YuvToPixel(pair[2], pair[1], pair[3]);
        }
        destination += destinationPitch;
        source += sourcePitch;
    }
}

namespace
{
// The frame's rows, inlined into a build for AVX2 and one for the baseline processor.
[[gnu::always_inline]] inline void ConvertNv12Rows(std::uint8_t* destination, std::int32_t destinationPitch,
                                                   const std::uint8_t* source, std::int32_t sourcePitch,
                                                   std::uint32_t width, std::uint32_t height)
{
    const std::uint8_t* chroma = source + std::ptrdiff_t(sourcePitch) * height;
    ChromaTerms terms;
    // Two luma rows per chroma row (an odd last row alone), a chunk of columns at a time.
    for (std::uint32_t row = 0; row < height; row += 2)
    {
        const std::uint32_t rows = row + 1 < height ? 2 : 1;
        for (std::uint32_t start = 0; start < width; start += 2 * ChromaChunk)
        {
            const std::uint32_t count = std::min(width - start, 2 * ChromaChunk);
            ChromaTermsOf(terms, chroma + start, (count + 1) / 2);
            for (std::uint32_t line = 0; line < rows; ++line)
                ConvertSharedChromaRow(
                    reinterpret_cast<std::uint32_t*>(destination + std::ptrdiff_t(destinationPitch) * line) + start,
                    source + std::ptrdiff_t(sourcePitch) * line + start, terms, count);
        }
        destination += std::ptrdiff_t(destinationPitch) * 2;
        source += std::ptrdiff_t(sourcePitch) * 2;
        chroma += sourcePitch;
    }
}

[[gnu::target("avx2")]] void ConvertNv12RowsAvx2(std::uint8_t* destination, std::int32_t destinationPitch,
                                                 const std::uint8_t* source, std::int32_t sourcePitch,
                                                 std::uint32_t width, std::uint32_t height)
{
    ConvertNv12Rows(destination, destinationPitch, source, sourcePitch, width, height);
}

void ConvertNv12RowsBaseline(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                             std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    ConvertNv12Rows(destination, destinationPitch, source, sourcePitch, width, height);
}
} // namespace

void ConvertNv12Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                      std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    // Chosen once, at the first frame, by asking the processor (not by the loader, which would run the choice
    // before the sanitiser runtimes are ready).
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    (avx2 ? ConvertNv12RowsAvx2 : ConvertNv12RowsBaseline)(destination, destinationPitch, source, sourcePitch, width,
                                                           height);
}

const FrameConverterEntry FrameConverters[FrameConverterCount] = {
    {Platform::Media::Subtypes::Rgb32, &CopyRgb32Frame},
    {Platform::Media::Subtypes::Rgb24, &ConvertRgb24Frame},
    {Platform::Media::Subtypes::Yuy2, &ConvertYuy2Frame},
    {Platform::Media::Subtypes::Nv12, &ConvertNv12Frame},
};

FrameConverter FindFrameConverter(std::uint32_t subtype)
{
    for (const FrameConverterEntry& entry : FrameConverters)
        if (entry.subtype == subtype)
            return entry.converter;
    return nullptr;
}

} // namespace Core::Imaging::Video
