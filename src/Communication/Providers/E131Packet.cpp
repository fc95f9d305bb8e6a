/*
 * Reads and writes E1.31 data packets by fixed byte offsets, with every multi-byte number stored
 * high byte first. Parse works from the outermost layer inward and returns at the first check that
 * fails, so each check may rely on those before it. What it returns points into the caller's
 * datagram, which must outlive the source name and the levels. BuildData fills the same layout
 * through the same offsets, so a change to one offset moves both sides together. Nothing is
 * remembered between calls; the sequence rule gets both numbers from its caller.
 */
#include "Communication/Providers/E131Packet.h"

#include <algorithm>
#include <cstring>

namespace Communication::Providers
{

namespace
{

constexpr std::uint8_t PacketIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr std::uint32_t VectorRootData = 0x00000004;
constexpr std::uint32_t VectorRootExtended = 0x00000008;
constexpr std::uint32_t VectorFramingData = 0x00000002;
constexpr std::uint8_t VectorDmpSetProperty = 0x02;
constexpr std::uint8_t AddressAndDataType = 0xa1;

// Offsets of the three layers' length fields and of the fields that follow.
constexpr std::size_t RootLength = 16;
// Offsets count from the start of the datagram, and each follows from the size of the field before
// it: the identifier at 22 takes 16 bytes, so the framing layer starts at 38.
constexpr std::size_t RootVector = 18;
constexpr std::size_t CidOffset = 22;
constexpr std::size_t FramingLength = 38;
constexpr std::size_t FramingVector = 40;
constexpr std::size_t SourceName = 44;
constexpr std::size_t SourceNameSize = 64;
constexpr std::size_t Priority = 108;
constexpr std::size_t SynchronizationAddress = 109;
constexpr std::size_t Sequence = 111;
constexpr std::size_t Options = 112;
constexpr std::size_t Universe = 113;
constexpr std::size_t DmpLength = 115;
constexpr std::size_t DmpVector = 117;
constexpr std::size_t DmpType = 118;
constexpr std::size_t FirstAddress = 119;
constexpr std::size_t Increment = 121;
constexpr std::size_t ValueCount = 123;
constexpr std::size_t StartCode = 125;

std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t Get32(const std::uint8_t* p)
{
    // The casts come before the shifts because a top byte of 0x80 or more, shifted by 24 as a
    // plain int, would reach the sign bit.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void Put16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

void Put32(std::uint8_t* p, std::uint32_t value)
{
    Put16(p, static_cast<std::uint16_t>(value >> 16));
    Put16(p + 2, static_cast<std::uint16_t>(value));
}

// A layer's flags (always 0x7) and length: the length counts from the field to the end of the packet.
void PutFlagsAndLength(std::uint8_t* p, std::size_t length)
{
    // The flags take the top four bits and the length the lower twelve. A full packet of 638 bytes
    // has a root length of 638 - 16 = 622 (0x26e), stored as 0x726e.
    Put16(p, static_cast<std::uint16_t>(0x7000 | (length & 0x0fff)));
}

// Splits the field that PutFlagsAndLength makes. The length is set even when the flags are wrong,
// so callers must look at the result before using it.
bool ReadFlagsAndLength(const std::uint8_t* p, std::size_t& length)
{
    const std::uint16_t value = Get16(p);
    length = value & 0x0fff;
    return (value >> 12) == 0x7;
}

} // namespace

E131Packet::Parsed E131Packet::Parse(const std::uint8_t* data, std::size_t length)
{
    Parsed result;
    // The root layer alone is enough to tell an extended (synchronisation or discovery) packet.
    if (data == nullptr || length < CidOffset)
    {
        result.kind = Kind::Short;
        return result;
    }
    if (Get16(data) != 0x0010 || Get16(data + 2) != 0 ||
        std::memcmp(data + 4, PacketIdentifier, sizeof PacketIdentifier) != 0)
    {
        result.kind = Kind::WrongIdentifier;
        return result;
    }
    std::size_t rootLength = 0;
    if (!ReadFlagsAndLength(data + RootLength, rootLength))
    {
        result.kind = Kind::BadField;
        return result;
    }
    const std::uint32_t rootVector = Get32(data + RootVector);
    if (rootVector != VectorRootData && rootVector != VectorRootExtended)
    {
        result.kind = Kind::BadField;
        return result;
    }
    // The full header is asked only of data packets; a shorter extended packet must still get as
    // far as Kind::Other.
    if (rootVector == VectorRootData && length < HeaderSize)
    {
        result.kind = Kind::Short;
        return result;
    }
    // The first check left at least 22 bytes, so this subtraction cannot wrap.
    if (rootLength > length - RootLength)
    {
        result.kind = Kind::BadLength;
        return result;
    }
    if (rootVector == VectorRootExtended)
    {
        // Synchronisation and discovery packets carry no levels.
        result.kind = Kind::Other;
        return result;
    }
    // Bytes after the root layer's extent are not part of the packet.
    const std::size_t extent = RootLength + rootLength;
    // The extent is now known to lie within the datagram, so once it covers HeaderSize every fixed
    // offset below can be read.
    if (extent < HeaderSize)
    {
        result.kind = Kind::BadLength;
        return result;
    }
    std::size_t framingLength = 0;
    std::size_t dmpLength = 0;
    if (!ReadFlagsAndLength(data + FramingLength, framingLength) || !ReadFlagsAndLength(data + DmpLength, dmpLength))
    {
        result.kind = Kind::BadField;
        return result;
    }
    // The count includes the start code: 513 stands for 512 slots, and 1 for a packet without
    // slots.
    const std::size_t count = Get16(data + ValueCount);
    // All lengths must end at the same byte. With 512 slots the extent is 638, the framing length
    // 600, the DMP length 523, and 125 + 513 gives 638 again.
    if (framingLength != extent - FramingLength || dmpLength != extent - DmpLength || count == 0 ||
        count > MaximumSlots + 1 || StartCode + count != extent)
    {
        result.kind = Kind::BadLength;
        return result;
    }
    if (Get32(data + FramingVector) != VectorFramingData || data[DmpVector] != VectorDmpSetProperty ||
        data[DmpType] != AddressAndDataType || Get16(data + FirstAddress) != 0 || Get16(data + Increment) != 1 ||
        data[Priority] > MaximumPriority)
    {
        result.kind = Kind::BadField;
        return result;
    }
    Data& d = result.data;
    d.universe = Get16(data + Universe);
    if (d.universe < MinimumUniverse || d.universe > MaximumUniverse)
    {
        result.kind = Kind::UniverseOutOfRange;
        return result;
    }
    std::memcpy(d.cid.data(), data + CidOffset, d.cid.size());
    const char* name = reinterpret_cast<const char*>(data + SourceName);
    // A name that fills all 64 bytes without a zero is accepted; the bound keeps the search inside
    // the field.
    d.sourceName = std::string_view(name, strnlen(name, SourceNameSize));
    d.priority = data[Priority];
    d.synchronizationAddress = Get16(data + SynchronizationAddress);
    d.sequence = data[Sequence];
    d.options = data[Options];
    d.startCode = data[StartCode];
    // With no slots this points just past the header, so it may be read only as far as count
    // allows.
    d.levels = data + StartCode + 1;
    d.count = static_cast<std::uint16_t>(count - 1);
    // A packet with another start code has passed every check and keeps its data filled in, unlike
    // an extended packet, whose data stays at the defaults.
    result.kind = d.startCode == 0 ? Kind::Data : Kind::Other;
    return result;
}

bool E131Packet::IsMalformed(Kind kind)
{
    return kind != Kind::Data && kind != Kind::Other;
}

std::vector<std::uint8_t> E131Packet::BuildData(const DataInfo& info, const std::uint8_t* levels, std::size_t count)
{
    count = std::min(count, MaximumSlots);
    // The zero fill also supplies the fields not written below: the post-amble size, the
    // synchronisation address, the first address and the rest of the source name.
    std::vector<std::uint8_t> out(HeaderSize + count, 0);
    std::uint8_t* p = out.data();
    const std::size_t size = out.size();
    Put16(p, 0x0010);
    std::memcpy(p + 4, PacketIdentifier, sizeof PacketIdentifier);
    PutFlagsAndLength(p + RootLength, size - RootLength);
    Put32(p + RootVector, VectorRootData);
    std::memcpy(p + CidOffset, info.cid.data(), info.cid.size());
    PutFlagsAndLength(p + FramingLength, size - FramingLength);
    Put32(p + FramingVector, VectorFramingData);
    // At most 63 bytes are copied, so the field always ends in a zero; a longer name is cut.
    std::memcpy(p + SourceName, info.sourceName.data(), std::min(info.sourceName.size(), SourceNameSize - 1));
    p[Priority] = info.priority;
    p[Sequence] = info.sequence;
    p[Options] = info.options;
    Put16(p + Universe, info.universe);
    PutFlagsAndLength(p + DmpLength, size - DmpLength);
    p[DmpVector] = VectorDmpSetProperty;
    p[DmpType] = AddressAndDataType;
    Put16(p + Increment, 1);
    Put16(p + ValueCount, static_cast<std::uint16_t>(count + 1));
    p[StartCode] = info.startCode;
    // The test lets callers pass null levels with a count of 0, which memcpy does not permit.
    if (count > 0)
        std::memcpy(p + StartCode + 1, levels, count);
    return out;
}

std::uint32_t E131Packet::MulticastGroup(std::uint16_t universe)
{
    // Universe 258 is 0x0102 and gives 239.255.1.2.
    return (239u << 24) | (255u << 16) | universe;
}

bool E131Packet::IsOutOfOrder(std::uint8_t last, std::uint8_t next)
{
    // The difference is taken modulo 256 and read as signed, so the wrap from 255 to 0 counts as a
    // step forward: 250 to 5 gives 11 and is accepted. From 100, the numbers 81 to 100 are
    // dropped, while 80 gives -20 and passes as a restart.
    const int difference = static_cast<std::int8_t>(static_cast<std::uint8_t>(next - last));
    return difference <= 0 && difference > -20;
}

} // namespace Communication::Providers
