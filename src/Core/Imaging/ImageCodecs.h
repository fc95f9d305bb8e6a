#pragma once
// Encoders and decoders between Image pixels and BMP, JPEG and PNG bytes. JPEG goes through libjpeg-turbo's
// libjpeg API and PNG through libpng; both work on memory blocks through hooks of our own. The codecs keep no
// shared state, never throw and never log: failures give null or false. Several threads may use them at once.

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Core::Imaging
{

class Image;

using ByteBuffer = Core::Types::Collections::ValBuffer<std::uint8_t>;

// 24-bit bottom-up BMP (file header, 40-byte info header, rows padded to four bytes; alpha dropped) in a block
// made with std::malloc that the caller frees with std::free; null when a block cannot be allocated.
std::uint8_t* EncodeBmp(const Image& image, std::uint32_t& size);

// Baseline JPEG at quality 80 with an Exif block declaring sRGB (APP1) and an sRGB ICC profile (APP2) right after
// the JFIF header, appended to out. On failure out keeps what it held before and the result is false.
bool EncodeJpeg(const Image& image, ByteBuffer& out);

// 8-bit PNG, RGBA when the image's alpha flag is set, else RGB, appended to out. On failure out keeps what it
// held before and the result is false.
bool EncodePng(const Image& image, ByteBuffer& out);

// A new image (alpha flag false, every alpha 255) from one whole JPEG block, or null. CMYK and other colour
// spaces the library cannot turn into RGB give null, as do truncated data and sizes the data cannot hold.
Image* DecodeJpeg(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size);

// A new image from one whole PNG block, or null. With alpha the image keeps the file's transparency; without,
// transparent parts are composited over white and every alpha is 255. Truncated data, palette indexes past the
// palette and sizes the data cannot hold give null.
Image* DecodePng(const Core::Types::Uuid& identity, const std::uint8_t* data, std::uint32_t size, bool alpha);

// The payload of the ICC APP2 marker: "ICC_PROFILE", NUL, sequence number 1, count 1, then the sRGB profile
// (1,270 bytes in all), in a block made with std::malloc that the caller frees with std::free; null when it
// cannot be allocated.
std::uint8_t* GetIccProfileMarker(std::uint32_t& size);

// The sRGB display profile itself (ICC 4.3, 1,256 bytes) in a std::malloc block, or null.
std::uint8_t* GetSrgbIccProfile(std::uint32_t& size);

} // namespace Core::Imaging
