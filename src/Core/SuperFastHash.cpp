#include "Core/SuperFastHash.h"

#include <string>

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

namespace Core
{

namespace
{
inline std::uint32_t Read16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

// A byte taken as a signed value and widened, as the published function does with its char casts.
inline std::uint32_t Signed(std::uint8_t b)
{
    return std::uint32_t(std::int32_t(std::int8_t(b)));
}
} // namespace

void SuperFastHash(std::uint32_t& state, const void* data, std::ptrdiff_t length)
{
    if (data == nullptr || length <= 0)
    {
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t hash = state;
    const std::ptrdiff_t remainder = length & 3;
    for (std::ptrdiff_t groups = length >> 2; groups > 0; --groups)
    {
        hash += Read16(p);
        const std::uint32_t tmp = (Read16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }
    switch (remainder)
    {
    case 3:
        hash += Read16(p);
        hash ^= hash << 16;
        hash ^= Signed(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Read16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += Signed(p[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    state = SuperFastHashAvalanche(hash);
}

std::uint32_t SuperFastHash(const void* data, std::ptrdiff_t length, std::uint32_t seed)
{
    SuperFastHash(seed, data, length);
    return seed;
}

void SuperFastHash(std::uint32_t& state, const Types::Uuid& identifier)
{
    const Types::Uuid::Bytes bytes = identifier.ToBytes();
    SuperFastHash(state, bytes.data(), std::ptrdiff_t(bytes.size()));
}

void SuperFastHash(std::uint32_t& state, const Types::String& text)
{
    if (!text.IsNotNull())
    {
        return;
    }
    const std::string utf8 = text.ToUtf8String();
    SuperFastHash(state, utf8.c_str(), std::ptrdiff_t(utf8.size() + 1));
}

void SuperFastHash(std::uint32_t& state, const Types::Composite::Vector3f& vector)
{
    SuperFastHash(state, &vector.x, sizeof(float));
    SuperFastHash(state, &vector.y, sizeof(float));
    SuperFastHash(state, &vector.z, sizeof(float));
}

} // namespace Core
