#pragma once

#include "Platform/Gpu/Texture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Platform::Gpu
{

// One image of a texture to draw into: level 0 of one layer (a cube array's face f of cube c is layer 6 x c + f,
// a 3D texture's slice its layer), or with layer -1 the whole texture (every layer of an array).
struct TargetImage
{
    const Texture* texture = nullptr;
    std::int32_t layer = -1;
    bool operator==(const TargetImage&) const = default;
};

// Framebuffers by the images attached to them, made on first use. Textures are keyed by their objects, never by
// their OpenGL names, since OpenGL hands a deleted texture's name out again; the objects themselves may come back
// at the same address. A texture that goes can be forgotten (Forget), which deletes every framebuffer it is
// attached to; the cache also holds each attached texture weakly, so it keeps none alive (a swap chain resizes
// only while nobody holds its buffer) and never hands out a framebuffer whose texture has gone, even one nobody
// forgot: such entries are made anew, and the next miss drops all of them. Used by the lock's holder only.
class FramebufferCache
{
public:
    static constexpr std::size_t MaxColorImages = 8;

    explicit FramebufferCache(Device& device) : device(device) {}
    ~FramebufferCache();
    FramebufferCache(const FramebufferCache&) = delete;
    FramebufferCache& operator=(const FramebufferCache&) = delete;

    // The framebuffer drawing into colours[0..count) (draw buffers 0 to count - 1; a colour image without texture
    // is a draw buffer that takes nothing) and the depth image (none when its texture is null). 0 with *error set
    // for more than eight colour images, colour images none of which has a texture, a layer the texture lacks, a
    // depth texture as a colour image or the reverse (GL_INVALID_VALUE), or a framebuffer OpenGL finds incomplete
    // (its status, as for no image at all); nothing is kept then.
    std::uint32_t Get(const TargetImage* colours, std::size_t count, TargetImage depth, ErrorCode* error = nullptr);
    // Deletes the framebuffers the texture is attached to.
    void Forget(const Texture* texture);
    void Clear();
    std::size_t GetCount() const { return entries.size(); }

private:
    struct Key
    {
        std::array<TargetImage, MaxColorImages> colours{};
        std::size_t count = 0;
        TargetImage depth;
        bool operator==(const Key&) const = default;
        bool Uses(const Texture* texture) const;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry
    {
        std::uint32_t framebuffer = 0;
        std::vector<std::weak_ptr<const Texture>> textures; // what is attached, held weakly
        bool IsStale() const;
    };
    void DropStale();

    Device& device;
    std::unordered_map<Key, Entry, KeyHash> entries;
};

// Clears draw buffer drawBuffer of a framebuffer: a float colour (linear; sRGB images store it encoded), converted
// to unsigned integers (truncated, clamped at 0) for the integer formats. Clears obey the scissor box and the write
// masks in OpenGL, so these switch the scissor test off and open the masks first (they stay so). Needs nothing
// locked; they take the lock.
ErrorCode ClearColorImage(Device& device, std::uint32_t framebuffer, std::uint32_t drawBuffer, TextureFormat format,
                          const float colour[4]);
// Clears the depth, the stencil or both of a framebuffer's depth image.
ErrorCode ClearDepthImage(Device& device, std::uint32_t framebuffer, std::optional<float> depth,
                          std::optional<std::int32_t> stencil);

} // namespace Platform::Gpu
