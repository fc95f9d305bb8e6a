#include "Core/Imaging/Video/VideoFrameConverters.h"

#include "Platform/Media/SourceReader.h"

#include <cstring>

namespace Core::Imaging::Video
{

namespace
{
inline std::uint32_t Clamp(int value)
{
    return value < 0 ? 0u : value > 255 ? 255u : std::uint32_t(value);
}
} // namespace

std::uint32_t YuvToPixel(int y, int u, int v)
{
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    const std::uint32_t r = Clamp((298 * c + 409 * e + 128) >> 8);
    const std::uint32_t g = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    const std::uint32_t b = Clamp((298 * c + 516 * d + 128) >> 8);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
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

void ConvertNv12Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                      std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height)
{
    const std::uint8_t* chroma = source + std::ptrdiff_t(sourcePitch) * height;
    for (std::uint32_t row = 0; row < height; row += 2)
    {
        // Two luma rows per pass over one chroma row; an odd last row goes alone.
        const bool pairOfRows = row + 1 < height;
        auto* top = reinterpret_cast<std::uint32_t*>(destination);
        auto* bottom = reinterpret_cast<std::uint32_t*>(destination + destinationPitch);
        const std::uint8_t* lumaTop = source;
        const std::uint8_t* lumaBottom = source + sourcePitch;
        for (std::uint32_t x = 0; x < width; x += 2)
        {
            const int u = chroma[x];
            const int v = chroma[x + 1];
            top[x] = YuvToPixel(lumaTop[x], u, v);
            if (x + 1 < width)
                top[x + 1] = YuvToPixel(lumaTop[x + 1], u, v);
            if (pairOfRows)
            {
                bottom[x] = YuvToPixel(lumaBottom[x], u, v);
                if (x + 1 < width)
                    bottom[x + 1] = YuvToPixel(lumaBottom[x + 1], u, v);
            }
        }
        destination += std::ptrdiff_t(destinationPitch) * 2;
        source += std::ptrdiff_t(sourcePitch) * 2;
        chroma += sourcePitch;
    }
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
