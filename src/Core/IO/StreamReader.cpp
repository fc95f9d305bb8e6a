#include "Core/IO/StreamReader.h"

#include "Core/IO/Buffer.h"
#include "Core/IO/ReadSupport.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace Core::IO
{

static_assert(std::endian::native == std::endian::little, "the typed reads copy little-endian bytes as they are");

std::uint32_t StreamReader::ReadUInt32Slowly()
{
    std::uint8_t bytes[4] = {};
    ReadExactly(bytes, 4);
    if (HasFailed())
    {
        return 0;
    }
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t StreamReader::ReadUInt16Slowly()
{
    std::uint8_t bytes[2] = {};
    ReadExactly(bytes, 2);
    if (HasFailed())
    {
        return 0;
    }
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint8_t StreamReader::ReadUInt8Slowly()
{
    std::uint8_t byte = 0;
    ReadExactly(&byte, 1);
    return HasFailed() ? 0 : byte;
}

Core::Types::Uuid StreamReader::ReadGuid()
{
    std::uint8_t bytes[16] = {};
    ReadExactly(bytes, 16);
    if (HasFailed())
    {
        return Core::Types::Uuid::Nil();
    }
    return Core::Types::Uuid::FromBytes(bytes);
}

namespace
{

std::uint16_t CharacterAt(const std::uint8_t* at, std::uint32_t width)
{
    return width == 1 ? at[0] : static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The first character in [at, end) (whole characters) that is 0, or end.
const std::uint8_t* FindZero(const std::uint8_t* at, const std::uint8_t* end, std::uint32_t width)
{
    if (width == 1)
    {
        const void* found = std::memchr(at, 0, static_cast<std::size_t>(end - at));
        return found != nullptr ? static_cast<const std::uint8_t*>(found) : end;
    }
    for (; at != end; at += 2)
    {
        if (at[0] == 0 && at[1] == 0)
        {
            return at;
        }
    }
    return end;
}

// The first character in [at, end) (whole characters) that ends a line: LF, CR and, when zeroEnds, 0; or end. The
// 8-bit form searches in slices so that a line ended by CR alone does not make every line scan the rest of the
// window for an LF.
const std::uint8_t* FindLineEnd(const std::uint8_t* at, const std::uint8_t* end, std::uint32_t width, bool zeroEnds)
{
    if (width == 2)
    {
        for (; at != end; at += 2)
        {
            if (at[1] == 0 && (at[0] == '\n' || at[0] == '\r' || (zeroEnds && at[0] == 0)))
            {
                return at;
            }
        }
        return end;
    }
    constexpr std::size_t Slice = 256;
    while (at != end)
    {
        std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(end - at), Slice);
        std::size_t span = size;
        for (int terminator : {int('\n'), int('\r'), 0})
        {
            if (terminator == 0 && !zeroEnds)
            {
                continue;
            }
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

} // namespace

Core::Types::String StreamReader::MakeText(const std::uint8_t* bytes, std::uint32_t size, Text text)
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

Core::Types::String StreamReader::ReadString()
{
    const std::uint32_t count = ReadUInt32();
    if (failed || count == 0)
    {
        return Core::Types::String();
    }
    const std::uint32_t size = count - 1;
    if (Held() >= size)
    {
        // Decoded in place.
        Core::Types::String result = DecodeRecurringText(readNext, size);
        readNext += size;
        return result;
    }
    if (wholeWindow)
    {
        Fail();
        return Core::Types::String();
    }
    std::uint8_t* bytes = ReadBoundedBlock(*this, size);
    if (bytes == nullptr)
    {
        return Core::Types::String();
    }
    Core::Types::String result = DecodeUtf8(bytes, size);
    std::free(bytes);
    return result;
}

Core::Types::String StreamReader::DecodeRecurringText(const std::uint8_t* bytes, std::uint32_t size)
{
    if (size == 0 || size > RecurringTextBytes)
        return DecodeUtf8(bytes, size);
    // The place of a text: its length and its first and last bytes.
    const std::uint32_t place = (size * 31u + bytes[0] * 7u + bytes[size - 1]) % RecurringTextCount;
    RecurringText& recent = recurringTexts[place];
    if (recent.size == size && std::memcmp(recent.bytes, bytes, size) == 0 && recent.text.IsNotNull())
        return recent.text;
    Core::Types::String text = DecodeUtf8(bytes, size);
    recent.size = size;
    std::memcpy(recent.bytes, bytes, size);
    recent.text = text;
    return text;
}

Core::Types::String StreamReader::ReadCString(std::uint32_t width, Text text)
{
    // A text that lies in the window is decoded in place; one that crosses refills is collected first.
    Buffer collected;
    bool collecting = false;
    while (Refill(width))
    {
        const std::uint8_t* end = readNext + (Held() - Held() % width);
        const std::uint8_t* stop = FindZero(readNext, end, width);
        const auto size = static_cast<std::uint32_t>(stop - readNext);
        if (stop != end && !collecting)
        {
            Core::Types::String result = MakeText(readNext, size, text);
            readNext = stop + width;
            return result;
        }
        if (wholeWindow && stop == end)
        {
            break;
        }
        if (!collected.Append(readNext, size))
        {
            Fail();
            return Core::Types::String();
        }
        collecting = true;
        readNext = stop;
        if (stop != end)
        {
            readNext += width;
            return MakeText(collected.GetData(), collected.GetSize(), text);
        }
    }
    // The data ended before the terminator.
    if (failed)
    {
        return Core::Types::String();
    }
    if (wholeWindow)
    {
        Fail();
        return Core::Types::String();
    }
    // A last partial character is consumed with the rest; a missing 16-bit terminator fails the reader.
    readNext = readEnd;
    if (width == 2)
    {
        Fail();
    }
    return Core::Types::String();
}

Core::Types::String StreamReader::ReadLine(std::uint32_t width, Text text)
{
    if (wholeWindow)
    {
        if (failed || Held() < width)
        {
            return Core::Types::String();
        }
    }
    else
    {
        const std::uint32_t remaining = GetRemaining();
        if (failed || remaining == 0 || remaining < width)
        {
            Fail();
            return Core::Types::String();
        }
    }
    Buffer collected;
    bool collecting = false;
    while (Refill(width))
    {
        const std::uint8_t* end = readNext + (Held() - Held() % width);
        const std::uint8_t* stop = FindLineEnd(readNext, end, width, !wholeWindow);
        if (stop == end && wholeWindow)
        {
            // No terminator: the rest of the data (its whole characters) is the line, and the reader moves to the
            // end.
            Core::Types::String result =
                MakeText(readNext, static_cast<std::uint32_t>(FindZero(readNext, end, width) - readNext), text);
            readNext = readEnd;
            return result;
        }
        Core::Types::String result;
        if (!collecting && stop != end)
        {
            const std::uint8_t* textEnd = wholeWindow ? FindZero(readNext, stop, width) : stop;
            result = MakeText(readNext, static_cast<std::uint32_t>(textEnd - readNext), text);
        }
        else
        {
            if (!collected.Append(readNext, static_cast<std::uint32_t>(stop - readNext)))
            {
                Fail();
                return Core::Types::String();
            }
            collecting = true;
            if (stop == end)
            {
                readNext = end;
                continue;
            }
            result = MakeText(collected.GetData(), collected.GetSize(), text);
        }
        const std::uint16_t terminator = CharacterAt(stop, width);
        readNext = stop + width;
        // A CR LF pair ends the line as one terminator. When nothing follows the CR the line simply ends.
        if (terminator == '\r' && Refill(width) && CharacterAt(readNext, width) == '\n')
        {
            readNext += width;
        }
        return result;
    }
    // The data ended before a terminator: the characters so far are the line, and a last partial character goes
    // with them. The reader stays sound.
    readNext = readEnd;
    return collecting ? MakeText(collected.GetData(), collected.GetSize(), text) : MakeText(readNext, 0, text);
}

Core::Types::String StreamReader::ReadLatin1CString()
{
    return ReadCString(1, Text::Latin1);
}

Core::Types::String StreamReader::ReadLatin1Line()
{
    return ReadLine(1, Text::Latin1);
}

Core::Types::String StreamReader::ReadWideCString()
{
    return ReadCString(2, Text::WideUnchanged);
}

Core::Types::String StreamReader::ReadWideLine()
{
    return ReadLine(2, Text::WideUnchanged);
}

Core::Types::String StreamReader::ReadUtf8CString()
{
    return ReadCString(1, Text::Utf8);
}

Core::Types::String StreamReader::ReadUtf8Line()
{
    return ReadLine(1, Text::Utf8);
}

Core::Types::String StreamReader::ReadUtf16Line()
{
    return ReadLine(2, Text::Utf16Decoded);
}

} // namespace Core::IO
