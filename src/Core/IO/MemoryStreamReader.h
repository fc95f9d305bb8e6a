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
    bool HasFailed() override { return failed; }
    // Any target within 0..size; others fail the reader and keep the position.
    void Seek(std::int32_t offset, bool absolute) override;

    Core::Types::String ReadString() override;
    Core::Types::String ReadLatin1CString() override;
    Core::Types::String ReadLatin1Line() override;
    Core::Types::String ReadWideCString() override;
    Core::Types::String ReadWideLine() override;
    Core::Types::String ReadUtf8CString() override;
    Core::Types::String ReadUtf8Line() override;
    Core::Types::String ReadUtf16Line() override;

    void ReadExactly(void* buffer, std::uint32_t count) override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;

    // count bytes of UTF-8 without terminator.
    Core::Types::String ReadUtf8Bytes(std::uint32_t count);

private:
    enum class Text
    {
        Latin1,
        Utf8,
        WideUnchanged,
        Utf16Decoded
    };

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
    void Fail()
    {
        failed = true;
        readEnd = readNext;
    }
    Core::Types::String ReadCString8(Text text);
    Core::Types::String ReadLine(std::uint32_t width, Text text);

    const std::uint8_t* data;
    std::uint32_t size;
    bool failed = false;
};

} // namespace Core::IO
