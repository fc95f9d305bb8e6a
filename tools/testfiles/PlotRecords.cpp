/*
 * Writes plot symbols and plot styles as stream bytes or tree nodes. Both symbol forms take their
 * points from one helper, so a damaged point block looks the same in either. The stream layout of
 * a style depends on the file version, while its tree has one fixed set of keys.
 */
#include "testfiles/PlotRecords.h"

#include "testfiles/ObjectRecords.h"

namespace TestFiles
{

namespace
{

// Three points give 24 bytes; with four bytes in partialPoint the block is 28 long, and the byte
// count in the stream says 28 too.
Bytes PointBytes(const PlotShapeRecord& shape)
{
    ByteWriter out;
    for (const std::array<float, 2>& point : shape.points)
        out.F32(point[0]).F32(point[1]);
    out.Raw(shape.partialPoint);
    return out.Data();
}

// Index i names switches[i] of a style. The stream writes the same array without names, so
// reordering either side would give switches the wrong keys.
const char* const SwitchKeys[11] = {
    "SymbolAnnotations",      "TrussAnnotations",     "LightingFixtureFocus",         "LightingFixtureSlotFrames",
    "LightingFixtureOptics",  "LightingFixtureUnit",  "LightingFixturePowerLocation", "LightingFixtureWattage",
    "LightingFixtureChannel", "LightingFixturePatch", "LightingFixtureCircuit",
};

} // namespace

Bytes PlotSymbolStream(const PlotSymbolRecord& r)
{
    ByteWriter out;
    out.I32(r.type).CountedString(r.name).Guid(r.libraryIdentifier);
    // Only the count can be forged: the loop still writes the shapes that exist, so a stated 5
    // with two shapes leaves a reader three short.
    out.U32(r.statedShapeCount.value_or(static_cast<std::uint32_t>(r.shapes.size())));
    for (const PlotShapeRecord& shape : r.shapes)
    {
        const Bytes points = PointBytes(shape);
        out.I32(shape.type).U32(static_cast<std::uint32_t>(points.size())).Raw(points);
    }
    out.F32(r.apertureWidth).U8(r.showOptics).U8(r.showInstrumentNumber).F32(r.instrumentNumberY);
    out.U8(r.showWattage).F32(r.wattageY).I32(r.tailPosition);
    return out.Data();
}

TreeNode PlotSymbolTree(const PlotSymbolRecord& r, const std::string& nodeName)
{
    TreeNode node(nodeName);
    node.Int("Type", r.type);
    if (r.name)
        node.String("Name", *r.name);
    node.Guid("LibraryIdentifier", r.libraryIdentifier);
    for (const PlotShapeRecord& shape : r.shapes)
    {
        TreeNode& child = node.Child("Shape");
        child.Int("Type", shape.type).Data("Vectors", PointBytes(shape));
        // Added after each shape, so foreign nodes sit between shapes and not only at the end.
        if (r.foreignChild)
            node.Child("Outline").Int("Type", 1);
    }
    // Old and new keys are independent, so a test can write both with differing values, or
    // neither.
    if (r.oldShowInstrumentNumber)
        node.Bool("FixtureShowInstrumentNumber", *r.oldShowInstrumentNumber);
    if (r.oldShowWattage)
        node.Bool("FixtureShowWattage", *r.oldShowWattage);
    node.Float("FixtureApertureWidth", r.apertureWidth).Int("FixtureShowOptics", r.showOptics);
    if (r.newSwitchKeys)
        node.Int("FixtureShowInstrumentNumber_v2", r.showInstrumentNumber);
    node.Float("FixtureInstrumentNumberY", r.instrumentNumberY);
    if (r.newSwitchKeys)
        node.Int("FixtureShowWattage_v2", r.showWattage);
    node.Float("FixtureWattageY", r.wattageY);
    if (r.tailPositionKey)
        node.Int("FixtureTailPosition", r.tailPosition);
    return node;
}

Bytes PlotSymbolLibraryItem(const PlotSymbolRecord& record, std::uint32_t version,
                            std::optional<std::uint32_t> statedSize)
{
    return LibraryItemFile(PlotSymbolStream(record), version, statedSize);
}

Bytes PlotStyleStream(const PlotStyleRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.Guid(r.identifier).CountedString(r.name);
    // The fixture and object sizes go ahead of the two older ones, not after them. Version
    // 230000012 thus stores four sizes, and 2019000014 five, with the measure size in third place.
    if (v < 230000012)
    {
        out.F32(r.regularTextSize).F32(r.smallTextSize);
    }
    else
    {
        out.F32(r.fixtureTextSize).F32(r.objectTextSize);
        if (v >= 2019000014)
            out.F32(r.measureTextSize);
        out.F32(r.regularTextSize).F32(r.smallTextSize);
    }
    if (v > 240000008)
        out.F32(r.symbolScale);
    out.U8(r.objectAnnotations);
    if (v >= 2019000015)
        out.U8(r.objectLabels);
    for (bool value : r.switches)
        out.U8(value);
    return out.Data();
}

TreeNode PlotStyleTree(const PlotStyleRecord& r)
{
    TreeNode element("PlotStyle");
    element.Guid("Identifier", r.identifier);
    if (r.name)
        element.String("Name", *r.name);
    element.Float("RegularTextSize", r.regularTextSize).Float("SmallTextSize", r.smallTextSize);
    element.Bool("ObjectAnnotations", r.objectAnnotations);
    for (std::size_t i = 0; i < r.switches.size(); ++i)
        element.Bool(SwitchKeys[i], r.switches[i]);
    return element;
}

} // namespace TestFiles
