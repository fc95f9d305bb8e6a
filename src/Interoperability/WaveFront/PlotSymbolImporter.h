#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/Importer.h"

#include <cstdint>

namespace Interoperability::WaveFront
{

// One outline of a plot symbol as the import gives it, in the symbol's plane: the model's x and z. The plot
// symbol is built from a copy of each outline.
struct ImportedShape : public Core::Destructable
{
    static constexpr std::uint32_t FaceOutline = 0; // a closed face outline
    static constexpr std::uint32_t Line = 1;        // segments between consecutive points

    std::uint32_t Type = FaceOutline;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> Vectors;
};

using ImportedShapeList = Core::Types::Collections::PtrArrayList<ImportedShape>;

// Turns a model drawn in the XZ plane (seen from above) into outlines: each line a two-point line shape, each
// triangle and quad a face outline of its corners in reference order. The y coordinate is dropped.
class PlotSymbolImportConveyor : public ImportConveyor
{
public:
    explicit PlotSymbolImportConveyor(ImportedShapeList& target) : target(target) {}

    void AddLine(const Importer::Material* material, const Core::Types::Composite::Vector3f& start,
                 const Core::Types::Composite::Vector3f& end) override;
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
    void Append(std::uint32_t type, const Core::Types::Composite::Vector3f* points, int count);

    ImportedShapeList& target;
};

// Imports the outlines of built-in plot symbols from the embedded file library; reports are discarded and
// nothing cancels.
class PlotSymbolImporter : public Importer
{
public:
    bool IsCancelled() override { return false; }
    void Report(int, Core::Types::String) override {}
    void ReportProgress() override {}

    // The outlines of the embedded OBJ model at path, or null when the model cannot be read.
    Core::Types::Ref<ImportedShapeList> ImportShapes(const Core::Types::String& path);
};

} // namespace Interoperability::WaveFront
