/*
 * Classifies Art-Net datagrams and builds the DMX, poll and poll reply datagrams. Parse checks the
 * length, the identifier and the op code in that order, then the fields of the one operation, so
 * no byte is read before the length is known to cover it. The builders put the shared fields at
 * the offsets Parse reads back. No state is kept between calls, and a parsed DMX result borrows
 * its levels from the caller's buffer.
 */
#include "Communication/Providers/ArtNetPacket.h"

#include <algorithm>
#include <cstring>

namespace Communication::Providers
{

namespace
{

constexpr std::uint8_t Identifier[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};

void PutHeader(std::uint8_t* out, std::uint16_t opCode)
{
    std::memcpy(out, Identifier, sizeof Identifier);
    out[8] = static_cast<std::uint8_t>(opCode & 0xff); // the op code is the one little-endian field
    out[9] = static_cast<std::uint8_t>(opCode >> 8);
}

void PutVersion(std::uint8_t* out)
{
    out[10] = 0;
    out[11] = ArtNetPacket::ProtocolVersion;
}

// Copies text into a zero-terminated field of size bytes, cutting it to leave room for the terminator.
void PutText(std::uint8_t* out, std::size_t size, std::string_view text)
{
    // A 20-character text in an 18-byte field becomes 17 characters and a zero. The size must be
    // at least 1, or size - 1 would wrap round.
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    std::memset(out + count, 0, size - count);
}

} // namespace

ArtNetPacket::Parsed ArtNetPacket::Parse(const std::uint8_t* data, std::size_t length)
{
    Parsed result;
    // Ten bytes hold the 8-byte identifier and the op code, which are read before the operation is
    // known.
    if (data == nullptr || length < 10)
    {
        result.kind = Kind::Short;
        return result;
    }
    if (std::memcmp(data, Identifier, sizeof Identifier) != 0)
    {
        result.kind = Kind::WrongIdentifier;
        return result;
    }
    // Low byte first: the bytes 0x00 0x50 give 0x5000, which is OpDmx.
    result.opCode = static_cast<std::uint16_t>(data[8] | (data[9] << 8));
    switch (result.opCode)
    {
    case OpDmx: {
        if (length < DmxHeaderSize)
        {
            result.kind = Kind::Short;
            return result;
        }
        if (((data[10] << 8) | data[11]) < ProtocolVersion)
        {
            result.kind = Kind::OldProtocol;
            return result;
        }
        // Bit 7 here would become bit 15 of the port address. Refusing it keeps portAddress at or
        // below 0x7fff, which the provider relies on when it indexes its table without a check.
        if (data[15] & 0x80)
        {
            result.kind = Kind::UniverseOutOfRange;
            return result;
        }
        const std::size_t count = static_cast<std::size_t>((data[16] << 8) | data[17]);
        // The header check above keeps length - DmxHeaderSize from wrapping. A datagram of 118
        // bytes has room for 100 slots, so a claim of 101 is refused; bytes beyond the claimed
        // count are ignored.
        if (count == 0 || count > MaximumSlots || count > length - DmxHeaderSize)
        {
            result.kind = Kind::BadLength;
            return result;
        }
        result.kind = Kind::Dmx;
        result.dmx.sequence = data[12];
        result.dmx.physical = data[13];
        result.dmx.portAddress = static_cast<std::uint16_t>((data[15] << 8) | data[14]);
        result.dmx.levels = data + DmxHeaderSize;
        result.dmx.count = static_cast<std::uint16_t>(count);
        return result;
    }
    case OpPoll:
        if (length < PollSize)
        {
            result.kind = Kind::Short;
            return result;
        }
        if (((data[10] << 8) | data[11]) < ProtocolVersion)
        {
            result.kind = Kind::OldProtocol;
            return result;
        }
        result.kind = Kind::Poll;
        result.poll.flags = data[12];
        result.poll.diagnosticsPriority = data[13];
        return result;
    default:
        result.kind = Kind::Other;
        return result;
    }
}

// A kind counts as malformed unless it is named here, so a new kind that is to be accepted must be
// added to this test.
bool ArtNetPacket::IsMalformed(Kind kind)
{
    return kind != Kind::Dmx && kind != Kind::Poll && kind != Kind::Other;
}

std::vector<std::uint8_t> ArtNetPacket::BuildDmx(std::uint16_t portAddress, std::uint8_t sequence,
                                                 const std::uint8_t* levels, std::size_t count)
{
    count = std::min(count, MaximumSlots);
    // Rounds up to an even number of at least 2: 3 levels give 4 slots, 0 give 2 and 512 stay 512.
    // Added slots keep the zero the vector starts with.
    const std::size_t slots = std::max<std::size_t>(2, count + (count & 1));
    std::vector<std::uint8_t> out(DmxHeaderSize + slots, 0);
    PutHeader(out.data(), OpDmx);
    PutVersion(out.data());
    out[12] = sequence;
    out[13] = 0;
    out[14] = static_cast<std::uint8_t>(portAddress & 0xff);
    out[15] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7f);
    out[16] = static_cast<std::uint8_t>(slots >> 8);
    out[17] = static_cast<std::uint8_t>(slots & 0xff);
    if (count > 0)
        std::memcpy(out.data() + DmxHeaderSize, levels, count);
    return out;
}

std::vector<std::uint8_t> ArtNetPacket::BuildPoll(std::uint8_t flags)
{
    std::vector<std::uint8_t> out(PollSize, 0);
    PutHeader(out.data(), OpPoll);
    PutVersion(out.data());
    out[12] = flags;
    return out;
}

std::array<std::uint8_t, ArtNetPacket::PollReplySize> ArtNetPacket::BuildPollReply(const PollReplyInfo& info)
{
    std::array<std::uint8_t, PollReplySize> out{};
    std::uint8_t* p = out.data();
    // PutVersion is not called for this datagram, since its bytes 10 to 13 carry the address.
    PutHeader(p, OpPollReply);
    p[10] = static_cast<std::uint8_t>(info.address >> 24); // the address in network order
    p[11] = static_cast<std::uint8_t>(info.address >> 16);
    p[12] = static_cast<std::uint8_t>(info.address >> 8);
    p[13] = static_cast<std::uint8_t>(info.address);
    p[14] = static_cast<std::uint8_t>(Port & 0xff); // little-endian, as the op code
    p[15] = static_cast<std::uint8_t>(Port >> 8);
    p[16] = static_cast<std::uint8_t>(info.firmwareVersion >> 8);
    p[17] = static_cast<std::uint8_t>(info.firmwareVersion & 0xff);
    p[18] = static_cast<std::uint8_t>(info.net & 0x7f);
    p[19] = static_cast<std::uint8_t>(info.subNet & 0x0f);
    p[20] = 0x00; // OEM code: unknown
    p[21] = 0xff;
    p[22] = 0; // no UBEA firmware
    // Status 1: indicators normal, port addresses set over the network.
    p[23] = 0xe0;
    p[24] = 0; // ESTA manufacturer code (low byte first)
    p[25] = 0;
    PutText(p + 26, 18, info.shortName);
    PutText(p + 44, 64, info.longName);
    PutText(p + 108, 64, info.nodeReport);
    // The port arrays have four elements, so a larger portCount is cut before the loop indexes
    // them.
    const std::uint8_t ports = std::min<std::uint8_t>(info.portCount, 4);
    p[172] = 0;
    p[173] = ports;
    for (std::uint8_t i = 0; i < ports; ++i)
    {
        p[174 + i] = 0x80;                                                       // DMX512 output (Art-Net to DMX)
        p[182 + i] = static_cast<std::uint8_t>(info.receiving[i] ? 0x80 : 0x00); // data is being output
        // Just the low four bits go here; net and sub-net are in bytes 18 and 19. Port address
        // 0x0123 is net 1, sub-net 2, universe 3.
        p[190 + i] = static_cast<std::uint8_t>(info.universes[i] & 0x0f);
    }
    p[200] = StyleVisualiser;
    std::memcpy(p + 201, info.mac.data(), info.mac.size());
    // Copies the bytes written above, so the address must be in place first.
    std::memcpy(p + 207, p + 10, 4); // the root device's address
    p[211] = info.bindIndex;
    // Status 2: 15-bit port addresses.
    p[212] = 0x08;
    return out;
}

} // namespace Communication::Providers
