// The resource operations of the renderer on the OpenGL device: buffers, materials, textures, window targets and
// texture read-back.

#include "Core/Log.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "UI/Gx/D3D11Renderer.h"

#include <algorithm>
#include <cstring>

namespace UI::Gx
{

namespace
{

using Platform::Gpu::BufferUsage;

// Static buffers are written from the command stream (never mapped), dynamic ones through a CPU mapping.
bool TranslateUsage(std::uint32_t usage, BufferUsage& translated)
{
    // An unknown usage leaves translated unwritten, so callers may read it only after a true
    // result.
    switch (usage)
    {
    case UsageStatic:
        translated = BufferUsage::Default;
        return true;
    case UsageDynamic:
        translated = BufferUsage::Dynamic;
        return true;
    default:
        return false;
    }
}

// Lowers a handle's count by the references given back; true when those were its last ones.
template <typename Handle> bool DropReference(Handle* handle, std::int32_t count)
{
    // fetch_sub returns the count from before the subtraction. With 5 references, giving back 2
    // yields 5, which is not 2, and 3 remain; giving back those 3 yields 3 and the result is true.
    // Since the step is atomic, one caller alone sees the match and does the delete. A null handle
    // or a count below 1 changes nothing. The count must not exceed the references held, or the
    // total skips past zero without a match.
    return handle && count > 0 && handle->references.fetch_sub(count) == count;
}

// Empties the slots of the execution cache that hold the resource.
template <typename Resource, std::size_t Count> void Forget(const Resource* (&slots)[Count], const Resource* resource)
{
    // The loop does not stop at the first match, because one resource may sit in several slots at
    // once.
    for (const Resource*& bound : slots)
        if (bound == resource)
            bound = nullptr;
}

// CreateTexture casts the kind straight to the device's enumeration, so values outside this set
// have to be stopped here first.
bool IsKnownKind(std::uint32_t kind)
{
    return kind == TextureKind2D || kind == TextureKind2DArray || kind == TextureKind3D || kind == TextureKindCubeArray;
}

} // namespace

// Deleting a handle destroys its device object, so the release methods pass that step through here
// instead of deleting on the spot. Their lambdas capture pointers by value and so do not depend on
// the caller's stack frame.
void D3D11Renderer::WhenCurrent(std::function<void()> work)
{
    GetDevice().RunWhenCurrent(std::move(work));
}

// Shared by the buffer creators and CreateMaterial. A failure is reported here once; callers only
// have to deal with the null result.
std::unique_ptr<Platform::Gpu::Buffer> D3D11Renderer::MakeBuffer(std::uint32_t size, BufferUsage usage,
                                                                 const void* data, const char* debugName)
{
    Platform::Gpu::ErrorCode error = Platform::Gpu::Success;
    auto buffer = Platform::Gpu::Buffer::Create(GetDevice(), size, usage, data, debugName, &error);
    if (!buffer)
        ReportFailure(error);
    return buffer;
}

// Returns null for a missing vertex format, an unknown usage or a failed buffer. The handle is
// allocated last, so no failure path has one to free. The new handle carries one reference, which
// belongs to the caller.
VertexBuffer* D3D11Renderer::CreateVertexBuffer(const VertexBufferDescription& description, const void* data)
{
    BufferUsage usage;
    // The left operand guards the dereference of vertexFormat further down, and usage is read only
    // once TranslateUsage has filled it.
    if (!description.vertexFormat || !TranslateUsage(description.usage, usage))
        return nullptr;
    auto buffer = MakeBuffer(description.size, usage, data, description.debugName);
    if (!buffer)
        return nullptr;
    auto* handle = new VertexBuffer;
    handle->buffer = std::move(buffer);
    handle->format = *description.vertexFormat;
    return handle;
}

void D3D11Renderer::ReleaseVertexBuffer(VertexBuffer* buffer)
{
    ReleaseVertexBuffer(buffer, 1);
}

// Gives back several references in one step, for example all uses a command buffer recorded. The
// handle must not be touched afterwards unless the caller still holds another reference.
void D3D11Renderer::ReleaseVertexBuffer(VertexBuffer* buffer, std::int32_t count)
{
    if (!DropReference(buffer, count))
        return;
    // Both records of the binding go before the memory does: the renderer's cache is keyed by the
    // handle, the context's by the device buffer inside it. ForgetBuffer also needs the handle
    // alive to read that inner pointer.
    WhenCurrent([this, buffer] {
        Forget(executionCache.vertexBuffers, buffer);
        context->ForgetBuffer(buffer->buffer.get());
        delete buffer;
    });
}

IndexBuffer* D3D11Renderer::CreateIndexBuffer(const IndexBufferDescription& description, const void* data)
{
    BufferUsage usage;
    // Just the two index widths are accepted, so an IndexBuffer made here has a kind that draws
    // can rely on.
    if ((description.indexKind != IndexKind16 && description.indexKind != IndexKind32) ||
        !TranslateUsage(description.usage, usage))
        return nullptr;
    auto buffer = MakeBuffer(description.size, usage, data, description.debugName);
    if (!buffer)
        return nullptr;
    auto* handle = new IndexBuffer;
    handle->buffer = std::move(buffer);
    handle->indexKind = description.indexKind;
    return handle;
}

void D3D11Renderer::ReleaseIndexBuffer(IndexBuffer* buffer)
{
    ReleaseIndexBuffer(buffer, 1);
}

void D3D11Renderer::ReleaseIndexBuffer(IndexBuffer* buffer, std::int32_t count)
{
    if (!DropReference(buffer, count))
        return;
    WhenCurrent([this, buffer] {
        // There is a single index buffer slot, so a direct comparison does the work of Forget.
        if (executionCache.indexBuffer == buffer)
            executionCache.indexBuffer = nullptr;
        context->ForgetBuffer(buffer->buffer.get());
        delete buffer;
    });
}

ConstantBuffer* D3D11Renderer::CreateConstantBuffer(const ConstantBufferDescription& description, const void* data)
{
    // Static contents are the initial data, for good.
    BufferUsage usage;
    // TranslateUsage is not used here because it maps static to Default, which allows later writes
    // from the command stream, whereas a static constant buffer becomes Immutable.
    if (description.usage == UsageStatic)
        usage = BufferUsage::Immutable;
    else if (description.usage == UsageDynamic)
        usage = BufferUsage::Dynamic;
    else
        return nullptr;
    auto buffer = MakeBuffer(description.size, usage, data, description.debugName);
    if (!buffer)
        return nullptr;
    auto* handle = new ConstantBuffer;
    handle->buffer = std::move(buffer);
    return handle;
}

// Constant buffers have no reference count: the first release deletes the handle, so it must be
// released exactly once. Null is ignored.
void D3D11Renderer::ReleaseConstantBuffer(ConstantBuffer* buffer)
{
    if (buffer)
        WhenCurrent([buffer] { delete buffer; });
}

// Packs the description into the uniform block once; the block is immutable, so a changed look
// needs a new material. The returned handle pairs the material with a pointer to its own counter,
// which is valid only as long as the material lives.
MaterialHandle D3D11Renderer::CreateMaterial(const MaterialDescription& description)
{
    ShadingMaterial block{};
    block.baseColor[0] = description.baseColor[0];
    block.baseColor[1] = description.baseColor[1];
    block.baseColor[2] = description.baseColor[2];
    // The description speaks of transparency and gloss, the block of opacity and roughness, so
    // both are inverted: transparency 0.25 gives alpha 0.75, and glossiness 0.9 gives roughness
    // 0.1.
    block.baseColor[3] = 1.0f - description.transparency;
    block.roughness = 1.0f - description.glossiness;
    block.metallic = description.metallic;
    block.emissivity = description.emissivity;
    block.generateTextureCoordinates = description.generateTextureCoordinates ? 1u : 0u;
    block.useTexture = description.texture ? 1u : 0u;
    block.tint = description.tint;
    block.frost = description.frost;
    block.zero = 0;
    // Copies 16 floats, 64 bytes, with no transposition: the description must already hold the
    // matrix in the order the shaders read.
    std::memcpy(block.textureMatrix, description.textureMatrix, sizeof(block.textureMatrix));
    auto* material = new Material;
    // Without its block the material still exists: its draws bind no constants.
    material->constants = MakeBuffer(sizeof(block), BufferUsage::Immutable, &block, "ShadingMaterial");
    if (description.texture)
    {
        // The material takes its own reference, so the caller may release the texture right after
        // this call. ReleaseMaterial gives it back.
        ++description.texture->references;
        material->texture = description.texture;
    }
    material->samplerMode = description.samplerMode;
    return {material, &material->references};
}

void D3D11Renderer::ReleaseMaterial(MaterialHandle handle)
{
    ReleaseMaterial(handle, 1);
}

void D3D11Renderer::ReleaseMaterial(MaterialHandle handle, std::int32_t count)
{
    Material* material = handle.material;
    if (!DropReference(material, count))
        return;
    WhenCurrent([this, material] {
        if (executionCache.material == material)
            executionCache.material = nullptr;
        // Must precede the delete, which would take the texture pointer with it. A material
        // without a texture passes null, which ReleaseTexture ignores.
        ReleaseTexture(material->texture);
        delete material;
    });
}

// Validates the description, normalises it for the device, creates the image and then records
// which parts of it can be drawn into. Null comes back for a refused description, which is not
// reported, and for a device failure, which is.
Texture* D3D11Renderer::CreateTexture(const TextureDescription& d, const void* data)
{
    if (!IsKnownKind(d.kind) || !Platform::Gpu::IsKnownFormat(d.format))
        return nullptr;
    // Initial data can only be laid out when the texel size is known. Without data such a format
    // is still allowed.
    if (data && GetBytesPerTexel(d.format) == 0)
        return nullptr;
    const bool unorderedAccess = (d.flags & TextureUnorderedAccess) != 0;
    // Shader stores reach one 2D image; a device without the 11.1 context draws into it as a target as well.
    if (unorderedAccess && d.kind != TextureKind2D)
        return nullptr;
    // Unordered access alone can therefore make the texture a target, even when the caller did not
    // set TextureTarget.
    const bool target = (d.flags & TextureTarget) != 0 || (unorderedAccess && !deviceContext1);
    const bool depth = Platform::Gpu::IsDepthFormat(d.format);
    // A depth target is one image: a cube array or an array of several layers has none, and fails.
    if (target && depth && (d.kind == TextureKindCubeArray || (d.kind == TextureKind2DArray && d.layers != 1)))
        return nullptr;

    Platform::Gpu::TextureDescription p;
    p.kind = Platform::Gpu::TextureKind(d.kind);
    p.format = d.format;
    p.width = d.width;
    p.height = d.height;
    // Depth counts only for 3D textures, layers and samples only for the others. A 2D texture
    // described with depth 8 is created with depth 1, a 3D texture with 6 layers gets 1.
    p.depth = d.kind == TextureKind3D ? d.depth : 1;
    p.levels = d.mipLevels;
    p.layers = d.kind == TextureKind3D ? 1 : d.layers;
    p.samples = d.kind == TextureKind3D ? 1 : d.sampleCount;
    p.imageUnit = unorderedAccess;
    // With exactly one level there is nothing below level 0 to generate, so the flag is dropped.
    // Any other level count keeps it.
    p.mipGeneration = (d.flags & TextureMipMapped) != 0 && d.mipLevels != 1;
    p.layerViews = (d.flags & TextureMipMapped) != 0 && d.kind == TextureKind2DArray;
    p.debugName = d.debugName;
    // Initial data fills level 0: of each layer only when there is one level, never of a cube array.
    const void* contents = data;
    // An array of 4 layers with 1 level keeps its data, while the same array with 3 levels is
    // created empty and must be filled later. The caller gets no error in that case.
    if (d.kind == TextureKindCubeArray || (d.kind == TextureKind2DArray && d.layers > 1 && d.mipLevels != 1))
        contents = nullptr;

    Platform::Gpu::ErrorCode error = Platform::Gpu::Success;
    auto made = Platform::Gpu::Texture::Create(GetDevice(), p, contents, &error);
    if (!made)
    {
        ReportFailure(error);
        return nullptr;
    }
    auto* texture = new Texture;
    texture->kind = d.kind;
    texture->format = d.format;
    texture->width = d.width;
    texture->height = d.height;
    // Layers and samples are taken from the normalised description, so a 3D texture reports 1 for
    // both whatever the caller asked for.
    texture->layers = p.layers;
    texture->sampleCount = p.samples;
    if (target)
    {
        // Taken before made is moved from below. The move hands over ownership but leaves the
        // image at its address, so the pointers in targets stay valid as long as the handle.
        const Platform::Gpu::Texture* image = made.get();
        if (depth)
            texture->targets.depthTarget = {image, d.kind == TextureKind2DArray ? 0 : -1};
        else if (d.kind == TextureKind2D)
            texture->targets.renderTarget = {image, -1};
        else if (d.kind == TextureKind2DArray || d.kind == TextureKindCubeArray)
            for (std::uint32_t layer = 0; layer < made->GetImageLayers(); ++layer)
                texture->targets.layerTargets.push_back({image, std::int32_t(layer)});
    }
    texture->texture = std::move(made);
    return texture;
}

// The record stores only the window, not an image, and leaves the sizes at 0. The window is not
// owned and must outlive each use of the handle.
Texture* D3D11Renderer::CreateWindowColorTarget(Core::Windows::GxWindow* window)
{
    if (!window)
        return nullptr;
    auto* texture = new Texture;
    texture->targets.window = window;
    return texture;
}

Texture* D3D11Renderer::CreateWindowDepthTarget(Core::Windows::GxWindow* window)
{
    // The same record: where it is attached decides which of the window's images it stands for.
    return CreateWindowColorTarget(window);
}

void D3D11Renderer::ReleaseTexture(Texture* texture)
{
    ReleaseTexture(texture, 1);
}

void D3D11Renderer::ReleaseTexture(Texture* texture, std::int32_t count)
{
    if (!DropReference(texture, count))
        return;
    WhenCurrent([this, texture] {
        Forget(executionCache.pixelShaderTextures, texture);
        // Window targets have no image of their own, hence the test. For the others the
        // framebuffer records must be dropped while the image pointer can still be read from the
        // handle.
        if (texture->texture)
            framebuffers.Forget(texture->texture.get());
        delete texture;
    });
}

// Refused arguments return false silently; a read that fails on the device is also logged and
// passed to the adapter. Window targets are refused, since they hold no image.
bool D3D11Renderer::ReadTexture(Texture* texture, void* destination, std::uint32_t x, std::uint32_t y,
                                std::uint32_t width, std::uint32_t rows)
{
    // An area the texture does not have, or a texture that cannot be read, is refused before the device is asked.
    if (!texture || !texture->texture || !destination ||
        Platform::Gpu::CheckReadArea(*texture->texture, 0, 0, x, y, width, rows) != Platform::Gpu::Success)
        return false;
    const Platform::Gpu::ErrorCode error =
        Platform::Gpu::ReadTexture(*texture->texture, x, y, width, rows, destination);
    if (error == Platform::Gpu::Success)
        return true;
    Core::Types::String message(u"Error reading texture {0}");
    message.FormatHex(error);
    Core::Log(Core::LogError, Core::Types::String(u"UI::Gx::D3D11Renderer::ReadTexture"), message);
    adapter->HandleError(error);
    return false;
}

void D3D11Renderer::SetPixelShaderTexture(std::uint32_t slot, Texture* texture)
{
    // A slot past the last one is ignored, and a texture already in the slot costs no device call.
    if (slot >= ExecutionCache::PixelShaderTextureSlots || executionCache.pixelShaderTextures[slot] == texture)
        return;
    Platform::Gpu::ContextLock lock(GetDevice());
    // Null clears the slot. A window target has no image either, so it binds nothing although the
    // cache records its handle.
    const Platform::Gpu::Texture* bound = texture ? texture->texture.get() : nullptr;
    context->SetPixelShaderResources(slot, 1, &bound);
    // Keeps the handle, not the image, because ReleaseTexture searches the slots by handle. No
    // reference is taken here.
    executionCache.pixelShaderTextures[slot] = texture;
}

} // namespace UI::Gx
