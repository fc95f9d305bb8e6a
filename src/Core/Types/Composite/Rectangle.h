#pragma once

#include <cstdint>

namespace Core::Types::Composite
{

// Integer rectangle of a stored window placement; right and bottom are inclusive.
struct Rectangle
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool Valid = false;

    friend constexpr bool operator==(const Rectangle&, const Rectangle&) = default;

    // Right - Left + 1 and Bottom - Top + 1 when valid, else 0. Worked out in 64 bits and limited to the
    // 32-bit range, so extreme coordinates cannot overflow.
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;
};

} // namespace Core::Types::Composite
