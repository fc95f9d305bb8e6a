/*
 * Builds the stored forms of fixtures, from single DMX commands up to whole fixture classes and
 * groups, as key trees and as byte streams. Both forms nest the same way: a controller writes its
 * modes, a mode its parameters, a parameter its commands, and a fixture class wraps the shared
 * base part. The stream functions pass the version down, because it decides which fields exist and
 * how wide they are; the tree functions take none. Stream fields carry no names, so their order
 * must stay as it is. The stated counts replace the number written in front of a list without
 * changing the list itself.
 */
#include "testfiles/FixtureRecords.h"

namespace TestFiles
{

namespace
{

std::uint16_t KindWord(const CommandRecord& r)
{
    // Emitter 2 with kind 5 gives 0x8005. The masks drop higher bits, so an oversized kind cannot
    // spill into the emitter.
    return static_cast<std::uint16_t>(((r.emitter & 3u) << 14) | (r.kind & 0x3FFFu));
}

ByteWriter& Cells8(ByteWriter& out, const CommandRecord& r)
{
    // Cell numbers above 255 keep their low byte alone: 300 is stored as 44.
    return out.U8(static_cast<std::uint8_t>(r.firstCell)).U8(static_cast<std::uint8_t>(r.lastCell));
}

} // namespace

Bytes CommandTreeData(const CommandRecord& r)
{
    ByteWriter out;
    switch (r.treeLayout)
    {
    // This layout has no room for the last cell or the emitter, and the kind fills its whole word.
    case 18:
        out.U16(r.dmxLow).U16(r.dmxHigh).F32(r.from).F32(r.to).U16(r.kind).U16(r.mode);
        out.U8(static_cast<std::uint8_t>(r.firstCell)).U8(r.bypass);
        return out.Data();
    // DMX values shrink to one byte here, and the bypass moves into bit 15 of the kind word: any
    // nonzero bypass with kind 5 gives 0x8005. The zero bytes bring the block to its 20 bytes.
    case 20:
        out.U8(static_cast<std::uint8_t>(r.dmxLow)).U8(static_cast<std::uint8_t>(r.dmxHigh)).U16(0);
        out.F32(r.from).F32(r.to);
        out.U16(static_cast<std::uint16_t>((r.bypass ? 0x8000u : 0u) | (r.kind & 0x7FFFu))).U16(r.mode);
        out.U8(static_cast<std::uint8_t>(r.firstCell)).U8(0).U16(0);
        return out.Data();
    // Both cells are 16 bits wide here, which accounts for the two bytes more than the 19-byte
    // layout.
    case 21:
        out.U16(r.dmxLow).U16(r.dmxHigh).F32(r.from).F32(r.to).U16(KindWord(r)).U16(r.mode);
        out.U16(r.firstCell).U16(r.lastCell).U8(r.bypass);
        return out.Data();
    default:
        break;
    }
    out.U16(r.dmxLow).U16(r.dmxHigh).F32(r.from).F32(r.to).U16(KindWord(r)).U16(r.mode);
    Cells8(out, r).U8(r.bypass);
    Bytes bytes = out.Data();
    // Size 19 leaves the block unchanged. Size 10 cuts it inside the second float, and size 24
    // adds five zero bytes.
    bytes.resize(r.treeLayout, 0);
    return bytes;
}

Bytes CommandStream(const CommandRecord& r, std::uint32_t version)
{
    ByteWriter out;
    out.U16(r.dmxLow).U16(r.dmxHigh).F32(r.from).F32(r.to).U16(KindWord(r));
    // The comparison is strict, so 2019000011 itself still stores the plain mode. After it, option
    // 1 with mode 3 gives 0x4003, and mode bits 14 and 15 are dropped to make room.
    out.U16(version > 2019000011 ? static_cast<std::uint16_t>(((r.option & 3u) << 14) | (r.mode & 0x3FFFu)) : r.mode);
    if (version > 230000003)
        out.U16(r.firstCell).U16(r.lastCell);
    else
        Cells8(out, r);
    out.U8(r.bypass);
    return out.Data();
}

TreeNode ParameterTree(const ParameterRecord& r)
{
    TreeNode element("Parameter");
    if (r.name)
        element.String("Name", *r.name);
    element.Dword("Type", r.width);
    // The tree takes its OSBPI bytes from this block and the stream from the separate osbpi
    // number, so a test that changes the value in both forms must set both.
    if (r.osbpiBlock)
        element.Data("OSBPI", *r.osbpiBlock);
    for (const CommandRecord& command : r.commands)
        element.Child("Cmd", CommandTreeData(command));
    return element;
}

Bytes ParameterStream(const ParameterRecord& r, std::uint32_t version)
{
    ByteWriter out;
    // The width is cut to one byte here, though the tree stores it whole. An osbpi of -1 becomes
    // FF FF, the same bytes as the default tree block.
    out.CountedString(r.name).U8(static_cast<std::uint8_t>(r.width)).U16(static_cast<std::uint16_t>(r.osbpi));
    out.U32(static_cast<std::uint32_t>(r.commands.size()));
    for (const CommandRecord& command : r.commands)
        out.Raw(CommandStream(command, version));
    return out.Data();
}

TreeNode ModeTree(const ModeRecord& r)
{
    TreeNode element("Mode");
    element.Guid("LibraryIdentifier", r.identifier);
    if (r.name)
        element.String("Name", *r.name);
    for (const ParameterRecord& parameter : r.parameters)
        element.Adopt(ParameterTree(parameter));
    return element;
}

Bytes ModeStream(const ModeRecord& r, std::uint32_t version)
{
    ByteWriter out;
    // A mode without a name still writes a count of 0, whereas the tree drops the key.
    out.Guid(r.identifier).CountedString(r.name).U32(static_cast<std::uint32_t>(r.parameters.size()));
    for (const ParameterRecord& parameter : r.parameters)
        out.Raw(ParameterStream(parameter, version));
    return out.Data();
}

TreeNode ControllerTree(const ControllerRecord& r)
{
    TreeNode element("FixtureDMXController");
    element.Guid("DMXPatchUniverse", r.universe).UInt16("DMXPatchChannel", r.channel);
    for (const ModeRecord& mode : r.modes)
        element.Adopt(ModeTree(mode));
    if (r.activeMode)
        element.Int("ActiveMode", *r.activeMode);
    return element;
}

Bytes ControllerStream(const ControllerRecord& r, std::uint32_t version)
{
    ByteWriter out;
    out.Raw(PatchStream(r.channel, r.universe));
    // A stated count of 5 with two modes writes 5 followed by two modes, so a reader that trusts
    // the count runs on into the active mode and whatever comes after it.
    out.U32(r.statedModeCount.value_or(static_cast<std::uint32_t>(r.modes.size())));
    for (const ModeRecord& mode : r.modes)
        out.Raw(ModeStream(mode, version));
    out.I32(r.activeMode.value_or(-1));
    return out.Data();
}

Bytes FixtureBaseStream(const FixtureBaseRecord& r, std::uint32_t version)
{
    ByteWriter out;
    WriteObjectPart(out, r.object);
    out.Guid(r.libraryIdentifier).U32(r.libraryRevision).U32(r.librarySchemeRevision).U32(r.recognizedAtSave);
    out.CountedString(r.make).CountedString(r.name).F32(r.weight).I32(r.channel);
    // The version tests are independent of each other and do not rise in field order. Version
    // 2019000005, for example, writes the circuit and auxiliary2 but not auxiliary1.
    if (version > 2019000001)
        out.CountedString(r.circuit);
    if (version > 2019000005)
        out.CountedString(r.auxiliary1);
    // The flag byte is written in either case, so a reader knows whether a symbol follows before
    // it reaches the scale.
    out.U8(r.plotSymbol ? 1 : 0);
    if (r.plotSymbol)
        out.Raw(PlotSymbolStream(*r.plotSymbol));
    if (version > 240000008)
        out.F32(r.plotSymbolScale);
    out.I32(r.consoleIdentifier);
    if (version > 2019000004)
        out.CountedString(r.auxiliary2);
    out.U32(r.statedControllerCount.value_or(static_cast<std::uint32_t>(r.controllers.size())));
    for (const ControllerRecord& controller : r.controllers)
        out.Raw(ControllerStream(controller, version));
    return out.Data();
}

// Fills an element that the caller has created, so that a fixture class can add its own keys after
// the shared ones. The circuit, the auxiliary texts, the plot symbol and its scale have no key
// here; setting them changes the stream form alone.
void AddFixtureBaseKeys(TreeNode& element, const FixtureBaseRecord& r)
{
    AddObjectPartKeys(element, r.object);
    element.Guid("LibraryIdentifier", r.libraryIdentifier);
    element.Dword("LibraryRevision", r.libraryRevision).Dword("LibrarySchemeRevision", r.librarySchemeRevision);
    element.Dword("LibrarySchemeRevisionRecognizedAtSave", r.recognizedAtSave);
    if (r.make)
        element.String("Make", *r.make);
    if (r.name)
        element.String("Name", *r.name);
    element.Float("Weight", r.weight).Int("Channel", r.channel).Int("ConsoleIdentifier", r.consoleIdentifier);
    for (const ControllerRecord& controller : r.controllers)
        element.Adopt(ControllerTree(controller));
}

Bytes TestFixtureStream(const TestFixtureRecord& r, std::uint32_t version)
{
    ByteWriter out;
    // These nine bytes come before the base part; the last one, the fixture kind, is free to vary
    // here, while the other fixture classes write a fixed number.
    out.I32(0).I32(1).U8(r.fixtureKind);
    out.Raw(FixtureBaseStream(r.base, version));
    return out.Data();
}

TreeNode TestFixtureTree(const TestFixtureRecord& r)
{
    TreeNode selectable("Selectable");
    // The keys go into the nested class element, not into the outer one that is returned.
    AddFixtureBaseKeys(selectable.Child(r.className), r.base);
    return selectable;
}

Bytes WaterJetStream(const WaterJetRecord& r, std::uint32_t version)
{
    ByteWriter out;
    out.I32(0).I32(1).U8(2);
    out.Raw(FixtureBaseStream(r.base, version));
    out.F32(r.verticalHeight).F32(r.diameter);
    // The offset sits between the diameter and the ranges, so in newer versions both ranges move
    // four bytes further on.
    if (version > 230000017)
        out.F32(r.floorOffset);
    out.F32(r.panRange).F32(r.tiltRange);
    return out.Data();
}

TreeNode WaterJetTree(const WaterJetRecord& r)
{
    TreeNode selectable("Selectable");
    TreeNode& element = selectable.Child("WaterJetFixture");
    AddFixtureBaseKeys(element, r.base);
    element.Float("VerticalHeight", r.verticalHeight).Float("Diameter", r.diameter);
    element.Float("PanRange", r.panRange).Float("TiltRange", r.tiltRange);
    return selectable;
}

namespace
{

Bytes ColorBlock(const std::vector<std::array<float, 3>>& colors)
{
    ByteWriter out;
    // Three floats make 12 bytes per colour; an empty list gives an empty block.
    for (const auto& color : colors)
        out.F32(color[0]).F32(color[1]).F32(color[2]);
    return out.Data();
}

} // namespace

Bytes LightingShapeStream(const LightingShapeRecord& r, std::uint32_t version)
{
    ByteWriter out;
    out.I32(0).I32(1).U8(3);
    out.Raw(FixtureBaseStream(r.base, version));
    out.U8(static_cast<std::uint8_t>(r.userEditable));
    if (version > 2020000001)
        out.CountedString(r.objectText);
    // Collected apart from the main block because the byte count has to be written before the
    // colours.
    Bytes colors;
    if (version > 230000008)
    {
        const std::array<float, 3> none{};
        // The three primaries go straight to the output and are not part of the byte count below.
        // An unset one is written as three zeros to keep its 12 bytes.
        for (const auto* primary : {&r.red, &r.green, &r.blue})
        {
            const std::array<float, 3>& c = primary->value_or(none);
            out.F32(c[0]).F32(c[1]).F32(c[2]);
        }
        colors = ColorBlock(r.auxiliaryColors.value_or(std::vector<std::array<float, 3>>()));
    }
    else
    {
        // The older form writes four raw bytes per colour from its own list and ignores
        // auxiliaryColors and the primaries.
        ByteWriter old;
        for (const auto& color : r.oldAuxiliaryColors)
            old.Raw(color.data(), color.size());
        colors = old.Data();
    }
    colors.insert(colors.end(), r.colorTail.begin(), r.colorTail.end());
    // The count is in bytes, not colours, and includes the tail: two 12-byte colours and a 3-byte
    // tail give 27.
    out.U32(r.statedColorBytes.value_or(static_cast<std::uint32_t>(colors.size()))).Raw(colors);
    out.F32(r.diameter).U8(static_cast<std::uint8_t>(r.throwsLight)).F32(r.lumen).F32(r.colorTemperature);
    WriteLabelPart(out, r.labelVisible ? 1 : 0, r.labelTop, r.labelFront, r.labelSection, version);
    return out.Data();
}

TreeNode LightingShapeTree(const LightingShapeRecord& r)
{
    TreeNode selectable("Selectable");
    TreeNode& element = selectable.Child("LightingShape");
    AddFixtureBaseKeys(element, r.base);
    element.Int("UserEditable", static_cast<std::int32_t>(r.userEditable));
    // A set but empty list still writes the key, with an empty block; an unset one leaves the key
    // out.
    if (r.auxiliaryColors)
        element.Data("AuxiliaryLightColors", ColorBlock(*r.auxiliaryColors));
    element.Float("Diameter", r.diameter).Int("ThrowsLight", static_cast<std::int32_t>(r.throwsLight));
    element.Float("Lumen", r.lumen).Float("ColorTemperature", r.colorTemperature);
    const char* const names[] = {"RedColor", "GreenColor", "BlueColor"};
    // Runs parallel to the names above, so both must keep the same order. The pointers lead to the
    // optionals, hence one dereference to test a value and two to read it.
    const std::optional<std::array<float, 3>>* primaries[] = {&r.red, &r.green, &r.blue};
    for (std::size_t i = 0; i < 3; ++i)
        if (*primaries[i])
            element.Floats(names[i], {(**primaries[i])[0], (**primaries[i])[1], (**primaries[i])[2]});
    if (r.olderAuxiliaryColors)
        element.Data("AuxiliaryColors", ColorBlock(*r.olderAuxiliaryColors));
    // Separate from the base record's plotSymbol, which goes into the stream; setting one does not
    // affect the other form.
    if (r.treePlotSymbol)
        element.Adopt(PlotSymbolTree(*r.treePlotSymbol));
    element.Floats("PlotBlockPlotTopTransformation", MatrixElements(r.labelTop));
    element.Floats("PlotBlockPlotFrontTransformation", MatrixElements(r.labelFront));
    element.Floats("PlotBlockPlotSectionTransformation", MatrixElements(r.labelSection));
    return selectable;
}

namespace
{
// Indexed together with MotionValueDefaults and the record's values, so the three must keep the
// same order and length.
const char* const MotionValueKeys[] = {"XRange",  "YRange",  "ZRange",     "XOrigin",
                                       "YOrigin", "ZOrigin", "AlphaRange", "AlphaOrigin"};
const float MotionValueDefaults[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 360.0f, 0.0f};
} // namespace

Bytes MotionFixtureStream(const MotionFixtureRecord& r, std::uint32_t version)
{
    ByteWriter out;
    // The type stands between the fixture kind and the base part, so the base part starts four
    // bytes later than in the other fixture classes.
    out.I32(0).I32(1).U8(1).I32(r.type);
    out.Raw(FixtureBaseStream(r.base, version));
    out.CountedString(r.constructPath);
    for (std::size_t i = 0; i < r.values.size(); ++i)
        out.F32(r.values[i].value_or(MotionValueDefaults[i]));
    return out.Data();
}

TreeNode MotionFixtureTree(const MotionFixtureRecord& r)
{
    TreeNode selectable("Selectable");
    TreeNode& element = selectable.Child("MotionFixture");
    AddFixtureBaseKeys(element, r.base);
    element.Int("Type", r.type);
    if (r.constructPath)
        element.String("MotionConstruct", *r.constructPath);
    for (std::size_t i = 0; i < r.values.size(); ++i)
        if (r.values[i])
            element.Float(MotionValueKeys[i], *r.values[i]);
    return selectable;
}

Bytes FixtureGroupStream(const FixtureGroupRecord& r)
{
    ByteWriter out;
    out.Guid(r.identifier).I32(r.number).CountedString(r.name);
    // The stated count replaces the real one here as well: 3 with a single fixture promises 48
    // identifier bytes where 16 follow.
    out.U32(r.statedCount.value_or(static_cast<std::uint32_t>(r.fixtures.size())));
    for (const std::string& fixture : r.fixtures)
        out.Guid(fixture);
    return out.Data();
}

} // namespace TestFiles
