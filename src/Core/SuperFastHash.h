#pragma once
// Paul Hsieh's SuperFastHash, seeded from the caller's 32-bit state so that the parts of a cache key can be
// chained call after call. Each call ends with the final mixing, so chaining over parts differs from one call
// over the whole. Cache keys commonly start from the seed 0x5E81C8ED.
#include <cstddef>
#include <cstdint>

namespace Core
{
namespace Types
{
namespace Composite
{
struct Vector3f;
} // namespace Composite
class String;
class Uuid;
} // namespace Types

// Hashes length bytes into state (the running value starts from state rather than from the length). A null
// pointer or a length of 0 or less leaves the state as it is, without the final mixing.
void SuperFastHash(std::uint32_t& state, const void* data, std::ptrdiff_t length);

// One 32-bit word hashed as its four little-endian bytes would be: what keys of parameter words chain, word
// after word, inline (it gives the same state as the byte form over those bytes).
// The final mixing that ends every hashing of bytes (and of a word).
inline std::uint32_t SuperFastHashAvalanche(std::uint32_t hash)
{
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

inline void SuperFastHashWord(std::uint32_t& state, std::uint32_t word)
{
    std::uint32_t hash = state + (word & 0xFFFFu);
    hash ^= (hash << 16) ^ ((word >> 16) << 11);
    hash += hash >> 11;
    state = SuperFastHashAvalanche(hash);
}
// The hash of length bytes from the given seed; the seed itself for a null pointer or a length below 1.
std::uint32_t SuperFastHash(const void* data, std::ptrdiff_t length, std::uint32_t seed);

// The identifier's 16 bytes in canonical order.
void SuperFastHash(std::uint32_t& state, const Types::Uuid& identifier);

// The string's UTF-8 form with its terminating NUL byte; a null string leaves the state as it is.
void SuperFastHash(std::uint32_t& state, const Types::String& text);

// Three calls chained through the state, one over each component's 4 bytes as stored: x, y, then z.
void SuperFastHash(std::uint32_t& state, const Types::Composite::Vector3f& vector);

} // namespace Core
