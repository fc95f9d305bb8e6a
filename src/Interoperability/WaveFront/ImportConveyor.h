#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Interoperability/WaveFront/Importer.h"

namespace Interoperability::WaveFront
{

// Receiver of what an OBJ file holds: groups, line segments, triangles and quads, each with the material in use
// (or null). Arrays list the statement's vertex references in order; an attribute that a reference does not give
// is the zero vector. Every operation may do nothing.
class ImportConveyor
{
public:
    virtual ~ImportConveyor() = default;

    virtual void BeginGroup(Core::Types::String name);
    virtual void AddLine(const Importer::Material* material, const Core::Types::Composite::Vector3f& start,
                         const Core::Types::Composite::Vector3f& end);
    virtual void AddTriangle(const Importer::Material* material, const Core::Types::Composite::Vector3f positions[3],
                             const Core::Types::Composite::Vector2f textureCoordinates[3]);
    virtual void AddTriangleWithNormals(const Importer::Material* material,
                                        const Core::Types::Composite::Vector3f positions[3],
                                        const Core::Types::Composite::Vector3f normals[3],
                                        const Core::Types::Composite::Vector2f textureCoordinates[3]);
    virtual void AddQuad(const Importer::Material* material, const Core::Types::Composite::Vector3f positions[4],
                         const Core::Types::Composite::Vector2f textureCoordinates[4]);
    virtual void AddQuadWithNormals(const Importer::Material* material,
                                    const Core::Types::Composite::Vector3f positions[4],
                                    const Core::Types::Composite::Vector3f normals[4],
                                    const Core::Types::Composite::Vector2f textureCoordinates[4]);
    // Called once at the end of every parse, completed or cancelled.
    virtual void Finish();
};

} // namespace Interoperability::WaveFront
