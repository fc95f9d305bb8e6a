#include "Core/Types/RandomGenerator.h"

namespace Core::Types
{

void RandomGenerator::Seed(std::uint32_t s)
{
    words[0] = s;
    for (std::uint32_t i = 1; i < 16; ++i)
    {
        words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
    }
    seed = s;
}

std::uint32_t RandomGenerator::Next()
{
    std::uint32_t a = words[index];
    std::uint32_t c = words[(index + 13) & 15];
    const std::uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = words[(index + 9) & 15];
    c ^= c >> 11;
    a = words[index] = b ^ c;
    const std::uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    index = (index + 15) & 15;
    a = words[index];
    words[index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return words[index];
}

} // namespace Core::Types
