#pragma once

#include <cstdint>

namespace Platform::Gpu
{

// Stencil operations and comparison functions of depth-stencil states, in the order of the platform's own numbers
// (Keep = 1, Never = 1, ...). 0 stands for a value the state's maker did not know.
enum class StencilOperation : std::uint32_t
{
    Unknown = 0,
    Keep,
    Zero,
    Replace,
    IncrementSaturate,
    DecrementSaturate,
    Invert,
    Increment, // wraps
    Decrement, // wraps
};

enum class Comparison : std::uint32_t
{
    Unknown = 0,
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

} // namespace Platform::Gpu
