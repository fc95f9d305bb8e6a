#pragma once
// SHA-1 (FIPS 180-1, RFC 3174): the digest behind name-based identifiers.
#include <array>
#include <cstddef>
#include <cstdint>

namespace Core::Cryptography
{

class Sha1
{
public:
    using Digest = std::array<std::uint8_t, 20>;

    Sha1();

    void Update(const void* data, std::size_t length);
    // Pads the message and returns its digest; the object starts over afterwards.
    Digest Finish();

    static Digest Of(const void* data, std::size_t length);

private:
    void Reset();
    void Transform(const std::uint8_t* block);

    std::uint32_t h[5];
    std::uint8_t buffer[64];
    std::uint64_t bitLength;
};

} // namespace Core::Cryptography
