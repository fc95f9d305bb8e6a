/*
 * Builds OpenGL sampler objects from a description of filters, addressing, border colour and
 * level-of-detail range. Create translates the description into GL enums with two helpers, sets
 * them on a new object under the device's context lock and judges the whole run by one error check
 * at the end. On a null device it makes no GL call and the name stays 0. The destructor hands the
 * name to the device for deletion.
 */
#include "Platform/Gpu/Sampler.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace Platform::Gpu
{

namespace
{

// GL folds both choices into one enum: the first word filters within a level, the last between
// levels. Point with a Linear mip filter gives GL_NEAREST_MIPMAP_LINEAR.
GLenum MinificationFilter(SamplerFilter min, SamplerFilter mip)
{
    if (min == SamplerFilter::Point)
        return mip == SamplerFilter::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
    return mip == SamplerFilter::Point ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

GLenum AddressMode(SamplerAddress address)
{
    // Clamp leaves the switch for the final return, so a value outside the enum clamps to the edge
    // too.
    switch (address)
    {
    case SamplerAddress::Wrap:
        return GL_REPEAT;
    case SamplerAddress::Border:
        return GL_CLAMP_TO_BORDER;
    case SamplerAddress::Clamp:
        break;
    }
    return GL_CLAMP_TO_EDGE;
}

} // namespace

std::unique_ptr<Sampler> Sampler::Create(Device& device, const SamplerDescription& d, ErrorCode* error)
{
    if (device.IsNull())
    {
        if (error)
            *error = Success;
        std::unique_ptr<Sampler> sampler(new Sampler(device));
        sampler->anisotropic = d.anisotropic;
        return sampler;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
    {
        if (error)
            *error = EGL_BAD_CONTEXT;
        return nullptr;
    }
    // Drops errors left by earlier calls, so the code taken at the end belongs to this sampler.
    device.TakeError();
    std::unique_ptr<Sampler> sampler(new Sampler(device));
    GLuint name = 0;
    glCreateSamplers(1, &name);
    // Stored before any parameter is set, so the destructor deletes the object if a later call
    // fails.
    sampler->name = name;
    const Capabilities& capabilities = device.GetCapabilities();
    if (d.anisotropic)
    {
        // Anisotropic filtering goes with trilinear filters, which stand alone where the device has none.
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (capabilities.anisotropicFiltering)
        {
            // With a device limit of 16, a request for 0.5 becomes 1 and one for 32 becomes 16.
            glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY,
                                std::clamp(d.maxAnisotropy, 1.0f, capabilities.maxAnisotropy));
            sampler->anisotropic = true;
        }
    }
    else
    {
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(MinificationFilter(d.minFilter, d.mipFilter)));
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, d.magFilter == SamplerFilter::Point ? GL_NEAREST : GL_LINEAR);
    }
    const GLint address = GLint(AddressMode(d.address));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, address);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, address);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, address);
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, d.borderColor);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, d.minLod);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, d.maxLod);
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, d.lodBias);
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    // The length -1 tells GL that the label ends at its null. A label GL rejects as too long
    // raises an error, which makes Create fail.
    if (d.debugName && d.debugName[0])
        glObjectLabel(GL_SAMPLER, name, -1, d.debugName);
    const ErrorCode code = device.TakeError();
    if (error)
        *error = code;
    return code == Success ? std::move(sampler) : nullptr;
}

Sampler::~Sampler()
{
    device.DeleteSampler(name);
}

} // namespace Platform::Gpu
