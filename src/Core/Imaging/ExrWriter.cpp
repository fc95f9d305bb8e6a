/*
 * Lets OpenEXR pick three colour channels out of the caller's interleaved pixels by byte strides,
 * so the frame is not copied here first. The text overload turns its path into UTF-8 bytes and
 * forwards to the byte overload, which checks the arguments, describes the file, attaches the
 * pixel memory and writes all rows in one call.
 */
#include "Core/Imaging/ExrWriter.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfThreading.h>

#include <exception>
#include <string>

namespace Core::Imaging
{

namespace
{

constexpr std::size_t BytesPerPixel = 8;

// The ACES AP1 primaries and the ACES white point.
const Imf::Chromaticities AcesCgChromaticities(Imath::V2f(0.713f, 0.293f), Imath::V2f(0.165f, 0.830f),
                                               Imath::V2f(0.128f, 0.044f), Imath::V2f(0.32168f, 0.33767f));

} // namespace

bool WriteExr(const char* path, const std::uint16_t* halfPixels, std::uint32_t width, std::uint32_t height)
{
    // The window corners are int, so larger sizes are refused before the casts below.
    if (!path || !halfPixels || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    try
    {
        // Box corners are inclusive: 1920 x 1080 gives a maximum of (1919, 1079).
        const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(int(width) - 1, int(height) - 1));
        Imf::Header header(window, window, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
        for (const char* name : {"R", "G", "B"})
            header.channels().insert(name, Imf::Channel(Imf::HALF, 1, 1, false));
        Imf::addChromaticities(header, AcesCgChromaticities);

        Imf::OutputFile file(path, header, Imf::globalThreadCount());
        const std::size_t xStride = BytesPerPixel;
        const std::size_t yStride = std::size_t(width) * BytesPerPixel;
        // Slices take a non-const pointer, but writing a file only reads through it.
        char* base = reinterpret_cast<char*>(const_cast<std::uint16_t*>(halfPixels));
        Imf::FrameBuffer frame;
        frame.insert("R", Imf::Slice(Imf::HALF, base, xStride, yStride, 1, 1, 0.0));
        // Offsets are in bytes: green is the second half float of the 8-byte pixel, and bytes 6
        // and 7 (alpha) get no slice.
        frame.insert("G", Imf::Slice(Imf::HALF, base + 2, xStride, yStride, 1, 1, 0.0));
        frame.insert("B", Imf::Slice(Imf::HALF, base + 4, xStride, yStride, 1, 1, 0.0));
        file.setFrameBuffer(frame);
        file.writePixels(int(height));
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
    catch (...)
    {
        return false;
    }
}

bool WriteExr(const Core::Types::String& path, const std::uint16_t* halfPixels, std::uint32_t width,
              std::uint32_t height)
{
    if (!path.IsNotNull())
        return false;
    const std::string bytes = path.ToUtf8String();
    return WriteExr(bytes.c_str(), halfPixels, width, height);
}

} // namespace Core::Imaging
