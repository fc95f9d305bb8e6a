#pragma once

// The reference of the in-view drawing benchmarks: what one frame put into a primitive buffer, kept so that it can
// be put in again straight through the buffer's own adds, one add per draw call (the triangles with their texture
// coordinates, the segments as pairs) under the call's state with identity transforms. That is the least any
// drawing code can do to fill the buffer with the same primitives; the drawing's time over the replay's is the cost
// of working out what to draw. Same() tells whether a buffer holds what was captured, record by record and call by
// call, so a benchmark checks the replay before it times it.

#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <cstdint>
#include <vector>

class PrimitiveReplay
{
public:
    using Buffer = UI::Support::PrimitiveBuffer;

    // Keeps the buffer's records and draw calls (before the primitive renderer draws and reorders them).
    void Capture(const Buffer& buffer)
    {
        wideLines = buffer.HasWideLines();
        triangles.clear();
        lines.clear();
        const auto& triangleCalls = buffer.GetTriangleDrawCalls();
        for (std::uint32_t c = 0; c < triangleCalls.Count(); ++c)
        {
            const Buffer::DrawCall& call = triangleCalls[c];
            Run run = StateOf(call);
            for (std::uint32_t t = call.First; t < call.First + call.Count; ++t)
                for (const Buffer::TriangleVertex& vertex : buffer.GetTriangles()[t].Vertices)
                {
                    run.points.push_back(vertex.Position);
                    run.textureCoordinates.push_back({vertex.U, vertex.V});
                }
            triangles.push_back(std::move(run));
        }
        // A wide-line buffer keeps a segment a-b as three records, the first of them (a, b).
        const std::uint32_t perSegment = wideLines ? 3 : 1;
        const auto& lineCalls = buffer.GetLineDrawCalls();
        for (std::uint32_t c = 0; c < lineCalls.Count(); ++c)
        {
            const Buffer::DrawCall& call = lineCalls[c];
            Run run = StateOf(call);
            for (std::uint32_t s = call.First; s < call.First + call.Count; ++s)
            {
                const Buffer::Line& line = buffer.GetLines()[s * perSegment];
                run.points.push_back(line.Vertices[0].Position);
                run.points.push_back(line.Vertices[1].Position);
            }
            lines.push_back(std::move(run));
        }
    }

    // Adds the captured primitives to the buffer, one add per captured draw call.
    void Fill(Buffer& buffer) const
    {
        for (const Run& run : triangles)
            buffer.AddTriangles(run.state, run.points.data(), run.textureCoordinates.data(),
                                std::uint32_t(run.points.size()));
        for (const Run& run : lines)
            buffer.AddLines(run.state, run.points.data(), std::uint32_t(run.points.size()));
    }

    // Whether the buffer holds the captured records and draw calls (values compared, so 0 and -0 are equal).
    bool Same(const Buffer& buffer) const
    {
        Buffer replayed(wideLines);
        Fill(replayed);
        return SameCalls(buffer.GetTriangleDrawCalls(), replayed.GetTriangleDrawCalls()) &&
               SameCalls(buffer.GetLineDrawCalls(), replayed.GetLineDrawCalls()) && SameTriangles(buffer, replayed) &&
               SameLines(buffer, replayed);
    }

    std::uint32_t DrawCalls() const { return std::uint32_t(triangles.size() + lines.size()); }
    std::uint32_t Primitives() const
    {
        std::size_t count = 0;
        for (const Run& run : triangles)
            count += run.points.size() / 3;
        for (const Run& run : lines)
            count += run.points.size() / 2;
        return std::uint32_t(count);
    }

private:
    struct Run
    {
        Buffer::State state;
        std::vector<Buffer::Vector3f> points;
        std::vector<Buffer::Vector2f> textureCoordinates;
    };

    static Run StateOf(const Buffer::DrawCall& call)
    {
        Run run;
        static_cast<Buffer::DrawState&>(run.state) = call;
        return run;
    }
    static bool Equal(const Buffer::Vector3f& a, const Buffer::Vector3f& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    template <typename Calls> static bool SameCalls(const Calls& a, const Calls& b)
    {
        if (a.Count() != b.Count())
            return false;
        for (std::uint32_t i = 0; i < a.Count(); ++i)
            if (a[i].First != b[i].First || a[i].Count != b[i].Count || !Buffer::SameDrawState(a[i], b[i]))
                return false;
        return true;
    }
    static bool SameTriangles(const Buffer& a, const Buffer& b)
    {
        if (a.GetTriangles().Count() != b.GetTriangles().Count())
            return false;
        for (std::uint32_t t = 0; t < a.GetTriangles().Count(); ++t)
            for (int v = 0; v < 3; ++v)
            {
                const Buffer::TriangleVertex& p = a.GetTriangles()[t].Vertices[v];
                const Buffer::TriangleVertex& q = b.GetTriangles()[t].Vertices[v];
                if (!Equal(p.Position, q.Position) || !Equal(p.Normal, q.Normal) || p.U != q.U || p.V != q.V)
                    return false;
            }
        return true;
    }
    static bool SameLines(const Buffer& a, const Buffer& b)
    {
        if (a.GetLines().Count() != b.GetLines().Count())
            return false;
        for (std::uint32_t l = 0; l < a.GetLines().Count(); ++l)
            for (int v = 0; v < 2; ++v)
            {
                const Buffer::LineVertex& p = a.GetLines()[l].Vertices[v];
                const Buffer::LineVertex& q = b.GetLines()[l].Vertices[v];
                if (!Equal(p.Position, q.Position) || !Equal(p.OtherEnd, q.OtherEnd))
                    return false;
            }
        return true;
    }

    bool wideLines = false;
    std::vector<Run> triangles;
    std::vector<Run> lines;
};
