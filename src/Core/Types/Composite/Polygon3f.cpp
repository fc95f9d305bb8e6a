/*
 * Moves triangles through a matrix, refreshing their normals, and tests points against
 * four-cornered outlines by counting the edges to their left.
 */
#include "Core/Types/Composite/Polygon3f.h"

namespace Core::Types::Composite
{

void Polygon3f::Transform(const Matrix4f& m, bool flat)
{
    for (Vector3f& v : Vertices)
    {
        v.Transform(m);
    }
    // The corners are already moved here, so recomputed normals follow any scaling or shear in the
    // matrix.
    if (flat)
    {
        ComputeFlatNormal();
        return;
    }
    for (Vector3f& n : Normals)
    {
        n = Matrix4f::TransformDirection(m, n).GetNormalized();
    }
}

void Polygon3f::ComputeFlatNormal()
{
    const Vector3f n = (Vertices[1] - Vertices[0]).Cross(Vertices[2] - Vertices[0]).GetNormalized();
    for (Vector3f& normal : Normals)
    {
        normal = n;
    }
}

bool PointInQuadrilateral(const Vector2f& point, const Quadrilateral& quad)
{
    bool inside = false;
    // Edges p3-p0, p0-p1, p1-p2, p2-p3.
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = quad[(i + 3) % 4];
        const Vector2f& b = quad[i];
        const Vector2f& low = a.y < b.y ? a : b;
        const Vector2f& high = a.y < b.y ? b : a;
        // A horizontal edge never passes this test, so the division below never sees a zero height.
        if (!(point.y > low.y && point.y <= high.y))
        {
            continue;
        }
        // The edge's x at the point's height: from (0, 0) to (4, 2) at y = 1 it is 0 + 1 * 4 / 2 =
        // 2.
        const float edgeX = low.x + (point.y - low.y) * (high.x - low.x) / (high.y - low.y);
        // Only edges to the left toggle the result, so an odd number of them means inside.
        if (point.x > edgeX)
        {
            inside = !inside;
        }
    }
    return inside;
}

} // namespace Core::Types::Composite
