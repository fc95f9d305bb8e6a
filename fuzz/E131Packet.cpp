// Feeds arbitrary datagrams to the E1.31 reader and hands what it accepts to a source arbiter: accepted packets
// point inside the datagram, rebuild into a packet that reads back the same, and never crash the arbiter.

#include "Communication/Providers/E131Packet.h"
#include "Communication/Providers/SacnArbiter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using Communication::Providers::E131Packet;
using Communication::Providers::SacnArbiter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = E131Packet::Parse(data, size);
    if (parsed.kind != E131Packet::Kind::Data)
        return 0;
    const auto& d = parsed.data;
    if (d.universe < E131Packet::MinimumUniverse || d.universe > E131Packet::MaximumUniverse ||
        d.priority > E131Packet::MaximumPriority || d.count > E131Packet::MaximumSlots)
        std::abort();
    if (d.levels < data || d.levels + d.count > data + size ||
        reinterpret_cast<const std::uint8_t*>(d.sourceName.data()) < data ||
        reinterpret_cast<const std::uint8_t*>(d.sourceName.data()) + d.sourceName.size() > data + size)
        std::abort();
    E131Packet::DataInfo info;
    info.cid = d.cid;
    info.sourceName = d.sourceName;
    info.priority = d.priority;
    info.sequence = d.sequence;
    info.options = d.options;
    info.universe = d.universe;
    const auto rebuilt = E131Packet::BuildData(info, d.levels, d.count);
    const auto again = E131Packet::Parse(rebuilt.data(), rebuilt.size());
    // A received name may fill all 64 bytes without its zero; a built packet keeps the zero, so 63 bytes come back.
    const auto sentName = d.sourceName.substr(0, 63);
    if (again.kind != E131Packet::Kind::Data || again.data.universe != d.universe || again.data.count != d.count ||
        again.data.sourceName != sentName || std::memcmp(again.data.levels, d.levels, d.count) != 0)
        std::abort();
    SacnArbiter arbiter;
    const auto outcome = arbiter.Receive(d, SacnArbiter::TimePoint{});
    const bool terminated = (d.options & E131Packet::OptionStreamTerminated) != 0;
    if ((outcome == SacnArbiter::Outcome::Applied) == terminated)
        std::abort();
    if (outcome == SacnArbiter::Outcome::Applied && std::memcmp(arbiter.GetLevels().data(), d.levels, d.count) != 0)
        std::abort();
    return 0;
}
