#pragma once

#include "Core/Types/Composite/Polygon3f.h"
#include "Core/Types/Composite/Vector.h"

#include <cstdint>

namespace Model::Base
{

// Where line drawings (plots, 2D views) receive the edges of objects: free line segments, and triangles whose
// visible edges the drawing strokes. Objects feed it through EmitEdges.
class EdgeSink
{
public:
    virtual ~EdgeSink() = default;
    virtual void AddLine(const Core::Types::Composite::Vector3f& start,
                         const Core::Types::Composite::Vector3f& end) = 0;
    // Bit k of edgeBits set: the edge from corner k to corner (k + 1) mod 3 is visible.
    virtual void AddTriangle(const Core::Types::Composite::Polygon3f& triangle, std::uint8_t edgeBits) = 0;
};

} // namespace Model::Base
