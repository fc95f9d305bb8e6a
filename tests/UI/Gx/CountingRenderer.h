/*
 * Wraps a renderer for tests: calls pass straight through, and some of the create and release
 * calls keep books on the way. Such a creation first records what was asked for, then answers null
 * if the test has refused it, and otherwise asks the wrapped renderer and raises a live count when
 * something came back. The release lowers that count before passing the pointer on. The objects
 * handed out are the wrapped renderer's own, with nothing around them. Tests set the public
 * switches before the calls they watch and read the counters and lists afterwards; nothing here
 * resets them.
 */
#pragma once

// A renderer that hands every call to another one and keeps count of the shader programs: which names were asked
// for, how many programs live, and which names it refuses (as a shader that fails to load) or which feature level
// it reports instead of the real one.

#include "UI/Gx/Renderer.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace TestSupport
{

class CountingRenderer : public UI::Gx::Renderer
{
public:
    // The wrapped renderer is held by reference and not owned, so it must outlive this object.
    // Inside the brackets the name means the parameter, which hides the member.
    explicit CountingRenderer(UI::Gx::Renderer& inner) : inner(inner) {}

    // Counts requests, not successes: a name goes up even when it is refused or the wrapped
    // renderer fails, so asking twice for a shader that never loads still gives 2.
    std::map<std::string, int> vertexRequests;   // by plain name
    std::map<std::string, int> fragmentRequests; // by name
    // Looked up at each creation, so a test may add or erase names between calls to make a shader
    // fail first and load later.
    std::set<std::string> refused;               // names whose programs come back null
    // Any value from 0 up replaces the real level, so 0 itself can be reported; every negative
    // value falls back.
    int featureLevel = -1;                       // -1: the inner renderer's
    // Returns to 0 once each program created through this wrapper has also been released through
    // it. A program made directly on the wrapped renderer but released here would push the count
    // below 0.
    int liveVertexPrograms = 0;
    int liveFragmentShaders = 0;
    int liveTextures = 0;
    int liveVertexBuffers = 0;
    bool refuseTextures = false;      // CreateTexture answers null
    bool refuseVertexBuffers = false; // CreateVertexBuffer answers null
    // What was asked for, in order (the debug names copied).
    std::vector<UI::Gx::TextureDescription> textureDescriptions;
    // A copied description still points at the caller's debug name, which may be gone by the time
    // a test looks, so the text is kept here. Entry i belongs to textureDescriptions[i].
    std::vector<std::string> textureNames;
    std::vector<std::uint32_t> vertexBufferSizes;

    Core::Windows::Direct3D11::Adapter* GetAdapter() override { return inner.GetAdapter(); }
    int GetFeatureLevel() override { return featureLevel >= 0 ? featureLevel : inner.GetFeatureLevel(); }
    UI::Gx::VertexBuffer* CreateVertexBuffer(const UI::Gx::VertexBufferDescription& description,
                                             const void* data) override
    {
        // Recorded ahead of the refusal, so the list also holds the sizes of buffers that were
        // never made.
        vertexBufferSizes.push_back(description.size);
        if (refuseVertexBuffers)
            return nullptr;
        UI::Gx::VertexBuffer* buffer = inner.CreateVertexBuffer(description, data);
        // The comparison is a bool that adds 1 for a buffer and 0 for null: two successes and one
        // failure leave the count at 2.
        liveVertexBuffers += buffer != nullptr;
        return buffer;
    }
    void ReleaseVertexBuffer(UI::Gx::VertexBuffer* buffer) override
    {
        liveVertexBuffers -= buffer != nullptr;
        inner.ReleaseVertexBuffer(buffer);
    }
    UI::Gx::IndexBuffer* CreateIndexBuffer(const UI::Gx::IndexBufferDescription& d, const void* data) override
    {
        return inner.CreateIndexBuffer(d, data);
    }
    void ReleaseIndexBuffer(UI::Gx::IndexBuffer* buffer) override { inner.ReleaseIndexBuffer(buffer); }
    UI::Gx::ConstantBuffer* CreateConstantBuffer(const UI::Gx::ConstantBufferDescription& d, const void* data) override
    {
        return inner.CreateConstantBuffer(d, data);
    }
    void ReleaseConstantBuffer(UI::Gx::ConstantBuffer* buffer) override { inner.ReleaseConstantBuffer(buffer); }
    void ClearEntryOffsets(UI::Gx::EntryOffsets& offsets) override { inner.ClearEntryOffsets(offsets); }
    UI::Gx::VertexProgram* CreateVertexProgram(const UI::Gx::VertexProgramDescription& description) override
    {
        // A std::string must not be built from a null pointer, so a missing name becomes an empty
        // text before it serves as a key.
        const std::string name = description.name ? description.name : "";
        ++vertexRequests[name];
        const std::string instanced = description.instancedName ? description.instancedName : "";
        // Either name is enough to refuse the pair, yet only the plain one has been counted above.
        // A test that refuses the instanced name therefore finds the request under the plain name.
        if (refused.count(name) || refused.count(instanced))
            return nullptr;
        UI::Gx::VertexProgram* program = inner.CreateVertexProgram(description);
        liveVertexPrograms += program != nullptr;
        return program;
    }
    void ReleaseVertexProgram(UI::Gx::VertexProgram* program) override
    {
        liveVertexPrograms -= program != nullptr;
        inner.ReleaseVertexProgram(program);
    }
    UI::Gx::FragmentShader* CreateFragmentShader(const UI::Gx::FragmentShaderDescription& description) override
    {
        const std::string name = description.name ? description.name : "";
        ++fragmentRequests[name];
        if (refused.count(name))
            return nullptr;
        UI::Gx::FragmentShader* shader = inner.CreateFragmentShader(description);
        liveFragmentShaders += shader != nullptr;
        return shader;
    }
    void ReleaseFragmentShader(UI::Gx::FragmentShader* shader) override
    {
        // A null release changes nothing in the count but is still passed on, so the wrapped
        // renderer sees the same calls as without the wrapper.
        liveFragmentShaders -= shader != nullptr;
        inner.ReleaseFragmentShader(shader);
    }
    UI::Gx::StencilState* CreateStencilState(const UI::Gx::StencilStateDescription& d) override
    {
        return inner.CreateStencilState(d);
    }
    void ReleaseStencilState(UI::Gx::StencilState* state) override { inner.ReleaseStencilState(state); }
    UI::Gx::GpuTimer* CreateGpuTimer() override { return inner.CreateGpuTimer(); }
    void ReleaseGpuTimer(UI::Gx::GpuTimer* timer) override { inner.ReleaseGpuTimer(timer); }
    const double* ReadGpuTimer(UI::Gx::GpuTimer* timer) override { return inner.ReadGpuTimer(timer); }
    UI::Gx::MaterialHandle CreateMaterial(const UI::Gx::MaterialDescription& d) override
    {
        return inner.CreateMaterial(d);
    }
    void ReleaseMaterial(UI::Gx::MaterialHandle material) override { inner.ReleaseMaterial(material); }
    UI::Gx::Texture* CreateTexture(const UI::Gx::TextureDescription& description, const void* data) override
    {
        // Description and name are pushed together and before the refusal, which keeps the two
        // lists the same length even when no texture is made.
        textureDescriptions.push_back(description);
        textureNames.push_back(description.debugName ? description.debugName : "");
        if (refuseTextures)
            return nullptr;
        UI::Gx::Texture* texture = inner.CreateTexture(description, data);
        liveTextures += texture != nullptr;
        return texture;
    }
    UI::Gx::Texture* CreateWindowColorTarget(Core::Windows::GxWindow* window) override
    {
        return inner.CreateWindowColorTarget(window);
    }
    UI::Gx::Texture* CreateWindowDepthTarget(Core::Windows::GxWindow* window) override
    {
        return inner.CreateWindowDepthTarget(window);
    }
    void ReleaseTexture(UI::Gx::Texture* texture) override
    {
        liveTextures -= texture != nullptr;
        inner.ReleaseTexture(texture);
    }
    bool ReadTexture(UI::Gx::Texture* texture, void* destination, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                     std::uint32_t rows) override
    {
        return inner.ReadTexture(texture, destination, x, y, width, rows);
    }
    UI::Gx::LightList* CreateLightList(const UI::Gx::LightListDescription& d) override
    {
        return inner.CreateLightList(d);
    }
    void ReleaseLightList(UI::Gx::LightList* list) override { inner.ReleaseLightList(list); }
    void UpdateLightClusters(UI::Gx::LightList* list, const float* view, const float* projection) override
    {
        inner.UpdateLightClusters(list, view, projection);
    }
    std::uint32_t GetClusteredLightCount(UI::Gx::LightList* list) override
    {
        return inner.GetClusteredLightCount(list);
    }
    void SetLightApertures(UI::Gx::LightList* list, std::uint32_t index, const UI::Gx::LightApertures& a) override
    {
        inner.SetLightApertures(list, index, a);
    }
    void SetBeamLight(UI::Gx::LightList* list, std::uint32_t index, const UI::Gx::BeamLight& light) override
    {
        inner.SetBeamLight(list, index, light);
    }
    void SetBeamLightApertureData(UI::Gx::LightList* list, std::uint32_t index, const void* data) override
    {
        inner.SetBeamLightApertureData(list, index, data);
    }
    void SetSphereLight(UI::Gx::LightList* list, std::uint32_t index, const UI::Gx::SphereLight& light) override
    {
        inner.SetSphereLight(list, index, light);
    }
    UI::Gx::CommandBuffer* CreateCommandBuffer() override { return inner.CreateCommandBuffer(); }

private:
    UI::Gx::Renderer& inner;
};

} // namespace TestSupport
