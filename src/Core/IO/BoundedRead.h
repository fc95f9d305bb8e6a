#pragma once

#include "Core/IO/StreamReader.h"
#include "Core/Types/Collections/ValBuffer.h"

#include <algorithm>
#include <cstdint>

namespace Core::IO
{

// Largest piece a length read from a file is read in: data that claims more than the source holds fails after at
// most this much memory more than what really came.
constexpr std::uint32_t BoundedReadPieceBytes = 1u << 20;

// Reads byteLength bytes as whole values of T and appends them to out. The length comes from a file: it is checked
// against what the source holds, and a source that cannot tell (an inflated stream) is read in bounded pieces, so a
// forged length never takes more memory than the data really gives. False for a length that is not whole values,
// storage that cannot grow or data that runs out; a length past what the source holds also fails the reader, as
// reading the bytes would have.
template <typename T>
bool ReadBoundedValues(StreamReader& reader, std::uint32_t byteLength, Core::Types::Collections::ValBuffer<T>& out)
{
    if (byteLength % sizeof(T) != 0)
        return false;
    const std::uint32_t remaining = reader.GetRemaining();
    if (remaining != StreamReader::UnknownRemaining && byteLength > remaining)
    {
        reader.ReadExactly(nullptr, byteLength);
        return false;
    }
    const std::uint32_t piece = std::max<std::uint32_t>(1, BoundedReadPieceBytes / sizeof(T));
    std::uint32_t done = out.Count();
    const std::uint32_t end = done + byteLength / static_cast<std::uint32_t>(sizeof(T));
    if (end < done)
        return false;
    while (done < end)
    {
        const std::uint32_t take = std::min(piece, end - done);
        if (!out.SetCount(done + take))
            return false;
        reader.ReadExactly(out.Data() + done, take * static_cast<std::uint32_t>(sizeof(T)));
        if (reader.HasFailed())
            return false;
        done += take;
    }
    return true;
}

} // namespace Core::IO
