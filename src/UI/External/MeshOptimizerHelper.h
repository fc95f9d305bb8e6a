#pragma once

#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Vector.h"

#include <cstdint>

namespace UI::External
{

// The working copies of one triangle mesh while meshoptimizer welds and reorders it: a vertex list of 32-byte
// vertices and a list of 32-bit indices, three per triangle. Each step calls the library; nothing here welds or
// orders by hand. A step that cannot have its memory leaves the lists empty (Weld answers false).
class MeshOptimizerHelper
{
public:
    // Bytes 0-11 position, 12-23 normal, 24-31 texture coordinate.
    struct Vertex
    {
        Core::Types::Composite::Vector3f position;
        Core::Types::Composite::Vector3f normal;
        Core::Types::Composite::Vector2f textureCoordinate;
    };
    static_assert(sizeof(Vertex) == 32);

    // Interleaves the corners (cornerCount of each array, a multiple of 3) and welds the corners whose 32 bytes
    // are bitwise equal (meshopt_generateVertexRemap over the unindexed list): the index list becomes the remap
    // table, the vertex list the unique vertices in order of first appearance. False (both lists empty) when
    // the count is not a multiple of 3 or memory runs out.
    bool Weld(const Core::Types::Composite::Vector3f* positions, const Core::Types::Composite::Vector3f* normals,
              const Core::Types::Composite::Vector2f* textureCoordinates, std::uint32_t cornerCount);

    // Reorders the triangles for the post-transform cache: meshopt_optimizeVertexCache, then
    // meshopt_optimizeVertexCacheFifo with a cache of 16.
    void OptimizeVertexCache();
    // Reorders the triangles against overdraw (meshopt_optimizeOverdraw, threshold 3.0) from the positions. A
    // mesh with a position that is not finite is left as it is: the library sorts by values computed from them.
    void OptimizeOverdraw();
    // Renumbers the vertices in order of first use and moves them there (meshopt_optimizeVertexFetch).
    void OptimizeVertexFetch();
    // The position-only index list: vertices with equal position bytes share an index
    // (meshopt_generateShadowIndexBuffer on the first 12 bytes, stride 32), reordered by
    // meshopt_optimizeVertexCache. False (shadow empty) when memory runs out.
    bool BuildShadowIndices(Core::Types::Collections::ValBuffer<std::uint32_t>& shadow) const;
    // The planar copy: all positions, then all normals, then all texture coordinates (8 floats per vertex).
    void WritePlanar(float* destination) const;

    const Core::Types::Collections::ValBuffer<Vertex>& GetVertices() const { return vertices; }
    const Core::Types::Collections::ValBuffer<std::uint32_t>& GetIndices() const { return indices; }

private:
    Core::Types::Collections::ValBuffer<Vertex> vertices;
    Core::Types::Collections::ValBuffer<std::uint32_t> indices;
};

} // namespace UI::External
