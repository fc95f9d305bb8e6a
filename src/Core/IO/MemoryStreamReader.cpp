/*
 * Serves reads from a caller's block of memory by moving the inherited read window over it:
 * readNext is the position, readEnd the end of the block. The copying and decoding reads check the
 * bytes left before they touch the data, and advance only afterwards. Once failed is set they
 * return without copying or moving.
 */
#include "Core/IO/MemoryStreamReader.h"

#include "Core/IO/ReadSupport.h"

#include <cstring>

namespace Core::IO
{

MemoryStreamReader::MemoryStreamReader(const void* data, std::uint32_t size)
    : StreamReader(true), data(static_cast<const std::uint8_t*>(data)), size(data != nullptr ? size : 0)
{
    readNext = this->data;
    readEnd = this->data + this->size;
}

void MemoryStreamReader::Seek(std::int32_t offset, bool absolute)
{
    // Summed in 64 bits so that nothing wraps: position 10 with a relative offset of -20 gives
    // -10, which is refused.
    std::int64_t target = absolute ? static_cast<std::int64_t>(offset) : static_cast<std::int64_t>(Position()) + offset;
    if (target < 0 || target > size)
    {
        Fail();
        return;
    }
    MoveTo(static_cast<std::uint32_t>(target));
}

void MemoryStreamReader::ReadExactly(void* buffer, std::uint32_t count)
{
    if (failed)
    {
        return;
    }
    if (count > Left())
    {
        // Nothing is copied on a shortfall: asked for 5 bytes with 3 left, this fails, where Read
        // hands out the 3.
        Fail();
        return;
    }
    if (buffer != nullptr && count != 0)
    {
        std::memcpy(buffer, readNext, count);
    }
    Advance(count);
}

std::uint32_t MemoryStreamReader::Read(void* buffer, std::uint32_t count)
{
    if (failed)
    {
        return 0;
    }
    std::uint32_t remaining = Left();
    std::uint32_t take = count < remaining ? count : remaining;
    if (buffer != nullptr && take != 0)
    {
        std::memcpy(buffer, readNext, take);
    }
    Advance(take);
    return take;
}

Core::Types::String MemoryStreamReader::ReadUtf8Bytes(std::uint32_t count)
{
    if (failed)
    {
        return Core::Types::String();
    }
    if (count > Left())
    {
        Fail();
        return Core::Types::String();
    }
    Core::Types::String result = DecodeUtf8(readNext, count);
    Advance(count);
    return result;
}

} // namespace Core::IO
