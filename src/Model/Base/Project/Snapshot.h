#pragma once

#include "Core/Destructable.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Communication::Base
{
class LaserImage;
}

namespace Model::Base
{

// A recorded piece of a show: a named sequence of timed frames, each holding the camera positions, the DMX levels
// of fixture controllers and texture generators, and single encoded video and laser frames of media streams that
// were live at that moment. Frames keep their stored order; playback takes them in that order.
//
// Block-tree form: element "Snapshot" with "Name", an optional "Thumbnail" image element, one "Frame" element per
// frame and "Duration"; a frame holds "TimeOffset" and its records as "CR" (camera: "CI", "T"), "FCR" (levels:
// "FI", "AMLI", "LV") and "MSFR" (media: "MSRD", "VFD", "LFD") elements.
// Stream form: name, has-thumbnail byte and image, u32 frame count and the frames, u32 duration; a frame is its
// u32 time offset followed by the three record lists, each with a u32 count first.
class Snapshot : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x3F0000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t ThumbnailId = TypeId + 2;

    using Bytes = Core::Types::Collections::ValBuffer<std::uint8_t>;

    class CameraRecord : public Core::Destructable
    {
    public:
        CameraRecord() = default;
        CameraRecord(const Core::Types::Uuid& camera, const Core::Types::Composite::Matrix4f& transformation)
            : CameraIdentifier(camera), Transformation(transformation)
        {
        }

        Core::Types::Uuid CameraIdentifier;
        // Identity when a stored record has none.
        Core::Types::Composite::Matrix4f Transformation;

        static CameraRecord* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    };

    class DmxLevelsRecord : public Core::Destructable
    {
    public:
        DmxLevelsRecord() = default;
        DmxLevelsRecord(const Core::Types::Uuid& fixture, const Core::Types::Uuid& activeMode)
            : FixtureIdentifier(fixture), ActiveModeLibraryIdentifier(activeMode)
        {
        }

        Core::Types::Uuid FixtureIdentifier;
        Core::Types::Uuid ActiveModeLibraryIdentifier;
        // One level per DMX channel from the controller's start channel on.
        Bytes Levels;

        static DmxLevelsRecord* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
        // Null when the context or the reader failed.
        static DmxLevelsRecord* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    };

    class MediaStreamRecord : public Core::Destructable
    {
    public:
        // A given video image is kept as JPEG bytes, a given laser image in its byte form; null gives no data.
        MediaStreamRecord(const Core::Types::String& name, const Core::Types::Ref<Core::Imaging::Image>& video,
                          const Core::Types::Ref<Communication::Base::LaserImage>& laser);

        Core::Types::String Name;
        // One encoded video frame (JPEG or PNG); empty when there is none.
        Bytes VideoFrameData;
        // One laser frame in the laser-image byte form; empty when there is none.
        Bytes LaserFrameData;

        static MediaStreamRecord* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    };

    class Frame : public Core::Destructable
    {
    public:
        std::uint32_t TimeOffset = 0; // milliseconds after the start of the pass

        const Core::Types::Collections::PtrArrayList<CameraRecord>& GetCameraRecords() const { return cameras; }
        const Core::Types::Collections::PtrArrayList<DmxLevelsRecord>& GetDmxLevelsRecords() const { return levels; }
        const Core::Types::Collections::PtrArrayList<MediaStreamRecord>& GetMediaStreamRecords() const { return media; }

        // Append and take ownership; false (the record deleted) when the list cannot grow.
        bool AddCameraRecord(CameraRecord* record);
        bool AddDmxLevelsRecord(DmxLevelsRecord* record);
        bool AddMediaStreamRecord(MediaStreamRecord* record);

        // The first media record whose name equals name exactly; null when none or name is null.
        const MediaStreamRecord* FindMediaStreamRecord(const Core::Types::String& name) const;

        static Frame* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node);
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
        static Frame* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
        void WriteStream(Core::IO::StreamWriter& writer) const;

    private:
        Core::Types::Collections::PtrArrayList<CameraRecord> cameras;
        Core::Types::Collections::PtrArrayList<DmxLevelsRecord> levels;
        Core::Types::Collections::PtrArrayList<MediaStreamRecord> media;
    };

    explicit Snapshot(Document* document);
    ~Snapshot() override;

    // An empty snapshot: no name text, no thumbnail, no frames, duration 0.
    static Snapshot* Create(Document* document);

    DocumentProperty<Core::Types::String> Name;
    DocumentProperty<Core::Types::Ref<Core::Imaging::Image>> Thumbnail;

    const Core::Types::Collections::PtrArrayList<Frame>& GetFrames() const { return frames; }
    // Appends and takes ownership; false (the frame deleted) when the list cannot grow.
    bool AddFrame(Frame* frame);

    // Length of one pass in milliseconds; 0 plays once without looping.
    std::uint32_t GetDuration() const { return duration; }
    void SetDuration(std::uint32_t milliseconds) { duration = milliseconds; }

    // Null without touching the context for an element of another name; null with the context failed when the
    // snapshot is damaged.
    static Snapshot* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* node, Document* document);
    // Null with the context failed when the context or the reader has failed by the end.
    static Snapshot* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                Document* document);
    // The new child element, or null (no element left, context failed) when a nested write failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // Failures stay in the writer's sticky flag.
    void WriteStream(Core::IO::StreamWriter& writer) const;

private:
    Core::Types::Collections::PtrArrayList<Frame> frames;
    std::uint32_t duration = 0;
};

} // namespace Model::Base
