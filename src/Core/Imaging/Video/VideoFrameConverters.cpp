#include "Core/Imaging/Video/VideoFrameConverters.h"

#include "Platform/Media/SourceReader.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
// The frame's rows, inlined into the baseline processor's build.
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

void ConvertNv12RowsBaseline(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                             std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    ConvertNv12Rows(destination, destinationPitch, source, sourcePitch, width, height);
}

#if defined(__x86_64__) || defined(__i386__)
// The same sums in 16-bit lanes, exactly. With C = Y - 16, D = U - 128, E = V - 128, 298 C = 256 C + 42 C splits
// every channel into whole multiples of 256 and a rest that stays inside 16 bits:
//   R = C + E  + ((42 C + 153 E + 128) >> 8)            rest in -20128 .. 29597
//   G = C - E  + ((42 C + 48 E - 100 D + 128) >> 8)     rest in -19388 .. 29062
//   B = C + 2D + ((42 C + 4 D + 128) >> 8)              rest in -1056 .. 10674
// (the shift of a sum that gains 256 k gains k), and packing to bytes with unsigned saturation is the clamp.
struct Nv12ChromaLanes
{
    __m256i redWhole, redRest, greenWhole, greenRest, blueWhole, blueRest;
};

[[gnu::target("avx2")]] inline Nv12ChromaLanes Nv12ChromaOf(const std::uint8_t* pairs)
{
    // Eight U, V pairs, each spread over the two pixels that share it.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
    const __m128i evenBytes = _mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
    const __m128i oddBytes = _mm_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i d = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(bytes, evenBytes)), half);
    const __m256i e = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(bytes, oddBytes)), half);
    Nv12ChromaLanes lanes;
    lanes.redWhole = e;
    lanes.redRest = _mm256_add_epi16(_mm256_mullo_epi16(e, _mm256_set1_epi16(153)), half);
    lanes.greenWhole = _mm256_sub_epi16(_mm256_setzero_si256(), e);
    lanes.greenRest = _mm256_add_epi16(
        _mm256_sub_epi16(_mm256_mullo_epi16(e, _mm256_set1_epi16(48)), _mm256_mullo_epi16(d, _mm256_set1_epi16(100))),
        half);
    lanes.blueWhole = _mm256_add_epi16(d, d);
    lanes.blueRest = _mm256_add_epi16(_mm256_slli_epi16(d, 2), half);
    return lanes;
}

// One channel of sixteen pixels: C plus the whole multiples of 256 plus the rest shifted down.
[[gnu::target("avx2")]] inline __m256i Nv12Channel(__m256i c, __m256i scaled, __m256i whole, __m256i rest)
{
    return _mm256_add_epi16(_mm256_add_epi16(c, whole), _mm256_srai_epi16(_mm256_add_epi16(scaled, rest), 8));
}

// Sixteen pixels of one luma row with the chroma of their eight pairs.
[[gnu::target("avx2")]] inline void ConvertNv12Sixteen(std::uint32_t* target, const std::uint8_t* luma,
                                                       const Nv12ChromaLanes& chroma)
{
    const __m256i c = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma))),
                                       _mm256_set1_epi16(16));
    const __m256i scaled = _mm256_mullo_epi16(c, _mm256_set1_epi16(42));
    const __m256i red = Nv12Channel(c, scaled, chroma.redWhole, chroma.redRest);
    const __m256i green = Nv12Channel(c, scaled, chroma.greenWhole, chroma.greenRest);
    const __m256i blue = Nv12Channel(c, scaled, chroma.blueWhole, chroma.blueRest);
    // Per 128-bit half: bytes b0..7 g0..7 and r0..7 a0..7, then b r and g a interleaved, then b g r a.
    const __m256i blueGreen = _mm256_packus_epi16(blue, green);
    const __m256i redAlpha = _mm256_packus_epi16(red, _mm256_set1_epi16(255));
    const __m256i blueRed = _mm256_unpacklo_epi8(blueGreen, redAlpha);
    const __m256i greenAlpha = _mm256_unpackhi_epi8(blueGreen, redAlpha);
    const __m256i low = _mm256_unpacklo_epi8(blueRed, greenAlpha);  // pixels 0..3 and 8..11
    const __m256i high = _mm256_unpackhi_epi8(blueRed, greenAlpha); // pixels 4..7 and 12..15
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + 8), _mm256_permute2x128_si256(low, high, 0x31));
}

[[gnu::target("avx2")]] void ConvertNv12RowsAvx2(std::uint8_t* destination, std::int32_t destinationPitch,
                                                 const std::uint8_t* source, std::int32_t sourcePitch,
                                                 std::uint32_t width, std::uint32_t height)
{
    const std::uint8_t* chroma = source + std::ptrdiff_t(sourcePitch) * height;
    const std::uint32_t vectorWidth = width & ~15u;
    // Two luma rows per chroma row (an odd last row alone); the columns after the last sixteen one by one.
    for (std::uint32_t row = 0; row < height; row += 2)
    {
        const bool pair = row + 1 < height;
        auto* first = reinterpret_cast<std::uint32_t*>(destination);
        auto* second = reinterpret_cast<std::uint32_t*>(destination + destinationPitch);
        const std::uint8_t* lumaFirst = source;
        const std::uint8_t* lumaSecond = source + sourcePitch;
        for (std::uint32_t x = 0; x < vectorWidth; x += 16)
        {
            const Nv12ChromaLanes lanes = Nv12ChromaOf(chroma + x);
            ConvertNv12Sixteen(first + x, lumaFirst + x, lanes);
            if (pair)
                ConvertNv12Sixteen(second + x, lumaSecond + x, lanes);
        }
        for (std::uint32_t x = vectorWidth; x < width; ++x)
        {
            const std::uint8_t* uv = chroma + (x & ~1u);
            first[x] = YuvToPixel(lumaFirst[x], uv[0], uv[1]);
            if (pair)
                second[x] = YuvToPixel(lumaSecond[x], uv[0], uv[1]);
        }
        destination += std::ptrdiff_t(destinationPitch) * 2;
        source += std::ptrdiff_t(sourcePitch) * 2;
        chroma += sourcePitch;
    }
}
#endif
} // namespace

void ConvertNv12Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                      std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    // Chosen once, at the first frame, by asking the processor (not by the loader, which would run the choice
    // before the sanitiser runtimes are ready).
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (avx2)
    {
        ConvertNv12RowsAvx2(destination, destinationPitch, source, sourcePitch, width, height);
        return;
    }
#endif
    ConvertNv12RowsBaseline(destination, destinationPitch, source, sourcePitch, width, height);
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
