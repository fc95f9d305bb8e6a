#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The roundings of the in-view widget kit, from floats to pixels. Each one saturates at the 32-bit range and
// gives 0 for a value that is not a number, so no size or value handed in can make an undefined conversion.
namespace UI::Support::GxUiMath
{

inline std::int32_t Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Adds 0.5 and truncates: how style sizes are scaled.
inline std::int32_t Round(double value)
{
    return Truncate(value + 0.5);
}

// To the nearest integer, halves away from zero.
inline std::int32_t RoundAway(double value)
{
    return Truncate(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace UI::Support::GxUiMath
