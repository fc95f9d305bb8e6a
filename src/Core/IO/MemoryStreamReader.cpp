#include "Core/IO/MemoryStreamReader.h"

#include "Core/IO/ReadSupport.h"

#include <cstring>

namespace Core::IO
{

MemoryStreamReader::MemoryStreamReader(const void* data, std::uint32_t size)
    : data(static_cast<const std::uint8_t*>(data)), size(data != nullptr ? size : 0)
{
    readNext = this->data;
    readEnd = this->data + this->size;
}

void MemoryStreamReader::Seek(std::int32_t offset, bool absolute)
{
    std::int64_t target = absolute ? static_cast<std::int64_t>(offset) : static_cast<std::int64_t>(Position()) + offset;
    if (target < 0 || target > size)
    {
        Fail();
        return;
    }
    MoveTo(static_cast<std::uint32_t>(target));
}

void MemoryStreamReader::ReadExactly(void* buffer, std::uint32_t count)
{
    if (failed)
    {
        return;
    }
    if (count > Left())
    {
        Fail();
        return;
    }
    if (buffer != nullptr && count != 0)
    {
        std::memcpy(buffer, readNext, count);
    }
    Advance(count);
}

std::uint32_t MemoryStreamReader::Read(void* buffer, std::uint32_t count)
{
    if (failed)
    {
        return 0;
    }
    std::uint32_t remaining = Left();
    std::uint32_t take = count < remaining ? count : remaining;
    if (buffer != nullptr && take != 0)
    {
        std::memcpy(buffer, readNext, take);
    }
    Advance(take);
    return take;
}

Core::Types::String MemoryStreamReader::ReadString()
{
    std::uint32_t count = ReadUInt32();
    if (failed || count == 0)
    {
        return Core::Types::String();
    }
    if (count - 1 > Left())
    {
        Fail();
        return Core::Types::String();
    }
    Core::Types::String result = DecodeUtf8(readNext, count - 1);
    Advance(count - 1);
    return result;
}

Core::Types::String MemoryStreamReader::ReadUtf8Bytes(std::uint32_t count)
{
    if (failed)
    {
        return Core::Types::String();
    }
    if (count > Left())
    {
        Fail();
        return Core::Types::String();
    }
    Core::Types::String result = DecodeUtf8(readNext, count);
    Advance(count);
    return result;
}

Core::Types::String MemoryStreamReader::ReadCString8(Text text)
{
    std::uint32_t remaining = Left();
    const void* end = remaining != 0 ? std::memchr(readNext, 0, remaining) : nullptr;
    if (failed || end == nullptr)
    {
        Fail();
        return Core::Types::String();
    }
    auto length = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - (readNext));
    Core::Types::String result = text == Text::Latin1 ? DecodeLatin1(readNext, length) : DecodeUtf8(readNext, length);
    Advance(length + 1);
    return result;
}

Core::Types::String MemoryStreamReader::ReadLatin1CString()
{
    return ReadCString8(Text::Latin1);
}

Core::Types::String MemoryStreamReader::ReadUtf8CString()
{
    return ReadCString8(Text::Utf8);
}

Core::Types::String MemoryStreamReader::ReadWideCString()
{
    if (failed || Left() < 2)
    {
        Fail();
        return Core::Types::String();
    }
    std::uint32_t units = Left() / 2;
    const std::uint8_t* start = readNext;
    for (std::uint32_t i = 0; i < units; ++i)
    {
        if (start[2 * i] == 0 && start[2 * i + 1] == 0)
        {
            Core::Types::String result = DecodeWideUnchanged(start, i);
            Advance(2 * (i + 1));
            return result;
        }
    }
    Fail();
    return Core::Types::String();
}

Core::Types::String MemoryStreamReader::ReadLine(std::uint32_t width, Text text)
{
    std::uint32_t remaining = Left();
    if (failed || remaining < width)
    {
        return Core::Types::String();
    }
    const std::uint8_t* start = readNext;
    std::uint32_t characters = remaining / width;
    auto at = [&](std::uint32_t i) -> std::uint16_t {
        return width == 1 ? start[i] : static_cast<std::uint16_t>(start[2 * i] | start[2 * i + 1] << 8);
    };
    std::uint32_t length = 0;
    std::uint32_t consumed = characters * width;
    for (; length < characters; ++length)
    {
        std::uint16_t c = at(length);
        if (c == '\n')
        {
            consumed = (length + 1) * width;
            break;
        }
        if (c == '\r')
        {
            bool pair = length + 1 < characters && at(length + 1) == '\n';
            consumed = (length + (pair ? 2 : 1)) * width;
            break;
        }
    }
    if (length == characters)
    {
        // No terminator: the rest of the data (its whole characters) is the line, and the reader moves to the end.
        consumed = remaining;
    }
    // A 0 character inside the line ends its text.
    std::uint32_t textLength = 0;
    while (textLength < length && at(textLength) != 0)
    {
        ++textLength;
    }
    Core::Types::String result;
    switch (text)
    {
    case Text::Latin1:
        result = DecodeLatin1(start, textLength);
        break;
    case Text::Utf8:
        result = DecodeUtf8(start, textLength);
        break;
    case Text::WideUnchanged:
        result = DecodeWideUnchanged(start, textLength);
        break;
    case Text::Utf16Decoded:
        result = DecodeUtf16(start, textLength);
        break;
    }
    Advance(consumed);
    return result;
}

Core::Types::String MemoryStreamReader::ReadLatin1Line()
{
    return ReadLine(1, Text::Latin1);
}

Core::Types::String MemoryStreamReader::ReadWideLine()
{
    return ReadLine(2, Text::WideUnchanged);
}

Core::Types::String MemoryStreamReader::ReadUtf8Line()
{
    return ReadLine(1, Text::Utf8);
}

Core::Types::String MemoryStreamReader::ReadUtf16Line()
{
    return ReadLine(2, Text::Utf16Decoded);
}

} // namespace Core::IO
