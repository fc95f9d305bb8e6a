/*
 * Builds a camera position node that starts 20 units along z, and reads one from a stream in a
 * fixed order: the base item's data, the matrix elements, then the focal distance.
 */
#include "Model/Base/CameraPosition.h"

#include "Core/IO/StreamReader.h"

#include <memory>

namespace Model::Base
{

using Core::Types::Composite::Matrix4f;

CameraPosition::CameraPosition(Document* document)
    : ProjectItem(document, TypeId), Transformation(this, TransformationId, Matrix4f::Translation(0.0f, 0.0f, 20.0f))
{
}

CameraPosition::~CameraPosition() = default;

CameraPosition* CameraPosition::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                           Document* document)
{
    auto position = std::make_unique<CameraPosition>(document);
    position->ProjectItem::ReadStream(context, reader);
    Matrix4f m;
    for (float& element : m.m)
        element = reader.ReadFloat();
    const float focalDistance = reader.ReadFloat();
    // One check covers every read above, so values from a failed read never reach the node's
    // properties; the early return destroys the half-read node through the unique_ptr.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    *position->Transformation.GetValuePointer() = m;
    *position->FocalDistance.GetValuePointer() = focalDistance;
    // Ownership passes to the caller here.
    return position.release();
}

} // namespace Model::Base
