// The lighting fixture's real-time update: from the evaluated mechanics to part poses and beam blocks, the
// publishing of its slot frames and its preparation for a drawn frame.
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/Base/Library/BeamContentRevision.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Resources/Resources.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/MechanicalState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace Model::Base
{

using Core::Types::AcesCgColor;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::RealTime::MechanicalState;
using SlotContent = LightBeamRealTimeParameters::SlotContent;

namespace
{

constexpr float DegreesToRadians = 3.1415927f / 180.0f;

} // namespace

// Maps a wheel position to a frame index that is always below frames, or 0 when there are no
// frames. The fraction is dropped and the whole part wraps round: with 8 frames, 2.7 gives 2 and
// 9.0 gives 1. FillWheels relies on this range when it indexes its cache without a check of its
// own.
std::uint32_t LightingFixture::WheelFrameIndex(float position, std::uint32_t frames)
{
    if (frames == 0)
        return 0;
    // This test has to come before the clamp: std::clamp hands a NaN straight back, and converting
    // a NaN to an integer is undefined.
    if (std::isnan(position))
        return 0;
    // Just under 2^63 (about 9.223e18), so that the conversion to a signed 64-bit integer below
    // stays in range even for infinite or huge positions.
    constexpr float limit = 9.2e18f;
    const float held = std::clamp(position, -limit, limit);
    const auto whole = static_cast<std::int64_t>(held);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)) % frames;
}

namespace
{

// A null frame becomes default content, so callers can pass on a failed lookup and have the slot
// emptied.
SlotContent ContentOf(const FrameList::Frame* frame)
{
    return frame ? SlotContent::OfFrame(frame->FrameFilter.Get(), frame->FrameGobo.Get()) : SlotContent{};
}

// How far a barn door closes the beam at the current field angle F (degrees): the door at position p covers
// (1 - p) / (F / 2 / 90) of it, held to 0..1. For F at or below 0 (or not a number) the limit of F going to 0:
// all when p is below 1, nothing from 1 on.
float BarnDoorOpening(float position, float field)
{
    // Written as a negated comparison so that a NaN field takes this branch too, and the division
    // below sees only fields above 0.
    if (!(field > 0.0f))
        return 1.0f - position > 0.0f ? 1.0f : 0.0f;
    // At a field of 90 degrees the divisor is 0.5, so position 0.75 gives 0.5 and any position
    // from 0.5 down gives the full 1. The caller stores one minus this value as the shutter depth.
    const float d = (1.0f - position) / (field * 0.5f / 90.0f);
    return std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f);
}

bool AnyAxisOf(const MechanicalState& state)
{
    return !state.Axes.empty();
}

} // namespace

// Runs one pass for the fixture: evaluate, fill the working blocks, pose the parts, place the
// beams, publish, then remember the state. The order matters. The blocks are first refreshed from
// the beams because they are pushed back as a whole at the end, and the previous state is replaced
// last because the wheel and axis steps still compare against it.
void LightingFixture::UpdateMechanics(const Model::RealTime::MechanicalContext& context)
{
    // 1. An accessory is updated with its host, under the host's lock as any pass of the host would be.
    if (Type == FrontMountAccessory || Type == YokeAccessory)
    {
        // An accessory never evaluates itself here. Its state and wheels are handled by the host's
        // pass, so without a host, or when it is its own host, nothing happens. The host test also
        // prevents endless recursion.
        if (LightingFixture* host = HostFixture.Get(); host && host != this)
        {
            Core::Concurrency::ScopedCriticalSection guard(host->GetMechanicalSimulation().GetLock());
            host->UpdateMechanics(context);
        }
        return;
    }

    // A rig of thousands of fixtures is far larger than the caches, and what a pass reads of a fixture beyond its
    // state lies spread over the whole object: it is asked for at once here, to arrive while the mechanics
    // evaluate, instead of one wait after another below.
    for (const void* field : {static_cast<const void*>(&LightSources), static_cast<const void*>(&Wheels),
                              static_cast<const void*>(&Parts), static_cast<const void*>(&AffectsLight),
                              static_cast<const void*>(&Hidden), static_cast<const void*>(&Transformation),
                              static_cast<const void*>(&MotionTransformation),
                              static_cast<const void*>(&BeamIntensityScale), static_cast<const void*>(&InvertZoom),
                              static_cast<const void*>(&SimulateFocus), static_cast<const void*>(&UseFieldAngle),
                              static_cast<const void*>(&ExternalAccessory), static_cast<const void*>(&FramingShutters),
                              static_cast<const void*>(&CyanFlagColor), static_cast<const void*>(&ColdFlagColor),
                              static_cast<const void*>(&flagSources), static_cast<const void*>(&PreviousState),
                              static_cast<const void*>(&cellScratch), static_cast<const void*>(&pairScratch),
                              static_cast<const void*>(&wheelContents), static_cast<const void*>(&OpticsDirty),
                              static_cast<const void*>(&PanRange)})
        __builtin_prefetch(field);

    // 2. Evaluate, with the accessories' states merged in.
    GetMechanicalSimulation().Update(InvertColorMix.Get(), CurrentState);
    // A reference back to this fixture is dropped. Otherwise the fixture would be evaluated a
    // second time and its state combined with itself.
    LightingFixture* front = FrontMount.Get();
    LightingFixture* yoke = Yoke.Get();
    if (front == this)
        front = nullptr;
    if (yoke == this)
        yoke = nullptr;
    if (front)
    {
        // The front mount keeps its own CurrentState besides the merged one, because its
        // FillWheels call further down reads the wheels from there.
        front->GetMechanicalSimulation().Update(front->InvertColorMix.Get(), front->CurrentState);
        CurrentState.Combine(front->CurrentState);
    }
    if (yoke)
    {
        yoke->GetMechanicalSimulation().Update(false, yoke->CurrentState);
        CurrentState.Combine(yoke->CurrentState);
    }

    // 3. Pull each beam's block into its working copy.
    const std::vector<BeamPair>& paired = PairBeams();
    // Pair k belongs to light source k in the optics and placement steps, so the order of beams,
    // blocks and light sources has to agree.
    const std::size_t pairs = paired.size();
    for (const BeamPair& pair : paired)
        pair.beam->CopyParameters(*pair.block);
    // 4. The first block takes the fixture-wide values.
    LightBeamRealTimeParameters* first = pairs > 0 ? paired[0].block : nullptr;

    // 5. and 6. Cells: each cell's light through the flag filters (those of the first light source only) into the
    // blocks of every beam that has an aperture on it.
    const bool invert = InvertColorMix.Get();
    // The smallest of the evaluated cells, the fixture's cell count and the capacity of a block.
    // It bounds the writes to CellColors below, so a surplus of cells is left out rather than
    // overrunning the array.
    const std::size_t cellLimit =
        std::min<std::size_t>({CurrentState.Cells.size(), CellCount, LightBeamRealTimeParameters::MaxCells});
    if (cellLimit > 0 && pairs > 0)
    {
        AcesCgColor flags[5];
        const std::array<AcesCgColor, 5>& converted = GetFlagRenderColors();
        std::copy(converted.begin(), converted.end(), flags);
        const LightingFixtureLightSource* source = LightSources.Get(0);
        const std::uint64_t revision = BeamContentRevision::Current();
        // The marks of the cells that have an aperture on the first light source are kept between
        // passes. They are rebuilt when the cell count, the source or the content revision
        // differs. A change to apertures that does not advance the revision would leave stale
        // marks here.
        if (cellScratch.size() != cellLimit || cellScratchSource != source || cellScratchRevision != revision)
        {
            cellScratch.assign(cellLimit, 0);
            if (source)
            {
                // GetCellIndex is compared as a zero-based index, unlike the one-based Cell of the
                // beam's apertures further down.
                for (const LightingFixtureLightSource::Aperture* aperture : source->ApertureList)
                    if (aperture->GetCellIndex() < cellLimit)
                        cellScratch[aperture->GetCellIndex()] = 1;
            }
            cellScratchSource = source;
            cellScratchRevision = revision;
        }
        // The colours are worked out once per cell and then handed to the beams, so several
        // apertures on one cell do not repeat the filter calculation.
        cellOutputs.resize(cellLimit);
        for (std::size_t i = 0; i < cellLimit; ++i)
        {
            // The filter factor scales the emitter output channel by channel: an output of 0.8 red
            // with a factor of 0.5 gives 0.4.
            const AcesCgColor factor =
                CurrentState.GetCellColor(static_cast<std::uint32_t>(i), cellScratch[i] != 0, flags, invert);
            const AcesCgColor& output = CurrentState.Cells[i].Output;
            cellOutputs[i] = AcesCgColor{output.red * factor.red, output.green * factor.green, output.blue * factor.blue};
        }
        for (const BeamPair& pair : paired)
        {
            LightBeamRealTimeParameters& block = *pair.block;
            for (const LightBeam::ApertureConfiguration& aperture : pair.beam->GetApertures())
            {
                // Aperture cells count from 1, and 0 is read as 1, so 0 and 1 both use
                // CellColors[0]. With a limit of 4, an aperture on cell 5 is skipped and its
                // colour entry stays as it was.
                const std::uint32_t cell = std::max<std::uint32_t>(aperture.Cell, 1);
                if (cell > cellLimit)
                    continue;
                block.CellColors[cell - 1] = cellOutputs[cell - 1];
                // The count is the highest cell number written, not the number of apertures, so it
                // covers gaps: apertures on cells 1 and 4 give at least 4. It never shrinks in
                // this pass.
                block.CellColorCount = std::max(block.CellColorCount, cell);
            }
        }
    }

    // 7. Optics, once after they changed.
    if (OpticsDirty)
    {
        // The profiles are written to the working blocks and published with them, so later passes
        // get them back from the beams without recomputing. This has to precede the shutter step,
        // which reads the first block's profiles. A source without active optics keeps its old
        // profiles.
        OpticsDirty = false;
        const std::size_t sources = std::min(LightSources.GetCount(), pairs);
        for (std::size_t k = 0; k < sources; ++k)
        {
            const LightingFixtureLightSource* source = LightSources[k];
            if (const LightingFixtureOptics* optics = source->GetActiveOptics())
                optics->UpdateFieldProfiles(source->ApertureType, paired[k].block->MinFieldProfile,
                                            paired[k].block->MaxFieldProfile);
        }
    }

    // 8. The intensity scale of every block.
    const float intensityScale = BeamIntensityScale.Get();
    for (const BeamPair& pair : paired)
        if (pair.block->IntensityScale != intensityScale)
            pair.block->IntensityScale = intensityScale;

    if (first)
    {
        // 9. Fixture-wide values.
        const MechanicalState& state = CurrentState;
        // Inversion mirrors the 0 to 1 range, so 0.25 becomes 0.75. The evaluated state itself is
        // left unchanged.
        first->Zoom = InvertZoom.Get() ? 1.0f - state.Zoom : state.Zoom;
        first->Iris = InvertIris.Get() ? 1.0f - state.Iris : state.Iris;
        first->BeamRotation = state.FilamentAngle;
        // Without focus simulation the block gets a constant 1, whatever the evaluated focus is.
        first->Focus = SimulateFocus.Get() ? state.Focus : 1.0f;
        first->Frost = state.Frost;
        // The order of these six values is the layout of ImageShaping, and their number has to
        // match ImageShapingCount.
        const float shaping[LightBeamRealTimeParameters::ImageShapingCount] = {
            state.SegmentOffsetX, state.SegmentOffsetY, state.ScaleX, state.ScaleY, state.KeystoneX, state.KeystoneY};
        std::copy(std::begin(shaping), std::end(shaping), first->ImageShaping);

        // 10. and 11. Wheels: the own ones, then the front mount's.
        FillWheels(*first, 0);
        if (front)
            front->FillWheels(*first, LightBeamRealTimeParameters::OwnWheelCount);
        else
        {
            // The block carries its contents from pass to pass, so the entries of a front mount
            // that is gone would linger unless they are emptied here. Entries already empty are
            // not written again.
            for (std::uint32_t j = LightBeamRealTimeParameters::OwnWheelCount;
                 j < LightBeamRealTimeParameters::WheelCount; ++j)
            {
                for (SlotContent* content : {&first->WheelCurrent[j], &first->WheelNext[j]})
                    if (content->Kind != SlotContent::Empty || content->GoboImage)
                        *content = SlotContent{};
            }
        }

        // 12. Framing shutters.
        const bool barnDoors = ExternalAccessory.Get() == AccessoryType::Barndoors && beams.Count() == 1;
        float field = 0.0f;
        if (barnDoors)
        {
            const bool outer = UseFieldAngle.Get();
            const float a = outer ? first->MinFieldProfile.OuterAngle : first->MinFieldProfile.Angle;
            const float b = outer ? first->MaxFieldProfile.OuterAngle : first->MaxFieldProfile.Angle;
            // Zoom runs from the widest field at 0 to the narrowest at 1: with profiles of 10 and
            // 50 degrees, a zoom of 0.25 gives 50 - 40 * 0.25 = 40 degrees.
            field = b - (b - a) * state.Zoom;
        }
        for (std::uint32_t k = 0; k < LightBeamRealTimeParameters::ShutterCount; ++k)
        {
            const MechanicalState::BladeState& blade = state.Blades[k];
            if (barnDoors)
            {
                // Barn doors pass through the field angle, while framing shutters below use the
                // blade position directly as the depth. With neither, depths and angles keep the
                // values copied from the beam.
                first->ShutterDepths[k] = 1.0f - BarnDoorOpening(blade.Position, field);
                first->ShutterAngles[k] = blade.Angle;
            }
            else if (FramingShutters != 0)
            {
                first->ShutterDepths[k] = blade.Position;
                first->ShutterAngles[k] = blade.Angle;
            }
        }
        first->ShutterRotation = state.BladeAssemblyRotation;
    }

    // 13. The geometry only when an axis moved.
    if (!HasPreviousState || PreviousState.Axes != CurrentState.Axes)
    {
        // 14. The yoke's parts, and a two-part yoke tilting the fixture's root parts.
        if (yoke)
        {
            for (std::size_t i = 0; i < yoke->Parts.GetCount(); ++i)
                if (yoke->Parts[i]->GetHostPartIndex() == -1)
                    yoke->ComputeLiveTransformations(static_cast<std::int32_t>(i), *yoke, CurrentState, Matrix4f());
            if (yoke->Type == YokeAccessory && yoke->Parts.GetCount() == 2 && yoke->Parts[1]->GetHostPartIndex() == 0 &&
                AnyAxisOf(CurrentState))
            {
                // The yoke's second part supplies the pose, and its own tilt range turns the axis
                // value into degrees. The angle is negated and converted to radians, 90 degrees
                // giving about 1.571. The axis check above keeps Axes[0] valid.
                const float angle = yoke->TiltAngle(CurrentState.Axes[0].Tilt, yoke->TiltRange);
                const Matrix4f tilted = yoke->Parts[1]->LiveTransformation.Get() *
                                        Matrix4f::Rotation(Vector3f(1.0f, 0.0f, 0.0f), -angle * DegreesToRadians);
                for (LightingFixturePart* part : Parts)
                    if (part->GetHostPartIndex() == -1)
                        part->LiveTransformation.SetWithoutUndo(tilted);
            }
        }
        // 15. The own parts.
        UpdateLiveTransformations(CurrentState);
        // 16. A fixed fixture's single part is its head.
        if (Type == FixedFixture && Parts.GetCount() == 1)
            HeadTransformation.SetWithoutUndo(Parts[0]->LiveTransformation.Get());
        // 17. The front mount sits on its carrier part.
        if (front)
        {
            // This has to follow the posing of the own parts, because the carrier's live pose is
            // handed on as it stands. Every part of the front mount takes the same pose, and
            // without a carrier part they keep their old ones.
            if (const LightingFixturePart* carrier = GetFrontMountPart())
            {
                const Matrix4f carried = carrier->LiveTransformation.Get();
                for (LightingFixturePart* part : front->Parts)
                    part->LiveTransformation.SetWithoutUndo(carried);
            }
        }
        // 18. The light the fixture blocks has moved.
        if (IsAttached() && AffectsLight.Get() && !Hidden.Get())
            Notify(Change::Live(LightObstructionChanged));
    }

    // 19. Place every beam in the world.
    const Matrix4f base = MotionTransformation.Get() * Transformation.Get();
    const std::size_t placed = std::min(LightSources.GetCount(), pairs);
    const bool axes = AnyAxisOf(CurrentState);
    const bool movingMirror = Type == MovingMirror && axes;
    // A fixed fixture can still have a beam that turns, through a front mount with a pan or tilt
    // range. Both flags require an axis because Axes[0] is read in the loop.
    const bool turningFront =
        Type == FixedFixture && front && (front->PanRange != 0.0f || front->TiltRange != 0.0f) && axes;
    for (std::size_t k = 0; k < placed; ++k)
    {
        const std::int32_t host = LightSources[k]->HostPartIndex;
        const LightingFixturePart* part = host >= 0 ? Parts.Get(static_cast<std::size_t>(host)) : nullptr;
        // A source without a valid host part leaves the beam's transformation as it was copied
        // from the beam.
        if (!part)
            continue;
        Matrix4f placement = base * part->LiveTransformation.Get();
        if (movingMirror || turningFront)
        {
            // The beam's location is copied under the beam's own lock, which is released before
            // the matrices are built. It serves as the pivot of the turn.
            Vector3f c;
            {
                LightBeam::ScopedLock guard(paired[k].beam->GetLock());
                c = paired[k].beam->GetState().Location;
            }
            // The ranges come from whatever does the turning, the mirror fixture itself or the
            // front mount, while the axis values come from the merged state.
            const LightingFixture& turning = movingMirror ? *this : *front;
            const MechanicalState::AxisState& axis = CurrentState.Axes[0];
            const float pan = turning.PanAngle(axis.Pan, turning.PanRange) * DegreesToRadians;
            const float tilt = turning.TiltAngle(axis.Tilt, turning.TiltRange) * DegreesToRadians;
            // A mirror pans about Z and a front mount about Y; both tilt about X.
            const Matrix4f turn = movingMirror ? Matrix4f::RotationZ(pan) : Matrix4f::RotationY(pan);
            // Read from the right: the pivot moves to the origin, tilt and then pan are applied,
            // and the pivot moves back. A point at c therefore stays where it is, and without the
            // two translations the beam would swing about the part's origin.
            placement = placement * Matrix4f::Translation(c) * turn * Matrix4f::RotationX(tilt) *
                        Matrix4f::Translation(-c.x, -c.y, -c.z);
        }
        paired[k].block->Transformation = placement;
    }

    // 20. Push the working copies.
    for (const BeamPair& pair : paired)
        pair.beam->PublishParameters(*pair.block);

    // 21. Remember what was published.
    PreviousState = CurrentState;
    HasPreviousState = true;
    if (front)
    {
        front->PreviousState = front->CurrentState;
        front->HasPreviousState = true;
    }
    if (yoke)
        yoke->PreviousState = yoke->CurrentState;
}

// Writes this fixture's wheels into the block from offset on, reading its own current and previous
// states. The host calls it with offset 0 for itself and with OwnWheelCount for the front mount,
// so the two ranges do not overlap. The count is capped at OwnWheelCount for that reason.
void LightingFixture::FillWheels(LightBeamRealTimeParameters& block, std::uint32_t offset)
{
    const MechanicalState& current = CurrentState;
    const std::size_t count = std::min<std::size_t>(current.Wheels.size(), LightBeamRealTimeParameters::OwnWheelCount);
    // Besides forcing a full refresh after a change in the number of wheels, this guards the index
    // into PreviousState.Wheels below.
    const bool sameCount = HasPreviousState && PreviousState.Wheels.size() == current.Wheels.size();
    if (wheelContents.size() < count)
        wheelContents.resize(count);
    const std::uint64_t revision = BeamContentRevision::Current();
    for (std::size_t j = 0; j < count; ++j)
    {
        const MechanicalState::WheelState& wheel = current.Wheels[j];
        const std::size_t entry = offset + j;
        // Slot contents and blend are refreshed for a moved wheel alone; otherwise the values
        // already in the block stand. A NaN position is unequal to itself and so counts as moved.
        const bool moved = !sameCount || PreviousState.Wheels[j].Position != wheel.Position;
        if (moved)
        {
            if (const LightingFixtureWheel* source = Wheels.Get(j))
            {
                WheelContents& cache = wheelContents[j];
                // The cached descriptions belong to one wheel at one content revision. When either
                // differs, both arrays restart at the new frame count with nothing described.
                if (cache.wheel != source || cache.revision != revision)
                {
                    // Described afresh, frame by frame as the wheel comes to them.
                    const FrameList* list = source->WheelFrameList.Get();
                    const std::size_t frames = list ? list->Frames.GetCount() : 0;
                    cache.wheel = source;
                    cache.list = list;
                    cache.revision = revision;
                    cache.contents.assign(frames, SlotContent{});
                    cache.described.assign(frames, 0);
                }
                const auto frames = static_cast<std::uint32_t>(cache.contents.size());
                if (frames > 0)
                {
                    // Fills a frame's description on first use and returns a reference into the
                    // cache. The index must be below the frame count, which WheelFrameIndex
                    // ensures.
                    const auto describe = [&cache](std::uint32_t index) -> const SlotContent& {
                        if (!cache.described[index])
                        {
                            cache.contents[index] = ContentOf(cache.list->Frames.Get(index));
                            cache.described[index] = 1;
                        }
                        return cache.contents[index];
                    };
                    // With 6 frames, position 2.25 shows frames 2 and 3 with a blend of 0.25, and
                    // position 5.5 shows frames 5 and 0 with a blend of 0.5, as the next frame
                    // wraps round.
                    block.WheelCurrent[entry] = describe(WheelFrameIndex(wheel.Position, frames));
                    block.WheelNext[entry] = describe(WheelFrameIndex(wheel.Position + 1.0f, frames));
                    block.WheelBlend[entry] = wheel.Position - std::trunc(wheel.Position);
                }
                else
                {
                    // A wheel without frames empties both slots, so that contents from an earlier
                    // frame list do not stay visible.
                    block.WheelCurrent[entry] = SlotContent{};
                    block.WheelNext[entry] = SlotContent{};
                }
            }
        }
        // Rotation and effects can change while the position stands still, so they are written on
        // every pass, outside the movement test.
        block.WheelRotation[entry] = wheel.Rotation;
        block.WheelEffectOffset[entry] = wheel.EffectOffset;
        block.WheelEffectAngle[entry] = wheel.EffectAngle;
    }
}

// Walks beams and blocks in step and stops at the shorter list, so a surplus on either side stays
// unpaired. The returned vector is a member, and the reference is reused from pass to pass.
const std::vector<LightingFixture::BeamPair>& LightingFixture::PairBeams()
{
    // Beams and blocks are built once and live as long as the fixture: the pairs stand once made.
    if (pairScratch.size() == std::min<std::size_t>(beams.Count(), blocks.Count()))
        return pairScratch;
    pairScratch.clear();
    auto block = blocks.begin();
    for (LightBeam* beam : beams)
    {
        if (block == blocks.end())
            break;
        pairScratch.push_back(BeamPair{beam, *block});
        ++block;
    }
    return pairScratch;
}

// Brings the slot frames and their angle into the first beam's block without a mechanical pass,
// and publishes only when something differs. It uses the same working block as UpdateMechanics, so
// it holds the mechanical lock from the copy to the publish; otherwise one could overwrite the
// other's half-filled block.
void LightingFixture::PublishRealTimeParameters()
{
    if (beams.IsEmpty() || blocks.IsEmpty())
        return;
    Model::RealTime::Mechanical& mechanical = GetMechanicalSimulation();
    Core::Concurrency::ScopedCriticalSection guard(mechanical.GetLock());
    LightBeam& beam = *beams.Head()->Item();
    LightBeamRealTimeParameters& block = *blocks.Head()->Item();
    beam.CopyParameters(block);
    bool changed = false;
    const FrameList* list = SlotFrames.Get();
    for (std::uint32_t k = 0; k < LightBeamRealTimeParameters::SlotFrameCount; ++k)
    {
        // Without a list every slot compares against empty content, so removing the list clears
        // the frames shown before.
        const SlotContent content = ContentOf(list ? list->Frames.Get(k) : nullptr);
        if (block.SlotFrames[k] != content)
        {
            block.SlotFrames[k] = content;
            changed = true;
        }
    }
    if (block.SlotFramesAngle != SlotFramesAngle)
    {
        block.SlotFramesAngle = SlotFramesAngle;
        changed = true;
    }
    if (!changed)
        return;
    beam.PublishParameters(block);
    mechanical.MarkForUpdate();
}

// Hands the current video or laser frame to each beam that has a light source, then copies the
// live poses to the published ones. The test card stands in when there is no live frame, the
// option is on and the resources are installed. Beams whose source is of another kind keep their
// image sources.
void LightingFixture::PrepareForDrawing()
{
    const Resources* resources = Resources::GetInstalled();
    const bool testCard = DisplayTestCard.Get();
    std::size_t k = 0;
    for (LightBeam* beam : beams)
    {
        const LightingFixtureLightSource* source = LightSources.Get(k++);
        if (!source)
            break;
        const std::int32_t kind = source->Kind;
        if (LightingFixtureLightSource::ShowsMediaStream(kind))
        {
            Core::Types::Ref<Core::Imaging::Image> video = mediaBroker.GetVideoFrame();
            if (!video && testCard && resources)
                video = resources->VideoTestCard;
            // The other source is passed empty, so a beam that changed between video and laser
            // does not keep the old image.
            beam->SetImageSources(video, Core::Types::Ref<Communication::Base::LaserImage>());
        }
        else if (kind == 3)
        {
            Core::Types::Ref<Communication::Base::LaserImage> laser = mediaBroker.GetLaserFrame();
            if (!laser && testCard && resources)
                laser = resources->LaserTestCard;
            beam->SetImageSources(Core::Types::Ref<Core::Imaging::Image>(), laser);
        }
    }
    // The live poses are written by the mechanical thread under the manager's mechanical lock (recursive: a
    // renderer that holds it already goes on). The media brokers' locks above are not taken inside it.
    Model::RealTime::Manager* manager = ProjectServices::RealTimeManagerOf(this);
    // A pointer lets the lock be taken conditionally yet held to the end of the function, so parts
    // and head are copied from the same mechanical pass. Without a manager the copy goes ahead
    // unlocked.
    std::unique_ptr<Core::Concurrency::ScopedCriticalSection> guard;
    if (manager)
        guard = std::make_unique<Core::Concurrency::ScopedCriticalSection>(manager->GetMechanicalLock());
    for (LightingFixturePart* part : Parts)
        part->PublishedTransformation.SetWithoutUndo(part->LiveTransformation.Get());
    PublishedHeadTransformation.SetWithoutUndo(HeadTransformation.Get());
}

} // namespace Model::Base
