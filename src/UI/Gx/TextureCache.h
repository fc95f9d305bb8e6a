#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Uuid.h"
#include "UI/Gx/Renderer.h"

#include <cstdint>
#include <vector>

namespace UI::Gx
{

class RenderCommandEncoder;

// One cached texture: the image it was made from, the revision it holds and when it was last asked for
// (Platform::System::GetMilliseconds). A creation that failed stays as an entry without a texture, so the same
// revision is not tried again every frame.
struct TextureCacheEntry
{
    Core::Types::Uuid identifier;
    Texture* texture = nullptr; // one reference, the cache's; null when its creation failed
    std::uint32_t revision = 0;
    std::uint32_t lastUse = 0;
    std::uint32_t width = 0; // of the texture as made (streaming entries compare sizes)
    std::uint32_t height = 0;
};

// Turns image pixels into GPU textures once and hands the same texture back frame after frame, keyed by the
// image's identifier and revision. A new revision of a still image replaces its texture; one of a streaming
// image (video) is uploaded into the same texture by a set-texture-data command. An entry nobody asked for in
// 20 seconds goes, one per EvictStale call. Used on the rendering thread under the render lock only.
class TextureCache
{
public:
    static constexpr std::uint32_t MaxSize = 8192;
    static constexpr std::uint32_t StaleMilliseconds = 20000;

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The renderer the textures are made with (not owned); set by the owner with its GPU side.
    void SetRenderer(Renderer* value) { renderer = value; }
    // The debug name of every texture made from now on (at most 63 characters kept); empty: the defaults.
    void SetName(const char* name);
    const char* GetName() const { return name; }

    // A still image's texture, or null. Pixels are tightly packed rows of the format's texel size. Past 8192 in
    // either direction only BGRA sRGB (format 11) is accepted, reduced to fit by area averaging; another format
    // gives null and no entry. With mipmaps the chain is generated on the encoder (a new draw list).
    Texture* GetTexture(RenderCommandEncoder& encoder, const Core::Types::Uuid& identifier, std::uint32_t revision,
                        std::uint32_t width, std::uint32_t height, const void* pixels, TextureFormat format,
                        bool generateMipmaps);
    // A frame-by-frame image's texture (8-bit BGRA), or null. A new revision records an upload of the image and
    // starts a new draw list, so draws recorded before it still see the previous content; a new size makes a new
    // texture, so an upload never passes the image's pixels or the texture.
    Texture* GetStreamingTexture(RenderCommandEncoder& encoder, const Core::Types::Uuid& identifier,
                                 std::uint32_t revision, std::uint32_t width, std::uint32_t height,
                                 Core::Imaging::Image* image);
    Texture* GetStreamingTexture(RenderCommandEncoder& encoder, Core::Imaging::Image* image);

    // The per-frame step: releases the first entry (in map order) not asked for in more than 20 seconds, and
    // only that one.
    void EvictStale();
    // Releases every texture and leaves the map empty with its initial buckets.
    void Clear();

    std::size_t GetEntryCount() const { return count; }
    std::size_t GetBucketCount() const { return buckets.size(); }
    const TextureCacheEntry* Find(const Core::Types::Uuid& identifier) const;

    // The bucket hash: the first eight bytes of the identifier in canonical order read as a little-endian
    // number, exclusive-or the last eight read alike.
    static std::uint64_t HashIdentifier(const Core::Types::Uuid& identifier);

    // The millisecond clock of the last-use stamps (Platform::System::GetMilliseconds unless a test sets one).
    using Clock = std::uint32_t (*)();
    void SetClock(Clock value) { clock = value; }

private:
    static constexpr std::size_t InitialBuckets = 8;

    TextureCacheEntry* Lookup(const Core::Types::Uuid& identifier);
    TextureCacheEntry& Insert(const Core::Types::Uuid& identifier);
    void Erase(const Core::Types::Uuid& identifier);
    void Release(TextureCacheEntry& entry);
    const char* DebugName(const char* fallback) const { return name[0] ? name : fallback; }

    Renderer* renderer = nullptr;
    Clock clock;
    char name[64] = {};
    // Separate chaining; the bucket count stays a power of two and grows past a load factor of 1.
    std::vector<std::vector<TextureCacheEntry>> buckets;
    std::size_t count = 0;
};

} // namespace UI::Gx
