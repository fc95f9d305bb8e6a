#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Model/Base/DocumentProperty.h"
#include "Model/Base/Object.h"
#include "Model/Base/UniversePatchProperty.h"

#include <cstdint>
#include <vector>

namespace Model::Base
{

class FilterSet;

// A listener of a camera. A camera patched as a DMX device calls HandleFilterSet when its layer-set channel
// selects a layer set; the views that show the camera point their layer set at it.
class CameraHandler
{
public:
    virtual void HandleFilterSet(FilterSet* filterSet, bool record) = 0;

protected:
    ~CameraHandler() = default;
};

// A point of view: the placed object through which a view is drawn, with the picture settings the renderer
// applies. It stands at the origin of its Transformation, looks along the negative z axis with y up, and its
// focal target lies FocalDistance ahead. Every simulator view owns one; a camera can also stand in the venue.
// It is DMX-patchable: a console can fly it through 16, 18 or 20 channels.
class Camera : public Object, public UniversePatchable
{
public:
    static constexpr std::int32_t TypeId = 0x10000;
    static constexpr std::uint32_t VerticalFieldOfViewId = TypeId + 1;
    static constexpr std::uint32_t AspectRatioId = TypeId + 2;
    static constexpr std::uint32_t ClampToSRgbId = TypeId + 3;
    static constexpr std::uint32_t WhiteBalanceId = TypeId + 4;
    static constexpr std::uint32_t HueClampId = TypeId + 5;
    static constexpr std::uint32_t BloomAmountId = TypeId + 6;
    static constexpr std::uint32_t LaserFlickerEffectId = TypeId + 7;
    static constexpr std::uint32_t AutomaticExposureId = TypeId + 8;
    static constexpr std::uint32_t ExposureAdjustmentId = TypeId + 9;
    // The ambient level, its colour and the fill-lighting factor announce themselves under one code.
    static constexpr std::uint32_t AmbientLightingId = TypeId + 0xA;
    static constexpr std::uint32_t FillLightingId = TypeId + 0xB;
    static constexpr std::uint32_t PatchId = TypeId + 0xC;
    static constexpr std::uint32_t PatchModeId = TypeId + 0xD;
    static constexpr std::uint32_t PatchPrecisionId = TypeId + 0xE;

    // Focal distances outside this range are refused by the pose operations.
    static constexpr float MinFocalDistance = 0.1f;
    static constexpr float MaxFocalDistance = 2000.0f;
    static constexpr float DefaultFocalDistance = 20.0f;

    // Stream fields by file version.
    static constexpr std::uint32_t VersionReservedByteBefore = 240000008; // a skipped byte below this version
    static constexpr std::uint32_t VersionClampToSRgbAfter = 230000022;
    static constexpr std::uint32_t VersionWhiteBalanceAfter = 2019000008;
    static constexpr std::uint32_t VersionHueClampAfter = 240000015;
    static constexpr std::uint32_t VersionFillLighting = 230000019;
    static constexpr std::uint32_t VersionAmbientColor = 230000020;

    enum AspectRatio : std::int32_t
    {
        ViewControlled = 0,
        FourByThree = 1,
        SixteenByNine = 2,
    };

    enum PatchMode : std::int32_t
    {
        LegacyStandard = 0,
        LegacyExtended = 1,
        Standard = 2,
        Extended = 3,
    };

    enum PatchPrecision : std::int32_t
    {
        Centimeters = 0,
        Decimeters = 1,
    };

    // A placement and focal distance, the pair every pose operation works on.
    struct Pose
    {
        Core::Types::Composite::Matrix4f Transformation = Core::Types::Composite::Matrix4f::Identity;
        float FocalDistance = DefaultFocalDistance;

        Core::Types::Composite::Vector3f GetFocalTarget() const;
        // Stands at the eye and looks at the target without roll (straight up or down, the picture's up is -z
        // looking down and +z looking up); the focal distance becomes the distance, which is returned.
        float LookAt(const Core::Types::Composite::Vector3f& eye, const Core::Types::Composite::Vector3f& target);
        // The top, front and side views: looking down from above the focal target, along -z from +z, and along
        // +x from -x, at the same target and distance.
        void AlignToYAxis();
        void AlignToZAxis();
        void AlignToXAxis();
    };

    // A camera with the defaults, standing 20 m out on +z and looking at the origin. Not in any list.
    explicit Camera(Document* document);
    ~Camera() override;

    // A new camera for the document (the way every camera is made).
    static Camera* Create(Document* document);

    Pose GetPose() const { return Pose{Transformation.Get(), focalDistance}; }
    // Stores the pose: the placement without an undo step, and the focal distance.
    void SetPose(const Pose& pose);
    float GetFocalDistance() const { return focalDistance; }
    void SetFocalDistance(float distance) { focalDistance = distance; }
    Core::Types::Composite::Vector3f GetFocalTarget() const { return GetPose().GetFocalTarget(); }

    // Placement from an eye point towards a target, without an undo step.
    void LookAt(const Core::Types::Composite::Vector3f& eye, const Core::Types::Composite::Vector3f& target);
    // Tr(target) x rotation x Tr(0, 0, distance): distance behind the target along the rotation's z axis; the
    // distance becomes the focal distance. Distances outside 0.1-2000 (NaN included) change nothing.
    void SetOrbit(const Core::Types::Composite::Matrix4f& rotation, const Core::Types::Composite::Vector3f& target,
                  float distance);
    void AlignToYAxis();
    void AlignToZAxis();
    void AlignToXAxis();

    // Width / height of the window that shows the camera.
    float GetViewAspect() const { return viewAspect; }
    void SetViewAspect(float aspect) { viewAspect = aspect; }
    // The shown name of the view that owns the camera.
    const Core::Types::String& GetViewName() const { return viewName; }
    void SetViewName(const Core::Types::String& name) { viewName = name; }
    bool IsViewCamera() const { return viewCamera; }
    void SetViewCamera(bool value) { viewCamera = value; }
    // Appends a listener (not owned); false for a null one.
    bool AddHandler(CameraHandler* handler);
    const std::vector<CameraHandler*>& GetHandlers() const { return handlers; }

    // The geometry events go on only from a view camera: a free camera moving changes nothing else's picture.
    void Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers) override;
    // Cameras are never copied.
    Selectable* Clone(Document* target) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // The base copy; from another camera also its view name and picture settings, its patch mode and precision,
    // focal distance and view aspect, all without undo (ambient colour, fill lighting and patch stay).
    void CopyObjectProperties(const Object& other) override;
    // The base mask; a camera may not be grouped, ungrouped, cloned, placed or deleted, and offers entry 52.
    void GetOperationsMask(OperationsMask& mask) const override;

    // The patchable device.
    const Core::Types::Uuid& GetIdentifier() const override { return DocumentNode::GetIdentifier(); }
    UniversePatchProperty& GetPatch() override { return Patch; }
    Core::Types::String GetMake() const override;
    Core::Types::String GetModel() const override;
    // 16, 18, 18 or 20 channels for patch modes 0-3; 0 for another mode.
    std::uint32_t GetChannelCount() const override;
    // The channel's name in the current mode; empty past the count or for another mode.
    Core::Types::String GetChannelName(std::uint32_t index) const override;

    // A "Camera" element (null, context untouched, for another name); the Object fields, then the camera keys.
    static Camera* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                            Document* document);
    // A camera record after its two kinds, by the context's file version. Null with the context failed when it
    // cannot be read.
    static Camera* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);

    DocumentProperty<float> VerticalFieldOfView{this, VerticalFieldOfViewId, 45.0f};
    // Values of the enums of the same names (a property and its enum cannot share a name as types).
    DocumentProperty<std::int32_t> AspectRatio{this, AspectRatioId, ViewControlled};
    DocumentProperty<bool> ClampToSRgb{this, ClampToSRgbId, false};
    DocumentProperty<float> WhiteBalance{this, WhiteBalanceId, 6500.0f};
    DocumentProperty<float> HueClamp{this, HueClampId, 0.25f};
    DocumentProperty<float> BloomAmount{this, BloomAmountId, 0.1f};
    DocumentProperty<bool> LaserFlickerEffect{this, LaserFlickerEffectId, true};
    DocumentProperty<bool> AutomaticExposure{this, AutomaticExposureId, true};
    DocumentProperty<float> ExposureAdjustment{this, ExposureAdjustmentId, 0.0f};
    DocumentProperty<float> AmbientLighting{this, AmbientLightingId, 0.0f};
    DocumentProperty<Core::Types::Color> AmbientLightingColor{this, AmbientLightingId,
                                                              Core::Types::Color(255, 255, 255, 255)};
    DocumentProperty<bool> FillLighting{this, FillLightingId, true};
    DocumentProperty<float> FillLightingAdjustment{this, AmbientLightingId, 1.0f};
    UniversePatchProperty Patch;
    DocumentProperty<std::int32_t> PatchMode{this, PatchModeId, Standard};
    DocumentProperty<std::int32_t> PatchPrecision{this, PatchPrecisionId, Centimeters};

private:
    float focalDistance = DefaultFocalDistance;
    float viewAspect = 1.0f;
    Core::Types::String viewName{u""};
    bool viewCamera = false;
    std::vector<CameraHandler*> handlers;
};

} // namespace Model::Base
