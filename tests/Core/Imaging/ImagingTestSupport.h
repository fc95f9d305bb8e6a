#pragma once
// Helpers of the image tests: images with known pixels, PNG files assembled chunk by chunk (so that broken ones
// can be made on purpose), JPEG segment lists and the external readers the written files are checked with.

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ImagingTest
{

using Bytes = std::vector<std::uint8_t>;
using ImageRef = Core::Types::Ref<Core::Imaging::Image>;

constexpr std::uint32_t Pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    return (std::uint32_t(alpha) << 24) | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
}
inline std::uint8_t Red(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 16);
}
inline std::uint8_t Green(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 8);
}
inline std::uint8_t Blue(std::uint32_t pixel)
{
    return std::uint8_t(pixel);
}
inline std::uint8_t Alpha(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 24);
}

// An image whose every pixel differs from its neighbours in each channel (alpha varies too).
inline ImageRef MakePatternImage(std::uint32_t width, std::uint32_t height, bool alpha)
{
    ImageRef image(Core::Imaging::Image::Create(width, height, alpha));
    if (!image)
        return image;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
            image->GetPixels()[y * width + x] =
                Pixel(std::uint8_t(40 + 50 * x + 7 * y), std::uint8_t(200 - 30 * y + 3 * x),
                      std::uint8_t(17 * (x + y) + 90), std::uint8_t(255 - 20 * x - 11 * y));
    }
    return image;
}

// A smooth image (gradients), which lossy coding keeps close.
inline ImageRef MakeSmoothImage(std::uint32_t width, std::uint32_t height)
{
    ImageRef image(Core::Imaging::Image::Create(width, height, false));
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
            image->GetPixels()[y * width + x] =
                Pixel(std::uint8_t(x * 255 / (width - 1)), std::uint8_t(y * 255 / (height - 1)), 128, 255);
    }
    return image;
}

inline void PutBigEndian(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// A PNG file built chunk by chunk.
class PngFile
{
public:
    PngFile() { bytes = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}; }
    PngFile& Chunk(const char* type, const Bytes& data)
    {
        PutBigEndian(bytes, std::uint32_t(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
        PutBigEndian(bytes, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
        return *this;
    }
    PngFile& Header(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
                    std::uint8_t interlace = 0)
    {
        Bytes data;
        PutBigEndian(data, width);
        PutBigEndian(data, height);
        data.insert(data.end(), {depth, colorType, 0, 0, interlace});
        return Chunk("IHDR", data);
    }
    // Raw scan lines, each with its filter byte, compressed into one IDAT.
    PngFile& Data(const Bytes& scanLines)
    {
        uLongf size = compressBound(uLong(scanLines.size()));
        Bytes packed(size);
        compress(packed.data(), &size, scanLines.data(), uLong(scanLines.size()));
        packed.resize(size);
        return Chunk("IDAT", packed);
    }
    PngFile& End() { return Chunk("IEND", {}); }
    const Bytes& Get() const { return bytes; }

private:
    Bytes bytes;
};

// Marker and payload of each segment before the first scan.
struct Segment
{
    std::uint8_t marker;
    Bytes payload;
};

inline std::vector<Segment> JpegSegments(const std::uint8_t* data, std::size_t size)
{
    std::vector<Segment> segments;
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return segments;
    std::size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF)
    {
        const std::uint8_t marker = data[at + 1];
        const std::size_t length = (std::size_t(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            break;
        segments.push_back({marker, Bytes(data + at + 4, data + at + 2 + length)});
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool WriteFileBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return bool(file);
}

// Whether an external program is on the path.
inline bool HasTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and returns what it printed (standard output and error).
inline std::string RunTool(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

inline std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace ImagingTest

// Skips the test when the reader it checks with is missing (the CI installs it).
#define REQUIRE_TOOL(tool, package)                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!ImagingTest::HasTool(tool))                                                                               \
            GTEST_SKIP() << tool << " is not installed (Debian package " << package << ")";                            \
    } while (false)
