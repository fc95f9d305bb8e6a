#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::RealTime
{
class Video;
}

namespace Model::Base
{

class ProjectVisitor;

// A video input node: makes a local capture device (a camera, a frame grabber) a media stream of the project.
// While it is attached to a project that the real-time manager serves, it publishes a video stream of the
// in-process media server "Video Players" (Model::RealTime::Video) under the path "VideoPlayers/{Name}", so the
// fixtures and materials bound to that path show the device's picture. It draws nothing and is not placed.
//
// The node's identifier is new in every run (files do not store it) and becomes the stream's identifier: brokers
// find the stream again by its path.
//
// - Attaching publishes the stream with a black 640 x 360 frame (announced in the communication manager's stream
//   list, so the project's brokers bound to its path connect, and added to the real-time manager's video list),
//   then hands it DeviceLink: the video thread opens the device on its next pass. An empty or unknown link gives
//   a stream that shows the black frame, or no frame, and opens nothing.
// - A new Name renames the stream without announcing the list again: connected brokers stay connected, and new
//   ones find it by the new path. A new DeviceLink reopens on the next pass. Description is only kept.
// - Detaching releases the stream: it leaves both managers' lists and its consumers are told.
//
// Stream form (no block-tree form): three strings, Name, DeviceLink and Description.
class VideoCapture : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x460000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t DeviceLinkId = TypeId + 2;
    static constexpr std::uint32_t DescriptionId = TypeId + 3;
    // The size the published stream's frames are scaled to.
    static constexpr std::uint32_t FrameWidth = 640;
    static constexpr std::uint32_t FrameHeight = 360;

    explicit VideoCapture(Document* document);
    ~VideoCapture() override;

    // The device's stable link, which the video input classes match against the devices they list.
    DocumentProperty<Core::Types::String> DeviceLink{this, DeviceLinkId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> Description{this, DescriptionId, Core::Types::String(u"")};
    // The name of the published stream.
    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};

    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    void Detach(bool undoRedo) override;
    void Notify(const Change& change) override;

    // VisitVideoCapture.
    void Accept(ProjectVisitor& visitor);

    // The published stream; null while detached or when the project has no real-time manager with a video media
    // server.
    Model::RealTime::Video* GetVideo() const { return video.Get(); }

    // One record of the project stream. Null with the context failed when it cannot be read.
    static VideoCapture* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                    Document* document);
    void WriteStream(Core::IO::StreamWriter& writer) const;

private:
    void CreateVideo();

    Core::Types::Ref<Model::RealTime::Video> video;
};

} // namespace Model::Base
