/*
 * Encodes one triangle, one line and a small stream, then compares sizes and single fields at
 * fixed byte offsets. The sample numbers are all different, so a value found at an offset also
 * shows which field was written there. The first test covers the four polygon forms, the second a
 * line record and the stream that carries it.
 */
#include "testfiles/BodyModelRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Copies the four bytes out because an offset such as 13 in the stream is not aligned for a float.
// The offset plus 4 must not exceed the size; nothing here checks it.
float FloatAt(const TestFiles::Bytes& bytes, std::size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Positions hold 1 to 9, normals 10 to 18 and coordinates 19 to 24, so float number n of a group
// is known by its value.
TestFiles::TriangleRecord Sample()
{
    TestFiles::TriangleRecord t;
    t.Positions = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    t.Normals = {{{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}};
    t.Coordinates = {{{19, 20}, {21, 22}, {23, 24}}};
    t.EdgeBits = 5;
    return t;
}

} // namespace

TEST(BodyModelRecordsTests, TriangleRecordsLayTheirFieldsWhereTheFormsPutThem)
{
    const TestFiles::TriangleRecord t = Sample();
    struct Case
    {
        const char* name;
        TestFiles::Bytes bytes;
        std::size_t size;
        std::size_t normals;     // offset of the first normal, or 0 when the form has none
        std::size_t coordinates; // offset of the first texture coordinate, or 0
        std::size_t edgeBits;    // offset of the edge bits, or 0
    };
    const Case cases[] = {
        {"textured", TestFiles::TexturedPolygonRecord(t), 100, 36, 72, 96},
        {"positions", TestFiles::PositionPolygonRecord(t), 44, 0, 0, 40},
        {"normals", TestFiles::NormalPolygonRecord(t), 76, 36, 0, 0},
        {"image", TestFiles::ImagePolygonRecord(t, "00112233-4455-6677-8899-AABBCCDDEEFF"), 124, 36, 72, 120},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stops the test on a wrong size, since the reads below rely on it.
        ASSERT_EQ(c.bytes.size(), c.size);
        EXPECT_EQ(FloatAt(c.bytes, 0), 1.0f);
        EXPECT_EQ(FloatAt(c.bytes, 32), 9.0f);
        // Zero can stand for an absent field because offset 0 holds the first position in every
        // form.
        if (c.normals != 0)
        {
            EXPECT_EQ(FloatAt(c.bytes, c.normals), 10.0f);
        }
        if (c.coordinates != 0)
        {
            // Byte 20 is the sixth and last coordinate float, so 24 there shows the whole group is
            // in place.
            EXPECT_EQ(FloatAt(c.bytes, c.coordinates + 20), 24.0f);
        }
        if (c.edgeBits != 0)
        {
            EXPECT_EQ(c.bytes[c.edgeBits], 5);
        }
    }
    const TestFiles::Bytes image = TestFiles::ImagePolygonRecord(t, "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(image[100], 0x00);
    EXPECT_EQ(image[101], 0x11);
    EXPECT_EQ(image[115], 0xFF);
}

TEST(BodyModelRecordsTests, LinesAndStreamsUseTheStoredByteOrders)
{
    const TestFiles::Bytes line = TestFiles::LineRecord({1, 2, 3}, {4, 5, 6}, 0x10, 0x20, 0x30, 0x40);
    ASSERT_EQ(line.size(), 28u);
    EXPECT_EQ(FloatAt(line, 20), 6.0f);
    // Colour bytes blue, green, red, alpha.
    EXPECT_EQ((TestFiles::Bytes(line.begin() + 24, line.end())), (TestFiles::Bytes{0x30, 0x20, 0x10, 0x40}));

    TestFiles::StreamModel model;
    model.Blocks.push_back(TestFiles::StreamBlock{0x10, 0x20, 0x30, 0x40, 0.5f, 0.25f, 7});
    model.Positions = {{1, 2, 3}};
    model.EdgeFlags = {1};
    // The line goes in already encoded, and the stream gives its length in bytes, 28, not as a
    // count of lines.
    model.Lines = {line};
    const TestFiles::Bytes stream = TestFiles::BodyModelStream(model);
    // Block count, colour bytes red, green, blue, alpha, image flag, shading values, count.
    EXPECT_EQ((TestFiles::Bytes(stream.begin(), stream.begin() + 9)),
              (TestFiles::Bytes{1, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0}));
    EXPECT_EQ(FloatAt(stream, 13), 0.25f);
    EXPECT_EQ(stream[17], 7);
    // Positions: byte length 12, then the floats; normals and coordinates empty; one flag; 28 bytes of lines.
    EXPECT_EQ(stream[21], 12);
    EXPECT_EQ(stream[37], 0);
    EXPECT_EQ(stream[41], 0);
    EXPECT_EQ(stream[45], 1);
    EXPECT_EQ(stream[49], 1);
    EXPECT_EQ(stream[50], 28);
    EXPECT_EQ(stream.size(), 54u + 28u);
}
