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

// The fixed-function states a device context draws with. They are plain values: a context applies the one it is
// given, and whoever makes them keeps them alive while they are bound.

// Rasterisation: solid fill, no culling, depth clipping on.
struct RasterizerDescription
{
    bool frontCounterClockwise = false; // front faces wind counter-clockwise on the screen (row 0 at the top)
    std::int32_t depthBias = 0;         // in units of the depth format's smallest step
    float depthBiasClamp = 0.0f;        // 0: no clamp
    float slopeScaledDepthBias = 0.0f;
    bool scissorEnable = false;
    bool multisampleEnable = false;
    bool antialiasedLineEnable = false; // only without multisampling; OpenGL draws such lines aliased
    bool operator==(const RasterizerDescription&) const = default;
};

enum class BlendOperation : std::uint32_t
{
    Add = 1,
    Subtract,
    ReverseSubtract,
    Min, // factors take no part
    Max,
};

enum class BlendFactor : std::uint32_t
{
    Zero,
    One,
    SourceColor,
    InverseSourceColor,
    SourceAlpha,
    InverseSourceAlpha,
    DestinationAlpha,
    InverseDestinationAlpha,
    DestinationColor,
    InverseDestinationColor,
    SourceAlphaSaturate,
};

struct RenderTargetBlendDescription
{
    bool blendEnable = false;
    BlendFactor sourceColor = BlendFactor::One;
    BlendFactor destinationColor = BlendFactor::Zero;
    BlendOperation colorOperation = BlendOperation::Add;
    BlendFactor sourceAlpha = BlendFactor::One;
    BlendFactor destinationAlpha = BlendFactor::Zero;
    BlendOperation alphaOperation = BlendOperation::Add;
    std::uint8_t writeMask = 0xF; // bit 0 red, 1 green, 2 blue, 3 alpha
    bool operator==(const RenderTargetBlendDescription&) const = default;
};

// Blending of the four colour targets; without independent blending target 0 stands for all of them.
struct BlendDescription
{
    static constexpr std::uint32_t TargetCount = 4;
    bool alphaToCoverageEnable = false;
    bool independentBlendEnable = false;
    RenderTargetBlendDescription targets[TargetCount];
    bool operator==(const BlendDescription&) const = default;
};

struct StencilFaceDescription
{
    StencilOperation failOperation = StencilOperation::Keep;
    StencilOperation depthFailOperation = StencilOperation::Keep;
    StencilOperation passOperation = StencilOperation::Keep;
    Comparison comparison = Comparison::Always;
    bool operator==(const StencilFaceDescription&) const = default;
};

// Depth testing writes only while it is enabled: a write without a test is an enabled test that always passes.
struct DepthStencilDescription
{
    bool depthEnable = true;
    bool depthWrite = true;
    Comparison depthComparison = Comparison::Less;
    bool stencilEnable = false;
    std::uint8_t stencilReadMask = 0xFF;
    std::uint8_t stencilWriteMask = 0xFF;
    StencilFaceDescription front;
    StencilFaceDescription back;
    bool operator==(const DepthStencilDescription&) const = default;
};

} // namespace Platform::Gpu
