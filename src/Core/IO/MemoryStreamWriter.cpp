/*
 * Appends each write to the one target its constructor set and counts the accepted bytes as the
 * position. The first refused write latches failed, and later writes then return without touching
 * the target.
 */
#include "Core/IO/MemoryStreamWriter.h"

#include "Core/IO/Buffer.h"
#include "Core/Types/Collections/ValBuffer.h"

namespace Core::IO
{

MemoryStreamWriter::MemoryStreamWriter(Buffer* target) : targetBuffer(target) {}

MemoryStreamWriter::MemoryStreamWriter(Core::Types::Collections::ValBuffer<std::uint8_t>* target) : targetBytes(target)
{
}

void MemoryStreamWriter::Write(const void* data, std::uint32_t count)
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
    bool taken = false;
    if (targetBuffer != nullptr)
    {
        taken = targetBuffer->Append(data, count);
    }
    else if (targetBytes != nullptr)
    {
        // An empty write succeeds without asking the array; otherwise anything short of the full
        // count is a failure.
        taken = count == 0 || targetBytes->Append(static_cast<const std::uint8_t*>(data), count) == count;
    }
    if (!taken)
    {
        failed = true;
        return;
    }
    position += count;
}

} // namespace Core::IO
