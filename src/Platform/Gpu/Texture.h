#pragma once

#include "Platform/Gpu/Device.h"

#include <cstdint>
#include <memory>

namespace Platform::Gpu
{

// Texel formats. The numbers are those the renderer's texture descriptions use.
enum class TextureFormat : std::uint32_t
{
    Depth32F = 1,
    Rgba8 = 9,
    Rgba8Srgb = 10,
    Bgra8Srgb = 11, // stored as sRGB RGBA8; uploads and read-backs use blue, green, red, alpha memory order
};

// Bytes per texel for uploads and read-backs; 0 for a format that has none.
std::uint32_t GetBytesPerTexel(TextureFormat format);

// A 2D texture with one mip level. Deleting it takes the device's lock, so the device must outlive it.
class Texture
{
public:
    // Null when the size is 0 or beyond the device's limit, or the format is unknown; *error receives the code.
    static std::shared_ptr<Texture> Create2D(Device& device, TextureFormat format, std::uint32_t width,
                                             std::uint32_t height, ErrorCode* error = nullptr);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    Device& GetDevice() const { return device; }
    std::uint32_t GetName() const { return name; } // the OpenGL texture name
    TextureFormat GetFormat() const { return format; }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }
    bool IsDepth() const { return format == TextureFormat::Depth32F; }

private:
    Texture(Device& device, TextureFormat format, std::uint32_t width, std::uint32_t height)
        : device(device), format(format), width(width), height(height)
    {
    }

    Device& device;
    std::uint32_t name = 0;
    TextureFormat format;
    std::uint32_t width;
    std::uint32_t height;
};

// A texture bound for drawing: a colour target or a depth target. The view keeps its texture alive.
class TargetView
{
public:
    ~TargetView();
    TargetView(const TargetView&) = delete;
    TargetView& operator=(const TargetView&) = delete;

    const std::shared_ptr<Texture>& GetTexture() const { return texture; }
    std::uint32_t GetFramebuffer() const { return framebuffer; } // an OpenGL framebuffer holding only this target

protected:
    explicit TargetView(std::shared_ptr<Texture> texture) : texture(std::move(texture)) {}
    ErrorCode Attach(std::uint32_t attachment);

private:
    std::shared_ptr<Texture> texture;
    std::uint32_t framebuffer = 0;
};

class RenderTargetView : public TargetView
{
public:
    // Null for a missing or depth texture (GL_INVALID_OPERATION) or an incomplete framebuffer.
    static std::unique_ptr<RenderTargetView> Create(std::shared_ptr<Texture> texture, ErrorCode* error = nullptr);

private:
    using TargetView::TargetView;
};

class DepthView : public TargetView
{
public:
    // Null for a missing or colour texture (GL_INVALID_OPERATION) or an incomplete framebuffer.
    static std::unique_ptr<DepthView> Create(std::shared_ptr<Texture> texture, ErrorCode* error = nullptr);

private:
    using TargetView::TargetView;
};

// Clears the whole target. Clears in OpenGL obey the scissor box and the write masks, so these switch the scissor
// test off and open the masks first (they stay so). Colours are linear; sRGB targets store them encoded.
ErrorCode ClearRenderTarget(RenderTargetView& view, const float color[4]);
ErrorCode ClearDepth(DepthView& view, float depth);

// Copies rows [y, y + rows) of columns [x, x + width) to destination, row y first (the top row of the target),
// width x bytes-per-texel bytes a row: colour as stored (Bgra8Srgb in blue, green, red, alpha order), depth as
// 32-bit floats. GL_INVALID_VALUE when the area leaves the texture; nothing is written then.
ErrorCode ReadTexture(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t rows,
                      void* destination);

} // namespace Platform::Gpu
