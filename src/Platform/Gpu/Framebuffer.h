#pragma once

#include "Platform/Gpu/Texture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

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
// at the same address, so a texture that goes must first be forgotten (Forget), which deletes every framebuffer
// it is attached to. Used by the lock's holder only.
class FramebufferCache
{
public:
    static constexpr std::size_t MaxColorImages = 8;

    explicit FramebufferCache(Device& device) : device(device) {}
    ~FramebufferCache();
    FramebufferCache(const FramebufferCache&) = delete;
    FramebufferCache& operator=(const FramebufferCache&) = delete;

    // The framebuffer drawing into colours[0..count) (draw buffers 0 to count - 1) and the depth image (none when
    // its texture is null). 0 with *error set for more than eight colour images, a missing texture, a layer the
    // texture lacks, a depth texture as a colour image or the reverse (GL_INVALID_VALUE), or a framebuffer OpenGL
    // finds incomplete (its status); nothing is kept then.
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

    Device& device;
    std::unordered_map<Key, std::uint32_t, KeyHash> entries;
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
