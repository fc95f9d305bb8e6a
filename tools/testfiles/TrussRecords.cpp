/*
 * Writes a truss as a selectable stream record or as a "Truss" element. The stream adds and drops
 * fields by version, compared as plain numbers, so 2019000010 counts as later than 240000018. The
 * tree takes no version; optional members and bracingKeys decide which of its keys appear.
 * Corners, material and trim height settings have no place in the tree.
 */
#include "testfiles/TrussRecords.h"

namespace TestFiles
{

Bytes TrussStream(const TrussRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(6);
    WriteObjectPart(out, r.object);
    if (v >= 240000011)
        out.U8(r.editable);
    out.Guid(r.libraryIdentifier).U32(r.libraryRevision).U32(r.schemeRevision).U32(r.recognizedAtSave);
    out.CountedString(r.make).CountedString(r.name).CountedString(r.part).CountedString(r.shortName);
    out.I32(r.type);
    // The legacy byte and the six corner floats further down exclude each other: 2019000009 writes
    // the byte, 2019000010 the corners.
    if (v < 2019000010)
        out.U8(r.asymmetric);
    if (v >= 240000011)
        out.I32(r.endings).I32(r.verticalBracings).I32(r.topBracings).I32(r.bottomBracings);
    out.F32(r.weight);
    out.Raw(r.rgba.data(), r.rgba.size());
    out.F32(r.tubeDiameter).F32(r.braceDiameter).F32(r.sectionWidth).F32(r.sectionHeight);
    out.F32(r.sectionLength).F32(r.circleAngle).F32(r.circleDiameter);
    if (v >= 2019000010)
    {
        for (float corner : r.corners)
            out.F32(corner);
    }
    // Unlike the bounds above, this one is exclusive: version 240000018 has not even the
    // has-material byte.
    if (v > 240000018)
    {
        out.U8(r.material ? 1 : 0);
        if (r.material)
        {
            out.Raw(MaterialStream(*r.material, v));
            out.I32(r.mappingStyle);
            WriteMatrix(out, r.mappingTransformation);
        }
    }
    out.CountedString(r.annotation);
    if (v >= 230000016)
        out.U8(r.showType);
    out.U8(r.showDimensions);
    if (v > 2019000006)
        out.U8(r.showTrimHeight);
    // This starts later than the switch before it, so version 2019000500, for example, has the
    // trim height byte but no precision.
    if (v >= 2019001001)
        out.I32(r.trimHeightPrecision);
    WriteLabelPart(out, r.labelVisible, r.labelPlotTop, r.labelPlotFront, r.labelPlotSection, v);
    return out.Data();
}

TreeNode TrussTree(const TrussRecord& r)
{
    TreeNode element("Truss");
    AddObjectPartKeys(element, r.object);
    element.Guid("LibraryIdentifier", r.libraryIdentifier)
        .Dword("LibraryRevision", r.libraryRevision)
        .Dword("LibrarySchemeRevision", r.schemeRevision)
        .Dword("LibrarySchemeRevisionRecognizedAtSave", r.recognizedAtSave);
    // The table holds pointers to the optionals, so no text is copied. The loop dereferences
    // twice, first the pointer and then the optional, and skips a text without a value.
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"Make", &r.make}, {"Name", &r.name}, {"Part", &r.part}, {"ShortName", &r.shortName}};
    for (const auto& [key, text] : texts)
    {
        if (*text)
            element.String(key, **text);
    }
    // Separate from r.editable, which only the stream reads; setting one does not change the
    // other. The same holds for asymmetricKey and r.asymmetric.
    if (r.editableKey)
        element.Bool("Editable", *r.editableKey);
    element.Int("Type", r.type);
    if (r.asymmetricKey)
        element.Int("Asymmetric", *r.asymmetricKey);
    if (r.bracingKeys)
        element.Int("Endings", r.endings)
            .Int("VerticalBracings", r.verticalBracings)
            .Int("TopBracings", r.topBracings)
            .Int("BottomBracings", r.bottomBracings);
    element.Float("Weight", r.weight).Color("Color", r.rgba[0], r.rgba[1], r.rgba[2], r.rgba[3]);
    element.Float("TubeDiameter", r.tubeDiameter)
        .Float("BraceDiameter", r.braceDiameter)
        .Float("SectionWidth", r.sectionWidth)
        .Float("SectionHeight", r.sectionHeight)
        .Float("SectionLength", r.sectionLength)
        .Float("CircleAngle", r.circleAngle)
        .Float("CircleDiameter", r.circleDiameter);
    if (r.annotation)
        element.String("Annotation", *r.annotation);
    element.Int("ShowDimensions", r.showDimensions);
    AddLabelKeys(element, r.labelPlotTop, r.labelPlotFront, r.labelPlotSection);
    return element;
}

} // namespace TestFiles
