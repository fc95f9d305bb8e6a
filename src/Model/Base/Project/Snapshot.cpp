/*
 * Loads and saves snapshots: a name, an optional thumbnail, a duration and a list of frames, each
 * with a time offset and its camera, DMX level and media stream records. There are two formats. In
 * the block tree parts are found by node name, and a reader given a node of another name returns
 * null without failing the context, so a caller can try several readers on one child. The stream
 * has no names: its layout is fixed by the order of the calls, so ReadStream and WriteStream must
 * change together. A reader that fails deletes what it has built and returns null, so no partly
 * read object gets out.
 */
#include "Model/Base/Project/Snapshot.h"

#include "Communication/Base/LaserImage.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/BoundedRead.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Imaging/ImageCodecs.h"
#include "Model/Base/Document/ChargedRecord.h"

#include <new>
#include <utility>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;

namespace
{

// Reads length bytes into out. The length comes from the file: it is checked against what the source holds,
// and a source that cannot tell (an inflated stream) is read in bounded pieces, so a forged length never takes
// more memory than the data really gives. A length of 0 reads nothing.
bool ReadCountedBytes(StreamReader& reader, Snapshot::Bytes& out)
{
    const std::uint32_t length = reader.ReadUInt32();
    // After a failed read the length means nothing, so it must not reach the bounded read.
    if (reader.HasFailed())
        return false;
    return Core::IO::ReadBoundedValues(reader, length, out);
}

void WriteCountedBytes(StreamWriter& writer, const Snapshot::Bytes& bytes)
{
    // The count is written for empty data too, because the reader expects it in every case. Three
    // bytes take 4 + 3 = 7 bytes in the stream, no bytes take 4.
    writer.WriteUInt32(bytes.Count());
    if (bytes.Count() != 0)
        writer.Write(bytes.Data(), bytes.Count());
}

// The data of the first child named name, copied into out; a missing child leaves out empty. False (context
// failed) when the copy cannot be had.
bool GetBytes(StreamingContext& context, const BlockTree* node, const String& name, Snapshot::Bytes& out)
{
    const BlockTree* child = node->FindChild(name);
    if (!child || child->GetSize() == 0)
        return true;
    // Append adds to what is there, so out has to be empty on entry. A count below the child's
    // size means that the bytes were not all taken.
    if (out.Append(child->GetData(), child->GetSize()) != child->GetSize())
    {
        context.SetFailed();
        return false;
    }
    return true;
}

bool AddBytes(StreamingContext& context, BlockTree* node, const String& name, const Snapshot::Bytes& bytes)
{
    return node->AddData(context, name, bytes.Data(), bytes.Count());
}

// The list takes the item on the call: when its storage cannot grow it deletes the item itself, so the caller
// never touches the item again either way.
template <typename T> bool AddOwned(Core::Types::Collections::PtrArrayList<T>& list, T* item)
{
    // A null item gives false before the list is touched.
    return item && list.AddOwned(item);
}

// A new frame or record for a reader, charged to the read budget (MakeChargedRecord).
template <typename T, typename... Arguments> T* Make(StreamingContext& context, Arguments&&... arguments)
{
    return MakeChargedRecord<T>(context, std::forward<Arguments>(arguments)...);
}

} // namespace

// Camera record

Snapshot::CameraRecord* Snapshot::CameraRecord::ReadTree(StreamingContext& context, const BlockTree* node)
{
    // Frame::ReadTree relies on this null without failure to go on to the next kind of record.
    if (!node || node->GetName() != String(u"CR"))
        return nullptr;
    auto* record = Make<CameraRecord>(context);
    if (!record)
        return nullptr;
    node->GetGuid(context, u"CI", record->CameraIdentifier);
    node->GetMatrix4f(context, u"T", record->Transformation);
    // One test after the last field covers both reads, since the context keeps its failure.
    if (context.HasFailed())
    {
        delete record;
        return nullptr;
    }
    return record;
}

// Returns the new node, or null when it could not be created or filled; a node that lacks a field
// is deleted and not left for the caller.
BlockTree* Snapshot::CameraRecord::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* node = BlockTree::Create(u"CR", parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    if (!node->AddGuid(context, u"CI", CameraIdentifier) || !node->AddMatrix4f(context, u"T", Transformation))
    {
        delete node;
        return nullptr;
    }
    return node;
}

// DMX levels record

Snapshot::DmxLevelsRecord* Snapshot::DmxLevelsRecord::ReadTree(StreamingContext& context, const BlockTree* node)
{
    if (!node || node->GetName() != String(u"FCR"))
        return nullptr;
    auto* record = Make<DmxLevelsRecord>(context);
    if (!record)
        return nullptr;
    node->GetGuid(context, u"FI", record->FixtureIdentifier);
    node->GetGuid(context, u"AMLI", record->ActiveModeLibraryIdentifier);
    // The result can be ignored: GetBytes marks the context failed, and that is tested next.
    GetBytes(context, node, u"LV", record->Levels);
    if (context.HasFailed())
    {
        delete record;
        return nullptr;
    }
    return record;
}

BlockTree* Snapshot::DmxLevelsRecord::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* node = BlockTree::Create(u"FCR", parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    if (!node->AddGuid(context, u"FI", FixtureIdentifier) ||
        !node->AddGuid(context, u"AMLI", ActiveModeLibraryIdentifier) || !AddBytes(context, node, u"LV", Levels))
    {
        delete node;
        return nullptr;
    }
    return node;
}

// The reader must stand exactly at the start of a record, as there is no marker to check. The
// fields follow the order in which Frame::WriteStream writes them.
Snapshot::DmxLevelsRecord* Snapshot::DmxLevelsRecord::ReadStream(StreamingContext& context, StreamReader& reader)
{
    auto* record = Make<DmxLevelsRecord>(context);
    if (!record)
        return nullptr;
    record->FixtureIdentifier = reader.ReadGuid();
    record->ActiveModeLibraryIdentifier = reader.ReadGuid();
    ReadCountedBytes(reader, record->Levels);
    if (Failed(context, reader))
    {
        // The context is not marked here; Frame::ReadStream tests the reader as well and marks it
        // there.
        delete record;
        return nullptr;
    }
    return record;
}

// Media stream record

Snapshot::MediaStreamRecord::MediaStreamRecord(const String& name, const Core::Types::Ref<Core::Imaging::Image>& video,
                                               const Core::Types::Ref<Communication::Base::LaserImage>& laser)
    : Name(name)
{
    // The images are encoded once, at construction, and only the bytes are kept. If encoding
    // fails, whatever it left behind is dropped, so the data is either a complete JPEG or empty.
    if (video && !Core::Imaging::EncodeJpeg(*video, VideoFrameData))
        VideoFrameData = Bytes();
    // The laser frame is handled on its own, so a failure in one image does not cost the record
    // the other.
    if (laser && !laser->WriteBytes(LaserFrameData))
        LaserFrameData = Bytes();
}

Snapshot::MediaStreamRecord* Snapshot::MediaStreamRecord::ReadTree(StreamingContext& context, const BlockTree* node)
{
    if (!node || node->GetName() != String(u"MSFR"))
        return nullptr;
    // Null images skip the encoding in the constructor; the stored bytes are filled in directly
    // below and are not decoded here.
    auto* record = Make<MediaStreamRecord>(context, String(u""), nullptr, nullptr);
    if (!record)
        return nullptr;
    node->GetString(context, u"MSRD", record->Name);
    GetBytes(context, node, u"VFD", record->VideoFrameData);
    GetBytes(context, node, u"LFD", record->LaserFrameData);
    if (context.HasFailed())
    {
        delete record;
        return nullptr;
    }
    return record;
}

BlockTree* Snapshot::MediaStreamRecord::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* node = BlockTree::Create(u"MSFR", parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    // A null name is stored as an empty string, so the node has its name entry in either case.
    const String name = !Name.IsNotNull() ? String(u"") : Name;
    if (!node->AddString(context, u"MSRD", name) || !AddBytes(context, node, u"VFD", VideoFrameData) ||
        !AddBytes(context, node, u"LFD", LaserFrameData))
    {
        delete node;
        return nullptr;
    }
    return node;
}

// Frame

bool Snapshot::Frame::AddCameraRecord(CameraRecord* record)
{
    // After this call the record belongs to the frame or is already deleted, so a caller that gets
    // false must not delete it.
    return AddOwned(cameras, record);
}

bool Snapshot::Frame::AddDmxLevelsRecord(DmxLevelsRecord* record)
{
    return AddOwned(levels, record);
}

bool Snapshot::Frame::AddMediaStreamRecord(MediaStreamRecord* record)
{
    return AddOwned(media, record);
}

// Searches in list order, so the first of several records with the same name wins. The result
// still belongs to the frame.
const Snapshot::MediaStreamRecord* Snapshot::Frame::FindMediaStreamRecord(const String& name) const
{
    // A null name finds nothing, even if a record has a null name too.
    if (!name.IsNotNull())
        return nullptr;
    for (const MediaStreamRecord* record : media)
    {
        if (record->Name == name)
            return record;
    }
    return nullptr;
}

Snapshot::Frame* Snapshot::Frame::ReadTree(StreamingContext& context, const BlockTree* node)
{
    if (!node || node->GetName() != String(u"Frame"))
        return nullptr;
    auto* frame = Make<Frame>(context);
    if (!frame)
        return nullptr;
    node->GetDword(context, u"TimeOffset", frame->TimeOffset);
    for (const BlockTree* child : node->GetChildren())
    {
        if (context.HasFailed())
            break;
        // The three readers are tried in turn and each checks the node's name first, so at most
        // one of them reads the child. Children of other names are ignored. If the matching reader
        // fails, the others reject the node by its name and the loop ends at its next test.
        if (CameraRecord* camera = CameraRecord::ReadTree(context, child))
        {
            // The record is already gone when adding fails, so only the context is marked.
            if (!frame->AddCameraRecord(camera))
                context.SetFailed();
        }
        else if (DmxLevelsRecord* levels = DmxLevelsRecord::ReadTree(context, child))
        {
            if (!frame->AddDmxLevelsRecord(levels))
                context.SetFailed();
        }
        else if (MediaStreamRecord* media = MediaStreamRecord::ReadTree(context, child))
        {
            if (!frame->AddMediaStreamRecord(media))
                context.SetFailed();
        }
    }
    // Needed after the loop as well, because a failure in the last child is not seen by the test
    // inside it.
    if (context.HasFailed())
    {
        delete frame;
        return nullptr;
    }
    return frame;
}

BlockTree* Snapshot::Frame::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* node = BlockTree::Create(u"Frame", parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    // Once written is false, the short-circuit keeps the remaining records from being written.
    bool written = node->AddDword(context, u"TimeOffset", TimeOffset);
    for (const CameraRecord* record : cameras)
        written = written && record->WriteTree(context, node);
    for (const DmxLevelsRecord* record : levels)
        written = written && record->WriteTree(context, node);
    for (const MediaStreamRecord* record : media)
        written = written && record->WriteTree(context, node);
    if (!written || context.HasFailed())
    {
        // Marked here for any record that returned null, so that the caller finds the failure in
        // the context too.
        context.SetFailed();
        delete node;
        return nullptr;
    }
    return node;
}

// Reads the time offset, then three lists, each right after its own count: cameras, DMX levels,
// media streams. A failure in one list makes the later ones count as empty, and the single test at
// the end frees the frame.
Snapshot::Frame* Snapshot::Frame::ReadStream(StreamingContext& context, StreamReader& reader)
{
    auto* frame = Make<Frame>(context);
    if (!frame)
        return nullptr;
    frame->TimeOffset = reader.ReadUInt32();

    // Counts come from the file; every element reads bytes, so a forged count ends at the end of the data.
    std::uint32_t count = reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        Core::Types::Uuid camera = reader.ReadGuid();
        Core::Types::Composite::Matrix4f transformation;
        // The matrix is read as the raw bytes of its array, just as WriteStream writes them, so
        // the element type, size and order in memory are part of the format.
        reader.ReadExactly(transformation.m, sizeof transformation.m);
        if (Failed(context, reader))
            break;
        // The record is created only once its bytes have arrived, so a stream that ends early
        // costs no further allocation.
        auto* record = Make<CameraRecord>(context, camera, transformation);
        if (record && !frame->AddCameraRecord(record))
            context.SetFailed();
    }

    // After a failure the count is taken as 0 and the reader is not asked again.
    count = Failed(context, reader) ? 0 : reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        // A null record is passed over here; if it came from a failure, the loop condition ends
        // the loop.
        DmxLevelsRecord* record = DmxLevelsRecord::ReadStream(context, reader);
        if (record && !frame->AddDmxLevelsRecord(record))
            context.SetFailed();
    }

    count = Failed(context, reader) ? 0 : reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        // Media records have no ReadStream of their own. The record is created first and filled in
        // place, so until it is added every failure has to delete it here.
        auto* record = Make<MediaStreamRecord>(context, String(u""), nullptr, nullptr);
        if (!record)
            break;
        record->Name = reader.ReadString();
        ReadCountedBytes(reader, record->VideoFrameData);
        // The second length would be read from the wrong place if the first block had failed.
        if (!reader.HasFailed())
            ReadCountedBytes(reader, record->LaserFrameData);
        if (Failed(context, reader))
        {
            delete record;
            context.SetFailed();
            break;
        }
        if (!frame->AddMediaStreamRecord(record))
            context.SetFailed();
    }

    // All three loops leave through this test. Records already added belong to the frame, while
    // those not yet added were dealt with in their loop.
    if (Failed(context, reader))
    {
        delete frame;
        context.SetFailed();
        return nullptr;
    }
    return frame;
}

// Returns nothing, so a write error has to be looked for in the writer. An empty frame takes 16
// bytes: the time offset and three counts of 0, four bytes each.
void Snapshot::Frame::WriteStream(StreamWriter& writer) const
{
    writer.WriteUInt32(TimeOffset);
    writer.WriteUInt32(cameras.Count());
    for (const CameraRecord* record : cameras)
    {
        writer.WriteGuid(record->CameraIdentifier);
        // The whole array goes out at once, with no count before it, because its size is fixed.
        writer.Write(record->Transformation.m, sizeof record->Transformation.m);
    }
    writer.WriteUInt32(levels.Count());
    for (const DmxLevelsRecord* record : levels)
    {
        writer.WriteGuid(record->FixtureIdentifier);
        writer.WriteGuid(record->ActiveModeLibraryIdentifier);
        WriteCountedBytes(writer, record->Levels);
    }
    writer.WriteUInt32(media.Count());
    for (const MediaStreamRecord* record : media)
    {
        // Name, video and laser must stay in this order; empty image data still writes its count
        // of 0.
        writer.WriteString(record->Name);
        WriteCountedBytes(writer, record->VideoFrameData);
        WriteCountedBytes(writer, record->LaserFrameData);
    }
}

// Snapshot

Snapshot::Snapshot(Document* document)
    : ProjectItem(document, TypeId), Name(this, NameId, String(u"")), Thumbnail(this, ThumbnailId)
{
}

Snapshot::~Snapshot() = default;

Snapshot* Snapshot::Create(Document* document)
{
    // Running out of memory gives null instead of an exception, which both readers turn into a
    // failed context.
    return new (std::nothrow) Snapshot(document);
}

bool Snapshot::AddFrame(Frame* frame)
{
    // The same ownership rule as for the records of a frame: whatever the result, the caller gives
    // up the frame.
    return AddOwned(frames, frame);
}

Snapshot* Snapshot::ReadTree(StreamingContext& context, const BlockTree* node, Document* document)
{
    if (!node || node->GetName() != String(u"Snapshot"))
        return nullptr;
    Snapshot* snapshot = Create(document);
    if (!snapshot)
    {
        context.SetFailed();
        return nullptr;
    }
    // The name is written straight into the property's storage and not through a setter.
    node->GetString(context, u"Name", *snapshot->Name.GetValuePointer());
    // The thumbnail is optional: without that child the property stays as constructed, and reading
    // goes on.
    if (const BlockTree* thumbnail = node->FindChild(u"Thumbnail"))
        *snapshot->Thumbnail.GetValuePointer() =
            Core::Imaging::Image::ReadFromBlockTree(context, thumbnail, u"Thumbnail");
    for (const BlockTree* child : node->GetChildren())
    {
        if (context.HasFailed())
            break;
        // The loop visits the thumbnail and other children too; Frame::ReadTree returns null for
        // them, and they are skipped.
        if (Frame* frame = Frame::ReadTree(context, child))
        {
            if (!snapshot->AddFrame(frame))
                context.SetFailed();
        }
    }
    node->GetDword(context, u"Duration", snapshot->duration);
    // This covers the name, the thumbnail, the last frame and the duration in one test.
    if (context.HasFailed())
    {
        delete snapshot;
        return nullptr;
    }
    return snapshot;
}

Snapshot* Snapshot::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    Snapshot* snapshot = Create(document);
    if (!snapshot)
    {
        context.SetFailed();
        return nullptr;
    }
    *snapshot->Name.GetValuePointer() = reader.ReadString();
    // A flag byte tells whether a thumbnail follows. The failure test comes after the flag is
    // read, so a flag from a failed read does not start an image.
    if (reader.ReadUInt8() != 0 && !reader.HasFailed())
        *snapshot->Thumbnail.GetValuePointer() = Core::Imaging::Image::ReadFromStream(context, reader);
    // The number of frames is not checked against a limit; the loop condition ends it at the first
    // failure instead.
    const std::uint32_t count = Failed(context, reader) ? 0 : reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        Frame* frame = Frame::ReadStream(context, reader);
        if (frame && !snapshot->AddFrame(frame))
            context.SetFailed();
    }
    // The duration is read even after a failure; its value then does not matter, since the
    // snapshot is deleted just below.
    snapshot->duration = reader.ReadUInt32();
    if (Failed(context, reader))
    {
        delete snapshot;
        context.SetFailed();
        return nullptr;
    }
    return snapshot;
}

BlockTree* Snapshot::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* node = BlockTree::Create(u"Snapshot", parent);
    if (!node)
    {
        context.SetFailed();
        return nullptr;
    }
    const String name = !Name.Get().IsNotNull() ? String(u"") : Name.Get();
    bool written = node->AddString(context, u"Name", name);
    // A snapshot without a thumbnail gets no such child, which ReadTree accepts.
    if (written && Thumbnail.Get())
        written = Thumbnail.Get()->WriteToBlockTree(context, node, u"Thumbnail") != nullptr;
    for (const Frame* frame : frames)
        written = written && frame->WriteTree(context, node);
    // The duration is looked up by name on reading, so its place after the frames matters only to
    // the stream format.
    written = written && node->AddDword(context, u"Duration", duration);
    // The context is tested as well, so a failure marked during writing counts even if each call
    // gave a result. The node is deleted together with what was written into it.
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        delete node;
        return nullptr;
    }
    return node;
}

void Snapshot::WriteStream(StreamWriter& writer) const
{
    writer.WriteString(Name.Get());
    const Core::Imaging::Image* thumbnail = Thumbnail.Get().Get();
    // The flag stands before the image so that ReadStream knows whether to read one. With neither
    // thumbnail nor frames, 9 bytes follow the name: the flag, a frame count of 0 and the
    // duration.
    writer.WriteUInt8(thumbnail ? 1 : 0);
    if (thumbnail)
        thumbnail->WriteToStream(writer);
    writer.WriteUInt32(frames.Count());
    for (const Frame* frame : frames)
        frame->WriteStream(writer);
    writer.WriteUInt32(duration);
}

} // namespace Model::Base
