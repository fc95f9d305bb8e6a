#pragma once

// Memory functions handed to zlib: zero-filled allocation of items x size bytes and the matching release.

#include <zlib.h>

namespace Core::IO
{

voidpf ZlibAllocate(voidpf opaque, uInt items, uInt size);
void ZlibFree(voidpf opaque, voidpf address);

} // namespace Core::IO
