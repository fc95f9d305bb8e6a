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

} // namespace TestFiles
