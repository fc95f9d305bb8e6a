/*
 * Builds a plane from two edge vectors, choosing d so that p0 has distance 0.
 */
#include "Core/Types/Composite/Plane.h"

namespace Core::Types::Composite
{

Plane Plane::FromPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    const Vector3f n = (p1 - p0).Cross(p2 - p0).GetNormalized();
    return {n.x, n.y, n.z, -n.Dot(p0)};
}

} // namespace Core::Types::Composite
