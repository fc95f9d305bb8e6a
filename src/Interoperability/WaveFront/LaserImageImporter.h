#pragma once

#include "Communication/Base/LaserImage.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Ref.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/Importer.h"

namespace Interoperability::WaveFront
{

// Turns the lines of a model drawn in the XZ plane into a blanked laser path: a line that does not start where
// the previous one ended starts with a dark move to its start; each line then adds a lit point at its end in the
// given colour. The image plane is (x, -z); y is dropped. Groups and faces break the path.
class LaserImageImportConveyor : public ImportConveyor
{
public:
    LaserImageImportConveyor(Core::Types::Collections::ValBuffer<Communication::Base::LaserImage::RawVertex>& target,
                             Core::Types::Color colour)
        : target(target), colour(colour)
    {
    }

    void BeginGroup(Core::Types::String name) override;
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
    Core::Types::Collections::ValBuffer<Communication::Base::LaserImage::RawVertex>& target;
    Core::Types::Color colour;
    Core::Types::Composite::Vector3f lastPoint;
    bool hasLastPoint = false;
};

// Imports laser images from models of the embedded file library; reports are discarded and nothing cancels.
class LaserImageImporter : public Importer
{
public:
    bool IsCancelled() override { return false; }
    void Report(int, Core::Types::String) override {}
    void ReportProgress() override {}

    // The laser image of the embedded OBJ model at path with its lit points in colour (alpha is not used), or
    // null when the model cannot be read.
    static Core::Types::Ref<Communication::Base::LaserImage> ImportLaserImage(const Core::Types::String& path,
                                                                              Core::Types::Color colour);
};

} // namespace Interoperability::WaveFront
