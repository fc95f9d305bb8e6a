/*
 * Forwards each kind of resource request to the importer for that kind and returns its result
 * unchanged, including null for a model that cannot be read.
 */
#include "Interoperability/WaveFront/ResourceImporter.h"

#include "Interoperability/WaveFront/LaserImageImporter.h"
#include "Interoperability/WaveFront/MeshImporter.h"
#include "Interoperability/WaveFront/PlotSymbolImporter.h"

namespace Interoperability::WaveFront
{

Core::Types::Ref<Communication::Base::LaserImage> ResourceImporter::ImportLaserImage(const Core::Types::String& path,
                                                                                     Core::Types::Color colour)
{
    return LaserImageImporter::ImportLaserImage(path, colour);
}

Core::Types::Ref<Core::Types::Composite::Mesh> ResourceImporter::ImportMesh(const Core::Types::String& path)
{
    // The importer lives for this call only, so calls share no importer state; the returned
    // reference keeps the mesh alive after it.
    MeshImporter importer;
    return importer.ImportMesh(path);
}

Core::Types::Ref<Model::Plots::PlotSymbol::ShapeList> ResourceImporter::ImportShapes(const Core::Types::String& path)
{
    PlotSymbolImporter importer;
    return importer.ImportShapes(path);
}

} // namespace Interoperability::WaveFront
