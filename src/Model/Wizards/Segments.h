#pragma once

#include <cmath>
#include <cstdint>

namespace Model::Wizards
{

// How many segments a set piece is divided into where the count comes from stored values (an angle over a step,
// a width over a wavelength, a section count). A file can hold any number there, so the count is bounded: a
// quotient that is no number, infinite or below 1 gives no segment (converting such a float to an integer
// would be undefined), and no direction gets more than MaximumSegments, which is far beyond any useful fineness
// and keeps the mesh of one hostile value within a few megabytes.
struct Segments
{
    static constexpr std::uint32_t MaximumSegments = 4096;

    // The quotient truncated towards zero.
    static std::uint32_t Of(float quotient)
    {
        if (!std::isfinite(quotient) || !(quotient >= 1.0f))
            return 0;
        if (!(quotient < float(MaximumSegments)))
            return MaximumSegments;
        return static_cast<std::uint32_t>(quotient);
    }

    // A stored count: none below 1.
    static std::uint32_t Of(std::int32_t count)
    {
        if (count < 1)
            return 0;
        return count > std::int32_t(MaximumSegments) ? MaximumSegments : static_cast<std::uint32_t>(count);
    }
};

} // namespace Model::Wizards
