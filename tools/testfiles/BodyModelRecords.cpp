/*
 * Turns triangles, lines and whole models into the byte layouts of stored body models. One
 * BodyModelContent feeds both forms: BodyModelTree packs it into nodes with one record per
 * triangle, while BodyModelStreamOf flattens it into per-corner arrays that BodyModelStream
 * writes. The reference functions at the end choose between a hash and a full model, by different
 * rules for the tree and for the stream.
 */
#include "testfiles/BodyModelRecords.h"

namespace TestFiles
{

namespace
{

void Points(ByteWriter& out, const std::array<Point3, 3>& points)
{
    for (const Point3& p : points)
    {
        out.F32(p[0]).F32(p[1]).F32(p[2]);
    }
}

void Coordinates(ByteWriter& out, const std::array<Point2, 3>& coordinates)
{
    for (const Point2& c : coordinates)
    {
        out.F32(c[0]).F32(c[1]);
    }
}

} // namespace

Bytes TexturedPolygonRecord(const TriangleRecord& triangle)
{
    ByteWriter out;
    Points(out, triangle.Positions);
    Points(out, triangle.Normals);
    Coordinates(out, triangle.Coordinates);
    // The size adds up as 36 + 36 + 24 + 4 = 100 bytes; the zero bytes fill the last group of
    // four.
    out.U8(triangle.EdgeBits).U8(0).U8(0).U8(0);
    return out.Data();
}

Bytes PositionPolygonRecord(const TriangleRecord& triangle)
{
    ByteWriter out;
    Points(out, triangle.Positions);
    // The unused bytes are nonzero here, so a reader that expects zeros in them, or takes them for
    // data, shows a difference.
    out.U32(0xA5A5A5A5u);
    out.U8(triangle.EdgeBits).U8(0xEE).U8(0xEE).U8(0xEE);
    return out.Data();
}

Bytes NormalPolygonRecord(const TriangleRecord& triangle)
{
    ByteWriter out;
    Points(out, triangle.Positions);
    Points(out, triangle.Normals);
    // This form has no room for edge bits or texture coordinates, so those of the triangle are
    // dropped.
    out.U32(0xA5A5A5A5u);
    return out.Data();
}

Bytes ImagePolygonRecord(const TriangleRecord& triangle, std::string_view identity)
{
    ByteWriter out;
    Points(out, triangle.Positions);
    Points(out, triangle.Normals);
    Coordinates(out, triangle.Coordinates);
    out.U32(0xA5A5A5A5u);
    if (identity.empty())
    {
        // Sixteen bytes are written even without an identity, since the fields after it sit at
        // fixed offsets.
        out.Raw(Bytes(16, 0));
    }
    else
    {
        out.Guid(identity);
    }
    out.U32(0xA5A5A5A5u);
    out.U8(triangle.EdgeBits).U8(0xEE).U8(0xEE).U8(0xEE);
    return out.Data();
}

Bytes LineRecord(const Point3& start, const Point3& end, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                 std::uint8_t alpha)
{
    ByteWriter out;
    out.F32(start[0]).F32(start[1]).F32(start[2]).F32(end[0]).F32(end[1]).F32(end[2]);
    // Blue comes first here, unlike the "C" node and the stream blocks, which start with red.
    out.U8(blue).U8(green).U8(red).U8(alpha);
    return out.Data();
}

Bytes Concatenate(const std::vector<Bytes>& records)
{
    ByteWriter out;
    for (const Bytes& record : records)
    {
        out.Raw(record);
    }
    return out.Data();
}

TreeNode& PolygonBlockNode(TreeNode& model, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha,
                           std::uint32_t count)
{
    // Child returns the new "PB" node, so both values land inside it; the function itself returns
    // the model, ready for the next block.
    model.Child("PB").Color("C", red, green, blue, alpha).Dword("P", count);
    return model;
}

// Every length comes from the array it precedes, and nothing checks that the arrays or the block
// counts agree with each other. One triangle gives lengths 36, 36 and 24, then 3 edge flags.
Bytes BodyModelStream(const StreamModel& model)
{
    ByteWriter out;
    out.U32(static_cast<std::uint32_t>(model.Blocks.size()));
    for (const StreamBlock& block : model.Blocks)
    {
        out.U8(block.Red).U8(block.Green).U8(block.Blue).U8(block.Alpha);
        out.U8(0);
        out.F32(block.Smoothness).F32(block.Metallic).U32(block.Count);
    }
    out.U32(static_cast<std::uint32_t>(model.Positions.size() * 12));
    for (const Point3& p : model.Positions)
    {
        out.F32(p[0]).F32(p[1]).F32(p[2]);
    }
    out.U32(static_cast<std::uint32_t>(model.Normals.size() * 12));
    for (const Point3& n : model.Normals)
    {
        out.F32(n[0]).F32(n[1]).F32(n[2]);
    }
    out.U32(static_cast<std::uint32_t>(model.Coordinates.size() * 8));
    for (const Point2& c : model.Coordinates)
    {
        out.F32(c[0]).F32(c[1]);
    }
    out.U32(static_cast<std::uint32_t>(model.EdgeFlags.size()));
    for (std::uint8_t flag : model.EdgeFlags)
    {
        out.U8(flag);
    }
    // Joined first because the byte length goes before the records. Without lines a length of 0 is
    // still written, whereas the tree form leaves its line nodes out.
    const Bytes lines = Concatenate(model.Lines);
    out.U32(static_cast<std::uint32_t>(lines.size()));
    out.Raw(lines);
    return out.Data();
}

TreeNode BodyModelTree(const BodyModelContent& content, const std::string& name)
{
    TreeNode node(name);
    // The colour repeats the defaults of StreamBlock, which the stream form uses for the same
    // case; change both together or the two forms of one content differ.
    if (content.blocks.empty())
        PolygonBlockNode(node, 200, 200, 200, 255, static_cast<std::uint32_t>(content.triangles.size()));
    for (const StreamBlock& block : content.blocks)
        PolygonBlockNode(node, block.Red, block.Green, block.Blue, block.Alpha, block.Count);
    std::vector<Bytes> records;
    for (const TriangleRecord& triangle : content.triangles)
        records.push_back(TexturedPolygonRecord(triangle));
    // A stated count replaces only this number, not the records: 2 triangles with a stated count
    // of 5 still give 200 bytes of polygons.
    node.Dword("VNTEPolygonCount",
               content.statedTriangleCount.value_or(static_cast<std::uint32_t>(content.triangles.size())))
        .Data("VNTEPolygons", Concatenate(records));
    if (!content.lines.empty())
        node.Dword("LineCount", static_cast<std::uint32_t>(content.lines.size()))
            .Data("Lines", Concatenate(content.lines));
    return node;
}

StreamModel BodyModelStreamOf(const BodyModelContent& content)
{
    StreamModel model;
    model.Blocks = content.blocks;
    if (model.Blocks.empty())
    {
        StreamBlock block;
        block.Count = static_cast<std::uint32_t>(content.triangles.size());
        model.Blocks.push_back(block);
    }
    for (const TriangleRecord& triangle : content.triangles)
    {
        for (std::size_t k = 0; k < 3; ++k)
        {
            model.Positions.push_back(triangle.Positions[k]);
            model.Normals.push_back(triangle.Normals[k]);
            model.Coordinates.push_back(triangle.Coordinates[k]);
            // Bit k becomes the flag of corner k, as 0 or 1: EdgeBits 5 (binary 101) gives 1, 0,
            // 1. Higher bits are lost here, while the tree record keeps the whole byte.
            model.EdgeFlags.push_back(static_cast<std::uint8_t>((triangle.EdgeBits >> k) & 1u));
        }
    }
    model.Lines = content.lines;
    return model;
}

// The two parts are independent: with both set, both are written, and with neither the element
// stays unchanged.
void AddBodyModelReference(TreeNode& element, const std::string& bodyKey, const std::string& hashKey,
                           const BodyModelReferenceRecord& reference)
{
    if (reference.hash)
        element.Int(hashKey, *reference.hash);
    if (reference.model)
        element.Adopt(BodyModelTree(*reference.model, bodyKey));
}

// A hash wins here and a model beside it is ignored. With neither, an empty model follows the
// flag: one default block with count 0 and five zero lengths, 1 + 4 + 17 + 20 = 42 bytes in all.
Bytes BodyModelReferenceStream(const BodyModelReferenceRecord& reference)
{
    ByteWriter out;
    if (reference.hash)
        out.U8(1).I32(*reference.hash);
    else
        out.U8(0).Raw(BodyModelStream(BodyModelStreamOf(reference.model.value_or(BodyModelContent{}))));
    return out.Data();
}

TreeNode BodyModelStoreTree(const std::vector<BodyModelStoreEntry>& entries)
{
    TreeNode store("BodyModelStore");
    for (const BodyModelStoreEntry& entry : entries)
    {
        TreeNode& child = store.Child(entry.name);
        // An entry with neither hash nor model still leaves its named, empty child in the store.
        AddBodyModelReference(child, "BodyModel", "BodyModelHash", {entry.hash, entry.model});
    }
    return store;
}

} // namespace TestFiles
