#pragma once

#include <cstdint>

namespace Core::Types::Collections
{

// Index value that stands for "no element".
inline constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;

// Largest capacity the array-backed containers can grow to (the largest 32-bit power of two).
inline constexpr std::uint32_t MaximumCapacity = 0x80000000u;

// The smallest power of two not below count; 0 for 0. Counts above MaximumCapacity give 0, which callers
// treat as a failed growth.
constexpr std::uint32_t PowerOfTwoCapacity(std::uint64_t count) noexcept
{
    if (count == 0 || count > MaximumCapacity)
        return 0;
    std::uint32_t capacity = 1;
    while (capacity < count)
        capacity <<= 1;
    return capacity;
}

} // namespace Core::Types::Collections
