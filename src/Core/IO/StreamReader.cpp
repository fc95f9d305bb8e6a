#include "Core/IO/StreamReader.h"

#include <cstring>

namespace Core::IO
{

std::uint32_t StreamReader::ReadUInt32()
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

std::int32_t StreamReader::ReadInt32()
{
    return static_cast<std::int32_t>(ReadUInt32());
}

std::uint16_t StreamReader::ReadUInt16()
{
    std::uint8_t bytes[2] = {};
    ReadExactly(bytes, 2);
    if (HasFailed())
    {
        return 0;
    }
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint8_t StreamReader::ReadUInt8()
{
    std::uint8_t byte = 0;
    ReadExactly(&byte, 1);
    return HasFailed() ? 0 : byte;
}

float StreamReader::ReadFloat()
{
    std::uint32_t bits = ReadUInt32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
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

} // namespace Core::IO
