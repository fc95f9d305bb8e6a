#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"

#include <cstdint>
#include <type_traits>

namespace Core::Imaging
{
class Image;
}

namespace UI::Support
{

// The one drawing surface of in-view graphics that is not a scene body: widgets, text, navigator buttons, the
// view cube, overlays, grids, plan drawing and plots. Drawing code appends lines and triangles under a drawing
// state; consecutive primitives under one state share a draw call. Once per frame the primitive renderer
// uploads the records as they are, draws the calls and empties the buffer, which keeps its capacity.
//
// - Vertices are stored transformed: the state's model transform (and, for texture coordinates, its texture
//   transform) is applied when a primitive is added. Only fields 1 to 14 of the state travel with a draw call,
//   so changing the model or texture transform never starts a new call.
// - Drawing order holds only between layers: within a layer the renderer draws triangles before lines, each
//   list in an order of its own (sorted by colour). Put what must lie on top on a higher layer; layer
//   0xFFFFFFFF is never drawn.
// - Only the last draw call of a list is compared with the state: alternating between two states makes a new
//   call each time.
// - The arrays grow to powers of two and never shrink, so refilling a buffer frame after frame allocates
//   nothing. An operation whose records or draw call cannot be stored (no memory, or more records than an array
//   can hold) adds nothing. An operation given fewer points than one primitive needs adds nothing and makes no
//   draw call.
//
// A buffer has no lock: it is filled and drawn on one thread (the thread that renders its view).
class PrimitiveBuffer : public Core::ReferenceCounted
{
public:
    using Vector2f = Core::Types::Composite::Vector2f;
    using Vector3f = Core::Types::Composite::Vector3f;
    using Matrix4f = Core::Types::Composite::Matrix4f;

    // Fields 1 to 14 of a drawing state: what a draw call keeps.
    struct DrawState
    {
        // Clipping rectangle in target pixels; clipping is on only when width and height are both above 0.
        std::int32_t ScissorX = 0;
        std::int32_t ScissorY = 0;
        std::int32_t ScissorWidth = 0;
        std::int32_t ScissorHeight = 0;
        // Applied on the GPU (with the renderer's camera, or alone for renderers that take view transforms as
        // they are). The widget space puts its pixel transform here.
        Matrix4f ViewTransform;
        // 1: the draw call writes depth.
        std::uint8_t DepthWrite = 1;
        // 0 no test (depth is still written with DepthWrite), 1 passes when less or equal, 2 when greater.
        std::int32_t DepthTest = 0;
        // Lines drawn with the stipple program (15-pixel dashes); ignored for triangles and wide lines.
        std::uint8_t Stippled = 0;
        // Width in pixels of the lines of a wide-line buffer.
        float LineWidth = 1.0f;
        // Blue, green, red, alpha in memory (0xAARRGGBB).
        Core::Types::Color Color = Core::Types::Color::White;
        // Written instead of the colour in picking passes.
        std::uint32_t PickId = 0;
        // Texture of textured triangles; not owned, it must live until the buffer has been drawn.
        Core::Imaging::Image* Texture = nullptr;
        // Higher layers are drawn later.
        std::uint32_t Layer = 0;
        // 0 none, 1 source alpha over the target (text, images), 2 source times alpha added (highlights).
        std::uint32_t BlendMode = 0;
    };

    // A drawing state: a plain value that callers copy, change and pass on.
    struct State : DrawState
    {
        // Applied on the CPU to every vertex when it is added.
        Matrix4f ModelTransform;
        // Applied on the CPU to texture coordinates (u, v, 0, 1) by the operations that take them.
        Matrix4f TextureTransform;
    };

    // A run of primitives under one state: First and Count count segments or triangles, not records.
    struct DrawCall : DrawState
    {
        std::uint32_t First = 0;
        std::uint32_t Count = 0;
    };

    struct LineVertex
    {
        Vector3f Position;
        // The other end of the segment (0 in a buffer without wide lines).
        Vector3f OtherEnd;
    };
    // A segment as uploaded (48 bytes). A wide-line buffer stores each segment a-b as three records, the two
    // triangles of a quad that the wide-line program widens: (a, b), (b, b), (a, a), each vertex with the
    // other end of the segment.
    struct Line
    {
        LineVertex Vertices[2];
    };

    struct TriangleVertex
    {
        Vector3f Position;
        Vector3f Normal; // always 0
        float U = 0.0f;
        float V = 0.0f; // 0 at the image's first row in memory
    };
    // A triangle as uploaded (96 bytes).
    struct Triangle
    {
        TriangleVertex Vertices[3];
    };

    explicit PrimitiveBuffer(bool wideLines);

    bool HasWideLines() const { return wideLines != 0; }

    // One segment from a to b.
    void AddLine(const State& state, const Vector3f& a, const Vector3f& b);
    // count - 1 segments joining consecutive points.
    void AddPolyline(const State& state, const Vector3f* points, std::uint32_t count);
    // count / 2 independent segments from consecutive pairs; a trailing odd point is ignored.
    void AddLines(const State& state, const Vector3f* points, std::uint32_t count);
    // The closed outline (x, y), (x + width, y), (x + width, y + height), (x, y + height): four segments at depth 0.
    void AddRectangleOutline(const State& state, float x, float y, float width, float height);
    // count / 3 triangles from consecutive triples. With texture coordinates (a pair per point) each pair goes
    // through the texture transform; without them u and v are 0.
    void AddTriangles(const State& state, const Vector3f* points, const Vector2f* textureCoordinates,
                      std::uint32_t count);
    // Two triangles at depth 0, (x, y) (x + w, y) (x, y + h) and (x + w, y) (x + w, y + h) (x, y + h), with
    // texture coordinates (0, 0) (1, 0) (0, 1) and (1, 0) (1, 1) (0, 1) through the texture transform.
    void AddRectangle(const State& state, float x, float y, float width, float height);
    // AddRectangle on the destination with the texture coordinates of the source rectangle of the state's
    // texture (source / texture size, then through the texture transform). Adds nothing without a texture or
    // for a texture of width or height 0.
    void AddImage(const State& state, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth, std::int32_t sourceHeight);
    // Moves the caller's model transform to the centre's depth (model x translation (0, 0, centre.z)) and leaves
    // it so, then adds the square of the given size centred on the centre's x and y.
    void AddSquare(State& state, const Vector3f& centre, float size);
    // A filled convex polygon as a fan around the first point: count - 2 triangles, texture coordinates 0.
    void AddPolygon(const State& state, const Vector3f* points, std::uint32_t count);
    // A fan of exactly 16 points (14 triangles) with the given texture coordinates, which do not go through the
    // texture transform.
    void AddTexturedFan(const State& state, const Vector3f (&points)[16], const Vector2f (&textureCoordinates)[16]);

    // What the primitive renderer uploads and draws. It may reorder the draw-call lists and empties the buffer
    // with Empty after drawing.
    Core::Types::Collections::ValBuffer<DrawCall>& GetLineDrawCalls() { return lineDrawCalls; }
    const Core::Types::Collections::ValBuffer<DrawCall>& GetLineDrawCalls() const { return lineDrawCalls; }
    Core::Types::Collections::ValBuffer<Line>& GetLines() { return lines; }
    const Core::Types::Collections::ValBuffer<Line>& GetLines() const { return lines; }
    Core::Types::Collections::ValBuffer<DrawCall>& GetTriangleDrawCalls() { return triangleDrawCalls; }
    const Core::Types::Collections::ValBuffer<DrawCall>& GetTriangleDrawCalls() const { return triangleDrawCalls; }
    Core::Types::Collections::ValBuffer<Triangle>& GetTriangles() { return triangles; }
    const Core::Types::Collections::ValBuffer<Triangle>& GetTriangles() const { return triangles; }

    // Sets the four counts to 0; the arrays keep their capacity.
    void Empty();

    // True when fields 1 to 14 are equal: the view transform byte for byte, the line width as floats.
    static bool SameDrawState(const DrawState& a, const DrawState& b);

private:
    // Makes room for the records of `primitives` segments or triangles and joins them to the list's draw call
    // for the state; returns where the records go, or null (and nothing changed) when they cannot be stored.
    template <typename Record>
    Record* Reserve(Core::Types::Collections::ValBuffer<Record>& records,
                    Core::Types::Collections::ValBuffer<DrawCall>& calls, const State& state, std::uint64_t primitives,
                    std::uint64_t recordsPerPrimitive);
    Line* ReserveSegments(const State& state, std::uint64_t segments);
    Triangle* ReserveTriangles(const State& state, std::uint64_t count);
    // The two triangles of AddRectangle with the texture coordinates (u0, v0) at the top left and (u1, v1) at the
    // bottom right, before the texture transform.
    void AddQuad(const State& state, float x, float y, float width, float height, float u0, float v0, float u1,
                 float v1);
    // Writes the record(s) of one segment (already transformed); returns the next free record.
    Line* WriteSegment(Line* target, const Vector3f& a, const Vector3f& b) const;

    std::uint8_t wideLines;
    Core::Types::Collections::ValBuffer<DrawCall> lineDrawCalls;
    Core::Types::Collections::ValBuffer<Line> lines;
    Core::Types::Collections::ValBuffer<DrawCall> triangleDrawCalls;
    Core::Types::Collections::ValBuffer<Triangle> triangles;
};

static_assert(sizeof(PrimitiveBuffer::Line) == 48 && std::is_trivially_copyable_v<PrimitiveBuffer::Line>);
static_assert(sizeof(PrimitiveBuffer::Triangle) == 96 && std::is_trivially_copyable_v<PrimitiveBuffer::Triangle>);

} // namespace UI::Support
