#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class Camera;
class Project;

// A stored view: a camera placement and focal distance kept in the project under a number (its index in the
// project's list), so a view can be brought back to it. Never drawn, never visited.
class CameraPosition : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x450000;
    static constexpr std::uint32_t TransformationId = TypeId + 1;
    static constexpr std::uint32_t FocalDistanceId = TypeId + 2;

    // A position with the placement of a new camera: 20 m out on +z, looking at the origin.
    explicit CameraPosition(Document* document);
    ~CameraPosition() override;

    // One record of the project stream: the project-item part, 16 floats and the focal distance. Null with the
    // context failed when it cannot be read.
    static CameraPosition* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                      Document* document);
    // The same record; false (context failed) when writing failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // Stores the camera's view as number n of the project, in one change and one undo group: the positions up to
    // n that are missing are appended with the defaults, then position n takes the camera's placement and focal
    // distance, all with undo steps (one undo takes it all back).
    static void Store(Project& project, std::uint32_t number, const Camera& camera);
    // Brings the camera back to position n without an undo step; false, nothing changed, when the project has no
    // position n or its values are not finite.
    static bool Recall(const Project& project, std::uint32_t number, Camera& camera);

    DocumentProperty<Core::Types::Composite::Matrix4f> Transformation;
    DocumentProperty<float> FocalDistance{this, FocalDistanceId, 20.0f};
};

} // namespace Model::Base
