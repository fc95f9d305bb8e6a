#pragma once

#include "Core/IO/BufferedStreamReader.h"
#include "Platform/Files/MappedPages.h"

#include <cstddef>
#include <cstdint>

namespace Core::IO
{

// Reads a zlib stream (two-byte header, deflate data, Adler-32 trailer) that lies wholly in memory: Inflate
// decompresses all of it in one pass (libdeflate, much faster than inflating piece by piece), and the reader then
// hands out the inflated bytes as InflateStreamReader would, with the same typed reads, forward seeks and
// failures, except that GetRemaining is always exact.
//
// The inflated bytes live in mapped pages of the reader's own that go back to the system as the reading passes
// them, so a body read into the objects it describes is not held twice. Bytes after the end of the zlib stream are
// left alone, as the streaming reader leaves them.
class InflatedBlockReader : public BufferedStreamReader
{
public:
    enum class Status
    {
        Inflated,  // the whole stream, checksum included, is inflated and ready to read
        Broken,    // corrupt or truncated data, or a bad checksum
        TooLarge,  // the stream inflates to more than the limit
        Unreadable // no memory for the output, or more than a 32-bit stream position can count: stream instead
    };

    InflatedBlockReader();
    ~InflatedBlockReader() override;

    // Inflates the zlib stream at the start of the size bytes at data (which need not outlive the call) into at
    // most limit bytes. The output grows as it must: when it turns out too small for the stream, it is made
    // larger and the stream inflated again, up to the limit. Called once; until a stream is inflated the reader
    // gives nothing.
    Status Inflate(const void* data, std::size_t size, std::uint64_t limit);

    // The number of inflated bytes (0 before a successful Inflate).
    std::uint64_t GetInflatedSize() const { return inflated; }

protected:
    std::uint32_t GetRawRemaining() override;
    std::uint32_t ReadRaw(void* buffer, std::uint32_t count) override;

private:
    // Gives back the pages wholly before the read position, a batch at a time.
    void ReleaseBehind(bool all);

    Platform::Files::MappedPages output; // the inflated bytes from its start on
    std::uint64_t inflated = 0;
    std::uint64_t position = 0; // the next inflated byte to hand out
};

} // namespace Core::IO
