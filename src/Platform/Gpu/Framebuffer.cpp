/*
 * Finds framebuffers by the exact set of images drawn into and builds the missing ones through
 * named-object calls, which leave the bound framebuffer alone. Get checks the images, normalises
 * them into a key and returns that key's entry while its textures live; otherwise it drops stale
 * entries, attaches the images under the context lock and keeps the result only when OpenGL finds
 * it complete. The two clear functions don't touch the cache: they take a framebuffer's name, open
 * the write state and clear.
 */
#include "Platform/Gpu/Framebuffer.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cmath>
#include <functional>

namespace Platform::Gpu
{

namespace
{

void SetError(ErrorCode* error, ErrorCode code)
{
    if (error)
        *error = code;
}

bool IsValidImage(const TargetImage& image, bool depth)
{
    if (!image.texture)
        return !depth; // a colour draw buffer that takes nothing
    if (image.texture->IsDepth() != depth)
        return false;
    // Any negative layer means the whole texture. Returning here also keeps the cast below from
    // wrapping: with 6 layers, 5 passes and 6 fails.
    if (image.layer < 0)
        return true;
    return std::uint32_t(image.layer) < image.texture->GetImageLayers();
}

void AttachImage(GLuint framebuffer, GLenum attachment, const TargetImage& image)
{
    if (image.layer < 0)
        glNamedFramebufferTexture(framebuffer, attachment, image.texture->GetName(), 0);
    else
        glNamedFramebufferTextureLayer(framebuffer, attachment, image.texture->GetName(), 0, image.layer);
}

// Opens everything a clear obeys: scissor test off, all colour, depth and stencil writes on.
void ResetClearState()
{
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
}

// Truncates, so 2.9 becomes 2. Both range checks come before the cast because converting a float
// outside the target's range is undefined in C++.
GLuint ToUnsigned(float value)
{
    if (!(value > 0.0f))
        return 0; // negative or NaN
    // The bound is 2^32, which a float holds exactly; 0xFFFFFFFF itself would round up to it.
    if (value >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return GLuint(value);
}

} // namespace

// One expired texture is enough, since the framebuffer can't be used with an attachment missing.
bool FramebufferCache::Entry::IsStale() const
{
    for (const auto& texture : textures)
        if (texture.expired())
            return true;
    return false;
}

void FramebufferCache::DropStale()
{
    for (auto it = entries.begin(); it != entries.end();)
        if (it->second.IsStale())
        {
            // The name goes to the device before erase destroys the entry that holds it.
            device.DeleteFramebuffer(it->second.framebuffer);
            it = entries.erase(it);
        }
        else
            ++it;
}

bool FramebufferCache::Key::Uses(const Texture* texture) const
{
    if (depth.texture == texture)
        return true;
    for (std::size_t i = 0; i < count; ++i)
        if (colours[i].texture == texture)
            return true;
    return false;
}

// Covers just the first count colours; the rest stay at their defaults in keys built by Get, so
// equal keys hash equally. Each step mixes in the hash so far, which makes the order of the images
// count.
std::size_t FramebufferCache::KeyHash::operator()(const Key& key) const
{
    std::size_t hash = std::hash<std::size_t>()(key.count);
    auto mix = [&hash](const TargetImage& image) {
        hash ^= std::hash<const void*>()(image.texture) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        hash ^= std::hash<std::int32_t>()(image.layer) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    };
    for (std::size_t i = 0; i < key.count; ++i)
        mix(key.colours[i]);
    mix(key.depth);
    return hash;
}

FramebufferCache::~FramebufferCache()
{
    Clear();
}

std::uint32_t FramebufferCache::Get(const TargetImage* colours, std::size_t count, TargetImage depth, ErrorCode* error)
{
    if (count > MaxColorImages || (count > 0 && !colours))
    {
        SetError(error, GL_INVALID_VALUE);
        return 0;
    }
    Key key;
    key.count = count;
    bool anyImage = depth.texture != nullptr;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Copies the image into the key and checks it in one step.
        if (!IsValidImage(key.colours[i] = colours[i], false))
        {
            SetError(error, GL_INVALID_VALUE);
            return 0;
        }
        anyImage = anyImage || colours[i].texture;
    }
    if (!anyImage && count > 0)
    {
        SetError(error, GL_INVALID_VALUE);
        return 0;
    }
    if (depth.texture && !IsValidImage(depth, true))
    {
        SetError(error, GL_INVALID_VALUE);
        return 0;
    }
    // A depth image without texture loses its layer here, so that a stray layer number can't make
    // a second key for the same framebuffer.
    key.depth = depth.texture ? depth : TargetImage{};
    for (std::size_t i = 0; i < count; ++i)
        if (!key.colours[i].texture)
            key.colours[i].layer = -1; // one key for a draw buffer that takes nothing
    // A hit makes no OpenGL call and takes no context lock.
    if (auto found = entries.find(key); found != entries.end())
    {
        if (!found->second.IsStale())
        {
            SetError(error, Success);
            return found->second.framebuffer;
        }
        // A texture of this entry went, and one came back at its address: attach that one.
        device.DeleteFramebuffer(found->second.framebuffer);
        entries.erase(found);
    }
    // Runs on misses only, so hits don't pay for a walk over all entries.
    DropStale();
    ContextLock lock(device);
    if (!lock.IsCurrent())
    {
        SetError(error, EGL_BAD_CONTEXT);
        return 0;
    }
    // Takes out any earlier error, so that the one read after the attachments belongs to this
    // framebuffer.
    device.TakeError();
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    GLenum buffers[MaxColorImages];
    Entry entry;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Draw buffers keep their index across gaps: colours {A, none, B} give attachment 0,
        // GL_NONE and attachment 2, so shader output 2 still lands in B.
        if (!key.colours[i].texture)
        {
            buffers[i] = GL_NONE;
            continue;
        }
        buffers[i] = GLenum(GL_COLOR_ATTACHMENT0 + i);
        AttachImage(framebuffer, buffers[i], key.colours[i]);
        // The texture must be owned by a shared_ptr; otherwise this weak pointer is empty, counts
        // as expired, and the entry is stale from the start.
        entry.textures.push_back(key.colours[i].texture->weak_from_this());
    }
    if (key.depth.texture)
        entry.textures.push_back(key.depth.texture->weak_from_this());
    if (key.depth.texture)
        AttachImage(framebuffer,
                    key.depth.texture->GetFormat() == TextureFormat::Depth32FStencil8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                                      : GL_DEPTH_ATTACHMENT,
                    key.depth);
    if (count > 0)
    {
        glNamedFramebufferDrawBuffers(framebuffer, GLsizei(count), buffers);
        glNamedFramebufferReadBuffer(framebuffer, buffers[0]);
    }
    else
    {
        // A new framebuffer draws to and reads from colour attachment 0 by default, which a
        // depth-only one doesn't have.
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(framebuffer, GL_NONE);
    }
    ErrorCode code = device.TakeError();
    // Completeness is asked only when no call failed, so the first error is the one reported; an
    // incomplete status is passed on as the error code.
    if (code == Success)
    {
        const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            code = ErrorCode(status);
    }
    if (code != Success)
    {
        // The context is current here, so the name is deleted directly; no entry refers to it yet.
        glDeleteFramebuffers(1, &framebuffer);
        SetError(error, code);
        return 0;
    }
    entry.framebuffer = framebuffer;
    entries.emplace(key, std::move(entry));
    SetError(error, Success);
    return framebuffer;
}

void FramebufferCache::Forget(const Texture* texture)
{
    // Without this return, null would match the depth image of every key that has none, and those
    // framebuffers would all be deleted.
    if (!texture)
        return;
    for (auto it = entries.begin(); it != entries.end();)
        if (it->first.Uses(texture))
        {
            device.DeleteFramebuffer(it->second.framebuffer);
            it = entries.erase(it);
        }
        else
            ++it;
}

void FramebufferCache::Clear()
{
    for (const auto& entry : entries)
        device.DeleteFramebuffer(entry.second.framebuffer);
    entries.clear();
}

ErrorCode ClearColorImage(Device& device, std::uint32_t framebuffer, std::uint32_t drawBuffer, TextureFormat format,
                          const float colour[4])
{
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    ResetClearState();
    // The format has to be that of the image in this draw buffer: OpenGL leaves the result
    // undefined when a float clear meets an integer image or the reverse.
    if (IsIntegerFormat(format))
    {
        const GLuint values[4] = {ToUnsigned(colour[0]), ToUnsigned(colour[1]), ToUnsigned(colour[2]),
                                  ToUnsigned(colour[3])};
        glClearNamedFramebufferuiv(framebuffer, GL_COLOR, GLint(drawBuffer), values);
    }
    else
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, GLint(drawBuffer), colour);
    return device.TakeError();
}

ErrorCode ClearDepthImage(Device& device, std::uint32_t framebuffer, std::optional<float> depth,
                          std::optional<std::int32_t> stencil)
{
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    ResetClearState();
    // Both values go in one call, so a combined depth-stencil image is cleared at once. With
    // neither given nothing is cleared, though the scissor test and masks have still been changed.
    if (depth && stencil)
        glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, *depth, *stencil);
    else if (depth)
        glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &*depth);
    else if (stencil)
        glClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &*stencil);
    return device.TakeError();
}

} // namespace Platform::Gpu
