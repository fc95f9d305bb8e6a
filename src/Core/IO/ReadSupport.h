#pragma once

// Helpers shared by the readers: text construction from stored bytes, reading a block whose size came from the
// data itself without trusting that size, and the small tests and text reads every object reader makes.

#include "Core/Types/String.h"

#include <cstdint>

namespace Core::IO
{

class StreamReader;
class StreamingContext;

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

// Whether a read has gone wrong so far: the context failed (bad data, an exceeded budget) or the reader did (the
// bytes ran out, the source broke). A reader tests this once after a record instead of after every value.
bool Failed(const StreamingContext& context, StreamReader& reader);

// The text itself, or the empty text for the null one: what stored fields hold where a file had no text.
const Core::Types::String& NonNull(const Core::Types::String& text);

// Reads a counted text into out, a null text as the empty one; out keeps its value when the reader fails.
void ReadText(StreamReader& reader, Core::Types::String& out);

// The same into the stored value of a property (anything whose GetValuePointer gives its text), set without a
// notice as a reader does.
template <typename Property> void ReadText(StreamReader& reader, Property& property)
{
    ReadText(reader, *property.GetValuePointer());
}

} // namespace Core::IO
