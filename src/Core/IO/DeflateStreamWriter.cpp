#include "Core/IO/DeflateStreamWriter.h"

#include "Core/IO/ZlibSupport.h"

#include <cstdlib>
#include <new>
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
    void* memory = std::calloc(1, sizeof(State));
    if (memory == nullptr)
    {
        return;
    }
    state = new (memory) State();
    state->stream.zalloc = ZlibAllocate;
    state->stream.zfree = ZlibFree;
    state->stream.opaque = nullptr;
    if (target == nullptr || level < 0 || level > 9 ||
        deflateInit2(&state->stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        state->error = true;
        return;
    }
    state->initialised = true;
}

DeflateStreamWriter::~DeflateStreamWriter()
{
    if (state != nullptr)
    {
        if (state->initialised)
        {
            deflateEnd(&state->stream);
        }
        state->~State();
        std::free(state);
    }
}

bool DeflateStreamWriter::HasFailed()
{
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
