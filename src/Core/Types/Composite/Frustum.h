#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Plane.h"

namespace Core::Types::Composite
{

// The six bounding planes of a view volume, in the order left, right, bottom, top, near, far. Each plane has
// a unit normal pointing into the volume, so points inside give positive distances.
class Frustum
{
public:
    enum : int
    {
        Intersecting = 0,
        Inside = 1,
        Outside = 2,
    };

    Plane Planes[6];

    // The planes of the volume -w <= x, y, z <= w in clip space of a combined projection * view matrix.
    static Frustum FromMatrix(const Matrix4f& m);

    // Outside (2) as soon as the sphere lies wholly behind one plane, else Intersecting (0) when it reaches
    // across some plane, else Inside (1). Touching a plane from either side counts as neither. A sphere with a NaN
    // centre or radius is Outside.
    int ClassifySphere(const Vector3f& centre, float radius) const;
};

} // namespace Core::Types::Composite
