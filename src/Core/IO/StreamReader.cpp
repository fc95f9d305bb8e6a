#include "Core/IO/StreamReader.h"

#include <bit>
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

} // namespace Core::IO
