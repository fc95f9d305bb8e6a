/*
 * Writes a static drawing as a selectable stream record for a given version or as a "Static"
 * element. The drawing name and the label reach only the stream, the transparency and the polygons
 * only the tree, so a test of those fields has to pick the matching form.
 */
#include "testfiles/StaticRecords.h"

namespace TestFiles
{

Bytes StaticStream(const StaticRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(4);
    WriteObjectPart(out, r.object);
    out.F32(r.drawingUnit);
    if (v > 230000006)
        out.CountedString(r.drawingName);
    out.CountedString(r.drawingBlock);
    WriteMatrix(out, r.drawingBlockRotation);
    out.Raw(BodyModelReferenceStream(r.body));
    // Without a material this 0 byte is the whole assignment: the mapping style and matrix are
    // skipped along with the material.
    out.U8(r.material ? 1 : 0);
    if (r.material)
    {
        out.Raw(MaterialStream(*r.material, v));
        out.I32(r.mappingStyle);
        WriteMatrix(out, r.mappingTransformation);
    }
    if (v >= 2020000016)
        WriteLabelPart(out, r.labelVisible, r.labelPlotTop, r.labelPlotFront, r.labelPlotSection, v);
    return out.Data();
}

TreeNode StaticTree(const StaticRecord& r)
{
    TreeNode element("Static");
    AddObjectPartKeys(element, r.object);
    element.Float("DrawingUnit", r.drawingUnit);
    if (r.drawingBlock)
        element.String("DrawingBlock", *r.drawingBlock);
    element.Floats("DrawingBlockRotation", MatrixElements(r.drawingBlockRotation));
    if (r.material)
    {
        TreeNode& assignment = element.Child("Material");
        // The material's element sits inside the assignment, and the mapping keys are added beside
        // it, not into it.
        assignment.Adopt(MaterialTree(*r.material));
        assignment.Int("MappingStyle", r.mappingStyle);
        assignment.Floats("MappingTransformation", MatrixElements(r.mappingTransformation));
    }
    if (r.transparency)
        element.Float("Transparency", *r.transparency);
    AddBodyModelReference(element, "Body", "BodyModelHash", r.body);
    for (const PolygonRecord& polygon : r.polygons)
        element.Adopt(PolygonTree(polygon));
    return element;
}

} // namespace TestFiles
