/*
 * Turns test records into two parallel forms: a flat run of bytes through ByteWriter and keyed
 * elements through TreeNode. The helpers append to a writer or element that the caller owns, so a
 * test object can put its marker and shape straight after the shared object part. Groups recurse
 * over themselves and the test objects. The stream carries no keys, so the order of the writes is
 * the format itself.
 */
#include "testfiles/ObjectRecords.h"

#include <algorithm>

namespace TestFiles
{

std::vector<float> MatrixElements(const Matrix& m)
{
    return std::vector<float>(m.begin(), m.end());
}

void WriteObjectPart(ByteWriter& out, const ObjectPartRecord& r)
{
    WriteProjectItemHead(out, r.identifier, r.customProperties);
    WriteMatrix(out, r.transformation);
    WriteMatrix(out, r.plotTop);
    WriteMatrix(out, r.plotFront);
    WriteMatrix(out, r.plotSection);
    out.Guid(r.layer).Guid(r.motionFixture);
    // Only the low byte is kept: 2 stays 2, but 256 becomes 0 and reads as false, while the tree
    // form keeps all four bytes.
    out.U8(static_cast<std::uint8_t>(r.includeInScenes));
    out.U8(static_cast<std::uint8_t>(r.hidden));
    out.U8(static_cast<std::uint8_t>(r.affectsLight));
    out.CountedString(r.unit).CountedString(r.note);
}

void AddObjectPartKeys(TreeNode& element, const ObjectPartRecord& r)
{
    AddProjectItemKeys(element, r.identifier, r.customProperties);
    // This cuts short the object part alone; the marker, shape and extra keys that TestObjectTree
    // adds afterwards are still written.
    if (!r.treeKeys)
        return;
    const auto elements = [](const Matrix& m) { return std::vector<float>(m.begin(), m.end()); };
    element.Floats("Transformation", elements(r.transformation));
    element.Floats("PlotTopTransformation", elements(r.plotTop));
    element.Floats("PlotFrontTransformation", elements(r.plotFront));
    element.Floats("PlotSectionTransformation", elements(r.plotSection));
    element.Guid("Layer", r.layer).Guid("MotionFixture", r.motionFixture);
    element.Dword("IncludeInScenes", r.includeInScenes).Dword("Hidden", r.hidden).Dword("AffectsLight", r.affectsLight);
    if (r.unit)
        element.String("Unit", *r.unit);
    if (r.note)
        element.String("Note", *r.note);
}

void WriteLabelPart(ByteWriter& out, std::uint8_t visible, const Matrix& top, const Matrix& front,
                    const Matrix& section, std::uint32_t version)
{
    // Version 2020000002 itself has no byte; with 2020000003 the label grows by one.
    if (version > 2020000002)
        out.U8(visible);
    WriteMatrix(out, top);
    WriteMatrix(out, front);
    WriteMatrix(out, section);
}

void AddLabelKeys(TreeNode& element, const Matrix& top, const Matrix& front, const Matrix& section)
{
    element.Floats("UnitAnnotationPlotTopTransformation", MatrixElements(top));
    element.Floats("UnitAnnotationPlotFrontTransformation", MatrixElements(front));
    element.Floats("UnitAnnotationPlotSectionTransformation", MatrixElements(section));
}

Bytes TestObjectStream(const TestObjectRecord& r)
{
    ByteWriter out;
    // The leading 0 tells a test object from a group, which leads with 1, so one member list can
    // hold both.
    out.I32(0).I32(r.kind);
    WriteObjectPart(out, r.object);
    out.U32(r.marker);
    if (r.body)
        out.Raw(BodyModelReferenceStream(*r.body));
    return out.Data();
}

TreeNode TestObjectTree(const TestObjectRecord& r)
{
    TreeNode selectable("Selectable");
    // Has to be a reference, so that the keys below land in the child held by selectable and not
    // in a copy.
    TreeNode& element = selectable.Child(r.className);
    AddObjectPartKeys(element, r.object);
    element.Dword("Marker", r.marker);
    if (r.body)
        AddBodyModelReference(element, "Body", "BodyModelHash", *r.body);
    // Calling an empty std::function throws, hence the test.
    if (r.extraKeys)
        r.extraKeys(element);
    return selectable;
}

Bytes GroupStream(const GroupRecord& record)
{
    ByteWriter out;
    out.I32(1);
    // A member group counts as one, however much it holds: two groups and three objects give 5.
    out.U32(static_cast<std::uint32_t>(record.members.size() + record.objects.size()));
    for (const GroupRecord& member : record.members)
        out.Raw(GroupStream(member));
    for (const TestObjectRecord& object : record.objects)
        out.Raw(TestObjectStream(object));
    return out.Data();
}

TreeNode GroupTree(const GroupRecord& record)
{
    TreeNode element("Selectable");
    for (const GroupRecord& member : record.members)
        element.Adopt(GroupTree(member));
    for (const TestObjectRecord& object : record.objects)
        element.Adopt(TestObjectTree(object));
    return element;
}

TreeNode PolygonTree(const PolygonRecord& r)
{
    TreeNode element("Polygon");
    if (r.edgeBits)
        element.Data("E", Bytes{*r.edgeBits});
    if (r.corners)
    {
        ByteWriter corners;
        for (float value : *r.corners)
            corners.F32(value);
        Bytes bytes = corners.Data();
        // Nine floats make 36 bytes; a cornerBytes of 35 cuts into the last float, and 40 adds
        // four zero bytes.
        bytes.resize(r.cornerBytes, 0);
        element.Data("V", bytes);
    }
    return element;
}

Bytes MappingRegionStream(const MappingRegionRecord& r)
{
    ByteWriter out;
    WriteProjectItemHead(out, r.identifier, r.customProperties);
    out.CountedString(r.name);
    out.I32(r.resolutionWidth).I32(r.resolutionHeight).I32(r.xOffset).I32(r.yOffset).I32(r.width).I32(r.height);
    return out.Data();
}

Bytes MaterialColorStream(const MaterialColorRecord& r, std::uint32_t version)
{
    ByteWriter out;
    if (version <= 2019000003)
    {
        out.Raw(r.packed.data(), r.packed.size());
        return out.Data();
    }
    out.I32(r.model);
    // Versions between the two limits, such as 2019000005, store the model and components with no
    // name, 16 bytes in all.
    if (version >= 2019000011)
        out.CountedString(r.name);
    for (std::int32_t component : r.components)
        out.I32(component);
    return out.Data();
}

Bytes LibraryItemFile(const Bytes& body, std::uint32_t version, std::optional<std::uint32_t> statedSize)
{
    ByteWriter out;
    // A 20-byte body states 28. A given statedSize changes this field alone; the body is written
    // whole either way.
    out.U32(statedSize.value_or(static_cast<std::uint32_t>(body.size() + 8))).U32(version).Raw(body);
    return out.Data();
}

} // namespace TestFiles
