/*
 * Writes photometric tables and the optics that hold them, as bytes or as tree elements. An optics
 * record has a minimum and a maximum end, and both pass through the same pair of helpers, so the
 * two ends cannot drift apart in layout.
 */
#include "testfiles/PhotometricRecords.h"

namespace TestFiles
{

namespace
{

// The length prefix counts bytes, not values: three floats are preceded by 12.
void WriteFloats(ByteWriter& out, const std::vector<float>& values)
{
    out.U32(static_cast<std::uint32_t>(values.size() * 4));
    for (float value : values)
        out.F32(value);
}

void WriteEndStream(ByteWriter& out, const OpticsEndRecord& end, std::uint32_t version)
{
    // Older versions have room for one angle, so 20 and 30 are stored as 25 and cannot be told
    // apart again.
    if (version > 230000020)
        out.F32(end.horizontal).F32(end.vertical);
    else
        out.F32((end.horizontal + end.vertical) / 2);
    out.F32(end.lumen);
    out.U8(end.table ? 1 : 0);
    if (end.table)
        out.Raw(IesTableStream(*end.table));
}

void WriteEndTree(TreeNode& node, const std::string& prefix, const OpticsEndRecord& end)
{
    node.Float(prefix + "FieldAngle", end.horizontal);
    // Equal angles leave a single key, which then stands for both directions.
    if (end.vertical != end.horizontal)
        node.Float(prefix + "FieldVerticalAngle", end.vertical);
    node.Float(prefix + "FieldLumen", end.lumen);
    if (end.table)
        node.Adopt(IesTableTree(prefix + "FieldIesData", *end.table));
}

} // namespace

// The three lengths are written as they stand, with no check that the samples match the angle
// counts, so mismatched tables can be produced.
Bytes IesTableStream(const IesTableRecord& record)
{
    ByteWriter out;
    out.I32(record.photometricType);
    WriteFloats(out, record.vertical);
    WriteFloats(out, record.horizontal);
    WriteFloats(out, record.samples);
    return out.Data();
}

TreeNode IesTableTree(const std::string& key, const IesTableRecord& record)
{
    TreeNode node(key);
    node.Int("PhotometricType", record.photometricType)
        .Floats("VerticalAngles", record.vertical)
        .Floats("HorizontalAngles", record.horizontal)
        .Floats("Samples", record.samples);
    return node;
}

Bytes OpticsStream(const OpticsRecord& record, std::uint32_t version)
{
    ByteWriter out;
    out.Guid(record.libraryIdentifier).CountedString(record.name).F32(record.rating);
    WriteEndStream(out, record.minimum, version);
    WriteEndStream(out, record.maximum, version);
    return out.Data();
}

TreeNode OpticsTree(const OpticsRecord& record)
{
    TreeNode node("Optics");
    node.Guid("LibraryIdentifier", record.libraryIdentifier);
    if (record.name)
        node.String("Name", *record.name);
    node.Float("Rating", record.rating);
    WriteEndTree(node, "Min", record.minimum);
    WriteEndTree(node, "Max", record.maximum);
    return node;
}

} // namespace TestFiles
