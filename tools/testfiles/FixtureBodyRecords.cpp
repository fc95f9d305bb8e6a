/*
 * Writes a fixture housing and the part around it in two forms from the same records: a tree of
 * named keys and a flat byte stream. The tree functions leave out values that are not set, while
 * the stream functions have fixed positions and fill the gaps with defaults. The part functions
 * call the housing functions for the nested body, so a change to the housing's layout also changes
 * the part's.
 */
#include "testfiles/FixtureBodyRecords.h"

namespace TestFiles
{

TreeNode FixtureBodyTree(const FixtureBodyRecord& record, const std::string& name)
{
    TreeNode element(name);
    // The tests here ask whether a value is set, not whether it is nonzero, so a stored 0 still
    // gets its key.
    if (record.shape)
        element.Int("BodyModel", *record.shape);
    // The size override wins over a real colour and fills the block with 0x40 bytes: colorSize 3
    // gives 40 40 40, and 0 gives an empty block. The stream form ignores it.
    if (record.colorSize)
        element.Data("BodyColor", Bytes(*record.colorSize, 0x40));
    else if (record.color)
        element.Color("BodyColor", record.color->red, record.color->green, record.color->blue, record.color->alpha);
    if (record.width)
        element.Float("BodyWidth", *record.width);
    if (record.height)
        element.Float("BodyHeight", *record.height);
    if (record.length)
        element.Float("BodyLength", *record.length);
    if (record.apertureWidth)
        element.Float("BodyApertureWidth", *record.apertureWidth);
    if (record.geometry)
        AddBodyModelReference(element, "BodyGeometry", "BodyGeometryHash", *record.geometry);
    return element;
}

Bytes FixtureBodyStream(const FixtureBodyRecord& record)
{
    ByteWriter out;
    const RgbaRecord color = record.color.value_or(RgbaRecord{});
    out.I32(record.shape.value_or(0));
    out.U8(color.blue).U8(color.green).U8(color.red).U8(color.alpha);
    out.F32(record.width.value_or(0)).F32(record.height.value_or(0));
    out.F32(record.length.value_or(0)).F32(record.apertureWidth.value_or(0));
    // The flag tells a reader whether a reference follows. Without one the record is 25 bytes: 4
    // for the shape, 4 for the colour, 16 for the floats and 1 for the flag.
    if (record.geometry)
        out.U8(1).Raw(BodyModelReferenceStream(*record.geometry));
    else
        out.U8(0);
    return out.Data();
}

TreeNode FixturePartTree(const FixturePartRecord& record)
{
    TreeNode element(record.name);
    if (record.body)
        element.Adopt(FixtureBodyTree(*record.body, "Body"));
    if (record.hostPartIndex)
        element.Int("HostPartIndex", *record.hostPartIndex);
    if (record.hostAxis)
        element.Int("HostAxis", *record.hostAxis);
    if (record.hostAxisIndex)
        element.Int("HostAxisIndex", *record.hostAxisIndex);
    if (record.hostAxisOrigin)
        element.Floats("HostAxisOrigin",
                       {(*record.hostAxisOrigin)[0], (*record.hostAxisOrigin)[1], (*record.hostAxisOrigin)[2]});
    if (record.hostAxisDirection)
        element.Floats("HostAxisDirection", {(*record.hostAxisDirection)[0], (*record.hostAxisDirection)[1],
                                             (*record.hostAxisDirection)[2]});
    if (record.hostAxisRange)
        element.Float("HostAxisRange", *record.hostAxisRange);
    if (record.hostAxisMinTime)
        element.Float("HostAxisMinTime", *record.hostAxisMinTime);
    return element;
}

Bytes FixturePartStream(const FixturePartRecord& record)
{
    ByteWriter out;
    // The empty part index becomes -1 rather than 0, which keeps it distinct from a stored index
    // 0.
    out.I32(record.hostPartIndex.value_or(-1)).I32(record.hostAxis.value_or(0)).I32(record.hostAxisIndex.value_or(0));
    for (const Point3& p : {record.hostAxisOrigin.value_or(Point3{}), record.hostAxisDirection.value_or(Point3{})})
        out.F32(p[0]).F32(p[1]).F32(p[2]);
    out.F32(record.hostAxisRange.value_or(0)).F32(record.hostAxisMinTime.value_or(0));
    // A missing housing is written as an empty one, so the stream cannot tell the two apart. With
    // no geometry the whole part takes 44 + 25 = 69 bytes.
    out.Raw(FixtureBodyStream(record.body.value_or(FixtureBodyRecord{})));
    return out.Data();
}

} // namespace TestFiles
