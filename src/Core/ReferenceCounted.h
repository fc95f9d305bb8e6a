#pragma once

#include "Core/Destructable.h"

#include <atomic>
#include <cstdint>

namespace Core
{

// Intrusive atomic reference count. A new object has count 0; the first holder takes it to 1 and whoever
// takes it from 1 to 0 deletes the object through its virtual destructor. Objects that are shared this way
// must be made with new.
class ReferenceCounted : public Destructable
{
public:
    ReferenceCounted() noexcept = default;
    // A copy is a new object: it starts without holders whatever the count of its source.
    ReferenceCounted(const ReferenceCounted&) noexcept : Destructable() {}
    ReferenceCounted& operator=(const ReferenceCounted&) noexcept { return *this; }

    void AddReference() const noexcept { referenceCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; the last one deletes the object. Returns true when it did.
    bool Release() const noexcept
    {
        if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete this;
            return true;
        }
        return false;
    }

    std::uint32_t ReferenceCount() const noexcept { return referenceCount.load(std::memory_order_acquire); }

private:
    mutable std::atomic<std::uint32_t> referenceCount{0};
};

} // namespace Core
