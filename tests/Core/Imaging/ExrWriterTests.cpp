/*
 * Writes small half-float frames with WriteExr and reads them back through the OpenEXR library,
 * comparing header fields and pixel bits. Frame supplies RGBA input whose values depend on the
 * position, so swapped channels, rows or columns show up as differences. Further tests cover file
 * names, refused input and how two command line tools see the result.
 */
#include "Core/Imaging/ExrWriter.h"

#include "Core/Imaging/ImagingTestSupport.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ImagingTest;
using Core::Imaging::WriteExr;

namespace
{

// Four halves a pixel: red, green, blue from the position, alpha a value no colour takes.
std::vector<std::uint16_t> Frame(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint16_t> halves;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            // Pixel (1, 2) gets 0.375, 2.25, 23 and -7. For the small frames used here these
            // values fit a half exactly, and the top row's green of -0.75 shows whether negative
            // values survive.
            for (float v : {0.25f * x + 0.125f, 1.5f * y - 0.75f, 2.0f + x + 10.0f * y, -7.0f})
                halves.push_back(Imath::half(v).bits());
        }
    }
    return halves;
}

} // namespace

TEST(ExrWriter, WritesScanLinesOfHalfRgbThatOpenExrReadsBack)
{
    struct Case
    {
        std::uint32_t width, height;
    };
    TestSupport::TemporaryFolder folder;
    // A single pixel is the smallest frame; 4 by 3 isn't square, so width and height can't be
    // exchanged unnoticed.
    for (const Case& c : {Case{1, 1}, Case{4, 3}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = folder / ("frame" + std::to_string(c.width) + ".exr");
        const std::vector<std::uint16_t> frame = Frame(c.width, c.height);
        ASSERT_TRUE(WriteExr(path.c_str(), frame.data(), c.width, c.height));

        Imf::InputFile file(path.c_str());
        const Imf::Header& header = file.header();
        // The corners of a window are inclusive: a frame of 4 by 3 spans (0, 0) to (3, 2).
        const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(int(c.width) - 1, int(c.height) - 1));
        EXPECT_EQ(header.dataWindow(), window);
        EXPECT_EQ(header.displayWindow(), window);
        EXPECT_EQ(header.pixelAspectRatio(), 1.0f);
        EXPECT_EQ(header.screenWindowCenter(), Imath::V2f(0, 0));
        EXPECT_EQ(header.screenWindowWidth(), 1.0f);
        EXPECT_EQ(header.lineOrder(), Imf::INCREASING_Y);
        EXPECT_EQ(header.compression(), Imf::ZIP_COMPRESSION);
        // False if scan lines are missing, as in a file whose writing stopped early.
        EXPECT_TRUE(file.isComplete());
        std::vector<std::string> names;
        for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel)
        {
            names.push_back(channel.name());
            EXPECT_EQ(channel.channel().type, Imf::HALF);
            EXPECT_EQ(channel.channel().xSampling, 1);
            EXPECT_EQ(channel.channel().ySampling, 1);
            EXPECT_FALSE(channel.channel().pLinear);
        }
        // The channel list is sorted by name, so blue comes first whatever order the writer added
        // them in.
        EXPECT_EQ(names, (std::vector<std::string>{"B", "G", "R"})) << "no alpha channel";
        ASSERT_TRUE(Imf::hasChromaticities(header));
        const Imf::Chromaticities& chromaticities = Imf::chromaticities(header);
        EXPECT_EQ(chromaticities.red, Imath::V2f(0.713f, 0.293f));
        EXPECT_EQ(chromaticities.green, Imath::V2f(0.165f, 0.830f));
        EXPECT_EQ(chromaticities.blue, Imath::V2f(0.128f, 0.044f));
        EXPECT_EQ(chromaticities.white, Imath::V2f(0.32168f, 0.33767f));

        // Read into an RGBA frame whose alpha starts as 1: the file has no alpha to put there.
        std::vector<Imath::half> back(std::size_t(c.width) * c.height * 4, Imath::half(1.0f));
        Imf::FrameBuffer buffer;
        char* base = reinterpret_cast<char*>(back.data());
        // Strides are in bytes: a pixel is four halves of two bytes each, and a row is the width
        // times that. The slices below start 0, 2, 4 and 6 bytes into the pixel.
        const std::size_t xStride = 8, yStride = std::size_t(c.width) * 8;
        buffer.insert("R", Imf::Slice(Imf::HALF, base, xStride, yStride));
        buffer.insert("G", Imf::Slice(Imf::HALF, base + 2, xStride, yStride));
        buffer.insert("B", Imf::Slice(Imf::HALF, base + 4, xStride, yStride));
        // The last argument is the value OpenEXR fills in for a channel the file lacks, so alpha
        // must read as 1 and not as the -7 of the input.
        buffer.insert("A", Imf::Slice(Imf::HALF, base + 6, xStride, yStride, 1, 1, 1.0));
        file.setFrameBuffer(buffer);
        // Both scan line numbers are inclusive, hence the - 1.
        file.readPixels(0, int(c.height) - 1);
        // Colours are compared as bit patterns, so a rounding on the way would be noticed.
        for (std::size_t i = 0; i < back.size(); ++i)
        {
            if (i % 4 == 3)
                EXPECT_EQ(float(back[i]), 1.0f) << "alpha of pixel " << i / 4;
            else
                EXPECT_EQ(back[i].bits(), frame[i]) << "half " << i;
        }
    }
}

TEST(ExrWriter, WritesToThePathAsGivenAndFailsCleanly)
{
    TestSupport::TemporaryFolder folder;
    const std::vector<std::uint16_t> frame = Frame(2, 2);
    // Characters beyond ASCII stay in the file's name.
    const std::string name = "B\xC3\xBChne \xE2\x98\x80 render.exr";
    ASSERT_TRUE(WriteExr(Core::Types::String::FromUtf8(folder / name), frame.data(), 2, 2));
    std::vector<std::string> entries;
    // The whole folder is listed, so a changed name or an extra file left beside the picture would
    // fail the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{name});
    EXPECT_NO_THROW(Imf::InputFile((folder / name).c_str()));

    // Refused in turn: a parent folder that doesn't exist, a folder as the target, a width of
    // zero, a null frame and an empty path. Each has to come back as false.
    EXPECT_FALSE(WriteExr((folder / "missing/frame.exr").c_str(), frame.data(), 2, 2));
    EXPECT_FALSE(WriteExr(folder.Path().c_str(), frame.data(), 2, 2)) << "a folder is no file";
    EXPECT_FALSE(WriteExr((folder / "empty.exr").c_str(), frame.data(), 0, 2));
    EXPECT_FALSE(WriteExr((folder / "none.exr").c_str(), nullptr, 2, 2));
    EXPECT_FALSE(WriteExr(Core::Types::String(), frame.data(), 2, 2));
    // The failed write must not have created the parent folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(ExrWriter, ExrheaderAndIdentifyReadTheFile)
{
    REQUIRE_TOOL("exrheader", "openexr");
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "frame.exr";
    const std::vector<std::uint16_t> frame = Frame(4, 3);
    ASSERT_TRUE(WriteExr(path.c_str(), frame.data(), 4, 3));
    const std::string header = RunTool("exrheader " + Quote(path));
    // The windows are again inclusive, (3 2) for a frame of 4 by 3. Spacing has to match
    // exrheader's output exactly, because the lines are searched as plain text.
    for (const char* line :
         {"B, 16-bit floating-point, sampling 1 1", "G, 16-bit floating-point, sampling 1 1",
          "R, 16-bit floating-point, sampling 1 1", "red   (0.713 0.293)", "green (0.165 0.83)", "blue  (0.128 0.044)",
          "white (0.32168 0.33767)", "compression (type compression): zip", "dataWindow (type box2i): (0 0) - (3 2)",
          "displayWindow (type box2i): (0 0) - (3 2)", "lineOrder (type lineOrder): increasing y"})
        EXPECT_NE(header.find(line), std::string::npos) << line << " in\n" << header;
    // The channel lines begin with the name and a comma, so this text would appear if an alpha
    // channel had been written.
    EXPECT_EQ(header.find("A, "), std::string::npos) << header;

    REQUIRE_TOOL("identify", "imagemagick");
    // The format string contains no line break, so the whole output can be compared and not just
    // searched.
    EXPECT_EQ(RunTool("identify -format '%m %w %h' " + Quote(path)), "EXR 4 3");
}
