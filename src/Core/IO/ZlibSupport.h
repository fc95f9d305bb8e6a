#pragma once

// Memory functions handed to zlib: zero-filled allocation of items x size bytes and the matching release. And the
// set-up and tear-down of the zlib streams that the compressing writer and decompressing reader keep: their state
// is one zero-filled block holding the z_stream `stream` and the flags `error` and `initialised`.

#include <cstdlib>
#include <new>
#include <zlib.h>

namespace Core::IO
{

voidpf ZlibAllocate(voidpf opaque, uInt items, uInt size);
void ZlibFree(voidpf opaque, voidpf address);

// A new state whose stream uses the memory functions above and was set up by initialise (deflateInit2 or
// inflateInit2 on the stream), unless usable is false. A state whose set-up was skipped or failed has error set.
// Null when the block could not be allocated.
template <typename State, typename Initialise> State* CreateZlibState(bool usable, Initialise initialise)
{
    void* memory = std::calloc(1, sizeof(State));
    if (memory == nullptr)
    {
        return nullptr;
    }
    auto* state = new (memory) State();
    state->stream.zalloc = ZlibAllocate;
    state->stream.zfree = ZlibFree;
    state->stream.opaque = nullptr;
    if (!usable || initialise(state->stream) != Z_OK)
    {
        state->error = true;
        return state;
    }
    state->initialised = true;
    return state;
}

// Ends the stream of a state made by CreateZlibState with end (deflateEnd or inflateEnd) and frees the state;
// nothing for null.
template <typename State> void DestroyZlibState(State* state, int (*end)(z_streamp))
{
    if (state == nullptr)
    {
        return;
    }
    if (state->initialised)
    {
        end(&state->stream);
    }
    state->~State();
    std::free(state);
}

} // namespace Core::IO
