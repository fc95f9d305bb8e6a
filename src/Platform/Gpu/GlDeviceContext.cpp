/*
 * Turns a slot-based drawing interface into OpenGL calls. Setters for shaders, vertex streams,
 * layout, samplers and fixed state only store their values and mark them dirty, while viewport,
 * scissor rectangle, uniform blocks and textures reach OpenGL at once. The draw calls go through
 * PrepareDraw, which refuses an incomplete state and otherwise applies what is dirty in a fixed
 * order. Copies that change bound state themselves mark it dirty, so the next draw sets it again.
 * Buffers and shaders are held as bare pointers, so ForgetBuffer and ForgetShader have to run
 * before such an object goes. The constructor takes the context lock; the other methods expect a
 * current context.
 */
#include "Platform/Gpu/GlDeviceContext.h"

#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/TimestampQueries.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Platform::Gpu
{

namespace
{

// The texture unit of the context's own copies; the slots of the drawing code end at 13.
constexpr GLuint OwnTextureUnit = 15;

// Always, Unknown and values outside the enumeration leave the switch and give GL_ALWAYS, so an
// unset comparison rejects nothing.
GLenum CompareFunction(Comparison comparison)
{
    switch (comparison)
    {
    case Comparison::Never:
        return GL_NEVER;
    case Comparison::Less:
        return GL_LESS;
    case Comparison::Equal:
        return GL_EQUAL;
    case Comparison::LessEqual:
        return GL_LEQUAL;
    case Comparison::Greater:
        return GL_GREATER;
    case Comparison::NotEqual:
        return GL_NOTEQUAL;
    case Comparison::GreaterEqual:
        return GL_GEQUAL;
    case Comparison::Always:
    case Comparison::Unknown:
        break;
    }
    return GL_ALWAYS;
}

// The saturating operations stop at the ends of the stencil range, the plain ones wrap: with 8
// bits, 255 becomes 255 under GL_INCR but 0 under GL_INCR_WRAP. Unknown values fall back to
// GL_KEEP, which leaves the stencil as it is.
GLenum StencilOperationOf(StencilOperation operation)
{
    switch (operation)
    {
    case StencilOperation::Zero:
        return GL_ZERO;
    case StencilOperation::Replace:
        return GL_REPLACE;
    case StencilOperation::IncrementSaturate:
        return GL_INCR;
    case StencilOperation::DecrementSaturate:
        return GL_DECR;
    case StencilOperation::Invert:
        return GL_INVERT;
    case StencilOperation::Increment:
        return GL_INCR_WRAP;
    case StencilOperation::Decrement:
        return GL_DECR_WRAP;
    case StencilOperation::Keep:
    case StencilOperation::Unknown:
        break;
    }
    return GL_KEEP;
}

GLenum BlendEquation(BlendOperation operation)
{
    switch (operation)
    {
    case BlendOperation::Subtract:
        return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min:
        return GL_MIN;
    case BlendOperation::Max:
        return GL_MAX;
    case BlendOperation::Add:
        break;
    }
    return GL_FUNC_ADD;
}

// A factor not listed gives GL_ONE. The factors have no effect where BlendEquation gives GL_MIN or
// GL_MAX, since OpenGL ignores them there.
GLenum BlendFunction(BlendFactor factor)
{
    switch (factor)
    {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::SourceColor:
        return GL_SRC_COLOR;
    case BlendFactor::InverseSourceColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SourceAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::InverseSourceAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::InverseDestinationAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestinationColor:
        return GL_DST_COLOR;
    case BlendFactor::InverseDestinationColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SourceAlphaSaturate:
        return GL_SRC_ALPHA_SATURATE;
    }
    return GL_ONE;
}

// A query that fails leaves value at 0, which then selects the fallback. This works only for
// limits that are positive on a working device; a legitimate 0 could not be told from a failure.
GLint GetInteger(GLenum name, GLint fallback)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value > 0 ? value : fallback;
}

// Compares levels, layers and samples as well as the extent, because CopyResource walks both
// textures with one set of sizes. The format is not part of it; CanCopyImages judges that
// separately.
bool SameSize(const Texture& a, const Texture& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetDepth() == b.GetDepth() &&
           a.GetLevels() == b.GetLevels() && a.GetImageLayers() == b.GetImageLayers() &&
           a.GetSamples() == b.GetSamples();
}

// The sums are made in 64 bits: with x = 0xFFFFFFFF and width = 2, a 32-bit sum would wrap to 1
// and pass the test.
bool FitsLevel0(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t(x) + width <= texture.GetWidth() && std::uint64_t(y) + height <= texture.GetHeight();
}

// Depth into a colour texture: a 32-bit float one, which holds every depth value exactly.
bool IsDepthIntoColor(const Texture& destination, const Texture& source)
{
    return source.IsDepth() && destination.GetFormat() == TextureFormat::R32F && destination.GetSamples() == 1;
}

// One triangle made from gl_VertexID alone, without vertex buffers. The corners 0, 1 and 2 become
// (0,0), (2,0) and (0,2), thus (-1,-1), (3,-1) and (-1,3) in clip space. That covers the whole
// viewport, and what lies outside it is clipped away.
constexpr const char* CopyVertexSource = "#version 450 core\n"
                                         "void main() {\n"
                                         "  vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                                         "  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
                                         "}\n";

// The binding 15 has to agree with OwnTextureUnit, and location 0 is the one CopyDepthIntoColor
// sets with glUniform2i. texelFetch reads a texel by its whole-number position, so no filtering
// changes the depth value.
constexpr const char* DepthCopySource = "#version 450 core\n"
                                        "layout(binding = 15) uniform sampler2D source;\n"
                                        "layout(location = 0) uniform ivec2 shift;\n"
                                        "layout(location = 0) out float value;\n"
                                        "void main() {\n"
                                        "  value = texelFetch(source, ivec2(gl_FragCoord.xy) + shift, 0).r;\n"
                                        "}\n";

// The last argument of texelFetch is a sample index here, not a level: the copy takes sample 0 of
// each pixel and does not average the samples.
constexpr const char* MultisampledDepthCopySource =
    "#version 450 core\n"
    "layout(binding = 15) uniform sampler2DMS source;\n"
    "layout(location = 0) uniform ivec2 shift;\n"
    "layout(location = 0) out float value;\n"
    "void main() {\n"
    "  value = texelFetch(source, ivec2(gl_FragCoord.xy) + shift, 0).r;\n"
    "}\n";

} // namespace

// The factor makes the order of the two pointers count, so swapping them usually gives another
// hash. A null pixel shader is a valid part of a key.
std::size_t GlDeviceContext::ProgramKeyHash::operator()(const ProgramKey& key) const
{
    return std::hash<const void*>()(key.vertex) * 31u + std::hash<const void*>()(key.pixel);
}

GlDeviceContext::GlDeviceContext(Device& device, FramebufferCache& framebuffers)
    : device(device), framebuffers(framebuffers)
{
    ContextLock lock(device);
    // Without a current context no OpenGL call may be made, so the members keep their initial
    // values.
    if (!lock.IsCurrent())
        return;
    // The fallbacks here and below are the smallest limits OpenGL 4.5 lets a device report, so
    // they hold even if the query gives nothing.
    maxStride = std::uint32_t(GetInteger(GL_MAX_VERTEX_ATTRIB_STRIDE, 2048));
    maxRelativeOffset = std::uint32_t(GetInteger(GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET, 2047));
    // glPolygonOffsetClamp exists only from OpenGL 4.6 on or with the extension. ApplyRasterizer
    // asks this flag before calling it and otherwise drops the clamp value.
    offsetClamp = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp");
    glCreateVertexArrays(1, &emptyVertexArray);
    // Drawing without target images (shader stores only) still needs a complete framebuffer: one without
    // attachments, as large as the device allows.
    glCreateFramebuffers(1, &emptyFramebuffer);
    glNamedFramebufferParameteri(emptyFramebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH,
                                 GetInteger(GL_MAX_FRAMEBUFFER_WIDTH, 16384));
    glNamedFramebufferParameteri(emptyFramebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT,
                                 GetInteger(GL_MAX_FRAMEBUFFER_HEIGHT, 16384));
    // Nothing in this class turns these two on again, so they stay off for all its draws.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_CLAMP);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, emptyFramebuffer);
    // The member mirrors the draw binding, because CopyDepthIntoColor binds its own framebuffer
    // and needs to know what to put back.
    framebuffer = emptyFramebuffer;
}

GlDeviceContext::~GlDeviceContext()
{
    programs.clear();
    for (auto& copy : depthCopy)
        copy.reset();
    copyVertexShader.reset();
    // These two are plain OpenGL names without an owning object, so they are deleted by hand. The
    // other framebuffers belong to the cache and are left to it.
    device.DeleteVertexArray(emptyVertexArray);
    device.DeleteFramebuffer(emptyFramebuffer);
}

// Needed after any call that may change OpenGL's fixed state behind the stored descriptions. The
// descriptions themselves stay; the next PrepareDraw sends them again in full.
void GlDeviceContext::InvalidateFixedState()
{
    rasterizerDirty = blendDirty = depthStencilDirty = true;
}

// Writes through image units are not ordered against later reads of the same texture unless a
// barrier stands between them. The flag keeps passes without such writes from paying for one. Call
// this before an operation that may read or overwrite what shaders stored.
void GlDeviceContext::BarrierAfterShaderStores()
{
    if (!shaderStores)
        return;
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    shaderStores = false;
}

// Shared by both ways of setting targets. A framebuffer that cannot be made leaves outputValid
// false, so PrepareDraw refuses to draw until targets are set again. Having no images at all is
// valid, by contrast, and selects the empty framebuffer.
void GlDeviceContext::BindOutput(const TargetImage* colours, std::uint32_t count, TargetImage depth)
{
    BarrierAfterShaderStores();
    // Images beyond the cache's limit are dropped. The clamped count is kept because ApplyBlend
    // uses it to decide between common and per-target blending.
    colourCount = std::min<std::uint32_t>(count, FramebufferCache::MaxColorImages);
    bool any = depth.texture != nullptr;
    for (std::uint32_t i = 0; i < colourCount; ++i)
        any = any || colours[i].texture;
    if (!any)
    {
        framebuffer = emptyFramebuffer;
        outputValid = true;
    }
    else
    {
        ErrorCode error = Success;
        const std::uint32_t made = framebuffers.Get(colours, colourCount, depth, &error);
        outputValid = made != 0;
        // Even after a failure something is bound, so that the framebuffer of the previous targets
        // does not stay current.
        framebuffer = made != 0 ? made : emptyFramebuffer;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    blendDirty = true; // the number of draw buffers decides how blending is set
}

void GlDeviceContext::SetRenderTargets(const TargetImage* colours, std::uint32_t count, TargetImage depth)
{
    BindOutput(colours, count, depth);
}

void GlDeviceContext::SetRenderTargetsAndUnorderedAccessViews(const TargetImage* colours, std::uint32_t count,
                                                              TargetImage depth, std::uint32_t start,
                                                              const Texture* const* unorderedAccess,
                                                              std::uint32_t unorderedAccessCount)
{
    // This has to come first: its barrier covers the stores made under the earlier bindings and
    // clears shaderStores, which the loop then raises for the new ones. In the other order the
    // flag for the new images would be lost.
    BindOutput(colours, count, depth);
    const auto units = std::uint32_t(GetInteger(GL_MAX_IMAGE_UNITS, 8));
    // Units past the device's limit are skipped. With 8 units and start = 6, only the first two
    // textures are bound.
    for (std::uint32_t i = 0; i < unorderedAccessCount && start + i < units; ++i)
    {
        // A null texture, or one that cannot serve as an image unit, unbinds its unit in the else
        // branch. That call still passes a real format, as OpenGL rejects glBindImageTexture
        // without a valid one even for name 0.
        const Texture* texture = unorderedAccess[i];
        if (texture && texture->IsImageUnit())
        {
            glBindImageTexture(start + i, texture->GetName(), 0, GL_FALSE, 0, GL_READ_WRITE,
                               GetInternalFormat(texture->GetFormat()));
            shaderStores = true;
        }
        else
            glBindImageTexture(start + i, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
    }
}

void GlDeviceContext::ClearRenderTargetView(TargetImage image, const float colour[4])
{
    if (!image.texture || image.texture->IsDepth())
        return;
    BarrierAfterShaderStores();
    // The single image stands in for an array of one colour target, so the clear uses a cached
    // framebuffer and leaves the member framebuffer untouched.
    if (const std::uint32_t target = framebuffers.Get(&image, 1, {}))
        ClearColorImage(device, target, 0, image.texture->GetFormat(), colour);
    InvalidateFixedState();
}

// Both parts are optional and are cleared in one call. A stencil flag on a format without stencil
// is ignored: if it was the only flag, the method returns before asking for a framebuffer.
void GlDeviceContext::ClearDepthStencilView(TargetImage image, std::uint32_t flags, float depth, std::uint8_t stencil)
{
    if (!image.texture || !image.texture->IsDepth())
        return;
    const bool hasStencil = image.texture->GetFormat() == TextureFormat::Depth32FStencil8;
    std::optional<float> clearDepth;
    std::optional<std::int32_t> clearStencil;
    if (flags & ClearDepthFlag)
        clearDepth = depth;
    if ((flags & ClearStencilFlag) && hasStencil)
        clearStencil = stencil;
    if (!clearDepth && !clearStencil)
        return;
    if (const std::uint32_t target = framebuffers.Get(nullptr, 0, image))
        ClearDepthImage(device, target, clearDepth, clearStencil);
    // Clears obey the write masks and the scissor test, so the fixed state is treated as unknown
    // afterwards.
    InvalidateFixedState();
}

void GlDeviceContext::ClearView(const Texture* texture, const float values[4])
{
    if (!texture)
        return;
    BarrierAfterShaderStores();
    ClearTextureImage(*texture, values);
}

// Kept apart from SetViewport so that CopyDepthIntoColor can restore the stored viewport after
// using its own. A negative width or height would be an OpenGL error and leave the old viewport in
// force, hence the clamp to 0.
void GlDeviceContext::ApplyViewport()
{
    glViewportIndexedf(0, viewport.x, viewport.y, std::max(viewport.width, 0.0f), std::max(viewport.height, 0.0f));
    glDepthRangeIndexed(0, viewport.minDepth, viewport.maxDepth);
}

void GlDeviceContext::SetViewport(const Viewport& given)
{
    viewport = given;
    ApplyViewport();
}

// An inverted rectangle becomes an empty one: left = 50 and right = 20 give width 0 instead of an
// OpenGL error. The rectangle is set at once, but it has effect only while the rasterizer state
// enables the test.
void GlDeviceContext::SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Rows count from the top in both: the upper-left origin puts row 0 of the target at the top.
    glScissor(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

// A null state means the default description, here and in the two setters below. The description
// is copied, so the caller's object need not outlive the call.
void GlDeviceContext::SetRasterizerState(const RasterizerDescription* state)
{
    rasterizer = state ? *state : RasterizerDescription{};
    rasterizerDirty = true;
}

void GlDeviceContext::SetBlendState(const BlendDescription* state)
{
    blend = state ? *state : BlendDescription{};
    blendDirty = true;
}

void GlDeviceContext::SetDepthStencilState(const DepthStencilDescription* state, std::uint32_t reference)
{
    depthStencil = state ? *state : DepthStencilDescription{};
    stencilReference = reference;
    depthStencilDirty = true;
}

// A shader of another stage counts as none, and without a vertex shader PrepareDraw draws nothing.
void GlDeviceContext::SetVertexShader(const Shader* shader)
{
    vertexShader = shader && shader->GetStage() == ShaderStage::Vertex ? shader : nullptr;
    programDirty = true;
}

void GlDeviceContext::SetPixelShader(const Shader* shader)
{
    // Whether colour is written at all goes with the pixel shader.
    if ((pixelShader == nullptr) != (shader == nullptr))
        blendDirty = true;
    pixelShader = shader && shader->GetStage() == ShaderStage::Fragment ? shader : nullptr;
    programDirty = true;
}

void GlDeviceContext::SetPrimitiveTopology(PrimitiveTopology given)
{
    topology = given;
}

// Only the bit of this slot is marked, so the next draw rebinds just the streams that changed.
// Changing slot 2, for example, sets the bit with value 4.
void GlDeviceContext::SetVertexBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t stride,
                                      std::uint32_t offset)
{
    if (slot >= VertexBufferSlots)
        return;
    streams[slot] = {buffer, stride, offset};
    streamsDirty |= 1u << slot;
}

void GlDeviceContext::SetInputLayout(const InputLayout* given)
{
    // Setting the same layout again costs nothing. A real change is dear, because vertex buffer
    // and index buffer bindings live in the vertex array and all have to be made again.
    if (given == layout)
        return;
    layout = given;
    vertexArrayDirty = true;
}

// Only the buffer is part of the vertex array. Format and offset are read at each indexed draw,
// where they decide the index type and the byte position.
void GlDeviceContext::SetIndexBuffer(const Buffer* buffer, IndexFormat format, std::uint32_t offset)
{
    indexBuffer = buffer;
    indexFormat = format;
    indexOffset = offset;
    indexDirty = true;
}

namespace
{

// Binds at once, with no dirty flag. A null buffer clears the point. A size of 0 means the rest of
// the buffer: offset 256 in a buffer of 1024 bytes binds 768. The caller has to give offsets that
// are multiples of GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, since OpenGL refuses others.
void BindUniformBlock(std::uint32_t point, const Buffer* buffer, std::uint32_t offset, std::uint32_t size)
{
    if (point == UniformBinding::None)
        return;
    if (!buffer)
    {
        glBindBufferBase(GL_UNIFORM_BUFFER, point, 0);
        return;
    }
    if (offset == 0 && size == 0)
    {
        glBindBufferBase(GL_UNIFORM_BUFFER, point, buffer->GetName());
        return;
    }
    // The offset is limited to the buffer's size before the subtraction, so one past the end gives
    // 0 bytes instead of wrapping to a huge number. The next test then turns it away.
    const std::uint64_t bytes =
        size != 0 ? size : std::uint64_t(buffer->GetSize()) - std::min(offset, buffer->GetSize());
    if (bytes == 0 || std::uint64_t(offset) + bytes > buffer->GetSize())
        return; // a range the buffer does not have binds nothing
    glBindBufferRange(GL_UNIFORM_BUFFER, point, buffer->GetName(), GLintptr(offset), GLsizeiptr(bytes));
}

} // namespace

void GlDeviceContext::SetVertexConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                              std::uint32_t size)
{
    BindUniformBlock(GetVertexUniformBinding(slot), buffer, offset, size);
}

void GlDeviceContext::SetPixelConstantBuffer(std::uint32_t slot, const Buffer* buffer, std::uint32_t offset,
                                             std::uint32_t size)
{
    BindUniformBlock(GetPixelUniformBinding(slot), buffer, offset, size);
}

void GlDeviceContext::SetPixelShaderResources(std::uint32_t start, std::uint32_t count, const Texture* const* textures)
{
    if (start >= PixelShaderTextureSlots || count == 0)
        return;
    // The names array has one element per slot, so the count is cut to what remains after start.
    // The early return above keeps this subtraction from going below zero.
    count = std::min(count, PixelShaderTextureSlots - start);
    GLuint names[PixelShaderTextureSlots];
    // Name 0 in the list unbinds the unit, so a null texture clears its slot.
    for (std::uint32_t i = 0; i < count; ++i)
        names[i] = textures[i] ? textures[i]->GetName() : 0;
    glBindTextures(start, GLsizei(count), names);
}

// The value of the enumerator is itself the storage buffer binding point, so it has to match the
// binding in the shaders.
void GlDeviceContext::SetPixelShaderBuffer(PixelShaderBuffer which, const Buffer* buffer)
{
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(which), buffer ? buffer->GetName() : 0);
}

// A sampler slot is not a texture unit. Which units use it depends on the program's sampler table,
// so the binding waits for PrepareDraw.
void GlDeviceContext::SetPixelShaderSampler(std::uint32_t slot, const Sampler* sampler)
{
    if (slot >= PixelShaderSamplerSlots)
        return;
    samplers[slot] = sampler;
    samplersDirty = true;
}

// Replaces the buffer's contents from byte 0. With size 0 it only discards the old contents. After
// a shorter write the bytes past size are undefined, because the whole buffer was invalidated.
ErrorCode GlDeviceContext::Map(const Buffer* buffer, const void* data, std::uint32_t size)
{
    if (!buffer || buffer->GetUsage() == BufferUsage::Immutable)
        return GL_INVALID_OPERATION;
    if (size > buffer->GetSize() || (size > 0 && !data))
        return GL_INVALID_VALUE;
    // Takes away an error left by earlier calls, so that the value returned below belongs to this
    // upload alone.
    device.TakeError();
    // A write-discard mapping: the old contents go, and the new ones need not wait for draws that read them.
    glInvalidateBufferData(buffer->GetName());
    if (size > 0)
        glNamedBufferSubData(buffer->GetName(), 0, GLsizeiptr(size), data);
    return device.TakeError();
}

// Writes from byte 0 and keeps the bytes past size, unlike UpdateSubresource1, which discards the
// whole buffer first. Input that does not fit is ignored without an error.
void GlDeviceContext::UpdateSubresource(const Buffer* buffer, const void* data, std::uint32_t size)
{
    if (!buffer || buffer->GetUsage() == BufferUsage::Immutable || size == 0 || !data || size > buffer->GetSize())
        return;
    glNamedBufferSubData(buffer->GetName(), 0, GLsizeiptr(size), data);
}

void GlDeviceContext::UpdateSubresource1(const Buffer* buffer, const void* data, std::uint32_t size)
{
    if (!buffer || buffer->GetUsage() == BufferUsage::Immutable || size == 0 || !data || size > buffer->GetSize())
        return;
    glInvalidateBufferData(buffer->GetName());
    glNamedBufferSubData(buffer->GetName(), 0, GLsizeiptr(size), data);
}

void GlDeviceContext::UpdateSubresource(const Texture* texture, const void* data, std::uint32_t rowLength,
                                        std::uint32_t width, std::uint32_t height)
{
    if (texture)
        WriteTextureImage(*texture, 0, 0, 0, 0, width, height, rowLength, data);
}

// Draws the source's depth as colour. The caller has checked formats and bounds and issued the
// barrier. The programs are made at first use, one for single-sampled and one for multisampled
// sources; if making one fails, nothing is copied and the next call tries again.
void GlDeviceContext::CopyDepthIntoColor(const Texture& destination, std::uint32_t x, std::uint32_t y,
                                         const Texture& source, std::uint32_t sourceX, std::uint32_t sourceY,
                                         std::uint32_t width, std::uint32_t height)
{
    const bool multisampled = source.GetSamples() > 1;
    std::unique_ptr<Program>& copy = depthCopy[multisampled ? 1 : 0];
    if (!copy)
    {
        if (!copyVertexShader)
            copyVertexShader = Shader::Create(device, ShaderStage::Vertex, CopyVertexSource);
        auto pixel =
            Shader::Create(device, ShaderStage::Fragment, multisampled ? MultisampledDepthCopySource : DepthCopySource);
        if (copyVertexShader && pixel)
            copy = Program::Create(*copyVertexShader, pixel.get());
        if (!copy)
            return;
    }
    const TargetImage image{&destination, -1};
    const std::uint32_t target = framebuffers.Get(&image, 1, {});
    if (target == 0)
        return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glViewportIndexedf(0, float(x), float(y), float(width), float(height));
    // Each of these tests and masks could drop or alter pixels of the copy. They are set directly,
    // past the stored descriptions, and InvalidateFixedState at the end has them restored.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(copy->GetName());
    // The shift leads from a destination pixel to its source texel. With x = 10 and sourceX = 4 it
    // is -6, so the fragment at column 10 reads column 4. The subtraction is signed because the
    // shift may be negative.
    glUniform2i(0, GLint(sourceX) - GLint(x), GLint(sourceY) - GLint(y));
    glBindTextureUnit(OwnTextureUnit, source.GetName());
    glBindVertexArray(emptyVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Leaves the source bound to no unit of the context's own, so that later drawing into it as a
    // depth target does not find it there for reading.
    glBindTextureUnit(OwnTextureUnit, 0);
    // Back to what the drawing code bound.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    ApplyViewport();
    // The copy replaced program and vertex array, so both are marked for binding again.
    // PrepareDraw would otherwise trust its flags and draw with the copy's program.
    vertexArray = 0;
    programDirty = vertexArrayDirty = true;
    streamsDirty = 0xFFFFFFFFu;
    indexDirty = true;
    InvalidateFixedState();
}

// Copies all levels and layers. Depth into a float colour texture goes through a draw and covers
// one level only, needing just equal width and height. Other pairs need the same shape and
// compatible formats; if they differ, nothing is copied.
void GlDeviceContext::CopyResource(const Texture* destination, const Texture* source)
{
    if (!destination || !source || destination == source)
        return;
    BarrierAfterShaderStores();
    if (IsDepthIntoColor(*destination, *source))
    {
        if (destination->GetWidth() == source->GetWidth() && destination->GetHeight() == source->GetHeight())
            CopyDepthIntoColor(*destination, 0, 0, *source, 0, 0, source->GetWidth(), source->GetHeight());
        return;
    }
    if (!SameSize(*destination, *source) || !CanCopyImages(destination->GetFormat(), source->GetFormat()))
        return;
    for (std::uint32_t level = 0; level < source->GetLevels(); ++level)
    {
        // Each level halves the extent but stops at 1: for a 64 by 16 texture, level 5 is 2 by 1.
        // A 3D texture's depth shrinks in the same way, while the layer count of other kinds stays
        // the same at all levels.
        const auto width = GLsizei(std::max(1u, source->GetWidth() >> level));
        const auto height = GLsizei(std::max(1u, source->GetHeight() >> level));
        const auto depth =
            GLsizei(source->GetKind() == TextureKind::Texture3D ? std::max(1u, source->GetDepth() >> level)
                                                                : source->GetImageLayers());
        glCopyImageSubData(source->GetName(), source->GetTarget(), GLint(level), 0, 0, 0, destination->GetName(),
                           destination->GetTarget(), GLint(level), 0, 0, 0, width, height, depth);
    }
}

// Works on level 0 and a single layer. A region that does not lie wholly inside both textures is
// not cut to fit; the call does nothing.
void GlDeviceContext::CopySubresourceRegion(const Texture* destination, std::uint32_t x, std::uint32_t y,
                                            const Texture* source, std::uint32_t sourceX, std::uint32_t sourceY,
                                            std::uint32_t width, std::uint32_t height)
{
    if (!destination || !source || width == 0 || height == 0 || !FitsLevel0(*destination, x, y, width, height) ||
        !FitsLevel0(*source, sourceX, sourceY, width, height))
        return;
    BarrierAfterShaderStores();
    if (IsDepthIntoColor(*destination, *source))
    {
        CopyDepthIntoColor(*destination, x, y, *source, sourceX, sourceY, width, height);
        return;
    }
    // Two regions overlap only if they do so on both axes. With width 100, columns 0 and 50
    // overlap, as 50 < 100, but 0 and 100 merely touch. FitsLevel0 has already bounded the sums,
    // so they cannot wrap.
    if (destination->GetSamples() != source->GetSamples() ||
        !CanCopyImages(destination->GetFormat(), source->GetFormat()) ||
        (destination == source && std::max(x, sourceX) < std::min(x, sourceX) + width &&
         std::max(y, sourceY) < std::min(y, sourceY) + height))
        return; // OpenGL copies no overlapping region within one image
    glCopyImageSubData(source->GetName(), source->GetTarget(), 0, GLint(sourceX), GLint(sourceY), 0,
                       destination->GetName(), destination->GetTarget(), 0, GLint(x), GLint(y), 0, GLsizei(width),
                       GLsizei(height), 1);
}

void GlDeviceContext::CopyBufferRegion(const Buffer* destination, std::uint32_t destinationOffset, const Buffer* source,
                                       std::uint32_t sourceOffset, std::uint32_t size)
{
    if (!destination || !source || size == 0 || destination->GetUsage() == BufferUsage::Immutable ||
        std::uint64_t(destinationOffset) + size > destination->GetSize() ||
        std::uint64_t(sourceOffset) + size > source->GetSize())
        return;
    // OpenGL copies no overlapping range within one buffer.
    if (destination == source &&
        std::max(destinationOffset, sourceOffset) < std::min(destinationOffset, sourceOffset) + size)
        return;
    glCopyNamedBufferSubData(source->GetName(), destination->GetName(), GLintptr(sourceOffset),
                             GLintptr(destinationOffset), GLsizeiptr(size));
}

// Takes colour textures of equal extent and a single-sampled destination, and resolves by a blit
// between two cached framebuffers. The blit names both, so the bound draw framebuffer stays as it
// is. The format argument is not used.
void GlDeviceContext::ResolveSubresource(const Texture* destination, const Texture* source, TextureFormat)
{
    if (!destination || !source || destination == source || source->IsDepth() || destination->IsDepth() ||
        destination->GetSamples() != 1 || destination->GetWidth() != source->GetWidth() ||
        destination->GetHeight() != source->GetHeight())
        return;
    BarrierAfterShaderStores();
    const TargetImage from{source, source->GetImageLayers() > 1 ? 0 : -1};
    const TargetImage to{destination, destination->GetImageLayers() > 1 ? 0 : -1};
    const std::uint32_t read = framebuffers.Get(&from, 1, {});
    const std::uint32_t drawn = framebuffers.Get(&to, 1, {});
    if (!read || !drawn)
        return;
    // Blits obey the scissor test.
    glDisable(GL_SCISSOR_TEST);
    const auto width = GLint(source->GetWidth()), height = GLint(source->GetHeight());
    glBlitNamedFramebuffer(read, drawn, 0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Of the state kept here, a blit heeds only the scissor test, so restoring the rasterizer
    // state is enough.
    rasterizerDirty = true;
}

// A negative layer means the whole texture. Otherwise the mips are made through a view of that one
// layer, and a view name of 0 ends the call without work.
void GlDeviceContext::GenerateMips(const Texture* texture, std::int32_t layer)
{
    if (!texture || !texture->HasMipGeneration() || texture->GetLevels() == 1)
        return;
    BarrierAfterShaderStores();
    const std::uint32_t name = layer < 0 ? texture->GetName() : texture->GetLayerView(std::uint32_t(layer));
    if (name != 0)
        glGenerateTextureMipmap(name);
}

// Needs a vertex shader, which PrepareDraw has checked; the pixel shader may be null. A failed
// link is stored as a null program, so the pair is not linked again at each draw and linkFailure
// hears of it once, until ForgetShader removes the entry.
const Program* GlDeviceContext::FindProgram()
{
    const ProgramKey key{vertexShader, pixelShader};
    auto found = programs.find(key);
    if (found == programs.end())
    {
        std::string log;
        found = programs.emplace(key, Program::Create(*vertexShader, pixelShader, &log)).first;
        if (!found->second && linkFailure)
            linkFailure(log);
    }
    return found->second.get();
}

// Sends the whole description, including the disabling calls, because the state in force may come
// from a copy or a present and not from the previous description.
void GlDeviceContext::ApplyRasterizer()
{
    const RasterizerDescription& r = rasterizer;
    // OpenGL judges facing in clip space's orientation, whatever the clip origin: clockwise on the screen is
    // clockwise to it.
    glFrontFace(r.frontCounterClockwise ? GL_CCW : GL_CW);
    // Either value alone turns the offset on. Both are switched for filled polygons and for lines,
    // and a bias of 0 with slope 0 turns both off.
    if (r.depthBias != 0 || r.slopeScaledDepthBias != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        if (offsetClamp)
            glPolygonOffsetClamp(r.slopeScaledDepthBias, float(r.depthBias), r.depthBiasClamp);
        else
            glPolygonOffset(r.slopeScaledDepthBias, float(r.depthBias));
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    if (r.scissorEnable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    if (r.multisampleEnable)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    rasterizerDirty = false;
}

void GlDeviceContext::ApplyBlend()
{
    const bool colour = pixelShader != nullptr;
    // Bits 0 to 3 of the write mask stand for red, green, blue and alpha: a mask of 5 writes red
    // and blue. Without a pixel shader all four are off, since the colour outputs would be
    // undefined.
    auto mask = [colour](std::uint8_t bits, int bit) { return GLboolean(colour && (bits >> bit) & 1); };
    if (blend.alphaToCoverageEnable)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // With one target the common path is enough even if independent blending is asked for. That
    // path uses the calls without an index, which set all draw buffers and so also undo earlier
    // per-target settings.
    const bool independent = blend.independentBlendEnable && colourCount > 1;
    const std::uint32_t targets = independent ? std::min(colourCount, BlendDescription::TargetCount) : 1;
    for (std::uint32_t i = 0; i < targets; ++i)
    {
        const RenderTargetBlendDescription& t = blend.targets[i];
        const GLenum colorEquation = BlendEquation(t.colorOperation), alphaEquation = BlendEquation(t.alphaOperation);
        const GLenum sourceColor = BlendFunction(t.sourceColor), destinationColor = BlendFunction(t.destinationColor);
        const GLenum sourceAlpha = BlendFunction(t.sourceAlpha), destinationAlpha = BlendFunction(t.destinationAlpha);
        if (independent)
        {
            if (t.blendEnable)
                glEnablei(GL_BLEND, i);
            else
                glDisablei(GL_BLEND, i);
            glBlendEquationSeparatei(i, colorEquation, alphaEquation);
            glBlendFuncSeparatei(i, sourceColor, destinationColor, sourceAlpha, destinationAlpha);
            glColorMaski(i, mask(t.writeMask, 0), mask(t.writeMask, 1), mask(t.writeMask, 2), mask(t.writeMask, 3));
        }
        else
        {
            if (t.blendEnable)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glBlendEquationSeparate(colorEquation, alphaEquation);
            glBlendFuncSeparate(sourceColor, destinationColor, sourceAlpha, destinationAlpha);
            glColorMask(mask(t.writeMask, 0), mask(t.writeMask, 1), mask(t.writeMask, 2), mask(t.writeMask, 3));
        }
    }
    blendDirty = false;
}

void GlDeviceContext::ApplyDepthStencil()
{
    const DepthStencilDescription& d = depthStencil;
    if (d.depthEnable)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunction(d.depthComparison));
    }
    else
        glDisable(GL_DEPTH_TEST);
    // Set even while the depth test is off: OpenGL then writes no depth anyway.
    glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    if (d.stencilEnable)
    {
        glEnable(GL_STENCIL_TEST);
        for (const auto& [face, description] :
             {std::pair{GLenum(GL_FRONT), d.front}, std::pair{GLenum(GL_BACK), d.back}})
        {
            // The reference is cut to the 8 bits of the stencil: 0x1FF becomes 0xFF. Front and
            // back share reference and masks and differ only in comparison and operations.
            glStencilFuncSeparate(face, CompareFunction(description.comparison), GLint(stencilReference & 0xFF),
                                  d.stencilReadMask);
            glStencilOpSeparate(face, StencilOperationOf(description.failOperation),
                                StencilOperationOf(description.depthFailOperation),
                                StencilOperationOf(description.passOperation));
            glStencilMaskSeparate(face, d.stencilWriteMask);
        }
    }
    else
        glDisable(GL_STENCIL_TEST);
    depthStencilDirty = false;
}

// GL_NONE marks a topology that cannot be drawn. It has the same value as GL_POINTS, so
// PrepareDraw has to turn it away before a draw call uses it.
std::uint32_t GlDeviceContext::Mode() const
{
    switch (topology)
    {
    case PrimitiveTopology::TriangleList:
        return GL_TRIANGLES;
    case PrimitiveTopology::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveTopology::LineList:
        return GL_LINES;
    case PrimitiveTopology::Undefined:
        break;
    }
    return GL_NONE;
}

// Brings OpenGL in line with the stored state and tells whether a draw may follow. The order
// matters: the sampler table comes from the program, and the buffer bindings go into the vertex
// array chosen before them. On an early return the flags not yet handled stay set for a later
// draw.
bool GlDeviceContext::PrepareDraw()
{
    if (!outputValid || !vertexShader || Mode() == GL_NONE)
        return false;
    if (programDirty)
    {
        program = FindProgram();
        glUseProgram(program ? program->GetName() : 0);
        programDirty = false;
        // Another program may map the same units to other sampler slots, so the units have to be
        // worked out again.
        samplersDirty = true;
    }
    if (!program)
        return false;
    if (samplersDirty)
    {
        GLuint names[SamplerTable::UnitCount] = {};
        const SamplerTable& table = program->GetSamplers();
        for (std::uint32_t unit = 0; unit < SamplerTable::UnitCount; ++unit)
        {
            // The table gives the sampler slot for each texture unit, and a negative value means
            // none. Such a unit keeps name 0, with which OpenGL uses the texture's own sampling
            // parameters.
            const std::int8_t slot = table.slots[unit];
            if (slot >= 0 && std::uint32_t(slot) < PixelShaderSamplerSlots && samplers[slot])
                names[unit] = samplers[slot]->GetName();
        }
        glBindSamplers(0, GLsizei(SamplerTable::UnitCount), names);
        samplersDirty = false;
    }
    if (vertexArrayDirty)
    {
        vertexArray = layout && layout->GetName() ? layout->GetName() : emptyVertexArray;
        glBindVertexArray(vertexArray);
        // The newly bound vertex array still holds the buffers of its last use, so all streams and
        // the index buffer are bound again. Bits beyond the last slot do no harm, as the loop
        // below stops at VertexBufferSlots.
        streamsDirty = 0xFFFFFFFFu;
        indexDirty = true;
        vertexArrayDirty = false;
    }
    for (std::uint32_t slot = 0; streamsDirty != 0 && slot < VertexBufferSlots; ++slot)
        if (streamsDirty & (1u << slot))
        {
            const Stream& stream = streams[slot];
            // A stride above the device's limit would be refused by OpenGL and leave the previous
            // buffer in place, so the slot is emptied instead.
            const bool bound = stream.buffer && stream.stride <= maxStride;
            glVertexArrayVertexBuffer(vertexArray, slot, bound ? stream.buffer->GetName() : 0,
                                      bound ? GLintptr(stream.offset) : 0, bound ? GLsizei(stream.stride) : 0);
        }
    streamsDirty = 0;
    if (indexDirty)
    {
        glVertexArrayElementBuffer(vertexArray, indexBuffer ? indexBuffer->GetName() : 0);
        indexDirty = false;
    }
    if (rasterizerDirty)
        ApplyRasterizer();
    if (blendDirty)
        ApplyBlend();
    if (depthStencilDirty)
        ApplyDepthStencil();
    return true;
}

// OpenGL takes signed counts, so values above 0x7FFFFFFF would turn negative. PrepareDraw stands
// last in the test, here and in the other draws, so that rejected arguments change no state.
void GlDeviceContext::Draw(std::uint32_t vertexCount, std::uint32_t startVertex)
{
    if (vertexCount == 0 || vertexCount > 0x7FFFFFFFu || startVertex > 0x7FFFFFFFu || !PrepareDraw())
        return;
    glDrawArrays(Mode(), GLint(startVertex), GLsizei(vertexCount));
}

void GlDeviceContext::DrawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex)
{
    if (indexCount == 0 || indexCount > 0x7FFFFFFFu || !indexBuffer || !PrepareDraw())
        return;
    const std::uint64_t size = indexFormat == IndexFormat::UInt32 ? 4 : 2;
    // The pointer argument carries a byte offset into the bound index buffer: indexOffset 64 and
    // startIndex 100 give 264 with 16-bit indices and 464 with 32-bit ones. The 64-bit size keeps
    // the product from wrapping.
    glDrawElementsBaseVertex(
        Mode(), GLsizei(indexCount), indexFormat == IndexFormat::UInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(std::uintptr_t(indexOffset + startIndex * size)), baseVertex);
}

void GlDeviceContext::DrawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                                    std::uint32_t startInstance)
{
    if (vertexCount == 0 || instanceCount == 0 || vertexCount > 0x7FFFFFFFu || instanceCount > 0x7FFFFFFFu ||
        startVertex > 0x7FFFFFFFu || !PrepareDraw())
        return;
    glDrawArraysInstancedBaseInstance(Mode(), GLint(startVertex), GLsizei(vertexCount), GLsizei(instanceCount),
                                      startInstance);
}

void GlDeviceContext::DrawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount,
                                           std::uint32_t startIndex, std::int32_t baseVertex,
                                           std::uint32_t startInstance)
{
    if (indexCount == 0 || instanceCount == 0 || indexCount > 0x7FFFFFFFu || instanceCount > 0x7FFFFFFFu ||
        !indexBuffer || !PrepareDraw())
        return;
    const std::uint64_t size = indexFormat == IndexFormat::UInt32 ? 4 : 2;
    glDrawElementsInstancedBaseVertexBaseInstance(
        Mode(), GLsizei(indexCount), indexFormat == IndexFormat::UInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(std::uintptr_t(indexOffset + startIndex * size)), GLsizei(instanceCount),
        baseVertex, startInstance);
}

void GlDeviceContext::End(TimestampQueries* queries, std::uint32_t index)
{
    if (queries)
        queries->Issue(index);
}

ErrorCode GlDeviceContext::Present(SwapChain* chain)
{
    if (!chain)
        return Success;
    // The image to be shown may have been written by shaders, so their stores have to be complete
    // before the chain reads it.
    BarrierAfterShaderStores();
    const ErrorCode error = chain->Present();
    // The presenter copies with the scissor test and masks as it needs them.
    InvalidateFixedState();
    return error;
}

void GlDeviceContext::Flush()
{
    glFlush();
}

// Waits on a fence for the commands issued so far, or uses glFinish if no fence can be made. The
// caller gets no word on whether the wait ran out.
void GlDeviceContext::WaitForCompletion()
{
    BarrierAfterShaderStores();
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence)
    {
        glFinish();
        return;
    }
    // A second at a time, for as long as the device works: a lost device answers at once.
    GLenum result = GL_TIMEOUT_EXPIRED;
    // Sixty waits of 1,000,000,000 nanoseconds limit the whole to about a minute; a signalled
    // fence or a failed wait ends the loop sooner. The flush bit sends the fence to the device,
    // without which it might never be signalled.
    for (int attempt = 0; attempt < 60 && result == GL_TIMEOUT_EXPIRED; ++attempt)
        result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    glDeleteSync(fence);
}

// All elements are checked before the vertex array is made, so a refusal with null leaves no
// OpenGL name behind. A Transform may use indices 0 to 3 and other semantics only 0.
std::unique_ptr<InputLayout> GlDeviceContext::CreateInputLayout(const InputElement* elements, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const InputElement& e = elements[i];
        const bool transform = e.semantic == VertexSemantic::Transform;
        if (e.components < 1 || e.components > 4 ||
            std::uint32_t(e.semantic) > std::uint32_t(VertexSemantic::Transform) ||
            (transform ? e.semanticIndex > 3 : e.semanticIndex != 0) || e.slot >= VertexBufferSlots ||
            e.offset > maxRelativeOffset)
            return nullptr;
    }
    GLuint name = 0;
    glCreateVertexArrays(1, &name);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const InputElement& e = elements[i];
        // A semantic given twice takes the later element.
        const GLuint location =
            std::uint32_t(e.semantic) + (e.semantic == VertexSemantic::Transform ? e.semanticIndex : 0);
        // The semantic's value is the attribute location, to which Transform adds its index. As
        // Transform is the highest value accepted, its four locations meet no other semantic.
        glEnableVertexArrayAttrib(name, location);
        glVertexArrayAttribFormat(name, location, GLint(e.components), GL_FLOAT, GL_FALSE, e.offset);
        glVertexArrayAttribBinding(name, location, e.slot);
        // The divisor belongs to the buffer slot, not to the attribute. Elements sharing a slot
        // should therefore agree on perInstance, as the last one decides for all of them.
        glVertexArrayBindingDivisor(name, e.slot, e.perInstance ? 1 : 0);
    }
    return std::make_unique<InputLayout>(device, std::vector<InputElement>(elements, elements + count), name);
}

// To be called before the buffer is destroyed, since PrepareDraw reads the stored pointers. The
// emptied slots are marked dirty so that the next draw also removes them from the vertex array.
void GlDeviceContext::ForgetBuffer(const Buffer* buffer)
{
    if (!buffer)
        return;
    for (std::uint32_t slot = 0; slot < VertexBufferSlots; ++slot)
        if (streams[slot].buffer == buffer)
        {
            streams[slot] = {};
            streamsDirty |= 1u << slot;
        }
    if (indexBuffer == buffer)
    {
        indexBuffer = nullptr;
        indexDirty = true;
    }
}

// Drops each program linked with this shader, not just the current one. The keys are addresses, so
// a new shader placed at the same address would otherwise find the old program.
void GlDeviceContext::ForgetShader(const Shader* shader)
{
    if (!shader)
        return;
    if (vertexShader == shader)
        vertexShader = nullptr;
    if (pixelShader == shader)
        pixelShader = nullptr;
    for (auto it = programs.begin(); it != programs.end();)
        if (it->first.vertex == shader || it->first.pixel == shader)
        {
            // program points into the entry about to be erased, so it is cleared first. The dirty
            // flag set at the end makes the next draw look the pair up again.
            if (program == it->second.get())
                program = nullptr;
            it = programs.erase(it);
        }
        else
            ++it;
    programDirty = true;
}

} // namespace Platform::Gpu
