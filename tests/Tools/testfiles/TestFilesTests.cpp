/*
 * Checks the helpers that build test input against bytes written out by hand, so that they are not
 * judged by their own output. The block tree tests cover node order and value encodings, the byte
 * tests cover strings, identifiers, compression and file writing, and the object tests cover
 * records whose layout depends on a version number. Text and Concat assemble the longer expected
 * sequences.
 */
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/ObjectRecords.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <zlib.h>

using TestFiles::Bytes;
using TestFiles::ByteWriter;
using TestFiles::TreeNode;

namespace
{

// Adds no terminator; in the expected trees the zero that ends a name is the first byte of the
// list after it.
Bytes Text(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
    {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

} // namespace

// A node is its name with a zero, a four-byte data size, the data and a four-byte child count,
// followed by its children. 210001999 is 0x0C84604F, stored low byte first as 4F 60 84 0C.
TEST(TestFilesBlockTree, ProjectWithSoftwareVersionSerialisesToTheKnownBytes)
{
    TreeNode root("Project");
    root.Dword("SoftwareVersion", 210001999);
    Bytes expected = Concat({Text("Project"),
                             {0x00, 0, 0, 0, 0, 1, 0, 0, 0},
                             Text("SoftwareVersion"),
                             {0x00, 4, 0, 0, 0, 0x4F, 0x60, 0x84, 0x0C, 0, 0, 0, 0}});
    EXPECT_EQ(root.Serialise(), expected);
}

// B is added through the reference to A, and C to the root, so A's whole subtree comes out before
// C, and the root counts 2 children, not 3.
TEST(TestFilesBlockTree, ChildrenKeepTheirOrderAndNest)
{
    TreeNode root("R");
    TreeNode& a = root.Child("A");
    a.Bool("B", true);
    root.UInt16("C", 0x1234);
    Bytes expected = Concat({Text("R"),
                             {0, 0, 0, 0, 0, 2, 0, 0, 0}, // root, no data, 2 children
                             Text("A"),
                             {0, 0, 0, 0, 0, 1, 0, 0, 0}, // A, no data, 1 child
                             Text("B"),
                             {0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, // B = 01, no children
                             Text("C"),
                             {0, 2, 0, 0, 0, 0x34, 0x12, 0, 0, 0, 0}}); // C = 1234 LE
    EXPECT_EQ(root.Serialise(), expected);
}

TEST(TestFilesBlockTree, TypedValuesHaveTheirStoredLayout)
{
    TreeNode root("R");
    root.Int("I", -2)
        .Float("F", 1.0f)
        .Color("Col", 0x10, 0x20, 0x30, 0xFF)
        .Guid("G", "00112233-4455-6677-8899-AABBCCDDEEFF")
        .String("S", "h\xC3\xA9")
        .String("E", "");
    struct Case
    {
        std::size_t index;
        Bytes value;
    };
    // The children as they come out, read back from the serialised form by a walk over its fields.
    Bytes all = root.Serialise();
    std::vector<Bytes> values;
    // Starts at 10, the first child's name: two bytes of root name, four of size and four of child
    // count.
    std::size_t at = 2 + 4 + 4; // "R\0", data size 0, child count
    for (int i = 0; i < 6; ++i)
    {
        // Skips the name up to its zero. at() throws beyond the end, so a missing terminator fails
        // the test instead of reading on.
        while (all.at(at) != 0)
        {
            ++at;
        }
        ++at;
        std::uint32_t size = all.at(at) | all.at(at + 1) << 8 | all.at(at + 2) << 16 | all.at(at + 3) << 24;
        at += 4;
        values.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + size));
        // Passes the value and the child's own count of children. This works only because each
        // child here is a leaf.
        at += size + 4;
    }
    // Ending exactly at the end shows that six children account for all the bytes.
    EXPECT_EQ(at, all.size());
    // Indexes follow the order of the calls above. -2 is stored as two's complement, low byte
    // first, and 1.0f is 0x3F800000. The two UTF-8 bytes C3 A9 become the single unit 0x00E9, and
    // a two-byte zero ends the string.
    const Case cases[] = {
        {0, {0xFE, 0xFF, 0xFF, 0xFF}},
        {1, {0x00, 0x00, 0x80, 0x3F}},
        {2, {0x10, 0x20, 0x30, 0xFF}},
        {3, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        {4, {'h', 0, 0xE9, 0, 0, 0}},
        {5, {0, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(values.at(c.index), c.value) << "child " << c.index;
    }
}

// The extra one keeps a null string (count 0) apart from an empty one (count 1). "hello" has count
// 6 but only five bytes follow, as no terminator is stored.
TEST(TestFilesBytes, CountedStringsHaveLengthPlusOne)
{
    struct Case
    {
        std::optional<std::string> text;
        Bytes expected;
    };
    const Case cases[] = {
        {std::nullopt, {0, 0, 0, 0}},
        {std::string(), {1, 0, 0, 0}},
        {std::string("hello"), {6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ByteWriter().CountedString(c.text).Data(), c.expected);
    }
}

TEST(TestFilesBytes, Utf8BecomesUtf16Units)
{
    struct Case
    {
        std::string utf8;
        std::u16string units;
    };
    // Two, three and four byte sequences are covered; U+1F3AD needs the surrogate pair D83C DFAD.
    // Each invalid byte gives its own U+FFFD, so the cut-off E2 82 gives two. The literal is split
    // after \xFF because the b would otherwise be read as another hex digit.
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xAD", u"\U0001F3AD"},
        {"a\xFF"
         "b",
         u"a\uFFFD"
         "b"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TestFiles::Utf8ToUtf16(c.utf8), c.units) << c.utf8;
    }
}

// Bytes keep the order of the text, with no group swapped; braces and lower case are accepted. A
// missing digit, a wrong separator or a letter that is not hexadecimal gives an empty result.
TEST(TestFilesBytes, GuidTextsGiveCanonicalBytesOrNothing)
{
    Bytes canonical = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(TestFiles::GuidBytes("00112233-4455-6677-8899-AABBCCDDEEFF"), canonical);
    EXPECT_EQ(TestFiles::GuidBytes("{00112233-4455-6677-8899-aabbccddeeff}"), canonical);
    EXPECT_TRUE(TestFiles::GuidBytes("00112233-4455-6677-8899-AABBCCDDEEF").empty());
    EXPECT_TRUE(TestFiles::GuidBytes("00112233+4455-6677-8899-AABBCCDDEEFF").empty());
    EXPECT_TRUE(TestFiles::GuidBytes("0011223G-4455-6677-8899-AABBCCDDEEFF").empty());
}

TEST(TestFilesBytes, ZlibCompressionRoundTripsThroughZlib)
{
    Bytes data;
    for (int i = 0; i < 100000; ++i)
    {
        data.push_back(static_cast<std::uint8_t>(i * 7 % 251));
    }
    for (int level : {2, 6})
    {
        Bytes packed = TestFiles::ZlibCompress(data, level);
        // Two header bytes and a four-byte checksum are the least a zlib stream can hold, and the
        // header is indexed next.
        ASSERT_GE(packed.size(), 6u);
        EXPECT_EQ(packed[0], 0x78);
        // The first two bytes, read as a big-endian number, must divide by 31: 78 9C is 30876, or
        // 31 times 996.
        EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0) << "zlib header check bits";
        Bytes unpacked(data.size());
        // Goes in as the capacity of the buffer and comes back as the number of bytes unpacked.
        uLongf size = static_cast<uLongf>(unpacked.size());
        ASSERT_EQ(uncompress(unpacked.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
        EXPECT_EQ(size, data.size());
        EXPECT_EQ(unpacked, data);
    }
}

TEST(TestFilesBytes, WriteFileStoresTheBytes)
{
    TestSupport::TemporaryFolder folder;
    Bytes data = {0, 1, 2, 0xFF};
    ASSERT_TRUE(TestFiles::WriteFile(folder / "f.bin", data));
    std::ifstream in(folder / "f.bin", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);
    // A folder that does not exist is not created; the write reports failure.
    EXPECT_FALSE(TestFiles::WriteFile(folder / "missing/f.bin", data));
}

TEST(TestFilesObjects, TheObjectPartHasItsStoredLayout)
{
    TestFiles::ObjectPartRecord record;
    record.transformation[12] = 2.0f;
    record.layer = "00112233-4455-6677-8899-AABBCCDDEEFF";
    record.hidden = 1;
    record.unit = "U";
    record.note = std::nullopt;
    ByteWriter out;
    TestFiles::WriteObjectPart(out, record);
    const Bytes& bytes = out.Data();
    // Identifier 16, u16 count, four matrices of 64, two identifiers, three flag bytes, "U" counted (5), null (4).
    ASSERT_EQ(bytes.size(), 16u + 2 + 256 + 32 + 3 + 5 + 4);
    // The matrices start at 18 and element 12 lies 48 bytes further, at 66. 2.0f is 0x40000000, so
    // only its last byte is set.
    EXPECT_EQ(Bytes(bytes.begin() + 18 + 48, bytes.begin() + 18 + 52), (Bytes{0, 0, 0, 0x40})) << "element 12";
    EXPECT_EQ(bytes[274], 0x00);
    EXPECT_EQ(bytes[275], 0x11) << "layer identifier after the matrices";
    EXPECT_EQ(Bytes(bytes.begin() + 306, bytes.begin() + 309), (Bytes{0, 1, 0})) << "flags";
    // The unit has count 2 and its one letter; the null note is just a zero count.
    EXPECT_EQ(Bytes(bytes.begin() + 309, bytes.end()), (Bytes{2, 0, 0, 0, 'U', 0, 0, 0, 0}));

    // The old packed material colour of the bytes 255, 128, 0, 0 is those four bytes.
    TestFiles::MaterialColorRecord colour;
    colour.packed = {255, 128, 0, 0};
    EXPECT_EQ(TestFiles::MaterialColorStream(colour, 2019000003), (Bytes{255, 128, 0, 0}));
    colour.name = "N";
    // The same record has 21 bytes here and 16 for version 2019000010, because the counted name,
    // five bytes for "N", is present only in the newer one.
    EXPECT_EQ(TestFiles::MaterialColorStream(colour, 2019000011).size(), 4u + 5 + 12);
    EXPECT_EQ(TestFiles::MaterialColorStream(colour, 2019000010).size(), 4u + 12);
}
