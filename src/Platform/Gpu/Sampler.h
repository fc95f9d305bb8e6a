#pragma once

#include "Platform/Gpu/Device.h"

#include <cstdint>
#include <memory>

namespace Platform::Gpu
{

enum class SamplerFilter : std::uint32_t
{
    Point,
    Linear,
};

enum class SamplerAddress : std::uint32_t
{
    Clamp,  // the edge texel
    Wrap,   // repeats
    Border, // the border colour
};

struct SamplerDescription
{
    SamplerFilter minFilter = SamplerFilter::Linear;
    SamplerFilter magFilter = SamplerFilter::Linear;
    SamplerFilter mipFilter = SamplerFilter::Linear;
    // Anisotropic filtering up to maxAnisotropy samples; it takes the place of the filters above. Where the device
    // has no anisotropic filtering the sampler filters trilinearly instead.
    bool anisotropic = false;
    float maxAnisotropy = 1.0f;
    SamplerAddress address = SamplerAddress::Clamp; // for all three coordinates
    float borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minLod = -1000.0f;
    float maxLod = 1000.0f;
    float lodBias = 0.0f;
    const char* debugName = nullptr;
};

// A sampler object: how shaders read the texture bound beside it. Deleting it never waits for the device's lock.
class Sampler
{
public:
    // Null with *error set when OpenGL refuses it.
    static std::unique_ptr<Sampler> Create(Device& device, const SamplerDescription& description,
                                           ErrorCode* error = nullptr);
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    std::uint32_t GetName() const { return name; }
    // Whether it filters anisotropically (asked for, and the device has it).
    bool IsAnisotropic() const { return anisotropic; }

private:
    explicit Sampler(Device& device) : device(device) {}

    Device& device;
    std::uint32_t name = 0;
    bool anisotropic = false;
};

} // namespace Platform::Gpu
