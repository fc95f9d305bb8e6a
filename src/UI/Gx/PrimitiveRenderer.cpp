/*
 * Turns the triangle and line records of a primitive buffer into encoder draws. Draw uploads both
 * record arrays through Upload, sorts the two lists of draw calls, then walks them together by
 * layer and passes them singly to a local function that fills the encoder's state and records the
 * draw. That state carries over from one call to the next, which lets the trackers skip a colour
 * or width that is still in place. The buffer is emptied at the end even when an upload failed, so
 * its contents are not drawn later.
 */
#include "UI/Gx/PrimitiveRenderer.h"

#include "Core/Imaging/Image.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace UI::Gx
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using UI::Support::PrimitiveBuffer;

namespace
{

// Bytes per vertex, tied to the attribute offsets in the constructor: the last line attribute
// starts at 12 and fills the remaining 12 bytes, the last triangle attribute starts at 24 and
// fills 8. Strides and offsets have to change together.
constexpr std::uint32_t LineStride = 24;
constexpr std::uint32_t TriangleStride = 32;

// A key that orders every float, NaN included (above +infinity), so the sort's ordering is strict and weak.
std::uint32_t WidthKey(float width)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(width);
    // Negative floats grow in magnitude as their bits grow, so their bits are inverted; the others
    // only get the top bit, which puts them above. -1 (0xBF800000) becomes 0x407FFFFF and 1
    // (0x3F800000) becomes 0xBF800000. -0 and +0 get different, adjacent keys.
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// Layer, then red, green, blue and alpha bytes, then line width.
std::uint64_t SortKey(const PrimitiveBuffer::DrawCall& call)
{
    const Core::Types::Color& c = call.Color;
    // The layer fills the upper half and outweighs any colour: layer 1 with red 255, green 0, blue
    // 0, alpha 255 gives 0x00000001FF0000FF. Red is widened to unsigned before its shift, since a
    // signed result could turn negative and spread ones over the layer bits.
    return std::uint64_t(call.Layer) << 32 | std::uint32_t(c.red) << 24 | std::uint32_t(c.green) << 16 |
           std::uint32_t(c.blue) << 8 | c.alpha;
}

// Sorting by layer is what the walk in Draw depends on; sorting by colour and width within a layer
// puts equal values side by side, so they are set less often. The sort is not stable: calls equal
// in layer, colour and width may end up in either order.
void SortDrawCalls(PrimitiveBuffer::DrawCall* calls, std::size_t count)
{
    std::sort(calls, calls + count, [](const PrimitiveBuffer::DrawCall& a, const PrimitiveBuffer::DrawCall& b) {
        const std::uint64_t ka = SortKey(a);
        const std::uint64_t kb = SortKey(b);
        if (ka != kb)
            return ka < kb;
        return WidthKey(a.LineWidth) < WidthKey(b.LineWidth);
    });
}

bool SameColor(const Core::Types::Color& a, const Core::Types::Color& b)
{
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

} // namespace

// What one Draw call remembers between its draw calls: the colour and line width set last.
struct PrimitiveRenderer::Trackers
{
    // The two flags mark whether the value beside them has been set at all. A fresh set is made
    // for each Draw, because the encoder's state on entry is not known to hold this renderer's
    // colour or width.
    bool hasColor = false;
    Core::Types::Color color;
    bool hasWidth = false;
    float width = 0.0f;
};

// The streams keep pointers to this object's own format members, so the formats have to stay at
// their address while the streams are in use. The vertex buffers themselves are made by the first
// Upload that has data.
PrimitiveRenderer::PrimitiveRenderer(Renderer* renderer, RenderResources* resources, std::int32_t mode)
    : renderer(renderer), resources(resources), mode(mode)
{
    lineFormat.attributeCounts[0] = 2;
    lineFormat.attributes[0][0] = {0, 3, 0, 0};
    lineFormat.attributes[0][1] = {0, 3, 1, 12};
    lineFormat.strides[0] = LineStride;
    lineFormat.UpdateHash();
    triangleFormat.attributeCounts[0] = 3;
    triangleFormat.attributes[0][0] = {0, 3, 0, 0};
    triangleFormat.attributes[0][1] = {0, 3, 1, 12};
    triangleFormat.attributes[0][2] = {0, 2, 2, 24};
    triangleFormat.strides[0] = TriangleStride;
    triangleFormat.UpdateHash();
    lines.format = &lineFormat;
    triangles.format = &triangleFormat;
    textureCache.SetRenderer(renderer);
    textureCache.SetName("Primitive Renderer Texture Cache");
    // The scaling applies first, then the shift: z = -1 becomes 0 and z = 1 becomes 1. In the
    // other order z would become 0.5 z + 0.25.
    depthRemap = Matrix4f::Translation(0.0f, 0.0f, 0.5f) * Matrix4f::Scaling(1.0f, 1.0f, 0.5f);
}

PrimitiveRenderer::~PrimitiveRenderer()
{
    textureCache.Clear();
    if (renderer)
    {
        if (lines.buffer)
            renderer->ReleaseVertexBuffer(lines.buffer);
        if (triangles.buffer)
            renderer->ReleaseVertexBuffer(triangles.buffer);
    }
}

// Makes sure the stream's buffer can hold the data, then records the copy through the encoder. An
// empty upload succeeds without touching the buffer, which may then still be null.
bool PrimitiveRenderer::Upload(Stream& stream, RenderCommandEncoder& encoder, const void* data, std::uint64_t size)
{
    if (size == 0)
        return true;
    // The encoder takes the size as a signed 32-bit number, so larger data is refused before the
    // cast below.
    if (size > std::uint64_t(std::numeric_limits<std::int32_t>::max()) || !renderer)
        return false;
    if (!stream.buffer || stream.capacity < size)
    {
        if (stream.buffer)
            renderer->ReleaseVertexBuffer(stream.buffer);
        stream.buffer = nullptr;
        // At least 1024 vertices are reserved, 24576 bytes for lines and 32768 for triangles, so
        // small buffers do not cause a new one for each slight growth. Beyond that the buffer gets
        // exactly the size asked for.
        const std::uint32_t wanted = std::max<std::uint32_t>(std::uint32_t(size), 1024 * stream.format->strides[0]);
        VertexBufferDescription description;
        description.size = wanted;
        description.vertexFormat = stream.format;
        description.usage = UsageDynamic;
        description.debugName = "Primitive Renderer Data";
        stream.buffer = renderer->CreateVertexBuffer(description, nullptr);
        // Without a buffer the capacity counts nothing, so the next call tries again.
        stream.capacity = stream.buffer ? wanted : 0;
        if (!stream.buffer)
            return false;
    }
    encoder.SetVertexBufferData(stream.buffer, data, std::int32_t(size));
    return true;
}

void PrimitiveRenderer::Draw(RenderCommandEncoder& encoder, PrimitiveBuffer& buffer, const PrimitivePickSetting* pick)
{
    textureCache.EvictStale();
    // The unsorted mark covers a whole draw list, so items already recorded are left in their own
    // list instead of losing their sorting.
    if (encoder.GetDrawList()->itemCount > 0)
        encoder.StartNewDrawList();
    encoder.GetDrawList()->sorted = false;

    auto& triangleRecords = buffer.GetTriangles();
    auto& lineRecords = buffer.GetLines();
    auto& triangleCalls = buffer.GetTriangleDrawCalls();
    auto& lineCalls = buffer.GetLineDrawCalls();
    const bool drawTriangles = Upload(triangles, encoder, triangleRecords.Data(),
                                      std::uint64_t(triangleRecords.Count()) * sizeof(PrimitiveBuffer::Triangle));
    const bool drawLines = Upload(lines, encoder, lineRecords.Data(),
                                  std::uint64_t(lineRecords.Count()) * sizeof(PrimitiveBuffer::Line));
    // The encoder's list may have been closed by the uploads: the draws must run in recorded order.
    encoder.GetDrawList()->sorted = false;

    // Only the draw calls move. Their First and Count still point into the records, which were
    // uploaded in their original order.
    SortDrawCalls(triangleCalls.Data(), triangleCalls.Count());
    SortDrawCalls(lineCalls.Data(), lineCalls.Count());

    const bool picking = pick && pick->on;
    // Wide lines are a property of the whole buffer: with it set, all its line calls are drawn as
    // triangles.
    const bool wide = buffer.HasWideLines();
    Trackers trackers;
    DrawItem& state = encoder.state;

    auto record = [&](const PrimitiveBuffer::DrawCall& call, bool triangle) {
        // The draw call's own state.
        if (call.ScissorWidth > 0 && call.ScissorHeight > 0)
        {
            state.scissorEnable = 1;
            state.scissor[0] = call.ScissorX;
            state.scissor[1] = call.ScissorY;
            state.scissor[2] = call.ScissorWidth;
            state.scissor[3] = call.ScissorHeight;
        }
        else if (!encoder.HasStoredScissor())
            state.scissorEnable = 0;
        // In the depth remap mode the remap stands on the left, so it acts on the result of the
        // call's own transform.
        const Matrix4f model = mode == ModeModel ? call.ViewTransform : depthRemap * call.ViewTransform;
        std::memcpy(state.model, model.m, sizeof state.model);
        state.depthWrite = call.DepthWrite & 1;
        state.depthComparison = call.DepthTest == 1 ? DepthLessEqual : call.DepthTest == 2 ? DepthGreater : DepthNone;

        const bool wideLine = !triangle && wide;
        if (picking)
        {
            // A blended identifier would be a mix of two and name neither primitive, so picking
            // ignores the call's blend mode.
            encoder.DisableBlending();
            if (pick->variant != 0)
            {
                state.vertexProgram = resources->programs.ViewportMultiSelectionVS;
                state.fragmentShader = resources->programs.ViewportMultiSelectionFS;
                // The rectangle pick replaces the depth settings taken from the call above; the
                // point pick keeps them.
                state.depthWrite = 1;
                state.depthComparison = DepthNone;
                encoder.SetIdGridParameters(pick->rowWidth, call.PickId);
            }
            else
            {
                state.vertexProgram = resources->programs.ViewportSelectionVS;
                state.fragmentShader = resources->programs.ViewportSelectionFS;
                encoder.SetIdParameter(call.PickId);
            }
        }
        else
        {
            if (call.BlendMode == 1)
                encoder.SetBlendMode(4, 4, 5, 5);
            else if (call.BlendMode == 2)
                encoder.SetBlendMode(4, 4, 1, 1);
            else
                encoder.DisableBlending();
            // Thanks to the sort, a run of calls in one colour within a layer allocates one block.
            // If the allocation fails the tracker is left alone, so the next call tries again even
            // in the same colour.
            if (!trackers.hasColor || !SameColor(trackers.color, call.Color))
            {
                const ParameterBlock block = encoder.AllocateParameterBlock(16);
                if (block.data)
                {
                    // Only red, green and blue go through the power; alpha stays linear. A byte of
                    // 128 becomes about 0.22 as a colour and about 0.50 as alpha.
                    const float values[4] = {std::pow(float(call.Color.red) / 255.0f, 2.2f),
                                             std::pow(float(call.Color.green) / 255.0f, 2.2f),
                                             std::pow(float(call.Color.blue) / 255.0f, 2.2f),
                                             float(call.Color.alpha) / 255.0f};
                    std::memcpy(const_cast<void*>(block.data), values, sizeof values);
                    state.fragmentParameters[0] = block;
                    trackers.hasColor = true;
                    trackers.color = call.Color;
                }
            }
            // The order of the tests decides: a texture counts only for triangles, and in a buffer
            // with wide lines the wide line program wins over stippling.
            const ProgramPair program = triangle && call.Texture ? ProgramPair{resources->programs.UITextureVS,
                                                                               resources->programs.UITextureFS}
                                        : triangle || (!wideLine && !call.Stippled)
                                            ? ProgramPair{resources->programs.UIColorVS, resources->programs.UIColorFS}
                                        : wideLine ? ProgramPair{resources->programs.ViewportColorLineVS,
                                                                 resources->programs.ViewportColorLineFS}
                                                   : ProgramPair{resources->programs.LineStipplingVS,
                                                                 resources->programs.LineStipplingFS};
            state.vertexProgram = program.vertexProgram;
            state.fragmentShader = program.fragmentShader;
        }

        // Cleared first, so that an untextured call does not keep the texture of the call before
        // it.
        state.textures[0] = nullptr;
        if (triangle && call.Texture)
        {
            Core::Imaging::Image* image = call.Texture;
            state.textures[0] = textureCache.GetTexture(encoder, image->GetIdentity(), image->GetRevision(),
                                                        image->GetWidth(), image->GetHeight(), image->GetPixels(),
                                                        TextureFormat::Bgra8Srgb, true);
        }
        // Written as a negated equality so that a NaN width, which equals nothing, counts as
        // changed. The width is also set while picking, as the lines are just as wide there.
        if (wideLine && (!trackers.hasWidth || !(trackers.width == call.LineWidth)))
        {
            encoder.SetVertexFloatParameter(call.LineWidth);
            trackers.hasWidth = true;
            trackers.width = call.LineWidth;
        }
        // A missing program (the multi-selection pair on older devices) draws nothing.
        if (!state.vertexProgram || !state.fragmentShader)
            return;
        state.vertexBuffers[0] = triangle ? triangles.buffer : lines.buffer;
        state.vertexOffsets[0] = 0;
        // First and Count are in primitives, the draw in vertices: First 10 and Count 4 give first
        // vertex 30 and 12 vertices for triangles, 60 and 24 for wide lines, 20 and 8 for thin
        // ones. The 64-bit product lets the limit below be checked before narrowing.
        const std::uint64_t perPrimitive = triangle ? 3 : wideLine ? 6 : 2;
        const std::uint64_t vertexCount = perPrimitive * call.Count;
        const std::uint64_t firstVertex = perPrimitive * call.First;
        if (vertexCount == 0 || vertexCount + firstVertex > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
            return;
        encoder.Draw(triangle ? PrimitiveTriangleList : wideLine ? PrimitiveTriangleList : PrimitiveLineList,
                     std::int32_t(vertexCount), std::int32_t(firstVertex));
    };

    // Layers from the lowest up; within one, the triangle calls, then the line calls, each in sorted order.
    // Both lists are sorted by layer, so one walk over each does it.
    std::size_t t = 0;
    std::size_t l = 0;
    // A failed upload counts as no calls, so the other kind is still drawn.
    const std::size_t triangleCount = drawTriangles ? triangleCalls.Count() : 0;
    const std::size_t lineCount = drawLines ? lineCalls.Count() : 0;
    const PrimitiveBuffer::DrawCall* triangleData = triangleCalls.Data();
    const PrimitiveBuffer::DrawCall* lineData = lineCalls.Data();
    while (t < triangleCount || l < lineCount)
    {
        const std::uint32_t layer = std::min(t < triangleCount ? triangleData[t].Layer : NeverDrawnLayer,
                                             l < lineCount ? lineData[l].Layer : NeverDrawnLayer);
        // Calls on the never drawn layer sort last, so reaching it means nothing drawable is left
        // in either list.
        if (layer == NeverDrawnLayer)
            break;
        for (; t < triangleCount && triangleData[t].Layer == layer; ++t)
            record(triangleData[t], true);
        for (; l < lineCount && lineData[l].Layer == layer; ++l)
            record(lineData[l], false);
    }

    // Images drawn by this call stay referenced by the draws; nothing of the buffer is kept.
    buffer.Empty();
}

Vector3f ProjectToViewport(const ViewportProjection& viewport, const Vector3f& point)
{
    const Matrix4f& m = viewport.viewProjection;
    const Vector3f p = Matrix4f::TransformPoint(m, point);
    // The fourth row of the column-major matrix gives w, by which the code divides x, y and z
    // itself. With a width of 800, x / w = 0 lands at 400; y / w = 1 lands at 0, the top edge. The
    // viewport's own x and y are not added.
    const float w = m.m[3] * point.x + m.m[7] * point.y + m.m[11] * point.z + m.m[15];
    const float width = float(viewport.width);
    const float height = float(viewport.height);
    return {(p.x / w * 0.5f + 0.5f) * width, height - (p.y / w * 0.5f + 0.5f) * height, -(p.z / w * 0.5f + 0.5f)};
}

} // namespace UI::Gx
