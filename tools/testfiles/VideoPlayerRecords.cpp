/*
 * Writes a video player with its playlist as a tree element, and a video input node as a stream of
 * three strings.
 */
#include "testfiles/VideoPlayerRecords.h"

#include "testfiles/ProjectRecords.h"

namespace TestFiles
{

TreeNode VideoPlayerTree(const VideoPlayerRecord& record)
{
    TreeNode element("VideoPlayer");
    AddProjectItemKeys(element, record.identifier, {});
    element.String("Name", record.name);
    element.Guid("DMXPatchUniverse", record.patchUniverse);
    element.UInt16("DMXPatchChannel", record.patchChannel);
    for (const PlaylistEntryRecord& entry : record.entries)
    {
        TreeNode& child = element.Child("PlaylistEntry");
        AddProjectItemKeys(child, entry.identifier, {});
        child.String("FileName", entry.fileName);
        child.Bool("Loop", entry.loop);
    }
    return element;
}

Bytes VideoCaptureStream(const VideoCaptureRecord& record)
{
    ByteWriter out;
    // The stated count replaces the real length: 100 with the name "cam" writes 100 and then three
    // bytes. The name must be set here, as its characters are read directly.
    if (record.statedNameCount)
        out.U32(*record.statedNameCount).Raw(Bytes(record.name->begin(), record.name->end()));
    else
        out.CountedString(record.name);
    out.CountedString(record.deviceLink).CountedString(record.description);
    return out.Data();
}

} // namespace TestFiles
