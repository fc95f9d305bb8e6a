/*
 * Turns drawing operations into vertex records and draw calls, kept in one pair of lists for lines
 * and one for triangles. An operation reserves room for all its primitives at once, then fills the
 * returned records with points already moved by the model transform, so a failed reservation
 * leaves nothing half written. Reserve either lengthens the last draw call or appends one that
 * starts where the last ends, which keeps the records of a list in call order without gaps.
 * Outlines go through AddPolyline; rectangles, images and squares end in AddQuad.
 */
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "Core/Imaging/Image.h"

#include <cstring>

namespace UI::Support
{
namespace
{
using Core::Types::Collections::MaximumCapacity;
using Core::Types::Collections::ValBuffer;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

// p' = M (x, y, z, 1), the matrix stored column by column.
inline Vector3f Transform(const Matrix4f& matrix, const Vector3f& p)
{
    const float* m = matrix.m;
    // The fourth row (m[3], m[7], m[11], m[15]) is not read and nothing is divided by w, so only
    // affine model transforms give correct positions.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// (u, v, 0, 1) through the texture transform: u' = m0 u + m4 v + m12, v' = m1 u + m5 v + m13.
inline Vector2f TransformTexture(const Matrix4f& matrix, float u, float v)
{
    const float* m = matrix.m;
    return {m[0] * u + m[4] * v + m[12], m[1] * u + m[5] * v + m[13]};
}

// The 64 bytes of two matrices compared as they are (0 and -0 differ), in words rather than by a library call.
inline bool SameBytes(const Matrix4f& a, const Matrix4f& b)
{
    std::uint64_t difference = 0;
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2)
    {
        std::uint64_t x, y;
        // Copying reads two floats as one word without breaking the aliasing rules. NaNs with the
        // same bits count as equal.
        std::memcpy(&x, a.m + i, sizeof(x));
        std::memcpy(&y, b.m + i, sizeof(y));
        difference |= x ^ y;
    }
    return difference == 0;
}

inline PrimitiveBuffer::TriangleVertex Vertex(const Vector3f& position, const Vector2f& texture)
{
    return PrimitiveBuffer::TriangleVertex{position, Vector3f(), texture.x, texture.y};
}
} // namespace

PrimitiveBuffer::PrimitiveBuffer(bool wideLines) : wideLines(wideLines ? 1 : 0) {}

bool PrimitiveBuffer::SameDrawState(const DrawState& a, const DrawState& b)
{
    // The matrix comes last, so its 64 bytes are read only when the cheap fields agree. A NaN line
    // width equals nothing, not even itself, and so starts a new call each time.
    return a.Color == b.Color && a.Layer == b.Layer && a.Texture == b.Texture && a.BlendMode == b.BlendMode &&
           a.PickId == b.PickId && a.LineWidth == b.LineWidth && a.DepthWrite == b.DepthWrite &&
           a.DepthTest == b.DepthTest && a.Stippled == b.Stippled && a.ScissorX == b.ScissorX &&
           a.ScissorY == b.ScissorY && a.ScissorWidth == b.ScissorWidth && a.ScissorHeight == b.ScissorHeight &&
           SameBytes(a.ViewTransform, b.ViewTransform);
}

template <typename Record>
Record* PrimitiveBuffer::Reserve(ValBuffer<Record>& records, ValBuffer<DrawCall>& calls, const State& state,
                                 std::uint64_t primitives, std::uint64_t recordsPerPrimitive)
{
    // An empty request would otherwise append a draw call with Count 0.
    if (primitives == 0)
        return nullptr;
    const std::uint32_t before = records.Count();
    const std::uint64_t added = primitives * recordsPerPrimitive;
    // The sum is formed in 64 bits, so a request that would wrap a 32-bit count is refused here,
    // and the casts below lose nothing.
    if (before + added > MaximumCapacity)
        return nullptr;
    // The records are written by the caller: Extend does not clear them first.
    Record* target = records.Extend(static_cast<std::uint32_t>(added));
    if (!target)
        return nullptr;
    // Every list holds at most 2^31 records, so counts and firsts of its calls stay within 32 bits.
    const auto count = static_cast<std::uint32_t>(primitives);
    // The records were extended first, so a failure up to here has not touched any draw call.
    if (!calls.IsEmpty())
    {
        DrawCall& last = calls[calls.Count() - 1];
        if (SameDrawState(last, state))
        {
            last.Count += count;
            return target;
        }
    }
    DrawCall call;
    static_cast<DrawState&>(call) = state;
    // First counts primitives, so it cannot be taken from the record count: after wide-line calls
    // of 4 and 2 segments the next First is 6, while 18 records precede it. It also needs the last
    // call in the list to be the last one appended, so once the calls are reordered nothing may be
    // added until Empty.
    if (!calls.IsEmpty())
        call.First = calls[calls.Count() - 1].First + calls[calls.Count() - 1].Count;
    call.Count = count;
    if (!calls.Add(call))
    {
        // Takes the new records back; left in place, they would shift later records away from the
        // positions their calls give.
        records.SetCount(before);
        return nullptr;
    }
    return target;
}

PrimitiveBuffer::Line* PrimitiveBuffer::ReserveSegments(const State& state, std::uint64_t segments)
{
    return Reserve(lines, lineDrawCalls, state, segments, wideLines ? 3 : 1);
}

PrimitiveBuffer::Triangle* PrimitiveBuffer::ReserveTriangles(const State& state, std::uint64_t count)
{
    return Reserve(triangles, triangleDrawCalls, state, count, 1);
}

PrimitiveBuffer::Line* PrimitiveBuffer::WriteSegment(Line* target, const Vector3f& a, const Vector3f& b) const
{
    if (!wideLines)
    {
        *target = Line{{{a, Vector3f()}, {b, Vector3f()}}};
        return target + 1;
    }
    // Taken three at a time, the six vertices lie at a, b, b and b, a, a, so both triangles have
    // no area until they are widened. Each vertex at a carries b as its other end, and the
    // reverse.
    target[0] = Line{{{a, b}, {b, a}}};
    target[1] = Line{{{b, a}, {b, a}}};
    target[2] = Line{{{a, b}, {a, b}}};
    return target + 3;
}

void PrimitiveBuffer::AddLine(const State& state, const Vector3f& a, const Vector3f& b)
{
    if (Line* target = ReserveSegments(state, 1))
        WriteSegment(target, Transform(state.ModelTransform, a), Transform(state.ModelTransform, b));
}

void PrimitiveBuffer::AddPolyline(const State& state, const Vector3f* points, std::uint32_t count)
{
    if (!points || count < 2)
        return;
    Line* target = ReserveSegments(state, count - 1);
    if (!target)
        return;
    // Each point is transformed once and kept as the start of the next segment, so neighbouring
    // segments meet in identical coordinates.
    Vector3f previous = Transform(state.ModelTransform, points[0]);
    for (std::uint32_t i = 1; i < count; ++i)
    {
        const Vector3f current = Transform(state.ModelTransform, points[i]);
        target = WriteSegment(target, previous, current);
        previous = current;
    }
}

void PrimitiveBuffer::AddLines(const State& state, const Vector3f* points, std::uint32_t count)
{
    if (!points || count < 2)
        return;
    Line* target = ReserveSegments(state, count / 2);
    if (!target)
        return;
    // With 5 points i takes the values 0 and 2, matching the 5 / 2 = 2 segments reserved.
    for (std::uint32_t i = 0; i + 1 < count; i += 2)
        target = WriteSegment(target, Transform(state.ModelTransform, points[i]),
                              Transform(state.ModelTransform, points[i + 1]));
}

void PrimitiveBuffer::AddRectangleOutline(const State& state, float x, float y, float width, float height)
{
    // The first corner is repeated because AddPolyline joins only consecutive points and does not
    // close the path.
    const Vector3f corners[5] = {
        {x, y, 0}, {x + width, y, 0}, {x + width, y + height, 0}, {x, y + height, 0}, {x, y, 0}};
    AddPolyline(state, corners, 5);
}

void PrimitiveBuffer::AddTriangles(const State& state, const Vector3f* points, const Vector2f* textureCoordinates,
                                   std::uint32_t count)
{
    if (!points || count < 3)
        return;
    Triangle* target = ReserveTriangles(state, count / 3);
    if (!target)
        return;
    // Drops an incomplete last triple: 8 points give 2 triangles and 6 used points. Point 4
    // becomes vertex 1 of triangle 1.
    const std::uint32_t used = count / 3 * 3;
    for (std::uint32_t i = 0; i < used; ++i)
    {
        const Vector2f texture = textureCoordinates ? TransformTexture(state.TextureTransform, textureCoordinates[i].x,
                                                                       textureCoordinates[i].y)
                                                    : Vector2f();
        target[i / 3].Vertices[i % 3] = Vertex(Transform(state.ModelTransform, points[i]), texture);
    }
}

void PrimitiveBuffer::AddQuad(const State& state, float x, float y, float width, float height, float u0, float v0,
                              float u1, float v1)
{
    Triangle* target = ReserveTriangles(state, 2);
    if (!target)
        return;
    const Matrix4f& model = state.ModelTransform;
    const Vector3f topLeft = Transform(model, {x, y, 0});
    const Vector3f topRight = Transform(model, {x + width, y, 0});
    const Vector3f bottomLeft = Transform(model, {x, y + height, 0});
    const Vector3f bottomRight = Transform(model, {x + width, y + height, 0});
    const Matrix4f& texture = state.TextureTransform;
    const Vector2f uvTopLeft = TransformTexture(texture, u0, v0);
    const Vector2f uvTopRight = TransformTexture(texture, u1, v0);
    const Vector2f uvBottomLeft = TransformTexture(texture, u0, v1);
    const Vector2f uvBottomRight = TransformTexture(texture, u1, v1);
    // Both triangles run the same way round and share the diagonal from top right to bottom left,
    // built from the same transformed corners.
    target[0] = Triangle{{Vertex(topLeft, uvTopLeft), Vertex(topRight, uvTopRight), Vertex(bottomLeft, uvBottomLeft)}};
    target[1] =
        Triangle{{Vertex(topRight, uvTopRight), Vertex(bottomRight, uvBottomRight), Vertex(bottomLeft, uvBottomLeft)}};
}

void PrimitiveBuffer::AddRectangle(const State& state, float x, float y, float width, float height)
{
    AddQuad(state, x, y, width, height, 0, 0, 1, 1);
}

void PrimitiveBuffer::AddImage(const State& state, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                               std::int32_t sourceWidth, std::int32_t sourceHeight)
{
    if (!state.Texture || state.Texture->GetWidth() == 0 || state.Texture->GetHeight() == 0)
        return;
    const double textureWidth = state.Texture->GetWidth();
    const double textureHeight = state.Texture->GetHeight();
    // The right and bottom edges are summed as doubles, so large source values cannot overflow
    // 32-bit integers. For a texture 64 wide, sourceX 32 and sourceWidth 16 give u from 0.5 to
    // 0.75.
    AddQuad(state, float(x), float(y), float(width), float(height), float(sourceX / textureWidth),
            float(sourceY / textureHeight), float((double(sourceX) + sourceWidth) / textureWidth),
            float((double(sourceY) + sourceHeight) / textureHeight));
}

void PrimitiveBuffer::AddSquare(State& state, const Vector3f& centre, float size)
{
    // AddRectangle puts its corners at z 0, so the depth has to come from the transform. The
    // change adds up over calls: two squares with centre.z 2 under the same state land at depths 2
    // and 4 unless the caller restores the transform.
    state.ModelTransform = state.ModelTransform * Matrix4f::Translation(0, 0, centre.z);
    AddRectangle(state, centre.x - size / 2, centre.y - size / 2, size, size);
}

void PrimitiveBuffer::AddPolygon(const State& state, const Vector3f* points, std::uint32_t count)
{
    if (!points || count < 3)
        return;
    // Five points give 3 triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4). The fan covers the shape
    // correctly only when it is convex.
    Triangle* target = ReserveTriangles(state, count - 2);
    if (!target)
        return;
    const Vector3f first = Transform(state.ModelTransform, points[0]);
    Vector3f previous = Transform(state.ModelTransform, points[1]);
    for (std::uint32_t i = 2; i < count; ++i)
    {
        const Vector3f current = Transform(state.ModelTransform, points[i]);
        *target++ = Triangle{{Vertex(first, {}), Vertex(previous, {}), Vertex(current, {})}};
        previous = current;
    }
}

void PrimitiveBuffer::AddTexturedFan(const State& state, const Vector3f (&points)[16],
                                     const Vector2f (&textureCoordinates)[16])
{
    Triangle* target = ReserveTriangles(state, 14);
    if (!target)
        return;
    // All points are transformed up front because the fan uses point 0 in 14 triangles and points
    // 2 to 14 in two each.
    Vector3f transformed[16];
    for (int i = 0; i < 16; ++i)
        transformed[i] = Transform(state.ModelTransform, points[i]);
    for (int i = 1; i < 15; ++i)
        *target++ =
            Triangle{{Vertex(transformed[0], textureCoordinates[0]), Vertex(transformed[i], textureCoordinates[i]),
                      Vertex(transformed[i + 1], textureCoordinates[i + 1])}};
}

void PrimitiveBuffer::Empty()
{
    // Every record and call is written before it is read again, so the storage is kept as it is.
    lineDrawCalls.Forget();
    // Records and calls must be emptied together: the first call after this starts at First 0,
    // which is right only if its records start there too.
    lines.Forget();
    triangleDrawCalls.Forget();
    triangles.Forget();
}

} // namespace UI::Support
