#pragma once

#include "Core/IO/BufferedStreamReader.h"

#include <cstdint>

namespace Core::IO
{

// Decompresses a zlib stream (two-byte header, deflate data, Adler-32 trailer; 32 KiB window) taken from another
// reader, which it does not own and which must outlive it. Positions, forward seeks and every typed read count
// decompressed bytes. Corrupt or truncated data stops it producing bytes, so the read in progress fails.
//
// End of the stream: GetRemaining is 0 exactly when no decompressed byte is left. Whenever the reader holds no
// decompressed bytes and the end marker has not been seen, it decompresses one byte ahead to find out, so the
// answer is right even when the data ends on a buffer boundary or all of the compressed input has already been
// taken from the source. Before the end marker has been seen GetRemaining is UnknownRemaining (at least one
// byte is left); after it, the exact count of bytes still held. A truncated stream reports 0 once its last
// byte is out, and the next read fails.
class InflateStreamReader : public BufferedStreamReader
{
public:
    explicit InflateStreamReader(StreamReader* source);
    ~InflateStreamReader() override;

    // Whether the end marker of the zlib stream has been reached.
    bool HasEnded() const;
    // Why the stream stopped giving bytes before its end marker: the compressed data ran out, it is no valid
    // zlib data, or it would give more than the output limit.
    enum class Fault
    {
        None,
        Cut,
        Damaged,
        BeyondLimit,
    };
    Fault GetFault() const;
    // Bounds the decompressed bytes: a stream that would give more stops at the limit as corrupt data does, so a
    // small input cannot make a read run on without end. Unbounded until set.
    void SetOutputLimit(std::uint64_t bytes);

protected:
    std::uint32_t GetRawRemaining() override;
    std::uint32_t ReadRaw(void* buffer, std::uint32_t count) override;

private:
    struct State;

    // Decompresses into out until room is used up, the stream ends or the source runs dry. alreadyProduced
    // counts bytes the caller hands out besides these, which keep a dry source from being an error yet.
    std::uint32_t Inflate(std::uint8_t* out, std::uint32_t room, std::uint32_t alreadyProduced);
    // The same without the output limit.
    std::uint32_t InflateInto(std::uint8_t* out, std::uint32_t room, std::uint32_t alreadyProduced);

    StreamReader* source;
    State* state = nullptr;
};

} // namespace Core::IO
