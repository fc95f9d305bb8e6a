#pragma once

#include "Core/Types/Composite/Mesh.h"
#include "Core/Types/Ref.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/Importer.h"

namespace Interoperability::WaveFront
{

// Builds a triangle mesh: every triangle becomes one polygon with its positions and its normals (zero normals
// for a triangle without normal references). A quad is split along its diagonal from corner 0 into the triangles
// 0-1-2 and 0-2-3, each corner keeping its normal, so that models made of quads keep their surfaces. Lines,
// groups and materials leave no trace.
class MeshImportConveyor : public ImportConveyor
{
public:
    explicit MeshImportConveyor(Core::Types::Composite::Mesh& target) : target(target) {}

    void AddTriangle(const Importer::Material* material, const Core::Types::Composite::Vector3f positions[3],
                     const Core::Types::Composite::Vector2f textureCoordinates[3]) override;
    void AddTriangleWithNormals(const Importer::Material* material, const Core::Types::Composite::Vector3f positions[3],
                                const Core::Types::Composite::Vector3f normals[3],
                                const Core::Types::Composite::Vector2f textureCoordinates[3]) override;
    void AddQuad(const Importer::Material* material, const Core::Types::Composite::Vector3f positions[4],
                 const Core::Types::Composite::Vector2f textureCoordinates[4]) override;
    void AddQuadWithNormals(const Importer::Material* material, const Core::Types::Composite::Vector3f positions[4],
                            const Core::Types::Composite::Vector3f normals[4],
                            const Core::Types::Composite::Vector2f textureCoordinates[4]) override;

private:
    // Appends the triangle of corners a, b and c; normals may be null (zero normals).
    void AddCorners(const Core::Types::Composite::Vector3f* positions, const Core::Types::Composite::Vector3f* normals,
                    int a, int b, int c);

    Core::Types::Composite::Mesh& target;
};

// Imports built-in meshes from the embedded file library; reports are discarded and nothing cancels.
class MeshImporter : public Importer
{
public:
    bool IsCancelled() override { return false; }
    void Report(int, Core::Types::String) override {}
    void ReportProgress() override {}

    // The mesh of the embedded OBJ model at path, or null when the model cannot be read.
    Core::Types::Ref<Core::Types::Composite::Mesh> ImportMesh(const Core::Types::String& path);
};

} // namespace Interoperability::WaveFront
