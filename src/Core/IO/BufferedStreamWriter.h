#pragma once

#include "Core/IO/StreamWriter.h"

namespace Core::IO
{

// A writer for sinks that take whole blocks: it hands its sink 16384 bytes at a time, however small the writes
// are; only Flush and Close hand over a partial block. Destroying it does not flush: call Close first.
class BufferedStreamWriter : public StreamWriter
{
public:
    static constexpr std::uint32_t BufferSize = 16384;

    BufferedStreamWriter();
    ~BufferedStreamWriter() override;
    BufferedStreamWriter(const BufferedStreamWriter&) = delete;
    BufferedStreamWriter& operator=(const BufferedStreamWriter&) = delete;

    std::uint32_t GetPosition() override { return position; }
    bool HasFailed() override { return failed; }
    void Write(const void* data, std::uint32_t count) override;
    void Flush() override;
    void Close() override { Flush(); }

protected:
    // Hands one block to the sink; true when the sink took all of it.
    virtual bool WriteRaw(const void* data, std::uint32_t count) = 0;

    void SetFailed() { failed = true; }

private:
    bool WritePiece(const std::uint8_t* data, std::uint32_t count);

    std::uint8_t* buffer = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t fill = 0;
    std::uint32_t position = 0;
    bool failed = false;
};

} // namespace Core::IO
