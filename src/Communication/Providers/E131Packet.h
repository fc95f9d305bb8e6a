#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Communication::Providers
{

// ANSI E1.31 (streaming ACN) data packets as pure functions over bytes: the reader validates the root, framing
// and DMP layers and points into the datagram, the writer builds data packets (tests and peers send them).
class E131Packet
{
public:
    static constexpr std::uint16_t Port = 5568;
    static constexpr std::uint16_t MinimumUniverse = 1;
    static constexpr std::uint16_t MaximumUniverse = 63999;
    static constexpr std::uint8_t MaximumPriority = 200;
    static constexpr std::uint8_t DefaultPriority = 100;
    static constexpr std::size_t HeaderSize = 126; // through the start code
    static constexpr std::size_t MaximumSlots = 512;
    static constexpr std::size_t MaximumSize = HeaderSize + MaximumSlots;

    static constexpr std::uint8_t OptionPreview = 0x80;
    static constexpr std::uint8_t OptionStreamTerminated = 0x40;
    static constexpr std::uint8_t OptionForceSynchronization = 0x20;

    using Cid = std::array<std::uint8_t, 16>;

    enum class Kind
    {
        Data,
        // A valid streaming-ACN packet that carries no DMX levels: synchronisation and discovery packets, and
        // data packets with a start code other than zero.
        Other,
        // Dropped: shorter than the three layers' fixed parts.
        Short,
        // Dropped: the preamble, post-amble or packet identifier is not that of ACN.
        WrongIdentifier,
        // Dropped: a layer's length runs past the end of the datagram, or the layers' lengths disagree.
        BadLength,
        // Dropped: a vector, the address and data type, the first address or the increment is not the one of a
        // DMX data packet, or the priority is above 200.
        BadField,
        // Dropped: universe 0 or above 63999.
        UniverseOutOfRange,
    };

    struct Data
    {
        Cid cid{};
        std::string_view sourceName; // points into the datagram, up to its first zero
        std::uint8_t priority = DefaultPriority;
        std::uint16_t synchronizationAddress = 0;
        std::uint8_t sequence = 0;
        std::uint8_t options = 0;
        std::uint16_t universe = 0;
        std::uint8_t startCode = 0;
        const std::uint8_t* levels = nullptr; // the slots after the start code
        std::uint16_t count = 0;              // 0 to 512
    };

    struct Parsed
    {
        Kind kind = Kind::Short;
        Data data;
    };

    static Parsed Parse(const std::uint8_t* data, std::size_t length);
    static bool IsMalformed(Kind kind);

    struct DataInfo
    {
        Cid cid{};
        std::string_view sourceName;
        std::uint8_t priority = DefaultPriority;
        std::uint8_t sequence = 0;
        std::uint8_t options = 0;
        std::uint16_t universe = 1;
        std::uint8_t startCode = 0;
    };

    // A data packet with count slots (at most 512) after the start code.
    static std::vector<std::uint8_t> BuildData(const DataInfo& info, const std::uint8_t* levels, std::size_t count);

    // The multicast group of a universe, 239.255.{high byte}.{low byte}, host order.
    static std::uint32_t MulticastGroup(std::uint16_t universe);

    // True when a packet with sequence number next should be dropped after last: E1.31 drops a packet whose
    // number is up to 19 behind the last one or equal to it, and accepts any larger jump as a restart.
    static bool IsOutOfOrder(std::uint8_t last, std::uint8_t next);
};

} // namespace Communication::Providers
