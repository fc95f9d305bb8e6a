/*
 * Builds a laser image from the line segments of an embedded OBJ model. ImportLaserImage runs the
 * importer with a conveyor that appends vertices to a local buffer, then fills a new image from
 * it. The conveyor remembers where the last segment ended, so connected segments form one stroke;
 * faces add no vertices.
 */
#include "Interoperability/WaveFront/LaserImageImporter.h"

namespace Interoperability::WaveFront
{

using Communication::Base::LaserImage;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

void LaserImageImportConveyor::BeginGroup(Core::Types::String)
{
    // The next line starts a new stroke, even from the same point.
    hasLastPoint = false;
}

void LaserImageImportConveyor::AddLine(const Importer::Material*, const Vector3f& start, const Vector3f& end)
{
    // Exact comparison: only a line that starts precisely where the last one ended continues the stroke (a
    // not-a-number coordinate never does).
    if (!hasLastPoint || !(lastPoint.x == start.x && lastPoint.y == start.y && lastPoint.z == start.z))
    {
        LaserImage::RawVertex blank;
        blank.x = start.x;
        // The model is seen along its y axis: the point (1, 5, 2) lands at (1, -2), and its height
        // is dropped.
        blank.y = -start.z;
        target.Add(blank);
    }
    // Two joined segments A-B and B-C give three vertices: blank A, lit B, lit C.
    LaserImage::RawVertex lit;
    lit.x = end.x;
    lit.y = -end.z;
    lit.red = colour.red;
    lit.green = colour.green;
    lit.blue = colour.blue;
    target.Add(lit);
    lastPoint = end;
    hasLastPoint = true;
}

void LaserImageImportConveyor::AddTriangle(const Importer::Material*, const Vector3f[3], const Vector2f[3])
{
    // A face between two lines breaks the stroke, as a group does.
    hasLastPoint = false;
}

void LaserImageImportConveyor::AddTriangleWithNormals(const Importer::Material*, const Vector3f[3], const Vector3f[3],
                                                      const Vector2f[3])
{
    hasLastPoint = false;
}

void LaserImageImportConveyor::AddQuad(const Importer::Material*, const Vector3f[4], const Vector2f[4])
{
    hasLastPoint = false;
}

void LaserImageImportConveyor::AddQuadWithNormals(const Importer::Material*, const Vector3f[4], const Vector3f[4],
                                                  const Vector2f[4])
{
    hasLastPoint = false;
}

Core::Types::Ref<LaserImage> LaserImageImporter::ImportLaserImage(const Core::Types::String& path,
                                                                  Core::Types::Color colour)
{
    LaserImageImporter importer;
    Core::Types::Collections::ValBuffer<LaserImage::RawVertex> vertices;
    LaserImageImportConveyor conveyor(vertices, colour);
    // The importer has reported the reason by now; vertices gathered so far are discarded.
    if (!importer.ImportModelFile(Source::Resource, path, conveyor))
        return nullptr;
    Core::Types::Ref<LaserImage> image = LaserImage::Create(vertices.Count());
    if (!image)
        return nullptr;
    image->SetVertices(vertices.Data(), vertices.Count());
    return image;
}

} // namespace Interoperability::WaveFront
