/*
 * Deciphers AES-256 messages in cipher-block-chaining mode and strips their padding. The S-boxes
 * are computed at compile time from the field arithmetic. Init must come first: it expands the key
 * and stores the round keys in the order and form in which DecryptBlock uses them. PadDecrypt then
 * runs DecryptBlock on each block, undoes the chaining and checks the padding before it releases
 * the last block.
 */
#include "Core/Cryptography/Rijndael.h"

#include <array>
#include <cstring>

namespace Core::Cryptography
{

namespace
{

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add without carries: each set bit of b adds (XORs) the matching doubling of a. For
    // 0x80 times 2, the first pass only doubles a, where the bit shifted out is folded back as
    // 0x1B, and the second adds it, giving 0x1B.
    std::uint8_t product = 0;
    while (b != 0)
    {
        if (b & 1)
        {
            product ^= a;
        }
        a = std::uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t RotateLeft(std::uint8_t v, int n)
{
    // The shift works on an int, so the cast is needed to drop the bits pushed above the eighth.
    return std::uint8_t((v << n) | (v >> (8 - n)));
}

struct Tables
{
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inverseSbox{};
};

// The S-box is the multiplicative inverse in GF(2^8) (0 for 0) followed by the affine map of FIPS-197 5.1.1.
constexpr Tables MakeTables()
{
    Tables t;
    for (int x = 0; x < 256; ++x)
    {
        std::uint8_t inverse = 0;
        // Tries every candidate for the inverse, which costs nothing at run time as the table is a
        // constant. For x = 0 the loop is skipped and the inverse stays 0.
        for (int y = 1; y < 256 && x != 0; ++y)
        {
            if (Multiply(std::uint8_t(x), std::uint8_t(y)) == 1)
            {
                inverse = std::uint8_t(y);
                break;
            }
        }
        // For x = 1 the inverse is 1, the rotations combine to 0x1F, and XOR with 0x63 gives 0x7C.
        std::uint8_t s = std::uint8_t(inverse ^ RotateLeft(inverse, 1) ^ RotateLeft(inverse, 2) ^
                                      RotateLeft(inverse, 3) ^ RotateLeft(inverse, 4) ^ 0x63);
        t.sbox[std::size_t(x)] = s;
        // The S-box is a permutation, so each entry of the inverse table is written exactly once.
        t.inverseSbox[s] = std::uint8_t(x);
    }
    return t;
}

constexpr Tables Boxes = MakeTables();
static_assert(Boxes.sbox[0x00] == 0x63 && Boxes.sbox[0x53] == 0xED && Boxes.inverseSbox[0x63] == 0x00);

void InverseMixColumn(std::uint8_t* column)
{
    // Every result byte depends on all four old bytes, so they are copied before the column is
    // overwritten.
    const std::uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
    column[0] = Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9);
    column[1] = Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13);
    column[2] = Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11);
    column[3] = Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14);
}

} // namespace

int Rijndael::Init(const std::uint8_t* key)
{
    if (key == nullptr)
    {
        // Leaves the object as it was, so a key set earlier stays in force.
        return ErrorBadKey;
    }
    // Key expansion for Nk = 8 words (FIPS-197 5.2): 4 × (rounds + 1) words.
    constexpr int keyWords = 8;
    constexpr int totalWords = 4 * (Rounds256 + 1);
    std::uint8_t w[totalWords][4];
    std::memcpy(w, key, 32);
    std::uint8_t roundConstant = 1;
    for (int i = keyWords; i < totalWords; ++i)
    {
        std::uint8_t temp[4] = {w[i - 1][0], w[i - 1][1], w[i - 1][2], w[i - 1][3]};
        if (i % keyWords == 0)
        {
            // Kept because temp[0] is overwritten before temp[3] needs its old value.
            const std::uint8_t first = temp[0];
            temp[0] = std::uint8_t(Boxes.sbox[temp[1]] ^ roundConstant);
            temp[1] = Boxes.sbox[temp[2]];
            temp[2] = Boxes.sbox[temp[3]];
            temp[3] = Boxes.sbox[first];
            // Doubling runs through 1, 2, 4 and so on up to 64 for the seven words (8, 16 to 56)
            // that use it.
            roundConstant = Multiply(roundConstant, 2);
        }
        else if (i % keyWords == 4)
        {
            // The extra substitution halfway through each group of eight words belongs to 256-bit
            // keys only.
            for (std::uint8_t& b : temp)
            {
                b = Boxes.sbox[b];
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            w[i][k] = std::uint8_t(w[i - keyWords][k] ^ temp[k]);
        }
    }
    // The equivalent inverse cipher (FIPS-197 5.3.5) takes the schedule in reverse order, with InvMixColumns
    // applied to every round key but the first and the last.
    for (int round = 0; round <= Rounds256; ++round)
    {
        // Round 0 gets words 56 to 59 and round 14 gets words 0 to 3, the key's first half.
        std::memcpy(roundKeys[round], w[4 * (Rounds256 - round)], 16);
        if (round != 0 && round != Rounds256)
        {
            for (int c = 0; c < 4; ++c)
            {
                // DecryptBlock mixes the columns before it adds the round key. Mixing is linear,
                // so the key has to be mixed as well for the result to match.
                InverseMixColumn(roundKeys[round] + 4 * c);
            }
        }
    }
    rounds = Rounds256;
    mode = Mode::CipherBlockChaining;
    direction = Direction::Decrypt;
    std::memset(initialVector, 0, sizeof(initialVector));
    state = State::Valid;
    return 0;
}

void Rijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    // State bytes in column order: byte 4c + r is row r of column c.
    std::uint8_t s[16];
    for (int i = 0; i < 16; ++i)
    {
        s[i] = std::uint8_t(in[i] ^ roundKeys[0][i]);
    }
    for (int round = 1; round <= rounds; ++round)
    {
        // InvShiftRows (row r moves right by r) combined with InvSubBytes.
        std::uint8_t t[16];
        for (int c = 0; c < 4; ++c)
        {
            for (int r = 0; r < 4; ++r)
            {
                // The byte in column 3, row 2 (index 14) lands in column 1, index 6. A separate
                // array is needed because the moves would overwrite bytes not yet read.
                t[4 * ((c + r) % 4) + r] = Boxes.inverseSbox[s[4 * c + r]];
            }
        }
        // The last round has no column mixing, which is why Init leaves that round's key unmixed.
        if (round != rounds)
        {
            for (int c = 0; c < 4; ++c)
            {
                InverseMixColumn(t + 4 * c);
            }
        }
        for (int i = 0; i < 16; ++i)
        {
            s[i] = std::uint8_t(t[i] ^ roundKeys[round][i]);
        }
    }
    std::memcpy(out, s, 16);
}

int Rijndael::PadDecrypt(const std::uint8_t* input, int length, std::uint8_t* output) const
{
    // Checked before the input, so an object without a key reports the error even for an empty
    // message.
    if (state != State::Valid)
    {
        return ErrorNotInitialised;
    }
    if (direction != Direction::Decrypt)
    {
        return ErrorBadDirection;
    }
    if (input == nullptr || length <= 0)
    {
        return 0;
    }
    if (length % 16 != 0 || output == nullptr)
    {
        return ErrorBadData;
    }
    std::uint8_t chain[16];
    // Works on a copy, so every call starts a new message and the object stays unchanged.
    std::memcpy(chain, initialVector, 16);
    const int blocks = length / 16;
    std::uint8_t block[16] = {};
    for (int b = 0; b < blocks; ++b)
    {
        std::uint8_t cipher[16];
        std::memcpy(cipher, input + 16 * b, 16); // the input may be the output
        DecryptBlock(cipher, block);
        for (int i = 0; i < 16; ++i)
        {
            block[i] ^= chain[i];
        }
        // The next block is XORed with this block's cipher bytes, taken from the copy since the
        // input may be overwritten by now.
        std::memcpy(chain, cipher, 16);
        // The last block is held back until its padding has been checked; the earlier ones are
        // already in the output if that check fails.
        if (b + 1 < blocks)
        {
            std::memcpy(output + 16 * b, block, 16);
        }
    }
    const int pad = block[15];
    if (pad < 1 || pad > 16)
    {
        return ErrorBadData;
    }
    for (int i = 16 - pad; i < 16; ++i)
    {
        if (block[i] != pad)
        {
            return ErrorBadData;
        }
    }
    // With length 32 and a padding of 5, 11 bytes are copied here and 27 is returned. A padding of
    // 16 copies nothing.
    std::memcpy(output + 16 * (blocks - 1), block, std::size_t(16 - pad));
    return length - pad;
}

} // namespace Core::Cryptography
