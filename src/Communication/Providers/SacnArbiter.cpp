/*
 * Keeps a table of the sources heard on one universe and copies the winner's levels into the
 * current levels. Receive updates the sender's entry first and picks the winner afterwards, while
 * Expire removes silent entries; both use Reselect when the winner may have changed. The revision
 * moves with each rewrite of the current levels, which is how a caller notices new ones.
 */
#include "Communication/Providers/SacnArbiter.h"

#include <algorithm>
#include <cstring>

namespace Communication::Providers
{

SacnArbiter::Outcome SacnArbiter::Receive(const E131Packet::Data& packet, TimePoint now)
{
    auto found =
        std::find_if(sources.begin(), sources.end(), [&](const Source& source) { return source.cid == packet.cid; });
    // This comes before the termination test, so a late terminating packet cannot remove a source
    // that has sent newer ones.
    if (found != sources.end() && E131Packet::IsOutOfOrder(found->sequence, packet.sequence))
        return Outcome::OutOfOrder;
    if (packet.options & E131Packet::OptionStreamTerminated)
    {
        // The levels of a terminating packet are not used.
        if (found != sources.end())
        {
            sources.erase(found);
            Reselect();
        }
        return Outcome::Terminated;
    }
    if (found == sources.end())
    {
        if (sources.size() < MaximumSources)
        {
            sources.emplace_back();
            found = sources.end() - 1;
        }
        else
        {
            // A full table gives way only to a source above its lowest priority: that source (of those, the one
            // heard from least recently) loses its slot, so made-up sources cannot shut out a console.
            found = std::min_element(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
                return a.priority < b.priority || (a.priority == b.priority && a.order < b.order);
            });
            // Equal priority is not enough. With all 16 sources at 100, a new one at 100 is
            // refused and one at 101 takes a slot.
            if (packet.priority <= found->priority)
                return Outcome::TooManySources;
            *found = Source();
        }
        found->cid = packet.cid;
    }
    Source& source = *found;
    source.priority = packet.priority;
    source.sequence = packet.sequence;
    source.lastHeard = now;
    // Each accepted packet gets a number of its own, so two sources never tie in FindWinner, even
    // when their times are equal.
    source.order = ++arrivals;
    const std::size_t count = std::min<std::size_t>(packet.count, source.levels.size());
    if (count > 0)
        std::memcpy(source.levels.data(), packet.levels, count);
    // Clears what a longer earlier frame left behind: after 512 slots, a frame of 3 sets slots 4
    // to 512 to zero.
    std::fill(source.levels.begin() + static_cast<std::ptrdiff_t>(count), source.levels.end(), 0);

    const int winner = FindWinner();
    // Each packet of the winner rewrites the levels and raises the revision, even when the values
    // are the same.
    if (winner >= 0 && sources[static_cast<std::size_t>(winner)].cid == packet.cid)
    {
        levels = source.levels;
        current = source.cid;
        hasCurrent = true;
        hasLevels = true;
        ++revision;
        return Outcome::Applied;
    }
    // This source may have been the winner and lowered its priority below another's.
    Reselect();
    return Outcome::Outranked;
}

bool SacnArbiter::Expire(TimePoint now)
{
    const auto before = sources.size();
    std::erase_if(sources, [&](const Source& source) { return now - source.lastHeard >= SourceTimeout; });
    if (sources.size() == before)
        return false;
    // The result is false too when only a losing source expired, or when no source remains.
    return Reselect();
}

bool SacnArbiter::GetWinner(E131Packet::Cid& cid, std::uint8_t& priority) const
{
    const int winner = FindWinner();
    if (winner < 0)
        return false;
    cid = sources[static_cast<std::size_t>(winner)].cid;
    priority = sources[static_cast<std::size_t>(winner)].priority;
    return true;
}

int SacnArbiter::FindWinner() const
{
    int best = -1;
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        if (best < 0)
        {
            best = static_cast<int>(i);
            continue;
        }
        const Source& a = sources[i];
        const Source& b = sources[static_cast<std::size_t>(best)];
        // At equal priority the later packet wins, so two such sources that both keep sending take
        // turns.
        if (a.priority > b.priority || (a.priority == b.priority && a.order > b.order))
            best = static_cast<int>(i);
    }
    return best;
}

// Without a winner, the levels and the revision stay as they are, so callers that compare
// revisions see no change. The same holds when the winner is still the source whose levels are
// current.
bool SacnArbiter::Reselect()
{
    const int winner = FindWinner();
    if (winner < 0)
    {
        // The last look stays.
        hasCurrent = false;
        return false;
    }
    const Source& source = sources[static_cast<std::size_t>(winner)];
    if (hasCurrent && source.cid == current)
        return false;
    levels = source.levels;
    current = source.cid;
    hasCurrent = true;
    hasLevels = true;
    ++revision;
    return true;
}

} // namespace Communication::Providers
