#include "Platform/Gpu/Texture.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdint>

namespace Platform::Gpu
{

namespace
{

struct FormatInfo
{
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
};

bool GetFormatInfo(TextureFormat format, FormatInfo& info)
{
    switch (format)
    {
    case TextureFormat::Depth32F:
        info = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
        return true;
    case TextureFormat::Rgba8:
        info = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        return true;
    case TextureFormat::Rgba8Srgb:
        info = {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
        return true;
    case TextureFormat::Bgra8Srgb:
        info = {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
        return true;
    }
    return false;
}

void SetError(ErrorCode* error, ErrorCode code)
{
    if (error)
        *error = code;
}

// Opens everything a clear obeys: scissor test off, all colour and depth writes on.
void ResetClearState()
{
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
}

} // namespace

std::uint32_t GetBytesPerTexel(TextureFormat format)
{
    FormatInfo info;
    return GetFormatInfo(format, info) ? 4 : 0;
}

std::shared_ptr<Texture> Texture::Create2D(Device& device, TextureFormat format, std::uint32_t width,
                                           std::uint32_t height, ErrorCode* error)
{
    FormatInfo info;
    if (!GetFormatInfo(format, info))
    {
        SetError(error, GL_INVALID_ENUM);
        return nullptr;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
    {
        SetError(error, EGL_BAD_CONTEXT);
        return nullptr;
    }
    device.TakeError();
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (width == 0 || height == 0 || width > std::uint32_t(limit) || height > std::uint32_t(limit))
    {
        SetError(error, GL_INVALID_VALUE);
        return nullptr;
    }
    std::shared_ptr<Texture> texture(new Texture(device, format, width, height));
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    texture->name = name;
    glTextureStorage2D(name, 1, info.internalFormat, GLsizei(width), GLsizei(height));
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const ErrorCode code = device.TakeError();
    SetError(error, code);
    if (code != Success)
        return nullptr;
    return texture;
}

Texture::~Texture()
{
    if (name == 0)
        return;
    ContextLock lock(device);
    if (lock.IsCurrent())
        glDeleteTextures(1, &name);
}

TargetView::~TargetView()
{
    if (framebuffer == 0)
        return;
    ContextLock lock(texture->GetDevice());
    if (lock.IsCurrent())
        glDeleteFramebuffers(1, &framebuffer);
}

ErrorCode TargetView::Attach(std::uint32_t attachment)
{
    Device& device = texture->GetDevice();
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, attachment, texture->GetName(), 0);
    if (attachment == GL_DEPTH_ATTACHMENT)
    {
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(framebuffer, GL_NONE);
    }
    if (const ErrorCode code = device.TakeError(); code != Success)
        return code;
    const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    return status == GL_FRAMEBUFFER_COMPLETE ? Success : ErrorCode(status);
}

std::unique_ptr<RenderTargetView> RenderTargetView::Create(std::shared_ptr<Texture> texture, ErrorCode* error)
{
    if (!texture || texture->IsDepth())
    {
        SetError(error, GL_INVALID_OPERATION);
        return nullptr;
    }
    std::unique_ptr<RenderTargetView> view(new RenderTargetView(std::move(texture)));
    const ErrorCode code = view->Attach(GL_COLOR_ATTACHMENT0);
    SetError(error, code);
    return code == Success ? std::move(view) : nullptr;
}

std::unique_ptr<DepthView> DepthView::Create(std::shared_ptr<Texture> texture, ErrorCode* error)
{
    if (!texture || !texture->IsDepth())
    {
        SetError(error, GL_INVALID_OPERATION);
        return nullptr;
    }
    std::unique_ptr<DepthView> view(new DepthView(std::move(texture)));
    const ErrorCode code = view->Attach(GL_DEPTH_ATTACHMENT);
    SetError(error, code);
    return code == Success ? std::move(view) : nullptr;
}

ErrorCode ClearRenderTarget(RenderTargetView& view, const float color[4])
{
    Device& device = view.GetTexture()->GetDevice();
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    ResetClearState();
    glClearNamedFramebufferfv(view.GetFramebuffer(), GL_COLOR, 0, color);
    return device.TakeError();
}

ErrorCode ClearDepth(DepthView& view, float depth)
{
    Device& device = view.GetTexture()->GetDevice();
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    ResetClearState();
    glClearNamedFramebufferfv(view.GetFramebuffer(), GL_DEPTH, 0, &depth);
    return device.TakeError();
}

ErrorCode ReadTexture(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t rows,
                      void* destination)
{
    FormatInfo info;
    if (!GetFormatInfo(texture.GetFormat(), info))
        return GL_INVALID_ENUM;
    if (std::uint64_t(x) + width > texture.GetWidth() || std::uint64_t(y) + rows > texture.GetHeight())
        return GL_INVALID_VALUE;
    if (width == 0 || rows == 0)
        return Success;
    Device& device = texture.GetDevice();
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    const std::uint64_t size = std::uint64_t(width) * rows * GetBytesPerTexel(texture.GetFormat());
    if (size > std::uint64_t(INT32_MAX))
        return GL_INVALID_VALUE;
    glGetTextureSubImage(texture.GetName(), 0, GLint(x), GLint(y), 0, GLsizei(width), GLsizei(rows), 1,
                         info.pixelFormat, info.pixelType, GLsizei(size), destination);
    return device.TakeError();
}

} // namespace Platform::Gpu
