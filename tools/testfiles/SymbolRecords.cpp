/*
 * Writes a symbol as a selectable stream record or as a "Symbol" element. Versions are compared as
 * plain numbers, so the ten-digit 2019 values lie above the nine-digit 240 ones. The scale,
 * coordinate fields and extra values exist only in the stream, while labelKeys and treeSymbol
 * steer only the tree.
 */
#include "testfiles/SymbolRecords.h"

#include <vector>

namespace TestFiles
{

namespace
{

std::vector<float> Elements(const Matrix& m)
{
    return std::vector<float>(m.begin(), m.end());
}

} // namespace

Bytes SymbolStream(const SymbolRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(5);
    WriteObjectPart(out, r.object);
    if (v > 2020000002)
        out.U8(r.labelVisible);
    WriteMatrix(out, r.labelPlotTop);
    WriteMatrix(out, r.labelPlotFront);
    WriteMatrix(out, r.labelPlotSection);
    if (r.plotSymbol)
        out.Raw(PlotSymbolStream(*r.plotSymbol));
    if (v > 240000008)
        out.F32(r.scale);
    out.CountedString(r.annotation);
    if (v > 2019000006)
        out.U8(r.showCoordinate ? 1 : 0);
    if (v > 2019001000)
        out.I32(r.coordinatePrecision);
    if (v > 2020000014)
        out.I32(r.coordinateStyle);
    // This test and the equal one below stay apart because the auxiliary text lies between them.
    // Version 2019000015 writes the extra text and both values but no auxiliary text; 2019000016
    // writes all of them.
    if (v > 240000004)
        out.CountedString(r.extraText);
    if (v > 2019000015)
        out.CountedString(r.auxiliaryText);
    if (v > 240000004)
        out.F32(r.extraValue1).F32(r.extraValue2);
    return out.Data();
}

TreeNode SymbolTree(const SymbolRecord& r)
{
    TreeNode element("Symbol");
    AddObjectPartKeys(element, r.object);
    if (r.labelKeys)
    {
        element.Floats("UnitAnnotationPlotTopTransformation", Elements(r.labelPlotTop));
        element.Floats("UnitAnnotationPlotFrontTransformation", Elements(r.labelPlotFront));
        element.Floats("UnitAnnotationPlotSectionTransformation", Elements(r.labelPlotSection));
    }
    // OldChild without a plot symbol adds nothing, not even the wrapping element. EmptyOldChild is
    // the case that gives a wrapper without children, whatever plotSymbol holds.
    switch (r.treeSymbol)
    {
    case SymbolRecord::TreeSymbol::Child:
        if (r.plotSymbol)
            element.Adopt(PlotSymbolTree(*r.plotSymbol));
        break;
    case SymbolRecord::TreeSymbol::OldChild:
        if (r.plotSymbol)
            element.Child("Symbol").Adopt(PlotSymbolTree(*r.plotSymbol, r.oldNodeName));
        break;
    case SymbolRecord::TreeSymbol::EmptyOldChild:
        element.Child("Symbol");
        break;
    case SymbolRecord::TreeSymbol::None:
        break;
    }
    if (r.annotation)
        element.String("Annotation", *r.annotation);
    return element;
}

} // namespace TestFiles
