// Feeds arbitrary datagrams to the Art-Net reader: whatever it accepts points inside the datagram and rebuilds
// into a datagram that reads back the same; everything else is classified, never read past its end.

#include "Communication/Providers/ArtNetPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using Communication::Providers::ArtNetPacket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = ArtNetPacket::Parse(data, size);
    if (parsed.kind != ArtNetPacket::Kind::Dmx)
        return 0;
    const auto& dmx = parsed.dmx;
    if (dmx.count == 0 || dmx.count > ArtNetPacket::MaximumSlots || dmx.portAddress > ArtNetPacket::MaximumPortAddress)
        std::abort();
    if (dmx.levels < data || dmx.levels + dmx.count > data + size)
        std::abort();
    const auto rebuilt = ArtNetPacket::BuildDmx(dmx.portAddress, dmx.sequence, dmx.levels, dmx.count);
    const auto again = ArtNetPacket::Parse(rebuilt.data(), rebuilt.size());
    if (again.kind != ArtNetPacket::Kind::Dmx || again.dmx.portAddress != dmx.portAddress ||
        again.dmx.count < dmx.count || std::memcmp(again.dmx.levels, dmx.levels, dmx.count) != 0)
        std::abort();
    return 0;
}
