// The lighting fixture's beams, the poses of its parts and its accessory body.
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/RealTime/MechanicalState.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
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

bool ThrowsLight(const LightingFixture& fixture, const LightingFixtureLightSource& source)
{
    return LightingFixtureLightSource::CanThrowLight(source.Kind) && fixture.ThrowsLightOverride.Get();
}

const LightingFixtureBody* BodyOfPart(const LightingFixture& fixture, std::int32_t index)
{
    if (index < 0)
        return nullptr;
    const LightingFixturePart* part = fixture.Parts.Get(static_cast<std::size_t>(index));
    return part ? part->Body.Get() : nullptr;
}

} // namespace

void LightingFixture::BuildBeams()
{
    if (!beams.IsEmpty() || LightSources.GetCount() == 0)
        return;
    for (std::size_t i = 0; i < LightSources.GetCount(); ++i)
    {
        const LightingFixtureLightSource* source = LightSources[i];
        const Vector3f emitterSize =
            LightingFixtureLightSource::GetEmitterSize(BodyOfPart(*this, source->HostPartIndex));
        std::unique_ptr<LightBeam> beam(LightBeam::Create(*source, emitterSize, ThrowsLight(*this, *source)));
        std::unique_ptr<LightBeamRealTimeParameters> block(new (std::nothrow) LightBeamRealTimeParameters());
        if (!beam || !block)
            return;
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
        if (!source)
            break;
        {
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
    if (source.Location == LightingFixtureLightSource::FrontPoint && FrontMount.Get())
    {
        // The light leaves through the accessory in front: a moving one (a mirror or a scroller that pans or
        // tilts) turns it upwards in its middle, a fixed one lets it out at its far end.
        const LightingFixture& accessory = *FrontMount.Get();
        const LightingFixtureBody* accessoryBody = BodyOfPart(accessory, 0);
        if (!body || !accessoryBody)
            return;
        const float length = accessoryBody->GetLength();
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
    Matrix4f local = Matrix4f::Rotation(part.GetHostAxisDirection(), angle);
    const Vector3f turned = Matrix4f::TransformDirection(local, origin);
    local.m[12] = origin.x - turned.x;
    local.m[13] = origin.y - turned.y;
    local.m[14] = origin.z - turned.z;
    return parent * local;
}

namespace
{

// Parts up to this count keep the walk's lists on the stack: a rig poses thousands of fixtures on every tick of
// the mechanical thread, and the heap is for the long chains a file may hold.
constexpr std::size_t InlineParts = 16;

template <typename T> class WalkList
{
public:
    WalkList(std::size_t count, T fill)
    {
        if (count > InlineParts)
        {
            heap.assign(count, fill);
            data = heap.data();
        }
        else
        {
            std::fill_n(inlineItems, count, fill);
        }
    }
    WalkList(const WalkList&) = delete;
    WalkList& operator=(const WalkList&) = delete;
    T& operator[](std::size_t index) { return data[index]; }

private:
    T inlineItems[InlineParts];
    std::vector<T> heap;
    T* data = inlineItems;
};

// The parts below each part, in list order: first[h] is the first part hosted by h, next[i] the next one hosted
// by i's host. A part never hosts itself; hosts outside the list host nothing; the part excluded (the parent of
// a walk below one part, or none) hosts nothing either, so that a chain leading back to it ends there.
struct PartLinks
{
    PartLinks(const DocumentNodeList<LightingFixturePart>& parts, std::int32_t count, std::int32_t excluded)
        : first(static_cast<std::size_t>(count), -1), next(static_cast<std::size_t>(count), -1)
    {
        for (std::int32_t i = count - 1; i >= 0; --i)
        {
            const std::int32_t host = parts[static_cast<std::size_t>(i)]->GetHostPartIndex();
            if (host == i || i == excluded || host == excluded || host < 0 || host >= count)
                continue;
            next[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(host)];
            first[static_cast<std::size_t>(host)] = i;
        }
    }

    WalkList<std::int32_t> first;
    WalkList<std::int32_t> next;
};

struct PendingPose
{
    std::int32_t part;
    Matrix4f parent;
};

// The walk's stack of parts left to pose with the pose of their host: room for every part, none of it made
// before it is pushed.
class PendingPoses
{
public:
    explicit PendingPoses(std::size_t capacity)
    {
        if (capacity > InlineParts)
        {
            heap = std::make_unique<unsigned char[]>(capacity * sizeof(PendingPose));
            data = heap.get();
        }
    }
    PendingPoses(const PendingPoses&) = delete;
    PendingPoses& operator=(const PendingPoses&) = delete;

    bool IsEmpty() const { return depth == 0; }
    void Push(std::int32_t part, const Matrix4f& parent)
    {
        new (data + depth++ * sizeof(PendingPose)) PendingPose{part, parent};
    }
    PendingPose Pop() { return *std::launder(reinterpret_cast<PendingPose*>(data + --depth * sizeof(PendingPose))); }

private:
    static_assert(std::is_trivially_copyable_v<PendingPose> && std::is_trivially_destructible_v<PendingPose>);
    alignas(PendingPose) unsigned char inlineItems[InlineParts * sizeof(PendingPose)];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char* data = inlineItems;
    std::size_t depth = 0;
};

} // namespace

template <typename AngleOf, typename Store>
void LightingFixture::WalkPoses(std::int32_t parentIndex, const Matrix4f& parent, AngleOf angleOf, Store store)
{
    const auto count = static_cast<std::int32_t>(Parts.GetCount());
    if (count == 0)
        return;
    // The parts the parent hosts head the walk, linked in list order.
    PartLinks links(Parts, count, parentIndex);
    std::int32_t top = -1;
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        if (i != parentIndex && Parts[static_cast<std::size_t>(i)]->GetHostPartIndex() == parentIndex)
        {
            links.next[static_cast<std::size_t>(i)] = top;
            top = i;
        }
    }
    WalkFrom(top, parent, links.first, links.next, angleOf, store);
}

template <typename AngleOf, typename Store> void LightingFixture::WalkPosesBelowRoots(AngleOf angleOf, Store store)
{
    const auto count = static_cast<std::int32_t>(Parts.GetCount());
    if (count == 0)
        return;
    // One set of lists serves every root: a root's host is -1, so no chain comes back to it.
    PartLinks links(Parts, count, -1);
    const Matrix4f identity;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (Parts[static_cast<std::size_t>(i)]->GetHostPartIndex() == -1)
            WalkFrom(links.first[static_cast<std::size_t>(i)], identity, links.first, links.next, angleOf, store);
    }
}

template <typename Links, typename AngleOf, typename Store>
void LightingFixture::WalkFrom(std::int32_t top, const Matrix4f& parent, Links& first, Links& next, AngleOf angleOf,
                               Store store)
{
    if (top < 0)
        return;
    // Depth first, each part before the parts below it, siblings in list order. Every part has one host, so the
    // walk meets each part at most once, and the stack holds at most one entry per part.
    PendingPoses pending(Parts.GetCount());
    pending.Push(top, parent);
    while (!pending.IsEmpty())
    {
        const PendingPose current = pending.Pop();
        LightingFixturePart& part = *Parts[static_cast<std::size_t>(current.part)];
        const Matrix4f pose = PoseBelow(current.parent, part, angleOf(part));
        store(part, pose);
        if (const std::int32_t sibling = next[static_cast<std::size_t>(current.part)]; sibling >= 0)
            pending.Push(sibling, current.parent);
        if (const std::int32_t child = first[static_cast<std::size_t>(current.part)]; child >= 0)
            pending.Push(child, pose);
    }
}

namespace
{

// The angle of a part at rest, in radians: every axis at 0.
float RestAngle(const LightingFixture& fixture, const LightingFixturePart& part)
{
    switch (part.GetHostAxis())
    {
    case LightingFixturePart::Pan:
        return fixture.PanAngle(0.0f, part.GetHostAxisRange()) * DegreesToRadians;
    case LightingFixturePart::Tilt:
        return -fixture.TiltAngle(0.0f, part.GetHostAxisRange()) * DegreesToRadians;
    default:
        return 0.0f;
    }
}

// The live angle of a part, in radians, from the state's axis HostAxisIndex - 1 and the axis fixture's settings.
float LiveAngle(const LightingFixture& axisFixture, const Model::RealTime::MechanicalState& state,
                const LightingFixturePart& part)
{
    const std::int32_t k = part.GetHostAxisIndex();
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
        const float s1 = axisFixture.InvertPitch.Get() ? -1.0f : 1.0f;
        const float s2 = axisFixture.PitchInverse ? -1.0f : 1.0f;
        return s1 * axis.Pitch * range * 0.5f * s2 * DegreesToRadians;
    }
    default:
        return 0.0f;
    }
}

void StoreRest(LightingFixturePart& part, const Matrix4f& pose)
{
    part.RestTransformation.SetWithoutUndo(pose);
}

void StoreLive(LightingFixturePart& part, const Matrix4f& pose)
{
    part.LiveTransformation.SetWithoutUndo(pose);
}

} // namespace

void LightingFixture::UpdateRestTransformations()
{
    WalkPosesBelowRoots([this](const LightingFixturePart& part) { return RestAngle(*this, part); }, StoreRest);
}

void LightingFixture::ComputeRestTransformations(std::int32_t parentIndex, const Matrix4f& parent)
{
    WalkPoses(
        parentIndex, parent, [this](const LightingFixturePart& part) { return RestAngle(*this, part); }, StoreRest);
}

void LightingFixture::ComputeLiveTransformations(std::int32_t parentIndex, const LightingFixture& axisFixture,
                                                 const Model::RealTime::MechanicalState& state, const Matrix4f& parent)
{
    WalkPoses(
        parentIndex, parent,
        [&axisFixture, &state](const LightingFixturePart& part) { return LiveAngle(axisFixture, state, part); },
        StoreLive);
}

void LightingFixture::UpdateLiveTransformations(const Model::RealTime::MechanicalState& state)
{
    // A rig of thousands of fixtures is far larger than the caches: what the walk reads of the fixture (the axis
    // settings) and of every part (its header, its joint, its live matrix) is asked for at once here instead of
    // one wait after another below.
    __builtin_prefetch(&PanTrim);
    __builtin_prefetch(&InvertPan);
    __builtin_prefetch(&LimitTiltEnd);
    for (std::size_t i = 0; i < Parts.GetCount(); ++i)
    {
        const LightingFixturePart* part = Parts[i];
        const auto* live = reinterpret_cast<const char*>(&part->LiveTransformation);
        __builtin_prefetch(part);
        __builtin_prefetch(&part->GetJoint());
        __builtin_prefetch(live);
        __builtin_prefetch(live + sizeof(part->LiveTransformation) - 1);
    }
    WalkPosesBelowRoots([this, &state](const LightingFixturePart& part) { return LiveAngle(*this, state, part); },
                        StoreLive);
}

void LightingFixture::SyncAccessoryBody()
{
    if (Type != FixedFixture || Parts.GetCount() != 1)
        return;
    const LightingFixturePart* part = Parts[0];
    LightingFixtureAccessoryBody* accessory = AccessoryBody.Get();
    const LightingFixtureBody* body = part ? part->Body.Get() : nullptr;
    if (!accessory || !body)
        return;
    const auto kind = LightingFixtureAccessoryBody::KindOf(static_cast<std::int32_t>(ExternalAccessory.Get()));
    const bool changed = accessory->AccessoryKind != kind;
    accessory->AccessoryKind = kind;
    accessory->Color = body->GetColor();
    accessory->AttachmentPoint = body->GetFrontPoint();
    accessory->Width = body->GetApertureWidth();
    accessory->Height = body->GetApertureWidth();
    if (changed || kind != LightingFixtureAccessoryBody::None)
        accessory->BuildGeometry();
}

} // namespace Model::Base
