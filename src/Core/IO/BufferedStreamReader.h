#pragma once

#include "Core/IO/StreamReader.h"

namespace Core::IO
{

class Buffer;

// A reader for sources that can only produce bytes in order: it asks the source for 16384 bytes at a time, however
// small the typed reads are, and serves reads from its buffer. It moves only forwards.
class BufferedStreamReader : public StreamReader
{
public:
    static constexpr std::uint32_t BufferSize = 16384;

    BufferedStreamReader();
    ~BufferedStreamReader() override;
    BufferedStreamReader(const BufferedStreamReader&) = delete;
    BufferedStreamReader& operator=(const BufferedStreamReader&) = delete;

    std::uint32_t GetPosition() override { return base + Index(); }
    // The bytes held plus what the source can still produce, or UnknownRemaining when the source cannot tell.
    std::uint32_t GetRemaining() override;
    // Skips forwards; a target behind the position or beyond the known end fails the reader.
    void Seek(std::int32_t offset, bool absolute) override;

    void ReadExactly(void* buffer, std::uint32_t count) override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;

    // Copies the next count bytes (at most the buffer size) without consuming them; a shortfall fails the reader.
    bool Peek(void* buffer, std::uint32_t count);

protected:
    // Bytes the source can still produce, UnknownRemaining when it cannot tell.
    virtual std::uint32_t GetRawRemaining() = 0;
    // Produces up to count bytes into buffer; 0 at the end of the source or on an error.
    virtual std::uint32_t ReadRaw(void* buffer, std::uint32_t count) = 0;

    // Forgets the bytes held and takes newPosition as the position (for readers that can reposition their source).
    void Reposition(std::uint32_t newPosition);
    // Skips forwards to target through the buffer; fails the reader when that is not possible.
    void SkipTo(std::int64_t target);

    // Makes count bytes (at most the buffer size) available from the next byte on; false when the source runs dry
    // first.
    bool Refill(std::uint32_t count) override;

private:
    // Serves up to count bytes (at most the buffer size) from the buffer, refilling it from the source.
    std::uint32_t ReadPiece(std::uint8_t* out, std::uint32_t count);

    // The bytes held are those of the read window: readNext is the next byte to hand out, readEnd the end of what
    // the source produced into the buffer.
    std::uint32_t Index() const { return static_cast<std::uint32_t>(readNext - buffer); }
    std::uint32_t Filled() const { return static_cast<std::uint32_t>(readEnd - buffer); }

    std::uint8_t* buffer = nullptr;
    std::uint32_t capacity = 0;
    // Stream position of the first byte of the buffer.
    std::uint32_t base = 0;
};

} // namespace Core::IO
