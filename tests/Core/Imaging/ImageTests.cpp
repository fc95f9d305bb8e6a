/*
 * Checks Image from creation through decoding and storage to pixel scaling. Images are written to
 * and read back from files, block trees and streams; older raw and compressed pixel layouts are
 * built by hand through Tree. Reading from a tree or stream reports two things, the image or null
 * and whether the StreamingContext has failed. The tests hold them apart: absent or cut-off data
 * can give null alone, while malformed data also fails the context. Content identities depend on
 * the encoded bytes and the alpha flag, so decoding the same data twice gives the same one.
 */
#include "Core/Imaging/Image.h"
#include "Core/Imaging/ImageCodecs.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/Buffer.h"
#include "Core/IO/ChunkedReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Imaging/ImagingTestSupport.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

using namespace ImagingTest;
using Core::Imaging::Image;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{

const Uuid SomeIdentity(0x01234567, 0x89ab, 0xcdef, 1, 2, 3, 4, 5, 6, 7, 8);

Bytes Png(const Image& image)
{
    Core::Imaging::ByteBuffer out;
    EXPECT_TRUE(Core::Imaging::EncodePng(image, out));
    return Bytes(out.begin(), out.end());
}

String Path(const std::string& utf8)
{
    return String::FromUtf8(utf8);
}

// Builds a block tree field by field and reads an image from it. The calls can be chained, and one
// context serves both writing and reading, so a test can look at it afterwards to see whether the
// read failed.
struct Tree
{
    std::unique_ptr<BlockTree> root{BlockTree::Create(String(u"Image"), nullptr)};
    StreamingContext context;

    Tree& Add(const char16_t* name, const Bytes& data)
    {
        root->AddData(context, String(name), data.data(), std::uint32_t(data.size()));
        return *this;
    }
    Tree& Dword(const char16_t* name, std::uint32_t value)
    {
        root->AddDword(context, String(name), value);
        return *this;
    }
    Image* Read() { return Image::ReadFromBlockTree(context, root.get(), String(u"Image")); }
};

// The sRGB curve for a channel from 0 to 1: a straight piece near black and a power above it.
// Light adds up linearly, so averages are formed on this side of the curve.
double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
// The inverse of SrgbToLinear. The mean of black and white, 0.5, comes back as about 0.735, which
// times 255 rounds to 188.
double LinearToSrgb(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

} // namespace

TEST(Image, CreateGivesZeroPixelsAndTheIdentityAsked)
{
    ImageRef a(Image::Create(3, 2, true)), b(Image::Create(3, 2, true));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetIdentity(), b->GetIdentity());
    EXPECT_FALSE(a->GetIdentity().IsNil());
    EXPECT_EQ(a->GetWidth(), 3u);
    EXPECT_EQ(a->GetHeight(), 2u);
    EXPECT_TRUE(a->HasAlpha());
    EXPECT_EQ(a->GetRevision(), 0u);
    EXPECT_EQ(a->GetEncoding(), nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a->GetPixels()[i], 0u);
    ImageRef c(Image::Create(SomeIdentity, 128, 128, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetIdentity(), SomeIdentity);
    EXPECT_FALSE(c->HasAlpha());
}

TEST(Image, ContentIdentityIsNameBasedOnTheBytesAndTheAlphaFlag)
{
    // Expected values from an independent computation (the published SuperFastHash chained over the bytes and
    // the flag byte from 0x5E81C8ED, then a version-5 identifier in the image namespace).
    const std::uint8_t bytes[9] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
    EXPECT_EQ(Image::GetContentIdentity(bytes, 9, false).ToString(), String(u"ec33ba06-bf53-56d2-8fd3-b870364c8d0f"));
    EXPECT_EQ(Image::GetContentIdentity(bytes, 9, true).ToString(), String(u"4cebe981-ccb8-53c2-a0e7-b298fffb6bca"));

    const Bytes png = Png(*MakePatternImage(4, 4, true));
    ImageRef first(Image::Decode(png.data(), std::uint32_t(png.size()), false));
    ImageRef again(Image::Decode(png.data(), std::uint32_t(png.size()), false));
    ImageRef withAlpha(Image::Decode(png.data(), std::uint32_t(png.size()), true));
    ASSERT_TRUE(first && again && withAlpha);
    EXPECT_EQ(first->GetIdentity(), again->GetIdentity());
    EXPECT_EQ(first->GetIdentity(), Image::GetContentIdentity(png.data(), std::uint32_t(png.size()), false));
    EXPECT_NE(first->GetIdentity(), withAlpha->GetIdentity());
    EXPECT_EQ(first->GetEncoding(), nullptr) << "Decode keeps no encoding";
}

TEST(Image, DecodeChoosesTheCodecBySignature)
{
    ImageRef source = MakeSmoothImage(8, 8);
    const Bytes png = Png(*source);
    Core::Imaging::ByteBuffer jpegOut;
    ASSERT_TRUE(Core::Imaging::EncodeJpeg(*source, jpegOut));
    const Bytes jpeg(jpegOut.begin(), jpegOut.end());
    // Overwrites the two end marker bytes with zeros, so the file keeps its length and coded data
    // and lacks just the closing FF D9.
    Bytes jpegWithoutEnd(jpeg.begin(), jpeg.end() - 2);
    jpegWithoutEnd.insert(jpegWithoutEnd.end(), {0, 0});

    struct Case
    {
        const char* name;
        Bytes bytes;
        bool decodes;
        bool alpha;
    };
    // FF D8 D9 has a start marker but ends in D8 D9, with no FF left for an end marker. FF D8 FF
    // D9 has both markers and nothing between, so a look at its two ends is not enough to refuse
    // it.
    const Case cases[] = {
        {"PNG", png, true, true},
        {"JPEG ignores the alpha flag", jpeg, true, false},
        {"JPEG start without the end marker", jpegWithoutEnd, false, false},
        {"FF D8 D9 (three bytes)", {0xFF, 0xD8, 0xD9}, false, false},
        {"FF D8 FF D9 (no image)", {0xFF, 0xD8, 0xFF, 0xD9}, false, false},
        {"part of the PNG signature", {0x89, 0x50, 0x4E}, false, false},
        {"BMP", {'B', 'M', 0, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageRef image(
            Image::DecodeWithIdentity(SomeIdentity, c.bytes.data(), std::uint32_t(c.bytes.size()), true, true));
        ASSERT_EQ(bool(image), c.decodes);
        if (!image)
            continue;
        EXPECT_EQ(image->GetIdentity(), SomeIdentity);
        EXPECT_EQ(image->HasAlpha(), c.alpha);
        ASSERT_EQ(image->GetEncodingSize(), c.bytes.size());
        EXPECT_EQ(Bytes(image->GetEncoding(), image->GetEncoding() + image->GetEncodingSize()), c.bytes);
    }
}

TEST(Image, SaveChoosesTheFormatByTheEndOfThePath)
{
    TestSupport::TemporaryFolder folder;
    ImageRef image = MakePatternImage(5, 3, true);
    struct Case
    {
        const char* name;
        bool saved;
        const char* format; // what ImageMagick calls it
        std::uint8_t first;
    };
    // The ending is matched without regard to case and without needing a dot, so shotjpg and a
    // file named just png are saved. The last letters decide: shot.jpg.txt ends in none of the
    // formats and creates no file.
    const Case cases[] = {
        {"shot.JPEG", true, "JPEG", 0xFF}, {"shot.jpg", true, "JPEG", 0xFF}, {"shotjpg", true, "JPEG", 0xFF},
        {"shot.Png", true, "PNG", 0x89},   {"shot.bmp", true, "BMP3", 'B'},  {"shot.tga", false, "", 0},
        {"shot.jpg.txt", false, "", 0},    {"png", true, "PNG", 0x89},       {"shot.pn", false, "", 0},
    };
    const bool identify = HasTool("identify");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        EXPECT_EQ(image->Save(Path(path)), c.saved);
        const Bytes written = ReadFileBytes(path);
        if (!c.saved)
        {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written[0], c.first);
        if (identify)
        {
            EXPECT_EQ(RunTool("identify -format '%m %w %h' " + Quote(path)), std::string(c.format) + " 5 3");
        }
    }
    EXPECT_FALSE(image->Save(Path(folder / "missing/shot.png")));
    // Skipping comes last, after the checks by first byte have run, and just records that the
    // comparison with identify did not take place.
    if (!identify)
        GTEST_SKIP() << "identify is not installed (Debian package imagemagick): formats checked by signature only";
}

TEST(Image, LoadReadsWholeFilesAndKeepsTheirBytesOnRequest)
{
    TestSupport::TemporaryFolder folder;
    const Bytes png = Png(*MakePatternImage(6, 2, true));
    const std::string path = folder / "picture.png";
    ASSERT_TRUE(WriteFileBytes(path, png.data(), png.size()));
    ASSERT_TRUE(WriteFileBytes(folder / "empty.png", nullptr, 0));
    ASSERT_TRUE(WriteFileBytes(folder / "text.png", reinterpret_cast<const std::uint8_t*>("hello"), 5));

    // One flag asks for alpha and the other for keeping the file's bytes. The plain image below is
    // loaded with neither: it has no encoding and, since the alpha flag is part of the identity,
    // another identity.
    ImageRef kept(Image::Load(Path(path), true, true));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetIdentity(), Image::GetContentIdentity(png.data(), std::uint32_t(png.size()), true));
    EXPECT_TRUE(kept->HasAlpha());
    ASSERT_EQ(kept->GetEncodingSize(), png.size());
    EXPECT_EQ(Bytes(kept->GetEncoding(), kept->GetEncoding() + kept->GetEncodingSize()), png);
    ImageRef plain(Image::Load(Path(path), false, false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetEncoding(), nullptr);
    EXPECT_NE(plain->GetIdentity(), kept->GetIdentity());

    EXPECT_EQ(Image::Load(Path(folder / "missing.png"), false, false), nullptr);
    EXPECT_EQ(Image::Load(Path(folder / "empty.png"), false, false), nullptr);
    EXPECT_EQ(Image::Load(Path(folder / "text.png"), false, false), nullptr);
}

TEST(Image, CopyPixelsToNeedsTheSameSizeAndRaisesTheRevision)
{
    ImageRef source = MakePatternImage(3, 2, true);
    ImageRef target(Image::Create(3, 2, true));
    // Also six pixels, but in another shape: the same count is not enough, and a refused copy
    // leaves pixels and revision alone.
    ImageRef other(Image::Create(2, 3, true));
    EXPECT_FALSE(source->CopyPixelsTo(*other));
    EXPECT_EQ(other->GetRevision(), 0u);
    EXPECT_EQ(other->GetPixels()[0], 0u);
    ASSERT_TRUE(source->CopyPixelsTo(*target));
    // The second copy brings the same pixels and still counts, so the revision tells of writes,
    // not of differences.
    ASSERT_TRUE(source->CopyPixelsTo(*target));
    EXPECT_EQ(target->GetRevision(), 2u);
    EXPECT_EQ(source->GetRevision(), 0u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target->GetPixels()[i], source->GetPixels()[i]);
}

TEST(Image, ScaleFromSamplesTheNearestSourcePixelOpaque)
{
    // A 4 x 2 frame with rows of 5 pixels (20 bytes), the fifth unused.
    std::uint32_t frame[10];
    // The value holds the pixel's index in the frame, row x 5 + column, so a result shows where it
    // was taken from.
    for (std::uint32_t i = 0; i < 10; ++i)
        frame[i] = 0x00102030u + i; // alpha 0 everywhere
    ImageRef half(Image::Create(2, 1, false));
    // The stride is given in bytes, 5 pixels x 4. Halving 4 x 2 to 2 x 1 takes columns 0 and 2 of
    // row 0, whose low bytes are 0x30 and 0x32; alpha comes out as 255 although the frame holds 0.
    half->ScaleFrom(frame, 4, 2, 20);
    EXPECT_EQ(half->GetPixels()[0], 0xFF102030u);
    EXPECT_EQ(half->GetPixels()[1], 0xFF102032u);
    ImageRef larger(Image::Create(8, 4, false));
    larger->ScaleFrom(frame, 4, 2, 20);
    // Doubling repeats each source pixel in a 2 x 2 block: target (7, 3) reads row 1, column 3,
    // which is index 8, so 0xFF102038.
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(larger->GetPixels()[y * 8 + x], 0xFF102030u + (y / 2) * 5 + x / 2) << x << "," << y;
    }
    // At its own size each pixel is its source pixel, rows taken at the stride.
    ImageRef same(Image::Create(4, 2, false));
    same->ScaleFrom(frame, 4, 2, 20);
    for (std::uint32_t y = 0; y < 2; ++y)
    {
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(same->GetPixels()[y * 4 + x], 0xFF102030u + y * 5 + x) << x << "," << y;
    }
}

TEST(Image, ResampleAveragesInLinearLightWhenShrinking)
{
    // Black and white into one pixel: the linear mean, sRGB 188, not 128.
    const std::uint8_t blackWhite[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    std::uint32_t one = 0;
    Image::Resample(blackWhite, 2, 1, &one, 1, 1);
    EXPECT_EQ(one, 0xFFBCBCBCu);

    // Four columns into three: each target covers 4/3 columns, so target 0 takes column 0 whole and a third of
    // column 1; target 1 two thirds of columns 1 and 2.
    const std::uint8_t values[4] = {10, 200, 60, 250};
    std::uint8_t row[16];
    for (int i = 0; i < 4; ++i)
    {
        row[4 * i] = row[4 * i + 1] = row[4 * i + 2] = values[i];
        row[4 * i + 3] = std::uint8_t(40 * i);
    }
    std::uint32_t three[3] = {};
    Image::Resample(row, 4, 1, three, 3, 1);
    // Row t lists how much of each source column target t covers, and each row adds up to 4/3.
    // Alpha is averaged as it stands, without the curve: target 1 gives (40 x 2/3 + 80 x 2/3) /
    // (4/3) = 60.
    const double weights[3][4] = {{1, 1.0 / 3, 0, 0}, {0, 2.0 / 3, 2.0 / 3, 0}, {0, 0, 1.0 / 3, 1}};
    for (int t = 0; t < 3; ++t)
    {
        double linear = 0, alpha = 0, total = 0;
        for (int k = 0; k < 4; ++k)
        {
            // Colour is not weighted by alpha, so column 0 counts in full although its alpha is 0.
            linear += weights[t][k] * SrgbToLinear(values[k] / 255.0);
            alpha += weights[t][k] * 40 * k;
            total += weights[t][k];
        }
        const int expected = int(LinearToSrgb(linear / total) * 255 + 0.5);
        EXPECT_NEAR(Blue(three[t]), expected, 1) << "target " << t;
        EXPECT_EQ(Red(three[t]), Blue(three[t]));
        EXPECT_NEAR(Alpha(three[t]), int(alpha / total + 0.5), 1) << "target " << t;
    }

    // Enlarging takes the nearest pixel.
    const std::uint32_t square[4] = {1, 2, 3, 4};
    std::uint32_t big[12] = {};
    Image::Resample(reinterpret_cast<const std::uint8_t*>(square), 2, 2, big, 3, 4);
    // Column x reads x * 2 / 3 and row y reads y * 2 / 4, both rounded down: columns 0, 0, 1 and
    // rows 0, 0, 1, 1.
    const std::uint32_t expected[12] = {1, 1, 2, 1, 1, 2, 3, 3, 4, 3, 3, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(big[i], expected[i]) << i;

    // The downscaler leaves a larger destination alone.
    std::uint32_t untouched[12] = {};
    Core::Imaging::DownscaleImage(reinterpret_cast<const std::uint8_t*>(square), 2, 2, untouched, 3, 4);
    for (std::uint32_t v : untouched)
        EXPECT_EQ(v, 0u);
    Core::Imaging::DownscaleImage(blackWhite, 2, 1, &one, 1, 1);
    EXPECT_EQ(one, 0xFFBCBCBCu);
}

TEST(Image, BlockTreeFormRoundTripsAndKeepsTheEncoding)
{
    ImageRef image = MakePatternImage(4, 3, true);
    StreamingContext context;
    std::unique_ptr<BlockTree> parent(BlockTree::Create(String(u"Parent"), nullptr));
    BlockTree* node = image->WriteToBlockTree(context, parent.get(), String(u"Texture"));
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(context.HasFailed());
    ASSERT_NE(node->FindChild(String(u"SD")), nullptr);
    EXPECT_EQ(node->FindChild(String(u"SD"))->GetData()[0], 0x89) << "pixels stored as PNG";

    // A node of another name counts as not found, which gives null without failing the context, so
    // the same context can serve the next read.
    EXPECT_EQ(Image::ReadFromBlockTree(context, node, String(u"Other")), nullptr);
    EXPECT_FALSE(context.HasFailed());
    ImageRef back(Image::ReadFromBlockTree(context, node, String(u"Texture")));
    ASSERT_TRUE(back);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(back->GetIdentity(), image->GetIdentity());
    EXPECT_TRUE(back->HasAlpha());
    ASSERT_EQ(back->GetWidth(), 4u);
    ASSERT_EQ(back->GetHeight(), 3u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back->GetPixels()[i], image->GetPixels()[i]);
    // The image read keeps its encoding and writes exactly those bytes again.
    const BlockTree* stored = node->FindChild(String(u"SD"));
    ASSERT_EQ(back->GetEncodingSize(), stored->GetSize());
    BlockTree* again = back->WriteToBlockTree(context, parent.get(), String(u"Texture"));
    ASSERT_NE(again, nullptr);
    const BlockTree* rewritten = again->FindChild(String(u"SD"));
    EXPECT_EQ(Bytes(rewritten->GetData(), rewritten->GetData() + rewritten->GetSize()),
              Bytes(stored->GetData(), stored->GetData() + stored->GetSize()));

    // A context that has failed before the call gets no node.
    StreamingContext failed;
    failed.SetFailed();
    const std::uint32_t children = parent->GetChildCount();
    EXPECT_EQ(image->WriteToBlockTree(failed, parent.get(), String(u"Texture")), nullptr);
    EXPECT_EQ(parent->GetChildCount(), children);
}

TEST(Image, OldRawPixelForm)
{
    // Stored red, green, blue, alpha; in memory blue, green, red, alpha.
    Tree good;
    good.Dword(u"W", 2).Dword(u"H", 1).Add(u"RGBA", {1, 2, 3, 4, 5, 6, 7, 8});
    ImageRef image(good.Read());
    ASSERT_TRUE(image);
    EXPECT_FALSE(good.context.HasFailed());
    // The stored alpha bytes 4 and 8 reach the pixels, yet the image is not marked as having
    // alpha; the identity likewise uses the flag false.
    EXPECT_EQ(image->GetPixels()[0], Pixel(1, 2, 3, 4));
    EXPECT_EQ(image->GetPixels()[1], Pixel(5, 6, 7, 8));
    EXPECT_FALSE(image->HasAlpha());
    const std::uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(image->GetIdentity(), Image::GetContentIdentity(raw, 8, false));

    Tree wrongSize;
    // 2 x 2 pixels need 16 bytes and the block has 8. A size that contradicts the data fails the
    // context, unlike the missing fields further down.
    wrongSize.Dword(u"W", 2).Dword(u"H", 2).Add(u"RGBA", {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(wrongSize.Read(), nullptr);
    EXPECT_TRUE(wrongSize.context.HasFailed());

    // 65536 x 65536 x 4 is 0 in 32 bits: the size is compared in full.
    Tree wrapped;
    // The product is 2^34, or 17,179,869,184 bytes. Cut to 32 bits it would equal the empty
    // block's size of 0 and the check would pass.
    wrapped.Dword(u"W", 65536).Dword(u"H", 65536).Add(u"RGBA", {});
    EXPECT_EQ(wrapped.Read(), nullptr);
    EXPECT_TRUE(wrapped.context.HasFailed());

    Tree sizeOnly;
    // With no pixel field at all there is nothing to read, which gives null and leaves the context
    // as it was.
    sizeOnly.Dword(u"W", 2).Dword(u"H", 1);
    EXPECT_EQ(sizeOnly.Read(), nullptr);
    EXPECT_FALSE(sizeOnly.context.HasFailed());

    // Encoded data needs the stored identity.
    Tree withoutIdentity;
    withoutIdentity.Dword(u"W", 4).Dword(u"H", 3).Add(u"SD", Png(*MakePatternImage(4, 3, false)));
    EXPECT_EQ(withoutIdentity.Read(), nullptr);
    EXPECT_FALSE(withoutIdentity.context.HasFailed());

    Tree undecodable;
    undecodable.root->AddGuid(undecodable.context, String(u"I"), SomeIdentity);
    // The identity is present here, so decoding is tried; the data has just two bytes of the PNG
    // signature and counts as malformed.
    undecodable.Dword(u"W", 4).Dword(u"H", 3).Add(u"SD", {0x89, 0x50, 1, 2});
    EXPECT_EQ(undecodable.Read(), nullptr);
    EXPECT_TRUE(undecodable.context.HasFailed());
}

TEST(Image, OldCompressedPixelForms)
{
    const std::uint32_t black = Pixel(0, 0, 0, 255);
    struct Case
    {
        const char* name;
        // 1 marks a palette with packed indexes and 100 runs of colours; kind 2, or no kind at
        // all, fails the context, as the bad trees below show.
        std::uint32_t width, height, kind;
        Bytes data;
        std::vector<std::uint32_t> expected;
    };
    // Two entries take 2 bits an index: 00 01 10 11 = entries 0, 1, 0 (2 mod 2), 1 (3 mod 2).
    const Bytes twoEntries = {2, 10, 20, 30, 0, 40, 50, 60, 0, 0x1B};
    // 256 entries (n = 0) take 9 bits: indexes 255 and 1, then 256 mod 256 = 0.
    Bytes fullPalette = {0};
    // A palette entry is red, green, blue and a fourth byte that is 0 here, while the pixels come
    // out with alpha 255.
    for (int i = 0; i < 256; ++i)
        fullPalette.insert(fullPalette.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7, 0});
    // 111111111 000000001 100000000 and five bits of padding.
    fullPalette.insert(fullPalette.end(), {0xFF, 0x80, 0x60, 0x00});
    // The first index is nine ones, 511, which mod 256 is 255: entry (255, 0, 7). The index 1
    // gives (1, 254, 7) and 256 wraps to entry 0, (0, 255, 7).
    std::vector<std::uint32_t> fullExpected = {Pixel(255, 0, 7, 255), Pixel(1, 254, 7, 255), Pixel(0, 255, 7, 255)};
    // In the short palette block 0x40 is 01 00 00 00, indexes 1, 0, 0, 0 for six pixels, so two
    // stay 0. In the run form a zero byte and a count repeat the current colour, which starts as
    // black. A non-zero byte opens a colour of three bytes that also writes one pixel: 10 20 30,
    // then 00 02, fills three. Two zero bytes announce a colour whose red may be 0, so 00 00 00 80
    // 90 writes (0, 0x80, 0x90). A colour cut to two bytes writes nothing.
    const Case cases[] = {
        {"palette of two",
         4,
         1,
         1,
         twoEntries,
         {Pixel(10, 20, 30, 255), Pixel(40, 50, 60, 255), Pixel(10, 20, 30, 255), Pixel(40, 50, 60, 255)}},
        {"palette of 256", 3, 1, 1, fullPalette, fullExpected},
        {"palette block ending early leaves the rest 0",
         3,
         2,
         1,
         {2, 10, 20, 30, 0, 40, 50, 60, 0, 0x40},
         {Pixel(40, 50, 60, 255), Pixel(10, 20, 30, 255), Pixel(10, 20, 30, 255), Pixel(10, 20, 30, 255), 0, 0}},
        {"run of current colour", 3, 1, 100, {0x00, 0x03}, {black, black, black}},
        {"colour then run",
         3,
         1,
         100,
         {0x10, 0x20, 0x30, 0x00, 0x02},
         {Pixel(0x10, 0x20, 0x30, 255), Pixel(0x10, 0x20, 0x30, 255), Pixel(0x10, 0x20, 0x30, 255)}},
        {"escaped colour with red 0",
         2,
         1,
         100,
         {0x00, 0x00, 0x00, 0x80, 0x90, 0x00, 0x01},
         {Pixel(0, 0x80, 0x90, 255), Pixel(0, 0x80, 0x90, 255)}},
        {"runs stop at the end of the image", 2, 1, 100, {0x00, 0xFF}, {black, black}},
        {"a cut colour ends the runs", 3, 1, 100, {0x00, 0x01, 0x40, 0x41}, {black, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.Dword(u"W", c.width).Dword(u"H", c.height).Dword(u"CT", c.kind).Add(u"CD", c.data);
        ImageRef image(tree.Read());
        ASSERT_TRUE(image);
        EXPECT_FALSE(tree.context.HasFailed());
        EXPECT_EQ(image->GetIdentity(), Image::GetContentIdentity(c.data.data(), std::uint32_t(c.data.size()), false));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(image->GetPixels()[i], c.expected[i])
                << "pixel " << i << std::hex << " " << image->GetPixels()[i];
    }

    struct Bad
    {
        const char* name;
        Tree tree;
    };
    // Filled in place because Tree holds a unique_ptr and so cannot be copied into a table like
    // the one above.
    Bad bad[4];
    bad[0].name = "unknown kind";
    bad[0].tree.Dword(u"W", 1).Dword(u"H", 1).Dword(u"CT", 2).Add(u"CD", {1, 2, 3});
    bad[1].name = "no kind";
    bad[1].tree.Dword(u"W", 1).Dword(u"H", 1).Add(u"CD", {0, 1});
    bad[2].name = "palette longer than the block";
    // Three entries need 12 bytes behind the count and the block has four. An early end is
    // accepted among the indexes, as shown above, but not within the palette.
    bad[2].tree.Dword(u"W", 1).Dword(u"H", 1).Dword(u"CT", 1).Add(u"CD", {3, 1, 2, 3, 4});
    bad[3].name = "more pixels than any image is made of";
    // Two bytes of data ask for 10,000,000,000 pixels. Runs may end before the image is full, so
    // the data's length cannot rule this out and the pixel count itself has to be limited.
    bad[3].tree.Dword(u"W", 100000).Dword(u"H", 100000).Dword(u"CT", 100).Add(u"CD", {0, 1});
    for (Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.tree.Read(), nullptr);
        EXPECT_TRUE(b.tree.context.HasFailed());
    }
}

TEST(Image, StreamFormRoundTripsAndRefusesBrokenStreams)
{
    ImageRef image = MakePatternImage(4, 3, false);
    Core::IO::Buffer buffer;
    Core::IO::MemoryStreamWriter writer(&buffer);
    ASSERT_TRUE(image->WriteToStream(writer));
    const Bytes stream(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    // The fixed part is 4 bytes of version, 16 of identity, 1 alpha flag and 4 of encoding size,
    // 25 in all; the encoding follows. The version and the size are stored low byte first.
    ASSERT_GT(stream.size(), 25u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), Bytes({1, 0, 0, 0}));
    const Uuid::Bytes identity = image->GetIdentity().ToBytes();
    EXPECT_EQ(Bytes(stream.begin() + 4, stream.begin() + 20), Bytes(identity.begin(), identity.end()));
    EXPECT_EQ(stream[20], 0);
    const std::uint32_t size = stream[21] | (stream[22] << 8) | (stream[23] << 16) | (stream[24] << 24);
    EXPECT_EQ(size, stream.size() - 25);
    EXPECT_EQ(stream[25], 0x89);

    // Read back from memory and from a source that cannot tell how much is left.
    for (bool tellsRemaining : {true, false})
    {
        SCOPED_TRACE(tellsRemaining ? "memory" : "unknown length");
        StreamingContext context;
        CoreIOTests::ChunkedReader reader(stream, 7, tellsRemaining);
        ImageRef back(Image::ReadFromStream(context, reader));
        ASSERT_TRUE(back);
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(back->GetIdentity(), image->GetIdentity());
        // The image was written without alpha, so its pixels come back opaque whatever alpha the
        // pattern held in memory.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(back->GetPixels()[i], image->GetPixels()[i] | 0xFF000000u);
        ASSERT_EQ(back->GetEncodingSize(), size);
    }

    struct Case
    {
        const char* name;
        Bytes bytes;
        bool failsContext;
    };
    Bytes version2 = stream;
    version2[0] = 2;
    Bytes cut(stream.begin(), stream.end() - 10);
    Bytes hugeSize = stream;
    // Byte 24 is the highest of the size field. The claim has to be refused both when the reader
    // can tell what is left and when it cannot.
    hugeSize[24] = 0x7F; // claims about 2 GB
    Bytes undecodable = stream;
    undecodable[25] = 0;
    // A wrong version or an encoding that does not decode fails the context. Data that ends before
    // its stated size gives null alone. The empty stream belongs to the first group, as no version
    // could be read.
    const Case cases[] = {
        {"version 2", version2, true},
        {"empty stream", {}, true},
        {"encoding cut short", cut, false},
        {"size beyond the stream", hugeSize, false},
        {"undecodable encoding", undecodable, true},
    };
    for (const Case& c : cases)
    {
        for (bool tellsRemaining : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (tellsRemaining ? "" : ", unknown length"));
            StreamingContext context;
            CoreIOTests::ChunkedReader reader(c.bytes, 1000, tellsRemaining);
            EXPECT_EQ(Image::ReadFromStream(context, reader), nullptr);
            EXPECT_EQ(context.HasFailed(), c.failsContext);
        }
    }
}

TEST(Image, EveryCutOfTheStreamFormFails)
{
    Core::IO::Buffer buffer;
    Core::IO::MemoryStreamWriter writer(&buffer);
    ASSERT_TRUE(MakePatternImage(5, 4, true)->WriteToStream(writer));
    // The whole stream is left out of the sizes, so the last one tried lacks a single byte of the
    // encoding.
    for (std::uint32_t size = 0; size < buffer.GetSize(); ++size)
    {
        StreamingContext context;
        Core::IO::MemoryStreamReader reader(buffer.GetData(), size);
        EXPECT_EQ(Image::ReadFromStream(context, reader), nullptr) << size;
        // Only a stream too short for its version number has a wrong version; the rest simply run out.
        EXPECT_EQ(context.HasFailed(), size < 4) << size;
    }
}
