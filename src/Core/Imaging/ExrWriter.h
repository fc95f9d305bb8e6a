#pragma once
// Writes rendered frames as scan-line OpenEXR files: half-float "R", "G" and "B" channels, ZIP compression,
// increasing line order, display and data window (0, 0) - (width - 1, height - 1), pixel aspect 1 and a
// chromaticities attribute declaring the ACES AP1 primaries with the ACES white, the space the renderer's linear
// colours are in.

#include "Core/Types/String.h"

#include <cstdint>

namespace Core::Imaging
{

// halfPixels holds width x height pixels, rows top to bottom, each four 16-bit half floats red, green, blue,
// alpha (alpha is not written). The path is taken byte for byte as the file's name (UTF-8, as the file system
// has it). True when the file was written; false when OpenEXR reports any error (a partial file is left as the
// library leaves it), for a null path or pixels, or an empty frame.
bool WriteExr(const char* path, const std::uint16_t* halfPixels, std::uint32_t width, std::uint32_t height);
// The same for a path text: the file gets exactly that name, characters beyond ASCII included.
bool WriteExr(const Core::Types::String& path, const std::uint16_t* halfPixels, std::uint32_t width,
              std::uint32_t height);

// Other names of the same writer.
inline bool WriteExrImage(const char* path, const std::uint16_t* halfPixels, std::uint32_t width, std::uint32_t height)
{
    return WriteExr(path, halfPixels, width, height);
}
inline bool WriteExrImage(const Core::Types::String& path, const std::uint16_t* halfPixels, std::uint32_t width,
                          std::uint32_t height)
{
    return WriteExr(path, halfPixels, width, height);
}

} // namespace Core::Imaging
