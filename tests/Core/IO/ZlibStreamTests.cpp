/*
 * Packs generated data with DeflateStreamWriter, reads it back with InflateStreamReader and
 * compares the two. zlib's own uncompress and a second compressor from the test support code take
 * one side of some checks, so that an error shared by writer and reader can't hide. Most tests go
 * from Pattern through Deflate into a MemoryStreamReader that feeds the inflating reader. The rest
 * look at the edges: the exact end of the data, cut or damaged input, a target that can't take
 * bytes, and the output limit.
 */
#include "Core/IO/Buffer.h"
#include "Core/IO/DeflateStreamWriter.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"

#include "Core/IO/ChunkedReader.h"

#include "testfiles/Bytes.h"

#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

using Core::IO::Buffer;
using Core::IO::DeflateStreamWriter;
using Core::IO::InflateStreamReader;
using Core::IO::MemoryStreamReader;
using Core::IO::MemoryStreamWriter;
using Core::IO::StreamReader;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The sequence depends on nothing but the fixed start state, so two calls with the same size give
// equal bytes and a failure repeats on each run. The multiplication wraps at 32 bits, which is
// well defined for an unsigned type.
Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i)
    {
        // Compressible but not trivial: runs of a few distinct bytes.
        state = state * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. The first state is 3554416254, whose top byte is 211; 211 % 7 is 1, so the
        // first letter is 'b'. The letters run from 'a' to 'g'.
        bytes[i] = static_cast<std::uint8_t>((state >> 24) % 7 + 'a');
    }
    return bytes;
}

// Close has to come before the buffer is read: the end of the zlib stream is written there, and
// without it the result would be cut short. The bytes are copied out because the buffer dies with
// this function.
Bytes Deflate(const Bytes& data, int level)
{
    Buffer buffer;
    MemoryStreamWriter target(&buffer);
    DeflateStreamWriter writer(&target, level);
    writer.Write(data.data(), static_cast<std::uint32_t>(data.size()));
    writer.Close();
    // An ASSERT can't be used here, since it returns without a value; a failed writer is recorded
    // and the helper carries on.
    EXPECT_FALSE(writer.HasFailed());
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// The one spare byte lets a stream that yields one byte too many show itself. For a size of 100000
// the room is 100001, and a result of that length no longer equals the text. Still longer output
// makes uncompress fail, which gives an empty vector.
Bytes ZlibInflate(const Bytes& packed, std::size_t size)
{
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    // The length goes in as the room available and comes out as the number of bytes produced,
    // which is why the vector is resized to it afterwards.
    if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
    {
        return {};
    }
    out.resize(length);
    return out;
}

// A memory reader whose Read hands out at most piece bytes per call and hides how much is left, as a slow
// source would.
class TrickleReader : public MemoryStreamReader
{
public:
    TrickleReader(const Bytes& bytes, std::uint32_t piece)
        : MemoryStreamReader(bytes.data(), static_cast<std::uint32_t>(bytes.size())), piece(piece)
    {
    }
    // Zero is still reported truthfully once the memory is used up. Before that the caller learns
    // only that something is left, so it can't plan its reads around an exact count.
    std::uint32_t GetRemaining() override { return MemoryStreamReader::GetRemaining() == 0 ? 0 : UnknownRemaining; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        // With a piece of 0xFFFFFFFF the count passes through unchanged, and hiding the remaining
        // size is then the one difference from a plain memory reader.
        return MemoryStreamReader::Read(buffer, count < piece ? count : piece);
    }

private:
    std::uint32_t piece;
};

} // namespace

TEST(ZlibStreams, DeflatedTextInflatesBackAtBothLevels)
{
    Bytes text = Pattern(100000);
    for (int level : {2, 6})
    {
        Bytes packed = Deflate(text, level);
        ASSERT_GT(packed.size(), 2u);
        // The first byte of a zlib stream: the low digit 8 names deflate, the high digit 7 a
        // window of 32 KB. The size was asserted first so that this index exists.
        EXPECT_EQ(packed[0], 0x78);
        EXPECT_LT(packed.size(), text.size());
        // zlib itself reads what the writer wrote.
        EXPECT_EQ(ZlibInflate(packed, text.size()), text);
        MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
        InflateStreamReader reader(&source);
        Bytes back(text.size());
        reader.ReadExactly(back.data(), static_cast<std::uint32_t>(back.size()));
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(back, text);
        // Position and remaining count are in uncompressed bytes, so the position ends at 100000
        // and not at the packed size.
        EXPECT_EQ(reader.GetPosition(), text.size());
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
}

TEST(ZlibStreams, WriterPositionCountsUncompressedBytes)
{
    Buffer buffer;
    MemoryStreamWriter target(&buffer);
    DeflateStreamWriter writer(&target, 6);
    Bytes text = Pattern(50000);
    writer.Write(text.data(), 50000);
    EXPECT_EQ(writer.GetPosition(), 50000u);
    writer.Close();
    EXPECT_EQ(writer.GetPosition(), 50000u);
    // The target counts what reaches it, the compressed bytes, while the writer's own position
    // stays at the 50000 bytes it was given, even after Close.
    EXPECT_EQ(target.GetPosition(), buffer.GetSize());
}

TEST(ZlibStreams, RemainingCountsDownToZeroAfterTheEnd)
{
    Bytes text = Pattern(1000);
    Bytes packed = Deflate(text, 6);
    MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
    InflateStreamReader reader(&source);
    // A null destination skips bytes: 10 here and 989 below leave the reader at offset 999, which
    // the comparison with text[999] confirms.
    reader.ReadExactly(nullptr, 10);
    // The whole stream fits one buffer, so its end is known: the rest is counted exactly.
    EXPECT_EQ(reader.GetRemaining(), 990u);
    reader.ReadExactly(nullptr, 989);
    EXPECT_EQ(reader.GetRemaining(), 1u);
    EXPECT_EQ(reader.ReadUInt8(), text[999]);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    // Having ended isn't a failure. The reader fails only when one more byte is demanded below.
    EXPECT_TRUE(reader.HasEnded());
    EXPECT_FALSE(reader.HasFailed());
    reader.ReadExactly(nullptr, 1);
    EXPECT_TRUE(reader.HasFailed());
}

// Exactly at the end and bytes left over must look different, whatever the size of the data relative to the
// buffer and however the compressed bytes arrive.
TEST(ZlibStreams, EndIsToldApartFromBytesLeftOver)
{
    // The sizes are 16384 and its double, one byte less than it, and one byte more than three
    // times it, so the last byte falls just before, on and just after such a boundary.
    for (std::size_t size : {std::size_t(16384), std::size_t(32768), std::size_t(16383), std::size_t(49153)})
    {
        Bytes text = Pattern(size);
        Bytes packed = Deflate(text, 2);
        for (std::uint32_t piece : {1u, 7u, 0xFFFFFFFFu})
        {
            TrickleReader source(packed, piece);
            InflateStreamReader reader(&source);
            // Stopping one byte short gives both answers from a single stream: something must be
            // left now, and nothing after the next byte. The first check asks only for a count
            // other than zero, because the exact number may not be known yet.
            reader.ReadExactly(nullptr, static_cast<std::uint32_t>(size - 1));
            EXPECT_NE(reader.GetRemaining(), 0u) << size << " / " << piece;
            EXPECT_EQ(reader.ReadUInt8(), text[size - 1]);
            EXPECT_EQ(reader.GetRemaining(), 0u) << size << " / " << piece;
            EXPECT_FALSE(reader.HasFailed());
        }
    }
}

TEST(ZlibStreams, HighlyCompressedDataIsNotTakenForTheEnd)
{
    // A megabyte of zeros compresses into about a kilobyte, which the first source read takes whole: the source
    // is then empty while most of the output is still to come.
    Bytes zeros(1 << 20, 0);
    // The marker sits at index 1 << 20, directly after the zeros, so reaching it proves that none
    // of them was lost or counted twice.
    zeros.push_back('!');
    Bytes packed = Deflate(zeros, 6);
    // The test relies on this: were the packed data larger, the first source read might not empty
    // the source, and the situation to be tested wouldn't arise.
    ASSERT_LT(packed.size(), 16384u);
    MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
    InflateStreamReader reader(&source);
    reader.ReadExactly(nullptr, 100);
    EXPECT_EQ(source.GetRemaining(), 0u);
    EXPECT_NE(reader.GetRemaining(), 0u);
    // A forward seek over the rest and a line read both see the bytes that are still to come.
    reader.Seek(1 << 20, true);
    EXPECT_FALSE(reader.HasFailed());
    // The seek target counts from the start of the output, not from the 100 bytes already read, so
    // the marker is next. The line has no line break after it; the end of the data closes it
    // without a failure.
    EXPECT_EQ(reader.ReadLatin1Line().ToUtf8String(), "!");
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(ZlibStreams, EmptyStreamIsStillAWholeZlibStream)
{
    Buffer buffer;
    MemoryStreamWriter target(&buffer);
    DeflateStreamWriter writer(&target, 2);
    writer.Close();
    std::uint32_t size = buffer.GetSize();
    // Even without content there are two header bytes, at least two for an empty final block and
    // four for the checksum.
    ASSERT_GE(size, 8u);
    Bytes packed(buffer.GetData(), buffer.GetData() + size);
    Bytes out(4);
    uLongf length = 4;
    EXPECT_EQ(uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(length, 0u);
    // A second Close writes nothing more, and writing after Close fails the writer.
    writer.Close();
    EXPECT_EQ(buffer.GetSize(), size);
    EXPECT_FALSE(writer.HasFailed());
    writer.WriteUInt32(1);
    writer.Flush();
    // The refused value must leave no trace in the target either, so the buffer's size is compared
    // once more.
    EXPECT_TRUE(writer.HasFailed());
    EXPECT_EQ(buffer.GetSize(), size);

    MemoryStreamReader source(packed.data(), size);
    InflateStreamReader reader(&source);
    // Asked before any read, the reader must already know that this stream holds no data.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(reader.Read(nullptr, 10), 0u);
}

TEST(ZlibStreams, CorruptByteStopsTheReader)
{
    Bytes text = Pattern(60000);
    Bytes packed = Deflate(text, 6);
    int failures = 0;
    // The offsets hit the two header bytes, the middle of the deflate data and the four-byte
    // checksum at the end.
    for (std::size_t at : {std::size_t(0), std::size_t(1), packed.size() / 2, packed.size() - 2})
    {
        Bytes broken = packed;
        // Flips four bits. At offset 0 this turns 0x78 into 0x2D, whose low digit no longer names
        // deflate.
        broken[at] ^= 0x55;
        MemoryStreamReader source(broken.data(), static_cast<std::uint32_t>(broken.size()));
        InflateStreamReader reader(&source);
        Bytes back(text.size());
        // All 60000 bytes are requested because the checksum can be compared only after the last
        // of them has been produced.
        reader.ReadExactly(back.data(), static_cast<std::uint32_t>(back.size()));
        failures += reader.HasFailed() ? 1 : 0;
        // Once stopped, it produces nothing more.
        if (reader.HasFailed())
        {
            EXPECT_EQ(reader.Read(back.data(), 1), 0u);
        }
    }
    // The header, the deflate data and the Adler-32 trailer are all checked.
    EXPECT_EQ(failures, 4);
}

TEST(ZlibStreams, TruncatedStreamHandsOutWhatCameThenFails)
{
    Bytes text = Pattern(30000);
    Bytes packed = Deflate(text, 6);
    packed.resize(packed.size() / 2);
    MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
    InflateStreamReader reader(&source);
    Bytes back(text.size());
    // Read may return fewer bytes than asked for, so the part before the cut can be examined;
    // ReadExactly treats a shortfall as a failure, as the last lines show.
    std::uint32_t got = reader.Read(back.data(), static_cast<std::uint32_t>(back.size()));
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, text.size());
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + got, text.begin()));
    // Nothing more can be produced, so the count is zero although the stream never reached its
    // proper end.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    reader.ReadExactly(back.data(), 1);
    EXPECT_TRUE(reader.HasFailed());
}

TEST(ZlibStreams, ReadsWhatTheTestFileWriterCompressed)
{
    TestFiles::ByteWriter bytes;
    // The reads below must follow this order, as the data carries no field names. 0.25 is exact in
    // binary, which permits a comparison without tolerance.
    bytes.CountedString(std::string("venue")).U32(2019000010).F32(0.25f);
    TestFiles::Bytes packed = TestFiles::ZlibCompress(bytes.Data(), 9);
    MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
    InflateStreamReader reader(&source);
    EXPECT_EQ(reader.ReadString().ToUtf8String(), "venue");
    EXPECT_EQ(reader.ReadUInt32(), 2019000010u);
    EXPECT_EQ(reader.ReadFloat(), 0.25f);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_FALSE(reader.HasFailed());
}

TEST(ZlibStreams, FailingTargetFailsTheWriter)
{
    // A memory writer without a buffer accepts no bytes.
    Core::IO::MemoryStreamWriter nowhere(static_cast<Buffer*>(nullptr));
    DeflateStreamWriter writer(&nowhere, 6);
    Bytes text = Pattern(70000);
    writer.Write(text.data(), 70000);
    writer.Close();
    // Checked after Close, as compressed output may be held back until then and the target's
    // refusal noticed late.
    EXPECT_TRUE(writer.HasFailed());
    // zlib's levels end at 9, so the writer has failed as soon as it is constructed, before any
    // write.
    DeflateStreamWriter badLevel(&nowhere, 12);
    EXPECT_TRUE(badLevel.HasFailed());
    InflateStreamReader noSource(nullptr);
    EXPECT_EQ(noSource.Read(text.data(), 1), 0u);
}

TEST(ZlibStreams, OutputLimitStopsAStreamThatWouldGiveMore)
{
    // 100,000 bytes that deflate packs to a few hundred: with a limit below their size the reader fails once
    // the limit is reached; a limit of their size or more reads them to their end.
    const Bytes text(100000, 'z');
    const Bytes packed = Deflate(text, 6);
    ASSERT_LT(packed.size(), 1000u);
    struct Case
    {
        std::uint64_t limit;
        bool whole;
    };
    // 99999 and 100000 fix the boundary: the limit is inclusive, so output of exactly that size
    // still counts as whole and its end is recognised.
    for (const Case& c : {Case{0, false}, Case{99999, false}, Case{100000, true}, Case{100001, true}})
    {
        MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
        InflateStreamReader reader(&source);
        reader.SetOutputLimit(c.limit);
        Bytes out(text.size());
        reader.ReadExactly(out.data(), static_cast<std::uint32_t>(out.size()));
        EXPECT_EQ(reader.HasFailed(), !c.whole) << c.limit;
        if (c.whole)
        {
            EXPECT_EQ(out, text);
            EXPECT_EQ(reader.GetRemaining(), 0u) << c.limit;
            EXPECT_TRUE(reader.HasEnded()) << c.limit;
        }
    }
}

TEST(ZlibStreams, TheFaultTellsWhyTheStreamStopped)
{
    const Bytes text = Pattern(30000);
    const Bytes packed = Deflate(text, 6);
    Bytes cut = packed;
    cut.resize(packed.size() / 2);
    Bytes damaged = packed;
    damaged[packed.size() / 2] ^= 0x55;
    struct Case
    {
        const char* what;
        // A reference, so the vectors above have to outlive the table; the cut and the damaged
        // copy are therefore named variables and not temporaries.
        const Bytes& data;
        std::uint64_t limit;
        InflateStreamReader::Fault fault;
    };
    const Case cases[] = {
        {"whole, read past its end", packed, UINT64_MAX, InflateStreamReader::Fault::None},
        {"cut", cut, UINT64_MAX, InflateStreamReader::Fault::Cut},
        {"damaged", damaged, UINT64_MAX, InflateStreamReader::Fault::Damaged},
        {"beyond the limit", packed, text.size() - 1, InflateStreamReader::Fault::BeyondLimit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryStreamReader source(c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        InflateStreamReader reader(&source);
        reader.SetOutputLimit(c.limit);
        // One byte more than the text holds, so ReadExactly fails in all four cases. For the whole
        // stream that is merely reading past the end, and the fault stays None; the fault, not the
        // failure, tells the cases apart.
        Bytes back(text.size() + 1);
        reader.ReadExactly(back.data(), static_cast<std::uint32_t>(back.size()));
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_EQ(reader.GetFault(), c.fault);
    }
}
