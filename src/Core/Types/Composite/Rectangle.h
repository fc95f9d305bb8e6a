#pragma once

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamingContext;
} // namespace Core::IO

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
    // The window state stored with a placement (0 normal, 1 maximised, 2 full screen).
    std::uint8_t State = 0;

    friend constexpr bool operator==(const Rectangle&, const Rectangle&) = default;

    // Right - Left + 1 and Bottom - Top + 1 when valid, else 0. Worked out in 64 bits and limited to the
    // 32-bit range, so extreme coordinates cannot overflow.
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;

    // Reads a stored placement: a version byte (1 or 2), the valid byte, the four bounds (only when valid,
    // signed 32-bit little-endian) and the state byte. Another version, or a stream that ends or fails part
    // way, marks the context failed and gives the all-zero rectangle.
    static Rectangle Read(Core::IO::StreamReader& reader, Core::IO::StreamingContext& context);
};

} // namespace Core::Types::Composite
