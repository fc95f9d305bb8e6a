#pragma once

// Records of fixtures in their stored forms, written from the file formats for tests: the DMX commands,
// parameters, modes and controllers, the part every fixture class stores first, a test fixture class built on
// it, the water-jet record and fixture groups.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/PlotRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct CommandRecord
{
    std::uint16_t dmxLow = 0;
    std::uint16_t dmxHigh = 255;
    float from = 0.0f;
    float to = 1.0f;
    std::uint16_t kind = 1;
    std::uint8_t emitter = 0;
    std::uint16_t mode = 0;
    std::uint16_t option = 0; // stream form after 2019000011 only (bits 14 and 15 of the mode word)
    std::uint16_t firstCell = 1;
    std::uint16_t lastCell = 1;
    std::uint8_t bypass = 0;
    // Tree form: the size of the "Cmd" block, which picks its layout (18, 19, 20 or 21 bytes); any other size
    // writes the 19-byte layout cut or padded with zeros to that size (damage).
    std::uint32_t treeLayout = 19;
};

// The "Cmd" element's data in the layout of the record's treeLayout.
Bytes CommandTreeData(const CommandRecord& record);
// DMX low and high (u16), from and to (f32), the kind word (emitter in bits 14-15), the mode word (the option in
// bits 14-15 after 2019000011), first and last cell (u16 after 230000003, u8 up to it), the bypass byte.
Bytes CommandStream(const CommandRecord& record, std::uint32_t version);

struct ParameterRecord
{
    std::optional<std::string> name = std::string();
    std::uint32_t width = 0;
    // Tree form: the bytes of "OSBPI" (none: the key is left out).
    std::optional<Bytes> osbpiBlock = Bytes{0xFF, 0xFF};
    std::int16_t osbpi = -1; // stream form
    std::vector<CommandRecord> commands;
};
TreeNode ParameterTree(const ParameterRecord& record);
// Counted name, width (u8), OSBPI (i16), u32 count and the commands.
Bytes ParameterStream(const ParameterRecord& record, std::uint32_t version);

struct ModeRecord
{
    std::string identifier = NilGuid;
    std::optional<std::string> name = std::string();
    std::vector<ParameterRecord> parameters;
};
TreeNode ModeTree(const ModeRecord& record);
Bytes ModeStream(const ModeRecord& record, std::uint32_t version);

struct ControllerRecord
{
    std::string universe = NilGuid;
    std::uint16_t channel = 0;
    std::vector<ModeRecord> modes;
    // None: the tree form leaves "ActiveMode" out (the stream always has it; there none writes -1).
    std::optional<std::int32_t> activeMode = 0;
    // Stream form: a mode count other than the modes written (damage).
    std::optional<std::uint32_t> statedModeCount;
};
// "FixtureDMXController": "DMXPatchUniverse", "DMXPatchChannel", the modes, "ActiveMode".
TreeNode ControllerTree(const ControllerRecord& record);
// The patch (u16 channel, identifier), u32 mode count, the modes, the i32 active mode.
Bytes ControllerStream(const ControllerRecord& record, std::uint32_t version);

// The part every fixture class stores first.
struct FixtureBaseRecord
{
    ObjectPartRecord object;
    std::string libraryIdentifier = NilGuid;
    std::uint32_t libraryRevision = 0;
    std::uint32_t librarySchemeRevision = 0;
    std::uint32_t recognizedAtSave = 18;
    std::optional<std::string> make = std::string();
    std::optional<std::string> name = std::string();
    float weight = 0.0f;
    std::int32_t channel = 0;
    std::optional<std::string> circuit = std::string();     // stream, after 2019000001
    std::optional<std::string> auxiliary1 = std::string();  // stream, after 2019000005
    std::optional<PlotSymbolRecord> plotSymbol;              // stream
    float plotSymbolScale = 1.0f;                            // stream, after 240000008
    std::int32_t consoleIdentifier = -1;
    std::optional<std::string> auxiliary2 = std::string();  // stream, after 2019000004
    std::vector<ControllerRecord> controllers;
    // Stream form: a controller count other than the controllers written (damage).
    std::optional<std::uint32_t> statedControllerCount;
};
// The object part and the fields in the order of the stream form, gated by the version.
Bytes FixtureBaseStream(const FixtureBaseRecord& record, std::uint32_t version);
// The object keys, "LibraryIdentifier", "LibraryRevision", "LibrarySchemeRevision",
// "LibrarySchemeRevisionRecognizedAtSave", "Make", "Name", "Weight", "Channel", "ConsoleIdentifier" and a
// "FixtureDMXController" per controller, added to the class element.
void AddFixtureBaseKeys(TreeNode& element, const FixtureBaseRecord& record);

// The fixture class of the tests: the base part and nothing more, under its class element in a tree and its
// fixture kind in a stream.
struct TestFixtureRecord
{
    std::uint8_t fixtureKind = 3;
    std::string className = "TestFixture";
    FixtureBaseRecord base;
};
// Selectable kind 0, object kind 1, the fixture kind byte, the base part.
Bytes TestFixtureStream(const TestFixtureRecord& record, std::uint32_t version);
// "Selectable" holding the class element.
TreeNode TestFixtureTree(const TestFixtureRecord& record);

struct WaterJetRecord
{
    FixtureBaseRecord base;
    float verticalHeight = 5.0f;
    float diameter = 0.02f;
    float floorOffset = 0.0f; // after 230000017 only
    float panRange = 360.0f;
    float tiltRange = 110.0f;
};
// Selectable kind 0, object kind 1, fixture kind 2, the base part and the water jet's values.
Bytes WaterJetStream(const WaterJetRecord& record, std::uint32_t version);
// "Selectable" holding "WaterJetFixture": the base keys, "VerticalHeight", "Diameter", "PanRange", "TiltRange" (the
// floor offset has no key).
TreeNode WaterJetTree(const WaterJetRecord& record);

struct LightingShapeRecord
{
    FixtureBaseRecord base;
    std::uint32_t userEditable = 0;
    std::optional<std::string> objectText = std::string(); // stream, after 2020000001
    // x, y, Y each; stream after 230000008 only. Tree form: none leaves the key out.
    std::optional<std::array<float, 3>> red = std::array<float, 3>{0.6400746f, 0.3299705f, 0.2126f};
    std::optional<std::array<float, 3>> green = std::array<float, 3>{0.3f, 0.6f, 0.7152f};
    std::optional<std::array<float, 3>> blue = std::array<float, 3>{0.1500166f, 0.0600066f, 0.0722f};
    // Stream after 230000008 and tree: 12 bytes each (x, y, Y). Tree form: none leaves the key out.
    std::optional<std::vector<std::array<float, 3>>> auxiliaryColors = std::vector<std::array<float, 3>>();
    // Tree form: the older key "AuxiliaryColors", written after the newer one; none leaves it out.
    std::optional<std::vector<std::array<float, 3>>> olderAuxiliaryColors;
    // Stream up to 230000008: the 4-byte colours as blue, green, red, unused.
    std::vector<std::array<std::uint8_t, 4>> oldAuxiliaryColors;
    // Stream: extra bytes after the colours that the byte count takes in (not whole colours: damage).
    Bytes colorTail;
    // Stream: a byte count other than the colours written (damage).
    std::optional<std::uint32_t> statedColorBytes;
    float diameter = 0.1f;
    std::uint32_t throwsLight = 1;
    float lumen = 500.0f;
    float colorTemperature = 3200.0f;
    bool labelVisible = true; // stream, after 2020000002
    Matrix labelTop = IdentityMatrix, labelFront = IdentityMatrix, labelSection = IdentityMatrix;
    std::optional<PlotSymbolRecord> treePlotSymbol; // tree: a "PlotSymbol" element
};
// Selectable kind 0, object kind 1, fixture kind 3, the base part, then the shape's fields gated by the version.
Bytes LightingShapeStream(const LightingShapeRecord& record, std::uint32_t version);
// "Selectable" holding "LightingShape": the base keys, "UserEditable", "AuxiliaryLightColors", "Diameter",
// "ThrowsLight", "Lumen", "ColorTemperature", "RedColor", "GreenColor", "BlueColor", "AuxiliaryColors",
// "PlotSymbol" and the label's "PlotBlock" keys.
TreeNode LightingShapeTree(const LightingShapeRecord& record);

struct MotionFixtureRecord
{
    FixtureBaseRecord base;
    std::int32_t type = 0; // 0 linear, 1 rotation, 2 construct
    // The construct's path; none: a null text in the stream, no key in the tree.
    std::optional<std::string> constructPath = std::string();
    // XRange, YRange, ZRange, XOrigin, YOrigin, ZOrigin, AlphaRange, AlphaOrigin. Tree form: none leaves the key
    // out; the stream writes none as the default.
    std::array<std::optional<float>, 8> values{1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 360.0f, 0.0f};
};
// Selectable kind 0, object kind 1, fixture kind 1, the i32 type, the base part, the counted path, 8 floats.
Bytes MotionFixtureStream(const MotionFixtureRecord& record, std::uint32_t version);
// "Selectable" holding "MotionFixture": the base keys, "Type", "MotionConstruct" and the eight values.
TreeNode MotionFixtureTree(const MotionFixtureRecord& record);

struct FixtureGroupRecord
{
    std::string identifier = NilGuid;
    std::int32_t number = 0;
    std::optional<std::string> name = std::string();
    std::vector<std::string> fixtures; // identifiers of the entries
    // A count other than the entries written (damage).
    std::optional<std::uint32_t> statedCount;
};
// Identifier, number, counted name, u32 count and the identifiers.
Bytes FixtureGroupStream(const FixtureGroupRecord& record);

} // namespace TestFiles
