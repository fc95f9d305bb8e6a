#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/Importer.h"
#include "Model/Plots/PlotSymbol.h"

#include <cstdint>

namespace Interoperability::WaveFront
{

// Turns a model drawn in the XZ plane (seen from above) into plot-symbol shapes, in the symbol's plane (the
// model's x and z; y is dropped): each line a two-point polyline, each triangle and quad a polygon of its
// corners in reference order. The plot symbol is made from copies of the shapes (PlotSymbol::CreateFromShapes).
class PlotSymbolImportConveyor : public ImportConveyor
{
public:
    explicit PlotSymbolImportConveyor(Model::Plots::PlotSymbol::ShapeList& target) : target(target) {}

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
    void Append(std::int32_t type, const Core::Types::Composite::Vector3f* points, int count);

    Model::Plots::PlotSymbol::ShapeList& target;
};

// Imports the outlines of built-in plot symbols from the embedded file library; reports are discarded and
// nothing cancels.
class PlotSymbolImporter : public Importer
{
public:
    bool IsCancelled() override { return false; }
    void Report(int, Core::Types::String) override {}
    void ReportProgress() override {}

    // The shapes of the embedded OBJ model at path, or null when the model cannot be read.
    Core::Types::Ref<Model::Plots::PlotSymbol::ShapeList> ImportShapes(const Core::Types::String& path);
};

} // namespace Interoperability::WaveFront
