#include "Core/IO/InflatedBlockReader.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"

#include "testfiles/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Core::IO::InflatedBlockReader;
using Core::IO::InflateStreamReader;
using Core::IO::MemoryStreamReader;
using Core::IO::StreamReader;
using Status = InflatedBlockReader::Status;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Bytes of a chosen kind: runs of a few letters, one repeated byte (deflate's best case), or noise it cannot pack.
enum class Kind
{
    Text,
    Zeros,
    Noise
};

Bytes Make(Kind kind, std::size_t size)
{
    Bytes bytes(size);
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = kind == Kind::Zeros ? 0 : kind == Kind::Text ? static_cast<std::uint8_t>('a' + state % 5)
                                                                 : static_cast<std::uint8_t>(state);
    }
    return bytes;
}

// Everything a reader hands out through a fixed mix of typed reads, forward seeks and block reads, written down
// value by value; a failed reader adds a mark and stops.
std::string Walk(StreamReader& reader)
{
    std::string seen;
    auto put = [&](const void* data, std::size_t size) { seen.append(static_cast<const char*>(data), size); };
    for (int step = 0; !reader.HasFailed() && reader.GetRemaining() != 0; ++step)
    {
        switch (step % 5)
        {
        case 0: {
            const std::uint8_t value = reader.ReadUInt8();
            put(&value, 1);
            break;
        }
        case 1: {
            const std::uint32_t value = reader.ReadUInt32();
            put(&value, 4);
            break;
        }
        case 2: {
            // A seek of a few bytes, then the position it reached.
            reader.Seek(3, false);
            const std::uint32_t position = reader.GetPosition();
            put(&position, 4);
            break;
        }
        case 3: {
            char block[40000];
            const std::uint32_t got = reader.Read(block, sizeof block);
            put(block, got);
            break;
        }
        default: {
            char block[7];
            reader.ReadExactly(block, sizeof block);
            put(block, sizeof block);
            break;
        }
        }
    }
    if (reader.HasFailed())
        seen += "<failed>";
    return seen;
}

} // namespace

TEST(InflatedBlockReader, HandsOutWhatTheStreamingInflaterHandsOut)
{
    struct Case
    {
        const char* name;
        Kind kind;
        std::size_t size;
        int level;
    };
    const Case cases[] = {
        {"empty", Kind::Text, 0, 6},       {"one byte", Kind::Text, 1, 6},
        {"text", Kind::Text, 300000, 6},   {"stored blocks", Kind::Noise, 70000, 0},
        {"noise", Kind::Noise, 200000, 9}, {"a thousand to one", Kind::Zeros, 20u << 20, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes plain = Make(c.kind, c.size);
        const Bytes packed = TestFiles::ZlibCompress(plain, c.level);
        InflatedBlockReader block;
        ASSERT_EQ(block.Inflate(packed.data(), packed.size(), UINT64_MAX), Status::Inflated);
        EXPECT_EQ(block.GetInflatedSize(), plain.size());
        // The size is known at once, where the streaming inflater learns it only at the end.
        EXPECT_EQ(block.GetRemaining(), plain.size());
        Bytes first(std::min<std::size_t>(plain.size(), 100));
        block.ReadExactly(first.data(), static_cast<std::uint32_t>(first.size()));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), plain.begin()));

        InflatedBlockReader walked;
        ASSERT_EQ(walked.Inflate(packed.data(), packed.size(), UINT64_MAX), Status::Inflated);
        MemoryStreamReader source(packed.data(), static_cast<std::uint32_t>(packed.size()));
        InflateStreamReader streaming(&source);
        EXPECT_EQ(Walk(walked), Walk(streaming));
        EXPECT_FALSE(walked.HasFailed());
        EXPECT_EQ(walked.GetRemaining(), 0u);
        // Past the end both fail alike.
        walked.ReadUInt32();
        EXPECT_TRUE(walked.HasFailed());
    }
}

TEST(InflatedBlockReader, DamagedStreamsAreBrokenAndStateNothing)
{
    const Bytes plain = Make(Kind::Text, 100000);
    const Bytes packed = TestFiles::ZlibCompress(plain, 6);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto flipped = [&](std::size_t at) {
        Bytes bytes = packed;
        bytes[at] ^= 0x55;
        return bytes;
    };
    cases.push_back({"header", flipped(0)});
    cases.push_back({"deflate data", flipped(packed.size() / 2)});
    cases.push_back({"checksum", flipped(packed.size() - 1)});
    cases.push_back({"cut in the data", Bytes(packed.begin(), packed.begin() + packed.size() / 2)});
    cases.push_back({"cut in the checksum", Bytes(packed.begin(), packed.end() - 2)});
    cases.push_back({"nothing", Bytes()});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InflatedBlockReader block;
        EXPECT_EQ(block.Inflate(c.bytes.data(), c.bytes.size(), UINT64_MAX), Status::Broken);
        EXPECT_EQ(block.GetInflatedSize(), 0u);
        EXPECT_EQ(block.GetRemaining(), 0u);
        block.ReadUInt8();
        EXPECT_TRUE(block.HasFailed());
        // The streaming inflater does not read such a stream to its end either.
        MemoryStreamReader source(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        InflateStreamReader streaming(&source);
        Bytes out(plain.size());
        streaming.ReadExactly(out.data(), static_cast<std::uint32_t>(out.size()));
        EXPECT_TRUE(streaming.HasFailed() || !streaming.HasEnded());
    }
}

TEST(InflatedBlockReader, TheLimitBoundsTheOutputAndBytesAfterTheStreamStayUnread)
{
    // 8 MiB of one byte packs to some 8 KiB: a limit one byte short of it refuses the stream, however much room
    // the system would give.
    const Bytes plain(8u << 20, 'z');
    Bytes packed = TestFiles::ZlibCompress(plain, 9);
    struct Case
    {
        std::uint64_t limit;
        Status status;
    };
    for (const Case& c : {Case{0, Status::TooLarge}, Case{plain.size() - 1, Status::TooLarge},
                          Case{plain.size(), Status::Inflated}, Case{UINT64_MAX, Status::Inflated}})
    {
        SCOPED_TRACE(c.limit);
        InflatedBlockReader block;
        EXPECT_EQ(block.Inflate(packed.data(), packed.size(), c.limit), c.status);
        EXPECT_EQ(block.GetInflatedSize(), c.status == Status::Inflated ? plain.size() : 0u);
    }
    // An empty stream fits any limit.
    const Bytes empty = TestFiles::ZlibCompress(Bytes(), 6);
    InflatedBlockReader nothing;
    EXPECT_EQ(nothing.Inflate(empty.data(), empty.size(), 0), Status::Inflated);
    EXPECT_EQ(nothing.GetRemaining(), 0u);

    // Bytes after the checksum are not part of the stream.
    packed.insert(packed.end(), {1, 2, 3, 4});
    InflatedBlockReader followed;
    ASSERT_EQ(followed.Inflate(packed.data(), packed.size(), UINT64_MAX), Status::Inflated);
    EXPECT_EQ(followed.GetRemaining(), plain.size());
}
