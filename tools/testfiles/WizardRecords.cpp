/*
 * Builds set piece records with default values and writes them as versioned streams or tree
 * elements. The factories fill either parallel lists of keys and floats or a list of typed values,
 * and the writers use the typed list whenever it isn't empty. Each writer emits the object part
 * and label first, then the values in two passes with the materials or colours between them. The
 * colour form decides how the parts in that middle section are stored.
 */
#include "testfiles/WizardRecords.h"

namespace TestFiles
{

namespace
{

constexpr Rgba Grey{200, 200, 200, 255};

// The two lists are parallel: keys[i] names values[i] in the tree, while the stream writes the
// values alone, so their order must be the stored order.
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
    // The key count has to be read before the next line moves the list away. Two keys give two
    // grey colours.
    record.colours.assign(colourKeys.size(), Grey);
    record.colourKeys = std::move(colourKeys);
    return record;
}

SetPieceValue Float(std::string key, float number)
{
    // The type stays at its default, Float, so only the number matters to the writers.
    SetPieceValue value;
    value.key = std::move(key);
    value.number = number;
    return value;
}

SetPieceValue Whole(std::string key, std::int32_t whole, SetPieceValue::Type type = SetPieceValue::Type::Whole)
{
    SetPieceValue value;
    value.key = std::move(key);
    value.type = type;
    value.whole = whole;
    return value;
}

SetPieceRecord Typed(std::int32_t kind, std::string name, std::vector<SetPieceValue> values)
{
    // The plain keys and values stay empty, because the writers ignore them once typed values
    // exist.
    SetPieceRecord record = Record(kind, std::move(name), {}, {});
    record.typedValues = std::move(values);
    // One part without a material, which the stream's material form writes as a single 0 byte.
    record.materials.resize(1);
    return record;
}

// Runs twice per stream, before and after the materials, and writes only the values belonging to
// that pass. For a stage deck the first pass writes the shape and three deck sizes; the second
// writes the total height and, from 230000003 on, the weight.
void WriteValues(ByteWriter& out, const SetPieceRecord& r, bool afterMaterials, std::uint32_t v)
{
    if (r.typedValues.empty())
    {
        // Plain floats have no position mark, so they all belong to the first pass; without this
        // test they would be written twice.
        if (!afterMaterials)
            for (float value : r.values)
                out.F32(value);
        return;
    }
    for (const SetPieceValue& value : r.typedValues)
    {
        if (value.afterMaterials != afterMaterials || v < value.sinceVersion)
            continue;
        // The byte form reduces a flag to 0 or 1, but the older int32 form writes the number
        // unchanged: 5 becomes 1 in the byte and stays 5 in the int32.
        if (value.type == SetPieceValue::Type::Float)
            out.F32(value.number);
        else if (value.type == SetPieceValue::Type::Flag && v >= 220000009)
            out.U8(value.whole != 0 ? 1 : 0);
        else
            out.I32(value.whole);
    }
}

void AddValueKeys(TreeNode& element, const SetPieceRecord& r, bool afterMaterials)
{
    if (r.typedValues.empty())
    {
        // Stops at the shorter list, so a value without a key is left out here although the stream
        // still writes it.
        if (!afterMaterials)
            for (std::size_t i = 0; i < r.keys.size() && i < r.values.size(); ++i)
                element.Float(r.keys[i], r.values[i]);
        return;
    }
    for (const SetPieceValue& value : r.typedValues)
    {
        // The tree has no version, so sinceVersion plays no part; inTree alone keeps a stream-only
        // value such as the stage deck's weight out.
        if (value.afterMaterials != afterMaterials || !value.inTree)
            continue;
        if (value.type == SetPieceValue::Type::Float)
            element.Float(value.key, value.number);
        else
            element.Int(value.key, value.whole);
    }
}

} // namespace

void AddMaterialAssignment(TreeNode& element, const std::string& key, const SetPieceMaterialRecord& m)
{
    if (!m.material)
        return;
    TreeNode& assignment = element.Child(key);
    assignment.Adopt(MaterialTree(*m.material));
    assignment.Int("MappingStyle", m.mappingStyle);
    assignment.Floats("MappingTransformation", MatrixElements(m.mapping));
}

void WriteMaterialAssignment(ByteWriter& out, const SetPieceMaterialRecord& m, std::uint32_t v)
{
    // This byte tells whether the rest follows. Style and mapping are dropped along with a missing
    // material, even when they were set.
    out.U8(m.material ? 1 : 0);
    if (!m.material)
        return;
    out.Raw(MaterialStream(*m.material, v));
    out.I32(m.mappingStyle);
    WriteMatrix(out, m.mapping);
}

SetPieceRecord BoxSetPiece(float width, float height, float depth)
{
    SetPieceRecord record = Record(3, "Box", {"Width", "Height", "Depth"}, {width, height, depth});
    // The stream writes one assignment per entry, so this empty entry is what puts the 0 byte
    // there; with an empty list nothing would be written for the part.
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
    // No material entries are added: from 240000018 on, each of the two colour parts then goes out
    // as a 0 byte.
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

SetPieceRecord ArchSetPiece()
{
    SetPieceRecord record =
        Record(1, "Arch", {"OpeningWidth", "ExtraWidth", "OpeningHeight", "ExtraHeight", "ArchAngle", "Depth"},
               {3.0f, 0.5f, 5.0f, 0.5f, 90.0f, 1.0f});
    record.materials.resize(1);
    return record;
}

SetPieceRecord CurtainSetPiece(float width, float height, float waveLength)
{
    SetPieceRecord record = Record(4, "Curtain", {"Width", "Height", "WaveLength"}, {width, height, waveLength});
    record.materials.resize(1);
    return record;
}

SetPieceRecord CylinderSetPiece(std::int32_t sections)
{
    // The section count is an int32 in the middle of the floats, which the plain float list can't
    // express, hence the typed values in stored order.
    return Typed(5, "Cylinder",
                 {Float("StartDiameter", 1.0f), Float("EndDiameter", 1.0f), Float("Length", 2.0f),
                  Whole("Sections", sections), Float("Ovality", 0.0f), Float("CutAway", 0.0f)});
}

SetPieceRecord CylinderHullSetPiece(std::int32_t sections)
{
    return Typed(6, "CylinderHull",
                 {Float("StartHeight", 2.0f), Float("EndHeight", 2.0f), Float("StartThickness", 0.5f),
                  Float("EndThickness", 0.5f), Float("Rotation", 90.0f), Float("CenterRadius", 2.0f),
                  Whole("Sections", sections)});
}

SetPieceRecord SphereHullSetPiece(std::int32_t rotationSections, std::int32_t heightRotationSections)
{
    return Typed(13, "SphereHull",
                 {Float("Height", 2.0f), Float("Width", 2.0f), Float("Depth", 2.0f), Float("Thickness", 0.01f),
                  Float("Rotation", 90.0f), Float("HeightRotation", 90.0f), Float("HeightRotationOffset", 0.0f),
                  Whole("RotationSections", rotationSections),
                  Whole("HeightRotationSections", heightRotationSections)});
}

// Part 0 is the deck, which keeps a material, and part 1 is the support, which has a colour. The
// single entry added by Typed matches firstColourPart = 1, so the support has no material entry
// and goes out as a 0 byte from 240000018 on.
SetPieceRecord StageDeckSetPiece(float width, float depth, float thickness, float totalHeight)
{
    SetPieceValue height = Float("TotalHeight", totalHeight);
    // Moves the height behind the deck and support parts in both forms; the weight follows it
    // because it comes later in the list.
    height.afterMaterials = true;
    SetPieceValue weight = Float("Weight", 30.0f);
    weight.afterMaterials = true;
    weight.inTree = false;
    weight.sinceVersion = 230000003;
    SetPieceRecord record = Typed(12, "StageDeck",
                                  {Whole("DeckShape", 0), Float("DeckWidth", width), Float("DeckDepth", depth),
                                   Float("DeckThickness", thickness), height, weight});
    record.materialKey = "DeckMaterial";
    record.oldColorKey = "DeckColor";
    record.firstColourPart = 1;
    record.colourForm = true;
    record.colourKeys = {"SupportColor"};
    record.colours = {Grey};
    return record;
}

SetPieceRecord StaircaseSetPiece(std::int32_t sections, bool sides)
{
    SetPieceRecord record =
        Typed(11, "Staircase",
              {Float("Height", 3.0f), Float("StartWidth", 2.0f), Float("EndWidth", 2.0f), Float("Length", 5.0f),
               Float("Rotation", 0.0f), Float("CenterRadius", 0.5f), Whole("Sections", sections),
               Whole("Sides", sides ? 1 : 0, SetPieceValue::Type::Flag)});
    // Typed added a material entry, but the staircase's only part is a colour part.
    record.materials.clear();
    return Coloured(record, {"Color"});
}

// Returns the first match. The pointer refers into typedValues, so adding or removing values can
// invalidate it. Kinds built from plain floats, such as the box, always give null.
SetPieceValue* ValueOf(SetPieceRecord& record, const std::string& key)
{
    for (SetPieceValue& value : record.typedValues)
        if (value.key == key)
            return &value;
    return nullptr;
}

// The order of the writes is the format: values marked afterMaterials must wait until all parts
// are out. The version passed in also reaches each material.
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
    WriteValues(out, r, false, v);
    if (r.colourForm)
    {
        // The parts that keep materials in every version, then the colour parts: a colour word each before
        // 240000018, else the materials given and none for the rest.
        for (std::size_t i = 0; i < r.firstColourPart; ++i)
            WriteMaterialAssignment(out, i < r.materials.size() ? r.materials[i] : SetPieceMaterialRecord{}, v);
        for (std::size_t i = 0; i < r.colours.size(); ++i)
        {
            // Colours are indexed from 0, but materials by part: for the stage deck, colour 0 is
            // part 1 and so looks for materials[1].
            const std::size_t part = r.firstColourPart + i;
            if (v < 240000018)
            {
                // Every colour part takes four bytes here, so a missing colour is written as grey
                // to keep the following data in place.
                const Rgba rgba = r.colours[i].value_or(Grey);
                out.U8(rgba[0]).U8(rgba[1]).U8(rgba[2]).U8(rgba[3]);
            }
            else
                WriteMaterialAssignment(out, part < r.materials.size() ? r.materials[part] : SetPieceMaterialRecord{}, v);
        }
    }
    else
    {
        for (const SetPieceMaterialRecord& m : r.materials)
            WriteMaterialAssignment(out, m, v);
    }
    WriteValues(out, r, true, v);
    return out.Data();
}

// Follows the same sequence as the stream, but without the kind codes and the label's visibility,
// and leaves out what isn't set.
TreeNode SetPieceTree(const SetPieceRecord& r)
{
    TreeNode element(r.className);
    AddObjectPartKeys(element, r.object);
    element.Floats("UnitAnnotationPlotTopTransformation", MatrixElements(r.labelPlotTop));
    element.Floats("UnitAnnotationPlotFrontTransformation", MatrixElements(r.labelPlotFront));
    element.Floats("UnitAnnotationPlotSectionTransformation", MatrixElements(r.labelPlotSection));
    AddValueKeys(element, r, false);
    if (r.colourForm)
    {
        for (std::size_t i = 0; i < r.firstColourPart && i < r.materials.size(); ++i)
            AddMaterialAssignment(element, r.materialKey, r.materials[i]);
        // An unset colour skips its key without shifting the others, because key and colour share
        // the index.
        for (std::size_t i = 0; i < r.colourKeys.size() && i < r.colours.size(); ++i)
            if (const std::optional<Rgba>& c = r.colours[i])
                element.Color(r.colourKeys[i], (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
    }
    else if (!r.materials.empty())
        AddMaterialAssignment(element, r.materialKey, r.materials.front());
    // The second pass places keys such as "TotalHeight" after the material and colour keys.
    AddValueKeys(element, r, true);
    // The old colour and transparency don't depend on the colour form; each is written only when
    // given, and SetPieceStream doesn't use them.
    if (r.oldColor)
        element.Color(r.oldColorKey, (*r.oldColor)[0], (*r.oldColor)[1], (*r.oldColor)[2], (*r.oldColor)[3]);
    if (r.oldTransparency)
        element.Float("Transparency", *r.oldTransparency);
    return element;
}

} // namespace TestFiles
