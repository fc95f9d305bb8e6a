#pragma once
// Conversions of one video frame into 32-bit pixels (blue, green, red, then 0xFF). Each writes width pixels per
// row for height rows, stepping the destination by its pitch and the source by its pitch (negative for a source
// walked bottom-up).

#include <cstdint>

namespace Core::Imaging::Video
{

using FrameConverter = void (*)(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                                std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height);

// 4 bytes per pixel copied as they are.
void CopyRgb32Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                    std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height);
// 3 bytes blue, green, red per pixel.
void ConvertRgb24Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                       std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height);
// 4 bytes Y0, U, Y1, V per two pixels (an odd last pixel takes Y0 of its pair).
void ConvertYuy2Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                      std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height);
// height luma rows, then (height + 1) / 2 rows of interleaved U, V at the same pitch; each 2 x 2 block of luma
// shares one pair. The pitch must be positive.
void ConvertNv12Frame(std::uint8_t* destination, std::int32_t destinationPitch, const std::uint8_t* source,
                      std::int32_t sourcePitch, std::uint32_t width, std::uint32_t height);

// BT.601 studio-range YUV to a pixel 0xFFRRGGBB, in integers.
std::uint32_t YuvToPixel(int y, int u, int v);

// The frame converters by subtype, in the order of preference.
struct FrameConverterEntry
{
    std::uint32_t subtype;
    FrameConverter converter;
};
constexpr std::uint32_t FrameConverterCount = 4;
extern const FrameConverterEntry FrameConverters[FrameConverterCount];

// The converter of a subtype; null for a subtype without one.
FrameConverter FindFrameConverter(std::uint32_t subtype);

} // namespace Core::Imaging::Video
