/*
 * Measures window rectangles with inclusive edges and reads them from a stream, where a failure is
 * reported through the context.
 */
#include "Core/Types/Composite/Rectangle.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"

#include <algorithm>
#include <limits>

namespace Core::Types::Composite
{

namespace
{

// Counts both ends: 0 to 1919 gives 1920, and bounds in reverse order such as 5 to 3 give -1. The
// full 32-bit range would give 4294967296 and is limited to 2147483647.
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

Rectangle Rectangle::Read(Core::IO::StreamReader& reader, Core::IO::StreamingContext& context)
{
    const std::uint8_t version = reader.ReadUInt8();
    if (reader.HasFailed() || (version != 1 && version != 2))
    {
        context.SetFailed();
        return {};
    }
    Rectangle r;
    r.Valid = reader.ReadUInt8() != 0;
    // An invalid placement has no bounds in the stream, so the state byte follows at once.
    if (r.Valid)
    {
        r.Left = reader.ReadInt32();
        r.Top = reader.ReadInt32();
        r.Right = reader.ReadInt32();
        r.Bottom = reader.ReadInt32();
    }
    r.State = reader.ReadUInt8();
    // Checked before returning so that a partly read rectangle is dropped.
    if (reader.HasFailed())
    {
        context.SetFailed();
        return {};
    }
    return r;
}

} // namespace Core::Types::Composite
