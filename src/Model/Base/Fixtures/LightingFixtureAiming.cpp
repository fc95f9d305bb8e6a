// Aiming a lighting fixture at a point: the turn of a fixed fixture, the pan and tilt of mirrors, heads, yokes
// and moving front mounts, solved against the poses the real-time update gives them.
//
// The poses the solutions invert (LightingFixtureUpdate.cpp, LightingFixtureBeams.cpp), with a the pan and b the
// tilt angle each axis setting turns to (PanAngle, TiltAngle: limits, trims and inversions applied):
// - a moving head or a yoke turns its beam, which leaves along -y through the tilt pivot, by Ry(a) x Rx(b);
// - a moving mirror turns its beam (along -y) about the beam's start by Rz(a) x Rx(b);
// - a front mount that pans or tilts turns the host's beam (along +z out of the mount) about its start by
//   Ry(a) x Rx(b), which Rx(pi/2) maps onto the mirror's form;
// - a fixed fixture turned to T(position) x Ry(pan) x Rx(tilt) sends its beam along -y from its origin.
#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Settings/Universe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Model::Base
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr float Pi = 3.1415927f;
constexpr float ToDegrees = 180.0f / Pi;

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An angle in radians brought into -pi..pi.
float Wrap(float angle)
{
    return static_cast<float>(std::remainder(static_cast<double>(angle), 2.0 * 3.14159265358979));
}

const LightingFixture* HostOf(const LightingFixture& fixture)
{
    const LightingFixture* host = fixture.HostFixture.Get();
    return host != &fixture ? host : nullptr;
}

// The fixture whose placement the beams follow: an accessory's host, else the fixture itself.
const LightingFixture& Placed(const LightingFixture& fixture)
{
    const LightingFixture* host = HostOf(fixture);
    return host ? *host : fixture;
}

Matrix4f WorldOf(const LightingFixture& fixture)
{
    const LightingFixture& placed = Placed(fixture);
    return placed.MotionTransformation.Get() * placed.Transformation.Get();
}

// The point seen from origin in the frame's axes (the frame's turn undone, its scale too); false when the turn
// cannot be undone.
bool LocalDirection(const Matrix4f& frame, const Vector3f& origin, const Vector3f& point, Vector3f& local)
{
    Matrix4f turn = frame;
    turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
    if (!turn.Invert())
        return false;
    local = Matrix4f::TransformDirection(turn, point - Matrix4f::TransformPoint(frame, origin));
    return IsFinite(local);
}

// The part the first light source sits on; null without one.
const LightingFixturePart* FirstSourcePart(const LightingFixture& fixture)
{
    const LightingFixtureLightSource* source = fixture.LightSources.Get(0);
    if (!source || source->HostPartIndex < 0)
        return nullptr;
    return fixture.Parts.Get(static_cast<std::size_t>(source->HostPartIndex));
}

// The start of the first beam in its fixture's frame; the origin without beams.
Vector3f FirstBeamLocation(const LightingFixture& fixture)
{
    if (fixture.GetBeamCount() == 0)
        return {};
    LightBeam::State state(false);
    fixture.GetBeams().Head()->Item()->CopyState(state);
    return state.Location;
}

// The axis positions (degrees from the middle of the range, before the limits) that turn the axes by an angle:
// PanAngle and TiltAngle solved for v x range / 2.
float PanPosition(const LightingFixture& f, float angle)
{
    const float s = f.InvertPan.Get() ? -1.0f : 1.0f;
    const float t = f.PanInverse ? 1.0f : -1.0f;
    return s * (angle * t - f.PanTrim);
}

float TiltPosition(const LightingFixture& f, float angle)
{
    const float s = f.InvertTilt.Get() ? -1.0f : 1.0f;
    const float t = f.TiltInverse ? -1.0f : 1.0f;
    return s * (angle * t - f.TiltTrim);
}

float HoldToRange(float position, float range)
{
    const float half = std::fabs(range) * 0.5f;
    return std::clamp(position, -half, half);
}

// A position through the limits a range leaves at its ends: the inverse of the remapping PanAngle and TiltAngle
// apply, as a control value from -1 to 1 (0 without a range).
float ControlOf(float position, float range, float limitStart, float limitEnd)
{
    if (range == 0.0f)
        return 0.0f;
    const float usable = range - limitStart - limitEnd;
    if (usable > 0.0f)
    {
        const float e = std::clamp(range * 0.5f + position, limitStart, range - limitEnd);
        position = (e - limitStart) / usable * range - range * 0.5f;
    }
    const float control = 2.0f * position / range;
    return std::isfinite(control) ? std::clamp(control, -1.0f, 1.0f) : 0.0f;
}

bool IsMirrorLike(const LightingFixture& f)
{
    if (f.Type == LightingFixture::MovingMirror)
        return true;
    return f.Type == LightingFixture::FrontMountAccessory && HostOf(f) &&
           (f.PanRange != 0.0f || f.TiltRange != 0.0f);
}

bool IsHeadLike(const LightingFixture& f)
{
    return f.Type == LightingFixture::MovingHead || f.Type == LightingFixture::YokeAccessory;
}

// The level of a control over the full 16-bit range, for the console.
std::uint16_t FeedbackLevel(float control)
{
    const float held = std::clamp(std::isfinite(control) ? control : 0.0f, -1.0f, 1.0f);
    return static_cast<std::uint16_t>(std::trunc((held * 0.5f + 0.5f) * 65535.0f));
}

} // namespace

bool LightingFixture::ComputeFocusAngles(const Vector3f& point, float& pan, float& tilt) const
{
    if (!IsFinite(point))
        return false;
    const Matrix4f world = WorldOf(*this);
    if (Type == FixedFixture)
    {
        if (Yoke.Get())
            return false;
        Vector3f local;
        // The turn replaces the placement's own, but a placement that cannot be undone aims nothing.
        if (!LocalDirection(world, {}, point, local))
            return false;
        const Vector3f d = point - Vector3f(world.m[12], world.m[13], world.m[14]);
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
            return false;
        pan = Wrap(std::atan2(-d.z, d.x) - Pi / 2.0f);
        tilt = Pi - Vector3f(0.0f, 1.0f, 0.0f).AngleTo(d);
        return true;
    }

    if (IsHeadLike(*this))
    {
        // The tilt pivot: a head's first light source's part turns about its host axis on the pan axis.
        Vector3f pivot;
        float axisTurn = 0.0f;
        const LightingFixturePart* part = Type == MovingHead ? FirstSourcePart(*this) : nullptr;
        if (part && part->GetHostPartIndex() >= 0 && part->GetHostAxis() != LightingFixturePart::Rigid)
        {
            pivot = part->GetHostAxisOrigin();
            const Vector3f& direction = part->GetHostAxisDirection();
            if (direction.y == 0.0f)
                axisTurn = std::atan2(direction.z, direction.x);
        }
        Vector3f t;
        if (!LocalDirection(world, pivot, point, t))
            return false;
        if (PanRange != 0.0f && TiltRange != 0.0f)
        {
            // The beam at tilt b (b >= 0) and pan a leaves along Ry(a)(0, -cos b, -sin b).
            const float a = std::atan2(-t.x, -t.z) + axisTurn;
            const float b = Pi - Vector3f(0.0f, 1.0f, 0.0f).AngleTo(t);
            pan = HoldToRange(PanPosition(*this, Wrap(a) * ToDegrees), PanRange);
            tilt = HoldToRange(TiltPosition(*this, b * ToDegrees), TiltRange);
            ChooseNearestPanTilt(pan, tilt);
            return true;
        }
        if (TiltRange != 0.0f)
        {
            pan = 0.0f;
            const float b = Wrap(std::atan2(t.y, -t.z) + Pi / 2.0f);
            tilt = HoldToRange(TiltPosition(*this, b * ToDegrees), TiltRange);
            return true;
        }
        return false;
    }

    if (IsMirrorLike(*this))
    {
        // The frame the turn happens in: the beam's placement before it turns, about the beam's start.
        const LightingFixture& carrier = Placed(*this);
        const LightingFixturePart* part = FirstSourcePart(carrier);
        const Matrix4f frame = part ? world * part->LiveTransformation.Get() : world;
        Vector3f local;
        if (!LocalDirection(frame, FirstBeamLocation(carrier), point, local))
            return false;
        // A front mount's beam leaves upwards; Rx(pi/2) makes it the mirror's.
        const Vector3f t = Type == MovingMirror ? local : Vector3f(local.x, -local.z, local.y);
        if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
            return false;
        // The beam at pan a and tilt b leaves along (cos b sin a, -cos b cos a, -sin b); an axis without a range
        // stays at 0, and the other then solves alone.
        float a = 0.0f;
        float b = 0.0f;
        if (PanRange == 0.0f)
            b = std::atan2(-t.z, -t.y);
        else if (TiltRange == 0.0f)
            a = std::atan2(t.x, -t.y);
        else
        {
            a = std::atan2(t.x, -t.y);
            b = std::atan2(-t.z, std::hypot(t.x, t.y));
        }
        pan = -HoldToRange(PanPosition(*this, a * ToDegrees), PanRange);
        tilt = HoldToRange(TiltPosition(*this, b * ToDegrees), TiltRange);
        return true;
    }
    return false;
}

bool LightingFixture::ComputeFocusControls(const Vector3f& point, float& pan, float& tilt) const
{
    const bool mirror = IsMirrorLike(*this);
    if (!mirror && !IsHeadLike(*this))
        return false;
    float p = 0.0f;
    float q = 0.0f;
    if (!ComputeFocusAngles(point, p, q))
        return false;
    pan = ControlOf(mirror ? -p : p, PanRange, LimitPanStart.Get(), LimitPanEnd.Get());
    tilt = ControlOf(q, TiltRange, LimitTiltStart.Get(), LimitTiltEnd.Get());
    return true;
}

void LightingFixture::ChooseNearestPanTilt(float& pan, float& tilt) const
{
    // The published axes: an accessory turns by its host's, which its host's pass writes under its lock.
    const LightingFixture& owner = Placed(*this);
    float a = 0.0f;
    float b = 0.0f;
    {
        auto& lock = const_cast<Model::RealTime::Mechanical&>(owner.GetMechanicalSimulation()).GetLock();
        Core::Concurrency::ScopedCriticalSection guard(lock);
        if (owner.PreviousState.Axes.empty())
            return;
        a = owner.PreviousState.Axes[0].Pan;
        b = owner.PreviousState.Axes[0].Tilt;
    }
    const float half = PanRange * 0.5f;
    const float currentPan = PanRange * a * 0.5f;
    const float currentTilt = b * TiltRange * 0.5f;
    // Straight along the pan axis: tilt mirrors about it (0 without a trim).
    const float axis = TiltPosition(*this, 0.0f);
    auto flip = [&] {
        tilt = 2.0f * axis - tilt;
        pan -= 180.0f;
        while (pan < -half)
            pan += 360.0f;
    };
    auto turns = [&] {
        if (std::fabs(pan + 360.0f - currentPan) < std::fabs(pan - currentPan) && pan + 360.0f <= half)
            pan += 360.0f;
        if (std::fabs(pan - 360.0f - currentPan) < std::fabs(pan - currentPan) && pan - 360.0f >= -half)
            pan -= 360.0f;
    };
    const float from = currentTilt - axis;
    const float to = tilt - axis;
    if ((from >= 0.0f && to < 0.0f) || (from <= 0.0f && to > 0.0f))
        flip();
    turns();
    if (std::fabs(pan - currentPan) > 135.0f)
        flip();
    turns();
    tilt = HoldToRange(tilt, TiltRange);
}

void LightingFixture::FocusOnPoint(const Vector3f& point, UniverseFeedbackBuffer* feedback, bool record)
{
    if (!IsFinite(point))
        return;
    LightingFixture* front = FrontMount.Get() != this ? FrontMount.Get() : nullptr;
    LightingFixture* yoke = Yoke.Get() != this ? Yoke.Get() : nullptr;
    LightingFixture* aimed = nullptr;
    switch (Type)
    {
    case FrontMountAccessory:
        if (!IsMirrorLike(*this))
            return;
        aimed = this;
        break;
    case FixedFixture:
        if (yoke)
        {
            if (yoke->Type == YokeAccessory)
                aimed = yoke;
            break;
        }
        if (front && (front->PanRange != 0.0f || front->TiltRange != 0.0f))
        {
            front->FocusOnPoint(point, feedback, record);
            return;
        }
        {
            float pan = 0.0f;
            float tilt = 0.0f;
            if (!ComputeFocusAngles(point, pan, tilt))
                return;
            const Matrix4f placement = Transformation.Get();
            const Matrix4f turned = Matrix4f::Translation(placement.m[12], placement.m[13], placement.m[14]) *
                                    Matrix4f::RotationY(pan) * Matrix4f::RotationX(tilt);
            Document::ChangeScope scope(GetDocument());
            Transformation.Set(turned, record);
            if (front)
                front->Transformation.Set(turned, record);
        }
        return;
    case MovingMirror:
    case MovingHead:
    case YokeAccessory:
        aimed = this;
        break;
    default:
        return;
    }
    if (!aimed)
        return;

    float pan = 0.0f;
    float tilt = 0.0f;
    if (!aimed->ComputeFocusControls(point, pan, tilt))
        return;
    // The update turns an accessory by its host's axes: the controls go to the host, which also carries the
    // channel the console knows.
    LightingFixture* driven = aimed;
    if (LightingFixture* host = aimed->HostFixture.Get(); host && host != aimed)
        driven = host;
    const std::int32_t channel = driven->Channel.Get();
    if (feedback && aimed->PanRange > 0.0f && aimed->TiltRange > 0.0f && channel > 0 && channel <= 0xFFFF &&
        !feedback->FindPanTilt(static_cast<std::uint16_t>(channel)))
    {
        bool coarse = false;
        for (const FixtureController* controller : driven->Controllers)
            if (const FixtureControllerMode* mode = controller->GetActiveMode(); mode && mode->HasCoarseAxes())
                coarse = true;
        feedback->AddPanTilt({static_cast<std::uint16_t>(channel), FeedbackLevel(pan), FeedbackLevel(tilt), !coarse});
    }
    if (aimed->PanRange > 0.0f)
        driven->SetControlValue(Fixture::Pan, 0, pan, 0, feedback);
    if (aimed->TiltRange > 0.0f)
        driven->SetControlValue(Fixture::Tilt, 0, tilt, 0, feedback);
}

} // namespace Model::Base
