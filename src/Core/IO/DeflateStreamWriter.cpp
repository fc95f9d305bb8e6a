/*
 * Feeds the blocks collected by the base class through zlib's deflate and passes the compressed
 * output to the target. WriteRaw supplies input and Drain moves output on; Close sends the last
 * partial block, then asks zlib for the end of the stream. The target must outlive the last write
 * or Close, since it is used without being owned.
 */
#include "Core/IO/DeflateStreamWriter.h"

#include "Core/IO/ZlibSupport.h"

#include <zlib.h>

namespace Core::IO
{

struct DeflateStreamWriter::State
{
    bool error = false;
    z_stream stream{};
    bool initialised = false;
    bool ended = false;
    std::uint8_t output[BufferSize];
};

DeflateStreamWriter::DeflateStreamWriter(StreamWriter* target, std::int32_t level) : target(target)
{
    state = CreateZlibState<State>(target != nullptr && level >= 0 && level <= 9, [level](z_stream& stream) {
        return deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    });
}

DeflateStreamWriter::~DeflateStreamWriter()
{
    DestroyZlibState(state, deflateEnd);
}

bool DeflateStreamWriter::HasFailed()
{
    // The null test comes first because the later terms dereference state and target.
    return state == nullptr || state->error || BufferedStreamWriter::HasFailed() || target->HasFailed();
}

void DeflateStreamWriter::Drain(int flush)
{
    z_stream& stream = state->stream;
    for (;;)
    {
        stream.next_out = state->output;
        stream.avail_out = BufferSize;
        int result = deflate(&stream, flush);
        std::uint32_t produced = BufferSize - stream.avail_out;
        if (produced != 0)
        {
            target->Write(state->output, produced);
        }
        // Errors aside, a pass that yields nothing with the whole output block free means zlib has
        // taken all the input. That matters because the caller reuses its buffer once WriteRaw
        // returns.
        if (produced == 0 || result == Z_STREAM_END || result == Z_STREAM_ERROR || target->HasFailed())
        {
            return;
        }
    }
}

bool DeflateStreamWriter::WriteRaw(const void* data, std::uint32_t count)
{
    if (HasFailed())
    {
        return false;
    }
    if (state->ended)
    {
        state->error = true;
        return false;
    }
    state->stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    state->stream.avail_in = count;
    Drain(Z_NO_FLUSH);
    return !HasFailed();
}

void DeflateStreamWriter::Close()
{
    if (state == nullptr || state->ended || HasFailed())
    {
        return;
    }
    // Has to come before ended is set, because WriteRaw refuses blocks after that.
    Flush();
    if (HasFailed())
    {
        return;
    }
    state->stream.next_in = nullptr;
    state->stream.avail_in = 0;
    Drain(Z_FINISH);
    state->ended = true;
    target->Flush();
}

} // namespace Core::IO
