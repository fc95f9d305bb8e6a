#pragma once
// AES (Rijndael with 128-bit blocks, FIPS-197) with a 256-bit key, set up to decipher padded messages in
// cipher-block-chaining mode with an all-zero initial vector.
#include <cstddef>
#include <cstdint>

#include "Core/Destructable.h"

namespace Core::Cryptography
{

class Rijndael : public Core::Destructable
{
public:
    enum class State
    {
        NotInitialised,
        Valid,
    };
    enum class Mode
    {
        CipherBlockChaining,
    };
    enum class Direction
    {
        Encrypt,
        Decrypt,
    };

    static constexpr int ErrorBadKey = -4;
    static constexpr int ErrorNotInitialised = -5;
    static constexpr int ErrorBadDirection = -6;
    static constexpr int ErrorBadData = -7;

    Rijndael() = default;
    ~Rijndael() override = default;

    // Sets up deciphering with the 32-byte key; 0, or ErrorBadKey when the key is null.
    int Init(const std::uint8_t* key);

    // Deciphers a message padded as in PKCS#7 into output (which needs room for length bytes; it may be the
    // input). Returns the count of plain bytes, 0 for a null input or a length below 1, or an error: not
    // initialised, not set up for deciphering, or a length that is not a multiple of 16 or a wrong padding.
    // On a wrong padding the last block is not written.
    int PadDecrypt(const std::uint8_t* input, int length, std::uint8_t* output) const;

private:
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    static constexpr int Rounds256 = 14;

    State state = State::NotInitialised;
    Mode mode = Mode::CipherBlockChaining;
    Direction direction = Direction::Decrypt;
    std::uint8_t initialVector[16] = {};
    int rounds = 0;
    // Round keys of the equivalent inverse cipher, round 0 first, as bytes in column order.
    std::uint8_t roundKeys[Rounds256 + 1][16] = {};
};

} // namespace Core::Cryptography
