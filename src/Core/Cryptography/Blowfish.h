#pragma once
// The Blowfish block cipher (Schneier, 1993), used only to decipher data that arrives enciphered.
#include <cstddef>
#include <cstdint>

#include "Core/Destructable.h"

namespace Core::Cryptography
{

class Blowfish : public Core::Destructable
{
public:
    // A new cipher keyed by the standard key schedule: the key bytes, taken cyclically four at a time (most
    // significant first), are XORed into the P-array, then the all-zero block is enciphered over and over to
    // replace the P-array and the S-boxes. A null key or a length of 0 keys with the initial tables unchanged
    // by any key bytes. The caller owns the result.
    static Blowfish* Create(const std::uint8_t* key, std::size_t keyLength);

    Blowfish(const std::uint8_t* key, std::size_t keyLength);
    ~Blowfish() override = default;

    // Deciphers one 64-bit block in place; left and right are the block's two 32-bit halves.
    void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;

    // Deciphers a buffer in place block by block; each 8-byte block's halves are the two 32-bit words as they lie
    // in the buffer (little-endian). Bytes after the last whole block stay as they are.
    void DecryptBuffer(std::uint8_t* data, std::size_t length) const;

private:
    std::uint32_t Round(std::uint32_t half) const;
    void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;

    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

} // namespace Core::Cryptography
