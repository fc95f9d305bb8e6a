#pragma once

#include <cstdint>

namespace UI::Gx
{

// The vertex layout of up to four vertex streams: a plain record of fixed size. Builders fill the slots, counts and
// strides of a format; every vertex buffer keeps a copy of the format it was made with, and a format is never
// changed after a buffer was made from it.
struct VertexFormat
{
    static constexpr int StreamCount = 4;
    static constexpr int AttributesPerStream = 8;

    struct Attribute
    {
        std::uint32_t type = 0;           // 0: 32-bit float (no other type is in use)
        std::uint32_t componentCount = 0; // 1 to 4
        std::uint32_t semantic = 0;       // 0 position, 1 normal, 2 texture coordinate, 3 colour
        std::uint32_t offset = 0;         // bytes within the vertex
    };

    Attribute attributes[StreamCount][AttributesPerStream] = {};
    std::int32_t attributeCounts[StreamCount] = {}; // a stream with 0 takes no part
    std::uint32_t strides[StreamCount] = {};        // bytes
    std::uint32_t hash = 0;
};

} // namespace UI::Gx
