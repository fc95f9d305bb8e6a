#pragma once

#include "Model/Base/Resources/Resources.h"

namespace Interoperability::WaveFront
{

// The Wavefront imports of the built-in resources: laser images, meshes and plot outlines of embedded OBJ
// models, each read by an importer of its own.
class ResourceImporter : public Model::Base::Resources::Importer
{
public:
    Core::Types::Ref<Communication::Base::LaserImage> ImportLaserImage(const Core::Types::String& path,
                                                                       Core::Types::Color colour) override;
    Core::Types::Ref<Core::Types::Composite::Mesh> ImportMesh(const Core::Types::String& path) override;
    Core::Types::Ref<Model::Plots::PlotSymbol::ShapeList> ImportShapes(const Core::Types::String& path) override;
};

} // namespace Interoperability::WaveFront
