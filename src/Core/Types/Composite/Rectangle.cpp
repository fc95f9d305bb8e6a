#include "Core/Types/Composite/Rectangle.h"

#include <algorithm>
#include <limits>

namespace Core::Types::Composite
{

namespace
{

std::int32_t InclusiveSpan(std::int32_t low, std::int32_t high)
{
    const std::int64_t span = std::int64_t(high) - std::int64_t(low) + 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(span, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int32_t Rectangle::GetWidth() const
{
    return Valid ? InclusiveSpan(Left, Right) : 0;
}

std::int32_t Rectangle::GetHeight() const
{
    return Valid ? InclusiveSpan(Top, Bottom) : 0;
}

} // namespace Core::Types::Composite
