/*
 * Turns material properties, plain colours and two fixed looks into renderer materials, and shares
 * each one among the users that ask for the same values. A request is hashed to a key; a hit in
 * the map adds a use, and a miss builds an entry with its description, texture and renderer
 * handle. Setup has to come first, since building works with the renderer and texture cache it
 * stores. Later, RefreshTexture compares textures and moves an outdated entry from the map to the
 * stale set. Each acquisition is paired with one ReleaseEntry, and the last one destroys the entry
 * wherever it is.
 */
#include "UI/Gx/MaterialCache.h"

#include "Core/SuperFastHash.h"
#include "Core/Types/Colorimetry.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Library/Material.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/TextureCache.h"

#include <cstdlib>
#include <cstring>

namespace UI::Gx
{

using Core::Imaging::Image;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;

namespace
{

// Hashes the bit pattern, not the number, so 0.0 and -0.0 give different keys.
void HashFloat(std::uint32_t& state, float value)
{
    Core::SuperFastHash(state, &value, sizeof value);
}

} // namespace

// Makes the one white pixel that CurrentTexture falls back on when a stream or generator has no
// usable frame. If the image is null, CurrentTexture yields no texture instead.
MaterialCache::MaterialCache() : whiteImage(Image::Create(1, 1, true))
{
    if (whiteImage && whiteImage->GetPixels())
        whiteImage->GetPixels()[0] = 0xFFFFFFFFu;
    entries.reserve(8);
}

MaterialCache::~MaterialCache()
{
    // The renderer has to outlive the cache, because material handles are given back to it here.
    ReleaseAll();
    defaultMaterial.image = Ref<Image>();
    waterMaterial.image = Ref<Image>();
}

// Scales the bytes to 0 to 1, so 200 becomes about 0.784, and goes through XYZ to ACEScg, the
// space BuildMaterial gets from ToLinearAcesCg. Colour and property materials therefore agree.
void MaterialCache::ToWorkingSpace(std::uint8_t red, std::uint8_t green, std::uint8_t blue, float out[3])
{
    using Core::Types::Colorimetry;
    const Core::Types::AcesCgColor colour = Colorimetry::XYZToAcesCg(
        Colorimetry::SRGBToXYZ({float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f}));
    out[0] = colour.red;
    out[1] = colour.green;
    out[2] = colour.blue;
}

void MaterialCache::MakeFixed(Entry& entry, const char* name, bool transparent)
{
    // Starting from a blank entry leaves the key at 0. The first use belongs to the cache itself,
    // and users raise and release above it.
    entry = Entry();
    entry.useCount = 1;
    entry.transparent = transparent;
    ToWorkingSpace(200, 200, 200, entry.description.baseColor);
    entry.description.glossiness = 0.2f;
    entry.description.tint = 1.0f;
    entry.name = name;
    entry.material = renderer->CreateMaterial(entry.description);
}

void MaterialCache::Setup(Renderer* rendererValue, TextureCache* textureCacheValue)
{
    renderer = rendererValue;
    textureCache = textureCacheValue;
    // Without a renderer the fixed entries stay blank, but GetColorMaterial and AcquireMaterial
    // still hand out entries, just with no material made.
    if (!renderer)
        return;
    MakeFixed(defaultMaterial, "Default Material", false);
    MakeFixed(waterMaterial, "Water Material", true);
}

// Packs four colour bytes and two floats into twelve contiguous bytes for one hash call. Alpha is
// among them, so two colours that differ only in alpha get separate entries of equal look.
std::uint32_t MaterialCache::ComputeColorKey(const std::uint8_t bgra[4], float smoothness, float metallic)
{
    std::uint8_t bytes[12];
    std::memcpy(bytes, bgra, 4);
    std::memcpy(bytes + 4, &smoothness, 4);
    std::memcpy(bytes + 8, &metallic, 4);
    std::uint32_t state = KeySeed;
    Core::SuperFastHash(state, bytes, sizeof bytes);
    return state;
}

MaterialCache::Entry* MaterialCache::GetColorMaterial(const std::uint8_t bgra[4], float smoothness, float metallic)
{
    const std::uint64_t key = ComputeColorKey(bgra, smoothness, metallic);
    if (const auto found = entries.find(key); found != entries.end())
    {
        ++found->second->useCount;
        return found->second;
    }
    auto entry = std::make_unique<Entry>();
    // The bytes come as blue, green, red, so index 2 is red.
    ToWorkingSpace(bgra[2], bgra[1], bgra[0], entry->description.baseColor);
    entry->description.glossiness = smoothness;
    entry->description.metallic = metallic;
    entry->name = "Color material";
    if (renderer)
        entry->material = renderer->CreateMaterial(entry->description);
    entry->useCount = 1;
    entry->key = key;
    Entry* made = entry.release();
    entries.emplace(key, made);
    return made;
}

Ref<Image> MaterialCache::GetFrameImage(const Model::Base::MaterialProperty& property)
{
    const Model::Base::Material* material = property.GetMaterial();
    if (!material)
        return Ref<Image>();
    // A stream path wins over a generator: with a path set, the generator is not asked, even if
    // the stream has no frame.
    if (!material->GetVideoStreamPath().IsEmpty())
        return material->GetVideoStreamBroker().GetVideoFrame();
    if (const Model::Base::TextureGenerator* generator = material->Generator.Get())
        return generator->GetImage();
    return Ref<Image>();
}

// A value that BuildMaterial uses but this hash left out could change unnoticed, because the old
// entry would still be found. The name is left out: materials alike but for their names share one
// entry, under the name of whichever was built first.
std::uint32_t MaterialCache::ComputeMaterialKey(const Model::Base::MaterialProperty& property)
{
    const Model::Base::Material* material = property.GetMaterial();
    if (!material)
        return 0;
    std::uint32_t state = KeySeed;
    const Core::Types::AcesCgColor colour = material->BaseColor.Get().ToLinearAcesCg();
    const float rgb[3] = {colour.red, colour.green, colour.blue};
    Core::SuperFastHash(state, rgb, sizeof rgb);
    const Ref<Model::Base::ImageStoredImage>& stored = material->Image.Get();
    const Ref<Image> image = stored ? stored->GetImage() : Ref<Image>();
    // A missing image still feeds a default identifier, so the hash takes the same sequence of
    // fields with or without one.
    Core::SuperFastHash(state, image ? image->GetIdentity() : Core::Types::Uuid());
    // The current frame counts too, so a stream or generator that hands out an image of another
    // identity leads to another key.
    const Ref<Image> frame = GetFrameImage(property);
    Core::SuperFastHash(state, frame ? frame->GetIdentity() : Core::Types::Uuid());
    for (float value : {material->Width.Get(), material->Height.Get(), material->Smoothness.Get(),
                        material->Metallic.Get(), material->Luminance.Get(), material->Transparency.Get(),
                        material->AuxiliaryShading1.Get(), material->AuxiliaryShading2.Get()})
        HashFloat(state, value);
    // The mapping belongs to the property, not the material, but ends up in the texture matrix.
    // Two properties with equal materials and different mappings therefore need separate entries.
    const std::int32_t style = property.MappingStyle.Get();
    Core::SuperFastHash(state, &style, sizeof style);
    const Matrix4f& mapping = property.MappingTransformation.Get();
    Core::SuperFastHash(state, mapping.m, sizeof mapping.m);
    return state;
}

void MaterialCache::ComputeTextureMatrix(const Model::Base::MaterialProperty& property, float matrix[16],
                                         bool& generate)
{
    const Model::Base::Material* material = property.GetMaterial();
    Matrix4f scale;
    generate = false;
    if (material)
    {
        // A NaN compares unequal to 0, so it scales (and spreads) as the value it is.
        const float width = material->Width.Get();
        const float height = material->Height.Get();
        if (width != 0.0f && height != 0.0f)
        {
            // A texture 2 wide and 4 high gets the scales 0.5 and -0.25, the second one negative
            // to flip the vertical direction. A zero in either size skips both, which avoids the
            // division.
            scale(0, 0) = 1.0f / width;
            scale(1, 1) = -1.0f / height;
        }
    }
    Matrix4f result = scale;
    if (property.MappingStyle.Get() == Model::Base::MaterialProperty::Explicit)
    {
        // Explicit mapping combines the scale with the inverse of the mapping transformation. If
        // that can't be inverted, the scale alone is used, yet coordinates are still generated.
        generate = true;
        Matrix4f inverse = property.MappingTransformation.Get();
        if (inverse.Invert())
            result = scale * inverse;
    }
    std::memcpy(matrix, result.m, sizeof result.m);
}

Texture* MaterialCache::StaticTexture(RenderCommandEncoder& encoder, const Image& image)
{
    if (!textureCache || image.GetWidth() == 0 || image.GetHeight() == 0 || !image.GetPixels())
        return nullptr;
    // The revision goes along with the identity, so pixels edited in place can lead to another
    // texture, which RefreshTexture then notices.
    return textureCache->GetTexture(encoder, image.GetIdentity(), image.GetRevision(), image.GetWidth(),
                                    image.GetHeight(), image.GetPixels(), TextureFormat::Bgra8Srgb, true);
}

Texture* MaterialCache::CurrentTexture(RenderCommandEncoder& encoder, const Entry& entry,
                                       const Model::Base::MaterialProperty& property)
{
    if (!textureCache)
        return nullptr;
    if (entry.dynamic)
    {
        Ref<Image> frame = GetFrameImage(property);
        // A frame that is missing, empty or without pixels gives way to the white one until a
        // usable frame arrives.
        if (!frame || frame->GetWidth() == 0 || frame->GetHeight() == 0 || !frame->GetPixels())
            frame = whiteImage;
        return frame ? textureCache->GetStreamingTexture(encoder, frame.Get()) : nullptr;
    }
    return entry.image ? StaticTexture(encoder, *entry.image) : nullptr;
}

// Fills the entry from the material, which must not be null; AcquireMaterial checks that. The
// image and dynamic flag are set first because CurrentTexture reads them, then the texture,
// because the description carries it to CreateMaterial.
bool MaterialCache::BuildMaterial(RenderCommandEncoder& encoder, Entry& entry,
                                  const Model::Base::MaterialProperty& property)
{
    const Model::Base::Material& material = *property.GetMaterial();
    entry.samplerMode = 0;
    entry.dynamic = false;
    entry.image = Ref<Image>();
    const bool generated = material.Generator.Get() != nullptr;
    // A stream or generator hides the stored image. The sampler mode follows the generator alone,
    // so it is 1 even when a stream path is set as well.
    if (!material.GetVideoStreamPath().IsEmpty() || generated)
    {
        entry.dynamic = true;
        entry.samplerMode = generated ? 1 : 0;
    }
    else if (const Ref<Model::Base::ImageStoredImage>& stored = material.Image.Get())
    {
        entry.image = stored->GetImage();
    }
    entry.texture = CurrentTexture(encoder, entry, property);

    MaterialDescription& description = entry.description;
    description = MaterialDescription();
    const Core::Types::AcesCgColor colour = material.BaseColor.Get().ToLinearAcesCg();
    description.baseColor[0] = colour.red;
    description.baseColor[1] = colour.green;
    description.baseColor[2] = colour.blue;
    description.glossiness = material.Smoothness.Get();
    description.metallic = material.Metallic.Get();
    description.emissivity = material.Luminance.Get();
    description.transparency = material.Transparency.Get();
    description.tint = material.AuxiliaryShading1.Get();
    description.frost = material.AuxiliaryShading2.Get();
    description.texture = entry.texture;
    description.samplerMode = entry.samplerMode;
    bool generate = false;
    ComputeTextureMatrix(property, description.textureMatrix, generate);
    description.generateTextureCoordinates = generate ? 1 : 0;
    entry.name.clear();
    if (char* ascii = material.Name.Get().ToAscii())
    {
        entry.name = ascii;
        std::free(ascii);
    }
    if (renderer)
        entry.material = renderer->CreateMaterial(description);
    entry.valid = true;
    entry.emissive = material.Luminance.Get() > 0.0f;
    entry.transparent = material.Transparency.Get() > 0.0f;
    entry.frosted = material.AuxiliaryShading2.Get() > 0.0f;
    entry.transparency = material.Transparency.Get();
    return true;
}

// On a hit nothing is built, and the found entry's texture is not checked; that is left to
// RefreshTexture.
MaterialCache::Entry* MaterialCache::AcquireMaterial(RenderCommandEncoder& encoder,
                                                     const Model::Base::MaterialProperty& property)
{
    if (!property.GetMaterial())
        return nullptr;
    const std::uint64_t key = ComputeMaterialKey(property);
    if (const auto found = entries.find(key); found != entries.end())
    {
        ++found->second->useCount;
        return found->second;
    }
    auto entry = std::make_unique<Entry>();
    BuildMaterial(encoder, *entry, property);
    entry->useCount = 1;
    entry->key = key;
    entry->valid = true;
    Entry* made = entry.release();
    entries.emplace(key, made);
    return made;
}

bool MaterialCache::RefreshTexture(RenderCommandEncoder& encoder, Entry& entry,
                                   const Model::Base::MaterialProperty& property)
{
    // Fixed entries, and those with neither a dynamic source nor a stored image, have no texture
    // that could change.
    if (&entry == &defaultMaterial || &entry == &waterMaterial || (!entry.dynamic && !entry.image))
        return entry.valid;
    Texture* current = CurrentTexture(encoder, entry, property);
    if (current != entry.texture)
    {
        // The renderer material was made with the old texture, so storing the new pointer does not
        // repair the entry. It stays invalid, and another user's later call, which finds equal
        // pointers, is still told to acquire again.
        entry.texture = current;
        Invalidate(entry);
    }
    return entry.valid;
}

void MaterialCache::Invalidate(Entry& entry)
{
    entry.valid = false;
    const auto found = entries.find(entry.key);
    // By now the key may belong to a newer entry, or to none if this one was invalidated before.
    // The pointer test leaves the newer entry alone.
    if (found != entries.end() && found->second == &entry)
    {
        entries.erase(found);
        stale.insert(&entry);
    }
}

// Adds no use, so the pointer is good only as long as some user holds the entry.
const MaterialCache::Entry* MaterialCache::Find(std::uint64_t key) const
{
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : found->second;
}

void MaterialCache::Destroy(Entry* entry)
{
    if (renderer && entry->material)
        renderer->ReleaseMaterial(entry->material);
    delete entry;
}

void MaterialCache::ReleaseEntry(Entry* entry)
{
    if (!entry)
        return;
    // The count goes down for fixed entries too, but they are members of the cache and must never
    // reach the delete in Destroy.
    if (--entry->useCount > 0 || entry == &defaultMaterial || entry == &waterMaterial)
        return;
    // Say A went stale and B was built under the same key: releasing A finds B, the pointers
    // differ, and B stays in the map.
    const auto found = entries.find(entry->key);
    if (found != entries.end() && found->second == entry)
        entries.erase(found);
    stale.erase(entry);
    Destroy(entry);
}

// The map and the stale set share no entry, since Invalidate erases before it inserts, so nothing
// is deleted twice. Use counts are ignored: pointers that users still hold are dead afterwards and
// must not be released.
void MaterialCache::ReleaseAll()
{
    for (auto& [key, entry] : entries)
        Destroy(entry);
    entries.clear();
    entries.rehash(8);
    for (Entry* entry : stale)
        Destroy(entry);
    stale.clear();
    for (Entry* fixed : {&defaultMaterial, &waterMaterial})
    {
        if (renderer && fixed->material)
            renderer->ReleaseMaterial(fixed->material);
        // A cleared handle keeps a second call, such as the destructor's, from releasing the
        // material twice.
        fixed->material = MaterialHandle();
    }
}

} // namespace UI::Gx
