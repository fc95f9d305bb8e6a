#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/DmxPatchedObject.h"
#include "Model/Base/Settings/UniversePatchProperty.h"

#include <array>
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
//
// DMX: frames heard under a read lock are queued and applied on the document thread (DmxPatchedObject). The
// applied state (what DMX last set) lives as long as the camera, so only values that differ from it change
// anything, and DMX never makes an undo step.
class Camera : public DmxPatchedObject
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
    // The body announces itself under the code of the patch precision.
    static constexpr std::uint32_t BodyId = TypeId + 0xE;

    // The key of the mesh every camera shares in its project's body-model store.
    static constexpr std::int32_t BodyModelKey = static_cast<std::int32_t>(0xBC98A0DFu);
    // The most channels a patch mode reads.
    static constexpr std::uint32_t MaxChannelCount = 20;
    // Framing gives up on extents whose diagonal is longer than this, and stands back this many times the
    // distance that just fits the extent.
    static constexpr float MaxFramedDiagonal = 100000.0f;
    static constexpr float FramingMargin = 1.8f;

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
    // Streams below this version know only the legacy patch modes.
    static constexpr std::uint32_t VersionCurrentPatchModes = 2020000019;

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
        // Swings around the focal target: a turn by -pitch about the camera's side axis through the target
        // (a positive pitch lifts a level camera, which then looks down), then by yaw about the vertical through
        // it. The focal distance stays.
        void Orbit(float yaw, float pitch);
        // The same two turns about the camera's own origin: it turns on the spot and its target swings.
        void LookAround(float yaw, float pitch);
        // Moves in the picture plane; the focal target moves along.
        void Pan(float dx, float dy);
        // Aims exactly at the top, front or side view when both the view axis and the up axis lie within the
        // threshold (radians) of that view's; otherwise nothing changes.
        void SnapToAxis(float threshold);
        // The top, front and side views: looking down from above the focal target, along -z from +z, and along
        // +x from -x, at the same target and distance.
        void AlignToYAxis();
        void AlignToZAxis();
        void AlignToXAxis();
    };

    // A camera with the defaults, standing 20 m out on +z and looking at the origin. Not in any list.
    explicit Camera(Document* document);
    ~Camera() override = default;

    // A new camera for the document (the way every camera is made).
    static Camera* Create(Document* document);

    Pose GetPose() const { return Pose{Transformation.Get(), focalDistance}; }
    // Stores the pose: the placement without an undo step, and the focal distance. A pose with an element or a
    // focal distance that is not finite is refused (false, nothing changed); every operation below stores
    // through here.
    bool SetPose(const Pose& pose);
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
    // Along the view axis by delta (positive: backwards), keeping the focal target: the focal distance grows by
    // delta. Nothing when the new focal distance would leave 0.1-2000 (NaN included).
    void Zoom(float delta);
    // The same move and range test, but the focal distance stays: the target travels with the camera.
    void MoveAlongViewAxis(float delta);
    // The y axis of the placement.
    Core::Types::Composite::Vector3f GetUpVector() const;
    // The view matrix from the origin towards the focal target with the up vector; for an orthonormal placement
    // the inverse of Transformation.
    Core::Types::Composite::Matrix4f GetViewMatrix() const;
    // Frames the extent of the project's objects (only the selected ones, every kind, with selectedOnly; else all
    // but cameras, smoke, report items, focus planes and reflection planes), measured along the camera's axes
    // with the view, mode, plot style and text metrics given: the camera keeps its rotation and orbits the
    // extent's centre at 1.8 times the distance that fits it into the field of view and aspect (width / height),
    // kept in 0.1-2000. Nothing when the extent's diagonal is longer than 100000. Takes the document's read lock
    // to measure; changes the placement without undo.
    void ZoomToExtent(std::int32_t view, std::int32_t mode, const Model::Plots::PlotStyle* plotStyle,
                      const TextMetrics* textMetrics, float aspect, bool selectedOnly);
    // The navigator's name for the same framing.
    void FocusOnExtent(std::int32_t view, std::int32_t mode, const Model::Plots::PlotStyle* plotStyle,
                       const TextMetrics* textMetrics, float aspect, bool selectedOnly)
    {
        ZoomToExtent(view, mode, plotStyle, textMetrics, aspect, selectedOnly);
    }
    // Gives the body the shared camera mesh: the project's stored model under BodyModelKey, built and stored on
    // the first camera of the project (unstored without a project). Without undo.
    void BuildBody();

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

    // A patch change announces the patch again and applies the levels; a mode change tells the universe. The
    // geometry events go on only from a view camera: a free camera moving changes nothing else's picture.
    void Notify(const Change& change) override;
    // Cameras are never copied.
    Selectable* Clone(Document* target) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // The base copy; from another camera also its view name and picture settings, its patch mode and precision,
    // focal distance and view aspect, all without undo (ambient colour, fill lighting and patch stay).
    void CopyObjectProperties(const Object& other) override;
    // The base mask; a camera may not be grouped, ungrouped, cloned, placed or deleted, and offers entry 52.
    void GetOperationsMask(OperationsMask& mask) const override;
    // The body's box under matrix x Transformation; the view, mode and the rest do not matter.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    // In one change: the universe cleared, the channel set, then the universe set, each recorded when asked.
    void SetPatch(Universe* universe, std::uint16_t channel, bool record);
    void Unpatch(bool record);
    // The object operations: with undo.
    void SetPatch(Universe* universe, std::uint16_t channel) override { SetPatch(universe, channel, true); }
    void Unpatch() override { Unpatch(true); }

    // Takes the patched universe's levels (DmxPatchedObject::ApplyDmx). Nothing when the camera is not patched or
    // its patch mode is not one of the four.
    void ApplyDmx() override;

    // The patchable device.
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
    // The "Camera" element inside the given element (a "Selectable" or a simulator view's element): the object
    // keys, then the camera keys; the patch mode as at most 1, since the element knows only the legacy modes.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The record with its two kinds, the fields of the context's file version; below 2020000019 the patch mode
    // as at most 1.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;

    // The drawn camera (a body with the shared camera mesh).
    DocumentNodeProperty<Model::Base::Body> Body{this, BodyId};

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
    // What DMX sets, in the order it is applied.
    struct DmxState
    {
        Core::Types::Composite::Matrix4f Transformation = Core::Types::Composite::Matrix4f::Identity;
        float VerticalFieldOfView = -1.0f;
        float AmbientLighting = -1.0f;
        float ExposureAdjustment = -1.0f;
        std::uint8_t FilterSet = 255;
        std::uint8_t Scene = 255;
    };

    // The number of levels the patch mode reads (0 for a mode outside the four).
    std::uint32_t GetDmxLevelCount() const override;
    // Changes only what differs from the applied state, in one change, without undo steps.
    void ApplyDmxState(const DmxState& state);

    float focalDistance = DefaultFocalDistance;
    float viewAspect = 1.0f;
    Core::Types::String viewName{u""};
    bool viewCamera = false;
    std::vector<CameraHandler*> handlers;

    DmxState applied;
};

static_assert(Camera::MaxChannelCount <= DmxPatchedObject::MaxDmxLevelCount);

} // namespace Model::Base
