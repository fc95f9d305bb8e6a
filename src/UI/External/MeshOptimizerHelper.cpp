/*
 * Turns a plain list of triangle corners into an indexed mesh and reorders it through
 * meshoptimizer. Weld must come first, as it fills the vertex and index lists that the other
 * methods share. The cache step belongs before the overdraw step, and the fetch step after both,
 * because it numbers vertices by the final triangle order. BuildShadowIndices and WritePlanar then
 * read the result without changing it.
 */
#include "UI/External/MeshOptimizerHelper.h"

#include <meshoptimizer.h>

#include <cmath>
#include <cstring>

namespace UI::External
{

bool MeshOptimizerHelper::Weld(const Core::Types::Composite::Vector3f* positions,
                               const Core::Types::Composite::Vector3f* normals,
                               const Core::Types::Composite::Vector2f* textureCoordinates, std::uint32_t cornerCount)
{
    // The previous mesh is dropped before any check, so a failed call leaves no stale data behind.
    vertices.Clear();
    indices.Clear();
    if (cornerCount % 3 != 0)
        return false;
    Core::Types::Collections::ValBuffer<Vertex> corners;
    if (!corners.SetCount(cornerCount) || !indices.SetCount(cornerCount))
    {
        indices.Clear();
        return false;
    }
    for (std::uint32_t i = 0; i < cornerCount; ++i)
    {
        // Every byte of a vertex is set, so that welding compares values and no padding.
        std::memset(static_cast<void*>(&corners[i]), 0, sizeof(Vertex));
        corners[i].position = positions[i];
        corners[i].normal = normals[i];
        corners[i].textureCoordinate = textureCoordinates[i];
    }
    // With no input indices, the corners count as 0, 1, 2 and so on, so the remap table serves
    // directly as the index list. Corners A B C C B D give 0 1 2 2 1 3 and a count of 4. The
    // comparison is of bytes, so 0.0 and -0.0 stay separate vertices.
    const std::size_t unique =
        meshopt_generateVertexRemap(indices.Data(), nullptr, cornerCount, corners.Data(), cornerCount, sizeof(Vertex));
    if (!vertices.SetCount(std::uint32_t(unique)))
    {
        indices.Clear();
        return false;
    }
    meshopt_remapVertexBuffer(vertices.Data(), corners.Data(), cornerCount, sizeof(Vertex), indices.Data());
    return true;
}

void MeshOptimizerHelper::OptimizeVertexCache()
{
    if (indices.IsEmpty())
        return;
    meshopt_optimizeVertexCache(indices.Data(), indices.Data(), indices.Count(), vertices.Count());
    // Works in place on the order the first call wrote, and its result is the one kept.
    meshopt_optimizeVertexCacheFifo(indices.Data(), indices.Data(), indices.Count(), vertices.Count(), 16);
}

void MeshOptimizerHelper::OptimizeOverdraw()
{
    if (indices.IsEmpty())
        return;
    for (const Vertex& vertex : vertices)
    {
        // One infinite or NaN component anywhere skips the whole step, not just the triangles
        // using it.
        if (!std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y) ||
            !std::isfinite(vertex.position.z))
            return;
    }
    // Expects cache-optimized indices. The threshold lets vertex cache efficiency get up to 3
    // times worse in exchange for less overdraw.
    meshopt_optimizeOverdraw(indices.Data(), indices.Data(), indices.Count(), &vertices.Data()->position.x,
                             vertices.Count(), sizeof(Vertex), 3.0f);
}

void MeshOptimizerHelper::OptimizeVertexFetch()
{
    if (indices.IsEmpty())
        return;
    // The returned vertex count can be ignored: every vertex Weld keeps is used by some index, so
    // the count does not change.
    meshopt_optimizeVertexFetch(vertices.Data(), indices.Data(), indices.Count(), vertices.Data(), vertices.Count(),
                                sizeof(Vertex));
}

bool MeshOptimizerHelper::BuildShadowIndices(Core::Types::Collections::ValBuffer<std::uint32_t>& shadow) const
{
    shadow.Clear();
    if (indices.IsEmpty())
        return true;
    if (!shadow.SetCount(indices.Count()))
        return false;
    // The shadow indices refer to the same vertex list, so they must be rebuilt if
    // OptimizeVertexFetch renumbers it afterwards. Vertices that differ only in normal or texture
    // coordinate merge here.
    meshopt_generateShadowIndexBuffer(shadow.Data(), indices.Data(), indices.Count(), vertices.Data(),
                                      vertices.Count(), sizeof(Core::Types::Composite::Vector3f), sizeof(Vertex));
    // Merging changes which vertices triangles share, so the order tuned for the full vertices is
    // worked out anew.
    meshopt_optimizeVertexCache(shadow.Data(), shadow.Data(), shadow.Count(), vertices.Count());
    return true;
}

void MeshOptimizerHelper::WritePlanar(float* destination) const
{
    // The destination must hold 8 n floats. For 100 vertices the normals start at float 300, the
    // texture coordinates at 600, and the data ends at 800.
    const std::uint32_t n = vertices.Count();
    float* positions = destination;
    float* normals = destination + 3 * std::size_t(n);
    float* coordinates = destination + 6 * std::size_t(n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const Vertex& vertex = vertices[i];
        std::memcpy(positions + 3 * std::size_t(i), &vertex.position, 12);
        std::memcpy(normals + 3 * std::size_t(i), &vertex.normal, 12);
        std::memcpy(coordinates + 2 * std::size_t(i), &vertex.textureCoordinate, 8);
    }
}

} // namespace UI::External
