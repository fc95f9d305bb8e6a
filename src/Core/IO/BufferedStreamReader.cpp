#include "Core/IO/BufferedStreamReader.h"

#include "Core/IO/Buffer.h"
#include "Core/IO/ReadSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Core::IO
{

BufferedStreamReader::BufferedStreamReader()
{
    buffer = static_cast<std::uint8_t*>(std::calloc(BufferSize, 1));
    readNext = buffer;
    readEnd = buffer;
    if (buffer != nullptr)
    {
        capacity = BufferSize;
    }
    else
    {
        failed = true;
    }
}

BufferedStreamReader::~BufferedStreamReader()
{
    std::free(buffer);
}

std::uint32_t BufferedStreamReader::GetRemaining()
{
    std::uint32_t raw = GetRawRemaining();
    if (raw == UnknownRemaining)
    {
        return UnknownRemaining;
    }
    std::uint64_t total = static_cast<std::uint64_t>(Held()) + raw;
    return total >= UnknownRemaining ? UnknownRemaining - 1 : static_cast<std::uint32_t>(total);
}

void BufferedStreamReader::Reposition(std::uint32_t newPosition)
{
    base = newPosition;
    readNext = buffer;
    readEnd = buffer;
}

void BufferedStreamReader::SkipTo(std::int64_t target)
{
    if (failed)
    {
        return;
    }
    std::int64_t position = GetPosition();
    if (target < position || static_cast<std::uint64_t>(target - position) > GetRemaining())
    {
        SetFailed();
        return;
    }
    ReadExactly(nullptr, static_cast<std::uint32_t>(target - position));
}

void BufferedStreamReader::Seek(std::int32_t offset, bool absolute)
{
    if (failed)
    {
        return;
    }
    SkipTo(absolute ? static_cast<std::int64_t>(offset) : static_cast<std::int64_t>(GetPosition()) + offset);
}

std::uint32_t BufferedStreamReader::ReadPiece(std::uint8_t* out, std::uint32_t count)
{
    std::uint32_t total = 0;
    while (count > 0)
    {
        if (readNext == readEnd)
        {
            base = GetPosition();
            readNext = buffer;
            readEnd = buffer;
            std::uint32_t got = ReadRaw(buffer, capacity);
            if (got == 0)
            {
                return total;
            }
            readEnd = buffer + (got < capacity ? got : capacity);
        }
        std::uint32_t available = Held();
        std::uint32_t take = count < available ? count : available;
        if (out != nullptr)
        {
            std::memcpy(out, readNext, take);
            out += take;
        }
        readNext += take;
        total += take;
        count -= take;
    }
    return total;
}

std::uint32_t BufferedStreamReader::Read(void* out, std::uint32_t count)
{
    if (failed)
    {
        return 0;
    }
    auto* destination = static_cast<std::uint8_t*>(out);
    std::uint32_t total = 0;
    while (count > capacity)
    {
        std::uint32_t got = ReadPiece(destination, capacity);
        total += got;
        if (got < capacity)
        {
            return total;
        }
        if (destination != nullptr)
        {
            destination += capacity;
        }
        count -= capacity;
    }
    return total + ReadPiece(destination, count);
}

void BufferedStreamReader::ReadExactly(void* out, std::uint32_t count)
{
    if (!failed && count <= Held())
    {
        if (out != nullptr)
        {
            std::memcpy(out, readNext, count);
        }
        readNext += count;
        return;
    }
    if (Read(out, count) != count)
    {
        SetFailed();
    }
}

bool BufferedStreamReader::Fill(std::uint32_t count)
{
    if (count > capacity || failed)
    {
        return false;
    }
    if (capacity - Index() < count)
    {
        std::uint32_t held = Held();
        base = GetPosition();
        std::memmove(buffer, readNext, held);
        readNext = buffer;
        readEnd = buffer + held;
    }
    while (Held() < count)
    {
        std::uint32_t room = capacity - Filled();
        std::uint32_t got = ReadRaw(buffer + Filled(), room);
        if (got == 0)
        {
            return false;
        }
        readEnd += got < room ? got : room;
    }
    return true;
}

bool BufferedStreamReader::Peek(void* out, std::uint32_t count)
{
    if (failed)
    {
        return false;
    }
    if (count > GetRemaining() || count > capacity || !Fill(count))
    {
        SetFailed();
        return false;
    }
    if (out != nullptr)
    {
        std::memcpy(out, readNext, count);
    }
    return true;
}

bool BufferedStreamReader::NextCharacter(std::uint32_t width, std::uint16_t& character)
{
    if (!failed && Held() >= width)
    {
        character = width == 1 ? readNext[0] : static_cast<std::uint16_t>(readNext[0] | readNext[1] << 8);
        readNext += width;
        return true;
    }
    std::uint8_t bytes[2] = {};
    if (Read(bytes, width) != width)
    {
        return false;
    }
    character = width == 1 ? bytes[0] : static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

Core::Types::String BufferedStreamReader::MakeText(const std::uint8_t* bytes, std::uint32_t size, Text text)
{
    switch (text)
    {
    case Text::Latin1:
        return DecodeLatin1(bytes, size);
    case Text::Utf8:
        return DecodeUtf8(bytes, size);
    case Text::WideUnchanged:
        return DecodeWideUnchanged(bytes, size / 2);
    case Text::Utf16Decoded:
        return DecodeUtf16(bytes, size / 2);
    }
    return Core::Types::String();
}

Core::Types::String BufferedStreamReader::ReadCString(std::uint32_t width, Text text)
{
    // Fast path: the whole text and its terminator already lie in the buffer.
    if (!failed && width == 1 && Held() != 0)
    {
        const void* end = std::memchr(readNext, 0, Held());
        if (end != nullptr)
        {
            auto size = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - readNext);
            Core::Types::String result = MakeText(readNext, size, text);
            readNext += size + 1;
            return result;
        }
    }
    Buffer collected;
    if (!collected.Append(nullptr, 32))
    {
        SetFailed();
        return Core::Types::String();
    }
    std::uint16_t character = 0;
    while (NextCharacter(width, character))
    {
        if (character == 0)
        {
            return MakeText(collected.GetData(), collected.GetSize(), text);
        }
        std::uint8_t bytes[2] = {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(character >> 8)};
        if (!collected.Append(bytes, width))
        {
            SetFailed();
            return Core::Types::String();
        }
    }
    // The data ended before the terminator. A missing wide terminator is a failure; the 8-bit forms only give
    // no text.
    if (width == 2)
    {
        SetFailed();
    }
    return Core::Types::String();
}

namespace
{

// The first byte in [at, end) that ends an 8-bit line (LF, CR or NUL), or end. It searches in slices so that a
// line ended by CR alone does not make every line scan the rest of the window for an LF.
const std::uint8_t* FindByteLineEnd(const std::uint8_t* at, const std::uint8_t* end)
{
    constexpr std::size_t Slice = 256;
    while (at != end)
    {
        std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(end - at), Slice);
        std::size_t span = size;
        for (int terminator : {int('\n'), int('\r'), 0})
        {
            if (const void* found = std::memchr(at, terminator, span))
            {
                span = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - at);
            }
        }
        if (span < size)
        {
            return at + span;
        }
        at += size;
    }
    return end;
}

// The first 16-bit unit in [at, end) (a whole number of units) that ends a wide line, or end.
const std::uint8_t* FindWideLineEnd(const std::uint8_t* at, const std::uint8_t* end)
{
    for (; at != end; at += 2)
    {
        if (at[1] == 0 && (at[0] == '\n' || at[0] == '\r' || at[0] == 0))
        {
            return at;
        }
    }
    return end;
}

} // namespace

Core::Types::String BufferedStreamReader::ReadLine(std::uint32_t width, Text text)
{
    std::uint32_t remaining = GetRemaining();
    if (failed || remaining == 0 || remaining < width)
    {
        SetFailed();
        return Core::Types::String();
    }
    Buffer collected;
    if (!collected.Append(nullptr, 32))
    {
        SetFailed();
        return Core::Types::String();
    }
    std::uint16_t character = 0;
    while (true)
    {
        if (!failed && Held() >= width)
        {
            // The characters held in the buffer up to the line's end go over as one run.
            const std::uint8_t* scanEnd = readNext + (width == 1 ? Held() : Held() & ~1u);
            const std::uint8_t* stop =
                width == 1 ? FindByteLineEnd(readNext, scanEnd) : FindWideLineEnd(readNext, scanEnd);
            if (!collected.Append(readNext, static_cast<std::uint32_t>(stop - readNext)))
            {
                SetFailed();
                return Core::Types::String();
            }
            readNext = stop;
            if (stop == scanEnd)
            {
                continue;
            }
            character = width == 1 ? stop[0] : static_cast<std::uint16_t>(stop[0] | stop[1] << 8);
            readNext += width;
        }
        else if (!NextCharacter(width, character))
        {
            break;
        }
        if (character == 0 || character == '\n')
        {
            break;
        }
        if (character == '\r')
        {
            // A CR LF pair ends the line as one terminator. When nothing follows the CR the line simply ends,
            // without failing the reader.
            if (Fill(width))
            {
                std::uint16_t next =
                    width == 1 ? readNext[0] : static_cast<std::uint16_t>(readNext[0] | readNext[1] << 8);
                if (next == '\n')
                {
                    readNext += width;
                }
            }
            break;
        }
        // A character that came in across a refill of the buffer.
        std::uint8_t bytes[2] = {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(character >> 8)};
        if (!collected.Append(bytes, width))
        {
            SetFailed();
            return Core::Types::String();
        }
    }
    return MakeText(collected.GetData(), collected.GetSize(), text);
}

Core::Types::String BufferedStreamReader::ReadString()
{
    std::uint32_t count = ReadUInt32();
    if (failed || count == 0)
    {
        return Core::Types::String();
    }
    if (count == 1)
    {
        return DecodeUtf8(nullptr, 0);
    }
    std::uint8_t* bytes = ReadBoundedBlock(*this, count - 1);
    if (bytes == nullptr)
    {
        return Core::Types::String();
    }
    Core::Types::String result = DecodeUtf8(bytes, count - 1);
    std::free(bytes);
    return result;
}

Core::Types::String BufferedStreamReader::ReadLatin1CString()
{
    return ReadCString(1, Text::Latin1);
}

Core::Types::String BufferedStreamReader::ReadLatin1Line()
{
    return ReadLine(1, Text::Latin1);
}

Core::Types::String BufferedStreamReader::ReadWideCString()
{
    return ReadCString(2, Text::WideUnchanged);
}

Core::Types::String BufferedStreamReader::ReadWideLine()
{
    return ReadLine(2, Text::WideUnchanged);
}

Core::Types::String BufferedStreamReader::ReadUtf8CString()
{
    return ReadCString(1, Text::Utf8);
}

Core::Types::String BufferedStreamReader::ReadUtf8Line()
{
    return ReadLine(1, Text::Utf8);
}

Core::Types::String BufferedStreamReader::ReadUtf16Line()
{
    return ReadLine(2, Text::Utf16Decoded);
}

} // namespace Core::IO
