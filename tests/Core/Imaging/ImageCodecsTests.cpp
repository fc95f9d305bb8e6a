/*
 * Checks the BMP, PNG and JPEG codecs by encoding generated images, decoding hand-built or
 * library-made files, and comparing bytes or pixels with values obtained independently. libjpeg
 * and libpng make fixtures that the codecs under test do not, and libjpeg also supplies expected
 * results. Encoded data passes through a ByteBuffer and is copied into Bytes, so that it can be
 * cut, patched and compared. PNG and JPEG decoders return an image the caller owns, or null on
 * failure, while the encoders report success as a bool. The later tests feed damaged, oversized
 * and concurrent input.
 */
#include "Core/Imaging/ExifBuilder.h"
#include "Core/Imaging/Image.h"
#include "Core/Imaging/ImageCodecs.h"

#include "Core/Imaging/ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace ImagingTest;
using Core::Imaging::ByteBuffer;
using Core::Imaging::DecodeJpeg;
using Core::Imaging::DecodePng;
using Core::Imaging::EncodeBmp;
using Core::Imaging::EncodeJpeg;
using Core::Imaging::EncodePng;
using Core::Imaging::Image;
using Core::Types::Uuid;

namespace
{

const Uuid SomeIdentity(0x01234567, 0x89ab, 0xcdef, 1, 2, 3, 4, 5, 6, 7, 8);

Bytes Encoded(const ByteBuffer& buffer)
{
    return Bytes(buffer.begin(), buffer.end());
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A refused image
// marks the calling test as failed, and it runs on with whatever the buffer holds.
Bytes Png(const Image& image)
{
    ByteBuffer out;
    EXPECT_TRUE(EncodePng(image, out));
    return Encoded(out);
}

Bytes Jpeg(const Image& image)
{
    ByteBuffer out;
    EXPECT_TRUE(EncodeJpeg(image, out));
    return Encoded(out);
}

// The top byte is widened to unsigned before its shift, since a promoted int of 0x80 or more
// shifted by 24 would reach the sign bit. Example: the bytes 3A 00 00 00 give 58.
std::uint32_t LittleEndian32(const std::uint8_t* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t(at[3]) << 24);
}

// What a pixel of the given alpha looks like composited over white.
std::uint8_t OverWhite(std::uint8_t value, std::uint8_t alpha)
{
    // Adding 127 before dividing by 255 rounds to the nearest value. For value 0 at alpha 128 the
    // sum is 0 + 255 x 127 + 127 = 32512, which gives 127; at alpha 0 the result is 255 whatever
    // the value.
    return std::uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// libjpeg's own encoder, for fixtures our encoder does not make (CMYK, progressive, other sampling); tune changes
// the settings after the defaults and the quality.
Bytes LibjpegEncode(int width, int height, int components, J_COLOR_SPACE space, const Bytes& samples, int quality = 75,
                    const std::function<void(jpeg_compress_struct&)>& tune = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null pointer with size 0 makes jpeg_mem_dest allocate and grow the block itself. It
    // belongs to the caller afterwards, which is why it is released with free below.
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // The input colour space has to be set before jpeg_set_defaults, which reads it to choose the
    // file's colour space and the sampling of its components.
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Runs after the defaults, which would overwrite what it sets, and before jpeg_start_compress,
    // which fixes the parameters for the whole image.
    if (tune)
        tune(info);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(y) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // The final address and length reach memory and size when compression finishes, so the copy
    // has to come after this call and before the free.
    jpeg_finish_compress(&info);
    Bytes result(memory, memory + size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return result;
}

// libpng's own writer, for an interlaced fixture.
Bytes LibpngInterlacedRgb(int width, int height, const Bytes& rgb)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* target = static_cast<Bytes*>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_image goes over the rows once for each interlace pass, so it needs pointers to all
    // of them at once instead of one row at a time.
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * 3));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 8000 x 8000 RGBA: within the pixel limit, but far more rows than a few bytes of data inflate to.
Bytes PngClaiming8000Square()
{
    // A full row takes one filter byte and 8000 x 4 sample bytes, 32,001 in all, so the 5000 bytes
    // here do not fill even the first row.
    return PngFile().Header(8000, 8000, 8, 6).Data(Bytes(5000, 0)).End().Get();
}

// A small JPEG whose frame header is changed to claim 8000 x 8000 pixels, far more blocks than its scan codes.
Bytes JpegClaiming8000Square(Bytes jpeg)
{
    // Starts behind the two-byte start marker, and the bound keeps the last byte patched, i + 8,
    // inside the data. Without a match the JPEG is returned as it came.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
    {
        // FF C0 opens a baseline frame header. Two length bytes and one precision byte follow,
        // then height at offset 5 and width at offset 7, both high byte first: 0x1F40 is 8000.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
        {
            jpeg[i + 5] = 0x1F, jpeg[i + 6] = 0x40; // height
            jpeg[i + 7] = 0x1F, jpeg[i + 8] = 0x40; // width
            break;
        }
    }
    return jpeg;
}

// The value is the highest resident size the process has reached so far, in kilobytes on Linux. It
// does not fall when memory is freed, so an allocation that pushes past the earlier peak shows
// even after its release.
long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// A file is 54 header bytes and then the rows, each 3 x width bytes rounded up to a multiple of
// four. For 3 x 2 a row is 9 bytes padded to 12, and 54 + 2 x 12 gives 78; 2 x 3 has rows of 8 and
// reaches 78 as well.
TEST(ImageCodecs, BmpIsBottomUpWithRowsPaddedToFourBytes)
{
    struct Case
    {
        std::uint32_t width, height, fileSize, rowSize;
    };
    for (const Case& c : {Case{1, 1, 58, 4}, Case{4, 1, 66, 12}, Case{3, 2, 78, 12}, Case{2, 3, 78, 8}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ImageRef image = MakePatternImage(c.width, c.height, true);
        std::uint32_t size = 0;
        std::unique_ptr<std::uint8_t, decltype(&std::free)> block(EncodeBmp(*image, size), &std::free);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(size, c.fileSize);
        const std::uint8_t* b = block.get();
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(LittleEndian32(b + 2), c.fileSize);
        EXPECT_EQ(LittleEndian32(b + 6), 0u);
        EXPECT_EQ(LittleEndian32(b + 10), 54u);
        EXPECT_EQ(LittleEndian32(b + 14), 40u);
        EXPECT_EQ(LittleEndian32(b + 18), c.width);
        // A positive height is what declares the rows bottom-up; a negative one would mean
        // top-down.
        EXPECT_EQ(LittleEndian32(b + 22), c.height);
        EXPECT_EQ(b[26] | (b[27] << 8), 1);
        EXPECT_EQ(b[28] | (b[29] << 8), 24);
        for (int at = 30; at < 54; ++at)
            EXPECT_EQ(b[at], 0) << "info header byte " << at;
        for (std::uint32_t row = 0; row < c.height; ++row)
        {
            const std::uint8_t* stored = b + 54 + row * c.rowSize;
            // The first stored row is the last image row. In the 3 x 2 case row 0 reads from
            // source pixel (2 - 1 - 0) x 3 = 3, and row 1 from pixel 0.
            const std::uint32_t* source = image->GetPixels() + (c.height - 1 - row) * c.width;
            for (std::uint32_t x = 0; x < c.width; ++x)
            {
                EXPECT_EQ(stored[3 * x], Blue(source[x]));
                EXPECT_EQ(stored[3 * x + 1], Green(source[x]));
                EXPECT_EQ(stored[3 * x + 2], Red(source[x]));
            }
            // Width 1 has one padding byte, at index 3; width 4 fills its 12 bytes and skips the
            // loop.
            for (std::uint32_t pad = 3 * c.width; pad < c.rowSize; ++pad)
                EXPECT_EQ(stored[pad], 0);
        }
    }
}

// The alpha flag of the encoded image decides the PNG colour type, while the decoder's flag
// decides whether the result has alpha. The four rows are the combinations of the two.
TEST(ImageCodecs, PngRoundTripKeepsOrFlattensAlpha)
{
    struct Case
    {
        const char* name;
        bool imageAlpha;  // the encoded image's flag: RGBA or RGB
        bool decodeAlpha; // the decoder's flag
        std::uint8_t colorType;
    };
    const Case cases[] = {
        {"RGBA kept", true, true, 6},
        {"RGBA flattened on white", true, false, 6},
        {"RGB drops alpha", false, false, 2},
        {"RGB read with alpha", false, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageRef image = MakePatternImage(5, 4, c.imageAlpha);
        const Bytes png = Png(*image);
        // 33 bytes are the 8-byte signature and the 25-byte header chunk, so the two reads below
        // stay inside. The header's fields start at 16, which puts bit depth at 24 and colour type
        // at 25.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], c.colorType);
        ImageRef decoded(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), c.decodeAlpha));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->GetIdentity(), SomeIdentity);
        EXPECT_EQ(decoded->HasAlpha(), c.decodeAlpha);
        ASSERT_EQ(decoded->GetWidth(), 5u);
        ASSERT_EQ(decoded->GetHeight(), 4u);
        for (std::uint32_t i = 0; i < 20; ++i)
        {
            const std::uint32_t in = image->GetPixels()[i], out = decoded->GetPixels()[i];
            const std::uint8_t alpha = c.imageAlpha ? Alpha(in) : 255;
            // Without blending the round trip is lossless and compared exactly. Blended channels
            // may differ by one, which leaves the decoder free in how it rounds.
            if (c.decodeAlpha || alpha == 255)
            {
                EXPECT_EQ(out, (in & 0x00FFFFFFu) | (std::uint32_t(alpha) << 24)) << "pixel " << i;
                continue;
            }
            EXPECT_EQ(Alpha(out), 255);
            EXPECT_NEAR(Red(out), OverWhite(Red(in), alpha), 1) << "pixel " << i;
            EXPECT_NEAR(Green(out), OverWhite(Green(in), alpha), 1) << "pixel " << i;
            EXPECT_NEAR(Blue(out), OverWhite(Blue(in), alpha), 1) << "pixel " << i;
        }
    }
}

TEST(ImageCodecs, JpegRoundTripIsCloseAndOpaque)
{
    ImageRef image = MakeSmoothImage(64, 48);
    // Clears alpha on about one pixel in seven and leaves its colour alone. An encoder that
    // blended by alpha would move those pixels and raise the mean error checked below.
    for (std::uint32_t i = 0; i < 64 * 48; i += 7)
        image->GetPixels()[i] &= 0x00FFFFFFu; // alpha is not encoded
    const Bytes jpeg = Jpeg(*image);
    ImageRef decoded(DecodeJpeg(SomeIdentity, jpeg.data(), std::uint32_t(jpeg.size())));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->HasAlpha());
    ASSERT_EQ(decoded->GetWidth(), 64u);
    ASSERT_EQ(decoded->GetHeight(), 48u);
    double error = 0;
    for (std::uint32_t i = 0; i < 64 * 48; ++i)
    {
        const std::uint32_t in = image->GetPixels()[i], out = decoded->GetPixels()[i];
        ASSERT_EQ(Alpha(out), 255);
        error += std::abs(Red(in) - Red(out)) + std::abs(Green(in) - Green(out)) + std::abs(Blue(in) - Blue(out));
    }
    EXPECT_LT(error / (64 * 48 * 3), 2.0);
}

// JFIF wants its segment straight after the start marker, so Exif and ICC have to follow it. The
// indexes below check position as well as content.
TEST(ImageCodecs, JpegIsBaselineQuality80WithExifThenIccAfterJfif)
{
    ImageRef image = MakeSmoothImage(16, 16);
    const Bytes jpeg = Jpeg(*image);
    const std::vector<Segment> segments = JpegSegments(jpeg.data(), jpeg.size());
    ASSERT_GE(segments.size(), 4u);
    EXPECT_EQ(segments[0].marker, 0xE0);
    EXPECT_EQ(std::string(segments[0].payload.begin(), segments[0].payload.begin() + 5), std::string("JFIF\0", 5));

    ASSERT_EQ(segments[1].marker, 0xE1);
    std::uint32_t exifSize = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> exif(Core::Imaging::ExifBuilder::BuildSrgbBlock(exifSize),
                                                             &std::free);
    ASSERT_EQ(segments[1].payload.size(), 60u);
    EXPECT_EQ(segments[1].payload, Bytes(exif.get(), exif.get() + exifSize));

    ASSERT_EQ(segments[2].marker, 0xE2);
    // 1270 is a 14-byte prefix and 1256 bytes of profile. The prefix is the name with its zero
    // byte, then chunk number 1 of 1, since the profile fits in one segment.
    ASSERT_EQ(segments[2].payload.size(), 1270u);
    EXPECT_EQ(std::string(segments[2].payload.begin(), segments[2].payload.begin() + 14),
              std::string("ICC_PROFILE\0\x01\x01", 14));
    std::uint32_t profileSize = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> profile(Core::Imaging::GetSrgbIccProfile(profileSize),
                                                                &std::free);
    EXPECT_EQ(Bytes(segments[2].payload.begin() + 14, segments[2].payload.end()),
              Bytes(profile.get(), profile.get() + profileSize));

    // Quality 80 scales the standard luminance table by 40 %: its first entry, 16, becomes 6; baseline frames are
    // SOF0 with 8-bit tables.
    bool sawTable = false, sawBaseline = false;
    for (const Segment& segment : segments)
    {
        // The first table is the luminance one: (16 x 40 + 50) / 100 gives 6. The chrominance
        // table starts with 17 and would give 7, so later tables are passed over.
        if (segment.marker == 0xDB && !sawTable)
        {
            sawTable = true;
            EXPECT_EQ(segment.payload[0], 0) << "8-bit table 0";
            EXPECT_EQ(segment.payload[1], 6);
        }
        sawBaseline = sawBaseline || segment.marker == 0xC0;
        EXPECT_NE(segment.marker, 0xC2) << "progressive frame";
    }
    EXPECT_TRUE(sawTable);
    EXPECT_TRUE(sawBaseline);
}

// Apart from its two markers, our JPEG is what the library makes of rows of red, green and blue at quality 80.
TEST(ImageCodecs, JpegEqualsTheLibrarysBaselineEncodingOfTheRgbRows)
{
    // 37 x 21 is a multiple of neither 8 nor 16, so the way the encoder fills the blocks at the
    // right and bottom edges is compared as well.
    ImageRef image = MakePatternImage(37, 21, true);
    Bytes rgb;
    for (std::uint32_t i = 0; i < 37 * 21; ++i)
    {
        const std::uint32_t pixel = image->GetPixels()[i];
        rgb.insert(rgb.end(), {Red(pixel), Green(pixel), Blue(pixel)});
    }
    const Bytes reference = LibjpegEncode(37, 21, 3, JCS_RGB, rgb, 80);
    const Bytes ours = Jpeg(*image);
    // Rebuilds the file without the Exif and ICC segments: first the two-byte start marker, then
    // the segments that stay, then everything behind the last segment.
    Bytes withoutMarkers(ours.begin(), ours.begin() + 2);
    std::size_t at = 2;
    for (const Segment& segment : JpegSegments(ours.data(), ours.size()))
    {
        // A segment occupies its payload plus two marker and two length bytes. The position
        // advances for skipped segments too, or the later copies would start at the wrong place.
        const std::size_t length = 4 + segment.payload.size();
        if (segment.marker != 0xE1 && segment.marker != 0xE2)
            withoutMarkers.insert(withoutMarkers.end(), ours.begin() + std::ptrdiff_t(at),
                                  ours.begin() + std::ptrdiff_t(at + length));
        at += length;
    }
    withoutMarkers.insert(withoutMarkers.end(), ours.begin() + std::ptrdiff_t(at), ours.end());
    EXPECT_EQ(withoutMarkers, reference);
    EXPECT_EQ(ours.size(), reference.size() + (4 + 60) + (4 + 1270));
}

// The library's own decode of the bytes to red, green, blue rows, as opaque pixels.
std::vector<std::uint32_t> LibjpegDecodeRgb(const Bytes& jpeg, std::uint32_t& width, std::uint32_t& height)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // jpeg_mem_src keeps a pointer to the bytes instead of copying them, so jpeg has to outlive
    // the decoding.
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Must come after jpeg_read_header, which sets a default, and before jpeg_start_decompress,
    // which acts on it. It makes a gray file give three samples per pixel too, as the row buffer
    // of width x 3 expects.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    std::vector<std::uint32_t> pixels;
    Bytes row(std::size_t(width) * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::uint32_t x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | std::uint32_t(row[x * 3]) << 16 | std::uint32_t(row[x * 3 + 1]) << 8 |
                             row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

TEST(ImageCodecs, JpegDecodesToTheLibrarysOwnColours)
{
    // Pixels straight from the decoder in the image's byte order are, byte for byte, what the library's red,
    // green, blue output gives, whatever the sampling, the scan order or the size.
    struct Case
    {
        const char* name;
        std::uint32_t width, height;
        int components;
        std::function<void(jpeg_compress_struct&)> tune;
    };
    // Returns a function that sets the sampling of the first component, luminance, with h and v
    // copied because it runs after this call has returned. The other components stay at 1 x 1, so
    // (1, 1) gives 4:4:4 and (2, 1) gives 4:2:2; the library's default of 2 x 2 gives 4:2:0.
    const auto sampling = [](int h, int v) {
        return [h, v](jpeg_compress_struct& info) {
            info.comp_info[0].h_samp_factor = h;
            info.comp_info[0].v_samp_factor = v;
        };
    };
    const Case cases[] = {
        {"4:2:0, odd size", 37, 21, 3, {}},
        {"4:4:4", 40, 16, 3, sampling(1, 1)},
        {"4:2:2", 33, 17, 3, sampling(2, 1)},
        {"progressive", 64, 48, 3, [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); }},
        {"one pixel", 1, 1, 3, {}},
        {"gray", 19, 23, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageRef pattern = MakePatternImage(c.width, c.height, true);
        Bytes samples;
        for (std::uint32_t i = 0; i < c.width * c.height; ++i)
        {
            const std::uint32_t pixel = pattern->GetPixels()[i];
            if (c.components == 1)
                samples.push_back(Green(pixel));
            else
                samples.insert(samples.end(), {Red(pixel), Green(pixel), Blue(pixel)});
        }
        const Bytes jpeg = LibjpegEncode(int(c.width), int(c.height), c.components,
                                         c.components == 1 ? JCS_GRAYSCALE : JCS_RGB, samples, 85, c.tune);
        std::uint32_t width = 0, height = 0;
        // The reference is decoded from the same file, not taken from the source pixels, so the
        // loss of encoding drops out and the comparison can be exact.
        const std::vector<std::uint32_t> expected = LibjpegDecodeRgb(jpeg, width, height);
        ImageRef image(DecodeJpeg(SomeIdentity, jpeg.data(), std::uint32_t(jpeg.size())));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetWidth(), width);
        ASSERT_EQ(image->GetHeight(), height);
        EXPECT_FALSE(image->HasAlpha());
        const std::vector<std::uint32_t> decoded(image->GetPixels(), image->GetPixels() + image->GetPixelCount());
        EXPECT_EQ(decoded, expected);
    }
}

TEST(ImageCodecs, GrayJpegDecodesToEqualChannels)
{
    Bytes gray;
    for (int i = 0; i < 16 * 8; ++i)
        gray.push_back(std::uint8_t(i * 2));
    const Bytes jpeg = LibjpegEncode(16, 8, 1, JCS_GRAYSCALE, gray, 95);
    ImageRef image(DecodeJpeg(SomeIdentity, jpeg.data(), std::uint32_t(jpeg.size())));
    ASSERT_TRUE(image);
    for (int i = 0; i < 16 * 8; ++i)
    {
        const std::uint32_t pixel = image->GetPixels()[i];
        EXPECT_EQ(Red(pixel), Blue(pixel));
        EXPECT_EQ(Green(pixel), Blue(pixel));
        EXPECT_EQ(Alpha(pixel), 255);
        EXPECT_NEAR(Blue(pixel), gray[i], 4) << i;
    }
}

TEST(ImageCodecs, PngDecodingOfColourTypesAndTransparency)
{
    // Scan lines of 2 x 1 pixels with filter byte 0.
    struct Case
    {
        const char* name;
        PngFile file;
        bool alpha;
        std::uint32_t expected[2];
    };
    auto ihdr = [](std::uint8_t depth, std::uint8_t type) { return PngFile().Header(2, 1, depth, type); };
    const Bytes palette = {255, 0, 0, 0, 0, 255};
    const Bytes transparency = {0, 255}; // entry 0 transparent, entry 1 opaque
    // In the 2-bit case the byte 0x10 is 00 01 00 00, so the pixels use entries 0 and 1. The
    // 16-bit samples shrink as 0xFFFF to 255, 0x8080 to 128 and 0x1234 to 0x12, values for which
    // rounding and taking the high byte agree. With alpha false a fully transparent pixel turns
    // white whatever colour it stores, as the red palette entry shows.
    const Case cases[] = {
        {"gray, alpha false",
         ihdr(8, 0).Data({0, 0x10, 0xC8}).End(),
         false,
         {Pixel(0x10, 0x10, 0x10, 255), Pixel(0xC8, 0xC8, 0xC8, 255)}},
        {"palette with transparency, alpha true",
         ihdr(8, 3).Chunk("PLTE", palette).Chunk("tRNS", transparency).Data({0, 0, 1}).End(),
         true,
         {Pixel(255, 0, 0, 0), Pixel(0, 0, 255, 255)}},
        {"palette with transparency, alpha false",
         ihdr(8, 3).Chunk("PLTE", palette).Chunk("tRNS", transparency).Data({0, 0, 1}).End(),
         false,
         {Pixel(255, 255, 255, 255), Pixel(0, 0, 255, 255)}},
        {"2-bit palette",
         PngFile().Header(2, 1, 2, 3).Chunk("PLTE", palette).Data({0, 0x10}).End(),
         false,
         {Pixel(255, 0, 0, 255), Pixel(0, 0, 255, 255)}},
        {"gray with alpha, alpha true",
         ihdr(8, 4).Data({0, 0x30, 0x80, 0xF0, 0xFF}).End(),
         true,
         {Pixel(0x30, 0x30, 0x30, 0x80), Pixel(0xF0, 0xF0, 0xF0, 0xFF)}},
        {"gray with alpha, alpha false",
         ihdr(8, 4).Data({0, 0x00, 0x00, 0xF0, 0xFF}).End(),
         false,
         {Pixel(255, 255, 255, 255), Pixel(0xF0, 0xF0, 0xF0, 255)}},
        {"16-bit RGB scaled to 8 bits",
         ihdr(16, 2).Data({0, 0xFF, 0xFF, 0x80, 0x80, 0, 0, 0x12, 0x34, 0, 0, 0xFF, 0xFF}).End(),
         false,
         {Pixel(255, 128, 0, 255), Pixel(0x12, 0, 255, 255)}},
        {"16-bit RGBA, transparent over white",
         ihdr(16, 6).Data({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF}).End(),
         false,
         {Pixel(255, 255, 255, 255), Pixel(0x12, 0x56, 0x9A, 255)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes& png = c.file.Get();
        ImageRef image(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), c.alpha));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetWidth(), 2u);
        ASSERT_EQ(image->GetHeight(), 1u);
        EXPECT_EQ(image->GetPixels()[0], c.expected[0]) << std::hex << image->GetPixels()[0];
        EXPECT_EQ(image->GetPixels()[1], c.expected[1]) << std::hex << image->GetPixels()[1];
    }
}

// At alpha 128 red stays at 255, since (255 x 128 + 255 x 127) / 255 is 255 and needs no
// tolerance, while green and blue come to 127, give or take one.
TEST(ImageCodecs, SemiTransparentPngPixelBlendsOverWhite)
{
    const Bytes png = PngFile().Header(1, 1, 8, 6).Data({0, 255, 0, 0, 128}).End().Get(); // red at alpha 128
    ImageRef flattened(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), false));
    ASSERT_TRUE(flattened);
    const std::uint32_t pixel = flattened->GetPixels()[0];
    EXPECT_EQ(Alpha(pixel), 255);
    EXPECT_EQ(Red(pixel), 255);
    EXPECT_NEAR(Green(pixel), OverWhite(0, 128), 1);
    EXPECT_NEAR(Blue(pixel), OverWhite(0, 128), 1);
    ImageRef kept(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), true));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetPixels()[0], Pixel(255, 0, 0, 128));
}

TEST(ImageCodecs, InterlacedPngDecodes)
{
    // Adam7 works on an 8 x 8 grid. A 9 x 7 image spills one column into a second cell and leaves
    // the first a row short, so the passes have uneven sizes.
    const int width = 9, height = 7;
    Bytes rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    const Bytes png = LibpngInterlacedRgb(width, height, rgb);
    ASSERT_EQ(png[28], 1) << "fixture is Adam7";
    ImageRef image(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), false));
    ASSERT_TRUE(image);
    for (int i = 0; i < width * height; ++i)
        EXPECT_EQ(image->GetPixels()[i], Pixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255)) << "pixel " << i;
}

TEST(ImageCodecs, BadInputFailsCleanly)
{
    ImageRef source = MakePatternImage(40, 30, true);
    const Bytes png = Png(*source);
    const Bytes jpeg = Jpeg(*MakeSmoothImage(40, 30));

    Bytes truncatedPng(png.begin(), png.begin() + png.size() / 2);
    Bytes pngWithoutData(png.begin(), png.begin() + 33); // signature and header only
    Bytes badCrc = png;
    // Byte 20 is the highest byte of the height, so a decoder that missed the mismatch would see
    // 16,777,246 rows instead of 30.
    badCrc[20] ^= 0x01; // a header byte: the chunk's check value no longer matches
    // 100,000 x 100,000 RGBA: 40 GB of pixels announced by a few bytes of data.
    const Bytes huge = PngFile().Header(100000, 100000, 8, 6).Data(Bytes(1000, 0)).End().Get();
    const Bytes bigForItsData = PngClaiming8000Square();
    // Six bytes make two palette entries, so index 5 in the second pixel points past them. The
    // first data byte is the row's filter.
    const Bytes paletteOverrun =
        PngFile().Header(2, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).Data({0, 1, 5}).End().Get();
    const Bytes noPalette = PngFile().Header(2, 1, 8, 3).Data({0, 0, 1}).End().Get();

    // Cut inside the scan data, and cut inside the ICC marker with an end marker put behind.
    std::size_t scanStart = 2;
    for (const Segment& segment : JpegSegments(jpeg.data(), jpeg.size()))
        scanStart += 4 + segment.payload.size();
    ASSERT_LT(scanStart + 100, jpeg.size());
    const Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(scanStart + (jpeg.size() - scanStart) / 2));
    // The JFIF and Exif segments end at 2 + 18 + 64 = 84 and the ICC segment at 84 + 1274 = 1358,
    // so 600 bytes stop in the middle of the profile. The end marker appended next keeps the file
    // from failing merely for lacking one.
    Bytes truncatedHeaders(jpeg.begin(), jpeg.begin() + 600);
    truncatedHeaders.insert(truncatedHeaders.end(), {0xFF, 0xD9});
    // The frame header claims 60,000 x 60,000 pixels.
    Bytes hugeJpeg = jpeg;
    // The same patch as in JpegClaiming8000Square, with 0xEA60 = 60,000. That is under libjpeg's
    // own limit of 65,500, so the library's size check would let it pass.
    for (std::size_t i = 2; i + 8 < hugeJpeg.size(); ++i)
    {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0)
        {
            hugeJpeg[i + 5] = 0xEA, hugeJpeg[i + 6] = 0x60; // height
            hugeJpeg[i + 7] = 0xEA, hugeJpeg[i + 8] = 0x60; // width
            break;
        }
    }
    const Bytes largeJpeg = JpegClaiming8000Square(jpeg);
    const Bytes cmyk = LibjpegEncode(8, 8, 4, JCS_CMYK, Bytes(8 * 8 * 4, 0x40));
    const Bytes garbage = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};

    struct Case
    {
        const char* name;
        const Bytes& bytes;
    };
    const Case pngCases[] = {
        {"truncated PNG", truncatedPng},
        {"PNG without image data", pngWithoutData},
        {"PNG with a broken header check value", badCrc},
        {"PNG claiming 100,000 x 100,000", huge},
        {"PNG claiming more rows than its data holds", bigForItsData},
        {"palette index past the palette", paletteOverrun},
        {"palette image without palette", noPalette},
        {"signature then garbage", garbage},
    };
    for (const Case& c : pngCases)
    {
        for (bool alpha : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (alpha ? ", alpha" : ""));
            EXPECT_EQ(DecodePng(SomeIdentity, c.bytes.data(), std::uint32_t(c.bytes.size()), alpha), nullptr);
            EXPECT_EQ(Image::Decode(c.bytes.data(), std::uint32_t(c.bytes.size()), alpha), nullptr);
        }
    }
    const Case jpegCases[] = {
        {"truncated JPEG", truncatedJpeg},
        {"JPEG cut inside its markers, with an end marker", truncatedHeaders},
        {"JPEG claiming 60,000 x 60,000", hugeJpeg},
        {"JPEG claiming more blocks than its data holds", largeJpeg},
        {"CMYK JPEG", cmyk},
    };
    for (const Case& c : jpegCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeJpeg(SomeIdentity, c.bytes.data(), std::uint32_t(c.bytes.size())), nullptr);
        EXPECT_EQ(Image::Decode(c.bytes.data(), std::uint32_t(c.bytes.size())), nullptr);
    }
    // Cut inside the scan and closed with an end marker, the data decodes as far as it goes (the library warns
    // and fills the rest), which is not an error.
    Bytes closedScan = truncatedJpeg;
    closedScan.insert(closedScan.end(), {0xFF, 0xD9});
    ImageRef partial(Image::Decode(closedScan.data(), std::uint32_t(closedScan.size())));
    EXPECT_TRUE(partial);
    // The untouched fixtures do decode, so the rows above fail for their faults alone.
    ImageRef good(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), true));
    EXPECT_TRUE(good);
    ImageRef goodJpeg(DecodeJpeg(SomeIdentity, jpeg.data(), std::uint32_t(jpeg.size())));
    EXPECT_TRUE(goodJpeg);
    // Differs from paletteOverrun in the last index alone, 0 for 5. The first pixel uses entry 1,
    // the second triple: 4, 5, 6.
    const Bytes paletteInRange =
        PngFile().Header(2, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).Data({0, 1, 0}).End().Get();
    ImageRef goodPalette(DecodePng(SomeIdentity, paletteInRange.data(), std::uint32_t(paletteInRange.size()), false));
    ASSERT_TRUE(goodPalette);
    EXPECT_EQ(goodPalette->GetPixels()[0], Pixel(4, 5, 6, 255));
}

// Sizes read from a header are checked against the data before any pixels are allocated: decoding these claims
// of 256 MB of pixels must fail without the process ever holding that memory.
TEST(ImageCodecs, SizesBeyondTheDataAllocateNothing)
{
    const Bytes png = PngClaiming8000Square();
    const Bytes jpeg = JpegClaiming8000Square(Jpeg(*MakeSmoothImage(40, 30)));
    const long before = PeakResidentKilobytes();
    for (bool alpha : {false, true})
        EXPECT_EQ(DecodePng(SomeIdentity, png.data(), std::uint32_t(png.size()), alpha), nullptr);
    EXPECT_EQ(DecodeJpeg(SomeIdentity, jpeg.data(), std::uint32_t(jpeg.size())), nullptr);
    // One decoded image would take 8000 x 8000 x 4 bytes, 250,000 kilobytes, nearly four times the
    // 65,536 allowed here.
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024) << "kilobytes more at the peak";
}

TEST(ImageCodecs, FailedEncodingLeavesTheBufferAsItWas)
{
    // Create accepts an empty image, and both encoders must refuse it, because neither format
    // allows a width of 0.
    ImageRef empty(Image::Create(0, 0, true));
    ASSERT_TRUE(empty);
    for (bool jpeg : {false, true})
    {
        SCOPED_TRACE(jpeg ? "JPEG" : "PNG");
        ByteBuffer out;
        const std::uint8_t before[3] = {7, 8, 9};
        out.Append(before, 3);
        EXPECT_FALSE(jpeg ? EncodeJpeg(*empty, out) : EncodePng(*empty, out));
        EXPECT_EQ(Encoded(out), Bytes({7, 8, 9}));
    }
    // A successful encoding appends behind what the buffer holds.
    ByteBuffer out;
    out.Add(42);
    ASSERT_TRUE(EncodePng(*MakePatternImage(3, 3, false), out));
    EXPECT_EQ(out[0], 42);
    EXPECT_EQ(out[1], 0x89);
}

TEST(ImageCodecs, ThreadsEncodeAndDecodeAtOnce)
{
    ImageRef image = MakePatternImage(64, 64, true);
    const Bytes png = Png(*image);
    const Bytes jpeg = Jpeg(*image);
    // One int per thread, so the threads write to separate elements and need no lock. A vector of
    // bool would pack them into shared bytes.
    std::vector<int> matches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The thread number is copied because the loop changes it while threads run; the rest is
        // shared by reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
            {
                ByteBuffer out;
                // Thread 0 starts with JPEG and thread 1 with PNG, and both switch each round, so
                // the two codecs run side by side.
                const bool jpegRound = (t + round) % 2 == 0;
                if (!(jpegRound ? EncodeJpeg(*image, out) : EncodePng(*image, out)))
                    return;
                if (Encoded(out) != (jpegRound ? jpeg : png))
                    return;
                ImageRef back(jpegRound ? DecodeJpeg(SomeIdentity, out.Data(), out.Count())
                                        : DecodePng(SomeIdentity, out.Data(), out.Count(), true));
                if (!back)
                    return;
                ++matches[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(matches, std::vector<int>(8, 5));
}

// Sizes run from 1 to one byte short of the file. The last cuts take away nothing but part of the
// closing chunk or the end marker, with the pixel data complete before them, and still have to
// fail.
TEST(ImageCodecs, EveryCutOfAFileFails)
{
    ImageRef image = MakePatternImage(16, 12, true);
    const Bytes png = Png(*image);
    const Bytes jpeg = Jpeg(*image);
    for (std::size_t size = 1; size < png.size(); ++size)
    {
        for (bool alpha : {false, true})
        {
            Image* cut = DecodePng(SomeIdentity, png.data(), std::uint32_t(size), alpha);
            EXPECT_EQ(cut, nullptr) << "PNG cut to " << size << " bytes";
            delete cut;
        }
    }
    for (std::size_t size = 1; size < jpeg.size(); ++size)
    {
        Image* cut = DecodeJpeg(SomeIdentity, jpeg.data(), std::uint32_t(size));
        EXPECT_EQ(cut, nullptr) << "JPEG cut to " << size << " bytes";
        delete cut;
    }
}

// Single flipped bits anywhere in a file: each decoding fails or gives an image of a size the data can hold;
// the sanitizers watch every access meanwhile.
TEST(ImageCodecs, FlippedBitsNeverCrash)
{
    ImageRef image = MakePatternImage(16, 12, true);
    const Bytes files[2] = {Png(*image), Jpeg(*MakeSmoothImage(16, 12))};
    int decoded = 0, failed = 0;
    for (const Bytes& file : files)
    {
        for (std::size_t at = 0; at < file.size(); ++at)
        {
            Bytes changed = file;
            // One bit per byte is flipped, and its position walks with the offset: byte 9 has bit
            // 9 % 8 = 1 inverted, mask 0x02.
            changed[at] ^= std::uint8_t(1u << (at % 8));
            for (bool alpha : {false, true})
            {
                ImageRef result(Image::Decode(changed.data(), std::uint32_t(changed.size()), alpha));
                if (!result)
                {
                    ++failed;
                    continue;
                }
                ++decoded;
                EXPECT_LE(result->GetPixelCount(), std::uint64_t(changed.size()) * 1032) << "flip at " << at;
            }
        }
    }
    // Both outcomes occur: flips in pixel data decode, flips in headers and check values fail.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(failed, 0);
}
