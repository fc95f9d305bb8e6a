#pragma once

// The records command execution keeps between commands and for the renderer's lifetime: the output state and the
// caches of state objects and input layouts.

#include "Platform/Gpu/DeviceContext.h"
#include "UI/Gx/D3D11Resources.h"
#include "UI/Gx/VertexFormat.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace UI::Gx
{

// What an output command set, for the commands after it.
struct OutputState
{
    static constexpr std::size_t MaxAttached = 8;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    float viewportScaleX = 1.0f;
    float viewportScaleY = 1.0f;
    bool multisampled = false;
    // The textures drawn into: sampled meanwhile, they bind as nothing.
    const Texture* attached[MaxAttached] = {};
    std::size_t attachedCount = 0;

    bool IsAttached(const Texture* texture) const
    {
        for (std::size_t i = 0; i < attachedCount; ++i)
            if (attached[i] == texture)
                return true;
        return false;
    }
    void Attach(const Texture* texture)
    {
        if (texture && attachedCount < MaxAttached && !IsAttached(texture))
            attached[attachedCount++] = texture;
    }
};

// State objects by their 32-bit key. Keys are hashes, so two states may share one: each entry keeps its
// description, and a key found is taken only when the description is the same too.
template <typename Description> class StateCache
{
public:
    StateCache()
    {
        entries.max_load_factor(1.0f);
        entries.rehash(8);
    }
    // The object of the description, made on first use; the key is the description's hash.
    const Description* Get(std::uint32_t key, const Description& description)
    {
        std::vector<std::unique_ptr<Description>>& bucket = entries[key];
        for (const auto& made : bucket)
            if (*made == description)
                return made.get();
        bucket.push_back(std::make_unique<Description>(description));
        ++count;
        return bucket.back().get();
    }
    std::size_t GetCount() const { return count; }

private:
    std::unordered_map<std::uint32_t, std::vector<std::unique_ptr<Description>>> entries;
    std::size_t count = 0;
};

// Input layouts by the key of the shader entry's hash, the draw type and the vertex format's hash. The format's
// hash leaves offsets and strides out, so each entry keeps the whole format and the draw type and is taken only when
// they are the same.
class InputLayoutCache
{
public:
    InputLayoutCache()
    {
        entries.max_load_factor(1.0f);
        entries.rehash(8);
    }
    struct Entry
    {
        std::uint32_t shaderHash = 0;
        std::uint32_t drawType = 0;
        VertexFormat format;
        std::unique_ptr<Platform::Gpu::InputLayout> layout; // null when it could not be made
    };
    // The entry for the key, or null.
    Entry* Find(std::uint32_t key, std::uint32_t shaderHash, std::uint32_t drawType, const VertexFormat& format)
    {
        auto found = entries.find(key);
        if (found == entries.end())
            return nullptr;
        for (const auto& entry : found->second)
            if (entry->shaderHash == shaderHash && entry->drawType == drawType && entry->format.IsSameLayout(format))
                return entry.get();
        return nullptr;
    }
    Entry* Add(std::uint32_t key, std::unique_ptr<Entry> entry)
    {
        auto& bucket = entries[key];
        bucket.push_back(std::move(entry));
        ++count;
        return bucket.back().get();
    }
    std::size_t GetCount() const { return count; }
    void Clear()
    {
        entries.clear();
        count = 0;
    }

private:
    std::unordered_map<std::uint32_t, std::vector<std::unique_ptr<Entry>>> entries;
    std::size_t count = 0;
};

} // namespace UI::Gx
