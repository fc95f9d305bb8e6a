#include "HeapProbe/HeapProbe.h"

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HEAP_PROBE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HEAP_PROBE_SANITIZER 1
#endif
#endif

#ifdef HEAP_PROBE_SANITIZER
// The sanitizers' allocator statistics (their allocator_interface.h, which not every compiler installs).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace
{

struct ThreadState
{
    bool armed = false;
    bool inside = false; // a probe call of its own is allocating: not counted
    std::uint64_t count = 0;
    std::uint64_t failAt = 0;
    bool injected = false;
    std::size_t peak = 0;
};

thread_local ThreadState state;

using Plain = void* (*)(std::size_t);
using NoThrow = void* (*)(std::size_t, const std::nothrow_t&);

// The operator new that this one replaces (the sanitizer's or the C++ library's), looked up once. No static local
// with a guard: the lookup itself may allocate.
template <typename F> F Next(std::atomic<void*>& slot, const char* name)
{
    void* found = slot.load(std::memory_order_acquire);
    if (found == nullptr)
    {
        found = dlsym(RTLD_NEXT, name);
        slot.store(found, std::memory_order_release);
    }
    return reinterpret_cast<F>(found);
}

std::atomic<void*> plainSlot{nullptr};
std::atomic<void*> arraySlot{nullptr};
std::atomic<void*> noThrowSlot{nullptr};
std::atomic<void*> arrayNoThrowSlot{nullptr};

// True when this allocation is to fail.
bool Counted()
{
    ThreadState& s = state;
    if (!s.armed || s.inside)
        return false;
    s.inside = true;
    const std::size_t used = HeapProbe::InUse();
    if (used > s.peak)
        s.peak = used;
    s.inside = false;
    ++s.count;
    if (s.failAt != 0 && s.count == s.failAt)
    {
        s.injected = true;
#ifdef HEAP_PROBE_SANITIZER
        // HEAP_PROBE_TRACE=1 shows where the failing allocation was asked for.
        if (std::getenv("HEAP_PROBE_TRACE") != nullptr)
            __sanitizer_print_stack_trace();
#endif
        return true;
    }
    return false;
}

void* Fallback(std::size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

// The replaced forms: the throwing ones and the nothrow ones, each looked up under its own name.
void* NewOrThrow(std::atomic<void*>& slot, const char* name, std::size_t size)
{
    if (Counted())
        throw std::bad_alloc();
    if (Plain next = Next<Plain>(slot, name))
        return next(size);
    if (void* memory = Fallback(size))
        return memory;
    throw std::bad_alloc();
}

void* NewOrNull(std::atomic<void*>& slot, const char* name, std::size_t size, const std::nothrow_t& tag) noexcept
{
    if (Counted())
        return nullptr;
    if (NoThrow next = Next<NoThrow>(slot, name))
        return next(size, tag);
    return Fallback(size);
}

} // namespace

namespace HeapProbe
{

std::size_t InUse()
{
#ifdef HEAP_PROBE_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

Armed::Armed(std::uint64_t failAt)
{
    state = ThreadState();
    state.failAt = failAt;
    state.peak = InUse();
    state.armed = true;
}

Armed::~Armed()
{
    state.armed = false;
}

std::uint64_t Armed::Count() const
{
    return state.count;
}

bool Armed::Injected() const
{
    return state.injected;
}

std::size_t Armed::Peak() const
{
    return state.peak;
}

} // namespace HeapProbe

void* operator new(std::size_t size)
{
    return NewOrThrow(plainSlot, "_Znwm", size);
}

void* operator new[](std::size_t size)
{
    return NewOrThrow(arraySlot, "_Znam", size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
{
    return NewOrNull(noThrowSlot, "_ZnwmRKSt9nothrow_t", size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return NewOrNull(arrayNoThrowSlot, "_ZnamRKSt9nothrow_t", size, tag);
}
