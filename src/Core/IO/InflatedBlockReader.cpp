#include "Core/IO/InflatedBlockReader.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

namespace Core::IO
{

namespace
{

// Deflate codes 258 bytes at best in two bits, so no stream inflates to more than this many bytes per byte (the
// few bytes of the headers are covered by the slack below).
constexpr std::uint64_t MostBytesPerByte = 1032;
constexpr std::uint64_t Slack = 1u << 16;
// The first output tried when the largest possible one cannot be had.
constexpr std::uint64_t SmallestFirstOutput = 1u << 20;
// Passed pages go back to the system in batches of this many bytes.
constexpr std::size_t ReleaseBatch = std::size_t(4) << 20;
// A stream position is 32-bit and UnknownRemaining is not a count.
constexpr std::uint64_t MostReadable = StreamReader::UnknownRemaining - 1;

struct Decompressor
{
    libdeflate_decompressor* handle = libdeflate_alloc_decompressor();
    ~Decompressor()
    {
        if (handle != nullptr)
            libdeflate_free_decompressor(handle);
    }
};

} // namespace

InflatedBlockReader::InflatedBlockReader() = default;

InflatedBlockReader::~InflatedBlockReader() = default;

InflatedBlockReader::Status InflatedBlockReader::Inflate(const void* data, std::size_t size, std::uint64_t limit)
{
    output.Unmap();
    inflated = 0;
    position = 0;
    Decompressor decompressor;
    if (decompressor.handle == nullptr)
        return Status::Unreadable;
    const std::uint64_t most = std::min(limit, MostReadable);
    // As much as the stream could possibly give, within the bounds: one pass then always suffices. Should the
    // system refuse that much address space, a smaller output is tried and grown as the stream needs.
    const std::uint64_t possible =
        size > (UINT64_MAX - Slack) / MostBytesPerByte ? UINT64_MAX : std::uint64_t(size) * MostBytesPerByte + Slack;
    std::uint64_t capacity = std::min(most, possible);
    bool large = true;
    for (;;)
    {
        if (!output.Map(std::size_t(capacity)))
        {
            const std::uint64_t smaller = std::min(capacity, std::max<std::uint64_t>(SmallestFirstOutput, size * 4));
            if (!large || smaller >= capacity)
                return Status::Unreadable;
            large = false;
            capacity = smaller;
            continue;
        }
        std::size_t taken = 0;
        std::size_t made = 0;
        const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor.handle, data, size, output.Data(),
                                                                       std::size_t(capacity), &taken, &made);
        if (result == LIBDEFLATE_SUCCESS)
        {
            inflated = made;
            // The address space past the output goes back at once.
            output.Shrink(made);
            return Status::Inflated;
        }
        output.Unmap();
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
            return Status::Broken;
        if (capacity >= most)
            return most < limit ? Status::Unreadable : Status::TooLarge;
        capacity = std::min(most, capacity * 2);
    }
}

std::uint32_t InflatedBlockReader::GetRawRemaining()
{
    return static_cast<std::uint32_t>(inflated - position);
}

std::uint32_t InflatedBlockReader::ReadRaw(void* buffer, std::uint32_t count)
{
    const std::uint64_t left = inflated - position;
    const std::uint32_t taken = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, left));
    if (taken == 0)
        return 0;
    std::memcpy(buffer, output.Data() + position, taken);
    position += taken;
    ReleaseBehind(position == inflated);
    return taken;
}

void InflatedBlockReader::ReleaseBehind(bool all)
{
    if (all)
    {
        output.Unmap();
        return;
    }
    const std::size_t page = Platform::Files::MappedPages::PageSize();
    const std::size_t passed = std::size_t(position / page * page);
    if (passed - output.GetReleased() < ReleaseBatch)
        return;
    output.ReleaseBefore(passed);
}

} // namespace Core::IO
