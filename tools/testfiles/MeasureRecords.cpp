/*
 * Writes one measure record either as a positional stream or as a keyed "Measure" element.
 * Precision and label visibility reach only the stream.
 */
#include "testfiles/MeasureRecords.h"

namespace TestFiles
{

Bytes MeasureStream(const MeasureRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(2).I32(r.type);
    WriteObjectPart(out, r.object);
    WriteMatrix(out, r.startHandle);
    WriteMatrix(out, r.endHandle);
    // At 230000012 the label part still follows the end handle directly; from 230000013 four bytes
    // of precision separate them.
    if (v > 230000012)
        out.I32(r.precision);
    WriteLabelPart(out, r.labelVisible, r.labelPlotTop, r.labelPlotFront, r.labelPlotSection, v);
    return out.Data();
}

TreeNode MeasureTree(const MeasureRecord& r)
{
    TreeNode element("Measure");
    AddObjectPartKeys(element, r.object);
    element.Int("Type", r.type);
    element.Floats("StartHandleTransformation", MatrixElements(r.startHandle));
    // The stream has no such switch and always holds both handles.
    if (r.endHandleKey)
        element.Floats("EndHandleTransformation", MatrixElements(r.endHandle));
    AddLabelKeys(element, r.labelPlotTop, r.labelPlotFront, r.labelPlotSection);
    return element;
}

} // namespace TestFiles
