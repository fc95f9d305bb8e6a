#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "UI/Gx/TextureCache.h"
#include "UI/Gx/VertexFormat.h"

#include <cstdint>

namespace UI::Support
{
class PrimitiveBuffer;
}

namespace UI::Gx
{

class RenderCommandEncoder;
class RenderResources;

// How a pick pass draws primitives: as their pick identifiers instead of their colours.
struct PrimitivePickSetting
{
    std::uint8_t on = 0;
    std::uint8_t variant = 0;    // 0 point pick; not 0 rectangle pick
    std::uint32_t rowWidth = 0;  // row width of the rectangle pick's identifier grid
};

// Draws a primitive buffer (lines, wide lines, triangles and textured triangles of grids, labels, widgets, plots
// and overlays): one upload per stream and call into two vertex buffers that only grow, then one encoder draw per
// draw call, layer by layer from the lowest, triangles before lines within a layer. Colours go to the shaders as
// a plain 2.2 power of their bytes. Images become textures of its own cache.
//
// Mode 1 takes a draw call's transform as the model matrix; mode 0 follows it with a depth remap (z becomes
// 0.5 z + 0.5) for producers that work in a -1 to 1 depth range.
//
// Used on the rendering thread under the render lock; one Draw at a time.
class PrimitiveRenderer : public Core::ReferenceCounted
{
public:
    static constexpr std::int32_t ModeDepthRemap = 0;
    static constexpr std::int32_t ModeModel = 1;
    static constexpr std::uint32_t NeverDrawnLayer = 0xFFFFFFFFu;

    // Makes no GPU resource.
    PrimitiveRenderer(Renderer* renderer, RenderResources* resources, std::int32_t mode);
    ~PrimitiveRenderer() override;

    // Records the buffer's contents and empties it. The caller has set the draw list's view and projection and
    // holds the render lock. The pick setting may be null.
    void Draw(RenderCommandEncoder& encoder, UI::Support::PrimitiveBuffer& buffer,
              const PrimitivePickSetting* pick = nullptr);

    const VertexFormat& GetLineFormat() const { return lineFormat; }
    const VertexFormat& GetTriangleFormat() const { return triangleFormat; }
    const Core::Types::Composite::Matrix4f& GetDepthRemap() const { return depthRemap; }
    TextureCache& GetTextureCache() { return textureCache; }
    // Bytes the vertex buffer of a stream holds (0 before its first upload or after a failed creation).
    std::uint32_t GetLineCapacity() const { return lines.capacity; }
    std::uint32_t GetTriangleCapacity() const { return triangles.capacity; }

private:
    struct Stream
    {
        const VertexFormat* format = nullptr;
        VertexBuffer* buffer = nullptr;
        std::uint32_t capacity = 0;
    };
    struct Trackers;

    // False when the stream has no buffer for this call's data: its draw calls are then not recorded.
    bool Upload(Stream& stream, RenderCommandEncoder& encoder, const void* data, std::uint64_t size);

    Renderer* renderer;
    RenderResources* resources;
    Stream lines;
    Stream triangles;
    VertexFormat lineFormat;
    VertexFormat triangleFormat;
    TextureCache textureCache;
    Core::Types::Composite::Matrix4f depthRemap;
    std::int32_t mode;
};

// A viewport and its view-projection matrix, for projecting points into it.
struct ViewportProjection
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Core::Types::Composite::Matrix4f viewProjection;
};

// The point in pixels relative to the viewport's top-left corner (y down), and minus the normalised depth.
Core::Types::Composite::Vector3f ProjectToViewport(const ViewportProjection& viewport,
                                                   const Core::Types::Composite::Vector3f& point);

} // namespace UI::Gx
