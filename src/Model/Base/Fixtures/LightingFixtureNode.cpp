// The lighting fixture as a document node: how it reacts to its own and its children's changes, how it is copied,
// moved and selected, what it offers the operations, its box and its edges.
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentUndo.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Objects/OwnedLabel.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>

namespace Model::Base
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;

namespace
{

// The settings a fixture keeps of its optics, shutters and slot frames, which are plain members.
struct StoredSettings
{
    // Of fills these members by position, so their order must match its list. Two floats exchanged
    // in only one of the places would still compile and mix up the values.
    float SlotFramesAngle, FilamentAngle, Zoom, Iris, Focus;
    float XSegmentOffset, YSegmentOffset, XScale, YScale, XKeystone, YKeystone;
    std::array<float, LightingFixture::FramingShutterCount> FramingShutterDepths, FramingShutterAngles;
    float FramingShuttersAngle;

    static StoredSettings Of(const LightingFixture& f)
    {
        return {f.SlotFramesAngle, f.FilamentAngle,        f.Zoom,   f.Iris,   f.Focus,
                f.XSegmentOffset,  f.YSegmentOffset,       f.XScale, f.YScale, f.XKeystone,
                f.YKeystone,       f.FramingShutterDepths, f.FramingShutterAngles, f.FramingShuttersAngle};
    }
    // Writes the members and nothing else. The caller must then publish the parameters and restore
    // the stored settings, as the undo step and CopyLightingProperties do; Clone gets both through
    // ResetRealTimeState.
    void ApplyTo(LightingFixture& f) const
    {
        f.SlotFramesAngle = SlotFramesAngle;
        f.FilamentAngle = FilamentAngle;
        f.Zoom = Zoom;
        f.Iris = Iris;
        f.Focus = Focus;
        f.XSegmentOffset = XSegmentOffset;
        f.YSegmentOffset = YSegmentOffset;
        f.XScale = XScale;
        f.YScale = YScale;
        f.XKeystone = XKeystone;
        f.YKeystone = YKeystone;
        f.FramingShutterDepths = FramingShutterDepths;
        f.FramingShutterAngles = FramingShutterAngles;
        f.FramingShuttersAngle = FramingShuttersAngle;
    }
};

// Undo and redo of a copy of the stored settings: the values are swapped and handed to the simulation again.
class StoredSettingsStep : public DocumentUndo::Step
{
public:
    // Takes the values from before the copy. The fixture is held by reference, so it has to
    // outlive the step.
    StoredSettingsStep(LightingFixture& fixture, const StoredSettings& other) : fixture(fixture), other(other) {}
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }

private:
    // One exchange serves both directions. If a copy changed Zoom from 10 to 20, other starts with
    // 10; Undo puts 10 into the fixture and keeps 20, and Redo exchanges them back.
    void Swap()
    {
        // The current values must be read before ApplyTo overwrites them, or there would be
        // nothing left to redo.
        const StoredSettings current = StoredSettings::Of(fixture);
        other.ApplyTo(fixture);
        other = current;
        fixture.PublishRealTimeParameters();
        fixture.RestoreStoredSettings();
    }

    LightingFixture& fixture;
    // The set of values that is not in the fixture at the moment.
    StoredSettings other;
};

// The properties from InvertPan to SimulateFocus.
constexpr DocumentProperty<bool> LightingFixture::*SwitchSettings[] = {
    &LightingFixture::InvertPan,  &LightingFixture::InvertTilt,     &LightingFixture::InvertPitch,
    &LightingFixture::InvertZoom, &LightingFixture::InvertIris,     &LightingFixture::InvertColorMix,
    &LightingFixture::SimulateFocus};
// Clone and CopyLightingProperties both go through these two tables, so a property added to one of
// them is copied in both cases.
constexpr DocumentProperty<float> LightingFixture::*ValueSettings[] = {
    &LightingFixture::LimitPanStart, &LightingFixture::LimitPanEnd,  &LightingFixture::LimitTiltStart,
    &LightingFixture::LimitTiltEnd,  &LightingFixture::BeamIntensityScale};

// Reaches the properties through member pointers. With record false, as in Clone, no undo step is
// asked for.
void CopyAxisAndOpticsSettings(LightingFixture& target, const LightingFixture& source, bool record)
{
    for (auto member : SwitchSettings)
        (target.*member).Set((source.*member).Get(), record);
    for (auto member : ValueSettings)
        (target.*member).Set((source.*member).Get(), record);
}

template <typename P> void CopyValue(P& target, const P& source, bool record)
{
    target.Set(source.Get(), record);
}

// True as soon as one frame holds a filter; a missing list counts as one without filters.
bool SlotFramesCarryFilter(const FrameList* frames)
{
    if (!frames)
        return false;
    for (const FrameList::Frame* frame : frames->Frames)
        if (frame->FrameFilter.Get())
            return true;
    return false;
}

} // namespace

void LightingFixture::Detach(bool undoRedo)
{
    Fixture::Detach(undoRedo);
    // Clears only the broker's binding. The VideoStream property keeps its value.
    mediaBroker.SetStream(MediaStreamBinding{});
}

// Reacts to a change of the fixture's own properties, passes it to the base class, and then sends
// itself broader change codes where the shape or the drawing is affected.
void LightingFixture::Notify(const Change& change)
{
    const std::uint32_t code = change.code;
    const bool attached = IsAttached();
    switch (code)
    {
    case TransformationId:
    case MotionTransformationId:
        if (attached)
            RequestUpdate();
        break;
    case HostFixtureId:
        // A fixture without a host, or one named as its own host, has nothing to take over.
        if (LightingFixture* host = HostFixture.Get(); host && host != this)
        {
            if (Type == FrontMountAccessory)
            {
                // A front mount sits on the host part that carries it: its parts are moved to the
                // front point of that part's body and take over its rest and live transformations.
                // Without a carrier or its body they stay as they are.
                const LightingFixturePart* carrier = host->GetFrontMountPart();
                const LightingFixtureBody* body = carrier ? carrier->Body.Get() : nullptr;
                if (carrier && body)
                {
                    const Matrix4f mount = Matrix4f::Translation(body->GetFrontPoint());
                    for (LightingFixturePart* part : Parts)
                    {
                        // These transformations follow from the host, so they are set without undo
                        // steps of their own.
                        part->MountTransformation.SetWithoutUndo(mount);
                        part->RestTransformation.SetWithoutUndo(carrier->RestTransformation.Get());
                        part->LiveTransformation.SetWithoutUndo(carrier->LiveTransformation.Get());
                    }
                }
            }
            else if (Type == YokeAccessory && Parts.GetCount() == 2 && Parts[1]->GetHostPartIndex() == 0 &&
                     Parts[0]->Body.Get() && Parts[1]->Body.Get())
            {
                const float l0 = Parts[0]->Body.Get()->GetLength();
                const float l1 = Parts[1]->Body.Get()->GetLength();
                const float h1 = Parts[1]->Body.Get()->GetHeight();
                // Moves both parts along y by both lengths less half the second height: lengths
                // 0.2 and 0.4 with a height of 0.3 give 0.45. The check above makes sure that
                // there are exactly two parts, both with bodies, the second hosted by the first.
                const Matrix4f mount = Matrix4f::Translation(0.0f, l0 + l1 - h1 / 2.0f, 0.0f);
                for (LightingFixturePart* part : Parts)
                    part->MountTransformation.SetWithoutUndo(mount);
            }
            // Any accessory takes over the host's placement, in the model and in the three plots,
            // whether or not its parts were mounted above.
            Transformation.Set(host->Transformation.Get(), false);
            PlotTopTransformation.Set(host->PlotTopTransformation.Get(), false);
            PlotFrontTransformation.Set(host->PlotFrontTransformation.Get(), false);
            PlotSectionTransformation.Set(host->PlotSectionTransformation.Get(), false);
        }
        break;
    case FrontMountId:
        UpdateBeamPlacements();
        SyncAccessoryBody();
        RequestUpdate();
        break;
    case YokeId:
        // Only taking the yoke away resets the live transformations. The front mount's parts are
        // included because they had taken theirs from a part of this fixture.
        if (!Yoke.Get())
        {
            for (LightingFixturePart* part : Parts)
                part->LiveTransformation.SetWithoutUndo(Matrix4f::Identity);
            HeadTransformation.SetWithoutUndo(Matrix4f::Identity);
            if (LightingFixture* front = FrontMount.Get())
                for (LightingFixturePart* part : front->Parts)
                    part->LiveTransformation.SetWithoutUndo(Matrix4f::Identity);
        }
        RequestUpdate();
        break;
    case VideoStreamId:
        if (attached)
            mediaBroker.SetStream(VideoStream.Get());
        break;
    case ThrowsLightOverrideId:
        UpdateBeamPlacements();
        RequestUpdate();
        break;
    case UseFieldAngleId:
        for (LightBeam* beam : beams)
        {
            // Each beam's state is written under that beam's own lock, held for one beam at a
            // time.
            LightBeam::ScopedLock guard(beam->GetLock());
            beam->GetState().UseFieldAngle = UseFieldAngle.Get();
        }
        RequestUpdate();
        break;
    case InternalAccessoryId:
        // With any internal accessory other than an iris, the iris control goes back to 0 so that
        // no earlier value stays in effect.
        if (attached && InternalAccessory.Get() != AccessoryType::Iris)
            SetControlValue(Fixture::Iris, 0, 0.0f, 1, nullptr);
        break;
    case ExternalAccessoryId:
        if (attached)
        {
            // The blade insertion limit depends on this accessory, so the parameters are rebuilt
            // before any blade control is set.
            BuildMechanicalParameters();
            // Blades are returned to 0 only if nothing is left to use them: no barn doors, and no
            // framing shutters in the fixture itself.
            if (ExternalAccessory.Get() != AccessoryType::Barndoors && FramingShutters == 0)
            {
                for (std::int32_t blade = 0; blade < static_cast<std::int32_t>(FramingShutterCount); ++blade)
                    SetControlValue(BladeInsertion, blade, 0.0f, 1, nullptr);
                SetControlValue(BladeAssemblyRotation, 0, 0.0f, 1, nullptr);
            }
            SyncAccessoryBody();
        }
        break;
    default:
        // Tests a range of codes, so the identifiers from InvertPanId to SimulateFocusId must stay
        // consecutive, with no unrelated one between them.
        if (attached && code >= InvertPanId && code <= SimulateFocusId)
        {
            // The host evaluates its accessories with itself: it is the one that must start afresh.
            LightingFixture* host = HostFixture.Get();
            LightingFixture& owner = host ? *host : *this;
            owner.HasPreviousState = false;
            owner.RequestUpdate();
        }
        break;
    }

    Fixture::Notify(change);
    // Asked afresh instead of using the value from the start, because the base class has handled
    // the change in between.
    if (!IsAttached())
        return;
    // Goes through this same method again with the new code, so the base class hears of both the
    // accessory and the geometry.
    if (code == ExternalAccessoryId)
        Notify(change.WithCode(GeometryChanged));
    // Relies on the order of the identifiers as well: those between these two count as changes to
    // the drawing.
    if (code >= InternalAccessoryId && code <= PlotSymbolShowWattageId)
        Notify(change.WithCode(DrawingChanged));
}

// Handles changes reported by children such as light sources, wheels, frames, gobos and
// controllers. It renews the simulation data first, then lets the base class handle the change,
// and last announces a changed drawing.
void LightingFixture::NotifyParent(DocumentNode* child, const Change& change)
{
    const std::uint32_t code = change.code;
    constexpr std::uint32_t FrameListChanged = FrameList::TypeId + 3;
    constexpr std::uint32_t FrameFilterChanged = FrameList::Frame::TypeId + 1;
    constexpr std::uint32_t FrameGoboChanged = FrameList::Frame::TypeId + 2;
    constexpr std::uint32_t WheelFrameListChanged = LightingFixtureWheel::WheelFrameListId;
    constexpr std::uint32_t GoboNameChanged = Gobo::TypeId + 3;
    constexpr std::uint32_t ControllerDrawingChanged = FixtureController::TypeId + 0xF001;
    // The changes to frames, filters and gobos that call for new parameters. A gobo's name is left
    // out, as it affects only the drawing.
    const bool contentChanged = code == FrameListChanged || code == FrameFilterChanged ||
                                code == FrameGoboChanged || (code >= Filter::TypeId + 7 && code <= Filter::TypeId + 9) ||
                                code == Gobo::TypeId + 6 || code == Gobo::TypeId + 7 || code == WheelFrameListChanged;
    if (IsAttached())
    {
        if (code == LightingFixtureLightSource::ActiveOpticsId)
        {
            // The wattage per aperture comes from the active optics, so switching them makes the
            // present parameters stale.
            BuildMechanicalParameters();
            OpticsDirty = true;
            RequestUpdate();
        }
        else if (contentChanged)
        {
            // Slot counts and scaled wheel times depend on the frames, so the parameters are
            // rebuilt before they are published.
            BuildMechanicalParameters();
            PublishRealTimeParameters();
            HasPreviousState = false;
            RequestUpdate();
        }
    }
    Fixture::NotifyParent(child, change);
    // A changed frame list belongs to both groups: it renews the parameters above and the drawing
    // here.
    if (IsAttached() && (code == LightingFixtureLightSource::ActiveOpticsId || code == FrameListChanged ||
                         code == GoboNameChanged || code == ControllerDrawingChanged))
        Notify(change.WithCode(DrawingChanged));
}

// Builds a detached copy for the target document, recording no undo steps. If the fixture or one
// of its parts, light sources, wheels, slot frames or accessories cannot be copied, the result is
// null; until the end the unique_ptr owns the copy and destroys it on such a return.
Selectable* LightingFixture::Clone(Document* target) const
{
    std::unique_ptr<LightingFixture> clone(Create(target, Type));
    if (!clone)
        return nullptr;
    LightingFixture& c = *clone;
    c.CopyObjectProperties(*this);
    c.CellCount = CellCount;
    for (const LightingFixturePart* part : Parts)
    {
        LightingFixturePart* copy = part->Clone(target);
        if (!copy)
            return nullptr;
        c.Parts.AddWithoutUndo(copy);
    }
    c.PanRange = PanRange;
    c.TiltRange = TiltRange;
    c.PitchRange = PitchRange;
    c.PanTrim = PanTrim;
    c.TiltTrim = TiltTrim;
    c.PanMinTime = PanMinTime;
    c.TiltMinTime = TiltMinTime;
    c.PitchMinTime = PitchMinTime;
    c.PanInverse = PanInverse;
    c.TiltInverse = TiltInverse;
    c.PitchInverse = PitchInverse;
    c.CyanFlagColor = CyanFlagColor;
    c.MagentaFlagColor = MagentaFlagColor;
    c.YellowFlagColor = YellowFlagColor;
    c.WarmFlagColor = WarmFlagColor;
    c.ColdFlagColor = ColdFlagColor;
    c.HasFilterSlot = HasFilterSlot;
    c.HasGoboSlot = HasGoboSlot;
    c.FramingShutters = FramingShutters;
    c.IsManuallyFocusable = IsManuallyFocusable;
    c.AcceptsFrontMount = AcceptsFrontMount;
    c.AcceptsYoke = AcceptsYoke;
    c.PowerConnectorLocation = PowerConnectorLocation;
    // Called once the parts, ranges, trims and inversions are in the copy.
    c.UpdateRestTransformations();
    c.MinStrobeFrequency = MinStrobeFrequency;
    c.MaxStrobeFrequency = MaxStrobeFrequency;
    c.MinStrobeDuration = MinStrobeDuration;
    c.MaxStrobeDuration = MaxStrobeDuration;
    CopyAxisAndOpticsSettings(c, *this, false);
    for (const LightingFixtureLightSource* source : LightSources)
    {
        LightingFixtureLightSource* copy = source->Clone(target);
        if (!copy)
            return nullptr;
        c.LightSources.AddWithoutUndo(copy);
    }
    c.ThrowsLightOverride.Set(ThrowsLightOverride.Get(), false);
    c.UseFieldAngle.Set(UseFieldAngle.Get(), false);
    // The light sources and both beam settings are already in the copy when its beams are built.
    c.BuildBeams();
    c.VideoStream.Set(VideoStream.Get(), false);
    c.DisplayTestCard.Set(DisplayTestCard.Get(), false);
    c.InternalAccessory.Set(InternalAccessory.Get(), false);
    c.ExternalAccessory.Set(ExternalAccessory.Get(), false);
    c.PlotSymbolUse.Set(PlotSymbolUse.Get(), false);
    c.PlotSymbolColorByFilter.Set(PlotSymbolColorByFilter.Get(), false);
    c.PlotSymbolSnap.Set(PlotSymbolSnap.Get(), false);
    c.PlotSymbolFocus.Set(PlotSymbolFocus.Get(), false);
    c.PlotSymbolShowOptics.Set(PlotSymbolShowOptics.Get(), false);
    c.PlotSymbolShowWattage.Set(PlotSymbolShowWattage.Get(), false);
    for (const LightingFixtureWheel* wheel : Wheels)
    {
        LightingFixtureWheel* copy = wheel->Clone(target);
        if (!copy)
            return nullptr;
        c.Wheels.AddWithoutUndo(copy);
    }
    if (const FrameList* frames = SlotFrames.Get())
    {
        // Both flags are true here, while CopyLightingProperties passes the slots that the
        // receiving fixture has.
        FrameList* copy = frames->Clone(target, true, true);
        if (!copy)
            return nullptr;
        c.SlotFrames.Set(copy, false);
    }
    // These are plain members, so they are not covered by the property copies. ResetRealTimeState
    // at the end hands them to the simulation.
    StoredSettings::Of(*this).ApplyTo(c);
    if (FixtureAnnotation* label = c.Annotation.Get(); label && Annotation.Get())
        label->CopyObjectProperties(*Annotation.Get());
    // Copies the front mount and then the yoke by calling Clone on each, so an accessory brings
    // its own parts and settings along.
    for (const bool yoke : {false, true})
    {
        const LightingFixture* accessory = (yoke ? Yoke : FrontMount).Get();
        // A fixture that names itself as its accessory would otherwise clone itself without end.
        if (!accessory || accessory == this)
            continue;
        std::unique_ptr<Selectable> copy(accessory->Clone(target));
        auto* fixture = dynamic_cast<LightingFixture*>(copy.get());
        if (!fixture)
            return nullptr;
        // Let go only after the cast has succeeded; until then a failed cast still destroys the
        // copy.
        copy.release();
        c.AttachAccessory(fixture, yoke);
    }
    // The derived state comes last because it is computed from the parts, light sources, wheels
    // and accessories added above.
    c.UpdateBeamPlacements();
    c.BuildMechanicalParameters();
    c.SyncAccessoryBody();
    c.ResetRealTimeState();
    return clone.release();
}

void LightingFixture::SetSelected(bool selected, bool withAnnotation)
{
    SetSelectedWithLabel(*this, selected, withAnnotation, Annotation.Get());
}

void LightingFixture::CopyProperties(const Object& other)
{
    CopyLightingProperties(other, true);
}

// Copies settings between existing fixtures, which may differ in build. Light sources and wheels
// are matched by position, and what has no counterpart stays as it is.
void LightingFixture::CopyLightingProperties(const Object& other, bool withWheels)
{
    // One change for the whole copy, the fixture part included, so that one undo takes it all back. Only a
    // fixture in the document records: a step on a detached one would outlive it.
    Document::ChangeScope scope(GetDocument());
    Document* document = GetDocument();
    const bool record = document && IsAttached();
    // Runs before the type check, so a source that is not a lighting fixture still passes on the
    // general properties.
    CopyPropertiesWithUndo(other);
    const auto* source = dynamic_cast<const LightingFixture*>(&other);
    if (!source || source == this)
        return;

    // A source without slot frames leaves the receiver's own in place.
    if (const FrameList* frames = source->SlotFrames.Get())
    {
        if (FrameList* copy = frames->Clone(document, HasFilterSlot != 0, HasGoboSlot != 0))
            SlotFrames.Set(copy, record);
    }
    PublishRealTimeParameters();

    // Read before the next line overwrites the members, since the undo step needs the earlier
    // values.
    const StoredSettings before = StoredSettings::Of(*this);
    StoredSettings::Of(*source).ApplyTo(*this);
    // The stored settings are plain members and record nothing themselves, so this one step covers
    // them all.
    if (record)
        document->GetUndo().AddStep(std::make_unique<StoredSettingsStep>(*this, before));
    PublishRealTimeParameters();
    RestoreStoredSettings();

    CopyAxisAndOpticsSettings(*this, *source, record);

    // With three light sources here and two in the source, only the first two are treated.
    const std::size_t pairs = std::min(LightSources.GetCount(), source->LightSources.GetCount());
    for (std::size_t i = 0; i < pairs; ++i)
    {
        const LightingFixtureOptics* active = source->LightSources[i]->GetActiveOptics();
        if (!active)
            continue;
        LightingFixtureLightSource* own = LightSources[i];
        for (std::size_t k = 0; k < own->Optics.GetCount(); ++k)
        {
            // Optics are matched by library identifier, not by position: the source's active
            // optics may be first in its list and third here, which selects index 2. Without a
            // match the present choice stays.
            if (own->Optics[k]->LibraryIdentifier == active->LibraryIdentifier)
            {
                own->ActiveOptics.Set(static_cast<std::int32_t>(k), record);
                break;
            }
        }
    }

    CopyValue(ThrowsLightOverride, source->ThrowsLightOverride, record);
    CopyValue(UseFieldAngle, source->UseFieldAngle, record);
    CopyValue(VideoStream, source->VideoStream, record);
    CopyValue(DisplayTestCard, source->DisplayTestCard, record);

    if (withWheels)
    {
        const std::size_t wheels = std::min(Wheels.GetCount(), source->Wheels.GetCount());
        for (std::size_t i = 0; i < wheels; ++i)
        {
            const FrameList* theirs = source->Wheels[i]->WheelFrameList.Get();
            const FrameList* ours = Wheels[i]->WheelFrameList.Get();
            // A wheel takes over a frame list only if both lists stem from the same original and
            // the source's is no longer that original itself. If the source still has the
            // original, the receiver keeps its own list, even an altered one.
            if (!theirs || !ours || theirs->OriginalIdentifier != ours->OriginalIdentifier ||
                theirs->GetIdentifier() == theirs->OriginalIdentifier)
                continue;
            if (FrameList* copy = theirs->Clone(document, true, true))
                Wheels[i]->WheelFrameList.Set(copy, record);
        }
    }

    const LightingFixtureLightSource* first = source->LightSources.Get(0);
    // Accessories are copied only to a fixed fixture, and only if the source has a first light
    // source of kind 1.
    if (Type == FixedFixture && first && first->Kind == 1)
    {
        CopyValue(InternalAccessory, source->InternalAccessory, record);
        const AccessoryType external = source->ExternalAccessory.Get();
        // Barn doors are not taken over by a fixture with framing shutters of its own; it gets no
        // external accessory instead.
        ExternalAccessory.Set(external == AccessoryType::Barndoors && FramingShutters != 0
                                  ? AccessoryType::NoAccessory
                                  : external,
                              record);
    }

    CopyValue(PlotSymbolUse, source->PlotSymbolUse, record);
    CopyValue(PlotSymbolColorByFilter, source->PlotSymbolColorByFilter, record);
    CopyValue(PlotSymbolSnap, source->PlotSymbolSnap, record);
    CopyValue(PlotSymbolFocus, source->PlotSymbolFocus, record);
    CopyValue(PlotSymbolShowOptics, source->PlotSymbolShowOptics, record);
    CopyValue(PlotSymbolShowWattage, source->PlotSymbolShowWattage, record);
    if (FixtureAnnotation* label = Annotation.Get(); label && source->Annotation.Get())
        label->CopyLabelValues(*source->Annotation.Get(), record);

    // Beams, parameters and the accessory body depend on the values just copied, so they are
    // renewed after all of them.
    UpdateBeamPlacements();
    BuildMechanicalParameters();
    SyncAccessoryBody();
}

// Adds to a mask what can be done with this fixture. The mask may already hold entries, which have
// to survive.
void LightingFixture::GetOperationsMask(OperationsMask& mask) const
{
    // Remembered before the base class adds its own, so that an accessory can withdraw just what
    // was added for it and leave what was set earlier.
    const bool hadTransform = mask.IsSet(OperationsMask::TransformSelection);
    const bool hadSecondHandles = mask.IsSet(OperationsMask::SecondHandles);
    Fixture::GetOperationsMask(mask);
    mask.Set(OperationsMask::SelectOnlyAnnotations);

    const LightingFixture* host = HostFixture.Get();
    if (host)
    {
        // An accessory moves with its host, so it does not offer a transform of its own.
        if (!hadTransform)
            mask.flags[OperationsMask::TransformSelection] = 0;
        if (!hadSecondHandles)
            mask.flags[OperationsMask::SecondHandles] = 0;
    }

    // An object without a layer counts as not locked.
    const auto lockedLayer = [](const Object& object) {
        const Model::Base::Layer* layer = object.Layer.Get();
        return layer && layer->Locked.Get();
    };
    if (lockedLayer(*this))
    {
        mask.Set(47);
        mask.Set(49);
        if (Type == FixedFixture && !host)
            mask.Set(65);
    }
    // For a fixed fixture on a host, the host's layer decides about 65; its own layer does so only
    // when it has no host.
    if (Type == FixedFixture && host && lockedLayer(*host))
        mask.Set(65);

    if (HasFilterSlot)
    {
        mask.Set(32);
        // Needs a filter that is really there, while the entry above needs only the slot.
        if (SlotFramesCarryFilter(SlotFrames.Get()))
            mask.Set(34);
    }
    if (HasGoboSlot)
    {
        mask.Set(36);
        if (const FrameList* frames = SlotFrames.Get(); frames && frames->HasGobo())
            mask.Set(38);
    }

    const bool accessory = Type == FrontMountAccessory || Type == YokeAccessory;
    // An accessory is never offered as the place to drop another fixture.
    if (const auto* dragged = dynamic_cast<const Fixture*>(mask.GetDraggedItem()); dragged && !accessory)
    {
        if (const auto* candidate = dynamic_cast<const LightingFixture*>(dragged))
        {
            // A dragged accessory needs a fixture that accepts its kind: an occupied place offers
            // replacement, a free one offers 46. Any other lighting fixture may replace this one
            // only if it accepts the accessories this one carries.
            if (candidate->Type == FrontMountAccessory || candidate->Type == YokeAccessory)
            {
                const bool yoke = candidate->Type == YokeAccessory;
                const bool accepts = (yoke ? AcceptsYoke : AcceptsFrontMount) != 0;
                const bool holds = (yoke ? Yoke : FrontMount).Get() != nullptr;
                if (accepts)
                    mask.Set(holds ? OperationsMask::ReplaceByDroppedFixture : 46);
            }
            else if ((!Yoke.Get() || candidate->AcceptsYoke) && (!FrontMount.Get() || candidate->AcceptsFrontMount))
                mask.Set(OperationsMask::ReplaceByDroppedFixture);
        }
        else if (dragged->GetFixtureKind() == LightingShapeKind)
            mask.Set(OperationsMask::ReplaceByDroppedFixture);
    }

    if (const FrameList* dropped = mask.GetDraggedFrameList())
    {
        for (const LightingFixtureWheel* wheel : Wheels)
        {
            const FrameList* list = wheel->WheelFrameList.Get();
            // The dropped list must be the original from which a wheel's list stems; one such
            // wheel is enough.
            if (list && list->OriginalIdentifier == dropped->GetIdentifier())
            {
                mask.Set(40);
                break;
            }
        }
    }

    const LightingFixture* front = FrontMount.Get();
    // A front mount counts as moving as soon as its pan or its tilt range is not 0.
    const bool movingFront = front && (front->PanRange != 0.0f || front->TiltRange != 0.0f);
    if (Type == MovingMirror || Type == MovingHead || Type == YokeAccessory ||
        (Type == FixedFixture && host && host->Type == YokeAccessory) || (Type == FixedFixture && movingFront))
        mask.Set(62);
    // For a fixed fixture this excludes 62, which needs a host or a moving front mount.
    if (Type == FixedFixture && !host && !movingFront)
        mask.Set(64);
}

// Moves the fixture together with its accessories as one change in the document.
void LightingFixture::Transform(std::int32_t target, const Matrix4f& matrix, std::int32_t mode, bool record)
{
    // An accessory ignores a transform of its own, since it is moved through its host. This also
    // keeps it from being moved twice when both are selected.
    if (HostFixture.Get())
        return;
    Document::ChangeScope scope(GetDocument());
    Object::Transform(target, matrix, mode, record);
    // The accessories stand where the host stands: each takes the same transform (they have the host's
    // placement, so about-origin turns turn them about the same point).
    for (LightingFixture* accessory : {FrontMount.Get(), Yoke.Get()})
    {
        // Calls the Object version directly: the accessory's own Transform would return at once
        // because it has a host.
        if (accessory && accessory != this)
            accessory->Object::Transform(target, matrix, mode, record);
    }
}

// Lets the bodies write their edges in the order of the parts; a part without a body adds none.
void LightingFixture::EmitEdges(EdgeSink& sink, const Matrix4f&) const
{
    for (const LightingFixturePart* part : Parts)
        if (const LightingFixtureBody* body = part->Body.Get())
            body->EmitEdges(Matrix4f::Identity, sink);
}

// Joins the boxes of all bodies at their mounting positions. The rest and live transformations do
// not enter, so the box stays the same while the parts move. Without any body the result is an
// Extent as constructed.
Extent LightingFixture::GetBodyBounds(const Matrix4f& matrix) const
{
    Extent bounds;
    for (const LightingFixturePart* part : Parts)
        if (const LightingFixtureBody* body = part->Body.Get())
            bounds.Include(body->GetExtent(matrix * part->MountTransformation.Get()));
    return bounds;
}

// Connects only when it is called, and only if a stream is bound and no connection exists yet, so
// it can be called repeatedly.
void LightingFixture::ResolveMediaStream()
{
    if (!mediaBroker.IsConnected() && mediaBroker.GetBinding().IsSet())
        mediaBroker.Connect();
}

} // namespace Model::Base
