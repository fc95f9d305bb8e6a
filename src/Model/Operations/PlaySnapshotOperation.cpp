/*
 * Plays one snapshot frame into the project by a single walk under a read lock, in which each
 * visited node looks up its own record in the frame. Levels go to the universes as overrides and
 * decoded media go to the brokers during the walk, while camera moves are only collected. They are
 * applied afterwards in a document change of their own, by a second walk that finds the cameras
 * again. The same walk with a null frame releases overrides and media. Decoded media are shared
 * within a run, and the context carries image identities from one run to the next.
 */
#include "Model/Operations/PlaySnapshotOperation.h"

#include "Communication/Base/LaserImage.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/Universe.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Model::Operations
{

using Core::Types::String;
using Core::Types::Uuid;
using Model::Base::Snapshot;

namespace
{

// The first levels record of the frame for the node and mode; null when there is none.
const Snapshot::DmxLevelsRecord* FindLevels(const Snapshot::Frame& frame, const Uuid& node, const Uuid& mode)
{
    for (const Snapshot::DmxLevelsRecord* record : frame.GetDmxLevelsRecords())
    {
        // Both identifiers must match, so levels recorded for a node in another mode are not
        // applied to its present one.
        if (record && record->FixtureIdentifier == node && record->ActiveModeLibraryIdentifier == mode)
            return record;
    }
    return nullptr;
}

// With a frame: the record's levels over at most count channels from start on (nothing without a record).
// Without one: the override of those channels released.
void ApplyLevels(Model::Base::Universe& universe, const Snapshot::Frame* frame, const Uuid& node, const Uuid& mode,
                 std::uint16_t start, std::uint32_t count)
{
    if (!frame)
    {
        // Releases the full channel count, whatever number of levels an earlier frame wrote.
        universe.ClearOverrideLevels(start, static_cast<std::uint16_t>(count));
        return;
    }
    const Snapshot::DmxLevelsRecord* record = FindLevels(*frame, node, mode);
    if (!record)
        return;
    const std::uint32_t levels = record->Levels.Count();
    // The shorter side limits the write: 20 channels with a record of 16 levels write 16, and this
    // call leaves the other 4 channels as they were.
    const auto written = static_cast<std::uint16_t>(std::min(count, levels));
    universe.SetOverrideLevels(start, written, record->Levels.Data());
}

bool IsJpeg(const Snapshot::Bytes& data)
{
    const std::uint32_t n = data.Count();
    const std::uint8_t* p = data.Data();
    // Checks the start marker FF D8 and the end marker FF D9, so a frame cut off before its end
    // fails. More than 3 bytes are required so that the two markers cannot overlap.
    return n > 3 && p[0] == 0xFF && p[1] == 0xD8 && p[n - 2] == 0xFF && p[n - 1] == 0xD9;
}

bool IsPng(const Snapshot::Bytes& data)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint32_t n = std::min<std::uint32_t>(data.Count(), 8);
    return n > 0 && std::memcmp(data.Data(), signature, n) == 0;
}

Model::Base::Universe* PatchedUniverse(Model::Base::UniversePatchable& node)
{
    return node.GetPatch().universe.Get();
}

} // namespace

void PlaySnapshotOperationContext::GetVideoState(const String& name, std::uint32_t width, std::uint32_t height,
                                                 Uuid& identity, std::uint32_t& revision)
{
    MediaStreamVideoState* state = nullptr;
    for (MediaStreamVideoState* candidate : states)
    {
        if (candidate->name == name)
        {
            state = candidate;
            break;
        }
    }
    if (!state)
    {
        auto made = std::make_unique<MediaStreamVideoState>();
        made->name = name;
        state = made.get();
        // The list takes ownership only when the add succeeds. Until the release below, the unique
        // pointer still owns the state and frees it on the early return.
        if (!states.AddOwned(made.get()))
        {
            // The list cannot grow: this frame gets an identity of its own and nothing is kept.
            identity = Uuid::Create();
            revision = 1;
            return;
        }
        made.release();
    }
    // A new state starts at 0 by 0, so its first real size also lands here. Frames of 640x480,
    // 640x480 and 1280x720 give revisions 1, 2 and 1, the last under a new identity.
    if (state->width != width || state->height != height)
    {
        state->width = width;
        state->height = height;
        state->identity = Uuid::Create();
        state->revision = 0;
    }
    ++state->revision;
    identity = state->identity;
    revision = state->revision;
}

const Uuid& PlaySnapshotOperation::GetTextureGeneratorModeIdentifier(std::int32_t patchMode)
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static const std::array<Uuid, 6> identifiers = {
        Uuid::FromString(String(u"D32CA1A7-F336-4235-8A09-F15B5815DDCF")),
        Uuid::FromString(String(u"402EAC60-BF26-4F5E-AEAD-B827D49FB127")),
        Uuid::FromString(String(u"44B5ABE7-9F3C-4B31-A5FF-38DE2227EC8D")),
        Uuid::FromString(String(u"013DA5F9-DF58-44CC-AE06-8845236B3480")),
        Uuid::FromString(String(u"7D20C913-FBF8-4874-AE54-2D05EFA19926")),
        Uuid::FromString(String(u"8B80054E-01FB-416F-A575-BA1458C6CDE8")),
    };
    return identifiers[patchMode >= 0 && patchMode < 6 ? patchMode : 0];
}

void PlaySnapshotOperation::Execute(Model::Base::Project& project, const Snapshot::Frame* frame,
                                    PlaySnapshotOperationContext* context, CameraMoves* deferred)
{
    CameraMoves local;
    CameraMoves& moves = deferred ? *deferred : local;
    {
        // The block ends the read lock before MoveCameras opens its change; the moves must not be
        // applied inside it.
        Model::Base::Document::ReadScope read(project.GetDocument());
        PlaySnapshotOperation operation(frame, context, moves);
        project.Accept(operation, false);
    }
    if (!deferred && !local.empty())
        MoveCameras(project, local);
}

namespace
{

// Finds the cameras of the moves again, by identifier, inside the change that moves them.
class CameraMover : public Model::Base::ProjectVisitor
{
public:
    // Keeps a reference to the moves, so the list must outlive the walk.
    explicit CameraMover(const PlaySnapshotOperation::CameraMoves& moves)
        : ProjectVisitor(FilterAll, ScopeObjectsAndViews), moves(moves)
    {
    }
    void VisitCamera(Model::Base::Camera* camera) override
    {
        // Checked again because the document may have changed between the collecting walk and this
        // change. A camera removed in the meantime is simply not visited, and its move has no
        // effect.
        if (!camera->GetPatch().universe.Get())
            return;
        // The last move of a camera wins, as when each was set in turn.
        const PlaySnapshotOperation::CameraMove* found = nullptr;
        for (const PlaySnapshotOperation::CameraMove& move : moves)
        {
            if (move.camera == camera->GetIdentifier())
                found = &move;
        }
        if (found)
            camera->Transformation.Set(found->transformation, false);
    }

private:
    const PlaySnapshotOperation::CameraMoves& moves;
};

} // namespace

void PlaySnapshotOperation::MoveCameras(Model::Base::Project& project, const CameraMoves& moves)
{
    // Avoids opening a document change that would alter nothing.
    if (moves.empty())
        return;
    Model::Base::Document::ChangeScope change(project.GetDocument());
    CameraMover mover(moves);
    project.Accept(mover, false);
}

void PlaySnapshotOperation::VisitFixture(Model::Base::Fixture* fixture)
{
    for (Model::Base::FixtureController* controller : fixture->Controllers)
    {
        if (!controller)
            continue;
        const Model::Base::FixtureControllerMode* mode = controller->GetActiveMode();
        Model::Base::Universe* universe = PatchedUniverse(*controller);
        if (!mode || !universe)
            continue;
        // The record is looked up by the fixture's identifier, not the controller's: two
        // controllers of one fixture in the same mode take the same levels, each written from its
        // own start channel. The mask keeps the count within the 16 bits that ApplyLevels casts it
        // to.
        ApplyLevels(*universe, frame, fixture->GetIdentifier(), mode->LibraryIdentifier,
                    controller->Patch.channel.Get(), mode->Parameters.Count() & 0xFFFF);
    }
}

void PlaySnapshotOperation::VisitLightingFixture(Model::Base::LightingFixture* fixture)
{
    VisitFixture(fixture);
    // The levels are handled by the call above; the media follow here, and only lighting fixtures
    // ask for the laser image as well as the video.
    ShowMedia(fixture->GetMediaBroker(), fixture->VideoStream.Get().path, true);
}

void PlaySnapshotOperation::VisitMaterial(Model::Base::Material* material)
{
    ShowMedia(material->GetVideoStreamBroker(), material->VideoStream.Get().path, false);
}

void PlaySnapshotOperation::ShowMedia(Model::Base::MediaStreamBroker& broker, const String& stream, bool laser)
{
    // A node without a stream name is left alone, in the run without a frame too.
    if (!stream.IsNotNull() || stream.IsEmpty())
        return;
    if (!frame)
    {
        broker.ClearSnapshotFrames();
        return;
    }
    // Without a record for the stream the broker keeps what it has. A record whose video did not
    // decode still gets here, with a null image.
    if (const MediaRecordContent* content = GetMediaRecordContent(stream))
        broker.SetSnapshotFrames(content->video, laser ? content->laser : nullptr);
}

void PlaySnapshotOperation::VisitTextureGenerator(Model::Base::TextureGenerator* generator)
{
    Model::Base::Universe* universe = PatchedUniverse(*generator);
    if (!universe)
        return;
    // A generator has no mode object, so a fixed identifier chosen by its patch mode stands in for
    // the mode in the record lookup.
    ApplyLevels(*universe, frame, generator->GetIdentifier(), GetTextureGeneratorModeIdentifier(generator->PatchMode.Get()),
                generator->Patch.channel.Get(), generator->GetChannelCount());
}

void PlaySnapshotOperation::VisitCamera(Model::Base::Camera* camera)
{
    if (!frame || !PatchedUniverse(*camera))
        return;
    for (const Snapshot::CameraRecord* record : frame->GetCameraRecords())
    {
        if (record && record->CameraIdentifier == camera->GetIdentifier())
        {
            // Only noted here, since the walk holds a read lock and setting the placement is a
            // document change. The first record for the camera is used.
            moves.push_back(CameraMove{camera->GetIdentifier(), record->Transformation});
            return;
        }
    }
}

const PlaySnapshotOperation::MediaRecordContent* PlaySnapshotOperation::GetMediaRecordContent(const String& name)
{
    if (!frame || !name.IsNotNull())
        return nullptr;
    // Nodes that show the same stream share one decoded content, so the stream's revision rises
    // once a run and not once for each node. A name without a record is not remembered and is
    // looked up again.
    for (const auto& content : contents)
    {
        if (content->name == name)
            return content.get();
    }
    const Snapshot::MediaStreamRecord* record = frame->FindMediaStreamRecord(name);
    if (!record)
        return nullptr;
    auto content = std::make_unique<MediaRecordContent>();
    content->name = name;
    const Snapshot::Bytes& video = record->VideoFrameData;
    // Data with neither signature is not handed to the decoder; the content is still kept, with a
    // null video.
    if (video.Count() > 0 && (IsJpeg(video) || IsPng(video)))
    {
        Core::Types::Ref<Core::Imaging::Image> image(
            Core::Imaging::Image::DecodeWithIdentity(Uuid::Create(), video.Data(), video.Count(), false, false));
        // The image is decoded under a fresh identity, which is replaced here by the stream's
        // lasting one. Without a context the fresh one stays, and each run's image counts as new.
        if (image && context)
        {
            Uuid identity;
            std::uint32_t revision = 0;
            context->GetVideoState(name, image->GetWidth(), image->GetHeight(), identity, revision);
            image->SetIdentity(identity, revision);
        }
        content->video = image;
    }
    // Read independently of the video, so a record may give either image, both or none.
    if (record->LaserFrameData.Count() > 0)
        content->laser = Communication::Base::LaserImage::ReadBytes(record->LaserFrameData.Data(),
                                                                    record->LaserFrameData.Count());
    contents.push_back(std::move(content));
    // The pointer stays valid until the operation ends: the vector holds unique pointers, so its
    // growth does not move the contents.
    return contents.back().get();
}

} // namespace Model::Operations
