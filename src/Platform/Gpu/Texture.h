#pragma once

#include "Platform/Gpu/Device.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Gpu
{

// Texel formats. The numbers are those the renderer's texture descriptions use.
enum class TextureFormat : std::uint32_t
{
    Depth32F = 1,
    Depth32FStencil8 = 2, // sampled as its depth
    Rgba32F = 3,
    Rg32F = 4,
    R32F = 5,
    R32U = 6, // unsigned integers, read and written as such
    Rgba16F = 7,
    R16F = 8,
    Rgba8 = 9,
    Rgba8Srgb = 10,
    Bgra8Srgb = 11, // stored as sRGB RGBA8; uploads and read-backs use blue, green, red, alpha memory order
    R11G11B10F = 12,
    R8 = 13,
    R8U = 14, // unsigned integers
};

// Bytes per texel for uploads and read-backs: 4 for Depth32F, R32F, R32U and the 8-bit RGBA formats, 16 for Rgba32F,
// 8 for Rg32F and Rgba16F, 1 for R8 and R8U. 0 for the formats never uploaded or read back (Depth32FStencil8, R16F,
// R11G11B10F) and for unknown values.
std::uint32_t GetBytesPerTexel(TextureFormat format);
bool IsKnownFormat(TextureFormat format);
bool IsDepthFormat(TextureFormat format);   // Depth32F and Depth32FStencil8
bool IsIntegerFormat(TextureFormat format); // R32U and R8U
// The OpenGL internal format (GL_RGBA8, GL_R32UI, ...); 0 for an unknown format.
std::uint32_t GetInternalFormat(TextureFormat format);
// Whether images of the two formats can be copied texel for texel (OpenGL's copies between compatible formats): two
// colour formats of the same stored texel size, or the same depth format. Depth never copies into colour.
bool CanCopyImages(TextureFormat destination, TextureFormat source);

enum class TextureKind : std::uint32_t
{
    Texture2D = 0,
    Array2D = 1,
    Texture3D = 2,
    CubeArray = 4, // layers count cubes; face f of cube c is layer 6 x c + f (+X, -X, +Y, -Y, +Z, -Z)
};

struct TextureDescription
{
    TextureKind kind = TextureKind::Texture2D;
    TextureFormat format = TextureFormat::Rgba8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 1;    // 3D textures only
    std::uint32_t levels = 1;   // 0: the full chain down to one texel
    std::uint32_t layers = 1;   // arrays: layers; cube arrays: cubes; 2D and 3D textures: 1
    std::uint32_t samples = 1;  // above 1 only for 2D textures and arrays of one level; 3D textures ignore it
    bool imageUnit = false;     // also bound as an image for shader loads and stores (2D, one sample, no depth or sRGB)
    bool mipGeneration = false; // levels above 0 come from GenerateMipmaps (a filterable colour format, one sample)
    bool layerViews = false;    // arrays only: a view of each layer with all its levels, sampled as an array of one
    const char* debugName = nullptr;
};

// A texture with immutable storage. Deleting it never waits for the device's lock (see Device::RunWhenCurrent);
// the device must outlive it. Textures are always held by shared pointers: what must not keep one alive (a cache
// of framebuffers it is attached to) holds a weak one.
class Texture : public std::enable_shared_from_this<Texture>
{
public:
    // Null, with *error set, for an unknown kind or format (GL_INVALID_ENUM); a size, level, layer or sample count
    // of 0 or past the device's limits, or a combination the description rules out (GL_INVALID_VALUE); data for a
    // format without texel size or a multisampled texture (GL_INVALID_OPERATION); or a code OpenGL raised (such as
    // GL_OUT_OF_MEMORY). Nothing is left behind then. Data, when given, fills level 0 of every layer (or slice of a
    // 3D texture), one after another, rows tightly packed, top row first.
    static std::shared_ptr<Texture> Create(Device& device, const TextureDescription& description, const void* data,
                                           ErrorCode* error = nullptr);
    // A 2D texture of one level, one layer and one sample.
    static std::shared_ptr<Texture> Create2D(Device& device, TextureFormat format, std::uint32_t width,
                                             std::uint32_t height, ErrorCode* error = nullptr);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    Device& GetDevice() const { return device; }
    std::uint32_t GetName() const { return name; }     // the OpenGL texture name
    std::uint32_t GetTarget() const { return target; } // GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY, ...
    TextureKind GetKind() const { return kind; }
    TextureFormat GetFormat() const { return format; }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }
    std::uint32_t GetDepth() const { return depth; }
    std::uint32_t GetLevels() const { return levels; }
    std::uint32_t GetLayers() const { return layers; }
    // Layers as OpenGL counts them: a cube array's faces, a 3D texture's slices at level 0, else the layers.
    std::uint32_t GetImageLayers() const;
    std::uint32_t GetSamples() const { return samples; }
    bool IsImageUnit() const { return imageUnit; }
    bool HasMipGeneration() const { return mipGeneration; }
    bool IsDepth() const { return IsDepthFormat(format); }
    // The view of layer i (0 without layer views or past the last layer).
    std::uint32_t GetLayerView(std::uint32_t layer) const
    {
        return layer < layerViewNames.size() ? layerViewNames[layer] : 0;
    }
    std::size_t GetLayerViewCount() const { return layerViewNames.size(); }

private:
    Texture(Device& device, const TextureDescription& description);

    Device& device;
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    std::vector<std::uint32_t> layerViewNames;
    TextureKind kind;
    TextureFormat format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth;
    std::uint32_t levels;
    std::uint32_t layers;
    std::uint32_t samples;
    bool imageUnit;
    bool mipGeneration;
};

// Fills the levels above 0 from level 0. GL_INVALID_OPERATION for a texture made without mip generation.
ErrorCode GenerateMipmaps(Texture& texture);

// Binds the texture (null: none) to texture unit unit for the shaders that sample it. Needs the lock.
void BindTexture(std::uint32_t unit, const Texture* texture);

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
// test off and open the masks first (they stay so). Colours are linear; sRGB targets store them encoded; integer
// targets take the values converted to integers.
ErrorCode ClearRenderTarget(RenderTargetView& view, const float color[4]);
ErrorCode ClearDepth(DepthView& view, float depth);

// Copies rows [y, y + rows) of columns [x, x + width) of level 0, layer 0 to destination, row y first (the top row
// of the target), width x bytes-per-texel bytes a row: colour as stored (Bgra8Srgb in blue, green, red, alpha
// order), depth as 32-bit floats. GL_INVALID_VALUE when the area leaves the texture, GL_INVALID_ENUM for a format
// without texel size, GL_INVALID_OPERATION for a multisampled texture; nothing is written then.
ErrorCode ReadTexture(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t rows,
                      void* destination);
// Whether ReadTextureImage would read that area: its code for refusing it, else Success. Asks nothing of the device.
ErrorCode CheckReadArea(const Texture& texture, std::uint32_t level, std::uint32_t layer, std::uint32_t x,
                        std::uint32_t y, std::uint32_t width, std::uint32_t rows);
// Replaces columns [x, x + width) of rows [y, y + rows) of one level and layer with rows of rowLength texels each
// (width when 0), top row first, in the memory order of uploads (see ReadTexture). GL_INVALID_VALUE when the area
// leaves the image or a row is shorter than the width, GL_INVALID_ENUM for a format without texel size,
// GL_INVALID_OPERATION for a multisampled texture.
ErrorCode WriteTextureImage(const Texture& texture, std::uint32_t level, std::uint32_t layer, std::uint32_t x,
                            std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint32_t rowLength,
                            const void* data);
// Sets every texel of level 0 to the values: floats for float and normalised formats (linear; sRGB formats store
// them encoded), converted to unsigned integers for the integer formats (truncated, clamped at 0).
ErrorCode ClearTextureImage(const Texture& texture, const float values[4]);
// The same for any level and layer (a cube array's face, a 3D texture's slice).
ErrorCode ReadTextureImage(const Texture& texture, std::uint32_t level, std::uint32_t layer, std::uint32_t x,
                           std::uint32_t y, std::uint32_t width, std::uint32_t rows, void* destination);

} // namespace Platform::Gpu
