/*
 * Serves small reads, skips and peeks from a block of memory filled from a source that yields
 * bytes in sequence. Unread bytes lie between readNext and readEnd, and the position is base plus
 * the offset of readNext, so these must change together. ReadExactly copies from that window when
 * it can; otherwise Read splits the request and ReadPiece refills through ReadRaw. A short Read is
 * merely reported, while ReadExactly, SkipTo and Peek fail the reader.
 */
#include "Core/IO/BufferedStreamReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Core::IO
{

BufferedStreamReader::BufferedStreamReader() : StreamReader(false)
{
    buffer = static_cast<std::uint8_t*>(std::calloc(BufferSize, 1));
    readNext = buffer;
    readEnd = buffer;
    if (buffer != nullptr)
    {
        capacity = BufferSize;
    }
    else
    {
        failed = true;
    }
}

BufferedStreamReader::~BufferedStreamReader()
{
    std::free(buffer);
}

std::uint32_t BufferedStreamReader::GetRemaining()
{
    std::uint32_t raw = GetRawRemaining();
    if (raw == UnknownRemaining)
    {
        return UnknownRemaining;
    }
    // Added in 64 bits so the sum cannot wrap, then capped one below UnknownRemaining so that a
    // large known amount is not taken for an unknown one.
    std::uint64_t total = static_cast<std::uint64_t>(Held()) + raw;
    return total >= UnknownRemaining ? UnknownRemaining - 1 : static_cast<std::uint32_t>(total);
}

void BufferedStreamReader::Reposition(std::uint32_t newPosition)
{
    // Only the bookkeeping moves here; the caller must put the source itself at the same place.
    base = newPosition;
    readNext = buffer;
    readEnd = buffer;
}

void BufferedStreamReader::SkipTo(std::int64_t target)
{
    if (failed)
    {
        return;
    }
    std::int64_t position = GetPosition();
    if (target < position || static_cast<std::uint64_t>(target - position) > GetRemaining())
    {
        Fail();
        return;
    }
    // When the remainder is unknown, a shortfall shows up only here, and ReadExactly then fails
    // the reader.
    ReadExactly(nullptr, static_cast<std::uint32_t>(target - position));
}

void BufferedStreamReader::Seek(std::int32_t offset, bool absolute)
{
    if (failed)
    {
        return;
    }
    SkipTo(absolute ? static_cast<std::int64_t>(offset) : static_cast<std::int64_t>(GetPosition()) + offset);
}

std::uint32_t BufferedStreamReader::ReadPiece(std::uint8_t* out, std::uint32_t count)
{
    std::uint32_t total = 0;
    while (count > 0)
    {
        if (readNext == readEnd)
        {
            // The position depends on readNext, so base has to be taken before the pointers return
            // to the front: base 0 with 16384 bytes consumed becomes base 16384.
            base = GetPosition();
            readNext = buffer;
            readEnd = buffer;
            std::uint32_t got = ReadRaw(buffer, capacity);
            if (got == 0)
            {
                return total;
            }
            readEnd = buffer + (got < capacity ? got : capacity);
        }
        std::uint32_t available = Held();
        std::uint32_t take = count < available ? count : available;
        if (out != nullptr)
        {
            std::memcpy(out, readNext, take);
            out += take;
        }
        readNext += take;
        total += take;
        count -= take;
    }
    return total;
}

std::uint32_t BufferedStreamReader::Read(void* out, std::uint32_t count)
{
    if (failed)
    {
        return 0;
    }
    auto* destination = static_cast<std::uint8_t*>(out);
    std::uint32_t total = 0;
    // Reading 40000 bytes takes pieces of 16384, 16384 and 7232. A capacity of 0 would never
    // shrink count, but the constructor sets failed in that case.
    while (count > capacity)
    {
        std::uint32_t got = ReadPiece(destination, capacity);
        total += got;
        if (got < capacity)
        {
            return total;
        }
        if (destination != nullptr)
        {
            destination += capacity;
        }
        count -= capacity;
    }
    return total + ReadPiece(destination, count);
}

void BufferedStreamReader::ReadExactly(void* out, std::uint32_t count)
{
    if (!failed && count <= Held())
    {
        if (out != nullptr)
        {
            std::memcpy(out, readNext, count);
        }
        readNext += count;
        return;
    }
    if (Read(out, count) != count)
    {
        Fail();
    }
}

bool BufferedStreamReader::Refill(std::uint32_t count)
{
    if (count > capacity || failed)
    {
        return false;
    }
    // An empty buffer starts again at its front, so that the source is asked for whole buffers.
    if (Held() == 0 || capacity - Index() < count)
    {
        // Unread bytes slide to the front to make room. With readNext at offset 16380, 4 bytes
        // held and 8 wanted, the 4 move to offset 0 and base grows by 16380.
        std::uint32_t held = Held();
        base = GetPosition();
        std::memmove(buffer, readNext, held);
        readNext = buffer;
        readEnd = buffer + held;
    }
    while (Held() < count)
    {
        // Never 0 here: count bytes fit behind readNext, and fewer than count are held.
        std::uint32_t room = capacity - Filled();
        std::uint32_t got = ReadRaw(buffer + Filled(), room);
        if (got == 0)
        {
            return false;
        }
        readEnd += got < room ? got : room;
    }
    return true;
}

bool BufferedStreamReader::Peek(void* out, std::uint32_t count)
{
    if (failed)
    {
        return false;
    }
    if (count > GetRemaining() || count > capacity || !Refill(count))
    {
        Fail();
        return false;
    }
    if (out != nullptr)
    {
        std::memcpy(out, readNext, count);
    }
    return true;
}

} // namespace Core::IO
