#include "testfiles/WizardRecords.h"

namespace TestFiles
{

namespace
{

constexpr Rgba Grey{200, 200, 200, 255};

SetPieceRecord Record(std::int32_t kind, std::string name, std::vector<std::string> keys, std::vector<float> values)
{
    SetPieceRecord record;
    record.kind = kind;
    record.className = std::move(name);
    record.keys = std::move(keys);
    record.values = std::move(values);
    // Set pieces cast shadows unless told otherwise.
    record.object.affectsLight = 1;
    return record;
}

SetPieceRecord Coloured(SetPieceRecord record, std::vector<std::string> colourKeys)
{
    record.colourForm = true;
    record.colours.assign(colourKeys.size(), Grey);
    record.colourKeys = std::move(colourKeys);
    return record;
}

void WriteMaterial(ByteWriter& out, const SetPieceMaterialRecord& m, std::uint32_t v)
{
    out.U8(m.material ? 1 : 0);
    if (!m.material)
        return;
    out.Raw(MaterialStream(*m.material, v));
    out.I32(m.mappingStyle);
    WriteMatrix(out, m.mapping);
}

} // namespace

SetPieceRecord BoxSetPiece(float width, float height, float depth)
{
    SetPieceRecord record = Record(3, "Box", {"Width", "Height", "Depth"}, {width, height, depth});
    record.materials.resize(1);
    return record;
}

SetPieceRecord TriangleSetPiece(float left, float right, float bottom, float extrusion)
{
    SetPieceRecord record =
        Record(14, "Triangle", {"LeftSide", "RightSide", "BottomSide", "Extrusion"}, {left, right, bottom, extrusion});
    record.materials.resize(1);
    return record;
}

SetPieceRecord BlackBoxSetPiece(float width, float height, float depth)
{
    return Coloured(Record(2, "BlackBox", {"Width", "Height", "Depth"}, {width, height, depth}),
                    {"FloorColor", "WallColor"});
}

SetPieceRecord SpeakerSetPiece()
{
    return Coloured(Record(10, "Speaker", {"FrontWidth", "BackWidth", "Height", "Depth"}, {0.54f, 0.34f, 0.91f, 0.76f}),
                    {"CabinetColor", "FrontColor"});
}

SetPieceRecord ProsceniumSetPiece()
{
    return Coloured(Record(9, "Proscenium",
                           {"StageWidth", "StageDepth", "StageHeight", "ThrustWidth", "ThrustDepth", "ThrustHeight",
                            "ApronWidth", "ApronDepth"},
                           {20, 20, 8, 16, 2, 6, 12, 4}),
                    {"FloorColor", "WallColor"});
}

Bytes SetPieceStream(const SetPieceRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(7).I32(r.kind);
    WriteObjectPart(out, r.object);
    if (v > 2020000002)
        out.U8(r.labelVisible);
    WriteMatrix(out, r.labelPlotTop);
    WriteMatrix(out, r.labelPlotFront);
    WriteMatrix(out, r.labelPlotSection);
    for (float value : r.values)
        out.F32(value);
    if (r.colourForm && v < 240000018)
    {
        for (const std::optional<Rgba>& c : r.colours)
        {
            const Rgba rgba = c.value_or(Grey);
            out.U8(rgba[0]).U8(rgba[1]).U8(rgba[2]).U8(rgba[3]);
        }
    }
    else if (r.colourForm)
    {
        // One assignment per part: the materials given, none for the rest.
        for (std::size_t i = 0; i < r.colours.size(); ++i)
            WriteMaterial(out, i < r.materials.size() ? r.materials[i] : SetPieceMaterialRecord{}, v);
    }
    else
    {
        for (const SetPieceMaterialRecord& m : r.materials)
            WriteMaterial(out, m, v);
    }
    return out.Data();
}

TreeNode SetPieceTree(const SetPieceRecord& r)
{
    TreeNode element(r.className);
    AddObjectPartKeys(element, r.object);
    element.Floats("UnitAnnotationPlotTopTransformation", MatrixElements(r.labelPlotTop));
    element.Floats("UnitAnnotationPlotFrontTransformation", MatrixElements(r.labelPlotFront));
    element.Floats("UnitAnnotationPlotSectionTransformation", MatrixElements(r.labelPlotSection));
    for (std::size_t i = 0; i < r.keys.size() && i < r.values.size(); ++i)
        element.Float(r.keys[i], r.values[i]);
    if (r.colourForm)
    {
        for (std::size_t i = 0; i < r.colourKeys.size() && i < r.colours.size(); ++i)
            if (const std::optional<Rgba>& c = r.colours[i])
                element.Color(r.colourKeys[i], (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
        return element;
    }
    if (!r.materials.empty() && r.materials.front().material)
    {
        const SetPieceMaterialRecord& m = r.materials.front();
        TreeNode& assignment = element.Child("Material");
        assignment.Adopt(MaterialTree(*m.material));
        assignment.Int("MappingStyle", m.mappingStyle);
        assignment.Floats("MappingTransformation", MatrixElements(m.mapping));
    }
    if (r.oldColor)
        element.Color("Color", (*r.oldColor)[0], (*r.oldColor)[1], (*r.oldColor)[2], (*r.oldColor)[3]);
    if (r.oldTransparency)
        element.Float("Transparency", *r.oldTransparency);
    return element;
}

} // namespace TestFiles
