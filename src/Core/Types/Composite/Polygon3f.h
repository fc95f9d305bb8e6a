#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"

#include <array>
#include <type_traits>

namespace Core::Types::Composite
{

// A triangle: three corners, then one normal per corner. It lies in memory (and in block trees) as 18 floats
// without padding.
struct Polygon3f
{
    Vector3f Vertices[3];
    Vector3f Normals[3];

    // Takes the corners through the matrix as points. With `flat`, the normals are then recomputed from the
    // transformed corners; otherwise each normal goes through the upper-left 3x3 part (no translation, not
    // corrected for scaling) and is normalised.
    void Transform(const Matrix4f& m, bool flat);

    // All three normals become the unit face normal (v1 - v0) x (v2 - v0); a degenerate triangle gets the
    // zero vector.
    void ComputeFlatNormal();
};

static_assert(sizeof(Polygon3f) == 72 && std::is_trivially_copyable_v<Polygon3f> &&
              std::is_standard_layout_v<Polygon3f>);

// Four corners p0, p1, p2, p3 of a 2D outline.
using Quadrilateral = std::array<Vector2f, 4>;

// Even-odd crossing test. An edge counts when the point's y lies above its lower end and at most at its upper
// end, so a point level with a corner is counted once, for the edge that goes down from that corner.
bool PointInQuadrilateral(const Vector2f& point, const Quadrilateral& quad);

} // namespace Core::Types::Composite
