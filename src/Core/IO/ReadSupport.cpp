/*
 * Turns stored bytes into texts and reads blocks whose size comes from the data. The decoders
 * settle a size of zero before they look at the pointer, and the two UTF-16 ones share FromUnits,
 * which deals with alignment. ReadBoundedBlock allocates once when the reader knows what is left
 * and grows the block otherwise. Read failures stay recorded in the reader, so a null block alone
 * does not tell truncation from lack of memory.
 */
#include "Core/IO/ReadSupport.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Core::IO
{

static_assert(std::endian::native == std::endian::little, "stored UTF-16 and values are little-endian");

namespace
{

int ClampLength(std::uint32_t size)
{
    // The text constructors take an int length: a larger size is cut to INT_MAX instead of turning
    // negative.
    return size > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// A real pointer to a lone terminator, so that a zero size yields the empty text and not the null
// one.
const char16_t* EmptyUnits()
{
    static const char16_t empty[1] = {0};
    return empty;
}

template <typename Make> Core::Types::String FromUnits(const std::uint8_t* bytes, std::uint32_t units, Make make)
{
    if (units == 0)
    {
        return Core::Types::String(EmptyUnits());
    }
    if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(char16_t) == 0)
    {
        return make(reinterpret_cast<const char16_t*>(bytes), ClampLength(units));
    }
    // Stored units need not be aligned in memory: decode from an aligned copy.
    auto* copy = static_cast<char16_t*>(std::malloc(static_cast<std::size_t>(units) * 2));
    if (copy == nullptr)
    {
        return Core::Types::String();
    }
    std::memcpy(copy, bytes, static_cast<std::size_t>(units) * 2);
    Core::Types::String result = make(copy, ClampLength(units));
    // The text outlives this block, so make must have copied the units by now.
    std::free(copy);
    return result;
}

} // namespace

Core::Types::String DecodeLatin1(const std::uint8_t* bytes, std::uint32_t size)
{
    if (size == 0)
    {
        return Core::Types::String(EmptyUnits());
    }
    return Core::Types::String(reinterpret_cast<const char*>(bytes), ClampLength(size),
                               Core::Types::String::Encoding::Latin1);
}

Core::Types::String DecodeUtf8(const std::uint8_t* bytes, std::uint32_t size)
{
    if (size == 0)
    {
        return Core::Types::String(EmptyUnits());
    }
    return Core::Types::String(reinterpret_cast<const char*>(bytes), ClampLength(size),
                               Core::Types::String::Encoding::Utf8);
}

Core::Types::String DecodeWideUnchanged(const std::uint8_t* bytes, std::uint32_t units)
{
    return FromUnits(bytes, units, [](const char16_t* text, int length) {
        return Core::Types::String(text, length, Core::Types::String::Unchanged);
    });
}

Core::Types::String DecodeUtf16(const std::uint8_t* bytes, std::uint32_t units)
{
    return FromUnits(bytes, units, [](const char16_t* text, int length) { return Core::Types::String(text, length); });
}

std::uint8_t* ReadBoundedBlock(StreamReader& reader, std::uint32_t size)
{
    if (reader.HasFailed() || size == 0)
    {
        return nullptr;
    }
    std::uint32_t remaining = reader.GetRemaining();
    if (remaining != StreamReader::UnknownRemaining)
    {
        if (size > remaining)
        {
            // Consumes what is there and fails the reader, without allocating for bytes that do not exist.
            reader.ReadExactly(nullptr, size);
            return nullptr;
        }
        auto* block = static_cast<std::uint8_t*>(std::malloc(size));
        if (block == nullptr)
        {
            // Skips the bytes that cannot be kept, so that the reader still ends up just past the
            // block.
            reader.ReadExactly(nullptr, size);
            return nullptr;
        }
        reader.ReadExactly(block, size);
        if (reader.HasFailed())
        {
            std::free(block);
            return nullptr;
        }
        return block;
    }
    // The reader cannot tell how much is left: grow the block as the bytes arrive, so that a bogus size runs
    // out of data long before it runs out of memory.
    constexpr std::uint32_t FirstPiece = 1u << 16;
    std::uint32_t capacity = size < FirstPiece ? size : FirstPiece;
    auto* block = static_cast<std::uint8_t*>(std::malloc(capacity));
    std::uint32_t have = 0;
    while (block != nullptr && have < size)
    {
        if (have == capacity)
        {
            // Doubled in 64 bits because a capacity of 2^31 would wrap to 0. For a size of 150000
            // the capacity goes 65536, 131072, 150000, and the last piece read is 18928 bytes.
            std::uint64_t wanted = static_cast<std::uint64_t>(capacity) * 2;
            capacity = wanted > size ? size : static_cast<std::uint32_t>(wanted);
            auto* grown = static_cast<std::uint8_t*>(std::realloc(block, capacity));
            if (grown == nullptr)
            {
                std::free(block);
                block = nullptr;
                break;
            }
            block = grown;
        }
        std::uint32_t piece = capacity - have;
        reader.ReadExactly(block + have, piece);
        if (reader.HasFailed())
        {
            std::free(block);
            return nullptr;
        }
        have += piece;
    }
    if (block == nullptr)
    {
        // Only the unread part is skipped: if the first growth fails, 65536 bytes have already
        // been consumed.
        reader.ReadExactly(nullptr, size - have);
    }
    return block;
}

bool Failed(const StreamingContext& context, StreamReader& reader)
{
    return context.HasFailed() || reader.HasFailed();
}

const Core::Types::String& NonNull(const Core::Types::String& text)
{
    // Static because a reference to it is returned; in the other case the result lives only as
    // long as the caller's text.
    static const Core::Types::String empty(u"", Core::Types::String::Constant);
    return text.IsNotNull() ? text : empty;
}

void ReadText(StreamReader& reader, Core::Types::String& out)
{
    // ReadString gives the null text for a stored count of 0 as well as for a failure, so the
    // reader's state, not the text, decides whether out is replaced.
    const Core::Types::String text = reader.ReadString();
    if (!reader.HasFailed())
        out = NonNull(text);
}

} // namespace Core::IO
