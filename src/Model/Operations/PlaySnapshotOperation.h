#pragma once

#include "Core/Destructable.h"
#include "Core/Imaging/Image.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Project/Snapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Communication::Base
{
class LaserImage;
}

namespace Model::Base
{
class MediaStreamBroker;
class Project;
} // namespace Model::Base

namespace Model::Operations
{

// What one player keeps from frame to frame: for each media stream the size of its last decoded frame and the
// identity its frames carry, so that the renderer sees one image of rising revision while a stream keeps its
// size (a texture it can update in place) and a new identity when the size changes.
class PlaySnapshotOperationContext : public Core::ReferenceCounted
{
public:
    struct MediaStreamVideoState : Core::Destructable
    {
        Core::Types::String name{u""};
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        Core::Types::Uuid identity;
        std::uint32_t revision = 0;
    };

    // The state of the named stream (made when new): a size that differs from the last one gives a new random
    // identity and starts the revisions again; every call counts the revision up, so the first frame of a size
    // is revision 1.
    void GetVideoState(const Core::Types::String& name, std::uint32_t width, std::uint32_t height,
                       Core::Types::Uuid& identity, std::uint32_t& revision);

    std::uint32_t GetStateCount() const { return states.Count(); }

private:
    Core::Types::Collections::PtrArrayList<MediaStreamVideoState> states;
};

// Applies one frame of a snapshot to the live project: the frame's DMX levels become override levels of the
// universes that fixture controllers and texture generators are patched to, its video and laser frames are shown
// through the media brokers of lighting fixtures and materials, and its camera records move the DMX-patched
// cameras. The run without a frame takes the override levels and the media frames back; cameras stay where the
// last frame put them.
//
// Threads and locks: the walk runs under a read lock of the document (taken here; a caller may hold one or the
// write lock already); override levels and broker frames take only their own small locks. Moving a camera is a
// change of the document, so it must not run while a lock that another changing thread may wait for is held:
// a caller that holds one (the snapshot player holds its own lock while it walks) asks for the camera moves
// instead and applies them with MoveCameras once it has let go. Nothing is reported: missing records, unpatched
// nodes, controllers without a valid mode and media that do not decode are passed over.
class PlaySnapshotOperation : public Model::Base::ProjectVisitor
{
public:
    struct CameraMove
    {
        Core::Types::Uuid camera;
        Core::Types::Composite::Matrix4f transformation;
    };
    using CameraMoves = std::vector<CameraMove>;

    // The media of one stream decoded for this run (either image may be null).
    struct MediaRecordContent : Core::Destructable
    {
        Core::Types::String name{u""};
        Core::Types::Ref<Core::Imaging::Image> video;
        Core::Types::Ref<Communication::Base::LaserImage> laser;
    };

    // The identifier a texture generator's levels record carries as its mode, by the generator's patch mode
    // (any mode outside 0..5 takes mode 0's).
    static const Core::Types::Uuid& GetTextureGeneratorModeIdentifier(std::int32_t patchMode);

    // Applies the frame (null: the run without a frame). The context may be null (decoded frames then carry fresh
    // identities). With deferred null the camera moves are applied before the call returns; otherwise they are
    // appended there for MoveCameras.
    static void Execute(Model::Base::Project& project, const Model::Base::Snapshot::Frame* frame,
                        PlaySnapshotOperationContext* context, CameraMoves* deferred = nullptr);
    static void ExecuteWithoutFrame(Model::Base::Project& project) { Execute(project, nullptr, nullptr); }
    // In one change without undo: each camera found by its identifier and still patched to a universe takes
    // its transformation.
    static void MoveCameras(Model::Base::Project& project, const CameraMoves& moves);

    void VisitMaterial(Model::Base::Material* material) override;
    void VisitTextureGenerator(Model::Base::TextureGenerator* generator) override;
    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;
    void VisitFixture(Model::Base::Fixture* fixture) override;
    void VisitCamera(Model::Base::Camera* camera) override;

    // The content of the stream in the current frame, decoded at most once a run; null without a frame, for a
    // null name or when the frame holds no record of that name.
    const MediaRecordContent* GetMediaRecordContent(const Core::Types::String& name);

private:
    PlaySnapshotOperation(const Model::Base::Snapshot::Frame* frame, PlaySnapshotOperationContext* context,
                          CameraMoves& moves)
        : ProjectVisitor(FilterAll, ScopeProject), frame(frame), context(context), moves(moves)
    {
    }

    void ShowMedia(Model::Base::MediaStreamBroker& broker, const Core::Types::String& stream, bool laser);

    const Model::Base::Snapshot::Frame* frame;
    PlaySnapshotOperationContext* context;
    CameraMoves& moves;
    std::vector<std::unique_ptr<MediaRecordContent>> contents;
};

} // namespace Model::Operations
