/*
 * Checks the tileable noise volume, a single buffer of 64 x 64 x 64 floats followed by one byte
 * for each value. The noise function is held against reference numbers; then come the layout, the
 * wrap from the end to the start, the scaling into bytes and the equality of pooled and
 * single-threaded builds. The tests that read the volume share one copy, built on one thread at
 * first use.
 */
#include "UI/Gx/NoiseVolume.h"

#include "Core/Concurrency/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{

using namespace UI::Gx;

TEST(GxNoiseVolumeTests, SimplexNoiseMatchesAReferenceWrittenApart)
{
    // Values of SimplexNoiseReference.py beside this file.
    struct Case
    {
        float x, y, z;
        double value;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0},
        {0.3f, 0.7f, 0.1f, 0.009378912921810766},
        {1.25f, 0.5f, 2.75f, 0.3525781249999998},
        {10.1f, 3.3f, 7.7f, -0.3594048476707848},
        {0.9f, 0.1f, 0.55f, -0.061435679583590454},
        {100.5f, 200.25f, 50.125f, -0.5155422604407892},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SimplexNoise(c.x, c.y, c.z), c.value, 2e-5) << c.x << ", " << c.y << ", " << c.z;
    EXPECT_EQ(SimplexNoise(0.0f, 0.0f, 0.0f), 0.0f);
}

// One volume for the tests that read it (the build is some seconds under the sanitizers).
const std::vector<std::uint8_t>& Volume()
{
    // A static inside a function is initialised once, by the first call, so the tests can run
    // alone or in any order.
    static const std::vector<std::uint8_t> volume = [] {
        auto buffer = BuildNoiseVolumeOnOneThread();
        return std::vector<std::uint8_t>(buffer.get(), buffer.get() + NoiseVolumeBufferSize);
    }();
    return volume;
}

// For (5, 17, 42) the index is (5 * 64 + 17) * 64 + 42 = 21610, so the float starts at byte 86440.
// Copying with memcpy avoids reading the byte array through a float pointer.
float Value(std::uint32_t i, std::uint32_t j, std::uint32_t k)
{
    float value;
    std::memcpy(&value, Volume().data() + ((std::size_t(i) * 64 + j) * 64 + k) * sizeof(float), sizeof value);
    return value;
}

std::uint8_t Byte(std::uint32_t i, std::uint32_t j, std::uint32_t k)
{
    return Volume()[NoiseVolumeFloatBytes + (std::size_t(i) * 64 + j) * 64 + k];
}

// Exact equality can be asked for because n / 64 has an exact float value. The three unit steps
// land at indices 1, 4096 and 64, so swapped axes would show.
TEST(GxNoiseVolumeTests, ValuesLieAtTheirIndicesKFastest)
{
    for (auto [i, j, k] : {std::array<std::uint32_t, 3>{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {5, 17, 42}, {63, 63, 63}})
        EXPECT_EQ(Value(i, j, k), TileableNoise(float(i) / 64, float(j) / 64, float(k) / 64))
            << i << ", " << j << ", " << k;
}

TEST(GxNoiseVolumeTests, TheVolumeContinuesFromIndex63IntoIndex0OnEveryAxis)
{
    // The blend repeats with period 1: the value one step past the last index is the value at 0.
    for (float a : {0.0f, 0.25f, 0.6f})
        for (float b : {0.0f, 0.4f, 0.95f})
        {
            EXPECT_NEAR(TileableNoise(1.0f, a, b), TileableNoise(0.0f, a, b), 1e-5);
            EXPECT_NEAR(TileableNoise(a, 1.0f, b), TileableNoise(a, 0.0f, b), 1e-5);
            EXPECT_NEAR(TileableNoise(a, b, 1.0f), TileableNoise(a, b, 0.0f), 1e-5);
        }
    // The step from 63 to 0 is one step of a smooth function: no larger than the steps inside the volume.
    for (int axis = 0; axis < 3; ++axis)
    {
        // The largest step between neighbours inside the volume is the measure for the largest
        // step from 63 back to 0; noise that did not repeat would jump there. Asking for inside
        // above 0 keeps a constant volume from passing.
        float inside = 0.0f, across = 0.0f;
        for (std::uint32_t a = 0; a < 64; ++a)
            for (std::uint32_t b = 0; b < 64; ++b)
            {
                auto at = [&](std::uint32_t n) {
                    return axis == 0 ? Value(n, a, b) : axis == 1 ? Value(a, n, b) : Value(a, b, n);
                };
                for (std::uint32_t n = 0; n + 1 < 64; ++n)
                    inside = std::max(inside, std::fabs(at(n + 1) - at(n)));
                across = std::max(across, std::fabs(at(0) - at(63)));
            }
        SCOPED_TRACE("axis " + std::to_string(axis));
        EXPECT_GT(inside, 0.0f);
        EXPECT_LE(across, inside);
    }
}

TEST(GxNoiseVolumeTests, BytesFollowTheValuesWithTheLargestMagnitudeAtTheEnd)
{
    // Indices sorted from the lowest value to the highest. Many floats share a byte, so neighbours
    // may have equal bytes, but the byte may never fall.
    std::vector<std::size_t> order(NoiseVolumeValues);
    std::iota(order.begin(), order.end(), 0);
    auto value = [](std::size_t index) {
        float v;
        std::memcpy(&v, Volume().data() + index * sizeof(float), sizeof v);
        return v;
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return value(a) < value(b); });
    const std::uint8_t* bytes = Volume().data() + NoiseVolumeFloatBytes;
    for (std::size_t n = 1; n < order.size(); ++n)
        ASSERT_LE(bytes[order[n - 1]], bytes[order[n]]) << "bytes out of the values' order at " << order[n];
    // One scale serves both signs, which keeps zero in the middle. With a lowest of -0.8 and a
    // highest of 0.6, -0.8 takes byte 0 and 0.6 stops short of 255.
    const float lowest = value(order.front()), highest = value(order.back());
    ASSERT_LT(lowest, 0.0f);
    ASSERT_GT(highest, 0.0f);
    // The value of largest magnitude takes the end of the range on its side; the other end stays inside.
    if (highest >= -lowest)
    {
        EXPECT_EQ(bytes[order.back()], 255);
        EXPECT_GT(bytes[order.front()], 0);
    }
    else
    {
        EXPECT_EQ(bytes[order.front()], 0);
        EXPECT_LT(bytes[order.back()], 255);
    }
    // Zero lies in the middle.
    const auto zero = std::lower_bound(order.begin(), order.end(), 0.0f,
                                       [&](std::size_t index, float v) { return value(index) < v; });
    // The highest value was asserted to be above zero, so the search has found an element and can
    // be dereferenced.
    EXPECT_NEAR(bytes[*zero], 127, 1);
    EXPECT_EQ(Byte(0, 0, 0), bytes[0]);
}

// The byte scale depends on the extreme of the whole volume, so a pool that scaled its pieces
// separately would give other bytes.
TEST(GxNoiseVolumeTests, ThePoolBuildsTheSameBytesAsOneThread)
{
    Core::Concurrency::StartWorkers(8);
    auto pooled = BuildNoiseVolume();
    // Stopped before the second build, which would otherwise run on the pool again.
    Core::Concurrency::StopWorkers();
    auto alone = BuildNoiseVolume(); // without workers it runs on the caller
    ASSERT_TRUE(pooled && alone);
    EXPECT_EQ(std::memcmp(pooled.get(), Volume().data(), NoiseVolumeBufferSize), 0);
    EXPECT_EQ(std::memcmp(alone.get(), Volume().data(), NoiseVolumeBufferSize), 0);
}

} // namespace
