/*
 * Creates OpenGL textures with immutable storage, wraps them as framebuffer targets, and uploads,
 * clears, copies back and mipmaps their texels. A format table drives it: creation looks the
 * format up, validates the description against the device's limits, allocates storage, then
 * uploads data and makes layer views. Apart from BindTexture, functions that issue OpenGL calls
 * themselves keep one order: take the ContextLock, check that it is current, drain old errors with
 * TakeError, make the calls, return the next TakeError. On a null device arguments are still
 * checked, but no OpenGL call is made. Destructors hand their names to the Device instead of
 * deleting them directly.
 */
#include "Platform/Gpu/Texture.h"

#include "Platform/Gpu/Framebuffer.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Platform::Gpu
{

namespace
{

// One row of the format table. The three OpenGL enums must agree with each other and with
// bytesPerTexel, because transfer sizes are computed from the latter while OpenGL goes by the
// former.
struct FormatInfo
{
    GLenum internalFormat;
    GLenum pixelFormat; // of uploads and read-backs
    GLenum pixelType;
    std::uint32_t bytesPerTexel; // 0: never uploaded or read back
    bool depth;
    bool integer;
    bool image; // an image unit takes the format
};

// Returns false and leaves info untouched for a value outside the table, so callers start from a
// zeroed FormatInfo. A new format needs its row here, and one with 0 bytes per texel also needs a
// look at CanCopyImages.
bool GetFormatInfo(TextureFormat format, FormatInfo& info)
{
    switch (format)
    {
    case TextureFormat::Depth32F:
        info = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true, false, false};
        return true;
    // The 0 makes Validate refuse initial data and CheckReadArea refuse transfers, so the packed
    // depth and stencil layout never reaches client memory.
    case TextureFormat::Depth32FStencil8:
        info = {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 0, true, false, false};
        return true;
    case TextureFormat::Rgba32F:
        info = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, true};
        return true;
    case TextureFormat::Rg32F:
        info = {GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, true};
        return true;
    case TextureFormat::R32F:
        info = {GL_R32F, GL_RED, GL_FLOAT, 4, false, false, true};
        return true;
    case TextureFormat::R32U:
        info = {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, false, true, true};
        return true;
    case TextureFormat::Rgba16F:
        info = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, true};
        return true;
    case TextureFormat::R16F:
        info = {GL_R16F, GL_RED, GL_HALF_FLOAT, 0, false, false, true};
        return true;
    case TextureFormat::Rgba8:
        info = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, true};
        return true;
    // The last flag is false because OpenGL's image units take no sRGB formats; Validate then
    // refuses imageUnit for it.
    case TextureFormat::Rgba8Srgb:
        info = {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false};
        return true;
    // Storage is the same as for Rgba8Srgb. Only the pixel format differs, so OpenGL swaps red and
    // blue during each transfer.
    case TextureFormat::Bgra8Srgb:
        info = {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false};
        return true;
    case TextureFormat::R11G11B10F:
        info = {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 0, false, false, true};
        return true;
    case TextureFormat::R8:
        info = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, true};
        return true;
    case TextureFormat::R8U:
        info = {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, false, true, true};
        return true;
    }
    return false;
}

void SetError(ErrorCode* error, ErrorCode code)
{
    if (error)
        *error = code;
}

// Levels of the full chain of a texture whose largest size is size: down to one texel.
std::uint32_t FullChain(std::uint32_t size)
{
    // Halves with rounding down, as OpenGL sizes its levels: 5 goes to 2, then 1, which gives 3
    // levels.
    std::uint32_t levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

std::uint32_t LevelSize(std::uint32_t size, std::uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the test. The maximum keeps
    // a short side at one texel: a height of 5 is 2 at level 1, and at level 3 the shift gives 0,
    // which becomes 1.
    return level >= 32 ? 1u : std::max(1u, size >> level);
}

// Checks a description against the device's limits and the rules of the description. On success levels receives
// the number of levels (the full chain for 0).
ErrorCode Validate(const Capabilities& limits, const TextureDescription& d, const FormatInfo& info, bool withData,
                   std::uint32_t& levels)
{
    // A sample count of 0 is refused for 3D textures too, although their count is otherwise
    // ignored.
    if (d.width == 0 || d.height == 0 || d.samples == 0)
        return GL_INVALID_VALUE;
    std::uint32_t largest = std::max(d.width, d.height);
    switch (d.kind)
    {
    case TextureKind::Texture2D:
    case TextureKind::Array2D:
        if (largest > limits.maxTextureSize || d.layers == 0 || d.layers > limits.maxArrayLayers)
            return GL_INVALID_VALUE;
        if (d.kind == TextureKind::Texture2D && d.layers != 1)
            return GL_INVALID_VALUE;
        break;
    case TextureKind::Texture3D:
        if (d.depth == 0 || d.layers != 1 || std::max(largest, d.depth) > limits.max3DTextureSize || info.depth)
            return GL_INVALID_VALUE;
        // Depth counts towards the chain of a 3D texture: 16 x 16 x 64 has 7 levels, where 16 x 16
        // alone would have 5.
        largest = std::max(largest, d.depth);
        break;
    // OpenGL counts a cube array's layers in faces, so the limit is divided by 6: with 2048 layers
    // at most 341 cubes fit. Dividing the limit, not multiplying the request, keeps a huge layer
    // count from wrapping round and passing.
    case TextureKind::CubeArray:
        if (d.width != d.height || largest > limits.maxCubeMapSize || d.layers == 0 ||
            d.layers > limits.maxArrayLayers / 6 || d.samples != 1)
            return GL_INVALID_VALUE;
        break;
    default:
        return GL_INVALID_ENUM;
    }
    const std::uint32_t chain = FullChain(largest);
    // For 256 x 64 the chain has 9 levels: a request of 0 yields 9, and 10 is refused.
    levels = d.levels == 0 ? chain : d.levels;
    if (levels > chain)
        return GL_INVALID_VALUE;
    // The constructor makes the same substitution for 3D textures; the two must stay alike, or the
    // checks would cover another sample count than the texture records.
    const std::uint32_t samples = d.kind == TextureKind::Texture3D ? 1 : d.samples;
    if (samples > 1)
    {
        // Depth, integer and colour formats each have their own sample limit, and depth is tested
        // first.
        const std::uint32_t limit = info.depth     ? limits.maxDepthSamples
                                    : info.integer ? limits.maxIntegerSamples
                                                   : limits.maxColorSamples;
        if (levels != 1 || samples > limit || d.mipGeneration || d.imageUnit)
            return GL_INVALID_VALUE;
    }
    // No sample test is needed here, since the multisampled case has already refused imageUnit.
    if (d.imageUnit && (d.kind != TextureKind::Texture2D || !info.image))
        return GL_INVALID_VALUE;
    // Making a mip level averages texels, which OpenGL does not offer for integer formats.
    if (d.mipGeneration && (info.depth || info.integer))
        return GL_INVALID_VALUE;
    if (d.layerViews && d.kind != TextureKind::Array2D)
        return GL_INVALID_VALUE;
    if (withData && (info.bytesPerTexel == 0 || samples > 1))
        return GL_INVALID_OPERATION;
    return Success;
}

// The multisampled flag has no effect on 3D textures and cube arrays, for which Validate lets no
// count above 1 through.
GLenum TargetOf(TextureKind kind, bool multisampled)
{
    switch (kind)
    {
    case TextureKind::Texture2D:
        return multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    case TextureKind::Array2D:
        return multisampled ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY;
    case TextureKind::Texture3D:
        return GL_TEXTURE_3D;
    case TextureKind::CubeArray:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    }
    return GL_NONE;
}

} // namespace

std::uint32_t GetBytesPerTexel(TextureFormat format)
{
    FormatInfo info{};
    return GetFormatInfo(format, info) ? info.bytesPerTexel : 0;
}

bool IsKnownFormat(TextureFormat format)
{
    FormatInfo info{};
    return GetFormatInfo(format, info);
}

bool IsDepthFormat(TextureFormat format)
{
    FormatInfo info{};
    return GetFormatInfo(format, info) && info.depth;
}

bool IsIntegerFormat(TextureFormat format)
{
    FormatInfo info{};
    return GetFormatInfo(format, info) && info.integer;
}

std::uint32_t GetInternalFormat(TextureFormat format)
{
    FormatInfo info{};
    return GetFormatInfo(format, info) ? info.internalFormat : 0;
}

// Compares stored texel sizes, not channel layouts: R32F and Rgba8 match at 4 bytes, Rg32F and
// Rgba16F at 8. An unknown format on either side gives false.
bool CanCopyImages(TextureFormat destination, TextureFormat source)
{
    FormatInfo to{}, from{};
    if (!GetFormatInfo(destination, to) || !GetFormatInfo(source, from))
        return false;
    // This comes before the size comparison because Depth32F has 4 bytes as well and would
    // otherwise match R32F.
    if (to.depth || from.depth)
        return destination == source;
    // The stored sizes: those without an upload size are 16-bit (R16F) or 32-bit (R11G11B10F) texels.
    auto stored = [](TextureFormat format, const FormatInfo& info) -> std::uint32_t {
        if (info.bytesPerTexel != 0)
            return info.bytesPerTexel;
        return format == TextureFormat::R16F ? 2u : 4u;
    };
    return stored(destination, to) == stored(source, from);
}

// Only records the description. The level count is a placeholder that Create replaces with the one
// Validate worked out, and Create also fills in target and name.
Texture::Texture(Device& device, const TextureDescription& description)
    : device(device), kind(description.kind), format(description.format), width(description.width),
      height(description.height), depth(description.kind == TextureKind::Texture3D ? description.depth : 1), levels(1),
      layers(description.layers), samples(description.kind == TextureKind::Texture3D ? 1 : description.samples),
      imageUnit(description.imageUnit), mipGeneration(description.mipGeneration)
{
}

std::shared_ptr<Texture> Texture::Create(Device& device, const TextureDescription& description, const void* data,
                                         ErrorCode* error)
{
    FormatInfo info{};
    if (!GetFormatInfo(description.format, info))
    {
        SetError(error, GL_INVALID_ENUM);
        return nullptr;
    }
    std::uint32_t levels = 0;
    // Runs before the null-device branch and before the lock, so a bad description gets the same
    // code on any device and costs no context switch.
    if (const ErrorCode code = Validate(device.GetCapabilities(), description, info, data != nullptr, levels);
        code != Success)
    {
        SetError(error, code);
        return nullptr;
    }
    // The record has the resolved levels and target but the name 0. Its layer views are zeros too,
    // so GetLayerViewCount still reports one per layer.
    if (device.IsNull())
    {
        std::shared_ptr<Texture> record(new Texture(device, description));
        record->levels = levels;
        record->target = TargetOf(record->kind, record->samples > 1);
        if (description.layerViews)
            record->layerViewNames.assign(record->layers, 0);
        SetError(error, Success);
        return record;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
    {
        SetError(error, EGL_BAD_CONTEXT);
        return nullptr;
    }
    device.TakeError();
    // The constructor is private, which std::make_shared could not reach. The pointer is declared
    // after the lock, so on a failed return the texture is destroyed while the lock is still held.
    std::shared_ptr<Texture> texture(new Texture(device, description));
    Texture& t = *texture;
    t.levels = levels;
    const bool multisampled = t.samples > 1;
    t.target = TargetOf(t.kind, multisampled);
    const GLsizei w = GLsizei(t.width), h = GLsizei(t.height);
    // Array layers as OpenGL counts them: a cube array's faces.
    const GLsizei z = t.kind == TextureKind::CubeArray   ? GLsizei(6 * t.layers)
                      : t.kind == TextureKind::Texture3D ? GLsizei(t.depth)
                                                         : GLsizei(t.layers);
    GLuint name = 0;
    glCreateTextures(t.target, 1, &name);
    // Stored before anything can fail, so that the destructor finds the name on the early returns
    // below.
    t.name = name;
    switch (t.target)
    {
    case GL_TEXTURE_2D:
        glTextureStorage2D(name, GLsizei(levels), info.internalFormat, w, h);
        break;
    case GL_TEXTURE_2D_MULTISAMPLE:
        glTextureStorage2DMultisample(name, GLsizei(t.samples), info.internalFormat, w, h, GL_TRUE);
        break;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        glTextureStorage3DMultisample(name, GLsizei(t.samples), info.internalFormat, w, h, z, GL_TRUE);
        break;
    // The third size is z: 2 cubes give 12 faces, a 3D texture its depth, an array its layers.
    default: // arrays, 3D and cube arrays
        glTextureStorage3D(name, GLsizei(levels), info.internalFormat, w, h, z);
        break;
    }
    // Multisampled textures have no sampler state. Setting a filter on one raises an OpenGL error,
    // which the check below would take for a failed creation.
    if (!multisampled)
    {
        // Sampled without a sampler object (a presenter's blit source, a test's fetch): one texel, no filtering.
        glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // OpenGL's default magnification filter is linear, and with it an integer texture counts
        // as incomplete and cannot be sampled properly.
        glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (t.format == TextureFormat::Depth32FStencil8)
            glTextureParameteri(name, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
    }
    if (description.debugName && description.debugName[0])
        glObjectLabel(GL_TEXTURE, name, -1, description.debugName);
    // Allocation errors such as running out of memory are taken before the upload, so no data is
    // sent to storage that does not exist.
    ErrorCode code = device.TakeError();
    if (code == Success && data)
    {
        // Validate has refused data for multisampled textures, so the other branch sees only
        // arrays, 3D textures and cube arrays. The rows are read as tightly packed, which relies
        // on WriteTextureImage putting the unpack row length back to 0.
        if (t.target == GL_TEXTURE_2D)
            glTextureSubImage2D(name, 0, 0, 0, w, h, info.pixelFormat, info.pixelType, data);
        else
            glTextureSubImage3D(name, 0, 0, 0, 0, w, h, z, info.pixelFormat, info.pixelType, data);
        code = device.TakeError();
    }
    if (code != Success)
    {
        SetError(error, code);
        return nullptr; // the destructor deletes the name
    }
    if (description.layerViews)
    {
        t.layerViewNames.assign(t.layers, 0);
        // The names must come from glGenTextures: glTextureView wants names that have no target
        // yet, and glCreateTextures would give them one. It also needs the parent's storage to be
        // immutable, so this follows the allocation.
        glGenTextures(GLsizei(t.layers), t.layerViewNames.data());
        for (std::uint32_t layer = 0; layer < t.layers; ++layer)
            glTextureView(t.layerViewNames[layer], t.target, name, info.internalFormat, 0, GLuint(levels), layer, 1);
        if (device.TakeError() != Success)
        {
            // The views are wanted, not needed: the texture stands without them.
            glDeleteTextures(GLsizei(t.layerViewNames.size()), t.layerViewNames.data());
            // Emptying the list makes GetLayerView return 0 and keeps the destructor from handing
            // over names that are already deleted.
            t.layerViewNames.clear();
        }
    }
    SetError(error, Success);
    return texture;
}

std::shared_ptr<Texture> Texture::Create2D(Device& device, TextureFormat format, std::uint32_t width,
                                           std::uint32_t height, ErrorCode* error)
{
    TextureDescription description;
    description.format = format;
    description.width = width;
    description.height = height;
    return Create(device, description, nullptr, error);
}

// Views and texture go to the device in one list. It can contain zeros, as for a texture of a null
// device.
Texture::~Texture()
{
    std::vector<std::uint32_t> names = layerViewNames;
    names.push_back(name);
    device.DeleteTextures(std::move(names));
}

// CheckReadArea uses this as its layer bound, so layer arguments of a cube array count faces: 3
// cubes give 18.
std::uint32_t Texture::GetImageLayers() const
{
    switch (kind)
    {
    case TextureKind::CubeArray:
        return 6 * layers;
    case TextureKind::Texture3D:
        return depth;
    default:
        return layers;
    }
}

ErrorCode GenerateMipmaps(Texture& texture)
{
    // Tested before the shortcuts below, so a texture made without mip generation is refused even
    // when it has one level or a null device.
    if (!texture.HasMipGeneration())
        return GL_INVALID_OPERATION;
    if (texture.GetLevels() == 1 || texture.GetDevice().IsNull())
        return Success;
    Device& device = texture.GetDevice();
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    glGenerateTextureMipmap(texture.GetName());
    return device.TakeError();
}

void BindTexture(std::uint32_t unit, const Texture* texture)
{
    // The unit takes the texture at the target it was created with, so none is named here; the
    // name 0 empties all targets of the unit.
    glBindTextureUnit(unit, texture ? texture->GetName() : 0);
}

// The body runs before the texture member is released, so the device is still reachable through it
// and the framebuffer is given up first.
TargetView::~TargetView()
{
    texture->GetDevice().DeleteFramebuffer(framebuffer);
}

// Works once per view, since a second call would overwrite the framebuffer name. On failure the
// name stays in the member, and the destructor gives it back when Create drops the view.
ErrorCode TargetView::Attach(std::uint32_t attachment)
{
    Device& device = texture->GetDevice();
    if (device.IsNull())
        return Success;
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    glCreateFramebuffers(1, &framebuffer);
    // Attaches level 0 with all its layers, so an array, cube array or 3D texture becomes a
    // layered framebuffer.
    glNamedFramebufferTexture(framebuffer, attachment, texture->GetName(), 0);
    // A new framebuffer draws to and reads from colour attachment 0, which a depth view leaves
    // empty; both are therefore set to none.
    if (attachment != GL_COLOR_ATTACHMENT0)
    {
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(framebuffer, GL_NONE);
    }
    if (const ErrorCode code = device.TakeError(); code != Success)
        return code;
    const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    // An incomplete framebuffer raises no OpenGL error, so its status value itself becomes the
    // error code that Create passes on.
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
    // The explicit move is needed: a conditional expression does not move a local by itself, and a
    // unique pointer cannot be copied.
    return code == Success ? std::move(view) : nullptr;
}

std::unique_ptr<DepthView> DepthView::Create(std::shared_ptr<Texture> texture, ErrorCode* error)
{
    if (!texture || !texture->IsDepth())
    {
        SetError(error, GL_INVALID_OPERATION);
        return nullptr;
    }
    // Chosen before the texture pointer is moved into the view, which leaves the parameter empty.
    const GLenum attachment =
        texture->GetFormat() == TextureFormat::Depth32FStencil8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    std::unique_ptr<DepthView> view(new DepthView(std::move(texture)));
    const ErrorCode code = view->Attach(attachment);
    SetError(error, code);
    return code == Success ? std::move(view) : nullptr;
}

ErrorCode ClearRenderTarget(RenderTargetView& view, const float color[4])
{
    return ClearColorImage(view.GetTexture()->GetDevice(), view.GetFramebuffer(), 0, view.GetTexture()->GetFormat(),
                           color);
}

ErrorCode ClearDepth(DepthView& view, float depth)
{
    return ClearDepthImage(view.GetTexture()->GetDevice(), view.GetFramebuffer(), depth, std::nullopt);
}

ErrorCode ReadTexture(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t rows,
                      void* destination)
{
    return ReadTextureImage(texture, 0, 0, x, y, width, rows, destination);
}

// Reads and writes share these checks, so both accept the same areas. An empty area passes, even
// one that starts right at the edge.
ErrorCode CheckReadArea(const Texture& texture, std::uint32_t level, std::uint32_t layer, std::uint32_t x,
                        std::uint32_t y, std::uint32_t width, std::uint32_t rows)
{
    FormatInfo info{};
    if (!GetFormatInfo(texture.GetFormat(), info) || info.bytesPerTexel == 0)
        return GL_INVALID_ENUM;
    if (texture.GetSamples() > 1)
        return GL_INVALID_OPERATION;
    if (level >= texture.GetLevels())
        return GL_INVALID_VALUE;
    // Slices of a 3D texture halve with the level, array layers do not: at level 2 a depth of 8
    // leaves 2 slices, while 8 array layers stay 8.
    const std::uint32_t layers =
        texture.GetKind() == TextureKind::Texture3D ? LevelSize(texture.GetDepth(), level) : texture.GetImageLayers();
    // The sums are 64-bit because in 32 bits x = 0xFFFFFFFF with a width of 2 would wrap to 1 and
    // pass.
    if (layer >= layers || std::uint64_t(x) + width > LevelSize(texture.GetWidth(), level) ||
        std::uint64_t(y) + rows > LevelSize(texture.GetHeight(), level))
        return GL_INVALID_VALUE;
    // ReadTextureImage passes the byte count as a GLsizei. An area of 16384 x 16384 is 1 GiB in
    // Rgba8 and passes, but 4 GiB in Rgba32F and is refused. The bounds above keep this product
    // itself from overflowing.
    if (std::uint64_t(width) * rows * info.bytesPerTexel > std::uint64_t(std::numeric_limits<GLsizei>::max()))
        return GL_INVALID_VALUE;
    return Success;
}

ErrorCode WriteTextureImage(const Texture& texture, std::uint32_t level, std::uint32_t layer, std::uint32_t x,
                            std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint32_t rowLength,
                            const void* data)
{
    // Resolved first, because the comparison with the width below would refuse a 0.
    if (rowLength == 0)
        rowLength = width;
    if (const ErrorCode refused = CheckReadArea(texture, level, layer, x, y, width, rows); refused != Success)
        return refused;
    // Null data is accepted for an empty area only. The upper bound is there because glPixelStorei
    // takes a signed value.
    if (rowLength < width || (width > 0 && rows > 0 && !data) ||
        std::uint64_t(rowLength) > std::uint64_t(std::numeric_limits<GLint>::max()))
        return GL_INVALID_VALUE;
    Device& device = texture.GetDevice();
    if (width == 0 || rows == 0 || device.IsNull())
        return Success;
    FormatInfo info{};
    GetFormatInfo(texture.GetFormat(), info);
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    // With a row length of 256 and a width of 64, OpenGL skips 192 texels after each row. The
    // setting belongs to the context, not to the call, so it is put back to 0 after the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowLength));
    // A plain 2D texture has passed the check only with layer 0, so the layer can be dropped.
    // Elsewhere it is the z offset of a box one deep: an array layer, a cube face or a slice.
    if (texture.GetTarget() == GL_TEXTURE_2D)
        glTextureSubImage2D(texture.GetName(), GLint(level), GLint(x), GLint(y), GLsizei(width), GLsizei(rows),
                            info.pixelFormat, info.pixelType, data);
    else
        glTextureSubImage3D(texture.GetName(), GLint(level), GLint(x), GLint(y), GLint(layer), GLsizei(width),
                            GLsizei(rows), 1, info.pixelFormat, info.pixelType, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return device.TakeError();
}

ErrorCode ClearTextureImage(const Texture& texture, const float values[4])
{
    FormatInfo info{};
    if (!GetFormatInfo(texture.GetFormat(), info) || info.depth)
        return GL_INVALID_ENUM;
    Device& device = texture.GetDevice();
    if (device.IsNull())
        return Success;
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    // Clears take the four channels whatever the format has: RGBA of floats or of unsigned integers.
    if (info.integer)
    {
        // The negated comparison sends NaN to 0 along with negative values; casting either, or a
        // value of 2^32 and up, would be undefined. So 2.7 becomes 2, -1 becomes 0 and 5e9 becomes
        // 0xFFFFFFFF.
        GLuint integers[4];
        for (int i = 0; i < 4; ++i)
            integers[i] = !(values[i] > 0.0f) ? 0u : values[i] >= 4294967296.0f ? 0xFFFFFFFFu : GLuint(values[i]);
        glClearTexImage(texture.GetName(), 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, integers);
    }
    else
        glClearTexImage(texture.GetName(), 0, GL_RGBA, GL_FLOAT, values);
    return device.TakeError();
}

ErrorCode ReadTextureImage(const Texture& texture, std::uint32_t level, std::uint32_t layer, std::uint32_t x,
                           std::uint32_t y, std::uint32_t width, std::uint32_t rows, void* destination)
{
    if (const ErrorCode refused = CheckReadArea(texture, level, layer, x, y, width, rows); refused != Success)
        return refused;
    // The destination is not touched for an empty area.
    if (width == 0 || rows == 0)
        return Success;
    FormatInfo info{};
    GetFormatInfo(texture.GetFormat(), info);
    const std::uint64_t size = std::uint64_t(width) * rows * info.bytesPerTexel;
    Device& device = texture.GetDevice();
    // Zeros are written so that the caller gets defined contents without a GPU.
    if (device.IsNull())
    {
        std::fill_n(static_cast<std::uint8_t*>(destination), size, std::uint8_t(0));
        return Success;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    // The size cannot be cut by the cast, since CheckReadArea has bounded it; it tells OpenGL how
    // much room the destination has.
    glGetTextureSubImage(texture.GetName(), GLint(level), GLint(x), GLint(y), GLint(layer), GLsizei(width),
                         GLsizei(rows), 1, info.pixelFormat, info.pixelType, GLsizei(size), destination);
    return device.TakeError();
}

} // namespace Platform::Gpu
