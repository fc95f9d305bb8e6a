/*
 * Writes a snapshot and its timed frames as one flat byte stream or as nested tree elements. The
 * stream puts a u32 count before each list and byte block, which is how their ends can be found;
 * the tree needs no counts, since each record is a child of its own. Both forms keep the order of
 * the vectors and take camera matrices from MatrixBytes.
 */
#include "testfiles/SnapshotRecords.h"

namespace TestFiles
{

namespace
{

// The count is in bytes. An empty block is still written, as a zero count with nothing after it.
void CountedBytes(ByteWriter& out, const Bytes& bytes)
{
    out.U32(static_cast<std::uint32_t>(bytes.size()));
    out.Raw(bytes);
}

Bytes MatrixBytes(const std::array<float, 16>& values)
{
    ByteWriter out;
    for (float value : values)
        out.F32(value);
    return out.Data();
}

} // namespace

Bytes SnapshotStream(const SnapshotRecord& record)
{
    ByteWriter out;
    out.CountedString(record.name);
    // With this flag at 0 no thumbnail data follows, so the frame count comes next.
    out.U8(0);
    out.U32(static_cast<std::uint32_t>(record.frames.size()));
    for (const SnapshotFrameRecord& frame : record.frames)
    {
        out.U32(frame.timeOffset);
        out.U32(static_cast<std::uint32_t>(frame.cameras.size()));
        for (const SnapshotCameraRecord& camera : frame.cameras)
        {
            out.Guid(camera.camera);
            out.Raw(MatrixBytes(camera.transformation));
        }
        out.U32(static_cast<std::uint32_t>(frame.levels.size()));
        for (const SnapshotLevelsRecord& levels : frame.levels)
        {
            out.Guid(levels.fixture);
            out.Guid(levels.activeMode);
            CountedBytes(out, levels.levels);
        }
        out.U32(static_cast<std::uint32_t>(frame.media.size()));
        for (const SnapshotMediaRecord& media : frame.media)
        {
            out.CountedString(media.name);
            CountedBytes(out, media.video);
            CountedBytes(out, media.laser);
        }
    }
    // An absent duration and a duration of 0 give the same bytes here; only the tree form tells
    // them apart.
    out.U32(record.duration.value_or(0));
    return out.Data();
}

TreeNode SnapshotTree(const SnapshotRecord& record)
{
    TreeNode node("Snapshot");
    node.String("Name", record.name);
    for (const SnapshotFrameRecord& frame : record.frames)
    {
        // Keep this a reference: the keys and children below must land in the node held by the
        // parent, not in a copy.
        TreeNode& element = node.Child("Frame");
        element.Dword("TimeOffset", frame.timeOffset);
        for (const SnapshotCameraRecord& camera : frame.cameras)
        {
            TreeNode& child = element.Child("CR");
            child.Guid("CI", camera.camera);
            child.Data("T", MatrixBytes(camera.transformation));
        }
        for (const SnapshotLevelsRecord& levels : frame.levels)
        {
            TreeNode& child = element.Child("FCR");
            child.Guid("FI", levels.fixture);
            child.Guid("AMLI", levels.activeMode);
            child.Data("LV", levels.levels);
        }
        for (const SnapshotMediaRecord& media : frame.media)
        {
            TreeNode& child = element.Child("MSFR");
            child.String("MSRD", media.name);
            child.Data("VFD", media.video);
            child.Data("LFD", media.laser);
        }
    }
    if (record.duration)
        node.Dword("Duration", *record.duration);
    return node;
}

} // namespace TestFiles
