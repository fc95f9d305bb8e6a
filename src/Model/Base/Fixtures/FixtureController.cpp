#include "Model/Base/Fixtures/FixtureController.h"

#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/RealTime/Mechanical.h"

#include <cmath>
#include <cstdint>

namespace Model::Base
{

using Core::Types::String;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalLockHolder;

namespace
{


bool IsIn(std::uint32_t kind, std::initializer_list<std::uint32_t> kinds)
{
    for (std::uint32_t k : kinds)
        if (k == kind)
            return true;
    return false;
}

bool IsInRange(std::uint32_t kind, std::uint32_t first, std::uint32_t last)
{
    return kind >= first && kind <= last;
}

// The kinds whose reverse mapping takes a value range over a cell range.
bool IsRangeKind(std::uint32_t kind)
{
    return IsIn(kind, {1, 2, 4, 5, 6, 8, 110}) || IsInRange(kind, 20, 24) || IsInRange(kind, 50, 54) ||
           IsInRange(kind, 100, 107) || IsInRange(kind, 113, 116) || IsInRange(kind, 120, 122);
}

// The kinds that give a cell its colour mode.
bool IsCellModeKind(std::uint32_t kind)
{
    return kind == 1 || IsInRange(kind, 100, 107) || IsInRange(kind, 112, 116) || IsInRange(kind, 120, 122);
}

bool CellsWithin(const FixtureControllerCommand& query, const FixtureControllerCommand& command)
{
    return query.FirstCell >= command.FirstCell && query.LastCell <= command.LastCell;
}

bool SameElements(const FixtureControllerCommand& query, const FixtureControllerCommand& command)
{
    return query.FirstCell == command.FirstCell && query.LastCell == command.LastCell;
}

bool ValueWithin(const FixtureControllerCommand& command, float value)
{
    const float low = std::fmin(command.From, command.To);
    const float high = std::fmax(command.From, command.To);
    return value >= low && value <= high;
}

// The running best of ClosestValue: the wanted value when the range holds it, else whichever end is nearer
// than the best so far (no best yet counts as infinitely far).
void TakeNearestOfRange(const FixtureControllerCommand& command, float wanted, std::optional<float>& best)
{
    if (ValueWithin(command, wanted))
    {
        best = wanted;
        return;
    }
    for (float end : {command.From, command.To})
        if (!best || std::fabs(end - wanted) < std::fabs(*best - wanted))
            best = end;
}

// The DMX value in [low, high] for a value within [from, to], rounded to the nearest step.
std::uint16_t RangeFormula(const FixtureControllerCommand& command, float x)
{
    const float f = command.From;
    const float g = command.To;
    const float low = command.DmxLow;
    const float high = command.DmxHigh;
    if (f == g)
        return command.DmxLow;
    float dmx = f < g ? (x - f) / (g - f) * (high - low) + low + 0.5f : high - (x - g) / (f - g) * (high - low) + 0.5f;
    // x lies within the range, so this only catches rounding at its ends.
    dmx = std::fmin(std::fmax(dmx, 0.0f), 65535.0f);
    return static_cast<std::uint16_t>(dmx);
}

// A value from 0 to 1 as a full-scale 8-bit or 16-bit level; values outside (and NaN) are held to the ends.
std::uint32_t FullScale(float x, float scale)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return static_cast<std::uint32_t>(scale);
    return static_cast<std::uint32_t>(x * scale);
}

// One channel of a reverse write: into the feedback buffer, or into the universe's live levels (a channel past
// the universe is dropped).
void WriteLevel(Universe& universe, std::uint32_t channel, std::uint8_t level, UniverseFeedbackBuffer* feedback)
{
    if (feedback)
    {
        feedback->SetDmxLevel(UniverseFeedbackBuffer::KeyOf(universe), static_cast<std::uint16_t>(channel), level);
        return;
    }
    if (channel < Universe::ChannelCount)
        universe.SetLiveLevels(static_cast<std::uint16_t>(channel), 1, &level);
}

} // namespace

// ---- FixtureControllerParameter ----

FixtureControllerParameter::FixtureControllerParameter(const FixtureControllerParameter& other)
    : Core::Destructable(), Name(other.Name), Width(other.Width), OSBPI(other.OSBPI), Commands(other.Commands)
{
}

inline bool FixtureControllerParameter::SetDmxValue(Fixture& fixture, MechanicalLockHolder& holder, std::uint16_t value,
                                             bool force)
{
    if (!force && std::int32_t(value) == lastDmxValue)
        return false;
    bool changed = latched && (value < latchLow || value > latchHigh) && ReleaseLatch(fixture, holder);
    for (const FixtureControllerCommand& command : Commands)
    {
        if (value < command.DmxLow || value > command.DmxHigh)
            continue;
        if (command.Kind == FixtureControllerCommand::LatchKind)
        {
            latched = true;
            latchLow = command.DmxLow;
            latchHigh = command.DmxHigh;
            continue;
        }
        if (fixture.ApplyDmxCommand(holder, command, value) == Model::RealTime::MechanicalComponents::Changed)
            changed = true;
    }
    lastDmxValue = value;
    return changed;
}

bool FixtureControllerParameter::ReleaseLatch(Fixture& fixture, MechanicalLockHolder& holder)
{
    bool released = false;
    Model::RealTime::Mechanical& mechanical = fixture.GetMechanicalSimulation();
    latched = false;
    for (const FixtureControllerCommand& command : Commands)
    {
        if (command.DmxLow != latchLow || command.DmxHigh != latchHigh)
            continue;
        holder.Take(mechanical);
        mechanical.GetComponents().ReleaseEvent(command, mechanical.GetParameters(), mechanical.GetChangedFlag(),
                                                holder.GetTime());
        released = true;
    }
    return released;
}

std::optional<float> FixtureControllerParameter::ClosestValue(const FixtureControllerCommand& query, float wanted) const
{
    std::optional<float> best;
    for (const FixtureControllerCommand& command : Commands)
    {
        if (command.Bypass || command.Kind != query.Kind)
            continue;
        const std::uint32_t kind = command.Kind;
        if (IsRangeKind(kind))
        {
            if (CellsWithin(query, command))
                TakeNearestOfRange(command, wanted, best);
        }
        else if (kind == 26)
            TakeNearestOfRange(command, wanted, best);
        else if (kind == 10 || kind == 11)
            best = wanted;
        else if (kind == 3)
        {
            if (command.Mode == query.Mode)
                best = wanted;
        }
        else if (kind == 30)
        {
            if (command.Mode == query.Mode && SameElements(query, command))
                best = wanted;
        }
        else if (kind == 200)
        {
            if (SameElements(query, command))
                best = wanted;
        }
        else if (kind == 31)
        {
            if (command.Mode == query.Mode && SameElements(query, command))
                TakeNearestOfRange(command, wanted, best);
            // A slot is only worth taking when it is within half a slot of the one asked for.
            if (best && std::fabs(*best - wanted) > 0.5f)
                best.reset();
        }
    }
    return best;
}

bool FixtureControllerParameter::GetDmxForValue(const FixtureControllerCommand& query, float x,
                                                std::uint16_t& dmx) const
{
    for (const FixtureControllerCommand& command : Commands)
    {
        if (command.Bypass || command.Kind != query.Kind)
            continue;
        const std::uint32_t kind = command.Kind;
        if (IsRangeKind(kind))
        {
            if (CellsWithin(query, command) && ValueWithin(command, x))
            {
                dmx = RangeFormula(command, x);
                return true;
            }
        }
        else if (kind == 26 || kind == 31)
        {
            if ((kind == 26 || (command.Mode == query.Mode && SameElements(query, command))) && ValueWithin(command, x))
            {
                dmx = RangeFormula(command, x);
                return true;
            }
        }
        else if (kind == 3)
        {
            if (command.Mode == query.Mode && CellsWithin(query, command))
            {
                dmx = command.DmxLow;
                return true;
            }
        }
        else if (kind == 30)
        {
            if (command.Mode == query.Mode && SameElements(query, command))
            {
                dmx = command.DmxLow;
                return true;
            }
        }
        else if (kind == 10 || kind == 11 || kind == 200)
        {
            if (query.FirstCell != command.FirstCell)
                continue;
            if (Width == Width8)
            {
                dmx = static_cast<std::uint16_t>(FullScale(x, 255.0f) & 0xff);
                return true;
            }
            if (Width == Width16)
            {
                dmx = static_cast<std::uint16_t>(FullScale(x, 65535.0f));
                return true;
            }
        }
    }
    return false;
}

void FixtureControllerParameter::ResetValue()
{
    lastDmxValue = NoValue;
    latched = false;
}

// ---- FixtureControllerMode ----

FixtureControllerMode* FixtureControllerMode::Clone(const FixtureControllerMode& other)
{
    auto* mode = new FixtureControllerMode;
    mode->LibraryIdentifier = other.LibraryIdentifier;
    mode->Name = other.Name;
    for (const FixtureControllerParameter* parameter : other.Parameters)
        mode->Parameters.AddOwned(new FixtureControllerParameter(*parameter));
    mode->cellModes[0] = other.cellModes[0];
    mode->cellModes[1] = other.cellModes[1];
    mode->coarseAxes = other.coarseAxes;
    return mode;
}

String FixtureControllerMode::GetDescription() const
{
    const std::uint32_t count = GetChannelCount();
    String text(count < 2 ? u"{0}, {1} ch" : u"{0}, {1} chs");
    text.Format(Name).Format(count);
    return text;
}

void FixtureControllerMode::ApplyLevels(Fixture& fixture, const std::uint8_t* levels, std::uint32_t available)
{
    if (!levels)
        return;
    const std::uint32_t count = Parameters.Count();
    // The last values and latches are the Mechanical lock's, so the frame holds it from its first comparison on.
    MechanicalLockHolder holder;
    holder.Take(fixture.GetMechanicalSimulation());
    bool changed = false;
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool force = pass == 1;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            FixtureControllerParameter& parameter = *Parameters[i];
            if (i >= available)
                break;
            std::uint16_t value = 0;
            if (parameter.Width == FixtureControllerParameter::Width8)
                value = levels[i];
            else if (parameter.Width == FixtureControllerParameter::Width16)
            {
                const std::int32_t fine = parameter.OSBPI;
                if (fine < 0 || std::uint32_t(fine) >= count || std::uint32_t(fine) >= available)
                    continue;
                value = static_cast<std::uint16_t>(levels[i] * 256 + levels[fine]);
            }
            else
                continue;
            if (parameter.SetDmxValue(fixture, holder, value, force))
                changed = true;
        }
        if (!changed)
            break;
    }
    // Leaving raises the manager's work flag when the mechanics changed.
    holder.Leave();
}

bool FixtureControllerMode::WriteControlValue(Universe& universe, std::uint16_t start,
                                              const FixtureControllerCommand& query, float value,
                                              UniverseFeedbackBuffer* feedback) const
{
    std::optional<float> best;
    for (const FixtureControllerParameter* parameter : Parameters)
    {
        const std::optional<float> candidate = parameter->ClosestValue(query, value);
        if (candidate && (!best || std::fabs(value - *best) > std::fabs(value - *candidate)))
            best = candidate;
    }
    if (!best)
        return false;
    const std::uint32_t count = Parameters.Count();
    // Levels of a universe that follows a communication universe come from there: a write would be overwritten
    // by the next frame, so it is taken as done.
    const bool bound = !universe.GetExternalUniverse().IsNil();
    for (std::uint32_t j = 0; j < count; ++j)
    {
        const FixtureControllerParameter& parameter = *Parameters[j];
        std::uint16_t dmx = 0;
        if (!parameter.GetDmxForValue(query, *best, dmx))
            continue;
        const std::uint32_t channel = std::uint32_t(start) + j;
        if (parameter.Width == FixtureControllerParameter::Width8)
        {
            if (feedback || !bound)
                WriteLevel(universe, channel, static_cast<std::uint8_t>(dmx & 0xff), feedback);
            return true;
        }
        if (parameter.Width == FixtureControllerParameter::Width16)
        {
            if (parameter.OSBPI < 0 || std::uint32_t(parameter.OSBPI) >= count)
                return false;
            if (feedback || !bound)
            {
                WriteLevel(universe, channel, static_cast<std::uint8_t>(dmx >> 8), feedback);
                WriteLevel(universe, std::uint32_t(start) + std::uint32_t(parameter.OSBPI),
                           static_cast<std::uint8_t>(dmx & 0xff), feedback);
            }
            return true;
        }
        return false;
    }
    return false;
}

void FixtureControllerMode::ResetParameterValues()
{
    for (FixtureControllerParameter* parameter : Parameters)
        parameter->ResetValue();
}

void FixtureControllerMode::BuildCellModes()
{
    for (const FixtureControllerParameter* parameter : Parameters)
    {
        for (const FixtureControllerCommand& command : parameter->Commands)
        {
            if (!IsCellModeKind(command.Kind) || command.Bypass || command.Emitter > 1)
                continue;
            CellModes& table = cellModes[command.Emitter];
            while (table.Count() < command.LastCell)
                if (!table.Add(MechanicalCommand::None))
                    return;
            for (std::uint32_t cell = std::max<std::uint32_t>(command.FirstCell, 1); cell <= command.LastCell; ++cell)
                if (table[cell - 1] == MechanicalCommand::None)
                    table[cell - 1] = command.Mode;
        }
    }
}

void FixtureControllerMode::UpdateCoarseAxisFlag()
{
    coarseAxes = false;
    for (const FixtureControllerParameter* parameter : Parameters)
    {
        if (parameter->Width != FixtureControllerParameter::Width8)
            continue;
        for (const FixtureControllerCommand& command : parameter->Commands)
            if (command.Kind == 10 || command.Kind == 11)
                coarseAxes = true;
    }
}

MechanicalCommand::Mode FixtureControllerMode::GetCellMode(std::uint8_t emitter, std::uint32_t cell) const
{
    const CellModes& table = cellModes[emitter & 1];
    return cell >= 1 && cell <= table.Count() ? table[cell - 1] : MechanicalCommand::None;
}

// ---- FixtureController ----

FixtureController::FixtureController(Fixture* owner, Document* document)
    : ProjectItem(document, TypeId), Patch(this, PatchId, ProjectServices::UniversesOf(document)), owner(owner)
{
}

FixtureController::~FixtureController() = default;

void FixtureController::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    ProjectItem::Attach(parent, undoRedo, silent);
    if (silent || !IsAttached())
        return;
    SetUniverse(Patch.universe.Get(), Change::OriginOf(false, undoRedo));
    ApplyUniverseLevels();
}

void FixtureController::Detach(bool undoRedo)
{
    SetUniverse(nullptr, Change::OriginOf(false, undoRedo));
    ProjectItem::Detach(undoRedo);
}

void FixtureController::Notify(const Change& change)
{
    if (IsAttached())
    {
        if (change.code == PatchId)
        {
            SetUniverse(Patch.universe.Get(), change.origin);
            ApplyUniverseLevels();
        }
        else if (change.code == ActiveModeId)
        {
            if (owner)
                owner->ResetRealTimeState();
            ResetParameterValues();
            if (Universe* universe = Patch.universe.Get())
                universe->Notify(Change{Universe::PatchChangedCode, change.origin});
        }
    }
    ProjectItem::Notify(change);
}

void FixtureController::OnNodeNotification(DocumentNode* source, const Change& change)
{
    if (IsAttached() && source && source == Patch.universe.Get())
    {
        if (change.code >= Universe::NameId && change.code <= Universe::PatchStyleId)
            Notify(change.WithCode(Object::DrawingChanged));
        else if (change.code == Universe::OutputUpdatedLocallyCode ||
                 change.code == Universe::OutputUpdatedExternallyCode)
            ApplyUniverseLevels();
    }
    ProjectItem::OnNodeNotification(source, change);
}

FixtureControllerMode* FixtureController::GetActiveMode() const
{
    const std::int32_t index = ActiveMode.Get();
    return index < 0 ? nullptr : Modes.Get(static_cast<std::uint32_t>(index));
}

void FixtureController::ApplyUniverseLevels()
{
    FixtureControllerMode* mode = GetActiveMode();
    Universe* universe = Patch.universe.Get();
    if (!mode || !universe || !owner)
        return;
    const std::uint32_t start = Patch.channel.Get();
    if (start >= Universe::ChannelCount)
        return;
    // The mode's channels of one whole frame, so that both bytes of a 16-bit value come from the same
    // computation.
    std::uint8_t levels[Universe::ChannelCount];
    const std::uint32_t available = universe->GetOutputLevels(start, mode->GetChannelCount(), levels);
    mode->ApplyLevels(*owner, levels, available);
}

void FixtureController::ResetParameterValues()
{
    FixtureControllerMode* mode = GetActiveMode();
    if (!mode)
        return;
    if (owner)
    {
        Core::Concurrency::ScopedCriticalSection guard(owner->GetMechanicalSimulation().GetLock());
        mode->ResetParameterValues();
    }
    ApplyUniverseLevels();
}

bool FixtureController::HasCommand(std::uint32_t kind, MechanicalCommand::Mode mode, std::uint16_t first,
                                   std::uint16_t last) const
{
    const FixtureControllerMode* active = GetActiveMode();
    if (!active)
        return false;
    for (const FixtureControllerParameter* parameter : active->Parameters)
    {
        for (const FixtureControllerCommand& command : parameter->Commands)
        {
            if (command.Bypass || command.Kind != kind)
                continue;
            if ((first != 0 || last != 0) && !(command.FirstCell <= first && last <= command.LastCell))
                continue;
            if (mode != MechanicalCommand::None && command.Mode != mode)
                continue;
            return true;
        }
    }
    return false;
}

bool FixtureController::ApplyCommand(const FixtureControllerCommand& query, float value,
                                     UniverseFeedbackBuffer* feedback) const
{
    const FixtureControllerMode* mode = GetActiveMode();
    Universe* universe = Patch.universe.Get();
    if (!mode || !universe)
        return false;
    return mode->WriteControlValue(*universe, Patch.channel.Get(), query, value, feedback);
}

std::int32_t FixtureController::FindModeByIdentifier(const Core::Types::Uuid& identifier) const
{
    for (std::uint32_t i = 0; i < Modes.Count(); ++i)
    {
        if (Modes[i]->LibraryIdentifier == identifier)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool FixtureController::SelectModeByIdentifier(const Core::Types::Uuid& identifier)
{
    const std::int32_t index = FindModeByIdentifier(identifier);
    if (index < 0)
        return false;
    ActiveMode.Set(index, false);
    return true;
}

void FixtureController::CopyPatchFrom(const FixtureController& other, bool keepMode)
{
    CopyPatchFrom(other, keepMode, false);
}

void FixtureController::CopyPatchFrom(const FixtureController& other, bool keepMode, bool record)
{
    const std::int32_t otherIndex = other.ActiveMode.Get();
    std::int32_t chosen = 0;
    if (keepMode && otherIndex < static_cast<std::int32_t>(Modes.Count()))
    {
        const FixtureControllerMode* otherMode = other.GetActiveMode();
        const Core::Types::Uuid identifier = otherMode ? otherMode->LibraryIdentifier : Core::Types::Uuid::Nil();
        chosen = identifier.IsNil() ? -1 : FindModeByIdentifier(identifier);
        if (chosen < 0 && otherMode)
        {
            const String description = otherMode->GetDescription();
            for (std::uint32_t i = 0; i < Modes.Count() && chosen < 0; ++i)
                if (Modes[i]->GetDescription() == description)
                    chosen = static_cast<std::int32_t>(i);
            for (std::uint32_t i = 0; i < Modes.Count() && chosen < 0; ++i)
                if (Modes[i]->GetChannelCount() == otherMode->GetChannelCount())
                    chosen = static_cast<std::int32_t>(i);
        }
    }
    ActiveMode.Set(chosen < 0 ? 0 : chosen, record);
    Patch.channel.Set(other.Patch.channel.Get(), record);
    Patch.universe.Set(other.Patch.universe.Get(), record);
}

const Core::Types::Uuid& FixtureController::GetIdentifier() const
{
    return owner ? owner->DocumentNode::GetIdentifier() : DocumentNode::GetIdentifier();
}

String FixtureController::GetMake() const
{
    return owner ? owner->Make.Get() : String(u"");
}

String FixtureController::GetModel() const
{
    return owner ? owner->Name.Get() : String(u"");
}

std::uint32_t FixtureController::GetChannelCount() const
{
    const FixtureControllerMode* mode = GetActiveMode();
    return mode ? mode->GetChannelCount() : 0;
}

String FixtureController::GetChannelName(std::uint32_t index) const
{
    const FixtureControllerMode* mode = GetActiveMode();
    const FixtureControllerParameter* parameter = mode ? mode->Parameters.Get(index) : nullptr;
    return parameter ? parameter->Name : String(u"");
}

} // namespace Model::Base
