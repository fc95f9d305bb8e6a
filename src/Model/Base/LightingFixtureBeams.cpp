// The lighting fixture's beams, the poses of its parts and its accessory body.
#include "Model/Base/LightingFixture.h"

#include "Model/RealTime/MechanicalState.h"

#include <memory>
#include <new>
#include <vector>

namespace Model::Base
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;
// The beam starts just outside the housing, so that it is not drawn inside the lens.
constexpr float Clearance = 0.002f;

// Both conditions must hold: the source's kind can throw light, and the fixture's setting permits
// it. With the setting off, no source of the fixture throws light.
bool ThrowsLight(const LightingFixture& fixture, const LightingFixtureLightSource& source)
{
    return LightingFixtureLightSource::CanThrowLight(source.Kind) && fixture.ThrowsLightOverride.Get();
}

const LightingFixtureBody* BodyOfPart(const LightingFixture& fixture, std::int32_t index)
{
    // A negative index means no host part. It is tested before the cast, which would turn -1 into
    // a huge index. Callers must expect null, also for a part without a body.
    if (index < 0)
        return nullptr;
    const LightingFixturePart* part = fixture.Parts.Get(static_cast<std::size_t>(index));
    return part ? part->Body.Get() : nullptr;
}

} // namespace

void LightingFixture::BuildBeams()
{
    // Beams are built once: a list that is not empty is left alone, and UpdateBeamPlacements
    // refreshes it. Beam, block and light source belong together by their position in the lists.
    if (!beams.IsEmpty() || LightSources.GetCount() == 0)
        return;
    for (std::size_t i = 0; i < LightSources.GetCount(); ++i)
    {
        const LightingFixtureLightSource* source = LightSources[i];
        const Vector3f emitterSize =
            LightingFixtureLightSource::GetEmitterSize(BodyOfPart(*this, source->HostPartIndex));
        std::unique_ptr<LightBeam> beam(LightBeam::Create(*source, emitterSize, ThrowsLight(*this, *source)));
        std::unique_ptr<LightBeamRealTimeParameters> block(new (std::nothrow) LightBeamRealTimeParameters());
        // Nothing is appended until both objects exist, so beams and blocks keep the same length
        // when an allocation fails.
        if (!beam || !block)
            return;
        // PlaceBeam takes the beam's lock itself, so it is called outside the guard below.
        PlaceBeam(*beam, *source);
        if (GetDocument())
        {
            LightBeam::ScopedLock guard(beam->GetLock());
            beam->GetState().UseFieldAngle = UseFieldAngle.Get();
        }
        beams.AppendOwned(beam.release());
        blocks.AppendOwned(block.release());
    }
}

void LightingFixture::UpdateBeamPlacements()
{
    std::size_t index = 0;
    for (LightBeam* beam : beams)
    {
        const LightingFixtureLightSource* source = LightSources.Get(index++);
        // When there are fewer sources than beams, the walk stops, and the remaining beams keep
        // their last state.
        if (!source)
            break;
        {
            // The inner block releases the lock before PlaceBeam takes it again.
            LightBeam::ScopedLock guard(beam->GetLock());
            beam->GetState().ThrowsLight = ThrowsLight(*this, *source);
        }
        PlaceBeam(*beam, *source);
    }
}

void LightingFixture::PlaceBeam(LightBeam& beam, const LightingFixtureLightSource& source) const
{
    const LightingFixtureBody* body = BodyOfPart(*this, source.HostPartIndex);
    LightingFixtureLightSource::ExitPlacement placement;
    // An accessory matters only to a source at the front point; other sources use their own exit
    // placement. Where no placement can be found, the function returns before the lock and the
    // beam keeps the one it had.
    if (source.Location == LightingFixtureLightSource::FrontPoint && FrontMount.Get())
    {
        // The light leaves through the accessory in front: a moving one (a mirror or a scroller that pans or
        // tilts) turns it upwards in its middle, a fixed one lets it out at its far end.
        const LightingFixture& accessory = *FrontMount.Get();
        const LightingFixtureBody* accessoryBody = BodyOfPart(accessory, 0);
        if (!body || !accessoryBody)
            return;
        const float length = accessoryBody->GetLength();
        // A range in either axis marks the accessory as moving. With a length of 0.4, a moving one
        // puts the origin 0.202 from the front point along -Y and sends the light along +Z. A
        // fixed one puts it 0.402 away and keeps the direction -Y.
        if (accessory.PanRange != 0.0f || accessory.TiltRange != 0.0f)
            placement = {body->GetFrontPoint() - Vector3f(0.0f, length / 2 + Clearance, 0.0f),
                         {0.0f, 0.0f, 1.0f},
                         {0.0f, -1.0f, 0.0f}};
        else
            placement = {body->GetFrontPoint() - Vector3f(0.0f, length + Clearance, 0.0f),
                         {0.0f, -1.0f, 0.0f},
                         {0.0f, 0.0f, -1.0f}};
    }
    else if (!source.GetExitPlacement(body, placement))
        return;
    // The three fields are written under one lock, so whoever reads the state with the lock held
    // never sees an old origin with a new direction.
    LightBeam::ScopedLock guard(beam.GetLock());
    LightBeam::State& state = beam.GetState();
    state.Location = placement.Origin;
    state.Direction = placement.Direction;
    state.Normal = placement.Up;
}

LightingFixturePart* LightingFixture::GetFrontMountPart() const
{
    if (!AcceptsFrontMount)
        return nullptr;
    // Looks for the only source whose kind is not 0. One such source among several of kind 0 gives
    // its host part; two of them leave the mount undecided and give null.
    const LightingFixtureLightSource* found = nullptr;
    for (std::size_t i = 0; i < LightSources.GetCount(); ++i)
    {
        const LightingFixtureLightSource* source = LightSources[i];
        if (source->Kind == 0)
            continue;
        if (found)
            return nullptr;
        found = source;
    }
    if (!found || found->HostPartIndex < 0)
        return nullptr;
    return Parts.Get(static_cast<std::size_t>(found->HostPartIndex));
}

Matrix4f LightingFixture::PoseBelow(const Matrix4f& parent, const LightingFixturePart& part, float angle)
{
    // T(o) x R(d, a) x T(-o) is R with the translation o - R o.
    const Vector3f& origin = part.GetHostAxisOrigin();
    // Turns the part about an axis through its origin, not through zero. For the origin (1, 0, 0)
    // and half a turn about Z, the turned origin is (-1, 0, 0) and the translation (2, 0, 0), so
    // the origin itself stays in place. Elements 12 to 14 hold the translation.
    Matrix4f local = Matrix4f::Rotation(part.GetHostAxisDirection(), angle);
    const Vector3f turned = Matrix4f::TransformDirection(local, origin);
    local.m[12] = origin.x - turned.x;
    local.m[13] = origin.y - turned.y;
    local.m[14] = origin.z - turned.z;
    return parent * local;
}

template <typename AngleOf, typename Store>
void LightingFixture::WalkPoses(std::int32_t parentIndex, const Matrix4f& parent, AngleOf angleOf, Store store)
{
    // Poses are stored only for the parts below parentIndex, never for that part itself; its pose
    // comes in as parent. The rest and live computations share this walk and differ in the angle,
    // in radians, and in where the pose is stored.
    const auto count = static_cast<std::int32_t>(Parts.GetCount());
    if (count == 0)
        return;
    // The parts below each part, in list order: first[h] is the first part hosted by h, next[i] the next one
    // hosted by i's host. A part never hosts itself; hosts outside the list host nothing.
    std::vector<std::int32_t> first(static_cast<std::size_t>(count), -1);
    std::vector<std::int32_t> next(static_cast<std::size_t>(count), -1);
    std::int32_t top = -1;
    // Each part is put at the head of its host's chain, so going backwards leaves the chains in
    // list order. With the hosts -1, 0, 0, 1 and parentIndex 0, top becomes 1, next[1] is 2 and
    // first[1] is 3, and the walk visits 1, 3, 2. Parts that host each other in a ring apart from
    // the parent are never reached and keep their old pose.
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        const std::int32_t host = Parts[static_cast<std::size_t>(i)]->GetHostPartIndex();
        // The parent is where the walk starts: a chain that leads back to it ends there.
        if (host == i || i == parentIndex)
            continue;
        if (host == parentIndex)
        {
            next[static_cast<std::size_t>(i)] = top;
            top = i;
        }
        else if (host >= 0 && host < count)
        {
            next[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(host)];
            first[static_cast<std::size_t>(host)] = i;
        }
    }
    // Depth first, each part before the parts below it, siblings in list order. Every part has one host, so the
    // walk meets each part at most once, and the stack holds at most one entry per part.
    struct Pending
    {
        std::int32_t part;
        Matrix4f parent;
    };
    std::vector<Pending> pending;
    if (top >= 0)
        pending.push_back({top, parent});
    while (!pending.empty())
    {
        // Copied, not referenced, because pop_back destroys the element and the pushes below may
        // move the storage.
        const Pending current = pending.back();
        pending.pop_back();
        LightingFixturePart& part = *Parts[static_cast<std::size_t>(current.part)];
        const Matrix4f pose = PoseBelow(current.parent, part, angleOf(part));
        store(part, pose);
        // The sibling is pushed before the child, so the child is popped first and a whole branch
        // is finished before the next one. The sibling gets the pose of the common host, the child
        // the one just computed.
        if (const std::int32_t sibling = next[static_cast<std::size_t>(current.part)]; sibling >= 0)
            pending.push_back({sibling, current.parent});
        if (const std::int32_t child = first[static_cast<std::size_t>(current.part)]; child >= 0)
            pending.push_back({child, pose});
    }
}

void LightingFixture::UpdateRestTransformations()
{
    for (std::size_t i = 0; i < Parts.GetCount(); ++i)
    {
        // Each part with host -1 starts a walk of its own at the identity. The walk skips its
        // starting part, so no rest pose is written for it here.
        if (Parts[i]->GetHostPartIndex() == -1)
            ComputeRestTransformations(static_cast<std::int32_t>(i), Matrix4f());
    }
}

void LightingFixture::ComputeRestTransformations(std::int32_t parentIndex, const Matrix4f& parent)
{
    WalkPoses(
        parentIndex, parent,
        [this](const LightingFixturePart& part) {
            // The rest pose is the one for pan and tilt values of 0, passed through the same angle
            // functions as the live pose, with the same negated tilt. Other axes add no turn at
            // rest.
            switch (part.GetHostAxis())
            {
            case LightingFixturePart::Pan:
                return PanAngle(0.0f, part.GetHostAxisRange()) * DegreesToRadians;
            case LightingFixturePart::Tilt:
                return -TiltAngle(0.0f, part.GetHostAxisRange()) * DegreesToRadians;
            default:
                return 0.0f;
            }
        },
        [](LightingFixturePart& part, const Matrix4f& pose) { part.RestTransformation.SetWithoutUndo(pose); });
}

void LightingFixture::ComputeLiveTransformations(std::int32_t parentIndex, const LightingFixture& axisFixture,
                                                 const Model::RealTime::MechanicalState& state, const Matrix4f& parent)
{
    // The parts walked are those of this fixture, while the angle functions and the pitch
    // inversion come from axisFixture, so the two may be different fixtures.
    WalkPoses(
        parentIndex, parent,
        [&axisFixture, &state](const LightingFixturePart& part) {
            const std::int32_t k = part.GetHostAxisIndex();
            // Axis indices count from 1: index 1 reads Axes[0]. Zero, a negative index or one past
            // the end of the state gives no turn, and the part then simply follows its host.
            if (k <= 0 || static_cast<std::size_t>(k - 1) >= state.Axes.size())
                return 0.0f;
            const Model::RealTime::MechanicalState::AxisState& axis = state.Axes[static_cast<std::size_t>(k - 1)];
            const float range = part.GetHostAxisRange();
            switch (part.GetHostAxis())
            {
            case LightingFixturePart::Pan:
                return axisFixture.PanAngle(axis.Pan, range) * DegreesToRadians;
            case LightingFixturePart::Tilt:
                return -axisFixture.TiltAngle(axis.Tilt, range) * DegreesToRadians;
            case LightingFixturePart::Pitch: {
                // Pitch spreads the range evenly around zero: a value of 1 with a range of 90
                // gives 45 degrees, and -1 gives -45. The two inversions multiply, so together
                // they cancel out.
                const float s1 = axisFixture.InvertPitch.Get() ? -1.0f : 1.0f;
                const float s2 = axisFixture.PitchInverse ? -1.0f : 1.0f;
                return s1 * axis.Pitch * range * 0.5f * s2 * DegreesToRadians;
            }
            default:
                return 0.0f;
            }
        },
        [](LightingFixturePart& part, const Matrix4f& pose) { part.LiveTransformation.SetWithoutUndo(pose); });
}

void LightingFixture::UpdateLiveTransformations(const Model::RealTime::MechanicalState& state)
{
    for (std::size_t i = 0; i < Parts.GetCount(); ++i)
    {
        if (Parts[i]->GetHostPartIndex() == -1)
            ComputeLiveTransformations(static_cast<std::int32_t>(i), *this, state, Matrix4f());
    }
}

void LightingFixture::SyncAccessoryBody()
{
    // Applies only to a fixed fixture with exactly one part, since the accessory takes its colour
    // and measures from that part's body.
    if (Type != FixedFixture || Parts.GetCount() != 1)
        return;
    const LightingFixturePart* part = Parts[0];
    LightingFixtureAccessoryBody* accessory = AccessoryBody.Get();
    const LightingFixtureBody* body = part ? part->Body.Get() : nullptr;
    if (!accessory || !body)
        return;
    const auto kind = LightingFixtureAccessoryBody::KindOf(static_cast<std::int32_t>(ExternalAccessory.Get()));
    // Compared before the new kind is stored, or the change would be lost.
    const bool changed = accessory->AccessoryKind != kind;
    accessory->AccessoryKind = kind;
    accessory->Color = body->GetColor();
    accessory->AttachmentPoint = body->GetFrontPoint();
    accessory->Width = body->GetApertureWidth();
    accessory->Height = body->GetApertureWidth();
    // A change to None is built once too, so that the geometry follows the new kind. A kind other
    // than None is rebuilt each time, because the colour, attachment point or aperture may differ.
    // None that stays None is skipped.
    if (changed || kind != LightingFixtureAccessoryBody::None)
        accessory->BuildGeometry();
}

} // namespace Model::Base
