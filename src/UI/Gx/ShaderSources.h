#pragma once

// The renderer's shaders: our own GLSL 4.50, one source per shader name, carried in the embedded file library as
// "Gx/Shaders/{name}.glsl". Each library entry is packed: one zlib stream holding the source's byte count (32-bit,
// little-endian) and then the source (the build's embedding step packs them).
//
// A variant of a shader is its source compiled after a preamble: "#version 450 core", one "#define" line per
// define of the list, in list order, then "#line 1", so that the compiler's messages count the source's own lines.
// Variants are named by the hash of their define list: "{name}_0x%08x" (ShaderVariantHash, eight lower-case
// hexadecimal digits); a shader used without a list has no suffix.
//
// Interfaces, fixed by the sources: uniform blocks at the binding points of Platform::Gpu::UniformBinding, the light
// records and clusters as storage blocks at Platform::Gpu::PixelShaderBuffer, vertex attributes at the locations of
// Platform::Gpu::VertexSemantic (the instance transform takes 4 to 7), textures at units 0 to 13 (the renderer's
// texture slots). OpenGL ties samplers to texture units, so each source says through which of the renderer's
// samplers each unit it reads is sampled, by lines of the form
//     // sampler <unit> <kind>
// with the kinds linear, repeating, point, anisotropic, mask, linearZeroClamp, anisotropicZeroClamp and material
// (sampler slots 0 to 7). A unit a shader reads both filtered and by point taps takes its point taps with
// texelFetch, which no sampler affects.

#include "Core/EmbeddedFiles.h"
#include "Platform/Gpu/Shader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI::Gx
{

// The hash chain of the defines from the state 0x5e81c8ed, each define's text without its terminating zero, in list
// order (so the order matters); the bare starting state for an empty list.
std::uint32_t ShaderVariantHash(const char* const* defines, std::uint32_t count);

// "" for a null list, else "_0x%08x" of ShaderVariantHash.
std::string GetShaderVariantSuffix(const char* const* defines, std::uint32_t count);

// "Gx/Shaders/{name}.glsl": the library entry of a shader's source.
std::string GetShaderSourceName(const char* name);

// Unpacks a library entry into the source; false when the entry is damaged (not a complete zlib stream, or a byte
// count past what it holds). Never reads past the entry.
bool UnpackShaderSource(const Core::EmbeddedFiles::Record& entry, std::string& source);

// Looks the shader's source up by its name, unpacks it and puts in the pieces it includes. Missing: false with
// found cleared; damaged (the source or a piece it includes): false with found set.
//
// Declarations that several shaders share (the uniform blocks, the full-screen triangle) are pieces of their own
// under "Gx/Shaders/Common/": a line
//     #include "Common/ViewData.glsl"
// stands for the piece's text (pieces may include pieces, four deep). Each piece is compiled as a source string of
// its own, numbered from 1 in include order, and the including text goes on with its own line numbers, so the
// compiler's messages name the right line of the right text.
bool LoadShaderSource(const char* name, std::string& source, bool& found);

// The text the compiler gets for one variant (see above); defines may be null when count is 0.
std::string AssembleShaderVariant(const std::string& source, const char* const* defines, std::uint32_t count);

// The sampler lines of a source as a table; lines naming no known kind or a unit past the table are ignored.
Platform::Gpu::SamplerTable ReadSamplerTable(const std::string& source);

// The define groups of the shader variants: a variant takes one define of each of its family's groups, in the
// family's group order.
struct ShaderDefineGroup
{
    const char* const* defines;
    std::uint32_t count;
};
extern const ShaderDefineGroup QualityDefines;          // VERY_LOW_QUALITY to ULTRA_QUALITY
extern const ShaderDefineGroup TransparencyDefines;     // NO_TRANSP, TRANSP
extern const ShaderDefineGroup SmokeBoxDefines;         // SMOKE_BOX_COUNT_1 to _4
extern const ShaderDefineGroup MaskMapDefines;          // DONT_USE_MASK_MAP, USE_MASK_MAP
extern const ShaderDefineGroup ApertureMaximumDefines;  // APERTURE_MAX_COUNT_1, _7, _19, _63, _512
extern const ShaderDefineGroup ApertureUseDefines;      // USE_SINGLE_APERTURE_ONLY, USE_ANY_APERTURE, USE_MULTI_...
extern const ShaderDefineGroup ReflectionFilterDefines; // DONT_USE_REFLECTION_PLANE_FILTER, USE_REFLECTION_...

// A shader whose variants are all combinations of its groups' defines (it is also used without defines).
struct ShaderVariantFamily
{
    const char* shader;
    const ShaderDefineGroup* const* groups;
    std::uint32_t groupCount;
};
// The families, and their number.
const ShaderVariantFamily* GetShaderVariantFamilies(std::uint32_t& count);
// Every define list of the family, the first group's define changing slowest.
std::vector<std::vector<const char*>> ListShaderVariants(const ShaderVariantFamily& family);

} // namespace UI::Gx
