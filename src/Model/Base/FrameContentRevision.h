#pragma once

#include <atomic>
#include <cstdint>

namespace Model::Base
{

// A count that moves whenever anything the frames of a frame list put into a beam may have changed: a wheel, a
// frame list, a frame, a filter or a gobo was made, notified a change of its own or was destroyed. Every change
// of such a node notifies (DocumentProperty, DocumentNodeProperty and DocumentNodeList all do, attached or not),
// so a description of a frame made at one count stays true for as long as the count stands. The fixtures'
// real-time update keeps its wheels' frame descriptions that way instead of walking to every frame on every
// tick.
//
// One count for the process: edits of wheels, filters and gobos are rare beside the mechanical ticks that read
// it, and a move only costs each cache one fresh description.
class FrameContentRevision
{
public:
    static std::uint64_t Current() { return count.load(std::memory_order_acquire); }
    static void Advance() { count.fetch_add(1, std::memory_order_acq_rel); }

private:
    static inline std::atomic<std::uint64_t> count{1};
};

} // namespace Model::Base
