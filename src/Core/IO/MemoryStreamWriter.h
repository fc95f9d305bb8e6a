#pragma once

#include "Core/IO/StreamWriter.h"

namespace Core::IO
{

class Buffer;

// A writer that appends to a Buffer it does not own (the buffer must outlive it). It fails when the buffer cannot
// grow. Flush and Close do nothing.
class MemoryStreamWriter : public StreamWriter
{
public:
    explicit MemoryStreamWriter(Buffer* target);

    std::uint32_t GetPosition() override { return position; }
    bool HasFailed() override { return failed; }
    void Write(const void* data, std::uint32_t count) override;
    void Flush() override {}
    void Close() override { Flush(); }

private:
    Buffer* targetBuffer;
    std::uint32_t position = 0;
    bool failed = false;
};

} // namespace Core::IO
