/*
 * Collects the faces and lines of an embedded model as flat plot-symbol shapes. ImportShapes owns
 * the list while the conveyor holds a plain reference to it, so the list must outlive the
 * conveyor. Each callback hands its corners to Append, which is the one place where shapes are
 * built.
 */
#include "Interoperability/WaveFront/PlotSymbolImporter.h"

#include <new>

namespace Interoperability::WaveFront
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Shape = Model::Plots::PlotSymbol::Shape;

// Points must hold at least count elements. A shape that cannot be allocated is left out and the
// import goes on.
void PlotSymbolImportConveyor::Append(std::int32_t type, const Vector3f* points, int count)
{
    auto* shape = new (std::nothrow) Shape();
    if (!shape)
        return;
    shape->Type = type;
    for (int i = 0; i < count; ++i)
        shape->Vectors.Add(Vector2f(points[i].x, points[i].z));
    // Ownership of the shape passes to the list here, so it must not be deleted or added again
    // afterwards.
    target.AddOwned(shape);
}

void PlotSymbolImportConveyor::AddLine(const Importer::Material*, const Vector3f& start, const Vector3f& end)
{
    const Vector3f points[2] = {start, end};
    Append(Shape::Polyline, points, 2);
}

void PlotSymbolImportConveyor::AddTriangle(const Importer::Material*, const Vector3f positions[3], const Vector2f[3])
{
    Append(Shape::Polygon, positions, 3);
}

void PlotSymbolImportConveyor::AddTriangleWithNormals(const Importer::Material*, const Vector3f positions[3],
                                                      const Vector3f[3], const Vector2f[3])
{
    Append(Shape::Polygon, positions, 3);
}

void PlotSymbolImportConveyor::AddQuad(const Importer::Material*, const Vector3f positions[4], const Vector2f[4])
{
    // Unlike in a mesh, a quad stays one four-cornered polygon, so no diagonal appears in the
    // outline.
    Append(Shape::Polygon, positions, 4);
}

void PlotSymbolImportConveyor::AddQuadWithNormals(const Importer::Material*, const Vector3f positions[4],
                                                  const Vector3f[4], const Vector2f[4])
{
    Append(Shape::Polygon, positions, 4);
}

Core::Types::Ref<Model::Plots::PlotSymbol::ShapeList> PlotSymbolImporter::ImportShapes(const Core::Types::String& path)
{
    Core::Types::Ref<Model::Plots::PlotSymbol::ShapeList> shapes(new (std::nothrow)
                                                                     Model::Plots::PlotSymbol::ShapeList());
    if (!shapes)
        return nullptr;
    PlotSymbolImportConveyor conveyor(*shapes);
    // On failure the shapes gathered so far are released with the list.
    if (!ImportModelFile(Source::Resource, path, conveyor))
        return nullptr;
    return shapes;
}

} // namespace Interoperability::WaveFront
