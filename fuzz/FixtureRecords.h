#pragma once

// What the fixture fuzz targets share: an abort on a broken expectation (libFuzzer keeps the input), and a read
// fixture written again as a stream record, which must succeed and hold more than its header.

#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Fixture.h"

#include <cstdint>
#include <cstdlib>

namespace FixtureFuzzing
{

using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

// What precedes the kind byte in a written record: the selectable kind and the object kind.
constexpr std::uint32_t HeaderBytes = 8;

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

inline Bytes Written(const Model::Base::Fixture& fixture, Core::IO::StreamingContext& context)
{
    Bytes bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    Check(fixture.WriteStream(context, writer));
    Check(bytes.Count() > HeaderBytes);
    return bytes;
}

} // namespace FixtureFuzzing
