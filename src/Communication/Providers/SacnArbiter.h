#pragma once

#include "Communication/Providers/E131Packet.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace Communication::Providers
{

// Chooses, for one sACN universe, whose levels count when several sources send it: the source with the highest
// priority wins, and among sources of equal priority the one heard from last. Each source's packets must arrive
// in sequence (E1.31's rule), a source that sets the stream-terminated option leaves at once, and one that has
// been silent for 2.5 s is lost. Time is given by the caller, so the rules can be driven without waiting.
class SacnArbiter
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Levels = std::array<std::uint8_t, E131Packet::MaximumSlots>;

    static constexpr std::chrono::milliseconds SourceTimeout{2500};
    // Sources beyond this many on one universe are refused, so a flood of made-up identifiers cannot grow memory;
    // a new source above the lowest priority known takes the slot of a source of that lowest priority.
    static constexpr std::size_t MaximumSources = 16;

    enum class Outcome
    {
        // The packet's source is the winner: its levels are now the universe's levels.
        Applied,
        // Kept for later, but a source of higher priority (or one heard since at equal priority) wins.
        Outranked,
        // Dropped: its sequence number is behind the source's last one.
        OutOfOrder,
        // The source ended its stream and was removed.
        Terminated,
        // Dropped: the universe already has the most sources it keeps, none of them below this one's priority.
        TooManySources,
    };

    // Takes one data packet of this universe (start code 0) received at now. When the winner changes because of
    // the packet (its source left, or dropped its priority), the levels of the new winner become current.
    Outcome Receive(const E131Packet::Data& packet, TimePoint now);

    // Removes the sources silent since now - 2.5 s. True when the current levels changed source.
    bool Expire(TimePoint now);

    // The winner's levels (short frames padded with zero); all zero before any source. Held unchanged when the
    // last source leaves.
    const Levels& GetLevels() const { return levels; }
    // True once levels have been taken from a source; stays true, since the last look is kept.
    bool HasLevels() const { return hasLevels; }
    std::size_t GetSourceCount() const { return sources.size(); }
    // The winning source's identifier and priority; false when there is no source.
    bool GetWinner(E131Packet::Cid& cid, std::uint8_t& priority) const;
    // Raised by one each time the current levels are rewritten.
    std::uint64_t GetRevision() const { return revision; }

private:
    struct Source
    {
        E131Packet::Cid cid{};
        std::uint8_t priority = 0;
        std::uint8_t sequence = 0;
        TimePoint lastHeard{};
        std::uint64_t order = 0; // arrival order of its last accepted packet
        Levels levels{};
    };

    // The index of the winning source, or -1.
    int FindWinner() const;
    // Makes the winner's levels current when the winner changed. True when they were rewritten.
    bool Reselect();

    std::vector<Source> sources;
    Levels levels{};
    bool hasLevels = false;
    E131Packet::Cid current{};
    bool hasCurrent = false;
    std::uint64_t arrivals = 0;
    std::uint64_t revision = 0;
};

} // namespace Communication::Providers
