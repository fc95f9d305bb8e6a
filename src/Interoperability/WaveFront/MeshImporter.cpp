/*
 * Fills a mesh from a model in the embedded library. ImportMesh creates the mesh and lends it to a
 * conveyor on the stack. ImportModelFile feeds that conveyor, and each face reaches AddCorners as
 * one triangle or two.
 */
#include "Interoperability/WaveFront/MeshImporter.h"

#include <new>

namespace Interoperability::WaveFront
{

using Core::Types::Composite::Polygon3f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

void MeshImportConveyor::AddCorners(const Vector3f* positions, const Vector3f* normals, int a, int b, int c)
{
    // The braces supply the zero normals: when normals is null, nothing below writes
    // polygon.Normals.
    Polygon3f polygon{};
    const int corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        polygon.Vertices[i] = positions[corners[i]];
        if (normals)
            polygon.Normals[i] = normals[corners[i]];
    }
    target.Polygons.Add(polygon);
}

void MeshImportConveyor::AddTriangle(const Importer::Material*, const Vector3f positions[3], const Vector2f[3])
{
    AddCorners(positions, nullptr, 0, 1, 2);
}

void MeshImportConveyor::AddTriangleWithNormals(const Importer::Material*, const Vector3f positions[3],
                                                const Vector3f normals[3], const Vector2f[3])
{
    AddCorners(positions, normals, 0, 1, 2);
}

void MeshImportConveyor::AddQuad(const Importer::Material*, const Vector3f positions[4], const Vector2f[4])
{
    AddCorners(positions, nullptr, 0, 1, 2);
    // The two halves run along the shared diagonal in opposite directions (2 to 0, then 0 to 2),
    // so both keep the winding of the quad.
    AddCorners(positions, nullptr, 0, 2, 3);
}

void MeshImportConveyor::AddQuadWithNormals(const Importer::Material*, const Vector3f positions[4],
                                            const Vector3f normals[4], const Vector2f[4])
{
    AddCorners(positions, normals, 0, 1, 2);
    AddCorners(positions, normals, 0, 2, 3);
}

Core::Types::Ref<Core::Types::Composite::Mesh> MeshImporter::ImportMesh(const Core::Types::String& path)
{
    Core::Types::Ref<Core::Types::Composite::Mesh> mesh(new (std::nothrow) Core::Types::Composite::Mesh());
    if (!mesh)
        return nullptr;
    MeshImportConveyor conveyor(*mesh);
    // A failed read may already have added polygons. Returning null lets go of the mesh, so a
    // caller never receives a partly filled one.
    if (!ImportModelFile(Source::Resource, path, conveyor))
        return nullptr;
    return mesh;
}

} // namespace Interoperability::WaveFront
