/*
 * Turns a shader name, and for fragment shaders its define list, into a 32-bit key and keeps what
 * the renderer made for that key in one map per shader kind. Both getters work alike: hash, look
 * up, and on a miss create and store the result, null included. The renderer pointer is used again
 * when the destructor runs Clear, so the renderer has to outlive the cache.
 */
#include "UI/Gx/ShaderCache.h"

#include "Core/SuperFastHash.h"

#include <cstring>

namespace UI::Gx
{

namespace
{

template <typename Map> void Prepare(Map& map)
{
    map.max_load_factor(1.0f);
    map.rehash(8);
}

void HashText(std::uint32_t& state, const char* text)
{
    if (text)
        Core::SuperFastHash(state, text, std::ptrdiff_t(std::strlen(text)));
}

} // namespace

ShaderCache::ShaderCache(Renderer* renderer) : renderer(renderer)
{
    Prepare(vertexPrograms);
    Prepare(fragmentShaders);
}

ShaderCache::~ShaderCache()
{
    Clear();
}

std::uint32_t ShaderCache::HashKey(const char* name, const char* const* defines, std::uint32_t count)
{
    std::uint32_t state = 0x5e81c8ed;
    HashText(state, name);
    // A null list and a zero count both leave the hash of the name alone, so a shader asked for
    // either way shares one entry.
    for (std::uint32_t i = 0; defines && i < count; ++i)
        HashText(state, defines[i]);
    return state;
}

VertexProgram* ShaderCache::GetVertexProgram(const char* name)
{
    const std::uint32_t key = HashKey(name, nullptr, 0);
    auto found = vertexPrograms.find(key);
    if (found != vertexPrograms.end())
        return found->second;
    VertexProgram* program = renderer ? renderer->CreateVertexProgram({name, name}) : nullptr;
    vertexPrograms.emplace(key, program);
    return program;
}

FragmentShader* ShaderCache::GetFragmentShader(const char* name, const char* const* defines, std::uint32_t count)
{
    const std::uint32_t key = HashKey(name, defines, count);
    auto found = fragmentShaders.find(key);
    if (found != fragmentShaders.end())
        return found->second;
    FragmentShader* shader = renderer ? renderer->CreateFragmentShader({name, defines, count}) : nullptr;
    fragmentShaders.emplace(key, shader);
    return shader;
}

void ShaderCache::Clear()
{
    // Without a renderer the maps hold only nulls, since the getters create nothing then.
    if (renderer)
    {
        for (auto& [key, program] : vertexPrograms)
            if (program)
                renderer->ReleaseVertexProgram(program);
        for (auto& [key, shader] : fragmentShaders)
            if (shader)
                renderer->ReleaseFragmentShader(shader);
    }
    vertexPrograms.clear();
    fragmentShaders.clear();
}

} // namespace UI::Gx
