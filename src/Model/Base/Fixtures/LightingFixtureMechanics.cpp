// The lighting fixture's mechanical parameters, the reset of its live state and its flag colours.
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Core/Types/Colorimetry.h"
#include "Model/RealTime/MechanicalParameters.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Model::Base
{

using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalParameters;

namespace
{

// Command kinds the scan of the current modes looks for.
constexpr std::uint32_t PanKind = 14;
constexpr std::uint32_t TiltKind = 16;
constexpr std::uint32_t BladeInsertionKind = 50;
constexpr std::uint32_t BladeAngleKind = 51;
constexpr std::uint32_t BladeEdgeAKind = 52;
constexpr std::uint32_t BladeEdgeBKind = 53;
constexpr std::uint32_t BladeAssemblyKind = 54;

// FramingShutters values that drive the blades without commands of their own.
constexpr std::int32_t InsertionShutters = 1;
constexpr std::int32_t PositionAndAngleShutters = 4;

// The fixed gamut and white of light sources whose RgbModeModel is 1.
constexpr Core::Types::XyColor FixedGamutRed{0.7374f, 0.2653f};
constexpr Core::Types::XyColor FixedGamutGreen{0.1596f, 0.8404f};
constexpr Core::Types::XyColor FixedGamutBlue{0.0366f, 0.0001f};
constexpr float FixedGamutTemperature = 3200.0f;

// The cell number an aperture drives: 0 counts as 1, as the beams count it.
std::uint32_t CellOf(const LightingFixtureLightSource::Aperture& aperture)
{
    // Turns the zero-based cell index into a cell number from 1, so index 0 gives cell 1. That
    // leaves 0 free for BuildMechanicalParameters to mean that no cell has been found yet.
    return aperture.GetCellIndex() + 1;
}

// Factor that brings a range to a full turn: a range of 540 gives 360 / 540 = 0.667, one of 180
// gives 2. A range of 0 would divide by zero, so it gives 1 instead.
float TurnScale(float range)
{
    return range != 0.0f ? 360.0f / range : 1.0f;
}

// What the scan of the current modes found.
struct CommandScan
{
    // One flag per axis in each vector, at the axis number minus 1.
    std::vector<bool> panContinuous;
    std::vector<bool> tiltContinuous;
    // Largest end value of the blade insertion commands. It starts at 0, so 0 also stands for no
    // such command.
    float insertion = 0.0f;
    float edges = 0.0f;
    // Records only that angle or assembly commands exist; their values are not kept.
    bool bladeCommands = false;
};

// Walks the commands of each controller's active mode and gathers what BuildMechanicalParameters
// needs: which axes turn continuously and how far the blades can go.
CommandScan ScanCommands(const Fixture& fixture, std::uint32_t axisCount)
{
    CommandScan scan;
    scan.panContinuous.assign(axisCount, false);
    scan.tiltContinuous.assign(axisCount, false);
    // Marks the axes a command covers, clipped to those that exist. With two axes, a command from
    // 0 to 5 marks axes 1 and 2, which are flags[0] and flags[1]. A command that begins past the
    // last axis marks nothing, as the loop does not run.
    auto mark = [axisCount](std::vector<bool>& flags, const FixtureControllerCommand& command) {
        const std::uint32_t first = std::max<std::uint32_t>(command.FirstCell, 1);
        const std::uint32_t last = std::min<std::uint32_t>(command.LastCell, axisCount);
        for (std::uint32_t axis = first; axis <= last; ++axis)
            flags[axis - 1] = true;
    };
    for (const FixtureController* controller : fixture.Controllers)
    {
        const FixtureControllerMode* mode = controller->GetActiveMode();
        if (!mode)
            continue;
        for (const FixtureControllerParameter* parameter : mode->Parameters)
        {
            for (const FixtureControllerCommand& command : parameter->Commands)
            {
                // A bypassed command counts for nothing here: it neither marks an axis nor extends
                // the blades.
                if (command.Bypass)
                    continue;
                // A command may run backwards, so the larger end counts: from 1 to 0 still reaches
                // 1.
                const float reach = std::max(command.From, command.To);
                switch (command.Kind)
                {
                case PanKind:
                    if (command.Mode == MechanicalCommand::ContinuousRotation)
                        mark(scan.panContinuous, command);
                    break;
                case TiltKind:
                    if (command.Mode == MechanicalCommand::ContinuousRotation)
                        mark(scan.tiltContinuous, command);
                    break;
                case BladeInsertionKind:
                    scan.insertion = std::max(scan.insertion, reach);
                    break;
                // Both edges share one maximum, so the edge that reaches further decides.
                case BladeEdgeAKind:
                case BladeEdgeBKind:
                    scan.edges = std::max(scan.edges, reach);
                    break;
                // The presence of these commands is enough to keep BuildMechanicalParameters from
                // using the defaults that FramingShutters stands for.
                case BladeAngleKind:
                case BladeAssemblyKind:
                    scan.bladeCommands = true;
                    break;
                default:
                    break;
                }
            }
        }
    }
    return scan;
}

std::uint32_t CountAxes(const LightingFixture& fixture)
{
    // Starting at 0 keeps negative axis numbers from winning, so the cast to unsigned below never
    // sees one.
    std::int32_t highest = 0;
    for (const LightingFixturePart* part : fixture.Parts)
    {
        // Parts without a host part (-1) and rigid joints add no axis.
        if (part->GetHostPartIndex() != -1 && part->GetHostAxis() != LightingFixturePart::Rigid)
            highest = std::max(highest, part->GetHostAxisIndex());
    }
    // A joint without an axis number names no axis; a fixture always has one.
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(highest), 1);
}

// The mixing mode of a cell (from 1) for one emitter: that of the first controller whose current mode gives one.
std::int32_t MixingModeOf(const Fixture& fixture, std::uint8_t emitter, std::uint32_t cell, std::int32_t fallback)
{
    for (const FixtureController* controller : fixture.Controllers)
    {
        const FixtureControllerMode* mode = controller->GetActiveMode();
        if (!mode)
            continue;
        // A mode that answers None does not end the search; the next controller is asked. With
        // several answers, the order of Controllers decides.
        if (const MechanicalCommand::Mode found = mode->GetCellMode(emitter, cell); found != MechanicalCommand::None)
            return static_cast<std::int32_t>(found);
    }
    // The callers pass the value already in the record, so without an answer the record keeps its
    // initial mode.
    return fallback;
}

// Fills one emitter record from its light source. firstCell is the lowest cell the source drives,
// counted from 1, or 0 when none of its apertures lies within the cell count.
void FillEmitter(const LightingFixture& fixture, const LightingFixtureLightSource& source, std::uint32_t firstCell,
                 MechanicalParameters::EmitterParameters& emitter)
{
    // Without this lamp technology or without active optics, the thermal flag and the wattage keep
    // the record's initial values.
    if (source.LampTechnology == 1)
    {
        if (const LightingFixtureOptics* optics = source.GetActiveOptics())
        {
            emitter.Thermal = 1;
            // The rating is spread evenly over the apertures: 1000 over 4 gives 250 each. The
            // minimum of 1 avoids a division by zero for an empty list.
            emitter.WattsPerAperture =
                optics->Rating / static_cast<float>(std::max<std::uint32_t>(source.ApertureList.Count(), 1));
        }
    }
    emitter.EmitterMask = fixture.GetCellEmitterMask(firstCell);
    // Bit 0 is set for these kinds even when the mask of the first cell lacks it.
    if (LightingFixtureLightSource::HasPerCellApertures(source.Kind))
        emitter.EmitterMask |= 1;
    emitter.White() = source.WhiteColor;
    emitter.Red() = source.RedColor;
    emitter.Green() = source.GreenColor;
    emitter.Blue() = source.BlueColor;
    // The record has five auxiliary emitters; further colours of the light source have no emitter to drive.
    const std::uint32_t auxiliary =
        std::min<std::uint32_t>(source.AuxiliaryColors.Count(), MechanicalParameters::AuxiliaryCount);
    for (std::uint32_t k = 0; k < auxiliary; ++k)
        emitter.Auxiliary(k) = source.AuxiliaryColors[k];
    // The fixed gamut brings its own temperature, so this branch returns before anything is
    // derived from the source's colours.
    if (source.RgbModeModel == 1)
    {
        emitter.GamutRed = FixedGamutRed;
        emitter.GamutGreen = FixedGamutGreen;
        emitter.GamutBlue = FixedGamutBlue;
        emitter.ColorTemperature = FixedGamutTemperature;
        return;
    }
    // Only the chromaticity goes into the gamut; the luminance Y stays in the emitter colours set
    // above.
    emitter.GamutRed = {source.RedColor.x, source.RedColor.y};
    emitter.GamutGreen = {source.GreenColor.x, source.GreenColor.y};
    emitter.GamutBlue = {source.BlueColor.x, source.BlueColor.y};
    // A white without chromaticity (y = 0) is black and has no temperature: the default stays.
    const Core::Types::XyyColor& white = source.WhiteColor;
    if (white.y != 0.0f)
    {
        // Converts xyY to XYZ: x = 0.25, y = 0.5 and Y = 1 give X = 0.5, Y = 1 and Z = 0.25 / 0.5
        // = 0.5.
        const Core::Types::Composite::Vector3f xyz(white.x * white.Y / white.y, white.Y,
                                                   (1.0f - white.x - white.y) * white.Y / white.y);
        float kelvin = 0.0f;
        // If the conversion fails, the record keeps its default temperature.
        if (Core::Types::Colorimetry::XYZToColorTemperature(xyz, kelvin))
            emitter.ColorTemperature = kelvin;
    }
}

void FillWheel(const LightingFixtureWheel& wheel, MechanicalParameters::WheelParameters& record)
{
    const FrameList* list = wheel.WheelFrameList.Get();
    // A wheel without a frame list is recorded with no slots.
    const std::size_t frames = list ? list->Frames.GetCount() : 0;
    // Eight bits hold at most 255 slots: a longer list is cut there rather than wrapped.
    record.SlotCount = static_cast<std::uint8_t>(std::min<std::size_t>(frames, 255));
    const std::int32_t type = wheel.Type.Get();
    // Types 1 and 2 both count as slotted, and type 2 is continuous as well.
    record.Slotted = type == 1 || type == 2 ? 1 : 0;
    record.Continuous = type == 2 ? 1 : 0;
    record.AllGobos = wheel.HasOnlyType1Gobos() ? 1 : 0;
    float scale = 1.0f;
    // For a type 2 wheel the times grow with the list: 20 frames where there were 10 originally
    // double MinTime and MaxTime. The full frame count is used, not the one cut to 255. An empty
    // list or an original count of 0 leaves the scale at 1.
    if (type == 2 && list && frames != 0 && list->OriginalFrameCount != 0)
        scale = static_cast<float>(frames) / static_cast<float>(list->OriginalFrameCount);
    record.MinTime = wheel.MinTime.Get() * scale;
    record.MaxTime = wheel.MaxTime.Get() * scale;
    // The frame times are taken over as they are, whatever the length of the list.
    record.MinFrameTime = wheel.MinFrameTime.Get();
    record.MaxFrameTime = wheel.MaxFrameTime.Get();
}

// Compares exactly, without a tolerance, so the smallest edit counts as a change. A NaN is unequal
// even to itself and would make GetFlagRenderColors compute afresh on each call.
bool SameFilterColor(const FilterColor& a, const FilterColor& b)
{
    return a.x == b.x && a.y == b.y && a.Y == b.Y && a.ReferenceTemperature == b.ReferenceTemperature;
}

} // namespace

// Builds a complete record in a local variable and hands it over in one call at the end. It must
// run again whenever something it reads changes, such as the active optics, a wheel's frames or
// the external accessory.
void LightingFixture::BuildMechanicalParameters()
{
    const std::uint32_t axisCount = CountAxes(*this);
    MechanicalParameters parameters(CellCount, static_cast<std::uint32_t>(LightSources.GetCount()),
                                    static_cast<std::uint32_t>(Wheels.GetCount()), axisCount);
    // The loops take their limits from the record itself, which keeps them within its arrays.
    const std::uint32_t cells = parameters.GetCellCount();
    for (std::uint32_t j = 0; j < cells; ++j)
    {
        MechanicalParameters::CellParameters& cell = parameters.Cells[j];
        cell.MixingModel[0] = MixingModeOf(*this, 0, j + 1, cell.MixingModel[0]);
        cell.MixingModel[1] = MixingModeOf(*this, 1, j + 1, cell.MixingModel[1]);
    }

    for (std::uint32_t j = 0; j < parameters.GetEmitterCount(); ++j)
    {
        const LightingFixtureLightSource& source = *LightSources[j];
        std::uint32_t firstCell = 0;
        for (const LightingFixtureLightSource::Aperture* aperture : source.ApertureList)
        {
            const std::uint32_t cell = CellOf(*aperture);
            if (cell > cells)
                continue;
            // A later light source takes the cell over.
            parameters.Cells[cell - 1].Emitter = static_cast<std::int32_t>(j);
            // Keeps the lowest cell whatever the order of the apertures: cells 5, 3 and 4 give 3.
            if (firstCell == 0 || cell < firstCell)
                firstCell = cell;
        }
        FillEmitter(*this, source, firstCell, parameters.Emitters[j]);
    }

    parameters.MinStrobeFrequency = MinStrobeFrequency;
    parameters.MaxStrobeFrequency = MaxStrobeFrequency;
    parameters.MinStrobeDuration = MinStrobeDuration;
    parameters.MaxStrobeDuration = MaxStrobeDuration;

    for (std::uint32_t j = 0; j < parameters.GetWheelCount(); ++j)
        FillWheel(*Wheels[j], parameters.Wheels[j]);

    const CommandScan scan = ScanCommands(*this, axisCount);
    float insertion = scan.insertion;
    std::uint8_t positionAndAngle = 0;
    // The order of these cases sets the priority. Barn doors come first and allow full insertion;
    // then the commands decide; the FramingShutters defaults apply only when no blade command was
    // found.
    if (ExternalAccessory.Get() == AccessoryType::Barndoors)
        insertion = 1.0f;
    else if (scan.insertion > 0.0f || scan.edges > 0.0f || scan.bladeCommands)
        positionAndAngle = FramingShutters == PositionAndAngleShutters ? 1 : 0;
    else if (FramingShutters == InsertionShutters)
        insertion = 1.0f;
    else if (FramingShutters == PositionAndAngleShutters)
    {
        insertion = 1.0f;
        positionAndAngle = 1;
    }
    parameters.BladePositionAndAngle = positionAndAngle;
    // The edges can raise the limit but not lower it: insertion 0.6 with edges 0.8 gives 0.8.
    parameters.MaxBladeInsertion = std::max(insertion, scan.edges);

    // Each axis first gets the fixture-wide values. The loop over the parts comes second so that a
    // joint's own time and range replace them.
    const std::uint32_t axes = parameters.GetAxisCount();
    for (std::uint32_t n = 0; n < axes; ++n)
    {
        MechanicalParameters::AxisParameters& axis = parameters.Axes[n];
        axis.Pan.MinTime = PanMinTime;
        axis.Pan.TurnScale = TurnScale(PanRange);
        axis.Pan.Mode47 = n < scan.panContinuous.size() && scan.panContinuous[n] ? 1 : 0;
        axis.Tilt.MinTime = TiltMinTime;
        axis.Tilt.TurnScale = TurnScale(TiltRange);
        axis.Tilt.Mode47 = n < scan.tiltContinuous.size() && scan.tiltContinuous[n] ? 1 : 0;
        axis.PitchMinTime = PitchMinTime;
    }
    for (const LightingFixturePart* part : Parts)
    {
        const std::int32_t n = part->GetHostAxisIndex();
        // Axis numbers count from 1, so 0 and anything above the record's axis count are skipped
        // before n - 1 is used as an index.
        if (part->GetHostPartIndex() == -1 || n < 1 || static_cast<std::uint32_t>(n) > axes)
            continue;
        MechanicalParameters::AxisParameters& axis = parameters.Axes[static_cast<std::size_t>(n - 1)];
        // If two parts name the same axis number and the same kind of axis, the later part wins.
        // Pitch has only a time here, no turn scale.
        switch (part->GetHostAxis())
        {
        case LightingFixturePart::Pan:
            axis.Pan.MinTime = part->GetHostAxisMinTime();
            axis.Pan.TurnScale = TurnScale(part->GetHostAxisRange());
            break;
        case LightingFixturePart::Tilt:
            axis.Tilt.MinTime = part->GetHostAxisMinTime();
            axis.Tilt.TurnScale = TurnScale(part->GetHostAxisRange());
            break;
        case LightingFixturePart::Pitch:
            axis.PitchMinTime = part->GetHostAxisMinTime();
            break;
        default:
            break;
        }
    }

    GetMechanicalSimulation().SetParameters(parameters);
}

// Puts the live state back to its start. The parameters are rebuilt first because the components
// are reset from them.
void LightingFixture::ResetRealTimeState()
{
    BuildMechanicalParameters();
    Model::RealTime::Mechanical& mechanical = GetMechanicalSimulation();
    {
        // The lock covers only the reset; the block ends before the publishing and the control
        // values that follow.
        Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
        mechanical.GetComponents().Reset(mechanical.GetParameters(), mechanical.GetColorimetries());
    }
    PublishRealTimeParameters();
    for (const LightingFixtureLightSource* source : LightSources)
    {
        if (!LightingFixtureLightSource::HasPerCellApertures(source->Kind))
            continue;
        for (const LightingFixtureLightSource::Aperture* aperture : source->ApertureList)
        {
            // The cell is capped before the cast so that it fits a signed number. Cells 0 and 1
            // both give index 0, cell 3 gives 2, and anything above 65536 gives 65535.
            const std::int32_t cell = static_cast<std::int32_t>(std::min<std::uint32_t>(aperture->Cell, 65536));
            SetControlValue(Dimmer, std::max(cell - 1, 0), 1.0f, 1, nullptr);
        }
    }
    for (std::size_t w = 0; w < Wheels.GetCount(); ++w)
    {
        if (Wheels[w]->HasOnlyType1Gobos())
            SetControlValue(WheelRotation, static_cast<std::int32_t>(w), 0.0f, 1, nullptr);
    }
    // Comes after the control values above, so that the settings the fixture keeps have the last
    // word.
    RestoreStoredSettings();
    mechanical.MarkForUpdate();
}

// Computes the flag colours only when one of their sources differs from the copy kept at the last
// computation. The returned reference is to the member array, so its contents change when a later
// call recomputes.
const std::array<Core::Types::AcesCgColor, 5>& LightingFixture::GetFlagRenderColors()
{
    // The order here fixes the index of each colour in the result and in flagSources.
    const std::array<const FilterColor*, 5> sources = {&CyanFlagColor, &MagentaFlagColor, &YellowFlagColor,
                                                       &WarmFlagColor, &ColdFlagColor};
    bool same = flagColorsValid;
    for (std::size_t k = 0; same && k < sources.size(); ++k)
        same = SameFilterColor(*sources[k], flagSources[k]);
    if (same)
        return flagColors;
    const Core::Types::Composite::Vector3f white(FlagWhiteX, 1.0f, FlagWhiteZ);
    // One changed source renews all five entries, so the copies and the results always belong
    // together.
    for (std::size_t k = 0; k < sources.size(); ++k)
    {
        flagSources[k] = *sources[k];
        flagColors[k] = sources[k]->ToAcesColorUnder(white);
    }
    flagColorsValid = true;
    return flagColors;
}

} // namespace Model::Base
