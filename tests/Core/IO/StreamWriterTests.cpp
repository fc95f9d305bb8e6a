/*
 * Fixes the exact bytes the stream writers produce and the way blocks and storage grow beneath
 * them. The layout tests write into an in-memory buffer, compare its raw contents with a
 * hand-written byte list and, for strings, read the result back through the matching reader. The
 * buffered writer is driven through a sink that logs each block it receives, so both block
 * boundaries and refusals can be observed. The remaining tests cover the buffer's own growth, peek
 * and discard rules, and writing to a byte array or to no target at all.
 */
#include "Core/IO/Buffer.h"
#include "Core/IO/BufferedStreamWriter.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Core::IO::Buffer;
using Core::IO::MemoryStreamReader;
using Core::IO::MemoryStreamWriter;
using Core::Types::String;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Copies the held bytes into a vector, which gtest can compare and print as a whole when a test
// fails.
Bytes Contents(const Buffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// A sink that records the size of every block it is handed and can refuse blocks from a given one on.
class RecordingWriter : public Core::IO::BufferedStreamWriter
{
public:
    std::vector<std::uint32_t> blocks;
    Bytes received;
    std::size_t refuseFrom = SIZE_MAX;

protected:
    bool WriteRaw(const void* data, std::uint32_t count) override
    {
        // The number of blocks accepted so far is the zero-based index of the incoming one. A
        // refused block is not recorded, so the count stays put and later blocks are refused too.
        if (blocks.size() >= refuseFrom)
        {
            return false;
        }
        blocks.push_back(count);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        received.insert(received.end(), bytes, bytes + count);
        return true;
    }
};

} // namespace

TEST(StreamWriter, CountedStringsAndTheirReadBack)
{
    struct Case
    {
        String text;
        Bytes bytes;
    };
    // The 32-bit prefix is the UTF-8 byte count plus one, though no terminator is written: "hello"
    // gives 5 + 1 = 6. That extra one separates an empty string (1) from a null one (0). The last
    // case shows that bytes are counted, not characters: 2 + 3 bytes for two characters, plus one,
    // is 6.
    const Case cases[] = {
        {String(), {0, 0, 0, 0}},
        {String(u""), {1, 0, 0, 0}},
        {String(u"hello"), {6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}},
        {String(u"\u00E9\u20AC"), {6, 0, 0, 0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
    };
    for (const Case& c : cases)
    {
        Buffer buffer;
        MemoryStreamWriter writer(&buffer);
        writer.WriteString(c.text);
        EXPECT_EQ(Contents(buffer), c.bytes);
        EXPECT_EQ(writer.GetPosition(), c.bytes.size());
        MemoryStreamReader reader(buffer.GetData(), buffer.GetSize());
        String back = reader.ReadString();
        // Null and empty must survive the round trip as different values, so nullness is checked
        // apart from the text.
        EXPECT_EQ(back.IsNotNull(), c.text.IsNotNull());
        if (c.text.IsNotNull())
        {
            EXPECT_TRUE(back == c.text);
        }
    }
}

TEST(StreamWriter, GuidAndPlainValueLayouts)
{
    Buffer buffer;
    MemoryStreamWriter writer(&buffer);
    writer.WriteGuid(Core::Types::Uuid::FromString(String(u"00112233-4455-6677-8899-AABBCCDDEEFF")));
    writer.WriteUInt32(0x01020304);
    writer.WriteInt32(-1);
    writer.WriteUInt16(0xBEEF);
    writer.WriteFloat(-2.0f);
    writer.WriteVector3f(Core::Types::Composite::Vector3f(1.0f, 0.0f, 0.5f));
    // The GUID bytes stand in the order of its text, while the numbers are little-endian: -2.0f is
    // 0xC0000000 and ends in 0xC0, 1.0f is 0x3F800000 and ends in 0x80, 0x3F.
    Bytes expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                      0xEE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0x00, 0x00,
                      0x00, 0xC0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F};
    EXPECT_EQ(Contents(buffer), expected);
}

TEST(StreamWriter, CStringForms)
{
    struct Case
    {
        const char* what;
        std::function<void(MemoryStreamWriter&)> write;
        Bytes bytes;
    };
    // U+0100 has no Latin-1 form and is written there as a space; U+00E9 fits in one Latin-1 byte
    // but takes two in UTF-8.
    const String text(u"a\u0100\u00E9");
    // A null string writes nothing, even when a terminator is requested, whereas an empty wide
    // string still writes its two-byte terminator.
    const Case cases[] = {
        {"latin1 terminated", [&](MemoryStreamWriter& w) { w.WriteLatin1CString(text, true); }, {'a', ' ', 0xE9, 0}},
        {"latin1 open", [&](MemoryStreamWriter& w) { w.WriteLatin1CString(text, false); }, {'a', ' ', 0xE9}},
        {"utf8 terminated",
         [&](MemoryStreamWriter& w) { w.WriteUtf8CString(text, true); },
         {'a', 0xC4, 0x80, 0xC3, 0xA9, 0}},
        {"wide", [&](MemoryStreamWriter& w) { w.WriteWideCString(text); }, {'a', 0, 0x00, 0x01, 0xE9, 0, 0, 0}},
        {"null latin1", [](MemoryStreamWriter& w) { w.WriteLatin1CString(String(), true); }, {}},
        {"null utf8", [](MemoryStreamWriter& w) { w.WriteUtf8CString(String(), true); }, {}},
        {"null wide", [](MemoryStreamWriter& w) { w.WriteWideCString(String()); }, {}},
        {"empty wide", [](MemoryStreamWriter& w) { w.WriteWideCString(String(u"")); }, {0, 0}},
    };
    for (const Case& c : cases)
    {
        Buffer buffer;
        MemoryStreamWriter writer(&buffer);
        c.write(writer);
        EXPECT_EQ(Contents(buffer), c.bytes) << c.what;
    }
}

TEST(StreamWriter, WrittenCStringsReadBack)
{
    Buffer buffer;
    MemoryStreamWriter writer(&buffer);
    String text(u"Stage \u00E9\u4E2D");
    writer.WriteUtf8CString(text, true);
    // Written directly behind the first string, so the wide read only succeeds if the UTF-8 read
    // consumed its terminator and nothing more.
    writer.WriteWideCString(text);
    MemoryStreamReader reader(buffer.GetData(), buffer.GetSize());
    EXPECT_TRUE(reader.ReadUtf8CString() == text);
    EXPECT_TRUE(reader.ReadWideCString() == text);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(BufferedStreamWriter, HandsOverWholeBlocksOnly)
{
    RecordingWriter writer;
    Bytes data(40000);
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        data[i] = static_cast<std::uint8_t>(i * 13);
    }
    writer.Write(data.data(), 40000);
    // 40000 bytes make two full blocks of 16384 and leave 7232 held back until the flush. The
    // position already counts those held bytes.
    EXPECT_EQ(writer.blocks, (std::vector<std::uint32_t>{16384, 16384}));
    EXPECT_EQ(writer.GetPosition(), 40000u);
    writer.Flush();
    EXPECT_EQ(writer.blocks, (std::vector<std::uint32_t>{16384, 16384, 7232}));
    EXPECT_EQ(writer.received, data);
    // With nothing held, a flush must not hand over an empty block.
    writer.Flush();
    EXPECT_EQ(writer.blocks.size(), 3u);
}

TEST(BufferedStreamWriter, SmallWritesAreGathered)
{
    RecordingWriter writer;
    for (std::uint32_t i = 0; i < 10000; ++i)
    {
        writer.WriteUInt32(i);
    }
    // Closing delivers the partial last block, as a flush does: 10000 values of 4 bytes split just
    // like the single 40000-byte write.
    writer.Close();
    EXPECT_EQ(writer.blocks, (std::vector<std::uint32_t>{16384, 16384, 7232}));
    MemoryStreamReader reader(writer.received.data(), static_cast<std::uint32_t>(writer.received.size()));
    for (std::uint32_t i = 0; i < 10000; ++i)
    {
        ASSERT_EQ(reader.ReadUInt32(), i);
    }
}

TEST(BufferedStreamWriter, RefusedBlockFailsForGood)
{
    RecordingWriter writer;
    // The first block is accepted and the second refused, both within the one large write below.
    writer.refuseFrom = 1;
    Bytes data(40000, 1);
    writer.Write(data.data(), 40000);
    EXPECT_TRUE(writer.HasFailed());
    EXPECT_EQ(writer.blocks.size(), 1u);
    writer.Write(data.data(), 10);
    writer.Flush();
    EXPECT_EQ(writer.blocks.size(), 1u);
}

TEST(Buffer, GrowsByTwiceItsSizeAtLeast)
{
    Buffer buffer;
    Bytes hundred(100, 5);
    ASSERT_TRUE(buffer.Append(hundred.data(), 100));
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    ASSERT_TRUE(buffer.Append(hundred.data(), 10));
    // The growth step is twice the 100 bytes already there, since that exceeds the 10 needed: 100
    // + 200 = 300.
    EXPECT_EQ(buffer.GetCapacity(), 300u);
    EXPECT_EQ(buffer.GetSize(), 110u);
    // Room only: the capacity grows, the size does not.
    ASSERT_TRUE(buffer.Append(nullptr, 500));
    EXPECT_EQ(buffer.GetSize(), 110u);
    EXPECT_GE(buffer.GetCapacity(), 610u);
    // A larger append than the growth step takes just what it needs on top.
    Buffer small;
    ASSERT_TRUE(small.Append(hundred.data(), 4));
    ASSERT_TRUE(small.Append(hundred.data(), 100));
    // Twice the 4 bytes held is only 8, less than the 100 needed, so the capacity becomes 4 + 100.
    EXPECT_EQ(small.GetCapacity(), 104u);
}

TEST(Buffer, ReadPeekAndDiscard)
{
    Buffer buffer;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(buffer.Append(bytes, 5));
    std::uint8_t out[8] = {};
    // A zero count, a count beyond the 5 bytes held and a null destination are each refused
    // without consuming anything.
    EXPECT_FALSE(buffer.Read(out, 0, false));
    EXPECT_FALSE(buffer.Read(out, 6, false));
    EXPECT_FALSE(buffer.Read(nullptr, 1, false));
    EXPECT_EQ(buffer.GetSize(), 5u);
    // The last argument makes this a peek: the bytes are copied but stay, so the next read returns
    // the same two from the front.
    EXPECT_TRUE(buffer.Read(out, 2, true));
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(buffer.GetSize(), 5u);
    EXPECT_TRUE(buffer.Read(out, 2, false));
    EXPECT_EQ(Contents(buffer), (Bytes{3, 4, 5}));
    EXPECT_FALSE(buffer.Discard(0));
    EXPECT_FALSE(buffer.Discard(4));
    EXPECT_TRUE(buffer.Discard(1));
    EXPECT_EQ(Contents(buffer), (Bytes{4, 5}));
    // Reading and discarding shrink the size only; the storage is kept.
    EXPECT_EQ(buffer.GetCapacity(), 5u);
}

TEST(MemoryStreamWriter, AppendsToAByteArray)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    bytes.Add(0xEE);
    MemoryStreamWriter writer(&bytes);
    writer.WriteUInt16(0x0102);
    writer.WriteString(String(u"ab"));
    EXPECT_FALSE(writer.HasFailed());
    // The position counts what this writer wrote, 2 + 4 + 2 bytes, and not the 0xEE that was
    // already in the array.
    EXPECT_EQ(writer.GetPosition(), 8u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0xEE, 0x02, 0x01, 3, 0, 0, 0, 'a', 'b'}));
    // The cast selects the buffer constructor, as a bare null would not say which target type is
    // meant. The write then fails and leaves the position at zero.
    MemoryStreamWriter nowhere(static_cast<Buffer*>(nullptr));
    nowhere.WriteUInt8(1);
    EXPECT_TRUE(nowhere.HasFailed());
    EXPECT_EQ(nowhere.GetPosition(), 0u);
}
