#pragma once

#include <cstdint>

namespace UI::Gx
{

// The vertex layout of up to four vertex streams: a plain record of fixed size. Builders fill the slots, counts and
// strides of a format, then call UpdateHash once; every vertex buffer keeps a copy of the format it was made with,
// and a format is never changed after a buffer was made from it.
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
        bool operator==(const Attribute&) const = default;
    };

    Attribute attributes[StreamCount][AttributesPerStream] = {};
    std::int32_t attributeCounts[StreamCount] = {}; // a stream with 0 takes no part
    std::uint32_t strides[StreamCount] = {};        // bytes
    std::uint32_t hash = 0;

    VertexFormat() = default;
    // Copies the counts, the attribute slots in use, the strides and the hash (the hash is not recomputed); the
    // slots not in use are empty in the copy.
    VertexFormat(const VertexFormat& other);
    VertexFormat& operator=(const VertexFormat& other);

    // Computes and stores the hash: a chain of SuperFastHash from 0x5e81c8ed over {stream, type, component count,
    // semantic} of each attribute in use, stream by stream. Byte offsets and strides take no part: two formats
    // that differ only in them share a hash.
    std::uint32_t UpdateHash();

    // The attributes in use of a stream: its count, limited to the slots there are (a negative count is 0).
    int GetAttributeCount(int stream) const;
    // Whether two formats describe the same vertices: counts, attributes in use (offsets included) and strides of
    // the streams in use. The hash takes no part.
    bool IsSameLayout(const VertexFormat& other) const;
};

} // namespace UI::Gx
