#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "UI/Gx/Renderer.h"
#include "UI/Gx/ShaderCache.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace UI::Gx
{

// A vertex program with the fragment shader it draws with.
struct ProgramPair
{
    VertexProgram* vertexProgram = nullptr;
    FragmentShader* fragmentShader = nullptr;
};

// The one record of what every drawing job shares: the fixed programs, the shader cache for program variants, the
// label font, the widget images, the haze noise texture, three unit vertex buffers and the render lock. Built right
// after the renderer and destroyed before it; nothing in it changes after Create but the shader cache.
//
// The render lock is the device's own lock (recursive; the context is current on the holder's thread and released
// at the last leave): every frame, pick, read-back and renderer call outside frames (start-up, view creation,
// window close) holds it, so all drawing happens one job at a time, and no second lock stands beside it.
class RenderResources
{
public:
    // Null, with everything it made released, when a program of the table or the noise texture cannot be made.
    // Missing widget images are no failure (they stay null).
    static std::unique_ptr<RenderResources> Create(Renderer* renderer);
    ~RenderResources();
    RenderResources(const RenderResources&) = delete;
    RenderResources& operator=(const RenderResources&) = delete;

    // The unit quad in the XY (plane 0) or XZ plane (1) as a static "Quad" buffer of position and texture
    // coordinate, four vertices in triangle-strip order; null for another plane or when it cannot be made.
    static VertexBuffer* CreateQuad(Renderer* renderer, std::uint32_t plane);
    // The quads' vertices: x, y, z, u, v each (the v axis runs opposite to y and z).
    static const float* GetQuadVertices(std::uint32_t plane);
    // The material-mapping box: six segments (the unit square in the XY plane and both diagonals), x, y, z each.
    static const float* GetMappingBoxVertices();
    static constexpr std::uint32_t MappingBoxVertexCount = 12;

    // Releases every program of the table that was made, in table order (the pairs are copies).
    void ReleasePrograms();

    void Lock();
    void Unlock();
    bool TryLock();

    // The fixed programs, one member per table row (RenderProgramTable.h), null where its condition does not hold.
    struct Programs
    {
#define SHOWDECK_VERTEX_PROGRAM(shader, instanced, condition) VertexProgram* shader = nullptr;
#define SHOWDECK_FRAGMENT_SHADER(shader, condition) FragmentShader* shader = nullptr;
#include "UI/Gx/RenderProgramTable.h"
#undef SHOWDECK_VERTEX_PROGRAM
#undef SHOWDECK_FRAGMENT_SHADER
    };
    static constexpr std::uint32_t ProgramCount = 79;

    Programs programs;
    ProgramPair cadProgram;
    ProgramPair colorProgram;
    ProgramPair colorLineProgram;
    ProgramPair lineStipplingProgram;
    ShaderCache shaderCache;
    Core::Types::Ref<UI::Support::PrimitiveFont> labelFont;
    Core::Types::Ref<Core::Imaging::Image> liveInformationIcons;
    Core::Types::Ref<Core::Imaging::Image> cameraWidget;
    Core::Types::Ref<Core::Imaging::Image> reportItemWidget;
    Core::Types::Ref<Core::Imaging::Image> smokeWidget;
    Core::Types::Ref<Core::Imaging::Image> focusPlaneWidget;
    Core::Types::Ref<Core::Imaging::Image> reflectionPlaneWidget;
    Texture* noiseTexture = nullptr;
    VertexBuffer* mappingBox = nullptr;
    VertexBuffer* quadXY = nullptr;
    VertexBuffer* quadXZ = nullptr;
    Renderer* renderer = nullptr;

    // A program of the table by its shader name, or null (tests and tools).
    VertexProgram* FindVertexProgram(const char* shader) const;
    FragmentShader* FindFragmentShader(const char* shader) const;

private:
    explicit RenderResources(Renderer* renderer);
    bool CreatePrograms();

    // Only for a renderer without a device (whose lock this stands for); else the device's lock is the one lock.
    std::recursive_mutex deviceless;
};

// Holds the render lock for a scope.
class RenderLock
{
public:
    explicit RenderLock(RenderResources& resources) : resources(resources) { resources.Lock(); }
    ~RenderLock() { resources.Unlock(); }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;

private:
    RenderResources& resources;
};

// The fixed programs as a table, in member order: the shader, the instanced shader ("" for none), whether it is a
// vertex program, and its condition (0 always, 1 feature level 11_0 only, 2 adapter kind 0 only).
struct RenderProgramRow
{
    const char* shader;
    const char* instancedShader;
    bool vertex;
    std::uint32_t condition;
};
inline constexpr std::uint32_t ProgramAlways = 0;
inline constexpr std::uint32_t ProgramMultiSelection = 1;
inline constexpr std::uint32_t ProgramDepthCopies = 2;
const RenderProgramRow* GetRenderProgramTable(); // ProgramCount rows

} // namespace UI::Gx
