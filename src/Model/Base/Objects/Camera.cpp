/*
 * Holds a camera's pose, view settings and DMX patch, and moves them between user operations, DMX
 * levels and files. Pose does the geometry on a plain copy, and SetPose puts the result back only
 * when each number is finite. ApplyDmx decodes levels into a DmxState, which ApplyDmxState
 * compares with the last applied state, so a value that DMX has not moved keeps what was set by
 * other means. The stream reader and writer go by position and file version, so their field order
 * must stay the same on both sides; the tree form goes by key.
 */
#include "Model/Base/Objects/Camera.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Operations/ExtentOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <numbers>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// A zero vector comes back unchanged, because dividing by its length would fill it with NaN.
Vector3f NormalisedOrZero(const Vector3f& v)
{
    const float length = v.Length();
    return length != 0.0f ? v / length : v;
}

// The matrix is stored column by column: elements 0 to 2 are the x axis, 4 to 6 the y axis, 8 to
// 10 the z axis and 12 to 14 the position.
Vector3f Column(const Matrix4f& m, int column)
{
    return Vector3f(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
}

// The fourth element of the column is left alone, so a matrix that starts as the identity keeps
// its bottom row.
void SetColumn(Matrix4f& m, int column, const Vector3f& v)
{
    m[column * 4] = v.x;
    m[column * 4 + 1] = v.y;
    m[column * 4 + 2] = v.z;
}

bool IsFocalDistanceInRange(float distance)
{
    // Written so that NaN is out of range.
    return distance >= Camera::MinFocalDistance && distance <= Camera::MaxFocalDistance;
}

// A focal distance from a file: at most the largest the pose operations keep; a value that is not a number of
// metres at all gives the default.
float StoredFocalDistance(float value)
{
    // Infinity takes this branch too, so it becomes the default and not MaxFocalDistance.
    if (!std::isfinite(value))
        return Camera::DefaultFocalDistance;
    return std::min(value, Camera::MaxFocalDistance);
}

// Channel names by offset; the modes share the first twelve.
constexpr const char16_t* SharedChannelNames[] = {u"X Coarse",    u"X Fine",    u"Y Coarse",     u"Y Fine",
                                                  u"Z Coarse",    u"Z Fine",    u"Pan Coarse",   u"Pan Fine",
                                                  u"Tilt Coarse", u"Tilt Fine", u"Pitch Coarse", u"Pitch Fine"};
// Both mode tables begin at offset 12, behind the shared names. The offsets named "-" here, 12 and
// 15, are the ones ApplyDmx does not read in the legacy modes.
constexpr const char16_t* LegacyChannelNames[] = {u"-", u"Ambient", u"Exposure", u"-", u"Filter", u"Scene"};
constexpr const char16_t* CurrentChannelNames[] = {
    u"FoV Coarse",      u"FoV Fine",      u"Ambient Coarse", u"Ambient Fine",
    u"Exposure Coarse", u"Exposure Fine", u"Filter",         u"Scene"};

// A 16-bit value of a coarse and a fine channel.
std::uint32_t Word(const std::uint8_t* levels, std::uint32_t offset)
{
    // The coarse channel is the high byte: levels 128 and 0 give 32768, levels 255 and 255 give
    // 65535.
    return (std::uint32_t(levels[offset]) << 8) | levels[offset + 1];
}

// A 16-bit value as an angle: 32768 is 0, 0 is -pi, 65535 just below +pi.
float Angle(std::uint32_t value)
{
    // For example 49152 gives 16384 * pi / 32768, a quarter turn. The arithmetic is done in double
    // and narrowed once at the end.
    return static_cast<float>((double(value) - 32768.0) * std::numbers::pi / 32768.0);
}

// The two turns of Orbit and LookAround about the pivot, with the side axis taken from the camera's up axis and
// its offset from the focal target.
Matrix4f TurnAbout(const Camera::Pose& pose, const Vector3f& pivot, float yaw, float pitch)
{
    const Matrix4f& m = pose.Transformation;
    // The eye minus the focal target is the camera's z axis times the focal distance, so up cross
    // this is the x axis for a positive distance. At distance zero the cross product is zero and
    // NormalisedOrZero keeps it so.
    const Vector3f side = NormalisedOrZero(Column(m, 1).Cross(Column(m, 3) - pose.GetFocalTarget()));
    // Rotation turns by minus its angle, so this is the right-handed turn by -pitch about the side axis.
    return Matrix4f::Translation(pivot) * Matrix4f::RotationY(yaw) * Matrix4f::Rotation(side, pitch) *
           Matrix4f::Translation(-pivot.x, -pivot.y, -pivot.z) * m;
}

} // namespace

// The camera looks along its negative z axis, so the target lies FocalDistance in that direction.
// An eye at (0, 0, 10) with an unturned matrix and a distance of 10 gives the origin.
Vector3f Camera::Pose::GetFocalTarget() const
{
    return Column(Transformation, 3) - FocalDistance * Column(Transformation, 2);
}

// Builds the axes from the view direction with the world's y axis as up, so any earlier roll is
// lost. The focal distance becomes the distance between the two points and is also the return
// value.
float Camera::Pose::LookAt(const Vector3f& eye, const Vector3f& target)
{
    const Vector3f d = NormalisedOrZero(target - eye);
    Vector3f x, y;
    // Straight up or down, the cross product with the world's up axis would be zero and leave no x
    // axis. A fixed x axis is used instead, and looking down puts -z at the top of the picture.
    if (d.x == 0.0f && d.z == 0.0f)
    {
        x = Vector3f(1.0f, 0.0f, 0.0f);
        y = Vector3f(0.0f, 0.0f, d.y < 0.0f ? -1.0f : 1.0f);
    }
    else
    {
        // This is d cross (0, 1, 0). With d = (0, 0, -1) it gives x = (1, 0, 0), and x cross d
        // then gives y = (0, 1, 0).
        x = NormalisedOrZero(Vector3f(-d.z, 0.0f, d.x));
        y = NormalisedOrZero(x.Cross(d));
    }
    Matrix4f m = Matrix4f::Identity;
    SetColumn(m, 0, x);
    SetColumn(m, 1, y);
    // The z axis points from the target back to the eye, which is what GetFocalTarget relies on.
    SetColumn(m, 2, -d);
    SetColumn(m, 3, eye);
    Transformation = m;
    FocalDistance = (target - eye).Length();
    return FocalDistance;
}

void Camera::Pose::AlignToYAxis()
{
    // The target has to be taken first, since it is derived from the matrix that LookAt replaces.
    // The eye then goes straight above it at the same distance, looking down.
    const Vector3f target = GetFocalTarget();
    LookAt(target + Vector3f(0.0f, FocalDistance, 0.0f), target);
}

void Camera::Pose::AlignToZAxis()
{
    const Vector3f target = GetFocalTarget();
    LookAt(target + Vector3f(0.0f, 0.0f, FocalDistance), target);
}

// The eye goes to the negative x side of the target, which is the side SnapToAxis tests for.
void Camera::Pose::AlignToXAxis()
{
    const Vector3f target = GetFocalTarget();
    LookAt(target + Vector3f(-FocalDistance, 0.0f, 0.0f), target);
}

// Turning about the focal target moves the eye on a sphere around it, so FocalDistance stays right
// without being touched.
void Camera::Pose::Orbit(float yaw, float pitch)
{
    Transformation = TurnAbout(*this, GetFocalTarget(), yaw, pitch);
}

// The pivot is the eye itself, so the position stays and the focal target swings round it.
void Camera::Pose::LookAround(float yaw, float pitch)
{
    Transformation = TurnAbout(*this, Column(Transformation, 3), yaw, pitch);
}

void Camera::Pose::Pan(float dx, float dy)
{
    // Multiplying on the right shifts along the camera's own x and y axes. The focal target moves
    // by the same amount because it is derived from the matrix.
    Transformation = Transformation * Matrix4f::Translation(dx, dy, 0.0f);
}

// Snaps to the first of the three aligned views whose z and y axes are both closer than the
// threshold, and otherwise leaves the pose alone. Testing y as well keeps a rolled or upside-down
// camera from jumping upright.
void Camera::Pose::SnapToAxis(float threshold)
{
    const Vector3f y = Column(Transformation, 1);
    const Vector3f z = Column(Transformation, 2);
    auto near = [threshold](const Vector3f& axis, const Vector3f& direction) {
        return Vector3f::AngleTo(axis, direction) < threshold;
    };
    // These directions are the axes that the matching Align call produces: looking down, z is (0,
    // 1, 0) and y is (0, 0, -1). A change to one has to be made in the other.
    if (near(z, Vector3f(0.0f, 1.0f, 0.0f)) && near(y, Vector3f(0.0f, 0.0f, -1.0f)))
        AlignToYAxis();
    else if (near(z, Vector3f(0.0f, 0.0f, 1.0f)) && near(y, Vector3f(0.0f, 1.0f, 0.0f)))
        AlignToZAxis();
    else if (near(z, Vector3f(-1.0f, 0.0f, 0.0f)) && near(y, Vector3f(0.0f, 1.0f, 0.0f)))
        AlignToXAxis();
}

Camera::Camera(Document* document)
    : DmxPatchedObject(Kind::Camera, false, document, TypeId), Patch(this, PatchId, ProjectServices::UniversesOf(document))
{
    AffectsLight.Set(false, false);
    // With a focal distance of DefaultFocalDistance this position puts the focal target at the
    // origin.
    Transformation.Set(Matrix4f::Translation(0.0f, 0.0f, DefaultFocalDistance), false);
}

// The caller owns the returned camera. Both readers start from here, so a camera that is read has
// its body before its fields are filled.
Camera* Camera::Create(Document* document)
{
    auto camera = std::make_unique<Camera>(document);
    camera->Body.Set(new Model::Base::Body(document), false);
    camera->BuildBody();
    return camera.release();
}

// The geometry is built once for each store and shared: later cameras find it under BodyModelKey
// and only take a handle to it.
void Camera::BuildBody()
{
    Model::Base::Body* body = Body.Get();
    if (!body)
        return;
    Document* project = GetDocument();
    BodyModelStore* store = ProjectServices::BodyModelStoreOf(project);
    Core::Types::Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(BodyModelKey, store);
    if (!handle)
    {
        BodyModelBuilder builder(ProjectServices::ImageStoreOf(project));
        builder.AddBox(Vector3f(0.2f, 0.3f, 0.42f));
        builder.Transformation = Matrix4f::Translation(0.0f, 0.274f, 0.0f);
        builder.AddBox(Vector3f(0.1f, 0.2f, 0.3f));
        // The end points of the pipes below already contain the height of 0.274, so the shift of
        // the upper box has to be taken off first.
        builder.Transformation = Matrix4f::Identity;
        // The two reels: closed half discs at the front and rear ends of the upper box.
        builder.AddPipe(Vector3f(-0.05f, 0.274f, -0.15f), Vector3f(0.05f, 0.274f, -0.15f), 0.2f, 0.2f, 0.5f, 0.0f,
                        false, false, false, false, 10, 0.0f, 0.0f, -90.0f, true);
        builder.AddPipe(Vector3f(-0.05f, 0.274f, 0.15f), Vector3f(0.05f, 0.274f, 0.15f), 0.2f, 0.2f, 0.5f, 0.0f, false,
                        false, false, false, 10, 0.0f, 0.0f, 90.0f, true);
        // The lens hood: an open square funnel along the view axis.
        builder.AddPipe(Vector3f(0.0f, 0.0f, -0.21f), Vector3f(0.0f, 0.0f, -0.31f), 0.15f, 0.25f, 0.0f, 0.0f, true,
                        true, false, false, 4, 0.0f, 0.0f, 45.0f, true);
        handle = StoredBodyModel::Insert(BodyModelKey, builder.Build(), store);
    }
    body->BodyModel.Set(handle, false);
}

// The body is placed by the camera's own transformation first and then by the caller's matrix.
// Without a body the result is a default Extent.
Extent Camera::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                         const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    return body ? body->GetExtent(matrix * Transformation.Get()) : Extent();
}

bool Camera::SetPose(const Pose& pose)
{
    // A pose made of a value that is not a number (a drag by NaN, a damaged stored position) would leave the
    // view with nothing to show and no way back.
    if (!std::isfinite(pose.FocalDistance) ||
        !std::all_of(std::begin(pose.Transformation.m), std::end(pose.Transformation.m),
                     [](float element) { return std::isfinite(element); }))
        return false;
    // Matrix and focal distance are replaced together, or neither is, because the focal target is
    // derived from both.
    Transformation.Set(pose.Transformation, false);
    focalDistance = pose.FocalDistance;
    return true;
}

void Camera::LookAt(const Vector3f& eye, const Vector3f& target)
{
    // Works on a copy, so points that lead to a value that is not finite are refused by SetPose
    // and the camera stays where it was.
    Pose pose = GetPose();
    pose.LookAt(eye, target);
    SetPose(pose);
}

void Camera::SetOrbit(const Matrix4f& rotation, const Vector3f& target, float distance)
{
    // A distance out of range is ignored, not clamped; ZoomToExtent therefore clamps before it
    // calls.
    if (!IsFocalDistanceInRange(distance))
        return;
    // Read from right to left: back off along z, turn, then move to the target. With no rotation,
    // the origin as target and a distance of 5, the eye is at (0, 0, 5) and the focal target is
    // the origin.
    SetPose(Pose{Matrix4f::Translation(target) * rotation * Matrix4f::Translation(0.0f, 0.0f, distance), distance});
}

// The eye and the focal distance change by the same delta, so the focal target stays. From
// distance 10, a delta of -2 moves the eye 2 forward and leaves a distance of 8, if the range
// allows it.
void Camera::Zoom(float delta)
{
    const float distance = focalDistance + delta;
    if (!IsFocalDistanceInRange(distance))
        return;
    SetPose(Pose{Transformation.Get() * Matrix4f::Translation(0.0f, 0.0f, delta), distance});
}

// Unlike Zoom this keeps the focal distance, so the focal target travels with the eye. A step that
// Zoom would refuse is refused here too.
void Camera::MoveAlongViewAxis(float delta)
{
    if (!IsFocalDistanceInRange(focalDistance + delta))
        return;
    SetPose(Pose{Transformation.Get() * Matrix4f::Translation(0.0f, 0.0f, delta), focalDistance});
}

Vector3f Camera::GetUpVector() const
{
    return Column(Transformation.Get(), 1);
}

Matrix4f Camera::GetViewMatrix() const
{
    return Matrix4f::LookAt(Column(Transformation.Get(), 3), GetFocalTarget(), GetUpVector());
}

// Keeps the viewing direction and moves the camera so that the extent fits the picture. The extent
// is measured along the camera's own axes, its centre becomes the focal target, and the distance
// follows from the field of view and aspect.
void Camera::ZoomToExtent(std::int32_t view, std::int32_t mode, const Model::Plots::PlotStyle* plotStyle,
                          const TextMetrics* textMetrics, float aspect, bool selectedOnly)
{
    Document* project = GetDocument();
    if (!ProjectServices::OfDocument(project))
        return;
    Matrix4f rotation = Transformation.Get();
    // Only the turn is wanted, so the position is cleared. The inverse then takes world points to
    // the camera's axes, where x is picture width and y is picture height.
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    Matrix4f inverse = rotation;
    if (!inverse.Invert())
        return;
    Model::Operations::GetExtentOperation::ViewArguments arguments;
    arguments.view = view;
    arguments.matrix = inverse;
    arguments.mode = mode;
    arguments.plotStyle = plotStyle;
    arguments.textMetrics = textMetrics;
    // An empty extent measures nothing: the camera then orbits the origin as close as it may.
    const Extent extent = Model::Operations::GetExtentOperation::Execute(*project, arguments, selectedOnly);
    const Vector3f low = extent.Valid ? extent.Min : Vector3f();
    const Vector3f high = extent.Valid ? extent.Max : Vector3f();
    const Vector3f size = high - low;
    // The negated test also returns for a NaN diagonal, which a plain greater-than test would let
    // through.
    if (!(size.Length() <= MaxFramedDiagonal))
        return;
    // The centre was measured in camera axes, so the rotation takes it back to world axes.
    const Vector3f target = Matrix4f::TransformPoint(rotation, (low + high) * 0.5f);
    // The field of view is in degrees; dividing by 360 and not 180 gives half the angle in
    // radians.
    const double halfTan = std::tan(double(VerticalFieldOfView.Get()) * std::numbers::pi / 360.0);
    const double fitHeight = size.y / (2.0 * halfTan);
    // The larger of the two distances shows both dimensions. At 90 degrees halfTan is 1, so an
    // extent 8 wide and 2 high with an aspect of 2 needs 1 for the height and 2 for the width; 2
    // is taken and multiplied by FramingMargin.
    const double fitWidth = size.x / (2.0 * halfTan * aspect);
    double distance = FramingMargin * std::max(fitHeight, fitWidth);
    // Written so that NaN (a zero field of view or aspect over an empty extent) ends at the near limit.
    if (!(distance < MaxFocalDistance))
        distance = std::isnan(distance) ? MinFocalDistance : MaxFocalDistance;
    if (!(distance >= MinFocalDistance))
        distance = MinFocalDistance;
    // After the clamping above the distance is within the range that SetOrbit accepts.
    SetOrbit(rotation, target, static_cast<float>(distance));
}

void Camera::AlignToYAxis()
{
    Pose pose = GetPose();
    pose.AlignToYAxis();
    SetPose(pose);
}

void Camera::AlignToZAxis()
{
    Pose pose = GetPose();
    pose.AlignToZAxis();
    SetPose(pose);
}

void Camera::AlignToXAxis()
{
    Pose pose = GetPose();
    pose.AlignToXAxis();
    SetPose(pose);
}

// Only null is refused. There is no test for duplicates, so a handler added twice is told twice.
bool Camera::AddHandler(CameraHandler* handler)
{
    if (!handler)
        return false;
    handlers.push_back(handler);
    return true;
}

// An attached camera reacts to its own patch changes before passing them on. Changes from
// GeometryChanged to DrawingChanged stop here unless viewCamera is set; a detached camera passes
// everything to Object.
void Camera::Notify(const Change& change)
{
    if (IsAttached())
    {
        if (change.code == PatchId)
            OnPatchChanged(change.origin);
        else if (change.code == PatchModeId)
        {
            // A changed mode can change the number of channels, so the universe is told that the
            // patch changed. An unpatched camera has no universe to tell.
            if (Universe* universe = Patch.universe.Get())
                universe->Notify(change.WithCode(Universe::PatchChangedCode));
        }
        else if (change.code >= GeometryChanged && change.code <= DrawingChanged && !viewCamera)
            return;
    }
    Object::Notify(change);
}

// Counts the offsets of the whole layout, 12 shared plus 6 legacy or 8 current ones. It can exceed
// GetChannelCount, which leaves out the filter and scene channels in the modes that lack them.
std::uint32_t Camera::GetDmxLevelCount() const
{
    switch (PatchMode.Get())
    {
    case LegacyStandard:
    case LegacyExtended:
        return 18;
    case Standard:
    case Extended:
        return 20;
    default:
        return 0;
    }
}

void Camera::SetPatch(Universe* universe, std::uint16_t channel, bool record)
{
    Document::ChangeScope scope(GetDocument());
    // The universe is cleared before the channel changes, so the old universe is never paired with
    // the new channel. A null universe leaves the camera unpatched with the channel stored.
    Patch.universe.Set(nullptr, record);
    Patch.channel.Set(channel, record);
    Patch.universe.Set(universe, record);
}

// The channel number is kept; only the link to the universe is removed.
void Camera::Unpatch(bool record)
{
    Document::ChangeScope scope(GetDocument());
    Patch.universe.Set(nullptr, record);
}

void Camera::ApplyDmx()
{
    DmxLevels levels;
    if (!TakeDmxLevels(levels))
        return;
    const std::int32_t mode = PatchMode.Get();
    const std::uint8_t* l = levels.data();
    // The number of counts in one unit of position. 32768 is zero, so 33018 is 25 with Decimeters
    // and 2.5 otherwise; the coarser step reaches ten times as far.
    const float step = PatchPrecision.Get() == Decimeters ? 10.0f : 100.0f;
    auto position = [&](std::uint32_t offset) { return (float(Word(l, offset)) - 32768.0f) / step; };
    const float pan = -Angle(Word(l, 6));
    const float tilt = Angle(Word(l, 8));
    // The pair at offset 10 carries "Pitch" in the channel names but turns about the camera's z
    // axis.
    const float roll = -Angle(Word(l, 10));
    DmxState state;
    // The camera is tilted and rolled in its own axes after the pan, and the position is applied
    // last, so the turns do not move the eye.
    state.Transformation = Matrix4f::Translation(position(0), position(2), position(4)) * Matrix4f::RotationY(pan) *
                           Matrix4f::RotationX(tilt) * Matrix4f::RotationZ(roll);
    if (mode == LegacyStandard || mode == LegacyExtended)
    {
        // The legacy layouts have no field of view channels, so the current value is passed and
        // the property stays as it is.
        state.VerticalFieldOfView = VerticalFieldOfView.Get();
        state.AmbientLighting = float(l[13]) / 255.0f;
        // Level 0 gives -3 and level 255 gives +3.
        state.ExposureAdjustment = float(l[14]) * 6.0f / 255.0f - 3.0f;
    }
    else
    {
        // The full 16-bit range covers 5 to 90 degrees.
        state.VerticalFieldOfView = float(Word(l, 12)) / 65535.0f * 85.0f + 5.0f;
        state.AmbientLighting = float(Word(l, 14)) / 65535.0f;
        state.ExposureAdjustment = float(Word(l, 16)) * 6.0f / 65535.0f - 3.0f;
    }
    // The modes without the two selection channels pass the applied values again, so they change nothing.
    state.FilterSet = applied.FilterSet;
    state.Scene = applied.Scene;
    if (mode == LegacyExtended)
    {
        // Four neighbouring levels select the same entry: 0 to 3 give 0, and 252 to 255 give 63.
        state.FilterSet = l[16] >> 2;
        state.Scene = l[17] >> 2;
    }
    else if (mode == Extended)
    {
        state.FilterSet = l[18] >> 2;
        state.Scene = l[19] >> 2;
    }
    ApplyDmxState(state);
}

void Camera::ApplyDmxState(const DmxState& state)
{
    Document* document = GetDocument();
    // Leaving before applied is touched means that the same state still counts as new once reading
    // is over.
    if (document && document->IsReading())
        return;
    // The comparison is with the last DMX state, not with the camera's present values. A camera
    // moved by hand therefore stays put until a DMX value changes.
    const bool transformationDiffers =
        std::memcmp(&state.Transformation, &applied.Transformation, sizeof(Matrix4f)) != 0;
    const bool filterSetDiffers = state.FilterSet != applied.FilterSet;
    const bool sceneDiffers = state.Scene != applied.Scene;
    if (!transformationDiffers && state.VerticalFieldOfView == applied.VerticalFieldOfView &&
        state.AmbientLighting == applied.AmbientLighting && state.ExposureAdjustment == applied.ExposureAdjustment &&
        !filterSetDiffers && !sceneDiffers)
        return;
    Document::ChangeScope scope(document);
    if (transformationDiffers)
    {
        // Set is skipped when the property already holds this matrix. The focal distance is not
        // changed by DMX, so the focal target follows the new matrix.
        if (std::memcmp(&state.Transformation, &Transformation.Get(), sizeof(Matrix4f)) != 0)
            Transformation.Set(state.Transformation, false);
        applied.Transformation = state.Transformation;
    }
    // Each value is followed on its own, so a moving pan channel does not undo an exposure that
    // was set by hand.
    auto follow = [](DocumentProperty<float>& property, float value, float& last) {
        if (value == last)
            return;
        if (property.Get() != value)
            property.Set(value, false);
        last = value;
    };
    follow(VerticalFieldOfView, state.VerticalFieldOfView, applied.VerticalFieldOfView);
    follow(AmbientLighting, state.AmbientLighting, applied.AmbientLighting);
    follow(ExposureAdjustment, state.ExposureAdjustment, applied.ExposureAdjustment);
    ProjectServices* project = ProjectServices::OfDocument(document);
    if (filterSetDiffers)
    {
        // Remembered even if no filter set matches, so the list is searched again only after the
        // value changes.
        applied.FilterSet = state.FilterSet;
        FilterSet* chosen = nullptr;
        if (DocumentNodeList<FilterSet>* sets = project ? project->GetFilterSetList() : nullptr)
        {
            for (FilterSet* set : *sets)
            {
                // Slots count from 1 and the DMX value from 0, so levels 0 to 3 choose slot 1. If
                // several sets share a slot, the first in the list wins.
                if (set->DMXControlSlot.Get() == std::int32_t(state.FilterSet) + 1)
                {
                    chosen = set;
                    break;
                }
            }
        }
        if (chosen)
        {
            // A copy: a handler may leave while it is told.
            const std::vector<CameraHandler*> told = handlers;
            for (CameraHandler* handler : told)
                handler->HandleFilterSet(chosen, false);
        }
    }
    if (sceneDiffers)
    {
        applied.Scene = state.Scene;
        // The scene value is handed on as it is, 0 to 63, without the added 1 that the filter
        // slots use.
        if (project)
            project->ChooseSceneByDmxValue(state.Scene);
    }
}

// A camera yields no clone, so callers have to accept null.
Selectable* Camera::Clone(Document*) const
{
    return nullptr;
}

bool Camera::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitCamera(this);
    return true;
}

void Camera::CopyObjectProperties(const Object& other)
{
    Object::CopyObjectProperties(other);
    // Another kind of object gives only the properties that Object copies.
    const auto* camera = dynamic_cast<const Camera*>(&other);
    if (!camera)
        return;
    viewName = camera->viewName;
    VerticalFieldOfView.Set(camera->VerticalFieldOfView.Get(), false);
    AspectRatio.Set(camera->AspectRatio.Get(), false);
    ClampToSRgb.Set(camera->ClampToSRgb.Get(), false);
    WhiteBalance.Set(camera->WhiteBalance.Get(), false);
    HueClamp.Set(camera->HueClamp.Get(), false);
    BloomAmount.Set(camera->BloomAmount.Get(), false);
    LaserFlickerEffect.Set(camera->LaserFlickerEffect.Get(), false);
    AutomaticExposure.Set(camera->AutomaticExposure.Get(), false);
    ExposureAdjustment.Set(camera->ExposureAdjustment.Get(), false);
    AmbientLighting.Set(camera->AmbientLighting.Get(), false);
    // Mode and precision are copied here, but not the universe and channel, so the copy does not
    // take over the other camera's address through these lines.
    PatchMode.Set(camera->PatchMode.Get(), false);
    PatchPrecision.Set(camera->PatchPrecision.Get(), false);
    focalDistance = camera->focalDistance;
    viewAspect = camera->viewAspect;
}

void Camera::GetOperationsMask(OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    for (int byte : {17, 19, 52, 73, 75, 77})
        mask.Set(byte);
}

String Camera::GetMake() const
{
    return String(u"Showdeck");
}

String Camera::GetModel() const
{
    return String(u"Camera");
}

// The extended form of each layout has two channels more than its standard form, for filter and
// scene. An unknown mode has none.
std::uint32_t Camera::GetChannelCount() const
{
    switch (PatchMode.Get())
    {
    case LegacyStandard:
        return 16;
    case LegacyExtended:
    case Standard:
        return 18;
    case Extended:
        return 20;
    default:
        return 0;
    }
}

String Camera::GetChannelName(std::uint32_t index) const
{
    // This check also guards the tables below, since no count goes beyond 12 plus the length of
    // the mode's table.
    if (index >= GetChannelCount())
        return String(u"");
    if (index < std::size(SharedChannelNames))
        return String(SharedChannelNames[index]);
    // In LegacyExtended, index 16 becomes offset 4, "Filter"; in Standard, index 17 becomes offset
    // 5, "Exposure Fine".
    const std::uint32_t offset = index - static_cast<std::uint32_t>(std::size(SharedChannelNames));
    const std::int32_t mode = PatchMode.Get();
    if (mode == LegacyStandard || mode == LegacyExtended)
        return String(LegacyChannelNames[offset]);
    // The extended layout puts the filter and scene channels after the exposure pair; the standard one has none.
    return String(CurrentChannelNames[offset]);
}

// Returns null for an element that is not a camera and also after a failure; otherwise the caller
// owns the result. Values are written straight to their storage and not through Set.
Camera* Camera::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Camera"))
        return nullptr;
    std::unique_ptr<Camera> camera(Create(document));
    bool reset = false;
    Object::ReadTreeFields(*camera, context, element, &reset);
    float focal = 0.0f;
    // When the base fields report a reset, the stored distance is ignored and the one the camera
    // was created with stays.
    if (!reset && element->GetDword(context, u"FocalDistance", focal))
        camera->focalDistance = StoredFocalDistance(focal);
    element->GetDword(context, u"VerticalFieldOfView", *camera->VerticalFieldOfView.GetValuePointer());
    element->GetDword(context, u"AspectRatio", *camera->AspectRatio.GetValuePointer());
    std::int32_t bloomEffect = 0;
    // BloomEffect is only an on/off value and stands for 0.1 or 0. It has to be read before
    // BloomAmount, so that an exact amount overrides it.
    if (element->GetDword(context, u"BloomEffect", bloomEffect))
        *camera->BloomAmount.GetValuePointer() = bloomEffect != 0 ? 0.1f : 0.0f;
    element->GetDword(context, u"BloomAmount", *camera->BloomAmount.GetValuePointer());
    element->GetBoolFromDword(context, u"LaserFlickerEffect", *camera->LaserFlickerEffect.GetValuePointer());
    element->GetDword(context, u"AmbientLighting", *camera->AmbientLighting.GetValuePointer());
    element->GetBool(context, u"AutomaticExposure", *camera->AutomaticExposure.GetValuePointer());
    element->GetDword(context, u"Exposure_v2", *camera->ExposureAdjustment.GetValuePointer());
    // A universe identifier that the project does not know leaves the camera unpatched.
    camera->Patch.ReadPatchKeys(context, element);
    element->GetDword(context, u"PatchMode", *camera->PatchMode.GetValuePointer());
    element->GetDword(context, u"PatchPrecision", *camera->PatchPrecision.GetValuePointer());
    *camera->FillLighting.GetValuePointer() = false;
    *camera->FillLightingAdjustment.GetValuePointer() = 1.0f;
    *camera->AmbientLightingColor.GetValuePointer() = Color(255, 255, 255, 255);
    // Returning here destroys the partly filled camera through its unique_ptr.
    if (context.HasFailed())
        return nullptr;
    return camera.release();
}

// Fields have no names in this form, so each read, including those that depend on the version,
// must match WriteStream in order and size.
Camera* Camera::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<Camera> camera(Create(document));
    const std::uint32_t version = context.GetFileVersion();
    bool reset = false;
    if (!Object::ReadStreamFields(*camera, context, reader, &reset))
    {
        context.SetFailed();
        return nullptr;
    }
    // The float is read even after a reset, because skipping it would shift all later fields.
    const float focal = reader.ReadFloat();
    camera->focalDistance = reset ? DefaultFocalDistance : StoredFocalDistance(focal);
    *camera->VerticalFieldOfView.GetValuePointer() = reader.ReadFloat();
    *camera->AspectRatio.GetValuePointer() = reader.ReadInt32();
    // The byte carries nothing, but it has to be consumed to stay in step.
    if (version < VersionReservedByteBefore)
        reader.ReadUInt8();
    if (version > VersionClampToSRgbAfter)
        *camera->ClampToSRgb.GetValuePointer() = reader.ReadUInt8() != 0;
    if (version > VersionWhiteBalanceAfter)
        *camera->WhiteBalance.GetValuePointer() = reader.ReadFloat();
    if (version > VersionHueClampAfter)
        *camera->HueClamp.GetValuePointer() = reader.ReadFloat();
    *camera->BloomAmount.GetValuePointer() = reader.ReadFloat();
    *camera->LaserFlickerEffect.GetValuePointer() = reader.ReadUInt8() != 0;
    if (version >= VersionFillLighting)
    {
        *camera->FillLighting.GetValuePointer() = reader.ReadUInt8() != 0;
        *camera->FillLightingAdjustment.GetValuePointer() = reader.ReadFloat();
    }
    else
    {
        *camera->FillLighting.GetValuePointer() = false;
        *camera->FillLightingAdjustment.GetValuePointer() = 1.0f;
    }
    *camera->AmbientLighting.GetValuePointer() = reader.ReadFloat();
    // Files of lower versions have no colour, and the camera keeps the one it was created with.
    if (version >= VersionAmbientColor)
    {
        std::uint8_t rgba[4] = {};
        reader.ReadExactly(rgba, 4);
        *camera->AmbientLightingColor.GetValuePointer() = Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    *camera->AutomaticExposure.GetValuePointer() = reader.ReadUInt8() != 0;
    *camera->ExposureAdjustment.GetValuePointer() = reader.ReadFloat();
    camera->Patch.ReadStream(context, reader);
    *camera->PatchMode.GetValuePointer() = reader.ReadInt32();
    *camera->PatchPrecision.GetValuePointer() = reader.ReadInt32();
    // The reads above are not checked one by one; a failure in any of them is caught here before
    // the camera is handed out.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    return camera.release();
}

// Writes the keys that ReadTree looks up, except BloomEffect, since BloomAmount holds the exact
// value.
bool Camera::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    return WriteClassElement(context, element, String(u"Camera"), [&](BlockTree* own) {
        own->AddFloat(context, u"FocalDistance", focalDistance);
        own->AddFloat(context, u"VerticalFieldOfView", VerticalFieldOfView.Get());
        own->AddInt(context, u"AspectRatio", AspectRatio.Get());
        own->AddFloat(context, u"BloomAmount", BloomAmount.Get());
        own->AddInt(context, u"LaserFlickerEffect", LaserFlickerEffect.Get() ? 1 : 0);
        own->AddFloat(context, u"AmbientLighting", AmbientLighting.Get());
        own->AddBool(context, u"AutomaticExposure", AutomaticExposure.Get());
        own->AddFloat(context, u"Exposure_v2", ExposureAdjustment.Get());
        Patch.WritePatchKeys(context, own);
        // A mode above LegacyExtended is written as LegacyExtended, so the current layouts do not
        // survive a round trip through this form.
        own->AddInt(context, u"PatchMode", std::min<std::int32_t>(PatchMode.Get(), LegacyExtended));
        own->AddInt(context, u"PatchPrecision", PatchPrecision.Get());
        return !context.HasFailed();
    });
}

// A camera can go into any version, because WriteStream adapts its fields to the version itself.
bool Camera::IsSupportedByVersion(const StreamingContext&) const
{
    return true;
}

// Writes for the version in the context, with the same version tests as ReadStream; a changed test
// has to be changed in both.
bool Camera::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    WriteStreamHeader(*this, writer);
    if (!WriteStreamFields(*this, context, writer))
        return false;
    writer.WriteFloat(focalDistance);
    writer.WriteFloat(VerticalFieldOfView.Get());
    writer.WriteInt32(AspectRatio.Get());
    if (version < VersionReservedByteBefore)
        writer.WriteUInt8(0);
    if (version > VersionClampToSRgbAfter)
        writer.WriteUInt8(ClampToSRgb.Get() ? 1 : 0);
    if (version > VersionWhiteBalanceAfter)
        writer.WriteFloat(WhiteBalance.Get());
    if (version > VersionHueClampAfter)
        writer.WriteFloat(HueClamp.Get());
    writer.WriteFloat(BloomAmount.Get());
    writer.WriteUInt8(LaserFlickerEffect.Get() ? 1 : 0);
    if (version >= VersionFillLighting)
    {
        writer.WriteUInt8(FillLighting.Get() ? 1 : 0);
        writer.WriteFloat(FillLightingAdjustment.Get());
    }
    writer.WriteFloat(AmbientLighting.Get());
    if (version >= VersionAmbientColor)
    {
        // The byte order is red, green, blue, alpha, as ReadStream expects.
        const Color color = AmbientLightingColor.Get();
        const std::uint8_t rgba[4] = {color.red, color.green, color.blue, color.alpha};
        writer.Write(rgba, 4);
    }
    writer.WriteUInt8(AutomaticExposure.Get() ? 1 : 0);
    writer.WriteFloat(ExposureAdjustment.Get());
    Patch.WriteStream(writer);
    const std::int32_t mode = PatchMode.Get();
    // Below VersionCurrentPatchModes a mode above LegacyExtended is lowered to it; from that
    // version on the mode is kept.
    writer.WriteInt32(version < VersionCurrentPatchModes ? std::min<std::int32_t>(mode, LegacyExtended) : mode);
    writer.WriteInt32(PatchPrecision.Get());
    // A writer failure is carried over to the context, so that callers who look only there see it.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

// By default a camera is handled like any other object.
void ProjectVisitor::VisitCamera(Camera* camera)
{
    VisitObject(camera);
}

} // namespace Model::Base
