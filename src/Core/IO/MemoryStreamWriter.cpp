#include "Core/IO/MemoryStreamWriter.h"

#include "Core/IO/Buffer.h"

namespace Core::IO
{

MemoryStreamWriter::MemoryStreamWriter(Buffer* target) : targetBuffer(target) {}

void MemoryStreamWriter::Write(const void* data, std::uint32_t count)
{
    if (failed)
    {
        return;
    }
    if (targetBuffer == nullptr || (data == nullptr && count != 0) || !targetBuffer->Append(data, count))
    {
        failed = true;
        return;
    }
    position += count;
}

} // namespace Core::IO
