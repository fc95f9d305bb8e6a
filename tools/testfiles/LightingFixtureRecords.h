#pragma once

// Lighting fixtures in their stored forms, written from the file formats for tests and the demo: the
// "LightingFixture" element of block trees (with the keys of old files that describe emitters and bodies on the
// fixture itself) and the positional stream record with its version gates; and a small demo rig.

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/Bytes.h"
#include "testfiles/FixtureBodyRecords.h"
#include "testfiles/FixtureRecords.h"
#include "testfiles/FrameListRecords.h"
#include "testfiles/LightSourceRecords.h"
#include "testfiles/PlotRecords.h"
#include "testfiles/ViewRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

// x, y, Y and the reference temperature of a flag colour.
using FlagColorRecord = std::array<float, 4>;

struct LightingFixtureRecord
{
    FixtureBaseRecord base;
    // Tree form: none leaves "Type" out.
    std::optional<std::int32_t> type = 30;
    // Tree form: none leaves "CellCount" out; the old keys "CellRows" and "CellColumns" are written when set.
    std::optional<std::uint32_t> cellCount = 1;
    std::optional<std::int32_t> cellRows;
    std::optional<std::int32_t> cellColumns;
    float panRange = 0, tiltRange = 0, pitchRange = 0, panTrim = 0, tiltTrim = 0;
    bool panInverse = false, tiltInverse = false, pitchInverse = false;
    float panMinTime = 0, tiltMinTime = 0, pitchMinTime = 0;
    float minStrobeFrequency = 1, maxStrobeFrequency = 11, minStrobeDuration = 1, maxStrobeDuration = 11;
    // 4 bytes per colour, blue, green, red, alpha: the tree's "AuxiliaryLightColors" (none: left out) and the
    // stream's block before 230000009 (none: an empty block). auxiliaryByteCount states another length (damage).
    std::optional<Bytes> auxiliaryColors;
    std::optional<std::uint32_t> auxiliaryByteCount;
    // Cyan, magenta, yellow, warm, cold: the stream after 230000014 (the program's defaults when none); the tree
    // writes the keys only when set.
    std::optional<std::array<FlagColorRecord, 5>> flagColors;
    bool hasFilterSlot = false, hasGoboSlot = false;
    // Tree form: none leaves "FramingShutters" out; the old "HasFramingShutters" is written when set.
    std::optional<std::int32_t> framingShutters = 0;
    std::optional<std::int32_t> hasFramingShutters;
    bool manuallyFocusable = false, acceptsFrontMount = false, acceptsYoke = false;
    std::int32_t powerConnectorLocation = 0;
    std::vector<FixturePartRecord> parts;
    std::vector<LightSourceRecord> lightSources;
    std::vector<WheelRecord> wheels;
    // Tree form: none leaves the slot frames out (the stream always writes a list).
    std::optional<FrameListRecord> slotFrames = FrameListRecord{};
    // The tree's "Circuit"; the stream's before 2019000002 (after it the fixture part holds it).
    std::string circuit;
    std::string objectText; // stream, after 240000001
    bool invertPan = false;
    float limitPanStart = 0, limitPanEnd = 0;
    bool invertTilt = false;
    float limitTiltStart = 0, limitTiltEnd = 0;
    bool invertPitch = false;
    float beamIntensityScale = 1;           // stream, after 2019001001
    bool invertZoom = false, invertIris = false; // stream, after 2019001001
    bool invertColorMix = false, simulateFocus = true;
    std::int32_t internalAccessory = 0, externalAccessory = 0;
    // Tree form: none leaves "PlotSymbolSnap_v2" out; the old angle "PlotSymbolSnap" is written when set.
    std::optional<std::int32_t> plotSymbolSnap = 1;
    std::optional<float> oldPlotSymbolSnap;
    std::int32_t plotSymbolUse = 1;
    bool colorByFilter = false;
    std::string plotSymbolFocus;
    bool showOptics = true, showWattage = false, throwsLightOverride = true;
    bool useFieldAngle = true; // stream, after 220000007
    std::string videoStream;
    bool displayTestCard = true;
    float slotFramesAngle = 0;
    float filamentAngle = 0; // stream, after 230000020
    float zoom = 0, iris = 0, focus = 1;
    float xSegmentOffset = 0, ySegmentOffset = 0; // stream, after 240000003
    float xScale = 1, yScale = 1, xKeystone = 0, yKeystone = 0;
    std::array<float, 4> shutterDepths{}, shutterAngles{};
    float shuttersAngle = 0;
    // Tree form: the plot symbol under this name ("PlotSymbol_v4", "PlotSymbol_v2"; "PlotSymbol_v3" holds it as
    // "PlotSymbol"). The stream keeps its symbol in the fixture part (base.plotSymbol).
    std::optional<PlotSymbolRecord> treePlotSymbol;
    std::string treePlotSymbolName = "PlotSymbol_v4";
    // Tree form: "ActiveOptics" when set.
    std::optional<std::int32_t> activeOptics;
    Matrix labelTop = IdentityMatrix, labelFront = IdentityMatrix, labelSection = IdentityMatrix;
    bool labelVisible = true; // stream, after 2020000002
    // Accessories: at most one each, written inside "FrontMount" and "Yoke" (tree) or after flags 1 (stream).
    std::vector<LightingFixtureRecord> frontMount;
    std::vector<LightingFixtureRecord> yoke;
    // Stream form: a record written in place of the front mount (after its flag 1), for records of another kind.
    std::optional<Bytes> frontMountRecord;

    // Old tree files: the emitter described by keys of the fixture, optics directly under it, and bodies
    // "Body", "YokeBaseBody" and "YokeBody" in place of parts.
    std::optional<std::int32_t> oldApertureType, oldThrowsLight, oldProjectsVideo, oldLampTechnology;
    std::optional<float> oldColorTemperature;
    std::vector<OpticsRecord> looseOptics;
    std::optional<FixtureBodyRecord> oldBody, oldYokeBaseBody, oldYokeBody;
    std::optional<std::int32_t> oldYokeBasePowerConnector; // "PowerConnectorLocation" inside "YokeBaseBody"
    // Tree form: further children of the element (damage, foreign elements).
    std::vector<std::pair<std::string, Bytes>> rawChildren;
};

// The "LightingFixture" element: the base keys, the members, parts, light sources, wheels and slot frames, the
// settings, the plot symbol, the label's "PlotBlock" keys, then "FrontMount" and "Yoke".
TreeNode LightingFixtureTree(const LightingFixtureRecord& record);
// "Selectable" holding the element.
TreeNode LightingFixtureSelectableTree(const LightingFixtureRecord& record);
// The whole selectable record: kinds 0, 1 and fixture kind 0, then the fields with their gates.
Bytes LightingFixtureStream(const LightingFixtureRecord& record, std::uint32_t version);

// The demo rig, one fixture of each kind a venue shows: a moving head with a colour and a gobo wheel; a profile
// with framing shutters; a ten-cell LED batten; a fixed fixture with a colour scroller (a wheel of Type 2) in its
// front mount; and a fixed fixture with a moving-mirror front mount and a yoke. Each is patched from channel 1
// of its own universe (the identifiers of DemoUniverse).
std::vector<LightingFixtureRecord> DemoLightingFixtures();
// The identifier of the demo universe of fixture i (from 0).
std::string DemoUniverse(std::size_t index);
// A moving head with two wheels on universe `universe`, placed at x; what the benchmarks read by the thousand.
LightingFixtureRecord DemoMovingHead(const std::string& universe, float x);

} // namespace TestFiles
