#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Communication::Providers
{

// Art-Net 4 datagrams as pure functions over bytes: the reader classifies a datagram and points into it, the
// writers build the datagrams this system sends (and tests send). Nothing here touches a socket.
class ArtNetPacket
{
public:
    static constexpr std::uint16_t Port = 6454;
    static constexpr std::uint16_t OpPoll = 0x2000;
    static constexpr std::uint16_t OpPollReply = 0x2100;
    static constexpr std::uint16_t OpDmx = 0x5000;
    static constexpr std::uint16_t ProtocolVersion = 14;
    static constexpr std::size_t DmxHeaderSize = 18;
    static constexpr std::size_t PollSize = 14;
    static constexpr std::size_t PollReplySize = 239;
    static constexpr std::size_t MaximumSlots = 512;
    // Port addresses are 15 bits: net (7 bits), sub-net (4 bits), universe (4 bits).
    static constexpr std::uint16_t MaximumPortAddress = 0x7fff;

    enum class Kind
    {
        Dmx,
        Poll,
        // A well-formed Art-Net datagram of an operation this system does not handle (including our own replies).
        Other,
        // Dropped: shorter than its fixed part.
        Short,
        // Dropped: not "Art-Net" followed by a zero.
        WrongIdentifier,
        // Dropped: a protocol version older than 14.
        OldProtocol,
        // Dropped: the DMX length is 0, above 512 or longer than the bytes that follow.
        BadLength,
        // Dropped: the net byte's top bit is set, so the port address has more than 15 bits.
        UniverseOutOfRange,
    };

    struct Dmx
    {
        std::uint16_t portAddress = 0;
        std::uint8_t sequence = 0;
        std::uint8_t physical = 0;
        // Points into the parsed datagram; count slots, 1 to 512.
        const std::uint8_t* levels = nullptr;
        std::uint16_t count = 0;
    };

    struct Poll
    {
        std::uint8_t flags = 0;
        std::uint8_t diagnosticsPriority = 0;
    };

    struct Parsed
    {
        Kind kind = Kind::Short;
        std::uint16_t opCode = 0;
        Dmx dmx;
        Poll poll;
    };

    // Reads one datagram; every size comes from the bytes really there.
    static Parsed Parse(const std::uint8_t* data, std::size_t length);

    // True for the kinds that are dropped as malformed.
    static bool IsMalformed(Kind kind);

    // An ArtDmx with the levels (count 1 to 512; an odd count is padded to even with a zero slot).
    static std::vector<std::uint8_t> BuildDmx(std::uint16_t portAddress, std::uint8_t sequence,
                                              const std::uint8_t* levels, std::size_t count);
    static std::vector<std::uint8_t> BuildPoll(std::uint8_t flags = 0);

    // What a node tells controllers about itself: up to four output ports that share one net and sub-net.
    struct PollReplyInfo
    {
        std::uint32_t address = 0; // host order
        std::uint16_t firmwareVersion = 0;
        std::uint8_t net = 0;
        std::uint8_t subNet = 0;
        std::uint8_t bindIndex = 1;
        std::string_view shortName;
        std::string_view longName;
        std::string_view nodeReport;
        std::array<std::uint8_t, 6> mac{};
        std::uint8_t portCount = 0;              // 0 to 4
        std::array<std::uint8_t, 4> universes{}; // low four bits of each port's address
        std::array<bool, 4> receiving{};         // data is arriving on the port
    };

    static constexpr std::uint8_t StyleVisualiser = 0x04;

    static std::array<std::uint8_t, PollReplySize> BuildPollReply(const PollReplyInfo& info);
};

} // namespace Communication::Providers
