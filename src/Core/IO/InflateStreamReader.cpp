#include "Core/IO/InflateStreamReader.h"

#include "Core/IO/ZlibSupport.h"

#include <algorithm>
#include <cstdint>

#include <zlib.h>

namespace Core::IO
{

struct InflateStreamReader::State
{
    bool error = false;
    Fault fault = Fault::None;
    z_stream stream{};
    bool initialised = false;
    bool ended = false;
    // One decompressed byte taken ahead of the reader to learn whether the stream goes on.
    bool aheadHeld = false;
    std::uint8_t ahead = 0;
    // Decompressed bytes made so far, and the most that may be made.
    std::uint64_t produced = 0;
    std::uint64_t limit = UINT64_MAX;
    std::uint8_t input[BufferSize];
};

InflateStreamReader::InflateStreamReader(StreamReader* source) : source(source)
{
    state = CreateZlibState<State>(source != nullptr, [](z_stream& stream) { return inflateInit2(&stream, 15); });
}

InflateStreamReader::~InflateStreamReader()
{
    DestroyZlibState(state, inflateEnd);
}

bool InflateStreamReader::HasEnded() const
{
    return state != nullptr && state->ended;
}

InflateStreamReader::Fault InflateStreamReader::GetFault() const
{
    return state != nullptr ? state->fault : Fault::Damaged;
}

void InflateStreamReader::SetOutputLimit(std::uint64_t bytes)
{
    if (state != nullptr)
    {
        state->limit = bytes;
    }
}

std::uint32_t InflateStreamReader::Inflate(std::uint8_t* out, std::uint32_t room, std::uint32_t alreadyProduced)
{
    // One byte beyond the limit is asked for, so that a stream that ends right at the limit is told apart from
    // one that goes on past it (which then fails).
    const std::uint64_t allowed = state->limit - std::min(state->produced, state->limit);
    if (allowed < room)
    {
        room = static_cast<std::uint32_t>(allowed + 1);
    }
    const std::uint32_t made = InflateInto(out, room, alreadyProduced);
    state->produced += made;
    if (state->produced > state->limit)
    {
        state->error = true;
        state->fault = Fault::BeyondLimit;
        return 0;
    }
    return made;
}

std::uint32_t InflateStreamReader::InflateInto(std::uint8_t* out, std::uint32_t room, std::uint32_t alreadyProduced)
{
    z_stream& stream = state->stream;
    stream.next_out = out;
    stream.avail_out = room;
    for (;;)
    {
        if (stream.avail_in == 0)
        {
            std::uint32_t got = source->Read(state->input, BufferSize);
            if (got == 0)
            {
                // The compressed data ends without its end marker: what came is handed out, the next read fails.
                std::uint32_t produced = room - stream.avail_out;
                if (produced + alreadyProduced == 0)
                {
                    state->error = true;
                    state->fault = Fault::Cut;
                }
                return produced;
            }
            stream.next_in = state->input;
            stream.avail_in = got;
        }
        int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
        {
            state->ended = true;
            return room - stream.avail_out;
        }
        if (result != Z_OK)
        {
            state->error = true;
            state->fault = Fault::Damaged;
            return 0;
        }
        if (stream.avail_out == 0)
        {
            return room;
        }
    }
}

std::uint32_t InflateStreamReader::GetRawRemaining()
{
    if (state == nullptr || state->error)
    {
        return 0;
    }
    if (state->aheadHeld)
    {
        return state->ended ? 1 : UnknownRemaining;
    }
    if (state->ended)
    {
        return 0;
    }
    if (Inflate(&state->ahead, 1, 0) == 0)
    {
        // Either exactly at the end marker, or the data is broken (the error flag is then set).
        return 0;
    }
    state->aheadHeld = true;
    return state->ended ? 1 : UnknownRemaining;
}

std::uint32_t InflateStreamReader::ReadRaw(void* buffer, std::uint32_t count)
{
    if (state == nullptr || state->error || count == 0)
    {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t produced = 0;
    if (state->aheadHeld)
    {
        out[0] = state->ahead;
        state->aheadHeld = false;
        produced = 1;
    }
    if (state->ended || produced == count)
    {
        return produced;
    }
    std::uint32_t more = Inflate(out + produced, count - produced, produced);
    if (state->error)
    {
        return 0;
    }
    return produced + more;
}

} // namespace Core::IO
