/*
 * Collects small writes in one block and passes it to WriteRaw whenever it fills, or earlier on
 * Flush. The position counts bytes accepted, including those the sink has not yet received. After
 * a failure further writes are dropped.
 */
#include "Core/IO/BufferedStreamWriter.h"

#include <cstdlib>
#include <cstring>

namespace Core::IO
{

BufferedStreamWriter::BufferedStreamWriter()
{
    buffer = static_cast<std::uint8_t*>(std::calloc(BufferSize, 1));
    if (buffer != nullptr)
    {
        capacity = BufferSize;
    }
}

BufferedStreamWriter::~BufferedStreamWriter()
{
    std::free(buffer);
}

bool BufferedStreamWriter::WritePiece(const std::uint8_t* data, std::uint32_t count)
{
    while (count > 0)
    {
        if (failed)
        {
            return false;
        }
        // The constructor leaves failed unset when the allocation fails, so the first write that
        // carries bytes reports it.
        if (buffer == nullptr)
        {
            failed = true;
            return false;
        }
        std::uint32_t room = capacity - fill;
        std::uint32_t take = count < room ? count : room;
        std::memcpy(buffer + fill, data, take);
        fill += take;
        position += take;
        data += take;
        count -= take;
        // Emptying a full block at once keeps room above 0 for the next pass: with fill at 16000,
        // a write of 1000 copies 384, hands over the block and then stores 616.
        if (fill == capacity)
        {
            if (!WriteRaw(buffer, capacity))
            {
                failed = true;
                return false;
            }
            fill = 0;
        }
    }
    return !failed;
}

void BufferedStreamWriter::Write(const void* data, std::uint32_t count)
{
    if (failed)
    {
        return;
    }
    if (data == nullptr && count != 0)
    {
        failed = true;
        return;
    }
    WritePiece(static_cast<const std::uint8_t*>(data), count);
}

void BufferedStreamWriter::Flush()
{
    if (failed || fill == 0)
    {
        return;
    }
    if (buffer == nullptr || !WriteRaw(buffer, fill))
    {
        failed = true;
        return;
    }
    fill = 0;
}

} // namespace Core::IO
