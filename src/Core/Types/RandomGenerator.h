#pragma once
// A small seeded generator (WELL512a by Panneton, L'Ecuyer and Matsumoto) so that a given seed always yields the
// same sequence, seeded by the initialisation recurrence of the Mersenne Twister.
#include <cstdint>

namespace Core::Types
{

class RandomGenerator
{
public:
    RandomGenerator() = default;
    explicit RandomGenerator(std::uint32_t seed) { Seed(seed); }

    // Fills the 16 state words from the seed; the index is left as it is (0 for a new generator).
    void Seed(std::uint32_t seed);
    // The next 32-bit number; callers reduce it by modulo to the range they need.
    std::uint32_t Next();

    std::uint32_t GetWord(int index) const { return words[index & 15]; }
    std::uint32_t GetIndex() const { return index; }
    std::uint32_t GetSeed() const { return seed; }

private:
    std::uint32_t words[16] = {};
    std::uint32_t index = 0;
    std::uint32_t seed = 0;
};

} // namespace Core::Types
