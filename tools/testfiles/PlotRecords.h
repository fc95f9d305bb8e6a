#pragma once

// Records of plot symbols and plot styles in their stored forms, written from the file formats for tests: the
// symbol's block-tree node and stream record (and the library item that wraps a stream record), and the style's
// element and stream record of any file version.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/ViewRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct PlotShapeRecord
{
    std::int32_t type = 0; // 0 polygon, 1 polyline
    std::vector<std::array<float, 2>> points;
    // Bytes after the whole points, inside the points block (a block that is not a multiple of 8 bytes).
    Bytes partialPoint;
};

struct PlotSymbolRecord
{
    std::int32_t type = 0;
    std::optional<std::string> name = std::string(); // none: a null stream string, no "Name" key in the tree
    std::string libraryIdentifier = NilGuid;
    std::vector<PlotShapeRecord> shapes;
    float apertureWidth = 0.0f;
    bool showOptics = false;
    bool showInstrumentNumber = false;
    float instrumentNumberY = 0.0f;
    bool showWattage = false;
    float wattageY = 0.0f;
    std::int32_t tailPosition = 0;

    // Tree form only. The one-byte switch keys of old files, written before the others when given; whether the
    // 4-byte "_v2" keys and the tail position are written.
    std::optional<bool> oldShowInstrumentNumber;
    std::optional<bool> oldShowWattage;
    bool newSwitchKeys = true;
    bool tailPositionKey = true;
    // Children of other names among the shapes, which readers skip.
    bool foreignChild = false;

    // Stream form only: a shape count other than the number of shapes written (damage).
    std::optional<std::uint32_t> statedShapeCount;
};

// i32 type, counted name, identifier, u32 shape count, per shape i32 type, u32 byte count and the points (x, y
// floats), then aperture width (f32), show optics (u8), show instrument number (u8), its y (f32), show wattage
// (u8), its y (f32) and the tail position (i32).
Bytes PlotSymbolStream(const PlotSymbolRecord& record);
// A node of that name with "Type", "Name", "LibraryIdentifier", one "Shape" child per shape ("Type" and
// "Vectors"), then the switch keys: "FixtureApertureWidth", "FixtureShowOptics" (4 bytes),
// "FixtureShowInstrumentNumber_v2", "FixtureInstrumentNumberY", "FixtureShowWattage_v2", "FixtureWattageY" and
// "FixtureTailPosition".
TreeNode PlotSymbolTree(const PlotSymbolRecord& record, const std::string& nodeName = "PlotSymbol");
// A plot-symbol file of the library: u32 total size (these 8 bytes included), u32 format version, the stream
// record. statedSize replaces the total size (damage).
Bytes PlotSymbolLibraryItem(const PlotSymbolRecord& record, std::uint32_t version,
                            std::optional<std::uint32_t> statedSize = std::nullopt);

struct PlotStyleRecord
{
    std::string identifier = NilGuid;
    std::optional<std::string> name = std::string();
    float fixtureTextSize = 0.086f; // stream from 230000012
    float objectTextSize = 0.086f;  // stream from 230000012
    float measureTextSize = 0.086f; // stream from 2019000014
    float symbolScale = 1.0f;       // stream after 240000008
    float regularTextSize = 0.086f;
    float smallTextSize = 0.056f;
    bool objectAnnotations = true;
    bool objectLabels = true; // stream from 2019000015
    // Symbol and truss annotations, then the nine lighting-fixture switches: focus, slot frames, optics, unit,
    // power location, wattage, channel, patch, circuit.
    std::array<bool, 11> switches{true, true, true, true, true, true, true, true, true, true, true};
};

// The stream record of that file version: identifier, counted name, the text sizes and scale of the version,
// object annotations, (object labels), then the eleven switch bytes.
Bytes PlotStyleStream(const PlotStyleRecord& record, std::uint32_t version);
// Element "PlotStyle": "Identifier", "Name", "RegularTextSize", "SmallTextSize", then the one-byte switches
// "ObjectAnnotations", "SymbolAnnotations", "TrussAnnotations" and the nine "LightingFixture..." keys.
TreeNode PlotStyleTree(const PlotStyleRecord& record);

} // namespace TestFiles
