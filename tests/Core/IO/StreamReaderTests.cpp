#include "Core/IO/BufferedStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"

#include "Core/IO/ChunkedReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Core::IO::MemoryStreamReader;
using Core::IO::StreamReader;
using Core::Types::String;
using CoreIOTests::ChunkedReader;

namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A string as text for comparisons, with the null string told apart.
std::string Show(const String& text)
{
    return text.IsNotNull() ? "'" + text.ToUtf8String() + "'" : "null";
}

// Both kinds of reader over the same bytes: memory, and buffered with 3-byte source pieces.
struct Readers
{
    explicit Readers(const Bytes& bytes)
        : bytes(bytes), memory(this->bytes.data(), static_cast<std::uint32_t>(this->bytes.size())), buffered(bytes, 3)
    {
    }
    std::vector<StreamReader*> Both() { return {&memory, &buffered}; }
    Bytes bytes;
    MemoryStreamReader memory;
    ChunkedReader buffered;
};

} // namespace

TEST(StreamReader, CountedStringsOnBothReaders)
{
    struct Case
    {
        Bytes bytes;
        std::string expected;
        bool fails;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, "null", false},
        {{1, 0, 0, 0}, "''", false},
        {{6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, "'hello'", false},
        {{3, 0, 0, 0, 0xC3, 0xA9}, "'\xC3\xA9'", false},
        {{7, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, "null", true}, // count beyond the data
        {{0xFF, 0xFF, 0xFF, 0xFF, 'x'}, "null", true},         // huge count: no allocation of it
        {{6, 0, 0}, "null", true},                             // count cut short
    };
    for (const Case& c : cases)
    {
        Readers readers(c.bytes);
        for (StreamReader* reader : readers.Both())
        {
            EXPECT_EQ(Show(reader->ReadString()), c.expected);
            EXPECT_EQ(reader->HasFailed(), c.fails);
        }
    }
}

// Texts that come again are shared with their earlier reading; a text of the same length whose first and last
// bytes match must still be told apart by the bytes between, and a shared text changed by one owner stays as it
// was for the others.
TEST(StreamReader, RecurringCountedStringsReadBackAsWritten)
{
    const std::vector<std::string> texts = {"Generic",
                                            "aXb",
                                            "aYb",
                                            "Generic",
                                            "aXb",
                                            "aYb",
                                            "aYb",
                                            "Box truss",
                                            "Generic",
                                            std::string(24, 'q'),
                                            std::string(24, 'q'),
                                            std::string(25, 'q'),
                                            std::string(25, 'q'),
                                            "",
                                            "Generic",
                                            "\xC3\xA9t\xC3\xA9",
                                            "\xC3\xA9t\xC3\xA9",
                                            "Box truss"};
    Bytes bytes;
    for (const std::string& text : texts)
    {
        const auto count = static_cast<std::uint32_t>(text.size() + 1);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(count >> shift));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            String read = reader->ReadString();
            EXPECT_EQ(Show(read), "'" + texts[i] + "'") << "text " << i;
            // An owner that changes its text changes only its own.
            read += u"!";
        }
        EXPECT_FALSE(reader->HasFailed());
    }
}

TEST(StreamReader, CountedStringOfUnknownLengthSourceFailsAtTheEndOfData)
{
    ChunkedReader reader({0x00, 0x00, 0x00, 0x40, 'a', 'b'}, 0xFFFFFFFF, false);
    EXPECT_FALSE(reader.ReadString().IsNotNull());
    EXPECT_TRUE(reader.HasFailed());
}

TEST(StreamReader, GuidIsBigEndianInItsFirstThreeFields)
{
    Bytes bytes = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        Core::Types::Uuid id = reader->ReadGuid();
        EXPECT_EQ(id.Data1, 0x00112233u);
        EXPECT_EQ(id.Data2, 0x4455u);
        EXPECT_EQ(id.Data3, 0x6677u);
        EXPECT_EQ(id.Data4[0], 0x88);
        EXPECT_EQ(id.Data4[7], 0xFF);
        EXPECT_EQ(id.ToString().ToUtf8String(), "00112233-4455-6677-8899-aabbccddeeff");
        // Nothing is left: the next identifier fails the reader and is nil.
        EXPECT_TRUE(reader->ReadGuid().IsNil());
        EXPECT_TRUE(reader->HasFailed());
    }
}

TEST(StreamReader, TypedValuesAreLittleEndianAndZeroAfterFailure)
{
    Bytes bytes = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xAB, 0x00, 0x00, 0x80, 0x3F, 0x01};
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        EXPECT_EQ(reader->ReadUInt32(), 0x12345678u);
        EXPECT_EQ(reader->ReadInt32(), -2);
        EXPECT_EQ(reader->ReadUInt16(), 0x1234);
        EXPECT_EQ(reader->ReadUInt8(), 0xAB);
        EXPECT_EQ(reader->ReadFloat(), 1.0f);
        EXPECT_EQ(reader->GetPosition(), 15u);
        EXPECT_EQ(reader->ReadUInt32(), 0u);
        EXPECT_TRUE(reader->HasFailed());
        // The flag is sticky: even a 0-byte-short read gives nothing now.
        EXPECT_EQ(reader->Read(nullptr, 1), 0u);
    }
}

TEST(StreamReader, NullBufferSkipsAndCounts)
{
    Readers readers(B("abcdefgh"));
    for (StreamReader* reader : readers.Both())
    {
        reader->ReadExactly(nullptr, 3);
        EXPECT_EQ(reader->Read(nullptr, 2), 2u);
        EXPECT_EQ(reader->GetPosition(), 5u);
        EXPECT_EQ(reader->ReadUInt8(), 'f');
        EXPECT_EQ(reader->GetRemaining(), 2u);
        EXPECT_FALSE(reader->HasFailed());
    }
}

TEST(StreamReader, ShortReadAndShortExactRead)
{
    Readers readers(B("abc"));
    for (StreamReader* reader : readers.Both())
    {
        char out[8] = {};
        EXPECT_EQ(reader->Read(out, 8), 3u);
        EXPECT_EQ(std::string(out), "abc");
        EXPECT_FALSE(reader->HasFailed());
        reader->ReadExactly(out, 1);
        EXPECT_TRUE(reader->HasFailed());
    }
    // On a memory reader a short exact read copies nothing and keeps the position.
    Bytes data = B("xyz");
    MemoryStreamReader memory(data.data(), 3);
    char out[4] = {'-', '-', '-', '-'};
    memory.ReadExactly(out, 4);
    EXPECT_TRUE(memory.HasFailed());
    EXPECT_EQ(out[0], '-');
    EXPECT_EQ(memory.GetPosition(), 0u);
}

TEST(StreamReader, LinesWithEveryTerminatorOnBothReaders)
{
    Bytes bytes = B("a\r\nb\rc\nd");
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        EXPECT_EQ(Show(reader->ReadLatin1Line()), "'a'");
        EXPECT_EQ(Show(reader->ReadLatin1Line()), "'b'");
        EXPECT_EQ(Show(reader->ReadLatin1Line()), "'c'");
        EXPECT_EQ(Show(reader->ReadLatin1Line()), "'d'");
        EXPECT_FALSE(reader->HasFailed());
        EXPECT_EQ(Show(reader->ReadLatin1Line()), "null");
    }
    // Past the end a buffered reader fails; a memory reader does not.
    EXPECT_TRUE(readers.buffered.HasFailed());
    EXPECT_FALSE(readers.memory.HasFailed());
}

TEST(StreamReader, LineEndingInCrAtTheEndOfData)
{
    for (std::uint32_t piece : {1u, 2u, 100u})
    {
        ChunkedReader buffered(B("x\r"), piece);
        EXPECT_EQ(Show(buffered.ReadLatin1Line()), "'x'");
        EXPECT_FALSE(buffered.HasFailed());
        EXPECT_EQ(buffered.GetRemaining(), 0u);
    }
    // The same when the source cannot tell what is left.
    ChunkedReader unknown(B("x\r"), 1, false);
    EXPECT_EQ(Show(unknown.ReadLatin1Line()), "'x'");
    EXPECT_FALSE(unknown.HasFailed());
}

TEST(StreamReader, CrLfSplitAcrossSourcePiecesIsOneTerminator)
{
    ChunkedReader buffered(B("ab\r\ncd"), 3);
    EXPECT_EQ(Show(buffered.ReadLatin1Line()), "'ab'");
    EXPECT_EQ(Show(buffered.ReadLatin1Line()), "'cd'");
    EXPECT_FALSE(buffered.HasFailed());
}

TEST(StreamReader, BufferedLinesAcrossSourcePiecesAndRefills)
{
    // A NUL ends a line; a line longer than the buffer crosses refills; its CR is the last byte of the first
    // 16384-byte fill, so that the LF of the pair comes only with the next.
    const std::string longLine(Core::IO::BufferedStreamReader::BufferSize - 7, 'x');
    std::string text = std::string("ab\0cd\n", 6) + longLine + "\r\ne\rf\r\n\ng";
    ASSERT_EQ(text[Core::IO::BufferedStreamReader::BufferSize - 1], '\r');
    const std::vector<std::string> expected = {"'ab'", "'cd'", "'" + longLine + "'", "'e'", "'f'", "''", "'g'"};
    for (std::uint32_t piece : {1u, 2u, 3u, 7u, 4096u, 0xFFFFFFFFu})
    {
        for (bool tellsRemaining : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "piece " << piece << (tellsRemaining ? "" : ", remaining unknown"));
            ChunkedReader reader(B(text), piece, tellsRemaining);
            for (const std::string& line : expected)
            {
                EXPECT_EQ(Show(reader.ReadLatin1Line()), line);
            }
            EXPECT_FALSE(reader.HasFailed());
            EXPECT_EQ(reader.GetPosition(), text.size());
            if (tellsRemaining)
            {
                // Past the known end the reader fails.
                EXPECT_EQ(Show(reader.ReadLatin1Line()), "null");
                EXPECT_TRUE(reader.HasFailed());
            }
        }
    }
}

TEST(StreamReader, BufferedWideLinesAcrossSourcePieces)
{
    // Units a, 0, b, CR, LF, c, CR, d, LF, then a last unit's odd first byte.
    Bytes bytes = {'a', 0, 0, 0, 'b', 0, '\r', 0, '\n', 0, 'c', 0, '\r', 0, 'd', 0, '\n', 0, 'e'};
    for (std::uint32_t piece : {1u, 2u, 3u, 5u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(testing::Message() << "piece " << piece);
        ChunkedReader reader(bytes, piece);
        EXPECT_EQ(Show(reader.ReadWideLine()), "'a'");
        EXPECT_EQ(Show(reader.ReadWideLine()), "'b'");
        EXPECT_EQ(Show(reader.ReadWideLine()), "'c'");
        EXPECT_EQ(Show(reader.ReadWideLine()), "'d'");
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(reader.GetPosition(), 18u);
        EXPECT_EQ(Show(reader.ReadWideLine()), "null");
        EXPECT_TRUE(reader.HasFailed());
    }
}

TEST(StreamReader, Utf8AndLatin1LinesDecodeDifferently)
{
    Bytes bytes = {0xC3, 0xA9, '\n', 0xC3, 0xA9, '\n'};
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        EXPECT_EQ(reader->ReadUtf8Line().Length(), 1);
        String latin1 = reader->ReadLatin1Line();
        ASSERT_EQ(latin1.Length(), 2);
        EXPECT_EQ(latin1[0], u'\u00C3');
        EXPECT_EQ(latin1[1], u'\u00A9');
    }
}

TEST(StreamReader, WideAndUtf16Lines)
{
    // Units a, CR, LF, b; then a surrogate pair, which the decoding form and the unchanged form treat apart.
    Bytes bytes = {'a', 0, '\r', 0, '\n', 0, 'b', 0};
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        EXPECT_EQ(Show(reader->ReadUtf16Line()), "'a'");
        EXPECT_EQ(Show(reader->ReadUtf16Line()), "'b'");
        EXPECT_EQ(Show(reader->ReadWideLine()), "null");
    }
    Bytes odd = {'a', 0, 'b'};
    MemoryStreamReader memory(odd.data(), 3);
    EXPECT_EQ(Show(memory.ReadWideLine()), "'a'");
    EXPECT_EQ(memory.GetRemaining(), 0u);
}

TEST(StreamReader, LineWithoutTerminatorIsTheRest)
{
    Bytes bytes = B("abc");
    MemoryStreamReader memory(bytes.data(), 3);
    EXPECT_EQ(Show(memory.ReadLatin1Line()), "'abc'");
    EXPECT_EQ(memory.GetPosition(), 3u);
    EXPECT_EQ(Show(memory.ReadLatin1Line()), "null");
    EXPECT_FALSE(memory.HasFailed());
}

TEST(StreamReader, CStringsOnBothReaders)
{
    Bytes bytes = {0xC3, 0xA9, 0x00, 'z', 0x00};
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        String first = reader->ReadUtf8CString();
        ASSERT_EQ(first.Length(), 1);
        EXPECT_EQ(first[0], u'\u00E9');
        EXPECT_EQ(Show(reader->ReadUtf8CString()), "'z'");
        EXPECT_EQ(reader->GetPosition(), 5u);
    }
}

TEST(StreamReader, UnterminatedCStrings)
{
    // Buffered: an 8-bit text cut off gives null and keeps the reader sound; the wide form fails it.
    ChunkedReader latin1(B("abc"), 2);
    EXPECT_EQ(Show(latin1.ReadLatin1CString()), "null");
    EXPECT_FALSE(latin1.HasFailed());
    ChunkedReader wide({'a', 0, 'b', 0, 'c', 0}, 2);
    EXPECT_EQ(Show(wide.ReadWideCString()), "null");
    EXPECT_TRUE(wide.HasFailed());
    // Memory: both forms fail.
    Bytes bytes = B("abc");
    MemoryStreamReader memory(bytes.data(), 3);
    EXPECT_EQ(Show(memory.ReadLatin1CString()), "null");
    EXPECT_TRUE(memory.HasFailed());
    Bytes units = {'a', 0, 'b'};
    MemoryStreamReader memoryWide(units.data(), 3);
    EXPECT_EQ(Show(memoryWide.ReadWideCString()), "null");
    EXPECT_TRUE(memoryWide.HasFailed());
}

TEST(StreamReader, WideCStringKeepsUnitsUnchanged)
{
    Bytes bytes = {'A', 0, 0x3D, 0xD8, 'B', 0, 0, 0, 'C', 0, 0, 0};
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        String text = reader->ReadWideCString();
        ASSERT_EQ(text.Length(), 3);
        EXPECT_EQ(text[1], u'\xD83D'); // a lone high surrogate survives
        EXPECT_EQ(Show(reader->ReadWideCString()), "'C'");
        EXPECT_FALSE(reader->HasFailed());
    }
}

TEST(StreamReader, LongCStringCrossesManyRefills)
{
    Bytes bytes(40000, 'q');
    bytes.push_back(0);
    ChunkedReader reader(bytes, 1000);
    EXPECT_EQ(reader.ReadLatin1CString().Length(), 40000);
    EXPECT_EQ(reader.GetPosition(), 40001u);
}

TEST(StreamReader, MemorySeekStaysWithinTheBlock)
{
    Bytes bytes = B("0123456789");
    MemoryStreamReader reader(bytes.data(), 10);
    reader.Seek(7, true);
    EXPECT_EQ(reader.ReadUInt8(), '7');
    reader.Seek(-5, false);
    EXPECT_EQ(reader.ReadUInt8(), '3');
    reader.Seek(10, true);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_FALSE(reader.HasFailed());
    reader.Seek(11, true);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(reader.GetPosition(), 10u);
    MemoryStreamReader negative(bytes.data(), 10);
    negative.Seek(-1, true);
    EXPECT_TRUE(negative.HasFailed());
    EXPECT_EQ(negative.GetPosition(), 0u);
}

TEST(StreamReader, MemoryReadUtf8Bytes)
{
    Bytes bytes = {'h', 'i', 0xC3, 0xA9};
    MemoryStreamReader reader(bytes.data(), 4);
    EXPECT_EQ(Show(reader.ReadUtf8Bytes(2)), "'hi'");
    EXPECT_EQ(Show(reader.ReadUtf8Bytes(3)), "null");
    EXPECT_TRUE(reader.HasFailed());
}

TEST(BufferedStreamReader, LargeReadFromASmallerSource)
{
    Bytes bytes(16384, 7);
    ChunkedReader reader(bytes);
    std::vector<std::uint8_t> out(20000);
    EXPECT_EQ(reader.Read(out.data(), 20000), 16384u);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(out[16383], 7);
}

TEST(BufferedStreamReader, SourceIsAskedForWholeBuffers)
{
    Bytes bytes(50000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    ChunkedReader reader(bytes);
    std::uint32_t sum = 0;
    for (int i = 0; i < 12500; ++i)
    {
        std::uint8_t four[4];
        reader.ReadExactly(four, 4);
        sum += four[3];
    }
    EXPECT_FALSE(reader.HasFailed());
    // 50000 bytes in four-byte reads: four source calls of the buffer size, not 12500 small ones.
    EXPECT_EQ(reader.rawCalls, 4);
    EXPECT_EQ(reader.largestRequest, Core::IO::BufferedStreamReader::BufferSize);
    EXPECT_NE(sum, 0u);
}

TEST(BufferedStreamReader, SeekGoesForwardOnly)
{
    ChunkedReader reader(B("0123456789"), 4);
    reader.Seek(6, true);
    EXPECT_EQ(reader.ReadUInt8(), '6');
    reader.Seek(2, false);
    EXPECT_EQ(reader.ReadUInt8(), '9');
    EXPECT_FALSE(reader.HasFailed());
    reader.Seek(5, true);
    EXPECT_TRUE(reader.HasFailed());

    ChunkedReader beyond(B("0123"), 4);
    beyond.Seek(5, true);
    EXPECT_TRUE(beyond.HasFailed());
}

TEST(BufferedStreamReader, PeekLeavesTheBytes)
{
    ChunkedReader reader(B("abcdef"), 2);
    char out[4] = {};
    EXPECT_TRUE(reader.Peek(out, 3));
    EXPECT_EQ(std::string(out), "abc");
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_EQ(reader.ReadUInt8(), 'a');
    EXPECT_FALSE(reader.Peek(out, 6));
    EXPECT_TRUE(reader.HasFailed());
}

TEST(StreamReader, TypedReadsStopForGoodAfterAFailure)
{
    // Six bytes are there, but once a read has failed no typed read may take any of them.
    Readers readers({1, 2, 3, 4, 5, 6});
    for (StreamReader* reader : readers.Both())
    {
        std::uint8_t out[8];
        reader->ReadExactly(out, 8);
        ASSERT_TRUE(reader->HasFailed());
        EXPECT_EQ(reader->ReadUInt32(), 0u);
        EXPECT_EQ(reader->ReadUInt16(), 0u);
        EXPECT_EQ(reader->ReadUInt8(), 0u);
        reader->Seek(0, true);
        EXPECT_EQ(reader->ReadUInt32(), 0u);
    }
}

TEST(StreamReader, TypedReadsAndPositionsAgreeAcrossRefills)
{
    // Values laid out so that many of them straddle the 3-byte pieces and the 16384-byte buffer boundary.
    Bytes bytes;
    for (std::uint32_t i = 0; i < 7000; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            bytes.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> (8 * k)));
        }
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        for (std::uint32_t i = 0; i < 7000; ++i)
        {
            ASSERT_EQ(reader->ReadUInt32(), i * 2654435761u) << i;
            ASSERT_EQ(reader->ReadUInt8(), static_cast<std::uint8_t>(i)) << i;
            ASSERT_EQ(reader->GetPosition(), (i + 1) * 5) << i;
        }
        EXPECT_EQ(reader->GetRemaining(), 0u);
        EXPECT_FALSE(reader->HasFailed());
    }
}

TEST(StreamReader, FloatRunsReadAsSingleFloatsDo)
{
    // Runs of 16 floats, one byte out of step with the 16384-byte buffer, so that some runs straddle it, and a
    // last run cut short: each reader gives what 16 ReadFloat calls give, zeros after the end included.
    Bytes bytes(1);
    for (std::uint32_t i = 0; i < 16 * 300 - 5; ++i)
    {
        const float value = 0.5f * float(i) - 100.0f;
        std::uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    bytes.push_back(0xAB); // a float's first byte and no more
    Readers readers(bytes);
    for (StreamReader* reader : readers.Both())
    {
        reader->ReadUInt8();
        MemoryStreamReader expected(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        expected.ReadUInt8();
        for (std::uint32_t run = 0; run < 300; ++run)
        {
            float values[16];
            reader->ReadFloats(values, 16);
            for (std::uint32_t k = 0; k < 16; ++k)
            {
                const float one = expected.ReadFloat();
                ASSERT_EQ(std::memcmp(&values[k], &one, 4), 0) << "run " << run << " float " << k;
            }
            ASSERT_EQ(reader->HasFailed(), expected.HasFailed()) << run;
            if (!expected.HasFailed())
            {
                ASSERT_EQ(reader->GetPosition(), expected.GetPosition()) << run;
            }
        }
        EXPECT_TRUE(reader->HasFailed());
    }
}
