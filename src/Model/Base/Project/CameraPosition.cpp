#include "Model/Base/Project/CameraPosition.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"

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
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    *position->Transformation.GetValuePointer() = m;
    *position->FocalDistance.GetValuePointer() = focalDistance;
    return position.release();
}

bool CameraPosition::WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    ProjectItem::WriteStream(writer);
    Object::WriteStreamMatrix(writer, Transformation.Get());
    writer.WriteFloat(FocalDistance.Get());
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

void CameraPosition::Store(Project& project, std::uint32_t number, const Camera& camera)
{
    Document::ChangeScope scope(&project);
    while (project.CameraPositions.GetCount() <= number)
        project.CameraPositions.Add(new CameraPosition(&project));
    CameraPosition* position = project.CameraPositions.Get(number);
    position->Transformation.Set(camera.Transformation.Get(), true);
    position->FocalDistance.Set(camera.GetFocalDistance(), true);
}

bool CameraPosition::Recall(const Project& project, std::uint32_t number, Camera& camera)
{
    const CameraPosition* position = project.CameraPositions.Get(number);
    if (!position)
        return false;
    return camera.SetPose(Camera::Pose{position->Transformation.Get(), position->FocalDistance.Get()});
}

} // namespace Model::Base
