#pragma once

// Watches the heap from a test: while armed on a thread, counts the operator new calls of that thread, can make
// one of them fail (std::bad_alloc, or null from the nothrow forms), and follows how many bytes of the process
// heap are in use, keeping the highest level seen. A test binary that links the probe has its operator new
// replaced by one that forwards to the one it replaces; unarmed, it changes nothing.

#include <cstddef>
#include <cstdint>

namespace HeapProbe
{

// Bytes of the process heap in use now (every allocator call of every thread counts).
std::size_t InUse();

// Arms the probe on the calling thread until it goes: the allocations it counts are numbered from 1, and the
// one numbered failAt fails (0: none fails). Probes do not nest.
class Armed
{
public:
    explicit Armed(std::uint64_t failAt = 0);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

    // Allocations counted so far.
    std::uint64_t Count() const;
    // Whether the allocation numbered failAt came (and failed).
    bool Injected() const;
    // The most bytes in use seen at an allocation of the thread since the probe was armed.
    std::size_t Peak() const;
};

} // namespace HeapProbe
