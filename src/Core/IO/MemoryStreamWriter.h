#pragma once

#include "Core/IO/StreamWriter.h"

namespace Core::Types::Collections
{
template <typename T> class ValBuffer;
}

namespace Core::IO
{

class Buffer;

// A writer that appends to a Buffer or a byte array that it does not own (the target must outlive it). It fails
// when the target cannot grow. Flush and Close do nothing.
class MemoryStreamWriter : public StreamWriter
{
public:
    explicit MemoryStreamWriter(Buffer* target);
    explicit MemoryStreamWriter(Core::Types::Collections::ValBuffer<std::uint8_t>* target);

    std::uint32_t GetPosition() override { return position; }
    bool HasFailed() override { return failed; }
    void Write(const void* data, std::uint32_t count) override;
    void Flush() override {}
    void Close() override { Flush(); }

private:
    Buffer* targetBuffer = nullptr;
    Core::Types::Collections::ValBuffer<std::uint8_t>* targetBytes = nullptr;
    std::uint32_t position = 0;
    bool failed = false;
};

} // namespace Core::IO
