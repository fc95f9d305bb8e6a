#pragma once

#include "Core/IO/BufferedStreamWriter.h"

namespace Core::IO
{

// Compresses into another writer, which it does not own, as one zlib stream (32 KiB window, memory level 8,
// default strategy) at a zlib level of 0 to 9. Its position counts uncompressed bytes. Close finishes the zlib
// stream and flushes the target without closing it; destroying the writer does not finish the stream.
class DeflateStreamWriter : public BufferedStreamWriter
{
public:
    DeflateStreamWriter(StreamWriter* target, std::int32_t level);
    ~DeflateStreamWriter() override;

    // True when zlib failed, the writer was used after Close, or the target has failed.
    bool HasFailed() override;
    // Writes what is pending and the end of the zlib stream; a second Close writes nothing.
    void Close() override;

protected:
    bool WriteRaw(const void* data, std::uint32_t count) override;

private:
    struct State;

    // Runs deflate with flush until it produces nothing more (or the stream ends), handing output to the target.
    void Drain(int flush);

    StreamWriter* target;
    State* state = nullptr;
};

} // namespace Core::IO
