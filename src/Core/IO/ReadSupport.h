#pragma once

// Helpers shared by the readers: text construction from stored bytes, and reading a block whose size came from
// the data itself without trusting that size.

#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{

class StreamReader;

// Texts from stored bytes. A size of 0 gives the empty text; a null pointer with a size gives the null text.
Core::Types::String DecodeLatin1(const std::uint8_t* bytes, std::uint32_t size);
Core::Types::String DecodeUtf8(const std::uint8_t* bytes, std::uint32_t size);
// units UTF-16LE units at bytes, copied as they are.
Core::Types::String DecodeWideUnchanged(const std::uint8_t* bytes, std::uint32_t units);
// units UTF-16LE units at bytes, decoded (characters beyond the 16-bit range become U+FFFD).
Core::Types::String DecodeUtf16(const std::uint8_t* bytes, std::uint32_t units);

// Reads size (> 0) bytes into a new block that the caller frees with std::free. Memory is taken only as the
// bytes really arrive: a size beyond what the reader says is left fails the reader at once, and from a reader
// that cannot tell, the block grows piece by piece. Null when the reader failed, or when the block could not be
// allocated (the bytes are then skipped).
std::uint8_t* ReadBoundedBlock(StreamReader& reader, std::uint32_t size);

} // namespace Core::IO
