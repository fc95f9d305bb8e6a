/*
 * Places a camera, copies and loads its settings, and names its DMX channels. Pose does the
 * geometry on a plain matrix and focal distance; the camera's own look-at and align methods take a
 * copy of the pose, change it and store it back through SetPose. Both readers build a camera with
 * the constructor's defaults and overwrite what the file holds, writing straight into the property
 * storage where copying goes through Set. On failure they return null and free the half-read
 * camera.
 */
#include "Model/Base/Camera.h"

#include "Core/IO/StreamReader.h"
#include "Model/Base/Project.h"
#include "Model/Base/ProjectVisitor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// The cast gives null for a null document and for one that is not a project, so such a camera is
// patched without a universe list.
const UniversePatchProperty::UniverseList* UniversesOf(Document* document)
{
    const auto* project = dynamic_cast<Project*>(document);
    return project ? &project->Universes : nullptr;
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3f NormalisedOrZero(const Vector3f& v)
{
    const float length = v.Length();
    return length != 0.0f ? v / length : v;
}

// The matrix is stored column by column, so column 3, the position, is elements 12 to 14. The
// fourth element of a column is left out here and untouched by SetColumn.
Vector3f Column(const Matrix4f& m, int column)
{
    return Vector3f(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
}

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
    if (!std::isfinite(value))
        return Camera::DefaultFocalDistance;
    return std::min(value, Camera::MaxFocalDistance);
}

// Channel names by offset; the modes share the first twelve.
constexpr const char16_t* SharedChannelNames[] = {u"X Coarse",    u"X Fine",    u"Y Coarse",     u"Y Fine",
                                                  u"Z Coarse",    u"Z Fine",    u"Pan Coarse",   u"Pan Fine",
                                                  u"Tilt Coarse", u"Tilt Fine", u"Pitch Coarse", u"Pitch Fine"};
// Indexed by the channel number minus the twelve shared ones. The 16-channel mode reaches the
// first four names, the 18-channel one all six.
constexpr const char16_t* LegacyChannelNames[] = {u"-", u"Ambient", u"Exposure", u"-", u"Filter", u"Scene"};
// The 18-channel mode ends at the exposure pair and the 20-channel one uses all eight. A larger
// channel count needs more names here, as GetChannelName checks only against the count.
constexpr const char16_t* CurrentChannelNames[] = {
    u"FoV Coarse",      u"FoV Fine",      u"Ambient Coarse", u"Ambient Fine",
    u"Exposure Coarse", u"Exposure Fine", u"Filter",         u"Scene"};

} // namespace

// Column 2 is the camera's z axis, which points backwards, hence the minus. A new camera at (0, 0,
// 20) with z axis (0, 0, 1) and distance 20 gives the origin.
Vector3f Camera::Pose::GetFocalTarget() const
{
    return Column(Transformation, 3) - FocalDistance * Column(Transformation, 2);
}

float Camera::Pose::LookAt(const Vector3f& eye, const Vector3f& target)
{
    const Vector3f d = NormalisedOrZero(target - eye);
    Vector3f x, y;
    // Straight up or down the sideways vector below would have no length, so x is fixed and y is
    // chosen to keep the axes right-handed. Looking down, y = (0, 0, -1) and x cross y is (0, 1,
    // 0), which is -d.
    if (d.x == 0.0f && d.z == 0.0f)
    {
        x = Vector3f(1.0f, 0.0f, 0.0f);
        y = Vector3f(0.0f, 0.0f, d.y < 0.0f ? -1.0f : 1.0f);
    }
    else
    {
        // This is d cross (0, 1, 0). It has no y part, so the picture stays level. For d = (0, 0,
        // -1) it gives x = (1, 0, 0), and x cross d then gives y = (0, 1, 0).
        x = NormalisedOrZero(Vector3f(-d.z, 0.0f, d.x));
        y = NormalisedOrZero(x.Cross(d));
    }
    Matrix4f m = Matrix4f::Identity;
    SetColumn(m, 0, x);
    SetColumn(m, 1, y);
    SetColumn(m, 2, -d);
    SetColumn(m, 3, eye);
    Transformation = m;
    FocalDistance = (target - eye).Length();
    return FocalDistance;
}

void Camera::Pose::AlignToYAxis()
{
    // The target is taken before LookAt, which overwrites the matrix and distance it is computed
    // from. From the default pose the eye moves from (0, 0, 20) to (0, 20, 0).
    const Vector3f target = GetFocalTarget();
    LookAt(target + Vector3f(0.0f, FocalDistance, 0.0f), target);
}

void Camera::Pose::AlignToZAxis()
{
    const Vector3f target = GetFocalTarget();
    LookAt(target + Vector3f(0.0f, 0.0f, FocalDistance), target);
}

void Camera::Pose::AlignToXAxis()
{
    const Vector3f target = GetFocalTarget();
    // The eye goes to the negative side, so this view looks along +x, whereas the other two look
    // down their axis from the positive side.
    LookAt(target + Vector3f(-FocalDistance, 0.0f, 0.0f), target);
}

Camera::Camera(Document* document)
    : Object(Kind::Camera, false, document, TypeId), Patch(this, PatchId, UniversesOf(document))
{
    AffectsLight.Set(false, false);
    // Moving out by exactly the default focal distance puts the focal target on the origin.
    Transformation.Set(Matrix4f::Translation(0.0f, 0.0f, DefaultFocalDistance), false);
}

Camera::~Camera() = default;

Camera* Camera::Create(Document* document)
{
    return new Camera(document);
}

// Stores the distance without a range check; SetOrbit makes that check before it calls this.
void Camera::SetPose(const Pose& pose)
{
    Transformation.Set(pose.Transformation, false);
    focalDistance = pose.FocalDistance;
}

void Camera::LookAt(const Vector3f& eye, const Vector3f& target)
{
    Pose pose = GetPose();
    pose.LookAt(eye, target);
    SetPose(pose);
}

void Camera::SetOrbit(const Matrix4f& rotation, const Vector3f& target, float distance)
{
    if (!IsFocalDistanceInRange(distance))
        return;
    // The matrices act from right to left: step back by the distance, turn, then move to the
    // target, so that the rotation swings the camera around the target. With no rotation, target
    // (1, 2, 3) and distance 10 the camera stands at (1, 2, 13).
    SetPose(Pose{Matrix4f::Translation(target) * rotation * Matrix4f::Translation(0.0f, 0.0f, distance), distance});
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

// Handlers are not compared, so one added twice is listed twice. The list holds plain pointers, so
// a handler has to stay alive as long as the list is used.
bool Camera::AddHandler(CameraHandler* handler)
{
    if (!handler)
        return false;
    handlers.push_back(handler);
    return true;
}

void Camera::Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers)
{
    // Holds back the whole run of codes from GeometryChanged to DrawingChanged, so a code added
    // between them is covered too. A camera that is not attached passes everything on.
    if (IsAttached() && code >= GeometryChanged && code <= DrawingChanged && !viewCamera)
        return;
    Object::Notify(code, recorded, undoRedo, fireTriggers);
}

// The result is null for every target, so code that clones selectables has to expect it.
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
    // The base part is copied from any object, and the rest needs another camera. Handlers and the
    // view-camera flag are not taken over, so the copy keeps its own role.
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
    // The mode is read from files without a range check, so other values do arrive here. With a
    // count of 0, GetChannelName answers each index with an empty name.
    default:
        return 0;
    }
}

String Camera::GetChannelName(std::uint32_t index) const
{
    if (index >= GetChannelCount())
        return String(u"");
    if (index < std::size(SharedChannelNames))
        return String(SharedChannelNames[index]);
    // Index 13 gives offset 1, which is "Ambient" in the legacy modes and "FoV Fine" in the
    // current ones.
    const std::uint32_t offset = index - static_cast<std::uint32_t>(std::size(SharedChannelNames));
    const std::int32_t mode = PatchMode.Get();
    if (mode == LegacyStandard || mode == LegacyExtended)
        return String(LegacyChannelNames[offset]);
    // The extended layout puts the filter and scene channels after the exposure pair; the standard one has none.
    return String(CurrentChannelNames[offset]);
}

// Fields are found by key, so their order in the element does not matter. Fill lighting and
// ambient colour are not looked up but set to off, factor 1 and white at the end, although a new
// camera has fill lighting on.
Camera* Camera::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Camera"))
        return nullptr;
    std::unique_ptr<Camera> camera(Create(document));
    bool reset = false;
    Object::ReadTreeFields(*camera, context, element, &reset);
    float focal = 0.0f;
    // When the object fields report a reset, the stored distance is passed over and the default
    // stays.
    if (!reset && element->GetDword(context, u"FocalDistance", focal))
        camera->focalDistance = StoredFocalDistance(focal);
    element->GetDword(context, u"VerticalFieldOfView", *camera->VerticalFieldOfView.GetValuePointer());
    element->GetDword(context, u"AspectRatio", *camera->AspectRatio.GetValuePointer());
    // The on/off key is turned into an amount first, 0.1 or 0. BloomAmount is read after it, so an
    // explicit amount wins when both are present.
    std::int32_t bloomEffect = 0;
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
    if (context.HasFailed())
        return nullptr;
    return camera.release();
}

// Fields have no keys here, so each must be read in exactly this order and at its stored width;
// one missed byte shifts all that follow. Constants ending in After exclude their own version, the
// fill lighting and ambient colour ones include it. Version 230000020, for example, has the
// reserved byte, fill lighting and ambient colour, but no ClampToSRgb or HueClamp.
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
    // Read even when a reset discards it, to keep the stream in step.
    const float focal = reader.ReadFloat();
    camera->focalDistance = reset ? DefaultFocalDistance : StoredFocalDistance(focal);
    *camera->VerticalFieldOfView.GetValuePointer() = reader.ReadFloat();
    *camera->AspectRatio.GetValuePointer() = reader.ReadInt32();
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
    // Earlier versions hold no such fields, and the else branch is needed because the
    // constructor's default would turn fill lighting on for them.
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
    if (version >= VersionAmbientColor)
    {
        // Cleared first so that the colour is never built from undefined bytes. A reader failure
        // is picked up by the check at the end.
        std::uint8_t rgba[4] = {};
        reader.ReadExactly(rgba, 4);
        *camera->AmbientLightingColor.GetValuePointer() = Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    *camera->AutomaticExposure.GetValuePointer() = reader.ReadUInt8() != 0;
    *camera->ExposureAdjustment.GetValuePointer() = reader.ReadFloat();
    camera->Patch.ReadStream(context, reader);
    *camera->PatchMode.GetValuePointer() = reader.ReadInt32();
    *camera->PatchPrecision.GetValuePointer() = reader.ReadInt32();
    // One check covers all the reads above. It also passes a reader failure on to the context,
    // where the caller can see it.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    return camera.release();
}

} // namespace Model::Base
