/*
 * Checks the random generator's seeding, its output and what seeding again leaves in place. The
 * state words are compared with the standard library's twister, the output with a fixed table.
 * Both matter separately, because the sequence depends on the state words and also on the index at
 * which reading starts.
 */
#include "Core/Types/RandomGenerator.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

using Core::Types::RandomGenerator;

TEST(RandomGeneratorTests, SeedsLikeTheMersenneTwister)
{
    // The standard library's Mersenne Twister starts from the same recurrence over 624 words; its stream form
    // lists the state words, so its first 16 are an independent reference.
    for (std::uint32_t seed : {42u, 0u, 5489u, 0xDEADBEEFu})
    {
        std::mt19937 twister(seed);
        std::stringstream state;
        state << twister;
        RandomGenerator generator;
        generator.Seed(seed);
        for (int i = 0; i < 16; ++i)
        {
            std::uint32_t word = 0;
            state >> word;
            EXPECT_EQ(generator.GetWord(i), word) << "seed " << seed << " word " << i;
        }
        EXPECT_EQ(generator.GetSeed(), seed);
        EXPECT_EQ(generator.GetIndex(), 0u);
    }
    RandomGenerator generator(42);
    // The recurrence mixes the previous word with itself shifted right by 30 bits. For 42 that
    // shift gives 0, so only the product plus the word's position is left, wrapped to 32 bits:
    // 3107752595.
    EXPECT_EQ(generator.GetWord(1), 1812433253u * 42u + 1u);
}

TEST(RandomGeneratorTests, ProducesTheWell512aSequence)
{
    // From RandomGeneratorVectors.py beside this file (the reference formulation of WELL512a).
    struct Row
    {
        std::uint32_t seed;
        std::vector<std::uint32_t> first;
    };
    const Row rows[] = {
        {42, {0xD35F0383, 0x575BF942, 0xD9362112, 0xEB10598C, 0xA4AE156A, 0xE5120C59, 0x50EA1DD8,
              0x3D4DCDA7, 0x7F1A3477, 0x0D006581, 0x3B6A2B88, 0x2A102F44, 0x04AA9D6C, 0x66209019,
              0x1AF19978, 0x7B9FA625, 0xA89DE004, 0x74D645FB, 0xDD507839, 0xAF094D95}},
        {0, {0x49A05247, 0x66088A6C, 0x95D63087, 0xD4C35361, 0x3BF21DCA, 0xFF11A324, 0xB4FA0FB4,
             0x960D9D12, 0x5895E78D, 0xDAFC4299, 0x92D1712E, 0x85581A99, 0x6F214D3B, 0x7B08E884,
             0x4DD4F9A7, 0x45B20102, 0xBF94CBEB, 0xF37A0980, 0x40B88CFA, 0x2EF7A5F0}},
        {0xDEADBEEF, {0x71CA6B6E, 0x31B41076, 0x9CEC69ED, 0xC693FD96, 0x68E28370, 0xFF3EAB50, 0x4B3FE3D9,
                      0x21527E87, 0x0B307719, 0xE849AAC3, 0x5DEE70A8, 0x0248A714, 0xB7AA9234, 0x82C6A1F5,
                      0x9ADE34F8, 0x53CA21AB, 0xECDD685C, 0x1F113672, 0xC164319C, 0x6E36EC06}},
    };
    for (const Row& row : rows)
    {
        RandomGenerator generator(row.seed);
        // Twenty numbers per seed go past the 16 state words, so the later ones also depend on
        // words the generator has replaced itself.
        for (std::size_t i = 0; i < row.first.size(); ++i)
        {
            EXPECT_EQ(generator.Next(), row.first[i]) << "seed " << row.seed << " number " << i;
        }
    }
}

TEST(RandomGeneratorTests, ReseedingKeepsTheIndex)
{
    RandomGenerator a(7);
    RandomGenerator b(7);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(a.Next(), b.Next());
    }
    const std::uint32_t index = a.GetIndex();
    // Without an index that has moved, the reseeded generator would match a fresh one and the last
    // check would mean nothing.
    EXPECT_NE(index, 0u);
    a.Seed(42);
    EXPECT_EQ(a.GetIndex(), index);
    // The state words do start over from the new seed; only the position among them is carried on.
    EXPECT_EQ(a.GetWord(0), 42u);
    // A fresh generator starts at index 0, so its sequence from the same seed differs.
    RandomGenerator fresh(42);
    EXPECT_NE(a.Next(), fresh.Next());
}
