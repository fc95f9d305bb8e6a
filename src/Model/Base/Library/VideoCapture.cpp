/*
 * Publishes a capture device's picture as a real-time video stream for as long as the node is
 * attached. Attaching creates the stream from the current property values, and later property
 * changes reach it through Notify. Detaching drops the reference. Whether a stream exists is told
 * by the video reference alone, so the code that uses it checks for null first.
 */
#include "Model/Base/Library/VideoCapture.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Video.h"

#include <memory>

namespace Model::Base
{

using Core::Types::String;

VideoCapture::VideoCapture(Document* document) : ProjectItem(document, TypeId) {}

VideoCapture::~VideoCapture() = default;

void VideoCapture::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    ProjectItem::Attach(parent, undoRedo, silent);
    // The base class attaches first, because IsAttached and the lookup of the manager depend on
    // its result. A stream that exists already is kept.
    if (IsAttached() && !video)
        CreateVideo();
}

void VideoCapture::Detach(bool undoRedo)
{
    ProjectItem::Detach(undoRedo);
    // The last reference ends the stream, which leaves both managers and tells its consumers.
    video.Reset();
}

void VideoCapture::CreateVideo()
{
    video = Model::RealTime::Video::Create(ProjectServices::RealTimeManagerOf(this), GetIdentifier(), Name.Get(),
                                           FrameWidth, FrameHeight);
    // Without a stream the node still works as plain data: Notify skips it and GetVideo returns
    // null.
    if (!video)
        return;
    video->ShowBlankFrame();
    video->SetSource(DeviceLink.Get());
}

void VideoCapture::Notify(const Change& change)
{
    if (IsAttached() && video)
    {
        if (change.code == NameId)
            video->SetName(Name.Get());
        else if (change.code == DeviceLinkId)
            video->SetSource(DeviceLink.Get());
    }
    ProjectItem::Notify(change);
}

void VideoCapture::Accept(ProjectVisitor& visitor)
{
    visitor.VisitVideoCapture(this);
}

VideoCapture* VideoCapture::ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                       Document* document)
{
    auto capture = std::make_unique<VideoCapture>(document);
    const String name = reader.ReadString();
    const String link = reader.ReadString();
    const String description = reader.ReadString();
    // The three reads are checked once, together. Null strings become empty ones, written straight
    // into the property values.
    if (!reader.HasFailed())
    {
        *capture->Name.GetValuePointer() = name.IsNotNull() ? name : String(u"");
        *capture->DeviceLink.GetValuePointer() = link.IsNotNull() ? link : String(u"");
        *capture->Description.GetValuePointer() = description.IsNotNull() ? description : String(u"");
    }
    return FinishStreamRead(std::move(capture), context, reader);
}

void VideoCapture::WriteStream(Core::IO::StreamWriter& writer) const
{
    // ReadStream reads the strings by position, so this order must match its own.
    writer.WriteString(Name.Get());
    writer.WriteString(DeviceLink.Get());
    writer.WriteString(Description.Get());
}

} // namespace Model::Base
