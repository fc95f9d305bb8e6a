/*
 * Copies, hashes and compares fixed-size vertex layouts. GetAttributeCount is the gate for the
 * rest: copy, hash and comparison walk a stream's slots only up to its limited count, so a stored
 * count outside the array cannot lead them past it. The hash is only as fresh as the last
 * UpdateHash, whereas IsSameLayout reads the fields themselves.
 */
#include "UI/Gx/VertexFormat.h"

#include "Core/SuperFastHash.h"

#include <algorithm>

namespace UI::Gx
{

VertexFormat::VertexFormat(const VertexFormat& other)
{
    *this = other;
}

VertexFormat& VertexFormat::operator=(const VertexFormat& other)
{
    if (this == &other)
        return *this;
    for (int stream = 0; stream < StreamCount; ++stream)
    {
        const int used = other.GetAttributeCount(stream);
        for (int slot = 0; slot < AttributesPerStream; ++slot)
            attributes[stream][slot] = slot < used ? other.attributes[stream][slot] : Attribute{};
        // The stored count is copied as it stands: a count of 12 stays 12, and GetAttributeCount
        // gives 8 for both formats.
        attributeCounts[stream] = other.attributeCounts[stream];
        strides[stream] = other.strides[stream];
    }
    hash = other.hash;
    return *this;
}

int VertexFormat::GetAttributeCount(int stream) const
{
    if (stream < 0 || stream >= StreamCount)
        return 0;
    return std::clamp(attributeCounts[stream], 0, AttributesPerStream);
}

std::uint32_t VertexFormat::UpdateHash()
{
    std::uint32_t h = 0x5e81c8ed;
    for (int stream = 0; stream < StreamCount; ++stream)
        for (int slot = 0; slot < GetAttributeCount(stream); ++slot)
        {
            const Attribute& attribute = attributes[stream][slot];
            const std::uint32_t words[4] = {std::uint32_t(stream), attribute.type, attribute.componentCount,
                                            attribute.semantic};
            Core::SuperFastHash(h, words, sizeof(words));
        }
    hash = h;
    return h;
}

bool VertexFormat::IsSameLayout(const VertexFormat& other) const
{
    for (int stream = 0; stream < StreamCount; ++stream)
    {
        const int used = GetAttributeCount(stream);
        if (used != other.GetAttributeCount(stream))
            return false;
        // A stream without attributes may differ in stride, since it adds nothing to a vertex.
        if (used > 0 && strides[stream] != other.strides[stream])
            return false;
        for (int slot = 0; slot < used; ++slot)
            if (!(attributes[stream][slot] == other.attributes[stream][slot]))
                return false;
    }
    return true;
}

} // namespace UI::Gx
