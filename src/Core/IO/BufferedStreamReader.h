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
    bool HasFailed() override { return failed; }
    // Skips forwards; a target behind the position or beyond the known end fails the reader.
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

    // Copies the next count bytes (at most the buffer size) without consuming them; a shortfall fails the reader.
    bool Peek(void* buffer, std::uint32_t count);

protected:
    // Bytes the source can still produce, UnknownRemaining when it cannot tell.
    virtual std::uint32_t GetRawRemaining() = 0;
    // Produces up to count bytes into buffer; 0 at the end of the source or on an error.
    virtual std::uint32_t ReadRaw(void* buffer, std::uint32_t count) = 0;

    // Sets the sticky failure flag; the read window closes with it.
    void SetFailed()
    {
        failed = true;
        readEnd = readNext;
    }
    // Forgets the bytes held and takes newPosition as the position (for readers that can reposition their source).
    void Reposition(std::uint32_t newPosition);
    // Skips forwards to target through the buffer; fails the reader when that is not possible.
    void SkipTo(std::int64_t target);

private:
    enum class Text
    {
        Latin1,
        Utf8,
        WideUnchanged,
        Utf16Decoded
    };

    // Serves up to count bytes (at most the buffer size) from the buffer, refilling it from the source.
    std::uint32_t ReadPiece(std::uint8_t* out, std::uint32_t count);
    // Makes count bytes available from index on; false when the source runs dry first.
    bool Fill(std::uint32_t count);
    // The next 1- or 2-byte character; false at the end of the data.
    bool NextCharacter(std::uint32_t width, std::uint16_t& character);
    Core::Types::String ReadCString(std::uint32_t width, Text text);
    Core::Types::String ReadLine(std::uint32_t width, Text text);
    static Core::Types::String MakeText(const std::uint8_t* bytes, std::uint32_t size, Text text);

    // The bytes held are those of the read window: readNext is the next byte to hand out, readEnd the end of what
    // the source produced into the buffer.
    std::uint32_t Index() const { return static_cast<std::uint32_t>(readNext - buffer); }
    std::uint32_t Held() const { return static_cast<std::uint32_t>(readEnd - readNext); }
    std::uint32_t Filled() const { return static_cast<std::uint32_t>(readEnd - buffer); }

    std::uint8_t* buffer = nullptr;
    std::uint32_t capacity = 0;
    // Stream position of the first byte of the buffer.
    std::uint32_t base = 0;
    bool failed = false;
};

} // namespace Core::IO
