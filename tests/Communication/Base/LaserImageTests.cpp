/*
 * Pins down how a LaserImage stores points and settings and how it becomes bytes and comes back.
 * The byte form is a version byte, 16 identity bytes, the point rate and the point count as 32-bit
 * numbers with the low byte first, and then zlib data holding 12 bytes per vertex, so the header
 * takes 25 bytes. HandMade builds that form without the class, which lets the reading tests feed
 * it headers and data that don't agree. The layout test takes the written bytes apart by hand, and
 * the round trip joins both directions.
 */
#include "Communication/Base/LaserImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Communication::Base::LaserImage;
using Core::Types::Ref;
using Core::Types::Uuid;
using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

// Gives neighbouring vertices different values in each field, so a swapped field or a shifted
// vertex shows. The colours wrap at 256: for index 37 green is 259 and becomes 3, and for index
// 300 blue becomes 211. The coordinates go on changing beyond that.
std::vector<LaserImage::RawVertex> SomeVertices(std::uint32_t count)
{
    std::vector<LaserImage::RawVertex> vertices(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        vertices[index].x = 0.001f * static_cast<float>(index);
        vertices[index].y = 1.0f - 0.002f * static_cast<float>(index);
        vertices[index].red = static_cast<std::uint8_t>(index);
        vertices[index].green = static_cast<std::uint8_t>(index * 7);
        vertices[index].blue = static_cast<std::uint8_t>(255 - index);
    }
    return vertices;
}

std::uint32_t U32At(const Bytes& bytes, std::uint32_t offset)
{
    // Low byte first: 45 23 01 00 in hex reads as 0x00012345. The top byte is widened before its
    // shift because as an int a value from 128 up would run into the sign bit. The caller makes
    // sure that four bytes are there.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

// A byte form put together by hand: header fields as given, then the raw vertex bytes compressed with zlib.
std::vector<std::uint8_t> HandMade(std::uint8_t version, std::uint32_t rate, std::uint32_t count,
                                   const std::vector<std::uint8_t>& raw)
{
    // Version and count are written as given and not checked against the raw bytes, so that a test
    // can make forms that contradict themselves.
    std::vector<std::uint8_t> out = {version};
    // A fixed identity, which a test can compare with what was read.
    const Uuid::Bytes identity = Uuid(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16).ToBytes();
    out.insert(out.end(), identity.begin(), identity.end());
    for (std::uint32_t value : {rate, count})
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    // The bound is the worst case for this input; compress2 then sets size to the bytes it really
    // used, and only those are appended.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.insert(out.end(), packed.begin(), packed.begin() + size);
    return out;
}

TEST(LaserImage, CreateGivesZeroedPointsANewIdentityAndTheDefaults)
{
    Ref<LaserImage> image = LaserImage::Create(3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ReferenceCount(), 1u);
    EXPECT_FALSE(image->GetIdentifier().IsNil());
    // The second image is a temporary that exists just for this comparison.
    EXPECT_NE(image->GetIdentifier(), LaserImage::Create(3)->GetIdentifier());
    EXPECT_EQ(image->GetCapacity(), 3u);
    // A new image counts all its points as in use, even before any vertices were set.
    EXPECT_EQ(image->GetPointCount(), 3u);
    for (std::uint32_t index = 0; index < 3; ++index)
    {
        const LaserImage::Point& point = image->GetPoints()[index];
        EXPECT_EQ(point.x, 0.0f);
        EXPECT_EQ(point.y, 0.0f);
        // The combined value is 0 only when each of the five bytes is 0.
        EXPECT_EQ(point.red | point.green | point.blue | point.startIntensity | point.endIntensity, 0);
    }
    EXPECT_EQ(image->GetPointRate(), 30000u);
    EXPECT_EQ(image->GetLineScale(), 0.0f);
    EXPECT_EQ(image->GetIntensityScale(), 1.0f);
}

TEST(LaserImage, SetVerticesCopiesUpToTheCapacityAndRaisesTheVersion)
{
    Ref<LaserImage> image = LaserImage::Create(4);
    const std::uint32_t start = image->GetVersion();
    const std::vector<LaserImage::RawVertex> vertices = SomeVertices(6);

    // Fewer vertices than the capacity of 4 also lower the point count, here from 4 to 2.
    image->SetVertices(vertices.data(), 2);
    EXPECT_EQ(image->GetVersion(), start + 1);
    EXPECT_EQ(image->GetPointCount(), 2u);
    const LaserImage::Point& second = image->GetPoints()[1];
    EXPECT_EQ(second.x, vertices[1].x);
    EXPECT_EQ(second.y, vertices[1].y);
    EXPECT_EQ(second.red, vertices[1].red);
    EXPECT_EQ(second.green, vertices[1].green);
    EXPECT_EQ(second.blue, vertices[1].blue);
    // The vertices here set no intensities; SetVertices fills in 255 for both, while the points of
    // a new image have 0.
    EXPECT_EQ(second.startIntensity, 255);
    EXPECT_EQ(second.endIntensity, 255);

    // Six vertices into four places: the first four are kept and the rest dropped, and the call
    // still counts as one change.
    image->SetVertices(vertices.data(), 6);
    EXPECT_EQ(image->GetPointCount(), 4u);
    EXPECT_EQ(image->GetPoints()[3].blue, vertices[3].blue);
    EXPECT_EQ(image->GetVersion(), start + 2);

    image->SetPointRate(0);
    EXPECT_EQ(image->GetPointRate(), 0u);
    // The stored rate stays 0, and only the effective rate falls back to 30000.
    EXPECT_EQ(image->GetEffectivePointRate(), 30000u);
    image->SetLineScale(0.5f);
    image->SetIntensityScale(0.25f);
    EXPECT_EQ(image->GetLineScale(), 0.5f);
    EXPECT_EQ(image->GetIntensityScale(), 0.25f);
    // Two calls to SetVertices and one each for the rate, the line scale and the intensity scale
    // make five.
    EXPECT_EQ(image->GetVersion(), start + 5);
}

TEST(LaserImage, ByteFormLayout)
{
    Ref<LaserImage> image = LaserImage::Create(2);
    const std::vector<LaserImage::RawVertex> vertices = SomeVertices(2);
    image->SetVertices(vertices.data(), 2);
    // A value whose bytes differ, so a wrong byte order would show.
    image->SetPointRate(0x00012345);

    Bytes bytes;
    // These two bytes move all offsets below by 2: version at 2, identity from 3, rate at 19,
    // count at 23 and compressed data from 27.
    const std::uint8_t before[2] = {0xAA, 0xBB};
    bytes.Append(before, 2);
    ASSERT_TRUE(image->WriteBytes(bytes));
    ASSERT_GT(bytes.Count(), 2u + 25u);
    EXPECT_EQ(bytes[0], 0xAA); // appended after what was there
    EXPECT_EQ(bytes[1], 0xBB);
    EXPECT_EQ(bytes[2], 1);
    const Uuid::Bytes identity = image->GetIdentifier().ToBytes();
    EXPECT_EQ(std::memcmp(bytes.Data() + 3, identity.data(), 16), 0);
    EXPECT_EQ(U32At(bytes, 19), 0x00012345u);
    EXPECT_EQ(U32At(bytes, 23), 2u);
    // A zlib header of the default level (6).
    EXPECT_EQ(bytes[27], 0x78);
    EXPECT_EQ(bytes[28], 0x9C);

    std::uint8_t raw[24];
    uLongf rawSize = sizeof raw;
    // rawSize goes in as the room available and comes out as the bytes unpacked. The buffer fits
    // two vertices of 12 bytes exactly, so more data would fail here.
    ASSERT_EQ(uncompress(raw, &rawSize, bytes.Data() + 27, bytes.Count() - 27), Z_OK);
    ASSERT_EQ(rawSize, 24u);
    for (int index = 0; index < 2; ++index)
    {
        // Within a vertex x is at 0, y at 4, the colours at 8 to 10, and byte 11 is 0.
        const std::uint8_t* vertex = raw + 12 * index;
        float x;
        float y;
        // Copied rather than cast, since the byte buffer need not be aligned for a float.
        std::memcpy(&x, vertex, 4);
        std::memcpy(&y, vertex + 4, 4);
        EXPECT_EQ(x, vertices[index].x);
        EXPECT_EQ(y, vertices[index].y);
        EXPECT_EQ(vertex[8], vertices[index].red);
        EXPECT_EQ(vertex[9], vertices[index].green);
        EXPECT_EQ(vertex[10], vertices[index].blue);
        EXPECT_EQ(vertex[11], 0);
    }
}

TEST(LaserImage, ByteFormRoundTrips)
{
    // No points, one point, and more than a single byte can count. The rates become 0, 100 and
    // 30000, so a stored 0 must also come back as 0.
    for (std::uint32_t count : {0u, 1u, 300u})
    {
        SCOPED_TRACE(count);
        Ref<LaserImage> image = LaserImage::Create(count);
        const std::vector<LaserImage::RawVertex> vertices = SomeVertices(count);
        image->SetVertices(vertices.data(), count);
        image->SetPointRate(count * 100);
        Bytes bytes;
        ASSERT_TRUE(image->WriteBytes(bytes));

        Ref<LaserImage> copy = LaserImage::ReadBytes(bytes.Data(), bytes.Count());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetIdentifier(), image->GetIdentifier());
        EXPECT_EQ(copy->GetPointRate(), count * 100);
        ASSERT_EQ(copy->GetPointCount(), count);
        for (std::uint32_t index = 0; index < count; ++index)
        {
            const LaserImage::Point& a = image->GetPoints()[index];
            const LaserImage::Point& b = copy->GetPoints()[index];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.red, b.red);
            EXPECT_EQ(a.green, b.green);
            EXPECT_EQ(a.blue, b.blue);
            // Intensities are not part of the 12 stored bytes, so reading sets them to 255.
            EXPECT_EQ(b.startIntensity, 255);
        }
        Bytes again;
        ASSERT_TRUE(copy->WriteBytes(again));
        // Writing the copy must give the same bytes, which covers identity, rate, count and
        // vertices at once.
        EXPECT_TRUE(again == bytes);
    }
}

TEST(LaserImage, ReadingRefusesBadInput)
{
    const std::vector<std::uint8_t> threeVertices(36, 0x11);
    const std::vector<std::uint8_t> good = HandMade(1, 30000, 3, threeVertices);
    // The unchanged form has to be accepted first; only then does a refusal below come from what
    // its row changed.
    ASSERT_TRUE(LaserImage::ReadBytes(good.data(), good.size()));

    std::vector<std::uint8_t> damaged = good;
    // Bytes 25 and 26 are the zlib header, so the change starts with the first byte after it.
    damaged[27] ^= 0xFF; // inside the deflate data after the zlib header
    damaged[28] ^= 0xFF;
    std::vector<std::uint8_t> badHeader = good;
    badHeader[25] = 0x00; // not a zlib header

    struct Row
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The cuts at 24 and 25 bytes fall one short of the header and right behind it. Removing 6
    // bytes takes the four of the zlib checksum and two more. Four vertices would need 48 bytes
    // where 36 were packed. 0xFFFFFFFF times 12 does not fit in 32 bits, and 100000000 vertices
    // would need 1.2 billion bytes, so the count can't be believed before the data bears it out.
    const Row rows[] = {
        {"nothing", {}},
        {"version 0", HandMade(0, 30000, 3, threeVertices)},
        {"version 2", HandMade(2, 30000, 3, threeVertices)},
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 24)},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 25)},
        {"compressed data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 6)},
        {"more vertices than compressed", HandMade(1, 30000, 4, threeVertices)},
        {"vertex bytes not whole", HandMade(1, 30000, 3, std::vector<std::uint8_t>(35, 1))},
        {"damaged deflate data", damaged},
        {"not a zlib stream", badHeader},
        {"a count no data could hold", HandMade(1, 30000, 0xFFFFFFFFu, threeVertices)},
        {"a count far beyond the data", HandMade(1, 30000, 100000000u, threeVertices)},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(LaserImage::ReadBytes(row.bytes.data(), row.bytes.size())) << row.what;
    // A null pointer is refused even when the size claims that there are bytes.
    EXPECT_FALSE(LaserImage::ReadBytes(nullptr, 100));
}

TEST(LaserImage, ReadingKeepsTheStoredValuesAsTheyAre)
{
    const std::vector<std::uint8_t> bytes = HandMade(1, 0, 0, {});
    Ref<LaserImage> image = LaserImage::ReadBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetIdentifier(), Uuid(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16));
    // Reading does not put the default rate in place of a stored 0.
    EXPECT_EQ(image->GetPointRate(), 0u);
    EXPECT_EQ(image->GetPointCount(), 0u);
    // A count of 0 needs no compressed data at all.
    EXPECT_TRUE(LaserImage::ReadBytes(bytes.data(), 25));
}

} // namespace
