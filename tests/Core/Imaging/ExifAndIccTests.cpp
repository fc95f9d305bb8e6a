/*
 * Checks the Exif blocks and the sRGB ICC profile that go into saved images, first byte by byte
 * and then through independent readers. The builders return blocks that the caller must free;
 * TakeBlock copies each into a vector, and the small integer readers pick fields out of it. Exif
 * is read here as little-endian and ICC as big-endian. After that exiftool, Little CMS and
 * transicc have to find the same values, both in a JPEG with a replaced Exif segment and in one
 * saved the normal way.
 */
#include "Core/Imaging/ExifBuilder.h"
#include "Core/Imaging/ImageCodecs.h"

#include "Core/Imaging/ImagingTestSupport.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using namespace ImagingTest;
using Core::Imaging::ExifBuilder;

namespace
{

using Block = std::unique_ptr<std::uint8_t, decltype(&std::free)>;

// Takes ownership: the block is released with free when the function returns, after the copy has
// been made. A null block gives an empty vector, which callers can test for instead of a pointer.
Bytes TakeBlock(std::uint8_t* data, std::uint32_t size)
{
    Block block(data, &std::free);
    return data ? Bytes(data, data + size) : Bytes();
}

Bytes SrgbExif()
{
    std::uint32_t size = 0;
    // The call stands in its own statement because it sets size. Nested in the arguments of
    // TakeBlock, size might be copied before the builder had written it, and would still be 0.
    std::uint8_t* data = ExifBuilder::BuildSrgbBlock(size);
    return TakeBlock(data, size);
}

Bytes Profile()
{
    std::uint32_t size = 0;
    std::uint8_t* data = Core::Imaging::GetSrgbIccProfile(size);
    return TakeBlock(data, size);
}

std::uint32_t BigEndian32(const std::uint8_t* at)
{
    // The first byte is widened to unsigned before the shift, since 0x80 or more moved up by 24
    // would not fit a signed int. The bytes 00 00 F6 D6 give 0xF6D6.
    return (std::uint32_t(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

// The low byte comes first: 31 01 reads as 0x0131. Neither this nor Little32 checks bounds, so a
// caller has to know that the bytes exist.
std::uint16_t Little16(const Bytes& b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
std::uint32_t Little32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// The sRGB transfer function as IEC 61966-2-1 defines it.
double SrgbToLinear(double v)
{
    // The two branches meet at 0.04045, which gives about 0.00313 either way. For 0.5 the power
    // branch gives about 0.214.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A JPEG from our encoder with its Exif payload replaced.
Bytes JpegWithExif(const Bytes& exif)
{
    Core::Imaging::ByteBuffer out;
    EXPECT_TRUE(Core::Imaging::EncodeJpeg(*MakeSmoothImage(8, 8), out));
    const Bytes jpeg(out.begin(), out.end());
    const std::vector<Segment> segments = JpegSegments(jpeg.data(), jpeg.size());
    // Offset of the current segment in the encoded file, starting behind the two-byte start marker
    // that has already been copied to the result.
    std::size_t at = 2;
    Bytes result(jpeg.begin(), jpeg.begin() + 2);
    for (const Segment& segment : segments)
    {
        // Two bytes of marker and two of length precede each payload. The walk relies on the
        // segments being listed in file order with nothing between them.
        const std::size_t length = 4 + segment.payload.size();
        if (segment.marker == 0xE1)
        {
            // The length field counts its own two bytes as well, hence the + 2: a payload of 102
            // bytes is written with length 104, as 00 68. Two bytes hold at most 65535, so the
            // payload may have up to 65533.
            result.insert(result.end(),
                          {0xFF, 0xE1, std::uint8_t((exif.size() + 2) >> 8), std::uint8_t(exif.size() + 2)});
            result.insert(result.end(), exif.begin(), exif.end());
        }
        else
            result.insert(result.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(at + length));
        // Advances by the length in the source file, also for the replaced segment, whose new
        // length may differ.
        at += length;
    }
    // What follows the last listed segment is taken over untouched, so the picture itself stays
    // the encoder's.
    result.insert(result.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    return result;
}

} // namespace

TEST(Exif, SrgbBlockIsTheSixtyBytesOfTheMarker)
{
    // Offsets count from the TIFF header, six bytes into the block. IFD0 at 8 takes 2 + 12 + 4
    // bytes, which puts the Exif directory at 26; that takes 18 as well, which puts IFD1 at 44.
    // Its 6 bytes end at 50, and with the 4 JPEG bytes and the 6 in front the total is 60.
    const Bytes expected = {
        0x45, 0x78, 0x69, 0x66, 0x00, 0x00,                                     // "Exif", 0, 0
        0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,                         // TIFF header, IFD0 at 8
        0x01, 0x00,                                                             // IFD0: one entry
        0x69, 0x87, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, // Exif IFD at 26
        0x2C, 0x00, 0x00, 0x00,                                                 // next: IFD1 at 44
        0x01, 0x00,                                                             // Exif IFD: one entry
        0x01, 0xA0, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // ColorSpace sRGB
        0x00, 0x00, 0x00, 0x00,                                                 // no next directory
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                     // IFD1: empty
        0xFF, 0xD8, 0xFF, 0xD9,                                                 // empty JPEG stream
    };
    EXPECT_EQ(SrgbExif(), expected);
}

// A directory entry has four bytes for its value; anything longer is stored behind the directory
// and the entry holds its offset. The test follows these offsets through three directories, where
// each stored value moves what comes after it.
TEST(Exif, LongValuesFollowTheirDirectoryAndShiftTheNextOnes)
{
    ExifBuilder builder;
    const char software[] = "Showdeck"; // 9 bytes with the NUL: an odd length, padded to 10
    ASSERT_TRUE(builder.AddEntry(ExifBuilder::Directory::Ifd0, 0x0131, ExifBuilder::Ascii, 9, software, 9));
    ASSERT_TRUE(builder.AddShort(ExifBuilder::Directory::Exif, 0xA001, 1));
    const std::uint32_t xResolution[2] = {72, 1}; // one RATIONAL, 8 bytes
    ASSERT_TRUE(builder.AddEntry(ExifBuilder::Directory::Ifd1, 0x011A, ExifBuilder::Rational, 1, xResolution, 8));
    std::uint32_t size = 0;
    std::uint8_t* built = builder.Build(size);
    const Bytes exif = TakeBlock(built, size);
    ASSERT_FALSE(exif.empty());
    // Offsets inside the block are relative to the TIFF header, so this is added whenever one is
    // used as an index.
    const std::size_t tiff = 6;
    // IFD0: Software, then the Exif pointer; 2 + 24 + 4 bytes, then the 10 bytes of the text.
    ASSERT_EQ(Little16(exif, tiff + 8), 2);
    // Entries start two bytes into the directory and take twelve: tag at 0, type at 2, count at 4,
    // value or offset at 8. For this first one that means 10, 12, 14 and 18.
    EXPECT_EQ(Little16(exif, tiff + 10), 0x0131);
    EXPECT_EQ(Little32(exif, tiff + 14), 9u);
    const std::uint32_t textOffset = Little32(exif, tiff + 18);
    EXPECT_EQ(textOffset, 8u + 30u);
    EXPECT_EQ(std::memcmp(exif.data() + tiff + textOffset, software, 9), 0);
    // This second entry was never added by the test; the builder inserts it to link the Exif
    // directory.
    EXPECT_EQ(Little16(exif, tiff + 22), 0x8769);
    const std::uint32_t exifOffset = Little32(exif, tiff + 30);
    // 48: the text begins at 38 and takes ten bytes with its padding. Without the padding the next
    // directory would start at an odd offset.
    EXPECT_EQ(exifOffset, 8u + 30u + 10u);
    EXPECT_EQ(Little16(exif, tiff + exifOffset + 2), 0xA001);
    const std::uint32_t ifd1Offset = Little32(exif, tiff + 34);
    // The Exif directory is 2 + 12 + 4 bytes long and stores nothing behind itself, because its
    // SHORT fits into the entry. IFD1 therefore starts at 66.
    EXPECT_EQ(ifd1Offset, exifOffset + 18);
    EXPECT_EQ(Little16(exif, tiff + ifd1Offset), 1);
    const std::uint32_t rationalOffset = Little32(exif, tiff + ifd1Offset + 10);
    // The resolution follows its directory, at 66 + 18 = 84.
    EXPECT_EQ(rationalOffset, ifd1Offset + 18);
    EXPECT_EQ(Little32(exif, tiff + rationalOffset), 72u);
    EXPECT_EQ(Little32(exif, tiff + rationalOffset + 4), 1u);
    // 6 + 84 + 8 + 4 gives 102 bytes, so nothing lies between the last value and the empty JPEG
    // stream.
    EXPECT_EQ(exif.size(), tiff + rationalOffset + 8 + 4);
    EXPECT_EQ(Bytes(exif.end() - 4, exif.end()), Bytes({0xFF, 0xD8, 0xFF, 0xD9}));

    // An independent reader finds every value where the offsets say.
    REQUIRE_TOOL("exiftool", "libimage-exiftool-perl");
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "long.jpg";
    const Bytes jpeg = JpegWithExif(exif);
    ASSERT_TRUE(WriteFileBytes(path, jpeg.data(), jpeg.size()));
    // With -n exiftool prints raw numbers, so the colour space appears as 1 and not by name.
    // XResolution is requested from IFD1, where the builder was told to put it.
    const std::string output = RunTool("exiftool -S -n -Software -ColorSpace -IFD1:XResolution " + Quote(path));
    EXPECT_NE(output.find("Software: Showdeck"), std::string::npos) << output;
    EXPECT_NE(output.find("ColorSpace: 1"), std::string::npos) << output;
    EXPECT_NE(output.find("XResolution: 72"), std::string::npos) << output;
}

TEST(IccProfile, IsAVersion4DisplayProfileOf1256BytesWithTwelveTags)
{
    const Bytes profile = Profile();
    // Fatal on purpose: the checks below read through a bare pointer at fixed offsets.
    ASSERT_EQ(profile.size(), 1256u);
    const std::uint8_t* p = profile.data();
    EXPECT_EQ(BigEndian32(p), 1256u);
    EXPECT_EQ(BigEndian32(p + 8), 0x04300000u);
    // Three four-letter fields side by side: display class, RGB data, XYZ connection space.
    // Shorter names are filled up with spaces.
    EXPECT_EQ(std::string(p + 12, p + 24), "mntrRGB XYZ ");
    EXPECT_EQ(std::string(p + 36, p + 40), "acsp");
    // Fixed-point numbers with 16 fraction bits: 0xF6D6 / 65536 is about 0.9642, 0x10000 is 1 and
    // 0xD32D is about 0.8249.
    EXPECT_EQ(BigEndian32(p + 68), 0xF6D6u); // D50 illuminant
    EXPECT_EQ(BigEndian32(p + 72), 0x10000u);
    EXPECT_EQ(BigEndian32(p + 76), 0xD32Du);
    ASSERT_EQ(BigEndian32(p + 128), 12u);
    const char* expected[12] = {"desc", "cprt", "wtpt", "chad", "rXYZ", "gXYZ",
                                "bXYZ", "rTRC", "gTRC", "bTRC", "chrm", "dmnd"};
    std::uint32_t end = 0;
    for (int i = 0; i < 12; ++i)
    {
        // The table starts behind the count at 128, with twelve bytes per tag: name, offset, size.
        // Twelve tags take 144 bytes, so no tag data may begin before 276.
        const std::uint8_t* tag = p + 132 + 12 * i;
        EXPECT_EQ(std::string(tag, tag + 4), expected[i]);
        const std::uint32_t offset = BigEndian32(tag + 4), size = BigEndian32(tag + 8);
        EXPECT_EQ(offset % 4, 0u) << expected[i];
        EXPECT_GE(offset, 132u + 144u) << expected[i];
        EXPECT_LE(offset + size, 1256u) << expected[i];
        end = std::max(end, offset + size);
    }
    // Tag data is aligned to four bytes, so up to three bytes of padding may follow the last tag,
    // but no more.
    EXPECT_GE(end + 3, 1256u) << "no unused space at the end";
    // One parametric sRGB curve shared by the three channels.
    EXPECT_EQ(BigEndian32(p + 132 + 12 * 7 + 4), BigEndian32(p + 132 + 12 * 8 + 4));
    EXPECT_EQ(BigEndian32(p + 132 + 12 * 7 + 4), BigEndian32(p + 132 + 12 * 9 + 4));
    const std::uint8_t* curve = p + BigEndian32(p + 132 + 12 * 7 + 4);
    EXPECT_EQ(std::string(curve, curve + 4), "para");
    // Function type 3 is the curve with a power part and a linear part. Its parameters start at
    // byte 12, with the exponent first: 0x26666 / 65536 is about 2.4.
    EXPECT_EQ(curve[8] << 8 | curve[9], 3);
    EXPECT_EQ(BigEndian32(curve + 12), 0x00026666u); // 2.4

    std::uint32_t markerSize = 0;
    std::uint8_t* markerBlock = Core::Imaging::GetIccProfileMarker(markerSize);
    const Bytes marker = TakeBlock(markerBlock, markerSize);
    // The 1256 bytes of the profile behind a 14-byte prefix: the name with its closing NUL, then
    // chunk number 1 of 1.
    ASSERT_EQ(marker.size(), 1270u);
    EXPECT_EQ(Bytes(marker.begin(), marker.begin() + 14),
              Bytes({'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1}));
    EXPECT_EQ(Bytes(marker.begin() + 14, marker.end()), profile);
}

TEST(IccProfile, LittleCmsReadsItAsSrgb)
{
    const Bytes profile = Profile();
    cmsHPROFILE ours = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(ours), 0x04300000u);
    EXPECT_EQ(cmsGetDeviceClass(ours), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(ours), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(ours), cmsSigXYZData);
    EXPECT_EQ(cmsGetTagCount(ours), 12);
    for (cmsTagSignature tag :
         {cmsSigProfileDescriptionTag, cmsSigCopyrightTag, cmsSigMediaWhitePointTag, cmsSigChromaticAdaptationTag,
          cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag, cmsSigRedTRCTag, cmsSigGreenTRCTag,
          cmsSigBlueTRCTag, cmsSigChromaticityTag, cmsSigDeviceMfgDescTag})
    {
        EXPECT_TRUE(cmsIsTag(ours, tag)) << std::hex << tag;
        // Finding a tag in the table says nothing about its content; reading it makes Little CMS
        // parse the data. The result belongs to the profile and isn't freed here.
        EXPECT_NE(cmsReadTag(ours, tag), nullptr) << std::hex << tag;
    }
    char description[128] = {};
    cmsGetProfileInfoASCII(ours, cmsInfoDescription, "en", "US", description, sizeof(description));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and allows further text after it.
    EXPECT_EQ(std::string(description).rfind("sRGB", 0), 0u) << description;

    // The tone curve is the sRGB curve.
    auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(ours, cmsSigRedTRCTag));
    ASSERT_NE(curve, nullptr);
    // The samples cover both ends, the linear part, the point where the branches meet and the
    // power part.
    for (double v : {0.0, 0.02, 0.04045, 0.1, 0.5, 0.8, 1.0})
        EXPECT_NEAR(cmsEvalToneCurveFloat(curve, cmsFloat32Number(v)), SrgbToLinear(v), 2e-4) << v;

    // The colorants match the D50-adapted sRGB primaries that Little CMS derives itself.
    cmsHPROFILE reference = cmsCreate_sRGBProfile();
    for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag})
    {
        auto* a = static_cast<cmsCIEXYZ*>(cmsReadTag(ours, tag));
        auto* b = static_cast<cmsCIEXYZ*>(cmsReadTag(reference, tag));
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->X, b->X, 2e-4);
        EXPECT_NEAR(a->Y, b->Y, 2e-4);
        EXPECT_NEAR(a->Z, b->Z, 2e-4);
    }

    // Colours pass from our profile to the reference sRGB unchanged.
    cmsHTRANSFORM transform =
        cmsCreateTransform(ours, TYPE_RGB_8, reference, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(transform, nullptr);
    int worst = 0;
    // Steps of 15 reach 255 exactly, so black, white and the pure primaries are among the 18 * 18
    // * 18 = 5832 colours.
    for (int r = 0; r < 256; r += 15)
    {
        for (int g = 0; g < 256; g += 15)
        {
            for (int b = 0; b < 256; b += 15)
            {
                const std::uint8_t in[3] = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                std::uint8_t out[3] = {};
                cmsDoTransform(transform, in, out, 1);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(out[c]) - int(in[c])));
            }
        }
    }
    // One level of difference is allowed for rounding to eight bits.
    EXPECT_LE(worst, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(reference);
    cmsCloseProfile(ours);
}

TEST(IccProfile, LittleCmsCommandLineConvertsThroughIt)
{
    REQUIRE_TOOL("transicc", "liblcms2-utils");
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "srgb.icc";
    const Bytes profile = Profile();
    ASSERT_TRUE(WriteFileBytes(path, profile.data(), profile.size()));
    // The doubled backslashes leave \n for the shell's printf to expand. The final q ends
    // transicc's prompt loop, and *sRGB names the profile built into Little CMS.
    const std::string output =
        RunTool("printf '255 0 0\\n12 200 97\\n255 255 255\\nq\\n' | transicc -t1 -i" + Quote(path) + " -o'*sRGB'");
    struct Expected
    {
        double r, g, b;
    };
    const Expected expected[] = {{255, 0, 0}, {12, 200, 97}, {255, 255, 255}};
    std::size_t at = 0;
    for (const Expected& e : expected)
    {
        at = output.find("R=", at);
        // Must be fatal, since the position is added to a pointer in the scan below.
        ASSERT_NE(at, std::string::npos) << output;
        double r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + at, "R=%lf G=%lf B=%lf", &r, &g, &b), 3) << output;
        EXPECT_NEAR(r, e.r, 0.5) << output;
        EXPECT_NEAR(g, e.g, 0.5) << output;
        EXPECT_NEAR(b, e.b, 0.5) << output;
        // Moves past the match just handled; otherwise the next search would find the same result
        // again.
        ++at;
    }
}

TEST(Exif, ExiftoolReadsTheColourSpaceAndProfileOfSavedJpegs)
{
    REQUIRE_TOOL("exiftool", "libimage-exiftool-perl");
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "shot.jpg";
    // Goes through the image's own Save, so the blocks are tested as they arrive in a real file
    // and not as assembled by JpegWithExif.
    ASSERT_TRUE(MakeSmoothImage(24, 16)->Save(Core::Types::String::FromUtf8(path)));
    const std::string output =
        RunTool("exiftool -S -ColorSpace -ExifByteOrder -ProfileVersion -ProfileClass -ColorSpaceData "
                "-ProfileConnectionSpace -ProfileDescription -ChromaticityColorant -ImageWidth -ImageHeight " +
                Quote(path));
    // Without -n exiftool translates values into names, so the colour space is expected as text
    // here.
    for (const char* line :
         {"ColorSpace: sRGB", "ExifByteOrder: Little-endian (Intel, II)", "ProfileVersion: 4.3.0",
          "ProfileClass: Display Device Profile", "ColorSpaceData: RGB", "ProfileConnectionSpace: XYZ",
          "ProfileDescription: sRGB", "ChromaticityColorant: ITU-R BT.709", "ImageWidth: 24", "ImageHeight: 16"})
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
    EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
}
