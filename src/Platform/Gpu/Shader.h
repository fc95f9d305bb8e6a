#pragma once

#include "Platform/Gpu/Device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Gpu
{

enum class ShaderStage : std::uint32_t
{
    Vertex,
    Fragment,
};

// Texture units a program samples, and through which of the eight sampler slots of a device context each one
// samples (see DeviceContext::SetPixelShaderSampler). OpenGL ties a sampler to a texture unit, where the shaders the
// renderer's drawing code was written for pair textures and samplers freely: each shader says which slot's sampler
// its units read through. A unit read two ways takes point taps with texelFetch, which no sampler affects.
struct SamplerTable
{
    static constexpr std::uint32_t UnitCount = 16;
    static constexpr std::int8_t None = -1;
    std::array<std::int8_t, UnitCount> slots;
    SamplerTable() { slots.fill(None); }
    bool operator==(const SamplerTable&) const = default;
};

// One compiled shader stage: GLSL 4.50 source, compiled when it is made. Attribute locations, uniform-block and
// sampler bindings are the source's own (layout qualifiers; DeviceContext.h has the binding table). On a device
// without a context the shader is a record of its stage and table, and nothing is compiled. Deleting it never waits
// for the device's lock.
class Shader
{
public:
    // Null, with *error set (GL_INVALID_OPERATION for a source that does not compile) and *log the compiler's
    // messages, when OpenGL refuses it.
    static std::unique_ptr<Shader> Create(Device& device, ShaderStage stage, const std::string& source,
                                          const SamplerTable& samplers = {}, std::string* log = nullptr,
                                          ErrorCode* error = nullptr);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    Device& GetDevice() const { return device; }
    std::uint32_t GetName() const { return name; }
    ShaderStage GetStage() const { return stage; }
    const SamplerTable& GetSamplers() const { return samplers; }

private:
    Shader(Device& device, ShaderStage stage, const SamplerTable& samplers)
        : device(device), stage(stage), samplers(samplers)
    {
    }

    Device& device;
    std::uint32_t name = 0;
    ShaderStage stage;
    SamplerTable samplers;
};

// A linked program of a vertex shader and an optional fragment shader; its sampler table is the fragment shader's,
// with the vertex shader's entries where the fragment shader has none. Deleting it never waits for the lock.
class Program
{
public:
    // Null, with *error and *log set, when the stages do not link (or are not a vertex and a fragment shader).
    static std::unique_ptr<Program> Create(const Shader& vertex, const Shader* fragment, std::string* log = nullptr,
                                           ErrorCode* error = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::uint32_t GetName() const { return name; }
    const SamplerTable& GetSamplers() const { return samplers; }

private:
    explicit Program(Device& device) : device(device) {}

    Device& device;
    std::uint32_t name = 0;
    SamplerTable samplers;
};

} // namespace Platform::Gpu
