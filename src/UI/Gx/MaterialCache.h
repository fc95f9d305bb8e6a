#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Model::Base
{
class MaterialProperty;
} // namespace Model::Base

namespace UI::Gx
{

class RenderCommandEncoder;
class TextureCache;

// The renderer materials of a project's bodies, shared by a key of everything they hold: property materials
// (the material a MaterialProperty owns, with its image, video stream or texture generator as base-colour
// texture), plain colour materials and the two fixed ones ("Default Material", "Water Material"). Entries are
// counted by their users and go with the last one. Colours leave here as linear ACEScg.
//
// An entry whose texture changed under it is not valid any more: it leaves the map at once, so that the next
// acquisition of its key builds a fresh entry on the new texture, while its remaining users keep it until they
// release it (their release never takes the new entry's key out of the map).
//
// Threads: no lock of its own. It runs on the rendering thread under the document's read lock and the render
// lock; ReleaseEntry also from instance removal under the document's write lock, which never overlaps a frame.
class MaterialCache
{
public:
    static constexpr std::uint32_t KeySeed = 0x5E81C8ED;
    // The shaders' conversion of a texture sample from linear sRGB primaries to the working space, row by row.
    // Its third row is kept as it has always been, not the product of the two matrices of the colour
    // conversion (which gives 0.022149, 0.116083, 0.940987).
    static constexpr float TextureToWorkingSpace[3][3] = {{0.603142f, 0.326349f, 0.048032f},
                                                          {0.070048f, 0.919957f, 0.012763f},
                                                          {0.025671f, 0.127933f, 0.942183f}};

    struct Entry
    {
        std::int32_t useCount = 0;
        std::uint64_t key = 0; // 0 for the fixed entries
        bool valid = true;
        MaterialHandle material;
        Texture* texture = nullptr; // the texture cache owns it; the material holds its own reference
        std::uint32_t samplerMode = 0;
        bool dynamic = false;
        Core::Types::Ref<Core::Imaging::Image> image; // the static base-colour image
        bool emissive = false;
        bool transparent = false;
        bool frosted = false;
        float transparency = 0.0f;
        // What the material was made from, and its debug name.
        MaterialDescription description;
        std::string name;
    };

    // The white image; no GPU resource yet.
    MaterialCache();
    ~MaterialCache();
    MaterialCache(const MaterialCache&) = delete;
    MaterialCache& operator=(const MaterialCache&) = delete;

    // Stores both and makes the two fixed materials.
    void Setup(Renderer* renderer, TextureCache* textureCache);

    // The colour material of the bytes (blue, green, red, alpha; alpha is not used), with one use for the
    // caller.
    Entry* GetColorMaterial(const std::uint8_t bgra[4], float smoothness, float metallic);
    // The entry of a property whose material is set, with one use for the caller; null without a material.
    Entry* AcquireMaterial(RenderCommandEncoder& encoder, const Model::Base::MaterialProperty& property);
    // One use less; the last one destroys the entry and its material. Null is ignored.
    void ReleaseEntry(Entry* entry);
    // The fixed entries; a user raises the use count and gives it back with ReleaseEntry.
    Entry& GetDefaultMaterial() { return defaultMaterial; }
    Entry& GetWaterMaterial() { return waterMaterial; }

    // The current frame of the material's video stream or texture generator; empty for neither or no frame.
    static Core::Types::Ref<Core::Imaging::Image> GetFrameImage(const Model::Base::MaterialProperty& property);
    // Brings the entry's texture up to date. A new texture clears valid and takes the entry out of the map.
    // Returns whether the entry is still valid; when not, the caller releases it and acquires again.
    bool RefreshTexture(RenderCommandEncoder& encoder, Entry& entry, const Model::Base::MaterialProperty& property);
    // Marks the entry stale (its material's values changed) and takes it out of the map; its users acquire again.
    void Invalidate(Entry& entry);
    // Releases every renderer material and empties the map; the fixed entries lose their handles.
    void ReleaseAll();

    // The key of a property whose material is set (0 without one).
    static std::uint32_t ComputeMaterialKey(const Model::Base::MaterialProperty& property);
    // The key of a colour material.
    static std::uint32_t ComputeColorKey(const std::uint8_t bgra[4], float smoothness, float metallic);
    // The texture matrix of a property's material, and whether texture coordinates are generated.
    static void ComputeTextureMatrix(const Model::Base::MaterialProperty& property, float matrix[16],
                                     bool& generate);
    // Bytes of an sRGB colour to linear ACEScg.
    static void ToWorkingSpace(std::uint8_t red, std::uint8_t green, std::uint8_t blue, float out[3]);

    const Core::Types::Ref<Core::Imaging::Image>& GetWhiteImage() const { return whiteImage; }
    std::size_t GetEntryCount() const { return entries.size(); }
    // The entry under the key in the map; null when none is (an entry found not valid is not).
    const Entry* Find(std::uint64_t key) const;

private:
    bool BuildMaterial(RenderCommandEncoder& encoder, Entry& entry, const Model::Base::MaterialProperty& property);
    // The texture the entry should sample now.
    Texture* CurrentTexture(RenderCommandEncoder& encoder, const Entry& entry,
                            const Model::Base::MaterialProperty& property);
    Texture* StaticTexture(RenderCommandEncoder& encoder, const Core::Imaging::Image& image);
    void MakeFixed(Entry& entry, const char* name, bool transparent);
    void Destroy(Entry* entry);

    Core::Types::Ref<Core::Imaging::Image> whiteImage;
    Renderer* renderer = nullptr;
    TextureCache* textureCache = nullptr;
    std::unordered_map<std::uint64_t, Entry*> entries;
    // Entries taken out of the map while users still hold them; they go with their last user, or with ReleaseAll.
    std::unordered_set<Entry*> stale;
    Entry defaultMaterial;
    Entry waterMaterial;
};

} // namespace UI::Gx
