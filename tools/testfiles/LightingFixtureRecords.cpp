/*
 * Writes lighting fixtures as an element tree and as a versioned stream, and builds a small demo
 * rig of such records. Both writers go from the shared fixture base through parts, light sources,
 * wheels and slot frames to the placement settings, then call themselves for accessories, which
 * are fixtures too. The two forms do not cover the same fields: older emitter and body keys exist
 * in the tree alone, and several newer settings in the stream alone. The demo part works upwards
 * from small builders for commands, housings, optics and wheels to whole fixtures, each on a
 * universe of its own.
 */
#include "testfiles/LightingFixtureRecords.h"

#include "testfiles/ObjectRecords.h"

#include <cmath>

namespace TestFiles
{

namespace
{

// The flag colours a fixture has when a file names none: sRGB colours at 6500 K, as xyY.
FlagColorRecord FlagOf(float red, float green, float blue)
{
    // Undoes the sRGB transfer curve, which is a straight line near black and a power curve above
    // it; 0.5 becomes about 0.214. The matrix below holds for linear values, so this has to come
    // first.
    const auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    const float r = linear(red), g = linear(green), b = linear(blue);
    const float x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    // Dividing by the sum gives the chromaticity. Yellow (1, 1, 0) has the sum 1.8363, hence x of
    // about 0.419 and y of about 0.505. Black would divide 0 by 0, so at least one component must
    // be above 0.
    const float sum = x + y + z;
    return {x / sum, y / sum, y, 6500.0f};
}

std::array<FlagColorRecord, 5> DefaultFlagColors()
{
    // The order has to match FlagKeys, because the tree writer pairs colours and keys by index and
    // the stream has no names at all.
    return {FlagOf(0, 1, 1), FlagOf(1, 0, 1), FlagOf(1, 1, 0), FlagOf(0, 0.36f, 0.69f), FlagOf(0.5f, 0.25f, 0)};
}

Bytes FlagColorBytes(const FlagColorRecord& color)
{
    ByteWriter out;
    for (float value : color)
        out.F32(value);
    return out.Data();
}

const char* const FlagKeys[] = {"CyanFlagColor", "MagentaFlagColor", "YellowFlagColor", "WarmFlagColor",
                                "ColdFlagColor"};

} // namespace

TreeNode LightingFixtureTree(const LightingFixtureRecord& r)
{
    TreeNode element("LightingFixture");
    // Raw children go in ahead of the typed keys, so a damaged block with the same name as a key
    // stands before it.
    for (const auto& [name, data] : r.rawChildren)
        element.Data(name, data);
    AddFixtureBaseKeys(element, r.base);
    if (r.type)
        element.Int("Type", *r.type);
    if (r.cellCount)
        element.Dword("CellCount", *r.cellCount);
    if (r.cellRows)
        element.Int("CellRows", *r.cellRows);
    if (r.cellColumns)
        element.Int("CellColumns", *r.cellColumns);
    element.Float("PanRange", r.panRange).Float("TiltRange", r.tiltRange).Float("PitchRange", r.pitchRange);
    element.Float("PanTrim", r.panTrim).Float("TiltTrim", r.tiltTrim);
    element.Int("PanInverse", r.panInverse).Int("TiltInverse", r.tiltInverse).Int("PitchInverse", r.pitchInverse);
    element.Float("PanMinTime", r.panMinTime).Float("TiltMinTime", r.tiltMinTime);
    element.Float("PitchMinTime", r.pitchMinTime);
    element.Float("MinStrobeFrequency", r.minStrobeFrequency).Float("MaxStrobeFrequency", r.maxStrobeFrequency);
    element.Float("MinStrobeDuration", r.minStrobeDuration).Float("MaxStrobeDuration", r.maxStrobeDuration);
    if (r.auxiliaryColors)
        element.Data("AuxiliaryLightColors", *r.auxiliaryColors);
    // Without flag colours the tree has none of the five keys, while a stream that carries them
    // falls back to DefaultFlagColors.
    if (r.flagColors)
        for (std::size_t i = 0; i < 5; ++i)
            element.Data(FlagKeys[i], FlagColorBytes((*r.flagColors)[i]));
    element.Int("HasFilterSlot", r.hasFilterSlot).Int("HasGoboSlot", r.hasGoboSlot);
    if (r.framingShutters)
        element.Int("FramingShutters", *r.framingShutters);
    if (r.hasFramingShutters)
        element.Int("HasFramingShutters", *r.hasFramingShutters);
    element.Int("IsManuallyFocusable", r.manuallyFocusable).Int("AcceptsFrontMount", r.acceptsFrontMount);
    element.Int("AcceptsYoke", r.acceptsYoke).Int("PowerConnectorLocation", r.powerConnectorLocation);
    // The old description of the emitter and the bodies.
    if (r.oldApertureType)
        element.Int("ApertureType", *r.oldApertureType);
    if (r.oldThrowsLight)
        element.Int("ThrowsLight", *r.oldThrowsLight);
    if (r.oldProjectsVideo)
        element.Int("ProjectsVideo", *r.oldProjectsVideo);
    if (r.oldColorTemperature)
        element.Float("ColorTemperature", *r.oldColorTemperature);
    if (r.oldLampTechnology)
        element.Int("LampTechnology", *r.oldLampTechnology);
    if (r.oldBody)
        element.Adopt(FixtureBodyTree(*r.oldBody, "Body"));
    if (r.oldYokeBaseBody)
    {
        // Adopt hands back the element now inside the tree. Binding it by reference puts the
        // connector key into YokeBaseBody; on a copy the key would be lost. A connector given
        // without this body is not written.
        TreeNode& base = element.Adopt(FixtureBodyTree(*r.oldYokeBaseBody, "YokeBaseBody"));
        if (r.oldYokeBasePowerConnector)
            base.Int("PowerConnectorLocation", *r.oldYokeBasePowerConnector);
    }
    if (r.oldYokeBody)
        element.Adopt(FixtureBodyTree(*r.oldYokeBody, "YokeBody"));
    // These optics hang directly below the fixture, unlike those that LightSourceTree places
    // inside their source.
    for (const OpticsRecord& optics : r.looseOptics)
        element.Adopt(OpticsTree(optics));
    for (const FixturePartRecord& part : r.parts)
        element.Adopt(FixturePartTree(part));
    for (const LightSourceRecord& source : r.lightSources)
        element.Adopt(LightSourceTree(source));
    for (const WheelRecord& wheel : r.wheels)
        element.Adopt(WheelTree(wheel));
    // An absent list gives no element here, whereas the stream has to write an empty list in its
    // place.
    if (r.slotFrames)
        element.Adopt(FrameListTree(*r.slotFrames));
    element.String("Circuit", r.circuit);
    element.Int("InvertPan", r.invertPan).Float("LimitPanStart", r.limitPanStart);
    element.Float("LimitPanEnd", r.limitPanEnd);
    element.Int("InvertTilt", r.invertTilt).Float("LimitTiltStart", r.limitTiltStart);
    element.Float("LimitTiltEnd", r.limitTiltEnd);
    element.Int("InvertPitch", r.invertPitch).Int("InvertColorMix", r.invertColorMix);
    element.Int("SimulateFocus", r.simulateFocus);
    element.Int("InternalAccessory", r.internalAccessory).Int("ExternalAccessory", r.externalAccessory);
    if (r.treePlotSymbol)
    {
        // For this name the symbol's element sits inside a wrapper called PlotSymbol_v3. Any other
        // name becomes the name of the symbol's own element, with no wrapper.
        if (r.treePlotSymbolName == "PlotSymbol_v3")
            element.Child("PlotSymbol_v3").Adopt(PlotSymbolTree(*r.treePlotSymbol));
        else
            element.Adopt(PlotSymbolTree(*r.treePlotSymbol, r.treePlotSymbolName));
    }
    // The integer and the older float are separate keys, and a record may set both, either or
    // neither.
    if (r.plotSymbolSnap)
        element.Int("PlotSymbolSnap_v2", *r.plotSymbolSnap);
    if (r.oldPlotSymbolSnap)
        element.Float("PlotSymbolSnap", *r.oldPlotSymbolSnap);
    element.Int("PlotSymbolUse", r.plotSymbolUse).Int("PlotSymbolColorByFilter", r.colorByFilter);
    element.String("PlotSymbolFocus", r.plotSymbolFocus);
    element.Int("PlotSymbolShowOptics", r.showOptics).Int("PlotSymbolShowWattage", r.showWattage);
    if (r.activeOptics)
        element.Int("ActiveOptics", *r.activeOptics);
    element.Int("ThrowsLightOverride", r.throwsLightOverride);
    element.String("VideoStream", r.videoStream);
    // Stored as a block of a single byte, unlike the other switches here, which are written with
    // Int.
    element.Data("DisplayTestCard", Bytes{static_cast<std::uint8_t>(r.displayTestCard ? 1 : 0)});
    element.Float("SlotFramesAngle", r.slotFramesAngle).Float("Zoom", r.zoom).Float("Iris", r.iris);
    element.Float("Focus", r.focus).Float("XScale", r.xScale).Float("YScale", r.yScale);
    element.Float("XKeystone", r.xKeystone).Float("YKeystone", r.yKeystone);
    element.Floats("FramingShutterDepths", {r.shutterDepths.begin(), r.shutterDepths.end()});
    element.Floats("FramingShutterAngles", {r.shutterAngles.begin(), r.shutterAngles.end()});
    element.Float("FramingShuttersAngle", r.shuttersAngle);
    element.Floats("PlotBlockPlotTopTransformation", MatrixElements(r.labelTop));
    element.Floats("PlotBlockPlotFrontTransformation", MatrixElements(r.labelFront));
    element.Floats("PlotBlockPlotSectionTransformation", MatrixElements(r.labelSection));
    // Each accessory gets a wrapper of its own, so two front mounts give two FrontMount elements.
    // The recursion ends at fixtures without accessories.
    for (const LightingFixtureRecord& accessory : r.frontMount)
        element.Child("FrontMount").Adopt(LightingFixtureTree(accessory));
    for (const LightingFixtureRecord& accessory : r.yoke)
        element.Child("Yoke").Adopt(LightingFixtureTree(accessory));
    return element;
}

TreeNode LightingFixtureSelectableTree(const LightingFixtureRecord& record)
{
    TreeNode selectable("Selectable");
    selectable.Adopt(LightingFixtureTree(record));
    return selectable;
}

// The sequence of writes is the layout: moving one, or changing its width, shifts everything after
// it. Version gates are plain integer comparisons, so 2019000002 counts as later than 240000001.
// Accessories are written with the same version as their host.
Bytes LightingFixtureStream(const LightingFixtureRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(1).U8(0);
    out.U32(static_cast<std::uint32_t>(r.type.value_or(0)));
    out.Raw(FixtureBaseStream(r.base, v));
    // An unset cell count becomes one cell here; the tree leaves the key out.
    out.U32(r.cellCount.value_or(1));
    for (float value : {r.panRange, r.tiltRange, r.pitchRange, r.panTrim, r.tiltTrim})
        out.F32(value);
    out.U8(r.panInverse).U8(r.tiltInverse).U8(r.pitchInverse);
    for (float value : {r.panMinTime, r.tiltMinTime, r.pitchMinTime, r.minStrobeFrequency, r.maxStrobeFrequency,
                        r.minStrobeDuration, r.maxStrobeDuration})
        out.F32(value);
    // Up to 230000008 the auxiliary colours belong to the fixture. From 230000009 on
    // LightSourceStream writes them for each source, so the two gates must change together or a
    // version would hold them twice or not at all.
    if (v < 230000009)
    {
        const Bytes colors = r.auxiliaryColors.value_or(Bytes{});
        // As in the light source, a stated byte count replaces the number but leaves the bytes as
        // they are.
        out.U32(r.auxiliaryByteCount.value_or(static_cast<std::uint32_t>(colors.size())));
        out.Raw(colors);
    }
    // value_or returns the array by value, and the loop keeps that temporary alive until it ends.
    if (v > 230000014)
        for (const FlagColorRecord& color : r.flagColors.value_or(DefaultFlagColors()))
            out.Raw(FlagColorBytes(color));
    out.U8(r.hasFilterSlot).U8(r.hasGoboSlot);
    out.U32(static_cast<std::uint32_t>(r.framingShutters.value_or(0)));
    out.U8(r.manuallyFocusable).U8(r.acceptsFrontMount).U8(r.acceptsYoke);
    out.U32(static_cast<std::uint32_t>(r.powerConnectorLocation));
    out.U32(static_cast<std::uint32_t>(r.parts.size()));
    for (const FixturePartRecord& part : r.parts)
        out.Raw(FixturePartStream(part));
    out.U32(static_cast<std::uint32_t>(r.lightSources.size()));
    for (const LightSourceRecord& source : r.lightSources)
        out.Raw(LightSourceStream(source, v));
    out.U32(static_cast<std::uint32_t>(r.wheels.size()));
    for (const WheelRecord& wheel : r.wheels)
        out.Raw(WheelStream(wheel, v));
    // No presence byte comes before this list. A fixture without slot frames writes a default
    // record with zero frames, so the fields after it stay in place.
    out.Raw(FrameListStream(r.slotFrames.value_or(FrameListRecord{}), v));
    if (v < 2019000002)
        out.CountedString(r.circuit);
    if (v > 240000001)
        out.CountedString(r.objectText);
    out.U8(r.invertPan).F32(r.limitPanStart).F32(r.limitPanEnd);
    out.U8(r.invertTilt).F32(r.limitTiltStart).F32(r.limitTiltEnd);
    out.U8(r.invertPitch);
    if (v > 2019001001)
        out.F32(r.beamIntensityScale).U8(r.invertZoom).U8(r.invertIris);
    out.U8(r.invertColorMix).U8(r.simulateFocus);
    out.U32(static_cast<std::uint32_t>(r.internalAccessory)).U32(static_cast<std::uint32_t>(r.externalAccessory));
    // An unset snap is written as 1, not as 0 like most unset integers in this stream.
    out.U32(static_cast<std::uint32_t>(r.plotSymbolSnap.value_or(1))).U32(static_cast<std::uint32_t>(r.plotSymbolUse));
    out.U8(r.colorByFilter).CountedString(r.plotSymbolFocus);
    out.U8(r.showOptics).U8(r.showWattage).U8(r.throwsLightOverride);
    if (v > 220000007)
        out.U8(r.useFieldAngle);
    out.CountedString(r.videoStream).U8(r.displayTestCard).F32(r.slotFramesAngle);
    if (v > 230000020)
        out.F32(r.filamentAngle);
    out.F32(r.zoom).F32(r.iris).F32(r.focus);
    if (v > 240000003)
        out.F32(r.xSegmentOffset).F32(r.ySegmentOffset);
    out.F32(r.xScale).F32(r.yScale).F32(r.xKeystone).F32(r.yKeystone);
    for (float value : r.shutterDepths)
        out.F32(value);
    for (float value : r.shutterAngles)
        out.F32(value);
    out.F32(r.shuttersAngle);
    if (v > 2020000002)
        out.U8(r.labelVisible);
    // Looping over pointers avoids copying the matrices. The order is top, front, section, as in
    // the tree.
    for (const Matrix* m : {&r.labelTop, &r.labelFront, &r.labelSection})
        WriteMatrix(out, *m);
    // Ready-made bytes take precedence over the frontMount list and go out unchanged behind the
    // presence byte. The caller must supply a complete record, or the yoke byte that follows will
    // be read from the wrong place.
    if (r.frontMountRecord)
        out.U8(1).Raw(*r.frontMountRecord);
    else
    {
        // There is room for one front mount, so further entries of the list reach the tree form
        // alone. The yoke below works the same way.
        out.U8(r.frontMount.empty() ? 0 : 1);
        if (!r.frontMount.empty())
            out.Raw(LightingFixtureStream(r.frontMount.front(), v));
    }
    out.U8(r.yoke.empty() ? 0 : 1);
    if (!r.yoke.empty())
        out.Raw(LightingFixtureStream(r.yoke.front(), v));
    return out.Data();
}

std::string DemoUniverse(std::size_t index)
{
    // Adding 10 keeps the number at two digits and the last group at twelve characters. Index 3
    // ends in 13; an index of 90 or more would make the text too long.
    return "5D0E0000-0000-4000-8000-0000000000" + std::to_string(10 + index);
}

namespace
{

// A mode of one 8-bit parameter per command, from channel 1 on.
ControllerRecord Controller(const std::string& universe, const std::vector<CommandRecord>& commands)
{
    ModeRecord mode;
    // Every controller built here shares this mode identifier, so it does not tell the fixtures of
    // the rig apart.
    mode.identifier = "5D0E0000-0000-4000-8000-00000000A000";
    mode.name = std::string("Standard");
    // Each command gets its own parameter, so the order of the list sets the order of the
    // parameters in the mode.
    for (const CommandRecord& command : commands)
    {
        ParameterRecord parameter;
        parameter.name = std::string("Channel");
        parameter.width = 0;
        parameter.commands = {command};
        mode.parameters.push_back(parameter);
    }
    ControllerRecord controller;
    controller.universe = universe;
    // The first channel is stored as 0.
    controller.channel = 0;
    controller.modes = {mode};
    return controller;
}

// Kind 1 (a cell's dimmer) over all cells, then further kinds on element 1.
CommandRecord Command(std::uint16_t kind, std::uint16_t firstCell = 1, std::uint16_t lastCell = 1)
{
    // Left at their defaults, both cell numbers are 1 and the command covers a single cell; 1 and
    // 10 cover ten cells, both ends included.
    CommandRecord command;
    command.kind = kind;
    command.firstCell = firstCell;
    command.lastCell = lastCell;
    return command;
}

FixtureBodyRecord Housing(std::int32_t shape, float width, float height, float length, float aperture)
{
    // Fields not named here keep the defaults of the record. Callers pass an aperture of 0 for
    // bodies that emit nothing, such as bases and yokes.
    FixtureBodyRecord body;
    body.shape = shape;
    body.color = RgbaRecord{40, 40, 44, 255};
    body.width = width;
    body.height = height;
    body.length = length;
    body.apertureWidth = aperture;
    return body;
}

OpticsRecord Optics(float minimum, float maximum, float lumen)
{
    OpticsRecord optics;
    optics.name = std::string("Standard");
    optics.rating = 700.0f;
    // The first two values of each end are equal, and both ends carry the same lumen value. The
    // last value stays unset.
    optics.minimum = {minimum, minimum, lumen, std::nullopt};
    optics.maximum = {maximum, maximum, lumen, std::nullopt};
    return optics;
}

LightSourceRecord Emitter(std::int32_t kind, std::int32_t hostPart, std::uint32_t cells, float width)
{
    LightSourceRecord source;
    source.apertureType = cells > 1 ? 1 : 0;
    source.kind = kind;
    source.hostPartIndex = hostPart;
    // Cells are numbered from 1 and spread evenly around the centre. With width 1 and ten cells
    // the step is 0.1, so cell 1 sits at -0.45 and cell 10 at 0.45, each 0.09 wide. A single cell
    // lands at 0. With no cells the loop does not run, so nothing is divided by 0.
    for (std::uint32_t cell = 1; cell <= cells; ++cell)
    {
        const float step = width / static_cast<float>(cells);
        source.apertures.push_back({cell, -width / 2 + step * (static_cast<float>(cell) - 0.5f), 0.0f, step * 0.9f,
                                    step * 0.9f, 0.0f, 0.0f});
    }
    source.optics = {Optics(15.0f, 35.0f, 12000.0f)};
    // Index 0 selects the one optics entry added above.
    source.activeOptics = 0;
    return source;
}

FrameRecord FilterFrame(const std::string& code, std::array<float, 3> xyy)
{
    FilterRecord filter;
    filter.head.code = code;
    filter.head.name = code;
    // The packed colour stays unset, so the tree has no Color key and a stream before 230000006
    // stores these filters as white.
    filter.xyy = xyy;
    filter.referenceTemperature = 6500.0f;
    return FrameRecord{filter, std::nullopt, std::nullopt};
}

WheelRecord Wheel(std::int32_t type, const std::string& identifier, std::vector<FrameRecord> frames)
{
    WheelRecord wheel;
    wheel.type = type;
    FrameListRecord list;
    list.identifier = identifier;
    list.name = std::string(type == 2 ? "Scroll" : "Colours");
    list.frames = std::move(frames);
    // Counted from the list because frames has just been moved from and no longer holds the
    // entries.
    list.originalFrameCount = static_cast<std::uint32_t>(list.frames.size());
    // The times of the wheel stay unset: WheelStream fills in its defaults and WheelTree leaves
    // the keys out.
    wheel.frameLists = {list};
    return wheel;
}

LightingFixtureRecord Named(const std::string& identifier, const std::string& make, const std::string& name,
                            std::int32_t type, float x)
{
    LightingFixtureRecord fixture;
    fixture.base.object.identifier = identifier;
    // All demo fixtures share the same second and third offsets and differ in x alone.
    fixture.base.object.transformation = TranslationMatrix(x, 0.0f, 6.0f);
    fixture.base.make = make;
    fixture.base.name = name;
    fixture.base.librarySchemeRevision = 18;
    fixture.type = type;
    return fixture;
}

} // namespace

LightingFixtureRecord DemoMovingHead(const std::string& universe, float x)
{
    LightingFixtureRecord head = Named("5D0E0000-0000-4000-8000-000000000101", "Showdeck", "Spot 700", 30, x);
    // The ranges and minimum times appear again in the yoke and lamp parts below, 540 with 2.5 and
    // 270 with 1.8. Change both places together to keep the fixture and its parts in agreement.
    head.panRange = 540.0f;
    head.tiltRange = 270.0f;
    head.panMinTime = 2.5f;
    head.tiltMinTime = 1.8f;
    FixturePartRecord base{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                           Housing(100, 0.4f, 0.4f, 0.15f, 0.0f)};
    FixturePartRecord yoke{0, 1, 1, Point3{0, -0.15f, 0}, Point3{0, -1, 0}, 540.0f, 2.5f,
                           Housing(200, 0.35f, 0.2f, 0.3f, 0.0f)};
    FixturePartRecord lamp{1, 2, 1, Point3{0, -0.35f, 0}, Point3{1, 0, 0}, 270.0f, 1.8f,
                           Housing(300, 0.25f, 0.25f, 0.45f, 0.14f)};
    // The order matters because light sources name their host by index: base is 0, yoke 1 and lamp
    // 2.
    head.parts = {base, yoke, lamp};
    // The second argument is the host part, here the lamp, so the source belongs to the last part
    // of the chain.
    head.lightSources = {Emitter(1, 2, 1, 0.14f)};
    // Both wheels start with an empty FrameRecord, which is written as an open frame, so their
    // first position holds no filter.
    head.wheels = {Wheel(1, "5D0E0000-0000-4000-8000-00000000C001",
                         {FrameRecord{}, FilterFrame("Red", {0.64f, 0.33f, 0.2f}),
                          FilterFrame("Blue", {0.15f, 0.06f, 0.07f})}),
                   Wheel(1, "5D0E0000-0000-4000-8000-00000000C002",
                         {FrameRecord{}, FilterFrame("Frost", {0.3127f, 0.329f, 0.9f})})};
    // Kind 31 occurs twice, once for number 1 and once for number 2, which gives the mode five
    // parameters in all.
    head.base.controllers = {Controller(universe, {Command(1), Command(10), Command(11), Command(31, 1, 1),
                                                   Command(31, 2, 2)})};
    return head;
}

// Places five fixtures at x = -4, -2, 0, 2 and 4. Each has its own universe, so their controllers
// can all start at the first channel without overlapping. The scroller, the mirror and the extra
// yoke are not entries of the rig; they are reached through the fixtures that carry them.
std::vector<LightingFixtureRecord> DemoLightingFixtures()
{
    std::vector<LightingFixtureRecord> rig;
    rig.push_back(DemoMovingHead(DemoUniverse(0), -4.0f));

    LightingFixtureRecord profile = Named("5D0E0000-0000-4000-8000-000000000102", "Showdeck", "Profile 750", 10, -2);
    profile.framingShutters = 1;
    profile.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                       Housing(300, 0.3f, 0.3f, 0.7f, 0.16f)}};
    profile.lightSources = {Emitter(1, 0, 1, 0.16f)};
    // The nonzero depths all differ, so a swapped order would show in the written data.
    profile.shutterDepths = {0.1f, 0.2f, 0.0f, 0.3f};
    profile.base.controllers = {Controller(DemoUniverse(1), {Command(1), Command(50, 1, 1), Command(50, 2, 2)})};
    rig.push_back(profile);

    LightingFixtureRecord batten = Named("5D0E0000-0000-4000-8000-000000000103", "Showdeck", "Batten 10", 10, 0);
    // The ten cells are stated three times: here, in the Emitter call and in the command range 1
    // to 10. The three must agree.
    batten.cellCount = 10;
    batten.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                      Housing(320, 1.0f, 0.1f, 0.1f, 1.0f)}};
    // More than one cell makes Emitter set the aperture type to 1; the other fixtures of the rig
    // have 0.
    batten.lightSources = {Emitter(3, 0, 10, 1.0f)};
    batten.base.controllers = {Controller(DemoUniverse(2), {Command(1, 1, 10)})};
    rig.push_back(batten);

    LightingFixtureRecord scrolled = Named("5D0E0000-0000-4000-8000-000000000104", "Showdeck", "Par 64", 10, 2);
    scrolled.acceptsFrontMount = true;
    scrolled.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                        Housing(310, 0.25f, 0.25f, 0.4f, 0.2f)}};
    scrolled.lightSources = {Emitter(1, 0, 1, 0.2f)};
    // The accessory has the same x as its host and no light source or controller of its own.
    LightingFixtureRecord scroller = Named("5D0E0000-0000-4000-8000-000000000105", "Showdeck", "Scroller", 40, 2);
    scroller.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                        Housing(400, 0.28f, 0.28f, 0.08f, 0.2f)}};
    scroller.wheels = {Wheel(2, "5D0E0000-0000-4000-8000-00000000C003",
                             {FrameRecord{}, FilterFrame("Amber", {0.55f, 0.41f, 0.5f}),
                              FilterFrame("Green", {0.3f, 0.6f, 0.4f})})};
    // The braces copy the scroller, so it has to be complete by now; later changes to the local
    // variable would not reach the rig.
    scrolled.frontMount = {scroller};
    scrolled.base.controllers = {Controller(DemoUniverse(3), {Command(1)})};
    rig.push_back(scrolled);

    LightingFixtureRecord fixed = Named("5D0E0000-0000-4000-8000-000000000106", "Showdeck", "Wash 575", 10, 4);
    fixed.acceptsFrontMount = true;
    fixed.acceptsYoke = true;
    fixed.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                     Housing(310, 0.3f, 0.3f, 0.45f, 0.2f)}};
    fixed.lightSources = {Emitter(1, 0, 1, 0.2f)};
    LightingFixtureRecord mirror = Named("5D0E0000-0000-4000-8000-000000000107", "Showdeck", "Mirror", 40, 4);
    mirror.panRange = 180.0f;
    mirror.tiltRange = 90.0f;
    mirror.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                      Housing(400, 0.3f, 0.3f, 0.2f, 0.2f)}};
    // This yoke is an accessory with two parts of its own, unlike the yoke of the moving head,
    // which is a part of the fixture.
    LightingFixtureRecord yoke = Named("5D0E0000-0000-4000-8000-000000000108", "Showdeck", "Yoke", 50, 4);
    yoke.panRange = 360.0f;
    yoke.parts = {FixturePartRecord{-1, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0.0f, 0.0f,
                                    Housing(100, 0.3f, 0.3f, 0.1f, 0.0f)},
                  FixturePartRecord{0, 1, 1, Point3{0, -0.1f, 0}, Point3{0, -1, 0}, 360.0f, 3.0f,
                                    Housing(200, 0.4f, 0.2f, 0.35f, 0.0f)}};
    // This is the one demo fixture with both kinds of accessory, so its stream holds two nested
    // fixture records, the front mount before the yoke.
    fixed.frontMount = {mirror};
    fixed.yoke = {yoke};
    fixed.base.controllers = {Controller(DemoUniverse(4), {Command(1), Command(10)})};
    rig.push_back(fixed);
    return rig;
}

} // namespace TestFiles
