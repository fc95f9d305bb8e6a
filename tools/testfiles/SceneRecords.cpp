/*
 * Writes a scene and its per-object records as stream bytes or as a "Scene" element, with both
 * forms sharing the same 64-byte matrix encoding.
 */
#include "testfiles/SceneRecords.h"

namespace TestFiles
{

namespace
{

Bytes MatrixBytes(const std::array<float, 16>& values)
{
    ByteWriter out;
    for (float value : values)
        out.F32(value);
    return out.Data();
}

} // namespace

Bytes SceneStream(const SceneRecord& record)
{
    ByteWriter out;
    out.Guid(record.identifier);
    out.CountedString(record.name);
    out.I32(record.dmxControlSlot);
    // A stated count replaces the number written but not the loop below: a stated 5 with two
    // records gives the count 5 followed by two 81-byte entries.
    out.U32(record.statedCount.value_or(static_cast<std::uint32_t>(record.records.size())));
    for (const SceneObjectRecord& object : record.records)
    {
        out.Guid(object.object);
        out.Raw(MatrixBytes(object.transformation));
        out.U8(object.hidden ? 1 : 0);
    }
    return out.Data();
}

TreeNode SceneTree(const SceneRecord& record)
{
    TreeNode node("Scene");
    node.Guid("Identifier", record.identifier);
    // A scene without a name gets no "Name" key at all.
    if (record.name)
        node.String("Name", *record.name);
    node.Int("DMXControlSlot", record.dmxControlSlot);
    for (const SceneObjectRecord& object : record.records)
    {
        TreeNode& child = node.Child("ObjectRecord");
        child.Guid("Identifier", object.object);
        child.Data("Transformation", MatrixBytes(object.transformation));
        child.Bool("Hidden", object.hidden);
    }
    return node;
}

} // namespace TestFiles
