#pragma once

#include <atomic>
#include <cstdint>

namespace Model::Base
{

// A count that moves whenever something a lighting fixture's real-time update takes from its make-up into the
// beam blocks may have changed: a wheel, a frame list, a frame, a filter or a gobo was made, notified a change of
// its own or was destroyed, or a light source (whose apertures are fixed when it is made) was made or destroyed.
// Every change of such a node notifies (DocumentProperty, DocumentNodeProperty and DocumentNodeList all do,
// attached or not), so what the update worked out from them at one count stays true for as long as the count
// stands: the fixtures keep their wheels' frame descriptions and the cells their first light source lights that
// way, instead of walking to every frame and aperture on every tick.
//
// One count for the process: such edits are rare beside the mechanical ticks that read it, and a move only
// costs each fixture one fresh description.
class BeamContentRevision
{
public:
    static std::uint64_t Current() { return count.load(std::memory_order_acquire); }
    static void Advance()
    {
        if (heldBack != 0)
        {
            moveHeld = true;
            return;
        }
        count.fetch_add(1, std::memory_order_acq_rel);
    }

    // Holds back the calling thread's moves while it lives and makes one move at its end when any was held: an
    // edit that reaches thousands of such nodes at once (a frame list carried into its copies) moves the count
    // once instead of taking the shared count's cache line once per node. What a reader relies on stays true:
    // the count moves after the last of those edits. Other threads' moves are not held; scopes nest.
    class HoldScope
    {
    public:
        HoldScope() { ++heldBack; }
        ~HoldScope()
        {
            if (--heldBack == 0 && moveHeld)
            {
                moveHeld = false;
                Advance();
            }
        }
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;
    };

private:
    static inline std::atomic<std::uint64_t> count{1};
    static inline thread_local std::uint32_t heldBack = 0;
    static inline thread_local bool moveHeld = false;
};

} // namespace Model::Base
