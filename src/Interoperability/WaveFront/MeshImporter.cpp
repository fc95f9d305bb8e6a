#include "Interoperability/WaveFront/MeshImporter.h"

#include <new>

namespace Interoperability::WaveFront
{

using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

void MeshImportConveyor::AddTriangle(const Importer::Material*, const Vector3f positions[3], const Vector2f[3])
{
    Polygon3f polygon{};
    for (int i = 0; i < 3; ++i)
        polygon.Vertices[i] = positions[i];
    target.Polygons.Add(polygon);
}

void MeshImportConveyor::AddTriangleWithNormals(const Importer::Material*, const Vector3f positions[3],
                                                const Vector3f normals[3], const Vector2f[3])
{
    Polygon3f polygon{};
    for (int i = 0; i < 3; ++i)
    {
        polygon.Vertices[i] = positions[i];
        polygon.Normals[i] = normals[i];
    }
    target.Polygons.Add(polygon);
}

Core::Types::Ref<Core::Types::Composite::Mesh> MeshImporter::ImportMesh(const Core::Types::String& path)
{
    Core::Types::Ref<Core::Types::Composite::Mesh> mesh(new (std::nothrow) Core::Types::Composite::Mesh());
    if (!mesh)
        return nullptr;
    MeshImportConveyor conveyor(*mesh);
    if (!ImportModelFile(Source::Resource, path, conveyor))
        return nullptr;
    return mesh;
}

} // namespace Interoperability::WaveFront
