/*
 * Keeps GPU textures in a hand-written hash table keyed by image identifier and stamps each entry
 * with the clock when it is asked for. GetTexture serves still images and replaces the entry when
 * the revision differs; GetStreamingTexture keeps the texture and records an upload unless the
 * size changed. Both go through Lookup, Erase and Insert, and Release is the one place where a
 * texture goes back to the renderer. The renderer must be set before textures can be made and must
 * still be alive when Clear or the destructor runs.
 */
#include "UI/Gx/TextureCache.h"

#include "Platform/System/Time.h"
#include "UI/Gx/RenderCommandEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace UI::Gx
{

TextureCache::TextureCache() : clock(&Platform::System::GetMilliseconds), buckets(InitialBuckets) {}

TextureCache::~TextureCache()
{
    Clear();
}

void TextureCache::SetName(const char* value)
{
    std::memset(name, 0, sizeof name);
    // At most 63 characters are copied over the zeroed buffer, so the last byte stays zero and the
    // name is terminated even when cut.
    if (value)
        std::strncpy(name, value, sizeof name - 1);
}

std::uint64_t TextureCache::HashIdentifier(const Core::Types::Uuid& identifier)
{
    const Core::Types::Uuid::Bytes bytes = identifier.ToBytes(); // canonical order
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // Running from byte 7 down to 0 leaves byte 0 lowest. The bucket index therefore comes from
    // bytes 0 and 8 first: 0x13 and 0x05 give 0x16, which is bucket 6 of 8.
    for (int i = 7; i >= 0; --i)
    {
        first = first << 8 | bytes[std::size_t(i)];
        last = last << 8 | bytes[std::size_t(i) + 8];
    }
    return first ^ last;
}

// The pointer leads into a bucket's vector, so an Insert or Erase may invalidate it.
TextureCacheEntry* TextureCache::Lookup(const Core::Types::Uuid& identifier)
{
    // Masking with size - 1 stands in for a modulo and holds only while the bucket count is a
    // power of two. Starting at 8 and doubling keeps it so.
    auto& bucket = buckets[HashIdentifier(identifier) & (buckets.size() - 1)];
    for (auto& entry : bucket)
        if (entry.identifier == identifier)
            return &entry;
    return nullptr;
}

const TextureCacheEntry* TextureCache::Find(const Core::Types::Uuid& identifier) const
{
    return const_cast<TextureCache*>(this)->Lookup(identifier);
}

// Does not look for an existing entry: callers make sure the identifier is absent, or the table
// would hold it twice. The reference returned is good until the table next changes.
TextureCacheEntry& TextureCache::Insert(const Core::Types::Uuid& identifier)
{
    // The ninth entry takes the table from 8 to 16 buckets. Entries are copied with their texture
    // pointers and the old buckets are dropped without Release, so each texture still has one
    // owner.
    if (count + 1 > buckets.size())
    {
        std::vector<std::vector<TextureCacheEntry>> grown(buckets.size() * 2);
        for (auto& bucket : buckets)
            for (auto& entry : bucket)
                grown[HashIdentifier(entry.identifier) & (grown.size() - 1)].push_back(entry);
        buckets.swap(grown);
    }
    auto& bucket = buckets[HashIdentifier(identifier) & (buckets.size() - 1)];
    bucket.emplace_back();
    bucket.back().identifier = identifier;
    ++count;
    return bucket.back();
}

void TextureCache::Release(TextureCacheEntry& entry)
{
    if (entry.texture && renderer)
        renderer->ReleaseTexture(entry.texture);
    // Cleared so that releasing the same entry again does nothing.
    entry.texture = nullptr;
}

void TextureCache::Erase(const Core::Types::Uuid& identifier)
{
    auto& bucket = buckets[HashIdentifier(identifier) & (buckets.size() - 1)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it)
        if (it->identifier == identifier)
        {
            Release(*it);
            bucket.erase(it);
            --count;
            // Erasing shifts the entries behind it and invalidates the iterator, so the loop must
            // end here. An identifier that is not in the table is simply ignored.
            return;
        }
}

Texture* TextureCache::GetTexture(RenderCommandEncoder& encoder, const Core::Types::Uuid& identifier,
                                  std::uint32_t revision, std::uint32_t width, std::uint32_t height,
                                  const void* pixels, TextureFormat format, bool generateMipmaps)
{
    if (TextureCacheEntry* entry = Lookup(identifier))
    {
        // Compared for equality only, so an older revision also replaces the texture. A hit may
        // return null, when the earlier attempt made no texture.
        if (entry->revision == revision)
        {
            entry->lastUse = clock();
            return entry->texture;
        }
        // The old entry goes before the checks below. If one of them returns null, nothing is left
        // under this identifier and the next call starts afresh.
        Erase(identifier);
    }
    if (!renderer)
        return nullptr;

    // Declared outside the block because pixels may point into it until CreateTexture has run.
    std::unique_ptr<std::uint32_t[]> reduced;
    if (width > MaxSize || height > MaxSize)
    {
        if (format != TextureFormat::Bgra8Srgb || !pixels)
            return nullptr;
        const float byWidth = float(width) / float(MaxSize);
        const float byHeight = float(height) / float(MaxSize);
        // The larger excess decides, which keeps the proportions: 16384 x 4096 gives ratios 2 and
        // 0.5, a scale of 0.5 and a result of 8192 x 2048. For 20000 x 1 the height would truncate
        // to 0, so it is held at 1.
        const float scale = 1.0f / (byWidth > byHeight ? byWidth : byHeight);
        const std::uint32_t newWidth = std::max<std::uint32_t>(1, std::uint32_t(float(width) * scale));
        const std::uint32_t newHeight = std::max<std::uint32_t>(1, std::uint32_t(float(height) * scale));
        reduced.reset(new (std::nothrow) std::uint32_t[std::size_t(newWidth) * newHeight]);
        if (!reduced)
            return nullptr;
        Core::Imaging::DownscaleImage(static_cast<const std::uint8_t*>(pixels), width, height, reduced.get(),
                                      newWidth, newHeight);
        pixels = reduced.get();
        // From here on the reduced size counts, for the texture and for the size stored in the
        // entry.
        width = newWidth;
        height = newHeight;
    }

    Texture* texture = nullptr;
    // Nothing to make of an empty image or of one without pixels: the entry stays without a texture.
    if (width > 0 && height > 0 && pixels)
    {
        TextureDescription description;
        description.kind = TextureKind2D;
        description.flags = TextureShaderReadable | (generateMipmaps ? TextureMipMapped : 0);
        description.format = format;
        description.width = width;
        description.height = height;
        description.mipLevels = generateMipmaps ? 0 : 1;
        description.debugName = DebugName("Texture cache data");
        texture = renderer->CreateTexture(description, pixels);
    }
    TextureCacheEntry& entry = Insert(identifier);
    entry.texture = texture;
    entry.revision = revision;
    entry.lastUse = clock();
    entry.width = width;
    entry.height = height;
    if (generateMipmaps && texture)
        encoder.GenerateMipmaps(texture, 0);
    return texture;
}

Texture* TextureCache::GetStreamingTexture(RenderCommandEncoder& encoder, const Core::Types::Uuid& identifier,
                                           std::uint32_t revision, std::uint32_t width, std::uint32_t height,
                                           Core::Imaging::Image* image)
{
    TextureCacheEntry* entry = Lookup(identifier);
    if (entry && (entry->width != width || entry->height != height))
    {
        // Another size under the same identifier: a texture of its own size, never an upload past either buffer.
        Erase(identifier);
        entry = nullptr;
    }
    if (!entry)
    {
        if (!renderer)
            return nullptr;
        Texture* texture = nullptr;
        // The image's own size must equal the size passed in, since the texture is described by
        // the arguments but filled from the image's pixels.
        const bool usable = image && image->GetPixels() && width > 0 && height > 0 &&
                            image->GetWidth() == width && image->GetHeight() == height;
        if (usable)
        {
            TextureDescription description;
            description.kind = TextureKind2D;
            description.flags = TextureShaderReadable | 16;
            description.format = TextureFormat::Bgra8Srgb;
            description.width = width;
            description.height = height;
            description.debugName = DebugName("Streaming texture cache data");
            texture = renderer->CreateTexture(description, image->GetPixels());
        }
        // Stored even when no texture was made, so repeated calls with the same revision and size
        // return null without another attempt.
        TextureCacheEntry& added = Insert(identifier);
        added.texture = texture;
        added.revision = revision;
        added.lastUse = clock();
        added.width = width;
        added.height = height;
        return texture;
    }
    entry->lastUse = clock();
    if (entry->revision != revision)
    {
        // The image's size is the entry's (checked above); without pixels there is nothing to upload.
        if (image && image->GetPixels() && image->GetWidth() == width && image->GetHeight() == height)
        {
            encoder.GetCommandBuffer()->AddSetTextureData(entry->texture, image);
            encoder.StartNewDrawList();
        }
        // Taken over whether or not an upload was recorded, so a revision is handled once.
        entry->revision = revision;
    }
    return entry->texture;
}

Texture* TextureCache::GetStreamingTexture(RenderCommandEncoder& encoder, Core::Imaging::Image* image)
{
    if (!image)
        return nullptr;
    return GetStreamingTexture(encoder, image->GetIdentity(), image->GetRevision(), image->GetWidth(),
                               image->GetHeight(), image);
}

void TextureCache::EvictStale()
{
    // Both values are 32-bit milliseconds. A last use at 0xfffff000 and a now of 0x00001000 differ
    // by 0x2000, or 8192 ms, so the entry stays. One at exactly 20000 ms stays too.
    const std::uint32_t now = clock();
    for (auto& bucket : buckets)
        for (auto& entry : bucket)
            // Wrap-safe: the time since the last use, in unsigned arithmetic.
            if (std::uint32_t(now - entry.lastUse) > StaleMilliseconds)
            {
                // The identifier is copied because Erase takes a reference and destroys the entry
                // that holds the original. The return has to follow at once, as the bucket being
                // walked has changed.
                Erase(Core::Types::Uuid(entry.identifier));
                return;
            }
}

void TextureCache::Clear()
{
    // Textures are released before the buckets are replaced, because dropping an entry does not
    // release its texture. The renderer, clock and name are kept, so the cache can be filled
    // again.
    for (auto& bucket : buckets)
        for (auto& entry : bucket)
            Release(entry);
    buckets.assign(InitialBuckets, {});
    count = 0;
}

} // namespace UI::Gx
