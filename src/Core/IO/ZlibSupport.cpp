#include "Core/IO/ZlibSupport.h"

#include <cstdlib>

namespace Core::IO
{

voidpf ZlibAllocate(voidpf, uInt items, uInt size)
{
    return std::calloc(items, size);
}

void ZlibFree(voidpf, voidpf address)
{
    std::free(address);
}

} // namespace Core::IO
