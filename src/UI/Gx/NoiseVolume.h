#pragma once

// The tileable 64 x 64 x 64 noise that modulates haze density ("Volumetric noise"), computed once on the CPU.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace UI::Gx
{

inline constexpr std::uint32_t NoiseVolumeSize = 64;
inline constexpr std::size_t NoiseVolumeValues = std::size_t(NoiseVolumeSize) * NoiseVolumeSize * NoiseVolumeSize;
// The float values come first, then the same values as bytes.
inline constexpr std::size_t NoiseVolumeFloatBytes = NoiseVolumeValues * sizeof(float);
inline constexpr std::size_t NoiseVolumeBufferSize = NoiseVolumeFloatBytes + NoiseVolumeValues;

// Three-dimensional simplex noise in single precision (Gustavson's formulation with Ken Perlin's permutation), for
// inputs that are not negative; about -1 to 1.
float SimplexNoise(float x, float y, float z);

// Four octaves of simplex noise, each at twice the frequency and half the weight of the one before.
float FractalNoise(float x, float y, float z);

// The fractal noise blended over the unit cube so that it repeats with period 1 on every axis: the value at x = 1
// is the value at x = 0, and likewise for y and z.
float TileableNoise(float x, float y, float z);

// The volume: value (i, j, k) is TileableNoise(i / 64, j / 64, k / 64) at (i x 64 + j) x 64 + k of both parts, k
// fastest. A byte is ((N / m) x 0.5 + 0.5) x 255 truncated, m the largest magnitude of all values, so the value of
// largest magnitude becomes 255 when it is positive and 0 when it is negative. The 64 slices of i run on the worker
// pool (at once on the caller without workers); the result is the same byte for byte as BuildNoiseVolumeOnOneThread.
std::unique_ptr<std::uint8_t[]> BuildNoiseVolume();
std::unique_ptr<std::uint8_t[]> BuildNoiseVolumeOnOneThread();

} // namespace UI::Gx
