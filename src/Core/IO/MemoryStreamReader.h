#pragma once

#include "Core/IO/StreamReader.h"

namespace Core::IO
{

// A reader over a block of memory that it does not own (the block must outlive it). It can seek anywhere within
// the block and decodes texts in place.
class MemoryStreamReader : public StreamReader
{
public:
    MemoryStreamReader(const void* data, std::uint32_t size);

    std::uint32_t GetPosition() override { return Position(); }
    std::uint32_t GetRemaining() override { return Left(); }
    // Any target within 0..size; others fail the reader and keep the position.
    void Seek(std::int32_t offset, bool absolute) override;

    void ReadExactly(void* buffer, std::uint32_t count) override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;

    // count bytes of UTF-8 without terminator.
    Core::Types::String ReadUtf8Bytes(std::uint32_t count);

protected:
    // The window holds the rest of the block: nothing more can come.
    bool Refill(std::uint32_t count) override { return !failed && Held() >= count; }

private:
    // Bytes between the position and the end of the block (what bounds every access, whatever GetRemaining says).
    std::uint32_t Left() const { return Position() >= size ? 0 : size - Position(); }
    // The position is that of the read window's next byte; the window spans the rest of the block until the
    // reader fails.
    std::uint32_t Position() const { return static_cast<std::uint32_t>(readNext - data); }
    void Advance(std::uint32_t count) { readNext += count; }
    void MoveTo(std::uint32_t target)
    {
        readNext = data + target;
        readEnd = failed ? readNext : data + size;
    }

    const std::uint8_t* data;
    std::uint32_t size;
};

} // namespace Core::IO
