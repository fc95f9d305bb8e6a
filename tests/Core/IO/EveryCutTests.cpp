#include "Support/EveryCut.h"

#include "Core/IO/StreamReader.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using Core::IO::MemoryStreamReader;
using Core::IO::StreamingContext;

namespace
{

// A record of a 32-bit count and that many bytes.
const std::vector<std::uint8_t> Record = {3, 0, 0, 0, 'a', 'b', 'c'};

// The cuts a check read, by length, and the file version each context came with.
std::vector<std::uint32_t> lengths;
std::vector<std::uint32_t> versions;

// A sound reader: the record, or null with the context failed.
std::unique_ptr<std::vector<std::uint8_t>> ReadSound(StreamingContext& context, MemoryStreamReader& reader)
{
    lengths.push_back(reader.GetRemaining());
    versions.push_back(context.GetFileVersion());
    const std::uint32_t count = reader.ReadUInt32();
    auto bytes = std::make_unique<std::vector<std::uint8_t>>(count);
    reader.ReadExactly(bytes->data(), count);
    if (reader.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    return bytes;
}

// Fails the context for every cut but still gives back a record whose last byte is missing.
bool ReadForgiving(const std::vector<std::uint8_t>& cut, StreamingContext& context)
{
    context.SetFailed();
    return cut.size() + 1 == Record.size();
}

// Gives nothing back for any cut but forgets to fail the context on the empty one.
bool ReadSilently(const std::vector<std::uint8_t>& cut, StreamingContext& context)
{
    if (!cut.empty())
        context.SetFailed();
    return false;
}

void CheckForgiving()
{
    TestSupport::ExpectEveryCutFails(Record, 0, ReadForgiving);
}

void CheckSilent()
{
    TestSupport::ExpectEveryCutFails(Record, 0, ReadSilently);
}

} // namespace

TEST(EveryCut, ASoundReaderPassesAndSeesEveryCutExactlyAsLongAsItIs)
{
    lengths.clear();
    versions.clear();
    TestSupport::ExpectEveryCutFails(Record, 2020000021, ReadSound);
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(versions, std::vector<std::uint32_t>(7, 2020000021u));
}

TEST(EveryCut, CutsStartAndStepAsAsked)
{
    struct Case
    {
        TestSupport::Cuts cuts;
        std::vector<std::uint32_t> lengths;
    };
    for (const Case& c : {Case{{1, 3}, {1, 4}}, Case{{2, 1}, {2, 3, 4, 5, 6}}, Case{{6, 5}, {6}}})
    {
        lengths.clear();
        TestSupport::ExpectEveryCutFails(Record, 0, ReadSound, c.cuts);
        EXPECT_EQ(lengths, c.lengths) << c.cuts.first << " " << c.cuts.step;
    }
}

TEST(EveryCut, ACutThatReadsIsReported)
{
    EXPECT_NONFATAL_FAILURE(CheckForgiving(), "a cut record was read");
    EXPECT_NONFATAL_FAILURE(CheckForgiving(), "cut at 6 of 7 bytes");
}

TEST(EveryCut, AContextLeftUnfailedIsReported)
{
    EXPECT_NONFATAL_FAILURE(CheckSilent(), "left the context unfailed");
    EXPECT_NONFATAL_FAILURE(CheckSilent(), "cut at 0 of 7 bytes");
}
