#pragma once

#include "Core/Types/String.h"

#include <cstdint>

namespace Core
{

// A calendar date and time of day, 16 bits per field.
struct SystemTime
{
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
    bool operator==(const SystemTime&) const = default;
};

// "2021-03-07": the year zero-padded to 4 digits, month and day to 2.
Types::String FormatDate(const SystemTime& date);

} // namespace Core
