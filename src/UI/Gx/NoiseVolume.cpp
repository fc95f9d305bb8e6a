/*
 * Builds a block of three-dimensional noise that repeats without a seam, stored as floats and
 * again as bytes in one buffer. SimplexNoise gives a single layer, FractalNoise adds four of them,
 * TileableNoise blends shifted copies so that opposite faces meet, and ComputeSlice samples the
 * result for one x. Slices can be worked out in parallel or in turn, but the bytes have to wait
 * for all of them, as they are scaled by the largest magnitude in the whole volume.
 */
#include "UI/Gx/NoiseVolume.h"

#include "Core/Concurrency/WorkerThread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace UI::Gx
{

namespace
{

// Ken Perlin's reference permutation of 0 to 255.
constexpr std::uint8_t Permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The permutation twice over, so that sums of two indices below 256 need no wrap.
constexpr std::array<std::uint8_t, 512> Doubled = [] {
    // SimplexNoise indexes up to 255 + 1 + 255 = 511, the last entry, so twice the table is just
    // enough.
    std::array<std::uint8_t, 512> table{};
    for (std::size_t i = 0; i < 512; ++i)
        table[i] = Permutation[i & 255];
    return table;
}();

// Directions from a cube's centre to the middles of its twelve edges, all equally long.
constexpr float Gradients[12][3] = {
    {1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
    {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
};

// One corner's share, fading to nothing at a squared distance of 0.6. For the offset (0.5, 0, 0)
// and gradient 0, t is 0.35, its fourth power about 0.0150 and the share about 0.0075.
float Corner(int gradient, float x, float y, float z)
{
    float t = 0.6f - x * x - y * y - z * z;
    // Without this return, the squaring below would make distant corners count again.
    if (t < 0.0f)
        return 0.0f;
    t *= t;
    const float* g = Gradients[gradient];
    return t * t * (g[0] * x + g[1] * y + g[2] * z);
}

constexpr std::uint32_t Size = NoiseVolumeSize;
constexpr std::size_t SliceValues = std::size_t(Size) * Size;

// Slice i of the float part; returns the slice's largest magnitude.
float ComputeSlice(std::uint32_t i, float* values)
{
    float largest = 0.0f;
    // x stops one step short of 1, because the value there equals the one at 0 and would appear
    // twice where the volume repeats.
    const float x = float(i) / float(Size);
    for (std::uint32_t j = 0; j < Size; ++j)
        for (std::uint32_t k = 0; k < Size; ++k)
        {
            const float value = TileableNoise(x, float(j) / float(Size), float(k) / float(Size));
            values[j * Size + k] = value;
            largest = std::max(largest, std::fabs(value));
        }
    return largest;
}

// The byte part from the float part, once every slice is there.
void FinishBytes(std::uint8_t* buffer, float largest)
{
    std::uint8_t* bytes = buffer + NoiseVolumeFloatBytes;
    // If all values are zero, 0 stands in for the reciprocal and each byte becomes 127.
    const float inverse = largest > 0.0f ? 1.0f / largest : 0.0f;
    for (std::size_t index = 0; index < NoiseVolumeValues; ++index)
    {
        float value;
        std::memcpy(&value, buffer + index * sizeof(float), sizeof value);
        // Maps the negative extreme to 0, zero to 127 (127.5 cut off) and the positive extreme to
        // 255.
        const float scaled = (inverse * value * 0.5f + 0.5f) * 255.0f;
        bytes[index] = std::uint8_t(std::clamp(int(scaled), 0, 255));
    }
}

void StoreSlice(std::uint8_t* buffer, std::uint32_t i, const float* values)
{
    std::memcpy(buffer + std::size_t(i) * SliceValues * sizeof(float), values, SliceValues * sizeof(float));
}

} // namespace

float SimplexNoise(float x, float y, float z)
{
    constexpr float Skew = 0.33333334f;
    constexpr float Unskew = 0.16666667f;
    // Skewing turns the tetrahedral grid into whole-number cells, and t leads back. For (0.5, 0.5,
    // 0.5), s is 0.5, the cell (1, 1, 1), t 0.5 and the offset zero: the point is itself a grid
    // corner.
    const float s = (x + y + z) * Skew;
    // The cast cuts towards zero, which gives the cell below only while the sums are not negative,
    // as with the coordinates ComputeSlice starts from.
    const int i = int(x + s), j = int(y + s), k = int(z + s);
    const float t = float(i + j + k) * Unskew;
    const float x0 = x - (float(i) - t), y0 = y - (float(j) - t), z0 = z - (float(k) - t);
    int i1, j1, k1, i2, j2, k2;
    // The order of the offsets picks the tetrahedron: step along the largest first, then the next.
    // From (0.3, 0.2, 0.1) the corners after the first are (1, 0, 0), (1, 1, 0) and (1, 1, 1).
    if (x0 >= y0)
    {
        if (y0 >= z0)
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        else if (x0 >= z0)
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        else
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
    else
    {
        if (y0 < z0)
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        else if (x0 < z0)
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        else
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
    // Each grid step moves the unskewed corner back by a sixth, so one step adds 1/6, two add 1/3
    // and three add 1/2.
    const float x1 = x0 - float(i1) + Unskew, y1 = y0 - float(j1) + Unskew, z1 = z0 - float(k1) + Unskew;
    const float x2 = x0 - float(i2) + Skew, y2 = y0 - float(j2) + Skew, z2 = z0 - float(k2) + Skew;
    const float x3 = x0 - 1.0f + 0.5f, y3 = y0 - 1.0f + 0.5f, z3 = z0 - 1.0f + 0.5f;
    // Keeps the indices inside the table; the gradients repeat after 256 cells.
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const auto& p = Doubled;
    const int g0 = p[std::size_t(ii + p[std::size_t(jj + p[std::size_t(kk)])])] % 12;
    const int g1 = p[std::size_t(ii + i1 + p[std::size_t(jj + j1 + p[std::size_t(kk + k1)])])] % 12;
    const int g2 = p[std::size_t(ii + i2 + p[std::size_t(jj + j2 + p[std::size_t(kk + k2)])])] % 12;
    const int g3 = p[std::size_t(ii + 1 + p[std::size_t(jj + 1 + p[std::size_t(kk + 1)])])] % 12;
    return 32.0f * (Corner(g0, x0, y0, z0) + Corner(g1, x1, y1, z1) + Corner(g2, x2, y2, z2) + Corner(g3, x3, y3, z3));
}

// Adds frequencies 1, 2, 4 and 8 with weights 1, 1/2, 1/4 and 1/8. The weights total 1.875, so the
// sum can exceed one layer's range; FinishBytes rescales for the bytes.
float FractalNoise(float x, float y, float z)
{
    float sum = 0.0f;
    for (int octave = 0; octave < 4; ++octave)
    {
        const float frequency = float(1 << octave);
        sum += SimplexNoise(frequency * x, frequency * y, frequency * z) / frequency;
    }
    return sum;
}

// Expects coordinates from 0 to 1. At x = 0 the full weight is on the sample at x + 1, and at x =
// 1 on the sample at x; both are taken at 1, so the faces agree, and likewise for y and z. At x =
// 0.25, three quarters come from 1.25 and one quarter from 0.25.
float TileableNoise(float x, float y, float z)
{
    const float ux = 1.0f - x, uy = 1.0f - y, uz = 1.0f - z;
    return FractalNoise(x + 1, y + 1, z + 1) * ux * uy * uz + FractalNoise(x, y + 1, z + 1) * x * uy * uz +
           FractalNoise(x + 1, y, z + 1) * ux * y * uz + FractalNoise(x, y, z + 1) * x * y * uz +
           FractalNoise(x + 1, y + 1, z) * ux * uy * z + FractalNoise(x, y + 1, z) * x * uy * z +
           FractalNoise(x + 1, y, z) * ux * y * z + FractalNoise(x, y, z) * x * y * z;
}

std::unique_ptr<std::uint8_t[]> BuildNoiseVolume()
{
    auto buffer = std::make_unique<std::uint8_t[]>(NoiseVolumeBufferSize);
    std::array<float, Size> largest{};
    std::int32_t pending = 0;
    std::uint8_t* out = buffer.get();
    for (std::uint32_t i = 0; i < Size; ++i)
        Core::Concurrency::RunJob(&pending, [out, i, &largest] {
            std::array<float, SliceValues> values;
            // Each job writes its own element and its own slice of the buffer, so no lock is
            // needed.
            largest[i] = ComputeSlice(i, values.data());
            StoreSlice(out, i, values.data());
        });
    // The jobs refer to locals of this function, so it must not return, or read the maxima, before
    // they finish.
    Core::Concurrency::WaitForJobs(&pending);
    // The largest magnitude of all slices, taken once they are all done.
    FinishBytes(out, *std::max_element(largest.begin(), largest.end()));
    return buffer;
}

std::unique_ptr<std::uint8_t[]> BuildNoiseVolumeOnOneThread()
{
    auto buffer = std::make_unique<std::uint8_t[]>(NoiseVolumeBufferSize);
    // One array serves every slice, since StoreSlice copies it out before the next round
    // overwrites it.
    std::array<float, SliceValues> values;
    float largest = 0.0f;
    for (std::uint32_t i = 0; i < Size; ++i)
    {
        largest = std::max(largest, ComputeSlice(i, values.data()));
        StoreSlice(buffer.get(), i, values.data());
    }
    FinishBytes(buffer.get(), largest);
    return buffer;
}

} // namespace UI::Gx
