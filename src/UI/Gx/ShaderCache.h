#pragma once

#include "UI/Gx/Renderer.h"

#include <cstdint>
#include <unordered_map>

namespace UI::Gx
{

// Hands out each vertex program and fragment-shader variant once: the first request makes it through the renderer
// and every later one is a lookup, a failed one (null) included, so that a missing or broken shader is looked up and
// logged once. Keys are 32-bit hash chains and equal keys are taken as the same program. Entries stay until the
// cache goes, which releases them through the renderer. Used under the render lock.
class ShaderCache
{
public:
    explicit ShaderCache(Renderer* renderer);
    ~ShaderCache();
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;

    // The hash chain from 0x5e81c8ed of the name, then of the first count defines (texts without their zero).
    static std::uint32_t HashKey(const char* name, const char* const* defines, std::uint32_t count);

    // The program whose plain and instanced shader are both the named one.
    VertexProgram* GetVertexProgram(const char* name);
    FragmentShader* GetFragmentShader(const char* name, const char* const* defines, std::uint32_t count);

    // Releases every program held (vertex programs first) and empties the cache.
    void Clear();

    std::size_t GetVertexProgramCount() const { return vertexPrograms.size(); }
    std::size_t GetFragmentShaderCount() const { return fragmentShaders.size(); }
    Renderer* GetRenderer() const { return renderer; }

private:
    Renderer* renderer;
    std::unordered_map<std::uint32_t, VertexProgram*> vertexPrograms;
    std::unordered_map<std::uint32_t, FragmentShader*> fragmentShaders;
};

} // namespace UI::Gx
