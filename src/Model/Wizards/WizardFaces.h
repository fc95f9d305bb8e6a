#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"

#include <cstdint>

namespace Model::Wizards::Faces
{

// One triangle with a normal per corner and its texture coordinates; edge bit k shows the edge from corner k to
// corner k + 1.
inline void AddTriangle(Model::Base::BodyModelBuilder& builder, const Core::Types::Composite::Vector3f (&p)[3],
                        const Core::Types::Composite::Vector3f (&n)[3], const Core::Types::Composite::Vector2f (&t)[3],
                        std::uint8_t edges)
{
    Model::Base::BodyModel::TexturedPolygon polygon;
    for (int k = 0; k < 3; ++k)
    {
        polygon.Positions[k] = p[k];
        polygon.Normals[k] = n[k];
        polygon.TextureCoordinates[k] = t[k];
    }
    polygon.EdgeBits = edges;
    builder.AddTriangle(polygon);
}

// The same with the flat normal of the face on every corner: (p1 - p0) x (p2 - p0) scaled to length 1 (left as
// it is when it has no length).
inline void AddFlatTriangle(Model::Base::BodyModelBuilder& builder, const Core::Types::Composite::Vector3f (&p)[3],
                            const Core::Types::Composite::Vector2f (&t)[3], std::uint8_t edges)
{
    const Core::Types::Composite::Vector3f n = (p[1] - p[0]).Cross(p[2] - p[0]).GetNormalized();
    AddTriangle(builder, p, {n, n, n}, t, edges);
}

} // namespace Model::Wizards::Faces
